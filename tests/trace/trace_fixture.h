// The trace tests on the simulator: the views' fixture, whose tear-down destroys the windows
// without notifications, so the trace layer forgets its list and name windows first.
#pragma once
#include "../views/list_fixture.h"
#include "trace/analysis/statistic.h"
#include "trace/list.h"
#include "trace/search/search.h"
#include "trace/names.h"

class TraceViews : public SimViews {
protected:
    void TearDown() override {
        TRACE_ResetListsForTests();
        TRACE_ResetStatisticsForTests();
        TRACE_ResetSearchForTests();
        NAME_ResetForTests();
        SimViews::TearDown();
    }
};
