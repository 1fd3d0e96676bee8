#include "link/hooks.h"

namespace {

void NoForce() {}
void NoBeginRun(std::uint32_t, int) {}
void NoAfterStop(int) {}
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

const LinkDebuggerHooks kDefaults = {
    NoForce, NoBeginRun, NoAfterStop, NoClassify, NoBroadcast, NoDecision, NoBreak, NoWait, NoStart,
    NoStart, NoRecord, NoRecord, NoApply, Yes, No, Zero, Denied, No, No, NoBreakpoint,
};

LinkDebuggerHooks g_hooks = kDefaults;

}  // namespace

LinkDebuggerHooks& LINK_DebuggerHooks() { return g_hooks; }
void LINK_ResetDebuggerHooks() { g_hooks = kDefaults; }
