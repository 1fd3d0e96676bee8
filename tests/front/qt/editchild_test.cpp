// Edit children: texts sent in pieces, the caret and line operations, the current line reported
// to the core, the whole text sent back in chunks, the soft-button bar, and the editor of the
// window system running in one.
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>

#include "posted_events.h"
#include "front/qt/desktop.h"
#include "front/qt/slots.h"
#include "gui_fixture.h"

using qttest::QtFront;

namespace {

// Builds the request for an edit child. The block starts zeroed, and only the flags (low byte
// first), width and height are filled in. Columns and lines go in as single bytes, so they must
// stay below 256.
std::vector<std::uint8_t> CreateEditChild(int slot, int flags, int columns = 40, int lines = 10) {
    std::vector<std::uint8_t> ops = qt25::Ops({DL_CREATE_CHILD, static_cast<std::uint8_t>(slot), 0, 0});
    std::vector<std::uint8_t> block(DL_CHILD_BLOCK, 0);
    block[DL_CHILD_FLAGS] = static_cast<std::uint8_t>(flags & 0xFF);
    block[DL_CHILD_FLAGS + 1] = static_cast<std::uint8_t>(flags >> 8);
    block[DL_CHILD_WIDTH] = static_cast<std::uint8_t>(columns);
    block[DL_CHILD_HEIGHT] = static_cast<std::uint8_t>(lines);
    qt25::Append(ops, block);
    qt25::Add(ops, "edit");
    ops.push_back(0);
    return ops;
}

// The kind is a set of bits, so one piece can be both first and last. The total and line count are
// written only with DL_EDITOR_FIRST, as four bytes each, low byte first: 12 becomes 12, 0, 0, 0.
// For other kinds the two arguments are ignored.
std::vector<std::uint8_t> Piece(int slot, int kind, const std::string& text, std::uint32_t total = 0, std::uint32_t lines = 0) {
    std::vector<std::uint8_t> ops = qt25::Ops({DL_EDITOR, static_cast<std::uint8_t>(slot), static_cast<std::uint8_t>(kind)});
    if (kind & DL_EDITOR_FIRST)
        for (std::uint32_t v : {total, lines})
            for (int i = 0; i < 4; ++i) ops.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    qt25::Add(ops, text);
    return ops;
}

std::vector<std::uint8_t> GoTo(int slot, int line, int column) {
    std::vector<std::uint8_t> ops = qt25::Ops({DL_EDITOR, static_cast<std::uint8_t>(slot), DL_EDITOR_GOTO});
    qt25::Add16(ops, line);
    qt25::Add16(ops, column);
    return ops;
}

// One posted 0x6211 event, decoded. The id tells its cause: 0x8000 for the current line, 0x8001
// for Enter, and 0x8100 plus an index for a soft button.
struct Line {
    int slot, column, id;
    std::string text;
};
// Word 2 holds the text's length and the text starts at word 5. Reading does not consume the
// events, so a test clears Posted() first when it wants only the later ones.
std::vector<Line> Lines() {
    std::vector<Line> out;
    for (const auto& e : qt25::WithCode(0x6211))
        out.push_back({qt25::Word(e, 1), qt25::Word(e, 3), qt25::Word(e, 4), qt25::TextAt(e, 5, static_cast<std::size_t>(qt25::Word(e, 2)))});
    return out;
}

// Open brings up the frame, creates the child and puts the dispatcher into the waiting state. In
// the default flags, 0x200 is the bit that makes the child report its lines; passing 0x10 leaves
// it out.
struct EditChildTest : QtFront {
    QPlainTextEdit* Open(int slot, int flags = 0x210) {
        Frame();
        Run(CreateEditChild(slot, flags));
        qtfe::GUI_SetDispatchState(qtfe::GUI_STATE_WAITING);
        return qtfe::GUI_EditControl(slot);
    }
};

}  // namespace

