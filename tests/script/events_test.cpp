// ON events, the break and error hooks, the script breakpoint, CONTinue and PSTEP.
#include <cstring>
#include <string>

#include "core/mainloop.h"
#include "core/module.h"
#include "script_fixture.h"

namespace {

using Events = ScriptTest;

TEST_F(Events, OuterOnErrorCatchesAnInnerScriptsError) {
    Write("inner.cmm", "PRINT \"inner\"\nNOSUCHCOMMAND\nPRINT \"not reached\"\n");
    Do("outer.cmm",
       "ON ERROR GOTO failed\n"
       "DO " + (dir / "inner.cmm") + "\n"
       "PRINT \"not reached either\"\n"
       "failed:\n"
       "PRINT \"caught\"\n");
    EXPECT_EQ(Printed(), (std::vector<std::string>{"inner", "caught"}));
    EXPECT_FALSE(VLQ_ScriptLoaded());
}

TEST_F(Events, InnerNothingHidesItAndTheFailedLineGoesToTheCommandLine) {
    Write("inner.cmm", "ON ERROR NOTHING\nNOSUCHCOMMAND 1\nPRINT \"not reached\"\n");
    Do("outer.cmm", "ON ERROR GOTO failed\nDO " + (dir / "inner.cmm") + "\nfailed:\nPRINT \"caught\"\n");
    EXPECT_TRUE(Printed().empty());
    EXPECT_TRUE(VLQ_ScriptLoaded());
    EXPECT_FALSE(VLQ_ScriptRunning());
    EXPECT_STREQ(CBF_CommandLineText(), "NOSUCHCOMMAND 1");
}

TEST_F(Events, InlineGosubHandlerIsSkippedInNormalFlow) {
    Do("inl.cmm",
       "ON ERROR GOSUB\n"
       "(\n"
       "  PRINT \"handler\"\n"
       "  RETURN\n"
       ")\n"
       "PRINT \"before\"\n"
       "NOSUCHCOMMAND\n"
       "PRINT \"after\"\n");
    EXPECT_EQ(Printed(), (std::vector<std::string>{"before", "handler", "after"}));
}

TEST_F(Events, OnTimeFiresOnceAfterItsDeadline) {
    Write("t.cmm",
          "ON TIME 5.s GOSUB tick\n"
          "WAIT 10.s\n"
          "PRINT \"waited\"\n"
          "ENDDO\n"
          "tick:\n"
          "PRINT \"tick\"\n"
          "RETURN\n");
    CBF_ExecuteCommand(("DO " + (dir / "t.cmm")).c_str());
    // The main loop drives the script, the WAIT and the TIME deadline.
    for (int i = 0; i < 20000 && VLQ_ScriptLoaded(); ++i) {
        HOST_MainLoopSteps(1);
        clock.AdvanceMs(1);
    }
    EXPECT_FALSE(VLQ_ScriptLoaded());
    // The handler clears the WAIT's deadline, so the WAIT starts again after it.
    EXPECT_EQ(Printed(), (std::vector<std::string>{"tick", "waited"}));
    EXPECT_GE(clock.TickMs(), 15000u);
}

TEST_F(Events, OnCmdAddsAndRemovesCommands) {
    static const char text[] = "STOP\0ENTRY &p\0PRINT \"called \" \"&p\"\0RETURN\0";
    VLQ_RunText(text, 5, sizeof text - 1);
    VLQ_Halt();
    // ON typed at the command line registers in the current (script) frame.
    CBF_ExecuteCommand("ON CMD hello GOSUB 2.");
    CBF_ExecuteCommand("ON CMD bye GOSUB 2.");
    EXPECT_EQ(VLQ_DynamicCommandCount(), 2);
    EXPECT_EQ(CBF_ExecuteCommand("HELLO world"), 1);
    EXPECT_EQ(VLQ_CurrentFrame()->kind, VLQ_FRAME_SUB);
    EXPECT_EQ(*VLQ_CurrentFrame()->parameters, "world");
    Run();
    EXPECT_EQ(Printed().back(), "called world");
    CBF_ExecuteCommand("ON CMD hello");
    EXPECT_EQ(VLQ_DynamicCommandCount(), 1);
    CBF_ResetErrorState();
    CBF_ExecuteCommand("HELLO");
    EXPECT_STREQ(CBF_LastRaisedKey(), "##cbf_lockcomm");   // only its disabled record is left
    CBF_ExecuteCommand("ON CMD bye");
    EXPECT_EQ(VLQ_DynamicCommandCount(), 0);
    EXPECT_EQ(VLQ_CommandTable()[0].flags & CMD_DISABLED, CMD_DISABLED);   // group hidden again
}

TEST_F(Events, EventsGoWithTheirFrame) {
    Do("f.cmm", "GOSUB s\nENDDO\ns:\nON CMD tmp GOSUB s\nON ALWAYS NOTHING\nSTOP\nRETURN\n");
    ASSERT_EQ(VLQ_CurrentFrame()->kind, VLQ_FRAME_SUB);
    EXPECT_EQ(VLQ_DynamicCommandCount(), 1);
    CBF_ExecuteCommand("CONT");
    Run();
    EXPECT_FALSE(VLQ_ScriptLoaded());
    EXPECT_EQ(VLQ_DynamicCommandCount(), 0);
}

TEST_F(Events, BreakRunsOnStopOrHalts) {
    // The break is seen by the runner's poll, which runs every 201 ms also across a WAIT.
    Write("loop.cmm", "ON STOP GOTO stopped\nWAIT 100.s\nstopped:\nPRINT \"stopped\"\n");
    CBF_ExecuteCommand(("DO " + (dir / "loop.cmm")).c_str());
    HOST_SetBreakPending(true);
    Run(500);
    HOST_SetBreakPending(false);
    ASSERT_FALSE(Printed().empty());
    EXPECT_EQ(Printed().back(), "stopped");
    EXPECT_FALSE(VLQ_ScriptLoaded());
    EXPECT_LT(clock.TickMs(), 1000u);
    // Without a STOP handler a break halts.
    Write("plain.cmm", "WAIT 100.s\n");
    CBF_ExecuteCommand(("DO " + (dir / "plain.cmm")).c_str());
    EXPECT_EQ(VLQ_Break(), 1);
    EXPECT_FALSE(VLQ_ScriptRunning());
    EXPECT_TRUE(VLQ_ScriptLoaded());
}

TEST_F(Events, PbreakTexts) {
    CBF_ExecuteCommand("PBREAK 10.");
    EXPECT_EQ(WIN_MessageLineText(), "breakpoint at line 10. in all files");
    CBF_ExecuteCommand(("PBREAK 3. " + (dir / "x")).c_str());
    EXPECT_EQ(WIN_MessageLineText(), "breakpoint at line 3. in file " + (dir / "x.cmm"));
    CBF_ExecuteCommand("PBREAK");
    EXPECT_EQ(WIN_MessageLineText(), "no breakpoint");
    CBF_ResetErrorState();
    CBF_ExecuteCommand("PBREAK 0.");
    EXPECT_STREQ(CBF_LastRaisedKey(), "##cbf_valtoosmall");
    CBF_ExecuteCommand("PBREAK 100001.");
    EXPECT_STREQ(CBF_LastRaisedKey(), "##cbf_valtoolarge");
}

TEST_F(Events, BreakpointOnlyInItsFile) {
    std::string x = Write("x.cmm", "PRINT \"x1\"\nPRINT \"x2\"\n");
    std::string y = Write("y.cmm", "PRINT \"y1\"\nPRINT \"y2\"\n");
    CBF_ExecuteCommand(("PBREAK 2. " + x).c_str());
    CBF_ExecuteCommand(("DO " + y).c_str());
    Run();
    EXPECT_FALSE(VLQ_ScriptLoaded());
    WIN_ResetStandin();
    CBF_ExecuteCommand(("DO " + x).c_str());
    Run();
    EXPECT_EQ(Printed(), (std::vector<std::string>{"x1"}));
    EXPECT_TRUE(VLQ_ScriptLoaded());
    // CONTinue passes the breakpoint line once.
    CBF_ExecuteCommand("CONT");
    Run();
    EXPECT_EQ(Printed(), (std::vector<std::string>{"x1", "x2"}));
}

TEST_F(Events, ContinueToALineIsATemporaryBreakpoint) {
    std::string s = Write("c.cmm", "STOP\nPRINT \"2\"\nPRINT \"3\"\nPRINT \"4\"\nGOTO 2.\n");
    CBF_ExecuteCommand(("DO " + s).c_str());
    Run();
    CBF_ExecuteCommand("CONT 4.");
    EXPECT_EQ(WIN_MessageLineText(), "breakpoint at line 4. in file " + s);
    Run();
    EXPECT_EQ(Printed(), (std::vector<std::string>{"2", "3"}));
    EXPECT_EQ(VLQ_BreakPointer(), nullptr);   // gone after it was reached
    CBF_ExecuteCommand("PBREAK");
    EXPECT_EQ(WIN_MessageLineText(), "no breakpoint");
}

TEST_F(Events, SingleStepping) {
    CBF_ResetErrorState();
    CBF_ExecuteCommand("CONT");
    EXPECT_STREQ(CBF_LastRaisedKey(), "#vlq_notrun");
    CBF_ExecuteCommand("PSTEP");
    EXPECT_EQ(WIN_MessageLineText(), "single step mode");
    CBF_ExecuteCommand("PSTEP");
    EXPECT_EQ(WIN_MessageLineText(), "run mode");
    CBF_ExecuteCommand("PSTEP");
    std::string s = Write("s.cmm", "PRINT \"a\"\nPRINT \"b\"\n");
    CBF_ExecuteCommand(("DO " + s).c_str());
    EXPECT_TRUE(VLQ_ScriptLoaded());
    EXPECT_FALSE(VLQ_ScriptRunning());   // halted at line 1
    CBF_ExecuteCommand("PSTEP");
    Run();
    EXPECT_EQ(Printed(), (std::vector<std::string>{"a"}));
    CBF_ExecuteCommand("PSTEP");
    Run();
    EXPECT_EQ(Printed(), (std::vector<std::string>{"a", "b"}));
}

TEST_F(Events, PlistShowsTheLinesWithTheirKinds) {
    CBF_ExecuteCommand("PLIST");
    EXPECT_EQ(Printed().back(), "no program");
    Do("l.cmm", "GOTO a\na:\n(\n  STOP\n)\n");
    WIN_ResetStandin();
    CBF_ExecuteCommand("PLIST");
    std::vector<std::string> rows = Printed();
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0], " g     1. GOTO a");    // rewritten GOTO
    EXPECT_EQ(rows[1], "          a:");        // label line: no number
    EXPECT_EQ(rows[2], " (     3. (");
    EXPECT_EQ(rows[4], ">)      5. )");        // the next line to run carries the mark
}

