// The trace modules of the module bus (the older type 18 and the types 19-23) as modelled modules
// of the simulated adapter, one instance per slot: the control registers, the configuration image
// (its blocks kept), the trace RAM of 16-byte records with its 5-byte memory port for the self
// check (the older module: 5-byte units, four to a bus cycle, and its resource RAM), the
// counter with its write pointer and overflow, the trigger delay and the block read of the newest
// records first. While recording (register 7) it takes the simulator's bus cycles as records
// with a Gray-coded time stamp.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

struct TraceModuleSettings {
    std::uint8_t hardwareCode = 0x05;   // message 17's answer
    int stuckBit = -1;                  // a bit (0-127) of every record (older: 0-39 of every unit) that always reads 1
    int refuseBlock = -1;               // the image block (counted from 0) answered with a failure
    bool refuseCounter = false;         // the counter read answered with a failure
    // A counter reply a test sets in place of the counter's own (status, low word, high byte).
    bool counterOverride = false;
    std::uint8_t counterStatus = 0, counterHigh = 0;
    std::uint16_t counterLow = 0;
};

struct TraceModuleLog {
    std::vector<int> codes;                             // every message's command code
    std::vector<std::array<std::uint8_t, 2>> registers; // register writes: number, value
    std::vector<std::array<std::uint8_t, 3>> clocks;    // the clock message's three bytes
    std::vector<std::array<std::uint32_t, 2>> imageBlocks;   // offset, length (0 ends an image)
    std::vector<std::uint8_t> image;                    // the last image's bytes
    std::uint32_t triggerDelay = 0;                     // message 21's address word
    std::vector<std::uint32_t> resourceChunks;          // the first word of every message 7
};

// The slot's instance (slot 0 answers at 0x7FFF, slot 1 at 0xBFFF, ...).
TraceModuleSettings& LINK_TraceModel(int slot);
const TraceModuleLog& LINK_TraceModelLog(int slot);
// A record of the slot's trace RAM by hardware index, as the module holds it.
std::array<std::uint8_t, 16> LINK_TraceModelRecord(int slot, std::uint32_t index);
// Writes a record of the slot's trace RAM, as a test's fault or pattern.
void LINK_TraceModelWriteRecord(int slot, std::uint32_t index, const std::uint8_t* bytes);
// Records the simulator's trace ring, oldest cycle first, into every recording instance (then
// clears the ring): each cycle becomes one record at the write pointer. The ring records while
// an instance does, and every message takes what it holds first.
void LINK_TraceModelTakeSimulatorTrace();
// The older module: writes 5-byte units of its trace memory; its resource RAM.
void LINK_TraceModelWriteUnits(int slot, std::uint32_t index, const std::uint8_t* bytes, std::uint32_t units);
std::vector<std::uint8_t> LINK_TraceModelUnits(int slot, std::uint32_t index, std::uint32_t units);
const std::vector<std::uint32_t>& LINK_TraceModelResources(int slot);
void LINK_RegisterTraceModel();
void LINK_ResetTraceModel();
