#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/driver.h"
#include "fuzz_support.h"
#include "core/timing.h"
#include "link/drivers/netassist.h"
#include "link/farend/loopback_socket.h"
#include "link/assist_fixture.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Another program instance.
using Peer = LoopbackSocket;

class InterCom : public AssistFixture {
protected:
    void SetUp() override {
        AssistFixture::SetUp();
        word = ASSIST_IC;
    }
    std::uint16_t Open() {
        EXPECT_EQ(Driver(DRV_CONFIG, "PORT=0"), 0);
        EXPECT_EQ(Driver(DRV_INIT), 0);
        return LINK_AssistPort(ASSIST_IC);
    }
};

TEST_F(InterCom, TheSocketIsWatchedOnceAndLeavesTheWatchWhenClosed) {
    Open();
    ASSERT_EQ(HOST_WatchedSockets().size(), 1u);
    LINK_WatchSockets();
    EXPECT_EQ(HOST_WatchedSockets().size(), 1u);
    EXPECT_EQ(Driver(DRV_SHUTDOWN), 0);
    EXPECT_TRUE(HOST_WatchedSockets().empty());
}

TEST_F(InterCom, QueryAndConfiguration) {
    ASSERT_EQ(Driver(DRV_QUERY), ASSIST_QUERY_SIZE);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(reply + 2)), "3$@Sockets-IC");
    EXPECT_EQ(Bytes(reply + 2 + 64, reply + 2 + 68), (Bytes{0x00, 0x11, 0x00, 0x64}));
    word = 0;
    Driver(DRV_QUERY);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(reply + 2)), "2$@Sockets-RCL");
    word = ASSIST_IC;
    EXPECT_EQ(Driver(DRV_CONFIG, "PORT=12x"), 32);
    EXPECT_EQ(Driver(DRV_CONFIG, "NODE=x"), 32);
    EXPECT_EQ(HOST_ReplyText(reply), "syntax error");
    EXPECT_NE(Open(), 0);
    ASSERT_EQ(Driver(ASSIST_RESOLVE, "127.0.0.1"), 4);
    EXPECT_EQ(Bytes(reply + 2, reply + 6), (Bytes{127, 0, 0, 1}));
}

TEST_F(InterCom, ADatagramBecomesAnInputEvent) {
    const std::uint16_t port = Open();
    Peer peer;
    peer.SendTo(port, {0x11, 0, 0, 0, 9});                                    // no InterCom datagram
    peer.SendTo(port, {INTERCOM_DATAGRAM, 0x25, 0x39, 0x30, 1, 2, 3, 4, 5});  // instance 2, sub-port 5, port 12345
    usleep(20000);
    // The reply of a request that is no Host poll keeps its shape.
    const std::uint8_t screenRequest[4] = {2, 0, 4, 5};
    LINK_AssistSend(ASSIST_IC, screenRequest);
    HOST_PutU16(reply, 0);
    LINK_AssistReceive(ASSIST_IC, reply, 0);
    EXPECT_EQ(HOST_GetU16(reply), 0);
    const std::uint8_t poll[4] = {2, 0, 0, 32};
    LINK_AssistSend(ASSIST_IC, poll);
    LINK_AssistReceive(ASSIST_IC, reply, 0);
    ASSERT_EQ(HOST_GetU16(reply), 16);
    const Bytes expected{0x0D, 0x7E, 127, 0, 0, 1, 0x05, 0x02, 0x39, 0x30, 1, 2, 3, 4, 5, 0};
    EXPECT_EQ(Bytes(reply + 2, reply + 18), expected);
    // A GUI display's screen request is answered with event words alone: the InterCom event
    // comes from the reply's start, or behind the display's own events; a wait for input waits
    // for the first datagram.
    const std::uint8_t screen[4] = {2, 0, 0, 35};
    const Bytes event{0x09, 0x7E, 127, 0, 0, 1, 0x05, 0x02, 0x39, 0x30, 7, 0};
    for (const Bytes& own : {Bytes{}, Bytes{0x0C, 0x62, 0x02, 0x03}}) {
        peer.SendTo(port, {INTERCOM_DATAGRAM, 0x25, 0x39, 0x30, 7});
        LINK_AssistSend(ASSIST_IC, screen);
        HOST_PutU16(reply, static_cast<std::uint32_t>(own.size()));
        std::copy(own.begin(), own.end(), reply + 2);
        LINK_AssistReceive(ASSIST_IC, reply, 200000);
        Bytes expected = own;
        expected.insert(expected.end(), event.begin(), event.end());
        ASSERT_EQ(HOST_GetU16(reply), expected.size());
        EXPECT_EQ(Bytes(reply + 2, reply + 2 + expected.size()), expected);
    }
    // Other instances than the IC one take no datagrams.
    HOST_PutU16(reply, 0);
    LINK_AssistReceive(0, reply, 0);
    EXPECT_EQ(HOST_GetU16(reply), 0);
}

