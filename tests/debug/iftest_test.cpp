// GCC 12 reports false bounds on the small byte vectors these tests build once its inliner has
// seen their constant sizes (in the Release and sanitizer builds).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wstringop-overread"
#endif
#include <cstdio>
#include <string>

#include "debug_fixture.h"
#include "link/drivers/ifconfig.h"
#include "link/drivers/iftest.h"
#include "link/farend/interface_farend.h"
#include "link/stepping_clock.h"
#include "link/transport/adapter_driver.h"
#include "link/transport/udp.h"
#include "win/form.h"
#include "win/msgline.h"
#include "win/window.h"
#include "win/window_system.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The interface answers the test messages to itself: echo, download and upload.
Bytes AnswerTests(std::uint16_t, std::uint8_t, const Bytes& message) {
    Bytes answer = message;
    if (answer.size() < 16) answer.resize(16);
    answer[LM_STATUS] = 1;
    switch (message.size() > LM_COMMAND ? message[LM_COMMAND] : 0) {
    case IFTEST_DOWNLOAD: answer.resize(32); break;
    case IFTEST_UPLOAD: answer.resize(IFTEST_BLOCK); break;
    default: break;
    }
    return answer;
}

class IfTest : public DebugFixture {
protected:
    FarInterface far;
    SteppingClock clock;   // each reading of the milliseconds moves one on

    void SetUp() override {
        DebugFixture::SetUp();
        LINK_ResetUdpForTests();
        AdapterConfig& c = LINK_AdapterConfigurationForTests();
        c.ethernet = c.debugInterface = true;
        c.node = "127.0.0.1";
        c.netPort = far.Port();
        far.firmwareRuns = true;
        far.onMessage = AnswerTests;
        ASSERT_EQ(LINK_UdpConnect(0, -1).result, 0);
        LINK_AdapterSetTransport(LINK_UdpAdapterRequest);
        LINK_AdapterSetCompression(0);   // as the NET line leaves it
        PLAT_SetClock(&clock);
    }
    void TearDown() override {
        LINK_SetWarpBlockCount(0);
        LINK_AdapterSetTransport(nullptr);
        LINK_ResetUdpForTests();
        DebugFixture::TearDown();
    }
    int Count(std::uint8_t command) {
        int n = 0;
        for (const auto& r : far.Requests()) n += r.payload.size() > LM_COMMAND && r.payload[LM_COMMAND] == command;
        return n;
    }
};

TEST_F(IfTest, LatencyAloneAndAllTests) {
    ASSERT_EQ(Over("/Latency", [] { LINK_IfTestCommand(0); }), "");
    const std::string line = WIN_MessageLineText();
    unsigned latency = 0;
    char rest = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "latency: %uusec%c", &latency, &rest), 1) << line;
    EXPECT_GT(latency, 0u);
    EXPECT_EQ(Count(IFTEST_DOWNLOAD) + Count(IFTEST_UPLOAD), 0);
    const int warmUp = (65 - 40 + 1) + (520 - 480 + 1);
    EXPECT_GT(Count(IFTEST_ECHO), warmUp);

    ASSERT_EQ(Over("", [] { LINK_IfTestCommand(0); }), "");
    const std::string all = WIN_MessageLineText();
    unsigned down = 0, up = 0;
    ASSERT_EQ(std::sscanf(all.c_str(), "download: %uKByte/sec, upload: %uKByte/sec, latency: %uusec", &down, &up, &latency), 3) << all;
    EXPECT_GT(down, 0u);
    EXPECT_GT(up, 0u);
    EXPECT_EQ(all.find("warp"), std::string::npos);
    EXPECT_EQ(Over("/Upload 3", [] { LINK_IfTestCommand(0); }), "##cbf_nomorearg");
}

TEST_F(IfTest, TheWarpStepStreamsTheTraceUploadsBlocks) {
    // Without a block count there is no warp result.
    ASSERT_EQ(Over("/Warp", [] { LINK_IfTestCommand(0); }), "");
    EXPECT_EQ(WIN_MessageLineText(), "");
    LINK_SetWarpBlockCount(4);
    ASSERT_EQ(Over("/Warp", [] { LINK_IfTestCommand(0); }), "");
    unsigned rate = 0;
    const std::string line = WIN_MessageLineText();
    ASSERT_EQ(std::sscanf(line.c_str(), "warp 4: %uKByte/sec, ", &rate), 1) << line;
    EXPECT_GT(rate, 0u);
    EXPECT_EQ(Count(IFTEST_DOWNLOAD) + Count(IFTEST_UPLOAD), 0);
    // A block that ends with another number fails the step.
    far.badWarpTrailer = true;
    ASSERT_EQ(Over("/Warp", [] { LINK_IfTestCommand(0); }), "");
    EXPECT_EQ(WIN_MessageLineText(), "warp 4: ERRORS ");
}

