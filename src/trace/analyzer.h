// The Analyzer: the bus-trace instrument of the debugger, here on the built-in simulator, whose
// trace ring it arms, stops and reads; its settings, recording state, automatic cycle around go
// and break, command group, functions and STOre lines.
#pragma once
#include <cstdint>

#include "core/cmd.h"
#include "trace/source.h"

enum : std::uint8_t { ANA_OFF = 0, ANA_ARM = 1, ANA_BREAK = 2, ANA_TRIGGER = 3, ANA_DISABLE = 4 };
enum : std::uint8_t { ANA_FIFO = 0, ANA_STACK = 1, ANA_LEACH = 2 };
enum : std::uint8_t { ANA_ACCESS_NONE = 0, ANA_ACCESS_PLAIN = 1, ANA_ACCESS_RUNTIME = 2, ANA_ACCESS_HOST = 3 };

struct AnalyzerSettings {
    std::uint8_t state = ANA_OFF;
    std::uint8_t fifoMode = ANA_FIFO;
    std::uint8_t traceKind = 0;
    std::uint8_t poststore = 0, posttrace = 0, prepost = 1, slave = 1;
    std::uint8_t autoArm = 1, autoInit = 0, autoTest = 0, autoStart = 0, pcSampling = 0;
    std::uint8_t recordMask = 2;
    std::uint32_t size = 0;
    std::uint32_t depthLimit = 0;
    // The class by which addresses taken from the trace reach memory (Analyzer.ACCESS) and its
    // kind: ANA_ACCESS_NONE, _PLAIN (a class without E:), _RUNTIME (with E:) or _HOST (VM:).
    std::uint32_t accessClass = 0;
    std::uint8_t accessMode = 0;
    // The sample clock of Analyzer.FREQUENCY (0 none) and its period in time units: kept only,
    // no trace hardware of this system samples by it.
    std::uint64_t frequency = 0, samplePeriod = 0;
};

inline constexpr std::uint32_t ANA_SIM_CAPACITY = 0x20000, ANA_VOTH_CAPACITY = 0x10000;
inline constexpr std::uint32_t ANA_SIM_SIZE_LIMIT = 0x10000000;

bool ANA_Present();
// The trigger unit (A.CONFIG.STU()): only the VOTH emulator's analyzer has one.
bool ANA_TriggerUnitPresent();
AnalyzerSettings& ANA_Settings();
std::uint32_t ANA_Capacity();
TraceSource* ANA_LiveSource();

void ANA_Arm(int fromGo, int test);
void ANA_StopRecording(int atBreak);
// Stops as the hardware ended the recording itself: the state becomes break.
void ANA_StopOnEnd();
// The analyzer state the emulator's status poll reported (its low nibble; negative: none).
void ANA_FollowPolledState(int word);
void ANA_RecordingOff();
void ANA_ResetAnalyzer();
void ANA_ConfigureTrace();
void ANA_InvalidateTraceData();
// Whether the Analyzer records port lines with its bus cycles (PORTANALYZER()).
bool ANA_PortLinesPresent();
// The text a list shows for a time difference below the resolution of the source's time stamps
// (fixed: the 20-column seconds form).
const char* ANA_ResolutionText(const TraceSource* source, bool fixed);
// The program counter now, as a program address: the stopped target's, or the running
// simulator's; 0 where nothing gives it.
int ANA_SampleCurrentPC(AddressValue* out);
// Up to 20 tries of it (A.PC() and Analyzer.PC); false without the Analyzer or when none gave one.
bool ANA_SamplePC(AddressValue* out);
// Whether the emulator, up, reports the analyzer's status (trigger level and counters).
bool ANA_StatusFromEmulator();
// The trigger program's counter `index` (value as the program published it): where the emulator
// reports the status, the value it reads now. Its kind: 1 counts events, 2 measures time.
int ANA_CounterValue(int index, std::uint64_t* value);
// Before a trace display reads the data.
void ANA_BreakAutoTest();

// The debugger's hooks.
void ANA_AutoInitBeforeGo();
void ANA_AutoArmOnGo();
void ANA_PollWhileRunning();
void ANA_AutoStopOnBreak();

// The group's pre-handler: the live source current, the file source the method's.
void ANA_SelectSources();
int ANA_Group(CommandValue);
// The Analyzer's command of the keyword given, on the rest of the command line.
int ANA_RunCommand(const char* keyword);
int ANA_StoreSettings(CommandValue);
// The decoded fields of a simulator record from its raw address, data words and status bytes
// (byte 2 the access kind, 3 the size, 4 the lanes that carry data).
void ANA_DecodeSimRecord(TraceRecord* r);
// The marks a record gets from the marker breakpoints covering its bytes (TRACE_MARK_A, B, C).
std::uint8_t ANA_BreakpointMarks(AddressValue address, int bytes);
// The record number n as the simulator ring's age (negative: outside the data).
std::int64_t ANA_AgeOf(std::int32_t n);

void ANA_ResetForTests();
