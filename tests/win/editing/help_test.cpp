// The HELP commands and context help over the project's own help database source.
#include <gtest/gtest.h>

#include <fstream>

#include "core/help/help.h"
#include "core/help/help_build.h"
#include "win/editing/edit_fixture.h"
#include "win/help_window.h"
#include "win/menu.h"
#include "win/msgline.h"

namespace {

struct Help : EditTest {
    void SetUp() override {
        EditTest::SetUp();
        std::ifstream in(std::string(ZQ7_SOURCE_DIR) + "/src/core/help/messages.txt");
        std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<std::uint8_t> db;
        std::string error;
        ASSERT_TRUE(HELP_BuildDatabase(source, &db, &error)) << error;
        Write("man.zq7", std::string(db.begin(), db.end()));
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
        {"HELP", {"_generic", "the online manual: HELP shows a topic, HELP.About searches by keywords,",
                  "HELP.APropos by text, HELP.TREE lists the commands"}},
        {"HELP.TOPICS", {"_generic", "the online manual: HELP shows a topic, HELP.About searches by keywords,",
                         "HELP.APropos by text, HELP.TREE lists the commands"}},
        {"HELP (2)", {"_noinfo", "no information available on this item"}},   // the first topic
        {"HELP.About", {"_GLOBALINDEX", "index of the online manual"}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Cmd(c.command)) << c.command << " " << Key();
        WindowRecord* w = Front();
        ASSERT_NE(w, nullptr) << c.command;
        EXPECT_EQ(HELP_WindowTopicLines(w), c.lines) << c.command;
        WIN_DestroyWindow(w);
    }
}

TEST_F(Help, SearchesAndMissingKeys) {
    EXPECT_FALSE(Cmd("HELP nosuchkey"));
    EXPECT_EQ(WIN_MessageLineText(), "nosuchkey (not in help database)");
    EXPECT_EQ(WIN_WindowCount(), 0);
    // The manual built from the repository's source has no keyword index and no listings.
    EXPECT_FALSE(Cmd("HELP.About map rom"));
    EXPECT_STREQ(Key(), "#help_wordnfd");
    EXPECT_FALSE(Cmd("HELP.APropos dump"));
    EXPECT_STREQ(Key(), "##help_apnotf");
}

TEST_F(Help, TreeAndReferenceWalkTheCommandTable) {
    ASSERT_TRUE(Cmd("HELP.TREE"));
    const std::vector<std::string> tree = HELP_TreeLines(HOST_CurrentDevice()->commandTable);
    auto has = [&](const std::string& line) { return std::find(tree.begin(), tree.end(), line) != tree.end(); };
    EXPECT_TRUE(has("HELP"));
    EXPECT_TRUE(has("                         HELP.ABOUT"));
    EXPECT_TRUE(has("                         DIALOG.YESNO"));
    ASSERT_TRUE(Cmd("HELP.REFERENCE " + Path("keys.txt")));
    const std::string keys = ReadFile(Path("keys.txt"));
    for (const char* key : {":help\n", ":help.a\n", ":dialog.yesno\n", ":menu.am\n", ":edit.save\n", ":setup.urate\n"})
        EXPECT_NE(keys.find(key), std::string::npos) << key;
}

TEST_F(Help, ContextHelpOfAWindowAndAMenuItem) {
    // A menu entry's own topic, then the topic of the command its text names.
    Write("h.men", "MENU\n(\n  HELP \"_noinfo\"\n  MENUITEM \"n\" \"PRINT 1\"\n  HELP \"\"\n  MENUITEM \"d\" \"DIALOG.YESNO \"\"x\"\"\"\n)\n");
    ASSERT_TRUE(Cmd("MENU.ReProgram " + Path("h.men")));
    const std::uint16_t id = static_cast<std::uint16_t>(GUI_MenuId(GUI_MenuModel().bar, "n"));
    const std::uint16_t help[] = {0x621C, static_cast<std::uint16_t>(0x4200 + id)};
    HOST_PutGuiEvent(help, 2);
    Events();
    ASSERT_NE(Front(), nullptr);
    EXPECT_EQ(Front()->title, "Context Help");
    EXPECT_EQ(HELP_WindowTopicLines(Front())[0], "_noinfo");
    // External help turns the key into a context string for the viewer.
    EXPECT_EQ(HELP_ContextString("#FILE_ERRNFD"), ".FILE_ERRNFD");
    EXPECT_EQ(HELP_ContextString("a(b)<c>[d]"), "AABEACEADE");
}

}  // namespace
