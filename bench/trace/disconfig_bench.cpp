// DisConfig's decode of raw samples into bus cycles, as a logic analyzer's reader runs it for each
// record it delivers: 1,000,000 samples of a bus whose strobe (line 10) rises every fourth sample,
// whose address (lines 0-15) and data (lines 16-31) are valid at the next sample with line 11
// high, and whose line 12 tells a read from a write there. Both definitions take their strobe 2,
// address and data at that one selector. Items per second are records decoded in order.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "trace/display/disconfig.h"

namespace {

constexpr std::int32_t kSamples = 1000000;

// Sample i: each bus cycle four samples long, the strobe at its first, the valid mark at its
// third; line 12 high in every other cycle.
bool ReadSample(std::int32_t i, DcSample* out) {
    if (i < 0 || i >= kSamples) return false;
    *out = DcSample{};
    const std::uint32_t cycle = static_cast<std::uint32_t>(i) / 4, phase = static_cast<std::uint32_t>(i) % 4;
    const std::uint32_t address = cycle & 0xFFFF, data = (cycle * 2654435761u) >> 16;
    out->bytes[0] = static_cast<std::uint8_t>(address);
    out->bytes[1] = static_cast<std::uint8_t>((phase == 0 ? 0x04 : 0) | (phase == 2 ? 0x08 : 0) | ((cycle & 1) ? 0x10 : 0));
    out->bytes[2] = static_cast<std::uint8_t>(data);
    out->bytes[3] = static_cast<std::uint8_t>(data >> 8);
    out->time = static_cast<std::uint64_t>(i) * 128;
    return true;
}

DcLineList Lines(int from, int count, std::int32_t condition = DC_NONE) {
    DcLineList l;
    for (int k = 0; k < count; ++k) l.lines.push_back(from + k);
    l.conditions.assign(l.lines.size(), condition);
    l.edges = condition == DC_RISING || condition == DC_FALLING;
    return l;
}

DcDefinition Cycle(const char* name, std::int32_t kind, std::int32_t line12) {
    DcDefinition d;
    d.name = name;
    d.kind = kind;
    d.strobe = Lines(10, 1, DC_RISING);
    d.strobe2 = Lines(12, 1, line12);
    d.address = Lines(0, 8);
    d.data = Lines(16, 16);
    DcSelector valid;
    valid.step = 1;
    valid.pattern = Lines(11, 1, DC_HIGH);
    d.strobe2Sample = d.addressSample = d.dataSample = valid;
    return d;
}

void DisConfigDecode(benchmark::State& state) {
    TRACE_ResetDisConfig();
    TRACE_StoreDisConfig(Cycle("rd", DC_READ, DC_LOW));
    TRACE_StoreDisConfig(Cycle("wr", DC_WRITE, DC_HIGH));
    std::int64_t cycles = 0;
    for (auto _ : state) {
        TRACE_ClearDecodeCache();
        for (std::int32_t n = 0; n < kSamples; ++n) {
            TraceRecord r{};
            TRACE_DecodeDisConfig(&r, n, ReadSample);
            cycles += r.work[0] != 0;
        }
    }
    // Every cycle but the first, whose strobe has no sample before it to rise from.
    if (cycles != static_cast<std::int64_t>(state.iterations()) * (kSamples / 4 - 1)) state.SkipWithError("wrong cycle count");
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kSamples);
    TRACE_ResetDisConfig();
}
BENCHMARK(DisConfigDecode)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
