// The periodic display poll and its progress indicator.
#include <cstring>

#include "core/driver.h"
#include "core/timing.h"
#include "win/display/dlist.h"
#include "win/display/startup.h"

namespace {

void PumpHeld() {
    const bool held = WIN_GuiEventsHeld();
    WIN_HoldGuiEvents();
    HOST_WaitForMessages(0);
    WIN_SetGuiEventHold(held);
}

// The progress list {length, 0, 35, 61, operands, 13}, built apart from the request area so that
// a poll inside a sender never overwrites the list that sender is building.
void SendProgress() {
    WinScreenState& s = WIN_Screen();
    std::uint8_t list[2 + 8 + 256] = {};
    std::size_t n = 2;
    list[n++] = HOST_SLOT_HOST;
    list[n++] = DL_REQUEST_GUI;
    list[n++] = DL_PROGRESS;
    const char* text = s.progressText.c_str();
    if (s.progress == -1) {
        list[n++] = DL_PROGRESS_CLEAR;
        text = "";
    } else if (s.progress == -2) {
        if (s.version >= 55) {
            list[n++] = DL_PROGRESS_MOVING;
            list[n++] = static_cast<std::uint8_t>(s.indicator + 20);
            list[n++] = static_cast<std::uint8_t>(s.indicator);
            s.indicator += s.indicatorStep;
            if (s.indicator >= 180) s.indicatorStep = -5;
            if (s.indicator <= 0) s.indicatorStep = 5;
        } else {
            list[n++] = 0;
        }
    } else {
        list[n++] = static_cast<std::uint8_t>(s.progress);
    }
    const std::size_t t = strnlen(text, 255);
    std::memcpy(list + n, text, t);
    n += t + 1;
    list[n++] = DL_END;
    HOST_PutU16(list, static_cast<std::uint32_t>(n - 2));
    HOST_SendDriverRequestCb(list, WIN_GuiReplyHandler);
}

}  // namespace

void WIN_DisplayPoll() {
    WinScreenState& s = WIN_Screen();
    if (s.progress == -1 && s.progressSent == -1) {
        if (s.guiMode) PumpHeld();
        WIN_SendEmptyDisplayList();
        return;
    }
    s.progressSent = s.progress;
    SendProgress();
    PumpHeld();
}
