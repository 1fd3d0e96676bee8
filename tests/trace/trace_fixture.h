// The trace tests on the simulator: the views' fixture, whose tear-down destroys the windows
// without notifications, so the trace layer forgets its list and name windows first.
#pragma once
#include "../views/list_fixture.h"
#include "debug/go.h"
#include "link/emu_state.h"
#include "trace/analyzer.h"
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
#ifdef ZQ7_E2E_PROGRAMS
    // The analysis program run from its start to its end with every function marked.
    void RunAnalysisProgram() {
        ASSERT_EQ(Run("Data.LOAD.COFF " + std::string(ZQ7_E2E_PROGRAMS) + "/analysis-h8300s.coff /INT16"), "");
        ASSERT_EQ(Run("Break.SetFunc"), "");
        ASSERT_EQ(Run("Break.Set _start_stop"), "");
        ASSERT_EQ(Run("Register.Set PC _start"), "");
        ASSERT_EQ(Run("Go"), "");
        for (int polls = 0; EMU_WaitForStop(5) != 0; ++polls) ASSERT_LT(polls, 100000);
        ANA_LiveSource()->queryState(0);
    }
#endif
};
