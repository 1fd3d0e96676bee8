// Evaluation entries: commands' HLL arguments, stored conditions and the V.* functions. Each runs
// its own expression record under the HLL recovery point and frees its arena on every exit.
#include "hll/hll_entries.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

#include "core/cmd.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "debug/breakpoints.h"
#include "debug/line_hooks.h"
#include "debug/regcmds.h"
#include "expr/expr.h"
#include "expr/genfunc.h"
#include "hll/hll_access.h"
#include "hll/hll_eval.h"
#include "hll/hll_frame.h"
#include "hll/hll_parse.h"
#include "win/msgline.h"

namespace {

constexpr std::size_t kTextMax = sizeof(HllExpression::text) - 1;
constexpr int kOpenForEffect = -1;

void* Parse(const char* text) { return HLL_ParseExpression(text); }
void* Evaluate(void* code, int mode) {
    const auto* c = static_cast<const HllCode*>(code);
    if (mode == 0) return HLL_EvalCode(c);
    if (mode == 1) return HLL_EvalCodeToValue(c);
    return HLL_EvalCodeTypeOnly(c);
}

HllValue* Result() { return static_cast<HllValue*>(HLL_Current()->result); }

// The key of the pending error, kept past the arena's reset: a resolver's key can stand in the
// arena. A fixed buffer, since the error layer keeps the raised key's address. Empty after a
// silent raise (a call set up and left at its entry, a user break already reported).
char g_keptKey[64];
void KeepErrorKey() {
    const char* key = HLL_ErrorState().key;
    std::snprintf(g_keptKey, sizeof g_keptKey, "%s", key ? key : "");
}
const char* KeptKey() { return g_keptKey[0] ? g_keptKey : nullptr; }

// One evaluation with a private record: the text set, the arena created, side effects allowed.
// Returns 1 when `work` ran to its end, 0 on an HLL error (the record's error state is pending
// until the next evaluation) and -1 when there was no arena or the text was too long.
int RunPrivate(const char* text, std::size_t n, const std::function<void()>& work, int sideEffects = kOpenForEffect) {
    if (n > kTextMax) return -1;
    auto record = std::make_unique<HllExpression>();
    std::memcpy(record->text, text, n);
    record->text[n] = 0;
    // Restored on every exit, also when a command error (a failed target access) unwinds `work`.
    struct Scope {
        HllExpression* outer = HLL_Current();
        int saved = HLL_SideEffectMode();
        explicit Scope(HllExpression* record, int mode) {
            HLL_SetCurrent(record);
            HLL_SetSideEffectMode(mode);
        }
        ~Scope() {
            HLL_SetSideEffectMode(saved);
            HLL_ResetScratch();
            HLL_SetCurrent(outer);
        }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
    } scope(record.get(), sideEffects);
    int r = -1;
    if (HLL_InitScratch()) r = HLL_RunCatching(work);
    if (r == 0) KeepErrorKey();
    return r;
}

// Raises the pending HLL error as a command error with the cursor on its column of the text at
// `at` in the command line (when the text stands there).
[[noreturn]] void Report(const char* at) {
    const HllErrorState& e = HLL_ErrorState();
    WIN_SetMessageParameter(e.text);
    if (at) CBF_SetCursor(at + e.column);
    CBF_RaiseError(KeptKey());
}

// Where the function argument stands in the command line, or null.
const char* ArgumentInLine(const char* text) {
    const char* line = CBF_LineStart();
    return line && *text ? std::strstr(line, text) : nullptr;
}

// --- V.* functions ----------------------------------------------------------------------------------

void PutU64(void* r, std::uint64_t v) { std::memcpy(r, &v, sizeof v); }

ParAddress MakeAddress(const AddressValue& a) {
    const AddressDescriptor* d = PAR_CurrentDescriptor();
    return ParAddress{d ? d->type : 0, a.access, a.offset, 0};
}

// Evaluates the argument: mode 0 object, 1 value; 0 while the command is only checked.
int EvaluateArgument(const void* arg, int mode, const std::function<void()>& take) {
    if (!CBF_ExecuteMode()) return 0;
    const char* text = static_cast<const char*>(arg);
    const std::size_t n = std::strlen(text);
    const int r = RunPrivate(text, n, [&] {
        if (mode == 0) HLL_ParseAndEvaluateLvalue();
        else HLL_ParseAndEvaluateValue();
        take();
    });
    if (r == -1) PAR_RaiseErrorKey(n > kTextMax ? "#hll_exptoolong" : "!out of memory");
    if (r == 0) Report(ArgumentInLine(text));
    return 1;
}

void FnAddress(void* r, void* const* a) {
    AddressValue at{};
    EvaluateArgument(a[0], 0, [&] { HLL_GetLvalueRange(&at); });
    ParAddress p = MakeAddress(at);
    std::memcpy(r, &p, sizeof p);
}

void FnEnd(void* r, void* const* a) {
    AddressValue at{};
    std::uint32_t size = 0;
    EvaluateArgument(a[0], 0, [&] { size = HLL_GetLvalueRange(&at); });
    if (size) at.offset += size - 1;
    ParAddress p = MakeAddress(at);
    std::memcpy(r, &p, sizeof p);
}

void FnRange(void* r, void* const* a) {
    AddressValue at{};
    std::uint32_t size = 0;
    EvaluateArgument(a[0], 0, [&] { size = HLL_GetLvalueRange(&at); });
    ParAddrRange range{};
    range.elnumber = 2;
    range.elemente[0] = MakeAddress(at);
    range.elemente[1] = MakeAddress(AddressValue{at.offset + (size ? size - 1 : 0), at.access});
    std::memcpy(r, &range, 8 + 2 * sizeof(ParAddress));
}

void FnSizeof(void* r, void* const* a) {
    AddressValue at{};
    std::uint32_t size = 0;
    EvaluateArgument(a[0], 0, [&] { size = HLL_GetLvalueRange(&at); });
    PutU64(r, size);
}

template <int Which>
void FnBit(void* r, void* const* a) {
    int offset = 0, size = 0, is = 0;
    EvaluateArgument(a[0], 0, [&] { is = HLL_GetBitFieldPosition(&offset, &size); });
    PutU64(r, static_cast<std::uint64_t>(Which == 0 ? is : Which == 1 ? offset : size));
}

void FnValue(void* r, void* const* a) {
    std::int64_t v = 0;
    EvaluateArgument(a[0], 1, [&] { v = HLL_ValueObjectToInt64(Result()); });
    PutU64(r, static_cast<std::uint64_t>(v));
}

void FnFloatValue(void* r, void* const* a) {
    SoftFloat f = FLOAT_ZERO;
    EvaluateArgument(a[0], 0, [&] { f = HLL_ValueObjectToFloat(Result()); });
    std::memcpy(r, &f, sizeof f);
}

constexpr std::uint32_t RAW1 = 1, S = PAR_STRING;
FunctionEntry g_functions[] = {
    {0, "V.ADDRESS", FnAddress, nullptr, PAR_ADDRESS, 1, RAW1, {S}},
    {0, "V.END", FnEnd, nullptr, PAR_ADDRESS, 1, RAW1, {S}},
    {0, "V.RANGE", FnRange, nullptr, PAR_ADDRRANGE, 1, RAW1, {S}},
    {0, "V.SIZEOF", FnSizeof, nullptr, PAR_HEX, 1, RAW1, {S}},
    {0, "V.ISBIT", FnBit<0>, nullptr, PAR_BOOLEAN, 1, RAW1, {S}},
    {0, "V.BITPOS", FnBit<1>, nullptr, PAR_HEX, 1, RAW1, {S}},
    {0, "V.BITSIZE", FnBit<2>, nullptr, PAR_HEX, 1, RAW1, {S}},
    {0, "V.VALUE", FnValue, nullptr, PAR_HEX, 1, RAW1, {S}},
    {0, "V.FVALUE", FnFloatValue, nullptr, PAR_FLOAT, 1, RAW1, {S}},
    {0, "V.STRING", HLL_FnString, nullptr, PAR_STRING, 1, RAW1, {S}},
    {0, "Y.VARNAME", HLL_FnVarName, nullptr, PAR_STRING, 1, 0, {PAR_ADDRESS}},
    {0, "", nullptr, nullptr, 0, 0, 0, {}},
};

// --- Debugger hooks ------------------------------------------------------------------------------------

// The expression at the command cursor into text (the cursor moves behind it); its length.
int ScanExprEnd(char* text, int size) {
    const char* start = nullptr;
    const int n = HLL_ScanExprEnd(&start);
    const int k = n < size - 1 ? n : size - 1;
    std::memcpy(text, start, static_cast<std::size_t>(k > 0 ? k : 0));
    text[k > 0 ? k : 0] = 0;
    return n;
}

int EvaluateLvalueHook(AddressValue scope, AddressValue* start, AddressValue* end, int* kind) {
    return HLL_EvaluateLvalue("!out of memory", scope, kind, start, end);
}

int ConditionHook(const char* text, std::int32_t* out) { return HLL_EvaluateConditionText(text, out); }

}  // namespace

