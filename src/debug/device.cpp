/*
 * Presents the debugger to the host as one module descriptor with its commands, expression
 * functions, state line and init, poll and exit hooks. EMU_DebuggerDescriptor links the tables
 * that other units supply; EMU_ModuleInit then installs the link hooks and runs EMU_ResetSequence,
 * which attaches to the hardware before it resets the groups. A run starts in EMU_BeginRun, and
 * EMU_PollWhileRunning notices its end, informs the other layers and runs the commands of the
 * breakpoint that was hit. g_dev carries attach, run and display state between these calls.
 */
#include "debug/device.h"
#include "debug/cts_hooks.h"
#include "debug/line_hooks.h"
#include "debug/task_hooks.h"
#include "debug/counter_hooks.h"
#include "debug/trace_hooks.h"
#include "debug/register.h"
#include "debug/onchip.h"
#include "debug/empty.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/args.h"
#include "core/cmd.h"
#include "core/error.h"
#include "core/general_version.h"
#include "core/module.h"
#include "core/timing.h"
#include "debug/access.h"
#include "debug/address.h"
#include "debug/asm_commands.h"
#include "debug/breakpoints.h"
#include "debug/mapper.h"
#include "debug/breakopts.h"
#include "debug/commands.h"
#include "debug/go.h"
#include "debug/java_hooks.h"
#include "debug/runcond_hooks.h"
#include "debug/view_hooks.h"
#include "debug/regcmds.h"
#include "debug/system.h"
#include "expr/access_h8.h"
#include "expr/expr.h"
#include "expr/genfunc.h"
#include "debug/remote.h"
#include "link/transport/adapter_driver.h"
#include "link/backend.h"
#include "link/emu_state.h"
#include "link/hooks.h"
#include "link/hostcalls.h"
#include "win/output.h"
#include "link/message.h"
#include "link/options.h"
#include "link/target.h"
#include "script/vlq.h"
#include "debug/mmu.h"
#include "debug/vco.h"
#include "debug/trbus.h"
#include "debug/exception.h"
#include "debug/flagmem.h"
#include "debug/hwinfo.h"
#include "debug/target_groups.h"
#include "debug/runtime.h"
#include "debug/softstep.h"
#include "debug/synch.h"
#include "debug/voth.h"
#include "link/boot.h"
#include "link/services.h"
#include "link/adapter.h"
#include "link/scan.h"
#include "sim/commands.h"

