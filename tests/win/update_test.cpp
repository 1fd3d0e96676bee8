#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "win/display/graphic.h"
#include "win/display/protocol.h"
#include "win/display/startup.h"
#include "win/mouse_event.h"
#include "win/msgline.h"
#include "win/winmgr.h"
#include "win_support.h"

namespace {

using namespace winsupport;

// A shown GUI window of 10 x 3 body cells (one header line in the buffer, not shown in GUI mode),
// already sent once in full.
class ScreenUpdateTest : public ::testing::Test {
protected:
    WindowRecord* w = nullptr;
    void SetUp() override {
        FreshDisplay();
        w = WIN_CreateWindow(0, 0, 1, 0, 0, 0);
        w->contentWidth = 10;
        w->contentHeight = 3;
        WIN_ShowNewWindow();
        Print(0, 0, "abcdefghij");
        Update();
        Sent().clear();
    }
    void Print(int column, int line, const char* text) {
        WIN_SetCurrentWindow(w);
        WIN_SelectOutputArea(3);
        WIN_SetAttribute(0);
        WIN_SetPosition(column, line);
        WIN_PutString(text);
        w->changeFlags |= WIN_CH_STATE1;   // what the redraw pass marks
    }
    void Update() { WIN_UpdateGuiScreen(); }
    // The window-contents part of the one list sent: what follows {0, 35}, without the final 13.
    Bytes Ops() {
        EXPECT_EQ(Sent().size(), 1u);
        if (Sent().empty()) return {};
        const Bytes& l = Sent()[0];
        if (l.size() < 4) return {};
        return Bytes(l.begin() + 4, l.end() - (l.size() > 4 ? 1 : 0));
    }
};

TEST_F(ScreenUpdateTest, FirstUpdateSendsTheWholeVisibleWindow) {
    FreshDisplay();
    WindowRecord* v = WIN_CreateWindow(0, 0, 1, 0, 0, 0);
    v->contentWidth = 4;
    v->contentHeight = 2;
    WIN_ShowNewWindow();
    Sent().clear();
    v->changeFlags |= WIN_CH_STATE1;
    WIN_UpdateGuiScreen();
    ASSERT_EQ(Sent().size(), 1u);
    // title state, both scroll bars off (nothing set them yet), then both lines of blanks as runs,
    // each line with its position code
    EXPECT_EQ(Sent()[0], WithLength(L({0, 35, 44, 0, 0, 33, 0, 65, 33, 0, 66, 31, 0, 2, 0, 0, 1, 0, 3, 4, ' ',
                                       2, 0, 1, 3, 4, ' ', 4, 13})));
}

// The title state (opcode 44) carries freeze 1, being edited 2, trans 8 and the title brackets 16,
// and is sent only when it changed.
TEST_F(ScreenUpdateTest, TitleStateBits) {
    struct Case {
        void (*set)(WindowRecord*);
        int bits;
    };
    const Case cases[] = {
        {[](WindowRecord* v) { v->freeze = 1; }, 1},
        {[](WindowRecord* v) { v->activity = 2; }, 2},
        {[](WindowRecord* v) { v->trans = 1; }, 8},
        {[](WindowRecord* v) {
             WIN_SetCurrentWindow(v);
             WIN_SetTitleBrackets();
         },
         16},
    };
    for (const Case& c : cases) {
        SetUp();
        c.set(w);
        w->changeFlags |= WIN_CH_STATE1;
        Update();
        const Bytes ops = Ops();
        ASSERT_GE(ops.size(), 3u);
        EXPECT_EQ(ops[0], 44);
        EXPECT_EQ(ops[2], c.bits);
        Sent().clear();
        w->changeFlags |= WIN_CH_STATE1;
        Update();
        EXPECT_NE(Ops().empty() ? 0 : Ops()[0], 44);
    }
}

TEST_F(ScreenUpdateTest, GapsUpToThreeColumnsAreBridged) {
    Print(2, 0, "X");
    Print(5, 0, "Y");   // two unchanged cells between: re-sent instead of a position code
    Update();
    EXPECT_EQ(Ops(), L({31, 0, 2, 2, 0, 1, 0, 'X', 'd', 'e', 'Y', 4}));
}

TEST_F(ScreenUpdateTest, FourColumnsApartTakesAPositionCode) {
    Print(2, 0, "X");
    Print(6, 0, "Y");
    Update();
    EXPECT_EQ(Ops(), L({31, 0, 2, 2, 0, 1, 0, 'X', 2, 6, 0, 'Y', 4}));
}

TEST_F(ScreenUpdateTest, NoBridgeAcrossLinesOrAnotherAttribute) {
    Print(9, 0, "X");
    Print(0, 1, "Y");   // the next line: a position code although only one column away
    Update();
    EXPECT_EQ(Ops(), L({31, 0, 2, 9, 0, 1, 0, 'X', 2, 0, 1, 'Y', 4}));
    Sent().clear();
    WIN_SetCurrentWindow(w);
    WIN_SelectOutputArea(3);
    WIN_SetAttribute(0x6800);
    WIN_SetPosition(3, 2);
    WIN_PutChar('Z');            // an unchanged cell of attribute 0 at column 4 would need bridging
    WIN_SetAttribute(0);
    WIN_SetPosition(5, 2);
    WIN_PutChar('Q');
    w->changeFlags |= WIN_CH_STATE1;
    Update();
    EXPECT_EQ(Ops(), L({31, 0, 2, 3, 2, 1, 0x68, 'Z', 2, 5, 2, 1, 0, 'Q', 4}));
}

TEST_F(ScreenUpdateTest, UnchangedWindowSendsNothing) {
    w->changeFlags |= WIN_CH_STATE1;   // marked for an update, but no cell differs
    Update();
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_EQ(Sent()[0], L({2, 0, 0, 35}));
}

TEST_F(ScreenUpdateTest, HiddenAndUnmarkedWindowsAreSkipped) {
    Print(0, 0, "Q");
    w->changeFlags &= ~0x31800u;
    Update();
    EXPECT_EQ(Sent()[0], L({2, 0, 0, 35}));
    Print(0, 0, "R");
    WIN_HideWindow(w);
    Sent().clear();
    Update();
    EXPECT_EQ(Sent()[0], L({2, 0, 0, 35}));
}

// A window the user minimised and restored (or maximised) in the Qt frame is updated again, and its
// state change is not answered with a raise: in an MDI frame with a maximised window that raise
// moved the maximised state on, which came back as the next event, for ever.
TEST_F(ScreenUpdateTest, AWindowMinimisedAndRestoredByTheUserIsUpdatedAgain) {
    auto raised = [&] {
        for (const Bytes& l : Sent())
            for (std::size_t i = 0; i + 1 < l.size(); ++i)
                if (l[i] == DL_WINDOW_STATE && l[i + 1] == w->slotId) return true;
        return false;
    };
    WIN_HandleMouseEvent(w->slotId, 9, 0, 0);
    Print(0, 0, "Q");
    Update();
    for (const int kind : {11, 10, 11}) {
        Sent().clear();
        WIN_HandleMouseEvent(w->slotId, kind, 0, 0);
        EXPECT_FALSE(raised()) << "kind " << kind;
        Print(0, 0, kind == 10 ? "M" : "R");
        Update();
        ASSERT_FALSE(Sent().empty());
        const Bytes& l = Sent().back();
        EXPECT_NE(std::find(l.begin(), l.end(), static_cast<std::uint8_t>(kind == 10 ? 'M' : 'R')), l.end()) << "kind " << kind;
    }
}

TEST_F(ScreenUpdateTest, OverflowContinuesTheWindowInTheNextList) {
    // Fill the list so that the first changed line still fits and the second does not.
    Print(0, 1, "0123456789");
    Print(0, 2, "9876543210");
    WIN_BeginDisplayList();
    const std::size_t filler = WIN_BLOCK_SIZE - WIN_LIST_HEADROOM - 2 - 2 - 10;
    for (std::size_t i = 0; i < filler; ++i) WIN_ListPut8(DL_HANDSHAKE);
    WIN_SendWindowContents(w);
    WIN_SendUpdate(1);
    ASSERT_EQ(Sent().size(), 2u);
    const Bytes& first = Sent()[0];
    EXPECT_EQ(Bytes(first.end() - 19, first.end()),
              L({31, 0, 2, 0, 1, 1, 0, '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 4, 14}));
    EXPECT_LT(first.size() - 2, WIN_BLOCK_SIZE);
    const Bytes& second = Sent()[1];
    EXPECT_EQ(Bytes(second.begin() + 2, second.begin() + 6), L({0, 35, 31, 0}));
    // The continuation repeats position and attribute: the stream state began afresh.
    EXPECT_EQ(Bytes(second.begin() + 6, second.end()),
              L({2, 0, 2, 1, 0, '9', '8', '7', '6', '5', '4', '3', '2', '1', '0', 4, 13}));
}

TEST_F(ScreenUpdateTest, MessageLineIsSentOnlyWhenItChanges) {
    const ScreenCell cells[3] = {0x8000 | 'o', 0x8000 | 'k', 0x8000 | '!'};
    WIN_BeginDisplayList();
    WIN_SendMessageLine(cells, 3);
    WIN_SendMessageLine(cells, 3);
    WIN_SendUpdate(1);
    EXPECT_EQ(Sent()[0], WithLength(L({0, 35, 37, 0, 1, 0x80, 'o', 'k', '!', 4, 13})));
}

// The frame's parts of an update: a new message, a mode's information text and a progress
// indicator each go out once, and an update after them sends none of them again.
TEST_F(ScreenUpdateTest, FramePartsGoOutOnceWhenTheyChange) {
    auto has = [](const Bytes& list, const Bytes& part) {
        return std::search(list.begin(), list.end(), part.begin(), part.end()) != list.end();
    };
    WIN_ShowMessageText("ok!");
    WIN_Screen().progress = 40;
    Update();
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_TRUE(has(Sent()[0], L({37, 0, 1, 0x80, 'o', 'k', '!', 4})));
    EXPECT_TRUE(has(Sent()[0], L({61, 255, 0})));
    EXPECT_EQ(WIN_Screen().progress, -1);

    WIN_SetCurrentWindow(w);
    WIN_EnterWindowMode(0, WIN_MODE_MOVE);
    Sent().clear();
    Update();
    ASSERT_EQ(Sent().size(), 1u);
    const std::string info = WIN_InfoLineText();
    ASSERT_FALSE(info.empty());
    Bytes part0{21, 0, 0};
    part0.insert(part0.end(), info.begin(), info.end());
    part0.push_back(0);
    EXPECT_TRUE(has(Sent()[0], part0));

    Sent().clear();
    Update();
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_FALSE(has(Sent()[0], L({37, 0})));
    EXPECT_FALSE(has(Sent()[0], L({61, 255})));
    EXPECT_FALSE(has(Sent()[0], part0));
    WIN_LeaveWindowMode();
}

TEST_F(ScreenUpdateTest, SoftkeysAreSentWhenALabelOrFlagChanges) {
    LocalMenuEntry keys[2] = {{1, "A", nullptr, "[:dump]Dump", 0, nullptr, nullptr},
                              {0x41, "B", nullptr, "Break", 0, nullptr, nullptr}};
    WinSoftkeyCopy copy[2];
    WIN_BeginDisplayList();
    EXPECT_TRUE(WIN_SendSoftkeyLabels(w, keys, copy, 2));
    EXPECT_FALSE(WIN_SendSoftkeyLabels(w, keys, copy, 2));
    keys[1].flags = 0x81;
    EXPECT_TRUE(WIN_SendSoftkeyLabels(nullptr, keys, copy, 2));
    WIN_SendUpdate(1);
    EXPECT_EQ(Sent()[0], WithLength(L({0, 35, 45, 0, 1, 'D', 'u', 'm', 'p', 0, 1, 'B', 'r', 'e', 'a', 'k', 0, 0,
                                       32, 1, 'D', 'u', 'm', 'p', 0, 0x81, 'B', 'r', 'e', 'a', 'k', 0, 0, 13})));
}

TEST_F(ScreenUpdateTest, ChangedLeadByteResendsTheWholeLine) {
    WinDisplayInfo d = WIN_DisplayInfo();
    d.leadBytes[0x81] = 1;
    WIN_SetDisplayInfo(d);
    Print(3, 0, "\x81");
    Update();
    EXPECT_EQ(Ops(), L({31, 0, 2, 0, 0, 1, 0, 'a', 'b', 'c', 0x81, 'e', 'f', 'g', 'h', 'i', 'j', 4}));
    Sent().clear();
    Print(4, 0, "E");   // a changed trail byte alone is sent like any other cell
    Update();
    EXPECT_EQ(Ops(), L({31, 0, 2, 4, 0, 1, 0, 'E', 4}));
}

TEST(GraphicCells, TwelveByteEncoder) {
    struct Case { const char* what; int version, rowOption; std::vector<int> nonzero; Bytes out; };
    // nonzero: pairs of (index, value)
    const Case cases[] = {
        {"g0 and g8 on version 49", 49, 1, {0, 0x11, 8, 0x22}, L({0x21, 0x11, 0x22})},
        {"one-byte form of a lone g7", 66, 0, {7, 0x41}, L({0x41})},
        {"one-byte form of the low bits", 66, 0, {0, 3, 2, 1, 6, 0x10}, L({0x85})},
        {"plain header", 48, 1, {1, 5, 5, 7, 8, 0x30}, L({8 | 2 | 0x20, 5, 7 | 0x30})},
        {"second header", 52, 1, {9, 1, 10, 2, 4, 3}, L({0x40 | 0x10, 1, 8 | 4 | 0x10, 2, 3})},
        {"g10 left out below 52", 51, 1, {10, 2}, L({0x10, 8})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WinDisplayInfo d;
        d.version = c.version;
        d.graphicRowOption = c.rowOption;
        WIN_SetDisplayInfo(d);
        std::uint8_t g[12] = {};
        for (std::size_t i = 0; i + 1 < c.nonzero.size(); i += 2) g[c.nonzero[i]] = static_cast<std::uint8_t>(c.nonzero[i + 1]);
        std::uint8_t out[16];
        const std::size_t n = WIN_EncodeGraphicCell12(g, out);
        EXPECT_EQ(Bytes(out, out + n), c.out);
    }
    WIN_ResetDisplayInfo();
}

// What the encoder writes the displays read back plane by plane, to the cell's last byte.
TEST(GraphicCells, TwelveByteCellsReadBackAsTheirPlanes) {
    struct Case { const char* what; int version; std::vector<int> nonzero; };
    const Case cases[] = {
        {"plain header, every plane it carries", 48, {0, 1, 1, 2, 2, 3, 4, 4, 5, 5, 6, 6, 7, 'x'}},
        {"the lower planes alone", 66, {1, 0x40}},
        {"planes 8, 9 and 11 in the header, 10 and 4-7 behind the second", 66, {0, 9, 8, 1, 9, 2, 10, 3, 11, 4, 5, 5, 7, 'y'}},
        {"a character behind the planes of the higher header alone", 66, {11, 0x80, 7, 'z'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WinDisplayInfo d;
        d.version = c.version;
        d.graphicRowOption = 1;
        WIN_SetDisplayInfo(d);
        std::uint8_t g[12] = {};
        for (std::size_t i = 0; i + 1 < c.nonzero.size(); i += 2) g[c.nonzero[i]] = static_cast<std::uint8_t>(c.nonzero[i + 1]);
        std::uint8_t out[16];
        const std::size_t n = WIN_EncodeGraphicCell12(g, out);
        DlReader r(out + 1, n - 1);
        DlLineCell cell;
        DL_ReadLineCell(r, out[0], cell);
        EXPECT_FALSE(r.bad);
        EXPECT_EQ(r.at, n - 1);
        for (int plane = 0; plane < 12; ++plane) {
            EXPECT_EQ(cell.planes[plane], g[plane]) << "plane " << plane;
            EXPECT_EQ((cell.sent >> plane) & 1, g[plane] ? 1 : 0) << "plane " << plane;
        }
    }
    WIN_ResetDisplayInfo();
}

TEST(GraphicCells, RunsOfGraphicCellsGoThroughTheWindowProcedures) {
    FreshDisplay();
    WindowRecord* w = WIN_CreateWindow(WIN_CF_GRAPHIC12, 0, 1, 0, 0, 0);
    w->contentWidth = 6;
    w->contentHeight = 1;
    WIN_InstallGraphicProcs12(w);
    WIN_ShowNewWindow();
    // Body line 0: four graphic cells with the same 12 bytes, then text.
    ScreenCell* body = w->bodyOrigin;
    for (int c = 0; c < 4; ++c) {
        body[c] = 0xF000u | static_cast<ScreenCell>(w->slotId);
        w->graphicBuffer[static_cast<std::size_t>(c) * 12] = 0x11;
    }
    body[4] = 'x';
    w->changeFlags |= WIN_CH_STATE1;
    Sent().clear();
    WIN_UpdateGuiScreen();
    ASSERT_EQ(Sent().size(), 1u);
    const Bytes& l = Sent()[0];
    // title state, then the graphic run as one repeat code, then the text cell
    EXPECT_EQ(Bytes(l.begin() + 4, l.begin() + 23),
              L({44, 0, 0, 33, 0, 65, 33, 0, 66, 31, 0, 2, 0, 0, 1, 0xF0, 3, 4, 9}));
    EXPECT_EQ(Bytes(l.begin() + 23, l.begin() + 27), L({0x11, 1, 0, 'x'}));

    // Only the graphic data of cell 2 changes; its cell value is toggled in bit 7 to say so.
    Sent().clear();
    w->graphicBuffer[2 * 12 + 1] = 0x05;
    for (int c = 0; c < 4; ++c) body[c] ^= 0x80;
    w->changeFlags |= WIN_CH_STATE1;
    WIN_UpdateGuiScreen();
    const Bytes& m = Sent()[0];
    // The run's position code stays; the changed stretch inside it gets its own.
    EXPECT_EQ(Bytes(m.begin() + 4, m.end()), L({31, 0, 2, 0, 0, 2, 2, 0, 1, 0xF0, 8 | 1 | 2, 0x11, 0x05, 4, 13}));
}

TEST_F(ScreenUpdateTest, StatusLineSendsLayoutPartZeroAndChangedSegments) {
    const std::uint8_t widths[] = {3, 2, 0};
    const std::uint8_t attributes[] = {0x10, 0x20};
    WIN_BeginDisplayList();
    WIN_WriteStatusLine("info", widths, attributes, "abcde");
    WIN_WriteStatusLine("info", widths, attributes, "abcXY");   // only the second segment changed
    WIN_SendUpdate(1);
    EXPECT_EQ(Sent()[0], WithLength(L({0, 35, 21, 255, 0, 255, 3, 2, 0, 21, 0, 0, 'i', 'n', 'f', 'o', 0,
                                       21, 1, 0x10, 'a', 'b', 'c', 0, 21, 2, 0x20, 'd', 'e', 0,
                                       21, 2, 0x20, 'X', 'Y', 0, 13})));
}

TEST_F(ScreenUpdateTest, ScrollBarsAreSentWhenTheirValuesOrTheZoomStepChange) {
    w->scrollBar[1][0] = 100;   // vertical: range 100, position 10, 20 visible
    w->scrollBar[1][1] = 10;
    w->scrollBar[1][2] = 20;
    w->scrollBar[0][0] = 5;     // horizontal: range smaller than position + visible: disabled
    w->scrollBar[0][1] = 0;
    w->scrollBar[0][2] = 10;
    w->changeFlags |= WIN_CH_STATE1;
    Update();
    EXPECT_EQ(Ops(), L({33, 0, 129, 33, 0, 2, 100, 0, 10, 0, 20, 0}));
    Sent().clear();
    w->changeFlags |= WIN_CH_STATE1;
    Update();   // nothing changed
    EXPECT_EQ(Sent()[0], L({2, 0, 0, 35}));
    Sent().clear();
    w->zoomStep = 2;
    w->scrollEcho = true;   // the display moved a bar itself: nothing is sent this time
    w->changeFlags |= WIN_CH_STATE1;
    Update();
    EXPECT_EQ(Sent()[0], L({2, 0, 0, 35}));
    Sent().clear();
    w->changeFlags |= WIN_CH_STATE1;
    Update();   // a new zoom step resends both directions, with the step in front
    EXPECT_EQ(Ops(), L({33, 0, 34, 129, 33, 0, 34, 2, 100, 0, 10, 0, 20, 0}));
}

}  // namespace
