// Static layouts: painting with selection masks, nested layouts and draw procedures, clicks on
// their items; and the message box in both display modes.
#include <cstring>

#include "form_support.h"

namespace {

using namespace formsupport;

// Layout procedures are plain function pointers that cannot carry test state, so they record what
// happened in these globals, and both fixtures clear the ones they use in SetUp.
int g_draws = 0;
int g_clicks = 0;
const FormField* g_clicked = nullptr;
int g_answer = -1;

void DrawCounter(const FormField*) {
    ++g_draws;
    WIN_SetAttribute((2u << 24) | 0x6000);
    WIN_PutString("dyn");
}
int Clicked(const FormField* item, char*, std::uint8_t*) {
    ++g_clicks;
    g_clicked = item;
    return 1;
}
void Answer(int answer) { g_answer = answer; }

// Builds one table entry. With the default right of -1 no right edge is given; only the drawn item
// in the fixture passes one.
FormField Item(std::uint16_t mask, int column, int line, std::intptr_t kind, const void* text, std::uint32_t value,
               FormFieldProc proc = nullptr, int right = -1) {
    return FormField{mask, static_cast<std::int16_t>(right), -1, static_cast<std::int16_t>(column),
                     static_cast<std::int16_t>(line), kind, proc, 0, value, text, nullptr, nullptr, nullptr};
}

// The attribute holds the item tag 2 in its top byte and the colour 0x60 in bits 8 to 15. The
// item's own mask is 4, so a click limited to mask 2 can enter this layout and still not hit the
// item.
const FormField kInner[] = {Item(4, 0, 0, 0, "in", (2u << 24) | 0x6000, Clicked), End()};

class LayoutTest : public FormTest {
protected:
    FormField layout[4] = {
        Item(1, 0, 0, 0, "Title", 0x6e00),
        Item(2, 0, 1, WIN_LayoutDraw(DrawCounter), nullptr, 0, Clicked, 4),
        Item(0x8002, 10, 2, 0, kInner, 0),
        End(),
    };
    void SetUp() override {
        g_draws = g_clicks = 0;
        g_clicked = nullptr;
        g_answer = -1;
        Begin(false);
        w = WIN_CreateWindow(0, 0, 0, 0, 0, 0);
        w->contentWidth = 40;
        w->contentHeight = 6;
        WIN_ShowNewWindow();
        // The geometry is set by hand after the window is shown, so window and screen positions
        // coincide and the tests can use fixed columns and lines.
        w->geometry.column = 0, w->geometry.line = 0, w->geometry.width = 40, w->geometry.height = 6;
        WIN_SetCurrentWindow(w);
    }
    // Both flags are cleared for an update, since the window is still new after SetUp and would
    // otherwise not count as merely updated.
    void Show(bool full) {
        WIN_SetCurrentWindow(w);
        if (full) w->changeFlags |= WIN_CH_REDRAW;
        else w->changeFlags &= ~(WIN_CH_REDRAW | WIN_CH_NEW);
        WIN_ShowLayoutFull(layout);
    }
    void CursorAt(int column, int line) { WIN_SetCursorPos(column, line); }
};

TEST_F(LayoutTest, AFullRedrawPaintsEveryItemAnUpdateOnlyTheChangingOnes) {
    Show(true);
    EXPECT_EQ(Row(0, 5), "Title");
    EXPECT_EQ(WIN_CellAttribute(Cell(0, 0)), 0x6e);
    EXPECT_EQ(Row(1, 3), "dyn");
    // Ten blanks and the two letters make the twelve columns.
    EXPECT_EQ(Row(2, 12), "          in");
    EXPECT_EQ(WIN_CellTag(Cell(10, 2)), 2);
    EXPECT_EQ(g_draws, 1);

    w->bodyOrigin[0] = 'X';   // a fixed part is not painted again
    Show(false);
    EXPECT_EQ(WIN_CellChar(Cell(0, 0)), 'X');
    EXPECT_EQ(g_draws, 2);
    EXPECT_EQ(WIN_WindowLayout(w), layout);
}

TEST_F(LayoutTest, AClickCallsTheProcedureOfTheItemUnderTheCursor) {
    Show(true);
    // Column 11 is the second letter of the nested "in", which begins at column 10.
    CursorAt(11, 2);
    EXPECT_EQ(WIN_ClickLayoutItem(layout, 1), 0);     // the nested layout is outside mask 1
    EXPECT_EQ(WIN_ClickLayoutItem(layout, 2), 0);     // its item is outside mask 2
    EXPECT_EQ(WIN_ClickLayoutItemAny(layout), 1);
    EXPECT_EQ(g_clicked, &kInner[0]);
    CursorAt(1, 0);
    EXPECT_EQ(WIN_ClickLayoutItemAny(layout), 0);      // no item tag on the title
    CursorAt(2, 1);
    EXPECT_EQ(WIN_ClickLayoutItemAny(layout), 0);      // a drawn item counts for all kinds only
    EXPECT_EQ(WIN_ClickLayoutItemAllKinds(layout), 1);
    EXPECT_EQ(g_clicked, &layout[1]);
    // Two of the six clicks reached a procedure: the one on the nested item and the last one on
    // the drawn item.
    EXPECT_EQ(g_clicks, 2);
}

TEST_F(LayoutTest, ACharacterModeMessageBoxIsATemporaryFormWindowInTextMode) {
    // The box is later compared by the address of this array, so it must live as long as the box
    // is used.
    const FormField form[] = {Field(0, 1, 0, -1, "Sure?"), Field(14, 2, 1, 7, "OK", "GO"), End()};
    WIN_MessageBox(0, form, 20, 3, 3, 1, 0x4D42, "Sure?", Answer);
    WindowRecord* box = WIN_CurrentWindow();
    ASSERT_NE(box, nullptr);
    ASSERT_NE(box, w);
    EXPECT_EQ(box->creationFlags, 0x84u);
    EXPECT_EQ(box->title, "QUARNEX");
    EXPECT_EQ(box->windowId, 0x4D42u);
    EXPECT_EQ(box->form, form);
    EXPECT_EQ(WIN_WindowMode(), WIN_MODE_TEXT);
    // The last 3 and the 1 in the call come back as the cursor's offset from the box's corner.
    EXPECT_EQ(WIN_Screen().cursorColumn, box->geometry.column + 3);
    EXPECT_EQ(WIN_Screen().cursorLine, box->geometry.line + 1);
    // its button works like any form field
    w = box;
    Draw();
    EXPECT_EQ(ClickAt(4, 1), 1);
    EXPECT_EQ(Ran(), std::vector<std::string>{"GO"});
}

class GuiMessageBoxTest : public FormTest {
protected:
    void SetUp() override {
        g_answer = -1;
        Begin(true);
    }
};

TEST_F(GuiMessageBoxTest, TheDisplayShowsTheBoxAndItsAnswerGoesToTheProcedure) {
    const FormField ok[] = {Field(14, 2, 1, 7, "OK", "GO"), End()};
    winsupport::Sent().clear();
    WIN_MessageBox(0, ok, 20, 3, 0, 0, 0, "Hello", Answer);
    bool found = false;
    // The box may be sent along with other lists, so a match anywhere among them is enough.
    for (const Bytes& l : winsupport::Sent()) {
        found = found || l == winsupport::WithLength(winsupport::L(
                                 {0, 35, 22, 7, 'H', 'e', 'l', 'l', 'o', 0, 0, 13}));
    }
    EXPECT_TRUE(found);
    // Four words make up the event, and the last one, 3, is the answer that must reach the
    // procedure.
    const std::uint16_t answer[] = {0x620C, 0x0300, 0, 3};
    WIN_PostEvent(answer, 4);
    WIN_DispatchGuiEvent(WIN_GetInputEvent());
    EXPECT_EQ(g_answer, 3);

    const FormField yesNo[] = {Field(14, 2, 1, 7, "Yes", "GO"), Field(14, 9, 1, 14, "No", "GO"), End()};
    winsupport::Sent().clear();
    WIN_MessageBox(0, yesNo, 20, 3, 0, 0, 0, "?", Answer);
    // Stops the test here if nothing was sent, because the next line indexes the first list.
    ASSERT_FALSE(winsupport::Sent().empty());
    EXPECT_EQ(winsupport::Sent()[0][5], 6);
}

}  // namespace
