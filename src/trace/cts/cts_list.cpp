// CTS.List: the calls of the processed trace, each function entry and exit at its record,
// indented by the call depth, the entries with the parameters as passed.
#include <cstdio>
#include <string>
#include <vector>

#include "core/args.h"
#include "hll/hll_entries.h"
#include "sym/sym.h"
#include "trace/display/text_lines.h"
#include "trace/cts/cts_internal.h"
#include "trace/list.h"

namespace cts {

namespace {

std::vector<std::string> g_lines;

std::string FunctionName(std::uint32_t address) {
    const FunctionRecord* f = SYM_FindFunction(address);
    if (!f || !f->name) {
        char text[16];
        std::snprintf(text, sizeof text, "0x%x", address);
        return text;
    }
    return std::string(f->name, f->nameLength);
}

// The parameters of the function entered at a record as they were passed: their values at the
// first source line after the prologue, " (a=1, b=2)"; empty when it has none.
std::string Parameters(const BlockItem& entry) {
    const FunctionRecord* f = SYM_FindFunction(entry.address);
    if (!f || !f->scope) return "";
    std::string text;
    bool reached = false;
    for (const SymbolItem* p = f->scope->next; p && p->kind != SYM_KIND_BLOCK && (p->itemClass & SYM_CLASS_PARAMETER);
         p = p->next) {
        if (!reached) {
            GotoRecordKind(RUN_GOTO, entry.record, 0, true);
            GotoRecordKind(RUN_STEP_LINE, entry.record, entry.address, true);
            reached = true;
        }
        const std::string name(p->name, p->nameLength);
        std::int32_t value = 0;
        text += (text.empty() ? " (" : ", ") + name + "=";
        text += HLL_EvaluateConditionText(name.c_str(), &value) ? std::to_string(value) : "?";
    }
    return text.empty() ? text : text + ")";
}

std::vector<std::string> NestingLines(const std::vector<BlockItem>& items) {
    std::vector<std::string> lines;
    int depth = 0;
    for (const BlockItem& item : items) {
        char head[24];
        std::snprintf(head, sizeof head, "%10d  ", item.record);
        const std::string name = FunctionName(item.address);
        if (item.kind & ITEM_ENTRY) {
            const char* entry = item.kind & ITEM_EXCEPTION ? " exception entry" : " entry";
            lines.push_back(head + std::string(static_cast<std::size_t>(2 * depth), ' ') + name + entry + Parameters(item));
            ++depth;
        }
        if (item.kind & ITEM_EXIT) {
            if (depth > 0) --depth;
            lines.push_back(head + std::string(static_cast<std::size_t>(2 * depth), ' ') + name + " exit");
        }
    }
    return lines;
}

int Redraw(WindowRecord* w) { return TRACE_DrawLines(w, g_lines); }

}  // namespace

int ListCommand(CommandValue) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    const std::int32_t shown = Current() ? Current()->record : TRACE_NOT_GIVEN;
    GotoRecordKind(RUN_GOTO, kTraceEnd, 0, true);
    g_lines = NestingLines(CollectItems());
    if (shown != TRACE_NOT_GIVEN) GotoRecordKind(RUN_GOTO, shown, 0, true);
    TRACE_OpenTextWindow("CTS.List", 0, 0, 80, Redraw, nullptr);
    return 1;
}

}  // namespace cts