TEST_F(Events, PeditIsNotAvailable) {
    CBF_ResetErrorState();
    CBF_ExecuteCommand("PEDIT");
    EXPECT_STREQ(CBF_LastRaisedKey(), "##notimp");
}

int DebuggerOn(CommandValue) {
    static const CommandEntry kDebuggerEvents[] = {
        {CMD_KEYWORD, "SYSUP", nullptr, "  SYSUP  ", 0, nullptr, nullptr},
        {CMD_KEYWORD, "TRIGGER", nullptr, " TRIGGER ", 0, nullptr, nullptr},
        {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
    };
    return VLQ_ReadOnKeyword(kDebuggerEvents);
}

TEST_F(Events, DebuggerKeywordsShareTheHandler) {
    static const CommandEntry kTable[] = {
        {CMD_COMMAND, "ON", nullptr, "   ON    ", 0, DebuggerOn, nullptr},
        {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
    };
    static ModuleDescriptor dev = MakeTestDevice("D", kTable);
    ModuleDescriptor* devices[] = {HOST_GeneralDevice(), &dev, nullptr};
    HOST_SetDeviceTable(devices);
    HOST_NumberDevices();
    ModuleDescriptor* before = HOST_CurrentDevice();
    HOST_SetCurrentDevice(&dev);
    static const char text[] = "PRINT \"up\"\0ENDDO\0";
    VLQ_RunText(text, 3, sizeof text - 1);
    VLQ_Halt();
    CBF_ExecuteCommand("ON SYSUP GOSUB 1.");
    CBF_ExecuteCommand("ON ERROR GOSUB 1.");   // the script's own keywords still work
    HOST_SetCurrentDevice(before);
    HOST_SetDeviceTable(nullptr);
    EXPECT_NE(VLQ_FindOnEvent("SYSUP"), nullptr);
    EXPECT_NE(VLQ_FindOnEvent("ERROR"), nullptr);
    EXPECT_EQ(VLQ_TriggerEvent("TRIGGER"), 0);
    EXPECT_EQ(VLQ_TriggerEvent("SYSUP"), 1);
    Run();
    EXPECT_EQ(Printed().back(), "up");
}

}  // namespace
