// The trace tests on the simulator: the views' fixture, whose tear-down destroys the windows
// without notifications, so the trace layer forgets its list and name windows first.
#pragma once
#include "../views/list_fixture.h"
#include "trace/list.h"
#include "trace/names.h"

class TraceViews : public SimViews {
protected:
    void TearDown() override {
        TRACE_ResetListsForTests();
        NAME_ResetForTests();
        SimViews::TearDown();
    }
};
