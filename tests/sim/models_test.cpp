// Simulation models loaded into the debugger on the built-in simulator: the probe model calls the
// services on command and prints what they answer into the message area.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "cpu/iss.h"
#include "debug/debug_fixture.h"
#include "link/iss_backend.h"
#include "link/options.h"
#include "link/stepping_clock.h"
#include "sim/commands.h"
#include "sim/models.h"
#include "sim/shared.h"
#include "sim/simtime.h"
#include "sim/trace_rings.h"
#include "win/area.h"
#include "win/msgline.h"
#include "win/output.h"
#include "win/window.h"

#ifndef ZQ7_TEST_MODELS
#define ZQ7_TEST_MODELS ""
#define ZQ7_MODELS ""
#endif

namespace {

std::vector<std::string> g_lines;

class Models : public DebugFixture {
protected:
    SteppingClock stepping;
    std::filesystem::path home;
    std::filesystem::path dir;

    void SetUp() override {
        DebugFixture::SetUp();
        LINK_ResetLinkOptionsForTests();
        PLAT_SetClock(&stepping);
        g_lines.clear();
        AREA_SetSink([](const char* text) { g_lines.push_back(text); });
        // The probe opens a file of the current directory.
        home = std::filesystem::current_path();
        char templ[] = "/tmp/zq7-models-XXXXXX";
        dir = mkdtemp(templ);
        std::filesystem::current_path(dir);
        ASSERT_EQ(LINK_ParseLinkOptions("SIM"), 1);
        EMU_AttachHost(1);
        ASSERT_EQ(Run("SYS.CPU H8S2377"), "");
        ASSERT_EQ(Run("SYS.Up"), "");
        ASSERT_TRUE(LINK_SystemKind() & SK_SIMULATOR);
        SIM_Reset();   // as the system reset does: the group is shown
        // A loop the target runs until it is stopped: bra $ at 0x1000.
        const std::uint8_t loop[] = {0x40, 0xFE};
        ASSERT_NE(EMU_WriteMemory(AddressValue{0x1000, ACCESS_D}, 2, 1, loop, 0, 0), nullptr);
        LINK_WriteRegister(0, REG_XPC, 0xFFFFFFFFu, 0x1000, 0);
    }
    void TearDown() override {
        Run("SIM.RESet");
        AREA_SetSink(nullptr);
        std::filesystem::current_path(home);
        std::filesystem::remove_all(dir);
        LINK_ResetLinkOptionsForTests();
        DebugFixture::TearDown();
    }
    static std::string Run(const std::string& line) { return DebugCommand(line); }
    static std::string Probe() { return std::string(ZQ7_TEST_MODELS) + "/probe.so"; }
    static std::string Message() { return WIN_MessageLineText(); }
    // The lines printed since the last call.
    static std::vector<std::string> Printed() {
        std::vector<std::string> out;
        out.swap(g_lines);
        return out;
    }
    static bool PrintedLine(const std::vector<std::string>& lines, const std::string& what) {
        for (const std::string& l : lines)
            if (l.find(what) != std::string::npos) return true;
        return false;
    }
    // Go, a few polls, then the debugger's Break when it still runs.
    static void GoAndPoll(int polls) {
        EXPECT_EQ(Run("Go"), "");
        for (int i = 0; i < polls && EMU_WaitForStop(5) != 0; ++i) {
        }
        if (EMU_State().runState != 0) {
            EXPECT_EQ(Run("Break"), "");
            for (int i = 0; i < polls && EMU_WaitForStop(5) != 0; ++i) {
            }
        }
    }
};

#define NEEDS_MODELS()                                                         \
    if (std::string(ZQ7_TEST_MODELS).empty()) GTEST_SKIP() << "no test models"

TEST_F(Models, LoadFillsTheArgumentArrays) {
    NEEDS_MODELS();
    EXPECT_EQ(Run("SIM.LOAD"), "##cbf_morearg");
    ASSERT_EQ(Run("SIM.LOAD " + Probe() + " 0x10 \"str\" 10us"), "");
    const std::vector<std::string> lines = Printed();
    ASSERT_TRUE(PrintedLine(lines, "init argc=4 line=[" + Probe() + " 0x10 \"str\" 10us]"));
    // The file name and the string are 0 everywhere; the integer in every integer array; the
    // time only in the time array (picoseconds). The record of the init call has no chosen arrays.
    EXPECT_TRUE(PrintedLine(lines, "init 0 [" + Probe() + "] v=0 v2=0 v64=0 int=0 zero=0 adr=0 adr64=0 time=0"));
    EXPECT_TRUE(PrintedLine(lines, "init 1 [0x10] v=16 v2=16 v64=16 int=16 zero=0 adr=16 adr64=16 time=16"));
    EXPECT_TRUE(PrintedLine(lines, "init 2 [\"str\"] v=0 v2=0 v64=0 int=0 zero=0 adr=0 adr64=0 time=0"));
    EXPECT_TRUE(PrintedLine(lines, "init 3 [10us] v=0 v2=0 v64=0 int=0 zero=0 adr=0 adr64=0 time=10000000"));
    ASSERT_EQ(SIM_Models().size(), 1u);
    EXPECT_STREQ(SIM_Models().front()->name, "probe");
    // A command callback of version 5 sees the 64-bit arrays at the chosen places, one of version 4
    // the 32-bit ones.
    ASSERT_EQ(Run("SIM.ARGS5 0x100000002"), "");
    EXPECT_TRUE(PrintedLine(Printed(), "args5 1 [0x100000002] v=2 v2=2 v64=4294967298 int=2 zero=0 adr=2 "
                                       "adr64=4294967298 time=4294967298 c40=4294967298 c60=4294967298"));
    ASSERT_EQ(Run("SIM.ARGS4 0x100000002"), "");
    EXPECT_TRUE(PrintedLine(Printed(), "c40=2 c60=2"));
}

TEST_F(Models, ServicesAnswerAsTheirTableSays) {
    NEEDS_MODELS();
    ASSERT_EQ(Run("SIM.LOAD " + Probe()), "");
    Printed();
    struct Case {
        const char* command;
        const char* printed;   // a line printed, or ""
        const char* message;   // the message line afterwards, or ""
    } const cases[] = {
        {"SIM.PROBE \"ALLOC0\"", "alloc0 block", ""},
        {"SIM.PROBE \"SEEK\"", "seek write=10 set=4 mode3=-1 kept=4 end=8 null=-1", ""},
        {"SIM.PROBE \"REGISTER\"", "register null", "SIMUL_RegisterResetCallback called from outside SIMUL_Init"},
        {"SIM.PROBE \"PAST\"", "", "trying to set timed event to past"},
        {"SIM.PROBE \"ZEROTIMER\"", "", "SIMUL_StartTimer called with zero timer id"},
        {"SIM.PROBE \"ERROR\"", "callback 1024", "probe failed 7"},
        {"SIM.PROBE \"STOP\"", "callback 1024", ""},
        {"SIM.PROBE \"GETFAR\"", "getfar 1 0", ""},
        {"SIM.PROBE \"SET40\"", "set40 -1", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        WIN_ClearMessageLine();
        ASSERT_EQ(Run(c.command), "");
        const std::vector<std::string> lines = Printed();
        if (*c.printed) {
            EXPECT_TRUE(PrintedLine(lines, c.printed)) << (lines.empty() ? "" : lines.back());
        }
        EXPECT_NE(Message().find(c.message), std::string::npos) << Message();
    }
    // A word no model answers does nothing and shows nothing.
    WIN_ClearMessageLine();
    EXPECT_EQ(Run("SIM.NOBODY 1 2"), "");
    EXPECT_TRUE(Printed().empty());
    EXPECT_EQ(Message(), "");
}

TEST_F(Models, PortChangesSeeOnlyTheirBits) {
    NEEDS_MODELS();
    ASSERT_EQ(Run("SIM.LOAD " + Probe()), "");
    Printed();
    // The probe watches bits 4-7 of a 16-bit write at bit 0.
    ASSERT_EQ(Run("SIM.PROBE \"SET16\" 0x1234"), "");
    EXPECT_EQ(Printed(), (std::vector<std::string>{"port new=3 old=0", "set16 1"}));
    ASSERT_EQ(Run("SIM.PROBE \"SET16\" 0x5638"), "");   // bits 4-7 stay 3: no call
    EXPECT_EQ(Printed(), (std::vector<std::string>{"set16 1"}));
    ASSERT_EQ(Run("SIM.PROBE \"SET16\" 0x5698"), "");
    EXPECT_EQ(Printed(), (std::vector<std::string>{"port new=9 old=3", "set16 1"}));
}

TEST_F(Models, ModelStopsCallTheBreakCallbacksABreakNone) {
    NEEDS_MODELS();
    ASSERT_EQ(Run("SIM.LOAD " + Probe()), "");
    Printed();
    // Go callbacks at each start; the debugger's Break is the back end's stop: no break callbacks.
    GoAndPoll(3);
    std::vector<std::string> lines = Printed();
    EXPECT_TRUE(PrintedLine(lines, "callback 512"));
    EXPECT_FALSE(PrintedLine(lines, "callback 1024"));
    // A timer that allocates outside the init phase: the message and the run stops.
    ASSERT_EQ(Run("SIM.PROBE \"ALLOCTIMER\""), "");
    GoAndPoll(1000);
    lines = Printed();
    EXPECT_TRUE(PrintedLine(lines, "alloc from timer null"));
    EXPECT_TRUE(PrintedLine(lines, "callback 1024"));
    EXPECT_NE(Message().find("SIMUL_Alloc called from outside SIMUL_Init"), std::string::npos) << Message();
    EXPECT_EQ(ISS_RunFlag(), 0u);
    // 10,000 timer callbacks inside one access: the next is not made.
    ASSERT_EQ(Run("SIM.PROBE \"CHAIN\""), "");
    GoAndPoll(1000);
    EXPECT_NE(Message().find("too many callbacks, possible callback recursion"), std::string::npos) << Message();
    Printed();
    ASSERT_EQ(Run("SIM.PROBE \"CHAINED\""), "");
    EXPECT_EQ(Printed(), (std::vector<std::string>{"chained 10000"}));
}

TEST_F(Models, BadLibrariesLoadNothing) {
    NEEDS_MODELS();
    const std::string dir = ZQ7_TEST_MODELS;
    WIN_ClearMessageLine();
    ASSERT_EQ(Run("SIM.LOAD " + dir + "/noentry.so"), "");
    EXPECT_NE(Message().find("undefined symbol: SIMUL_Interface"), std::string::npos) << Message();
    ASSERT_EQ(Run("SIM.LOAD " + dir + "/unresolved.so"), "");
    EXPECT_NE(Message().find("zq7_no_such_symbol"), std::string::npos) << Message();
    ASSERT_EQ(Run("SIM.LOAD " + dir + "/missing.so"), "");
    EXPECT_NE(Message().find("missing.so"), std::string::npos) << Message();
    EXPECT_TRUE(SIM_Models().empty());
    // A refused model: released without a message of ours, and what it registered is gone.
    WIN_ClearMessageLine();
    ASSERT_EQ(Run("SIM.LOAD " + Probe() + " \"REFUSE\""), "");
    EXPECT_TRUE(SIM_Models().empty());
    EXPECT_EQ(Message(), "");
    std::uint8_t b[4] = {1, 1, 1, 1};
    EXPECT_EQ(EMU_ReadMemoryBlock(AddressValue{0x500000, ACCESS_D}, 4, 1, b), 1);
    EXPECT_EQ(b[0], 0);
    // A registration beyond its version.
    ASSERT_EQ(Run("SIM.LOAD " + Probe() + " \"WIDE40\""), "");
    EXPECT_NE(Message().find("SIMUL_RegisterPortChangeCallback width out of range"), std::string::npos);
    // Two write callbacks over one byte.
    ASSERT_EQ(Run("SIM.UNLOAD"), "");
    ASSERT_EQ(Run("SIM.LOAD " + Probe() + " \"BUS\""), "");
    ASSERT_EQ(Run("SIM.LOAD " + Probe() + " \"BUS\""), "");
    EXPECT_NE(Message().find("multiple callbacks defined"), std::string::npos) << Message();
}

TEST_F(Models, UnloadAndResetLifecycle) {
    NEEDS_MODELS();
    ASSERT_EQ(Run("SIM.LOAD " + Probe()), "");
    Printed();
    ASSERT_EQ(Run("SIM.UNLOAD other.so"), "");
    EXPECT_EQ(SIM_Models().size(), 1u);
    EXPECT_TRUE(Printed().empty());
    // A real simulator reset keeps the model and calls its reset callbacks.
    SIM_OnSimulatorReset(1);
    EXPECT_EQ(Printed(), (std::vector<std::string>{"callback 64"}));
    EXPECT_EQ(SIM_Models().size(), 1u);
    ASSERT_EQ(Run("SIM.UNLOAD " + Probe()), "");
    EXPECT_EQ(Printed(), (std::vector<std::string>{"callback 32"}));
    EXPECT_TRUE(SIM_Models().empty());
    // SIM.RESet unloads every model, on the simulator only.
    ASSERT_EQ(Run("SIM.LOAD " + Probe()), "");
    ASSERT_EQ(Run("SIM.LOAD " + Probe()), "");
    EXPECT_EQ(SIM_Models().size(), 2u);
    LINK_SelectBackEnd(SK_INTERFACE);
    ASSERT_EQ(Run("SIM.RESet"), "");
    EXPECT_EQ(SIM_Models().size(), 2u);
    LINK_SelectBackEnd(SK_SIMULATOR);
    ASSERT_EQ(Run("SIM.RESet"), "");
    EXPECT_TRUE(SIM_Models().empty());
}

// SIM.List: the file as loaded and the name the model gave itself, in load order, each cut at its
// 40-character column.
TEST_F(Models, ListShowsEachModelsFileAndNameInLoadOrder) {
    NEEDS_MODELS();
    const std::string timer = std::string(ZQ7_MODELS) + "/timer.so";
    ASSERT_EQ(Run("SIM.LOAD " + Probe()), "");
    ASSERT_EQ(Run("SIM.LOAD " + timer + " 0x20000 1000."), "");
    ASSERT_EQ(SIM_Models().size(), 2u);
    WIN_NextWindowPos().width = 100;
    WIN_NextWindowPos().height = 10;
    ASSERT_EQ(Run("SIM.List"), "");
    ASSERT_GT(WIN_WindowCount(), 0);
    WindowRecord* w = WIN_WindowAt(0);
    ASSERT_EQ(w->title, "SIM.List");
    const int shown = std::min<int>(80, w->bufferColumns);   // the test screen may be narrower
    ASSERT_GT(shown, 45);
    WindowRecord* saved = WIN_CurrentWindow();
    WIN_SetCurrentWindow(w);
    w->redraw(w);
    WIN_SetCurrentWindow(saved);
    auto text = [&](const ScreenCell* cells, int line) {
        std::string s;
        for (int c = 0; c < shown; ++c) s += static_cast<char>(WIN_CellChar(cells[line * w->bufferColumns + c]));
        return s;
    };
    auto row = [&](std::string file, std::string model) {
        file = file.substr(0, 40);
        file.resize(40, ' ');
        return (file + model + std::string(40, ' ')).substr(0, static_cast<std::size_t>(shown));
    };
    EXPECT_EQ(text(w->cells, w->maxHeaderLines - 1), row("file", "model"));
    EXPECT_EQ(text(w->bodyOrigin, 0), row(Probe(), "probe"));
    EXPECT_EQ(text(w->bodyOrigin, 1), row(timer, "timer"));
    WIN_DestroyWindow(w);
}

}  // namespace

namespace {

// The shared resource: one instance never waits; a second process asking for more than the
// first made is refused.
TEST_F(Models, SharedResourceOfTwoInstances) {
    NEEDS_MODELS();
    const std::string mailbox = std::string(ZQ7_TEST_MODELS) + "/mailbox.so";
    ASSERT_EQ(Run("SIM.LOAD " + mailbox + " 0x700000 16."), "");
    EXPECT_EQ(Printed(), (std::vector<std::string>{"mailbox participant 0"}));
    const std::uint8_t word[4] = {0x12, 0x34, 0x56, 0x78};
    ASSERT_NE(EMU_WriteMemory(AddressValue{0x700000, ACCESS_D}, 4, 2, word, 0, 0), nullptr);
    std::uint8_t back[4] = {};
    ASSERT_EQ(EMU_ReadMemoryBlock(AddressValue{0x700000, ACCESS_D}, 4, 2, back), 1);
    EXPECT_EQ(std::vector<std::uint8_t>(back, back + 4), std::vector<std::uint8_t>(word, word + 4));
    // Another process joins the living block: participant 1, and a larger request is refused.
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(out[0]);
        SIM_ResetSharedForTests();   // the parent's mapping is not this process's
        g_lines.clear();
        Run("SIM.LOAD " + mailbox + " 0x700100 64.");
        std::string text = (g_lines.empty() ? std::string() : g_lines.back()) + "|" + Message();
        if (write(out[1], text.data(), text.size()) < 0) _exit(2);
        _exit(0);
    }
    close(out[1]);
    std::string got;
    char buffer[512];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) got.append(buffer, static_cast<std::size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(got, "mailbox participant -1|trying to enlarge shared memory");
}

}  // namespace

