// The command line: typing and editing keys, Enter, recall, softkey and value insertions, dropped
// files and the length limit.
#include <cstring>
#include <string>
#include <vector>

#include "core/args.h"
#include "core/cmdline.h"
#include "core/history.h"
#include "support/recorder.h"
#include "debug/device.h"
#include "core_fixture.h"
#include "win/window.h"

namespace {

std::vector<std::string> g_ran;

int Record(CommandValue v) {
    if (CBF_ExecuteMode()) g_ran.push_back(reinterpret_cast<const char*>(v));
    return 1;
}

// Reads words as arguments, so that the argument stack describes each of them.
int RecordArgs(CommandValue) {
    std::string words;
    char word[64];
    do {
        CBF_ReadWordArg(63, nullptr, word);
        if (word[0]) words += std::string(" ") + word;
    } while (*CBF_Cursor());
    if (CBF_ExecuteMode()) g_ran.push_back("echo" + words);
    return 1;
}

const CommandEntry kSub[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {CMD_SUBCOMMAND, "", "TYPE", "  type   ", reinterpret_cast<CommandValue>("grp"), Record, nullptr},
    {CMD_SUBCOMMAND, "ON", nullptr, "   ON    ", reinterpret_cast<CommandValue>("grp.on"), Record, ":grp.on"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

// A sub-table that starts with an include and holds more records than a line of five softkeys.
const CommandEntry kInner[] = {
    {CMD_SUBCOMMAND, "IN", nullptr, "   IN    ", reinterpret_cast<CommandValue>("in"), Record, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
const CommandEntry kWide[] = {
    {CMD_INCLUDE, nullptr, nullptr, "  inner  ", CBF_TableValue(kInner), nullptr, nullptr},
    {CMD_SUBCOMMAND, "A", nullptr, "    A    ", reinterpret_cast<CommandValue>("a"), Record, nullptr},
    {CMD_SUBCOMMAND, "B", nullptr, "    B    ", reinterpret_cast<CommandValue>("b"), Record, nullptr},
    {CMD_SUBCOMMAND, "C", nullptr, "    C    ", reinterpret_cast<CommandValue>("c"), Record, nullptr},
    {CMD_SUBCOMMAND, "D", nullptr, "    D    ", reinterpret_cast<CommandValue>("d"), Record, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

const CommandEntry kTable[] = {
    {CMD_COMMAND, "RUN", nullptr, "   RUN   ", reinterpret_cast<CommandValue>("run"), Record, nullptr},
    {CMD_COMMAND, "ECHO", nullptr, "  ECHO   ", 0, RecordArgs, nullptr},
    {CMD_GROUP, "GRP", "GROUP", "  GRoup  ", CBF_TableValue(kSub), CBF_DispatchGroup, nullptr},
    {CMD_GROUP, "WIDE", nullptr, "  WIDE   ", CBF_TableValue(kWide), CBF_DispatchGroup, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
ModuleDescriptor g_dev = MakeTestDevice("T", kTable);

struct CommandLine : CoreTest {
    ModuleDescriptor* table[4] = {};
    void SetUp() override {
        CoreTest::SetUp();
        g_ran.clear();
        table[0] = HOST_GeneralDevice();
        table[1] = TEST_DebuggerDevice();
        table[2] = &g_dev;
        HOST_SetDeviceTable(table);
        HOST_NumberDevices();
        HOST_SetCurrentDevice(&g_dev);
        CBF_SelectModule();
        WIN_SetGuiMode(false);
    }
    void TearDown() override {
        HOST_SetDeviceTable(nullptr);
        CoreTest::TearDown();
    }
    void Type(const std::string& text) {
        for (char c : text) CBF_CommandLineKey(static_cast<unsigned char>(c));
    }
    std::string Text() const { return CBF_CommandLineText(); }
    int Cursor() const { return CBF_CommandLineCursor(); }
};

TEST_F(CommandLine, TypingBehindTheTextPadsWithBlanks) {
    CBF_SetCommandLine("AB", 3);   // one column behind the text's end
    CBF_CommandLineKey('X');
    EXPECT_EQ(Text(), "AB X");
    EXPECT_EQ(Cursor(), 4);
}

TEST_F(CommandLine, EditingKeys) {
    struct Case {
        const char* text;
        int cursor;
        std::uint16_t key;
        const char* after;
        int cursorAfter;
    } cases[] = {
        {"ABCD", 2, 'x', "ABxCD", 3},
        {"ABCD", 2, 0x2100, "ACD", 1},
        {"ABCD", 0, 0x2100, "ABCD", 0},
        {"ABCD", 2, 0x2102, "CD", 0},
        {"ABCD", 2, 0x2110, "ABD", 2},
        {"ABCD", 4, 0x2110, "ABCD", 4},
        {"ABCD", 1, 0x2120, "", 0},
        {"ABCD", 1, 0x2121, "", 0},
        {"ABCD", 0, 0x3041, "ABCD", 5},   // a printable last character: one column further
        {"AB ", 0, 0x3041, "AB ", 3},
    };
    for (const Case& c : cases) {
        CBF_SetCommandLine(c.text, c.cursor);
        EXPECT_EQ(CBF_CommandLineEdit(c.key), 1) << c.text << " " << c.key;
        EXPECT_EQ(Text(), c.after) << c.text << " " << c.key;
        EXPECT_EQ(Cursor(), c.cursorAfter) << c.text << " " << c.key;
    }
    // Overwrite mode replaces the character at the cursor.
    CBF_SetCommandLine("ABCD", 1);
    CBF_CommandLineEdit(0x2250);
    EXPECT_FALSE(CBF_InsertMode());
    CBF_CommandLineEdit('z');
    EXPECT_EQ(Text(), "AzCD");
    EXPECT_EQ(CBF_CommandLineEdit(0x4444), 0);
}

TEST_F(CommandLine, LineLengthLimits) {
    // The 4,198th character is the last one a line takes.
    WIN_SetGuiMode(true);
    std::string text(CBF_TEXT_MAX - 1, 'A');
    CBF_SetCommandLine(text.c_str(), static_cast<int>(text.size()));
    CBF_CommandLineEdit('B');
    EXPECT_EQ(Text().size(), static_cast<std::size_t>(CBF_TEXT_MAX));
    EXPECT_EQ(WIN_MessageCount(), 0);
    CBF_CommandLineEdit('C');
    EXPECT_EQ(Text().size(), static_cast<std::size_t>(CBF_TEXT_MAX));
    EXPECT_EQ(Text().back(), 'B');
    EXPECT_EQ(WIN_MessageHelpKey(), "#cbf_linetoolong");
    // Padding up to a cursor far behind the text counts too.
    CBF_SetCommandLine("AB", CBF_TEXT_MAX + 10);
    CBF_CommandLineEdit('C');
    EXPECT_EQ(Text(), "AB");
    // In character mode the last screen column ends the line too.
    WIN_SetGuiMode(false);
    WinScreenArea area;
    area.columns = 20;
    WIN_SetScreenArea(area);
    CBF_SetCommandLine("", 0);
    Type(std::string(30, 'x'));
    EXPECT_EQ(static_cast<int>(Text().size()) + CBF_PromptLength(), 19);
    WIN_SetScreenArea(WinScreenArea{});
}

TEST_F(CommandLine, EnterExecutesOnlyOnTheCommandLine) {
    // The first Enter only brings the cursor to the command line: nothing runs.
    CBF_SetCommandLine("RUN", 3);
    EXPECT_FALSE(CBF_InCommandLineMode());
    CBF_CommandLineKey(0x2200);
    EXPECT_TRUE(CBF_InCommandLineMode());
    EXPECT_TRUE(g_ran.empty());
    EXPECT_EQ(Text(), "RUN");
    CBF_CommandLineKey(0x2200);
    EXPECT_EQ(g_ran, std::vector<std::string>{"run"});
    EXPECT_EQ(Text(), "");
    EXPECT_EQ(COM_HistoryCount(), 1);
    // An empty line on the command line runs nothing and records nothing.
    CBF_CommandLineKey(0x2200);
    EXPECT_EQ(g_ran.size(), 1u);
    EXPECT_EQ(COM_HistoryCount(), 1);
    // A typed character enters command-line mode as well and is kept.
    CBF_ResetCommandLine();
    CBF_CommandLineKey('R');
    EXPECT_EQ(Text(), "R");
}

TEST_F(CommandLine, RecallKeysFollowTheTextTyped) {
    for (const char* c : {"DUMP 100", "RUN", "dump 200", "ECHO x"}) COM_AddCommandHistory(c);
    CBF_CommandLineKey('d');   // enters command-line mode
    CBF_SetCommandLine("dump", 4);
    CBF_CommandLineKey(0x3038);
    EXPECT_EQ(Text(), "dump 200");
    CBF_CommandLineKey(0x3038);
    EXPECT_EQ(Text(), "DUMP 100");
    CBF_CommandLineKey(0x3032);
    EXPECT_EQ(Text(), "dump 200");
    CBF_CommandLineKey(0x3032);
    EXPECT_EQ(Text(), "");
    // The cursor-cell keys recall only when they are switched on.
    CBF_CommandLineKey(0x3118);
    EXPECT_EQ(Text(), "");
    CBF_SetCursorCellKeys(true);
    CBF_CommandLineKey(0x3118);
    EXPECT_EQ(Text(), "ECHO x");
    CBF_CommandLineKey(0x3112);
    EXPECT_EQ(Text(), "");
    // Without a search text every entry comes, newest first.
    CBF_CommandLineKey(0x3038);
    EXPECT_EQ(Text(), "ECHO x");
    CBF_CommandLineKey(0x3038);
    EXPECT_EQ(Text(), "dump 200");
}

TEST_F(CommandLine, CursorColumnIsClippedWithABeep) {
    CBF_SetCommandLine("RUN", 0);
    CBF_SetCursorColumn(5);
    EXPECT_EQ(CBF_GetCursorColumn(), 5);
    EXPECT_EQ(WIN_BeepCount(), 0);
    CBF_SetCursorColumn(1);   // left of the prompt "T::"
    EXPECT_EQ(CBF_GetCursorColumn(), 3);
    EXPECT_EQ(WIN_BeepCount(), 1);
    CBF_SetCursorColumn(500);   // beyond the 80-column screen
    EXPECT_EQ(CBF_GetCursorColumn(), 79);
    EXPECT_EQ(WIN_BeepCount(), 2);
    EXPECT_EQ(Text(), "RUN");
}

TEST_F(CommandLine, SetCommandLineDropsAPromptCopy) {
    CBF_SetCommandLine("T::RUN");
    EXPECT_EQ(Text(), "RUN");
    EXPECT_EQ(Cursor(), 4);
    EXPECT_EQ(CBF_GetCursorColumn(), 3 + 4);
}

TEST_F(CommandLine, ChoiceTextsByKind) {
    const CommandEntry group = {CMD_GROUP, "GRP", "GROUP", "  GRoup  ", 0, nullptr, nullptr};
    const CommandEntry device = {CMD_DEVICE, "B", nullptr, "    B    ", 0, nullptr, nullptr};
    const CommandEntry prefix = {CMD_PREFIX, "B", nullptr, "    B    ", 0, nullptr, nullptr};
    const CommandEntry command = {CMD_COMMAND, "RUN", nullptr, "   RUN   ", 0, nullptr, nullptr};
    const CommandEntry keyword = {CMD_KEYWORD, "ON", nullptr, "   ON    ", 0, nullptr, nullptr};
    struct Case {
        const CommandEntry* record;
        const char* text;
    } cases[] = {{&group, "GROUP."}, {&device, "B::"}, {&prefix, "B."}, {&command, "RUN "}, {&keyword, "ON "}};
    for (const Case& c : cases) {
        CBF_SetCommandLine("", 0);
        CBF_InsertChoiceText(c.record);
        EXPECT_EQ(Text(), c.text);
        EXPECT_EQ(Cursor(), static_cast<int>(std::strlen(c.text)));
    }
}

TEST_F(CommandLine, AValueReplacesTheArgumentUnderTheCursor) {
    CBF_SetCommandLine("ECHO abc", 6);
    CBF_ParseCommandLine();
    CBF_InsertArgumentText("xyz");
    EXPECT_EQ(Text(), "ECHO xyz");
    EXPECT_EQ(Cursor(), 8);
    // Behind a group word the text is inserted, the word stays.
    CBF_SetCommandLine("GRP.", 4);
    CBF_ParseCommandLine();
    CBF_InsertArgumentText("ON ");
    EXPECT_EQ(Text(), "GRP.ON ");
}

TEST_F(CommandLine, InsertTextAtKeepsTheRestBehind) {
    // Columns count from the prompt's first character ("T::" is 3).
    CBF_SetCommandLine("ECHO a b", 0);
    CBF_InsertTextAt(3 + 5, 3 + 6, "zz");
    EXPECT_EQ(Text(), "ECHO zz b");
    // A '.' that now ends the line is followed by a blank before the rest.
    CBF_SetCommandLine("X rest", 0);
    CBF_InsertTextAt(3, 3 + 1, "GRP.");
    EXPECT_EQ(Text(), "GRP.  rest");
    // Without a text the line is only cut; a short line is padded to the column.
    CBF_InsertTextAt(3 + 3, 3 + 9, nullptr);
    EXPECT_EQ(Text(), "GRP");
    CBF_InsertTextAt(3 + 5, 3 + 5, "Q");
    EXPECT_EQ(Text(), "GRP  Q");
}

TEST_F(CommandLine, RememberedArgumentSoftkeyCyclesItsRecallList) {
    for (const char* t : {"a", "b", "c"}) COM_AddHllRecall(t);
    COM_AddAddressRecall("0x10");
    COM_AddAddressRecall("0x20");
    const CommandEntry hll = {CMD_REMEMBER, nullptr, nullptr, " <hll>   ", 1, nullptr, nullptr};
    const CommandEntry address = {CMD_REMEMBER, nullptr, nullptr, "<address>", 2, nullptr, nullptr};
    std::vector<std::string> seen;
    for (int i = 0; i < 4; ++i) {
        CBF_SetCommandLine("ECHO ", 5);
        CBF_ParseCommandLine();
        CBF_InsertChoiceText(&hll);
        seen.push_back(Text());
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"ECHO c", "ECHO b", "ECHO a", "ECHO c"}));
    // Another list starts again at its newest entry, and so does the first one afterwards.
    CBF_SetCommandLine("ECHO ", 5);
    CBF_ParseCommandLine();
    CBF_InsertChoiceText(&address);
    EXPECT_EQ(Text(), "ECHO 0x20");
    CBF_SetCommandLine("ECHO ", 5);
    CBF_ParseCommandLine();
    CBF_InsertChoiceText(&hll);
    EXPECT_EQ(Text(), "ECHO c");
}

TEST_F(CommandLine, DroppedFilesBecomeCommands) {
    struct Case {
        const char* name;
        const char* line;
    } cases[] = {
        {"prog.tap", "A.P \"prog.tap\""},
        {"run.cmm", "CD.DO \"run.cmm\""},
        {"x.log", "TYPE \"x.log\""},
        {"m.men", "MENU.P \"m.men\""},
        {"d.dlg", "DIALOG.P \"d.dlg\""},
        {"c.zq7", "D.LOAD \"c.zq7\""},
        {"image.xyz", "D.LOAD \"image.xyz\""},
        {"noext", "D.LOAD \"noext\""},
        {"dir.tap/elf", "D.LOAD \"dir.tap/elf\""},
        {"RUN.CMM", "D.LOAD \"RUN.CMM\""},   // names are compared exactly on this host
    };
    for (const Case& c : cases) {
        CBF_SetCommandLine("ECHO old", 8);
        CBF_CommandForDroppedFile(c.name, 1);
        EXPECT_EQ(Text(), c.line) << c.name;
    }
    // A dropped text (no file) is appended.
    CBF_SetCommandLine("ECHO ", 5);
    CBF_CommandForDroppedFile("more", 0);
    EXPECT_EQ(Text(), "ECHO more");
}

TEST_F(CommandLine, SoftkeysByKind) {
    const CommandEntry header = {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, nullptr};
    const CommandEntry locked = {CMD_COMMAND | CMD_LOCKED, "RUN", nullptr, "   RUN   ", 0, nullptr, nullptr};
    const CommandEntry softkeyOnly = {CMD_SOFTKEY, "RUN", nullptr, "   RUN   ", 0, nullptr, nullptr};
    const CommandEntry* keys[4] = {&header, &locked, &softkeyOnly, &CBF_PreviousSoftkey};
    EXPECT_EQ(CBF_ApplySoftkey(nullptr, 4, keys, 4), 0);
    CBF_SetCommandLine("", 0);
    EXPECT_EQ(CBF_ApplySoftkey(nullptr, 1, keys, 4), 1);
    EXPECT_EQ(Text(), "");
    // A softkey-only entry without handler runs the device prompt and its keyword.
    EXPECT_EQ(CBF_ApplySoftkey(nullptr, 2, keys, 4), 2);
    EXPECT_EQ(g_ran, std::vector<std::string>{"run"});
    // "[ok]" executes the line as it is.
    CBF_SetCommandLine("RUN", 3);
    EXPECT_EQ(CBF_ApplySoftkey(nullptr, 0, keys, 4), 2);
    EXPECT_EQ(g_ran.size(), 2u);
    EXPECT_EQ(Text(), "");
}

TEST_F(CommandLine, SoftkeyLineFollowsTheArgumentUnderTheCursor) {
    // Behind "GRP." the sub-commands are offered: [ok], type, ON, ..., previous.
    CBF_SetCommandLine("GRP.", 4);
    CBF_ParseCommandLine();
    const CommandEntry* keys[6];
    ASSERT_EQ(CBF_FillSoftkeyLine(keys, 6), 6);
    EXPECT_EQ(keys[2], &kSub[2]);
    EXPECT_EQ(keys[5], &CBF_PreviousSoftkey);
    EXPECT_EQ(CBF_RunSoftkey(2, 6), 1);
    EXPECT_EQ(Text(), "GRP.ON ");
    // A tagged screen cell runs its softkey; its help key becomes the topic.
    CBF_SetCommandLine("GRP.", 4);
    CBF_ParseCommandLine();
    EXPECT_EQ(CBF_RunSoftkeyAtCursor(0x02000000u | (2u << 16), 6), 0);   // not a softkey cell
    EXPECT_EQ(CBF_RunSoftkeyAtCursor(0x01000000u | (6u << 16), 6), 0);   // beyond the count
    EXPECT_EQ(CBF_RunSoftkeyAtCursor(0x01000000u | (2u << 16), 6), 1);
    EXPECT_EQ(Text(), "GRP.ON ");
    EXPECT_STREQ(CBF_HelpTopic(), ":grp.on");
    // GUI events: 0x4000 + n, and 0x4102 the last one ("previous ").
    CBF_ParseCommandLine();
    EXPECT_EQ(CBF_SoftkeyEvent(0x4102, 6), 1);
    EXPECT_EQ(CBF_SoftkeyEvent(0x4200, 6), 0);
}

// An include and "  other  " lead the softkey line into further records; parsing the line again
// brings back the argument's own.
TEST_F(CommandLine, IncludeAndOtherSoftkeysOfferTheRecordsTheyLeadTo) {
    auto labels = [] {
        const CommandEntry* keys[5];
        CBF_FillSoftkeyLine(keys, 5);
        std::vector<std::string> out;
        for (const CommandEntry* k : keys) out.push_back(k->label);
        return out;
    };
    const std::string none = CBF_EmptySoftkey.label;
    CBF_SetCommandLine("WIDE.", 5);
    CBF_ParseCommandLine();
    const std::vector<std::string> own = {"  inner  ", "    A    ", "    B    ", "  other  ", "previous "};
    ASSERT_EQ(labels(), own);
    EXPECT_EQ(CBF_RunSoftkey(0, 5), 1);
    EXPECT_EQ(labels(), (std::vector<std::string>{"   IN    ", none, none, none, "previous "}));
    CBF_ParseCommandLine();
    ASSERT_EQ(labels(), own);
    EXPECT_EQ(CBF_RunSoftkey(3, 5), 1);
    EXPECT_EQ(labels(), (std::vector<std::string>{"    C    ", "    D    ", none, none, "previous "}));
    // What the line offers now is what its softkeys insert.
    EXPECT_EQ(CBF_RunSoftkey(1, 5), 1);
    EXPECT_EQ(Text(), "WIDE.D ");
}

TEST_F(CommandLine, PreviousArgumentStepsBack) {
    CBF_SetCommandLine("ECHO abc", 8);
    CBF_ParseCommandLine();
    CBF_PreviousArgument();
    EXPECT_EQ(Cursor(), 5);
}

TEST_F(CommandLine, InitShowsTheLogoAndSelectsTheDefaultDevice) {
    CBF_SetCommandLine("junk", 4);
    CBF_InitCommandLine();
    EXPECT_EQ(WIN_MessageLineText(), CBF_LogoText());
    EXPECT_NE(std::string(CBF_LogoText()).find("1989-2003"), std::string::npos);
    EXPECT_EQ(Text(), "");
    EXPECT_EQ(CBF_GetCursorColumn(), CBF_PromptLength());
    EXPECT_EQ(COM_HistorySize(), 10);
}

}  // namespace
