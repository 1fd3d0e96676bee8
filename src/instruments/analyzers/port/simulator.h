// The port analyzer on the built-in simulator: the simulation's port ring records the port lines
// (set up at every state change), its newest state is the live input, and the port pins are
// driven through the simulation's port bits.
#pragma once
#include <cstdint>
#include <vector>

struct TraceRecord;

inline constexpr std::uint32_t PORT_SIM_DEPTH = 65536;

// The ring follows the state: slave (the bus trace's recording), recording while armed, Stack
// stopping when full.
void PORT_SimSetup(bool slave, bool armed, bool stack);
void PORT_SimClear();
// Records the ring holds.
std::uint32_t PORT_SimCount();
// The record of an age (0 the newest) with its lines and time; false when the ring holds none.
bool PORT_SimRecord(std::uint32_t age, TraceRecord* out);
// The port lines now.
void PORT_SimLive(TraceRecord* out);
// Drives port lines: each line's level.
void PORT_SimSetPins(const std::vector<int>& lines, const std::vector<std::uint8_t>& levels);
