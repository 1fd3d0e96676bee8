// The probe's timing analyser: its image, its limits and the calls of its front end.
#include <gtest/gtest.h>

#include <fstream>

#include "trigger_fixture.h"

namespace {

// The callbacks capture nothing, so what they record lives at namespace scope. Each call appends
// its number: 1 off, 2 init, 3 arm, 4 writeRam, 5 setTiming, 6 isArmed.
std::vector<int> g_calls;
std::uint8_t g_ram[SMALL_IMAGE_SIZE];
std::uint32_t g_kind0;
std::uint64_t g_preset0;
// The answer isArmed gives; a test sets it before it runs the front end.
int g_armed;

ZbtaCallbacks Recording() {
    ZbtaCallbacks c{};
    c.off = [] { g_calls.push_back(1); };
    c.init = [] { g_calls.push_back(2); };
    c.arm = [] { g_calls.push_back(3); };
    c.writeRam = [](const std::uint8_t* image) {
        g_calls.push_back(4);
        // The copy is what Entry reads later, and each new image replaces the one before.
        std::memcpy(g_ram, image, SMALL_IMAGE_SIZE);
    };
    // Only the kind and preset of the first counter are kept; the other arguments are ignored.
    c.setTiming = [](std::uint32_t k0, std::uint8_t, std::uint8_t, std::uint64_t p0, std::uint64_t, std::uint64_t) {
        g_calls.push_back(5);
        g_kind0 = k0;
        g_preset0 = p0;
    };
    c.isArmed = [] {
        g_calls.push_back(6);
        return g_armed;
    };
    return c;
}

class Timing : public TriggerTest {
protected:
    // The base class resets the timing analyser, so the recording callbacks go in after it, and
    // the call list is cleared to start empty for each test.
    void SetUp() override {
        TriggerTest::SetUp();
        g_calls.clear();
        g_armed = 0;
        ZBTA_State().callbacks = Recording();
    }
    static std::string Compile(const std::string& text) {
        return SmallRun([&] { ZBTA_CompileText(text.c_str(), false); });
    }
    // The ReProgram entry with the rest of a command line.
    static std::string ReProgram(const std::string& args, const ZbtaCallbacks& c) {
        // The lambda handed to CBF_RunOverText gets its data through the void pointer, so the
        // callbacks travel in this struct. It lives on the stack until the run has returned.
        struct Job {
            ZbtaCallbacks c;
        } job{c};
        CBF_ResetErrorState();
        if (CBF_RunOverText(args.c_str(), [](void* p) { COMZMBX_ReProgram_Parse(static_cast<Job*>(p)->c); }, &job))
            return "";
        const char* key = CBF_LastRaisedKey();
        return key ? key : "(quiet)";
    }
    // SET_ZBTA_DT_DEFAULTS is one character longer than a command word may be: typed, it is
    // refused, so its record is run directly.
    void Defaults() {
        ASSERT_EQ(Run("Analyzer.SET_ZBTA_DT_DEFAULTS"), "##cbf_toolongspec");
        // The record whose flags are zero ends the table. The matching handler runs over an empty
        // text, as if nothing followed the command word.
        for (const CommandEntry* e = ZBTA_TimingCommands(); e->flags; ++e) {
            if (std::strcmp(e->keyword, "SET_ZBTA_DT_DEFAULTS") != 0) continue;
            ASSERT_EQ(CBF_RunOverText("", [](void* p) { static_cast<const CommandEntry*>(p)->handler(5); },
                                      const_cast<CommandEntry*>(e)),
                      1);
        }
    }
};

// Shows the image last passed to writeRam, so a test has to compile or load a program before it
// reads entries.
std::uint64_t Entry(int block, int address) { return SmallEntry(g_ram, block, address); }

constexpr std::uint64_t Bit(int n) { return 1ull << n; }

TEST_F(Timing, TheDefaultProgramSamplesInLevelZero) {
    ZBTA_LoadDefaultProgram();
    for (int a = 0; a < SMALL_ENTRIES; ++a) EXPECT_EQ(Entry(0, a), Bit(12) | Bit(13)) << a;
    for (int b = 1; b < SMALL_LEVELS; ++b)
        for (int a = 0; a < SMALL_ENTRIES; ++a) EXPECT_EQ(Entry(b, a), 0u);
    // Loading the default program writes the image and then the timing; it neither asks for the
    // armed state nor switches, initialises or arms anything.
    EXPECT_EQ(g_calls, (std::vector<int>{4, 5}));
}

TEST_F(Timing, MultiplexedInputsAndLevelChanges) {
    ASSERT_EQ(Compile("Trigger.A IF SYNC\n"), "");
    for (int a = 0; a < SMALL_ENTRIES; ++a) {
        EXPECT_EQ((Entry(0, a) >> 28) & 0xF, 12u);
        // SYNC arrives on address bit 3 once selector 12 is set: entries 8 to 15 trigger, 0 to 7
        // do not, and so on through the block.
        EXPECT_EQ((Entry(0, a) & Bit(16)) != 0, (a & 8) != 0) << a;
    }
    ASSERT_EQ(Compile("EVENT ev 5.\nL0: GOTO L1 IF ev\nL1: Sample\n"), "");
    for (int a = 0; a < SMALL_ENTRIES; ++a) {
        const std::uint64_t e = Entry(0, a);
        // The first counter is address bit 0, so the odd entries are those where ev is true. Only
        // they change to level 1 and carry a hold; the even ones keep both fields zero.
        const bool hit = a & 1;
        EXPECT_EQ((e >> 26) & 3, hit ? 1u : 0u) << a;
        EXPECT_EQ(e & (Bit(15) | 0xFFFFull << 48), hit ? Bit(15) | Bit(48) : 0u) << a;
    }
    EXPECT_EQ(g_kind0, ZBTA_KIND_EVENT);
    EXPECT_EQ(g_preset0, 5u);
}

TEST_F(Timing, HoldsKeepTheLongest) {
    ASSERT_EQ(Run("Analyzer.SET_ZBTA_DT_LV 16."), "");
    ASSERT_EQ(Compile("L0: GOTO L1\nL1: Sample\n"), "");
    // Sixteen hold cycles fill the whole field, bits 48 to 63.
    EXPECT_EQ(Entry(0, 3) & (Bit(15) | 0xFFFFull << 48), Bit(15) | 0xFFFFull << 48);
    // A restarted counter that the next level tests holds dt_cr (2), the level change dt_muxlv (10).
    Defaults();
    ASSERT_EQ(Compile("EVENT ev\nL0: Count.R ev, GOTO L1\nL1: Trigger.A IF ev&&SYNC\n"), "");
    // The two holds are not added: 0x3FF is ten ones, the longer of 2 and 10, not twelve.
    EXPECT_EQ(Entry(0, 3) & (Bit(15) | 0xFFFFull << 48), Bit(15) | 0x3FFull << 48);
}

TEST_F(Timing, DeclarationLimits) {
    // An empty key means the text must compile. The event limit is tried from both sides:
    // 0x100000000000 (2^44) is refused and 0xFFFFFFFFFFE (2^44 - 2) passes. Four events raise one
    // key when merely declared and another when a condition tests them all; three tested events
    // with a range among them raise that second key too.
    struct Case {
        const char* text;
        const char* key;
    } cases[] = {
        {"EVENT ev 0x100000000000\n", "##ZBTA_IsDeclType.2"},
        {"EVENT ev 0xFFFFFFFFFFE\n", ""},
        {"TIME tm 0\n", "##ZBTA_IsDeclType.3"},
        {"EVENT a1\nEVENT a2\nEVENT a3\nEVENT a4\n", "##ZBTA_2P1.13"},
        {"EVENT a1\nEVENT a2\nEVENT a3\nEVENT a4\nSample IF a1&&a2&&a3&&a4\n", "##ZBTA_3P1.13"},
        {"EVENT a1\nEVENT a2\nEVENT a3 1.--5.\nSample IF a3 && a1 && a2\n", "##ZBTA_3P1.13"},
        {"L0: Trigger.A IF __DSEL0&&__DSEL1&&__DSEL2&&__DSEL3&&BUSA\n", "##ZBTA_21P1.2"},
        {"L0:\nL1:\nL2:\nL3:\nL4:\n", "##ZBTA_4P1.2"},
        {"L0:\nSTART:\n", "##ZBTA_Mod_Label.2"},
        {"CONT\n", "##ZBTA_CmdCont.1"},
        {"Sample -\n", "##ZBTA_INTERNAL_ERR"},
        {"1ST: Sample\n", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Compile(c.text), c.key) << c.text;
}

TEST_F(Timing, TheFrontEndCallsTheAnalyzerInOrder) {
    // Has to come before the files are written, because their names are relative to the current
    // directory.
    InTempDir tmp;
    std::ofstream("good.tap") << "Sample\n";
    std::ofstream("bad.tap") << "Sample IF nothere\n";
    g_armed = 1;
    ASSERT_EQ(ReProgram("good.tap", Recording()), "");
    // Armed is asked first, then the analyser is switched off while image and timing are written,
    // and finally initialised and armed again.
    EXPECT_EQ(g_calls, (std::vector<int>{6, 1, 4, 5, 2, 3}));
    EXPECT_NE(ZBTA_State().programName.find("good.tap"), std::string::npos);
    g_calls.clear();
    // A program that does not compile raises nothing here. An image and timing are still written,
    // but init and arm are left out and the stored name is emptied.
    EXPECT_EQ(ReProgram("bad.tap", Recording()), "");
    EXPECT_EQ(g_calls, (std::vector<int>{6, 1, 4, 5}));
    EXPECT_EQ(ZBTA_State().programName, "");
    g_calls.clear();
    ASSERT_EQ(ReProgram("", Recording()), "");
    // Without a file name the armed state is not even asked for, although g_armed is still 1.
    EXPECT_EQ(g_calls, (std::vector<int>{4, 5}));
    ZbtaCallbacks missing = Recording();
    missing.writeRam = nullptr;
    EXPECT_EQ(ReProgram("good.tap", missing), "##COMZMBX_ReProgram_Parse.4");
}

TEST_F(Timing, TheSettingsCommands) {
    EXPECT_EQ(Run("Analyzer.SET_ZBTA_DT_LV 17."), "##COMZMBX_ZBTA_SDead");
    // The refused 17 leaves the default of 1 unchanged.
    EXPECT_EQ(ZBTA_State().holds.lv, 1);
    ASSERT_EQ(Run("Analyzer.SET_ZBTA_DT_MUXLV 16."), "");
    EXPECT_EQ(ZBTA_State().holds.muxlv, 16);
    // Without a value the setting is only shown.
    ASSERT_EQ(Run("Analyzer.SET_ZBTA_DT_MUXLV"), "");
    EXPECT_EQ(ZBTA_State().holds.muxlv, 16);
    Defaults();
    EXPECT_EQ(ZBTA_State().holds.muxlv, 10);
}

TEST_F(Timing, TheDumpFiles) {
    InTempDir tmp;
    // Must be set before the compile, which then writes the two files into the current directory.
    // The fixture's TearDown clears the option again.
    PAR_SetDiagOption(TRIG_DIAG_TIMING_DUMP);
    ASSERT_EQ(Compile("Sample\n"), "");
    EXPECT_EQ(tmp.Size("ZBTA"), 4096u);
    EXPECT_EQ(tmp.Size("ZBTA2"), 3u * 12 + 33);
}

}  // namespace
