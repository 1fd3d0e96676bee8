// The port analyzer's messages to the emulator controller, against the scripted emulator: the
// configure record and the values the controller adjusts, the state reply, and block reads of
// column-coded records with two requests in flight.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "instruments/analyzers/port/hardware.h"
#include "link/column_code.h"
#include "link/link_fixture.h"

namespace {

// Plays the controller's side of the link from fixed data, so that each test can check both the
// bytes the driver sent and the values it read back. SetUp builds 4,096 records, installs Answer
// as the emulator's message handler and sizes the driver's store to match. Answer edits each
// message in place, and the tests then call the PORT_ functions and compare their results with
// what Answer kept or wrote.
class PortHardware : public LinkFixture {
protected:
    std::vector<std::uint8_t> records;   // the controller's records, newest first
    std::vector<std::uint8_t> configure;
    std::size_t mostInFlight = 0;

    void SetUp() override {
        LinkFixture::SetUp();
        AttachController();
        records.resize(4096 * PORT_RECORD_BYTES);
        for (std::size_t i = 0; i < 4096; ++i) {
            std::uint8_t* r = records.data() + i * PORT_RECORD_BYTES;
            // The index is split over two lane bytes so that no two records are alike: record 1500
            // (0x5DC) holds 0xDC here and 0x05 three bytes on. A read from the wrong place
            // therefore shows up in the comparison.
            r[PREC_LANES] = static_cast<std::uint8_t>(i);
            r[PREC_LANES + 3] = static_cast<std::uint8_t>(i >> 8);
            std::uint64_t t = 1000000 - i * 256;
            std::memcpy(r + PREC_TIME, &t, 7);
        }
        emu.onMessage = [this](LinkMessage* m) { Answer(m); };
        PORT_AllocateStore(4096);
    }
    void TearDown() override {
        PORT_AllocateStore(0);
        LinkFixture::TearDown();
    }
    void Answer(LinkMessage* m) {
        switch (m->bytes[LM_COMMAND]) {
        case PORT_MSG_READ: {
            // The request being answered counts as well, hence the one added to those still
            // deferred.
            mostInFlight = std::max(mostInFlight, emu.deferred.size() + 1);
            const std::uint32_t first = LINK_Get32(m, LM_ADDRESS), n = LINK_Get32(m, LM_ACCESS);
            std::vector<std::uint8_t> packed;
            // Declared outside the loop because the coder's last byte carries over from one column
            // to the next; it starts at zero again for each request.
            std::uint8_t last = 0;
            // Each pass packs one byte position of all n records, stepping a whole record at a
            // time, so the reply holds columns rather than records.
            for (int c = 0; c < PORT_RECORD_BYTES; ++c)
                LINK_PackColumn(records.data() + first * PORT_RECORD_BYTES + c, n, PORT_RECORD_BYTES, &last, &packed);
            std::memcpy(m->data(), packed.data(), packed.size());
            break;
        }
        case PORT_MSG_COMMAND:
            if (m->bytes[16] == PORT_CMD_CONFIGURE) {
                // Copied before the reply values go into the same buffer; otherwise the test would
                // find 2500000 at offset 20 instead of the 2600000 sent.
                configure.assign(m->bytes, m->bytes + 216);
                LINK_Put32(m, 20, 2500000);   // the rate the hardware can do
                LINK_Put32(m, 88, 7);         // TCount
                const std::int32_t kind = 3;
                std::memcpy(m->bytes + 100, &kind, 4);
            }
            break;
        case PORT_MSG_STATE:
            LINK_Put32(m, 144, 1234);
            m->bytes[148] = 1;
            m->bytes[149] = 3;
            m->bytes[151] = 0x05;
            LINK_Put32(m, 152, 0xA5A5A5A5);
            LINK_Put32(m, 184, 77);
            LINK_Put32(m, 188, 65536);
            break;
        default: break;
        }
    }
};

TEST_F(PortHardware, ConfigureSendsTheRecordAndTakesBackTheAdjustedValues) {
    PortConfig c;
    c.rate = 2600000;
    c.size = 1000;
    c.stack = 1;
    c.tsyncDontCare = ~std::uint64_t{0x11};
    c.tsyncLevel = 0x01;
    c.tsyncEdge = 0x10;
    c.slots.fill(-1);
    c.slots[0] = 5;
    c.lineMask = ~std::uint64_t{0x8};
    c.preDelayIsShare = false;
    c.preDelayShare = 30;
    ASSERT_TRUE(PORT_Configure(&c));
    ASSERT_EQ(configure.size(), 216u);
    EXPECT_EQ(configure[16], PORT_CMD_CONFIGURE);
    EXPECT_EQ(configure[19], 1);
    // Three bytes, low byte first, are enough for the values checked: 2600000 is 0x27AC40.
    auto word = [&](int at) { return configure[at] | configure[at + 1] << 8 | configure[at + 2] << 16; };
    EXPECT_EQ(word(20), 2600000);
    EXPECT_EQ(word(24), 1000);
    EXPECT_EQ(configure[48], 0xEE);                               // don't-care: lines 0 and 4 used
    EXPECT_EQ(configure[56], 0x01);
    EXPECT_EQ(configure[92], 0x10);
    EXPECT_EQ(configure[70], 0);                                  // a pre-delay that is no percentage
    EXPECT_EQ(configure[144], 5);
    // Slots take two bytes each, so this is the low byte of slot 1, still -1 from the fill.
    EXPECT_EQ(configure[146], 0xFF);
    EXPECT_EQ(configure[208], 0xF7);
    EXPECT_EQ(c.rate, 2500000u);
    EXPECT_EQ(c.count, 7u);
    EXPECT_EQ(c.delayKind, 3);
    // A refused configure keeps what was set.
    emu.statusFor[PORT_MSG_COMMAND] = 2;
    c.rate = 1000000;
    EXPECT_FALSE(PORT_Configure(&c));
    EXPECT_EQ(c.rate, 1000000u);
}

TEST_F(PortHardware, StateReplyAndCommands) {
    PortStateReply s;
    ASSERT_TRUE(PORT_ReadState(&s));
    EXPECT_EQ(s.count, 1234u);
    EXPECT_TRUE(s.wrapped);
    EXPECT_EQ(s.state, 3);
    EXPECT_EQ(s.activity, 0x05);
    EXPECT_EQ(s.levels[0], 0xA5A5A5A5u);
    EXPECT_EQ(s.triggerIndex, 77);
    EXPECT_EQ(s.depth, 65536u);
    EXPECT_EQ(PORT_SendCommand(PORT_CMD_ARM), 1);
    EXPECT_EQ(emu.headers.back()[16], PORT_CMD_ARM);
}

TEST_F(PortHardware, BlockReadsKeepTwoRequestsInFlight) {
    const std::uint8_t* r = PORT_StoreRecord(1500);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(emu.Count(PORT_MSG_READ), 8);   // records 1,024 to 2,047, 128 a request
    EXPECT_EQ(mostInFlight, 2u);
    // The first, the requested and the last record of the block.
    for (std::uint32_t i : {1024u, 1500u, 2047u})
        EXPECT_EQ(std::memcmp(PORT_StoreRecord(i), records.data() + i * PORT_RECORD_BYTES, PORT_RECORD_BYTES), 0) << i;
    EXPECT_EQ(emu.Count(PORT_MSG_READ), 8);   // the block stays valid
    EXPECT_EQ(PORT_StoreRecord(4096), nullptr);
    // A failed request leaves its block unread.
    emu.statusFor[PORT_MSG_READ] = 2;
    // Record 100 lies outside the block already held, so it needs a new request, which now fails.
    EXPECT_EQ(PORT_StoreRecord(100), nullptr);
}

}  // namespace