namespace {

struct DeviceState {
    // Stays 1 until EMU_AttachHost has finished once; afterwards the kind of system is chosen
    // again only when the attach is forced.
    int firstAttach = 1;
    // Byte 240 of the identification block; nonzero adds the debug cable line to the version text.
    int cableFlag = 0;
    // Where the identification block was found: 0, or 0x30000 when the second try of a type-37
    // controller succeeded.
    std::uint32_t identAddress = 0;
    // Nonzero ends the identification loop after its first pass, even if the block did not check
    // out.
    int linkDebugOption = 0;    // the link option DEB
    // Polls since the last look at the clock, see the end of EMU_PollWhileRunning.
    int callCounter = 0;
    std::uint32_t targetChanges = 0;
    std::uint32_t lastIdle = 0;
    int runKind = 1;       // 2 while a step over a call or a go to the return runs
    // The kind for the next run alone: EMU_BeginRun takes it over and sets it back to 1.
    int nextRunKind = 1;
    // The program-counter line's text, rebuilt only when its address or the current task
    // changes: the symbol lookup is not repeated at every redraw of a target that sits in one
    // place.
    bool pcLineValid = false;
    // Address, access class and task together are the key of the cached text below.
    AddressValue pcLineAddress{};
    std::uint32_t pcLineTask = 0;
    std::string pcLineText;
    // Set by the program-counter line in HLL mode when the PC is not at the start of its line.
    bool insideLine = false;
};
DeviceState g_dev;

constexpr int kPcLineSize = 512;
constexpr std::uint32_t kPcLineAttribute = 0x200D000, kPlainAttribute = 0xD000;
// The class a frame view's PC is shown with, so that it never reads as the target's own PC.
constexpr std::uint32_t kFramePcClass = 0xB0000;
constexpr int kHllMode = 2;

// Indexed by the system state, 0 to 12. Each code is two characters wide, which keeps the state
// line at a fixed length.
const char* const kSystemCodes[] = {"R ", "SB", "M ", "RD", "RU", "NP", "AI", "AE", "EI", "EE", "ND", "UP", "US"};

// Appends the text cut or padded to exactly the given width: "going" at width 21 gets 16 spaces,
// and a long "running (...)" text loses its end. The columns after it rely on this.
void Field(std::string& line, const std::string& text, std::size_t width) {
    std::string t = text.substr(0, width);
    t.resize(width, ' ');
    line += t;
}

// ---- Functions ---------------------------------------------------------------------------------

void PutInt(void* result, std::int64_t v) { std::memcpy(result, &v, sizeof v); }
// Booleans are written as a full 64-bit integer, so the result buffer must have room for eight
// bytes here as well.
void PutBool(void* result, bool on) { PutInt(result, on ? 1 : 0); }
// Longer text is cut to PAR_VALUE_SIZE - 1 characters, so the terminating zero still fits the
// result buffer.
void PutText(void* result, const char* text) {
    std::size_t n = std::strlen(text);
    if (n >= PAR_VALUE_SIZE) n = PAR_VALUE_SIZE - 1;
    std::memcpy(result, text, n);
    static_cast<char*>(result)[n] = 0;
}
// Arguments arrive as untyped storage; copying the bytes out avoids assumptions about alignment.
ParAddress ArgAddress(const void* arg) {
    ParAddress a;
    std::memcpy(&a, arg, sizeof a);
    return a;
}
void PutAddress(void* result, AddressValue a) {
    ParAddress p{PAR_ADDRESS, a.access, a.offset, 0};
    std::memcpy(result, &p, sizeof p);
}
std::uint32_t Kind() { return LINK_SystemKind(); }

void FnCpuHelp(void* r, void* const*) {
    PutText(r, "mh83");
}
void FnCpuDerivate(void* r, void* const*) {
    char b[40];
    EMU_CopyCpuSubName(b);
    PutText(r, b);
}
void FnCpu(void* r, void* const*) {
    char b[40];
    EMU_CopyCpuName(b);
    PutText(r, b);
}
void FnCpuFamily(void* r, void* const*) { PutText(r, EMU_Settings().cpu == 0 ? "H8300" : "H8300H"); }
void FnIceFamily(void* r, void* const*) { PutText(r, "H8S"); }
void FnEmpty(void* r, void* const*) { PutText(r, ""); }
void FnFalse(void* r, void* const*) { PutBool(r, false); }
void FnIce(void* r, void* const*) { PutBool(r, Kind() & 0x400); }
// Serves BDM, DEBUG and ICD alike; one matching bit of the kind is enough. A kind of 0x8021, for
// example, answers true through its 0x20 bit.
void FnIcd(void* r, void* const*) { PutBool(r, Kind() & (0x20 | 0x80 | 0x100 | 0x1000)); }
void FnIcdSubcore(void* r, void* const*) { PutBool(r, Kind() & 0x40000); }
void FnGdi(void* r, void* const*) { PutBool(r, Kind() & 0x200); }
void FnDravik(void* r, void* const*) { PutBool(r, Kind() & 0x20); }
void FnYentrix(void* r, void* const*) { PutBool(r, Kind() & 0x8000); }
void FnVoth(void* r, void* const*) { PutBool(r, Kind() & 0x40); }
void FnSimulator(void* r, void* const*) { PutBool(r, Kind() & 0x10); }
void FnMonitor(void* r, void* const*) { PutBool(r, Kind() & 0x6); }
void FnEsi(void* r, void* const*) { PutBool(r, Kind() & 0x2); }
void FnRun(void* r, void* const*) { PutBool(r, EMU_State().runState != 0); }
void FnStateReset(void* r, void* const*) { PutBool(r, EMU_State().resetActive != 0); }
void FnStatePower(void* r, void* const*) { PutBool(r, EMU_State().power != 0); }
void FnStateHalt(void* r, void* const*) { PutBool(r, EMU_State().halted == 0); }
void FnAddressOffset(void* r, void* const* a) { PutInt(r, static_cast<std::int64_t>(ArgAddress(a[0]).address & 0xFFFFFFFF)); }
// The class number sits in bits 16 to 19 of the access word, so an access of 0xB0000 gives 0xB.
// ADDRESS.ACCESS and ADDRESS.SPACE share this routine.
void FnAddressSpace(void* r, void* const* a) { PutInt(r, (ArgAddress(a[0]).access >> 16) & 0xF); }
void FnAddressProgram(void* r, void* const* a) { PutBool(r, ArgAddress(a[0]).access & 0x10000000u); }
void FnAddressData(void* r, void* const* a) { PutBool(r, ArgAddress(a[0]).access & 0x20000000u); }
void FnTrackProg(void* r, void* const*) {
    AddressValue a;
    EMU_TrackProgramAddress(&a);
    PutAddress(r, a);
}
void FnTrackData(void* r, void* const*) {
    AddressValue a;
    EMU_TrackDataAddress(&a);
    PutAddress(r, a);
}
// Where the last access breakpoint of the simulator matched.
void FnTriggerOffset(void* r, void* const*) { PutAddress(r, AddressValue{EMU_OnchipLastHitAddress(), 0}); }
// The translation changes offset and access in place, so it works on local copies and the argument
// stays as it was.
void FnMmuLogical(void* r, void* const* a) {
    ParAddress p = ArgAddress(a[0]);
    std::uint32_t offset = static_cast<std::uint32_t>(p.address), access = p.access;
    EMU_PhysicalToLogical(&offset, &access);
    PutAddress(r, AddressValue{offset, access});
}
// The call also wants a place for a remaining length, which is not part of the result.
void FnMmuPhysical(void* r, void* const* a) {
    ParAddress p = ArgAddress(a[0]);
    std::uint32_t offset = static_cast<std::uint32_t>(p.address), access = p.access, remaining = 0;
    EMU_LogicalToPhysical(&offset, &access, &remaining);
    PutAddress(r, AddressValue{offset, access});
}
void FnFecVersion(void* r, void* const*) { PutInt(r, LINK_ControllerVersion()); }
void FnVersionBuild(void* r, void* const*) { PutInt(r, PAR_VERSION_BUILD); }
void FnSystemMode(void* r, void* const*) { PutInt(r, EMU_State().systemState); }
void FnSystemUp(void* r, void* const*) { PutBool(r, EMU_State().systemState != 0); }
void FnAccessDenied(void* r, void* const*) {
    PutBool(r, EMU_Settings().deniedWhileRunning && EMU_Settings().cpuAccess != 1);
}
void FnTrue(void* r, void* const*) { PutBool(r, true); }
// Asks the controller for its version data and writes up to 16 answer bytes as hex digits,
// stopping at the first zero byte: 41 31 00 gives "4131". When the transfer fails the result is an
// empty text.
void FnVothId(void* r, void* const*) {
    LinkMessage* m = LINK_GetMessage();
    m->bytes[LM_COMMAND] = LINK_CMD_VERSION;
    std::string text;
    if (LINK_Transmit(m, LINK_Lengths(16, 16), 16) == 1) {
        char hex[3];
        for (int i = 0; i < 16 && m->data()[i]; ++i) {
            std::snprintf(hex, sizeof hex, "%02X", m->data()[i]);
            text += hex;
        }
    }
    PutText(r, text.c_str());
}

// The function table needs a plain handler without a slot argument, so each slot gets its own
// instance.
template <int slot>
void FnRunTime(void* r, void* const* a) { EMU_FnRunTime(r, a, slot); }

constexpr std::uint32_t B = PAR_BOOLEAN, F = PAR_FLOAT, T = PAR_TIME, H = PAR_HEX, I = PAR_INTEGER, S = PAR_STRING, A = PAR_ADDRESS;

// Rows 0 and 2, _SYMBOL and _SEGMENT, have their handlers filled in by index in Functions and
// EMU_SetSymbolFunctions, so they must keep their places. The last row, with the empty name, ends
// the table and carries the link to the next one.
FunctionEntry g_functions[] = {
    {0, "_SYMBOL", nullptr, nullptr, A, 1, 1, {S}},
    {0, "_ACCESS", nullptr, &PAR_H8_Descriptor, 0, 0, 0, {}},
    {0, "_SEGMENT", nullptr, nullptr, A, 1, 1, {S}},
    {0, "CPUHELP", FnCpuHelp, nullptr, S, 0, 0, {}},
    {0, "CPUDERIVATE", FnCpuDerivate, nullptr, S, 0, 0, {}},
    {0, "ADDRESS.ACCESS", FnAddressSpace, nullptr, H, 1, 0, {A}},
    {0, "ADDRESS.DATA", FnAddressData, nullptr, B, 1, 0, {A}},
    {0, "ADDRESS.OFFSET", FnAddressOffset, nullptr, H, 1, 0, {A}},
    {0, "ADDRESS.ONCHIP", FnFalse, nullptr, B, 1, 0, {A}},
    {0, "ADDRESS.PROGRAM", FnAddressProgram, nullptr, B, 1, 0, {A}},
    {0, "ADDRESS.SPACE", FnAddressSpace, nullptr, H, 1, 0, {A}},
    {0, "TRACK.ADDRESS", FnTrackData, nullptr, A, 0, 0, {}},
    {0, "TRACK.ADDRESS.DATA", FnTrackData, nullptr, A, 0, 0, {}},
    {0, "TRACK.ADDRESS.PROG", FnTrackProg, nullptr, A, 0, 0, {}},
    {0, "TRIGGER.OFFSET", FnTriggerOffset, nullptr, A, 0, 0, {}},
    {0, "MMU.LOGICAL", FnMmuLogical, nullptr, A, 1, 0, {A}},
    {0, "MMU.PHYSICAL", FnMmuPhysical, nullptr, A, 1, 0, {A}},
    {0, "MMU", EMU_FnMmuRegister, nullptr, H, 1, 0, {S}},
    {0, "FPU", EMU_FnFpu, nullptr, F, 1, 0, {S}},
    {0, "FPUCR", EMU_FnFpuCr, nullptr, H, 1, 0, {S}},
    {0, "VCO", EMU_FnVco, nullptr, I, 0, 0, {}},
    {0, "MAP.RAMSIZE", EMU_FnMapRamSize, nullptr, I, 0, 0, {}},
    {0, "MAP.ROMSIZE", EMU_FnMapRomSize, nullptr, I, 0, 0, {}},
    {0, "RUNTIME.REFA", FnRunTime<RT_REFA>, nullptr, T, 0, 0, {}},
    {0, "RUNTIME.REFB", FnRunTime<RT_REFB>, nullptr, T, 0, 0, {}},
    {0, "RUNTIME.LAST", FnRunTime<RT_LASTSTART>, nullptr, T, 0, 0, {}},
    {0, "RUNTIME.ACTUAL", FnRunTime<RT_ACTUAL>, nullptr, T, 0, 0, {}},
    {0, "SYSTEM.ACCESS.DENIED", FnAccessDenied, nullptr, B, 0, 0, {}},
    {0, "SYSTEM.MODE", FnSystemMode, nullptr, H, 0, 0, {}},
    {0, "SYSTEM.UP", FnSystemUp, nullptr, B, 0, 0, {}},
    {0, "SYSTEM.TRACEEXT", FnTrue, nullptr, B, 0, 0, {}},
    {0, "SYSTEM.TRACEINT", FnFalse, nullptr, B, 0, 0, {}},
    {0, "BDM", FnIcd, nullptr, B, 0, 0, {}},
    {0, "CPU", FnCpu, nullptr, S, 0, 0, {}},
    {0, "CPUBONDOUT", FnEmpty, nullptr, S, 0, 0, {}},
    {0, "CPUFAMILY", FnCpuFamily, nullptr, S, 0, 0, {}},
    {0, "DEBUG", FnIcd, nullptr, B, 0, 0, {}},
    {0, "ESI", FnEsi, nullptr, B, 0, 0, {}},
    {0, "VOTH", FnVoth, nullptr, B, 0, 0, {}},
    {0, "ICE", FnIce, nullptr, B, 0, 0, {}},
    {0, "ICEFAMILY", FnIceFamily, nullptr, S, 0, 0, {}},
    {0, "ICD", FnIcd, nullptr, B, 0, 0, {}},
    {0, "MONITOR", FnMonitor, nullptr, B, 0, 0, {}},
    {0, "DRAVIK", FnDravik, nullptr, B, 0, 0, {}},
    {0, "KESTRUM", FnFalse, nullptr, B, 0, 0, {}},
    {0, "YENTRIX", FnYentrix, nullptr, B, 0, 0, {}},
    {0, "ICDSUBCORE", FnIcdSubcore, nullptr, B, 0, 0, {}},
    {0, "GDI", FnGdi, nullptr, B, 0, 0, {}},
    {0, "RUN", FnRun, nullptr, B, 0, 0, {}},
    {0, "SIMULATOR", FnSimulator, nullptr, B, 0, 0, {}},
    {0, "STATE.RUN", FnRun, nullptr, B, 0, 0, {}},
    {0, "STATE.RESET", FnStateReset, nullptr, B, 0, 0, {}},
    {0, "STATE.POWER", FnStatePower, nullptr, B, 0, 0, {}},
    {0, "STATE.HALT", FnStateHalt, nullptr, B, 0, 0, {}},
    {0, "STATE.PROCESSOR", FnCpu, nullptr, S, 0, 0, {}},
    {0, "A.CONFIG.FEC", FnVoth, nullptr, B, 0, 0, {}},
    {0, "DIAG.VOTHID", FnVothId, nullptr, S, 0, 0, {}},
    {0, "DIAG.FEC.VERSION", FnFecVersion, nullptr, H, 0, 0, {}},
    {0, "ETM", FnFalse, nullptr, B, 0, 0, {}},
    {0, "VERSION.BUILD", FnVersionBuild, nullptr, I, 0, 0, {}},
    {0, "", nullptr, nullptr, 0, 0, 0, {}},
};

FunctionEntry* g_symbolFunctions = nullptr;  // the symbol group, ahead of the register functions

// Chains the tables: these functions, then the symbol group if there is one, then the register
// functions. The links are rewritten on each call, so calling it again after a registration is
// enough to bring the chain up to date.
const FunctionEntry* Functions() {
    FunctionEntry* last = &g_functions[sizeof g_functions / sizeof g_functions[0] - 1];
    if (g_symbolFunctions) {
        last->link = g_symbolFunctions;
        // An empty name marks the closing row, and it is that row's link which continues the
        // chain.
        for (last = g_symbolFunctions; last->name[0]; ++last) {}
    }
    last->link = EMU_RegisterFunctions();
    // The symbol and segment readers are the symbol database's, or the general table's without it.
    if (!g_functions[0].handler) {
        // Reached while _SYMBOL has no handler yet. Handlers already given through
        // EMU_SetSymbolFunctions are therefore kept.
        const FunctionEntry* base = PAR_GeneralBaseTable();
        g_functions[0].handler = base[0].handler;
        g_functions[2].handler = base[2].handler;
    }
    return g_functions;
}

}  // namespace


