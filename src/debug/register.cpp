// The debugger core's registrations: the debugger device, its operations in the link's hook
// record, and its resets.
#include "debug/data_hooks.h"
#include "debug/register.h"

#include "core/module.h"
#include "core/reset.h"
#include "core/store.h"
#include "debug/address.h"
#include "debug/breakopts.h"
#include "debug/asm_commands.h"
#include "debug/breakmem.h"
#include "debug/scratchstep.h"
#include "debug/breakpoints.h"
#include "debug/mapper.h"
#include "debug/mmu.h"
#include "debug/runtime.h"
#include "debug/vco.h"
#include "debug/voth.h"
#include "debug/exception.h"
#include "debug/synch.h"
#include "debug/target_groups.h"
#include "debug/onchip.h"
#include "debug/regcmds.h"
#include "debug/remote.h"
#include "debug/setup.h"
#include "debug/softstep.h"
#include "debug/trbus.h"
#include "debug/device.h"
#include "debug/empty.h"
#include "debug/go.h"
#include "debug/system.h"
#include "debug/java_hooks.h"
#include "debug/trace_hooks.h"
#include "link/backend.h"
#include "link/emu_state.h"
#include "link/hooks.h"
#include "sim/hooks.h"
#include "debug/simlist.h"
#include "script/vlq_io.h"
#include "win/area.h"
#include "win/msgline.h"

namespace {

// Takes the offset and the access class as two loose words and joins them into the AddressValue
// that the breakpoint lookup works on, as the formatters below do for their addresses.
std::uint32_t BreakpointAt(std::uint32_t offset, std::uint32_t access) {
    return EMU_BreakpointWordAt(AddressValue{offset, access});
}
std::uint32_t CpuAccessHook() { return EMU_Settings().cpuAccess; }
std::uint32_t DeniedHook() { return EMU_Settings().deniedWhileRunning ? 1u : 0u; }
int RuntimeAccessHook() { return EMU_Settings().runtimeAccess[0]; }
int AutoAccessHook() { return EMU_Settings().autoAccess; }
int HasExrHook() { return EMU_CpuHasExr() ? 1 : 0; }
// The sense is inverted: the advanced setting answers 0, and its absence answers 1.
int NormalModeHook() { return EMU_Settings().advanced ? 0 : 1; }
// The answer is 1 whatever the mode, so it tells nothing about how the break went.
int BreakCoreHook(int mode) {
    EMU_BreakCore(mode);
    return 1;
}

// Writes the terminator itself at the returned length, so the buffer needs room for one character
// more than the count it gives back. The count leaves the terminator out.
int FixedFormatter(char* buffer, std::uint32_t offset, std::uint32_t access) {
    int n = EMU_FormatAddressFixed(buffer, AddressValue{offset, access});
    buffer[n] = 0;
    return n;
}
int CompactFormatter(char* buffer, std::uint32_t offset, std::uint32_t access) {
    return EMU_FormatAddress(buffer, AddressValue{offset, access});
}

// The end is used for a range alone; for a single address it is ignored. One access class serves
// both ends, so a range across two classes cannot be expressed here.
int PrintFormatter(char* buffer, std::uint32_t start, std::uint32_t end, std::uint32_t access, bool range) {
    return range ? EMU_FormatRange(buffer, AddressValue{start, access}, AddressValue{end, access})
                 : EMU_FormatAddress(buffer, AddressValue{start, access});
}

}  // namespace

