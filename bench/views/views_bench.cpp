// Memory commands of the Data group on the built-in simulator, driven as a user types them, over
// 1 MB of pseudo-random data: Data.SUM of every kind, Data.Test /Toggle and /PRANDOM. Bytes per
// second are the bytes of the range.
#include <benchmark/benchmark.h>

#include <string>

#include "../screen/sim_session.h"

namespace {

constexpr std::int64_t kBytes = 0x100000;
const char* const kRange = "0x100000++0xFFFFF";

bool Prepare(benchmark::State& state) {
    if (!BENCH_StartSimulator(state)) return false;
    if (!BENCH_Run(std::string("Data.PATTERN ") + kRange + " /PRANDOM")) {
        state.SkipWithError("no pattern");
        return false;
    }
    return true;
}

void Timed(benchmark::State& state, const std::string& line) {
    if (!Prepare(state)) return;
    for (auto _ : state)
        if (!BENCH_Run(line)) return state.SkipWithError(("failed: " + line).c_str());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kBytes);
}

const char* const kKinds[] = {"BYTE", "WORD", "LONG", "XORWORD9", "ROTWORD9", "EVEN",
                              "ODD", "CRC16", "CRC32", "ROTBYTE", "ROTWORD", "ROTLONG"};

void Sum(benchmark::State& state) {
    const char* kind = kKinds[state.range(0)];
    state.SetLabel(kind);
    Timed(state, std::string("Data.SUM ") + kRange + " /" + kind);
}
BENCHMARK(Sum)->DenseRange(0, 11)->Unit(benchmark::kMillisecond);

void TestToggle(benchmark::State& state) { Timed(state, std::string("Data.Test ") + kRange + " /Toggle"); }
BENCHMARK(TestToggle)->Unit(benchmark::kMillisecond);

void TestPseudoRandom(benchmark::State& state) { Timed(state, std::string("Data.Test ") + kRange + " /PRANDOM"); }
BENCHMARK(TestPseudoRandom)->Unit(benchmark::kMillisecond);

}  // namespace
