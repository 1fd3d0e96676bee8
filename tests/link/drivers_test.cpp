#include <arpa/inet.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <cstring>
#include <string>
#include <vector>

#include "core/driver.h"
#include "link/drivers/comports.h"
#include "link/drivers/netlink.h"
#include "link/farend/loopback_socket.h"
#include "link/link_fixture.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A driver request in the entry's form: length, code, payload.
struct Request {
    std::uint8_t bytes[2048] = {};
    std::uint8_t reply[20000] = {};
    int Send(void (*driver)(std::uint8_t*, std::uint8_t*, std::uint32_t*), std::uint8_t code, const Bytes& payload) {
        HOST_PutU16(bytes, static_cast<std::uint32_t>(payload.size() + 1));
        bytes[2] = code;
        if (!payload.empty()) std::memcpy(bytes + 3, payload.data(), payload.size());
        bytes[3 + payload.size()] = 0;
        HOST_PutU16(reply, 0xFFFF);
        std::uint32_t word = 0;
        driver(bytes, reply, &word);
        return HOST_GetU16(reply);
    }
    Bytes Reply() const { return Bytes(reply + 2, reply + 2 + HOST_GetU16(reply)); }
};
Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The node a transfer goes to.
using Node = LoopbackSocket;

using Netlink = LinkFixture;

TEST_F(Netlink, QueryConfigurationAndResolve) {
    Request r;
    ASSERT_EQ(r.Send(LINK_NetlinkDriver, DRV_QUERY, {}), NETLINK_QUERY_SIZE);
    EXPECT_EQ(r.reply[2], '5');
    EXPECT_EQ(std::string(reinterpret_cast<char*>(r.reply + 5)), "NETLINK");
    EXPECT_EQ(r.Send(LINK_NetlinkDriver, DRV_CONFIG, Text("PORT=123")), 0);
    EXPECT_EQ(r.Send(LINK_NetlinkDriver, DRV_CONFIG, Text("PACKLEN=512")), 0);
    for (const char* bad : {"PORT=12a", "PORT=65536", "PORT=99999999999999999999", "PACKLEN=", "NODE=x"}) {
        EXPECT_EQ(r.Send(LINK_NetlinkDriver, DRV_CONFIG, Text(bad)), 32) << bad;
        EXPECT_EQ(HOST_ReplyText(r.reply), "syntax error");
    }
    ASSERT_EQ(r.Send(LINK_NetlinkDriver, NETLINK_OPEN, {}), 0);
    ASSERT_EQ(r.Send(LINK_NetlinkDriver, NETLINK_RESOLVE, Text("127.0.0.1")), 6);
    EXPECT_EQ(Bytes(r.reply + 2, r.reply + 6), (Bytes{127, 0, 0, 1}));
    EXPECT_NE(HOST_GetU16(r.reply + 6), 0);
    EXPECT_EQ(r.Send(LINK_NetlinkDriver, NETLINK_RESOLVE, Text("no-such-node.invalid")), 0);
    EXPECT_EQ(r.Send(LINK_NetlinkDriver, 77, {}), 0xFFFF);   // no reply written
}

TEST_F(Netlink, ATransferAndItsOneAnswer) {
    Node node;
    Request r;
    r.Send(LINK_NetlinkDriver, DRV_CONFIG, Text("PORT=" + std::to_string(node.port)));
    ASSERT_EQ(r.Send(LINK_NetlinkDriver, NETLINK_OPEN, {}), 0);
    const int localPort = (r.Send(LINK_NetlinkDriver, NETLINK_RESOLVE, Text("127.0.0.1")), HOST_GetU16(r.reply + 6));
    sockaddr_in driver{};
    driver.sin_family = AF_INET;
    driver.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    driver.sin_port = htons(static_cast<std::uint16_t>(localPort));
    // A stale datagram waits already: it is never the answer.
    const std::uint8_t stale[] = {0xEE, 0xEE};
    sendto(node.fd, stale, 2, 0, reinterpret_cast<sockaddr*>(&driver), sizeof driver);
    // Another port of the node's host speaks first: it is not the far end.
    Node otherPort;
    std::thread answer([&] {
        const Bytes first = node.Take();
        const Bytes second = node.Take();
        EXPECT_EQ(first, (Bytes{0, 4, 0xA1, 0xA2}));
        EXPECT_EQ(second, (Bytes{0, 3, 0xB1}));
        const std::uint8_t wrong[] = {9, 9, 9, 9};
        sendto(otherPort.fd, wrong, 4, 0, reinterpret_cast<sockaddr*>(&driver), sizeof driver);
        const std::uint8_t a[] = {1, 2, 3};
        sendto(node.fd, a, 3, 0, reinterpret_cast<sockaddr*>(&driver), sizeof driver);
    });
    usleep(20000);
    EXPECT_EQ(r.Send(LINK_NetlinkDriver, NETLINK_TRANSFER, {127, 0, 0, 1, 0, 4, 0xA1, 0xA2, 0, 3, 0xB1, 0, 0}), 3);
    answer.join();
    EXPECT_EQ(r.Reply(), (Bytes{1, 2, 3}));

    // A list that starts with its end sends nothing and waits for an answer in vain.
    LINK_NetlinkSetAnswerWait(100);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(r.Send(LINK_NetlinkDriver, NETLINK_TRANSFER, {127, 0, 0, 1, 0, 0}), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(90));
    EXPECT_TRUE(node.Take().empty());
}

