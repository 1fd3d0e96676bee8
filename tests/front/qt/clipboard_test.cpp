// The clipboard's texts, and texts and files dropped onto windows and onto the command line.
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include "posted_events.h"
#include "front/qt/desktop.h"
#include "front/qt/services25.h"

using qttest::QtFront;

namespace {

std::vector<std::uint8_t> Collect(int mode, const std::string& text) {
    std::vector<std::uint8_t> ops = qt25::Ops({DL_CLIPBOARD_DATA, static_cast<std::uint8_t>(mode)});
    qt25::Add(ops, text);
    return ops;
}

// A drop of that data onto the widget, as the desktop delivers it; whether the enter was taken.
bool Drop(QWidget* on, QMimeData* data) {
    const QPoint at(5, 5);
    QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(on, &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(on, &drop);
    delete data;
    return enter.isAccepted();
}

QMimeData* Text(const QString& t) {
    auto* m = new QMimeData();
    m->setText(t);
    return m;
}

QMimeData* Files(const QStringList& paths) {
    auto* m = new QMimeData();
    QList<QUrl> urls;
    for (const QString& p : paths) urls << QUrl::fromLocalFile(p);
    m->setUrls(urls);
    m->setText(paths.join("\n"));   // file managers offer the names as text too
    return m;
}

}  // namespace

TEST_F(QtFront, CopiedAndCollectedTextsReachTheClipboard) {
    Frame();
    QClipboard* cb = QGuiApplication::clipboard();
    std::vector<std::uint8_t> copy = qt25::Ops({DL_CLIPBOARD_COPY});
    const std::string longText(600, 'x');   // a settings script is longer than a line
    qt25::Add(copy, longText);
    Run(copy);
    EXPECT_EQ(cb->text().toStdString(), longText);

    Run(Collect(0, "a"));
    Run(Collect(1, "b"));
    EXPECT_EQ(cb->text().toStdString(), longText);   // collected, not yet put
    Run(Collect(2, "c"));
    EXPECT_EQ(cb->text(), "abc");
    Run(Collect(1, "d"));
    Run(Collect(2, "e"));
    EXPECT_EQ(cb->text(), "de");
}

TEST_F(QtFront, PastePostsTheClipboardTextUnlessEmptyOrLong) {
    Frame();
    qtfe::GUI_SetDispatchState(qtfe::GUI_STATE_WAITING);
    QClipboard* cb = QGuiApplication::clipboard();
    cb->setText("");
    Run({DL_PASTE, 0});
    EXPECT_TRUE(qttest::Posted().empty());
    cb->setText(QString(255, 'y'));
    Run({DL_PASTE, 0});
    EXPECT_TRUE(qttest::Posted().empty());
    cb->setText("PRINT 1");
    Run({DL_PASTE, 0});
    const auto keys = qt25::WithCode(0x6213);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(qt25::Word(keys[0], 1), 0);
    EXPECT_EQ(qt25::Word(keys[0], 2), 7);
    EXPECT_EQ(qt25::Word(keys[0], 3), 7);   // lengths: 7 and 0
    EXPECT_EQ(qt25::TextAt(keys[0], 4, 7), "PRINT 1");
}

TEST_F(QtFront, DropsOnWindowsAndOnTheCommandLine) {
    qtfe::FrameWindow* f = Frame();
    std::vector<std::uint8_t> child = qt25::Ops({DL_CREATE_CHILD, 9, 0, 0});
    child.resize(child.size() + DL_CHILD_BLOCK, 0);
    child[4 + DL_CHILD_WIDTH] = 20;
    child[4 + DL_CHILD_HEIGHT] = 4;
    qt25::Add(child, "target");
    child.push_back(0);
    Run(child);
    qtfe::CellView* cell = f->Cell(9);
    ASSERT_TRUE(cell);
    qtfe::GUI_RegisterWindowDrop(9, cell, true);
    qtfe::GUI_SetDispatchState(qtfe::GUI_STATE_WAITING);

    // Text on a window: its slot, the drop point on the screen and the first line only.
    EXPECT_TRUE(Drop(cell, Text("abc\ndef")));
    auto drops = qt25::WithCode(0x6218);
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_EQ(qt25::Word(drops[0], 1), 9);
    const QPoint screen = cell->mapToGlobal(QPoint(5, 5));
    EXPECT_EQ(qt25::Word(drops[0], 2), screen.x());
    EXPECT_EQ(qt25::Word(drops[0], 3), screen.y());
    EXPECT_EQ(qt25::Word(drops[0], 4), 3);
    EXPECT_EQ(qt25::TextAt(drops[0], 5, 3), "abc");

    // Files on a window: nothing.
    qttest::Posted().clear();
    EXPECT_FALSE(Drop(cell, Files({"/tmp/a.elf"})));
    EXPECT_TRUE(qttest::Posted().empty());

    // Files on the command line: the first one, sub-kind 5; text there: sub-kind 6.
    QWidget* line = f->Command()->line;
    EXPECT_TRUE(Drop(line, Files({"/tmp/my prog.elf", "/tmp/b.elf"})));
    EXPECT_TRUE(Drop(line, Text("x.cmm")));
    const auto lines = qt25::WithCode(0x6202);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(qt25::Word(lines[0], 3), 5);
    EXPECT_EQ(qt25::TextAt(lines[0], 4, static_cast<std::size_t>(qt25::Word(lines[0], 1))), "/tmp/my prog.elf");
    EXPECT_EQ(qt25::Word(lines[0], 2), 0);
    EXPECT_EQ(qt25::Word(lines[1], 3), 6);
    EXPECT_EQ(qt25::TextAt(lines[1], 4, 5), "x.cmm");
}
