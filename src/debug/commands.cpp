#include "debug/commands.h"

#include "core/cmd.h"
#include "core/history.h"
#include "core/store.h"
#include "debug/breakopts.h"
#include "debug/counter_hooks.h"
#include "debug/device.h"
#include "debug/exception.h"
#include "debug/flagmem.h"
#include "debug/synch.h"
#include "debug/target_groups.h"
#include "debug/mapper.h"
#include "debug/perftest.h"
#include "debug/fifo.h"
#include "debug/mmu.h"
#include "debug/regcmds.h"
#include "debug/runcmds.h"
#include "debug/setup.h"
#include "debug/trbus.h"
#include "debug/runtime.h"
#include "debug/system.h"
#include "debug/task_hooks.h"
#include "debug/trace_hooks.h"
#include "debug/vco.h"
#include "sim/commands.h"
#include "win/store_win.h"

namespace {

// Adapts EMU_StoreSystem to the handler signature: the command value is dropped and the answer is
// 1 whatever the routine did.
int StoreSystem(CommandValue) {
    EMU_StoreSystem(0);
    return 1;
}
// Reports success without writing, for store rows that have nothing to save and as the fallback of
// g_storeSourcePath.
int NoStoreHook(CommandValue) { return 1; }
// These wrappers look up the trace hooks at call time. The tables below hold the wrappers'
// addresses, so a trace layer that fills in its record later is still reached without touching the
// tables.
int StoreAnalyzer(CommandValue v) { return EMU_TraceHooks().storeAnalyzer(v); }
int StoreNames(CommandValue v) { return EMU_TraceHooks().storeNames(v); }
int StorePerf(CommandValue v) { return EMU_TraceHooks().storePerf(v); }
int StoreSnoop(CommandValue v) { return EMU_TraceHooks().storeSnoop(v); }
int StorePod(CommandValue v) { return EMU_TraceHooks().storePod(v); }
int StoreTrPod(CommandValue v) { return EMU_TraceHooks().storeTrPod(v); }
// Until a counter module replaces the hook, this reaches StoreNoCounter, which answers through
// EMU_AbsentStoreGroup.
int StoreCount(CommandValue v) { return EMU_CounterHooks().store(v); }
int StorePort(CommandValue v) { return EMU_TraceHooks().storePort(v); }
int StoreIntegrator(CommandValue v) { return EMU_TraceHooks().storeIntegrator(v); }
int StoreProbe(CommandValue v) { return EMU_TraceHooks().storeProbe(v); }
int StoreTask(CommandValue) {
    EMU_TaskHooks().storeSettings();
    return 1;
}

// The pulse generators' routines; nothing to write or reset without them.
int NoPulseStore(CommandValue) { return 1; }
// EMU_ResetSequence resets the pulse groups on each pass, with or without a pulse layer, so the
// pointer has to lead to a callable function.
void NoPulseReset() {}
EmuPulseGroups g_pulse = {
    .table = nullptr, .storePulse = NoPulseStore, .storePulse2 = NoPulseStore, .storePulseP = NoPulseStore, .reset = NoPulseReset};
int StorePulse(CommandValue v) { return g_pulse.storePulse(v); }
int StorePulse2(CommandValue v) { return g_pulse.storePulse2(v); }
int StorePulseP(CommandValue v) { return g_pulse.storePulseP(v); }

// The symbol database's source search path; nothing to write without it.
CommandHandler g_storeSourcePath = NoStoreHook;
int StoreSourcePath(CommandValue v) { return g_storeSourcePath(v); }

// One step of the default store; the handler is called with the value beside it, which is 0 in
// each row below.
struct StoreStep {
    CommandHandler handler;
    CommandValue value;
};
// The array order is the order in which the groups write their settings. The NoStoreHook rows add
// nothing to the output. COUNT and REGSET are not among these steps, so a default store does not
// write them.
const StoreStep kDefaultOrder[] = {
    {StoreNames, 0},                            {EMU_VcoStore, 0},
    {EMU_MapStore, 0},                          {StoreSystem, 0},
    {StoreTask, 0},                             {EMU_StoreSynch, 0},
    {EMU_ExceptionStore, 0}, {EMU_TrOnchipStore, 0},
    {StoreTrPod, 0},                            {NoStoreHook, 0},
    {StorePulse, 0},                            {StorePulse2, 0},
    {StorePulseP, 0},                           {StorePod, 0},
    {StoreAnalyzer, 0},                         {StorePerf, 0},
    {StorePort, 0},                             {NoStoreHook, 0},
    {StoreSnoop, 0},                            {NoStoreHook, 0},
    {NoStoreHook, 0},                           {StoreIntegrator, 0},
    {StoreProbe, 0},                            {EMU_StoreRegisterGroup, 0},
};

// Runs the steps from top to bottom and ignores their results: a group that reports failure
// neither stops the ones after it nor changes the answer 1.
int StoreAllGroups(CommandValue) {
    for (const StoreStep& s : kDefaultOrder) s.handler(s.value);
    return 1;
}

// ALL is the default set followed by the break settings, the flags, the source path and the window
// item. Results are ignored here too.
int StoreAll(CommandValue) {
    StoreAllGroups(0);
    EMU_StoreBreakSettings(0);
    EMU_FlagStore(0);
    StoreSourcePath(0);
    COM_StoreWinItem(0);
    return 1;
}

constexpr std::uint32_t K = CMD_KEYWORD;
// The CMD_DISABLED flag of the Port, Integrator and Probe rows acts on this table alone:
// StoreAllGroups calls the same handlers from kDefaultOrder without looking here.
CommandEntry kStoreItems[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "", "DEFAULT", " default ", 0, StoreAllGroups, nullptr},
    {K, "ALL", nullptr, "   ALL   ", 0, StoreAll, nullptr},
    {K, "NAME", nullptr, "  NAME   ", 0, StoreNames, nullptr},
    {K, "VCO", nullptr, "   VCO   ", 0, EMU_VcoStore, nullptr},
    {K, "X", "EXCEPTION", "eXception", 0, EMU_ExceptionStore, nullptr},
    {K, "MAP", nullptr, "   MAP   ", 0, EMU_MapStore, nullptr},
    {K, "SYS", "SYSTEM", " SYStem  ", 0, StoreSystem, nullptr},
    {K, "B", "BREAK", "  Break  ", 0, EMU_StoreBreakSettings, nullptr},
    {K, "F", "FLAG", "  Flag   ", 0, EMU_FlagStore, nullptr},
    {K, "C", "COUNT", "  Count  ", 0, StoreCount, nullptr},
    {K, "A", "ANALYZER", "Analyzer ", 0, StoreAnalyzer, nullptr},
    {K, "PERF", nullptr, "  PERF   ", 0, StorePerf, nullptr},
    {K | CMD_DISABLED, "P", "PORT", "  Port   ", 0, StorePort, nullptr},
    {K | CMD_DISABLED, "I", "INTEGRATOR", "Integrator", 0, StoreIntegrator, nullptr},
    {K | CMD_DISABLED, "P", "PROBE", "  Probe  ", 0, StoreProbe, nullptr},
    {K, "SY", "SYNCH", "  SYnch  ", 0, EMU_StoreSynch, nullptr},
    {K, "TO", "TRONCHIP", "TrOnchip ", 0, EMU_TrOnchipStore, nullptr},
    {K, "TP", "TRPOD", "  TrPod  ", 0, StoreTrPod, nullptr},
    {K, "PULS", "PULSE", "  PULSE  ", 0, StorePulse, nullptr},
    {K, "PULS2", "PULSE2", " PULSE2  ", 0, StorePulse2, nullptr},
    {K, "PULSP", "PULSEP", " PULSEP  ", 0, StorePulseP, nullptr},
    {K, "POD", nullptr, "   POD   ", 0, StorePod, nullptr},
    {K, "SNOOP", nullptr, "  SNOOP  ", 0, StoreSnoop, nullptr},
    {K, "L", "LOGGER", " Logger  ", 0, NoStoreHook, nullptr},   // the Logger stores nothing
    {K, "O", "ONCHIP", " Onchip  ", 0, NoStoreHook, nullptr},   // nor does the on-chip trace
    {K, "R", "REGISTER", "Register ", 0, EMU_StoreRegisterGroup, nullptr},
    {K, "RS", "REGSET", " RegSet  ", 0, EMU_StoreRegisterSet, nullptr},
    {K, "SPATH", nullptr, "  SPATH  ", 0, StoreSourcePath, nullptr},
    {K, "S", "SYMBOLIC", "Symbolic ", 0, COM_StoreItemSymbolic, nullptr},
    {K, "HEX", nullptr, "   HEX   ", 0, COM_StoreItemHex, nullptr},
    {K, "ND", "NODATE", " NoDate  ", 0, COM_StoreItemNoDate, nullptr},
    {K, "W", "WIN", "   Win   ", 0, COM_StoreWinItem, nullptr},
    {K, "WPAGE", "WINPAGE", " WinPAGE ", 0, COM_StoreWinPageItem, nullptr},
    {K, "HIST", "HISTORY", " HISTory ", 0, COM_StoreHistory, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

// The mode is the value column of the kCommands row that was chosen: 0 for STOre, 1 for AutoSTOre,
// 2 for ClipSTOre.
int StoreCommand(CommandValue mode) { return COM_StoreModules(kStoreItems, static_cast<int>(mode)); }

// The include rows after the simulator's start at 0 and are filled by the setters below. With N
// rows counted including the closing zero row, views sit at N - 2, symbols at N - 3, trace at N -
// 4, tasks at N - 5 and pulse at N - 6. A row added or moved within this tail would make a setter
// overwrite its neighbour; rows added above the tail leave these places valid.
CommandEntry kCommands[] = {
    {CMD_GROUP, "B", "BREAK", "  Break  ", 0, EMU_BreakGroup, "emu:b"},
    {CMD_GROUP, "M", "MODE", "  Mode   ", 0, EMU_ModeGroup, "emu:m"},
    {CMD_GROUP, "S", "STEP", "  Step   ", 0, EMU_StepGroup, "emu:s"},
    {CMD_GROUP, "G", "GO", "   Go    ", 0, EMU_GoGroup, "emu:g"},
    {CMD_GROUP, "R", "REGISTER", "Register ", 0, EMU_RegisterGroup, "emu:r"},
    {CMD_GROUP, "MAP", nullptr, "   MAP   ", 0, EMU_MapGroup, "emu:map"},
    {CMD_GROUP, "SETUP", nullptr, "  SETUP  ", 0, EMU_SetupGroup, "emu:setup"},
    {CMD_GROUP, "ON", nullptr, "   ON    ", 0, EMU_OnCommand, "emu:on"},
    {CMD_GROUP, "TB", "TRBUS", "  TrBus  ", 0, EMU_TrBusGroup, "emu:tb"},
    {CMD_GROUP | CMD_LOCKED, "VCO", nullptr, "   VCO   ", 0, EMU_VcoGroup, "emu:vco"},
    {CMD_GROUP | CMD_LOCKED, "JTAG", nullptr, "  JTAG   ", 0, EMU_JtagGroup, "emu:jtag"},
    {CMD_GROUP, "RT", "RUNTIME", " RunTime ", 0, EMU_RunTimeGroup, "emu:rt"},
    {CMD_GROUP | CMD_LOCKED, "F", "FLAG", "  Flag   ", 0, EMU_FlagGroup, "emu:f"},
    {CMD_GROUP | CMD_LOCKED, "X", "EXCEPTION", "eXception", 0, EMU_ExceptionGroup, "emu:x"},
    {CMD_GROUP, "SY", "SYNCH", "  SYnch  ", 0, EMU_SynchGroup, "emu:sy"},
    {CMD_GROUP, "TARGET", nullptr, " TARGET  ", 0, EMU_TargetGroup, "emu:target"},
    {CMD_GROUP, "TO", "TRONCHIP", "TrOnchip ", 0, EMU_TrOnchipGroup, "emu:to"},
    {CMD_GROUP, "MMU", nullptr, "   MMU   ", 0, EMU_MmuGroup, "emu:mmu"},
    {CMD_GROUP, "CACHE", nullptr, "  CACHE  ", 0, EMU_CacheGroup, "emu:cache"},
    {CMD_GROUP | CMD_LOCKED, "FPU", nullptr, "   FPU   ", 0, EMU_FpuGroup, "emu:fpu"},
    {CMD_COMMAND, "FIFO", nullptr, "  FIFO   ", 0, EMU_FifoCommand, "emu:fifo"},
    {CMD_COMMAND, "PERFTEST", nullptr, nullptr, 0, EMU_PerfTestCommand, nullptr},   // hidden: no label, no help
    {CMD_COMMAND, "STO", "STORE", "  STOre  ", 0, StoreCommand, "emu:sto"},
    {CMD_COMMAND, "ASTO", "AUTOSTORE", "AutoSTOre", 1, StoreCommand, "emu:asto"},
    {CMD_COMMAND, "CSTO", "CLIPSTORE", "ClipSTOre", 2, StoreCommand, "emu:csto"},
    {CMD_INCLUDE, nullptr, nullptr, nullptr, reinterpret_cast<CommandValue>(SIM_CommandTable()), nullptr, nullptr},
    {CMD_INCLUDE, nullptr, nullptr, nullptr, 0, nullptr, nullptr},   // the pulse generators' groups
    {CMD_INCLUDE, nullptr, nullptr, nullptr, 0, nullptr, nullptr},   // task awareness's groups
    {CMD_INCLUDE, nullptr, nullptr, nullptr, 0, nullptr, nullptr},   // the trace layer's groups
    {CMD_INCLUDE, nullptr, nullptr, nullptr, 0, nullptr, nullptr},   // the symbol database's group
    {CMD_INCLUDE, nullptr, nullptr, nullptr, 0, nullptr, nullptr},   // the views layer's groups
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

}  // namespace

// Hands out the table itself, not a copy, so an include row set later is also seen through a
// pointer the caller already holds.
CommandEntry* EMU_DebuggerCommands() { return kCommands; }
void EMU_SetSymbolCommands(CommandEntry* table) {
    kCommands[sizeof kCommands / sizeof kCommands[0] - 3].value = CBF_TableValue(table);
}
// A null store puts NoStoreHook back, which lets StoreSourcePath call the pointer without a check.
void EMU_SetSourcePathStore(int (*store)(std::intptr_t)) { g_storeSourcePath = store ? store : NoStoreHook; }
void EMU_SetViewsCommands(CommandEntry* table) {
    kCommands[sizeof kCommands / sizeof kCommands[0] - 2].value = CBF_TableValue(table);
}
void EMU_SetTraceCommands(CommandEntry* table) {
    kCommands[sizeof kCommands / sizeof kCommands[0] - 4].value = CBF_TableValue(table);
}
// Copies the record, so the caller's need not outlive the call. The four function pointers are
// taken unchecked and later called unchecked, so each must be set, if need be to a routine that
// does nothing.
void EMU_SetPulseGroups(const EmuPulseGroups& groups) {
    g_pulse = groups;
    kCommands[sizeof kCommands / sizeof kCommands[0] - 6].value = CBF_TableValue(groups.table);
}
void EMU_ResetPulseGroups() { g_pulse.reset(); }
void EMU_SetTaskCommands(CommandEntry* table) {
    kCommands[sizeof kCommands / sizeof kCommands[0] - 5].value = CBF_TableValue(table);
}
CommandEntry* EMU_DebuggerStoreItems() { return kStoreItems; }
