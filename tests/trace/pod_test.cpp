// The pod thresholds: levels from voltages, their limits, the window and the STOre lines.
#include <gtest/gtest.h>

#include "core/store.h"
#include "trace/methods/pod.h"
#include "trace_fixture.h"

namespace {

// Each test starts from the units as they are before a detection, whatever an earlier test's
// attach found (the VOTH emulator's reset finds no probe), and gives back the live readers it
// replaced.
class Pod : public TraceViews {
protected:
    void SetUp() override {
        TraceViews::SetUp();
        saved_ = POD_Units();
        POD_ResetForTests();
    }
    void TearDown() override {
        POD_Units().probeLive = saved_.probeLive;
        POD_Units().integratorLive = saved_.integratorLive;
        POD_ResetForTests();
        TraceViews::TearDown();
    }
    PodUnits saved_;
};

TEST_F(Pod, LevelsFromVoltages) {
    POD_Units().integrator = true;
    const struct {
        const char* command;
        const char* error;
        bool probe;
        int slot;
        std::uint32_t level;
    } cases[] = {
        {"POD.Level 0-15 1.2", "", true, 0, 36},      // 30.72 rounds to 31: the high threshold
        {"POD.Level 16-31 1.1", "", true, 1, 26},     // 28: the low one
        {"POD.Level 48-63 5.0", "", true, 3, 36},
        {"POD.Level 32-47 5.1", "##cbf_valtoolarge", true, 2, 36},
        {"POD.Level A 0.01", "##cbf_valtoosmall", false, 0, 64},
        {"POD.Level A 5.0", "", false, 0, 200},
        {"POD.Level O 5.1", "##cbf_valtoolarge", false, 13, 64},
        {"POD.Level J 1.0", "", false, 8, 40},
        {"POD.Level K 2", "", false, 9, 64},          // an integer: ignored
        {"POD.Level K \"2.0\"", "", false, 9, 64},    // a text: ignored
        {"POD.Level G 1.0", "##cbf_invkeyw", false, 6, 64},
    };
    for (const auto& c : cases) {
        const std::string r = Run(c.command);
        EXPECT_EQ(r, c.error) << c.command;
        EXPECT_EQ(c.probe ? POD_Levels().probe[c.slot] : POD_Levels().integrator[c.slot], c.level) << c.command;
    }
    ASSERT_EQ(Run("POD.RESet"), "");
    for (std::uint32_t l : POD_Levels().probe) EXPECT_EQ(l, POD_PROBE_DEFAULT);
    for (std::uint32_t l : POD_Levels().integrator) EXPECT_EQ(l, POD_INTEGRATOR_DEFAULT);
}

TEST_F(Pod, AbsentUnitsHaveNoPodsAndTheSocLayoutTiesTwo) {
    EXPECT_EQ(Run("POD.Level A 1.0"), "##cbf_lockcomm");   // no integrator
    POD_Units().socLayout = true;
    ASSERT_EQ(Run("POD.Level SOC 1.1"), "");
    EXPECT_EQ(POD_Levels().probe[2], POD_PROBE_LOW);
    EXPECT_EQ(POD_Levels().probe[3], POD_PROBE_LOW);
    POD_Units().probeKind = POD_PROBE_WITHOUT_THRESHOLDS;
    EXPECT_EQ(Run("POD.Level 0-15 1.1"), "##cbf_lockcomm");
    EXPECT_EQ(POD_Levels().probe[0], POD_PROBE_DEFAULT);
}

TEST_F(Pod, StoredLevelsReplay) {
    POD_Units().integrator = true;
    ASSERT_EQ(Run("POD.Level 16-31 1.1 B 2.5"), "");
    const std::vector<std::string> lines = Stored("POD");
    ASSERT_EQ(lines.size(), 13u);   // the probe's line, the integrator's twelve
    EXPECT_EQ(lines[0].rfind("POD.LEVEL 0-15 1.40", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(" 16-31 1.01"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(" 48-63 "), std::string::npos) << lines[0];
    EXPECT_EQ(lines[2].rfind("POD.LEVEL B 2.5", 0), 0u) << lines[2];
    const PodLevels before = POD_Levels();
    ASSERT_EQ(Run("POD.RESet"), "");
    for (std::string l : lines) {
        while (!l.empty() && (l.back() == '\r' || l.back() == ' ')) l.pop_back();
        if (l.empty()) continue;
        ASSERT_EQ(Run(l), "") << l;
    }
    EXPECT_EQ(std::vector<std::uint32_t>(std::begin(POD_Levels().probe), std::end(POD_Levels().probe)),
              std::vector<std::uint32_t>(std::begin(before.probe), std::end(before.probe)));
    EXPECT_EQ(POD_Levels().integrator[1], 100u);
    // Without threshold pods and integrator the item writes nothing.
    POD_Units() = PodUnits{POD_PROBE_WITHOUT_THRESHOLDS, false, false};
    EXPECT_TRUE(Stored("POD").empty());
}

TEST_F(Pod, WindowShowsTheLevels) {
    WindowRecord* w = Open("POD");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Line(w, 0).rfind("0-15   1.4 V  gauge  56  not available", 0), 0u) << Line(w, 0);
    // A unit that answers: each pod's 16 lines, the highest first, in two groups of eight.
    POD_Units().probeLive = [](TraceRecord* r) {
        r->raw[0] = 0x81;
        r->raw[1] = 0x02;
        r->raw[3] = 0xF0;
        return 1;
    };
    POD_Units().integrator = true;
    POD_Units().integratorLive = [](TraceRecord*) { return 0; };
    w->changeFlags |= WIN_CH_REDRAW;
    Draw(w);
    EXPECT_NE(Line(w, 0).find("gauge  56  00000010 10000001"), std::string::npos) << Line(w, 0);
    EXPECT_NE(Line(w, 1).find("  11110000 00000000"), std::string::npos) << Line(w, 1);
    EXPECT_NE(Line(w, 4).find("not available"), std::string::npos) << Line(w, 4);   // the integrator's first pod
    // Without a probe only the integrator's pods are there.
    POD_Units().probe = false;
    w->changeFlags |= WIN_CH_REDRAW;
    Draw(w);
    EXPECT_EQ(Line(w, 0).rfind("J ", 0), 0u) << Line(w, 0);
}

}  // namespace
