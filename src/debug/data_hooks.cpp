#include "debug/data_hooks.h"

namespace {

void NoLog(const AddressValue*, std::uint32_t, int, int) {}
void NoData(const std::uint8_t*, std::uint32_t) {}
void NoError(int) {}
void NoProlog(std::uint32_t) {}
void Nothing() {}
void NoTrack(AddressValue, std::uint32_t, const std::uint8_t*) {}
LinkMessage* NoRead(AddressValue, std::uint32_t, int) { return nullptr; }
LinkMessage* NoWrite(AddressValue, std::uint32_t, int, const std::uint8_t*) { return nullptr; }

constexpr EmuDataHooks kAbsent{
    .logAccess = NoLog,
    .logAccessData = NoData,
    .logNoteError = NoError,
    .runProlog = NoProlog,
    .runEpilog = Nothing,
    .timerPoll = Nothing,
    .timerTrackWrite = NoTrack,
    .systemModeChanged = Nothing,
    .usrRead = NoRead,
    .usrWrite = NoWrite,
};
// The live copy; a layer registers by overwriting its members through EMU_DataHooks.
EmuDataHooks g_hooks = kAbsent;

}  // namespace

EmuDataHooks& EMU_DataHooks() { return g_hooks; }
void EMU_ResetDataHooks() { g_hooks = kAbsent; }
