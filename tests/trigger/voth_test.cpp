// The flow analyser on the simulated VOTH emulator: the controller keeps what messages 83 and 84
// write, and breakpoint changes recompile the stored program.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "link/simvoth_trace.h"
#include "sim/access_break.h"
#include "trace/trigger_ram.h"
#include "voth_trigger_fixture.h"

namespace {

TEST_F(TriggerOnVoth, TheResetWritesTheEmptyProgramAndReProgramItsImage) {
    // Generation 5: eight levels, active-low bus outputs.
    const SimVothLog& log = LINK_SimVothLog();
    ASSERT_EQ(log.triggerRam.size(), 8u * FANA_BLOCK_WORDS);
    for (const std::uint32_t w : log.triggerRam) ASSERT_EQ(w, 0xF00100u);
    InTempDir tmp;
    std::ofstream("prog.ts") << "EVENT ev 10.\nSample IF ev\nL1: GOTO L2 IF FETCH\nL2: Out.A\n";
    const int before = log.triggerChunks;
    ASSERT_EQ(Run("Analyzer.ReProgram prog.ts"), "");
    // The image was written whole in 8,192-byte chunks; the model decoded each.
    EXPECT_EQ(log.triggerChunks - before, static_cast<int>(FANA_State().ram.size() * 4 / 8192));
    EXPECT_TRUE(std::equal(FANA_State().ram.begin(), FANA_State().ram.end(), log.triggerRam.begin()));
    EXPECT_EQ(log.controlBlock, std::vector<std::uint8_t>(FANA_State().control, FANA_State().control + 56));
}

TEST_F(TriggerOnVoth, ABreakpointChangeRecompilesTheStoredProgram) {
    const SimVothLog& log = LINK_SimVothLog();
    // Read breakpoints: the break memory takes them while the system is down (a planning that
    // fails writing a break opcode ends before the recompilation).
    // No program compiled yet: the empty program is compiled again with the read's code.
    int chunks = log.triggerChunks;
    ASSERT_EQ(Run("Break.Set 0x1000 /Read"), "");
    EXPECT_GT(log.triggerChunks, chunks);
    InTempDir tmp;
    std::ofstream("prog.ts") << "ADDR AB 0x2000\nTrigger.A IF AB\n";
    ASSERT_EQ(Run("Analyzer.ReProgram prog.ts"), "");
    chunks = log.triggerChunks;
    ASSERT_EQ(Run("Break.Set 0x1100 /Read"), "");
    EXPECT_GT(log.triggerChunks, chunks);
    // The quiet recompilation places no marks again.
    ASSERT_EQ(Run("Break.Delete 0x2000"), "");
    ASSERT_EQ(Run("Break.Set 0x1200 /Read"), "");
    for (const BreakpointRecord* r : EMU_MainBreakpointList().sorted) EXPECT_FALSE(r->types & 0x20);
}

// The controller stops a data access where the trigger program's word for it breaks: the empty
// program breaks on the read and write breakpoints in their direction only, never on a marker,
// which a program breaks on only when it says so.
TEST_F(TriggerOnVoth, TheControllerStopsWhereTheTriggerProgramBreaks) {
    InTempDir tmp;
    const struct {
        const char* program;   // nullptr: the empty program
        const char* breakpoints;
        std::uint32_t kinds;   // the simulator's stops at 0x1000
    } cases[] = {
        {nullptr, "Break.Set 0x1000 /Read", SIM_BREAK_READ},
        {nullptr, "Break.Set 0x1000 /Write", SIM_BREAK_WRITE},
        {nullptr, "Break.Set 0x1000 /Alpha", 0},
        {nullptr, "Break.Set 0x1000 /Alpha\nBreak.Set 0x1000 /Beta\nBreak.Set 0x1000 /Charly", 0},
        {nullptr, "Break.Set 0x1000 /Alpha\nBreak.Set 0x1002 /Read", 0},
        {"BREAK.PROGRAM IF AlphaBreak\n", "Break.Set 0x1000 /Alpha", SIM_BREAK_READ | SIM_BREAK_WRITE},
        {"BREAK.PROGRAM IF BetaBreak\n", "Break.Set 0x1000 /Alpha\nBreak.Set 0x1000 /Beta", SIM_BREAK_READ | SIM_BREAK_WRITE},
        {"BREAK.PROGRAM IF BetaBreak\n", "Break.Set 0x1000 /Alpha", 0},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(Run("Break.Delete"), "");
        if (c.program) {
            std::ofstream("prog.ts") << c.program;
            ASSERT_EQ(Run("Analyzer.ReProgram prog.ts"), "") << c.program;
        } else {
            ASSERT_EQ(Run("Analyzer.ReProgram"), "");
        }
        std::istringstream lines(c.breakpoints);
        for (std::string line; std::getline(lines, line);) ASSERT_EQ(Run(line), "") << line;
        std::uint32_t kinds = 0;
        for (const SimAccessBreak& r : SIM_AccessBreakRanges())
            if (r.start <= 0x1000 && r.end >= 0x1000) kinds |= r.kinds;
        EXPECT_EQ(kinds, c.kinds) << (c.program ? c.program : "") << c.breakpoints;
    }
}

// PLOAD writes the whole file as the trigger RAM: runs and literal words over several chunks.
TEST_F(TriggerOnVoth, PloadWritesTheWholeFileAsTriggerRam) {
    InTempDir tmp;
    std::vector<std::uint8_t> image(20000);
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i < 9000 ? 0x11 : i * 7);
    std::ofstream("res.ad", std::ios::binary).write(reinterpret_cast<const char*>(image.data()),
                                                    static_cast<std::streamsize>(image.size()));
    ASSERT_EQ(Run("Analyzer.PLOAD res"), "");
    const SimVothLog& log = LINK_SimVothLog();
    ASSERT_GE(log.triggerRam.size() * 4, image.size());
    EXPECT_EQ(std::memcmp(log.triggerRam.data(), image.data(), image.size()), 0);
    EXPECT_EQ(Run("Analyzer.PLOAD missing.ad"), "#FILE_ERRNFD");
    // PLOAD2, typed though never offered, does the same.
    for (std::uint8_t& b : image) b = static_cast<std::uint8_t>(~b);
    std::ofstream("res2.ad", std::ios::binary).write(reinterpret_cast<const char*>(image.data()),
                                                     static_cast<std::streamsize>(image.size()));
    ASSERT_EQ(Run("Analyzer.PLOAD2 res2"), "");
    EXPECT_EQ(std::memcmp(log.triggerRam.data(), image.data(), image.size()), 0);
}

