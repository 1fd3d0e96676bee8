// The Logger: a trace that the target program writes into its own RAM. A logging routine in the
// target appends 16-byte records to a ring buffer that a 32-byte control block describes; the
// host arms it through the control block, polls its status while the program runs, reads the
// records back with ordinary memory reads and offers them as a trace source.
#pragma once
#include <cstdint>
#include <vector>

#include "core/cmd.h"
#include "debug/address.h"
#include "trace/source.h"

enum : std::uint8_t { LOG_OFF = 0, LOG_ARM = 1, LOG_TRIGGER = 2, LOG_BREAK = 3, LOG_DISABLE = 4 };
enum : std::uint8_t { LOG_TIME_OFF = 0, LOG_TIME_UP = 1, LOG_TIME_DOWN = 2 };

inline constexpr std::uint32_t LOG_MAX_SIZE = 16777216;
inline constexpr std::uint32_t LOG_RECORD_BYTES = 16;
inline constexpr std::uint32_t LOG_BLOCK_BYTES = 32;
inline constexpr std::uint32_t LOG_BARE_CLASS = 0x3F100000u;

// The control block's words.
enum : int {
    LOGW_BUFFER = 0, LOGW_SIZE = 1, LOGW_COUNT = 2, LOGW_TRIGGER = 3, LOGW_CONTROL = 4, LOGW_STATUS = 5,
    LOGW_WORDS = 8,
};
inline constexpr std::uint32_t LOG_CTRL_ARMED = 0x1, LOG_CTRL_STACK = 0x100;
inline constexpr std::uint32_t LOG_STAT_WRAPPED = 0x1, LOG_STAT_TRIGGERED = 0x100, LOG_STAT_STOPPED = 0x200;

struct LoggerSettings {
    std::uint8_t state = LOG_DISABLE;
    std::uint8_t autoArm = 1, autoInit = 0;
    std::uint8_t stack = 0, create = 0, runtime = 0;
    std::uint32_t size = 0;
    AddressValue address{0, 0};
    std::uint8_t timeStamp = LOG_TIME_OFF;
    std::uint64_t rate = 0;
};

LoggerSettings& LOGGER_Settings();
TraceSource* LOGGER_LiveSource();
// The file sources of LOAD: the Logger's, the on-chip trace's and the DORORur's, which share the
// file format.
enum : int { LOG_FILE_LOGGER = 0, LOG_FILE_ONCHIP = 1, LOG_FILE_SNOOP = 2 };
TraceSource* LOGGER_FileSource(int which = LOG_FILE_LOGGER);
// The live and the file source's record: the fields of a 16-byte target record.
void LOGGER_DecodeRecord(const std::uint8_t* raw, bool file, TraceRecord* out);
// The time of a counter value with the current time base (TRACE_NO_TIME when none).
std::uint64_t LOGGER_TimeOf(std::uint64_t counter);

// The debugger's hooks.
void LOGGER_Reset();
void LOGGER_AutoArmOnGo();
void LOGGER_PollWhileRunning();
void LOGGER_StopRecording();

void LOGGER_SelectSources();
int LOGGER_Group(CommandValue);
int LOGGER_RunCommand(const char* keyword);
// The functions L.RECORDS, L.STATE and L.REF.
void LOGGER_FnRecords(void* result, void* const* args);
void LOGGER_FnState(void* result, void* const* args);
void LOGGER_FnRef(void* result, void* const* args);

// SAVE and EXPORT (LOG_FILE_EXPORT) of the current source, from the Logger's or the on-chip
// trace's or the DORORur's file source with /FILE (the bits); LOAD into the file source given.
inline constexpr CommandValue LOG_FILE_EXPORT = 1, LOG_FILE_ONCHIP_BIT = 2, LOG_FILE_SNOOP_BIT = 4;
int LOGGER_SaveCommand(CommandValue how);
int LOGGER_LoadCommand(CommandValue which);
void LOGGER_ResetFileForTests();
