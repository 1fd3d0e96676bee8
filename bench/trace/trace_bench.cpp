// The trace layer on the built-in simulator, driven by commands as a user drives it. The run case
// loads the compute-bound program (sieve and CRC-32) and runs it to its SLEEP with a Go, once with
// the Analyzer armed by the go (Fifo, SIZE 1,000,000.) and once with Analyzer.DISable: items per
// second are the instructions the simulator ran. The list cases open Trace.List on the headless
// 80 x 25 screen over the 1,000,000 records of such a run and time one redraw after a page scroll
// at the start, the middle and the end of the records, and after a thumb jump to a random place.
// The Timing case opens Trace.Timing with the address, the data and eight port lines over the
// 1,000,000 records of such a run, zoomed to the whole recording on a body of 200 columns, and
// paints it again from nothing: the counters give the longest single redraw (each is bounded to
// 100 ms and one look at the clock) and the whole paint in milliseconds.
// The analysis cases take the 1,000,000 records of a run with every function marked (the
// program's symbols loaded, Break.SetFunc) and time the function statistic and the coverage
// ADD over them: items per second are records. The trace-context cases take the 1,000,000
// records of an unmarked run: the first processing of the whole trace (records per second) and,
// once it is processed, a CTS.GOTO to a record 100,000 before the end, alternating between two
// neighbours so that each one restores a snapshot and replays to its record; and with
// INCremental the first CTS.GOTO there, which processes only a window around the record.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "../screen/sim_session.h"
#include "cpu/iss_runner.h"
#include "debug/access.h"
#include "debug/go.h"
#include "link/iss_backend.h"
#include "trace/analysis/nesting.h"
#include "trace/analyzer.h"
#include "trace/coverage/coverage.h"
#include "trace/coverage/coverage_map.h"
#include "trace/cts/cts.h"
#include "trace/list.h"
#include "trace/timing/timing_window.h"
#include "win/refresh.h"
#include "win/window.h"
#include "win/winmgr.h"

namespace {

constexpr std::uint32_t kRecords = 1000000;

bool LoadProgram(benchmark::State& state) {
    std::vector<std::uint8_t> image;
    const std::string path = std::string(ZQ7_BINARY_DIR) + "/h8prog/bench-h8300s.bin";
    if (!issrun::ReadImage(path, image)) {
        state.SkipWithError(("no image " + path).c_str());
        return false;
    }
    for (std::size_t at = 0; at < image.size(); at += 1024) {
        const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(1024, image.size() - at));
        EMU_WriteMemory(AddressValue{issrun::kLoad + static_cast<std::uint32_t>(at), ACCESS_D}, n, 1,
                        image.data() + at, 0, 0);
    }
    return true;
}

// One run of the program from its start to its SLEEP; the instructions it took (0: it failed).
std::uint64_t GoToSleep() {
    if (!BENCH_Run("Register.Set PC " + std::to_string(issrun::kLoad) + ".") || !BENCH_Run("Go")) return 0;
    const std::uint64_t before = ISS_InstructionsRun();
    for (int polls = 0; EMU_WaitForStop(5) != 0; ++polls)
        if (polls > 1000000) return 0;
    return ISS_InstructionsRun() - before;
}

bool StartTraced(benchmark::State& state, bool traced, int columns = 160, int lines = 60) {
    if (!BENCH_StartSimulator(state, columns, lines) || !LoadProgram(state)) return false;
    if (!BENCH_Run("Trace.RESet") || !BENCH_Run("Analyzer.SIZE " + std::to_string(kRecords) + ".") ||
        !BENCH_Run(traced ? "Analyzer.AutoArm ON" : "Analyzer.DISable")) {
        state.SkipWithError("the Analyzer was not set up");
        return false;
    }
    return true;
}

void Run(benchmark::State& state) {
    const bool traced = state.range(0) != 0;
    if (!StartTraced(state, traced)) return;
    std::uint64_t steps = 0;
    for (auto _ : state) {
        const std::uint64_t n = GoToSleep();
        if (n == 0) return state.SkipWithError("the program did not reach SLEEP");
        steps += n;
    }
    if (traced && (ANA_LiveSource()->queryState(0), *ANA_LiveSource()->firstRecord) != -static_cast<std::int32_t>(kRecords))
        return state.SkipWithError("the run did not fill the trace");
    state.SetItemsProcessed(static_cast<std::int64_t>(steps));
}

