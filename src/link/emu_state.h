// The state words of the target that every run-control, memory and breakpoint operation tests,
// and the EmulatorError codes through which the link and the debugger report failures.
// They sit with the link because the link writes them on every answer; the debugger reads them.
#pragma once
#include <cstdint>
#include <string>

struct EmulatorState {
    std::int32_t systemState = 0;   // 0 Down .. 12 (see the state-line codes)
    std::int32_t runState = 0;      // 0 stopped, 1 running
    std::int32_t stepState = 0;     // 0 idle, 1 go, 2 step
    std::uint8_t debugMode = 0;     // 0 ASM, 1 MIX, 2 HLL; bit value 4 FAST
    std::int32_t bpValidity = 0;    // negative: the breakpoints could not be planned
    // Stop display words.
    std::int32_t runDisplay = 0;    // 1 "going", 2 "stepping"
    std::int32_t hitKind = 0;       // 1 at breakpoint, 2 after breakpoint, 3 r/w break
    std::string stopText;
    std::int32_t spotted = 0;
    std::int32_t systemReady = 0;
    std::int32_t power = 1;         // 0 shows "POWER DOWN"
    // Words the status poll sets.
    std::int32_t resetActive = 0;
    std::int32_t monitorMode = 0;
    std::int32_t emulatorStateBit = 0;  // bit 2 of the status answer
    std::string stateText;              // at most 15 characters
    std::int32_t thermalOverload = 0;
    char emulatorFlag = 0;              // 'C', 'B', 'M' or 0
    std::uint8_t flagX = 0, flagD = 0, flagA = 0, flagI = 0;
    std::int32_t halted = 0, haltTimeout = 0;
    std::uint8_t accessS = 0, accessR = 0, accessW = 0;
    std::uint8_t monitorStateByte = 0;  // byte 3 of a monitor status answer
    std::int32_t analyzerPolled = -1;   // byte 1 of the last ring status answer (the analyzer's state), -1 none
    // The temporary access-break mark and its deadline.
    std::int32_t accessBreakMark = 0;
    std::uint32_t accessBreakDeadline = 0;
    std::int32_t accessBreakPending = 0;
    // 1 while VM mode runs the program on the host (set by processor support).
    std::int32_t vmOn = 0;
    // The debugger's current cycle count (the Analyzer marks where a recording began with it).
    std::int32_t cycleCount = 0;
};

EmulatorState& EMU_State();

// ---- Errors --------------------------------------------------------------------------------
// The EmulatorError codes by name (EMU_ERR_TIME is 6, "#emu_errtime"); 0 and 1 mean no error.
#define EMU_ERROR(name, code, key, text, detail) inline constexpr int EMU_ERR_##name = code;
#include "link/emu_errors.def"
struct EmulatorErrorInfo {
    const char* key;
    const char* text;
    int detail;   // 0 none, 1 fixed-width address, 2 compact address, 3 error number, 4 code in hex
};
// The table entry of a code (codes without an entry give "#emu_errfatal" with detail 4; the three
// codes whose text comes from the emulator give a null key).
EmulatorErrorInfo EMU_ErrorInfo(int code);

int EMU_SetError(int code);
int EMU_PendingError();
const char* EMU_PendingErrorKey();
const char* EMU_PendingErrorText();
const char* EMU_ErrorDetailText();
void EMU_ShowError();
void EMU_RaiseError();
void EMU_PrintErrorText();
// Formats an address for the detail texts; the debugger installs its formatters.
using EmuAddressFormatter = int (*)(char* buffer, std::uint32_t offset, std::uint32_t access);
void EMU_SetAddressFormatters(EmuAddressFormatter fixed, EmuAddressFormatter compact);
[[noreturn]] void EMU_RaiseCtsActive();
[[noreturn]] void EMU_RaiseVmActive();

struct LinkMessage;
void EMU_CompleteOrRaise(LinkMessage* message);
void EMU_WaitOrRaise(LinkMessage* message);

// The CTS and VM views of the target: whether the trace context or the VM is shown in place of
// the target's own state. The trace context sets its word when it shows or hides itself.
int EMU_CtsActive();
void EMU_SetCtsActive(int on);
int EMU_VmActive();

// Tests: all words to their start values.
void EMU_ResetStateForTests();
