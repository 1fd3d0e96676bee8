// The protocol decoders over a loaded file of 1,000,000 records: an asynchronous serial line
// (100,000 bits a second, text) and a CAN bus (500,000 bits a second, frames of eight bytes),
// each record a change of the line. One iteration decodes the whole file anew: the record reads,
// the pass and the event index; items per second are the samples read.
#include <benchmark/benchmark.h>

#include "../screen/sim_session.h"
#include "trace/trace_file.h"
#include "trace/proto_encoders.h"
#include "trace/protocol/engine.h"

namespace {

constexpr std::size_t kRecords = 1000000;

proto::Wave AsyncWave() {
    proto::Wave w(std::uint64_t{1} << 8);
    proto::Uart u{w, 8, proto::kUnitsPerSecond / 100000};
    u.Idle(20);
    for (std::uint32_t i = 0; w.records().size() < kRecords; ++i) u.Send(0x21 + i % 90);
    return w;
}

proto::Wave CanWave() {
    proto::Wave w(1);
    proto::Can bus{w, 0, proto::kUnitsPerSecond / 500000};
    bus.Idle(20);
    for (std::uint32_t i = 0; w.records().size() < kRecords; ++i) {
        proto::Can::Frame f;
        f.id = i & 0x7FF;
        f.data = {static_cast<std::uint8_t>(i), 0x55, 0xAA, 0x0F, static_cast<std::uint8_t>(i >> 8), 1, 2, 3};
        bus.Send(f);
        bus.Idle(3);
    }
    return w;
}

void Decode(benchmark::State& state, const proto::Wave& wave, const char* decoder) {
    if (!BENCH_StartSimulator(state)) return;
    ANA_LoadImage(wave.DataFile());
    TraceSource* s = ANA_FileSource();
    const std::int32_t first = *s->firstRecord, last = *s->lastRecord;
    std::size_t events = 0;
    TRACE_DecodeMask() = 2;
    for (auto _ : state) {
        std::unique_ptr<ProtocolContext> c;
        CBF_RunOverText(decoder, [](void* p) {
            *static_cast<std::unique_ptr<ProtocolContext>*>(p) = PROTO_Setup(PROTO_ReadTraceLine, PROTO_ReadTraceSample, 0);
        }, &c);
        if (!c || PROTO_Decode(c.get(), s, 1, last - first + 1, first, last + 1) != 1)
            return state.SkipWithError("the decoder did not run");
        events = c->events.size();
    }
    if (events == 0) return state.SkipWithError("nothing was decoded");
    state.counters["events"] = static_cast<double>(events);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * (last - first + 1));
}

void ProtocolAsync(benchmark::State& state) { Decode(state, AsyncWave(), "ASYNC P.8 100000."); }
void ProtocolCan(benchmark::State& state) { Decode(state, CanWave(), "CAN P.0 500000."); }

}  // namespace

BENCHMARK(ProtocolAsync)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(ProtocolCan)->Iterations(3)->Unit(benchmark::kMillisecond);
