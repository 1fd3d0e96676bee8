// Test support of the window system: a fresh window state and display, and a Host driver in slot 0
// that records every display list it receives, rebuilt as the window system wrote it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/driver.h"
#include "core/error.h"
#include "win/window_system.h"
#include "win/display/dlist.h"
#include "win/display/screen_state.h"
#include "win/display/update.h"
#include "win/refresh.h"
#include "win/window.h"

namespace winsupport {

using Bytes = std::vector<std::uint8_t>;

inline std::vector<Bytes>& Sent() {
    static std::vector<Bytes> lists;
    return lists;
}

// The entry sees {u16 length - 1, code, opcodes}; the list was {u16 length, 0, code, opcodes}.
inline void CaptureEntry(std::uint8_t* request, std::uint8_t* reply, std::uint32_t*) {
    const int length = HOST_GetU16(request) + 1;
    Bytes list(static_cast<std::size_t>(length) + 2);
    HOST_PutU16(list.data(), static_cast<std::uint32_t>(length));
    list[2] = 0;
    for (int i = 1; i < length; ++i) list[static_cast<std::size_t>(2 + i)] = request[1 + i];
    Sent().push_back(list);
    HOST_PutU16(reply, 0);
}

inline void FreshDisplay(bool gui = true, int columns = 80, int lines = 25) {
    HOST_ResetDrivers();
    HOST_AllocTransferBuffers();
    HOST_SetSlot(HOST_SLOT_HOST, CaptureEntry);
    WIN_ResetWindowSystem();
    WIN_ResetEventQueue();
    CBF_ResetErrorState();
    WinDisplayInfo d;
    d.gui = gui;
    d.columns = columns;
    d.lines = lines;
    WIN_SetDisplayInfo(d);
    WIN_ResetWindowRecords();
    WIN_ResetScreenUpdate();
    // The frame's status bar, message line and softkeys go out with the first update; tests look
    // at what follows.
    if (gui) WIN_UpdateGuiScreen();
    Sent().clear();
}

inline Bytes L(std::initializer_list<int> bytes) {
    Bytes b;
    for (int v : bytes) b.push_back(static_cast<std::uint8_t>(v));
    return b;
}

// {u16 length, bytes...}
inline Bytes WithLength(const Bytes& body) {
    Bytes b(body.size() + 2);
    b[0] = static_cast<std::uint8_t>(body.size());
    b[1] = static_cast<std::uint8_t>(body.size() >> 8);
    std::copy(body.begin(), body.end(), b.begin() + 2);
    return b;
}

// Counts the redraws of one window while it lives: the refresh after a step (its pending bits
// committed, every window checked) and how many times it redrew the window.
class CountedRedraws {
public:
    explicit CountedRedraws(WindowRecord* w) : window_(w), original_(w->redraw) {
        active_ = this;
        w->redraw = Counted;
    }
    ~CountedRedraws() {
        window_->redraw = original_;
        active_ = nullptr;
    }
    CountedRedraws(const CountedRedraws&) = delete;
    CountedRedraws& operator=(const CountedRedraws&) = delete;
    int AfterStepRefresh() {
        count_ = 0;
        WIN_GatherRefreshBits(WIN_CH_REDRAW | WIN_CH_VISIBILITY | 1);
        WIN_CommitRefreshBits();
        WIN_RefreshAllWindows();
        return count_;
    }

private:
    static int Counted(WindowRecord* w) {
        ++active_->count_;
        return active_->original_(w);
    }
    inline static CountedRedraws* active_ = nullptr;
    WindowRecord* window_;
    int (*original_)(WindowRecord*);
    int count_ = 0;
};

}  // namespace winsupport
