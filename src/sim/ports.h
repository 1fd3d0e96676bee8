// Port pins: one bit array the models drive and read, eight special pins in front of the
// numbered port bits, and the port-change callbacks of the bits a write changes.
#pragma once
#include <cstdint>

#include "sim/simul.h"

struct SimModel;

inline constexpr int SIM_PORT_BITS = 65536;
inline constexpr int SIM_PORT_STATE_BYTES = 65;   // what a port-event record holds

// offset -8..-1 the special pins, 0.. the port bits; width up to 32 (64 for the wide services).
int SIM_GetPort(int offset, int width, std::uint64_t* value, int widest);
int SIM_SetPort(int offset, int width, std::uint64_t value, int widest);
void* SIM_RegisterPortChange(simulCallback callback, simulPtr privateWord, int offset, int width, int version);
void SIM_RemovePortChangesOf(SimModel* model);
// The port analyzer: bits set from values (nonzero: 1), in 64-bit chunks where consecutive.
void SIM_SetPortBits(const int* bits, const std::uint8_t* values, int count);

// An instrument on the first port bits (a logic probe's lines): told the simulated time of every
// write that changed one of them, after the change. One watcher; null removes it.
inline constexpr int SIM_WATCHED_PORT_BITS = 64;
using SimPortWatcher = void (*)(std::uint64_t now);
void SIM_SetPortWatcher(SimPortWatcher watcher);

// The state bytes a port-event record takes (at most SIM_PORT_STATE_BYTES), their count.
int SIM_PortState(std::uint8_t* bytes);
std::uint8_t SIM_SpecialPins();
void SIM_ClearSpecialPins();
// At every simulator reset: no bit defined, the special pins 0.
void SIM_ResetPorts();
