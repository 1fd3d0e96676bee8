// The breakpoint option language, the Break group and the breakpoint lines of STOre.
#pragma once
#include <cstdint>

#include "debug/address.h"
#include "debug/breakpoints.h"

struct CommandEntry;
struct ExprValue;

struct BreakCondition {
    std::uint8_t hll;   // 1: an HLL condition
    char text[256];
};
struct BreakCommandText {
    std::uint8_t resume;
    char text[256];
};

// Parses the options behind a breakpoint address (a saved copy of the argument's result record, or
// null). Mode bits: 1 the caller sets breakpoints, 2 HLL address, 4 restricted set, 8 options one
// by one. Null outputs are not given (a null data, condition or command also refuses the option).
// Returns the type word.
std::uint32_t EMU_ParseBreakOptions(const ExprValue* address, int mode, std::uint32_t* options, BreakData* data,
                                    BreakCondition* condition, BreakCommandText* command,
                                    AddressValue* accessStart, AddressValue* accessEnd, int* accessRange,
                                    std::uint32_t* task, std::uint32_t* count);

// Sets the breakpoint a Break.Set or Go line describes: reads the address and the options.
// Returns 1 when a breakpoint was added; 0 without an address. `direct` adds the temporary bit.
struct BreakRequest {
    bool hasAddress = false;
    bool isRange = false;
    AddressValue start{}, end{};
    std::uint32_t types = 0, options = 0;
    BreakData data{};
    BreakCondition condition{};
    BreakCommandText command{};
    AddressValue accessStart{}, accessEnd{};
    int accessRange = 0;
    std::uint32_t task = 0, count = 0;
    char text[256] = {};
};
void EMU_ReadBreakRequest(BreakRequest& request);
void EMU_AddRequestedBreakpoint(const BreakRequest& request, std::uint32_t extraOptions);

// Break.SELect masks: SOFT, HARD, ONCHIP by type bit.
struct BreakSelectMasks {
    std::uint32_t soft, hard, onchip;
};
BreakSelectMasks& EMU_BreakSelectMasks();
std::uint32_t EMU_BreakCapabilities();

int EMU_BreakGroup(std::intptr_t value);
CommandEntry* EMU_BreakTable();
// The Break commands of the symbol database (a table of sub-commands), after the group's own.
void EMU_AddBreakCommands(const CommandEntry* table);
int EMU_StoreBreakSettings(std::intptr_t);

// The Break group's part of the debugger's reset: the SELect masks back to auto.
void EMU_BreakGroupReset();

int EMU_FormatBreakData(char* buffer, const BreakData& data, int withPrefix);

void EMU_ResetBreakOptionsForTests();
