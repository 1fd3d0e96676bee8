// Task awareness on the 64-task test kernel: after each Step, the refresh of the TASK.TASKS window
// of the kernel's configuration (64 lines, each naming its task through the name program and
// reading its control block). Reported: time per step with its refresh, and the lines drawn.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "../screen/sim_session.h"
#include "debug/go.h"
#include "link/emu_state.h"
#include "osaware/kernel_config.h"
#include "win/window.h"

namespace {

bool Setup(benchmark::State& state) {
    if (!BENCH_StartSimulator(state)) return false;
    const std::string kernel = std::string(ZQ7_BINARY_DIR) + "/osakernel/kernel-h8300s-64.coff";
    if (!std::ifstream(kernel)) {
        state.SkipWithError(("no kernel " + kernel).c_str());
        return false;
    }
    const std::vector<std::uint8_t> config = kernelcfg::File();
    const std::string file = std::string(ZQ7_BINARY_DIR) + "/osakernel/bench-kernel.zq7";
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(config.data()),
                                                static_cast<std::streamsize>(config.size()));
    if (!BENCH_Run("Data.LOAD.COFF " + kernel) || !BENCH_Run("Register.Set PC _start") || !BENCH_Run("Break.Set yield") ||
        !BENCH_Run("Go")) {
        state.SkipWithError("the kernel did not start");
        return false;
    }
    for (int polls = 0; EMU_WaitForStop(5) != 0; ++polls)
        if (polls > 100000) {
            state.SkipWithError("the kernel did not reach yield");
            return false;
        }
    BENCH_Run("Break.Delete");
    BENCH_Run("Mode.Asm");
    if (!BENCH_Run("TASK.CONFIG " + file + " current_tcb")) {
        state.SkipWithError("TASK.CONFIG failed");
        return false;
    }
    BENCH_Run("WinPOS 0. 0. 60. 70.");
    BENCH_Run("TASK.TASKS");
    BENCH_Refresh();
    if (WIN_WindowCount() != 1) {
        state.SkipWithError("no TASK.TASKS window");
        return false;
    }
    return true;
}

void BM_TasksWindowAfterStep(benchmark::State& state) {
    if (!Setup(state)) return;
    for (auto _ : state) {
        if (!BENCH_Run("Step")) return state.SkipWithError("Step failed");
        BENCH_Refresh();
    }
    state.SetItemsProcessed(state.iterations());
    // The lines the window drew (one a task, as many as it shows).
    state.counters["lines"] = WIN_WindowCount() ? WIN_WindowAt(0)->contentHeight : 0;
    WIN_ResetWindowRecords();
}

}  // namespace

BENCHMARK(BM_TasksWindowAfterStep)->Iterations(500)->Unit(benchmark::kMicrosecond);
