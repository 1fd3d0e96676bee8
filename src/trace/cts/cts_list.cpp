// CTS.List: the calls of the processed trace, each function entry and exit at its record,
// indented by the call depth, the entries with the parameters as passed, and the source lines
// run between them with the values of their variables.
#include <cstdio>
#include <string>
#include <vector>

#include "core/args.h"
#include "sym/sym.h"
#include "trace/display/text_lines.h"
#include "trace/cts/cts_internal.h"
#include "trace/cts/cts_nesting.h"
#include "trace/list.h"
#include "views/list.h"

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

std::string Joined(const std::vector<std::string>& values) {
    std::string text;
    for (const std::string& v : values) text += (text.empty() ? "" : ", ") + v;
    return text;
}

std::string SourceText(std::uint32_t address) {
    std::vector<std::pair<int, std::string>> lines;
    std::uint32_t end = 0;
    if (!LIST_SourceLines(address, &lines, &end) || lines.empty()) return "";
    const std::string& t = lines.back().second;
    const std::size_t from = t.find_first_not_of(" \t"), to = t.find_last_not_of(" \t\r");
    return from == std::string::npos ? "" : t.substr(from, to - from + 1);
}

// A line a node: an entry with the parameters as passed, a source line with the values it used
// and, below it, those it changed, an exit with the return values; indented by the call depth.
std::vector<std::string> NestingLines(const std::vector<Node>& nodes) {
    std::vector<std::string> lines;
    int depth = 0;
    for (const Node& n : nodes) {
        char head[24];
        std::snprintf(head, sizeof head, "%10d  ", n.record);
        auto indent = [&] { return std::string(static_cast<std::size_t>(2 * depth), ' '); };
        const std::string name = FunctionName(n.address);
        if (n.flags & NODE_ENTRY) {
            const char* entry = n.flags & NODE_EXCEPTION ? " exception entry" : " entry";
            lines.push_back(head + indent() + name + entry + (n.params.empty() ? "" : " (" + Joined(n.params) + ")"));
            ++depth;
        }
        if ((n.flags & NODE_LINE) && !(n.flags & NODE_EXIT)) {
            const std::string values = n.before.empty() ? "" : "    " + Joined(n.before);
            lines.push_back(head + indent() + "  " + SourceText(n.address) + values);
            if (!n.after.empty()) lines.push_back(std::string(12, ' ') + indent() + "    -> " + Joined(n.after));
        }
        if (n.flags & NODE_EXIT) {
            if (depth > 0) --depth;
            lines.push_back(head + indent() + name + " exit" + (n.returns.empty() ? "" : " = " + Joined(n.returns)));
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
    g_lines = NestingLines(AllNodes());
    if (shown != TRACE_NOT_GIVEN) GotoRecordKind(RUN_GOTO, shown, 0, true);
    TRACE_OpenTextWindow("CTS.List", 0, 0, 80, Redraw, nullptr);
    return 1;
}

}  // namespace cts
