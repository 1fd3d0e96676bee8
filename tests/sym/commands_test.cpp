// The sYmbol group's commands on the simulator: the state window's rows, auto-load ranges with the
// commands they run, and the directory listings of cached source path entries.
#include <filesystem>
#include <fstream>
#include <string>

#include "../views/list_fixture.h"
#include "sym/sym.h"
#include "sym/sym_addinfo.h"
#include "sym/sym_autoload.h"
#include "sym/sym_dirtree.h"

namespace {

class SymbolCommands : public SimViews {
protected:
    void SetUp() override {
        SimViews::SetUp();
        SYM_ResetAll();
        SYM_Settings() = SymSettings{};
        SYM_ResetAutoLoad();
        // The database tests before may have left the hooks at their absent answers.
        SYM_Hooks().autoLoadForAddress = SYM_AutoLoadForAddress;
        SYM_Hooks().autoLoadEntriesExist = SYM_AutoLoadEntriesExist;
        ASSERT_EQ(Run("Data.Set D:0x1000 %Byte 0"), "");
    }
    void TearDown() override {
        SYM_ResetAutoLoad();
        SYM_ResetAll();
        SimViews::TearDown();
    }
    // The count the auto-load commands of these tests add to.
    int Ran() {
        std::uint8_t b = 0;
        EMU_ReadByte(AddressValue{0x1000, ACCESS_D}, &b);
        return b;
    }
    static std::string Counting(const std::string& range) {
        return "sYmbol.AutoLoad.Create " + range + " \"Data.Set D:0x1000 %Byte Data.Byte(D:0x1000)+1\"";
    }
};

TEST_F(SymbolCommands, StateWindowShowsCountsAndTheNameSettings) {
    ASSERT_EQ(Run("sYmbol.PREFIX _ ."), "");
    ASSERT_EQ(Run("sYmbol.STRIP 12."), "");
    WindowRecord* w = Open("sYmbol.STATE");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Line(w, 0, true), "statics  \x10     0");
    EXPECT_EQ(Line(w, 12, true), "programs \x10     0");
    EXPECT_EQ(Line(w, 14, true), "prefix   \x10    '_ '.");
    EXPECT_EQ(Line(w, 15, true), "case     \x10    ON");
    EXPECT_EQ(Line(w, 16, true), "strip    \x10    12");
    EXPECT_EQ(Line(w, 17, true), "frame    \x10    R7");
    EXPECT_EQ(Line(w, 18, true), "static   \x10    none");
    // The postfix replaces the prefix row; case off shows on the next redraw.
    ASSERT_EQ(Run("sYmbol.POSTFIX $"), "");
    ASSERT_EQ(Run("sYmbol.CASE OFF"), "");
    Draw(w);
    EXPECT_EQ(Line(w, 14, true), "postfix  \x10    '$");
    EXPECT_EQ(Line(w, 15, true), "case     \x10    OFF");
}

TEST_F(SymbolCommands, AutoLoadRunsEachCommandOnceUntilCleared) {
    ASSERT_EQ(Run(Counting("D:0x2000--0x2FFF")), "");
    ASSERT_EQ(Run(Counting("D:0x4000--0x4FFF")), "");
    EXPECT_TRUE(SYM_AutoLoadEntriesExist());
    // Outside every range nothing runs; inside, once.
    ASSERT_EQ(Run("sYmbol.AutoLoad.TOUCH 0x3000"), "");
    EXPECT_EQ(Ran(), 0);
    EXPECT_EQ(SYM_AutoLoadForAddress(0x2100), 1);
    ASSERT_EQ(Run("sYmbol.AutoLoad.TOUCH 0x2100"), "");
    EXPECT_EQ(Ran(), 1);
    // A line lookup in a range that ran does nothing; in the other it runs that one.
    SYM_FindLine(0x2200, nullptr, 0);
    EXPECT_EQ(Ran(), 1);
    SYM_FindLine(0x4200, nullptr, 0);
    EXPECT_EQ(Ran(), 2);
    // CLEAR re-arms, SET with a pattern that matches nothing changes nothing.
    ASSERT_EQ(Run("sYmbol.AutoLoad.CLEAR 0x2000"), "");
    ASSERT_EQ(Run("sYmbol.AutoLoad.SET \"*nothing*\""), "");
    ASSERT_EQ(Run("sYmbol.AutoLoad.TOUCH"), "");
    EXPECT_EQ(Ran(), 3);
    ASSERT_EQ(Run("sYmbol.AutoLoad.CLEAR"), "");
    ASSERT_EQ(Run("sYmbol.AutoLoad.SET \"*D:0x1000*\""), "");
    ASSERT_EQ(Run("sYmbol.AutoLoad.TOUCH"), "");
    EXPECT_EQ(Ran(), 3);
}

