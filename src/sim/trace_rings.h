// The trace rings of the simulator: bus cycles of the memory map and snapshots of the port
// state, in host memory, read back newest first as plain trace records.
#pragma once
#include <cstdint>

#include "cpu/iss.h"

// The interpreter's direct memory writes them too (its recorder).
using ModelBusCycle = IssBusCycle;

struct ModelPortEvent {
    std::uint64_t time;
    std::uint32_t length;    // state bytes that follow, 0-65
    std::uint8_t state[68];  // byte 0 the special pins, 1-32 ports 0-255, 33-64 ports 256-511
};

// A bus cycle as the trace commands take it: eight data lanes, a mask whose cleared bits enable
// lanes, the time stamp in trace units and the port state linked to it.
struct SimTraceRecord {
    std::uint8_t data[8];
    std::uint32_t laneMask;
    std::uint64_t timeStamp;
    std::uint32_t address;
    std::uint32_t cycleClass;   // the access kind
    std::uint32_t size;
    std::uint32_t valid;
    std::uint8_t specialPins;
    std::uint8_t ports[2][32];  // ports 0-255 and 256-511
};

// A port-event record as the port analyzer takes it.
struct SimPortRecord {
    std::uint8_t specialPins;
    std::uint8_t ports[2][32];
    std::uint64_t timeStamp;
};

// The configured depths in records (0: no ring): the trace depth and the port analyzer's depth.
void SIM_SetTraceDepths(std::uint32_t busRecords, std::uint32_t portRecords);
void SIM_ResizeTraceRing();
// Records the bus ring holds (a resize the host could not allocate leaves it as it was).
std::uint32_t SIM_TraceRingCapacity();
void SIM_TraceRingClear();
// Bus cycles recorded since the last clear, the ones the ring no longer holds included.
std::uint64_t SIM_TraceRingRecorded();
void SIM_TraceRingSelect(int record, int stopWhenFull);
int SIM_TraceRingRange(std::uint32_t* count);
void SIM_TraceRingBuildIndex(std::uint32_t first, std::uint32_t last);
int SIM_TraceReadRecord(std::uint32_t age, SimTraceRecord* record);
const ModelBusCycle* SIM_BusCycleAt(std::uint32_t age);

void SIM_PortRingClear();
void SIM_TraceRingSetup(int slave, int record, int stopWhenFull);
int SIM_PortRingLatest(std::uint32_t* count, std::uint8_t* ports0, std::uint8_t* ports1, std::uint8_t* special);
int SIM_PortRingReadRecord(std::uint32_t age, SimPortRecord* record);

// The recorders of the memory map and the ports.
bool SIM_RecordingBusCycles();
// The recorder of the interpreter's direct memory: null while no bus cycles are recorded.
IssRecorder* SIM_DirectRecorder();
void SIM_RecordBusCycle(std::uint64_t time, std::uint32_t address, std::uint32_t value, std::uint32_t word);
void SIM_RecordPortEvent();

void SIM_ResetTraceRingsForTests();
