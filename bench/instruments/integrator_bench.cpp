// The bus integrator's recording access: a full trace memory of 524,288 records in the modelled
// integrator (a bus pattern with a few changing bytes, stamp wraps and time records), uploaded as
// the first display after a stop does it: both streams block by block, decoded and time-stamped.
// Items per second are records.
#include <benchmark/benchmark.h>

#include <cstring>

#include "app/app.h"
#include "core/reset.h"
#include "instruments/analyzers/integrator/hardware.h"
#include "instruments/analyzers/integrator/upload.h"
#include "link/adapter.h"
#include "link/message.h"
#include "link/simmodules/integrator/integrator_model.h"
#include "link/simmodules/integrator/integrator_wire.h"

namespace {

void Program(std::uint8_t command) {
    LinkMessage* m = INTEG_Message(INTEG_MSG_PROGRAM, command);
    INTEG_Send(m, LINK_HEADER_SIZE + INTEG_CONFIG_BYTES);
}

bool Record(IntegStateReply* state) {
    APP_Wire();
    HOST_ResetAll();
    if (!LINK_SimAdapterConfigLine("SIMADAPTER=82")) return false;
    INTEG_Address() = LINK_AdapterModuleAddress(INTEG_MODULE_TYPE);
    INTEG_AllocateStore(INTEG_DEPTH);
    Program(INTEG_PROG_ARM);
    std::uint8_t data[INTEG_DATA_BYTES] = {};
    for (std::uint32_t k = 0; k < INTEG_DEPTH; ++k) {
        data[0] = static_cast<std::uint8_t>(k);
        data[1] = static_cast<std::uint8_t>(k >> 8);
        data[12] = static_cast<std::uint8_t>(k / 5);
        LINK_IntegratorModelSample(std::uint64_t{k} * 1024 + (k % 3) * 51, data, static_cast<std::uint16_t>(k & 0x0F));
    }
    Program(INTEG_PROG_OFF);
    return INTEG_ReadState(state) && state->wrapped;
}

void BM_UploadAndStamp(benchmark::State& state) {
    IntegStateReply s;
    if (!Record(&s)) {
        state.SkipWithError("the recording could not be made");
        return;
    }
    for (auto _ : state) {
        INTEG_BeginUpload(static_cast<std::int32_t>(INTEG_DEPTH), s.count % INTEG_DEPTH, false, s.startTime);
        if (INTEG_StampTimes(0) != 1 || !INTEG_Upload().timed) state.SkipWithError("the recording was not processed");
        benchmark::DoNotOptimize(INTEG_Upload().times.data());
    }
    state.SetItemsProcessed(state.iterations() * INTEG_DEPTH);
}
BENCHMARK(BM_UploadAndStamp)->Unit(benchmark::kMillisecond);

}  // namespace