namespace {

// Every access on the memory map's path.
void NoDirectMemory(IssContext& c) { c.pages = nullptr; }

// A program of known length with the timer ticking every 10 cycles: the same simulated time and
// the same expiries whether the accesses go the direct path, with or without bus cycles recorded,
// or all the access path.
TEST_F(Models, TimeIsTheSameOnTheDirectAndTheFullPath) {
    NEEDS_MODELS();
    // mov.w #1000,r0; 1: dec.w #1,r0; bne 1b; sleep
    const std::uint8_t code[] = {0x79, 0x00, 0x03, 0xE8, 0x1B, 0x50, 0x46, 0xFC, 0x01, 0x80};
    ASSERT_NE(EMU_WriteMemory(AddressValue{0x1000, ACCESS_D}, sizeof code, 1, code, 0, 0), nullptr);
    ASSERT_EQ(Run("SIM.LOAD " + std::string(ZQ7_MODELS) + "/timer.so 0x400000 10."), "");
    std::vector<std::string> runs, cycles[3];
    for (int pass = 0; pass < 3; ++pass) {
        const bool recorded = pass > 0;
        ISS_SetRoutineOverlay(pass == 2 ? NoDirectMemory : nullptr);
        SIM_SetTraceDepths(recorded ? 100000 : 0, 0);
        SIM_ResizeTraceRing();
        SIM_TraceRingSelect(recorded ? 1 : 0, 0);
        LINK_WriteRegister(0, REG_XPC, 0xFFFFFFFFu, 0x1000, 0);
        const std::uint8_t start[4] = {0, 0, 0, 1}, zero[4] = {};
        ASSERT_NE(EMU_WriteMemory(AddressValue{0x400000, ACCESS_D}, 4, 2, zero, 0, 0), nullptr);
        ASSERT_NE(EMU_WriteMemory(AddressValue{0x400004, ACCESS_D}, 4, 2, start, 0, 0), nullptr);
        const std::uint64_t from = SIM_Now();
        Printed();
        GoAndPoll(100000);
        ASSERT_EQ(ISS_RunFlag(), 0u);
        ASSERT_EQ(Run("SIM.TIMER"), "");
        const std::vector<std::string> lines = Printed();
        ASSERT_FALSE(lines.empty());
        unsigned count = 0;
        unsigned long long started = 0, last = 0;
        ASSERT_EQ(std::sscanf(lines.back().c_str(), "timer at 0x400000: count %u, started %llu, last %llu", &count,
                              &started, &last),
                  3);
        EXPECT_EQ(last - started, count * 10ull * SIM_GetClockPeriod(0));
        runs.push_back(std::to_string(SIM_Now() - from) + " " + std::to_string(count) + " " +
                       std::to_string(last - started));
        if (recorded) {
            std::uint32_t n = 0;
            SIM_TraceRingRange(&n);
            EXPECT_EQ(n, 2003u);   // every fetch: two for the move, two per pass, the sleep
            // The cycles themselves, timed from the start of the run.
            for (std::uint32_t age = n; age-- > 0;) {
                const ModelBusCycle* b = SIM_BusCycleAt(age);
                cycles[pass].push_back(std::to_string(b->time - from) + " " + std::to_string(b->address) + " " +
                                       std::to_string(b->value) + " " + std::to_string(b->word));
            }
        }
    }
    ISS_SetRoutineOverlay(nullptr);
    EXPECT_EQ(runs[0], runs[1]);
    EXPECT_EQ(runs[0], runs[2]);
    EXPECT_EQ(cycles[1], cycles[2]);
}

}  // namespace
