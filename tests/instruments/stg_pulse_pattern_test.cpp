// The stimuli generator's instances of the pulse and the pattern generators: the ranges and the
// scaled counts of message 8, the polarity that the selected line's output bit gives, and the
// pattern steps of its 64 lines with the settings it sends without switching off.
#include "stimuli_fixture.h"

#include <fstream>

#include "instruments/pattern/generator.h"
#include "instruments/pattern/stg_pattern.h"
#include "instruments/pulse/pulse.h"
#include "instruments/pulse/stg_pulse.h"
#include "win/compile_entry.h"

namespace {

class StgUnitsTest : public StimuliFixture {
protected:
    static const StimuliModel& Model() { return LINK_StimuliModel(); }
    static std::uint16_t Pulse16(int offset) {
        const auto& p = Model().pulses.back();
        return static_cast<std::uint16_t>(p[offset - 16] | p[offset - 15] << 8);
    }
    // The lines STOre writes for an item, without the header and the ENDDO line.
    std::vector<std::string> Stored(const std::string& item) {
        EXPECT_EQ(Run("STOre " + dir + "s.cmm " + item), "");
        std::ifstream in(dir + "s.cmm");
        std::vector<std::string> lines;
        for (std::string l; std::getline(in, l);) {
            if (!l.empty() && l.back() == '\r') l.pop_back();
            if (l.size() > 1 && l[0] == ' ' && l != " STG::" && l != " S::" && l != " ENDDO") lines.push_back(l.substr(1));
        }
        return lines;
    }
};

TEST_F(StgUnitsTest, WidthsAndPeriodsKeepTheirSteps) {
    Start("17");
    struct Row {
        const char* command;
        const char* key;
    };
    for (const Row& r : {Row{"PULSE.Width 0.05us", "##cbf_valtoosmall"}, Row{"PULSE.Width 6.5536ms", "##cbf_valtoolarge"},
                         Row{"PULSE.Width 6.5535ms", ""}, Row{"PULSE.PERiod 1ms", "##cbf_valtoosmall"},
                         Row{"PULSE.PERiod 1000s", "##cbf_valtoolarge"}, Row{"PULSE.PERiod 1s", ""},
                         Row{"PULSE.SELect A", "##cbf_serror"}}) {
        EXPECT_EQ(Run(r.command), r.key) << r.command;
    }
    EXPECT_EQ(STG_PulseState().width, 65535 * 1280);
    // 1 s: 2,500,000 periods of 0.2 us, halved six times to fit 16 bits.
    EXPECT_EQ(Pulse16(24), 2500000 >> 6);
    EXPECT_EQ(Pulse16(26), 2 << 6);
    EXPECT_EQ(Pulse16(16), 32767);
    EXPECT_EQ(Pulse16(18), 2);
    ASSERT_EQ(Run("PULSE.PERiod OFF"), "");
    EXPECT_EQ(Model().pulses.back()[20 - 16], 0);
    EXPECT_EQ(STG_PulseState().period, 12800000000ll);
    EXPECT_EQ(Model().pulses.back()[28 - 16], 255);
}

TEST_F(StgUnitsTest, TheSelectedLineCarriesThePolarity) {
    Start("17");
    ASSERT_EQ(Run("Mode B OUT"), "");
    ASSERT_EQ(Run("PULSE.SELect B3"), "");
    ASSERT_EQ(Run("PULSE.Width 10us"), "");
    ASSERT_EQ(Run("PULSE.PERiod 100us"), "");
    EXPECT_EQ(Pulse16(16), 50);
    EXPECT_EQ(Pulse16(24), 250);
    EXPECT_EQ(Model().pulses.back()[20 - 16], 1);
    EXPECT_EQ(Model().pulses.back()[28 - 16], 8 * 6 + 3);
    // "+" drives the line's output bit high; the bit set by Set gives the polarity back.
    ASSERT_EQ(Run("PULSE.Pulse +"), "");
    EXPECT_EQ(Model().output[1] & 0x08, 0x08);
    ASSERT_EQ(Run("Set B 0"), "");
    EXPECT_EQ(STG_PulseState().polarity, PULSE_MINUS);
    ASSERT_EQ(Run("Set B3 1"), "");
    EXPECT_EQ(STG_PulseState().polarity, PULSE_PLUS);
    const std::vector<std::string> lines = Stored("PULSE");
    EXPECT_EQ(lines, (std::vector<std::string>{"PULSE.RESET", "PULSE.PULSE 10.000us 100.000us +", "PULSE.SELECT B3"}));
    ASSERT_EQ(Run("PULSE.RESet"), "");
    for (const std::string& l : lines) ASSERT_EQ(Run(l), "") << l;
    EXPECT_EQ(STG_PulseState().line, 11);
    EXPECT_EQ(STG_PulseState().period, 100 * 12800);
    ASSERT_EQ(Run("PULSE.SELect"), "");
    EXPECT_EQ(Stored("PULSE").size(), 2u);
}

TEST_F(StgUnitsTest, SinglePulsesGoEvenToTheSmallModule) {
    Start("16");
    const std::size_t settings = Model().pulses.size();
    ASSERT_EQ(Run("PULSE.Width 1ms"), "");
    EXPECT_EQ(Model().pulses.size(), settings);
    ASSERT_EQ(Run("PULSE.Single 2."), "");
    EXPECT_EQ(Model().singlePulses, 2);
    ASSERT_EQ(Run("PULSE.PERiod 2ms"), "");
    ASSERT_EQ(Run("PULSE.Single"), "");
    EXPECT_EQ(Model().singlePulses, 2);
}

TEST_F(StgUnitsTest, PatternStepsCoverTheWholeWord) {
    Start("28");
    std::ofstream(dir + "walk.pat") << "Set A 0x55\nSet AB 0x1234\nSet B3 1\nSet CLK 1\nSet EFGH 0xFFFFFFFF\n";
    ASSERT_EQ(Run("NAME.Set H7 CLK"), "");
    ASSERT_EQ(Run("Pattern.ReProgram " + dir + "walk.pat"), "");
    const PatternGenerator& g = STG_PatternGenerator();
    ASSERT_EQ(g.last, 5);
    const std::uint64_t values[] = {0x55, 0x1234, 0x1A34, 0x80000000'00001A34ull, 0xFFFFFFFF'00001A34ull};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(g.steps[static_cast<std::size_t>(i)].value, values[i]) << i;
    ASSERT_EQ(Model().pattern.steps.size(), 6u);
    EXPECT_EQ(Model().pattern.steps[4].word, values[4]);
    std::ofstream(dir + "bad.pat") << "Set A0 1\nSet I0 1\n";
    ASSERT_EQ(Run("Pattern.ReProgram " + dir + "bad.pat"), "");
    EXPECT_STREQ(EDIT_LastCompileError().key, "##pat_nosuchch");
    EXPECT_EQ(g.last, 5);
    // The generator holds 256 steps: 255 lines and the closing Stop.
    std::string many;
    for (int i = 0; i < 256; ++i) many += "Set A " + std::to_string(i % 2) + "\n";
    std::ofstream(dir + "many.pat") << many;
    ASSERT_EQ(Run("Pattern.ReProgram " + dir + "many.pat"), "");
    EXPECT_STREQ(EDIT_LastCompileError().key, "##pat_bufovfl");
    many.resize(many.size() - 8);
    std::ofstream(dir + "fits.pat") << many;
    ASSERT_EQ(Run("Pattern.ReProgram " + dir + "fits.pat"), "");
    EXPECT_EQ(g.last, 255);
}

TEST_F(StgUnitsTest, SettingsGoOutWithoutSwitchingOff) {
    Start("28");
    std::ofstream(dir + "p.pat") << "Set A 1\n";
    ASSERT_EQ(Run("Pattern.ReProgram " + dir + "p.pat"), "");
    ASSERT_EQ(Run("Pattern.Arm"), "");
    const std::size_t from = Model().pattern.actions.size();
    ASSERT_EQ(Run("Pattern.TMode Rising"), "");
    EXPECT_EQ(std::vector<std::uint8_t>(Model().pattern.actions.begin() + static_cast<std::ptrdiff_t>(from),
                                        Model().pattern.actions.end()),
              std::vector<std::uint8_t>{PAT_ACT_SETTINGS});
    EXPECT_EQ(Model().pattern.trigger & 0x80, 0x80);
    EXPECT_EQ(Model().pattern.trigger >> 3 & 3, PAT_TMODE_RISING);
    EXPECT_EQ(Run("Pattern.TSelect X26"), "##cbf_invcomm");
    EXPECT_EQ(Run("Pattern.CMode SYnch"), "##cbf_invcomm");
    ASSERT_EQ(Run("Pattern.TSelect H5"), "");
    EXPECT_EQ(Model().pattern.trigger & 0x47, 0x41);
    const std::vector<std::string> lines = Stored("Pattern");
    EXPECT_EQ(lines.front(), "PATTERN.RESET");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "PATTERN.TSELECT H5"), lines.end());
    // A module without a pattern generator has no group to run them in.
    Restart();
    Start("17");
    EXPECT_NE(Run("Pattern.Arm"), "");
    EXPECT_TRUE(Stored("Pattern").empty());
}

}  // namespace
