// The symbol windows over the generated program on an 80 x 25 screen: from the command to the
// first drawn screen, a page scroll, and a type-ahead key of the browser.
#include <benchmark/benchmark.h>

#include <string>

#include "../screen/counting_screen.h"
#include "bench_program.h"
#include "core/argstack.h"
#include "core/cmd.h"
#include "core/error.h"
#include "core/module.h"
#include "debug/device.h"
#include "win/refresh.h"
#include "win/winmgr.h"

namespace {

void Refresh() {
    WIN_CommitRefreshBits();
    WIN_RefreshAllWindows();
    WIN_UpdateGuiScreen();
}

bool Run(const std::string& line) {
    HOST_SetCurrentDevice(EMU_DebuggerDescriptor());
    CBF_SelectModule();
    CBF_ResetErrorState();
    return CBF_ExecuteCommand(line.c_str()) != 0;
}

bool g_wired = false;
void Ready() {
    const bool rebuild = !g_wired;
    if (!g_wired) {
        BENCH_CountingScreen(80, 25);
        CBF_ResetInterpreter();
        CBF_ResetArgumentStacks();
        HOST_ResetModules();
        HOST_NumberDevices();
    }
    g_wired = true;
    BENCH_SymbolProgramReady(rebuild);
}

WindowRecord* OpenFull(const std::string& command) {
    Run("WinPOS 0. 0. 80. 25.");
    if (!Run(command) || !WIN_WindowCount()) return nullptr;
    Refresh();
    return WIN_WindowAt(0);
}

void Close() {
    while (WIN_WindowCount()) WIN_DestroyWindow(WIN_WindowAt(0));
    Refresh();
}

void FirstScreen(benchmark::State& state, const std::string& command) {
    Ready();
    for (auto _ : state) {
        if (!OpenFull(command)) {
            const char* key = CBF_LastRaisedKey();
            state.SkipWithError(("no window: " + command + " " + (key ? key : "")).c_str());
            return;
        }
        state.PauseTiming();
        Close();
        state.ResumeTiming();
    }
}

void PageScroll(benchmark::State& state, const std::string& command) {
    Ready();
    WindowRecord* w = OpenFull(command);
    if (!w) return state.SkipWithError("no window");
    int top = 0;
    for (auto _ : state) {
        top = top + 24 < w->contentHeight - 24 ? top + 24 : 0;
        w->scrollLine = top;
        w->changeFlags |= WIN_CH_REDRAW;
        Refresh();
    }
    state.counters["rows"] = w->contentHeight;
    Close();
}

void BM_StaticListFirstScreen(benchmark::State& state) { FirstScreen(state, "sYmbol.List.Static"); }
BENCHMARK(BM_StaticListFirstScreen)->Unit(benchmark::kMillisecond);
void BM_StaticListPageScroll(benchmark::State& state) { PageScroll(state, "sYmbol.List.Static"); }
BENCHMARK(BM_StaticListPageScroll)->Unit(benchmark::kMillisecond);
void BM_BrowserFirstScreen(benchmark::State& state) { FirstScreen(state, "sYmbol.Browse.sYmbol *"); }
BENCHMARK(BM_BrowserFirstScreen)->Unit(benchmark::kMillisecond);
void BM_BrowserPageScroll(benchmark::State& state) { PageScroll(state, "sYmbol.Browse.sYmbol *"); }
BENCHMARK(BM_BrowserPageScroll)->Unit(benchmark::kMillisecond);

// A key that moves the selection far down the list, and the backspace that moves it back.
void BM_BrowserTypeAheadKey(benchmark::State& state) {
    Ready();
    WindowRecord* w = OpenFull("sYmbol.Browse.sYmbol *");
    if (!w) return state.SkipWithError("no window");
    bool typed = false;
    for (auto _ : state) {
        w->windowProc(w, typed ? WIN_MSG_CHAR + 8 : WIN_MSG_CHAR + 'v');
        typed = !typed;
        Refresh();
    }
    Close();
}
BENCHMARK(BM_BrowserTypeAheadKey)->Unit(benchmark::kMillisecond);

}  // namespace
