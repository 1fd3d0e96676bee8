// The PER window on the simulator: the shipped description and private ones drawn from target
// memory into the headless screen model.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <tuple>

#include "core/files/hostconv.h"
#include "core/help/help.h"
#include "core/help/help_build.h"
#include "hll/hll_format.h"
#include "data_fixture.h"
#include "win/refresh.h"
#include <unistd.h>
#include "../win/win_support.h"
#include "debug/debug_fixture.h"
#include "debug/popup.h"
#include "views/data_funcs.h"
#include "views/per/per.h"
#include "views/per/per_window.h"
#include "views/regwin.h"
#include "win/compile_entry.h"
#include "win/menu.h"
#include "win/window.h"

namespace {

class PerWindow : public DataViews {
protected:
    std::string dir;
    std::string savedSystem;

    void SetUp() override {
        DataViews::SetUp();
        char tmpl[] = "/tmp/zq7perXXXXXX";
        dir = mkdtemp(tmpl);
        savedSystem = FILE_SystemDirectory();
        FILE_SetDirectories(FILE_CurrentDirectory(), FILE_HomeDirectory(), ZQ7_PER_DIR, FILE_TempDirectory());
    }
    void TearDown() override {
        FILE_SetDirectories(FILE_CurrentDirectory(), FILE_HomeDirectory(), savedSystem.c_str(), FILE_TempDirectory());
        std::system(("rm -rf " + dir).c_str());
        DataViews::TearDown();
    }
    std::string File(const std::string& name, const std::string& text) {
        const std::string path = dir + "/" + name;
        std::ofstream(path) << text;
        return path;
    }
    // The model rows of window `index` (0 the newest), trailing blanks cut.
    std::vector<std::string> Rows(int index = 0) {
        Refresh();
        std::vector<std::string> out;
        const ScreenModelWindow* m = Model(index);
        for (int l = 0; m && l < static_cast<int>(m->rows.size()); ++l) {
            std::string r = Row(m, l);
            r.erase(r.find_last_not_of(' ') + 1);
            out.push_back(r);
        }
        return out;
    }
    static std::string Text(const std::vector<std::string>& rows) {
        std::string s;
        for (const std::string& r : rows) s += r + "\n";
        return s;
    }
};

TEST_F(PerWindow, PerAloneCompilesTheCpusDescriptionAndShowsMemory) {
    Write(0xFFFE00, {0x91, 0x19, 0xB0, 'A', 0x80, 0x42});
    Write(0xFFFE10, {0x23, 0x02, 0x11, 0x03, 0x12, 0x34, 0, 0, 0, 0});
    ASSERT_EQ(PER_Current(), nullptr);
    ASSERT_EQ(Run("PER"), "");
    ASSERT_NE(PER_Current(), nullptr) << EDIT_LastCompileError().key << " line " << EDIT_LastCompileError().line << " column "
                                      << EDIT_LastCompileError().column;
    // Columns: the name, the value at 7, the bit area at 11 with 9 columns per bit; a field's
    // name takes at least 4 columns and its text follows; BIT 4--5 keeps "none" wide plus a pad.
    const std::string expected =
        "- SCI0\n"
        "\n"
        "  SCI0 serial channel\n"
        "SMODE  91  SYNC syncLEN 8bit PAR odd                             CLK /4\n"
        "BAUD   19\n"
        "SCTRL  B0  TIE on   RIE off  TE  on   RE  on\n"
        "TXD    41   A\n"
        "SSTAT  80  TDRE freeRDRF no  OVR no\n"
        "RXD    42   B\n"
        "\n"
        "- TPU0\n"
        "\n"
        "  TPU0 timer channel\n"
        "TCTRL  23  CLR match A                                  PRE /64\n"
        "TMODE  02                                      MODE pwm 1\n"
        "TIEN   11  MA on MB offOV on\n"
        "TSTAT  03  FA hitFB hitFO -\n"
        "TCNT   1234\n"
        "TGRA   0000\n"
        "TGRB   0000\n";
    const std::string s = Text(Rows());
    EXPECT_EQ(s.substr(s.find("- SCI0"), expected.size()), expected);
    // A value without text shows hex.
    Write(0xFFFE11, {0x01});
    EXPECT_NE(Text(Rows()).find("MODE 1\n"), std::string::npos);
}

TEST_F(PerWindow, PrivateDescriptionsConditionsAndReProgram) {
    Write(0x2000, {0x05, 0xAA});
    const std::string a = File("a.per",
                               "GROUP D:0x2000--0x2001\nLINE 0 \"A\"\n"
                               "IF D.B(D:0x2000)==5\nGROUP D:0x2001--0x2001\nLINE 0 \"FIRST\"\n"
                               "ELIF 1==1\nGROUP D:0x2001--0x2001\nLINE 0 \"SECOND\"\nENDIF\n");
    ASSERT_EQ(Run("PER.ReProgram " + File("i.per", "GROUP D:0x2000--0x2000\nLINE 0 \"INST\"\n")), "");
    ASSERT_EQ(Run("PER.view"), "");
    ASSERT_EQ(Run("PER.view " + a), "");
    std::string priv = Text(Rows(0));
    EXPECT_NE(priv.find("A      05"), std::string::npos) << priv;
    // Of two true branches only the first is drawn.
    EXPECT_NE(priv.find("FIRST  AA"), std::string::npos) << priv;
    EXPECT_EQ(priv.find("SECOND"), std::string::npos) << priv;
    Write(0x2000, {0x04});
    priv = Text(Rows(0));
    EXPECT_EQ(priv.find("FIRST"), std::string::npos) << priv;
    EXPECT_NE(priv.find("SECOND AA"), std::string::npos) << priv;
    // ReProgram reaches the window on the installed description, not the private one.
    EXPECT_NE(Text(Rows(1)).find("INST   04"), std::string::npos);
    ASSERT_EQ(Run("PER.ReProgram " + File("j.per", "GROUP D:0x2001--0x2001\nLINE 0 \"NEW\"\n")), "");
    EXPECT_NE(Text(Rows(1)).find("NEW    AA"), std::string::npos);
    EXPECT_NE(Text(Rows(0)).find("SECOND"), std::string::npos);
    // A failing compile keeps the installed description.
    Run("PER.ReProgram " + File("bad.per", "GROUP D:0x2001--0x2001\nBIT 0 \"X\" \"a\"\n"));
    EXPECT_NE(Text(Rows(1)).find("NEW    AA"), std::string::npos);
}

// Each branch's caption goes with its group: the one drawn shows its own caption only.
TEST_F(PerWindow, OnlyTheDrawnBranchShowsItsCaption) {
    const std::string f = File("c.per",
                               "IF D.B(D:0x2000)==1\nGROUP D:0x2000--0x2000 \"one\"\nLINE 0 \"IS1\"\n"
                               "ELSE\nGROUP D:0x2000--0x2000 \"other\"\nLINE 0 \"ISX\"\nENDIF\n");
    for (const auto& [value, caption, hidden] : {std::tuple{1, "one", "other"}, std::tuple{2, "other", "one"}}) {
        SCOPED_TRACE(value);
        Write(0x2000, {static_cast<std::uint8_t>(value)});
        ASSERT_EQ(Run("PER.view " + f), "");
        const std::vector<std::string> rows = Rows();
        EXPECT_NE(std::find(rows.begin(), rows.end(), std::string(caption)), rows.end()) << Text(rows);
        EXPECT_EQ(std::find(rows.begin(), rows.end(), std::string(hidden)), rows.end()) << Text(rows);
    }
}

TEST_F(PerWindow, BitFieldsAreWrittenThroughDataSet) {
    const std::string f = File("e.per",
                               "GROUP D:0x2100--0x2107\n"
                               "LINE 0 \"CTL\"\nBIT 6--7 \"MODE\" \"a\",\"b\",\"c\",\"d\"\nBIT 0 \"EN\" \"off\",\"on\"\n"
                               "LINE 1 \"STAT\"\nEVENTFLD 1 0 \"F0 \" \"-\",\"hit\"\nEVENTFLD 1 1 \"F1 \" \"-\",\"hit\"\n"
                               "BITFLD 1 4--5 \"K \" \"0\",\"1\",\"2\",\"3\"\n"
                               "LINE 2 \"DATA\"\nSETCLRFLD 2 0--1 3 0--1 4 0--1 \"S \" \"0\",\"1\",\"2\",\"3\"\n"
                               "RGROUP D:0x2108--0x2108\nLINE 0 \"RO\"\nBIT 0--1 \"V\" \"0\",\"1\",\"2\",\"3\"\n");
    Write(0x2100, {0xC1, 0x33, 0x00, 0x00, 0x00, 0, 0, 0, 0x03});
    ASSERT_EQ(Run("PER.view " + f), "");
    Rows();
    WindowRecord* w = WIN_WindowAt(0);
    // Incrementing MODE at 3 (bits 6-7) wraps to 0 and leaves the other bits.
    ASSERT_TRUE(PER_SelectAt(w, 11, 0));
    w->windowProc(w, 4);
    EXPECT_EQ(Read(0x2100, 1)[0], 0x01);
    // A menu choice writes its value.
    PER_ChooseValue(w, 2);
    EXPECT_EQ(Read(0x2100, 1)[0], 0x81);
    // An event field writes 1 to its own bits and 0 to the other event bits; others stay.
    ASSERT_TRUE(PER_SelectAt(w, 11, 1));
    PER_ChooseValue(w, 1);
    EXPECT_EQ(Read(0x2101, 1)[0], 0x31);
    // BITFLD at bits 4-5 to 1: the event bits are written 0.
    Write(0x2101, {0x33});
    ASSERT_TRUE(PER_SelectAt(w, 23, 1));
    PER_ChooseValue(w, 1);
    EXPECT_EQ(Read(0x2101, 1)[0], 0x10);
    // SETCLRFLD: the clear register gets the inverted value, the set register the value.
    ASSERT_TRUE(PER_SelectAt(w, 11, 2));
    PER_ChooseValue(w, 2);
    EXPECT_EQ(Read(0x2103, 2), (std::vector<std::uint8_t>{0x02, 0x01}));
    EXPECT_EQ(Read(0x2102, 1)[0], 0x00);
    // A read-only group takes the click but writes nothing.
    ASSERT_TRUE(PER_SelectAt(w, 65, 3));
    w->windowProc(w, 4);
    PER_ChooseValue(w, 0);
    EXPECT_EQ(Read(0x2108, 1)[0], 0x03);
}

TEST_F(PerWindow, SpotLightKeepsAChangeForFourStopsFadingAtEach) {
    Write(0x1000, std::vector<std::uint8_t>(16, 0));   // nops to step over
    ASSERT_EQ(Run("R.S PC 0x1000"), "");
    Write(0x2200, {0x00});
    ASSERT_EQ(Run("PER.view " + File("s.per", "GROUP D:0x2200--0x2200\nLINE 0 \"R\"\nBIT 0 \"B\" \"lo\",\"hi\"\n") + " /SpotLight"), "");
    WindowRecord* w = WIN_WindowAt(0);
    auto draw = [w] {
        WindowRecord* saved = WIN_CurrentWindow();
        WIN_SetCurrentWindow(w);
        w->checkProc(w);
        w->redraw(w);
        WIN_SetCurrentWindow(saved);
    };
    // The value at column 7; bit 0 in the last bit column (11 + 7 x 9), its text behind the name at 78.
    auto age = [w](int column) { return w->bodyOrigin[column] & 0xFFFFFF00u; };
    draw();
    EXPECT_EQ(age(7), EMU_RegisterAgeAttribute(0));
    Write(0x2200, {0x01});
    ASSERT_EQ(Run("Step"), "");
    draw();
    EXPECT_EQ(age(7), EMU_RegisterAgeAttribute(4));
    EXPECT_EQ(age(78), EMU_RegisterAgeAttribute(4));
    draw();   // a redraw without a stop does not fade
    EXPECT_EQ(age(78), EMU_RegisterAgeAttribute(4));
    for (int level = 3; level >= 0; --level) {
        ASSERT_EQ(Run("Step"), "");
        draw();
        EXPECT_EQ(age(7), EMU_RegisterAgeAttribute(level)) << level;
        EXPECT_EQ(age(78), EMU_RegisterAgeAttribute(level)) << level;
    }
}

TEST_F(PerWindow, OutSelectsBeforeTheReadAndSaveOutPutsTheOldValueBack) {
    Write(0x2300, {0x77, 0x12, 0xF0});
    ASSERT_EQ(Run("PER.view " + File("o.per",
                                     "GROUP D:0x2301--0x2301\nOUT D:0x2300 0x5\nLINE 0 \"A\"\n"
                                     "GROUP D:0x2302--0x2302\nSAVEOUT D:0x2302 0x0\nLINE 0 \"B\"\n")),
              "");
    const std::string s = Text(Rows());
    EXPECT_NE(s.find("A      12"), std::string::npos) << s;
    EXPECT_EQ(Read(0x2300, 1)[0], 0x05);
    // SAVEOUT: the group read what it wrote, and the old value is back after every redraw.
    EXPECT_NE(s.find("B      00"), std::string::npos) << s;
    EXPECT_EQ(Read(0x2302, 1)[0], 0xF0);
    Rows();
    EXPECT_EQ(Read(0x2302, 1)[0], 0xF0);
}

// Trees fold per window: a click on a node's marker hides its subtree and moves the lines below;
// another window on the same description keeps its own fold state.
TEST_F(PerWindow, TreesFoldPerWindowAndByName) {
    Write(0x2400, {0x11, 0x22});
    ASSERT_EQ(Run("PER.ReProgram " + File("t.per",
                                         "TREE.OPEN \"ONE\"\nGROUP D:0x2400--0x2400\nLINE 0 \"A\"\nTREE.END\n"
                                         "TREE.CLOSE \"Second Unit\"\nGROUP D:0x2401--0x2401\nLINE 0 \"B\"\nTREE.END\n")),
              "");
    for (int i = 0; i < 2; ++i) {
        WIN_NextWindowPos().height = 10;
        ASSERT_EQ(Run("PER.view"), "");
    }
    // The lines in use, without the unused cells below them.
    auto shown = [this](int index) {
        std::string s;
        for (const std::string& r : Rows(index))
            if (r.find('\x1A') == std::string::npos) s += r + "\n";
        return s;
    };
    const std::string both = "\n- ONE\nA      11\n\n- Second Unit\nB      22\n", folded = "\n+ ONE\n\n+ Second Unit\n";
    EXPECT_EQ(shown(0), "\n- ONE\nA      11\n\n+ Second Unit\n");
    WindowRecord* w = WIN_WindowAt(0);
    auto click = [](WindowRecord* win, int column, int line) {
        win->cursorColumn = static_cast<std::int16_t>(column);
        win->cursorLine = static_cast<std::int16_t>(line);
        win->windowProc(win, 2);
    };
    click(w, 0, 1);
    EXPECT_EQ(shown(0), folded);
    EXPECT_EQ(shown(1), "\n- ONE\nA      11\n\n+ Second Unit\n");
    click(w, 4, 3);
    EXPECT_EQ(shown(0), "\n+ ONE\n\n- Second Unit\nB      22\n");
    // The tree node's local menu: "Show all" unfolds everything, "Hide all" folds the top level.
    WIN_SetCurrentWindow(w);
    EXPECT_EQ(w->windowProc(w, 1), 0);
    ASSERT_NE(w->localMenu, nullptr);
    EXPECT_STREQ(w->localMenu[0].help, "Hide all");
    w->localMenu[1].handler(w->localMenu[1].value);
    EXPECT_EQ(shown(0), both);
    w->localMenu[0].handler(w->localMenu[0].value);
    EXPECT_EQ(shown(0), folded);
    // A tree name in lower case finds its caption, unfolds it and puts it on the first line.
    WIN_NextWindowPos().height = 10;
    ASSERT_EQ(Run("PER.view \"unit\""), "");
    EXPECT_EQ(WIN_WindowAt(0)->scrollLine, 4);
    WIN_WindowAt(0)->scrollLine = 0;
    EXPECT_EQ(shown(0), both);
}

// A register value's double click (or "Set...") puts its Data.Set on the command line; read-only
// groups offer neither, and a bit field's menu lists its value texts, the shown one checked.
TEST_F(PerWindow, ValuesAreEditedOnTheCommandLineAndFieldsByTheirMenu) {
    Write(0x2500, {0x12, 0x34, 0x02, 0x07});
    ASSERT_EQ(Run("PER.view " + File("v.per",
                                     "GROUP D:0x2500--0x2502\nLINE.WORD 0 \"W\"\nLINE 2 \"F\"\nBIT 0--1 \"M\" \"zero\",\"one\",\"a&b\",\" \"\n"
                                     "BUTTON \"Go\" \"D.S D:0x2503 %B 0x55\"\n"
                                     "RGROUP D:0x2503--0x2503\nLINE 0 \"R\"\nBIT 0 \"X\" \"lo\",\"hi\"\n")),
              "");
    const std::string shown = Text(Rows());
    WindowRecord* w = WIN_WindowAt(0);
    WIN_SetCurrentWindow(w);
    ASSERT_TRUE(PER_SelectAt(w, 7, 0)) << shown;
    CBF_SetCommandLine("", 0);
    w->windowProc(w, 4);
    EXPECT_STREQ(CBF_CommandLineText(), "D.S D:0x2500 %W ");
    w->windowProc(w, 1);
    ASSERT_NE(w->localMenu, nullptr);
    EXPECT_STREQ(w->localMenu[0].help, "Set...");
    // Behind it the debugger's address pop-up on the register.
    EXPECT_NE(w->localMenu[1].flags, 0u);
    EXPECT_EQ(EMU_PopupSelection().state, 1);
    EXPECT_EQ(EMU_PopupSelection().address.offset, 0x2500u);
    // The bit field's values: blank texts are left out, "&" doubled, the shown value checked.
    ASSERT_TRUE(PER_SelectAt(w, 65, 1)) << shown;
    Rows();
    w->windowProc(w, 1);
    ASSERT_NE(w->localMenu, nullptr) << shown;
    std::vector<std::string> texts;
    for (const CommandEntry* e = w->localMenu; e->flags; ++e) {
        texts.push_back(e->help);
        EXPECT_EQ((e->flags & WIN_MENU_ENTRY_CHECKED) != 0, e->value == 2) << e->help;
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"zero", "one", "a&&b"}));
    w->localMenu[1].handler(w->localMenu[1].value);
    EXPECT_EQ(Read(0x2502, 1)[0], 0x01);
    // A button runs its command.
    w->cursorColumn = 12;   // the button stands where the bit area starts
    w->cursorLine = 1;
    w->windowProc(w, 2);
    EXPECT_EQ(Read(0x2503, 1)[0], 0x55);
    // Read-only: no Set, no edit, and the value menu locked.
    Write(0x2503, {0x01});
    ASSERT_TRUE(PER_SelectAt(w, 7, 2)) << Text(Rows());
    CBF_SetCommandLine("", 0);
    w->windowProc(w, 4);
    EXPECT_STREQ(CBF_CommandLineText(), "");
    w->windowProc(w, 1);
    ASSERT_NE(w->localMenu, nullptr);
    for (const CommandEntry* e = w->localMenu; e->flags; ++e) EXPECT_STRNE(e->help, "Set...");
    ASSERT_TRUE(PER_SelectAt(w, 74, 2));
    w->windowProc(w, 1);
    ASSERT_NE(w->localMenu, nullptr);
    for (const CommandEntry* e = w->localMenu; e->flags; ++e) EXPECT_TRUE(e->flags & CMD_LOCKED) << e->help;
}

