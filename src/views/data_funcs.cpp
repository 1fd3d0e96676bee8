// Expression functions that read target memory (D.B, D.W.LE, D.S, D.F, ...), count flag-memory bits,
// and the EVAL command whose value the EVAL function and other services read back.
#include "views/data_funcs.h"

#include <cstring>
#include <vector>

#include "core/args.h"
#include "core/cmd.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "core/floatformat.h"
#include "debug/access.h"
#include "expr/expr.h"
#include "expr/genfunc.h"
#include "link/backend.h"
#include "link/emu_state.h"
#include "link/target.h"
#include "views/data/heaplist.h"
#include "views/data/sum.h"
#include "views/per/per_window.h"

namespace {

void PutU64(void* result, std::uint64_t v) { std::memcpy(result, &v, sizeof v); }

AddressValue ArgAddress(const void* arg) {
    ParAddress p;
    std::memcpy(&p, arg, sizeof p);
    AddressValue a{static_cast<std::uint32_t>(p.address), p.access};
    EMU_ApplyDataClass(&a);
    return a;
}

// order: 0 the target's, 1 little-endian, 2 big-endian.
std::uint64_t ReadNumber(const void* arg, int n, int order) {
    if (!CBF_ExecuteMode()) return 0;
    std::uint8_t bytes[8] = {};
    if (EMU_ReadBlockWrapper(ArgAddress(arg), bytes, static_cast<std::uint32_t>(n), n == 3 ? 1 : n) != 1) EMU_RaiseError();
    const bool little = order == 0 ? EMU_IsLittleEndian() != 0 : order == 1;
    std::uint64_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 8) | bytes[little ? n - 1 - i : i];
    return v;
}

template <int N, int Order>
void FnRead(void* r, void* const* a) {
    PutU64(r, ReadNumber(a[0], N, Order));
}

void FnSignedLong(void* r, void* const* a) {
    const std::uint64_t v = ReadNumber(a[0], 4, 0);
    PutU64(r, static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(static_cast<std::uint32_t>(v)))));
}

void FnString(void* r, void* const* a) {
    char* out = static_cast<char*>(r);
    out[0] = 0;
    if (!CBF_ExecuteMode()) return;
    std::uint8_t bytes[129] = {};
    if (EMU_ReadMemoryAnyWidth(ArgAddress(a[0]), bytes, 128) != 1) EMU_RaiseError();
    std::size_t n = 0;
    while (n < 128 && bytes[n]) ++n;
    std::memcpy(out, bytes, n);
    out[n] = 0;
}

// D.F(format, address): a float of the named target format; the syntax check reads nothing.
void FnFloat(void* r, void* const* a) {
    const FloatFormatKeyword* k = FLOAT_FindFormatKeyword(static_cast<const char*>(a[0]));
    if (!k) CBF_RaiseError("##EMU_WRONGREG");
    SoftFloat v = FLOAT_ZERO;
    if (CBF_ExecuteMode()) {
        std::uint8_t bytes[FLOATFMT_MAX_WIDTH];
        if (EMU_ReadValueHostOrder(ArgAddress(a[1]), bytes, FloatFormatWordWidth(k->word)) != 1) EMU_RaiseError();
        v = HLL_FloatFromTarget(FloatFormatWordCode(k->word), bytes);
    }
    std::memcpy(r, &v, sizeof v);
}

bool HasFlagMemory() { return (LINK_SystemKind() & SK_VOTH) != 0; }
void FnFlag(void* r, void* const*) { PutU64(r, HasFlagMemory() ? 1 : 0); }

std::uint64_t CountFlags(const void* arg, std::uint8_t bit) {
    if (!CBF_ExecuteMode()) return 0;
    ParAddrRange ranges;
    std::memcpy(&ranges, arg, sizeof ranges);
    std::uint64_t count = 0;
    std::vector<std::uint8_t> flags(4096);
    for (std::uint32_t i = 0; i + 1 < ranges.elnumber && i + 1 < PAR_ADDRRANGE_MAX; i += 2) {
        AddressValue at{static_cast<std::uint32_t>(ranges.elemente[i].address), ranges.elemente[i].access};
        EMU_ApplyDataClass(&at);
        const std::uint32_t end = static_cast<std::uint32_t>(ranges.elemente[i + 1].address);
        for (std::uint64_t left = static_cast<std::uint64_t>(end - at.offset) + 1; left > 0;) {
            const std::uint32_t n = static_cast<std::uint32_t>(left < 4096 ? left : 4096);
            const int s = LINK_ReadFlagMemory(flags.data(), at.offset, at.access, n);
            if (s != 1) {
                EMU_SetError(s);
                EMU_RaiseError();
            }
            for (std::uint32_t k = 0; k < n; ++k) count += flags[k] != 0xFF && (flags[k] & bit);
            at.offset += n;
            left -= n;
        }
    }
    return count;
}
void FnSum(void* r, void* const*) { PutU64(r, DATA_SumValue()); }
void FnHeapErrors(void* r, void* const*) { PutU64(r, DATA_HeapErrorCount()); }
void FnFlagRead(void* r, void* const* a) { PutU64(r, CountFlags(a[0], 1)); }
void FnFlagWrite(void* r, void* const* a) { PutU64(r, CountFlags(a[0], 2)); }

