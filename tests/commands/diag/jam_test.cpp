// LOADJAM and LOADJBC on the simulated controller's JTAG chain behind its port: one device with a
// 4-bit instruction register, BYPASS, IDCODE and a data word to program and verify. The fixtures
// are written by jam_fixtures.py.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "../commands_fixture.h"
#include "fuzz_support.h"
#include "commands/diag/jam_player.h"
#include "core/hostcalls.h"
#include "core/jtag_tap.h"
#include "core/timing.h"
#include "expr/genfunc.h"
#include "link/message.h"
#include "link/simbus.h"
#include "platform/clock.h"

namespace {

constexpr std::uint32_t kPort = 0x1000;

// Records what the loader sends through the port slot and hands it to the simulated controller's
// JTAG chain, as the link's message would.
struct Chain {
    struct Send {
        std::uint32_t word, length, last;
        bool operator==(const Send&) const = default;
    };
    std::vector<Send> sends;

    static Chain*& Current() {
        static Chain* chain = nullptr;
        return chain;
    }
    static int Hook(std::uint32_t address, std::uint32_t word, std::uint8_t* bytes, std::uint32_t length, std::uint32_t last) {
        Current()->sends.push_back({word, length, last});
        static LinkMessage m;
        std::memset(m.bytes, 0, LINK_HEADER_SIZE);
        m.bytes[LM_COMMAND] = last ? LINK_CMD_JTAG_ANSWER : LINK_CMD_JTAG;
        LINK_Put32(&m, LM_ADDRESS, address);
        LINK_Put32(&m, LM_ACCESS, word);
        LINK_Put32(&m, LM_LENGTH, length);
        if (length) std::memcpy(m.data(), bytes, length);
        EXPECT_TRUE(LINK_SimBusAnswer(&m));
        if (last && length) std::memcpy(bytes, m.data(), length);
        return 1;
    }
    static std::uint32_t Flash() { return LINK_SimJtag().flash; }
};

struct Jam : CommandsTest {
    Chain chain;
    void SetUp() override {
        CommandsTest::SetUp();
        LINK_ResetSimBusForTests();
        Chain::Current() = &chain;
        HOST_SetHostCallback(13, Chain::Hook);
    }
    void TearDown() override {
        HOST_ResetHostCallbacks();
        PLAT_SetClock(nullptr);
        CommandsTest::TearDown();
    }
    static std::string Fixture(const char* name) { return std::string(ZQ7_JAM_DIR) + "/" + name; }
    std::int64_t Value(const std::string& expression) {
        EXPECT_EQ(Run("Eval " + expression), 1) << RaisedKey();
        return PAR_GetEvalValue();
    }
};

TEST_F(Jam, AStaplProgramReadsTheIdcodeProgramsAndVerifies) {
    ASSERT_EQ(Run("LOADJAM " + Fixture("chain.jam") + " 0x1000 /A PROGRAM"), 1) << RaisedKey();
    EXPECT_EQ(Chain::Flash(), 0xC0FFEE42u);
    EXPECT_EQ(LINK_SimJtag().port, kPort);
    EXPECT_EQ(LINK_SimJtag().portAccesses, 0);
    EXPECT_TRUE(ShownContains("Exit code = 0 ... Success"));
    EXPECT_TRUE(ShownContains("DO_PROGRAM=1 DO_VERIFY=1 total=10"));
    EXPECT_EQ(Value("JAM_EXIT_CODE()"), 0);
    EXPECT_EQ(Value("JAM_EXPORT_VALUE(0)"), static_cast<std::int32_t>(LINK_SimJtag().idcode));
    EXPECT_EQ(Value("JAM_EXPORT_VALUE(1)"), static_cast<std::int32_t>(0xC0FFEE42u));
    EXPECT_EQ(Value("JAM_EXPORT_VALUE(2)"), 0);
    ASSERT_EQ(Run("PRINT JAM_EXPORT_STRING(1)+\"/\"+JAM_EXPORT_STRING(0)"), 1) << RaisedKey();
    EXPECT_TRUE(ShownContains("WORD/IDCODE"));
    // Port access begins (with a zero byte written) and ends around the run; the IDCODE comes in
    // one batch with read-back.
    ASSERT_GE(chain.sends.size(), 3u);
    EXPECT_EQ(chain.sends[0], (Chain::Send{2, 0, 1}));
    EXPECT_EQ(chain.sends[1], (Chain::Send{1, 1, 0}));
    EXPECT_EQ(chain.sends.back(), (Chain::Send{2, 0, 0}));
    EXPECT_NE(std::find(chain.sends.begin(), chain.sends.end(), Chain::Send{1, 32, 1}), chain.sends.end());
    // The compiled form runs the same cycles.
    const std::vector<Chain::Send> source = chain.sends;
    chain = Chain{};
    LINK_ResetSimBusForTests();
    ASSERT_EQ(Run("LOADJBC " + Fixture("chain.jbc") + " 0x1000 /A PROGRAM"), 1) << RaisedKey();
    EXPECT_EQ(chain.sends, source);
    EXPECT_EQ(Chain::Flash(), 0xC0FFEE42u);
}

TEST_F(Jam, TheInitialisationListIsTheDefaultOrWhatDGives) {
    ASSERT_EQ(Run("LOADJAM " + Fixture("chain.jam") + " 0x1000 /A PROGRAM /D DO_PROGRAM=1"), 1) << RaisedKey();
    EXPECT_TRUE(ShownContains("DO_PROGRAM=1 DO_VERIFY=0"));
    EXPECT_EQ(Chain::Flash(), 0xC0FFEE42u);
    // The port is kept from the last run; an erased word fails the verification.
    LINK_SimJtag().flash = 0;
    ASSERT_EQ(Run("LOADJAM " + Fixture("chain.jam") + " /A VERIFY /D DO_VERIFY=1"), 1) << RaisedKey();
    EXPECT_TRUE(ShownContains("Exit code = 11 ... Device verify failure"));
    EXPECT_EQ(Value("JAM_EXIT_CODE()"), 11);
}

TEST_F(Jam, ActionsPortsAndFilesThatCannotRun) {
    EXPECT_EQ(Run("LOADJAM " + Fixture("chain.jam")), 0);
    EXPECT_EQ(RaisedKey(), "##cbf_morearg");
    EXPECT_EQ(Run("LOADJAM " + Fixture("chain.jam") + " 0x1000 /A ERASE"), 0);
    EXPECT_EQ(RaisedKey(), "!!Error: action \"ERASE\" is not supported for this Jam file. Program terminated.");
    EXPECT_EQ(Run("LOADJAM " + Fixture("chain.jam") + " 0x1000"), 0);
    EXPECT_EQ(RaisedKey(), "!!Error: no action specified for Jam file. Program terminated.");
    EXPECT_EQ(Run("LOADJAM missing.jam 0x1000 /A PROGRAM"), 0);
    EXPECT_NE(RaisedKey(), "");
    // A changed byte fails the CRC before anything runs.
    std::string text = ReadFile(Fixture("chain.jam"));
    text[text.find("$C0FFEE42") + 1] = 'D';
    WriteFile(Path("changed.jam"), text);
    chain.sends.clear();
    EXPECT_EQ(Run("LOADJAM changed.jam 0x1000 /A PROGRAM"), 0);
    EXPECT_EQ(RaisedKey(), "!!CRC Error");
    EXPECT_TRUE(chain.sends.empty());
    EXPECT_EQ(Value("JAM_EXIT_CODE()"), -1);
    WriteFile(Path("bad.jam"), "ACTION RUN = P;\nPROCEDURE P;\nLET nothing = 1;\nENDPROC;\n");
    EXPECT_EQ(Run("LOADJAM bad.jam 0x1000 /A RUN"), 0);
    EXPECT_EQ(RaisedKey(), "!!Error on line 3: undefined symbol NOTHING.");
}

TEST_F(Jam, AJamOneFileRunsFromTheTopAndNamesItsExitCodes) {
    ASSERT_EQ(Run("LOADJAM " + Fixture("legacy.jam") + " 0x1000"), 1) << RaisedKey();
    EXPECT_TRUE(ShownContains("Exit code = 3 ... Device revision is not supported"));
}

TEST_F(Jam, LongScansGoInBatchesOf256) {
    ASSERT_EQ(Run("LOADJAM " + Fixture("bypass.jam") + " 0x1000 /A RUN"), 1) << RaisedKey();
    const auto at = std::find(chain.sends.begin(), chain.sends.end(), Chain::Send{1, 256, 1});
    ASSERT_NE(at, chain.sends.end());
    EXPECT_EQ(*(at + 1), (Chain::Send{1, 44, 1}));
    // Through the one-bit BYPASS register the first bit comes out one cycle late.
    EXPECT_EQ(Value("JAM_EXPORT_VALUE(0)"), 1);
    EXPECT_EQ(Value("JAM_EXPORT_VALUE(1)"), 0);
}

TEST_F(Jam, ShortDelaysBusyWaitAndLongOnesSleep) {
    HOST_CalibrateDelay();   // on the real clock, before the injected one
    ManualClock clock;
    PLAT_SetClock(&clock);
    ASSERT_EQ(Run("LOADJAM " + Fixture("waits.jam") + " 0x1000 /A RUN"), 1) << RaisedKey();
    EXPECT_EQ(clock.us, 20000u);   // only the 20,001 us wait slept: 20 ms
}

// Runs a source through the player alone. A program still running after `checks` break checks
// has looped: it ends as interrupted.
struct Played {
    static int& Checks() {
        static int checks = 0;
        return checks;
    }
    static std::int64_t& Waited() {
        static std::int64_t us = 0;
        return us;
    }
    static JamResult Play(const std::string& text, const std::string& action = "", int checks = 100000) {
        JamProgram program;
        JamResult result;
        if (!JAM_Load(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), &program, &result)) return result;
        JamHooks hooks;
        hooks.breakRequested = [] { return --Checks() < 0; };
        hooks.delayMicroseconds = [](std::int64_t us) { Waited() += us; };
        Checks() = checks;
        Waited() = 0;
        return JAM_Run(program, action, {}, false, hooks);
    }
};

