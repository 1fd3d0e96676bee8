// The performance analysis on the simulator: the hot and cold program (compute-bound, it never
// stops) runs for a second of wall time served as the main loop serves it, status polls and
// window updates, with the PERF list open in Function mode and StopAndGo (Arg 1) or without any
// measurement (Arg 0). "instructions" counts the H8 instructions run per second, "samples" the
// samples the list's updates took per second.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "../screen/sim_session.h"
#include "core/timing.h"
#include "debug/go.h"
#include "link/emu_state.h"
#include "link/iss_backend.h"
#include "link/target.h"
#include "trace/perf/perf.h"

namespace {

const std::string kProgram = std::string(ZQ7_BINARY_DIR) + "/e2eprog/hotcold-h8300s.coff";
constexpr std::uint64_t kRunUs = 1000000;

std::int64_t Samples() {
    const PerfTable* t = PERF_Table();
    std::int64_t n = 0;
    for (int i = 0; t && i < t->count; ++i) n += t->ranges[static_cast<std::size_t>(i)].passes + t->samples[static_cast<std::size_t>(i)];
    return n;
}

void PerfStopAndGo(benchmark::State& state) {
    const bool measured = state.range(0) != 0;
    if (!std::filesystem::exists(kProgram)) return state.SkipWithError(("no program " + kProgram).c_str());
    if (!BENCH_StartSimulator(state) || !BENCH_Run("Data.LOAD.COFF " + kProgram + " /INT16"))
        return state.SkipWithError("the program did not load");
    double instructions = 0, samples = 0;
    for (auto _ : state) {
        BENCH_Run("PERF.RESet");
        if (measured && !(BENCH_Run("PERF.METHOD StopAndGo") && BENCH_Run("PERF.Mode Function") && BENCH_Run("PERF.List")))
            return state.SkipWithError("no PERF list");
        BENCH_Run("Register.Set PC _start");
        BENCH_Run("Go");
        const std::uint64_t before = ISS_InstructionsRun(), start = HOST_GetMicroseconds();
        while (HOST_GetMicroseconds() - start < kRunUs) {
            HOST_CallPollCallbacks(1);
            LINK_PollEmulatorState(0);
            BENCH_Refresh();
        }
        if (EMU_State().runState == 0) return state.SkipWithError("the program stopped");
        instructions += static_cast<double>(ISS_InstructionsRun() - before);
        samples += static_cast<double>(Samples());
        BENCH_Run("Break");
        EMU_WaitAndAfterStop(0);
        BENCH_Run("WinCLEAR");
    }
    BENCH_Run("PERF.RESet");
    state.counters["instructions"] = benchmark::Counter(instructions, benchmark::Counter::kIsRate);
    state.counters["samples"] = benchmark::Counter(samples, benchmark::Counter::kIsRate);
}

BENCHMARK(PerfStopAndGo)->Arg(0)->Arg(1)->ArgName("perf")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
