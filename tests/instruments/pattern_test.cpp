// The pattern programs and the probe's pattern generator: the steps a program compiles into, the
// errors that keep the program before, and the control, load and poll messages the probe model
// plays.
#include "probe_fixture.h"

#include <fstream>

#include "fuzz_support.h"
#include "instruments/pattern/generator.h"
#include "instruments/pattern/probe_pattern.h"
#include "../win/win_support.h"
#include "win/compile_entry.h"
#include "win/window.h"

namespace {

// Compiles pattern programs through the Pattern commands and compares three views of the result:
// the error key, the steps held by the host's generator, and what reached the probe model. Compile
// writes the text to a file and runs the command on it, Steps copies the generator's steps, and
// Model exposes the loads, actions and control bytes received. Tests that look at messages note
// the model's counts before a command and compare afterwards, since the model keeps adding to the
// same lists.
constexpr std::int64_t P = 256;   // one generator clock
// A delay step's counter is the span less the clocks to wait, so a wait of 100 clocks is expected
// as kSpan - 100.
constexpr std::uint32_t kSpan = PAT_DELAY_SPAN;

struct Step {
    std::uint64_t value;
    std::uint8_t flags;
    std::uint32_t counter;
    std::int64_t clocks;   // time stamp in clocks
};
// The expected step goes on the left. Its time is written in clocks and scaled by P here, so clock
// 13 matches a generator time of 3328.
bool operator==(const Step& a, const PatternStep& b) {
    return a.value == b.value && a.flags == b.flags && a.counter == b.counter && a.clocks * P == b.time;
}

class PatternTest : public ProbeFixture {
protected:
    int compiles = 0;
    std::string file;   // the last program compiled
    void SetUp() override {
        ProbeFixture::SetUp();
        Start();
    }
    std::string Write(const std::string& name, const std::string& text) {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before a command opens it by the returned path.
        std::ofstream(dir + name) << text;
        return dir + name;
    }
    // Compiles a program text (a file of its own each time): "" or the key of the error.
    std::string Compile(const std::string& text) {
        file = Write("p" + std::to_string(++compiles) + ".pat", text);
        const std::string r = Run("Pattern.ReProgram " + file);
        // A compile error is recorded apart from the command's own answer and takes precedence. An
        // empty result therefore means that neither the compiler nor the command reported
        // anything.
        const char* key = EDIT_LastCompileError().key;
        return key ? key : r;
    }
    static std::vector<PatternStep> Steps() {
        const PatternGenerator& g = ZB_PatternGenerator();
        // `last` is the index of the last step, not a count, hence the + 1; a generator without
        // steps has -1 and gives an empty vector.
        return {g.steps.begin(), g.steps.begin() + (g.last + 1)};
    }
    static const PatternPlayer& Model() { return LINK_ProbeModelPattern(); }
    // Take `from` as the size of the action list just before the command under test; the slice
    // then leaves out what set-up and compiling had sent.
    static std::vector<std::uint8_t> ActionsSince(std::size_t from) {
        return {Model().actions.begin() + static_cast<std::ptrdiff_t>(from), Model().actions.end()};
    }
};

// Step times start at clock 1. A plain step takes one clock and a delay its own length, and unless
// the program ends itself a closing Stop holding the last value is expected after it.
TEST_F(PatternTest, ProgramsCompileIntoTheirSteps) {
    const std::uint8_t W = PAT_STEP_WAIT, ST = PAT_STEP_STOP, D = PAT_STEP_DELAY;
    struct Row {
        const char* text;
        std::vector<Step> steps;
    };
    const Row rows[] = {
        {"", {{0, ST, 0, 1}}},
        {"Set 5", {{5, 0, 0, 1}, {5, ST, 0, 2}}},
        {"Wait, Set 3", {{3, W, 0, 1}, {3, ST, 0, 2}}},
        {"Set 3 1\nSet P.3 0 PATTERN.0:1", {{8, 0, 0, 1}, {1, 0, 0, 2}, {1, ST, 0, 3}}},
        {"Set 0xFF\nSet 0y1x0", {{0xFF, 0, 0, 1}, {0xFE, 0, 0, 2}, {0xFE, ST, 0, 3}}},
        {"Delay 100.", {{0, D, kSpan - 100, 1}, {0, ST, 0, 101}}},
        {"Delay 25.6us", {{0, D, kSpan - 1280, 1}, {0, ST, 0, 1281}}},
        {"Delay 20000000.", {{0, D, 0, 1}, {0, D, kSpan - 3222784, 1 + kSpan}, {0, ST, 0, 20000001}}},
        {"RePeaT 3.\nSet 1", {{1, 0, 0, 1}, {1, 0, 0, 2}, {1, 0, 0, 3}, {1, ST, 0, 4}}},
        {"RPT 2\n(\nSet 1\nDelay 10.\nSet 2\n)",
         {{1, 0, 0, 1}, {1, D, kSpan - 10, 2}, {2, 0, 0, 12}, {1, 0, 0, 13}, {1, D, kSpan - 10, 14}, {2, 0, 0, 24},
          {2, ST, 0, 25}}},
        {"Set 1\nSTOP\nSet 9 1", {{1, 0, 0, 1}, {1, ST, 0, 2}}},
        {"Set 1\nRestart", {{1, 0, 0, 1}, {1, PAT_STEP_RESTART, 0, 2}}},
        {"DEFAULT Delay 4\nSet 1\nDEFAULT NONE\nSet 2", {{1, 0, 0, 1}, {1, D, kSpan - 4, 2}, {2, 0, 0, 6}, {2, ST, 0, 7}}},
        {"DEFAULT Wait, BUSA\nSet 1", {{1, W | PAT_STEP_BUSA, 0, 1}, {1, ST | W | PAT_STEP_BUSA, 0, 2}}},
        {"; a comment\nSet \"AB\"", {{0x41, 0, 0, 1}, {0x42, 0, 0, 2}, {0x42, ST, 0, 3}}},
        {"BUSA, Delay 2", {{0, D | PAT_STEP_BUSA, kSpan - 2, 1}, {0, ST, 0, 3}}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        ASSERT_EQ(Compile(r.text), "");
        const std::vector<PatternStep> got = Steps();
        // The sizes must agree before the loop, which indexes the expected steps by the
        // generator's count.
        ASSERT_EQ(got.size(), r.steps.size());
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_TRUE(r.steps[i] == got[i]) << "step " << i << ": " << std::hex << got[i].value << " flags " << +got[i].flags
                                              << " counter " << got[i].counter << std::dec << " clocks " << got[i].time / P;
        EXPECT_EQ(ZB_PatternGenerator().programName, file);
    }
}

TEST_F(PatternTest, PatternLinesAnswerToTheirUserNames) {
    ASSERT_EQ(Run("NAME.Set p.4 STROBE"), "");
    ASSERT_EQ(Compile("Set strobe 1\nSet P.STROBE:0 p.2 1\nSet 4 1"), "");
    const std::vector<PatternStep> got = Steps();
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].value, 0x10u);
    EXPECT_EQ(got[1].value, 0x04u);
    EXPECT_EQ(got[2].value, 0x14u);   // the default name still names the line
    EXPECT_EQ(Compile("Set CLK 1"), "##pat_nosuchch");
}