// The two readers are chosen separately: a null one falls back to the general table's entry, so
// passing null for both undoes a registration.
void EMU_SetSymbolFunctions(ParFunctionHandler symbol, ParFunctionHandler segment) {
    const FunctionEntry* base = PAR_GeneralBaseTable();
    g_functions[0].handler = symbol ? symbol : base[0].handler;
    g_functions[2].handler = segment ? segment : base[2].handler;
}

namespace {

// ---- Commands and hooks ------------------------------------------------------------------------

int ResetCommand(CommandValue value) {
    CBF_EndOfArguments();
    HOST_ShowBusy();
    // The system is taken down before the groups are reset.
    EMU_ForceSystemDown();
    EMU_BreakGroupReset();
    EMU_SendVothCommand23();
    // RESet passes 0 and SELFTEST passes 2; 2 makes the sequence attach anew and choose the kind
    // of system again.
    EMU_ResetSequence(static_cast<int>(value));
    return 1;
}

int CoredumpCommand(CommandValue) {
    CBF_EndOfArguments();
    LINK_SaveCoredump(16);
    return 1;
}

// The hidden switch for slow debugging sessions: answers may take as long as they take.
int NoTimeoutCommand(CommandValue) {
    CBF_EndOfArguments();
    LINK_SetWatchdog(0);
    return 1;
}

// The Data group's commands come from the layers above (program loading first).


CommandEntry kDebuggerTable[] = {
    {CMD_GROUP, "SYS", "SYSTEM", " SYStem  ", 0, EMU_SystemGroup, "emu:sys"},
    {CMD_GROUP, "D", "DATA", "  Data   ", CBF_TableValue(EMU_DataGroupTable()), EMU_DataGroup, "emu:d"},
    {CMD_COMMAND, "RES", "RESET", "  RESet  ", 0, ResetCommand, "emu:res"},
    {CMD_COMMAND, "SELFTEST", nullptr, "SELFTEST ", 2, ResetCommand, "emu:selftest"},
    {CMD_COMMAND, "CORESCC", nullptr, nullptr, 0, CoredumpCommand, nullptr},
    {CMD_COMMAND, "NTIMESCC", nullptr, nullptr, 0, NoTimeoutCommand, nullptr},
    {CMD_INCLUDE, nullptr, nullptr, "         ", reinterpret_cast<CommandValue>(EMU_EmptyCommandRecords()), nullptr, nullptr},
    {CMD_INCLUDE, nullptr, nullptr, nullptr, 0, nullptr, nullptr},   // the run-control and register groups: last
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
// The row before the closing one: with the nine rows above this is index 7. EMU_DebuggerDescriptor
// fills that row, so it has to stay last but one.
constexpr std::size_t kRunControlInclude = sizeof kDebuggerTable / sizeof kDebuggerTable[0] - 2;

// The state line followed, when there is one, by the program-counter line.
void FormatStateLineHook(char* buffer, int size) {
    // The state line takes 43 characters, so 64 leave room; a wider field in EMU_FormatStateLine
    // has to be checked against this size.
    char text[64];
    std::uint8_t highlights[8];
    char pc[kPcLineSize] = {};
    {
        // While this object lives, window output lands in pc instead of on the screen, so the
        // scope must close before the state text is built. The size is one less than the array,
        // whose zeroed last byte keeps the text terminated.
        const WinKeptOutput kept(pc, kPcLineSize - 1);
        // The PC line first: it sets the inside-line mark the state text reads.
        EMU_FormatStateLine(EMU_PC_LINE, nullptr, nullptr);
    }
    // The state text comes without a terminating zero, so its length n has to go into the format
    // as the precision.
    const int n = EMU_FormatStateLine(EMU_STATE_LINE, text, highlights);
    std::snprintf(buffer, static_cast<std::size_t>(size), "%.*s%s%s", n, text, pc[0] ? "  " : "", pc);
}

int SelectDevice(CommandValue value) {
    LINK_InstallHostCallbacks();
    return HOST_SelectByPrefixValue(value);
}

void AfterCommandHook(int flag) { EMU_PollWhileRunning(flag); }
int NoEventHook(int) { return 0; }

// The routines and tables the host calls for this module. The function table is null here, and the
// include rows of the command table are still empty until EMU_DebuggerDescriptor runs.
ModuleDescriptor g_debugger = {
    0, 0x1000, 0x7FFF, 0, "B::", "B::", "emu:", "B", "B", "    B    ",
    NoEventHook, FormatStateLineHook, "_emu_stateline", nullptr,
    AfterCommandHook, EMU_CleanupPoll, EMU_ModuleInit, EMU_ModuleExit, EMU_ModuleInfo,
    SelectDevice, kDebuggerTable, nullptr, 0, "Jul 11 2003   Debugger ",
};

}  // namespace


// The symbol layer registers after the debugger's descriptor is made: link the chain again.
void EMU_SetSymbolFunctionTable(FunctionEntry* table) {
    // The table is only pointed to, not copied, so it must outlive the descriptor, and its closing
    // row is written to when the chain is linked.
    g_symbolFunctions = table;
    g_debugger.functionTable = Functions();
}

// Fills in what other units provide before handing out the descriptor. It can be called again: the
// same rows are written with the current tables.
ModuleDescriptor* EMU_DebuggerDescriptor() {
    g_debugger.functionTable = Functions();
    kDebuggerTable[0].value = CBF_TableValue(EMU_SystemTable());
    kDebuggerTable[kRunControlInclude].value = CBF_TableValue(EMU_DebuggerCommands());
    return &g_debugger;
}


void EMU_ModuleInit() {
    HOST_SetCurrentDevice(&g_debugger);
    CBF_UseModuleFunctions();
    // The link hooks and the link state come before the reset sequence, which already talks to the
    // target.
    EMU_InstallLinkHooks();
    EMU_State().stepState = 0;
    LINK_InitLinkState();
    RegisterBlock& regs = LINK_Registers(0);
    // Gives program counter and data address their default classes before anything reads them.
    regs.w[REG_PCLASS] = ACCESS_P;
    regs.w[REG_DCLASS] = ACCESS_D;
    EMU_SetLittleEndian(0);
    // Mode 1 does not force an attach; the first call attaches all the same because firstAttach is
    // still set.
    EMU_ResetSequence(1);
    LINK_IdleHook(0);
}

// Finds out what the debugger is connected to and selects the matching back end. The choice and
// the identification are made on the first call or when forced; a later call keeps the kind
// already selected and goes through the closing steps again.
void EMU_AttachHost(int force) {
    // Detection runs with asynchronous mode off; the ring kind turns it on again at the end.
    LINK_SetAsyncMode(0);
    int memory = EMU_DetectEmulationMemory();
    std::uint32_t kind = LINK_SystemKind();
    if (g_dev.firstAttach || force) {
        // Kind bits by the configured type number: type 4, for example, gives 0x10, the simulator
        // bit. Index 0 is a filler, since the range test lets through 1 to 12.
        static const std::uint32_t kByType[] = {0, 0x100, 0x3, 0x80, 0x10, 0x200, 0x1000, 0x2000, 0x4, 0x4000,
                                                0x10000, 0x20000, 0x40000};
        // The link options of the configuration choose the kind before the module list does.
        std::uint32_t type = LINK_LinkKind() ? static_cast<std::uint32_t>(LINK_LinkKind()) : g_debugger.deviceWord2;
        // A type outside 1 to 12, such as the descriptor's 0x7FFF, leaves the choice to the scan
        // result.
        if (type >= 1 && type <= 12) {
            kind = kByType[type];
        } else {
            const LinkScanResult& scan = LINK_ScanResult();
            std::uint32_t mem = memory ? 1 : 0;
            if (scan.controller != -1) {
                // The controller takes precedence over a debug interface. Bit 0 records emulation
                // memory, so controller kind 2 with memory gives 0x8020 | 1 = 0x8021.
                kind = (scan.controllerKind == 2 ? 0x8020u : scan.controllerKind ? 0x40u : 0x20u) | mem;
            } else if (scan.debugInterface != -1) {
                kind = 0x100 | mem;
            } else {
                // Neither was found: emulation memory alone decides between 0x3 and 0x8.
                kind = memory ? 0x3 : 0x8;
            }
        }
        LINK_SelectBackEnd(kind);
        // Kinds with a bit in this mask have no identification block to read. 0x8021 shares no bit
        // with it and is identified; 0x40, 0x10 and 0x8 skip the loop.
        if (!(kind & 0x77ADC)) {
            // At most four passes. A block with a good checksum leaves early, and after four
            // failures the attach goes on with the kind chosen so far.
            for (int attempt = 0; attempt < 4;) {
                // A controller of its own (not behind a debug interface) is identified and asked
                // for its analyzer head first.
                int head = -1;
                if ((kind & SK_CONTROLLER) && !LINK_ScanResult().controllerBehindInterface) head = LINK_BeginAttach();
                // A fresh, zeroed block for each pass, so no bytes of a failed read take part in
                // the next checksum.
                std::uint8_t block[256] = {};
                g_dev.identAddress = 0;
                int status = LINK_ReadIdentBlock(0, block);
                // Both -1, when no head was asked for or reported, and 255 count as no analyzer
                // head.
                if (status == 1 && (kind & SK_CONTROLLER37) && (head == -1 || head == 255)) {
                    // Without an analyzer head the type-37 controller serves as a plain one.
                    kind = SK_CONTROLLER | (kind & 1);
                    // The back end follows the changed kind at once, because the next pass and the
                    // steps after the loop use it. Bit 0, the emulation memory, is carried over.
                    LINK_SelectBackEnd(kind);
                }
                // A type-37 controller that does not answer at 0 may hold its block at 0x30000.
                if (status != 1 && (kind & SK_CONTROLLER37) && LINK_ReadIdentBlock(0x30000, block) == 1) {
                    g_dev.identAddress = 0x30000;
                    status = 1;
                }
                if (status == 1) {
                    g_dev.cableFlag = block[240];
                    unsigned sum = 0;
                    for (int i = 0; i < 254; ++i) sum += block[i];
                    // The low 16 bits of the sum over bytes 0 to 253 must equal bytes 254 and 255,
                    // low byte first: a sum of 0x1234 needs 0x34 at 254 and 0x12 at 255.
                    if ((sum & 0xFFFF) == static_cast<unsigned>(block[254] | block[255] << 8)) break;
                } else {
                    EMU_ShowError();
                }
                if (g_dev.linkDebugOption) break;
                ++attempt;
            }
        }
    }
    // Unless the emulator kind is to be kept, a controller is driven as a plain debug interface
    // from here on, again with bit 0 preserved.
    if ((kind & SK_CONTROLLER) && !EMU_KeepEmulatorKind()) LINK_SelectBackEnd(SK_INTERFACE | (kind & 1));
    LINK_SetAttached(1);
    // Asks for the kind again instead of using the local one, which the line above may have left
    // behind.
    if (LINK_SystemKind() & SK_RING) {
        LINK_SetAsyncMode(1);
        LINK_BootController(force);
    }
    g_dev.firstAttach = 0;
}

void EMU_ResetSequence(int mode) {
    EMU_AttachHost(mode == 2);
    EMU_State().debugMode = 1;
    EMU_SystemReset();
    EMU_ExceptionReset();
    EMU_ResetPulseGroups();
    EMU_TaskHooks().reset();
    EMU_MmuReset();
    EMU_VcoReset();
    EMU_RunTimeReset();
    EMU_SynchReset();
    EMU_CounterHooks().checkAdapter();
    EMU_TrBusReset();
    EMU_MapperReset();
    // The settings reach the target after the system and mapper resets, so it gets the defaults
    // those have just established.
    EMU_ApplySystemSettings();
    EMU_BreakGroupReset();
    EMU_FlagReset();
    EMU_TargetReset();
    SIM_Reset();
    EMU_TraceHooks().reset();
    EMU_JtagReset();
    EMU_JavaVmHooks().javaReset();
    EMU_ViewHooks().channelsReset();
    // Reads the emulator state once everything is reset, so the display does not start from old
    // values.
    LINK_PollEmulatorState(0);
}

void EMU_ModuleExit() {
    EMU_ForceSystemDown();
    EMU_SendVothCommand23();
}

// Answers the host's information codes: 1 gives 1, larger codes give 0, -4 adds the version lines,
// and -3 and -2 describe the connected hardware. Other codes add nothing and return 1.
int EMU_ModuleInfo(int code) {
    if (code == 1) return 1;
    if (code > 1) return 0;
    if (code == -4) {
        COM_AddIndentedVersionLine(g_debugger.banner);
        LINK_AddControllerVersionLines();
        LINK_AddAdapterVersionLines();
    } else if (code == -3 || code == -2) {
        std::uint32_t k = LINK_SystemKind();
        struct Line {
            std::uint32_t bit;
            const char* text;
        } static const kLines[] = {{0x40, "VOTH"}, {0x80, "ADS"}, {0x1000, "EBDI"}, {0x2000, "GDB Interface"},
                                   {0x20000, "OSE Interface"}, {0x200, "GDI Interface"}, {0x10000, "MDI Interface"},
                                   {0x40000, "TargetServer Interface"}, {0x2, "ESI Monitor"},
                                   {0x4, "Serial Monitor"}, {0x10, "Simulator"}};
        if (LINK_AdapterConfigured() && LINK_AdapterUseMask() != -1) {
            char line[40];
            std::snprintf(line, sizeof line, "   USEMASK: %04x (hex)", static_cast<unsigned>(LINK_AdapterUseMask()));
            COM_AddVersionEntry(line);
        }
        const char* text = nullptr;
        static const char* const kInterfaces[] = {"DEBUG INTERFACE (small)", "DEBUG INTERFACE", "Dravik (passive)"};
        // The scan may report a variant without a name; anything outside 0 to 2 is shown with the
        // first name.
        const int variant = LINK_ScanResult().interfaceVariant;
        // The tests run in this order because kinds can carry several bits: 0x8020 also has 0x20
        // but must be shown by its 0x8000 name. In the table, too, the first matching row wins.
        if (k & 0x100) text = kInterfaces[variant >= 0 && variant < 3 ? variant : 0];
        else if (k & 0x8000) text = "Yentrix";
        else if (k & (0x20 | 0x80000)) text = "Dravik";
        else
            for (const Line& l : kLines)
                if (k & l.bit) {
                    text = l.text;
                    break;
                }
        if (text) {
            // The ring kind's trace names its hardware code after the emulator's name.
            char line[48];
            const int code = k & 0x8000 ? EMU_TraceHooks().traceHardwareCode() : -1;
            // A code of 0x1A on the ring kind gives "Yentrix (1a)"; a negative code leaves the
            // bare name.
            if (code >= 0) std::snprintf(line, sizeof line, "%s (%02x)", text, static_cast<unsigned>(code));
            COM_AddVersionEntry(code >= 0 ? line : text);
        }
        // Code -2 asks for the detailed form. The controller's own lines are the fallback when the
        // module information adds none.
        if ((k & SK_VOTH) && !EMU_AddModuleInfoLines(code == -2)) EMU_AddControllerInfoLines(code == -2, false);
        if ((k & (0x100 | 0x8000 | 0x20 | 0x80000)) && g_dev.cableFlag) COM_AddVersionEntry("   Debug Cable V1");
    }
    return 1;
}

// ---- Run notifications -------------------------------------------------------------------------

void EMU_PreGoHooks() { EMU_TraceHooks().beforeGo(); }

// Called when the target starts; it sets up what the poll and the state line read until the stop.
void EMU_BeginRun() {
    EMU_MarkTargetChanged();
    g_dev.runKind = g_dev.nextRunKind;
    g_dev.nextRunKind = 1;
    EMU_RunConditionHooks().log(3);
    EmulatorState& st = EMU_State();
    // A step that already set 2 keeps it, while a plain go becomes 1. A nonzero value is what
    // makes EMU_PollWhileRunning treat the halt as a stop to handle.
    if (st.stepState == 0) st.stepState = 1;
    st.runDisplay = st.stepState == 2 ? 2 : 1;
    if (st.stepState == 2) {
        const RegisterBlock& r = LINK_Registers(0);
        // A class of 0 means none was recorded; the program class stands in for it.
        EMU_ViewHooks().stepStarted(r.w[REG_PC], r.w[REG_PCLASS] ? r.w[REG_PCLASS] : ACCESS_P);
    }
    // The reason of the previous stop is cleared here, or the state line would show it again after
    // this run.
    st.hitKind = 0;
    st.stopText.clear();
    EMU_TraceHooks().programStarts();
}

// Tells the layers above about a stop. EMU_PollWhileRunning calls it after clearing the step state
// and before the after-stop work.
void EMU_BroadcastStop(int) {
    EMU_TraceHooks().targetStopped();
    EMU_CounterHooks().updateIfActive();
    EMU_ViewHooks().channelsAtStop();
    EMU_SendRemoteEvents();
}
void EMU_CountQueuedStepKeys() {}
void EMU_ReadRegistersNow() { LINK_ReadRegisters(0, LINK_Registers(0), 0); }
// Windows that age what changed compare this count with the one of their last draw.
void EMU_MarkTargetChanged() { ++g_dev.targetChanges; }
// The count is meant to be compared for equality; its size says nothing, and it may wrap.
std::uint32_t EMU_TargetChangeCount() { return g_dev.targetChanges; }

// Every stop asks for it, with or without ON events: the hex digits are put together by hand, as
// "%X" would.
std::string EMU_StopEventName() {
    static constexpr char kPrefix[] = "PBREAKAT 0x";
    // Room for the 11 prefix characters, eight hex digits and the terminating zero.
    char name[sizeof kPrefix + 8];
    std::memcpy(name, kPrefix, sizeof kPrefix - 1);
    char* p = name + sizeof kPrefix - 1;
    const std::uint32_t pc = LINK_Registers(0).w[REG_XPC];
    // Starts at the top digit and skips leading zeros but never the last digit: 0x1A2C begins at
    // shift 12 and gives "PBREAKAT 0x1A2C", and 0 gives "PBREAKAT 0x0".
    int shift = 28;
    while (shift > 0 && !(pc >> shift)) shift -= 4;
    for (; shift >= 0; shift -= 4) *p++ = "0123456789ABCDEF"[(pc >> shift) & 0xF];
    *p = 0;
    // The event for this address wins if one is defined; otherwise the general stop event is
    // named.
    return VLQ_FindOnEvent(name) ? name : "PBREAK";
}

void EMU_SetNextRunKind(int kind) { g_dev.nextRunKind = kind; }
int EMU_RunKind() { return g_dev.runKind; }

// Called after commands, and the place where a run's end is noticed: a run is pending while
// stepState is nonzero and is over once runState is 0. It then does the after-stop work once and
// finishes with the periodic tasks, which also take place when nothing stopped.
void EMU_PollWhileRunning(int) {
    EmulatorState& st = EMU_State();
    // A run condition that goes on restarts the target unseen: no after-stop work, no event. Its
    // steps end at once, so they are judged here one after the other.
    while (st.stepState != 0 && st.runState == 0) {
        EMU_RunConditionHooks().log(4);
        // The run kind is passed as 0 for an ordinary run and 1 for a step over a call or a go to
        // the return.
        const int restarted = EMU_RunConditionHooks().poll(g_dev.runKind - 1);
        // The target is running again, so the stop is not reported and stepState stays set for a
        // later poll.
        if (restarted == 1) break;
        if (restarted == 2) {
            // Answer 2 has the condition judged again at once. A break by the user ends this, and
            // the code falls through to treat the halt as a real stop.
            if (!HOST_CheckBreak(0)) continue;
            EMU_RunConditionHooks().cancel();
        }
        // The command of the breakpoint that stopped a go (not a step) runs once the stop is done.
        const BreakpointRecord* hit = EMU_HitBreakpoint();
        // The command number is copied now because EMU_AfterStop, called below to clear
        // temporaries, may remove the record that hit points to. -1 stands for no command to run.
        const int command = st.hitKind != 0 && hit && (hit->options & BPO_CMD) && !EMU_StepFlag() ? hit->command : -1;
        st.runDisplay = 0;
        // Cleared before the event and the commands run: a poll that comes from one of them finds
        // no pending stop and does not handle this one twice.
        st.stepState = 0;
        EMU_BroadcastStop(0);
        // The peers stop with a master's go, not with its steps.
        if (!EMU_StepFlag()) EMU_SynchNotify('B');
        EMU_AfterStop(1);
        EMU_LogRegisters(1);
        EMU_RunConditionHooks().log(1);
        VLQ_TriggerEvent(EMU_StopEventName().c_str());
        // Go follows only when the command lines all ran and the breakpoint has its RESUME flag
        // set.
        if (command >= 0 && EMU_RunBreakpointCommands(command)) CBF_ExecuteCommand("Go");
        break;
    }
    // Looks at the clock on every eleventh poll only, and calls the idle hook when more than 500
    // ticks have passed since the last time.
    if (++g_dev.callCounter > 10) {
        g_dev.callCounter = 0;
        if (HOST_GetTickCount() - g_dev.lastIdle > 500) {
            g_dev.lastIdle = HOST_GetTickCount();
            LINK_IdleHook(1);
        }
    }
    if ((LINK_SystemKind() & SK_SIMULATOR) && st.runState != 0) SIM_RunHook();
    if (st.runState != 0) {
        EMU_TraceHooks().pollWhileRunning();
        EMU_LineHooks().pollWhileRunning();
    }
    LINK_SignalStateEvents();
}

void EMU_CleanupPoll() {
    // The after-stop work is done here when the throttled state poll asks for it, before the
    // registers are read.
    if (LINK_PollStateThrottled()) EMU_AfterStop(1);
    LINK_ReadRegisters(0, LINK_Registers(0), 0);
}

namespace {

// The address the program-counter line shows: the stopped target's PC (a frame view's with the
// frame class), else the running target's sampled PC; 0 when none is known. In HLL mode it marks
// a PC that is not at the start of its source line.
int PcLineAddress(AddressValue* pc) {
    const EmulatorState& st = EMU_State();
    // While the trace context shows a record, that record's address does not belong in this line,
    // so none is given.
    if (EMU_CtsActive() && EMU_CtsHooks().shownRecord() != -1) return 0;
    const RegisterBlock& r = LINK_Registers(0);
    if (r.w[REG_VALID]) {
        const std::uint32_t pclass = r.w[REG_PCLASS] ? r.w[REG_PCLASS] : ACCESS_P;
        *pc = AddressValue{r.w[REG_XPC], EMU_RegisterFrameLevel() != 0 ? kFramePcClass : pclass};
        // The mark needs a known source line: in HLL mode, with a line from 0x100 and the PC at
        // 0x104 it is set, and at 0x100 it is not.
        AddressValue start{}, end{};
        g_dev.insideLine = st.debugMode == kHllMode && EMU_LineHooks().findLine(*pc, &start, &end) == 1 &&
                           start.offset != pc->offset;
        return 1;
    }
    // A sample is taken only from a running target whose system state is at least 5, the same
    // limit below which the state line says "system down".
    return st.runState != 0 && st.systemState >= 5 && EMU_TraceHooks().samplePc(pc) == 1;
}

// The view the line stands for, when it is not the target's own state: "" for none.
std::string PcLineView() {
    // A positive frame level wins over the VM and trace views; a negative one is reported last,
    // when neither of them is active.
    const int level = EMU_RegisterFrameLevel();
    if (level > 0) return std::to_string(level);
    if (EMU_VmActive()) return "VM";
    if (EMU_CtsActive()) return "CTS";
    if (level < 0) return "skipped";
    return "";
}

// The program counter in the fixed format with the function it lies in and, under task
// awareness, the current task; then the task and the frame or view the registers belong to.
void PrintProgramCounterLine() {
    // Cleared before the early return below, so a line without a PC does not leave an old mark for
    // the state text.
    g_dev.insideLine = false;
    AddressValue pc{};
    if (!PcLineAddress(&pc)) return;
    AddressValue magic{};
    const bool tasks = EMU_TaskHooks().getMagic(&magic) != 0;
    const std::uint32_t task = tasks ? EMU_TaskHooks().currentTask() : 0;
    if (!g_dev.pcLineValid || pc.offset != g_dev.pcLineAddress.offset || pc.access != g_dev.pcLineAddress.access ||
        task != g_dev.pcLineTask) {
        char fixed[16] = {};
        // A negative length from the formatter is taken as 0, since it becomes the length of a
        // string.
        const int n = EMU_FormatAddressFixed(fixed, pc);
        char function[kPcLineSize] = {};
        EMU_LineHooks().functionAt(pc, function, kPcLineSize);
        g_dev.pcLineText = std::string(fixed, static_cast<std::size_t>(std::max(n, 0))) + "  " + function;
        if (tasks) {
            char name[kPcLineSize] = {};
            EMU_TaskHooks().taskName(task, name, kPcLineSize);
            g_dev.pcLineText += std::string("@") + name;
        }
        g_dev.pcLineAddress = pc;
        g_dev.pcLineTask = task;
        g_dev.pcLineValid = true;
    }
    // From here on the output is made afresh each time: the task title and the view can change
    // while address and task stay the same, so they are not part of the cached text.
    WIN_SetAttribute(kPcLineAttribute);
    WIN_PutString(g_dev.pcLineText.c_str());
    if (EMU_RegisterTaskShown(nullptr)) {
        WIN_PutString(" (task=");
        WIN_PutString(EMU_RegisterTaskTitle());
        WIN_PutString(")");
    }
    const std::string view = PcLineView();
    if (!view.empty()) WIN_PutString((" (" + view + ")").c_str());
    // Restores the plain attribute so that later output is not drawn in the colour of this line.
    WIN_SetAttribute(kPlainAttribute);
}

}  // namespace

// Two formats behind one entry. EMU_PC_LINE prints to the current window output and returns 0, so
// out and hl may be null. Otherwise 43 characters without a terminating zero go to out and their
// count is returned; hl, if given, needs room for seven bytes.
int EMU_FormatStateLine(int mode, char* out, std::uint8_t* hl) {
    if (mode == EMU_PC_LINE) {
        PrintProgramCounterLine();
        return 0;
    }
    const EmulatorState& st = EMU_State();
    const SystemSettings& s = EMU_Settings();
    std::string line;
    std::uint8_t h0 = 0;
    std::string state;
    // The first condition that holds decides, so the order is a ranking: faults and a missing
    // target come before the views, a running target before the stop reasons, and plain "stopped"
    // is what remains.
    if (st.thermalOverload) state = "THERMAL OVERLOAD", h0 = 1;
    else if (!LINK_Attached()) state = "selftest";
    else if (!st.power) state = "POWER DOWN";
    else if (st.systemState < 5) state = "system down";
    else if (EMU_VmActive()) state = "VM";
    else if (EMU_CtsActive()) {
        char text[48];
        EMU_CtsHooks().stateLineText(text, sizeof text);
        state = text;
    }
    else if (st.runState != 0) {
        h0 = 2;
        state = st.stateText.empty() ? "running" : "running (" + st.stateText + ")";
    } else if (st.spotted) state = "spotted", h0 = 2;
    else if (st.runDisplay == 2) state = "stepping";
    else if (st.runDisplay != 0) state = "going";
    else if (!st.stopText.empty()) state = st.stopText;
    else if (st.hitKind == 2) state = "stopped after breakp";
    else if (st.hitKind == 1) state = "stopped at breakpoint";
    else if (st.hitKind == 3) state = "stopped by r/w break";
    else if (st.systemReady) state = "system ready";
    else if (st.debugMode == kHllMode && g_dev.insideLine) state = "stopped (inside line)";
    else state = "stopped";
    // 21 is exactly the length of "stopped at breakpoint" and "stopped (inside line)"; a longer
    // text would be cut.
    Field(line, state, 21);
    line += st.emulatorFlag ? st.emulatorFlag : ' ';
    std::uint8_t h2 = 0;
    if (st.resetActive) {
        // Five characters, as many as the four flags and the space in the other branch, so the
        // columns to the right do not move.
        line += "reset";
        h2 = 1;
    } else {
        line += st.flagX ? 'X' : ' ';
        line += st.flagD ? 'D' : ' ';
        line += st.flagA ? 'A' : ' ';
        line += st.flagI ? 'I' : ' ';
        line += ' ';
    }
    std::uint8_t h3 = 0;
    std::string hold;
    if (s.lock) hold = "LOCKED ", h3 = 1;
    else if (LINK_Attached() && st.halted) hold = st.haltTimeout ? "HALT/TO" : "HALT   ", h3 = 1;
    else if (LINK_Attached() && st.haltTimeout) hold = "TIMEOUT", h3 = 1;
    Field(line, hold, 7);
    line += st.accessS ? 'S' : ' ';
    line += st.accessR ? 'R' : ' ';
    line += st.accessW ? 'W' : ' ';
    // Bit 2 is tested before the values, so FAST is shown whichever other mode bits are set.
    // Anything that is neither 1 nor 2 reads as ASM.
    const char* debugMode = (st.debugMode & 4) ? "FAST" : st.debugMode == 1 ? "MIX " : st.debugMode == 2 ? "HLL " : "ASM ";
    line += debugMode;
    // A state outside the code table is shown with the code of state 0.
    int sys = st.systemState >= 0 && st.systemState <= 12 ? st.systemState : 0;
    line += kSystemCodes[sys];
    // Copies 21 + 1 + 5 + 7 + 3 + 4 + 2 = 43 bytes without checking the size of out.
    std::memcpy(out, line.data(), line.size());
    if (hl) {
        hl[0] = h0, hl[1] = 0, hl[2] = h2, hl[3] = h3, hl[4] = st.accessS ? 1 : 0, hl[5] = 0, hl[6] = 0;
    }
    return static_cast<int>(line.size());
}

// Puts back the initial state, with the first attach still to come, and the type number that
// leaves the kind of system to the scan.
void EMU_ResetDeviceForTests() {
    g_dev = DeviceState{};
    g_debugger.deviceWord2 = 0x7FFF;
}
