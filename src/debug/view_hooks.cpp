/*
 * Holds the one hook record, filled at start with functions that do nothing, so commands can call
 * any member without a null test until other functions are put in through the reference.
 */
#include "debug/view_hooks.h"

#include "core/args.h"

namespace {

void NoDialog(const char*, AddressValue, std::uint32_t, std::uint32_t) {}
// Without the window the command only checks its arguments.
int NoWindow(std::intptr_t) {
    CBF_EndOfArguments();
    return 1;
}
void NoStepHistory(std::uint32_t, std::uint32_t) {}
void NoChannels() {}
// Zero reports that no terminals were served.
int NoTerminals() { return 0; }

constexpr EmuViewHooks kAbsent{
    .openBreakDialog = NoDialog,
    .registerWindow = NoWindow,
    .breakList = NoWindow,
    .stepStarted = NoStepHistory,
    .flagList = NoWindow,
    .channelsAtStop = NoChannels,
    .channelsReset = NoChannels,
    .channelsPollAfterStop = NoTerminals,
};
EmuViewHooks g_hooks = kAbsent;

}  // namespace

EmuViewHooks& EMU_ViewHooks() { return g_hooks; }
void EMU_ResetViewHooks() { g_hooks = kAbsent; }
