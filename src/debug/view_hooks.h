// What the debugger's commands ask of the dialogs and windows above it: the breakpoint dialog, the
// windows of Register and Break.List, and the step history of the list windows. The views layer
// fills this record when it registers; until then no dialog opens and the window commands only
// check their arguments.
#pragma once
#include <cstdint>

#include "debug/address.h"

struct EmuViewHooks {
    void (*openBreakDialog)(const char* text, AddressValue address, std::uint32_t types, std::uint32_t options);
    // The windows of Register (alone) and Break.List: command handlers reading their own options.
    int (*registerWindow)(std::intptr_t value);
    int (*breakList)(std::intptr_t value);
    // A step of the target starts at the PC (the step history of the list windows).
    void (*stepStarted)(std::uint32_t pc, std::uint32_t access);
    // The flag-memory lists: a command handler reading its own arguments, by its value.
    int (*flagList)(std::intptr_t value);
    // The terminal and FDX channels: served after the target stopped, back to their defaults at
    // the system reset.
    void (*channelsAtStop)();
    void (*channelsReset)();
    // The terminals served after a break request or a mode change: 1 when terminal windows exist,
    // their due channels were served and the target no longer runs.
    int (*channelsPollAfterStop)();
};
inline constexpr std::intptr_t FLAG_LIST_RUNS = 0, FLAG_LIST_MODULES = 1, FLAG_LIST_FUNCTIONS = 0x100,
                               FLAG_LIST_VARIABLES = 0x200;

EmuViewHooks& EMU_ViewHooks();
void EMU_ResetViewHooks();