void Draw(WindowRecord* w) {
    WindowRecord* saved = WIN_CurrentWindow();
    WIN_SetCurrentWindow(w);
    w->redraw(w);
    WIN_SetCurrentWindow(saved);
}

// where: 0 start, 1 middle, 2 end (page scrolls from there), 3 thumb jumps; mix: the default
// columns with the instruction and source lines reconstructed between them.
void List(benchmark::State& state) {
    if (!StartTraced(state, true, 80, 25)) return;
    if (GoToSleep() == 0) return state.SkipWithError("the program did not reach SLEEP");
    WIN_NextWindowPos().width = 80;
    WIN_NextWindowPos().height = 25;
    const char* command = state.range(1) ? "Trace.List List.Mix DEFault" : "Trace.List";
    if (!BENCH_Run(command) || WIN_WindowCount() == 0) return state.SkipWithError("no Trace.List window");
    WindowRecord* w = WIN_WindowAt(0);
    Draw(w);
    WIN_SetCurrentWindow(w);
    // A page as the page keys scroll it; a jump as the thumb makes it, to a record from the start.
    const int page = w->geometry.height - w->geometry.headerLines - 2;
    auto scroll = [&](int lines) {
        WIN_SetPendingScroll(0, lines);
        w->scrollProc(w, 1);
    };
    auto jump = [&](std::int32_t record) {
        w->thumbPosition[1] = record >> WIN_ScrollShift(w, 1);
        scroll(1);
        w->thumbPosition[1] = -1;
    };
    constexpr int kPages = 1000;
    const std::int32_t records = static_cast<std::int32_t>(kRecords), lastTop = records - page;
    const int where = static_cast<int>(state.range(0));
    const std::int32_t from = where == 0 ? 0 : where == 1 ? lastTop / 2 : lastTop - kPages * page;
    std::mt19937 random(7);
    std::uniform_int_distribution<std::int32_t> anywhere(0, lastTop);
    jump(from);
    Draw(w);
    int pages = 0;
    for (auto _ : state) {
        if (where == 3) {
            jump(anywhere(random));
        } else if (++pages > kPages) {
            jump(from);
            pages = 0;
        } else {
            scroll(page);
        }
        Draw(w);
    }
    WIN_ResetWindowRecords();
    TRACE_ResetListsForTests();
}

void Timing(benchmark::State& state) {
    constexpr int kBodyColumns = 200, kFixed = 17;
    if (!StartTraced(state, true, kFixed + kBodyColumns + 4, 25)) return;
    if (GoToSleep() == 0) return state.SkipWithError("the program did not reach SLEEP");
    WIN_NextWindowPos().width = kFixed + kBodyColumns + 2;
    WIN_NextWindowPos().height = 20;
    if (!BENCH_Run("Trace.Timing Address Data P.0 P.1 P.2 P.3 P.4 P.5 P.6 P.7") || WIN_WindowCount() == 0)
        return state.SkipWithError("no Trace.Timing window");
    WindowRecord* w = WIN_WindowAt(0);
    TimingView* v = TRACE_TimingViewOf(w);
    if (!v || TRACE_BodyColumns(w) < kBodyColumns) return state.SkipWithError("the body is narrower than 200 columns");
    v->bodyColumnsOverride = kBodyColumns;
    WindowRecord* saved = WIN_CurrentWindow();
    WIN_SetCurrentWindow(w);
    double longest = 0, whole = 0;
    for (auto _ : state) {
        TRACE_ZoomTimeFull(w);
        v->paintedZoom = -1;   // paint everything again
        const auto start = std::chrono::steady_clock::now();
        int result = 3;
        for (int calls = 0; result == 3 && calls < 10000; ++calls) {
            const auto before = std::chrono::steady_clock::now();
            result = TRACE_RedrawTimingWindow(w);
            longest = std::max(longest, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - before).count());
        }
        whole = std::max(whole, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        if (result != 2) return state.SkipWithError("the paint did not complete");
    }
    WIN_SetCurrentWindow(saved);
    state.counters["longest_redraw_ms"] = longest;
    state.counters["whole_paint_ms"] = whole;
    WIN_ResetWindowRecords();
    TRACE_ResetTimingForTests();
}

