// The shell's file commands on real files: ComPare's report, COPY (whole or not at all), and the
// file errors of DEL, REN, MKDIR and RMDIR at the argument they concern.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

#include "commands_fixture.h"
#include "commands/shell/shell.h"
#include "core/files/hostconv.h"
#include "core/timing.h"
#include "expr/genfunc.h"
#include "win/area.h"
#include "win/editing/edit_fixture.h"
#include "win/menu.h"
#include "win/msgline.h"
#include "win/window.h"

namespace {

struct Shell : CommandsTest {};

TEST_F(Shell, CompareReportsTheFirstDifferenceWithItsPlace) {
    struct Case {
        std::string a, b, options, report;
    };
    const Case cases[] = {
        {"same\ntext\n", "same\ntext\n", "", "no difference found "},
        {"ABC", "abD", "", "difference 43/44 found  at offset 2. line 1. column 3."},
        {"ABC", "abD", " /Case", "difference 41/61 found  at offset 0. line 1. column 1."},
        {"one\ntwo", "one\ntwo and more", "", "difference EOF/20 found  at offset 7. line 2. column 4."},
    };
    for (const Case& c : cases) {
        WriteFile(Path("a.txt"), c.a);
        WriteFile(Path("b.txt"), c.b);
        shown.clear();
        ASSERT_EQ(Run("CP a.txt b.txt" + c.options), 1) << RaisedKey();
        EXPECT_TRUE(ShownContains(c.report)) << c.a << " / " << c.b << c.options << ": " << (shown.empty() ? "" : shown.back());
    }
}

TEST_F(Shell, CompareOverManyBlocksFindsALateDifference) {
    std::string big(3 * 4096 + 100, 'x');
    WriteFile(Path("a.bin"), big);
    big[2 * 4096 + 7] = 'y';
    WriteFile(Path("b.bin"), big);
    ASSERT_EQ(Run("ComPare a.bin b.bin /C"), 1) << RaisedKey();
    EXPECT_TRUE(ShownContains("difference 78/79 found  at offset 8199."));
}

TEST_F(Shell, CopyOfAMegabyteIsEqualByTheSystemsCompare) {
    std::mt19937 rng(7);
    std::string data(1 << 20, 0);
    for (char& c : data) c = static_cast<char>(rng());
    WriteFile(Path("demo.bin"), data);
    ASSERT_EQ(Run("MKDIR t"), 1) << RaisedKey();
    ASSERT_EQ(Run("COPY demo.bin t/a.bin"), 1) << RaisedKey();
    EXPECT_EQ(std::system(("cmp -s '" + Path("demo.bin") + "' '" + Path("t/a.bin") + "'").c_str()), 0);
}

TEST_F(Shell, CopyOntoItselfKeepsTheFile) {
    WriteFile(Path("a.c"), "int main() { return 0; }\n");
    ASSERT_EQ(Run("COPY a.c a.c"), 1) << RaisedKey();
    EXPECT_EQ(ReadFile(Path("a.c")), "int main() { return 0; }\n");
}

TEST_F(Shell, AnInterruptedCopyLeavesTheOldDestinationAndNoTemporary) {
    WriteFile(Path("src.bin"), std::string(20000, 'n'));
    WriteFile(Path("dst.bin"), "old contents");
    HOST_SetBreakPending(true);
    Run("COPY src.bin dst.bin");
    EXPECT_EQ(WIN_MessageLineText(), "interrupted");
    EXPECT_EQ(ReadFile(Path("dst.bin")), "old contents");
    EXPECT_FALSE(Exists(Path("dst.$$$")));
}

TEST_F(Shell, RenameDeleteAndDirectoriesOnRealFiles) {
    WriteFile(Path("demo.c"), "x");
    ASSERT_EQ(Run("MKDIR t"), 1) << RaisedKey();
    ASSERT_EQ(Run("COPY demo.c t/a.c"), 1) << RaisedKey();
    ASSERT_EQ(Run("REN t/a.c t/b.c"), 1) << RaisedKey();
    EXPECT_FALSE(Exists(Path("t/a.c")));
    EXPECT_EQ(ReadFile(Path("t/b.c")), "x");
    ASSERT_EQ(Run("DEL t/b.c"), 1) << RaisedKey();
    EXPECT_FALSE(Exists(Path("t/b.c")));
    ASSERT_EQ(Run("RMDIR t"), 1) << RaisedKey();
    EXPECT_FALSE(Exists(Path("t")));
}

TEST_F(Shell, CdPrefixRunsTheCommandInItsFirstFilesDirectory) {
    ASSERT_EQ(Run("MKDIR t"), 1) << RaisedKey();
    WriteFile(Path("t/a.c"), "in t");
    // The second name is read after the change: it lands beside the first, not in the old directory.
    ASSERT_EQ(Run("CD.COPY t/a.c b.c"), 1) << RaisedKey();
    EXPECT_EQ(ReadFile(Path("t/b.c")), "in t");
    EXPECT_FALSE(Exists(Path("b.c")));
    // Only the prefixed command changes the directory: a plain one reads names where it is.
    ASSERT_EQ(Run("COPY a.c c.c"), 1) << RaisedKey();
    EXPECT_EQ(ReadFile(Path("t/c.c")), "in t");
    EXPECT_EQ(Run("CD.COPY nowhere/a.c d.c"), 0);
    EXPECT_EQ(ReadFile(Path("t/c.c")), "in t");
}

TEST_F(Shell, FileErrorsNameTheArgumentTheyConcern) {
    struct Case {
        std::string line, key, name;
    };
    WriteFile(Path("here.c"), "x");
    const Case cases[] = {
        {"DEL gone.c", "#FILE_ERRNFD", "gone.c"},
        {"RMDIR nodir", "#FILE_ERRNFD", "nodir"},
        {"MKDIR here.c", "#FILE_ERREXIST", "here.c"},
        {"REN gone.c new.c", "#FILE_ERRNFD", "gone.c"},
        {"COPY gone.c new.c", "#FILE_ERRNFD", "gone.c"},
        {"COPY here.c nodir/new.c", "#FILE_ERRNFD", "nodir/new.c"},
        {"CP here.c gone.c", "#FILE_ERRNFD", "gone.c"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run(c.line), 0) << c.line;
        EXPECT_EQ(RaisedKey(), c.key) << c.line;
        EXPECT_EQ(std::string(FILE_LastErrorName()), Path(c.name)) << c.line;
    }
    EXPECT_EQ(Run("DEL"), 0);
    EXPECT_EQ(RaisedKey(), "##cbf_morearg");
}

TEST_F(Shell, OsAreaPrintsTheCommandsLinesAndKeepsItsExitCode) {
    const std::size_t before = AREA_Text().size();
    ASSERT_EQ(Run("OS.Area printf 'first\\nsecond\\nno end'; exit 3"), 1) << RaisedKey();
    EXPECT_EQ(AREA_Text().substr(before), "first\nsecond\nno end\n");
    ASSERT_EQ(Run("Eval OS.RETURN()"), 1) << RaisedKey();
    EXPECT_EQ(PAR_GetEvalValue(), 3);
    ASSERT_EQ(Run("OS.Hidden exit 0"), 1);
    ASSERT_EQ(Run("Eval OS.RETURN()"), 1);
    EXPECT_EQ(PAR_GetEvalValue(), 0);
    EXPECT_EQ(Run("OS.Area"), 0);
    EXPECT_EQ(RaisedKey(), "##cbf_morearg");
}

TEST_F(Shell, DirListsSubDirectoriesFirstThenNamesByteByByte) {
    for (const char* d : {"zdir", "Adir"}) ASSERT_EQ(Run(std::string("MKDIR ") + d), 1);
    for (const char* f : {"b.c", "B.c", "a.txt", "_x"}) WriteFile(Path(f), "x");
    ASSERT_EQ(Run("DIR " + dir.path()), 1) << RaisedKey();
    WindowRecord* w = WIN_CurrentWindow();
    ASSERT_NE(w, nullptr);
    w->geometry.height = 8;
    DrawnWindow(w, 1);   // drawn; the rows read at their whole width below
    std::string shown;
    for (int l = 0; l < 6 && l < w->bufferLines; ++l) {
        for (int c = 0; c < w->bufferColumns; ++c) shown += static_cast<char>(WIN_CellChar(w->bodyOrigin[l * w->bufferColumns + c]));
        shown += "|";
    }
    // Row by row, column by column: the names in their order.
    std::vector<std::string> names;
    std::string word;
    for (char c : shown) {
        if (c == ' ' || c == '|') {
            if (!word.empty()) names.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Adir/", "zdir/", "B.c", "_x", "a.txt", "b.c"})) << shown;
    ASSERT_EQ(Run("LS *.c"), 1) << RaisedKey();
    EXPECT_EQ(DrawnWindow(WIN_CurrentWindow(), 1).Line(0).substr(0, 3), "B.c");
}

// Option PATH puts the search path's directories first, a row each, before the listing's columns;
// with them a pattern that matches nothing is no error.
TEST_F(Shell, DirWithPathListsTheSearchPathFirst) {
    for (const char* d : {"p1", "p2"}) ASSERT_EQ(Run(std::string("MKDIR ") + d), 1);
    WriteFile(Path("a.c"), "x");
    ASSERT_EQ(Run("PATH " + Path("p1") + " " + Path("p2")), 1) << RaisedKey();
    ASSERT_EQ(Run("DIR " + Path("*.c") + " /PATH"), 1) << RaisedKey();
    WindowRecord* w = WIN_CurrentWindow();
    ASSERT_NE(w, nullptr);
    w->geometry.height = 4;
    DrawnWindow(w, 1);
    const auto word = [w](int line) {
        std::string text;
        for (int c = 0; c < w->bufferColumns; ++c) text += static_cast<char>(WIN_CellChar(w->bodyOrigin[line * w->bufferColumns + c]));
        return text.substr(0, text.find(' '));
    };
    EXPECT_EQ(word(0), Path("p1") + "/");
    EXPECT_EQ(word(1), Path("p2") + "/");
    EXPECT_EQ(word(2), "a.c");
    // Opening a search-path row lists that directory.
    w->cursorLine = 1;
    ASSERT_EQ(w->windowProc(w, 2), 1);
    EXPECT_EQ(WIN_MessageLineText(), Path("p2") + " directory");
    ASSERT_EQ(Run("DIR " + Path("*.none") + " /PATH"), 1) << RaisedKey();
    EXPECT_EQ(Run("DIR " + Path("*.none")), 0);
}

TEST_F(Shell, TheDirWindowTellsAboutAnEntryAndRunsItsMenuOnIt) {
    // GUI mode on the headless front end's menu model, which shows the pop-up as a GUI gets it.
    winsupport::FreshDisplay(true);
    HOST_SetSlot(HOST_SLOT_HOST, editsupport::HeadlessEntry);
    GUI_ModelReset();
    ASSERT_EQ(Run("MKDIR sub"), 1);
    WriteFile(Path("f.c"), "abc");
    ASSERT_EQ(Run("DIR " + dir.path()), 1) << RaisedKey();
    WindowRecord* w = WIN_CurrentWindow();
    ASSERT_TRUE(w && w->windowProc);
    // No bar: the entries' menu is set as the pop-up opens.
    EXPECT_EQ(w->localMenu, nullptr);
    EXPECT_EQ(w->windowProc(w, 1), 0);
    ASSERT_NE(w->localMenu, nullptr);
    // The pop-up's entries in their two sub-menus; a picked entry runs on the entry at the cursor.
    const auto popup = [w] {
        MENU_ShowWindowPopup(w, 0, 0);
        WIN_FlushDisplay();
        std::string text = GUI_MenuText(GUI_MenuModel().popup);
        for (std::size_t open; (open = text.find('[')) != std::string::npos;) text.erase(open, text.find(']', open) - open + 1);
        return text;
    };
    EXPECT_EQ(popup(), "Directory(Show Dir,Chdir Here),File(Info,Dump,Type,Do,Edit)");
    const auto pick = [w](const char* path) {
        const int id = GUI_MenuId(GUI_MenuModel().popup, path);
        ASSERT_GE(id, 0) << path;
        WIN_SetCurrentWindow(w);
        EXPECT_EQ(MENU_HandleCommandEvent(static_cast<std::uint16_t>(0x4200 + id)), 1) << path;
    };
    DrawnWindow(w, 1);
    // "sub/" first, then "f.c" in the next column of five cells.
    w->cursorColumn = 5;
    ASSERT_EQ(w->windowProc(w, 2), 1);
    EXPECT_EQ(WIN_MessageLineText().rfind(Path("f.c") + ", 3 bytes, ", 0), 0u) << WIN_MessageLineText();
    w->cursorColumn = 0;
    ASSERT_EQ(w->windowProc(w, 2), 1);
    EXPECT_EQ(WIN_MessageLineText(), Path("sub") + " directory");
    // "Chdir Here" changes to the entry; opening it lists it.
    pick("Directory/Chdir Here");
    EXPECT_EQ(std::string(FILE_CurrentDirectory()), Path("sub"));
    ASSERT_EQ(w->windowProc(w, 4), 1);
    EXPECT_NE(WIN_CurrentWindow(), w);
    EXPECT_EQ(WIN_CurrentWindow()->title, "DIR " + Path("sub"));
    // "Type" on the file opens its text window.
    w->cursorColumn = 5;
    popup();
    pick("File/Type");
    EXPECT_NE(WIN_CurrentWindow(), w);
    EXPECT_NE(WIN_CurrentWindow()->title.find("f.c"), std::string::npos) << WIN_CurrentWindow()->title;
}

TEST(ShellNames, ReplaceExtensionOnlyTouchesTheNamePart) {
    EXPECT_EQ(COM_ReplaceExtension("file.log", ".bak"), "file.bak");
    EXPECT_EQ(COM_ReplaceExtension("dir.d/file", ".$$$"), "dir.d/file.$$$");
    EXPECT_EQ(COM_ReplaceExtension("a.tar", "x"), "a.tarx");
    EXPECT_TRUE(COM_HasWildcard("*.c"));
    EXPECT_FALSE(COM_HasWildcard("a.c"));
}

}  // namespace
