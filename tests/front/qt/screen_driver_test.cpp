/*
 * Sends hand-built display lists to the Qt front end and checks the windows, key labels, status
 * text, box texts and posted events they produce. Run puts a 16-bit length before the opcodes and
 * returns the reply cut to its own count. Tests that look at widgets call Frame before such lists.
 * The front end keeps its state from one list to the next, so several tests send a sequence and
 * compare after each step, while the fixture resets that state around each test.
 */
#include <QFontMetrics>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStatusBar>

#include "front/qt/cmdline.h"
#include "front/qt/desktop.h"
#include "qt_fixture.h"

using qttest::QtFront;
using qttest::Text;

namespace {

// A child-window description: slot, show state, icon, the fixed block (width and height in
// cells), title, entry count.
std::vector<std::uint8_t> CreateChild(int slot, int columns, int lines, const std::string& title) {
    std::vector<std::uint8_t> ops;
    ops.reserve(64);
    for (int b : {static_cast<int>(DL_CREATE_CHILD), slot, 0, 0}) ops.push_back(static_cast<std::uint8_t>(b));
    // Each operand is one byte, so columns and lines must stay within 255; the rest of the block
    // is zero.
    for (int i = 0; i < DL_CHILD_BLOCK; ++i)
        ops.push_back(static_cast<std::uint8_t>(i == DL_CHILD_WIDTH ? columns : i == DL_CHILD_HEIGHT ? lines : 0));
    ops = Text(ops, title);
    // The entry count is zero, so no entries follow. There is no DL_END either: the length word
    // that Run adds bounds the list.
    ops.push_back(0);
    return ops;
}

}  // namespace

TEST_F(QtFront, EmptyListAndRequestsWithoutReply) {
    std::vector<std::uint8_t> request{0, 0};
    // The 0xEE fill makes sure that a zero count was written by the call and not left over.
    std::vector<std::uint8_t> reply(8, 0xEE);
    qtfe::GUI_RunDisplayList(request.data(), reply.data());
    EXPECT_EQ(HOST_GetU16(reply.data()), 0);
    EXPECT_TRUE(qtfe::GUI_ListComplete());

    // Completeness carries over between lists: DL_CONTINUED leaves it false until a later list
    // brings DL_END.
    Run({DL_CONTINUED});
    EXPECT_FALSE(qtfe::GUI_ListComplete());
    Run({DL_END});
    EXPECT_TRUE(qtfe::GUI_ListComplete());

    // Run supplies a reply buffer, so the case without one calls GUI_RunDisplayList directly. The
    // query then shows one box instead of answering.
    const auto list = qttest::List({DL_QUERY});
    qtfe::GUI_RunDisplayList(list.data(), nullptr);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0], "Fatal dispatch error #858");
}

// Opcodes outside the table cannot be skipped: the display ends the process, and with a failure
// code, so that a caller does not take the end for a good one.
TEST_F(QtFront, UnknownOpcodesEndTheProcessAsAFailure) {
    // EXPECT_EXIT runs its block in a child process, so an opcode that ends the process leaves the
    // remaining opcodes testable. The parent sees just the exit code: 2 for the expected end, 99
    // for wrong box texts, 98 if no ProcessExit was thrown.
    for (int op : {4, 6, 9, 16, 23, 29, 70, 254}) {
        EXPECT_EXIT(
            {
                std::vector<std::string> shown;
                qtfe::GUI_SetBoxHook([&shown](const std::string& t, qtfe::BoxKind) {
                    shown.push_back(t);
                    return 1;
                });
                try {
                    // The valid DL_INPUT_MODE in front shows that the unknown opcode is met in
                    // mid-list, not just as the first byte.
                    Run({DL_INPUT_MODE, 0, static_cast<std::uint8_t>(op), DL_END});
                } catch (const ProcessExit& e) {
                    const bool texts = shown.size() == 1 && shown[0] == "Software Incompatibility,\nPlease reset ICE and try again.";
                    // _Exit skips destructors and exit handlers, so the child does not tear down
                    // Qt or the test framework.
                    std::_Exit(texts ? e.code : 99);
                }
                std::_Exit(98);
            },
            ::testing::ExitedWithCode(2), "")
            << op;
    }
}