TEST_F(InterCom, NamesAndSending) {
    std::uint8_t target[8];
    ASSERT_TRUE(LINK_InterComResolve("127.0.0.1:1234.101", target));
    EXPECT_EQ(Bytes(target, target + 4), (Bytes{127, 0, 0, 1}));
    EXPECT_EQ(HOST_GetU16(target + 4), 5);
    EXPECT_EQ(HOST_GetU16(target + 6), 1234);
    ASSERT_TRUE(LINK_InterComResolve("127.0.0.1:99", target));
    EXPECT_EQ(HOST_GetU16(target + 4), 0);
    for (const char* bad : {"127.0.0.1", "127.0.0.1:", "127.0.0.1:12x", "no-such-node.invalid:5"}) {
        EXPECT_FALSE(LINK_InterComResolve(bad, target)) << bad;
    }
    EXPECT_FALSE(LINK_InterComResolve("nocolon", target));
    EXPECT_EQ(Bytes(target, target + 4), (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));

    Open();
    Peer peer;
    ASSERT_TRUE(LINK_InterComResolve(("127.0.0.1:" + std::to_string(peer.port) + ".11").c_str(), target));
    const std::uint8_t packet[] = {0, 'h', 'i'};
    LINK_InterComSend(packet, 3, target);
    // Instance 0 to sub-port 3, the configured port (0 here), the packet.
    EXPECT_EQ(peer.Take(), (Bytes{INTERCOM_DATAGRAM, 0x03, 0, 0, 0, 'h', 'i'}));
}

// Whatever another instance sends, a poll's reply holds whole InterCom events only: an InterCom
// datagram becomes exactly one, padded to even length, anything else none.
TEST_F(InterCom, FuzzedDatagramsBecomeWholeEventsOrNone) {
    const std::uint16_t port = Open();
    Peer peer;
    const std::vector<std::string> seeds = {
        std::string("\x44\x25\x39\x30\x01\x02\x03\x04\x05", 9),
        std::string("\x44\x00\x00\x00", 4),
        std::string("\x44\xFF\xFF\xFF" "abcdefghijklmnopqrstuvwxyz", 30),
        std::string("\x11\x00\x00\x00\x09", 5),
    };
    fuzz::Mutator mutator(1340, seeds);
    const std::uint8_t poll[4] = {2, 0, 0, 32};
    fuzz::Run(mutator, seeds, {600, std::chrono::seconds(5)}, [&](const std::string& input) {
        if (input.empty()) return;
        peer.SendTo(port, Bytes(input.begin(), input.end()));
        HOST_PutU16(reply, 0);
        LINK_AssistSend(ASSIST_IC, poll);
        LINK_AssistReceive(ASSIST_IC, reply, 200000);
        const int length = HOST_GetU16(reply);
        const bool intercom = input.size() >= 4 && static_cast<std::uint8_t>(input[0]) == INTERCOM_DATAGRAM;
        if (!intercom) {
            EXPECT_EQ(length, 0);
            return;
        }
        const int n = static_cast<int>(input.size());
        ASSERT_EQ(length, (2 + 8 + (n - 4) + 1) & ~1);
        EXPECT_EQ(HOST_GetU16(reply + 2), INTERCOM_EVENT + n);
        EXPECT_EQ(std::memcmp(reply + 2 + 10, input.data() + 4, static_cast<std::size_t>(n - 4)), 0);
    });
}

}  // namespace
