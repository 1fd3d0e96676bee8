// FDX channels the emulator moves itself, on the scripted controller: their announcement, and
// the exchange message of each poll cycle that carries all of them, the requesting one first.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "../win/win_support.h"
#include "debug/debug_fixture.h"
#include "core/driver.h"
#include "link/message.h"
#include "views/fdx/fdx.h"
#include "views/fdx/fdx_internal.h"
#include "views/fdx/fdx_settings.h"
#include "win/msgline.h"

namespace {

struct Exchange {
    int requesting = 0, wait = 0, length = 0;
    std::vector<std::uint8_t> data;
};

class FdxEmulator : public DebugFixture {
protected:
    std::vector<int> setups;             // the operations announced
    std::vector<Exchange> exchanges;
    std::string toHost = "from the emulator";

    void SetUp() override {
        DebugFixture::SetUp();
        winsupport::FreshDisplay(true, 132, 40);
        FDX_ResetForTests();
        Up();
        emu.onMessage = [this](LinkMessage* m) {
            if (m->bytes[LM_COMMAND] != LINK_CMD_FDX_SETUP) return;
            std::uint8_t* d = m->data();
            if (m->bytes[LM_SUBCODE] != 0) {
                setups.push_back(m->bytes[LM_SUBCODE]);
                LINK_Put32(m, LM_DATA, LINK_Get32(m, LM_ADDRESS) == 0x4000 ? 5 : 6);
                return;
            }
            Exchange e{m->bytes[LM_PARAM1], static_cast<int>(LINK_Get32(m, LM_ADDRESS) & 0xFFFF), 0, {}};
            // Each channel's part: number, state, then blocks up to a 0 (InChannel) or the room
            // the host offers (OutChannel); a number 0 ends the list.
            int at = 0;
            std::vector<int> order;
            while (d[at]) {
                const int ch = d[at];
                order.push_back(ch);
                at += 2;
                if (ch == 5) {
                    at += 4;
                } else {
                    for (int n; (n = d[at] | (d[at + 1] << 8)) != 0; at += 2 + n) {}
                    at += 2;
                }
            }
            e.length = at + 1;
            e.data.assign(d, d + at + 1);
            exchanges.push_back(e);
            // The reply, per channel in the same order: the OutChannel gets a message.
            int out = 0;
            for (int ch : order) {
                if (ch == 5 && !toHost.empty()) {
                    d[out++] = 0x11;   // totals and activity
                    for (std::uint32_t v : {std::uint32_t(toHost.size()), 1u})
                        for (int i = 0; i < 4; ++i) d[out++] = static_cast<std::uint8_t>(v >> (8 * i));
                    d[out++] = static_cast<std::uint8_t>(toHost.size());
                    d[out++] = 0;
                    std::memcpy(d + out, toHost.data(), toHost.size());
                    out += static_cast<int>(toHost.size());
                    d[out++] = 0;
                    d[out++] = 0;
                    toHost.clear();
                } else if (ch == 5) {
                    d[out++] = 0;
                    d[out++] = 0;
                    d[out++] = 0;
                } else {
                    d[out++] = 0;
                }
            }
        };
    }
    void TearDown() override {
        FDX_ResetForTests();
        winsupport::FreshDisplay();
        DebugFixture::TearDown();
    }
};

TEST_F(FdxEmulator, ChannelsAreAnnouncedAndExchangedOncePerCycle) {
    ASSERT_EQ(DebugCommand("FDX.OutChannel D:0x4000++0xFF"), "");
    ASSERT_EQ(DebugCommand("FDX.InChannel D:0x5000++0xFF"), "");
    EXPECT_EQ(setups, (std::vector<int>{1, 3, 1, 3}));
    FdxChannel* out = FDX_FindChannel(0x4000);
    FdxChannel* in = FDX_FindChannel(0x5000);
    ASSERT_TRUE(out && in);
    EXPECT_EQ(out->mode, 1);
    EXPECT_EQ(out->emulatorChannel, 5);
    EXPECT_EQ(in->emulatorChannel, 6);
    // The OutChannel's message came with the first exchange.
    std::uint8_t b[64];
    EXPECT_EQ(FDX_RemoteRead(0x4000, b, 64, 1), 17);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(b), 17), "from the emulator");
    EXPECT_EQ(out->targetTotalMessages, 1u);
    // A remote write polls the InChannel first: its blocks lead the request.
    exchanges.clear();
    const std::string msg = "to the target";
    ASSERT_EQ(FDX_RemoteWrite(0x5000, reinterpret_cast<const std::uint8_t*>(msg.data()), static_cast<int>(msg.size()), 1), 13);
    FDX_Poll(in, 0);
    ASSERT_EQ(exchanges.size(), 1u);
    const Exchange& e = exchanges[0];
    EXPECT_EQ(e.requesting, 6);
    ASSERT_GE(e.data.size(), 4u + msg.size());
    EXPECT_EQ(e.data[0], 6);
    EXPECT_EQ(e.data[1], 1);
    EXPECT_EQ(e.data[2] | (e.data[3] << 8), 13);
    EXPECT_EQ(std::string(e.data.begin() + 4, e.data.begin() + 4 + 13), msg);
    EXPECT_EQ(e.data[4 + 13 + 2], 5);   // then the OutChannel
    EXPECT_EQ(in->queuedMessages, 0);
    WIN_DestroyWindow(out->window);
    EXPECT_EQ(setups.back(), 2);
}

