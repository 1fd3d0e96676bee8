// The menus of the Timing and Chart windows (the menu bar, the record popup with its title), the
// procedure that ends an interaction with the window and the status text of its cursor.
#include <string>

#include "trace/display/actions.h"
#include "trace/list.h"
#include "trace/module_hooks.h"
#include "trace/source.h"
#include "trace/timing/timing_window.h"
#include "win/window.h"
#include "win/winmgr.h"

namespace {

// Supplies the command tables of Timing and chart windows and carries out their entries on the
// current window. Menu bar entries share one handler that is told the action by number; the
// popup's entries have small handlers that mostly build a command line and run it in the window.
// The popup is assembled inside the view, because its title and flags depend on the source and on
// whether a time range is open. Leaving a mode drops such a range, and the status text shows its
// width while it lasts.
constexpr std::uint32_t S = CMD_SOFTKEY;
constexpr CommandEntry kEnd = {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr};

// ---- The menu bar --------------------------------------------------------------------------

enum MenuAction : int { MA_SETUP, MA_GOTO, MA_FIND, MA_IN, MA_OUT, MA_FULL, MA_VALUE_IN, MA_VALUE_OUT, MA_VALUE_FULL };

int RunMenuAction(CommandValue action) {
    WindowRecord* w = WIN_CurrentWindow();
    TimingView* v = TRACE_TimingViewOf(w);
    if (!v) return 0;
    // Setup, Goto and Find act on the window's source at its cursor record, as the list's do.
    auto source = [&](int a) {
        // The record is chosen before the action runs, since TRACE_RunAction is given the action
        // number and nothing else.
        TRACE_SelectActionRecord(w, v->source, v->cursorRecord);
        return TRACE_RunAction(a);
    };
    // Zooming returns 1 whatever came of it, while Setup, Goto and Find pass on the action's own
    // result. An unknown number gives 0, as does a window without a view.
    switch (action) {
        case MA_SETUP: return source(TA_SETUP);
        case MA_GOTO: return source(TA_GOTO);
        case MA_FIND: return source(TA_FIND);
        case MA_IN: TRACE_ZoomTimeIn(w); return 1;
        case MA_OUT: TRACE_ZoomTimeOut(w); return 1;
        case MA_FULL: TRACE_ZoomTimeFull(w); return 1;
        case MA_VALUE_IN: TRACE_ZoomValueIn(w); return 1;
        case MA_VALUE_OUT: TRACE_ZoomValueOut(w); return 1;
        case MA_VALUE_FULL: TRACE_ZoomValueFull(w); return 1;
        default: return 0;
    }
}

// The action number travels in the entry and comes back as the handler's argument, so one function
// serves the whole bar. The macros use S from above and are undefined after the two tables.
#define MENU_ENTRY(label, action, text) {S, "", "", label, action, RunMenuAction, text}
#define TIME_ENTRIES                                                                                   \
    MENU_ENTRY(" Setup   ", MA_SETUP, "[:aconfig]Setup..."), MENU_ENTRY("  GOTO   ", MA_GOTO, "[:jumpto]Goto..."), \
        MENU_ENTRY("  FIND   ", MA_FIND, "[:find]Find..."), MENU_ENTRY(" [z.tin] ", MA_IN, "[:zoomin]In"),             \
        MENU_ENTRY("[z.tout] ", MA_OUT, "[:zoomout]Out"), MENU_ENTRY("[z.tfull]", MA_FULL, "[:zoomfull]Full")
const CommandEntry kPlainMenu[] = {TIME_ENTRIES, kEnd};
const CommandEntry kChartMenu[] = {
    TIME_ENTRIES,
    MENU_ENTRY(" [z.yin] ", MA_VALUE_IN, "[:zoominx]In"),
    MENU_ENTRY("[z.yout] ", MA_VALUE_OUT, "[:zoomoutx]Out"),
    MENU_ENTRY("", MA_VALUE_FULL, "[:zoomfullx]Full"),
    kEnd,
};
#undef TIME_ENTRIES
#undef MENU_ENTRY

// ---- The record popup ----------------------------------------------------------------------

int ZoomWindow(CommandValue) {
    TRACE_ZoomWindowSelect(WIN_CurrentWindow());
    return 1;
}
int SetRefOrZero(CommandValue zero) {
    // The entry's value picks the mark: 0 from Set Ref, 1 from Set Zero.
    TRACE_TimingSetRefOrZero(WIN_CurrentWindow(), zero != 0);
    return 1;
}
int SetCts(CommandValue) {
    WindowRecord* w = WIN_CurrentWindow();
    // An open range is dropped before the command runs, so the window is no longer selecting a
    // span when another window opens or the context moves.
    if (TimingView* v = TRACE_TimingViewOf(w)) v->timeRange = false;
    WIN_RunWindowCommand(TRACE_TimingCtsCommand(w).c_str());
    return 1;
}
int OpenAtCursor(CommandValue what) {
    WindowRecord* w = WIN_CurrentWindow();
    if (TimingView* v = TRACE_TimingViewOf(w)) v->timeRange = false;
    // The entry's value 0, 1 or 2 selects View, List or Timing. The command string is a temporary
    // that lives until the call returns.
    WIN_RunWindowCommand(TRACE_TimingOpenCommand(w, static_cast<int>(what)).c_str());
    return 1;
}

constexpr CommandEntry kSeparator = {CMD_CHOICE, "", "", "", 0, nullptr, nullptr};
const CommandEntry kRecordEntries[] = {
    {S, "", "", " ZoomWin ", 0, ZoomWindow, "Zoom Window"},
    kSeparator,
    {S, "", "", " SetRef  ", 0, SetRefOrZero, "[:setref]Set Ref"},
    {S, "", "", " SetZero ", 1, SetRefOrZero, "[:setzero]Set Zero"},
    kSeparator,
    {S, "", "", " SetCTS  ", 0, SetCts, "[:cts]Set CTS"},
    {S, "", "", "  View   ", 0, OpenAtCursor, "[:aview]View"},
    {S, "", "", "  List   ", 1, OpenAtCursor, "[:alist]List"},
    {S, "", "", " Timing  ", 2, OpenAtCursor, "[:atiming]Timing"},
};

// ---- The status text -----------------------------------------------------------------------

// The instrument behind the source stops its automatic self test while its records are read.
void SuspendAutoTest(std::uint32_t kind) {
    // The analyzer is stopped through its queries, three other kinds through a hook that may be
    // null; for the remaining kinds nothing happens.
    TraceModuleHooks& m = TRACE_ModuleHooks();
    void (*suspend)() = kind == TRACE_KIND_PROBE ? m.probe.suspendAutoTest
                        : kind == TRACE_KIND_INTEGRATOR ? m.integrator.suspendAutoTest
                        : kind == TRACE_KIND_PORT ? m.port.suspendAutoTest
                                                  : nullptr;
    if (kind == TRACE_KIND_ANALYZER) TRACE_AnalyzerQueries().breakAutoTest();
    else if (suspend) suspend();
}

}  // namespace

