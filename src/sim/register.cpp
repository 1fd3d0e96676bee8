/*
 * Hands the host one function that puts the units of this layer back to their starting state;
 * registering it resets nothing yet.
 */
#include "sim/register.h"

#include "core/reset.h"
#include "sim/access_break.h"
#include "sim/commands.h"
#include "sim/memmap.h"
#include "sim/models.h"
#include "sim/ports.h"
#include "sim/services.h"
#include "sim/shared.h"
#include "sim/simtime.h"
#include "sim/trace_rings.h"

namespace {

void ResetSimulation() {
    SIM_ResetModelsForTests();
    SIM_ResetSharedForTests();
    SIM_ResetMemoryMapForTests();
    SIM_ResetAccessBreaksForTests();
    SIM_ResetTimeForTests();
    SIM_ResetPorts();
    SIM_ResetTraceRingsForTests();
    // Area 0 is also what the services start with.
    SIM_SetModelArea(0);
    SIM_ResetCommandsForTests();
    SIM_RefillProcessor(1);
}

}  // namespace

void SIM_Register() { HOST_RegisterReset(ResetSimulation); }