// Programs that end by themselves end in the player too, with their exit code or an error; the
// integers wrap in 64 bits.
TEST(JamPlayer, ProgramsThatEndEndWithTheirCodeOrAnError) {
    const struct {
        const char* source;
        int error;
        int exitCode;
    } cases[] = {
        // A jump to the procedure's own end returns to its caller, which goes on after the CALL.
        {"ACTION A = MAIN;\nPROCEDURE MAIN;\nCALL SUB;\nEXIT 4;\nENDPROC;\n"
         "PROCEDURE SUB;\nGOTO DONE;\nDONE: ENDPROC;\n", JAM_OK, 4},
        // Blocks inside blocks, or twice of a name, are refused: running past one skips to its end.
        {"PROCEDURE A;\nENDPROC;\nNOTE \"x\";\nPROCEDURE A;\nPROCEDURE B;\nENDPROC;\nEXIT 1;\n", JAM_SYNTAX, 0},
        {"PROCEDURE A;\nENDPROC;\nDATA A;\nENDDATA;\nEXIT 1;\n", JAM_SYNTAX, 0},
        {"INTEGER i;\nFOR i = 9223372036854775806 TO 9223372036854775807;\nNEXT i;\nEXIT 5;\n", JAM_OK, 5},
        {"INTEGER i;\nFOR i = -9223372036854775807 TO -9223372036854775807 - 1 STEP -1;\nNEXT i;\nEXIT 6;\n",
         JAM_OK, 6},
        {"INTEGER m = -9223372036854775807 - 1;\nEXIT (m / -1 == m) + (m % -1 == 0) + (-m == m) + (m - 1 > 0) "
         "+ (m * 3 == m);\n", JAM_OK, 5},
        {"EXIT 99999999999999999999;\n", JAM_SYNTAX, 0},
        {"EXIT 9223372036854775807 == 9223372036854775807;\n", JAM_OK, 1},
        {"BOOLEAN b[99999999999];\nEXIT 1;\n", JAM_RANGE, 0},
        {"DRSCAN 99999999999, $0;\nEXIT 1;\n", JAM_RANGE, 0},
        // Statements cut short fail on what they lack.
        {"FOR;\n", JAM_SYNTAX, 0},
        {"INTEGER i;\nFOR i;\n", JAM_SYNTAX, 0},
        {"LET;\n", JAM_UNDEFINED, 0},
        {"PROCEDURE;\n", JAM_SYNTAX, 0},
        {"ACTION;\n", JAM_SYNTAX, 0},
        {"INTEGER;\n", JAM_SYNTAX, 0},
        {"BOOLEAN b[;\n", JAM_SYNTAX, 0},
        {"IRSCAN 4,;\n", JAM_SYNTAX, 0},
        // Only the stable states are states to go to or to end a scan in, one for each scan kind.
        {"STATE IDLE DRSHIFT;\n", JAM_SYNTAX, 0},
        {"STATE;\n", JAM_SYNTAX, 0},
        {"IRSTOP;\n", JAM_SYNTAX, 0},
        {"DRSTOP IDLE IRPAUSE;\n", JAM_SYNTAX, 0},
        {"IRSTOP DRPAUSE;\nDRSTOP RESET;\nSTATE IRPAUSE DRPAUSE RESET;\nEXIT 7;\n", JAM_OK, 7},
    };
    for (const auto& c : cases) {
        const JamResult r = Played::Play(c.source, "A");
        EXPECT_EQ(r.error, c.error) << c.source << r.message;
        if (c.error == JAM_OK) {
            EXPECT_EQ(r.exitCode, c.exitCode) << c.source;
        }
    }
}

