// What the debugger core asks of the Data group above it: the access log of the target events,
// the access sequences around a start and a stop and the timer's poll, and the routine that serves
// the USR: access class. The views layer fills this record when it registers; until then nothing
// is logged, no sequence runs and USR: accesses take the ordinary routes.
#pragma once
#include <cstdint>

#include "debug/address.h"

struct LinkMessage;

// Events of the access log.
enum EmuLogKind : int { LOG_READ = 0, LOG_WRITE = 1, LOG_GO = 2, LOG_RESET = 3, LOG_BREAK = 4, LOG_SOFTBP = 5 };

struct EmuDataHooks {
    // An event, with its address (null: the last access address) and the bytes it moves.
    void (*logAccess)(const AddressValue* address, std::uint32_t length, int width, int kind);
    // The first data bytes of the newest event.
    void (*logAccessData)(const std::uint8_t* data, std::uint32_t length);
    // The emulator error code the core just set.
    void (*logNoteError)(int code);
    // Before a start of the target (not of a routine the debugger calls) and after a stop.
    void (*runProlog)(std::uint32_t flags);
    void (*runEpilog)();
    // The periodic poll of the timer sequence.
    void (*timerPoll)();
    // After a write through the access layer: the bytes written.
    void (*timerTrackWrite)(AddressValue address, std::uint32_t length, const std::uint8_t* data);
    // A system mode change or system up.
    void (*systemModeChanged)();
    // USR: accesses: an answer, or null when the routine does not serve them.
    LinkMessage* (*usrRead)(AddressValue address, std::uint32_t length, int width);
    LinkMessage* (*usrWrite)(AddressValue address, std::uint32_t length, int width, const std::uint8_t* data);
};

EmuDataHooks& EMU_DataHooks();
void EMU_ResetDataHooks();
