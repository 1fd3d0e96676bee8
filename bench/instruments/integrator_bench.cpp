// The bus integrator's recording access: a full trace memory of 524,288 records in the modelled
// integrator (a bus pattern with a few changing bytes, stamp wraps and time records), uploaded as
// the first display after a stop does it: both streams block by block, decoded, time-stamped and
// numbered. Items per second are records.
#include <benchmark/benchmark.h>

#include "app/app.h"
#include "core/reset.h"
#include "instruments/analyzers/integrator/group.h"
#include "instruments/analyzers/module.h"
#include "link/adapter.h"
#include "link/simmodules/integrator/integrator_model.h"
#include "link/simmodules/integrator/integrator_wire.h"
#include "trace/source.h"

namespace {

bool Record() {
    APP_Wire();
    HOST_ResetAll();
    if (!LINK_SimAdapterConfigLine("SIMADAPTER=82")) return false;
    INTEG_Reset(0);
    AmodModule& m = INTEG_Module();
    if (m.state != INTEG_OFF) return false;
    AMOD_Arm(m);
    std::uint8_t data[INTEG_DATA_BYTES] = {};
    for (std::uint32_t k = 0; k < INTEG_DEPTH; ++k) {
        data[0] = static_cast<std::uint8_t>(k);
        data[1] = static_cast<std::uint8_t>(k >> 8);
        data[12] = static_cast<std::uint8_t>(k / 5);
        LINK_IntegratorModelSample(std::uint64_t{k} * 1024 + (k % 3) * 51, data, static_cast<std::uint16_t>(k & 0x0F));
    }
    AMOD_Off(m);
    return m.live.queryState(0) == 1 && *m.live.lastRecord - *m.live.firstRecord + 1 == static_cast<std::int32_t>(INTEG_DEPTH);
}

void BM_UploadStampAndNumber(benchmark::State& state) {
    if (!Record()) {
        state.SkipWithError("the recording could not be made");
        return;
    }
    AmodModule& m = INTEG_Module();
    for (auto _ : state) {
        m.toRead = true;
        if (m.live.queryState(0) != 1 || *m.live.zeroTime == TRACE_NO_TIME)
            state.SkipWithError("the recording was not processed");
        benchmark::DoNotOptimize(*m.live.firstRecord);
    }
    state.SetItemsProcessed(state.iterations() * INTEG_DEPTH);
}
BENCHMARK(BM_UploadStampAndNumber)->Unit(benchmark::kMillisecond);

}  // namespace