// PER.EVAL gives a BASE entry's address in a PER window and 0 elsewhere; PER.ARG the window's
// argument, which a BASE may add.
TEST_F(PerWindow, PerEvalAndPerArg) {
    Write(0x2608, {0x5A});
    ASSERT_EQ(Run("PER.view " + File("b.per", "BASE D:0x2600+PER.ARG()\nGROUP 0x0--0x0\nLINE 0 \"U\"\n") + " 0x8"), "");
    EXPECT_NE(Text(Rows()).find("U      5A"), std::string::npos) << Text(Rows());
    auto eval = [](const std::string& expression) {
        EXPECT_EQ(Run("Eval " + expression), "") << expression;
        std::int64_t v = -1;
        DATA_GetLastEvalResult(&v);
        return v;
    };
    WIN_SetCurrentWindow(WIN_WindowAt(0));
    EXPECT_EQ(eval("PER.EVAL(0)"), 0x2608);
    EXPECT_EQ(eval("PER.EVAL(7)"), 0);
    WIN_SetCurrentWindow(nullptr);
    EXPECT_EQ(eval("PER.EVAL(0)"), 0);
}

// While the target runs, a description of plain addresses cannot be read: the window shows why.
TEST_F(PerWindow, ARunningTargetShowsTheErrorText) {
    Write(0x2700, {0x42});
    ASSERT_EQ(Run("PER.view " + File("r.per", "GROUP D:0x2700--0x2700\nLINE 0 \"V\"\n")), "");
    EXPECT_NE(Text(Rows()).find("V      42"), std::string::npos);
    EMU_State().runState = 1;
    const std::string running = Text(Rows());
    EMU_State().runState = 0;
    EXPECT_EQ(running.find("V      42"), std::string::npos) << running;
    EXPECT_NE(running.find_first_not_of(" \n"), std::string::npos) << running;
}

