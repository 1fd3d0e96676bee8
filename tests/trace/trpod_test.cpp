// The trigger pod: the time counter and the configuration bytes the pod receives, its commands
// with and without a pod on the module bus, and the STOre lines.
#include <gtest/gtest.h>

#include <vector>

#include "trace/methods/trpod.h"
#include "trace_fixture.h"

namespace {

// Messages the link's send function got since Attach, copied, oldest first. The link functions
// capture nothing, so this and g_triggered are how a test reads and steers them.
std::vector<std::vector<std::uint8_t>> g_sent;
std::uint8_t g_triggered = 0;

class TrPod : public TraceViews {
protected:
    void Attach() {
        TRPOD_Link() = TrPodLink{[] { return true; },
                                 [](const std::uint8_t* m, int n) { g_sent.emplace_back(m, m + n); },
                                 [](std::uint8_t* inputs, std::uint8_t* triggered) {
                                     *inputs = 0xA5;
                                     *triggered = g_triggered;
                                     return true;
                                 }};
        // TearDown leaves both variables as they are, so an earlier test's messages would
        // otherwise add to the counts checked here.
        g_sent.clear();
        g_triggered = 0;
    }
    void TearDown() override {
        TRPOD_ResetForTests();
        TraceViews::TearDown();
    }
};

TEST_F(TrPod, TimeCounterAndRange) {
    const struct {
        // In units of 12800 per microsecond, so 640 is 50 ns.
        std::int64_t time;
        std::uint8_t mode;
        std::int64_t rounded;
        // In ranges 0 and 1 this is 65535 less the number of steps: 150 us is 1500 steps of 100
        // ns, giving 64035, and 50 us is 5000 steps of 10 ns, giving 60535. Five seconds is cut to
        // 32767 steps, giving 32768.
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
        // Rounds s.time in place to what the counter can express, so the time is compared only
        // after this call.
        TRPOD_BuildMessage(s, m);
        EXPECT_EQ(s.time, c.rounded) << c.time;
        EXPECT_EQ(m[21] | m[22] << 8, c.counter) << c.time;
        // Byte 20 packs the mode into bits 0 to 2 and the range into bits 3 to 5.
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
    // One message per command, each carrying the complete configuration, so the last one alone
    // shows the effect of all six.
    ASSERT_EQ(g_sent.size(), 6u);
    // A copy, because the replay below appends to g_sent and may move its elements.
    const std::vector<std::uint8_t> m = g_sent.back();
    ASSERT_EQ(m.size(), static_cast<std::size_t>(TRPOD_MESSAGE_SIZE));
    const std::vector<std::uint8_t> payload(m.begin() + TRPOD_PAYLOAD, m.end());
    // Each pattern is a don't-care mask followed by its inverted value: 1x0x0011 has bits 6 and 4
    // open, mask 0x50, and value 0x83. The casts bring the inverted ints back to a byte, which the
    // braces require.
    const std::vector<std::uint8_t> expected = {0x50, static_cast<std::uint8_t>(~0x83), 0x00, static_cast<std::uint8_t>(~0x81),
                                                static_cast<std::uint8_t>(TRPOD_LONGER | 1 << 3 | 1 << 6 | 1 << 7),
                                                64035 & 0xFF, 64035 >> 8, 0xFF, 0xFF};
    EXPECT_EQ(payload, expected);
    // Stored and replayed: the same configuration.
    const std::vector<std::string> lines = Stored("TRPOD");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "TRPOD.RESET");
    // Clears the settings first, so that the final comparison can only succeed through the
    // replayed lines.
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

// TrPod alone opens its window: the live inputs, the activity history of the last steps, the two
// patterns, and a box per pattern bit that moves the bit on through 0, 1 and don't care.
TEST_F(TrPod, TheViewShowsTheInputsAndTheActivityAndItsBitBoxesSetThePatterns) {
    Attach();
    ASSERT_EQ(Run("TrPod.Data 0y1x0x0011"), "");
    ASSERT_EQ(Run("TrPod"), "");
    WindowRecord* w = WIN_CurrentWindow();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->title, "TrPod");
    // Collects the kind 17 fields in form order: inputs, activity, data pattern, clock pattern.
    // The checks index into this order.
    auto texts = [w] {
        std::vector<std::string> out;
        for (const FormField* f = static_cast<const FormField*>(w->form); f->mask; ++f) {
            if (f->kind != 17) continue;
            char buffer[80] = {};
            std::uint8_t state = 0;
            f->procedure(f, buffer, &state);
            out.push_back(buffer);
        }
        return out;
    };
    // A box's parameter is its bit number, with 0x100 added for the clock pattern; null when the
    // form has no such box.
    auto box = [w](bool clock, int bit) -> const FormField* {
        for (const FormField* f = static_cast<const FormField*>(w->form); f->mask; ++f)
            if (f->kind == 12 && f->parameter == (bit | (clock ? 0x100 : 0))) return f;
        return nullptr;
    };
    // A trigger seen between two steps of the history marks the step after it.
    g_triggered = 1;
    w->checkProc(w);
    // Back to 0 before the time moves on, so the mark must come from the remembered poll. The
    // second step then pushes it one place left, to the ninth of ten.
    g_triggered = 0;
    for (int step = 0; step < 2; ++step) {
        stepping.us += 600000;
        w->checkProc(w);
    }
    EXPECT_EQ(texts(), (std::vector<std::string>{"10100101", std::string(8, ' ') + "\x05 ", "0y1x0x0011", "0yxxxxxxxx"}));
    EXPECT_TRUE(WIN_FieldTicked(box(false, 7)));
    EXPECT_FALSE(WIN_FieldTicked(box(false, 6)));
    // The rows build on each other, starting from value 0x83 and mask 0x50, so their order
    // matters. A bit that becomes don't care also loses its value bit: 0x83 turns into 0x03 while
    // the mask grows to 0xD0.
    const struct {
        bool clock;
        int bit;
        std::uint8_t value, mask;
    } kClicks[] = {
        {false, 7, 0x03, 0xD0},   // 1 -> don't care
        {false, 6, 0x03, 0x90},   // don't care -> 0
        {false, 5, 0x23, 0x90},   // 0 -> 1
        {true, 0, 0x00, 0xFE},    // the clock pattern's own command
    };
    WIN_SetCurrentWindow(w);
    for (const auto& c : kClicks) {
        const std::size_t sent = g_sent.size();
        ASSERT_NE(box(c.clock, c.bit), nullptr);
        WIN_ActivateField(w, box(c.clock, c.bit));
        const TrPodSettings& s = TRPOD_Settings();
        EXPECT_EQ(c.clock ? s.clock : s.data, c.value) << c.bit;
        EXPECT_EQ(c.clock ? s.clockMask : s.dataMask, c.mask) << c.bit;
        EXPECT_EQ(g_sent.size(), sent + 1) << c.bit;
    }
    EXPECT_EQ(texts()[2], "0yx01x0011");
    // The pod still counts as present; only its status read fails, and the next check has to
    // replace the old inputs.
    TRPOD_Link().status = [](std::uint8_t*, std::uint8_t*) { return false; };
    w->checkProc(w);
    EXPECT_EQ(texts()[0], "not available");
}

}  // namespace
