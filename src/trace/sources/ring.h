// The Analyzer on the ring-kind emulator (system kind 0x8000): its trace memory of 0x1000000
// records lives in the emulator and comes to the host in coded 512-record blocks, kept as
// received in a 1 MB pool and decoded into 256 slots on first access; the configuration
// messages (the configuration read with its trigger PLD, the hardware code, the configuration
// with the trigger settings), the record counter, the take-over and numbering of new data, the
// PC sample from the last records, UPLOADTEST and the trigger-PLD download.
#pragma once
#include <cstdint>

#include "trace/source.h"

struct LinkMessage;

inline constexpr std::uint32_t ANA_RING_CAPACITY = 0x1000000;

struct AnaRingHardware {
    std::int32_t hardwareCode = -1;
    std::uint32_t hardwareRecords = ANA_RING_CAPACITY, recordsPerUnit = 1;
    std::uint32_t streaming = 0;      // blocks per stream request; 0: no streaming
    std::uint32_t blockCount = 4;     // blocks per upload request
    std::uint8_t compression = 2;     // 2: coded blocks, else raw records
    std::uint8_t pldLoaded = 0, pldWanted = 0;
    bool downloadPending = false;     // the trigger settings go out at the next arm
    std::uint32_t poolRenewals = 0;
};
const AnaRingHardware& ANA_RingHardware();

bool ANA_RingKind();
// At attach and configuration: the geometry, the configuration read (and its trigger PLD), the
// hardware code; the capacity it gives.
std::uint32_t ANA_RingConfigure();
// The configuration with the trigger settings (before every recording); the link status.
int ANA_RingProgram(std::uint32_t* prepFlags);
// At arm: the trigger settings when a download is pending (first the PLD the emulator asked for).
void ANA_RingRefreshResources();
// The record counter: records (the whole memory when full); the trace state, 0 on a link error.
int ANA_RingReadCounter(std::uint32_t* records);

// The live variant's operations on the live source's cells; *newData is the Analyzer's flag.
int ANA_RingQueryState(TraceSource* live, bool* newData);
void ANA_RingReadRecord(const TraceSource* live, std::int32_t n, TraceRecord* out);
// The newest program fetch among the last 10 of `records` records as a program address.
bool ANA_RingSampleFetch(std::uint32_t records, AddressValue* out);
// Fetches the test's records block by block; the milliseconds it took.
std::uint32_t ANA_RingUploadTest();

// Loads trigger PLD `number` (1-9) of the trigger-PLD file into the trace; 0 loads nothing.
void ANA_LoadTriggerPld(int number);
// The trigger-PLD file, in the system directory.
void ANA_SetTriggerPldFile(const char* name);
// The analyzer head's reprogramming through the emulator: its start, and a JTAG block (the answer
// read back when wanted).
void ANA_RingStartHeadReprogram();
int ANA_RingSendHeadJtag(LinkMessage* message, std::uint32_t length, int answerWanted);

void ANA_ResetRingForTests();
