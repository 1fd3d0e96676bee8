// The Analyzer on the trace modules of the module bus (types 19-23, one or two; the older module
// only as far as its detection): detection from the adapter's device list, the first-reset
// set-up with the configuration image and the memory self check, the trace clock, the
// configuration and programming, the trace counter and recording control, and the 16- and
// 32-byte live variants that read the raw records in blocks of 128 with their Gray-coded times.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "trace/source.h"

struct ModuleBusTrace {
    // Detection.
    bool analyzer = false, timeStamps = false, older = false, builtInFamily = false;
    int type = 0;      // 0, or 19-23
    int second = 0;    // 2 with a second module
    std::int32_t select[2] = {-1, -1};
    std::int32_t integrator = -1, probe = -1;
    std::uint32_t hwRecords = 0, capacity = 0, recordSize = 0, recordsPerUnit = 1, resourceBuffer = 0;
    std::uint32_t counterWidth = 0, samplingCode = 0;
    // Set-up.
    std::uint32_t timeFactor[4] = {};
    const char* resolution[2] = {"", ""};
    std::int32_t configuredImage = -1, hardwareCode = -1;
    bool firstResetDone = false, timeStampStarted = false, diagRegistered = false;
    std::uint8_t gray[512] = {};
    // Counter state.
    std::uint32_t writePointer = 0, counterValue = 0, taken = 0;
    // Milliseconds since the time stamps started (runBase), at arm and stop.
    std::uint32_t runBase = 0, startTick = 0, stopTick = 0;
    bool goInProgress = false;
    std::int32_t markA = -1;
    std::uint64_t baseLow = 0, baseHigh = 0;
    // Diagnostic switches: the counter print and the raw time stamps.
    bool diagCounter = false, diagRawTime = false;
    // The raw record cache: hardware record count + 127 records, a present byte per block.
    std::vector<std::uint8_t> cache, blocks;
};
ModuleBusTrace& ANA_ModuleBus();
// A trace module of the newer family was detected.
bool ANA_ModuleBusPresent();

// Scans the adapter's device list (the slots of the slot mask) for trace modules, the
// integrator and the probe; clears every flag first.
void ANA_DetectModuleBusTrace();
// The select word of the device in list slot i.
std::int32_t ANA_SlotSelectWord(int slot);
// The set-up once modules were found: Gray table, time base, image 0, programming and the self
// check.
void ANA_ModuleBusFirstReset();
// 1 when both modules passed the memory self check (else "#met_selffail" is shown).
int ANA_ModuleBusSelfCheck();
// Loads configuration image 0 (or 2) into the module(s); nothing when it is loaded already.
void ANA_LoadModuleImage(int image);
void ANA_SetTraceClock(std::uint32_t hertz);
// The three bytes of the clock message for the frequency.
void ANA_TraceClockBytes(std::uint32_t hertz, std::uint8_t out[3]);
void ANA_ModuleBusConfigure();
void ANA_ModuleBusProgram();
// One control register, to both modules.
void ANA_WriteModuleRegister(int reg, std::uint8_t value);

// Reads the counter of module 0 or 1: records out; the status in the low word (+256 with the
// overflow bit), -1 in the high word (a failed read: the link status, no records).
std::int64_t ANA_ReadTraceCounter(std::uint32_t* records, int module);
void ANA_ModuleBusResetCounters();
// Stops, clears the counters and programs the modules.
void ANA_ModuleBusRecordingOff();
// Arms (state Arm): the time stamps started once after an image load, the trigger delay, the
// counter loaded again unless the data was cleared since (newData), the recording started
// unless the go of slave mode starts it.
void ANA_ModuleBusArm(int fromGo, bool newData);
// Stops the recording hardware (register 7).
void ANA_ModuleBusStop();
// Follows the hardware while armed: the new state (unchanged while it still records).
int ANA_ModuleBusPoll();
void ANA_ModuleBusPrepareForGo();
void ANA_ModuleBusTargetStopped();
// The program address of the newest of the last ten records with a program access.
int ANA_ModuleBusSamplePC(AddressValue* out);

// The live variants.
int ANA_ModuleBusQueryState(TraceSource* live, bool newData);
void ANA_ModuleBusReadRecord(TraceSource* live, std::int32_t n, TraceRecord* out);
// The time of a raw 5-byte stamp (bytes 10-14 of a record) with the current bases.
std::uint64_t ANA_ModuleBusTime(const std::uint8_t* stamp);
// Sets the bases from the start and stop ticks of the recording.
void ANA_ModuleBusTimeBases();

struct ModuleImage {
    const unsigned char* data;
    std::size_t length;
};
ModuleImage ANA_ModuleImage(int type);

void ANA_ResetModuleBusForTests();
