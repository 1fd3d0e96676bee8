#include "runcontrol_fixture.h"

#include "sim/simtime.h"
#include "debug/vco.h"

namespace {

class Vco : public RunControl {
protected:
    void SetUp() override {
        RunControl::SetUp();
        EMU_ResetVcoForTests();
    }
    void TearDown() override {
        EMU_ResetVcoForTests();
        RunControl::TearDown();
    }
};

TEST_F(Vco, LockedUntilTheResetThenDrivesTheSimulatorClocks) {
    LINK_SelectBackEnd(SK_SIMULATOR);
    EXPECT_EQ(Run("VCO.Frequency 5MHz"), "##cbf_lockcomm");
    EMU_VcoReset();
    EXPECT_EQ(EMU_Vco().frequency, 10000000);
    EXPECT_EQ(SIM_GetClockFrequency(0), 10000000u);
    // The bus frequency times the ratio is the core's.
    ASSERT_EQ(Run("VCO.Ratio 4"), "");
    ASSERT_EQ(Run("VCO.BusFrequency 5MHz"), "");
    EXPECT_EQ(EMU_Vco().frequency, 20000000);
    EXPECT_EQ(SIM_GetClockFrequency(0), 20000000u);
    EXPECT_EQ(SIM_GetClockFrequency(1), 5000000u);
    // Refused ratios change nothing; the ratio alone is 1 again.
    EXPECT_EQ(Run("VCO.Ratio 0"), "##cbf_valtoosmall");
    EXPECT_EQ(Run("VCO.Ratio 257"), "##cbf_valtoolarge");
    EXPECT_EQ(EMU_Vco().ratio, 4);
    ASSERT_EQ(Run("VCO.Ratio"), "");
    EXPECT_EQ(SIM_GetClockFrequency(1), 20000000u);
    // Steps of one MHz, or the step given; the limits hold.
    ASSERT_EQ(Run("VCO.Up"), "");
    EXPECT_EQ(EMU_Vco().frequency, 21000000);
    ASSERT_EQ(Run("VCO.Down 500kHz"), "");
    EXPECT_EQ(EMU_Vco().frequency, 20500000);
    EXPECT_EQ(Run("VCO.Frequency 2001MHz"), "##cbf_valtoolarge");
    EXPECT_EQ(Run("VCO.Frequency 999Hz"), "##cbf_valtoosmall");
    ASSERT_EQ(Run("VCO.RESet"), "");
    EXPECT_EQ(EMU_Vco().frequency, 10000000);
    // The simulator's setting is not stored.
    EXPECT_TRUE(Stored("VCO").empty());
}

TEST_F(Vco, JtagIsUnlockedOnlyForKindsWithPins) {
    LINK_SelectBackEnd(SK_SIMULATOR);
    EMU_JtagReset();
    EXPECT_EQ(Run("JTAG.List"), "##cbf_lockcomm");
    EXPECT_EQ(Run("JTAG.RESet"), "##cbf_lockcomm");
    LINK_SelectBackEnd(SK_CONTROLLER);
    EMU_JtagReset();
    EXPECT_EQ(Run("JTAG.RESet"), "");
}

}  // namespace
