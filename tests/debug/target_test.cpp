// TARGET's pod lines and image download, TrOnchip and the trigger delay.
#include <fstream>
#include <string>
#include <vector>

#include "debug/target_groups.h"
#include "link/adapter.h"
#include "link/scan.h"
#include "runcontrol_fixture.h"

namespace {

struct PodMessage {
    std::uint8_t command;
    std::uint32_t address, length;
    std::uint8_t first;
};
std::vector<PodMessage> g_pod;

void PodFarEnd(LinkMessage* m, std::uint32_t, std::int32_t) {
    m->bytes[LM_STATUS] = 1;
    if (m->bytes[LM_COMMAND] != 10 && m->bytes[LM_COMMAND] != 12) return;   // the adapter's selects
    g_pod.push_back({m->bytes[LM_COMMAND], LINK_Get32(m, LM_ADDRESS), LINK_Get32(m, LM_LENGTH),
                     m->bytes[LM_COMMAND] == 10 ? m->bytes[16] : m->data()[0]});
    m->bytes[LM_STATUS] = 1;
}

class TargetPod : public RunControl {
protected:
    // One file per test: the tests of this fixture may run at the same time.
    std::string file = ::testing::TempDir() + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".hex";
    void SetUp() override {
        RunControl::SetUp();
        g_pod.clear();
        LINK_SimAdapterSetModules({8});
        LINK_SimAdapterSetFarEnd(nullptr, PodFarEnd);
    }
    void Hex(const std::string& text) { std::ofstream(file) << text; }
    // A data record of count bytes of value v at the address, with its checksum.
    static std::string Record(std::uint16_t address, int count, std::uint8_t v, int type = 0, bool bad = false) {
        char text[600];
        int n = std::snprintf(text, sizeof text, ":%02X%04X%02X", count, address, type);
        unsigned sum = static_cast<unsigned>(count) + (address >> 8) + (address & 0xFF) + static_cast<unsigned>(type);
        for (int i = 0; i < count; ++i) n += std::snprintf(text + n, sizeof text - static_cast<std::size_t>(n), "%02X", v), sum += v;
        std::snprintf(text + n, sizeof text - static_cast<std::size_t>(n), "%02X\n", (0x100 - (sum & 0xFF) + (bad ? 1 : 0)) & 0xFF);
        return text;
    }
};

TEST_F(TargetPod, TheImageGoesInPiecesAndAClosingEmptyOne) {
    std::string text;
    for (std::uint32_t a = 0; a < 0x1100; a += 0x20) text += Record(static_cast<std::uint16_t>(a), 0x20, 0x5A);
    text += Record(0x1100, 1, 0x11, 0, true);   // a bad checksum: shown, kept
    text += ":00000001FF\n";
    Hex(text);
    ASSERT_EQ(Run("TARGET.PLOAD " + file), "");
    EXPECT_EQ(WIN_MessageLineText(), "!!wrong checksum");
    ASSERT_EQ(g_pod.size(), 3u);
    EXPECT_EQ(g_pod[0].command, 12);
    EXPECT_EQ(g_pod[0].length, 4096u);
    EXPECT_EQ(g_pod[1].address, 4096u);
    EXPECT_EQ(g_pod[1].length, 0x101u);
    EXPECT_EQ(g_pod[1].first, 0x5A);
    EXPECT_EQ(g_pod[2].address, 8192u);
    EXPECT_EQ(g_pod[2].length, 0u);
}

TEST_F(TargetPod, MalformedTextIsAnIllegalFile) {
    const std::string cases[] = {
        ":02000000abcd00\n",                                         // lower-case digits
        Record(0, 2, 1).substr(0, 8),                                // the file ends inside a record
        "x\n",                                                       // neither a record nor a comment
        ":020000040020DA\n" + Record(0, 16, 0x77),                   // placed at 0x200000, beyond the image
    };
    for (const std::string& text : cases) {
        Hex(text);
        EXPECT_EQ(Run("TARGET.PLOAD " + file), "!!illegal file") << text;
    }
    Hex("$ a comment\n" + Record(0, 2, 3) + "\x1A" + "junk");
    EXPECT_EQ(Run("TARGET.PLOAD " + file), "");
}

TEST_F(TargetPod, LinesTrOnchipAndTheTriggerDelay) {
    ASSERT_EQ(Run("TARGET.Option MAP ON"), "");
    ASSERT_FALSE(g_pod.empty());
    EXPECT_EQ(g_pod.back().command, 10);
    EXPECT_EQ(g_pod.back().first, 0xFF);
    EMU_TraceDepth() = 1000;
    EXPECT_EQ(Over("50.%", [] { EMU_TriggerDelayCommand(0); }), "");
    EXPECT_EQ(EMU_TriggerDelay(), 500u);
    EXPECT_EQ(Over("1001.", [] { EMU_TriggerDelayCommand(0); }), "##cbf_valtoolarge");
    EXPECT_EQ(EMU_TriggerDelay(), 500u);
    ASSERT_EQ(Run("TrOnchip.CONVert OFF"), "");
    EXPECT_EQ(Stored("TrOnchip"), (std::vector<std::string>{"TRONCHIP.RESET", "TRONCHIP.CONV OFF"}));
    ASSERT_EQ(Run("TrOnchip.RESet"), "");
    EXPECT_EQ(EMU_TrOnchipConvert(), 1);
    EXPECT_EQ(EMU_TriggerDelay(), 0u);
}

}  // namespace
