// Interpreter speed: a compute-bound program (sieve and CRC-32) run to its SLEEP for each class,
// with known-bits tracking on; items per second are executed H8 instructions.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "cpu/iss_runner.h"

namespace {

void RunProgram(benchmark::State& state, CpuClass cls, const char* suffix) {
    const std::string path = std::string(ZQ7_BINARY_DIR) + "/h8prog/bench-" + suffix + ".bin";
    std::vector<std::uint8_t> image, mem;
    if (!issrun::ReadImage(path, image)) {
        state.SkipWithError(("no image " + path).c_str());
        return;
    }
    std::uint64_t steps = 0;
    for (auto _ : state) {
        issrun::Load(cls, image, mem);
        const issrun::Outcome o = issrun::Run(1000000000);
        if (!o.stopped) {
            state.SkipWithError("the program did not reach SLEEP");
            return;
        }
        steps += o.steps;
        benchmark::DoNotOptimize(mem.data());
    }
    ISS_BindFlat(nullptr, 0);
    state.SetItemsProcessed(std::int64_t(steps));
}

void BM_IssH8300(benchmark::State& s) { RunProgram(s, CpuClass::H8_300, "h8300"); }
void BM_IssH8300H(benchmark::State& s) { RunProgram(s, CpuClass::H8_300H, "h8300h"); }
void BM_IssH8S(benchmark::State& s) { RunProgram(s, CpuClass::H8S, "h8300s"); }

BENCHMARK(BM_IssH8300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IssH8300H)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IssH8S)->Unit(benchmark::kMillisecond);

}  // namespace
