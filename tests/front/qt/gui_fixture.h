// The window system in GUI mode with the Qt front end behind the Host driver's slot, as in the
// program: commands run as typed and their display lists reach the Qt front end, whose events are
// recorded and then queued for the window system.
#pragma once

#include <QApplication>
#include <QTimer>

#include "front/qt/desktop.h"
#include "qt_fixture.h"
#include "win/editing/edit_fixture.h"

namespace qtgui {

inline void (*&SavedQueue())(const std::uint8_t*) {
    static void (*saved)(const std::uint8_t*) = nullptr;
    return saved;
}
inline void RecordAndQueue(const std::uint8_t* record) {
    qttest::RecordEvent(record);
    if (SavedQueue()) SavedQueue()(record);
}

// Screen requests (code 35) go to the Qt SCREEN driver as the Host driver hands them on.
inline void QtHostEntry(std::uint8_t* request, std::uint8_t* reply, std::uint32_t* word) {
    HOST_PutU16(reply, 0);
    const int length = HOST_GetU16(request);
    if (length < 2 || request[2] != DL_REQUEST_GUI) return;
    std::uint8_t* inner = request + 1;
    HOST_PutU16(inner, static_cast<std::uint32_t>(length - 1));
    qtfe::GUI_ScreenDriver(inner, reply, word);
}

}  // namespace qtgui

struct QtGui : EditTest {
    void SetUp() override {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        qtfe::GUI_EnsureApplication();
        EditTest::SetUp();
        qtfe::GUI_Register();
        qtfe::GUI_ResetFrontEnd();
        HOST_SetSlot(HOST_SLOT_HOST, qtgui::QtHostEntry);
        qttest::Posted().clear();
        qtgui::SavedQueue() = HOST_Display().queueGuiEvent;
        HOST_Display().queueGuiEvent = qtgui::RecordAndQueue;
        qtfe::GUI_CreateFrame();
        frame = qtfe::GUI_Frame();
        frame->resize(800, 600);
        frame->show();
        QApplication::processEvents();
        frame->startingUp = false;
        qtfe::GUI_SetDispatchState(qtfe::GUI_STATE_WAITING);
    }
    void TearDown() override {
        qtfe::GUI_SetBoxHook(nullptr);
        qtfe::GUI_ResetFrontEnd();
        HOST_Display().queueGuiEvent = qtgui::SavedQueue();
        GUI_Register();
        EditTest::TearDown();
    }
    qtfe::FrameWindow* frame = nullptr;
};