constexpr std::uint32_t H = PAR_HEX, I = PAR_INTEGER, B = PAR_BOOLEAN, S = PAR_STRING, A = PAR_ADDRESS,
                        AR = PAR_ADDRRANGE, F = PAR_FLOAT;

const FunctionEntry kFunctions[] = {
    {0, "D.B", FnRead<1, 0>, nullptr, H, 1, 0, {A}},
    {0, "DATA.BYTE", FnRead<1, 0>, nullptr, H, 1, 0, {A}},
    {0, "D.W", FnRead<2, 0>, nullptr, H, 1, 0, {A}},
    {0, "DATA.WORD", FnRead<2, 0>, nullptr, H, 1, 0, {A}},
    {0, "D.L", FnRead<4, 0>, nullptr, H, 1, 0, {A}},
    {0, "DATA.LONG", FnRead<4, 0>, nullptr, H, 1, 0, {A}},
    {0, "D.SL", FnSignedLong, nullptr, H, 1, 0, {A}},
    {0, "DATA.SLONG", FnSignedLong, nullptr, H, 1, 0, {A}},
    {0, "D.Q", FnRead<8, 0>, nullptr, H, 1, 0, {A}},
    {0, "DATA.QUAD", FnRead<8, 0>, nullptr, H, 1, 0, {A}},
    {0, "D.TB", FnRead<3, 0>, nullptr, H, 1, 0, {A}},
    {0, "DATA.TBYTE", FnRead<3, 0>, nullptr, H, 1, 0, {A}},
    {0, "D.S", FnString, nullptr, S, 1, 0, {A}},
    {0, "DATA.STRING", FnString, nullptr, S, 1, 0, {A}},
    {0, "D.F", FnFloat, nullptr, F, 2, 1, {S, A}},
    {0, "DATA.FLOAT", FnFloat, nullptr, F, 2, 1, {S, A}},
    {0, "D.W.LE", FnRead<2, 1>, nullptr, H, 1, 0, {A}},
    {0, "D.L.LE", FnRead<4, 1>, nullptr, H, 1, 0, {A}},
    {0, "D.Q.LE", FnRead<8, 1>, nullptr, H, 1, 0, {A}},
    {0, "D.W.BE", FnRead<2, 2>, nullptr, H, 1, 0, {A}},
    {0, "D.L.BE", FnRead<4, 2>, nullptr, H, 1, 0, {A}},
    {0, "D.Q.BE", FnRead<8, 2>, nullptr, H, 1, 0, {A}},
    {0, "DATA.SUM", FnSum, nullptr, H, 0, 0, {}},
    {0, "D.AL.ERRORS", FnHeapErrors, nullptr, I, 0, 0, {}},
    {0, "FLAG", FnFlag, nullptr, B, 0, 0, {}},
    {0, "FLAG.READ", FnFlagRead, nullptr, I, 1, 0, {AR}},
    {0, "FLAG.WRITE", FnFlagWrite, nullptr, I, 1, 0, {AR}},
    {0, "PER.ARG", PER_ArgFunction, nullptr, H, 0, 0, {}},
    {0, "PER.EVAL", PER_EvalFunction, nullptr, A, 1, 0, {I}},
    {0, "", nullptr, nullptr, 0, 0, 0, {}},
};

}  // namespace

const FunctionEntry* DATA_MemoryFunctions() { return kFunctions; }

int DATA_EvalCommand(std::intptr_t) {
    CBF_SkipBlanks();
    const std::uint32_t type = CBF_ReadArgument(0x0FFF | CBF_ARG_EMPTY);
    const ExprValue& r = PAR_Result();
    std::uint64_t value = 0;
    if (type & PAR_BIT_ADDRESS) value = r.value.adr.address;
    else if (type & (PAR_BIT_BOOLEAN | PAR_BITS_INTCLASS)) value = r.value.u;
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode() || (type & PAR_BIT_EMPTY)) return 1;
    DATA_SetEvalResult(value, type);
    return 1;
}

// The value lives in the expression functions' store, which the functions EVAL and EVAL.TYPE read.
void DATA_SetEvalResult(std::uint64_t value, std::uint32_t type) { PAR_SetEvalValue(static_cast<std::int64_t>(value), type); }
void DATA_GetLastEvalResult(void* destination) {
    const std::int64_t v = PAR_GetEvalValue();
    std::memcpy(destination, &v, sizeof v);
}
