// The runner and control flow: IF/ELSE chains, WHILE, RePeaT, GOTO, JUMPTO, GOSUB/RETURN and the
// rewriting of resolved lines.
#include <string>

#include "core/module.h"
#include "script_fixture.h"

namespace {

using Control = ScriptTest;

// The four arguments cover each arm of the chain: "1." takes a single-line branch, "2." a block,
// "3." a later ELSE IF, and "9." fails all three comparisons and falls to the bare ELSE. The
// closing "end" shows that the arms behind the chosen one are skipped.
TEST_F(Control, IfElseChainsSelectExactlyOneBranch) {
    const std::string script =
        "ENTRY &x\n"
        "IF &x==1.\n"
        "  PRINT \"one\"\n"
        "ELSE IF &x==2.\n"
        "(\n"
        "  PRINT \"two\"\n"
        ")\n"
        "ELSE IF &x==3.\n"
        "  PRINT \"three\"\n"
        "ELSE this text is ignored\n"
        "  PRINT \"other\"\n"
        "PRINT \"end\"\n";
    for (auto [arg, want] : {std::pair{"1.", "one"}, {"2.", "two"}, {"3.", "three"}, {"9.", "other"}}) {
        // Clears what the previous argument printed, so that Printed() holds the lines of this
        // pass alone.
        WIN_ResetWindowSystem();
        Do("if.cmm", script, arg);
        EXPECT_EQ(Printed(), (std::vector<std::string>{want, "end"})) << arg;
    }
}

// Typed at the command line, IF and WHILE have no following line to select, so the result of the
// condition goes to the message line instead.
TEST_F(Control, IfTypedWithoutScriptShowsTheValue) {
    CBF_ExecuteCommand("IF 1.==1.");
    EXPECT_EQ(WIN_MessageLineText(), "TRUE");
    CBF_ExecuteCommand("WHILE 1.==2.");
    EXPECT_EQ(WIN_MessageLineText(), "FALSE");
}

TEST_F(Control, WhileRunsItsBodyAndEvaluatesAgain) {
    // The first loop has a block as its body, the second a single line. The second starts with &i
    // at 3 and runs for 3 and 4, so it ends with 5.
    Do("w.cmm",
       "&i=0.\n"
       "WHILE &i<3.\n"
       "(\n"
       "  &i=&i+1.\n"
       "  PRINT &i\n"
       ")\n"
       "WHILE &i<5.\n"
       "  &i=&i+1.\n"
       "PRINT \"i=\" &i\n");
    EXPECT_EQ(Printed(), (std::vector<std::string>{"1", "2", "3", "i=5"}));
}

TEST_F(Control, RepeatCountsPasses) {
    // Covers both forms of the body: a block on the lines behind RPT, and a command on the RPT
    // line itself.
    Do("r.cmm",
       "&n=0.\n"
       "RPT 3.\n"
       "(\n"
       "  &n=&n+1.\n"
       ")\n"
       "PRINT \"n=\" &n\n"
       "RPT 2. PRINT \"inline\"\n");
    EXPECT_EQ(Printed(), (std::vector<std::string>{"n=3", "inline", "inline"}));
}

TEST_F(Control, RepeatWithoutCountRunsUntilAJumpLeavesIt) {
    // The IF fails for &n from 1 to 6. On the seventh pass GOTO leaves both the block and the
    // endless loop, as its label stands outside them.
    Do("r.cmm",
       "&n=0.\n"
       "RPT\n"
       "(\n"
       "  &n=&n+1.\n"
       "  IF &n==7.\n"
       "    GOTO out\n"
       ")\n"
       "out:\n"
       "PRINT \"n=\" &n\n");
    EXPECT_EQ(Printed(), (std::vector<std::string>{"n=7"}));
}

TEST_F(Control, RepeatZeroMeansTheLargestCount) {
    // The frame is counted, not timed: after two passes 0x7FFFFFFF - 2 remain.
    Write("z.cmm", "&n=0.\nRPT 0.\n  &n=&n+1.\nPRINT \"never\"\n");
    // Set before DO, so the script halts ahead of its first line and can be taken line by line.
    // Running it freely would need 2147483647 passes.
    VLQ_SetSingleStepRequest(1);
    CBF_ExecuteCommand(("DO " + (dir / "z.cmm")).c_str());
    auto step = [&] {
        VLQ_SingleStep();
        Run(1);
    };
    step();   // &n=0.
    step();   // RPT 0.
    ASSERT_EQ(VLQ_CurrentFrame()->kind, VLQ_FRAME_REPEAT);
    EXPECT_EQ(VLQ_CurrentFrame()->repeatCount, 0x7FFFFFFF);
    // Two passes of the one-line body: each takes 1 from the count and adds 1 to &n.
    step();
    step();
    EXPECT_EQ(VLQ_CurrentFrame()->repeatCount, 0x7FFFFFFF - 2);
    EXPECT_EQ(Macro("&n"), "2.");
}

TEST_F(Control, RepeatBodyFollowedByWhile) {
    const std::string script =
        "ENTRY &limit\n"
        "&n=0.\n"
        "&w=0.\n"
        "RPT 3.\n"
        "(\n"
        "  &n=&n+1.\n"
        ")\n"
        "WHILE &n+&w<&limit\n"
        "  &w=&w+1.\n"
        "PRINT \"n=\" &n \" w=\" &w\n";
    // The WHILE decides while the count lasts (its false ends the loop and the line behind it runs
    // once); when the count runs out first the WHILE runs on its own.
    for (auto [arg, want] : {std::pair{"2.", "n=2 w=1"}, {"5.", "n=3 w=2"}}) {
        // With limit 2 the WHILE holds after pass one (1+0<2) and fails after pass two (2+0<2),
        // which ends the loop at &n=2 and runs the line behind it once, so &w=1. With limit 5 all
        // three passes are used up first; the WHILE then loops alone over 3+0 and 3+1 and stops at
        // 3+2, so &w=2.
        WIN_ResetWindowSystem();
        Do("rw.cmm", script, arg);
        EXPECT_EQ(Printed(), (std::vector<std::string>{want})) << arg;
    }
}

TEST_F(Control, GotoErrors) {
    struct Case {
        const char* script;
        const char* key;
    } cases[] = {
        {"GOTO inside\n(\ninside:\n)\n", "#vlq_nest"},
        {"GOTO nowhere\n", "#vlq_labnotfnd"},
        {"twice:\ntwice:\nGOTO twice\n", "#vlq_labdbl"},
        {"GOTO 99.\n", "##vlq_nosline"},
        {"RETURN\n", "#vlq_stackun"},
    };
    for (const Case& c : cases) {
        // Both resets are needed in each pass, or a help key left by the case before could satisfy
        // the comparison.
        WIN_ResetWindowSystem();
        CBF_ResetErrorState();
        Do("g.cmm", c.script);
        EXPECT_EQ(WIN_MessageHelpKey(), c.key) << c.script;
        EXPECT_FALSE(VLQ_ScriptRunning());
        // An error only halts the script and leaves it loaded, so it is dropped here before the
        // next case starts.
        VLQ_Reset();
    }
}

TEST_F(Control, CallerLabelsAreForGosubNotGoto) {
    // The label exists only in the calling script. RETURN goes back into the callee, whose ENDDO
    // then returns to the caller, hence "in helper" before "back".
    Write("callee.cmm", "GOSUB helper\nENDDO\n");
    Do("caller.cmm",
       "DO " + (dir / "callee.cmm") + "\n"
       "PRINT \"back\"\n"
       "ENDDO\n"
       "helper:\n"
       "PRINT \"in helper\"\n"
       "RETURN\n");
    EXPECT_EQ(Printed(), (std::vector<std::string>{"in helper", "back"}));

    // The same search by GOTO fails, with a key different from the one for a label that is found
    // nowhere.
    Write("callee2.cmm", "GOTO helper\nENDDO\n");
    Do("caller2.cmm", "DO " + (dir / "callee2.cmm") + "\nENDDO\nhelper:\nPRINT \"wrong\"\n");
    EXPECT_EQ(WIN_MessageHelpKey(), "#vlq_labnloc");
}

TEST_F(Control, GosubParametersAndReturnText) {
    // The text "21." reaches &v through ENTRY, and the text behind RETURN comes back the same way:
    // the ENTRY after the GOSUB reads it into &r.
    Do("s.cmm",
       "GOSUB twice 21.\n"
       "ENTRY &r\n"
       "PRINT \"r=\" &r\n"
       "ENDDO\n"
       "twice:\n"
       "ENTRY &v\n"
       "&v=&v*2.\n"
       "RETURN &v\n");
    EXPECT_EQ(Printed(), (std::vector<std::string>{"r=42"}));
}

TEST_F(Control, JumpToLeavesBlocksAndSubroutines) {
    // JUMPTO is issued inside a block inside a subroutine and drops both frames at once. ENDDO
    // then ends the script itself, so nothing stays loaded.
    Do("j.cmm",
       "GOSUB sub\n"
       "PRINT \"not here\"\n"
       "top:\n"
       "PRINT \"top\"\n"
       "ENDDO\n"
       "sub:\n"
       "(\n"
       "  JUMPTO top\n"
       ")\n");
    EXPECT_EQ(Printed(), (std::vector<std::string>{"top"}));
    EXPECT_FALSE(VLQ_ScriptLoaded());
}

TEST_F(Control, ResolvedLinesAreRewrittenOnceButMacroLinesNever) {
    Write("rw.cmm",
          "&l=\"b\"\n"
          "GOTO a\n"
          "a:\n"
          "GOTO &l\n"
          "b:\n"
          "GOSUB s\n"
          "ENDDO\n"
          "s:\n"
          "RETURN\n");
    CBF_ExecuteCommand(("DO " + (dir / "rw.cmm")).c_str());
    // Taken before Run() because the frame is gone once the script ends; the shared pointer keeps
    // the lines alive for the checks below.
    std::shared_ptr<ScriptLines> lines = VLQ_CurrentFrame()->lines;
    Run();
    EXPECT_FALSE(VLQ_ScriptLoaded());
    // Indexes count from 0, so this is the second line, "GOTO a". Its blockEnd now points at the
    // label line, which spares a later pass the search.
    EXPECT_EQ(lines->lines[1].kind, VLQ_LINE_GOTO);
    EXPECT_EQ(lines->lines[1].blockEnd, &lines->lines[2]);
    EXPECT_EQ(lines->lines[3].kind, VLQ_LINE_COMMAND);   // has '&': resolved on every pass
    EXPECT_EQ(lines->lines[5].kind, VLQ_LINE_GOSUB);
    EXPECT_EQ(lines->lines[8].kind, VLQ_LINE_RETURN);
}

TEST_F(Control, ElseLinesAreRewrittenToPlainElse) {
    Write("e.cmm", "IF 1.==2.\n  PRINT \"a\"\nELSE\n  PRINT \"b\"\n");
    CBF_ExecuteCommand(("DO " + (dir / "e.cmm")).c_str());
    std::shared_ptr<ScriptLines> lines = VLQ_CurrentFrame()->lines;
    Run();
    EXPECT_EQ(lines->lines[2].kind, VLQ_LINE_ELSE);
    EXPECT_EQ(Printed(), (std::vector<std::string>{"b"}));
}

TEST_F(Control, BlockSwitchesBackToItsDevice) {
    static const CommandEntry kEmpty[] = {{0, nullptr, nullptr, nullptr, 0, nullptr, nullptr}};
    static ModuleDescriptor dev = MakeTestDevice("Q", kEmpty);
    Do("dev.cmm", "(\n  STOP\n)\nSTOP\n");
    ASSERT_EQ(VLQ_CurrentFrame()->kind, VLQ_FRAME_BLOCK);   // halted inside the block
    ModuleDescriptor* before = HOST_CurrentDevice();
    // Changes the device while the script is halted inside the block, so that the closing
    // parenthesis has something to restore.
    HOST_SetCurrentDevice(&dev);
    VLQ_SingleStep();
    Run(1);   // the ")" alone
    EXPECT_NE(VLQ_CurrentFrame()->kind, VLQ_FRAME_BLOCK);
    EXPECT_EQ(HOST_CurrentDevice(), before);
}

}  // namespace

