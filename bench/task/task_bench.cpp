// Task awareness on the 64-task test kernel: after each Step, the refresh of the TASK.TASKS window
// of the kernel's configuration (64 lines, each naming its task through the name program and
// reading its control block), and of the kernel extension's EXTension.TASKS window. Reported: time
// per step with its refresh, and the lines drawn.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "../screen/sim_session.h"
#include "debug/go.h"
#include "link/emu_state.h"
#include "osaware/ext_encoder.h"
#include "osaware/kernel_config.h"
#include "win/window.h"

namespace {

// The kernel started and stopped at yield; the window of `command` open after `configure`.
bool Setup(benchmark::State& state, const std::string& configure, const std::string& command) {
    if (!BENCH_StartSimulator(state)) return false;
    const std::string kernel = std::string(ZQ7_BINARY_DIR) + "/osakernel/kernel-h8300s-64.coff";
    if (!std::ifstream(kernel)) {
        state.SkipWithError(("no kernel " + kernel).c_str());
        return false;
    }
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
    if (!BENCH_Run(configure)) {
        state.SkipWithError(("failed: " + configure).c_str());
        return false;
    }
    BENCH_Run("WinPOS 0. 0. 60. 70.");
    BENCH_Run(command);
    BENCH_Refresh();
    if (WIN_WindowCount() != 1) {
        state.SkipWithError(("no window of " + command).c_str());
        return false;
    }
    return true;
}

std::string WriteFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const std::string file = std::string(ZQ7_BINARY_DIR) + "/osakernel/" + name;
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return file;
}

void StepAndRefresh(benchmark::State& state) {
    for (auto _ : state) {
        if (!BENCH_Run("Step")) return state.SkipWithError("Step failed");
        BENCH_Refresh();
    }
    state.SetItemsProcessed(state.iterations());
    // The lines the window drew (one a task, as many as it shows).
    state.counters["lines"] = WIN_WindowCount() ? WIN_WindowAt(0)->contentHeight : 0;
    WIN_ResetWindowRecords();
}

// The configuration's TASK.TASKS window.
void BM_TasksWindowAfterStep(benchmark::State& state) {
    if (Setup(state, "TASK.CONFIG " + WriteFile("bench-kernel.zq7", kernelcfg::File()) + " current_tcb", "TASK.TASKS"))
        StepAndRefresh(state);
}

// The kernel extension's EXTension.TASKS window, drawn by its PowerPC code in the interpreter.
void BM_ExtensionTasksWindowAfterStep(benchmark::State& state) {
    const extenc::Built ext = extenc::Load(std::string(ZQ7_BINARY_DIR) + "/osaext/kernelext");
    if (ext.text.empty()) return state.SkipWithError("no kernel extension");
    if (Setup(state, "TASK.CONFIG " + WriteFile("bench-kernelext.zq7", ext.AsFile("init").Bytes()), "EXTension.TASKS"))
        StepAndRefresh(state);
}

}  // namespace

BENCHMARK(BM_TasksWindowAfterStep)->Iterations(500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ExtensionTasksWindowAfterStep)->Iterations(500)->Unit(benchmark::kMicrosecond);