// Host request 17 as the Host driver hands it on.
void HostRequest17(std::uint8_t* request, std::uint8_t* reply, std::uint32_t*) { LINK_ComPortIo(request, reply); }

class ComPorts : public LinkFixture {
protected:
    std::vector<std::pair<int, int>> ptys;   // master, slave
    std::vector<std::string> names;
    void TearDown() override {
        LINK_ResetComPortsForTests();
        for (auto [m, s] : ptys) {
            close(m);
            close(s);
        }
        LinkFixture::TearDown();
    }
    std::string NewPty() {
        int m = -1, s = -1;
        char name[64];
        EXPECT_EQ(openpty(&m, &s, name, nullptr, nullptr), 0);
        ptys.emplace_back(m, s);
        return name;
    }
    int Open(Request& r, const std::string& name, std::uint8_t stop = 1, std::uint8_t handshake = 0) {
        Bytes p{COMPORT_OPEN, 0, 0x00, 0xC2, 0x01, 0x00, 8, stop, 0, handshake};   // 115200 baud
        p.insert(p.end(), name.begin(), name.end());
        p.push_back(0);
        return r.Send(HostRequest17, 17, p);
    }
};

TEST_F(ComPorts, OpenWriteReadClose) {
    Request r;
    const std::string name = NewPty();
    ASSERT_EQ(Open(r, name, 2, 1 | 4), 2);
    const int index = r.reply[2];
    EXPECT_EQ(index, 1);
    termios t{};
    ASSERT_EQ(tcgetattr(ptys[0].second, &t), 0);
    EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B115200));
    EXPECT_TRUE(t.c_cflag & CSTOPB);
    EXPECT_TRUE(t.c_iflag & IXON);

    // Nothing to write and 100 to read: at once, with what is there (none yet).
    Bytes transfer{COMPORT_TRANSFER, static_cast<std::uint8_t>(index), 0, 0, 0, 0, 0, 0, 100, 0};
    EXPECT_EQ(r.Send(HostRequest17, 17, transfer), 4);
    EXPECT_EQ(HOST_GetU16(r.reply + 4), 0x1000);
    (void)!write(ptys[0].first, "abc", 3);
    usleep(20000);
    EXPECT_EQ(r.Send(HostRequest17, 17, transfer), 7);
    EXPECT_EQ(Bytes(r.reply + 6, r.reply + 9), (Bytes{'a', 'b', 'c'}));

    Bytes out{COMPORT_TRANSFER, static_cast<std::uint8_t>(index), 0, 0, 0, 0, 2, 0, 0, 0, 'x', 'y'};
    EXPECT_EQ(r.Send(HostRequest17, 17, out), 4);
    char got[8] = {};
    usleep(20000);
    EXPECT_EQ(read(ptys[0].first, got, sizeof got), 2);
    EXPECT_EQ(std::string(got, 2), "xy");

    EXPECT_EQ(r.Send(HostRequest17, 17, {COMPORT_CLOSE, static_cast<std::uint8_t>(index)}), 2);
    EXPECT_EQ(r.Send(HostRequest17, 17, transfer), 0);   // closed: no reply
}

TEST_F(ComPorts, NineAtMost) {
    Request r;
    for (int i = 1; i <= COMPORT_COUNT; ++i) {
        ASSERT_EQ(Open(r, NewPty()), 2);
        EXPECT_EQ(r.reply[2], i);
    }
    EXPECT_EQ(Open(r, NewPty()), 0);
    EXPECT_EQ(Open(r, "/dev/zq7-no-such-port"), 0);
}

}  // namespace