// The status line names the selected element's address, a bit field's bits and its description.
TEST_F(PerWindow, TheStatusLineNamesTheSelectedElement) {
    ASSERT_EQ(Run("PER.view " + File("st.per", "GROUP D:0x2C00--0x2C01\nLINE 1 \"CTL,control\"\nBIT 2--3 \"M,mode bits\" \"a\",\"b\",\"c\",\"d\"\n")),
              "");
    Rows();
    WindowRecord* w = WIN_WindowAt(0);
    auto status = [w] {
        char text[256] = {};
        WIN_OutputToText(text, 255);
        w->infoPrinter(w);
        std::string s(text);
        s.erase(s.find_last_not_of(' ') + 1);
        return s;
    };
    ASSERT_TRUE(PER_SelectAt(w, 7, 0));
    EXPECT_EQ(status(), "D:0x2C01  control");
    ASSERT_TRUE(PER_SelectAt(w, 11 + 4 * 9, 0));
    EXPECT_EQ(status(), "D:0x2C01  2--3  mode bits");
}

// An OUT of two elements selects with the first for reading and with the second for writing: an
// edit and a bit field's write run the second before their Data.Set.
TEST_F(PerWindow, AnOutOfTwoElementsSelectsWithTheSecondBeforeAWrite) {
    Write(0x2B00, {0x00, 0x10});
    ASSERT_EQ(Run("PER.view " + File("x.per", "GROUP D:0x2B01--0x2B01\nOUT D:0x2B00 %B 0x5 0x6\nLINE 0 \"R\"\nBIT 0--1 \"F\" \"a\",\"b\",\"c\",\"d\"\n")),
              "");
    Rows();
    EXPECT_EQ(Read(0x2B00, 1)[0], 0x05);
    WindowRecord* w = WIN_WindowAt(0);
    WIN_SetCurrentWindow(w);
    ASSERT_TRUE(PER_SelectAt(w, 7, 0));
    CBF_SetCommandLine("", 0);
    w->windowProc(w, 4);
    EXPECT_EQ(Read(0x2B00, 1)[0], 0x06);
    EXPECT_STREQ(CBF_CommandLineText(), "D.S D:0x2B01 ");
    // While the edit waits the window is not redrawn, which would select with the first again.
    Rows();
    EXPECT_EQ(Read(0x2B00, 1)[0], 0x06);
    CBF_SetCommandLine("", 0);
    Rows();
    EXPECT_EQ(Read(0x2B00, 1)[0], 0x05);
    Write(0x2B00, {0x00});
    ASSERT_TRUE(PER_SelectAt(w, 74, 0));
    PER_ChooseValue(w, 3);
    EXPECT_EQ(Read(0x2B00, 2), (std::vector<std::uint8_t>{0x06, 0x13}));
}

