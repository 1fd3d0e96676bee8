// One screen update of 10 windows of 80 x 25 cells: one changed line per window, or every line.
#include <benchmark/benchmark.h>

#include <vector>

#include "counting_screen.h"
#include "front/headless/register.h"
#include "core/driver.h"
#include "win/window_system.h"
#include "win/display/dlist.h"
#include "win/display/screen_state.h"
#include "win/display/update.h"
#include "win/window.h"

namespace {

// Ten windows of 2,000 cells ask for 20,000 cells on a display of 4,800, so they cannot all show
// in full.
std::vector<WindowRecord*> Setup() {
    BENCH_CountingScreen(120, 40);
    std::vector<WindowRecord*> windows;
    for (int i = 0; i < 10; ++i) {
        WindowRecord* w = WIN_CreateWindow(0, 0, 1, 0, 0, 0);
        w->requestedWidth = 80;
        w->requestedHeight = 25;
        WIN_ShowNewWindow();
        windows.push_back(w);
    }
    return windows;
}

// Rewrites `lines` lines of every window with text that differs from the last pass.
void Change(const std::vector<WindowRecord*>& windows, int lines, int pass) {
    char text[81];
    // Each pass moves every letter on by one (column 1 goes from 'H' to 'I'), so consecutive
    // passes differ in every cell; the text repeats after 26 passes.
    for (int c = 0; c < 80; ++c) text[c] = static_cast<char>('A' + (c * 7 + pass) % 26);
    text[80] = 0;
    for (WindowRecord* w : windows) {
        WIN_SetCurrentWindow(w);
        WIN_SelectOutputArea(3);
        WIN_SetAttribute(pass & 1 ? 0x6800 : 0);
        for (int l = 0; l < lines; ++l) {
            // A single line moves down one row per pass and wraps after 25: pass 26 writes row 1.
            // Otherwise the rows are filled from the top.
            WIN_SetPosition(0, lines == 1 ? pass % 25 : l);
            WIN_PutString(text);
        }
        w->changeFlags |= WIN_CH_STATE1;
    }
}

void Update(benchmark::State& state, int lines) {
    const std::vector<WindowRecord*> windows = Setup();
    // Pass 0 fills the windows and is sent untimed, so that the first measured update carries a
    // change and not the initial contents.
    Change(windows, 25, 0);
    WIN_UpdateGuiScreen();
    int pass = 1;
    std::size_t bytes = 0, lists = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Change(windows, lines, pass++);
        // Cleared after the rewriting, so the counters hold only what the timed update sends.
        g_screenBytes = g_screenLists = 0;
        state.ResumeTiming();
        WIN_UpdateGuiScreen();
        bytes += g_screenBytes;
        lists += g_screenLists;
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    // Averages over the iterations, since the benchmark library chooses their number.
    state.counters["bytes_per_update"] = static_cast<double>(bytes) / static_cast<double>(state.iterations());
    state.counters["lists_per_update"] = static_cast<double>(lists) / static_cast<double>(state.iterations());
    WIN_ResetWindowRecords();
}

void BM_ScreenUpdateOneLineChanged(benchmark::State& state) { Update(state, 1); }
void BM_ScreenUpdateAllLinesChanged(benchmark::State& state) { Update(state, 25); }

BENCHMARK(BM_ScreenUpdateOneLineChanged);
BENCHMARK(BM_ScreenUpdateAllLinesChanged);

}  // namespace