TEST_F(FdxEmulator, AnExchangeCarriesLessThan12288Bytes) {
    ASSERT_EQ(DebugCommand("FDX.InChannel D:0x5000++0xFF"), "");
    FdxChannel* in = FDX_FindChannel(0x5000);
    ASSERT_TRUE(in);
    const std::vector<std::uint8_t> big(4000, 0x5A);
    // Queued while the channel is off, so that no exchange takes them yet.
    ASSERT_EQ(DebugCommand("FDX.DISable D:0x5000"), "");
    for (int i = 0; i < 5; ++i) ASSERT_EQ(FDX_RemoteWrite(0x5000, big.data(), 4000, 1), 4000);
    ASSERT_EQ(DebugCommand("FDX.ENable D:0x5000"), "");
    exchanges.clear();
    FDX_Poll(in, 0);
    ASSERT_EQ(exchanges.size(), 1u);
    EXPECT_LT(exchanges[0].length, 12288);
    EXPECT_EQ(in->queuedMessages, 2);
    // Not all of the requester's data went in: the exchange names no requester.
    EXPECT_EQ(exchanges[0].requesting, 0);
}

// Mode 2: the OutChannel's stream from the debug communication channel, codes fetched four bytes
// at a time and a body in one request for its rest; a code the framing does not know stops it.
TEST_F(FdxEmulator, DebugChannelStreamsAreReassembledIntoMessages) {
    std::vector<std::uint8_t> stream = {3, 'a', 'b', 'c', 0xFE, 0x2C, 0x01};
    for (int i = 0; i < 300; ++i) stream.push_back(static_cast<std::uint8_t>(i));
    stream.insert(stream.end(), {0xFD, 0});
    std::vector<std::uint32_t> asked;
    emu.onMessage = [&](LinkMessage* m) {
        if (m->bytes[LM_COMMAND] != LINK_CMD_CHANNEL) return;
        const std::uint32_t want = LINK_Get32(m, LM_ACCESS);
        asked.push_back(want);
        const std::uint32_t n = std::min<std::uint32_t>(want, static_cast<std::uint32_t>(stream.size()));
        std::uint8_t* d = m->data();
        HOST_PutU32(d, 0);
        HOST_PutU32(d + 4, n);
        std::memcpy(d + 8, stream.data(), n);
        stream.erase(stream.begin(), stream.begin() + n);
    };
    FdxChannel* c = FDX_AddChannel(FDX_OUT, AddressValue{0, 0}, 0);
    ASSERT_NE(c, nullptr);
    c->protocol = 0x444E;
    c->mode = 2;
    FDX_Poll(c, 0);
    EXPECT_EQ(asked, (std::vector<std::uint32_t>{4, 4, 299, 4}));
    std::uint8_t got[400];
    ASSERT_EQ(FDX_QueueTake(*c, got, sizeof got), 3);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(got), 3), "abc");
    ASSERT_EQ(FDX_QueueTake(*c, got, sizeof got), 300);
    EXPECT_EQ(got[299], 299 & 0xFF);
    EXPECT_EQ(c->targetTotalMessages, 2u);
    EXPECT_EQ(c->state, 1);
    stream = {252, 1, 2, 3};
    WIN_ResetMessageLine();
    FDX_Poll(c, 0);
    EXPECT_EQ(c->state, 0);
    EXPECT_EQ(WIN_MessageHelpKey(), "#emu_fdxbuferr");
    FDX_RemoveChannel(*c);
}

}  // namespace