TEST_F(EditChildTest, TextInPiecesIsSetOnceAfterTheLast) {
    QPlainTextEdit* e = Open(2);
    ASSERT_TRUE(e);
    Run(Piece(2, DL_EDITOR_FIRST, "one\n", 12, 3));
    Run(Piece(2, DL_EDITOR_CHUNK, "two\n"));
    EXPECT_EQ(e->toPlainText(), "");
    EXPECT_TRUE(Lines().empty()) << qt25::Codes().size();
    Run(Piece(2, DL_EDITOR_CHUNK + DL_EDITOR_LAST, "three"));
    EXPECT_EQ(e->toPlainText(), "one\ntwo\nthree");
    EXPECT_FALSE(e->document()->isModified());
    // The text was set once, and the current line reported once.
    ASSERT_EQ(Lines().size(), 1u);
    EXPECT_EQ(Lines()[0].id, 0x8000);
    // A piece without a first piece is ignored.
    Run(Piece(2, DL_EDITOR_CHUNK + DL_EDITOR_LAST, "stray"));
    EXPECT_EQ(e->toPlainText(), "one\ntwo\nthree");
}

TEST_F(EditChildTest, OnePieceTextAndTheCaretOperations) {
    QPlainTextEdit* e = Open(3);
    Run(Piece(3, DL_EDITOR_FIRST + DL_EDITOR_LAST, "ab\nc", 4, 1));
    EXPECT_EQ(e->toPlainText(), "ab\nc");
    ASSERT_EQ(Lines().size(), 1u);
    qttest::Posted().clear();
    // The opcode counts lines and columns from 1, Qt's blocks and positions from 0, so 2 and 2
    // arrive as 1 and 1.
    Run(GoTo(3, 2, 2));
    EXPECT_EQ(e->textCursor().blockNumber(), 1);
    EXPECT_EQ(e->textCursor().positionInBlock(), 1);
    // Line 0 is the caret's line, column 0 its start.
    Run(GoTo(3, 0, 0));
    EXPECT_EQ(e->textCursor().blockNumber(), 1);
    EXPECT_EQ(e->textCursor().positionInBlock(), 0);
    // The caret stands in the second line, which is therefore the one replaced; "ab" stays.
    Run(Piece(3, DL_EDITOR_REPLACE_LINE, "cc"));
    EXPECT_EQ(e->toPlainText(), "ab\ncc");
    EXPECT_TRUE(Lines().empty());   // the operations' own changes are not reported
    // The replacement is a single undo step, so one undo brings back the old line.
    e->undo();
    EXPECT_EQ(e->toPlainText(), "ab\nc");
}

TEST_F(EditChildTest, CurrentLineOnChangesAndEnterBeforeTheBreak) {
    QPlainTextEdit* e = Open(4);
    Run(Piece(4, DL_EDITOR_FIRST + DL_EDITOR_LAST, "PRINT 1\nx", 9, 1));
    qttest::Posted().clear();
    e->setFocus();
    QTextCursor c = e->textCursor();
    // Position 7 is the end of "PRINT 1", just before its line break.
    c.setPosition(7);
    e->setTextCursor(c);
    // Moving the caret can report a line too; clearing again leaves only what the key press
    // causes.
    qttest::Posted().clear();
    QTest::keyClick(e, Qt::Key_Return);
    const auto lines = Lines();
    ASSERT_FALSE(lines.empty());
    // The Enter report goes out before the break is inserted, so it still carries the whole line
    // and the caret's old column. The change that follows is reported under 0x8000, which is why
    // the last event has that id.
    EXPECT_EQ(lines[0].id, 0x8001);
    EXPECT_EQ(lines[0].text, "PRINT 1");
    EXPECT_EQ(lines[0].column, 7);
    EXPECT_EQ(lines[0].slot, 4);
    EXPECT_EQ(e->toPlainText(), "PRINT 1\n\nx");
    EXPECT_EQ(lines.back().id, 0x8000);
}

TEST_F(EditChildTest, WithoutTheLineFlagNoLinesArePosted) {
    QPlainTextEdit* e = Open(5, 0x10);
    Run(Piece(5, DL_EDITOR_FIRST + DL_EDITOR_LAST, "a\nb", 3, 1));
    e->setFocus();
    QTest::keyClick(e, Qt::Key_Return);
    QTest::keyClicks(e, "zz");
    EXPECT_TRUE(Lines().empty());
}

