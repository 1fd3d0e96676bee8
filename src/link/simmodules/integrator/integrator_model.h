// The bus integrator as a modelled module of the simulated adapter (type code 82): it answers the
// integrator's messages, keeps a trace memory of 524,288 38-byte records and, while armed, records
// the samples a test gives it with their fine stamps (a time record where the stamp alone cannot
// carry the time), sends them raw or as the stamp and data streams, takes PLD chunks and keeps a
// module memory.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

struct IntegratorModelSettings {
    int refuseChunk = -1;                    // the PLD chunk (counted from 0) answered with a failure
    std::uint8_t configureStatus = 1, programStatus = 1;
    bool failMemoryRead = false;
    std::int64_t streamFault = -1;           // a trace address whose data stream carries a wrong byte
    std::uint64_t absoluteSkew = 0;          // time units a time record's absolute value runs ahead
    int stuckBit = -1;                       // a bit of data byte 0 that always reads 1
    std::uint8_t errorFlags = 0;             // in the flags of the record ending a recording (an error)
};

struct IntegratorModelChunk {
    std::uint8_t subcode, variant;
    std::uint32_t offset, length;
};
// What the model was sent, for the tests.
struct IntegratorModelLog {
    std::vector<int> codes;                        // every message's command code
    std::vector<IntegratorModelChunk> pldChunks;
    std::vector<std::uint8_t> config;              // the last configuration record
    std::uint32_t prefill = 0;                     // the Stack pre-fill of the last state command
    std::vector<std::uint8_t> readForms;           // the form of every trace-memory read
};

IntegratorModelSettings& LINK_IntegratorModel();
const IntegratorModelLog& LINK_IntegratorModelLog();
// One sample at a time (time units, never earlier than the one before): its 32 data bytes and
// status word become the current inputs and, while armed, a record.
void LINK_IntegratorModelSample(std::uint64_t time, const std::uint8_t* data, std::uint16_t status);
// Records written since the arm.
std::uint64_t LINK_IntegratorModelWritten();
// A record of the trace memory as the hardware keeps it (38 bytes).
std::array<std::uint8_t, 38> LINK_IntegratorModelRecord(std::uint32_t address);
// Registers the model with the simulated adapter.
void LINK_RegisterIntegratorModel();
// Default settings, empty memory and log, not armed.
void LINK_ResetIntegratorModel();
