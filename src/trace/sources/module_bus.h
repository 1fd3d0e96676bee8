// The Analyzer on the trace modules of the module bus (the older module of type 18, or types
// 19-23, one or two): detection from the adapter's device list, the first-reset set-up with the
// configuration image and the memory self check, the trace clock, the configuration and
// programming, the trace counter and recording control, the older module's resource RAM, and the
// 20-, 16- and 32-byte live variants that read the raw records in blocks of 128 with their
// Gray-coded times.
#pragma once
#include <cstddef>
#include <cstdint>
#include <istream>
#include <vector>

#include "trace/source.h"

struct ModuleBusTrace {
    // Detection.
    bool analyzer = false, timeStamps = false, older = false, builtInFamily = false;
    int type = 0;      // 0, or 18-23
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
    std::int32_t markA = -1, markB = -1;
    // Blocks fetched per record request, halved after a link error in the set-up.
    std::uint32_t uploadBlocks = 2;
    int lastLinkError = 0;
    std::uint64_t baseLow = 0, baseHigh = 0;
    // Diagnostic switches: the counter print, raw memory access (image 2, no programming), the raw
    // time stamps, and every raw record in place of the selective-trace index.
    bool diagCounter = false, diagMemoryAccess = false, diagRawTime = false, diagSelective = false;
    bool rawAccess = false;
    // The older module's resource RAM as the host holds it and as the module holds it (0xFF after
    // a clear), the PLOAD file's selective-trace flag, and the one the live reader uses.
    std::vector<std::uint8_t> resources, shadow;
    bool downloadPending = false;
    std::uint8_t ploadSelective = 0, selective = 0;
    // The selective-trace index: hardware records (of the taken ones, oldest first).
    std::vector<std::uint32_t> selectiveIndex;
    // The raw record cache: hardware record count + 127 records, a present byte per block.
    std::vector<std::uint8_t> cache, blocks;
};
ModuleBusTrace& ANA_ModuleBus();
// A trace module was detected (the older one or one of the newer family).
bool ANA_ModuleBusPresent();
bool ANA_OlderModule();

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
// Downloads n bytes of data to the module(s) in 4,096-byte blocks and the empty block that ends
// them; false when a module refused a block.
bool ANA_DownloadTraceData(const std::uint8_t* data, std::size_t n);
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
// overflow bit) and -1 in the high word; a failed read gives the link status with 0 in the high
// word and no records.
// The older module counts in 5-byte units (four to a record).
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
// The configuration image of the module type: image 2 is the older module's alternative one, the
// newer types have one image each.
ModuleImage ANA_ModuleImage(int type, int image = 0);
ModuleImage ANA_OlderModuleImage(int image);

// The older module's resource RAM: cleared (download pending, no selective trace); sent at arm
// in chunks that differ from what the module holds.
void ANA_ResetResourceBuffer();
void ANA_DownloadResources();
// A resource file on module-bus hardware: 5 bytes (the selective-trace flag, the start values of
// registers 4 and 5) and the resource buffer. False, with nothing changed, when it is short.
bool ANA_ModuleBusLoadResourceFile(std::istream& in);

// The selective-trace index over `count` records of 20 bytes (read by `record`, 0 the oldest):
// the hardware records to show, oldest first.
std::vector<std::uint32_t> ANA_SelectiveIndex(std::uint32_t count, bool posttrace,
                                              const std::uint8_t* (*record)(std::uint32_t));

void ANA_ResetModuleBusForTests();