TEST_F(EditChildTest, WholeTextGoesBackInChunksOnlyWhenModified) {
    QPlainTextEdit* e = Open(6);
    Run(Piece(6, DL_EDITOR_FIRST + DL_EDITOR_LAST, "x", 1, 0));
    qttest::Posted().clear();
    // Unmodified: one event with offset -1 and no text.
    qtfe::GUI_SendEditText(6);
    auto chunks = qt25::WithCode(0x620d);
    ASSERT_EQ(chunks.size(), 1u);
    // The offset is 32 bits in two words, low word first, so -1 reads as 0xFFFF twice.
    EXPECT_EQ(qt25::Word(chunks[0], 2), 0xFFFF);
    EXPECT_EQ(qt25::Word(chunks[0], 3), 0xFFFF);
    EXPECT_EQ(qt25::Word(chunks[0], 4), 0);

    // 5,000 bytes with CR LF line ends: LF only, 4,096 + 904 and the end at 5,000.
    std::string text;
    while (text.size() < 5000) text += "abcdefghi\n";
    // Lines of ten bytes reach 5,000 exactly, so nothing is cut here and the text ends in a line
    // break. The CR LF copy below has 500 characters more, which must not appear in the offsets.
    text.resize(5000);
    std::string withCr;
    for (char ch : text) withCr += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    e->setPlainText(QString::fromLatin1(withCr.c_str()));
    // setPlainText leaves the document unmodified, and then only the event with offset -1 would be
    // sent.
    e->document()->setModified(true);
    qttest::Posted().clear();
    // The request of the core runs at the next wait.
    Run({DL_EDITOR, 6, DL_EDITOR_REQUEST});
    EXPECT_TRUE(qt25::WithCode(0x620d).empty());
    qtfe::GUI_RunPendingModal();
    chunks = qt25::WithCode(0x620d);
    ASSERT_EQ(chunks.size(), 3u);
    std::string back;
    std::vector<int> offsets, lengths;
    for (const auto& c : chunks) {
        offsets.push_back(qt25::Word(c, 2) | (qt25::Word(c, 3) << 16));
        lengths.push_back(qt25::Word(c, 4));
        back += qt25::TextAt(c, 5, static_cast<std::size_t>(qt25::Word(c, 4)));
    }
    // Each offset is the sum of the lengths before it. The closing event has no text, and its
    // offset gives the receiver the total size.
    EXPECT_EQ(offsets, (std::vector<int>{0, 4096, 5000}));
    EXPECT_EQ(lengths, (std::vector<int>{4096, 904, 0}));
    EXPECT_EQ(back, text);
    // Sending resets the mark, so the text now counts as unmodified until the next edit.
    EXPECT_FALSE(e->document()->isModified());
}

TEST_F(EditChildTest, SoftButtonsAndBarTexts) {
    Open(7);
    // In these bytes a 1 stands before each button's text and a 0 ends the list.
    std::vector<std::uint8_t> keys = qt25::Ops({DL_WINDOW_SOFTKEYS, 7, 1});
    qt25::Add(keys, "Save");
    keys.push_back(1);
    qt25::Add(keys, "Quit");
    keys.push_back(0);
    keys.push_back(DL_END);
    Run(keys);
    EXPECT_EQ(qtfe::GUI_SoftButtonMode(7), 1);
    QWidget* child = qtfe::GUI_EditChildWindow(7);
    ASSERT_TRUE(child);
    QList<QPushButton*> shown;
    // isVisibleTo asks whether the button would show along with the child, so the result does not
    // depend on the child being on screen. Hidden spare buttons are skipped.
    for (QPushButton* b : child->findChildren<QPushButton*>())
        if (b->isVisibleTo(child)) shown << b;
    ASSERT_EQ(shown.size(), 2);
    qttest::Posted().clear();
    shown[1]->click();
    ASSERT_FALSE(Lines().empty());
    // Buttons are numbered from 0, so "Quit", the second one, reports 0x8100 + 1.
    EXPECT_EQ(Lines()[0].id, 0x8101);

    Run(Piece(7, DL_EDITOR_MODE2, "compiling"));
    // A bar text switches the bar to mode 3, which hides the buttons that mode 1 had shown.
    EXPECT_EQ(qtfe::GUI_SoftButtonMode(7), 3);
    for (QPushButton* b : child->findChildren<QPushButton*>()) EXPECT_FALSE(b->isVisibleTo(child));
}

