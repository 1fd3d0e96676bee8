/*
 * Holds the shared record through which run control and commands query symbols, preset to
 * functions that find nothing. A result of 0 steers the callers: EMU_StepLine then steps one
 * instruction, and EMU_GoReturn raises an error.
 */
#include "debug/line_hooks.h"

#include "core/error.h"

namespace {

int NoLine(AddressValue, AddressValue*, AddressValue*) { return 0; }
int NoLineText(AddressValue, char* buffer, int size) {
    if (size > 0) buffer[0] = 0;
    return 0;
}
int NoExit(AddressValue, AddressValue*) { return 0; }
int NoUnwind(int, const AddressValue*, AddressValue*) { return 0; }
int NoUnwindRegisters(int, std::uint32_t*, std::uint32_t*, AddressValue*) { return 0; }
int NoNextLine(std::uint32_t*, int) { return 0; }
int NoLvalue(AddressValue, AddressValue*, AddressValue*, int*) { CBF_RaiseError("!!no HLL expression available"); }
int NoScan(char*, int) { CBF_RaiseError("!!no HLL expression available"); }
// 0 means not taken, so the command keeps its argument.
int NoBrowser(const char*, int) { return 0; }
void NoPoll() {}
// Only the file name is emptied; the line number stays unwritten, so it is valid only after a
// result of 1. The address is not used, hence the blank one passed on.
int NoSource(AddressValue, char* file, int size, int*) { return NoLineText(AddressValue{}, file, size); }

constexpr EmuLineHooks kAbsent{
    .findLine = NoLine,
    .formatLine = NoLineText,
    .findFunction = NoLine,
    .functionExit = NoExit,
    .unwind = NoUnwind,
    .unwindRegisters = NoUnwindRegisters,
    .nextLineAddress = NoNextLine,
    .hllEvaluateLvalue = NoLvalue,
    .hllScanExprEnd = NoScan,
    .browseWildcard = NoBrowser,
    .pollWhileRunning = NoPoll,
    .sourceLine = NoSource,
    .variableAt = NoLineText,
    .functionAt = NoLineText,
};
EmuLineHooks g_hooks = kAbsent;

}  // namespace

EmuLineHooks& EMU_LineHooks() { return g_hooks; }
void EMU_ResetLineHooks() { g_hooks = kAbsent; }