TEST_F(SymbolCommands, CreateRemovesTheCommandsOfOverlappingRanges) {
    ASSERT_EQ(Run(Counting("D:0x2000--0x2FFF")), "");
    ASSERT_EQ(Run(Counting("D:0x4000--0x4FFF")), "");
    ASSERT_EQ(Run(Counting("D:0x6000--0x6FFF")), "");
    // Touching at one address is overlapping; a range without a command adds nothing.
    ASSERT_EQ(Run("sYmbol.AutoLoad.Create D:0x2FFF--0x3FFF"), "");
    ASSERT_EQ(Run("sYmbol.AutoLoad.Create D:0x6800--0x7000 \"Data.Set D:0x1000 %Byte 0x40\""), "");
    WindowRecord* w = Open("sYmbol.AutoLoad.List");
    ASSERT_NE(w, nullptr);
    EXPECT_NE(Line(w, 0).find("Data.Set D:0x1000 %Byte Data.Byte"), std::string::npos) << Line(w, 0);
    EXPECT_NE(Line(w, 1).find("%Byte 0x40"), std::string::npos) << Line(w, 1);
    EXPECT_EQ(Line(w, 2), "");
    ASSERT_EQ(Run("sYmbol.AutoLoad.TOUCH"), "");
    EXPECT_EQ(Ran(), 0x41);
    ASSERT_EQ(Run("sYmbol.AutoLoad.RESet"), "");
    EXPECT_FALSE(SYM_AutoLoadEntriesExist());
}

// The list's pop-up runs TOUCH, SET and CLEAR on the row clicked; activating a row lists its code.
// The window has no bar: the menu is set as the pop-up opens.
TEST_F(SymbolCommands, TheListsMenuActsOnTheSelectedRange) {
    ASSERT_EQ(Run(Counting("D:0x2000--0x2FFF")), "");
    ASSERT_EQ(Run(Counting("D:0x4000--0x4FFF")), "");
    WindowRecord* w = Open("sYmbol.AutoLoad.List");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->localMenu, nullptr);
    EXPECT_EQ(w->windowProc(w, 1), 0);
    ASSERT_NE(w->localMenu, nullptr);
    const auto entry = [&](const char* label) -> const LocalMenuEntry* {
        for (const LocalMenuEntry* e = w->localMenu; e->flags; ++e)
            if (std::string(e->help) == label) return e;
        return nullptr;
    };
    const LocalMenuEntry* touch = entry("Touch");
    const LocalMenuEntry* set = entry("Set");
    const LocalMenuEntry* clear = entry("Clear");
    ASSERT_TRUE(touch && set && clear);
    w->cursorLine = 1;
    w->windowProc(w, 2);
    touch->handler(touch->value);
    EXPECT_EQ(Ran(), 1);
    Draw(w);
    EXPECT_NE(Line(w, 1).find("done"), std::string::npos) << Line(w, 1);
    EXPECT_EQ(Line(w, 0).find("done"), std::string::npos) << Line(w, 0);
    clear->handler(clear->value);
    touch->handler(touch->value);
    EXPECT_EQ(Ran(), 2);
    set->handler(set->value);
    touch->handler(touch->value);
    EXPECT_EQ(Ran(), 2);
    const int windows = WIN_WindowCount();
    w->windowProc(w, 4);
    EXPECT_EQ(WIN_WindowCount(), windows + 1);
}

