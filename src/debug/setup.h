// The debugger's SETUP group (stepping switches, interrupt masks, prefetch, time-out factor, list
// click, emulate path, the list settings of the disassembly) and its ON events.
#pragma once
#include "core/cmd.h"
#include <cstdint>
#include <string>
#include <vector>

struct SetupSettings {
    std::uint8_t stepBreak = 0;     // step before go on breakpoint
    std::uint8_t stepByStep = 0;    // stepping HLL lines by steps
    std::int32_t prefetch = 2;
    std::int32_t alignment = 2;     // 1..32
    std::int32_t timeoutFactor = 1; // 1..15
    std::string listClick;          // at most 29 characters
    std::vector<std::string> emulatePath;   // at most 10 texts
};
SetupSettings& EMU_Setup();
int EMU_SetupStepBreak();

int EMU_SetupGroup(std::intptr_t value);
// A SETUP sub-command whose unit lives in a higher layer gets its handler (null: the line is
// accepted and changes nothing, as while the unit is absent).
void EMU_SetSetupCommand(const char* keyword, CommandHandler handler);
int EMU_OnCommand(std::intptr_t value);

// The event raisers.
void EMU_SignalSysUpEvent();
void EMU_SignalSysDownEvent();
void EMU_SignalPowerUpEvent();
void EMU_SignalResetEvent();
void EMU_SignalTriggerEvent();
void EMU_SignalABreakEvent();

void EMU_ResetSetupForTests();
