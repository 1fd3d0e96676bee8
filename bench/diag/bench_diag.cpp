// BUSTEST of 1 MB written and verified, and a 1 MB BUSSET fill, on the bus model the tests use
// (flat memories behind the host callback slots). Counted in bytes per second.
#include <benchmark/benchmark.h>

#include "app/app.h"
#include "commands/diag/bus_model.h"
#include "core/cmd.h"
#include "core/driver.h"
#include "core/module.h"
#include "core/reset.h"
#include "win/msgline.h"

namespace {

constexpr std::int64_t kBytes = 0x100000;

BusModel& Model() {
    static BusModel* model = [] {
        APP_Wire();
        HOST_ResetAll();
        HOST_AllocTransferBuffers();
        HOST_SetCurrentDevice(HOST_GeneralDevice());
        CBF_SelectModule();
        auto* m = new BusModel;
        m->Install();
        return m;
    }();
    return *model;
}

void Run(benchmark::State& state, const char* line) {
    BusModel& model = Model();
    for (auto _ : state) {
        model.accesses.clear();
        if (CBF_ExecuteCommand(line) != 1) state.SkipWithError(line);
    }
    state.SetBytesProcessed(state.iterations() * kBytes);
    state.SetLabel(WIN_MessageLineText() + " " + std::to_string(model.accesses.size()) + " accesses");
}

void BM_BusTestLong(benchmark::State& state) { Run(state, "BUSTEST FD:0--0FFFFF /Long"); }
void BM_BusSetFill(benchmark::State& state) { Run(state, "BUSSET FD:0--0FFFFF %LONG 0x12345678"); }

}  // namespace

BENCHMARK(BM_BusTestLong)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BusSetFill)->Unit(benchmark::kMillisecond);
