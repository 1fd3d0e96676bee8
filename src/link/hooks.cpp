#include "link/hooks.h"

#include <cstring>
#include <utility>

#include "link/message.h"
#include "link/target.h"

namespace {

void NoForce() {}
void NoRegistersRead() {}
void NoBeginRun() {}
void NoAfterStop(int) {}
void NoAnswer(int) {}
void NoClassify(int) {}
void NoBroadcast(int) {}
void NoDecision(int* restarted) { *restarted = 0; }
int NoBreak(int) { return 0; }
int NoWait(std::uint32_t) { return 0; }
void NoStart(std::uint32_t) {}
int NoRecord(std::uint8_t*) { return 0; }
void NoApply(const std::uint8_t*) {}
int Yes() { return 1; }
int No() { return 0; }
std::uint32_t Zero() { return 0; }
std::uint32_t Denied() { return 3; }
std::uint32_t NoBreakpoint(std::uint32_t, std::uint32_t) { return 0; }
std::uint32_t NoMap(std::uint32_t, std::uint32_t, std::uint32_t* remaining) {
    *remaining = 0;
    return 0;
}
// Without the debugger a message carries no options.
int NoOptions(LinkMessage* m) {
    LINK_Put32(m, LM_WIDTH, 0);
    return 40;
}

// Without the debugger's register knowledge a reset set is all zeros and a swap only exchanges
// the two sets here.
void ZeroRegisters(RegisterBlock& block) {
    std::memset(block.w, 0, 40 * sizeof block.w[0]);
    LINK_DeriveRegisterViews(block);
}
void SwapHere() { std::swap(LINK_Registers(0), LINK_Registers(-2)); }

const LinkDebuggerHooks kDefaults = {
    .forceSystemDown = NoForce,
    .beginRun = NoBeginRun,
    .afterStop = NoAfterStop,
    .classifyStop = NoClassify,
    .broadcastStop = NoBroadcast,
    .afterStopDecision = NoDecision,
    .breakCore = NoBreak,
    .waitForStop = NoWait,
    .startTarget = NoStart,
    .go = NoStart,
    .fillModeRecord = NoRecord,
    .fillModeRecordAlt = NoRecord,
    .applyCpuRecord = NoApply,
    .cpuHasExr = Yes,
    .cpuNormalMode = No,
    .cpuAccess = Zero,
    .deniedWhileRunning = Denied,
    .runtimeAccess = No,
    .autoAccess = No,
    .breakpointAt = NoBreakpoint,
    .buildInterfaceOptions = NoOptions,
    .mapRegionLookup = NoMap,
    .initRegisterBlock = ZeroRegisters,
    .swapRegisterSets = SwapHere,
    .registersRead = NoRegistersRead,
    .loadInterfaceImage = NoForce,
    .forgetCpuRecord = NoForce,
    .runTimeInit = NoForce,
    .runTimeStop = NoForce,
    .sendOwedAnswer = NoAnswer,
    .errorSet = NoAnswer,
    .statePolled = NoForce,
    .resetSent = NoForce,
    .timeoutFactor = Yes,
};

LinkDebuggerHooks g_hooks = kDefaults;

}  // namespace

LinkDebuggerHooks& LINK_DebuggerHooks() { return g_hooks; }
void LINK_ResetDebuggerHooks() { g_hooks = kDefaults; }
