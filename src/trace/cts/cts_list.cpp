// CTS.List: the calls of the processed trace, each function entry and exit at its record,
// indented by the call depth, the entries with the parameters as passed, and the source lines
// run between them with the values of their variables.
#include <cstdio>
#include <string>
#include <vector>

#include "core/args.h"
#include "sym/sym.h"
#include "trace/display/text_lines.h"
#include "trace/cts/cts_format.h"
#include "trace/cts/cts_internal.h"
#include "trace/cts/cts_nesting.h"
#include "trace/list.h"
#include "views/list.h"
#include "win/guievent.h"
#include "win/refresh.h"
#include "win/window.h"

namespace cts {

namespace {

// The list's lines, each with the node it shows (its record and kind).
struct ListLine {
    std::string text;
    std::int32_t record;
    std::uint8_t flags;   // NODE_ENTRY for an entry's line, NODE_LINE for a source line's, else 0
};
std::vector<ListLine> g_lines;
std::int32_t g_selected = TRACE_NOT_GIVEN;
constexpr int kMarksColumn = 12, kMarksWidth = 4;

// A line a node as the folds show it: an entry with the parameters as passed, a source line with
// the values it used and, below it, those it changed, an exit with the return values; indented by
// the call depth, the tree marks in front. A collapsed call shows its entry alone; a source line
// only while its lines are shown.
std::vector<ListLine> NestingLines(const std::vector<Node>& nodes) {
    std::vector<ListLine> lines;
    int depth = 0, hiddenFrom = -1;   // the depth of the collapsed call whose nodes are hidden
    for (const Node& n : nodes) {
        char head[24];
        std::snprintf(head, sizeof head, "%10d  ", n.record);
        auto indent = [&] { return std::string(static_cast<std::size_t>(2 * depth), ' '); };
        const std::string name = FunctionName(n.address), marks = ListMarks(n) + " ";
        const bool entry = n.flags & NODE_ENTRY, exit = n.flags & NODE_EXIT;
        const bool hidden = hiddenFrom >= 0;
        if (entry) {
            const char* kind = n.flags & NODE_EXCEPTION ? " exception entry" : " entry";
            if (!hidden)
                lines.push_back({head + marks + indent() + name + kind + (n.params.empty() ? "" : " (" + Joined(n.params) + ")"),
                                 n.record, NODE_ENTRY});
            if (!hidden && (n.fold & FOLD_COLLAPSED) && !exit) hiddenFrom = depth;
            ++depth;
        }
        if ((n.flags & NODE_LINE) && !exit && !hidden && hiddenFrom < 0 && (n.fold & FOLD_LINES)) {
            const std::string values = n.before.empty() ? "" : "    " + Joined(n.before);
            lines.push_back({head + ListMarks(n, true) + " " + indent() + "  " + SourceText(n.address) + values, n.record, NODE_LINE});
            if (!n.after.empty())
                lines.push_back({std::string(kMarksColumn + kMarksWidth + 1, ' ') + indent() + "    -> " + Joined(n.after), n.record, 0});
        }
        if (exit) {
            if (depth > 0) --depth;
            if (hiddenFrom == depth) hiddenFrom = -1;
            if (hiddenFrom < 0 && !hidden)
                lines.push_back({std::string(head) + "     " + indent() + name + " exit" + (n.returns.empty() ? "" : " = " + Joined(n.returns)),
                                 n.record, 0});
        }
    }
    return lines;
}

void Refill() { g_lines = NestingLines(AllNodes()); }

int Redraw(WindowRecord* w) {
    std::vector<std::string> text;
    for (const ListLine& l : g_lines) text.push_back(l.text);
    return TRACE_DrawLines(w, text);
}

int g_windows = 0;   // the call lists open
void Destroyed(WindowRecord*) { --g_windows; }

// The folds of the menus and the More and Less buttons act on the whole list, which follows, as
// do the CPU-state lists.
void Refolded() {
    if (g_windows > 0) Refill();
    TRACE_MarkListsForUpdate();
    WIN_GatherRefreshBits(0x7);
}
int Fold(CommandValue v) {
    if (g_selected != TRACE_NOT_GIVEN && NestingQuery(g_selected, static_cast<int>(v >> 4), static_cast<int>(v & 15))) Refolded();
    return 1;
}
int MoreLess(CommandValue less) {
    NestingEnds(static_cast<int>(less));
    Refolded();
    return 1;
}

#define FOLD(label, menu, operation) {CMD_SOFTKEY, "", "", "         ", (menu) << 4 | (operation), Fold, label}
constexpr CommandEntry kEnd = {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr};
const CommandEntry kCallMenu[] = {
    FOLD("Show nested lines", 0, CALL_NESTED_LINES), FOLD("Hide parent lines", 0, CALL_HIDE_PARENT_LINES),
    FOLD("Show parent lines", 0, CALL_SHOW_PARENT_LINES), FOLD("Show lines", 0, CALL_LINES),
    FOLD("Show functions", 0, CALL_FUNCTIONS), FOLD("Show nested functions", 0, CALL_NESTED_FUNCTIONS),
    FOLD("Hide all", 0, CALL_HIDE_ALL), kEnd,
};
const CommandEntry kLineMenu[] = {
    FOLD("Show instructions", 1, LINE_INSTRUCTIONS), FOLD("Show functions", 1, LINE_FUNCTIONS),
    FOLD("Show nested functions", 1, LINE_NESTED_FUNCTIONS), FOLD("Show lines", 1, LINE_LINES),
    FOLD("Show nested lines", 1, LINE_NESTED_LINES), FOLD("Hide functions", 1, LINE_HIDE_FUNCTIONS),
    FOLD("Hide instructions", 1, LINE_HIDE_INSTRUCTIONS), FOLD("Show all cycles", 1, LINE_ALL_CYCLES), kEnd,
};
#undef FOLD
const CommandEntry kButtons[] = {
    {CMD_SOFTKEY, "", "", " [More]  ", 0, MoreLess, "[:zoominx]More"},
    {CMD_SOFTKEY, "", "", " [Less]  ", 1, MoreLess, "[:zoomoutx]Less"},
    kEnd,
};

// A press selects the line's node for the menu; one on its tree marks folds it.
int WindowProc(WindowRecord* w, int message) {
    if (w->cursorLine < 0 || w->cursorLine >= static_cast<int>(g_lines.size())) return 0;
    const ListLine& line = g_lines[static_cast<std::size_t>(w->cursorLine)];
    if ((message != WIN_MSG_CONTEXT && message != WIN_MSG_PRESS) || !line.flags) return 0;
    g_selected = line.record;
    w->localMenu = line.flags == NODE_ENTRY ? kCallMenu : kLineMenu;
    if (message == WIN_MSG_CONTEXT) return 0;   // the pop-up is the window system's to open
    if (w->cursorColumn < kMarksColumn || w->cursorColumn >= kMarksColumn + kMarksWidth) return 0;
    return Fold(line.flags == NODE_ENTRY ? CALL_TOGGLE : 1 << 4 | LINE_TOGGLE);
}

}  // namespace

const CommandEntry* FoldMenu(bool call, std::int32_t record) {
    g_selected = record;
    return call ? kCallMenu : kLineMenu;
}

int ListCommand(CommandValue) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    // The whole trace processed, its blocks replayed with the context hidden; then the context as
    // it was.
    const bool wasShown = Shown();
    const std::int32_t shown = Current() ? Current()->record : TRACE_NOT_GIVEN;
    GotoRecordKind(RUN_GOTO, kTraceEnd, 0, true);
    Deactivate(false);
    Refill();
    if (wasShown && shown != TRACE_NOT_GIVEN) GotoRecordKind(RUN_GOTO, shown, 0, true);
    if (WindowRecord* w = TRACE_OpenTextWindow("CTS.List", 0, 0, 80, Redraw, Destroyed, kButtons)) {
        w->windowProc = WindowProc;
        ++g_windows;
    }
    return 1;
}

}  // namespace cts
