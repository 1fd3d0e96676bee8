// State of the general functions: the pseudo-random generator and the Eval store; the calls of a
// device table's reserved records; the general device's symbol and segment records; the fixed
// answers and the error-raise wrappers.
#include <cstring>

#include "core/error.h"
#include "core/timing.h"
#include "expr/genfunc.h"
#include "expr/genfunc_internal.h"
#include "expr/par_internal.h"

using namespace genf;

namespace {

struct GeneralFunctionState {
    std::uint64_t random = 0;
    std::int64_t evalValue = 0;
    std::uint32_t evalType = 0;
};
GeneralFunctionState g_gen;

// Record index of the reserved records in every device table.
enum { kSymbolRecord = 0, kSegmentRecord = 2, kCpuHelpRecord = 3, kCpuDerivateRecord = 4 };

// The record at index of the current device's table; null when there is no table, the table
// ends before it, or it has no handler.
const FunctionEntry* ReservedRecord(int index) {
    const FunctionEntry* t = PAR_DeviceFunctionTable();
    if (!t) return nullptr;
    for (int i = 0; i <= index; ++i)
        if (!t[i].name[0]) return nullptr;
    return t[index].handler ? &t[index] : nullptr;
}

std::int32_t CallLookup(int index, const char* text) {
    const FunctionEntry* e = ReservedRecord(index);
    if (!e) return -1;
    alignas(8) unsigned char area[8] = {};
    void* const args[1] = {const_cast<char*>(text)};
    e->handler(area, args);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(Int(area)));
}

int CallText(int index, char* buffer, std::size_t size) {
    const FunctionEntry* e = ReservedRecord(index);
    if (!e || !buffer || size == 0) return -1;
    alignas(8) char area[PAR_VALUE_SIZE] = {};
    e->handler(area, nullptr);
    std::size_t n = strnlen(area, sizeof area - 1);
    if (n >= size) n = size - 1;
    std::memcpy(buffer, area, n);
    buffer[n] = 0;
    return 0;
}

}  // namespace

// ---- Random generator ------------------------------------------------------------------------

std::int64_t PAR_RandomNext() {
    // The 48-bit linear congruential generator of rand48, kept in the upper 48 bits of the word.
    if (g_gen.random == 0) g_gen.random = std::uint64_t{HOST_GetTickCount()} << 32;
    g_gen.random = g_gen.random * 0x5DEECE66DULL + 0xB0000ULL;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(g_gen.random >> 32));
}

GENF_HANDLER(GENF_Random) {
    std::uint64_t high = static_cast<std::uint32_t>(PAR_RandomNext());
    std::uint64_t low = static_cast<std::uint32_t>(PAR_RandomNext());
    PutInt(result, static_cast<std::int64_t>((high << 32) | low));
}

// ---- Eval store ------------------------------------------------------------------------------

void PAR_SetEvalValue(std::int64_t value, std::uint32_t type) {
    g_gen.evalValue = value;
    g_gen.evalType = type;
}
std::int64_t PAR_GetEvalValue() { return g_gen.evalValue; }
std::uint32_t PAR_GetEvalType() { return g_gen.evalType; }

std::uint32_t PAR_EvaluateIntoEvalStore() {
    std::uint32_t type = PAR_Evaluate(0xCFFF, PAR_SW_SKIPEND | PAR_SW_NOSYNTAX);
    if (type == PAR_BIT_EMPTY) return type;
    constexpr std::uint32_t kValueTypes = PAR_BIT_BOOLEAN | PAR_BITS_INTCLASS;
    PAR_SetEvalValue((type & kValueTypes) ? PAR_Result().value.i : 0, type);
    return type;
}

GENF_HANDLER(GENF_Eval) { PutInt(result, g_gen.evalValue); }
GENF_HANDLER(GENF_EvalType) { PutInt(result, g_gen.evalType); }

// ---- Reserved records ------------------------------------------------------------------------

std::int32_t PAR_CallSymbolFunction() { return CallLookup(kSymbolRecord, PAR_SymbolPath()); }
std::int32_t PAR_CallSegmentFunction() { return CallLookup(kSegmentRecord, PAR_AddressText()); }
int PAR_CallCpuHelp(char* buffer, std::size_t size) { return CallText(kCpuHelpRecord, buffer, size); }
int PAR_CallCpuDerivate(char* buffer, std::size_t size) {
    return CallText(kCpuDerivateRecord, buffer, size);
}

// The general device has no symbols: the lookup fails with "#sym_notavail" and leaves the
// buffer it was given empty for the next path.
GENF_HANDLER(GENF_OsSymbol) {
    PAR_SetRoutineKey("#sym_notavail");
    g_par.sympath[0] = 0;
    g_par.sympath_len = 0;
    PutInt(result, -1);
}

GENF_HANDLER(GENF_OsSegment) {
    PAR_SetRoutineKey("#sym_notavail");
    g_par.adrtext[0] = 0;
    g_par.adrtext_len = 0;
    PutInt(result, -1);
}

// ---- Fixed answers ---------------------------------------------------------------------------

GENF_HANDLER(GENF_Radix) {
    std::uint8_t mode = PAR_RadixMode();
    PutInt(result, (mode == 0 || mode == 10) ? mode : 16);
}
GENF_HANDLER(GENF_False) { PutBool(result, false); }
GENF_HANDLER(GENF_EmptyText) { PutText(result, "", 0); }
GENF_HANDLER(GENF_VersionBuild) { PutInt(result, PAR_VERSION_BUILD); }

// ---- Error raise -----------------------------------------------------------------------------

void PAR_RaiseError(const char* key) { CBF_RaiseError(key); }
void PAR_RaiseErrorKey(const char* key) { CBF_RaiseError(key); }

void PAR_ResetGeneralFunctions() {
    g_gen = GeneralFunctionState{};
    GENF_ResetNeighbours();
}
