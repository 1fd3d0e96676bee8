// The parser's diagnostic dump: after each pass (and before an error is raised) the input, the
// position reached and the whole result record are printed on the information output, while bit
// 0 of the diagnostic option is set.
#pragma once

#include <cstdint>

enum : int { PAR_DIAG_SYNTAX = 1, PAR_DIAG_INTERPRET = 2, PAR_DIAG_COMPILER = 3 };

// The diagnostic option word of the core (core/diag.h), all 32 bits; the dump reads bit 0.
void PAR_SetDiagOption(std::uint32_t option);
std::uint32_t PAR_DiagOption();

// Prints the dump of the current result record for a pass of that kind, from the pass's input.
void PAR_DIAG(int kind, const char* input, std::uint32_t switches);
// The dump when the option asks for it.
inline void PAR_DiagIfOn(int kind, const char* input, std::uint32_t switches) {
    if (PAR_DiagOption() & 1) PAR_DIAG(kind, input, switches);
}
