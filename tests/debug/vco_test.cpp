#include "runcontrol_fixture.h"

#include "../win/win_support.h"
#include "win/window.h"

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

// The pin window on a controller that answers the pin read: every pin is read once per redraw,
// and only the lines in view are printed.
TEST_F(Vco, AScrolledPinWindowPrintsOnlyTheVisiblePins) {
    winsupport::FreshDisplay(true, 80, 25);
    WIN_ResetNextWindowPos();
    Up();
    int reads = 0;
    std::uint32_t asked = 0;
    emu.onMessage = [&](LinkMessage* m) {
        if (m->bytes[LM_COMMAND] != 110) return;
        ++reads;
        asked = LINK_Get32(m, LM_ADDRESS);
        for (int i = 0; i < 298; ++i) m->data()[i] = static_cast<std::uint8_t>(i % 3 == 0);
    };
    EMU_JtagReset();
    WIN_NextWindowPos().height = 10;
    ASSERT_EQ(Run("JTAG.List"), "");
    WindowRecord* w = WIN_WindowAt(0);
    ASSERT_NE(w, nullptr);
    auto line = [&](int row) {
        std::string s;
        for (int c = -w->maxFixedColumns; c < w->bufferColumns - w->maxFixedColumns; ++c)
            s += static_cast<char>(WIN_CellChar(w->bodyOrigin[row * w->bufferColumns + c]));
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    };
    auto draw = [&] {
        WIN_SetCurrentWindow(w);
        w->redraw(w);
    };
    w->scrollLine = 100;
    draw();
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(asked, 298u);
    EXPECT_EQ(line(0), "  100 LOW");
    EXPECT_EQ(line(2), "  102 HIGH");
    // The rows below the window's height are not printed.
    const int rows = w->geometry.height - w->geometry.headerLines;
    ASSERT_GT(rows, 0);
    ASSERT_LT(rows, w->bufferLines);
    EXPECT_EQ(line(rows), "");
    // Scrolled to the end, the last pin is in view.
    w->scrollLine = 298 - rows;
    draw();
    EXPECT_EQ(reads, 2);
    EXPECT_EQ(line(rows - 1), "  297 HIGH");
    emu.onMessage = nullptr;
}

}  // namespace
