// The Analyzer on the simulated VOTH emulator, seen from the controller: which configuration
// records arm, stop and clear send, and that a go with AutoArm leaves the start to the go.
#include <gtest/gtest.h>

#include "../debug/voth_fixture.h"
#include "debug/trace_hooks.h"
#include "link/simvoth.h"
#include "link/simvoth_trace.h"
#include "trace/analyzer.h"
#include "trace_fixture.h"

namespace {

class AnalyzerOnVoth : public TraceViews {
protected:
    void SetUp() override {
        TraceViews::SetUp();
        VOTH_AttachSimulated();
        EMU_TraceHooks().reset();
    }
    void TearDown() override {
        LINK_ResetSimVothForTests();
        TraceViews::TearDown();
    }
    static const std::vector<std::uint8_t>& Last() { return LINK_SimVothTraceLog().configs.back(); }
    // A byte of the last configuration record, by its offset in the message.
    static int At(int offset) { return Last()[static_cast<std::size_t>(offset - LM_COMMAND)]; }
    static std::size_t Sent() { return LINK_SimVothTraceLog().configs.size(); }
};

TEST_F(AnalyzerOnVoth, ArmStopAndClearSendTheirConfigurations) {
    ASSERT_EQ(Run("Analyzer.Mode Stack"), "");
    ASSERT_EQ(Run("Analyzer.SIZE 1000."), "");
    ASSERT_EQ(Run("Analyzer.Arm"), "");
    EXPECT_EQ(At(ANACFG_RECORDING), 1);
    EXPECT_EQ(At(ANACFG_PARAMETER), 0);
    EXPECT_EQ(At(ANACFG_MODE), ANA_STACK);
    EXPECT_EQ(At(ANACFG_AUTOARM), 1);
    EXPECT_EQ(At(ANACFG_SIZE) | At(ANACFG_SIZE + 1) << 8, 1000);
    EXPECT_EQ(ANA_Settings().state, ANA_ARM);
    ASSERT_EQ(Run("Analyzer.OFF"), "");
    EXPECT_EQ(At(ANACFG_RECORDING), 0);
    EXPECT_EQ(ANA_Settings().state, ANA_OFF);
    // Init stops, then clears the counters.
    const std::size_t before = Sent();
    ASSERT_EQ(Run("Analyzer.Init"), "");
    ASSERT_GT(Sent(), before);
    EXPECT_EQ(At(ANACFG_PARAMETER), 1);
    EXPECT_EQ(At(ANACFG_RECORDING), 0);
    // The size stays within the controller's depth.
    EXPECT_EQ(Run("Analyzer.SIZE 0x10001"), "##cbf_valtoolarge");
}

TEST_F(AnalyzerOnVoth, AGoWithAutoArmSendsNoConfigurationAndTheBreakNone) {
    // sleep at 0x1000
    Write(0x1000, {0x01, 0x80});
    ASSERT_EQ(Run("Register.Set PC 0x1000"), "");
    const std::size_t before = Sent();
    ASSERT_EQ(Run("Go"), "");
    for (int polls = 0; EMU_WaitForStop(5) != 0; ++polls) ASSERT_LT(polls, 100000);
    EXPECT_EQ(Sent(), before);
    EXPECT_EQ(ANA_Settings().state, ANA_OFF);
    // The data is taken over at the next look: the go recorded the sleep's fetch.
    EXPECT_GT(ANA_LiveSource()->queryState(0), 0);
    EXPECT_LT(*ANA_LiveSource()->firstRecord, 0);
}

// A record count the controller refuses numbers no records, and the link error is shown.
TEST_F(AnalyzerOnVoth, ARefusedCountNumbersNoRecords) {
    Write(0x1000, {0x01, 0x80});
    ASSERT_EQ(Run("Register.Set PC 0x1000"), "");
    ASSERT_EQ(Run("Go"), "");
    for (int polls = 0; EMU_WaitForStop(5) != 0; ++polls) ASSERT_LT(polls, 100000);
    LINK_SimVothTrace().refuseCount = true;
    WIN_ResetMessageLine();
    EXPECT_EQ(ANA_LiveSource()->queryState(0), 1);
    EXPECT_EQ(*ANA_LiveSource()->firstRecord, 0);
    EXPECT_EQ(*ANA_LiveSource()->lastRecord, -1);
    EXPECT_NE(WIN_MessageLineText(), "");
}

}  // namespace
