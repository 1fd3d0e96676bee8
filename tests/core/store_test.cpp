// Settings files: layout, items and options, ClipSTOre, AutoSTOre, the line writers.
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/history.h"
#include "core/store.h"
#include "core/store_internal.h"
#include "win/store_win.h"
#include "log_fixture.h"
#include "win/window.h"

namespace {

int SymbolicProbe(CommandValue) {
    COM_StoreLine(COM_StoreSymbolic() ? "B.S main" : "B.S 0x1000");
    return 1;
}

int FailingItem(CommandValue) { CBF_RaiseError("#test_broken"); }

CommandEntry g_items[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {CMD_KEYWORD, "B", "BREAK", "  Break  ", 0, SymbolicProbe, nullptr},
    {CMD_KEYWORD, "S", "SYMBOLIC", "Symbolic ", 0, COM_StoreItemSymbolic, nullptr},
    {CMD_KEYWORD, "HEX", nullptr, "   HEX   ", 0, COM_StoreItemHex, nullptr},
    {CMD_KEYWORD, "ND", "NODATE", " NoDate  ", 0, COM_StoreItemNoDate, nullptr},
    {CMD_KEYWORD, "FAIL", nullptr, "  FAIL   ", 0, FailingItem, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
int TestStore(CommandValue mode) { return COM_StoreModules(g_items, static_cast<int>(mode)); }


const CommandEntry kTable[] = {
    {CMD_COMMAND, "TSTO", nullptr, "  TSTO   ", 0, TestStore, nullptr},
    {CMD_COMMAND, "DO", nullptr, "   DO    ", 0, RecordDo, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
ModuleDescriptor g_dev = MakeTestDevice("T", kTable);

struct Store : FileCoreTest {
    ModuleDescriptor* table[3] = {};
    void SetUp() override {
        FileCoreTest::SetUp();
        DoRuns().clear();
        table[0] = HOST_GeneralDevice();
        table[1] = &g_dev;
        HOST_SetDeviceTable(table);
        HOST_NumberDevices();
        HOST_SetCurrentDevice(&g_dev);
        CBF_SelectModule();
        HOST_SetTempDir((dir.path() + "/").c_str());
    }
    void TearDown() override {
        HOST_SetTempDir("");
        HOST_SetDeviceTable(nullptr);
        FileCoreTest::TearDown();
    }
    std::vector<std::string> Lines(const std::string& name) { return SplitLines(ReadWhole(dir / name)); }
};

TEST_F(Store, FileLayout) {
    COM_SetHistorySize(10);
    COM_AddCommandHistory("Data.dump 0x100");
    COM_AddCommandHistory("say \"hi\"");
    COM_AddRangeRecall("0--0xFF");
    ASSERT_EQ(CBF_ExecuteCommand(("STO " + (dir / "set") + " HIST").c_str()), 1) << CBF_LastRaisedKey();
    std::vector<std::string> lines = Lines("set.cmm");
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[0].rfind("// zq7 ", 0), 0u);
    EXPECT_EQ(lines[1], "");
    std::vector<std::string> body(lines.begin() + 2, lines.end());
    EXPECT_EQ(body, (std::vector<std::string>{
                        " T::",
                        " ",
                        " HISTORY.SIZE 10.",
                        " HISTORY.SET CMD \"Data.dump 0x100\"",
                        " HISTORY.SET CMD \"say \"\"hi\"\"\"",
                        " HISTORY.SET RANGE \"0--0xFF\"",
                        " ",
                        " ENDDO",
                    }));
    for (const auto& l : body) EXPECT_EQ(l[0], ' ') << l;
    EXPECT_FALSE(FileExists(dir / "set.cmm.tmp"));
}

TEST_F(Store, WithoutItemTheGeneralDeviceWritesTheWinItem) {
    ASSERT_EQ(CBF_ExecuteCommand(("STO " + (dir / "w.cmm")).c_str()), 1) << CBF_LastRaisedKey();
    std::vector<std::string> lines = Lines("w.cmm");
    std::vector<std::string> body(lines.begin() + 2, lines.end());
    EXPECT_EQ(body, (std::vector<std::string>{" T::", " ", " TOOLBAR ON", " STATUSBAR ON", " WINPAGE.RESET", " ",
                                              " WINCLEAR", " WINPAGE.SELECT P000", " ", " ENDDO"}));
}

TEST_F(Store, OptionsApplyToTheItemsBehindThem) {
    struct Case {
        const char* items;
        const char* breakLine;
    } cases[] = {
        {"BREAK", " B.S main"},
        {"HEX BREAK", " B.S 0x1000"},
        {"BREAK HEX", " B.S main"},
        {"HEX S BREAK", " B.S main"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(CBF_ExecuteCommand((std::string("TSTO ") + (dir / "o") + " " + c.items).c_str()), 1)
            << c.items << " " << CBF_LastRaisedKey();
        std::vector<std::string> lines = Lines("o.cmm");
        ASSERT_GE(lines.size(), 5u);
        EXPECT_EQ(lines[4], c.breakLine) << c.items;
    }
}

TEST_F(Store, NoDateAnywhereDropsTheHeader) {
    for (const char* items : {"ND BREAK", "BREAK NODATE"}) {
        ASSERT_EQ(CBF_ExecuteCommand((std::string("TSTO ") + (dir / "n") + " " + items).c_str()), 1);
        std::vector<std::string> lines = Lines("n.cmm");
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0], " T::") << items;
        EXPECT_EQ(lines.back(), " ENDDO");
    }
}

TEST_F(Store, ItemsAreNamedOncePerCommand) {
    EXPECT_EQ(CBF_ExecuteCommand((std::string("TSTO ") + (dir / "r") + " BREAK B").c_str()), 0);
    EXPECT_STREQ(CBF_LastRaisedKey(), "##cbf_lockcomm");
    EXPECT_EQ(CBF_ExecuteCommand((std::string("TSTO ") + (dir / "r") + " WHAT").c_str()), 0);
    EXPECT_STREQ(CBF_LastRaisedKey(), "##cbf_invkeyw");
    EXPECT_FALSE(FileExists(dir / "r.cmm"));
    // The next command may name it again.
    EXPECT_EQ(CBF_ExecuteCommand((std::string("TSTO ") + (dir / "r") + " B").c_str()), 1);
}

TEST_F(Store, AFailingItemLeavesTheOldFileAlone) {
    std::ofstream(dir / "keep.cmm") << "good\n";
    EXPECT_EQ(CBF_ExecuteCommand((std::string("TSTO ") + (dir / "keep") + " B FAIL").c_str()), 0);
    EXPECT_STREQ(CBF_LastRaisedKey(), "#test_broken");
    EXPECT_EQ(ReadWhole(dir / "keep.cmm"), "good\n");
    EXPECT_FALSE(FileExists(dir / "keep.cmm.tmp"));
}

TEST_F(Store, ClipStoreWritesNoFile) {
    COM_AddCommandHistory("go");
    ASSERT_EQ(CBF_ExecuteCommand("CSTO HIST"), 1) << CBF_LastRaisedKey();
    const std::string& clip = COM_StoreClipboardText();
    EXPECT_NE(clip.find(" HISTORY.SET CMD \"go\"\n"), std::string::npos) << clip;
    EXPECT_EQ(clip.substr(clip.size() - 7), " ENDDO\n");
    EXPECT_EQ(ReadWhole(dir / "zq7.cmm"), "");
    EXPECT_FALSE(FileExists(dir / "zq7.cmm"));
    // ClipSTOre takes no file name: the first argument is an item.
    EXPECT_EQ(CBF_ExecuteCommand(("CSTO " + (dir / "x")).c_str()), 0);
    EXPECT_STREQ(CBF_LastRaisedKey(), "##cbf_invkeyw");
}

TEST_F(Store, StoreNeedsAFileName) {
    EXPECT_EQ(CBF_ExecuteCommand("STO"), 0);
    EXPECT_STREQ(CBF_LastRaisedKey(), "##cbf_morearg");
}

TEST_F(Store, AutoStoreArmsTheFileAndReplaysAnExistingOne) {
    COM_AddCommandHistory("first");
    ASSERT_EQ(CBF_ExecuteCommand("ASTO HIST"), 1) << CBF_LastRaisedKey();
    std::string name = dir / "zq7store.cmm";
    EXPECT_EQ(std::string(COM_ArmedAutoStoreName()), name);
    EXPECT_TRUE(DoRuns().empty());   // nothing stored yet: nothing replayed
    EXPECT_FALSE(FileExists(name));
    COM_WriteArmedAutoStore();
    std::vector<std::string> lines = Lines("zq7store.cmm");
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[5], " HISTORY.SET CMD \"first\"");
    // The next start arms it again and runs what was stored.
    ASSERT_EQ(CBF_ExecuteCommand("ASTO HIST"), 1);
    EXPECT_EQ(DoRuns(), std::vector<std::string>{"DO \"" + name + "\""});
    // A named file is armed as given; only the unnamed form is logged as a comment.
    OpenLog();
    ASSERT_EQ(CBF_ExecuteCommand(("ASTO " + (dir / "mine") + " HIST").c_str()), 1);
    EXPECT_EQ(std::string(COM_ArmedAutoStoreName()), dir / "mine.cmm");
    ASSERT_EQ(CBF_ExecuteCommand("ASTO HIST"), 1);
    std::vector<std::string> logged = LoggedLines();
    // The replay it ran is part of the command: its DO is not logged.
    ASSERT_EQ(logged.size(), 4u);
    EXPECT_EQ(logged[2], " T::ASTO " + (dir / "mine") + " HIST");
    EXPECT_EQ(logged[3], "// T::ASTO HIST");
}

TEST_F(Store, DefaultAutoStoreDirectoryIsPrivate) {
    HOST_SetTempDir("");
    std::string base = dir.path();
    ::setenv("TMPDIR", base.c_str(), 1);
    std::string name = COM_DefaultAutoStoreName();
    std::string expected = base + "/zq7-" + std::to_string(::getuid()) + "/zq7store.cmm";
    EXPECT_EQ(name, expected);
    STO_PrepareAutoStoreDirectory(name);
    struct stat st {};
    ASSERT_EQ(::lstat((base + "/zq7-" + std::to_string(::getuid())).c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // A directory others may write into is not trusted.
    ::chmod((base + "/zq7-" + std::to_string(::getuid())).c_str(), 0777);
    EXPECT_EQ(CBF_RunCatching([&] { STO_PrepareAutoStoreDirectory(name); }), 0);
    EXPECT_STREQ(CBF_LastRaisedKey(), "#FILE_ERRACCESS");
    ::unsetenv("TMPDIR");
}

TEST_F(Store, LineWriters) {
    const CommandEntry inner[] = {
        {CMD_SUBCOMMAND, "F", "FAST", "  Fast   ", 0x102, nullptr, nullptr},
        {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
    };
    const CommandEntry modes[] = {
        {CMD_KEYWORD, "X", nullptr, "    X    ", 3, nullptr, nullptr},   // kind 6 is not an option
        {CMD_SUBCOMMAND, "N", "NORMAL", " Normal  ", 1, nullptr, nullptr},
        {CMD_INCLUDE, nullptr, nullptr, "  more   ", CBF_TableValue(inner), nullptr, nullptr},
        {CMD_CHOICE, "SLOW", nullptr, "  SLOW   ", 3, nullptr, nullptr},
        {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
    };
    std::uint8_t on = 1, off = 0;
    const CommandEntry switches[] = {
        {CMD_KEYWORD, "A", "ALPHA", "  ALPHA  ", reinterpret_cast<CommandValue>(&on), nullptr, nullptr},
        {CMD_KEYWORD | CMD_DISABLED, "D", nullptr, "    D    ", reinterpret_cast<CommandValue>(&on), nullptr, nullptr},
        {CMD_KEYWORD, "B", nullptr, "    B    ", reinterpret_cast<CommandValue>(&off), nullptr, nullptr},
        {CMD_KEYWORD, "C", nullptr, nullptr, reinterpret_cast<CommandValue>(&on), nullptr, nullptr},
        {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
    };
    static const CommandEntry* s_modes;
    static const CommandEntry* s_switches;
    s_modes = modes;
    s_switches = switches;
    static const StoreItem item = {[](CommandValue) {
                                       COM_StoreOnOff("SETUP.BEEP", 1);
                                       COM_StoreDecimal("X.SIZE", -12);
                                       COM_StoreHexText("X.BASE", 0xABC, "--0xFFF");
                                       COM_StoreHex64Text("X.ADDR", 0x12ull << 32 | 0x5, "");
                                       COM_StoreHex64Text("X.LOW", 0x5, "");
                                       COM_StoreOption("X.MODE ", s_modes, 2);   // 0x102: low byte 2
                                       COM_StoreOption("X.MODE ", s_modes, 3);
                                       COM_StoreOption("X.MODE ", s_modes, 1);
                                       EXPECT_EQ(COM_StoreOption("X.MODE ", s_modes, 9), 0);
                                       COM_StoreSwitchTable("X.", s_switches);
                                       COM_StoreWinPan(0, 0);
                                       COM_StoreWinPan(3, -1);
                                       return 1;
                                   },
                                   0};
    COM_WriteStoreFile((dir / "w.cmm").c_str(), &item, 1);
    std::vector<std::string> lines = Lines("w.cmm");
    std::vector<std::string> body(lines.begin() + 4, lines.end() - 1);
    EXPECT_EQ(body, (std::vector<std::string>{
                        " SETUP.BEEP ON",
                        " X.SIZE -12.",
                        " X.BASE 0xABC--0xFFF",
                        " X.ADDR 0x1200000005",
                        " X.LOW 0x5",
                        " X.MODE FAST",
                        " X.MODE SLOW",
                        " X.MODE NORMAL",
                        " X.ALPHA ON",
                        " X.B OFF",
                        " WINPAN 3. -1.",
                    }));
    char text[64];
    EXPECT_EQ(COM_FormatOption(text, "M ", modes, 1), 1);
    EXPECT_STREQ(text, "M NORMAL");
}

TEST_F(Store, WindowPositionLines) {
    WindowRecord w;
    w.geometry = {2, 3, 40, 10, 0, 1};
    w.name = "W000";
    w.title = "T::Data.dump 0x100";
    w.freeze = 1;
    w.scrollColumn = 4;
    static WindowRecord* s_w;
    s_w = &w;
    WIN_SetGuiMode(false);
    static const StoreItem item = {[](CommandValue) {
                                       COM_StoreWindowPan(s_w);
                                       return 1;
                                   },
                                   0};
    COM_WriteStoreFile((dir / "p.cmm").c_str(), &item, 1);
    std::vector<std::string> lines = Lines("p.cmm");
    std::vector<std::string> body(lines.begin() + 4, lines.end() - 1);
    EXPECT_EQ(body, (std::vector<std::string>{
                        " WINPOS 2. 3. 40. 10. 0. 1. W000 NORMAL \"T::Data.dump 0x100\"",
                        " wf.Data.dump 0x100",
                        " WINPAN 4. 0.",
                        " ",
                    }));
}

}  // namespace
