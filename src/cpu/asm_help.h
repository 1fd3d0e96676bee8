// The assembler's assist hook with context help: pushes the argument context whose keyword table
// (the start menu, the separators, or the operand menu with the entries that do not apply
// disabled) gives the softkeys for what may come next.
#pragma once

#include <cstdint>

struct CommandEntry;

inline constexpr int ASM_HELP_OPERANDS = 32;

void ASS_AssistHookHelp(int event, int keyword, int candidate);
// Where the text being assembled starts in the interpreter's line (the menus' positions).
void ASS_SetHelpLineStart(const char* lineStart);
// The operand menu for a set of allowed kind bits (tests).
const CommandEntry* ASS_OperandMenuFor(std::uint32_t kinds);