// Entry marks (Alpha) at the functions' first instructions and exit marks (Beta) at their
// returns, as the cross disassembly of the image gives them.
bool MarkFunctions() {
    std::ifstream in(std::string(ZQ7_BINARY_DIR) + "/h8prog/bench-h8300s.dis");
    int marks = 0;
    for (std::string line; std::getline(in, line);) {
        const std::size_t open = line.find(" <");
        if (open != std::string::npos && line.back() == ':' && line.compare(open, 4, " <.L") != 0) {
            marks += BENCH_Run("Break.Set P:0x" + line.substr(0, open) + " /Alpha");
            continue;
        }
        const std::size_t colon = line.find(':');
        if (colon != std::string::npos && line.find("\trts") != std::string::npos)
            marks += BENCH_Run("Break.Set P:0x" + line.substr(0, colon) + " /Beta");
    }
    return marks > 2;
}

// A traced run of the program, with its functions marked or not: false when it did not fill the
// trace.
bool FilledRun(benchmark::State& state, bool marked) {
    if (!StartTraced(state, true)) return false;
    if (marked && !MarkFunctions()) {
        state.SkipWithError("the functions were not marked");
        return false;
    }
    if (GoToSleep() == 0) {
        state.SkipWithError("the program did not reach SLEEP");
        return false;
    }
    TraceSource* s = ANA_LiveSource();
    s->queryState(0);
    if (*s->lastRecord - *s->firstRecord + 1 != static_cast<std::int32_t>(kRecords)) {
        state.SkipWithError("the run did not fill the trace");
        return false;
    }
    return true;
}

void StatisticFunc(benchmark::State& state) {
    if (!FilledRun(state, true)) return;
    std::size_t functions = 0;
    for (auto _ : state) {
        StatContext c;
        TRACE_InitStatContext(c, ANA_LiveSource(), STAT_FUNC, false);
        TRACE_AnalyseFully(c);
        functions = c.order.size();
    }
    if (functions == 0) return state.SkipWithError("no function was counted");
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kRecords);
}

void CoverageAdd(benchmark::State& state) {
    if (!FilledRun(state, true)) return;
    std::size_t pages = 0;
    for (auto _ : state) {
        CoverageMap m;
        COV_AddTrace(ANA_LiveSource(), m);
        pages = m.pages.size();
    }
    if (pages == 0) return state.SkipWithError("nothing was covered");
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kRecords);
}

BENCHMARK(Timing)->Iterations(3)->Unit(benchmark::kMillisecond);
// The trace context over the whole trace at once.
bool WholeTrace(benchmark::State& state) {
    CTS_Reset();
    if (BENCH_Run("Trace.CTS.INCremental OFF")) return true;
    state.SkipWithError("INCremental OFF failed");
    return false;
}

void CtsFirstProcessing(benchmark::State& state) {
    if (!FilledRun(state, false)) return;
    for (auto _ : state) {
        state.PauseTiming();
        if (!WholeTrace(state)) return;
        state.ResumeTiming();
        if (!BENCH_Run("Trace.CTS.GOTO -1.")) return state.SkipWithError("CTS.GOTO failed");
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kRecords);
}

void CtsGoto(benchmark::State& state) {
    if (!FilledRun(state, false) || !WholeTrace(state) || !BENCH_Run("Trace.CTS.GOTO -1.")) return;
    bool odd = false;
    for (auto _ : state) {
        if (!BENCH_Run((odd = !odd) ? "Trace.CTS.GOTO -100000." : "Trace.CTS.GOTO -100001."))
            return state.SkipWithError("CTS.GOTO failed");
    }
}

void CtsIncrementalGoto(benchmark::State& state) {
    if (!FilledRun(state, false)) return;
    for (auto _ : state) {
        state.PauseTiming();
        CTS_Reset();
        state.ResumeTiming();
        if (!BENCH_Run("Trace.CTS.GOTO -100000.")) return state.SkipWithError("CTS.GOTO failed");
    }
}

BENCHMARK(CtsFirstProcessing)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(CtsGoto)->Iterations(50)->Unit(benchmark::kMillisecond);
BENCHMARK(CtsIncrementalGoto)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(StatisticFunc)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(CoverageAdd)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(Run)->Arg(0)->Arg(1)->ArgName("traced")->Unit(benchmark::kMillisecond);
BENCHMARK(List)->ArgsProduct({{0, 1, 2, 3}, {0, 1}})->ArgNames({"where", "mix"})->Iterations(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