// The ways between the stable states are the standard ones, TMS bit by bit.
TEST(JamPlayer, TheStableStatesAreJoinedByTheStandardPaths) {
    const struct {
        JtagTap from, to;
        std::vector<int> tms;
    } cases[] = {
        {TAP_RESET, TAP_IDLE, {0}},
        {TAP_RESET, TAP_DRPAUSE, {0, 1, 0, 1, 0}},
        {TAP_RESET, TAP_IRPAUSE, {0, 1, 1, 0, 1, 0}},
        {TAP_IDLE, TAP_RESET, {1, 1, 1}},
        {TAP_IDLE, TAP_DRPAUSE, {1, 0, 1, 0}},
        {TAP_IDLE, TAP_IRPAUSE, {1, 1, 0, 1, 0}},
        {TAP_DRPAUSE, TAP_RESET, {1, 1, 1, 1, 1}},
        {TAP_DRPAUSE, TAP_IDLE, {1, 1, 0}},
        {TAP_DRPAUSE, TAP_IRPAUSE, {1, 1, 1, 1, 0, 1, 0}},
        {TAP_IRPAUSE, TAP_RESET, {1, 1, 1, 1, 1}},
        {TAP_IRPAUSE, TAP_IDLE, {1, 1, 0}},
        {TAP_IRPAUSE, TAP_DRPAUSE, {1, 1, 1, 0, 1, 0}},
        {TAP_IDLE, TAP_IDLE, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(JTAG_TapPath(c.from, c.to), c.tms) << kTapNames[c.from] << " to " << kTapNames[c.to];
}

// Long waits ask for the user's break as they go: a wait far beyond what anyone waits for ends
// when the break comes.
TEST(JamPlayer, LongWaitsAreBreakable) {
    for (const char* wait : {"WAIT 1000000000000 CYCLES;\n", "WAIT 1000000000000000 USEC;\n"}) {
        const JamResult r = Played::Play(std::string(wait) + "EXIT 1;\n", "", 100);
        EXPECT_EQ(r.error, JAM_INTERRUPTED) << wait;
    }
    // The pieces of a long wait add up to it.
    const JamResult r = Played::Play("WAIT 250001 USEC;\nEXIT 2;\n");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(Played::Waited(), 250001);
}

TEST(JamPlayerFuzz, ArbitraryBytesNeitherCrashNorHang) {
    std::mt19937 random(7);
    JamHooks hooks;
    static int statements;
    hooks.breakRequested = [] { return ++statements > 100000; };   // a loop the bytes made ends here
    const std::string base = "ACTION A = P;\nPROCEDURE P;\nINTEGER i;\nFOR i = 1 TO 3;\nLET i = i;\nNEXT i;\n"
                             "BOOLEAN b[8] = $A5;\nIF b[7..0] == $A5 THEN EXIT 1;\nENDPROC;\n";
    for (int round = 0; round < 300; ++round) {
        std::string text = base;
        for (int k = 0; k < 4; ++k) text[random() % text.size()] = static_cast<char>(random() % 128);
        JamProgram program;
        JamResult error;
        if (!JAM_Load(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), &program, &error)) continue;
        statements = 0;
        const JamResult r = JAM_Run(program, "A", {}, true, hooks);
        EXPECT_GE(r.error, 0);
    }
}

// The fixtures mutated: each run ends with an exit code or an error of the player, inside the
// break checks a file that loops by its own jumps uses up.
TEST(JamPlayerFuzz, MutatedFixturesEndWithAResult) {
    std::vector<std::string> seeds;
    for (const char* name : {"chain.jam", "chain.jbc", "legacy.jam", "bypass.jam", "waits.jam"}) {
        std::ifstream in(std::string(ZQ7_JAM_DIR) + "/" + name, std::ios::binary);
        seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        ASSERT_FALSE(seeds.back().empty()) << name;
    }
    const std::vector<std::string> dictionary = {
        "PROCEDURE P;", "ENDPROC;", "DATA D;", "ENDDATA;", "CALL ", "GOTO ", "FOR i = 1 TO ", "NEXT i;", " STEP ",
        "WAIT ", " CYCLES", " USEC", "INTEGER ", "BOOLEAN ", "[", "]", "..", "99999999999999999999",
        "9223372036854775807", "-1", "/", "%", "DRSCAN ", "IRSCAN ", ", CAPTURE ", ", COMPARE ", "LET ", "EXIT ",
        "IF ", " THEN ", ":", ";", "$FF", "#101", "\"", "'"};
    fuzz::Mutator mutator(0x7A3Bu, seeds, dictionary);
    int ended = 0;
    const int ran = fuzz::Run(mutator, seeds, {3000, std::chrono::seconds(5)}, [&](const std::string& text) {
        for (const char* action : {"PROGRAM", "RUN"}) {
            const JamResult r = Played::Play(text, action, 20000);
            EXPECT_TRUE(r.error >= JAM_OK && r.error <= JAM_TOO_DEEP) << fuzz::Escaped(text);
            if (r.error != JAM_INTERRUPTED) ++ended;
        }
    });
    EXPECT_GT(ran, 300);
    EXPECT_GT(ended, ran);   // most runs end by themselves
}

}  // namespace
