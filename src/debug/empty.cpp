#include "debug/empty.h"

#include "core/args.h"
#include "core/cmd.h"
#include "core/module.h"
#include "debug/counter_hooks.h"
#include "link/backend.h"
#include "link/services.h"

namespace {

const CommandEntry kNothing[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

int NoEffect(CommandValue) {
    CBF_EndOfArguments();
    return 1;
}

int EmptyGroup(CommandValue) { return CBF_ReadKeywordAndRun(kNothing); }

int g_clockHeld = 0;

// Task selection has no meaning on this family: the words exist so that the TASK table of the OS
// awareness can carry them, but their section stays disabled and none of them is ever accepted.
int NoTaskEffect(CommandValue) { return 1; }

const CommandEntry kTaskSelective[] = {
    {CMD_COMMAND, "SEL", "SELECT", " SELect  ", 0, NoTaskEffect, "emu:task."},
    {CMD_COMMAND, "L", "LIST", "  List   ", 0, NoTaskEffect, "emu:task.l"},
    {CMD_COMMAND, "ND", "NODEBUG", " NoDebug ", 0, NoTaskEffect, "emu:task.nd"},
    {CMD_COMMAND, "D", "DEBUG", "  Debug  ", 0, NoTaskEffect, "emu:task.d"},
    {CMD_COMMAND, "NB", "NOBREAK", " NoBreak ", 0, NoTaskEffect, "emu:task.nb"},
    {CMD_COMMAND, "B", "BREAK", "  Break  ", 0, NoTaskEffect, "emu:task.b"},
    {CMD_COMMAND, "NS", "NOSTOP", " NoStop  ", 0, NoTaskEffect, "emu:task.ns"},
    {CMD_COMMAND, "S", "STOP", "  Stop   ", 0, NoTaskEffect, "emu:task.s"},
    {CMD_COMMAND, "ON", nullptr, "   ON    ", 0, NoTaskEffect, "emu:task.on"},
    {CMD_COMMAND, "OFF", nullptr, "   OFF   ", 0, NoTaskEffect, "emu:task.off"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

const CommandEntry kTaskSelectiveInclude = {CMD_INCLUDE | CMD_DISABLED, nullptr, nullptr, "selective",
                                            CBF_TableValue(kTaskSelective), nullptr, nullptr};

const CommandEntry kRecords[] = {
    {CMD_GROUP | CMD_LOCKED, "REF", "REFRESH", " REFresh ", 0, EmptyGroup, "emu:ref"},
    {CMD_GROUP | CMD_LOCKED, "SP", "SPOT", "  SPot   ", 0, EmptyGroup, "emu:sp"},
    {CMD_GROUP | CMD_LOCKED, "SHADOW", nullptr, " SHADOW  ", 0, EmptyGroup, "emu:shadow"},
    {CMD_COMMAND, "EEPROMICE", nullptr, nullptr, 0, NoEffect, nullptr},
    {CMD_COMMAND, "EEPROMHA", nullptr, nullptr, 1, NoEffect, nullptr},
    {CMD_GROUP, "C", "COUNT", "  Count  ", 0, EMU_CountGroup, "emu:c"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

}  // namespace

const CommandEntry* EMU_EmptyCommandRecords() { return kRecords; }
const CommandEntry& EMU_TaskSelectiveInclude() { return kTaskSelectiveInclude; }

int EMU_CountGroup(std::intptr_t) {
    if (!g_clockHeld && !(LINK_SystemKind() & SK_VOTH)) {
        HOST_ClaimModuleBus(EMU_ReleaseCounterClock, 8, "  CLOCK  ");
        g_clockHeld = 1;
        LINK_SendInterfaceOptions();
    }
    return EMU_CounterHooks().dispatchGroup();
}

int EMU_ReleaseCounterClock(std::uint32_t) {
    g_clockHeld = 0;
    LINK_SendInterfaceOptions();
    return 1;
}

int EMU_CounterClockHeld() { return g_clockHeld; }

void EMU_ResetEmptyForTests() {
    g_clockHeld = 0;
}