// A sequence group reads through its steps; a write-only group outside the shadowed regions shows
// "?".
TEST_F(PerWindow, SequencesWriteOnlyGroupsAndFailedReads) {
    Write(0x2900, {0x00, 0xAB, 0xCD});
    ASSERT_EQ(Run("PER.view " + File("q.per",
                                     "SGROUP \"seq\"\nSET D:0x2900 %B 3\nGETX D:0x2901 %B 0 0\nLINE 0 \"S0\"\nLINE 1 \"S1\"\n"
                                     "WGROUP D:0x2A00--0x2A00\nLINE 0 \"W\"\n")),
              "");
    const std::string s = Text(Rows());
    EXPECT_NE(s.find("S0     AB"), std::string::npos) << s;
    EXPECT_NE(s.find("S1     CD"), std::string::npos) << s;
    EXPECT_EQ(Read(0x2900, 1)[0], 0x03);
    EXPECT_NE(s.find("W      ??"), std::string::npos) << s;
}

// On the scripted controller, whose reads answer the status a test gives: an unreadable register
// shows "?" and the next group is drawn; any other failed read ends the drawing with the error text.
class PerOnController : public DebugFixture {
protected:
    void SetUp() override {
        DebugFixture::SetUp();
        winsupport::FreshDisplay(true, 132, 40);
        PER_ResetWindowsForTests();
        Up();
    }
    void TearDown() override {
        PER_ResetWindowsForTests();
        winsupport::FreshDisplay();
        DebugFixture::TearDown();
    }
    static std::string Body(WindowRecord* w) {
        w->changeFlags |= WIN_CH_REDRAW;
        WIN_RefreshAllWindows();
        std::string s;
        constexpr char kUnused = 0x1A;
        for (int l = 0; l < 2; ++l) {
            std::string line;
            for (int c = 0; c < 20; ++c) line += static_cast<char>(WIN_CellChar(w->bodyOrigin[l * w->bufferColumns + c]));
            line.erase(std::min(line.size(), line.find(kUnused)));
            line.erase(line.find_last_not_of(' ') + 1);
            s += line + '\n';
        }
        return s;
    }
};

