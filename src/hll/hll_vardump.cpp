// Var.DUMP's expressions: each keeps its text and format; a failed one shows its error once when
// read and leaves its value unknown at a redraw.
#include "hll/hll_vardump.h"

#include <map>
#include <memory>
#include <vector>

#include "core/args.h"
#include "core/error.h"
#include "hll/hll_entries.h"
#include "hll/hll_frame.h"
#include "hll/hll_value.h"
#include "hll/hll_varcmds.h"

namespace {

constexpr int kMaxExpressions = 40;
using Entries = std::vector<VarArgument>;
// Every list handed out, until the dump releases it (or the program ends).
std::map<const void*, std::unique_ptr<Entries>> g_lists;

// The value of one entry: 1 and the value, 0 on an HLL error, -1 without memory.
int Evaluate(const VarArgument& a, std::int64_t* value) {
    HLL_CurrentFormat() = a.format;
    return HLL_RunExpression(a.text.c_str(), a.text.size(), VAR_OPEN_EFFECT, [&] {
        HLL_ParseAndEvaluateValue();
        *value = HLL_ValueObjectToInt64(static_cast<HllValue*>(HLL_Current()->result));
    });
}

}  // namespace

void* HLL_ParseDumpExpressions(void (*readOptions)(), int* count, std::uint64_t* address) {
    HLL_ResetFormat();
    Entries args = HLL_ReadVarArguments(kMaxExpressions);
    readOptions();
    CBF_EndOfArguments();
    *count = static_cast<int>(args.size());
    if (!CBF_ExecuteMode() || args.empty()) return nullptr;
    bool shown = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::int64_t v = 0;
        const int r = Evaluate(args[i], &v);
        if (r == 1 && i == 0) *address = static_cast<std::uint64_t>(v);
        if (r == -1) CBF_RaiseError("!out of memory");
        if (r == 0 && !shown) {
            shown = true;
            HLL_ShowLastError();
        }
    }
    auto list = std::make_unique<Entries>(std::move(args));
    void* handle = list.get();
    g_lists[handle] = std::move(list);
    return handle;
}

int HLL_EvaluateExpressionList(void* entries, int count, std::uint32_t* values, std::uint64_t* address) {
    const auto* list = static_cast<const Entries*>(entries);
    int result = 1;
    for (int i = 0; i < count; ++i) {
        values[i] = 0xFFFFFFFFu;
        std::int64_t v = 0;
        if (!list || i >= static_cast<int>(list->size()) || Evaluate((*list)[static_cast<std::size_t>(i)], &v) != 1) {
            if (i == 0) result = -1;
            continue;
        }
        values[i] = static_cast<std::uint32_t>(v);
        if (i == 0) *address = static_cast<std::uint64_t>(v);
    }
    return result;
}

void HLL_ReleaseDumpExpressions(void* entries) { g_lists.erase(entries); }
