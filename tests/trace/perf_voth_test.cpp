// The performance analysis on the simulated VOTH emulator, whose controller counts the executed
// instructions per range itself.
#include <gtest/gtest.h>

#include <fstream>
#include <numeric>
#include <sstream>

#include "support/nm_symbols.h"
#include "../debug/voth_fixture.h"
#include "core/timing.h"
#include "debug/trace_hooks.h"
#include "link/hooks.h"
#include "link/simvoth.h"
#include "link/simvoth_trace.h"
#include "trace/perf/perf.h"
#include "trace/trigger_ram.h"
#include "trace_fixture.h"
#include "win/msgline.h"

namespace {

class PerfOnVoth : public TraceViews {
protected:
    void SetUp() override {
        TraceViews::SetUp();
        Attach();
    }
    // The attach's reset of the trace layer follows the controller's start, as at SYStem.Up.
    static void Attach() {
        VOTH_AttachSimulated();
        EMU_TraceHooks().reset();
    }
    const AnaProgramInfoReaders saved = ANA_ProgramInfoReaders();
    // The trigger program's named levels: 0, 2 and 3 (level 1 has no name).
    static const char* Levels(int level) {
        static const char* const kNames[] = {"START", "", "HOT", "COLD"};
        return level >= 0 && level < 4 ? kNames[level] : "";
    }
    void TearDown() override {
        ANA_ProgramInfoReaders() = saved;
        PERF_ResetForTests();
        LINK_ResetSimVothForTests();
        TraceViews::TearDown();
    }
};

// The controller counts only while a measurement needs it: a new attach resets the analysis and
// switches the counting off, as mode OFF does.
TEST_F(PerfOnVoth, CountingStopsWithTheMeasurementAndAtAReattach) {
    EXPECT_EQ(PERF_Settings().method, PERF_BUSSNOOP);
    ASSERT_EQ(Run("PERF.Address 0x0--0xFFFF"), "");
    ASSERT_EQ(Run("PERF.Mode S1000"), "");
    EXPECT_TRUE(LINK_SimVothPcSnoopCounting());
    ASSERT_EQ(Run("PERF.Mode OFF"), "");
    EXPECT_FALSE(LINK_SimVothPcSnoopCounting());
    ASSERT_EQ(Run("PERF.Init"), "");
    EXPECT_TRUE(LINK_SimVothPcSnoopCounting());
    Attach();
    EXPECT_FALSE(LINK_SimVothPcSnoopCounting());
    EXPECT_EQ(PERF_Table(), nullptr);
    // A value mode reads memory instead: no counting either.
    ASSERT_EQ(Run("PERF.Mode S1000"), "");
    EXPECT_TRUE(LINK_SimVothPcSnoopCounting());
    ASSERT_EQ(Run("PERF.Mode DistriBution"), "");
    EXPECT_FALSE(LINK_SimVothPcSnoopCounting());
}

// LeVel needs the levels the emulator's status reports: on the simulated VOTH emulator the mode is
// open, samples with Snoop and leaves no other method; a range for each named level, no "(other)".
TEST_F(PerfOnVoth, LevelModeTakesARangeForEachNamedLevel) {
    ANA_ProgramInfoReaders().levelName = Levels;
    ASSERT_EQ(Run("PERF.METHOD StopAndGo"), "");
    ASSERT_EQ(Run("PERF.Mode LeVel"), "");
    EXPECT_EQ(PERF_Settings().method, PERF_SNOOP);
    EXPECT_FALSE(PERF_Settings().traceInUse);
    for (const char* method : {"BusSnoop", "StopAndGo", "PCSNOOP", "Analyzer"})
        EXPECT_EQ(Run(std::string("PERF.METHOD ") + method), "##cbf_lockcomm") << method;
    EXPECT_EQ(Run("PERF.AnyAccess ON"), "##cbf_lockcomm");
    const PerfTable& t = *PERF_Table();
    ASSERT_EQ(t.count, 3);
    EXPECT_EQ(t.ranges[0].name, "START");
    EXPECT_EQ(t.ranges[2].name, "COLD");
    EXPECT_EQ(PERF_LevelRange(t, 2), 1);
    EXPECT_EQ(PERF_LevelRange(t, 1), -1);
    // The list shows the levels as numbers; a new trigger program's names replace the ranges.
    ASSERT_EQ(Run("PERF.List"), "");
    WindowRecord* w = Newest();
    Draw(w);
    EXPECT_EQ(PERF_ListAddressText(1), "00000002");
    EXPECT_NE(PERF_ListLine(1).find("HOT"), std::string::npos) << PERF_ListLine(1);
    ANA_ProgramInfoReaders().levelName = [](int level) -> const char* { return level == 1 ? "ONLY" : ""; };
    Draw(w);
    ASSERT_EQ(PERF_Table()->count, 1);
    EXPECT_EQ(PERF_Table()->ranges[0].name, "ONLY");
    EXPECT_EQ(PERF_ListAddressText(0), "00000001");
    // The STOre script replays the mode.
    ASSERT_EQ(Run("PERF.Mode OFF"), "");
    ASSERT_EQ(Run("PERF.Init"), "");
    EXPECT_EQ(PERF_Settings().mode, PERF_LEVEL);
}

#ifdef ZQ7_E2E_PROGRAMS
std::uint32_t Symbol(const std::string& program, const std::string& name) { return TEST_NmSymbol(program, name); }

// A trigger program that is at level 2 while hot() runs and at level 3 while cold() runs: the
// levels sampled while the program runs give hot() its 70 % of the two. A status the emulator
// refuses counts to the first range; a level without a range counts nowhere.
TEST_F(PerfOnVoth, LevelSamplesFollowTheTriggerLevelWhileTheProgramRuns) {
    const std::string program = std::string(ZQ7_E2E_PROGRAMS) + "/hotcold-h8300s";
    ASSERT_EQ(Run("SYStem.Down"), "");
    ASSERT_EQ(Run("SYStem.CPU H8S2338"), "");
    ASSERT_EQ(Run("SYStem.Up"), "");
    ASSERT_EQ(Run("Data.LOAD.COFF " + program + ".coff /INT16"), "");
    const std::uint32_t hot = Symbol(program, "_hot"), cold = Symbol(program, "_cold"), main = Symbol(program, "_main");
    ASSERT_TRUE(hot && cold && main);
    ASSERT_LT(hot, cold);
    ASSERT_LT(cold, main);   // hot's code ends where cold's begins, cold's where main's begins
    SimVothTraceSettings& unit = LINK_SimVothTrace();
    unit.levelRanges = {{hot, cold - 1, 2}, {cold, main - 1, 3}};
    ANA_ProgramInfoReaders().levelName = Levels;
    ASSERT_EQ(Run("PERF.Mode LeVel"), "");
    ASSERT_EQ(Run("PERF.Gate 100ms"), "");
    const PerfTable& t = *PERF_Table();
    ASSERT_EQ(Run("Register.Set PC _start"), "");
    // The samples are a millisecond apart, the simulator's slices between them as short: the
    // clock steps finely enough that the program runs in them.
    stepping.stepUs = 20;
    ASSERT_EQ(Run("Go"), "");
    for (int i = 0; i < 20; ++i) PERF_Update();
    ASSERT_EQ(EMU_State().runState, 1);
    const double hits = static_cast<double>(t.ranges[1].passes + t.ranges[2].passes);
    ASSERT_GT(hits, 300) << t.ranges[0].passes;
    EXPECT_NEAR(100.0 * static_cast<double>(t.ranges[1].passes) / hits, 70, 5);
    EXPECT_GT(t.ranges[1].ratio, t.ranges[2].ratio);

    // Two slices without a gate end; the messages shown meanwhile.
    PerfTable& table = *PERF_Table();
    const auto sample = [&] {
        table.nextUpdate = HOST_GetTickCount() + 100000;
        std::fill(table.samples.begin(), table.samples.end(), 0);
        const int messages = WIN_MessageCount();
        PERF_Update();
        PERF_Update();
        return WIN_MessageCount() - messages;
    };
    // A level without a range counts nowhere.
    unit.levelRanges.clear();
    unit.level = 1;
    EXPECT_EQ(sample(), 0);
    EXPECT_EQ(EMU_State().runState, 1);
    EXPECT_EQ(std::accumulate(table.samples.begin(), table.samples.end(), 0u), 0u);
    // Refused: every sample goes to the first range, and the error is shown once in the run
    // however many samples it has. The model's refusal is a controller fault that takes the
    // system down: here the system stays up, as with an emulator that only refuses the request.
    struct Restore {
        LinkDebuggerHooks saved = LINK_DebuggerHooks();
        ~Restore() { LINK_DebuggerHooks() = saved; }
    } restore;
    LINK_DebuggerHooks().forceSystemDown = [] {};
    unit.level = 2;
    unit.refuseStatus = true;
    EXPECT_EQ(sample(), 1);
    EXPECT_EQ(EMU_State().runState, 1);
    EXPECT_GT(table.samples[0], 100u);
    EXPECT_EQ(table.samples[1], 0u);
    // The next run asks again, and its levels count.
    unit.refuseStatus = false;
    ASSERT_EQ(Run("Break"), "");
    sample();
    ASSERT_EQ(Run("Go"), "");
    EXPECT_EQ(sample(), 0);
    EXPECT_GT(table.samples[1], 0u);
    EXPECT_EQ(table.samples[0], 0u);
    ASSERT_EQ(Run("Break"), "");
}
#endif

}  // namespace
