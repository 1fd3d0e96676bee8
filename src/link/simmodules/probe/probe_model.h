// The logic probe as a modelled module of the simulated adapter (type code 80): it answers the
// probe's messages, keeps a trace RAM of its depth and, while armed, records its 64 lines, which
// are the simulator's port bits 0-63 (or a test's pattern), in Transient rate one record per
// change and in Fix rate one per sample period; it triggers on the TSYNC masks, counts TDelay and
// fills the status reply.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "link/simmodules/pattern_player.h"

struct ProbeModelSettings {
    std::uint32_t depth = 262144;   // 65,536, 131,072 or 262,144 records
    bool large = false;
    bool soc = false;
    int stuckBit = -1;              // a data bit of the trace RAM that always reads 1
    int refuseChunk = -1;           // the PLD chunk (counted from 0) answered with a failure
    std::uint8_t configureStatus = 1, programStatus = 1, registerStatus = 1;
};

// What the model was sent, for the tests.
struct ProbeModelLog {
    std::vector<int> codes;                       // every message's command code
    std::vector<std::array<std::uint32_t, 3>> pldChunks;   // sub-code, offset, length
    std::vector<std::uint8_t> pldImage;           // the chunks' bytes in order
    std::vector<std::uint8_t> config;             // the last configuration record
    std::uint32_t startOffset = 0;
    std::vector<std::array<std::uint8_t, 9>> pulses;   // code, then header bytes 16-23
    std::vector<std::uint8_t> lastReadSubcodes;   // sub-codes of the uploads
    std::vector<std::uint32_t> readLaneWords;
};

ProbeModelSettings& LINK_ProbeModel();
const ProbeModelLog& LINK_ProbeModelLog();
// The probe's pattern generator.
const PatternPlayer& LINK_ProbeModelPattern();
// The settings behind the type code of the configuration line: 64K, 128K, 256K, LARGE, SOC.
void LINK_ProbeModelConfigure(const char* suffix);
// A test's pattern: the lines take the value at the time (in time units, never earlier than before).
void LINK_ProbeModelLines(std::uint64_t time, std::uint64_t lines);
// A test's SOC lines in Mux rate: from the time on, the 32 lines of a multiplexer slot have these
// levels (in the other rates the upper lanes are the lines' upper 32 bits).
void LINK_ProbeModelSocLines(std::uint64_t time, int slot, std::uint32_t levels);
// The latest time the model has seen.
std::uint64_t LINK_ProbeModelTime();
// Registers the model with the simulated adapter and the simulator's port bits.
void LINK_RegisterProbeModel();
// Default settings, empty RAM and log, not armed.
void LINK_ResetProbeModel();
