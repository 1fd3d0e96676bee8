// ON events, the break and error hooks, the script breakpoint, CONTinue and PSTEP.
#include <cstring>
#include <string>

#include "app/mainloop.h"
#include "core/general.h"
#include "core/module.h"
#include "core/services.h"
#include "script_fixture.h"
#include "win/area_support.h"
#include "win/script_windows.h"
#include "win/window_draw.h"
#include "win/winmgr.h"

namespace {

using Events = ScriptTest;

// What an error writes into message area 0 beside the printed lines (the tests run without the
// manual that holds the messages' texts).
const std::string kErrorText = "online manual not ready";

TEST_F(Events, OuterOnErrorCatchesAnInnerScriptsError) {
    Write("inner.cmm", "PRINT \"inner\"\nNOSUCHCOMMAND\nPRINT \"not reached\"\n");
    Do("outer.cmm",
       "ON ERROR GOTO failed\n"
       "DO " + (dir / "inner.cmm") + "\n"
       "PRINT \"not reached either\"\n"
       "failed:\n"
       "PRINT \"caught\"\n");
    EXPECT_EQ(Printed(), (std::vector<std::string>{"inner", kErrorText, "caught"}));
    EXPECT_FALSE(VLQ_ScriptLoaded());
}

TEST_F(Events, InnerNothingHidesItAndTheFailedLineGoesToTheCommandLine) {
    Write("inner.cmm", "ON ERROR NOTHING\nNOSUCHCOMMAND 1\nPRINT \"not reached\"\n");
    Do("outer.cmm", "ON ERROR GOTO failed\nDO " + (dir / "inner.cmm") + "\nfailed:\nPRINT \"caught\"\n");
    EXPECT_EQ(Printed(), std::vector<std::string>{kErrorText});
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
    EXPECT_EQ(Printed(), (std::vector<std::string>{"before", kErrorText, "handler", "after"}));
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

// ALWAYS runs in the idle rounds of a halted script, not while a script waits: its handler would
// clear the WAIT's deadline in every round, and the WAIT would never end.
TEST_F(Events, AnAlwaysHandlerWaitsUntilTheScriptHalts) {
    Write("a.cmm",
          "ON ALWAYS GOSUB tick\n"
          "WAIT 2.s\n"
          "PRINT \"waited\"\n"
          "STOP\n"
          "ENDDO\n"
          "tick:\n"
          "PRINT \"always\"\n"
          "END\n");
    CBF_ExecuteCommand(("DO " + (dir / "a.cmm")).c_str());
    for (int i = 0; i < 20000 && VLQ_ScriptLoaded(); ++i) {
        HOST_MainLoopSteps(1);
        clock.AdvanceMs(1);
    }
    EXPECT_FALSE(VLQ_ScriptLoaded());
    EXPECT_EQ(Printed(), (std::vector<std::string>{"waited", "always"}));
    EXPECT_GE(clock.TickMs(), 2000u);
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

// With WARNSTOP on, a warning that a line shows halts the script before its next line; without
// it the script goes on.
TEST_F(Events, AWarningHaltsTheScriptOnlyUnderWarnStop) {
    static bool warned;
    struct Restore {
        bool (*take)() = HOST_Display().takeWarningShown;
        ~Restore() {
            HOST_Display().takeWarningShown = take;
            COM_SetWarnStop(false);
        }
    } restore;
    // The line that printed "a" showed a warning.
    HOST_Display().takeWarningShown = [] {
        const std::string& text = AREA_Text();
        const bool fresh = !warned && text.size() >= 2 && text.compare(text.size() - 2, 2, "a\n") == 0;
        warned = warned || fresh;
        return fresh;
    };
    for (bool stop : {false, true}) {
        SCOPED_TRACE(stop);
        warned = false;
        COM_SetWarnStop(stop);
        Do("w.cmm", "PRINT \"a\"\nPRINT \"b\"\n");
        EXPECT_TRUE(warned);
        EXPECT_EQ(Printed().back(), stop ? "a" : "b");
        EXPECT_EQ(VLQ_ScriptLoaded(), stop);
    }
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
    WIN_ResetWindowSystem();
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

TEST_F(Events, StopShowsItsValuesAndHalts) {
    std::string s = Write("v.cmm", "STOP \"at \" 1.+1.\nPRINT \"after\"\n");
    CBF_ExecuteCommand(("DO " + s).c_str());
    Run();
    EXPECT_EQ(Printed(), (std::vector<std::string>{"at 2"}));   // nothing after STOP ran
    EXPECT_EQ(WIN_MessageLineText(), "at 2");
    CBF_ExecuteCommand("CONT");
    Run();
    EXPECT_EQ(Printed(), (std::vector<std::string>{"at 2", "after"}));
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
    EXPECT_EQ(Printed(), (std::vector<std::string>{kErrorText, "a"}));
    CBF_ExecuteCommand("PSTEP");
    Run();
    EXPECT_EQ(Printed(), (std::vector<std::string>{kErrorText, "a", "b"}));
}

TEST_F(Events, PlistWindowListsLinesWithTheBreakpointAndTheNextLine) {
    CBF_ExecuteCommand("PLIST");
    ASSERT_NE(WIN_CurrentWindow(), nullptr);
    EXPECT_EQ(areasupport::BodyRows(WIN_CurrentWindow())[0], "no program");
    const std::string path = Write("l.cmm", "GOTO a\na:\n(\n  STOP ; halt\n)\nPRINT 1\n");
    CBF_ExecuteCommand(("DO " + path).c_str());
    Run();
    CBF_ExecuteCommand("PBREAK 6.");
    CBF_ExecuteCommand("PLIST");
    WindowRecord* w = WIN_CurrentWindow();
    ASSERT_NE(w, nullptr);
    std::vector<std::string> rows = areasupport::BodyRows(w);
    ASSERT_GE(rows.size(), 6u);
    EXPECT_EQ(rows[0], " g     1. GOTO a");    // rewritten GOTO
    EXPECT_EQ(rows[1], "          a:");        // label line: no number
    EXPECT_EQ(rows[2], " (     3. (");
    EXPECT_EQ(rows[3], "        4.   STOP ; halt");
    EXPECT_EQ(rows[4], ">)      5. )");        // the next line to run carries the mark
    EXPECT_EQ(rows[5], "       6. PRINT 1");
    EXPECT_EQ(w->cursorRange[2], 4);
    // The breakpoint line has its own attribute, a comment another one than its line.
    const std::uint8_t plain = WIN_CellAttribute(areasupport::BodyCell(w, 5, 0));
    EXPECT_EQ(plain, 0x78);
    EXPECT_EQ(WIN_CellAttribute(areasupport::BodyCell(w, 3, 10)), 0);
    EXPECT_NE(WIN_CellAttribute(areasupport::BodyCell(w, 3, 18)), 0);   // the ';'
    // The title stays the command that opens the window; the file and the cursor line stand on
    // the footer, the last visible line.
    EXPECT_EQ(w->title.substr(w->title.find("::") + 2), "PLIST");
    WIN_SetCurrentWindow(w);
    WIN_DrawFooterLine();
    std::string footer;
    for (int c = 0; c < w->geometry.width - w->geometry.fixedColumns; ++c)
        footer += static_cast<char>(WIN_CellChar(areasupport::BodyCell(w, static_cast<int>(rows.size()) - 1, c)));
    EXPECT_EQ(footer.rfind("file: " + path + " line: 5.", 0), 0u) << footer;
}

TEST_F(Events, PlistMenuTogglesTheBreakpointOnTheSelectedLine) {
    const std::string path = Write("m.cmm", "PRINT 1.\nSTOP\nPRINT 2.\nPRINT 3.\n");
    CBF_ExecuteCommand(("DO " + path).c_str());
    Run();
    WindowRecord* w = VLQ_OpenPlistWindow(0);
    ASSERT_NE(w, nullptr);
    areasupport::BodyRows(w);
    ASSERT_NE(w->localMenu, nullptr);
    const LocalMenuEntry& toggle = w->localMenu[2];
    EXPECT_STREQ(toggle.help, "[:break]&Toggle breakpoint");
    w->cursorLine = 3;   // a click on the fourth row
    ASSERT_EQ(w->windowProc(w, 2), 1);
    WIN_SetCurrentWindow(w);
    toggle.handler(toggle.value);
    ASSERT_NE(VLQ_BreakPointer(), nullptr);
    EXPECT_EQ(VLQ_CurrentFrame()->lines->Number(VLQ_BreakPointer()), 4);
    WIN_SetCurrentWindow(w);
    toggle.handler(toggle.value);   // on the breakpoint line: cleared
    EXPECT_EQ(VLQ_BreakPointer(), nullptr);
    // "Goto Till Here" runs to the selected line and stops there.
    WIN_SetCurrentWindow(w);
    w->localMenu[0].handler(w->localMenu[0].value);
    Run();
    EXPECT_EQ(Printed(), (std::vector<std::string>{"1", "2"}));
    VLQ_Reset();
    areasupport::BodyRows(w);
    EXPECT_EQ(w->localMenu, nullptr);   // no script: no menu
}

TEST_F(Events, PlistFollowsTheNextLine) {
    std::string text;
    for (int i = 0; i < 50; ++i) text += "PRINT " + std::to_string(i) + ".\n";
    text += "STOP\n";
    for (int i = 0; i < 50; ++i) text += "PRINT " + std::to_string(i) + ".\n";
    CBF_ExecuteCommand(("DO " + Write("f.cmm", text)).c_str());
    Run();
    WindowRecord* w = VLQ_OpenPlistWindow(0);
    ASSERT_NE(w, nullptr);
    w->geometry.height = static_cast<std::int16_t>(20 + w->geometry.headerLines);
    std::vector<std::string> rows = areasupport::BodyRows(w);
    // The next line (52) stands 2 x (20 / 10) lines below the top.
    EXPECT_EQ(w->scrollLine, 51 - 4);
    EXPECT_EQ(rows[4].substr(0, 1), ">");
    // Scrolled away by the user, the window stays while the script does not move on.
    WIN_SetPendingScroll(0, -WIN_SCROLL_END);
    w->scrollProc(w, 1);
    EXPECT_TRUE(WIN_TitleBracketsShown(w));
    EXPECT_EQ(areasupport::BodyRows(w)[0].substr(0, 10), "       1. ");
    EXPECT_EQ(w->scrollLine, 0);
    // One step on, it follows again.
    CBF_ExecuteCommand("PSTEP");
    Run();
    areasupport::BodyRows(w);
    EXPECT_FALSE(WIN_TitleBracketsShown(w));
    EXPECT_EQ(w->scrollLine, 52 - 4);
}

TEST_F(Events, PeditWithoutANameOrARunningScriptAsksForTheFile) {
    CBF_ResetErrorState();
    CBF_ExecuteCommand("PEDIT");
    EXPECT_STREQ(CBF_LastRaisedKey(), "##cbf_morearg");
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
