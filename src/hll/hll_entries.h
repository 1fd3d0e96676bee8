// The HLL evaluation entries of commands and conditions, the V.* expression functions, and the
// hooks through which the debugger reaches the engine.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>

#include "debug/address.h"

// Installs the parser and evaluator, the debugger's HLL hooks and the V.* functions.
void HLL_InstallEngine();

// The address range of the last result (an object in memory); returns its size.
std::uint32_t HLL_GetLvalueRange(AddressValue* address);
// 1 when the last result is a bit field (its bit offset and size), else 0.
int HLL_GetBitFieldPosition(int* bitOffset, int* bitSize);

// Reads the HLL expression argument at the command cursor and evaluates it: 1 and the value, or 0
// when there is no argument (or the command is only checked).
int HLL_EvaluateInteger(const char* key, std::int64_t* out);
// Evaluates the argument as an object in the scope of the PC: kind 0 memory (2 also a register),
// 1 register; returns the argument's length.
int HLL_EvaluateLvalue(const char* key, AddressValue pc, int* kind, AddressValue* start, AddressValue* end);
// Evaluates a stored condition: 1 and its value, 0 on any error.
int HLL_EvaluateConditionText(const char* text, std::int32_t* out);
// Runs `work` on a private expression record holding the text, with the side-effect mode given:
// 1 when it ran to its end, 0 on an HLL error (pending for HLL_ReportErrorAt), -1 when there was
// no arena or the text was too long.
int HLL_RunExpression(const char* text, std::size_t n, int sideEffects, const std::function<void()>& work);
// Raises the pending HLL error as a command error with the cursor on its column of the text at `at`.
[[noreturn]] void HLL_ReportErrorAt(const char* at);
// Shows that error on the message line without ending the command.
void HLL_ShowLastError();
