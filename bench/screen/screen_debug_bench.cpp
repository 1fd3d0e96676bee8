// The debugger case of the screen update: after each Step of a program on the built-in
// simulator, the refresh and screen update of the register window, a 40-line list window
// (following the PC) and a 16-line dump of the stack area below the stack pointer; a loop that stays inside the list's visible zone, and straight-line code
// that scrolls the list every step. Reported: time per step with its update, bytes per update.
// The watch cases step a loaded C program with a watch window of 0, 1, 20 or 40 entries
// (members through pointers, array elements, scalars): the difference to 0 is the watch's cost.
// The demo cases step the demo program under no windows, the windows of its start script, and
// those with a watch window of 8 of its variables.
#include <benchmark/benchmark.h>

#include <filesystem>

#include <string>
#include <vector>

#include "sim_session.h"
#include "core/argstack.h"
#include "core/cmd.h"
#include "core/driver.h"
#include "core/error.h"
#include "core/module.h"
#include "debug/access.h"
#include "debug/device.h"
#include "front/headless/register.h"
#include "link/options.h"
#include "link/target.h"
#include "win/display/dlist.h"
#include "win/display/screen_state.h"
#include "win/display/update.h"
#include "win/refresh.h"
#include "win/window.h"
#include "win/window_system.h"

namespace {

bool Run(const std::string& line) { return BENCH_Run(line); }
void Refresh() { BENCH_Refresh(); }

bool Setup(benchmark::State& state, const std::vector<std::uint8_t>& code) {
    if (!BENCH_StartSimulator(state)) return false;
    for (std::size_t at = 0; at < code.size(); at += 1024) {
        const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(1024, code.size() - at));
        EMU_WriteMemory(AddressValue{0x1000 + static_cast<std::uint32_t>(at), ACCESS_D}, n, 1, code.data() + at, 0, 0);
    }
    Run("Register.Set PC 0x1000");
    Run("Register.Set SP 0xEFF0");
    Run("WinPOS 0. 0. 40. 13.");
    Run("Register");
    Run("WinPOS 42. 0. 90. 40.");
    Run("Data.List");
    Run("WinPOS 0. 42. 90. 16.");
    Run("Data.dump 0xEE00");
    Refresh();
    if (WIN_WindowCount() != 3) {
        state.SkipWithError(("not the three windows: " + std::to_string(WIN_WindowCount())).c_str());
        return false;
    }
    return true;
}

// Steps with a screen update after each; the bytes the updates sent, or false when a step failed.
bool StepAndUpdate(benchmark::State& state, std::size_t& bytes) {
    bytes = 0;
    for (auto _ : state) {
        g_screenBytes = 0;
        if (!Run("Step")) {
            state.SkipWithError("Step failed");
            return false;
        }
        Refresh();
        bytes += g_screenBytes;
    }
    return true;
}

// period: the steps from one increment of ER1 to the next (the check that the steps ran); the
// program stores ER1 after each increment into the dumped memory, so that the dump changes too.
void Steps(benchmark::State& state, const std::vector<std::uint8_t>& code, std::uint32_t period) {
    if (!Setup(state, code)) return;
    std::size_t bytes = 0;
    if (!StepAndUpdate(state, bytes)) return;
    const std::uint32_t er1 = LINK_Registers(0).w[1];
    const auto steps = static_cast<std::uint32_t>(state.iterations());
    if (er1 != (steps + period - 1) / period)
        return state.SkipWithError(("the program did not run as stepped: ER1 " + std::to_string(er1)).c_str());
    state.SetItemsProcessed(state.iterations());
    state.counters["bytes_per_update"] = static_cast<double>(bytes) / static_cast<double>(state.iterations());
    WIN_ResetWindowRecords();
}

// inc.l #1,er1 ; mov.l er1,@0xEE00:32 ; bra back to the inc
const std::vector<std::uint8_t> kIncAndStore = {0x0B, 0x71, 0x01, 0x00, 0x6B, 0xA1, 0x00, 0x00, 0xEE, 0x00};

void BM_DebuggerStepLoopInView(benchmark::State& state) {
    std::vector<std::uint8_t> code = kIncAndStore;
    code.insert(code.end(), {0x40, 0xF4});
    Steps(state, code, 3);
}

// 1,000 times the increment and its store: every step below the bottom margin scrolls the list
void BM_DebuggerStepStraightLine(benchmark::State& state) {
    std::vector<std::uint8_t> code;
    for (int i = 0; i < 1000; ++i) code.insert(code.end(), kIncAndStore.begin(), kIncAndStore.end());
    Steps(state, code, 2);
}

