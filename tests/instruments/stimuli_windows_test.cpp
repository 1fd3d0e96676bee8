// The generator's windows: their fields run the commands they show and follow the module.
#include "stimuli_fixture.h"

#include <cstring>

#include "../win/win_support.h"
#include "win/form.h"
#include "win/guievent.h"
#include "win/window.h"

namespace {

class StimuliWindows : public StimuliFixture {
protected:
    // Runs the command and finds the form window of the title it opens.
    static WindowRecord* Opened(const std::string& command, const char* title) {
        EXPECT_EQ(Run(command), "");
        for (int i = 0; i < WIN_WindowCount(); ++i)
            if (WindowRecord* w = WIN_WindowAt(i); w->title == title && w->form) return w;
        ADD_FAILURE() << title;
        return nullptr;
    }
    static const FormField* ByCommand(WindowRecord* w, const char* command) {
        for (const FormField* f = static_cast<const FormField*>(w->form); f && f->mask; ++f)
            if (f->command && std::strcmp(f->command, command) == 0) return f;
        ADD_FAILURE() << command;
        return nullptr;
    }
    static std::string Shown(const FormField* f) {
        if (!f) return "(no field)";
        char buffer[300] = {};
        std::uint8_t state = 0;
        f->procedure(f, buffer, &state);
        return buffer;
    }
    WindowRecord* w_ = nullptr;
    // A mouse message at a content cell of the window w_.
    int Mouse(int message, int column, int line) {
        w_->cursorColumn = static_cast<std::int16_t>(column);
        w_->cursorLine = static_cast<std::int16_t>(line);
        return w_->windowProc(w_, message);
    }
    static void Press(WindowRecord* w, const char* command) {
        const FormField* f = ByCommand(w, command);
        if (!f) return;
        WIN_SetCurrentWindow(w);
        WIN_ActivateField(w, f);
        if (w->checkProc) w->checkProc(w);
    }
};

TEST_F(StimuliWindows, TheModeAndDataFormsRunTheirFieldsAndShowThePorts) {
    Start("17");
    WindowRecord* mode = Opened("Mode", "STG Mode");
    ASSERT_NE(mode, nullptr);
    Press(mode, "Mode B INFALL");
    EXPECT_EQ(STG_ModeCode(1), STG_MODE_INFALL);
    const FormField* inFall = ByCommand(mode, "Mode B INFALL");
    const FormField* in = ByCommand(mode, "Mode B IN");
    ASSERT_TRUE(inFall && in);
    EXPECT_EQ(WIN_FieldChoiceState(inFall), 1);
    EXPECT_EQ(WIN_FieldChoiceState(in), 0);

    WindowRecord* set = Opened("Set", "STG Set");
    ASSERT_NE(set, nullptr);
    Press(set, "Set A3");
    EXPECT_EQ(Model().output[0], 0x08);
    EXPECT_EQ(Shown(ByCommand(set, "Set AB ")), "0x0008");
    Press(set, "Set A3");
    EXPECT_EQ(Model().output[0], 0x00);

    LINK_StimuliModelDrive(2, 0x9A);
    WindowRecord* get = Opened("Get", "STG Get");
    ASSERT_NE(get, nullptr);
    EXPECT_EQ(Shown(ByCommand(get, "Get C ")), "0x9a");
    const FormField* c1 = ByCommand(get, "Get C1");
    const FormField* c0 = ByCommand(get, "Get C0");
    ASSERT_TRUE(c1 && c0);
    EXPECT_EQ(WIN_FieldChoiceState(c1), 1);
    EXPECT_EQ(WIN_FieldChoiceState(c0), 0);
}

TEST_F(StimuliWindows, TheNameListOffersItsLinesAndTheChannelViewsShowVolts) {
    Start("17");
    ASSERT_EQ(Run("NAME"), "");
    WindowRecord* names = WIN_CurrentWindow();
    ASSERT_TRUE(names && names->title == "STG NAME");
    ASSERT_EQ(names->contentHeight, 8 * 9 + 7);   // the ports with their bits, the words
    // A double click on a row offers NAME.S for its line: each port before its bits, the words last.
    w_ = names;
    const struct {
        int row;
        const char* command;
    } rows[] = {{0, "NAME.S A "}, {2, "NAME.S A1 "}, {9, "NAME.S B "}, {78, "NAME.S ABCDEFGH "}};
    for (const auto& r : rows) {
        EXPECT_EQ(Mouse(WIN_MSG_DOUBLE, 3, r.row), 1);
        EXPECT_EQ(std::string(CBF_CommandLineText()), r.command) << r.row;
    }

    Model().analogIn[1] = 255;
    ASSERT_EQ(Run("IN.Mode I1 PDIFF"), "");
    WindowRecord* in = Opened("IN", "STG IN");
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(Shown(ByCommand(in, "IN.M I1 ")), "4.96V (pdiff) |" + std::string(32, '=') + "|");
    ASSERT_EQ(Run("OUT.Set O2 2.5"), "");
    WindowRecord* out = Opened("OUT", "STG OUT");
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(Shown(ByCommand(out, "OUT.S O2 ")), "2.50V  |" + std::string(16, '=') + std::string(16, ' ') + "|");
}

TEST_F(StimuliWindows, TheOutViewSetsAndDragsAnOutputWithTheMouse) {
    winsupport::FreshDisplay(true, 120, 40);
    Start("17");
    WindowRecord* out = Opened("OUT", "STG OUT");
    ASSERT_NE(out, nullptr);
    w_ = out;
    out->redraw(out);
    // The bar of O1 (row 2) runs from column 18 over 32 cells.
    EXPECT_EQ(Mouse(WIN_MSG_PRESS, 18 + 15, 2), 1);
    EXPECT_EQ(STG().state.analogOutputs[1], 127);
    EXPECT_EQ(Model().analogOut[1], 127);
    Mouse(WIN_MSG_RELEASE, 18 + 15, 2);
    // Moving without a press at the bar's end changes nothing; from the end the bar follows.
    Mouse(WIN_MSG_MOVE, 18 + 25, 2);
    EXPECT_EQ(STG().state.analogOutputs[1], 127);
    EXPECT_EQ(Mouse(WIN_MSG_PRESS, 18 + 14, 2), 1);
    Mouse(WIN_MSG_MOVE, 18 + 31, 3);
    EXPECT_EQ(STG().state.analogOutputs[1], 255);
    Mouse(WIN_MSG_MOVE, 0, 3);
    EXPECT_EQ(STG().state.analogOutputs[1], 0);
    Mouse(WIN_MSG_RELEASE, 0, 3);
    // A double click offers the channel's command.
    EXPECT_EQ(Mouse(WIN_MSG_DOUBLE, 20, 3), 1);
    EXPECT_EQ(std::string(CBF_CommandLineText()), "OUT.S O2 ");
    // A click off the bar sets nothing.
    Mouse(WIN_MSG_PRESS, 12, 1);
    EXPECT_EQ(STG().state.analogOutputs[0], 0);
    Mouse(WIN_MSG_RELEASE, 12, 1);
}

}  // namespace