TEST_F(EditChildTest, ResizeReportsCellsAndSoftButtonColumns) {
    Open(8);
    QWidget* outer = qtfe::GUI_EditChildWindow(8);
    QWidget* inner = qtfe::GUI_EditControl(8)->parentWidget();
    qttest::Posted().clear();
    // The outer window is wider than the area holding the control. Adding that difference makes
    // the inner width exactly 500.
    outer->resize(500 + outer->width() - inner->width(), 300);
    QApplication::processEvents();
    ASSERT_EQ(inner->width(), 500);
    // 16 pixels are taken off and the rest is divided into columns of 64: 484 / 64 gives 7, the
    // number the size event carries in word 4.
    EXPECT_EQ(qtfe::GUI_SoftButtonColumns(8), (500 - 16) / 64);
    const auto sizes = qt25::WithCode(0x6212);
    // A resize may post more than one size event; the last one holds the final state.
    ASSERT_FALSE(sizes.empty());
    EXPECT_EQ(qt25::Word(sizes.back(), 1), 8);
    EXPECT_EQ(qt25::Word(sizes.back(), 4), 7);
    // Closing the window gives the command line the focus at the next wait.
    Run({DL_CLOSE_CHILD, 8});
    EXPECT_FALSE(qtfe::GUI_HasEditChild(8));
}

TEST_F(QtGui, TheEditorRunsInAnEditChild) {
    Write("x.txt", "one\r\ntwo\r\n");
    ASSERT_TRUE(Cmd("EDIT " + Path("x.txt")));
    int slot = -1;
    // The core picks the slot, so the test searches them all for the one with an edit child.
    for (int s = 0; s < qtfe::kSlots; ++s)
        if (qtfe::GUI_HasEditChild(s)) slot = s;
    ASSERT_GE(slot, 0);
    QPlainTextEdit* e = qtfe::GUI_EditControl(slot);
    EXPECT_EQ(e->toPlainText(), "one\ntwo\n");
    // The user types; saving takes the edited text from the window.
    QTextCursor c = e->textCursor();
    // insertPlainText writes at the caret, which therefore has to move to the end first. The
    // insertion also marks the document as modified; an unmodified one sends no text back.
    c.movePosition(QTextCursor::End);
    e->setTextCursor(c);
    e->insertPlainText("three\n");
    ASSERT_TRUE(Cmd("EDIT.SAVE " + Path("x.txt")));
    EXPECT_EQ(ReadFile(Path("x.txt")), "one\ntwo\nthree\n");
}

// The edit control takes the text font at the normal cell height and tab stops of the tab width
// the core set (opcode 64) in that font's characters; the font entries of the system menu switch to
// the small or the large cell font and keep the tab width.
TEST_F(EditChildTest, FontFollowsTheCellHeightAndTabsTheTabWidth) {
    Frame();
    // The tab width is set before the child exists, so the new control must pick it up when it is
    // created.
    Run(qt25::Ops({DL_TAB_SIZE, 4}));
    QPlainTextEdit* e = Open(3);
    ASSERT_NE(e, nullptr);
    const qtfe::DisplaySettings& s = qtfe::GUI_Settings();
    // Computed from the control's present font on each call, so the expected distance changes with
    // the font while the 4 characters stay.
    auto tabs = [e] { return 4 * QFontMetricsF(e->font()).averageCharWidth(); };
    EXPECT_EQ(e->font(), qtfe::GUI_CellFont(2, s.normalWidth, s.normalHeight));
    EXPECT_DOUBLE_EQ(e->tabStopDistance(), tabs());
    // The small and large sizes use cell font 0, unlike the normal size, which uses font 2.
    const struct {
        int command, width, height;
    } cases[] = {{227, s.smallWidth, s.smallHeight}, {229, s.largeWidth, s.largeHeight}};
    for (const auto& c : cases) {
        qtfe::GUI_ChildSystemCommand(3, c.command);
        EXPECT_EQ(e->font(), qtfe::GUI_CellFont(0, c.width, c.height)) << c.command;
        EXPECT_DOUBLE_EQ(e->tabStopDistance(), tabs()) << c.command;
    }
    // Command 228 goes back to the normal size and must restore font 2 as well, not just the
    // height.
    qtfe::GUI_ChildSystemCommand(3, 228);
    EXPECT_EQ(e->font(), qtfe::GUI_CellFont(2, s.normalWidth, s.normalHeight));
}