// The IFCONFIG window: its fields by label (the switches and buttons) or by the text they show.
class Ifconfig : public IfTest {
protected:
    WindowRecord* w = nullptr;
    void Open() {
        const CommandEntry* group = LINK_IfconfigGroup();
        ASSERT_EQ(Over("", [group] { group[1].handler(group[1].value); }), "");
        w = WIN_WindowCount() ? WIN_WindowAt(0) : nullptr;
        ASSERT_NE(w, nullptr);
        w->checkProc(w);
    }
    const FormField* Labelled(const std::string& label) const {
        for (const FormField* f = static_cast<const FormField*>(w->form); f->mask; ++f)
            if (f->text && (f->kind == 12 || f->kind == 14) && WIN_FieldLabel(f) == label) return f;
        return nullptr;
    }
    // The text of the text field in the row of the label (a label's leading tab is not shown).
    std::string TextBeside(const std::string& label) const {
        const FormField* row = nullptr;
        for (const FormField* f = static_cast<const FormField*>(w->form); f->mask; ++f) {
            const char* shown = WIN_FieldLabel(f);
            if (*shown == '\t') ++shown;
            if (f->kind == 0 || f->kind == 14) row = shown == label ? f : row == f - 1 ? nullptr : row;
            if (row && f->kind == 16 && f->line == row->line) {
                char text[300] = {};
                std::uint8_t state = 0;
                f->procedure(f, text, &state);
                return text;
            }
        }
        return "(none)";
    }
    std::string Typed(const char* subcommand, const char* text) {
        for (const CommandEntry* e = LINK_IfconfigGroup(); e->flags; ++e)
            if (e->keyword && std::string(e->keyword) == subcommand) return Over(text, [e] { e->handler(e->value); });
        return "(no such)";
    }
};

TEST_F(Ifconfig, WithoutAnInterfaceNothingIsAvailable) {
    LINK_ResetUdpForTests();
    Open();
    EXPECT_EQ(TextBeside("ip address"), "");
    EXPECT_EQ(TextBeside("host phy address"), "");
    EXPECT_EQ(TextBeside("configuration:"), "");
    for (const char* s : {"RARP enable", "BOOTP enable", "DHCP", "full duplex"}) {
        ASSERT_NE(Labelled(s), nullptr) << s;
        EXPECT_EQ(WIN_FieldChoiceState(Labelled(s)), 2) << s;
        WIN_ActivateField(w, Labelled(s));   // not available: stays so
        EXPECT_EQ(WIN_FieldChoiceState(Labelled(s)), 2) << s;
    }
}

TEST_F(Ifconfig, TheFormShowsTheConfigurationAndSavesWhatChanged) {
    Bytes& r = far.configRecord;
    const Bytes ip{10, 0, 0, 5}, phy{0x00, 0x11, 0x22, 0x33, 0x44, 0x5A}, kept{0x44, 0x33, 0x22, 0x11};
    std::copy(ip.begin(), ip.end(), r.begin());
    std::copy(phy.begin(), phy.end(), r.begin() + 4);
    std::copy(kept.begin(), kept.end(), r.begin() + 10);
    r[14] = 1;                                   // RARP on, BOOTP and DHCP off, full duplex on
    r[17] = 1;
    std::memcpy(&r[20], "0123456789ABCDEF", 16);   // a host name of all 16 characters
    r[36] = 127, r[39] = 1;
    r[46] = 1, r[47] = 0;                        // 100 Mbit/s, half duplex
    Open();
    EXPECT_EQ(TextBeside("ip address"), "10.0.0.5");
    EXPECT_EQ(TextBeside("phy address"), "00-11-22-33-44-5A");
    EXPECT_EQ(TextBeside("host ip address"), "127.0.0.1");
    EXPECT_EQ(TextBeside("configuration:"), "100BT/HDX");
    EXPECT_EQ(TextBeside("recv packets"), "5.");
    EXPECT_EQ(TextBeside("kbytes"), "7.");
    EXPECT_EQ(WIN_FieldChoiceState(Labelled("RARP enable")), 1);
    EXPECT_EQ(WIN_FormMask(w) & 2, 0);   // no host name without DHCP

    // Saving without a change is disabled and writes nothing; bad addresses are refused and
    // change nothing.
    const FormField* save = Labelled("Save Configuration");
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(WIN_FieldChoiceState(save), 2);
    WIN_ActivateField(w, save);
    EXPECT_TRUE(far.configWrites.empty());
    for (const char* bad : {"256.1.1.1", "10.1.1", "1.2.3.4.5", "a.b.c.d"}) {
        EXPECT_EQ(Typed("IP", bad), "!!invalid IP address") << bad;
        EXPECT_EQ(TextBeside("ip address"), "10.0.0.5") << bad;
    }
    WIN_ActivateField(w, Labelled("Save Configuration"));
    EXPECT_TRUE(far.configWrites.empty());

    // A new address and DHCP on (which turns RARP off): saved with the kept word.
    EXPECT_EQ(WIN_FieldChoiceState(save), 2);
    EXPECT_EQ(Typed("IP", " 192.168.0.7 "), "");
    EXPECT_EQ(WIN_FieldChoiceState(save), 0);
    WIN_ActivateField(w, Labelled("DHCP"));
    EXPECT_EQ(WIN_FieldChoiceState(Labelled("RARP enable")), 0);
    w->checkProc(w);
    EXPECT_EQ(WIN_FormMask(w) & 2, 2);   // the host name shows
    EXPECT_EQ(TextBeside("DHCP host name"), "0123456789ABCDEF");
    EXPECT_EQ(Typed("NAME", "a-name-longer-than-sixteen"), "");
    WIN_ActivateField(w, Labelled("Save Configuration"));
    ASSERT_EQ(far.configWrites.size(), 1u);
    EXPECT_EQ(WIN_FieldChoiceState(save), 2);   // saved: nothing changed since
    const Bytes& written = far.configWrites[0];
    ASSERT_EQ(written.size(), 32u);
    EXPECT_EQ(Bytes(written.begin(), written.begin() + 12), (Bytes{192, 168, 0, 7, 0x44, 0x33, 0x22, 0x11, 0, 0, 1, 1}));
    EXPECT_EQ(std::string(written.begin() + 16, written.end()), "a-name-longer-th");
    // The address cleared is 0.0.0.0.
    EXPECT_EQ(Typed("IP", ""), "");
    EXPECT_EQ(TextBeside("ip address"), "");
}

}  // namespace
