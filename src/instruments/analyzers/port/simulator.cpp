/*
 * Adapts the simulation's port ring to the trace layer's records. Set-up, clearing and pin driving
 * go straight through to the simulation, while the two readers blank a record first and then fill
 * in the port lines. Records are addressed by age.
 */
#include "instruments/analyzers/port/simulator.h"

#include <algorithm>
#include <cstring>

#include "sim/ports.h"
#include "sim/trace_rings.h"
#include "trace/source.h"

namespace {

// Port lines as the trace items read them: lines 0-255 in the raw bytes, 256-511 in aux.
void PutPorts(const std::uint8_t* ports0, const std::uint8_t* ports1, TraceRecord* out) {
    std::memcpy(out->raw, ports0, 32);
    std::memcpy(out->aux, ports1, 32);
}

void Clear(TraceRecord* out) {
    std::memset(out, 0, sizeof *out);
    // All bits set mark every lane, and the no-time value keeps a live reading from showing a
    // time.
    out->laneMask = -1;
    out->time = TRACE_NO_TIME;
    out->cycleClass = TRACE_CYCLE_NO_BUS;
}

}  // namespace

void PORT_SimSetup(bool slave, bool armed, bool stack) { SIM_TraceRingSetup(slave, armed, stack); }

void PORT_SimClear() { SIM_PortRingClear(); }

std::uint32_t PORT_SimCount() {
    std::uint32_t count = 0;
    std::uint8_t p0[32], p1[32], special = 0;
    SIM_PortRingLatest(&count, p0, p1, &special);
    return count;
}

bool PORT_SimRecord(std::uint32_t age, TraceRecord* out) {
    Clear(out);
    SimPortRecord r;
    if (SIM_PortRingReadRecord(age, &r) < 0) return false;
    PutPorts(r.ports[0], r.ports[1], out);
    out->time = r.timeStamp;
    return true;
}

void PORT_SimLive(TraceRecord* out) {
    Clear(out);
    std::uint32_t count = 0;
    std::uint8_t p0[32], p1[32], special = 0;
    SIM_PortRingLatest(&count, p0, p1, &special);
    PutPorts(p0, p1, out);
}

void PORT_SimSetPins(const std::vector<int>& lines, const std::vector<std::uint8_t>& levels) {
    // The shorter vector sets the count, so a line without a level, or a level without a line, is
    // not driven.
    SIM_SetPortBits(lines.data(), levels.data(), static_cast<int>(std::min(lines.size(), levels.size())));
}
