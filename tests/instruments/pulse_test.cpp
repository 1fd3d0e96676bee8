// The pulse generators: the probe's settings message as both of its instances send it, the VOTH
// emulator's PULSE and PULSE2 in the debugger's line message, single pulses and their waits, and
// the STOre lines that DO replays.
#include "probe_fixture.h"

#include "core/timing.h"
#include "debug/commands.h"
#include "debug/voth_fixture.h"
#include "instruments/analyzers/probe_method.h"
#include "instruments/pulse/probe_pulse.h"
#include "instruments/pulse/pulse.h"
#include "link/simmodules/probe/probe_wire.h"

namespace {

class ProbePulse : public ProbeFixture {
protected:
    void SetUp() override {
        ProbeFixture::SetUp();
        Start();
        // The debugger's reset finds the probe for its own use too.
        PROBE_Reset(1);
    }
    static const std::array<std::uint8_t, 9>& Last() { return LINK_ProbeModelLog().pulses.back(); }
    // Reads a 16-bit field, low byte first, by its offset in the settings record. Byte 0 of the
    // message is the message code and the record follows from offset 16 on, so offset 18 is read
    // from bytes 3 and 4.
    static std::uint16_t Field(int offset) {
        return static_cast<std::uint16_t>(Last()[1 + offset - 16] | Last()[2 + offset - 16] << 8);
    }
};

TEST_F(ProbePulse, SymmetricPulsesTakeHalfThePeriod) {
    for (const char* device : {"", "B::"}) {
        SCOPED_TRACE(device);
        const std::string g = *device ? "B::PULSEP." : "PULSE.";
        ASSERT_EQ(Run(g + "RESet"), "");
        ASSERT_EQ(Run(g + "PERiod 1ms"), "");
        ASSERT_EQ(Run(g + "Pulse SYM"), "");
        EXPECT_EQ(Last()[0], PROBE_MSG_PULSE);
        // The probe counts in steps of 10 ns. For SYM the period field holds half the period, 500
        // us / 10 ns = 50000, sent less one; this fits in 16 bits, so the prescaler stays 0.
        EXPECT_EQ(Field(PPULSE_PERIOD), 50000 - 1);
        EXPECT_EQ(Field(PPULSE_PRESCALER), 0);
        EXPECT_EQ(Last()[1 + PPULSE_FLAGS - 16], PPULSE_PERIOD_ON | PPULSE_SYM);
        EXPECT_EQ(Last()[1 + PPULSE_POLARITY - 16], PULSE_SYM << 5);
        EXPECT_EQ(Shown(), "width:500.000us period:1.000ms pol: -");
        // A width turns SYM back into "-"; 100 ms needs three decades and stays what it was.
        ASSERT_EQ(Run(g + "PERiod OFF"), "");
        ASSERT_EQ(Run(g + "Width 100ms"), "");
        // 100 ms are 10000000 steps, too many for 16 bits. Divided by 10 and by 100 they still
        // are, by 1000 they become 10000, so the width is 10000 and the prescaler goes out as 1000
        // - 1.
        EXPECT_EQ(Field(PPULSE_WIDTH), 10000);
        EXPECT_EQ(Field(PPULSE_PRESCALER), 1000 - 1);
        EXPECT_EQ(Last()[1 + PPULSE_FLAGS - 16], PPULSE_PRESCALED);
        EXPECT_EQ(Last()[1 + PPULSE_POLARITY - 16], PULSE_MINUS << 5);
        EXPECT_EQ(Shown(), "width:100.000ms pol: -");
        // PERiod OFF kept the period.
        ASSERT_EQ(Run(g + "PERiod ON"), "");
        EXPECT_EQ(Shown(), "width:100.000ms period:1.000ms pol: -");
    }
}

TEST_F(ProbePulse, SinglePulsesWaitTheWidthAndStopAtABreak) {
    ASSERT_EQ(Run("PULSE.Width 10ms"), "");
    std::size_t before = LINK_ProbeModelLog().pulses.size();
    const std::uint64_t start = clock.us;
    ASSERT_EQ(Run("PULSE.Single 3."), "");
    EXPECT_EQ(LINK_ProbeModelLog().pulses.size(), before + 3);
    EXPECT_EQ(Last()[0], PROBE_MSG_SINGLE_PULSE);
    // Three pulses have two waits between them, each the 10 ms width and 1 ms more. The upper
    // limit of 27 ms lies below three such waits, so none follows the last pulse.
    EXPECT_GE(clock.us - start, 2u * 11000);
    EXPECT_LT(clock.us - start, 2u * 11000 + 5000);
    before = LINK_ProbeModelLog().pulses.size();
    HOST_SetBreakPending(true);
    ASSERT_EQ(Run("PULSE.Single 3."), "");
    // The pending break does not hold back the first pulse; it ends the wait after it, so the
    // other two are not sent.
    EXPECT_EQ(LINK_ProbeModelLog().pulses.size(), before + 1);
}

TEST_F(ProbePulse, PulsepStoresOnlyWithTheProbe) {
    ASSERT_EQ(Run("B::PULSEP.Pulse 2us 20us +"), "");
    ASSERT_EQ(Run("B::PULSEP.BusA ON"), "");
    ASSERT_EQ(Run("B::CSTO PULSEP"), "");
    const std::string text = COM_StoreClipboardText();
    for (const char* line : {" PULSEP.RESET", " PULSEP.PULSE 2.000us 20.000us +", " PULSEP.BUSA ON"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    Start("");
    PROBE_Reset(1);
    // Without the probe the command is still accepted; it is the stored text that leaves the
    // PULSEP lines out.
    ASSERT_EQ(Run("B::PULSEP.Width 1ms"), "");
    ASSERT_EQ(Run("B::CSTO PULSEP"), "");
    EXPECT_EQ(COM_StoreClipboardText().find("PULSEP."), std::string::npos);
}

class VothPulse : public RunControl {
protected:
    void SetUp() override {
        RunControl::SetUp();
        VOTH_AttachSimulated();
        EMU_ResetPulseGroups();
    }
    static const std::vector<std::uint8_t>& Lines() { return LINK_SimVothLog().lines; }
    // Reads eight bytes of the line message at a byte offset. memcpy is used because the bytes in
    // the vector need not be aligned for a 64-bit read.
    static std::int64_t Word(int at) {
        std::int64_t v;
        std::memcpy(&v, Lines().data() + at, sizeof v);
        return v;
    }
};

TEST_F(VothPulse, GeneratorsTravelInTheLineMessage) {
    ASSERT_EQ(Run("PULSE.Pulse 2.5us 3ms +"), "");
    // The emulator runs in whole microseconds and says so.
    EXPECT_EQ(Word(0), 3 * 12800);
    // One microsecond is 12800 units. The width of 2.5us is rounded up to 3 us, 3 * 12800, and the
    // period of 3 ms gives 3 * 12800000.
    EXPECT_EQ(Word(8), 3 * 12800000);
    EXPECT_EQ(Lines()[17], 1 | 2);
    EXPECT_EQ(Lines()[18], 0);
    const std::vector<std::string> stored = Stored("PULSE");
    EXPECT_EQ(stored[0], "PULSE.PULSE 3.000us 3.000ms +");
    // The two refused widths come first and the valid 10ms last, because the rest of the test
    // works with the width this row leaves.
    for (const auto& [width, key] : {std::pair{"0.5us", "##cbf_valtoosmall"}, {"1.000001s", "##cbf_valtoolarge"}, {"10ms", ""}})
        EXPECT_EQ(Run(std::string("PULSE2.Width ") + width), key) << width;
    ASSERT_EQ(Run("PULSE2.Pulse +"), "");
    EXPECT_EQ(Lines()[19], 0);
    ASSERT_EQ(Run("PULSE2.Single 2."), "");
    // Two single pulses log the width twice in microseconds: 10 ms is 10000.
    EXPECT_EQ(LINK_SimVothLog().pulseWidths, (std::vector<std::int64_t>{10000, 10000}));
    EXPECT_EQ(Stored("PULSE2")[0], "PULSE2.PULSE 10.000ms +");
    // The stored lines set the same again.
    ASSERT_EQ(Run("PULSE.RESet"), "");
    ASSERT_EQ(Run(stored[0]), "");
    // The reset lies between the two settings, so the period found here comes from the replayed
    // line.
    EXPECT_EQ(Word(8), 3 * 12800000);
}

TEST_F(VothPulse, SingleIsLockedWhileThePeriodRuns) {
    ASSERT_EQ(Run("PULSE.PERiod 1ms"), "");
    EXPECT_EQ(Run("PULSE.Single"), "##cbf_lockcomm");
    ASSERT_EQ(Run("PULSE.PERiod OFF"), "");
    ASSERT_EQ(Run("PULSE.Single"), "");
    // No width was set in this test, and the single pulse then goes out with -1 in its place.
    EXPECT_EQ(LINK_SimVothLog().pulseWidths, (std::vector<std::int64_t>{-1}));
    // A target line of the eXception group takes the pulse output.
    ASSERT_EQ(Run("X.P NMI"), "");
    // With the output taken by the target line, switching the period off is still accepted, while
    // setting a pulse is refused as locked.
    ASSERT_EQ(Run("PULSE.PERiod OFF"), "");
    EXPECT_EQ(Run("PULSE.Pulse 1us"), "##cbf_lockcomm");
}

}  // namespace
