// The HELP commands and context help over the project's own help database source.
#include <gtest/gtest.h>

#include <fstream>

#include "core/help/help.h"
#include "support/manual_source.h"
#include "win/editing/edit_fixture.h"
#include "win/help_window.h"
#include "win/menu.h"
#include "win/msgline.h"

namespace {

// Builds a help database from the project's own manual source, opens it, and checks what the HELP
// commands and context help make of it. SetUp writes the database as man.zq7, resets the help
// state and then opens the file, so the tests start with a manual loaded. They send a command or a
// front end event, then look at the window at index 0, the message line or the error key. Front()
// gives null when there is no window, so it has to be checked before use.
struct Help : EditTest {
    void SetUp() override {
        EditTest::SetUp();
        std::string error;
        const std::string db = TEST_BuildManual(&error);
        ASSERT_FALSE(db.empty()) << error;
        Write("man.zq7", db);
        HELP_Reset();
        ASSERT_EQ(HELP_OpenManualFile(Path("man.zq7").c_str()), 1);
    }
    void TearDown() override {
        HELP_Reset();
        EditTest::TearDown();
    }
    WindowRecord* Front() const { return WIN_WindowCount() ? WIN_WindowAt(0) : nullptr; }
};

TEST_F(Help, TopicsByKeyNumberAndDefault) {
    struct Case {
        const char* command;
        std::vector<std::string> lines;
    } cases[] = {
        {"HELP _noinfo", {"_noinfo", "no information available on this item"}},
        {"HELP", {"The online manual", "The online manual of zq7: every command, window and form has a topic here."}},
        {"HELP.TOPICS", {"The online manual", "The online manual of zq7: every command, window and form has a topic here."}},
        {"HELP (2)", {"_noinfo", "no information available on this item"}},   // the first topic
        {"HELP.About", {"Index", "Every topic of the manual in the order of its title."}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Cmd(c.command)) << c.command << " " << Key();
        WindowRecord* w = Front();
        ASSERT_NE(w, nullptr) << c.command;
        const std::vector<std::string> lines = HELP_WindowTopicLines(w);
        ASSERT_GE(lines.size(), c.lines.size()) << c.command;
        // Only the leading lines are compared, so a topic may go on after them; the size check
        // above keeps the end iterator inside the vector.
        EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + static_cast<long>(c.lines.size())), c.lines) << c.command;
        // Without this the window of one case would still be there for the next, and Front() could
        // return it in place of a new one.
        WIN_DestroyWindow(w);
    }
}

TEST_F(Help, SearchesAndMissingKeys) {
    EXPECT_FALSE(Cmd("HELP nosuchkey"));
    EXPECT_EQ(WIN_MessageLineText(), "nosuchkey (not in help database)");
    EXPECT_EQ(WIN_WindowCount(), 0);
    EXPECT_FALSE(Cmd("HELP.About xyzzy plugh"));
    EXPECT_STREQ(Key(), "#help_wordnfd");
    EXPECT_FALSE(Cmd("HELP.APropos xyzzy plugh"));
    EXPECT_STREQ(Key(), "##help_apnotf");
}

TEST_F(Help, TreeAndReferenceWalkTheCommandTable) {
    ASSERT_TRUE(Cmd("HELP.TREE"));
    const std::vector<std::string> tree = HELP_TreeLines(HOST_CurrentDevice()->commandTable);
    // Whole lines are compared, so the indentation in front of the subcommands counts as well as
    // the name.
    auto has = [&](const std::string& line) { return std::find(tree.begin(), tree.end(), line) != tree.end(); };
    EXPECT_TRUE(has("HELP"));
    EXPECT_TRUE(has("                         HELP.ABOUT"));
    EXPECT_TRUE(has("                         DIALOG.YESNO"));
    ASSERT_TRUE(Cmd("HELP.REFERENCE " + Path("keys.txt")));
    const std::string keys = ReadFile(Path("keys.txt"));
    // The newline ends each key, so that ":help" cannot be satisfied by the start of ":help.a".
    for (const char* key : {":help\n", ":help.a\n", ":dialog.yesno\n", ":menu.am\n", ":edit.save\n", ":setup.urate\n"})
        EXPECT_NE(keys.find(key), std::string::npos) << key;
}

TEST_F(Help, ContextHelpOfAWindowAndAMenuItem) {
    // A menu entry's own topic, then the topic of the command its text names.
    Write("h.men", "MENU\n(\n  HELP \"_noinfo\"\n  MENUITEM \"n\" \"PRINT 1\"\n  HELP \"\"\n  MENUITEM \"d\" \"DIALOG.YESNO \"\"x\"\"\"\n)\n");
    ASSERT_TRUE(Cmd("MENU.ReProgram " + Path("h.men")));
    const std::uint16_t id = static_cast<std::uint16_t>(GUI_MenuId(GUI_MenuModel().bar, "n"));
    // The word 0x4200 plus the id on its own picks an entry and runs it; behind 0x621C it brings
    // up the help topic of that entry instead. The id is looked up after the menu is installed, as
    // it is given out there.
    const std::uint16_t help[] = {0x621C, static_cast<std::uint16_t>(0x4200 + id)};
    HOST_PutGuiEvent(help, 2);
    Events();
    ASSERT_NE(Front(), nullptr);
    EXPECT_EQ(Front()->title, "Context Help");
    EXPECT_EQ(HELP_WindowTopicLines(Front())[0], "_noinfo");
    // External help turns the key into a context string for the viewer.
    EXPECT_EQ(HELP_ContextString("#FILE_ERRNFD"), ".FILE_ERRNFD");
    // Letters become upper case, each opening bracket becomes A and each closing one E: a ( b )
    // gives A A B E, and <c> and [d] add ACE and ADE.
    EXPECT_EQ(HELP_ContextString("a(b)<c>[d]"), "AABEACEADE");
}

}  // namespace
