// The logic probe's recording access: a full recording of 262,143 samples in the modelled probe
// (Fix rate, a counter on the lanes), uploaded block by block, time-stamped and numbered as the
// first display after a stop does it, with plain and with packed uploads. Items per second are
// records.
#include <benchmark/benchmark.h>

#include <string>

#include "app/app.h"
#include "core/reset.h"
#include "instruments/probe/probe.h"
#include "link/adapter.h"
#include "link/simmodules/probe/probe_model.h"

namespace {

constexpr std::int32_t kSamples = 262143;
constexpr std::uint64_t kPeriod = 1280;

bool Record() {
    APP_Wire();
    HOST_ResetAll();
    if (!LINK_SimAdapterConfigLine("SIMADAPTER=80:256K:LARGE")) return false;
    ZB_Reset(0);
    ZB().s.rateMode = ZB_RATE_FIX;
    ZB().s.rate = 10000000;
    ZB().s.size = kSamples;
    ZB_UpdateDeviceSettings();
    ZB_Arm();
    const std::uint64_t t0 = LINK_ProbeModelTime();
    // A line pattern that changes the first two lanes at every sample.
    for (std::int32_t k = 0; k < kSamples; ++k)
        LINK_ProbeModelLines(t0 + static_cast<std::uint64_t>(k) * kPeriod, static_cast<std::uint64_t>(k) * 0x0101);
    ZB_Off();
    ProbeSource* s = ZB_LiveSource();
    return s->state(0) == 1 && *s->last - *s->first + 1 == kSamples;
}

void BM_UploadAndNumber(benchmark::State& state) {
    if (!Record()) {
        state.SkipWithError("the recording could not be made");
        return;
    }
    ZB_SetPackedUploads(static_cast<int>(state.range(0)));
    ProbeSource* s = ZB_LiveSource();
    for (auto _ : state) {
        ZB().newRecording = true;
        if (s->state(0) != 1) state.SkipWithError("the recording was not processed");
        benchmark::DoNotOptimize(*s->first);
    }
    state.SetItemsProcessed(state.iterations() * kSamples);
}
BENCHMARK(BM_UploadAndNumber)->Arg(0)->Arg(1)->ArgNames({"packed"})->Unit(benchmark::kMillisecond);

}  // namespace
