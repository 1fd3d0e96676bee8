// The performance analysis on the simulated VOTH emulator, whose controller counts the executed
// instructions per range itself.
#include <gtest/gtest.h>

#include "../debug/voth_fixture.h"
#include "debug/trace_hooks.h"
#include "link/simvoth.h"
#include "trace/perf/perf.h"
#include "trace_fixture.h"

namespace {

class PerfOnVoth : public TraceViews {
protected:
    void SetUp() override {
        TraceViews::SetUp();
        Attach();
    }
    // The attach's reset of the trace layer follows the controller's start, as at SYStem.Up.
    static void Attach() {
        VOTH_AttachSimulated();
        EMU_TraceHooks().reset();
    }
    void TearDown() override {
        PERF_ResetForTests();
        LINK_ResetSimVothForTests();
        TraceViews::TearDown();
    }
};

// The controller counts only while a measurement needs it: a new attach resets the analysis and
// switches the counting off, as mode OFF does.
TEST_F(PerfOnVoth, CountingStopsWithTheMeasurementAndAtAReattach) {
    EXPECT_EQ(PERF_Settings().method, PERF_BUSSNOOP);
    ASSERT_EQ(Run("PERF.Address 0x0--0xFFFF"), "");
    ASSERT_EQ(Run("PERF.Mode S1000"), "");
    EXPECT_TRUE(LINK_SimVothPcSnoopCounting());
    ASSERT_EQ(Run("PERF.Mode OFF"), "");
    EXPECT_FALSE(LINK_SimVothPcSnoopCounting());
    ASSERT_EQ(Run("PERF.Init"), "");
    EXPECT_TRUE(LINK_SimVothPcSnoopCounting());
    Attach();
    EXPECT_FALSE(LINK_SimVothPcSnoopCounting());
    EXPECT_EQ(PERF_Table(), nullptr);
    // A value mode reads memory instead: no counting either.
    ASSERT_EQ(Run("PERF.Mode S1000"), "");
    EXPECT_TRUE(LINK_SimVothPcSnoopCounting());
    ASSERT_EQ(Run("PERF.Mode DistriBution"), "");
    EXPECT_FALSE(LINK_SimVothPcSnoopCounting());
}

}  // namespace
