// The general expression functions: the table searched after the current device's own (OS.*,
// CLOCK.*, STRING.*, CONV.*, FORMAT.*, RANDOM, EVAL and the rest), the general device's own
// table of reserved records, the pseudo-random generator, the store of the last Eval command,
// the calls of a device table's reserved records and the two error-raise wrappers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "expr/expr.h"

// The general function table (static, ended by an empty record). Its first five records are
// the reserved records of every device table as the general device fills them (_SYMBOL and
// _SEGMENT fail with "#sym_notavail", _ACCESS carries the empty AddressDescriptor, CPUHELP and
// CPUDERIVATE give the empty string), so it also serves as the general device's own table.
const FunctionEntry* PAR_GeneralFunctions();
// Makes the general function table the one the parser searches after the device's table.
void PAR_InstallGeneralFunctions();

// The next pseudo-random number: a signed 32-bit value sign-extended to 64 bits. The first draw
// seeds the generator from the millisecond tick.
std::int64_t PAR_RandomNext();

// The store of the last Eval command: a 64-bit value and a result-type bit.
void PAR_SetEvalValue(std::int64_t value, std::uint32_t type);
std::int64_t PAR_GetEvalValue();
std::uint32_t PAR_GetEvalType();
// The Eval command's evaluation: evaluates the argument at the command cursor accepting every
// type and stores it (an Empty result stores nothing; an integer-class or Boolean result its
// value; any other type 0). Returns the result-type bit.
std::uint32_t PAR_EvaluateIntoEvalStore();

// Calls the _SYMBOL or _SEGMENT record of the current device's table with an 8-byte result area
// and returns the low word of its result; -1 when no device table is current.
std::int32_t PAR_CallSymbolFunction();
std::int32_t PAR_CallSegmentFunction();
// Calls the CPUHELP or CPUDERIVATE record (fourth and fifth of the current device's table) into
// buffer (size bytes, always terminated); 0, or -1 when no device table is current or it has
// no such record.
int PAR_CallCpuHelp(char* buffer, std::size_t size);
int PAR_CallCpuDerivate(char* buffer, std::size_t size);

// Raise a message key as a command error; they do not return. The two are the same.
[[noreturn]] void PAR_RaiseError(const char* key);
[[noreturn]] void PAR_RaiseErrorKey(const char* key);

// The build number VERSION.BUILD() answers.
constexpr std::int64_t PAR_VERSION_BUILD = 1084;

// Tests: generator state 0, Eval store empty, neighbour values cleared.
void PAR_ResetGeneralFunctions();