TEST_F(PatternTest, StandbyKeepsTheLowSixteenBitsOfTheValue) {
    ASSERT_EQ(Compile("STANDBY 0x1FF\nSet 0"), "");
    // 0x1FF needs more than eight bits, so a transfer cut to one byte would show up as 0xFF in the
    // model.
    EXPECT_EQ(ZB_PatternGenerator().standby, 0x1FFu);
    EXPECT_EQ(Model().standby, 0x1FFu);
}

TEST_F(PatternTest, AnErrorKeepsTheProgramBeforeAndNamesItsLine) {
    ASSERT_EQ(Compile("Set 1\nSet 2"), "");
    const std::vector<PatternStep> before = Steps();
    const std::size_t loads = Model().loadBytes.size();
    std::string many;
    // 128 Set lines fill the memory by themselves and leave no room for the closing Stop.
    for (int i = 0; i < 128; ++i) many += "Set " + std::to_string(i % 2) + "\n";
    struct Row {
        std::string text;
        const char* key;
        int line;
    };
    const Row rows[] = {
        {"Set 1\nSet 9 1", "##pat_nosuchch", 1},
        {"Set 1, Delay 4", "##pat_overwrite", 0},
        {"Set 1, Wait", "##pat_overwrite", 0},
        {"Wait\nWait, RePeaT 2", "##pat_overwrite", 1},
        {"RePeaT 0", "##cbf_valtoosmall", 0},
        {"RePeaT 8193.", "##cbf_valtoolarge", 0},
        {"Delay -1", "##cbf_valtoolarge", 0},
        {"Set 1\n)", "##pat_repunfl", 1},
        {"(\n(\n(\n(\n(\n(\n(\n(\n(\n(\n(", "##pat_repovfl", 10},
        {many, "##pat_bufovfl", 127},
        {"RePeaT 100\n(\nSet 1\nSet 0\n)", "##pat_bufovfl", 4},
        {"Wait ; no comma", "##cbf_nomorearg", 0},
        {"Jump 3", "##cbf_invkeyw", 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(Compile(r.text), r.key);
        EXPECT_EQ(EDIT_LastCompileError().line, r.line);
        // The old steps stay but the program name is cleared, so the name does not claim a file
        // that failed to compile.
        EXPECT_TRUE(ZB_PatternGenerator().programName.empty());
        const std::vector<PatternStep> now = Steps();
        ASSERT_EQ(now.size(), before.size());
        for (std::size_t i = 0; i < now.size(); ++i) EXPECT_EQ(now[i].value, before[i].value);
        // An unchanged load count shows that the failed program was not sent to the probe either.
        EXPECT_EQ(Model().loadBytes.size(), loads);
    }
    // 127 steps and the closing Stop fill the memory exactly.
    many.resize(many.size() - 6);
    // The resize cut the six characters of the last "Set 1" line with its newline, leaving 127 Set
    // lines.
    EXPECT_EQ(Compile(many), "");
    EXPECT_EQ(ZB_PatternGenerator().last, 127);
}

TEST_F(PatternTest, TypedLinesAreCheckedWithoutWriting) {
    ASSERT_EQ(Compile("Set 1"), "");
    const std::size_t loads = Model().loadBytes.size();
    // PAT_CheckLine is called directly rather than through a command, so the current generator has
    // to be set first.
    PAT_Current() = &ZB_PatternGenerator();
    PAT_CheckLine("Set 9 1");
    EXPECT_STREQ(CBF_LastRaisedKey(), "##pat_nosuchch");
    // The key of the first check would otherwise still be there when the second line is expected
    // to raise none.
    CBF_ResetErrorState();
    PAT_CheckLine("RePeaT 3, Wait, Set 1 1");
    EXPECT_EQ(CBF_LastRaisedKey(), nullptr);
    // Set 1 and its Stop make two steps; had the checked RePeaT line been written, there would be
    // more.
    EXPECT_EQ(Steps().size(), 2u);
    EXPECT_EQ(ZB_PatternGenerator().programName, file);
    EXPECT_EQ(Model().loadBytes.size(), loads);
}

TEST_F(PatternTest, TheEditorsTestButtonsCompileCloseAndArm) {
    winsupport::FreshDisplay(false, 120, 40);
    // Finds a button by its help text in the current window's menu, which ends at an entry with
    // zero flags, and calls its handler directly. A missing button fails the test instead of
    // passing silently.
    auto press = [](const char* help) {
        WindowRecord* w = WIN_CurrentWindow();
        for (const CommandEntry* e = w ? w->buttonMenu : nullptr; e && e->flags; ++e)
            if (e->help && std::string(e->help) == help) return e->handler(e->value);
        ADD_FAILURE() << help;
        return 0;
    };
    const std::string bad = Write("bad.pat", "Set 1\nSet 9 1\n");
    ASSERT_EQ(Run("Pattern.Program " + bad), "");
    WindowRecord* editor = WIN_CurrentWindow();
    ASSERT_NE(editor, nullptr);
    // A program that does not compile keeps the editor open and arms nothing.
    std::size_t from = Model().actions.size();
    press("Test");
    EXPECT_EQ(WIN_CurrentWindow(), editor);
    EXPECT_STREQ(EDIT_LastCompileError().key, "##pat_nosuchch");
    EXPECT_TRUE(ActionsSince(from).empty());
    EXPECT_NE(ZB_PatternGenerator().state, PAT_ARM);
    WIN_DestroyWindow(editor);
    // Save+Test compiles the text, closes its window and starts the program.
    const std::string good = Write("good.pat", "Set 1\nSet 2\n");
    ASSERT_EQ(Run("Pattern.Program " + good), "");
    editor = WIN_CurrentWindow();
    // Taken again after the editor is open, so that the actions checked below come from the button
    // alone.
    from = Model().actions.size();
    press("Save+Test");
    EXPECT_NE(WIN_CurrentWindow(), editor);
    EXPECT_EQ(ZB_PatternGenerator().programName, good);
    EXPECT_EQ(Steps().size(), 3u);
    const std::vector<std::uint8_t> actions = ActionsSince(from);
    // back() on an empty vector is undefined, so this has to stop the test first.
    ASSERT_FALSE(actions.empty());
    EXPECT_EQ(actions.back(), PAT_ACT_ARM);
    EXPECT_EQ(ZB_PatternGenerator().state, PAT_ARM);
}

TEST_F(PatternTest, ArmRestartsAfterACompileAndStepsArmFirst) {
    EXPECT_EQ(Run("Pattern.RESet"), "");
    EXPECT_EQ(Run("Pattern.Arm"), "#pat_nodata");
    ASSERT_EQ(Compile("Set 1\nSet 2\nSet 3\nSet 4"), "");
    // Five steps in one load message with the head.
    ASSERT_FALSE(Model().loadBytes.empty());
    EXPECT_EQ(Model().loadBytes.back(), 144u + 9 + 45);
    ASSERT_EQ(Model().steps.size(), 5u);
    EXPECT_EQ(Model().steps[2].word, 3u);
    std::size_t from = Model().actions.size();
    EXPECT_EQ(Run("Pattern.Arm"), "");
    // The first Arm after a compile rewinds the generator before arming it; the second one below
    // finds it armed and sends nothing.
    EXPECT_EQ(ActionsSince(from), (std::vector<std::uint8_t>{PAT_ACT_RESTART, PAT_ACT_ARM}));
    from = Model().actions.size();
    EXPECT_EQ(Run("Pattern.Arm"), "");
    EXPECT_TRUE(ActionsSince(from).empty());
    EXPECT_EQ(Run("Pattern.Init"), "");
    from = Model().actions.size();
    EXPECT_EQ(Run("Pattern.Step"), "");
    // After Init a Step has to rewind and arm before it can play, while the next Step sends its
    // single action.
    EXPECT_EQ(ActionsSince(from), (std::vector<std::uint8_t>{PAT_ACT_RESTART, PAT_ACT_ARM, PAT_ACT_STEP}));
    from = Model().actions.size();
    EXPECT_EQ(Run("Pattern.Step"), "");
    EXPECT_EQ(ActionsSince(from), (std::vector<std::uint8_t>{PAT_ACT_STEP}));
    // The model played a step per step action; the poll sees it running, then stopped.
    EXPECT_EQ(Model().played, (std::vector<std::uint64_t>{1, 2}));
    EXPECT_EQ(PAT_PollState(), 0);
    EXPECT_EQ(ZB_PatternGenerator().state, PAT_TRIGGERED);
    // Two steps have been played; three more reach values 3 and 4 and then the Stop, which the
    // next poll reports.
    for (int i = 0; i < 3; ++i) ASSERT_EQ(Run("Pattern.Step"), "");
    PAT_Current() = &ZB_PatternGenerator();
    PAT_PollState();
    EXPECT_EQ(ZB_PatternGenerator().state, PAT_STOPPED);
}

TEST_F(PatternTest, SettingsGoOutInTheControlBytes) {
    ASSERT_EQ(Compile("Set 1"), "");
    ASSERT_EQ(Run("Pattern.Arm"), "");
    std::size_t from = Model().actions.size();
    EXPECT_EQ(Run("Pattern.TMode Rising"), "");
    // The generator was armed, so changing a setting switches it off before the new control bytes
    // go out.
    EXPECT_EQ(ActionsSince(from), (std::vector<std::uint8_t>{PAT_ACT_OFF, PAT_ACT_SETTINGS}));
    // The shift binds tighter than the mask, so this reads bits 3 and 4 of the trigger byte.
    EXPECT_EQ(Model().trigger >> 3 & 3, PAT_TMODE_RISING);
    EXPECT_EQ(Model().trigger & 0x80, 0);
    EXPECT_EQ(Run("Pattern.TMode Falling x"), "##cbf_nomorearg");
    // Falling was a valid keyword, but the extra argument made the line fail, so the setting must
    // not have been taken over.
    EXPECT_EQ(ZB_PatternGenerator().tmode, PAT_TMODE_RISING);
    EXPECT_EQ(Run("Pattern.CMode Single"), "");
    EXPECT_EQ(Model().clock, 0x34);
    EXPECT_EQ(Run("Pattern.CMode SYnch"), "");
    // This is 0xB4, the value expected for Single above with bit 7 added.
    EXPECT_EQ(Model().clock, 0x80 | 0x20 | 0x10 | 4);
    EXPECT_EQ(Run("Pattern.TSelect X28"), "");
    // The mask leaves out the TMode bits 0x18 and the TLatch bit 0x20, which share this byte.
    EXPECT_EQ(Model().trigger & 0x47, 0x42);
    EXPECT_EQ(Run("Pattern.TLatch ON"), "");
    EXPECT_EQ(Model().trigger & 0x20, 0x20);
    EXPECT_EQ(Run("Pattern.TSelect H4"), "##cbf_invcomm");
}

// The bar is 200 long. 1 of 256 scales to 0.78 and must still show 1 rather than truncate to
// empty; 255 of 256 gives 199.2 and stays short of full.
TEST_F(PatternTest, FillBarKeepsItsEnds) {
    for (const auto& [n, c, bar] : {std::tuple{0, 256, 0}, {1, 256, 1}, {255, 256, 199}, {256, 256, 200}, {64, 128, 100}})
        EXPECT_EQ(PAT_FillBar(n, c), bar) << n << "/" << c;
}

TEST_F(PatternTest, ListShowsTheStepsAtTheirTimes) {
    ASSERT_EQ(Compile("Set 1\nDelay 10.\nSet 3"), "");
    ASSERT_EQ(Run("Pattern.List x.0 x.1 ti.zero"), "");
    ProbeSource* s = ZB_PatternSource();
    ASSERT_EQ(ZB_CurrentSource(), s);
    EXPECT_EQ(*s->last, 3);
    EXPECT_EQ(*s->lastTime, static_cast<std::uint64_t>(13 * P));
    ProbeRecord r{};
    s->read(2, &r);
    EXPECT_EQ(ZB_LineValue(r, 0), 1);
    EXPECT_EQ(ZB_LineValue(r, 1), 1);
    EXPECT_EQ(r.time, static_cast<std::uint64_t>(12 * P));
    // The analyzer's displays are back on the recording.
    ASSERT_EQ(Run("Analyzer.RESet"), "");
    EXPECT_EQ(ZB_CurrentSource(), ZB_LiveSource());
}

TEST_F(PatternTest, StoredSettingsSitInsidePatternCondition) {
    ASSERT_EQ(Run("Pattern.CEnable Low"), "");
    ASSERT_EQ(Run("Pattern.TSelect BusA"), "");
    const std::vector<std::string> lines = Stored("Pattern");
    // Settings left at their defaults are listed too. RESET has to come before them, as it would
    // undo them on replay.
    const std::vector<std::string> want = {"IF PATTERN()", "(", "PATTERN.RESET", "PATTERN.CMODE INTERN",
                                           "PATTERN.CENABLE LOW", "PATTERN.TSELECT BUSA", "PATTERN.TMODE HIGH",
                                           "PATTERN.TLATCH OFF", ")"};
    std::vector<std::string> got;
    for (const std::string& l : lines)
        if (!l.empty()) got.push_back(l);
    EXPECT_EQ(got, want);
}

TEST_F(PatternTest, SmallProbeHasNoPatternGroup) {
    // Replaces the probe started by SetUp with another configuration.
    Start("80:256K");
    EXPECT_NE(Run("Pattern.Arm"), "");
    EXPECT_TRUE(Stored("Pattern").empty());
}

TEST_F(PatternTest, MutatedProgramsCompileWithinTheBuffer) {
    const std::vector<std::string> seeds = {"Set 1\nDelay 10\nWait, Set 0x1F\n",
                                            "RePeaT 3\n(\nSet 0 1 1 0\nDelay 1ms\n)\nSTOP\n",
                                            "DEFAULT Delay 4, Wait\nSTANDBY 0y1x0\nSet \"AB\"\n; c\n"};
    fuzz::Mutator mutator(7117, seeds);
    PAT_Current() = &ZB_PatternGenerator();
    const int ran = fuzz::Run(mutator, seeds, {400, std::chrono::seconds(5)}, [](const std::string& input) {
        // Compile errors are caught here so that the run goes on with the next input. The text is
        // passed as a C string, so an input with a zero byte ends there.
        CBF_RunCatching([&] { PAT_CompileFile("fz.pat", input.c_str()); });
        const PatternGenerator& g = ZB_PatternGenerator();
        // 127 is the last index of the 128 step memory and -1 stands for no steps; both limits
        // must hold after failed compiles as well.
        ASSERT_LE(g.last, 127);
        ASSERT_GE(g.last, -1);
    });
    EXPECT_GT(ran, 0);
}

}  // namespace
