// Stand-in for the trace rings' bus-cycle recorder: nothing is recorded unless a test gives the
// records a place to go.
#pragma once
#include <cstdint>
#include <vector>

struct SimBusCycle {
    std::uint64_t time;
    std::uint32_t address;
    std::uint32_t value;
    std::uint32_t word;   // size | bus width << 8 | access kind << 16
};

int SIM_RecordingBusCycles();
void SIM_RecordBusCycle(const SimBusCycle& cycle);
// Tests: records into the vector from now on (null: recording off).
void SIM_RecordBusCyclesForTests(std::vector<SimBusCycle>* into);
