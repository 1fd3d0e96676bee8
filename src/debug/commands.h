// The debugger's command groups besides SYStem: Break, Mode, Step, Go, Register, MAP, SETUP, ON
// and the debugger's own STOre commands.
#pragma once
#include <cstdint>

struct CommandEntry;

CommandEntry* EMU_DebuggerCommands();
CommandEntry* EMU_DebuggerStoreItems();

// The pulse generators of the instruments layer: their groups PULSE, PULSE2 and PULSEP join the
// debugger's table, their STOre routines its STOre, their reset its reset sequence.
struct EmuPulseGroups {
    CommandEntry* table;
    int (*storePulse)(std::intptr_t);
    int (*storePulse2)(std::intptr_t);
    int (*storePulseP)(std::intptr_t);
    void (*reset)();
};
void EMU_SetPulseGroups(const EmuPulseGroups& groups);
void EMU_ResetPulseGroups();