TEST(SymbolDirectoryTree, ListsEveryEntryAndFindsFilesInSubdirectories) {
    const std::filesystem::path root = std::filesystem::temp_directory_path() / ("zq7-tree-" + std::to_string(getpid()));
    std::filesystem::create_directories(root / "sub" / "deeper");
    // Exactly ten entries at the top: the first batch of the listing is full.
    for (int i = 0; i < 9; ++i) std::ofstream(root / ("f" + std::to_string(i) + ".c")) << "x\n";
    std::ofstream(root / "sub" / "deeper" / "hidden.c") << "x\n";
    void* flat = SYM_ReadDirectoryTree(root.c_str(), false);
    void* tree = SYM_ReadDirectoryTree(root.c_str(), true);
    std::string found;
    EXPECT_GE(SYM_DirectoryTreeCount(flat), 10);
    EXPECT_EQ(SYM_FindInDirectoryTree(&found, root.c_str(), flat, "f8.c"), 1);
    EXPECT_EQ(found, (root / "f8.c").string());
    EXPECT_EQ(SYM_FindInDirectoryTree(&found, root.c_str(), flat, "hidden.c"), 0);
    EXPECT_EQ(SYM_FindInDirectoryTree(&found, root.c_str(), tree, "hidden.c"), 1);
    EXPECT_EQ(found, (root / "sub" / "deeper" / "hidden.c").string());
    EXPECT_EQ(SYM_ReadDirectoryTree((root / "none").c_str(), true), nullptr);
    SYM_FreeDirectoryTree(flat);
    SYM_FreeDirectoryTree(tree);
    std::filesystem::remove_all(root);
}

}  // namespace

namespace {

TEST_F(SymbolCommands, AddInfoRulesAreFoundByNameAndListed) {
    ASSERT_EQ(Run("sYmbol.AddInfo.Type ?_t ZSTRING"), "");
    ASSERT_EQ(Run("sYmbol.AddInfo.Member sensor raw Scaled 0.5 -40. \"degC\""), "");
    ASSERT_EQ(Run("sYmbol.AddInfo.Var buffer MostDerived \"Derived\""), "");
    ASSERT_EQ(Run("sYmbol.AddInfo.Type text NSTRING 0x10--0x20"), "");
    ASSERT_EQ(Run("sYmbol.AddInfo.Address D:0x100--0x1FF Scaled 2."), "");
    // "?" stands for one character at least.
    EXPECT_NE(SYM_FindTypeAddInfo("uint8_t"), nullptr);
    EXPECT_NE(SYM_FindTypeAddInfo("x_t"), nullptr);
    EXPECT_EQ(SYM_FindTypeAddInfo("_t"), nullptr);
    EXPECT_EQ(SYM_FindTypeAddInfo("uint8_T"), nullptr);
    const AddInfoEntry* member = SYM_FindMemberAddInfo("sensor", "raw");
    ASSERT_NE(member, nullptr);
    EXPECT_EQ(SYM_AddInfoRuleOf(*member), SYM_AI_SCALED);
    EXPECT_EQ(member->text1, "degC");
    EXPECT_EQ(SYM_FindMemberAddInfo("sensor", "other"), nullptr);
    EXPECT_EQ(SYM_FindVariableAddInfo("buffer")->text1, "Derived");
    EXPECT_EQ(SYM_FindVariableAddInfo("raw"), nullptr);
    EXPECT_NE(SYM_FindAddInfoAt(0x180), nullptr);
    EXPECT_EQ(SYM_FindAddInfoAt(0x200), nullptr);
    WindowRecord* w = Open("sYmbol.AddInfo.List");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(HeaderLine(w, w->maxHeaderLines - 1).substr(0, 26), std::string("name/address") + std::string(14, ' '));
    const auto row = [&](const std::string& name, const std::string& member, const std::string& info) {
        std::string r = name;
        r.resize(26, ' ');
        std::string m = member;
        m.resize(26, ' ');
        return r + m + info;
    };
    // By name (upper case first), the address rules last.
    EXPECT_EQ(Line(w, 0), row("?_t", "(type)", "ZSTRING"));
    EXPECT_EQ(Line(w, 1), row("buffer", "(variable)", "MostDerived = Derived"));
    EXPECT_EQ(Line(w, 2), row("sensor", "raw", "Scaled *0.5 -40.0 \"degC\""));
    EXPECT_EQ(Line(w, 3), row("text", "(type)", "NSTRING 0x10--0x20"));
    EXPECT_EQ(Line(w, 4).substr(52), "Scaled *2.0");
    ASSERT_EQ(Run("sYmbol.AddInfo.Delete \"sensor\""), "");
    EXPECT_EQ(SYM_FindMemberAddInfo("sensor", "raw"), nullptr);
    ASSERT_EQ(Run("sYmbol.AddInfo.RESet"), "");
    Draw(w);
    EXPECT_EQ(Line(w, 0), "");
    EXPECT_EQ(SYM_FindTypeAddInfo("uint8_t"), nullptr);
}

}  // namespace