// On the emulator the counters read what its status reports now, not the program's presets.
TEST_F(TriggerOnVoth, TheCountersReadTheEmulatorsStatus) {
    ASSERT_EQ(Flow("EVENT ev 5.\nTIME tm 2.us\nFirst: Sample IF ev\nSecond: Sample IF tm\n"), "");
    std::uint64_t preset = 0;
    const int ev = ANA_ProgramInfoReaders().findCounter("ev", &preset);
    const int tm = ANA_ProgramInfoReaders().findCounter("tm", &preset);
    ASSERT_GE(ev, 2);
    ASSERT_LT(tm, 2);
    SimVothTraceSettings& unit = LINK_SimVothTrace();
    unit.counters[ev] = 1234;
    unit.counters[tm] = 0x987654321ull;
    EXPECT_EQ(Evaluate("A.COUNTER.EVENT(ev)"), "1234");
    EXPECT_EQ(Evaluate("A.COUNTER.TIME(tm)"), std::to_string(0x987654321ull));
    EXPECT_EQ(Evaluate("A.COUNTER.TIME(ev)"), "##ANA_CTRNFD");
    unit.counters[ev] = 1235;
    EXPECT_EQ(Evaluate("A.COUNTER.EVENT(ev)"), "1235");
}

}  // namespace
