// The trigger pod: the time counter and the configuration bytes the pod receives, its commands
// with and without a pod on the module bus, and the STOre lines.
#include <gtest/gtest.h>

#include <vector>

#include "trace/methods/trpod.h"
#include "trace_fixture.h"

namespace {

std::vector<std::vector<std::uint8_t>> g_sent;

class TrPod : public TraceViews {
protected:
    void Attach() {
        TRPOD_Link() = TrPodLink{[] { return true; },
                                 [](const std::uint8_t* m, int n) { g_sent.emplace_back(m, m + n); },
                                 [](std::uint8_t* inputs, std::uint8_t* triggered) {
                                     *inputs = 0xA5;
                                     *triggered = 0;
                                     return true;
                                 }};
        g_sent.clear();
    }
    void TearDown() override {
        TRPOD_ResetForTests();
        TraceViews::TearDown();
    }
};

TEST_F(TrPod, TimeCounterAndRange) {
    const struct {
        std::int64_t time;
        std::uint8_t mode;
        std::int64_t rounded;
        std::uint16_t counter;
        int range;
    } cases[] = {
        {150 * 12800, TRPOD_DATA, 150 * 12800, 64035, 1},         // 100 ns steps
        {50 * 12800, TRPOD_DATA, 50 * 12800, 60535, 0},           // 10 ns steps
        {5 * 12800000000ll, TRPOD_DATA, 32767 * 1280, 32768, 1},  // 3,276.7 us at most
        {640, TRPOD_SHORTER, 575, 0x0FFF, 2},                     // 50 ns
        {640, TRPOD_LONGER, 605, 0x03FF, 2},
        {0, TRPOD_DATA, 0, 0x7FFF, 2},
    };
    for (const auto& c : cases) {
        TrPodSettings s;
        s.time = c.time;
        s.mode = c.mode;
        std::uint8_t m[TRPOD_MESSAGE_SIZE];
        TRPOD_BuildMessage(s, m);
        EXPECT_EQ(s.time, c.rounded) << c.time;
        EXPECT_EQ(m[21] | m[22] << 8, c.counter) << c.time;
        EXPECT_EQ(m[20] >> 3 & 7, c.range) << c.time;
        EXPECT_EQ(m[20] & 7, c.mode) << c.time;
    }
}

TEST_F(TrPod, CommandsSendTheWholeConfiguration) {
    Attach();
    ASSERT_EQ(Run("TrPod.Mode LONGER"), "");
    ASSERT_EQ(Run("TrPod.Data 0y1x0x0011"), "");
    ASSERT_EQ(Run("TrPod.Clock 0x81"), "");
    ASSERT_EQ(Run("TrPod.DataPOL -"), "");
    ASSERT_EQ(Run("TrPod.Time 150us"), "");
    ASSERT_EQ(Run("TrPod.ON"), "");
    ASSERT_EQ(g_sent.size(), 6u);
    const std::vector<std::uint8_t> m = g_sent.back();
    ASSERT_EQ(m.size(), static_cast<std::size_t>(TRPOD_MESSAGE_SIZE));
    const std::vector<std::uint8_t> payload(m.begin() + TRPOD_PAYLOAD, m.end());
    const std::vector<std::uint8_t> expected = {0x50, static_cast<std::uint8_t>(~0x83), 0x00, static_cast<std::uint8_t>(~0x81),
                                                static_cast<std::uint8_t>(TRPOD_LONGER | 1 << 3 | 1 << 6 | 1 << 7),
                                                64035 & 0xFF, 64035 >> 8, 0xFF, 0xFF};
    EXPECT_EQ(payload, expected);
    // Stored and replayed: the same configuration.
    const std::vector<std::string> lines = Stored("TRPOD");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "TRPOD.RESET");
    ASSERT_EQ(Run("TrPod.RESet"), "");
    EXPECT_FALSE(TRPOD_Settings().on);
    for (std::string l : lines) {
        while (!l.empty() && (l.back() == '\r' || l.back() == ' ')) l.pop_back();
        if (l.empty()) continue;
        ASSERT_EQ(Run(l), "") << l;
    }
    EXPECT_EQ(g_sent.back(), m);
}

TEST_F(TrPod, WithoutAPodTheGroupIsHiddenAndStoresNothing) {
    EXPECT_NE(Run("TrPod.Mode LONGER"), "");
    EXPECT_EQ(TRPOD_Settings().mode, TRPOD_DATA);
    EXPECT_TRUE(Stored("TRPOD").empty());
}

}  // namespace
