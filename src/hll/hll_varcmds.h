// The Var command group and the SETUP entries of the variable display: evaluation with and without
// a shown result, printing and writing values, script tests on HLL conditions, the display-format
// defaults and the pointer ranges.
#pragma once
#include <string>
#include <vector>

#include "core/cmd.h"
#include "debug/address.h"
#include "hll/hll_format.h"

// The Var group's table; Var.DUMP runs the handler the memory views give.
const CommandEntry* HLL_VarCommands();
void HLL_SetVarDumpHandler(CommandHandler handler);
// SETUP.Var, SETUP.VarPtr and SETUP.VarCall into the debugger's SETUP group.
void HLL_InstallVarSetup();

// One expression of a command and the format it was read under.
struct VarArgument {
    std::string text;
    const char* at;   // where it stands in the command line
    VarFormat format;
};
// Reads up to `limit` pairs of "%" switches and expression, stopping at "/" or the end.
std::vector<VarArgument> HLL_ReadVarArguments(int limit);

// The call address of target function calls (offset and class 0: none).
struct VarCallAddress {
    std::uint32_t offset;
    std::uint32_t access;
};
VarCallAddress HLL_CallAddress();
// The selected expression (from a click in a value display) and its value on the message line
// and in area 0 under the format it came from: -1 after an error, else 0.
int HLL_ShowExpressionValue(const std::string& text, const VarFormat& format);
const std::string& HLL_SelectedExpression();
// A clicked expression (a variable in a source row) becomes the selection, not yet evaluated.
void HLL_SelectExpression(const std::string& text);
// The selection's value as plain text ("expr = value", one line); false when it does not evaluate.
bool HLL_SelectionValueText(std::string* out);
// The selection's value is a pointer (as its last evaluation found).
bool HLL_SelectionIsPointer();
enum : int { HLL_SELECTION_EXPRESSION = 0, HLL_SELECTION_METHOD = 1, HLL_SELECTION_NODE = 2 };
// What the last evaluation of the selection found, and what its window told of it.
struct HllSelectionFacts {
    int resultKind = -1;                 // the kind of the value's type; -1 not evaluated
    std::int64_t lower = 0, count = 0;   // an array, extract or packed array: its bounds
    int elementKind = -1;                // an array's element, a pointer's target
    std::uint32_t elementSize = 0;
    bool memory = false;                 // an object in memory, from start to end
    AddressValue start{}, end{};
    bool hasFormat = false;              // the format of the entry it came from
    VarFormat format{};
    bool hasProgramAddress = false;      // the program address of the source line it was taken from
    std::uint32_t programAddress = 0;
    int kind = HLL_SELECTION_EXPRESSION;  // what inside a value display was picked
};
const HllSelectionFacts& HLL_SelectionFacts();
void HLL_SetSelectionProgramAddress(std::uint32_t address);
// A method picked inside a value display (the selection holds its name) or a node line whose tree
// markers were pressed: the actions that need a plain expression do nothing on them.
void HLL_SetSelectionKind(int kind);
// The current language is one of the Pascal-like ones (Modula-2, Pascal, PL/M, Ada, CHILL).
bool HLL_PascalLike();

void HLL_ResetVarCommands();
