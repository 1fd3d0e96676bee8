#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QPlainTextEdit>

#include <chrono>

#include "core/timing.h"
#include "link/farend/loopback_socket.h"
#include "qt_fixture.h"

using qttest::Posted;
using qttest::QtFront;

namespace {

void Key(QWidget* w, int key, const QString& text = QString()) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &release);
}

void Type(QWidget* w, const std::string& text) {
    for (char c : text) Key(w, QChar(c).toUpper().unicode(), QString(QChar(c)));
}

std::vector<std::uint8_t> Bytes(std::initializer_list<int> b) {
    std::vector<std::uint8_t> v;
    for (int x : b) v.push_back(static_cast<std::uint8_t>(x));
    return v;
}

// The posted events without the command line's text-changed reports (0x6202 sub-kind 0).
std::vector<std::vector<std::uint8_t>> WithoutChanges() {
    std::vector<std::vector<std::uint8_t>> out;
    for (const auto& e : Posted())
        if (!(e.size() >= 8 && e[0] == 0x02 && e[1] == 0x62 && e[6] == 0 && e[7] == 0)) out.push_back(e);
    return out;
}

}  // namespace

TEST_F(QtFront, CommandLineFromTypedKeys) {
    qtfe::FrameWindow* f = Frame();
    QLineEdit* line = f->Command()->line;
    Posted().clear();
    qtfe::GUI_SetDispatchState(qtfe::GUI_STATE_WAITING);
    Type(line, "abc");
    Key(line, Qt::Key_Return, "\r");
    Type(line, "abcd");
    Key(line, Qt::Key_Return, "\r");
    // Every change is reported with sub-kind 0; the last one before Enter carries the whole line.
    ASSERT_GE(Posted().size(), 3u);
    EXPECT_EQ(Posted()[2], Bytes({0x02, 0x62, 3, 0, 3, 0, 0, 0, 'a', 'b', 'c', 0}));
    const auto handed = WithoutChanges();
    ASSERT_EQ(handed.size(), 2u);
    // Code, length, caret, kind 1 (Enter), then the text with a NUL when its length is odd.
    EXPECT_EQ(handed[0], Bytes({0x02, 0x62, 3, 0, 3, 0, 1, 0, 'a', 'b', 'c', 0}));
    EXPECT_EQ(handed[1], Bytes({0x02, 0x62, 4, 0, 4, 0, 1, 0, 'a', 'b', 'c', 'd'}));
    EXPECT_EQ(qtfe::GUI_DispatchState(), qtfe::GUI_STATE_BUSY);   // the wait ends
    EXPECT_TRUE(line->text().isEmpty());
}

TEST_F(QtFront, PostingWhileTheCoreRunsIsDropped) {
    qtfe::FrameWindow* f = Frame();
    Posted().clear();
    qtfe::GUI_SetDispatchState(qtfe::GUI_STATE_RUNNING);
    Type(f->Command()->line, "x");
    Key(f->Command()->line, Qt::Key_Return, "\r");
    EXPECT_EQ(qtfe::GUI_PostWords({0x6215}), 0);
    EXPECT_TRUE(Posted().empty());
}

TEST_F(QtFront, PlacementsWithoutWindows) {
    Frame();
    Posted().clear();
    Run({DL_QUERY_PLACEMENTS});   // inside the driver the state accepts events
    ASSERT_EQ(Posted().size(), 1u);   // MDI mode: no frame rectangle
    EXPECT_EQ(Posted()[0], Bytes({0x10, 0x62, 0, 0}));
}