// Steps of a branch to itself under the register window and 0, 1 or 10 dumps of memory the program
// does not touch: nothing a window shows changes, so the difference to 0 is the cost of checking
// unchanged windows (bytes_per_update: what the screen update still sent).
void BM_DebuggerStepUnchangedWindows(benchmark::State& state) {
    if (!BENCH_StartSimulator(state)) return;
    const std::uint8_t self[] = {0x40, 0xFE};
    EMU_WriteMemory(AddressValue{0x1000, ACCESS_D}, sizeof self, 1, self, 0, 0);
    Run("Register.Set PC 0x1000");
    Run("Register.Set SP 0xEFF0");
    Run("WinPOS 0. 0. 40. 13.");
    Run("Register");
    const int dumps = static_cast<int>(state.range(0));
    for (int i = 0; i < dumps; ++i) {
        Run("WinPOS " + std::to_string(42 + (i % 2) * 46) + ". " + std::to_string((i / 2) * 12) + ". 44. 10.");
        Run("Data.dump " + std::to_string(0xE000 + 0x100 * i));
    }
    Refresh();
    if (WIN_WindowCount() != 1 + dumps) return state.SkipWithError("not every window opened");
    std::size_t bytes = 0;
    if (!StepAndUpdate(state, bytes)) return;
    if (LINK_Registers(0).w[REG_PC] != 0x1000) return state.SkipWithError("the program left its loop");
    state.SetItemsProcessed(state.iterations());
    state.counters["bytes_per_update"] = static_cast<double>(bytes) / static_cast<double>(state.iterations());
    WIN_ResetWindowRecords();
}
BENCHMARK(BM_DebuggerStepUnchangedWindows)->Arg(0)->Arg(1)->Arg(10)->Iterations(2000)->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)->ReportAggregatesOnly(true);

BENCHMARK(BM_DebuggerStepLoopInView)->Iterations(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DebuggerStepStraightLine)->Iterations(1000)->Unit(benchmark::kMicrosecond);

// Steps of the value printer's program (its start is a loop on itself) under a watch window.
void BM_DebuggerStepWithWatch(benchmark::State& state) {
    const std::string program = std::string(ZQ7_BINARY_DIR) + "/e2eprog/varprint.coff";
    if (!std::filesystem::exists(program)) return state.SkipWithError("no varprint.coff (build the tests)");
    if (!Setup(state, {0x40, 0xFE})) return;
    if (!Run("Data.LOAD.COFF " + program + " /INT16") || !Run("Register.Set PC _start"))
        return state.SkipWithError("the program did not load");
    const auto entries = static_cast<int>(state.range(0));
    if (entries > 0) {
        Run("WinPOS 92. 0. 60. 42.");
        Run("Var.Watch");
    }
    static const char* const kTexts[] = {"head->next->val", "values[3]", "total", "n1.next->val", "minus"};
    for (int i = 0; i < entries; ++i) Run(std::string("Var.AddWatch ") + kTexts[i % 5] + "+" + std::to_string(i));
    Refresh();
    for (auto _ : state) {
        if (!Run("Step")) return state.SkipWithError("Step failed");
        Refresh();
    }
    state.SetItemsProcessed(state.iterations());
    WIN_ResetWindowRecords();
}
BENCHMARK(BM_DebuggerStepWithWatch)->Arg(0)->Arg(1)->Arg(20)->Arg(40)->Iterations(1000)->Unit(benchmark::kMicrosecond);

// Steps of the demo program from its start: no windows (0), the windows its start script opens (1),
// and those beside a watch window of its array's elements and its total (2). The differences to 0
// are what the windows add to a step.
void BM_DebuggerStepDemoWindows(benchmark::State& state) {
    const std::string program = std::string(ZQ7_BINARY_DIR) + "/demo.coff";
    if (!std::filesystem::exists(program)) return state.SkipWithError("no demo.coff (build the demo)");
    if (!BENCH_StartSimulator(state)) return;
    if (!Run("Data.LOAD " + program) || !Run("Register.Set PC _start"))
        return state.SkipWithError("the demo did not load");
    const auto shown = state.range(0);
    if (shown >= 1) {
        for (const char* line : {"WinPOS 0. 0. 40. 13.", "Register /SpotLight", "WinPOS 48. 0. 90. 20.", "Data.List",
                                 "WinPOS 0. 18. 40. 8.", "Data.dump values"})
            Run(line);
    }
    if (shown >= 2) {
        Run("WinPOS 48. 24. 60. 12.");
        Run("Var.Watch");
        for (int i = 6; i >= 0; --i) Run("Var.AddWatch values[" + std::to_string(i) + "]");
        Run("Var.AddWatch total");
    }
    Refresh();
    if (WIN_WindowCount() != (shown == 0 ? 0 : shown == 1 ? 3 : 4)) return state.SkipWithError("not every window opened");
    for (auto _ : state) {
        if (!Run("Step")) return state.SkipWithError("Step failed");
        Refresh();
    }
    state.SetItemsProcessed(state.iterations());
    WIN_ResetWindowRecords();
}
BENCHMARK(BM_DebuggerStepDemoWindows)->Arg(0)->Arg(1)->Arg(2)->Iterations(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