std::uint32_t HLL_GetLvalueRange(AddressValue* address) {
    HllValue* v = Result();
    if (!v || v->storage != HLL_STORE_MEMORY) HLL_RaiseError("#hll_nolvalue");
    std::uint32_t at = v->address + static_cast<std::uint32_t>(v->offset);
    std::uint32_t size = v->type->size;
    if (v->type->typeKind == HK_EXTRACT) {
        const auto* x = static_cast<const HllExtractBounds*>(v->type->kindData);
        const std::uint32_t es = x->element ? HLL_Resolve(x->element)->size : 0;
        at += es * static_cast<std::uint32_t>(x->first - x->lower);
        size = es * static_cast<std::uint32_t>(x->last - x->first + 1);
    } else if (v->type->typeKind == HK_FUNCTION || v->size > static_cast<std::int32_t>(size)) {
        size = static_cast<std::uint32_t>(v->size);
    }
    address->offset = at;
    address->access = v->accessClass;
    return size;
}

int HLL_GetBitFieldPosition(int* bitOffset, int* bitSize) {
    HllValue* v = Result();
    if (!v || !v->bitWidth) {
        *bitOffset = *bitSize = 0;
        return 0;
    }
    *bitOffset = v->bitOffset;
    *bitSize = (v->bitWidth < 0 ? -v->bitWidth : v->bitWidth) & 31;
    return 1;
}

