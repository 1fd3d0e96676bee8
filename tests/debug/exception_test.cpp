// The exception lines of the VOTH emulator on the simulated controller: the line messages, the
// generator's widths, single pulses in the injected time and the STOre lines.
#include <string>
#include <vector>

#include "debug/exception.h"
#include "link/stepping_clock.h"
#include "voth_fixture.h"

namespace {

// The clock is installed before the simulated pod is attached, and the reset then gives each test
// the same default lines, pulse and width to start from. The STOre test relies on this for the
// settings it never touches.
class ExceptionLinesTest : public RunControl {
protected:
    SteppingClock stepping;
    void SetUp() override {
        RunControl::SetUp();
        PLAT_SetClock(&stepping);
        VOTH_AttachSimulated();
        ASSERT_EQ(Run("eXception.RESet"), "");
    }
    static const std::vector<std::uint8_t>& Lines() { return LINK_SimVothLog().lines; }
    // Copies offsets 20 to 27 of the line message, the end being exclusive. Both iterators come
    // from separate calls, so Lines() has to return a reference; two copies would yield iterators
    // of different vectors.
    static std::vector<std::uint8_t> LineBytes() { return {Lines().begin() + 20, Lines().begin() + 28}; }
};

TEST_F(ExceptionLinesTest, OffSendsZeroLinesAndKeepsTheSettings) {
    ASSERT_EQ(Run("X.A NMI ON"), "");
    ASSERT_EQ(Run("X.P NMI"), "");
    EXPECT_EQ(LineBytes(), (std::vector<std::uint8_t>{0, 0, 1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(Lines()[16], 3);
    ASSERT_EQ(Run("X.OFF"), "");
    EXPECT_EQ(LineBytes(), std::vector<std::uint8_t>(8, 0));
    EXPECT_EQ(Lines()[16], 0);
    // OFF zeroes only what is sent. The selected pulse line stays 3 (NMI) in the settings, which
    // is how the ON below can send the earlier bytes again.
    EXPECT_EQ(EMU_ExceptionLines().pulseLine, 3);
    ASSERT_EQ(Run("X.ON"), "");
    EXPECT_EQ(LineBytes(), (std::vector<std::uint8_t>{0, 0, 1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(Lines()[16], 3);
}

TEST_F(ExceptionLinesTest, WidthAndPeriodAreTheEmulators) {
    ASSERT_EQ(Run("X.P NMI 100ns 1500us"), "");
    // The generator runs in whole microseconds.
    EXPECT_EQ(EMU_ExceptionLines().width, 12800);
    // One microsecond is 12800 units, so the 100ns width is raised to 12800 and the period becomes
    // 19,200,000.
    EXPECT_EQ(EMU_ExceptionLines().period, 1500 * 12800);
    EXPECT_EQ(EMU_ExceptionLines().periodic, 1);
    EXPECT_EQ(Lines()[17], 1);
    ASSERT_EQ(Run("X.PER OFF"), "");
    EXPECT_EQ(Lines()[17], 0);
}

TEST_F(ExceptionLinesTest, SinglePulsesAreTwiceTheWidthApart) {
    EXPECT_EQ(Run("X.S"), "#emu_excpnopuls");
    ASSERT_EQ(Run("X.P RESET 10ms"), "");
    ASSERT_EQ(Run("X.S 3."), "");
    const std::vector<std::uint32_t>& t = LINK_SimVothLog().pulseTimes;
    ASSERT_EQ(t.size(), 3u);
    // Pulses of 10 ms lie 20 ms apart. The stepping clock also advances whenever it is read, so 1
    // to 5 ms more are allowed.
    EXPECT_GE(t[1] - t[0], 21u);
    EXPECT_LE(t[1] - t[0], 25u);
    EXPECT_GE(t[2] - t[1], 21u);
    EXPECT_LE(t[2] - t[1], 25u);
}

TEST_F(ExceptionLinesTest, EnableSummaryAndStore) {
    ASSERT_EQ(Run("X.E OFF"), "");
    EXPECT_EQ(EMU_ExceptionLines().enableSummary, 0);
    ASSERT_EQ(Run("X.E RESET ON"), "");
    // The summary is 0 with all lines off and 2 when just some are enabled, here RESET alone.
    EXPECT_EQ(EMU_ExceptionLines().enableSummary, 2);
    EXPECT_EQ(EMU_ExceptionLines().linesChanged, 1);
    ASSERT_EQ(Run("X.NMIPOL +"), "");
    const std::vector<std::string> lines = Stored("eXception");
    const std::vector<std::string> expected = {
        "EXCEPTION.RESET",          "EXCEPTION.NMIPOL +",       "EXCEPTION.ACTIVATE RESET OFF",
        "EXCEPTION.ACTIVATE STBY OFF", "EXCEPTION.ACTIVATE NMI OFF", "EXCEPTION.ENABLE RESET ON",
        "EXCEPTION.ENABLE STBY OFF", "EXCEPTION.ENABLE NMI OFF", "EXCEPTION.ENABLE BRQ OFF",
        "EXCEPTION.PULSE OFF",      "EXCEPTION.WIDTH    1.000us",  "EXCEPTION.PERIOD OFF"};
    EXPECT_EQ(lines, expected);
}

TEST_F(ExceptionLinesTest, AnNmiPulseTakesTheVector) {
    ASSERT_EQ(Run("Data.Set 0x1C %Long 0x400"), "");
    ASSERT_EQ(Run("Register.Set PC 0x100"), "");
    ASSERT_EQ(Run("X.P NMI"), "");
    ASSERT_EQ(Run("X.S"), "");
    // The registers are read again after the pulse; the block would otherwise not show the PC
    // taken from the long at 0x1C.
    ASSERT_EQ(LINK_ReadRegisters(0, LINK_Registers(0), 1), 1);
    EXPECT_EQ(LINK_Registers(0).w[REG_PC], 0x400u);
}

}  // namespace