TEST_F(QtFront, BackgroundTypingMovesToTheCommandLine) {
    qtfe::FrameWindow* f = Frame();
    qtfe::GUI_SetDispatchState(qtfe::GUI_STATE_WAITING);
    Type(f->MdiArea(), "da");
    EXPECT_EQ(f->Command()->line->text(), "da");
    EXPECT_TRUE(WithoutChanges().empty());

    // With a single key awaited, the key typed on the background is posted once.
    Run({DL_FOCUS});
    qtfe::GUI_SetDispatchState(qtfe::GUI_STATE_WAITING);
    Posted().clear();
    Type(f->MdiArea(), "yz");
    ASSERT_EQ(WithoutChanges().size(), 1u);
    EXPECT_EQ(WithoutChanges()[0], Bytes({0x0f, 0x62, 'y', 0}));
    EXPECT_EQ(f->Command()->line->text(), "daz");
}

TEST_F(QtFront, MinimumFrameSizes) {
    // 2 x frame + caption + menu + command line (soft keys 20 + 2 x 16 + 13), plus the bars shown.
    const int bare = 2 * 4 + 23 + 20 + 65;
    EXPECT_EQ(qtfe::GUI_MinFrameHeight(false, false), bare);
    EXPECT_EQ(qtfe::GUI_MinFrameHeight(false, true), bare + 19);
    // Dragging the top edge below the minimum keeps the bottom edge; the bottom edge keeps the top.
    const QRect top = qtfe::GUI_ClampSizing(QRect(QPoint(10, 300), QPoint(409, 349)), false, true, false, true);
    EXPECT_EQ(top.bottom(), 349);
    EXPECT_EQ(top.height(), bare + 19);
    const QRect bottom = qtfe::GUI_ClampSizing(QRect(QPoint(10, 300), QPoint(409, 349)), false, false, false, true);
    EXPECT_EQ(bottom.top(), 300);
    EXPECT_EQ(bottom.height(), bare + 19);
    const QRect narrow = qtfe::GUI_ClampSizing(QRect(100, 0, 5, 500), true, false, false, true);
    EXPECT_EQ(narrow.width(), 30);
    EXPECT_EQ(narrow.right(), 104);
}

// The first frame fills 80 % of the screen unless the configuration gives its size in cells; the
// MDI area scrolls to windows placed beyond it.
TEST_F(QtFront, TheFirstFrameFillsMostOfTheScreenAndTheDesktopScrolls) {
    const QRect screen(0, 0, 1600, 1000);
    EXPECT_EQ(qtfe::GUI_InitialFrameSize(screen), QSize(1280, 800));
    Config("VCOLUMNS=100");
    EXPECT_EQ(qtfe::GUI_InitialFrameSize(screen), QSize(800, 800));
    Config("VLINES=30");
    EXPECT_EQ(qtfe::GUI_InitialFrameSize(screen), QSize(800, 480));
    qtfe::FrameWindow* f = Frame();
    QMdiArea* mdi = f->findChild<QMdiArea*>("mdi");
    ASSERT_TRUE(mdi);
    f->resize(600, 400);
    QMdiSubWindow* far = mdi->addSubWindow(new QLabel("far"));
    far->setGeometry(900, 700, 200, 100);
    far->show();
    QApplication::processEvents();
    EXPECT_GT(mdi->horizontalScrollBar()->maximum(), 0);
    EXPECT_GT(mdi->verticalScrollBar()->maximum(), 0);
}

TEST_F(QtFront, CloseAsksDuringALinkFailureElsePostsTheRequest) {
    qtfe::FrameWindow* f = Frame();
    qtfe::GUI_SetDispatchState(qtfe::GUI_STATE_WAITING);
    HOST_SetLinkErrorFlag(false);
    f->close();
    EXPECT_TRUE(boxes.shown.empty());
    ASSERT_EQ(Posted().size(), 1u);
    EXPECT_EQ(Posted()[0], Bytes({0x15, 0x62}));
    EXPECT_TRUE(f->isVisible());   // quitting is the core's decision

    Posted().clear();
    HOST_SetLinkErrorFlag(true);
    boxes.answer = 0;   // No
    f->close();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0], "Communication with QUARNEX failed.\n\nAbort Driver anyway ? ");
    EXPECT_TRUE(f->isVisible());
    EXPECT_TRUE(Posted().empty());

    boxes.answer = 1;   // Yes: the process ends at the next pass of the pump
    f->close();
    EXPECT_FALSE(f->isVisible());
    int code = -1;
    try {
        qtfe::GUI_DrainMessages(0);
    } catch (const ProcessExit& e) {
        code = e.code;
    }
    EXPECT_EQ(code, 0);
    HOST_SetLinkErrorFlag(false);
}

