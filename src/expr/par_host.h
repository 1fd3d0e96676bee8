// What the parser needs from the command interpreter: the execute mode, the command cursor,
// the counter of consumed line ends, the error position and the warning display.
//
// These stand in for the interpreter's own state until the parser is wired to it; tests drive
// them directly.
#pragma once

#include <cstdint>

// 0 while a command line is only checked as it is typed, 1 executing, 2 run by a script.
int PAR_HostExecuteMode();
void PAR_HostSetExecuteMode(int mode);

// The command line's cursor: where the next argument starts.
const char* PAR_HostCursor();
void PAR_HostSetCursor(const char* cursor);

// Counter of consumed line ends.
std::uint32_t PAR_HostConsumedLineEnds();
void PAR_HostAddConsumedLineEnds(std::uint32_t n);

// The error position of the last raised or shown message.
const char* PAR_HostErrorPosition();
void PAR_HostSetErrorPosition(const char* position);

// Raises key through the command error raise with the error position set; does not return.
[[noreturn]] void PAR_HostRaise(const char* key, const char* position);

// Shows a warning key at a position without ending anything; the last one is kept for tests.
void PAR_HostShowWarning(const char* key, const char* position);
const char* PAR_HostLastWarning();  // empty when none since the reset
void PAR_HostReset();
