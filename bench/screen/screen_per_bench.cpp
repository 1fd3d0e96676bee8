// The peripheral view's costs: compiling a 5,000-line description (both passes), and the PER
// window's refresh after each Step of a program on the simulator, with 100 registers in 10 groups.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "debug/access.h"
#include "link/target.h"
#include "sim_session.h"
#include "views/per/per.h"
#include "win/compile_entry.h"

namespace {

// Groups of ten byte registers, each cut into two bit fields: 31 lines per group.
std::string Description(int groups) {
    std::string s;
    char line[160];
    for (int g = 0; g < groups; ++g) {
        std::snprintf(line, sizeof line, "GROUP.BYTE D:0x%X--0x%X \"UNIT%d\"\n", 0xFFFC00 + 16 * g, 0xFFFC00 + 16 * g + 9, g);
        s += line;
        for (int r = 0; r < 10; ++r) {
            std::snprintf(line, sizeof line, "LINE 0x%X \"R%d_%d\"\nBIT 4--7 \"HI\" \"a\",\"b\",\"c\"\nBIT 0--3 \"LO\" \"x\",\"y\"\n", r, g, r);
            s += line;
        }
    }
    return s;
}

void BM_PerCompile5000Lines(benchmark::State& state) {
    if (!BENCH_StartSimulator(state)) return;
    static std::string text;
    text = Description(161) + std::string(9, '\n');   // 161 groups of 31 lines and 9 blank lines: 5,000
    int failed = 0;
    for (auto _ : state) {
        CBF_RunOverText(
            "",
            [](void* p) {
                if (EDIT_CompileSource(0, "b.per", nullptr, PER_Compile, [](char*) { return text; }, 0, nullptr) == 4)
                    ++*static_cast<int*>(p);
            },
            &failed);
    }
    if (failed) state.SkipWithError(EDIT_LastCompileError().key ? EDIT_LastCompileError().key : "compile failed");
    state.counters["lines"] = static_cast<double>(EDIT_SplitLines(text.c_str()).size());
    WIN_ResetWindowRecords();
}

void BM_PerRefreshAfterStep(benchmark::State& state) {
    if (!BENCH_StartSimulator(state)) return;
    // inc.l #1,er1 ; mov.b r1l,@0xFFFC00:32 ; bra back: the first register changes every three steps.
    const std::vector<std::uint8_t> code = {0x0B, 0x71, 0x6A, 0xA9, 0x00, 0xFF, 0xFC, 0x00, 0x40, 0xF6};
    EMU_WriteMemory(AddressValue{0x1000, ACCESS_D}, static_cast<std::uint32_t>(code.size()), 1, code.data(), 0, 0);
    const std::string path = std::string(ZQ7_BINARY_DIR) + "/bench_per.per";
    std::ofstream(path) << Description(10);
    BENCH_Run("Register.Set PC 0x1000");
    BENCH_Run("WinPOS 0. 0. 90. 50.");
    if (!BENCH_Run("PER.view " + path) || WIN_WindowCount() != 1) return state.SkipWithError("no PER window");
    BENCH_Refresh();
    std::size_t bytes = 0;
    for (auto _ : state) {
        g_screenBytes = 0;
        if (!BENCH_Run("Step")) return state.SkipWithError("Step failed");
        BENCH_Refresh();
        bytes += g_screenBytes;
    }
    if (LINK_Registers(0).w[1] == 0) return state.SkipWithError("the program did not run");
    state.counters["bytes_per_update"] = static_cast<double>(bytes) / static_cast<double>(state.iterations());
    WIN_ResetWindowRecords();
}

}  // namespace

BENCHMARK(BM_PerCompile5000Lines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PerRefreshAfterStep)->Iterations(1000)->Unit(benchmark::kMicrosecond);
