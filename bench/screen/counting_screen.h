// The screen benchmarks' headless front end: the system wired, and a host slot that counts the
// display lists the screen update sends (bytes with their length words, and lists).
#pragma once
#include <cstddef>
#include <cstdint>

#include "app/app.h"
#include "core/driver.h"
#include "front/headless/register.h"
#include "win/display/screen_state.h"
#include "win/display/update.h"
#include "win/window.h"
#include "win/window_system.h"

inline std::size_t g_screenBytes = 0;
inline std::size_t g_screenLists = 0;

inline void BENCH_CountingHost(std::uint8_t* request, std::uint8_t* reply, std::uint32_t*) {
    g_screenBytes += HOST_GetU16(request) + 3u;   // the list with its length word
    ++g_screenLists;
    HOST_PutU16(reply, 0);
}

// Wires the system with a display of the given size whose lists go to the counter.
inline void BENCH_CountingScreen(int columns, int lines) {
    APP_Wire();
    GUI_Register();
    HOST_ResetDrivers();
    HOST_AllocTransferBuffers();
    HOST_SetSlot(HOST_SLOT_HOST, BENCH_CountingHost);
    WIN_ResetWindowSystem();
    WinDisplayInfo d;
    d.columns = columns;
    d.lines = lines;
    WIN_SetDisplayInfo(d);
    WIN_ResetWindowRecords();
    WIN_ResetScreenUpdate();
}
