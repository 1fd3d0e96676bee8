// The diagnostic service every layer may take part in: one option word that the hidden DIAGOPT
// command sets and the modules read, a list of hooks that the DIAG command calls with four values,
// and the output into the message area the last DIAG command chose.
//
// Hook convention: 0 turns all of a module's diagnostic switches off, 1 (a bare DIAG) makes it
// list its codes with COM_DiagPrintf ("0x1100 Analyzer counter diagnostics ON"), a code of its own
// turns one switch on; other values are ignored.
#pragma once
#include <cstdint>

using DiagHook = void (*)(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d);
inline constexpr int COM_DIAG_HOOKS_MAX = 100;
inline constexpr int COM_DIAG_LINE_MAX = 1000;

// 0, or -1 without adding once 100 hooks are registered. Hooks are never removed.
int COM_AddDiagHook(DiagHook hook);
void COM_CallDiagHooks(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d);

// The option word's readers: bit 0 the expression parser's dump, bit 1 the flow analyser's dump
// files, bit 3 the timing analyser's, bit 4 the icd analyser's; 0x22 and 0x42 as whole values.
std::int32_t COM_DiagOption();
void COM_SetDiagOption(std::int32_t option);

// One line into the area the last DIAG command chose (area 0 until then).
void COM_DiagPrint(const char* text);
void COM_DiagPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void COM_SetDiagArea(int area);
int COM_DiagArea();

// The DIAG values that open the controller memory to writes: a configuration line of the host
// driver ("DIAGSERVICE=a,b,c,d"); without one, no values do.
void COM_SetDiagServiceCombination(const std::uint32_t* values);   // null: none
bool COM_DiagServiceCombination(std::uint32_t* values4);

// Tests: no hooks, option 0, area 0, no service combination.
void COM_ResetDiagForTests();
