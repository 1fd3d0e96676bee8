#include "sim/register.h"

#include "core/reset.h"
#include "sim/access_break.h"
#include "sim/memmap.h"
#include "sim/standin/bus_cycles.h"
#include "sim/standin/time.h"

namespace {

void ResetSimulation() {
    SIM_ResetMemoryMapForTests();
    SIM_ResetAccessBreaksForTests();
    SIM_ResetTimeForTests();
    SIM_RecordBusCyclesForTests(nullptr);
}

}  // namespace

void SIM_Register() { HOST_RegisterReset(ResetSimulation); }
