// Matching, dispatching and running lines through a small test device "T::".
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/driver.h"
#include "front/headless/gui.h"
#include "core/general.h"
#include "core/services.h"
#include "support/recorder.h"
#include "debug/device.h"
#include "link/emu_state.h"
#include "win/msgline.h"
#include "win/window.h"
#include "log_fixture.h"

namespace {

std::vector<std::string> g_log;

int Log(CommandValue v) {
    g_log.push_back(std::string(reinterpret_cast<const char*>(v)) + (CBF_ExecuteMode() ? "" : "?"));
    return 1;
}
#define LOGV(text) reinterpret_cast<CommandValue>(text)

const CommandEntry kEnd = {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr};

const CommandEntry kHist[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {CMD_SUBCOMMAND, "", "TYPE", "  type   ", LOGV("hist"), Log, ":hist"},
    {CMD_SUBCOMMAND, "SIZE", nullptr, "  SIZE   ", LOGV("hist.size"), Log, ":hist.size"},
    kEnd,
};
const CommandEntry kDisabledDefault[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {CMD_SUBCOMMAND | CMD_DISABLED, "", "TYPE", "  type   ", LOGV("gd"), Log, nullptr},
    kEnd,
};
const CommandEntry kLockedDefault[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {CMD_SUBCOMMAND | CMD_LOCKED, "", "TYPE", "  type   ", LOGV("gl"), Log, nullptr},
    kEnd,
};
const CommandEntry kNoHandlerSub[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {CMD_SUBCOMMAND, "", "TYPE", "  type   ", LOGV("noh"), Log, nullptr},
    {CMD_SUBCOMMAND, "X", nullptr, "    X    ", LOGV("noh.x"), Log, nullptr},
    kEnd,
};
const CommandEntry kIncluded[] = {
    {CMD_COMMAND, "INC", nullptr, "   INC   ", LOGV("inc"), Log, nullptr},
    kEnd,
};

int Prefix(CommandValue) {
    g_log.push_back("prefix");
    return CBF_DispatchCommand(nullptr);
}

int Nest(CommandValue) {
    if (!CBF_ExecuteMode()) return 0;
    int r = CBF_ExecuteCommand("RU");
    g_log.push_back("nested " + std::to_string(r));
    int ok = CBF_ExecuteCommand("RUN");
    g_log.push_back("nested " + std::to_string(ok));
    return 1;
}

int RaiseMessage(CommandValue) { CBF_RaiseError("#t_message"); }

int Repeat(CommandValue) {
    if (CBF_RepeatCount() == 0) CBF_SetRepeatCount(3);
    g_log.push_back("rep " + std::to_string(CBF_RepeatCount()));
    if (*CBF_Cursor() == '!') WIN_ShowMessageText("a message");
    return 1;
}

const CommandEntry kOptions[] = {
    {CMD_KEYWORD, "ON", nullptr, "   ON    ", LOGV("on"), Log, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
int Optional(CommandValue) {
    int r = CBF_ReadOptionalKeyword(kOptions);
    g_log.push_back("opt " + std::to_string(r));
    return 1;
}

char g_addrText[CBF_REMEMBER_TEXT];
const CommandEntry kAddressPrompt = {CMD_REMEMBER, nullptr, g_addrText, "<address>", 2, nullptr, nullptr};

// Reads one blank-terminated word as a remembered address argument.
int Address(CommandValue) {
    CBF_PushArgument(&kAddressPrompt);
    const char* p = CBF_Cursor();
    while (*p && *p != ' ') ++p;
    CBF_SetCursor(p);
    CBF_SetArgumentRecord(&kAddressPrompt);
    return 1;
}

const CommandEntry kTable[] = {
    {CMD_COMMAND, "RUN", "RUNNER", " RUNner  ", LOGV("run"), Log, "t:run"},
    {CMD_SUBCOMMAND, "SUB", nullptr, "   SUB   ", LOGV("sub"), Log, nullptr},
    {CMD_KEYWORD, "KEY", nullptr, "   KEY   ", LOGV("key"), Log, nullptr},
    {CMD_CHOICE, "LOW", nullptr, "   LOW   ", LOGV("low"), Log, nullptr},
    {CMD_CHOICE2, "HIGH", nullptr, "  HIGH   ", LOGV("high"), Log, nullptr},
    {CMD_DEVICE, "DEV", nullptr, "   DEV   ", LOGV("dev"), Log, nullptr},
    {CMD_REMEMBER, "REM", nullptr, "   REM   ", LOGV("rem"), Log, nullptr},
    {CMD_SOFTKEY, "SK", nullptr, "   SK    ", LOGV("sk"), Log, nullptr},
    {CMD_HEADER, "HDR", nullptr, "   HDR   ", LOGV("hdr"), Log, nullptr},
    {CMD_PREFIX, "WP", "WINPRINT", "   WP    ", 0, Prefix, nullptr},
    {CMD_GROUP, "HIST", "HISTORY", " HISTory ", CBF_TableValue(kHist), CBF_DispatchGroup, ":hist"},
    {CMD_GROUP, "GD", nullptr, "   GD    ", CBF_TableValue(kDisabledDefault), CBF_DispatchGroup, nullptr},
    {CMD_GROUP, "GL", nullptr, "   GL    ", CBF_TableValue(kLockedDefault), CBF_DispatchGroup, nullptr},
    {CMD_GROUP, "NOH", nullptr, "   NOH   ", CBF_TableValue(kNoHandlerSub), nullptr, nullptr},
    {CMD_COMMAND | CMD_LOCKED, "LK", nullptr, "   LK    ", LOGV("lk"), Log, nullptr},
    {CMD_COMMAND | CMD_DISABLED, "DIS", nullptr, "   DIS   ", LOGV("dis"), Log, nullptr},
    {CMD_COMMAND | CMD_LOCKED, "DUP", nullptr, "   DUP   ", LOGV("dup-locked"), Log, nullptr},
    {CMD_COMMAND, "DUP", nullptr, "   DUP   ", LOGV("dup"), Log, nullptr},
    {CMD_INCLUDE, nullptr, nullptr, " include ", CBF_TableValue(kIncluded), nullptr, nullptr},
    {CMD_COMMAND, "ABCDEFGHIJKLMNOPQRS", nullptr, "  long   ", LOGV("long19"), Log, nullptr},
    {CMD_COMMAND, "NEST", nullptr, "  NEST   ", 0, Nest, nullptr},
    {CMD_COMMAND, "MSG", nullptr, "   MSG   ", 0, RaiseMessage, nullptr},
    {CMD_COMMAND, "REP", nullptr, "   REP   ", 0, Repeat, nullptr},
    {CMD_COMMAND, "ADDR", nullptr, "  ADDR   ", 0, Address, nullptr},
    {CMD_COMMAND, "OPT", nullptr, "   OPT   ", 0, Optional, nullptr},
    kEnd,
};

ModuleDescriptor g_test = MakeTestDevice("T", kTable);

struct Interp : FileCoreTest {
    ModuleDescriptor* table[5] = {};
    void SetUp() override {
        FileCoreTest::SetUp();
        g_log.clear();
        table[0] = HOST_GeneralDevice();
        table[1] = TEST_DebuggerDevice();
        table[2] = &g_test;
        HOST_SetDeviceTable(table);
        HOST_NumberDevices();
        HOST_SetCurrentDevice(&g_test);
        CBF_SelectModule();
    }
    void TearDown() override {
        HOST_SetDeviceTable(nullptr);
        FileCoreTest::TearDown();
    }
    static std::string Joined() {
        std::string s;
        for (auto& e : g_log) s += (s.empty() ? "" : ",") + e;
        return s;
    }
};

}  // namespace

// Every kind against every word end: what runs, or which key is raised.
TEST_F(Interp, KindsAndWordEnds) {
    struct Case {
        const char* text;
        const char* ran;   // log, joined
        const char* key;   // raised key, or null
    } cases[] = {
        {"RUN", "run", nullptr},
        {"runner", "run", nullptr},
        {"RUN.", "run", nullptr},          // a final '.' ends like a blank when executing
        {"RU", "", "##cbf_invcomm"},       // no abbreviations
        {"SUB.", "sub", nullptr},
        {"KEY", "key", nullptr},
        {"KEY.", "key", nullptr},
        {"KEY.X", "", "##cbf_invcomm"},    // kind 6 takes blank ends only
        {"LOW", "low", nullptr},
        {"HIGH", "high", nullptr},
        {"DEV", "", "##cbf_invcomm"},      // kind 3 needs ':'
        {"REM", "", "##cbf_invcomm"},      // kinds 11, 12, 15 never match
        {"SK", "", "##cbf_invcomm"},
        {"HDR", "", "##cbf_invcomm"},
        {"INC", "inc", nullptr},
        {"LK", "", "##cbf_lockcomm"},
        {"DIS", "", "##cbf_lockcomm"},
        {"DUP", "dup", nullptr},           // an enabled record further on wins
        {"HIST", "hist", nullptr},
        {"HIST.", "hist", nullptr},
        {"HISTORY.SIZE 10", "hist.size", nullptr},
        {"HIST.FOO", "", "##cbf_invcomm"},
        {"GD", "", "##cbf_invcomm"},
        {"GL", "", "##cbf_lockcomm"},
        {"NOH", "", "##cbf_needkeyword"},
        {"NOH.X", "noh.x", nullptr},
        {"WP.RUN", "prefix,run", nullptr},
        {"WP RUN", "", "##cbf_invcomm"},   // kind 5 takes '.' only
        {"ABCDEFGHIJKLMNOPQRS", "long19", nullptr},
        {"ABCDEFGHIJKLMNOPQRST", "", "##cbf_toolongspec"},
        {"", "", nullptr},
        {"B::SYS.UP", "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        g_log.clear();
        CBF_ResetErrorState();
        int r = CBF_ExecuteCommand(c.text);
        EXPECT_EQ(Joined(), c.ran);
        EXPECT_EQ(r, c.key ? 0 : 1);
        if (c.key) {
            EXPECT_STREQ(CBF_LastRaisedKey(), c.key);
        }
    }
    EXPECT_EQ(EMU_State().systemState, 11);   // the debugger's SYStem.Up ran
    // The nested runs restored the current device each time.
    EXPECT_EQ(HOST_CurrentDevice(), &g_test);
}

TEST_F(Interp, MatchRulesDirectly) {
    // Finding by name is exact and ignores the word end.
    EXPECT_EQ(CBF_FindCommandEntry(kTable, "RUNNER"), &kTable[0]);
    EXPECT_EQ(CBF_FindCommandEntry(kTable, "RUNN"), nullptr);
    EXPECT_EQ(CBF_FindCommandEntry(kTable, "DEV"), nullptr);   // kind 3 is not searched
}

TEST_F(Interp, CheckModeParsesButDoesNotAct) {
    // While typing, the unfinished last word is not matched and nothing runs.
    CBF_SetCommandLine("RUN", 3);
    CBF_SetStringExecution(0);
    EXPECT_EQ(CBF_ProcessInputLine(), 1);
    EXPECT_EQ(Joined(), "");
    // An unknown word still being typed is not an error either.
    CBF_SetCommandLine("XY", 2);
    CBF_SetStringExecution(0);
    EXPECT_EQ(CBF_ProcessInputLine(), 1);
    EXPECT_EQ(WIN_MessageCount(), 0);
    EXPECT_EQ(WIN_BeepCount(), 0);
    // Only the part before the cursor is parsed: the word under it is unfinished.
    CBF_SetCommandLine("RUN XY", 2);
    CBF_SetStringExecution(0);
    CBF_ProcessInputLine();
    EXPECT_EQ(Joined(), "");
    // With the word finished the handler is called, in check mode.
    CBF_SetCommandLine("RUN ", 4);
    CBF_SetStringExecution(0);
    CBF_ProcessInputLine();
    EXPECT_EQ(Joined(), "run?");
    EXPECT_STREQ(CBF_HelpTopic(), "t:run");
    EXPECT_EQ(COM_HistoryCount(), 0);
    // Executing runs it for real, records the history and empties the command line.
    g_log.clear();
    OpenLog();
    EXPECT_EQ(CBF_ExecuteWithPrompt("RUN"), 1);
    EXPECT_EQ(Joined(), "run");
    ASSERT_EQ(COM_HistoryCount(), 1);
    EXPECT_STREQ(COM_HistoryEntry(0), "RUN");
    EXPECT_STREQ(CBF_CommandLineText(), "");
    std::vector<std::string> logged = LoggedLines();
    ASSERT_FALSE(logged.empty());
    EXPECT_EQ(logged.back(), " T::RUN");
}

TEST_F(Interp, PromptIsNotDoubled) {
    EXPECT_EQ(CBF_ExecuteWithPrompt("T::RUN"), 1);
    EXPECT_EQ(Joined(), "run");
}

TEST_F(Interp, DevicePrefixAloneSwitchesTheCommandLine) {
    EXPECT_EQ(CBF_ExecuteWithPrompt("B::"), 1);
    EXPECT_STREQ(CBF_PromptBuffer(), "B::");
    EXPECT_EQ(HOST_CommandLineDevice(), TEST_DebuggerDevice());
    EXPECT_STREQ(CBF_CommandLineText(), "");
    // The general device's own prefix switches back.
    EXPECT_EQ(CBF_ExecuteWithPrompt("::"), 1);
    EXPECT_STREQ(CBF_PromptBuffer(), "::");
    // A group of the debugger alone runs its default record: the SYStem window.
    const int windows = WIN_WindowCount();
    EXPECT_EQ(CBF_ExecuteWithPrompt("B::SYS"), 1);
    ASSERT_EQ(WIN_WindowCount(), windows + 1);
    EXPECT_EQ(WIN_WindowAt(0)->title, "SYStem");
}

TEST_F(Interp, GeneralCommandBehindDevicePromptIsFound) {
    // QUIT is not in the debugger's table: the second search in the general table finds it.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    GUI_SetInputFd(fds[0]);
    HOST_SetCurrentDevice(TEST_DebuggerDevice());
    CBF_SelectModule();
    EMU_State().systemState = 11;
    try {
        CBF_ExecuteWithPrompt("QUIT");
        ADD_FAILURE() << "QUIT returned";
    } catch (const ProcessExit& e) {
        EXPECT_EQ(e.code, 0);
    }
    EXPECT_GE(TEST_Find("emu event 0"), 0);
    EXPECT_GT(TEST_Find("emu exit"), TEST_Find("emu event 0"));
    EXPECT_EQ(EMU_State().systemState, 0);    // the debugger's exit hook took the system down
    GUI_SetInputFd(-1);
    close(fds[0]);
    close(fds[1]);
}

TEST_F(Interp, QuitRefusesTrailingText) {
    EXPECT_EQ(CBF_ExecuteCommand("QUIT 1 2"), 0);
    EXPECT_STREQ(CBF_LastRaisedKey(), "##cbf_nomorearg");
}

TEST_F(Interp, NestedErrorReturnsZeroAndTheOuterLineGoesOn) {
    OpenLog();
    EXPECT_EQ(CBF_ExecuteWithPrompt("NEST"), 1);
    EXPECT_EQ(Joined(), "nested 0,run,nested 1");
    // The outer typed line still completed as typed: history and cleared command line.
    EXPECT_STREQ(CBF_CommandLineText(), "");
    std::vector<std::string> logged = LoggedLines();
    ASSERT_FALSE(logged.empty());
    EXPECT_EQ(logged.back(), " T::NEST");
}

// The text and caret last sent to the front end's command line (which empties its edit field when
// it hands a typed line over).
std::string g_shownLine;
int g_shownCaret = -1;
void RecordShownLine(int flags, const char*, const char* text, int caret) {
    if (flags & 2) g_shownLine = text;
    if (flags & 4) g_shownCaret = caret;
}

TEST_F(Interp, TypedErrorsPlaceTheCursor) {
    HostDisplayServices& display = HOST_Display();
    const HostDisplayServices saved = display;
    display.sendCommandLine = RecordShownLine;
    // "##": the command line keeps its text and the cursor goes to the failing word, also in the
    // front end's edit field.
    EXPECT_EQ(CBF_ExecuteWithPrompt("NOH.FOO"), 0);
    EXPECT_STREQ(CBF_CommandLineText(), "NOH.FOO");
    EXPECT_EQ(CBF_CommandLineCursor(), 4);
    EXPECT_EQ(CBF_ErrorColumn(), 7);   // behind the prompt "T::"
    EXPECT_EQ(g_shownLine, "NOH.FOO");
    EXPECT_EQ(g_shownCaret, 4);   // in the edit field's text, which holds no prompt
    // "#": the cursor goes to the end of the text.
    EXPECT_EQ(CBF_ExecuteWithPrompt("MSG"), 0);
    EXPECT_EQ(CBF_CommandLineCursor(), 3);
    EXPECT_EQ(g_shownLine, "MSG");
    display = saved;
    // A script line has no error column.
    EXPECT_EQ(CBF_CheckCommandLine("NOH.FOO"), 0);
    EXPECT_EQ(CBF_ErrorColumn(), -1);
}

TEST_F(Interp, SameErrorAtSamePositionBeepsOnce) {
    CBF_ExecuteWithPrompt("NOH.FOO");
    CBF_ExecuteWithPrompt("NOH.FOO");
    EXPECT_EQ(WIN_BeepCount(), 1);
    CBF_ExecuteWithPrompt("NOH.BAR.");   // same key, same column: still once
    EXPECT_EQ(WIN_BeepCount(), 1);
    CBF_ExecuteWithPrompt("X NOH.FOO");  // another position
    EXPECT_EQ(WIN_BeepCount(), 2);
    EXPECT_EQ(WIN_MessageHelpKey(), "##cbf_invcomm");
}

TEST_F(Interp, LineTooLongRunsNothing) {
    std::string text(4200 - 3 - 1, 'A');   // with "T::" and the terminator: 4,200
    EXPECT_EQ(CBF_ExecuteCommand(text.c_str()), 0);
    EXPECT_EQ(WIN_MessageHelpKey(), "#cbf_linetoolong");
    text.pop_back();   // 4,199 fits and runs (and is an unknown word)
    EXPECT_EQ(CBF_ExecuteCommand(text.c_str()), 0);
    EXPECT_STREQ(CBF_LastRaisedKey(), "##cbf_toolongspec");

    // A typed line: the prompt and the text under 4,200 characters run, 4,200 do not.
    std::string typed(4200 - 3, 'A');
    EXPECT_EQ(CBF_ExecuteWithPrompt(typed.c_str()), 0);
    EXPECT_EQ(WIN_MessageHelpKey(), "#cbf_linetoolong");
    EXPECT_EQ(COM_HistoryCount(), 0);
    typed.pop_back();
    EXPECT_EQ(CBF_ExecuteWithPrompt(typed.c_str()), 0);
    EXPECT_STREQ(CBF_LastRaisedKey(), "##cbf_toolongspec");
    EXPECT_EQ(COM_HistoryCount(), 1);
}

TEST_F(Interp, RepeatRunsTheLineAgain) {
    EXPECT_EQ(CBF_ExecuteCommand("REP"), 1);
    EXPECT_EQ(Joined(), "rep 3,rep 2,rep 1");
    // Between repeats the aborted-command clean-up ran.
    int aborted = 0;
    for (auto& c : TEST_Calls()) aborted += c == "refresh-aborted";
    EXPECT_EQ(aborted, 2);
    // With the stop-on-message setting a line that showed a message is not repeated.
    g_log.clear();
    CBF_SetStopRepeatOnMessage(true);
    EXPECT_EQ(CBF_ExecuteCommand("REP !"), 1);
    EXPECT_EQ(Joined(), "rep 3");
}

TEST_F(Interp, OptionalKeyword) {
    struct Case {
        const char* text;
        const char* ran;
    } cases[] = {
        {"OPT", "opt 0"},
        {"OPT ,", "opt 0"},
        {"OPT /X", "opt 0"},
        {"OPT ON", "on,opt 1"},
    };
    for (const Case& c : cases) {
        g_log.clear();
        EXPECT_EQ(CBF_ExecuteCommand(c.text), 1) << c.text;
        EXPECT_EQ(Joined(), c.ran) << c.text;
    }
    EXPECT_EQ(CBF_ExecuteCommand("OPT OFF"), 0);
    EXPECT_STREQ(CBF_LastRaisedKey(), "##cbf_invcomm");
}

TEST_F(Interp, RememberedArgumentGoesToItsRecallListAndBuffer) {
    EXPECT_EQ(CBF_ExecuteWithPrompt("ADDR 0x100"), 1);
    EXPECT_STREQ(g_addrText, "0x100");
    char recalled[257];
    EXPECT_EQ(COM_GetAddressRecall(0, recalled), 0);
    EXPECT_STREQ(recalled, "0x100");
    EXPECT_NE(COM_GetAddressRecall(1, recalled), 0);
    // A text run keeps no recall entry.
    EXPECT_EQ(CBF_ExecuteCommand("ADDR 0x200"), 1);
    EXPECT_NE(COM_GetAddressRecall(1, recalled), 0);
    COM_GetAddressRecall(0, recalled);
    EXPECT_STREQ(recalled, "0x100");
}

TEST_F(Interp, MacroAssignment) {
    EXPECT_EQ(CBF_ExecuteCommand("&count= 1.+2."), 1);
    ASSERT_NE(VLQ_FindMacro("&count"), nullptr);
    EXPECT_EQ(VLQ_FindMacro("&count")->value, "3.");
    VLQ_Init();
    EXPECT_EQ(CBF_ExecuteCommand("&count 1"), 1);
    EXPECT_EQ(VLQ_FindMacro("&count"), nullptr);
}

TEST_F(Interp, TableMaintenance) {
    CommandEntry t[] = {
        {CMD_COMMAND, "A", "ALPHA", nullptr, 0, nullptr, nullptr},
        {CMD_COMMAND | CMD_LOCKGROUP1, "B", nullptr, nullptr, 0, nullptr, nullptr},
        {CMD_COMMAND | CMD_LOCKGROUP2, "C", nullptr, nullptr, 0, nullptr, nullptr},
        {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
    };
    CBF_LockMarkedCommands(t, 1);
    EXPECT_EQ(t[0].flags & CMD_LOCKED, 0u);
    EXPECT_NE(t[1].flags & CMD_LOCKED, 0u);
    EXPECT_EQ(t[2].flags & CMD_LOCKED, 0u);
    CBF_LockMarkedCommands2(t, 1);
    EXPECT_NE(t[2].flags & CMD_LOCKED, 0u);
    CBF_UnlockAllCommands(t);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(t[i].flags & CMD_LOCKED, 0u);
    CBF_DisableCommand(t, "ALPHA", 1);
    EXPECT_NE(t[0].flags & CMD_DISABLED, 0u);
    EXPECT_EQ(CBF_EnableAllCommandsEnd(t), &t[3]);
    EXPECT_EQ(t[0].flags, static_cast<std::uint32_t>(CMD_COMMAND));
    CBF_SetAllCommandsLocked(t, 1);
    for (int i = 0; i < 3; ++i) EXPECT_NE(t[i].flags & CMD_LOCKED, 0u);
}

namespace {
int TypedInside(CommandValue) {
    if (!CBF_ExecuteMode()) return 0;
    // A line typed (and dispatched) while this command still runs.
    CBF_ExecuteWithPrompt("RUN");
    g_log.push_back(std::string("mode ") + std::to_string(CBF_ExecuteMode()));
    return 1;
}
const CommandEntry kTypedInside[] = {
    {CMD_COMMAND, "OUTER", nullptr, "  OUTER  ", 0, TypedInside, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
ModuleDescriptor g_outer = MakeTestDevice("O", kTypedInside);
}  // namespace

TEST_F(Interp, LineTypedWhileACommandRunsLeavesThatCommandIntact) {
    table[3] = &g_outer;
    HOST_SetDeviceTable(table);
    HOST_NumberDevices();
    OpenLog();
    EXPECT_EQ(CBF_ExecuteWithPrompt("O::OUTER"), 1);
    EXPECT_EQ(Joined(), "run,mode 1");
    std::vector<std::string> logged = LoggedLines();
    ASSERT_GE(logged.size(), 2u);
    EXPECT_EQ(logged.back(), " O::OUTER");   // the line names its device: no prompt before it
}