// Every continuing opcode is read to its exact end: the caption behind them is applied.
TEST_F(QtFront, ContinuingOpcodesAreReadToTheirEnd) {
    qtfe::FrameWindow* f = Frame();
    std::vector<std::uint8_t> ops{
        DL_SCROLL_BAR, 1, DL_SCROLL_ZOOM | DL_SCROLL_VERTICAL, 2, 10, 0, 3, 0, 5, 0,   // flags bit 5: second flags
        DL_SCROLL_BAR, 1, DL_SCROLL_DISABLED,                                           // no values
        DL_FIXED_PARTS, 1, DL_FIXED_COLUMNS | DL_FIXED_HEADER_LINES, 4, 2,
        DL_LOCAL_MENU, 1, DL_MENU_BUTTON, 0, 0, 'A', 0, DL_ENTRIES_END,
        DL_WINDOW_SOFTKEYS, 1, 3, 'k', 0, 0,
        DL_FORM_CONTROLS, 1, 1, 10, 2, 0, 0, 'o', 'k', 0, DL_CONTROLS_END,
        DL_FORM_UPDATE, 1, 6, 0, 0, 1, 'x', 0, DL_CONTROLS_END,
        DL_COLUMN_STOPS, 1, 8, 16, DL_STOPS_END,
    };
    // The palette operands are 3 bytes for each of DL_PALETTE_ENTRIES entries. If the reader
    // stopped short, the left-over 7s would be taken as opcodes and the caption would be missed.
    ops.push_back(DL_PALETTE);
    ops.push_back(1);
    ops.insert(ops.end(), 3 * DL_PALETTE_ENTRIES, 7);
    const std::vector<std::uint8_t> tooltip{DL_TOOLTIP, 1, 0, 3, 1, 0, 0, 't', 'i', 'p', 0};
    ops.insert(ops.end(), tooltip.begin(), tooltip.end());
    // The opcode is put in front of the text so that Text adds the closing zero after both.
    ops = Text(ops, std::string(1, static_cast<char>(DL_CAPTION)) + "after");
    ops.push_back(DL_END);
    EXPECT_EQ(HOST_GetU16(Run(ops).data()), 0);
    EXPECT_EQ(f->windowTitle(), "after");
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(QtFront, SoftKeysAreAppliedUpToFifty) {
    qtfe::FrameWindow* f = Frame();
    std::vector<std::uint8_t> ops{DL_MAIN_SOFTKEYS};
    for (int i = 0; i < 60; ++i) {
        ops.push_back(1);   // style
        ops = Text(ops, (i == 0 ? "A&B" : "k") + std::to_string(i));
    }
    // A zero where the next style byte would stand ends the key list.
    ops.push_back(0);
    ops = Text(ops, std::string(1, static_cast<char>(DL_CAPTION)) + "end");
    ops.push_back(DL_END);
    Run(ops);
    EXPECT_EQ(f->SoftKeysShown(), qtfe::GUI_SoftKeysThatFit(f->Command()->width()));   // as many as fit
    // Qt takes a single & in a button text as a shortcut mark, so the label "A&B0" has to be
    // stored with it doubled.
    EXPECT_EQ(f->Command()->keys[0]->text(), "A&&B0");
    EXPECT_EQ(f->Command()->keys[49]->text(), "k49");
    EXPECT_EQ(f->windowTitle(), "end");   // the ten keys beyond were read, not run

    Run({DL_MAIN_SOFTKEYS, 0, DL_END});   // an empty list changes no button
    EXPECT_EQ(f->Command()->keys[49]->text(), "k49");
}

// The general device's soft-key labels fit their keys: a label wider than its key in the control
// font is shown smaller, not cut at both ends.
TEST_F(QtFront, SoftKeyLabelsFitTheirKeys) {
    qtfe::FrameWindow* f = Frame();
    const char* const labels[] = {"devices", "commands", "BITMAPED", "velquist", "HISTory"};
    std::vector<std::uint8_t> ops{DL_MAIN_SOFTKEYS};
    for (const char* label : labels) {
        ops.push_back(1);
        ops = Text(ops, label);
    }
    ops.push_back(0);
    ops.push_back(DL_END);
    Run(ops);
    for (std::size_t i = 0; i < std::size(labels); ++i) {
        const QPushButton* b = f->Command()->keys[i];
        EXPECT_EQ(b->text(), labels[i]);
        // The width is measured in the button's own font, since that may have been made smaller,
        // and 8 pixels are left for the edges. The text check before it rules out a shortened
        // label.
        EXPECT_LE(QFontMetrics(b->font()).horizontalAdvance(b->text()), b->width() - 8) << labels[i];
    }
}

TEST_F(QtFront, BusyTwiceHidesTheCaretOnce) {
    Frame();
    Run({DL_INPUT_MODE, DL_INPUT_BUSY, DL_END});
    Run({DL_INPUT_MODE, DL_INPUT_BUSY, DL_END});
    // The count rises on the change from ready to busy, so the second busy list adds nothing.
    // After the ready list below, a new busy makes it 2.
    EXPECT_EQ(qtfe::GUI_CaretHides(), 1);
    EXPECT_TRUE(qtfe::GUI_BusyShown());
    Run({DL_INPUT_MODE, 0, DL_END});
    EXPECT_FALSE(qtfe::GUI_BusyShown());
    Run({DL_INPUT_MODE, DL_INPUT_BUSY, DL_END});
    EXPECT_EQ(qtfe::GUI_CaretHides(), 2);
}

TEST_F(QtFront, BackgroundCellSizeByClientArea) {
    // Either side being too short is enough: 599 fails the width limit, 399 the height limit, and
    // exactly 600 by 400 keeps the large cells.
    EXPECT_TRUE(qtfe::GUI_UseSmallCells(599, 400));
    EXPECT_FALSE(qtfe::GUI_UseSmallCells(600, 400));
    EXPECT_TRUE(qtfe::GUI_UseSmallCells(600, 399));
}

TEST_F(QtFront, FrameGeometryShortAndLongForm) {
    qtfe::FrameWindow* f = Frame();
    const QPoint at = f->geometry().topLeft();
    Run({DL_FRAME_SIZE, 80, 25, DL_END});   // length 4: no position operands
    // Sizes are given in cells of 8 by 16 pixels: 80 columns make 640 and 25 lines make 400.
    EXPECT_EQ(f->MdiArea()->viewport()->width(), 80 * 8);
    EXPECT_EQ(f->MdiArea()->viewport()->height(), 25 * 16);
    EXPECT_EQ(f->geometry().topLeft(), at);

    // In a longer list the position and show state follow; 255 and 0xFFFF keep.
    Run({DL_FRAME_SIZE, 255, 30, 0xFF, 0xFF, 40, 0, 0, DL_END});
    // 255 keeps the 640 pixels set before, while 30 lines give 480. The words are low byte first:
    // 0xFF, 0xFF keeps the left edge and 40, 0 moves the top to 40.
    EXPECT_EQ(f->MdiArea()->viewport()->width(), 80 * 8);
    EXPECT_EQ(f->MdiArea()->viewport()->height(), 30 * 16);
    EXPECT_EQ(f->geometry().left(), at.x());
    EXPECT_EQ(f->geometry().top(), 40);
}

TEST_F(QtFront, ChildWindowStandInShowsTitleAndCells) {
    qtfe::FrameWindow* f = Frame();
    Run(CreateChild(3, 20, 4, "B::AREA"));
    ASSERT_NE(f->CellWindow(3), nullptr);
    EXPECT_EQ(f->CellWindow(3)->windowTitle(), "B::AREA");
    // DL_END_PAINT ends only the window's contents; the title opcodes after it still belong to the
    // same list.
    Run({DL_CONTENTS, 3, DL_POSITION, 1, 2, 'h', 'i', DL_END_PAINT, DL_TITLE_STATE, 3, DL_TITLE_TEXT, 'T', 0, DL_END});
    // The low byte of a cell is its character; the attribute lies above it and is masked off.
    EXPECT_EQ(f->Cell(3)->Grid().At(1, 2) & 0xFF, static_cast<std::uint32_t>('h'));
    EXPECT_EQ(f->CellWindow(3)->windowTitle(), "T");
    Run({DL_CLOSE_CHILD, 3});
    EXPECT_EQ(f->CellWindow(3), nullptr);
}

TEST_F(QtFront, MwiWindowsAreTopLevel) {
    Config("MWI");
    qtfe::FrameWindow* f = Frame();
    EXPECT_FALSE(f->Mdi());
    Run(CreateChild(7, 10, 3, "B::HISTory"));
    ASSERT_NE(f->CellWindow(7), nullptr);
    EXPECT_TRUE(f->CellWindow(7)->isWindow());
    EXPECT_TRUE(f->MdiArea()->subWindowList().isEmpty());
    // Placements list the top-level windows; the frame rectangle follows in MWI mode.
    qttest::Posted().clear();
    Run({DL_QUERY_PLACEMENTS});
    ASSERT_EQ(qttest::Posted().size(), 2u);
    // One window is open, so the event holds 4 leading bytes and a single 16-byte entry, whose
    // first byte is slot 7.
    EXPECT_EQ(qttest::Posted()[0].size(), 4u + 16u);
    EXPECT_EQ(qttest::Posted()[0][4], 7);
    EXPECT_EQ(HOST_GetU16(qttest::Posted()[1].data()), 0x621a);
}

TEST_F(QtFront, KeyMouseAndSoundDrivers) {
    struct Case {
        void (*driver)(std::uint8_t*, std::uint8_t*, std::uint32_t*);
        int request, count;
        const char* name;
    };
    const Case cases[] = {
        {qtfe::GUI_KeyDriver, DRV_QUERY, 120, "WINDOWS KEYB"}, {qtfe::GUI_KeyDriver, DRV_SHUTDOWN, 0, nullptr},
        {qtfe::GUI_KeyDriver, 255, 0, nullptr},                 {qtfe::GUI_MouseDriver, DRV_QUERY, 0, nullptr},
        {qtfe::GUI_SoundDriver, DRV_QUERY, 113, "WINDOWS Bell"}, {qtfe::GUI_SoundDriver, 16, 0, nullptr},
    };
    for (const Case& c : cases) {
        std::uint8_t request[4] = {2, 0, static_cast<std::uint8_t>(c.request), 0};
        std::vector<std::uint8_t> reply(200, 0xEE);
        std::uint32_t word = 0;
        c.driver(request, reply.data(), &word);
        ASSERT_EQ(HOST_GetU16(reply.data()), c.count) << c.request;
        if (!c.name) continue;
        // The reply starts with a two-byte count, so index 5 is payload byte 3, where the
        // 12-character name begins.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(reply.data() + 5), 12), c.name);
        EXPECT_EQ(reply[2 + 97], 1);
        EXPECT_EQ(reply[2 + 104], 0);
    }
    std::uint8_t query[4] = {2, 0, DRV_QUERY, 0};
    std::vector<std::uint8_t> reply(200, 0xEE);
    std::uint32_t word = 0;
    qtfe::GUI_SoundDriver(query, reply.data(), &word);
    EXPECT_EQ(reply[2], 0x20);
    EXPECT_EQ(reply[4], 0x11);
    EXPECT_EQ(reply[2 + 88], 3);
}

// The list length word that DL_SET_LENGTH leaves decides the form of the frame geometry.
TEST_F(QtFront, ListLengthWordSelectsTheFrameGeometryForm) {
    qtfe::FrameWindow* f = Frame();
    const QPoint at = f->geometry().topLeft();
    // The list is nine bytes long, which by itself would select the long form. The operands 4, 0
    // set the length word to 4, so the short form is used: 70 columns make 560 pixels and the
    // position stays.
    Run({DL_SET_LENGTH, 0, 0, 4, 0, DL_FRAME_SIZE, 70, 20, DL_END});
    EXPECT_EQ(f->MdiArea()->viewport()->width(), 70 * 8);
    EXPECT_EQ(f->geometry().topLeft(), at);
}

TEST_F(QtFront, StatusTextRequestsTheStatusEventAtTheNextWait) {
    Frame();
    HOST_SetLinkErrorFlag(false);
    Run({DL_STATUS_TEXT, 'o', 'k', 0});
    EXPECT_EQ(qtfe::GUI_StatusFieldText(0), "ok");
    EXPECT_EQ(qtfe::GUI_StatusFieldStyle(0), 1);
    // The text is applied at once, but its event is held back until the next wait.
    EXPECT_TRUE(qttest::Posted().empty());
    qtfe::GUI_RunPendingModal();
    ASSERT_EQ(qttest::Posted().size(), 1u);
    EXPECT_EQ(HOST_GetU16(qttest::Posted()[0].data()), 0x6217);
    // The first wait used up the request, so a second one posts nothing more.
    qtfe::GUI_RunPendingModal();
    EXPECT_EQ(qttest::Posted().size(), 1u);
}