#include "sym_fixture.h"
#include "win/area.h"

namespace {

struct Builder : SymTest {
    void TestBody() override {}
};

// The last n lines of AREA 0, oldest first.
std::vector<std::string> AreaLines(int n) {
    std::vector<std::string> out;
    for (int j = n - 1; j >= 0; --j) out.push_back(AREA_LineText(0, j));
    return out;
}

TEST_F(SymbolCommands, CheckOfAnEmptyDatabaseFindsNothing) {
    AREA_Resize(0, 80, 40);
    ASSERT_EQ(Run("sYmbol.CHECK"), "");
    EXPECT_EQ(WIN_MessageLineText(), "Scan complete, 0 error(s), 0 warning(s)");
    ASSERT_EQ(Run("sYmbol.MEMory"), "");
    const std::vector<std::string> lines = AreaLines(12);
    EXPECT_EQ(lines.front(), "  statics:         0KB");
    EXPECT_EQ(lines.back(), " sections:         0KB");
    for (const std::string& l : lines) EXPECT_EQ(l.substr(10), "         0KB") << l;
}

TEST_F(SymbolCommands, CheckReportsBrokenRecords) {
    Builder b;
    b.Program("broken");
    SymbolModule* m = b.Module("broken", 0x1000, 0x2FFF);
    b.Function("backwards", 0x2000, 0x1000, m);
    b.Function("open_end", 0x2100, 0, m);
    FunctionRecord* f = b.Function("holder", 0x2200, 0x22FF, m);
    b.Local("stray", 0x24, 2, 3, m, 0, 0);              // a local whose parent is the module
    b.Local("misplaced", 0x12, 0, 0, f->scope, 0, 0);   // a module register variable in a block
    b.Static("esc\x1bname", SYM_KIND_VARIABLE, 0x41, 0x2400, 0x2401, m);
    b.Finish();
    AREA_Resize(0, 80, 40);
    ASSERT_EQ(Run("sYmbol.CHECK"), "");
    std::string all;
    for (const std::string& l : AreaLines(10)) all += l + "\n";
    // The function's outermost block has the inverse range too: a warning with the function's name.
    EXPECT_EQ(WIN_MessageLineText(), "Scan complete, 4 error(s), 2 warning(s)") << all;
    for (const char* finding : {"ERROR: inverse range: backwards", "ERROR: local father not block: stray",
                                "ERROR: register father not module: misplaced", "WARNING: symbol contains illegal chars: esc",
                                "WARNING: inverse range: backwards"})
        EXPECT_NE(all.find(finding), std::string::npos) << finding << "\n" << all;
    EXPECT_EQ(all.find("open_end"), std::string::npos) << all;
}

}  // namespace