const CommandEntry* TRACE_TimingMenu(const TimingView& v) {
    // Charts get the value zoom entries whatever the hooks say; an instrument's own menu replaces
    // the plain one for Timing alone.
    if (v.chartKind != CHART_TIMING) return kChartMenu;
    if (v.lineHooks && v.lineHooks->localMenu) return v.lineHooks->localMenu;
    return kPlainMenu;
}

const CommandEntry* TRACE_TimingRecordPopup(TimingView& v) {
    // The title is kept in the view because the header entry holds a bare pointer to its
    // characters. The table returned is the view's own too and holds until the popup is built
    // again.
    v.popupTitle = TRACE_SourceCommandPrefix(v.source);
    v.popup.assign({{CMD_HEADER, "", "", "         ", 0, nullptr, v.popupTitle.c_str()}});
    v.popup.insert(v.popup.end(), std::begin(kRecordEntries), std::end(kRecordEntries));
    v.popup.push_back(kEnd);
    // Entry 1 is Zoom Window, right after the header, and stays locked until a range is open.
    // Another entry placed before it in kRecordEntries would take the lock instead.
    if (!v.timeRange) v.popup[1].flags |= CMD_LOCKED;
    // An instrument whose recording has no trace context offers no Set CTS.
    if (v.lineHooks && v.lineHooks->withoutCts)
        for (CommandEntry& e : v.popup)
            if (e.handler == SetCts) e.flags |= CMD_DISABLED;
    return v.popup.data();
}

int TRACE_TimingLeaveMode(WindowRecord* w) {
    TimingView* v = TRACE_TimingViewOf(w);
    if (!v) return 1;
    // Tracking value 2 alone is a mode to be left; other values, such as the 4 of a change search,
    // stay.
    if (v->tracking == 2) {
        v->tracking = 0;
        w->changeFlags |= WIN_CH_REDRAW;
    }
    if (v->timeRange || v->valueRange) {
        v->timeRange = v->valueRange = false;
        w->changeFlags |= WIN_CH_CURSOR;
    }
    return 1;
}

std::string TRACE_TimingStatusText(WindowRecord* w) {
    TimingView* v = TRACE_TimingViewOf(w);
    if (!v) return "";
    TraceSource* s = v->source;
    SuspendAutoTest(s->kind);
    // Record parts and the recording state: a source that records has no records to show yet.
    constexpr std::uint32_t kStatusDecode = 0x10F;
    TRACE_DecodeMask() = kStatusDecode;
    // The mask is set before the query and looked at again after it: a source that cannot be read
    // or is still tracking gives an empty text.
    if (s->queryState(1) == -1) return "";
    if (TRACE_DecodeMask() & TRACE_DECODE_TRACKING) return "";
    const bool time = v->scale != TS_RECORDS;
    std::string text;
    // With a range open the text is the signed distance from anchor to cursor, so a cursor at 300
    // and an anchor at 500 show -200. Otherwise the cursor's record is described, if it lies in
    // the recording.
    if (time && v->timeRange) {
        text = "C-W: " + TRACE_TimingTimeText(v->cursorTime - v->anchorTime);
    } else if (v->cursorRecord >= *s->firstRecord && v->cursorRecord <= *s->lastRecord) {
        text = TRACE_ListStatusText(v->cursorRecord, s, w->geometry.width - w->geometry.fixedColumns);
    }
    // rulerStep is set when the ruler is painted, so the scale shown is that of the last redraw.
    if (time) text += "  |  scale:" + TRACE_TimingTimeText(v->rulerStep);
    return text;
}