TEST_F(PerOnController, UnreadableRegistersAndFailedReads) {
    char path[] = "/tmp/zq7perXXXXXX.per";
    const int fd = mkstemps(path, 4);
    ASSERT_GE(fd, 0);
    const std::string text = "GROUP D:0x100--0x100\nLINE 0 \"A\"\nGROUP D:0x101--0x101\nLINE 0 \"B\"\n";
    ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(fd);
    emu.memory[0x100] = 0x12;
    emu.memory[0x101] = 0x34;
    EXPECT_EQ(DebugCommand(std::string("PER.view ") + path), "");
    WindowRecord* w = WIN_WindowAt(0);
    EXPECT_EQ(Body(w), "A      12\nB      34\n");
    emu.statusFor[10] = 16;
    EXPECT_EQ(Body(w), "A      ??\nB      ??\n");
    emu.statusFor[10] = 3;
    const std::string failed = Body(w);
    EXPECT_EQ(failed.find("A      "), std::string::npos) << failed;
    EXPECT_NE(failed.find_first_not_of(" \n"), std::string::npos) << failed;
    emu.statusFor[10] = 1;
    EXPECT_EQ(Body(w), "A      12\nB      34\n");
    std::remove(path);
}

}  // namespace

namespace {

// A register with a breakpoint has a coloured blank left of its value; a click on a value shows
// its description as the tooltip; the "?" of a node with a help topic opens the manual there.
TEST_F(PerWindow, BreakpointMarksTooltipsAndHelpButtons) {
    std::ifstream in(std::string(ZQ7_SOURCE_DIR) + "/src/core/help/messages.txt");
    std::vector<std::uint8_t> db;
    std::string error;
    ASSERT_TRUE(HELP_BuildDatabase(std::string(std::istreambuf_iterator<char>(in), {}), &db, &error)) << error;
    std::ofstream(dir + "/man.zq7", std::ios::binary).write(reinterpret_cast<const char*>(db.data()), static_cast<std::streamsize>(db.size()));
    HELP_Reset();
    ASSERT_EQ(HELP_OpenManualFile((dir + "/man.zq7").c_str()), 1);
    const std::string per = File("m.per", "TREE.OPEN \"T\"\nHELP.Online \"_noinfo\"\nGROUP D:0x2D00--0x2D01\n"
                                          "LINE 0 \"A,first register\"\nLINE 1 \"B\"\nTREE.END\n");
    ASSERT_EQ(Run("Break.Set D:0x2D01 /Write"), "");
    ASSERT_EQ(Run("PER.view " + per), "");
    const std::vector<std::string> rows = Rows();
    WindowRecord* w = WIN_WindowAt(0);
    auto lineOf = [&rows](const std::string& start) {
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].rfind(start, 0) == 0) return static_cast<int>(i);
        return -1;
    };
    const int a = lineOf("A "), b = lineOf("B "), node = lineOf("- T");
    ASSERT_GE(a, 0) << Text(rows);
    ASSERT_GE(b, 0);
    ASSERT_GE(node, 0);
    auto attribute = [w](int column, int line) { return w->cells[line * w->bufferColumns + column] & 0xFFFFFF00u; };
    EXPECT_EQ(attribute(6, a), EMU_RegisterAgeAttribute(0));
    EXPECT_NE(attribute(6, b), EMU_RegisterAgeAttribute(0));
    EXPECT_EQ(attribute(6, b), attribute(6, b) & 0xFF00u) << "a mark colour";
    const std::size_t help = rows[static_cast<std::size_t>(node)].find("[?]");
    ASSERT_NE(help, std::string::npos) << Text(rows);

    auto click = [w](int column, int line) {
        w->cursorColumn = static_cast<std::int16_t>(column);
        w->cursorLine = static_cast<std::int16_t>(line);
        WIN_SetCurrentWindow(w);
        return w->windowProc(w, 2);
    };
    winsupport::Sent().clear();
    click(7, a);
    WIN_UpdateGuiScreen();
    const std::string tip = "first register";
    bool shown = false;
    for (const winsupport::Bytes& l : winsupport::Sent())
        shown = shown || std::search(l.begin(), l.end(), tip.begin(), tip.end()) != l.end();
    EXPECT_TRUE(shown);
    winsupport::Sent().clear();

    const int windows = WIN_WindowCount();
    click(static_cast<int>(help) + 1, node);
    EXPECT_EQ(WIN_WindowCount(), windows + 1);
    EXPECT_EQ(WIN_WindowAt(0)->title, "Context Help");
    HELP_Reset();
}

// Without /SpotLight the window takes the Var display's SpotLight setting.
TEST_F(PerWindow, SpotLightDefaultsToTheVarSetting) {
    const std::string per = File("d.per", "GROUP D:0x2E00--0x2E00\nLINE 0 \"R\"\n");
    HLL_DefaultFormat().sw[VF_SPOTLIGHT] = 1;
    ASSERT_EQ(Run("PER.view " + per), "");
    HLL_DefaultFormat().sw[VF_SPOTLIGHT] = 0;
    Write(0x1000, std::vector<std::uint8_t>(16, 0));
    ASSERT_EQ(Run("R.S PC 0x1000"), "");
    Rows();
    Write(0x2E00, {0x01});
    ASSERT_EQ(Run("Step"), "");
    Rows();
    EXPECT_EQ(WIN_WindowAt(0)->bodyOrigin[7] & 0xFFFFFF00u, EMU_RegisterAgeAttribute(4));
}

}  // namespace
