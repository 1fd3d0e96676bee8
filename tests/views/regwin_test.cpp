#include "views/regwin.h"

#include "core/cmd.h"
#include "core/cmdline.h"
#include "debug/popup.h"
#include "debug/task_hooks.h"
#include "front/headless/menu_model.h"
#include "front/headless/screen_model.h"
#include "win/menu.h"
#include "win/mouse_event.h"
#include "list_fixture.h"

namespace {

class RegisterWindow : public SimViews {
protected:
    WindowRecord* Open(const std::string& line = "Register") {
        EXPECT_EQ(Run(line), "");
        WindowRecord* w = Newest();
        if (w) Draw(w);
        return w;
    }
    // The window's last line, as wide as the window.
    static std::string Footer(const WindowRecord* w) {
        std::string s = Line(w, w->geometry.height - 1).substr(0, static_cast<std::size_t>(w->geometry.width));
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }
};

TEST_F(RegisterWindow, ThreeLayoutsAsScreenText) {
    struct Case {
        const char* cpu;
        const char* set;
        int layout;
        const char* text;
    };
    const Case cases[] = {
        {"H8S2377", "R.S ER1 0x12345678", 2,
         "Cy  _   ER0 00000000   SP> DEADBEEF\n"
         "V   _   ER1 12345678   +04 01020000\n"
         "Zr  _   ER2 00000000   +08 00000000\n"
         "Neg _   ER3 00000000   +0C 00000000\n"
         "U   _   ER4 00000000   +10 00000000\n"
         "H   _   ER5 00000000   +14 00000000\n"
         "UI  U   ER6 00000000   +18 00000000\n"
         "I   I   ER7 00002000   +1C 00000000\n"
         "IL  7   PC  00001000   +20 00000000\n"
         "Tsk     CCR C0         +24 00000000\n"
         "        EXR 7F         +28 00000000\n"
         "                       +2C 00000000\n"
         "                       +30 00000000\n"},
        {"H83048", "R.S ER1 0x12345678", 1,
         "Cy  _ ER0 00000000   SP> DEADBEEF\n"
         "V   _ ER1 12345678   +04 01020000\n"
         "Zr  _ ER2 00000000   +08 00000000\n"
         "Neg _ ER3 00000000   +0C 00000000\n"
         "U   _ ER4 00000000   +10 00000000\n"
         "H   _ ER5 00000000   +14 00000000\n"
         "UI  U ER6 00000000   +18 00000000\n"
         "I   I ER7 00002000   +1C 00000000\n"
         "      PC  00001000   +20 00000000\n"
         "      CCR C0         +24 00000000\n"},
        {"H8300", "R.S R1 0x1234", 0,
         "Cy  _  R0  0000  SP> DEAD\n"
         "V   _  R1  1234  +02 BEEF\n"
         "Zr  _  R2  0000  +04 0102\n"
         "Neg _  R3  0000  +06 0000\n"
         "U   _  R4  0000  +08 0000\n"
         "H   _  R5  0000  +0A 0000\n"
         "UI  U  R6  0000  +0C 0000\n"
         "I   I  R7  2000  +0E 0000\n"
         "       PC  1000  +10 0000\n"
         "BNK 00 CCR C0    +12 0000\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cpu);
        Cpu(c.cpu);
        ASSERT_EQ(Run(c.set), "");
        ASSERT_EQ(Run("R.S SP 0x2000"), "");
        ASSERT_EQ(Run("R.S PC 0x1000"), "");
        Write(0x2000, {0xDE, 0xAD, 0xBE, 0xEF, 0x01, 0x02});
        WindowRecord* w = Open();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(EMU_RegisterWindowLayout(w), c.layout);
        EXPECT_EQ(Lines(w, c.layout == 2 ? 13 : 10), c.text);
        WIN_DestroyWindow(w);
    }
}

// mov.l #0x1234,er1, then nops.
const std::vector<std::uint8_t> kSetThenNops = {0x7A, 0x01, 0x00, 0x00, 0x12, 0x34, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

TEST_F(RegisterWindow, SpotLightFadesOverFourRunsAndNotOnRedraws) {
    Write(0x1000, kSetThenNops);
    ASSERT_EQ(Run("R.S PC 0x1000"), "");
    ASSERT_EQ(Run("R.S SP 0x2000"), "");
    WindowRecord* w = Open("Register /SpotLight");
    ASSERT_NE(w, nullptr);
    const int value = 12;   // first column of ER1's digits
    EXPECT_EQ(Attr(w, value, 1), EMU_RegisterAgeAttribute(0));
    ASSERT_EQ(Run("Step"), "");
    Draw(w);
    EXPECT_EQ(Line(w, 1).substr(8, 12), "ER1 00001234");
    EXPECT_EQ(Attr(w, value, 1), EMU_RegisterAgeAttribute(4));
    EXPECT_EQ(Attr(w, value, 0), EMU_RegisterAgeAttribute(0));   // ER0 did not change
    Draw(w);   // a redraw without a run does not age
    EXPECT_EQ(Attr(w, value, 1), EMU_RegisterAgeAttribute(4));
    for (int age = 3; age >= 0; --age) {
        ASSERT_EQ(Run("Step"), "");
        Draw(w);
        EXPECT_EQ(Attr(w, value, 1), EMU_RegisterAgeAttribute(age)) << age;
        EXPECT_EQ(Attr(w, value, 8), EMU_RegisterAgeAttribute(4));   // the PC moves every step
    }
    // Without SpotLight every value keeps the plain attribute.
    WindowRecord* plain = Open("Register");
    ASSERT_EQ(Run("R.S ER2 5"), "");
    ASSERT_EQ(Run("Step"), "");
    Draw(plain);
    EXPECT_EQ(Attr(plain, value, 2), EMU_RegisterAgeAttribute(0));
}

// After every command the refresh passes the window by while what it would show is what it shows,
// and redraws it once a register, a stack word, its shape or its own request changes that.
TEST_F(RegisterWindow, RedrawnOnlyWhenWhatItShowsChanges) {
    ASSERT_EQ(Run("Data.Set 0x1000 0x40 0xFE"), "");   // bra to itself
    ASSERT_EQ(Run("R.S PC 0x1000"), "");
    ASSERT_EQ(Run("R.S SP 0x2000"), "");
    WindowRecord* w = Open("Register /SpotLight");
    ASSERT_NE(w, nullptr);
    winsupport::CountedRedraws counted(w);
    const auto redraws = [&](const std::string& command) {
        EXPECT_EQ(Run(command), "");
        return counted.AfterStepRefresh();
    };
    EXPECT_EQ(redraws("R.S ER1 0x1234"), 1);
    EXPECT_EQ(Line(w, 1).substr(8, 12), "ER1 00001234");
    EXPECT_EQ(Attr(w, 12, 1), EMU_RegisterAgeAttribute(4));
    EXPECT_EQ(redraws("R.S ER1 0x1234"), 0);   // no change of the target: no fading
    // The highlight fades with every run, also one that changes nothing the window shows.
    for (int age = 3; age >= 0; --age) {
        EXPECT_EQ(redraws("Step"), 1) << age;
        EXPECT_EQ(Attr(w, 12, 1), EMU_RegisterAgeAttribute(age)) << age;
    }
    const std::string shown = Line(w, 1) + Line(w, 2);
    EXPECT_EQ(redraws("Step"), 0);
    EXPECT_EQ(redraws("PRINT 1"), 0);
    EXPECT_EQ(Line(w, 1) + Line(w, 2), shown);
    EXPECT_EQ(redraws("Data.Set 0x2004 0x55"), 1);
    EXPECT_EQ(Line(w, 1).substr(23, 12), "+04 55000000");
    EXPECT_EQ(redraws("R.S ER2 7"), 1);
    EXPECT_EQ(Line(w, 2).substr(8, 12), "ER2 00000007");
    EXPECT_EQ(redraws("PRINT 2"), 0);
    w->changeFlags |= WIN_CH_REDRAW;   // its own request
    EXPECT_EQ(redraws("PRINT 3"), 1);
}

TEST_F(RegisterWindow, ValuesInBasesAndTheSetCommandOfADoubleClick) {
    EXPECT_EQ(EMU_FormatValueInBases(0x41, 1), "Hex: 0x41\nDec: 65\nBin: 01000001\nAscii: 'A'");
    EXPECT_EQ(EMU_FormatValueInBases(0x1234, 2), "Hex: 0x1234\nDec: 4660\nBin: 00010010.00110100");
    WindowRecord* w = Open();
    ASSERT_NE(w, nullptr);
    w->cursorColumn = 12;
    w->cursorLine = 1;
    WIN_SetCurrentWindow(w);
    w->windowProc(w, 4);
    EXPECT_STREQ(CBF_CommandLineText(), "R.S ER1 ");
}

// A double click on a stack value edits that word of memory in the stack's width.
TEST_F(RegisterWindow, DoubleClickOnAStackValuePreparesItsMemoryEdit) {
    struct Case {
        const char* cpu;
        int column;
        const char* line;
    };
    const Case cases[] = {
        {"H8S2377", 28, "D.S D:0x2008 %BE %LONG "},
        {"H8300", 22, "D.S D:0x2004 %BE %WORD "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cpu);
        Cpu(c.cpu);
        ASSERT_EQ(Run("R.S SP 0x2000"), "");
        WindowRecord* w = Open();
        ASSERT_NE(w, nullptr);
        w->cursorColumn = c.column;
        w->cursorLine = 2;
        WIN_SetCurrentWindow(w);
        w->windowProc(w, 4);
        EXPECT_STREQ(CBF_CommandLineText(), c.line);
        WIN_DestroyWindow(w);
    }
}

TEST_F(RegisterWindow, StackTopBelowSpShowsNoStackValues) {
    ASSERT_EQ(Run("R.S SP 0x2000"), "");
    ASSERT_EQ(Run("Register.StackTop 0x1000"), "");
    WindowRecord* w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Line(w, 0).substr(23), "SP>");
    EXPECT_EQ(Line(w, 1).substr(23), "+04");
    ASSERT_EQ(Run("Register.StackTop 0x2008"), "");
    Draw(w);
    EXPECT_EQ(Line(w, 1).substr(23), "+04 00000000");
    EXPECT_EQ(Line(w, 2).substr(23), "+08");
}

// Selects the item at a body position as a click does.
void Click(WindowRecord* w, int column, int line, int message = 13) {
    w->cursorColumn = static_cast<std::int16_t>(column);
    w->cursorLine = static_cast<std::int16_t>(line);
    WIN_SetCurrentWindow(w);
    w->windowProc(w, message);
}

// The footer under the registers: a selected stack line's address (with its symbol when there
// is one); nothing for a register without symbols.
TEST_F(RegisterWindow, TheFooterShowsTheSelectedStackAddress) {
    ASSERT_EQ(Run("R.S SP 0x2000"), "");
    WindowRecord* w = Open();
    ASSERT_NE(w, nullptr);
    const int footer = w->geometry.height - 1;
    EXPECT_EQ(footer, 13);   // the EXR layout's 13 lines, then the footer
    Click(w, 28, 1);
    WIN_RefreshAllWindows();
    EXPECT_EQ(Footer(w), "  D:002004");
    EXPECT_EQ(Line(w, footer - 1).substr(23, 3), "+30");   // the stack goes on above it
    Click(w, 12, 1);
    WIN_RefreshAllWindows();
    EXPECT_EQ(Footer(w), "");
}

// The pop-up: Set and Modify of a register or flag, the values of the IL field, and the address
// pop-up of a stack value.
TEST_F(RegisterWindow, PopupMenusOfRegistersFlagsAndTheStack) {
    ASSERT_EQ(Run("R.S ER1 0x12345678"), "");
    WindowRecord* w = Open();
    ASSERT_NE(w, nullptr);
    auto pick = [w](int entry) {
        const LocalMenuEntry& e = w->localMenu[entry];
        WIN_SetCurrentWindow(w);
        e.handler(e.value);
    };
    Click(w, 12, 1, 1);
    ASSERT_NE(w->localMenu, nullptr);
    EXPECT_STREQ(w->localMenu[1].help, "Modify ...");
    pick(1);
    EXPECT_STREQ(CBF_CommandLineText(), "R.S ER1 0x12345678");
    pick(0);
    EXPECT_STREQ(CBF_CommandLineText(), "R.S ER1 ");
    // After them the memory displays through the register's value.
    EXPECT_EQ(EMU_PopupSelection().reg, "ER1");
    std::string entries;
    const CommandEntry* display = nullptr;
    for (const LocalMenuEntry* e = w->localMenu; e->flags; ++e) {
        if (e->flags & CMD_DISABLED) continue;
        entries += std::string(e->help) + ",";
        if (std::string(e->help) == "[:listordump]Display &Memory") display = reinterpret_cast<const CommandEntry*>(e->value);
    }
    EXPECT_EQ(entries, "Set ...,Modify ...,Variable,[:listordump]Display &Memory,");
    ASSERT_NE(display, nullptr);
    EXPECT_TRUE(display[0].flags & CMD_DISABLED);   // nothing of the register itself is in memory
    ASSERT_STREQ(display[5].help, "[:idump]&Indirect Dump");
    display[5].handler(display[5].value);
    EXPECT_NE(WIN_WindowAt(0)->title.find("Data.dump "), std::string::npos);
    EXPECT_NE(WIN_WindowAt(0)->title.find("r(ER1) /DIALOG"), std::string::npos) << WIN_WindowAt(0)->title;
    WIN_SetCurrentWindow(w);
    Click(w, 1, 2, 1);   // the Z flag
    pick(1);
    EXPECT_STREQ(CBF_CommandLineText(), "R.S Z 0x0");
    Click(w, 1, 8, 1);   // IL: its eight values, the current one (7) checked
    ASSERT_STREQ(w->localMenu[7].help, "7");
    EXPECT_EQ(w->localMenu[8].flags, 0u);
    for (int i = 0; i < 8; ++i) EXPECT_EQ((w->localMenu[i].flags & WIN_MENU_ENTRY_CHECKED) != 0, i == 7) << i;
    pick(3);
    EXPECT_EQ(LINK_Registers(0).w[REG_EXR] & 7, 3u);
    // Through the window system: the pop-up the display gets shows the new value checked.
    Draw(w);
    winsupport::Sent().clear();
    GUI_ModelReset();
    WIN_HandleMouseEvent(w->slotId, 1, (w->geometry.fixedColumns + 1) * w->cellWidth,
                         (w->geometry.headerLines + 8) * w->cellHeight);
    for (const winsupport::Bytes& l : winsupport::Sent()) GUI_ModelApplyList(l.data(), l.size());
    const std::vector<GuiMenuNode>& popup = GUI_MenuModel().popup;
    ASSERT_EQ(popup.size(), 8u);
    for (int i = 0; i < 8; ++i) EXPECT_EQ((popup[static_cast<std::size_t>(i)].kind & 0x20) != 0, i == 3) << i;
    // A stack value: the debugger's address pop-up on the stack line's address.
    Click(w, 28, 1, 1);
    EXPECT_EQ(w->localMenu, EMU_AddressPopupMenu());
    ASSERT_EQ(EMU_PopupSelection().state, 1);
    EXPECT_STREQ(w->localMenu[0].help, "Data Address");
    // The window system shows its sub-menus as sub-menus.
    winsupport::Sent().clear();
    GUI_ModelReset();
    WIN_HandleMouseEvent(w->slotId, 1, (w->geometry.fixedColumns + 28) * w->cellWidth,
                         (w->geometry.headerLines + 1) * w->cellHeight);
    for (const winsupport::Bytes& l : winsupport::Sent()) GUI_ModelApplyList(l.data(), l.size());
    const std::string shown = GUI_MenuText(GUI_MenuModel().popup);
    EXPECT_NE(shown.find("Display &Memory([:list]&List["), std::string::npos) << shown;
    EMU_ClearPopupSelection();
}

// Views of other contexts: the background and a task without task awareness have no registers;
// a task whose context task awareness knows shows its registers and its number.
TEST_F(RegisterWindow, BackgroundAndTaskViews) {
    for (const char* line : {"Register /Task Back", "Register /Task 5."}) {
        SCOPED_TRACE(line);
        WindowRecord* w = Open(line);
        ASSERT_NE(w, nullptr);
        WIN_SetCurrentWindow(w);
        EXPECT_EQ(w->redraw(w), -1);
        WIN_DestroyWindow(w);
    }
    static const TaskRegister kContext[] = {{"ER1", 0, 0x55}, {nullptr, 0, 0}};
    EmuTaskHooks& tasks = EMU_TaskHooks();
    const EmuTaskHooks saved = tasks;
    tasks.readTaskContext = [](std::uint32_t task) { return task == 5 ? kContext : nullptr; };
    WindowRecord* w = Open("Register /Task 0x5");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Line(w, 1).substr(8, 12), "ER1 00000055");
    EXPECT_EQ(Line(w, 9).substr(0, 5), "Tsk 1");   // the context of any task
    tasks = saved;
}

}  // namespace
