// Line marks, cursor ranges, the selection and tooltips: what the cells carry in the lists sent
// (the marks go on around the send only) and the selection's text.
#include <gtest/gtest.h>

#include <string>

#include "front/headless/screen_model.h"
#include "win/display/protocol.h"
#include "win/marks.h"
#include "win/mouse_event.h"
#include "win/msgline.h"
#include "win/output.h"
#include "win_support.h"

namespace {

using namespace winsupport;

class MarksTest : public ::testing::Test {
protected:
    WindowRecord* w = nullptr;
    void SetUp() override {
        FreshDisplay();
        GUI_ModelReset();
        w = WIN_CreateWindow(0, 0, 1, 0, 0, 0);
        w->contentWidth = 12;
        w->contentHeight = 3;
        WIN_ShowNewWindow();
        for (const Bytes& l : Sent()) GUI_ModelApplyList(l.data(), l.size());
        Print(0, 0, "abc def ghij", 0x0500);
        Print(0, 1, "second line ", 0x2100);
        Send();
    }
    void Print(int column, int line, const char* text, std::uint32_t attribute) {
        WIN_SetCurrentWindow(w);
        WIN_SelectOutputArea(3);
        WIN_SetAttribute(attribute);
        WIN_SetPosition(column, line);
        WIN_PutString(text);
        w->changeFlags |= WIN_CH_STATE1;
    }
    // An update, applied to the front end's screen model.
    void Send() {
        w->changeFlags |= WIN_CH_STATE1;
        Sent().clear();
        WIN_UpdateGuiScreen();
        for (const Bytes& l : Sent()) GUI_ModelApplyList(l.data(), l.size());
    }
    int SentAttribute(int column, int line) {
        const ScreenModelWindow* m = GUI_ModelWindow(w->slotId);
        return m ? static_cast<int>((m->Cell(column, line) >> 8) & 0xFFFF) : -1;
    }
    ScreenCell Current(int column, int line) const {
        return w->bodyOrigin[line * w->bufferColumns + column];
    }
};

TEST_F(MarksTest, MarkedFormsPairUpAndTheirSecondApplicationGivesTheAttributeBack) {
    EXPECT_EQ(WIN_MarkedAttribute(0x05), 0xB5);
    EXPECT_EQ(WIN_MarkedAttribute(0xB5), 0x05);
    EXPECT_EQ(WIN_MarkedAttribute(0x21), 0x31);
    EXPECT_EQ(WIN_MarkedAttribute(0x31), 0x21);
    EXPECT_EQ(WIN_MarkedAttribute(0x0A), 0xDA);
    EXPECT_EQ(WIN_MarkedAttribute(0xC5), 0xD5);
    EXPECT_EQ(WIN_MarkedAttribute(0x40), 0x40);
    // Every attribute, those that share a marked form (0x08-0x0D, 0xC8-0xCD) included, is back in
    // its own form after the marks went on and off again.
    WIN_SetCurrentWindow(w);
    for (int a = 0; a < 256; a += 12) {
        for (int c = 0; c < 12; ++c) w->bodyOrigin[c] = static_cast<ScreenCell>(((a + c) & 0xFF) << 8 | 'x');
        WIN_SetLineMark(-1, -1, 0, 1, 0);
        WIN_ApplyPendingMarks(w);
        for (int c = 0; c < 12; ++c)
            EXPECT_EQ((Current(c, 0) >> 8) & 0xFF, WIN_MarkedAttribute(static_cast<std::uint8_t>(a + c)));
        WIN_ApplyPendingMarks(w);
        for (int c = 0; c < 12; ++c) EXPECT_EQ((Current(c, 0) >> 8) & 0xFF, static_cast<unsigned>((a + c) & 0xFF));
    }
}

TEST_F(MarksTest, TheLineMarkAndTheCursorRangeAreSentButNotKept) {
    WIN_SetCurrentWindow(w);
    WIN_SetLineMark(4, 6, 0, 1, 0);              // "def"
    WIN_SetCursorRange(w, 0, 5, 1);              // "second"
    Send();
    EXPECT_EQ(SentAttribute(3, 0), 0x05);
    for (int c = 4; c <= 6; ++c) EXPECT_EQ(SentAttribute(c, 0), 0xB5) << c;
    EXPECT_EQ(SentAttribute(7, 0), 0x05);
    for (int c = 0; c <= 5; ++c) EXPECT_EQ(SentAttribute(c, 1), 0x21 ^ 0x01) << c;   // bit 0x100 of the cell
    EXPECT_EQ(SentAttribute(6, 1), 0x21);
    // The window's own cells stay unmarked.
    EXPECT_EQ((Current(5, 0) >> 8) & 0xFF, 0x05u);
    EXPECT_EQ((Current(0, 1) >> 8) & 0xFF, 0x21u);
    // Cleared, the next update sends the plain cells again.
    WIN_ClearLineMark();
    WIN_ClearCursorRange(w);
    Send();
    EXPECT_EQ(SentAttribute(5, 0), 0x05);
    EXPECT_EQ(SentAttribute(0, 1), 0x21);
}

TEST_F(MarksTest, ALineMarkAboveTheBodyIsCleared) {
    WIN_SetCurrentWindow(w);
    WIN_SetLineMark(0, 3, 1, 1, 0);
    EXPECT_GE(w->lineMark[0], 0);
    w->scrollLine = 2;
    WIN_SetLineMark(0, 3, 1, 1, 0);
    EXPECT_EQ(w->lineMark[0], -1);
}

TEST_F(MarksTest, TaggedRunsBecomeTheSelectionAndSelectionStringReadsIt) {
    // "def" carries item tag 7.
    for (int c = 4; c <= 6; ++c) w->bodyOrigin[c] |= 7u << 24;
    w->cursorColumn = 0;
    w->cursorLine = 0;
    EXPECT_EQ(WIN_SelectTaggedRun(w), 0u);        // no tag under the cursor: nothing changes
    EXPECT_EQ(WIN_ActivatedWindow(), nullptr);
    EXPECT_EQ(WIN_SelectionString(), "");
    w->cursorColumn = 5;
    EXPECT_EQ(WIN_SelectTaggedRun(w) >> 8, 7u);
    EXPECT_EQ(WIN_ActivatedWindow(), w);
    EXPECT_EQ(WIN_SelectionString(), "def");
    // The expression function reads the same text.
    ASSERT_TRUE(CBF_ExecuteCommand("PRINT SELECTION.STRING()"));
    EXPECT_EQ(WIN_MessageLineText().substr(0, 3), "def");
    WIN_DeselectAllWindows();
    EXPECT_EQ(WIN_SelectionString(), "");
}

TEST_F(MarksTest, AMouseDragInTheWindowSelectsCells) {
    const int cw = w->cellWidth, ch = w->cellHeight;
    auto mouse = [&](int kind, int column, int line) { WIN_HandleMouseEvent(w->slotId, kind, column * cw, line * ch); };
    mouse(2, 1, 1);
    mouse(8, 2, 1);     // not yet more than two columns from the start
    EXPECT_EQ(WIN_SelectionString(), "");
    mouse(8, 5, 1);
    mouse(3, 5, 1);
    EXPECT_EQ(WIN_SelectionString(), "econd");
    Send();
    EXPECT_EQ(SentAttribute(1, 1), 0x20);          // the selection shows through the cursor range
    EXPECT_EQ(SentAttribute(0, 1), 0x21);
}

TEST_F(MarksTest, TooltipRemovalGoesOutBeforeTheNewTooltip) {
    w->selected = 1;
    WIN_SetTooltip(w, "first", 1, 2, 0, 4, 0);
    Send();
    WIN_ClearTooltip();
    WIN_SetTooltip(w, "second", 2, -3, 1, 5, 1);   // partly left of the body
    Send();
    Bytes l;   // everything this update sent, in order
    for (const Bytes& list : Sent()) l.insert(l.end(), list.begin(), list.end());
    const Bytes removal = {DL_TOOLTIP, static_cast<std::uint8_t>(w->slotId), 0, 0, 0, 0, 0, 0};
    const Bytes tooltip = {DL_TOOLTIP, static_cast<std::uint8_t>(w->slotId), 2, 0, 1, 5, 1, 's'};
    auto at = [&](const Bytes& part) {
        return std::search(l.begin(), l.end(), part.begin(), part.end()) - l.begin();
    };
    const auto r = at(removal), t = at(tooltip);
    EXPECT_LT(r, static_cast<long>(l.size()));
    EXPECT_LT(t, static_cast<long>(l.size()));
    EXPECT_LT(r, t);
}

}  // namespace
