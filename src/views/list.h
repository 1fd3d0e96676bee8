// The list window: target code as disassembly, or source lines interleaved with the disassembly of
// their addresses; it follows the program counter, marks breakpoints, the PC and the last steps.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "debug/address.h"

struct CommandEntry;
struct WindowRecord;

enum ListMode : int { LIST_ASM = 1, LIST_MIX = 2, LIST_HLL = 3 };

// One visible row: its address and length; source rows carry their line number (0 disassembly).
struct ListRow {
    std::uint32_t address = 0;
    std::uint32_t length = 0;
    std::int32_t line = 0;
};

// The list windows' part of the Data group (Data.List and its mode variants, Data.GREP).
const CommandEntry* LIST_DataCommands();

const std::vector<ListRow>& LIST_Rows(const WindowRecord* window);
// The source lines (number, text) of the line record that starts at the address, with the lines
// before it that belong to no other record, and the end of its address range; false when none
// starts there.
bool LIST_SourceLines(std::uint32_t address, std::vector<std::pair<int, std::string>>* lines, std::uint32_t* end);
// The attributes the fixed part uses: a program breakpoint, a disabled one, a step-history age.
std::uint32_t LIST_BreakpointAttribute();
std::uint32_t LIST_StepAttribute(int age);
// The attribute of a row whose mark word fits the window's mark mask.
std::uint32_t LIST_MarkedAttribute();

// The selection of the list windows: kind (0 none, 1 address row, 2 source row), the address,
// and the direct target of the instruction there (set when the local menu was prepared).
struct ListSelectionView {
    int kind;
    AddressValue address;
    bool hasThere;
    AddressValue there;
};
const ListSelectionView LIST_Selection();
const CommandEntry* LIST_LocalMenu();

void LIST_ResetForTests();