// Consists of plain assignments, so it can run again at any time: the fields named here are
// overwritten with the same functions and other fields of the record keep what they hold.
void EMU_InstallLinkHooks() {
    LinkDebuggerHooks& h = LINK_DebuggerHooks();
    h.forceSystemDown = EMU_ForceSystemDown;
    h.beginRun = EMU_BeginRun;
    h.afterStop = [](int clear) { EMU_AfterStop(clear); };
    h.classifyStop = [](int reason) { EMU_ClassifyStop(reason); };
    h.broadcastStop = EMU_BroadcastStop;
    h.afterStopDecision = EMU_AfterStopDecision;
    // The data hook record is looked up when the error occurs, not when this is installed. A
    // logNoteError replaced later therefore takes effect without installing the link hooks again.
    h.errorSet = [](int code) { EMU_DataHooks().logNoteError(code); };
    // One poll of the state feeds two listeners, the timer first and the trace hooks after it.
    h.statePolled = [] {
        EMU_DataHooks().timerPoll();
        EMU_TraceHooks().statePolled();
    };
    // A reset carries no data, so the pointer is null and both numbers are zero; LOG_RESET is what
    // marks the entry.
    h.resetSent = [] { EMU_DataHooks().logAccess(nullptr, 0, 0, LOG_RESET); };
    h.breakCore = BreakCoreHook;
    h.waitForStop = EMU_WaitForStop;
    h.startTarget = EMU_StartTarget;
    h.go = EMU_Go;
    h.fillModeRecord = EMU_FillModeRecord;
    h.fillModeRecordAlt = EMU_FillModeRecordAlt;
    h.applyCpuRecord = EMU_ApplyCpuRecord;
    h.cpuHasExr = HasExrHook;
    h.cpuNormalMode = NormalModeHook;
    h.cpuAccess = CpuAccessHook;
    h.deniedWhileRunning = DeniedHook;
    h.runtimeAccess = RuntimeAccessHook;
    h.autoAccess = AutoAccessHook;
    h.breakpointAt = BreakpointAt;
    h.buildInterfaceOptions = EMU_BuildInterfaceOptions;
    h.mapRegionLookup = EMU_MapRegionLookup;
    h.initRegisterBlock = EMU_InitRegisterBlock;
    h.swapRegisterSets = EMU_SwapRegisterSets;
    h.registersRead = [] { EMU_JavaVmHooks().javaUpdateAtStop(); };
    h.loadInterfaceImage = EMU_LoadInterfaceImage;
    h.forgetCpuRecord = EMU_ForgetInterfaceImage;
    h.runTimeInit = EMU_InitRunTimeCounter;
    h.runTimeStop = EMU_NoteRunTimeStart;
    h.sendOwedAnswer = EMU_SynchSendAnswer;
    // Read from the setup at each call, so a changed factor counts from the next call on.
    h.timeoutFactor = [] { return static_cast<int>(EMU_Setup().timeoutFactor); };
    EMU_SetAddressFormatters(FixedFormatter, CompactFormatter);
    VLQ_SetAddressFormatter(PrintFormatter);
}


// Connects the debugger to its neighbours in turn: the link hooks, the device, the simulator
// hooks, the resets and the STOre item. The link hooks sit in a function of their own because they
// may have to be installed again without registering the rest a second time.
void EMU_Register() {
    EMU_InstallLinkHooks();
    HOST_RegisterDevice(EMU_DebuggerDescriptor());
    SimHooks& sim = SIM_Hooks();
    sim.littleEndian = EMU_IsLittleEndian;
    sim.systemKind = LINK_SystemKind;
    // The simulator's start takes no argument; 0 is passed on, as the remote go request does.
    sim.startTarget = [] { EMU_StartTarget(0); };
    sim.findArea = AREA_FindName;
    sim.printArea = AREA_PrintText;
    sim.showMessage = [](const char* key) { WIN_ShowMessageKey(key); };
    sim.openModelList = EMU_OpenModelList;
    // Builds the option word anew at each call from the current synch settings. The out flags
    // become the master bits and the in flags the slave bits: with goOut and breakIn set, the
    // result is SIM_SYNCH_MASTER_GO | SIM_SYNCH_SLAVE_BRK.
    sim.synchOptions = [] {
        const SynchSettings& y = EMU_Synch();
        return std::uint32_t{(y.goOut ? SIM_SYNCH_MASTER_GO : 0u) | (y.breakOut ? SIM_SYNCH_MASTER_BRK : 0u) |
                             (y.goIn ? SIM_SYNCH_SLAVE_GO : 0u) | (y.breakIn ? SIM_SYNCH_SLAVE_BRK : 0u)};
    };
    // The functions are registered in the order of this list. A module with static state of its
    // own needs its reset entered here, or that state outlives a reset; the link hooks are not
    // restored by this list.
    for (HostResetFn fn : {EMU_ResetAssemblerCommands, EMU_ResetAddressForTests, EMU_ResetBreakpointsForTests, EMU_ResetGoForTests,
                           EMU_ResetSystemForTests, EMU_ResetDeviceForTests, EMU_MapperReset, EMU_ResetEmptyForTests,
                           EMU_ResetBreakOptionsForTests, EMU_ResetRegisterCommandsForTests,
                           EMU_ResetMapForTests, EMU_ResetSetupForTests,
                           EMU_ResetSoftStepForTests, EMU_ResetScratchStepForTests, EMU_ResetOnchipForTests,
                           EMU_ResetTrBusForTests, EMU_MmuReset, EMU_ResetVcoForTests, EMU_ResetVothForTests, EMU_ResetExceptionForTests, EMU_ResetSynchForTests, EMU_ResetSynchInterCom, EMU_ResetTargetForTests,
                           EMU_ResetRunTimeForTests, EMU_ResetBreakMemoryForTests, EMU_ResetRemoteForTests})
        HOST_RegisterReset(fn);
    COM_RegisterStoreItem(40, CommandEntry{CMD_KEYWORD, "SYS", "SYSTEM", " SYStem  ", 0, EMU_StoreSystem, ":sto"});
}
