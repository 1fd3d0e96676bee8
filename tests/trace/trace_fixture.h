// The trace tests on the simulator: the views' fixture, whose tear-down destroys the windows
// without notifications, so the trace layer forgets its list and name windows first.
#pragma once
#include "../views/list_fixture.h"
#include "trace/analysis/statistic.h"
#include "trace/list.h"
#include "trace/search/search.h"
#include "trace/names.h"
#include "win/winmgr.h"

class TraceViews : public SimViews {
protected:
    void TearDown() override {
        TRACE_ResetListsForTests();
        TRACE_ResetStatisticsForTests();
        TRACE_ResetSearchForTests();
        NAME_ResetForTests();
        SimViews::TearDown();
    }
    // Scrolls a window by lines, as its bar and the scroll keys do.
    static void ScrollBy(WindowRecord* w, int lines) {
        WIN_SetCurrentWindow(w);
        WIN_SetPendingScroll(0, lines);
        w->scrollProc(w, 1);
    }
};
