// The extension interpreter on the corpus's CRC-32 routine (built -O2 by the PowerPC compiler)
// over a 4 KB buffer of the data region. Reported: instructions interpreted per second.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "osaware/ext_encoder.h"
#include "osaware/ppcsim/ppcsim.h"

namespace {

void BM_InterpreterCrc32(benchmark::State& state) {
    const extenc::Built corpus = extenc::Load(std::string(ZQ7_BINARY_DIR) + "/osaext/corpus-O2");
    if (corpus.text.empty() || !corpus.symbols.count("corpus_crc32")) {
        state.SkipWithError("no extension corpus");
        return;
    }
    std::vector<std::uint8_t> text = corpus.text, data(0x2000);
    for (std::size_t k = 0; k < 0x1000; ++k) data[0x1000 + k] = static_cast<std::uint8_t>(k * 131 + 7);
    PpcRegisterRecord record;
    PPCSIM_InitRecord(&record, PpcImage{0, static_cast<std::uint32_t>(text.size()), 0xF000, 0x11000, 0x10000,
                                        text.data(), data.data()});
    const std::uint32_t entry = corpus.At("corpus_crc32");
    const std::uint64_t before = PPCSIM_InstructionsRun();
    std::uint32_t crc = 0;
    for (auto _ : state) {
        crc ^= PPCSIM_Call(&record, entry, "ii", 0x10000u, 0x1000u);
        benchmark::DoNotOptimize(crc);
    }
    const double instructions = static_cast<double>(PPCSIM_InstructionsRun() - before);
    state.counters["instructions/s"] = benchmark::Counter(instructions, benchmark::Counter::kIsRate);
    if (record.runResult) state.SkipWithError("the routine failed");
}
BENCHMARK(BM_InterpreterCrc32)->Unit(benchmark::kMillisecond);

}  // namespace