TEST_F(QtFront, EditControlSearch) {
    QPlainTextEdit edit;
    edit.setPlainText("Find the finder, find. find");
    auto at = [&edit] { return edit.textCursor().selectionStart(); };
    ASSERT_TRUE(qtfe::GUI_SearchEdit(&edit, "find", true, false, false));
    EXPECT_EQ(at(), 0);
    EXPECT_EQ(edit.textCursor().selectedText(), "Find");
    // The selection already holds the text: the next one is found, not the same.
    ASSERT_TRUE(qtfe::GUI_SearchEdit(&edit, "find", true, false, false));
    EXPECT_EQ(at(), 9);
    // Whole word skips the start of "finder" and takes "find" before the full stop.
    qtfe::GUI_SearchEdit(&edit, "find", false, false, false);
    ASSERT_TRUE(qtfe::GUI_SearchEdit(&edit, "find", true, false, true));
    EXPECT_EQ(at(), 17);
    // Match case: no "Find" after it; backwards the first word.
    EXPECT_FALSE(qtfe::GUI_SearchEdit(&edit, "Find", true, true, false));
    EXPECT_EQ(at(), 17);
    ASSERT_TRUE(qtfe::GUI_SearchEdit(&edit, "Find", false, true, true));
    EXPECT_EQ(at(), 0);
}

TEST_F(QtFront, WaitTimers) {
    qtfe::GUI_SetDispatchState(qtfe::GUI_STATE_BUSY);
    EXPECT_EQ(qtfe::GUI_WaitMessageTimer(40), 1);
    EXPECT_FALSE(qtfe::GUI_TimerRunning(258));
    qtfe::GUI_SetDispatchState(qtfe::GUI_STATE_RUNNING);
    qtfe::GUI_WaitMessageTimed(0, 50);
    qtfe::GUI_WaitMessageTimed(0, 200);
    EXPECT_TRUE(qtfe::GUI_TimerRunning(258));
    EXPECT_EQ(qtfe::GUI_WaitElapse(), 200u);
    qtfe::GUI_KillWaitTimers();
    EXPECT_FALSE(qtfe::GUI_TimerRunning(258));
}

TEST_F(QtFront, AWatchedSocketWakesTheLoopAndTheWakeTimerRunsWhileAnyIsWatched) {
    LoopbackSocket socket, sender;
    HOST_WatchSocket(socket.fd);
    qtfe::GUI_DrainMessages(0);
    EXPECT_TRUE(qtfe::GUI_SocketTimerRunning());
    // A wait without a time-out ends with the datagram, long before the wake timer.
    sender.SendTo(socket.port, {1});
    const auto start = std::chrono::steady_clock::now();
    qtfe::GUI_WaitMessageTimed(0, 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(qtfe::GUI_SocketWakes(), 1);
    // Unread, it wakes the next pass again; once read, it does not.
    qtfe::GUI_DrainMessages(0);
    EXPECT_EQ(qtfe::GUI_SocketWakes(), 2);
    EXPECT_EQ(socket.Take(), std::vector<std::uint8_t>{1});
    qtfe::GUI_DrainMessages(0);
    EXPECT_EQ(qtfe::GUI_SocketWakes(), 2);
    HOST_UnwatchSocket(socket.fd);
    qtfe::GUI_DrainMessages(0);
    EXPECT_FALSE(qtfe::GUI_SocketTimerRunning());
}
