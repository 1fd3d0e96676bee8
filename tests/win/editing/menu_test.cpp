// Menu programs: the language, the merge of added programs, sending to the front end's model and
// running picked entries.
#include <gtest/gtest.h>

#include <cctype>

#include "win/compile_entry.h"
#include "win/editing/edit_fixture.h"
#include "win/menu.h"

namespace {

using Menu = EditTest;

// The program most tests install first. It has no ADD at its head; the programs that do are merged
// over its tree. Its bar, without ids, is "&File(Open,-,Exit),Help(About)", the text the tests
// return to when a program is deleted or fails.
const char* kBase =
    "MENU\n"
    "(\n"
    "  POPUP \"&File\"\n"
    "  (\n"
    "    MENUITEM \"Open\" \"PRINT \"\"open\"\"\"\n"
    "    SEPARATOR\n"
    "    MENUITEM \"Exit\" \"QUIT\"\n"
    "  )\n"
    "  POPUP \"Help\"\n"
    "  (\n"
    "    MENUITEM \"About\" \"PRINT \"\"about\"\"\"\n"
    "  )\n"
    ")\n"
    "TOOLBAR\n"
    "(\n"
    "  TOOLITEM \"Stop\" \":stop\" \"stop\"\n"
    "  TOOLITEM \"Go\" \":go\" \"PRINT \"\"go\"\"\"\n"
    ")\n";

// Reads the front end's model and not the compiled program, so a menu that compiled but was not
// sent shows up as a difference.
std::string BarWithIds() { return GUI_MenuText(GUI_MenuModel().bar); }
// The tree without the ids, which renumber on every send.
std::string Bar() {
    std::string out;
    const std::string text = BarWithIds();
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only a bracket pair with digits alone between is cut: "Open[257],-" becomes "Open,-",
        // while "[]" or "[a]" in a label stays.
        if (text[i] == '[') {
            std::size_t j = i + 1;
            while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
            if (j > i + 1 && j < text.size() && text[j] == ']') {
                // Leaves i on the closing bracket; the loop's own increment then steps over it.
                i = j;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// Ids follow the order of the text: File 256, Open 257, the separator 258, Exit 259, Help 260,
// About 261. The bar text shows them for the items only, which is why 256, 258 and 260 seem to be
// skipped.
TEST_F(Menu, BaseProgramReachesTheModelWithIds) {
    Write("base.men", kBase);
    ASSERT_TRUE(Cmd("MENU.ReProgram " + Path("base.men")));
    // Every node but the markers takes an id from 256 on, popups and separators too.
    EXPECT_EQ(BarWithIds(), "&File(Open[257],-,Exit[259]),Help(About[261])");
    const auto& toolbar = GUI_MenuModel().toolbar;
    ASSERT_EQ(toolbar.size(), 2u);
    EXPECT_EQ(toolbar[0].id, 0xFFFF);   // the command STOP keeps its id
    EXPECT_EQ(toolbar[0].icon, ":stop");
    EXPECT_EQ(toolbar[1].label, "Go");
}

TEST_F(Menu, MergeDeleteAndIfCases) {
    Write("base.men", kBase);
    ASSERT_TRUE(Cmd("MENU.ReProgram " + Path("base.men")));
    // In the "if" case 1==2 fails and 1==1 holds, so "yes" is added and the ELSE block is passed
    // over. In "enable" the false condition does not remove the entry: it stays in the tree,
    // marked with a tilde.
    struct Case {
        const char* name;
        const char* added;
        const char* bar;
    } cases[] = {
        // "File" matches "&File": the item joins the existing popup.
        {"merge", "ADD\nMENU\n(\n  POPUP \"File\"\n  (\n    MENUITEM \"x\" \"PRINT 1\"\n  )\n)\n",
         "&File(Open,-,Exit,x),Help(About)"},
        {"delete", "ADD\nMENU\n(\n  DELETE \"Help\"\n)\n", "&File(Open,-,Exit)"},
        {"empty", "ADD\nMENU\n(\n  POPUP \"File\"\n  (\n    DELETE\n    MENUITEM \"only\" \"PRINT 2\"\n  )\n)\n",
         "&File(only),Help(About)"},
        {"before", "ADD\nMENU\n(\n  BEFORE \"Help\"\n  POPUP \"Tools\"\n  (\n    MENUITEM \"t\" \"PRINT 3\"\n  )\n)\n",
         "&File(Open,-,Exit),Tools(t),Help(About)"},
        {"replace", "ADD\nMENU\n(\n  REPLACE \"Help\"\n  POPUP \"Info\"\n  (\n    MENUITEM \"i\" \"PRINT 4\"\n  )\n)\n",
         "&File(Open,-,Exit),Info(i)"},
        {"if", "ADD\nMENU\n(\n  POPUP \"File\"\n  (\n    IF 1==2\n    (\n      MENUITEM \"no\" \"\"\n    )\n"
               "    ELSE IF 1==1\n    (\n      MENUITEM \"yes\" \"PRINT 5\"\n    )\n    ELSE\n    (\n"
               "      MENUITEM \"never\" \"\"\n    )\n  )\n)\n",
         "&File(Open,-,Exit,yes),Help(About)"},
        {"enable", "ADD\nMENU\n(\n  POPUP \"File\"\n  (\n    ENABLE 1==0\n    MENUITEM \"off\" \"PRINT 6\"\n  )\n)\n",
         "&File(Open,-,Exit,~off),Help(About)"},
    };
    for (const Case& c : cases) {
        const std::string name = std::string(c.name) + ".men";
        Write(name, c.added);
        ASSERT_TRUE(Cmd("MENU.ReProgram " + Path(name))) << c.name;
        EXPECT_EQ(Bar(), c.bar) << c.name;
        // Deleting a program also brings back what it took away, such as the Help popup of the
        // "delete" and "replace" cases. The next case therefore starts from the plain base tree
        // again.
        ASSERT_TRUE(Cmd("MENU.Delete " + Path(name))) << c.name;
        EXPECT_EQ(Bar(), "&File(Open,-,Exit),Help(About)") << c.name;
    }
}

TEST_F(Menu, AddedEntryRunsWhenPicked) {
    Write("base.men", kBase);
    ASSERT_TRUE(Cmd("MENU.ReProgram " + Path("base.men")));
    // The entry lands in a popup named User at the end of the bar, which the base program does not
    // have; the path "User/x" below names popup and entry.
    ASSERT_TRUE(Cmd("MENU.AddMenu \"x\" \"PRINT 1\""));
    EXPECT_EQ(Bar(), "&File(Open,-,Exit),Help(About),User(x)");
    const int id = GUI_MenuId(GUI_MenuModel().bar, "User/x");
    ASSERT_GE(id, 256);
    // A pick is one word, 0x4200 plus the id: entry 257 would be 0x4301. The sum is an int, and
    // the braces would refuse to narrow it without the cast.
    const std::uint16_t event[] = {static_cast<std::uint16_t>(0x4200 + id)};
    HOST_PutGuiEvent(event, 1);
    Events();
    ASSERT_FALSE(Printed().empty());
    EXPECT_EQ(Printed().back(), "1");
    // A second entry joins the same popup; toolbar buttons come the same way.
    ASSERT_TRUE(Cmd("MENU.AddMenu \"y\" \"PRINT 2\""));
    ASSERT_TRUE(Cmd("MENU.AddTool \"tip\" \"icon\" \"PRINT 3\""));
    EXPECT_EQ(Bar(), "&File(Open,-,Exit),Help(About),User(x,y)");
    ASSERT_EQ(GUI_MenuModel().toolbar.size(), 3u);
    // The base program brings two buttons, so the added one is at index 2. Its id is read only now
    // because every send renumbers, and one taken before AddTool could belong to another entry.
    const std::uint16_t tool[] = {static_cast<std::uint16_t>(0x4200 + GUI_MenuModel().toolbar[2].id)};
    HOST_PutGuiEvent(tool, 1);
    Events();
    EXPECT_EQ(Printed().back(), "3");
}

// Here the entry has no command string but a block in parentheses, whose lines are to run in order
// as one script.
TEST_F(Menu, BlockCommandRunsAsScript) {
    Write("b.men", "MENU\n(\n  MENUITEM \"b\"\n  (\n    PRINT \"block\"\n    PRINT \"two\"\n  )\n)\n");
    ASSERT_TRUE(Cmd("MENU.ReProgram " + Path("b.men")));
    const std::uint16_t event[] = {static_cast<std::uint16_t>(0x4200 + GUI_MenuId(GUI_MenuModel().bar, "b"))};
    HOST_PutGuiEvent(event, 1);
    Events();
    // The single commands of the other tests have printed once Events() returns; for the script
    // Run() follows before both lines are compared.
    Run();
    EXPECT_EQ(Printed(), (std::vector<std::string>{"block", "two"}));
}

TEST_F(Menu, LanguageErrors) {
    Write("base.men", kBase);
    ASSERT_TRUE(Cmd("MENU.ReProgram " + Path("base.men")));
    std::string deep = "MENU\n";
    // Each turn opens one more level and none is closed. The expected key is the one for nesting,
    // so the depth limit has to strike before the end of the text is noticed.
    for (int i = 0; i < 30; ++i) deep += "(\nPOPUP \"p\"\n";
    // The "##menu_nesterr" cases put a keyword where it has no place: an item outside a block, a
    // tool item or a second MENU inside MENU, a popup inside BUTTONS. The last case leaves a
    // string open.
    struct Case {
        std::string text;
        const char* key;
    } cases[] = {
        {deep, "##menu_nestov"},
        {"MENUITEM \"x\" \"y\"\n", "##menu_nesterr"},
        {"MENU\n(\n  TOOLITEM \"t\" \"i\" \"c\"\n)\n", "##menu_nesterr"},
        {"MENU\n(\n  MENU\n)\n", "##menu_nesterr"},
        {"BUTTONS \"b\"\n(\n  POPUP \"p\"\n)\n", "##menu_nesterr"},
        {"(\n", "##menu_nobegr"},
        {")\n", "##menu_noendr"},
        {"TOOLBAR 1\n", "##cbf_nomorearg"},
        {"MENU\n(\n  MENUITEM \"x\"\n  SEPARATOR\n)\n", "#openmissing"},
        {"MENU\n(\n  MENUITEM \"x\"\n  (\n    PRINT 1\n", "#closemissing"},
        {"MENU\n(\n  POPUP \"open\n)\n", "##cbf_serror"},
    };
    for (const Case& c : cases) {
        Write("e.men", c.text);
        // The result is not checked here; the verdict is the key of the last compile error, and
        // the base tree must survive each failure.
        Cmd("MENU.ReProgram " + Path("e.men"));
        EXPECT_STREQ(EDIT_LastCompileError().key, c.key) << c.text;
        // The failed program is not installed.
        EXPECT_EQ(Bar(), "&File(Open,-,Exit),Help(About)") << c.text;
    }
}

TEST_F(Menu, TheEleventhProgramIsRefused) {
    Write("base.men", kBase);
    ASSERT_TRUE(Cmd("MENU.ReProgram " + Path("base.men")));
    // Nine added programs and the base make ten, the most that can be installed at once.
    for (int i = 0; i < 9; ++i) {
        const std::string name = "a" + std::to_string(i) + ".men";
        Write(name, "ADD\nMENU\n(\n  MENUITEM \"e" + std::to_string(i) + "\" \"\"\n)\n");
        ASSERT_TRUE(Cmd("MENU.ReProgram " + Path(name)));
    }
    EXPECT_EQ(MENU_ProgramCount(), 10);
    Write("last.men", "ADD\nMENU\n(\n  MENUITEM \"last\" \"\"\n)\n");
    Cmd("MENU.ReProgram " + Path("last.men"));
    // A null key means that the text itself compiled. The refusal comes from installing it and is
    // reported through Key() instead.
    EXPECT_STREQ(EDIT_LastCompileError().key, nullptr);
    EXPECT_STREQ(Key(), "#menu_tmmenus");
    EXPECT_EQ(MENU_ProgramCount(), 10);
    EXPECT_EQ(Bar().find("last"), std::string::npos);
}

TEST_F(Menu, DefaultMenuFileAndReset) {
    Write("zq7.men", kBase);
    ASSERT_TRUE(Cmd("MENU.AddMenu \"x\" \"PRINT 1\""));
    // The User popup is gone afterwards and the tree is that of zq7.men, the default file.
    ASSERT_TRUE(Cmd("MENU.RESet"));
    EXPECT_EQ(Bar(), "&File(Open,-,Exit),Help(About)");
    // ReProgram without a name compiles the default file: result 2, reported as compiled.
    ASSERT_TRUE(Cmd("MENU.ReProgram"));
    // Compiling the default file again does not add a second program beside the first.
    EXPECT_EQ(MENU_ProgramCount(), 1);
}

}  // namespace

namespace {

TEST_F(Menu, WindowsWithoutButtonsTakeTheMenuLanguages) {
    Write("w.men", "BUTTONS \":edit\"\n(\n  MENUITEM \"one\" \"PRINT 11\"\n  MENUITEM \"two\" \"PRINT 22\"\n)\n");
    ASSERT_TRUE(Cmd("MENU.ReProgram " + Path("w.men")));
    // Has to come before the window is created: the new window takes its help key from this topic,
    // with "-W" appended. The BUTTONS program named ":edit" is still found for it.
    CBF_SetHelpTopic(":edit");
    WindowRecord* w = WIN_CreateWindow(0, 0, 1, 0, 0, 0);
    ASSERT_NE(w, nullptr);
    WIN_ShowNewWindow();
    ASSERT_EQ(w->helpKey, ":edit-W");
    ASSERT_NE(MENU_ButtonsForWindow(w), nullptr);
    // The last word is the button's index counted from 0, so 1 means "two", which prints 22. The
    // middle word tells which window the button belongs to.
    const std::uint16_t event[] = {0x620A, static_cast<std::uint16_t>(w->slotId), 1};
    HOST_PutGuiEvent(event, 3);
    Events();
    ASSERT_FALSE(Printed().empty());
    EXPECT_EQ(Printed().back(), "22");
}

}  // namespace

namespace {

TEST_F(Menu, WindowPopupOfItsMenusRunsInTheWindow) {
    Write("p.men", "MENU \":edit\"\n(\n  MENUITEM \"own\" \"PRINT 33\"\n)\n");
    ASSERT_TRUE(Cmd("MENU.ReProgram " + Path("p.men")));
    Write("x.txt", "x\n");
    ASSERT_TRUE(Cmd("EDIT " + Path("x.txt")));
    WindowRecord* w = WIN_CurrentWindow();
    // The second word names the window by its slot id, and the fourth, 40, comes back as popupX in
    // the model.
    const std::uint16_t context[] = {0x620B, static_cast<std::uint16_t>(w->slotId), 1, 40, 20};
    HOST_PutGuiEvent(context, 5);
    Events();
    const GuiMenuModel& m = GUI_MenuModel();
    EXPECT_EQ(m.popupX, 40);
    // The editor's own entries, then those of the MENU named after its help key.
    std::string text = GUI_MenuText(m.popup);
    EXPECT_EQ(text.find("Save["), 0u) << text;
    // Looked up in the popup and not in the bar, as the program's entries are shown there. The
    // pick is then the same word as for a bar entry.
    const int id = GUI_MenuId(m.popup, "own");
    ASSERT_GE(id, 0) << text;
    const std::uint16_t pick[] = {static_cast<std::uint16_t>(0x4200 + id)};
    HOST_PutGuiEvent(pick, 1);
    Events();
    ASSERT_FALSE(Printed().empty());
    EXPECT_EQ(Printed().back(), "33");
}

}  // namespace