int HLL_EvaluateInteger(const char* key, std::int64_t* out) {
    const char* start = nullptr;
    const int n = HLL_ScanExprEnd(&start);
    if (n == 0 || !CBF_ExecuteMode()) return n > 0;
    std::int64_t v = 0;
    const int r = RunPrivate(start, static_cast<std::size_t>(n), [&] {
        HLL_ParseAndEvaluateValue();
        v = HLL_ValueObjectToInt64(Result());
    });
    if (r == -1) CBF_RaiseError(key);
    if (r == 0) Report(start);
    *out = v;
    return 1;
}

int HLL_EvaluateLvalue(const char* key, AddressValue pc, int* kind, AddressValue* start, AddressValue* end) {
    const char* text = nullptr;
    const int n = HLL_ScanExprEnd(&text);
    if (n == 0 || !CBF_ExecuteMode()) return n;
    // The expression is evaluated in the scope of the given code location.
    (void)pc;
    int k = 0;
    AddressValue s{}, e{};
    const int r = RunPrivate(text, static_cast<std::size_t>(n), [&] {
        HLL_ParseAndEvaluateLvalue();
        HllValue* v = Result();
        if (v->storage == HLL_STORE_REGISTER) {
            k = 1;
            s = e = AddressValue{static_cast<std::uint32_t>(v->reg), 0};
            return;
        }
        const std::uint32_t size = HLL_GetLvalueRange(&s);
        e = AddressValue{s.offset + (size ? size - 1 : 0), s.access};
        k = v->reg >= 0 ? 2 : 0;
    });
    if (r == -1) CBF_RaiseError(key);
    if (r == 0) Report(text);
    *kind = k;
    *start = s;
    *end = e;
    return n;
}

int HLL_EvaluateConditionText(const char* text, std::int32_t* out) {
    std::int32_t v = 0;
    const int r = RunPrivate(text, std::strlen(text), [&] {
        HLL_ParseAndEvaluateValue();
        v = HLL_ValueObjectToInt32(Result());
    });
    if (r != 1) return 0;
    *out = v;
    return 1;
}

int HLL_RunExpression(const char* text, std::size_t n, int sideEffects, const std::function<void()>& work) {
    return RunPrivate(text, n, work, sideEffects);
}
void HLL_ReportErrorAt(const char* at) { Report(at); }

void HLL_ShowLastError() {
    if (!KeptKey()) return;
    WIN_SetMessageParameter(HLL_ErrorState().text);
    const int saved = CBF_ErrorColumn();
    CBF_SetErrorColumn(-1);
    CBF_ShowErrorMessage(KeptKey());
    CBF_SetErrorColumn(saved);
}

int HLL_ScanExprEnd(const char** start) {
    const char* p = CBF_Cursor();
    *start = p;
    int walked = 0;
    const int n = HLL_ExpressionLength(p, false, &walked);
    // While the line is only checked, a scan that reached its end (inside a quote, or behind an
    // assignment still waiting for its value) leaves the rest to be typed: no error for it.
    if (!p[walked]) {
        CBF_SetCursor(p + walked);
        CBF_RequireMoreInput();
    }
    if (n > static_cast<int>(sizeof(HllExpression::text))) CBF_RaiseSyntaxError();
    CBF_SetCursor(p + n);
    if (*CBF_Cursor() == ' ' || *CBF_Cursor() == '\t' || *CBF_Cursor() == ';') CBF_SetCursor(CBF_Cursor() + 1);
    CBF_SkipBlanks();
    return n;
}

void HLL_InstallEngine() {
    HLL_EngineHooks().parse = Parse;
    HLL_EngineHooks().evaluate = Evaluate;
    EmuLineHooks& lines = EMU_LineHooks();
    lines.hllScanExprEnd = ScanExprEnd;
    lines.hllEvaluateLvalue = EvaluateLvalueHook;
    EMU_SetHllCondition(ConditionHook);
    EMU_SetHllFunctions(g_functions);
}
