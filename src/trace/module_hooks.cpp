/*
 * Keeps the shared table of hooks through which trace code reaches the modules above it, each
 * entry first set to a function that does nothing, so callers need no null check, plus the display
 * read counter.
 */
#include "trace/module_hooks.h"

#include "core/args.h"

namespace {

int NoGroup(CommandValue) {
    CBF_EndOfArguments();
    return 1;
}
int NoCommand(const char*) {
    CBF_EndOfArguments();
    return 1;
}
void NoSources() {}
int Absent() { return 0; }
void NoSuspend() {}
int NoLive(TraceRecord*) { return 0; }
void NoReset() {}

constexpr TraceModuleEntry kAbsent = {NoGroup, NoCommand, NoSources, Absent, NoSuspend, Absent, NoLive, NoReset};
TraceModuleHooks g_modules = {kAbsent, kAbsent, kAbsent};
std::uint32_t g_displayReads = 0;

}  // namespace

TraceModuleHooks& TRACE_ModuleHooks() { return g_modules; }

std::uint32_t& TRACE_DisplayReads() { return g_displayReads; }