namespace {

// The command table takes a plain function, which can't capture, so the handler leaves its results
// in these globals for the test.
std::string g_inline;
bool g_copied = false;
int DefineCommand(CommandValue value) {
    // The value comes from the table entry: 0 for DEF copies the lines as written, 1 for DEFX
    // expands their macros. Outside execute mode both globals stay untouched.
    if (CBF_ExecuteMode()) g_copied = VLQ_CopyInlineProgram(value != 0, g_inline);
    return 1;
}

TEST_F(Control, InlineProgramsAreCopiedAndSkipped) {
    static const CommandEntry kTable[] = {
        {CMD_COMMAND, "DEF", nullptr, "   DEF   ", 0, DefineCommand, nullptr},
        {CMD_COMMAND, "DEFX", nullptr, "  DEFX   ", 1, DefineCommand, nullptr},
        {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
    };
    static ModuleDescriptor dev = MakeTestDevice("I", kTable);
    ModuleDescriptor* devices[] = {HOST_GeneralDevice(), &dev, nullptr};
    HOST_SetDeviceTable(devices);
    HOST_NumberDevices();
    const std::string script =
        "&w=\"world\"\n"
        "I::DEF\n"
        "(\n"
        "  POS 1 &w\n"
        "  (\n"
        "  )\n"
        ")\n"
        "I::DEFX\n"
        "(\n"
        "  TEXT &w\n"
        ")\n"
        "PRINT \"end\"\n";
    Write("d.cmm", script);
    CBF_ExecuteCommand(("DO " + (dir / "d.cmm")).c_str());
    VLQ_SetSingleStepRequest(1);
    Run(1);   // &w=
    VLQ_SingleStep();
    Run(1);   // I::DEF
    EXPECT_TRUE(g_copied);
    // The outer parentheses are dropped, while the inner pair, the indentation and the unexpanded
    // &w are kept.
    EXPECT_EQ(g_inline, "  POS 1 &w\n  (\n  )\n");
    VLQ_SingleStep();
    Run(1);   // I::DEFX, the block's lines expanded
    EXPECT_EQ(g_inline, "  TEXT world\n");
    HOST_SetCurrentDevice(HOST_GeneralDevice());
    CBF_ExecuteCommand("CONT");
    Run();
    // Only "end" is printed and no error text, so the lines of both blocks were passed over and
    // not run as commands.
    EXPECT_EQ(Printed(), (std::vector<std::string>{"end"}));
    // Not in a running script: nothing is copied.
    EXPECT_FALSE(VLQ_CopyInlineProgram(false, g_inline));
    // The table is a local array of this test, so it is taken out before it goes out of scope.
    HOST_SetDeviceTable(nullptr);
}

int g_polls = 0;

TEST_F(Control, RunnerPollsEvery201Ms) {
    Write("p.cmm", "WAIT 1.s\n");
    CBF_ExecuteCommand(("DO " + (dir / "p.cmm")).c_str());
    // DO has only loaded the script; the WAIT starts in Run(), after the counter is cleared and
    // the callback is in place.
    g_polls = 0;
    int slot = HOST_AddPollCallback([](int) {
        ++g_polls;
        return 0;
    });
    Run();
    HOST_RemovePollCallback(slot);
    EXPECT_FALSE(VLQ_ScriptLoaded());
    // Integer division gives 4; a fifth poll would be due at 1005 ms, when the WAIT of 1000 ms is
    // already over.
    EXPECT_EQ(g_polls, 1000 / 201);   // at 201, 402, 603 and 804 ms
}

}  // namespace
