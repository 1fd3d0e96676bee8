// Operand values through the expression evaluator. The evaluator works on a copy of the operand's
// text (so that a size suffix such as ":16" and the following lines stay out of its reach) at a
// cursor of its own, in the Hex radix mode; the assembler's labels reach it through a function
// table put in front of the one in force, whose symbol record asks the label lookup first.
#include "cpu/asm_expr.h"

#include <cstdio>
#include <cstring>

#include "core/cmd.h"
#include "core/error.h"
#include "cpu/asm.h"
#include "expr/access_h8.h"
#include "expr/expr.h"
#include "expr/par_host.h"

namespace {

constexpr int kReserved = 5;  // records copied from the table in force

struct ExprModule {
    FunctionEntry table[kReserved + 1] = {};
    ParFunctionHandler outer_symbol = nullptr;  // the symbol record of the table in force
    const AsmLabelLookup* lookup = nullptr;
    std::uint32_t label_access = 0;
    bool undefined = false;
    char key[64] = {};  // the evaluator's key, kept past its next evaluation
};
ExprModule g_expr;

void PutResult(void* result, std::int64_t v) { std::memcpy(result, &v, sizeof v); }

void SetLabel(std::uint32_t value) {
    PAR_SetSymbolAddress(ParAddress{PAR_H8_Descriptor.type, g_expr.label_access, value, 0});
}

// The symbol record: a label of the assembler, else a symbol of the device, else the placeholder
// of a label that a later line defines.
void LabelSymbol(void* result, void* const* args) {
    const std::string path = PAR_SymbolPath();
    std::uint32_t value = 0;
    int found = -1;
    if (g_expr.lookup && *g_expr.lookup && path.find('\\') == std::string::npos)
        found = (*g_expr.lookup)(path, &value);
    if (found == 1) {
        SetLabel(value);
        return PutResult(result, 0);
    }
    if (g_expr.outer_symbol) {
        std::int64_t outer = -1;
        g_expr.outer_symbol(&outer, args);
        if (std::int32_t(outer) != -1 || found != 0) return PutResult(result, outer);
    } else if (found != 0) {
        return PutResult(result, -1);  // the evaluator's own "not found"
    }
    PAR_SetRoutineKey(nullptr);
    g_expr.undefined = true;
    SetLabel(value);
    PutResult(result, 0);
}

// Puts the label table in front of the device's table (or, without one, of the general table)
// and restores the evaluator's state on the way out, also when an error unwinds.
class EvaluatorScope {
public:
    explicit EvaluatorScope(const char* cursor)
        : cursor_(CBF_Cursor()), radix_(PAR_RadixMode()), choice_(PAR_DeviceTableChoice()) {
        device_ = PAR_DeviceFunctionTable();
        general_ = PAR_GeneralFunctionTable();
        Build(device_ ? device_ : general_);
        if (device_) PAR_SetDeviceFunctionTable(g_expr.table);
        else PAR_SetGeneralFunctionTable(g_expr.table);
        PAR_SetRadixMode(16);
        PAR_HostSetCursor(cursor);
    }
    ~EvaluatorScope() {
        if (device_) PAR_RestoreDeviceTableChoice(choice_);
        else PAR_SetGeneralFunctionTable(general_);
        PAR_SetRadixMode(radix_);
        CBF_SetCursor(cursor_);
    }
    EvaluatorScope(const EvaluatorScope&) = delete;
    EvaluatorScope& operator=(const EvaluatorScope&) = delete;

private:
    // Copies the reserved records of base and continues in the rest of it.
    static void Build(const FunctionEntry* base) {
        FunctionEntry* t = g_expr.table;
        int n = 0;
        while (base && n < kReserved && base[n].name[0]) {
            t[n] = base[n];
            ++n;
        }
        g_expr.outer_symbol = n > 0 ? base[0].handler : nullptr;
        if (n == 0) {
            t[0] = FunctionEntry{0, "_SYMBOL", nullptr, nullptr, PAR_ADDRESS, 1, 1, {PAR_STRING}};
            n = 1;
        }
        t[0].handler = LabelSymbol;
        t[n] = FunctionEntry{};
        if (base) t[n].link = base[n].name[0] ? static_cast<const void*>(base + n) : base[n].link;
    }

    const char* cursor_;
    std::uint8_t radix_;
    ParDeviceTableChoice choice_;
    const FunctionEntry* device_ = nullptr;
    const FunctionEntry* general_ = nullptr;
};

}  // namespace

AsmExpr ASS_ReadExpression(const char* text, const char* limit, const AsmLabelLookup& lookup,
                           std::uint32_t label_access) {
    // The blank after the copy ends the expression where the operand's text ends: the end of
    // the evaluator's text is the end of typed text, where it stops quietly while a line is
    // checked as it is typed.
    const std::string copy = std::string(text, limit) + ' ';
    const char* base = copy.c_str();
    auto back = [&](const char* at) {
        if (!at || at < base || at > base + copy.size()) return text;
        return at - base < limit - text ? text + (at - base) : limit;
    };
    g_expr.lookup = &lookup;
    g_expr.label_access = label_access;
    g_expr.undefined = false;
    AsmExpr e;
    std::uint32_t type = 0;
    const char* end = nullptr;
    try {
        EvaluatorScope scope(base);
        type = PAR_Evaluate(PAR_BITS_INTCLASS | PAR_BIT_ADDRESS, PAR_SW_QUIET);
        end = PAR_HostCursor();
    } catch (const CbfUnwind&) {
        // an error the evaluator raised itself: mark it in the operand's own text
        g_expr.lookup = nullptr;
        const char* at = back(PAR_HostErrorPosition());
        PAR_HostSetErrorPosition(at);
        ASS_MarkError(at);
        throw;
    }
    g_expr.lookup = nullptr;
    const ExprValue& r = PAR_Result();
    if (type == PAR_BIT_ERROR) {
        const char* at = back(r.value.error.p_position);
        PAR_HostSetErrorPosition(at);
        std::snprintf(g_expr.key, sizeof g_expr.key, "%s", r.value.error.search_item);
        ASS_RaiseAt(g_expr.key, at);
    }
    if (type == PAR_BIT_ADDRESS) {
        e.value = std::int64_t(r.value.adr.address);
        e.address = true;
        e.access = r.value.adr.access;
    } else {
        e.value = r.value.i;
    }
    e.end = back(end);
    e.undefined = g_expr.undefined;
    return e;
}
