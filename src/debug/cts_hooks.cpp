#include "debug/cts_hooks.h"

#include <cstdio>

namespace {

LinkMessage* NoRead(AddressValue, std::uint32_t, int) { return nullptr; }
void NoStep(int) {}
int NoStepBack(int) { return 0; }
void NoGo(const AddressValue*, int) {}
void NoText(char* text, int size) { std::snprintf(text, static_cast<std::size_t>(size), "%s", ""); }
std::int32_t NoRecord() { return -1; }
// All ones: no bit is reported as unknown.
std::uint32_t AllKnown(int) { return 0xFFFFFFFFu; }
void Nothing() {}

constexpr EmuCtsHooks kAbsent{
    .readMemory = NoRead,
    .step = NoStep,
    .stepOver = NoStep,
    .stepBack = NoStepBack,
    .goUntil = NoGo,
    .stateLineText = NoText,
    .shownRecord = NoRecord,
    .knownBits = AllKnown,
    .leave = Nothing,
};
EmuCtsHooks g_hooks = kAbsent;

}  // namespace

EmuCtsHooks& EMU_CtsHooks() { return g_hooks; }
void EMU_ResetCtsHooks() { g_hooks = kAbsent; }
