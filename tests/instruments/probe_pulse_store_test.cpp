// The pulse generator's counts, the POD levels, and the settings script that STOre writes and DO
// replays into the same configuration.
#include "probe_fixture.h"

#include <algorithm>
#include <fstream>

#include "instruments/pulse/probe_pulse.h"
#include "script/vlq.h"
#include "win/form.h"
#include "win/window.h"

namespace {

// Runs pulse and POD commands against the modelled probe and checks the result in three places:
// the logged pulse messages, the configuration bytes and the lines STOre writes. SetUp starts the
// probe before each test body. LastPulse and Field look at the newest logged message, so a command
// that sends a pulse has to run before they are used. The window tests walk a form's field list,
// and the store test compares the configuration before a reset with the one a replayed script
// leaves.
class ProbePulseStore : public ProbeFixture {
protected:
    void SetUp() override {
        ProbeFixture::SetUp();
        Start();
    }
    static std::array<std::uint8_t, 9> LastPulse() { return LINK_ProbeModelLog().pulses.back(); }
    // Byte 0 of a message is its kind and the payload starts at offset 16, so offset 16 is p[1].
    // Values are low byte first: 0x64, 0x00 reads as 100.
    static std::uint16_t Field(int offset) {
        const auto p = LastPulse();
        return static_cast<std::uint16_t>(p[1 + offset - 16] | p[2 + offset - 16] << 8);
    }
};

TEST_F(ProbePulseStore, PulseCountsArePrescaledToFitSixteenBits) {
    struct Row {
        std::uint64_t width;
        std::uint32_t w, f;
        bool prescaled;
    };
    // One count is 128 time units. 12,800 / 128 = 100 fits as it is, while 10,000,000 counts
    // exceed 65,535 and are split into 10,000 counts of a prescaler of 1,000.
    for (const Row& r : {Row{12800, 100, 1, false}, Row{10000000ull * 128, 10000, 1000, true}}) {
        std::uint64_t width = r.width, period = 0;
        const ZbPulseCounts c = ZB_PulseCounts(&width, &period, false, 1, 128);
        EXPECT_EQ(c.w, r.w);
        EXPECT_EQ(c.f, r.f);
        EXPECT_EQ(c.prescaled, r.prescaled);
        // The width is passed by pointer and comes back as the time the counts really give,
        // prescaler × 128 × w.
        EXPECT_EQ(width, std::uint64_t{r.prescaled ? r.f : 1} * 128 * r.w);
    }
    EXPECT_EQ(Run("PULSE.Pulse 1us 10us +"), "");
    EXPECT_EQ(LastPulse()[0], PROBE_MSG_PULSE);
    EXPECT_EQ(Field(PPULSE_WIDTH), 100);
    // The period is sent as its count less one: 10us is 1,000 counts of 10 ns, sent as 999. The
    // width of 1us is sent as the plain count, 100.
    EXPECT_EQ(Field(PPULSE_PERIOD), 999);
    EXPECT_EQ(Field(PPULSE_PRESCALER), 0);
    EXPECT_EQ(LastPulse()[1 + PPULSE_FLAGS - 16], PPULSE_PERIOD_ON);
    EXPECT_EQ(LastPulse()[1 + PPULSE_POLARITY - 16], 0);
}

TEST_F(ProbePulseStore, SingleSendsOnePulseEachUnlessAPeriodRuns) {
    EXPECT_EQ(Run("PULSE.PERiod OFF"), "");
    std::size_t before = LINK_ProbeModelLog().pulses.size();
    EXPECT_EQ(Run("PULSE.Single 3."), "");
    EXPECT_EQ(LINK_ProbeModelLog().pulses.size(), before + 3);
    EXPECT_EQ(LastPulse()[0], PROBE_MSG_SINGLE_PULSE);
    // A running period makes Single a command that succeeds but sends nothing. The log size is
    // taken again after this line, so a message sent by PERiod itself isn't counted.
    EXPECT_EQ(Run("PULSE.PERiod 10us"), "");
    before = LINK_ProbeModelLog().pulses.size();
    EXPECT_EQ(Run("PULSE.Single 3."), "");
    EXPECT_EQ(LINK_ProbeModelLog().pulses.size(), before);
}

// Pulse reads a polarity or a width, then a polarity or a period (ON, OFF or a time), then a
// polarity; STOre writes what it set.
TEST_F(ProbePulseStore, PulseTakesItsArgumentsAfterAPolarityToo) {
    struct Row {
        const char* arguments;
        const char* stored;
    };
    for (const Row& r : {Row{"1us 10us +", "PULSE.PULSE 1.000us 10.000us +"}, Row{"+ 10us", "PULSE.PULSE 1.000us 10.000us +"},
                         Row{"2us +", "PULSE.PULSE 2.000us +"}, Row{"- 5us", "PULSE.PULSE 1.000us 5.000us -"},
                         Row{"+", "PULSE.PULSE 1.000us +"}, Row{"3us OFF +", "PULSE.PULSE 3.000us +"}}) {
        // Each row starts from the defaults, which is why the rows without a width store 1.000us.
        ASSERT_EQ(Run("PULSE.RESet"), "");
        ASSERT_EQ(Run(std::string("PULSE.Pulse ") + r.arguments), "") << r.arguments;
        const std::vector<std::string> lines = Stored("PULSE");
        EXPECT_NE(std::find(lines.begin(), lines.end(), r.stored), lines.end()) << r.arguments << ": " << lines[1];
    }
    // Sets a period first, so that the OFF in the next command has something to remove from the
    // stored line.
    ASSERT_EQ(Run("PULSE.PERiod 10us"), "");
    EXPECT_EQ(Run("PULSE.Pulse 2us OFF -"), "");
    const std::vector<std::string> off = Stored("PULSE");
    EXPECT_NE(std::find(off.begin(), off.end(), "PULSE.PULSE 2.000us -"), off.end()) << off[1];
    // After a leading polarity only a period may follow, so 1us is taken as the period and 2us is
    // one argument too many.
    EXPECT_EQ(Run("PULSE.Pulse + 1us 2us"), "##cbf_nomorearg");
}

TEST_F(ProbePulseStore, PodLevelsStepBetweenTwoThresholds) {
    struct Row {
        const char* volts;
        std::uint8_t lowBit;
        const char* key;
    };
    // The order of the rows matters: the two refused voltages expect the bit that 1.1 set before
    // them, which shows that a refused level changes nothing. The step from the upper to the lower
    // threshold lies between 1.2 and 1.1.
    for (const Row& r : {Row{"1.2", 0, ""}, Row{"1.1", 1, ""}, Row{"0.01", 1, "##cbf_valtoosmall"},
                         Row{"5.1", 1, "##cbf_valtoolarge"}}) {
        SCOPED_TRACE(r.volts);
        EXPECT_EQ(Run(std::string("POD.Level 0-15 ") + r.volts), r.key);
        EXPECT_EQ(ZB_PodLowMask() & 1, r.lowBit);
        EXPECT_EQ(Config()[PCFG_POD] & 1, r.lowBit);
    }
}

TEST_F(ProbePulseStore, PodWindowShowsLevelsAndTheLiveLinesItSamples) {
    ASSERT_EQ(Run("POD.Level 16-31 1.1"), "");
    // Each pod is 16 bits of this value, lowest first: 1234 for 0-15, 8001 for 16-31 and 00F0 for
    // 32-47.
    LINK_ProbeModelLines(LINK_ProbeModelTime() + 1, 0x0000'00F0'8001'1234ull);
    ASSERT_EQ(Run("POD"), "");
    WindowRecord* w = WIN_CurrentWindow();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->title, "POD");
    if (w->checkProc) w->checkProc(w);
    // The rows' texts: the pod, its level, its bar and its lines' levels.
    auto row = [w](int pod) {
        std::string text;
        // The field array has no length; an entry with a zero mask ends it.
        for (const FormField* f = static_cast<const FormField*>(w->form); f->mask; ++f) {
            if (f->line != pod || !f->procedure) continue;
            char buffer[64] = {};
            std::uint8_t state = 0;
            f->procedure(f, buffer, &state);
            text += std::string(buffer) + "|";
        }
        return text;
    };
    EXPECT_EQ(row(0), "0-15|1.4|" + std::string(7, '#') + "|1234|");
    EXPECT_EQ(row(1), "16-31|1.0|" + std::string(5, '#') + "|8001|");
    EXPECT_EQ(row(2), "32-47|1.4|" + std::string(7, '#') + "|00F0|");
    // A typed level runs POD.Level for the row's pod.
    for (const FormField* f = static_cast<const FormField*>(w->form); f->mask; ++f) {
        if (f->command) {
            EXPECT_EQ(std::string(f->command).rfind("POD.L ", 0), 0u);
        }
    }
    // At double rate the third and fourth pod are not sampled.
    ASSERT_EQ(Run("Analyzer.Mode 200MHZ"), "");
    w->checkProc(w);
    // The level and its bar stay, and only the last text, the sampled lines, becomes empty.
    EXPECT_EQ(row(2), "32-47|1.4|" + std::string(7, '#') + "||");
}

TEST_F(ProbePulseStore, PulseWindowSwitchesBusA) {
    ASSERT_EQ(Run("PULSE"), "");
    WindowRecord* w = WIN_CurrentWindow();
    ASSERT_NE(w, nullptr);
    const FormField* busA = nullptr;
    for (const FormField* f = static_cast<const FormField*>(w->form); f->mask; ++f)
        if (f->command && std::string(f->command) == "PULSE.BUSA") busA = f;
    ASSERT_NE(busA, nullptr);
    EXPECT_FALSE(WIN_FieldTicked(busA));
    WIN_ActivateField(w, busA);
    EXPECT_TRUE(WIN_FieldTicked(busA));
    // Activating the field must reach the device as well as the tick: the newest pulse message
    // carries the bus flag.
    EXPECT_NE(LastPulse()[1 + PPULSE_FLAGS - 16] & PPULSE_BUSA, 0);
}

TEST_F(ProbePulseStore, StoreWritesTheSettingsThatDoReplays) {
    ASSERT_EQ(Run("Analyzer.Rate 10000000."), "");
    ASSERT_EQ(Run("Analyzer.SIZE 10000."), "");
    ASSERT_EQ(Run("Analyzer.TSYNC.SIMPLE x.8 Falling"), "");
    ASSERT_EQ(Run("Analyzer.TDelay 1ms"), "");
    ASSERT_EQ(Run("Analyzer.AutoArm ON"), "");
    ASSERT_EQ(Run("Analyzer.ASYNC.Data 0y0101XXXX"), "");
    ASSERT_EQ(Run("PULSE.Pulse 1us 10us +"), "");
    ASSERT_EQ(Run("POD.Level 16-31 1.1"), "");
    const std::vector<std::uint8_t> configured = Config();
    const std::vector<std::string> lines = Stored("");
    // Gives the index of a line, or lines.size() when it is absent. A text on the left of a
    // passing EXPECT_LT is therefore present as well as earlier.
    auto at = [&](const std::string& text) {
        return std::find(lines.begin(), lines.end(), text) - lines.begin();
    };
    EXPECT_LT(at("A.RESET"), at("A.SIZE 10000."));
    EXPECT_LT(at("A.SIZE 10000."), at("A.TSYNC.SELECT x.8 FALLING"));
    // The level is stored as the threshold in use, so the 1.1 that was typed comes back as 1.016.
    EXPECT_LT(at("A.TSYNC.SELECT x.8 FALLING"), at("POD.LEVEL 16-31 1.016"));
    EXPECT_LT(at("POD.LEVEL 16-31 1.016"), at("PULSE.RESET"));
    EXPECT_EQ(at("A.TPREDELAY DEFAULT") < static_cast<std::ptrdiff_t>(lines.size()), true);
    for (const std::string& l : lines) {
        EXPECT_EQ(l.rfind("A.SELECT", 0), std::string::npos);
        EXPECT_NE(l, "A.MODE 2X32");
    }
    // The script brings a reset device back to the same configuration.
    const std::string file = dir + "zb.cmm";
    ASSERT_EQ(Run("STOre " + file), "");
    ASSERT_EQ(Run("RESet"), "");
    ASSERT_EQ(Run("PULSE.RESet"), "");
    // Proves that the resets really changed the configuration; otherwise the final comparison
    // would pass even if the script did nothing.
    EXPECT_NE(Config(), configured);
    ASSERT_EQ(Run("DO " + file), "");
    // The script runs from the command loop; each of its lines is a command line.
    for (int i = 0; i < 400 && VLQ_ScriptRunning(); ++i) VLQ_ExecuteStep();
    std::vector<std::uint8_t> replayed = Config();
    ASSERT_EQ(replayed.size(), configured.size());
    // This byte is left out of the comparison by copying it over; all other bytes must match.
    replayed[PCFG_HALF_CHANGED] = configured[PCFG_HALF_CHANGED];
    EXPECT_EQ(replayed, configured);
}

TEST_F(ProbePulseStore, ProgramAndReProgramAreLockedAfterAResetThatFoundTheProbe) {
    EXPECT_EQ(Run("Analyzer.ReProgram p.ts"), "##cbf_lockcomm");
    EXPECT_EQ(Run("Analyzer.Program"), "##cbf_lockcomm");
    Restart();
    Start("34");
    // Checks only that the lock is gone. The command may still answer with another error, as the
    // test creates no p.ts.
    EXPECT_NE(Run("Analyzer.ReProgram p.ts"), "##cbf_lockcomm");
}

}  // namespace
