// The RCL instance of the NETASSIST driver with a client on 127.0.0.1: connect and
// synchronisation, the client's requests joining the display's reply, the answers and
// notifications going back, and what the instance does with datagrams it must not trust.
#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <poll.h>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "core/driver.h"
#include "core/services.h"
#include "core/timing.h"
#include "fuzz_support.h"
#include "link/drivers/assist_peer.h"
#include "link/drivers/netassist.h"
#include "link/farend/rcl_client.h"
#include "link/assist_fixture.h"
#include "link/transport/sockets.h"
#include "link/transport/udp.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

class RclInstance : public AssistFixture {
protected:
    std::uint16_t port = 0;
    RclClient client;

    void SetUp() override {
        AssistFixture::SetUp();
        Driver(DRV_CONFIG, "PORT=0");
        EXPECT_EQ(Driver(DRV_INIT), 0);
        LINK_AssistSetModeNotify(0);
        port = LINK_AssistPort(0);
    }
    // Host requests as the router hands them to the pumps: {u16 length, slot, code, payload}.
    static Bytes HostRequest(std::uint8_t code, const Bytes& payload = {}) {
        Bytes r{0, 0, 0, code};
        r.insert(r.end(), payload.begin(), payload.end());
        HOST_PutU16(r.data(), static_cast<std::uint32_t>(r.size() - 2));
        return r;
    }
    int instance = 0;
    void Route(const Bytes& r, int waitUs = 0) {
        LINK_AssistSend(instance, r.data());
        LINK_AssistReceive(instance, reply, waitUs);
    }
    // Routed requests take the waiting connect while the client synchronises.
    void Connect(RclClient& c) {
        bool done = false, ok = false;
        std::thread t([&] { ok = c.Connect(port), done = true; });
        const Bytes poll = HostRequest(32);
        for (int i = 0; i < 2000 && !done; ++i) {
            LINK_AssistSend(instance, poll.data());
            usleep(1000);
        }
        t.join();
        ASSERT_TRUE(ok);
    }
    // The display list's reply as the Host driver leaves it: its 4 answer bytes.
    void DisplayReply(const Bytes& answer = {0xFF, 0xFF, 0xFF, 0xFF}) {
        HOST_PutU16(reply, 4);
        std::memcpy(reply + 2, answer.data(), 4);
    }
    Bytes ReplyBytes() const { return Bytes(reply + 2, reply + 2 + HOST_GetU16(reply)); }
};

TEST_F(RclInstance, AClientsRequestJoinsTheDisplayReplyAndItsAnswerGoesBack) {
    Connect(client);
    // A stranger's fragment with the right number is not heard.
    LoopbackSocket stranger;
    stranger.SendTo(port, {0x11, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 6, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x02, 0x74, 0x52, 9});
    client.SendEvents(RclClient::Event(0x10, 7));
    usleep(20000);
    DisplayReply();
    Route(HostRequest(33, {1, 2, 3}));
    EXPECT_EQ(ReplyBytes(), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x02, 0x74, 0x10, 7}));

    // The answer (Host request 34) reaches the client; with a wait the reply takes its next
    // request.
    Bytes answerRequest = HostRequest(34, {0x00, 0x07, 2});
    std::thread next([&] {
        const RclClient::Answer a = client.Read();
        EXPECT_EQ(a.status, 0x0700);
        EXPECT_EQ(a.data, Bytes{2});
        client.SendEvents(RclClient::Event(0x22, 8));
    });
    DisplayReply();
    Route(answerRequest, 500000);
    next.join();
    EXPECT_EQ(ReplyBytes(), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x02, 0x74, 0x22, 8}));

    // A numbered answer for this client arrives as a plain one; the notification too.
    Route(HostRequest(37, {0, 0x00, 0x09, 5, 6}));
    const RclClient::Answer numbered = client.Read();
    EXPECT_EQ(numbered.status, 0x0900);
    EXPECT_EQ(numbered.data, (Bytes{5, 6}));
    LINK_AssistSendNotify(0);
    client.TakeType(0xEE);
    EXPECT_EQ(client.notifications, 1);
}

TEST_F(RclInstance, AReconnectRestartsTheSendNumbersAndAnswersTheConnect) {
    Connect(client);
    Route(HostRequest(34, {0x00, 0x01}));
    Route(HostRequest(34, {0x00, 0x02}));
    Bytes first = client.TakeType(1), second = client.TakeType(1);
    ASSERT_EQ(second.size(), first.size());
    EXPECT_EQ(second[2], first[2] + 1);
    // A connect without the product name is no reconnect: the send numbers go on.
    Bytes nameless = RclClient::Control(3, 1, client.socket.port, client.socket.port);
    std::fill(nameless.begin() + 8, nameless.end(), 0);
    client.socket.SendTo(port, nameless);
    usleep(20000);
    DisplayReply();
    Route(HostRequest(33));
    Route(HostRequest(34, {0x00, 0x03}));
    EXPECT_EQ(client.TakeType(1)[2], first[2] + 2);
    // The client connects again from its port: the instance answers 0x13.
    client.socket.SendTo(port, RclClient::Control(3, 1, client.socket.port, client.socket.port));
    usleep(20000);
    DisplayReply();
    Route(HostRequest(33));
    EXPECT_EQ(ReplyBytes(), (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_FALSE(client.TakeType(0x13).empty());
    Route(HostRequest(34, {0x00, 0x04}));
    const Bytes third = client.TakeType(1);
    ASSERT_GE(third.size(), 4u);
    EXPECT_EQ(third[2] | third[3] << 8, 1);
}

TEST_F(RclInstance, TheDisplayStatusOfTheClientMergesIntoTheDisplays) {
    Connect(client);
    struct Row {
        Bytes display, status, merged;
        bool events;
    } rows[] = {
        {{0xFF, 0xFF, 0xFF, 0xFF}, {0xFF, 1, 2, 3}, {0xFF, 0xFF, 0xFF, 0xFF}, true},   // nothing of the client's
        {{1, 5, 5, 5}, {9, 9, 0, 0}, {1, 5, 5, 5}, true},                              // a new size stands
        {{9, 9, 0, 0}, {1, 80, 25, 0}, {2, 9, 0, 0}, false},                           // the client's new size
        {{0xFF, 0xFF, 0xFF, 0xFF}, {20, 10, 4, 2}, {20, 10, 4, 2}, true},              // only the client's damage
        {{20, 10, 4, 2}, {30, 5, 6, 1}, {30, 10, 4, 1}, true},                         // the union of both
    };
    for (const Row& r : rows) {
        Bytes m(16, 0);
        RclClient::Put16(&m[10], 4 + 4);
        std::memcpy(&m[12], r.status.data(), 4);
        const Bytes e = RclClient::Event(0x52, 1);
        m.insert(m.end(), e.begin(), e.end());
        client.SendMessage(m);
        usleep(10000);
        DisplayReply(r.display);
        Route(HostRequest(33));
        Bytes expected = r.merged;
        if (r.events) expected.insert(expected.end(), e.begin(), e.end());
        EXPECT_EQ(ReplyBytes(), expected);
    }
}

TEST_F(RclInstance, LengthsPastTheMessageOrTheReplyAreCut) {
    Connect(client);
    // The message claims more events than it holds: only those that came are taken.
    Bytes m(16, 0);
    RclClient::Put16(&m[10], 4000);
    std::memset(&m[12], 0xFF, 4);
    const Bytes e = RclClient::Event(0x50, 3);
    m.insert(m.end(), e.begin(), e.end());
    client.SendMessage(m);
    usleep(10000);
    DisplayReply();
    Route(HostRequest(33));
    EXPECT_EQ(ReplyBytes(), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x02, 0x74, 0x50, 3}));
    // A reply that cannot take the events any more keeps the display's answer and the
    // queue-overflow event.
    client.SendEvents(e);
    usleep(10000);
    DisplayReply();
    HOST_PutU16(reply, 8702);
    Route(HostRequest(33));
    EXPECT_EQ(ReplyBytes(), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x20}));
}

TEST_F(RclInstance, TheTraceShowsTheConnectAndEveryDatagram) {
    const std::string file = ::testing::TempDir() + "assist_diag_" + std::to_string(getpid()) + ".txt";
    EXPECT_EQ(Driver(DRV_CONFIG, "DIAG=" + file), 0);
    Connect(client);
    Route(HostRequest(34, {0x00, 0x05}));
    EXPECT_EQ(client.Read().status, 0x0500);
    EXPECT_EQ(Driver(DRV_SHUTDOWN), 0);   // closes the trace
    std::ifstream in(file);
    const std::string trace((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(file.c_str());
    const std::string peer = "127.0.0.1:" + std::to_string(client.socket.port);
    for (const std::string& line : {"receive port: " + std::to_string(client.socket.port) + ", transmit port: " +
                                        std::to_string(client.socket.port) + "\n",
                                    "connect response send to: " + peer + " len: 16 msg: 13 00 01 00",
                                    "receive maxlen: 1024, from: " + peer + " len: 16 msg: 02 00 01 00",
                                    "transmit sync to: " + peer + " len: 16 msg: 12 00 01 00",
                                    "transmit to: " + peer + " len: 18 msg: 01 00 01 00 10 0e 00 00 00 00 00 00 04 00 00 22 00 05 o.k.\n"})
        EXPECT_NE(trace.find(line), std::string::npos) << line << "\n" << trace;
    // A file that cannot be opened is refused.
    EXPECT_EQ(Driver(DRV_CONFIG, "DIAG=/no/such/dir/diag.txt"), 32);
}

// The driver requests a transport above NETASSIST uses: send, receive and synchronise.
TEST_F(RclInstance, TheDriverRequestsSendReceiveAndSynchronise) {
    Connect(client);
    auto request = [&](std::uint8_t code, const Bytes& payload) {
        HOST_PutU16(this->request, static_cast<std::uint32_t>(payload.size() + 1));
        this->request[2] = code;
        if (!payload.empty()) std::memcpy(this->request + 3, payload.data(), payload.size());
        LINK_AssistDriver(this->request, reply, &word);
        return HOST_GetU16(reply);
    };
    EXPECT_EQ(request(ASSIST_SEND, {1, 2, 3}), 3);
    const Bytes fragment = client.TakeType(1);
    ASSERT_EQ(fragment.size(), 7u);
    EXPECT_EQ(Bytes(fragment.begin() + 4, fragment.end()), (Bytes{1, 2, 3}));
    client.SendEvents({0x10, 0x74});
    ASSERT_EQ(request(ASSIST_RECEIVE, {}), 16 + 2);
    EXPECT_EQ(Bytes(reply + 2 + 16, reply + 2 + 18), (Bytes{0x10, 0x74}));
    // Silence: an empty message; a synchronisation the client answers: 1.
    EXPECT_EQ(request(ASSIST_RECEIVE, {}), 0);
    std::thread sync([&] { EXPECT_TRUE(client.Synchronise()); });
    EXPECT_EQ(request(ASSIST_WAIT_SYNC, {}), 1);
    sync.join();
    EXPECT_EQ(reply[2], 1);
}

TEST_F(RclInstance, AStrangersDatagramDoesNotHoldUpTheDisplay) {
    Connect(client);
    LoopbackSocket stranger;
    stranger.SendTo(port, {0x11, 0, 0, 0, 1, 2, 3, 4});
    usleep(10000);
    DisplayReply();
    const auto start = std::chrono::steady_clock::now();
    Route(HostRequest(33));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
    EXPECT_EQ(ReplyBytes(), (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST_F(RclInstance, WithoutAPeerNothingGoesOutAndNothingIsTaken) {
    client.SendEvents(RclClient::Event(0x10, 1));   // events without a connect
    usleep(10000);
    Route(HostRequest(34, {0x00, 0x01}));
    DisplayReply();
    Route(HostRequest(33));
    EXPECT_EQ(ReplyBytes(), (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_TRUE(client.socket.Take().empty());
}

TEST_F(RclInstance, SeveralClientsEventsAreMarkedAndTheirNumberedAnswersReachOnlyThem) {
    Connect(client);
    instance = 1;
    word = 1;
    Driver(DRV_CONFIG, "PORT=0");
    ASSERT_EQ(Driver(DRV_INIT), 0);
    LINK_AssistSetModeNotify(1);   // a second client: every client's events carry its mark
    port = LINK_AssistPort(1);
    RclClient second;
    Connect(second);
    second.SendEvents(RclClient::Event(0x10, 4));
    usleep(10000);
    DisplayReply();
    Route(HostRequest(33));
    EXPECT_EQ(ReplyBytes(), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x77, 0x01, 0x00, 0x02, 0x74, 0x10, 4}));
    // The answer numbered for client 1 goes to the second client only, as a plain answer; the
    // first instance forwards no numbered answer of another client.
    const Bytes numbered = HostRequest(37, {1, 0x00, 0x04, 2});
    LINK_AssistSend(0, numbered.data());
    LINK_AssistSend(1, numbered.data());
    const RclClient::Answer a = second.Read();
    EXPECT_EQ(a.code, 34);
    EXPECT_EQ(a.status, 0x0400);
    EXPECT_EQ(a.data, Bytes{2});
    EXPECT_TRUE(client.socket.Take().empty());
}

// The ASSIST instance: a second display that gets the display requests and whose input joins
// the reply.
TEST_F(RclInstance, TheAssistingDisplayGetsTheDisplayRequestsAndItsInputJoinsTheReply) {
    instance = 9;
    word = 9;
    Driver(DRV_CONFIG, "PORT=0");
    ASSERT_EQ(Driver(DRV_INIT), 0);
    LINK_AssistSetModeDirect(9);
    port = LINK_AssistPort(9);
    Connect(client);
    // A display list goes to it; its answer's damage merges and its events follow.
    std::thread display([&] {
        const RclClient::Answer list = client.Read();
        EXPECT_EQ(list.code, 33);
        EXPECT_EQ(list.status, 0x0807);   // the list's bytes behind the code
        EXPECT_EQ(list.data, (Bytes{9, 9}));
        client.SendEvents(RclClient::Event(0x52, 2));
    });
    DisplayReply();
    Route(HostRequest(33, {7, 8, 9, 9}));
    display.join();
    EXPECT_EQ(ReplyBytes(), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x02, 0x74, 0x52, 2}));
    // A screen request: its status bytes and events behind the reply's own.
    std::thread screen([&] {
        EXPECT_EQ(client.Read().code, 35);
        client.SendEvents(RclClient::Event(0x50, 3));
    });
    HOST_PutU16(reply, 0);
    Route(HostRequest(35, {1, 0, 5}));
    screen.join();
    EXPECT_EQ(ReplyBytes(), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x02, 0x74, 0x50, 3}));
}

// The peer's datagrams through the receive of one message, on a socket pair of this process:
// whatever comes, the message stays within its bounds and the receive returns.
TEST(AssistPeerFuzz, DatagramsOfThePeerNeverReadPastTheirBytes) {
    LoopbackSocket own, peer;
    const std::vector<std::string> seeds = {
        std::string("\x11\x00\x00\x00\x00\x00\x00\x00\x00\x00\x08\x00\xFF\xFF\xFF\xFF\x02\x74\x10\x01", 20),
        std::string("\x11\x01\x00\x00" "abcdefgh", 12),
        std::string("\x03\x01\x01\x00\x00\x00\x00\x00QUARNEX\0", 16),
        std::string("\x04\x00\x00\x00\x00\x00\x00\x00QUARNEX\0", 16),
        std::string("\x06\x00\x00\x00\x00\x00\x00\x00QUARNEX\0", 16),
    };
    fuzz::Mutator mutator(134, seeds);
    fuzz::Run(mutator, seeds, {400, std::chrono::seconds(5)}, [&](const std::string& input) {
        AssistPeer p;
        p.fd = own.fd;
        p.connected = true;
        p.peer = LINK_SocketAddress(INADDR_LOOPBACK, peer.port);
        p.transmitPort = peer.port;
        p.expectSeq = 0;
        peer.SendTo(own.port, Bytes(input.begin(), input.end()));
        // A datagram of another type ends any message at once.
        peer.SendTo(own.port, {0x55, 0, 0, 0, 0});
        const Bytes message = LINK_AssistReceiveData(p);
        EXPECT_LE(message.size(), static_cast<std::size_t>(UDP_MAX_MESSAGE));
        while (LINK_AssistDataWaiting(p, 0)) {
            std::uint8_t d[2048];
            recv(own.fd, d, sizeof d, 0);
        }
        p.fd = -1;
    });
}

// The REMOTE instance: its peer connects when it will, and its messages go through the driver of
// the REMOTE slot.
class RemoteInstance : public AssistFixture {
protected:
    static inline int waits = 0;
    static inline std::function<void()> onFirstWait;
    HostFrontServices saved = HOST_Front();
    std::uint16_t port = 0;
    RclClient peer;

    void SetUp() override {
        AssistFixture::SetUp();
        word = 8;
        Driver(DRV_CONFIG, "PORT=0");
        EXPECT_EQ(Driver(DRV_INIT), 0);
        port = LINK_AssistPort(8);
        waits = 0;
        // The front end's wait: it ends when a watched socket has a datagram, or after ms.
        HOST_Front().waitMessageTimed = [](int, std::uint32_t ms) {
            if (++waits == 1 && onFirstWait) onFirstWait();
            std::vector<pollfd> fds;
            for (const int fd : HOST_WatchedSockets()) fds.push_back({fd, POLLIN, 0});
            return poll(fds.data(), fds.size(), static_cast<int>(ms));
        };
    }
    void TearDown() override {
        HOST_Front() = saved;
        onFirstWait = nullptr;
        HOST_SetBreakPending(false);
        HOST_SetRemoteSlot(0);
        HOST_SetSlot(kRemoteSlot, nullptr);
        AssistFixture::TearDown();
    }
    int WaitSync() {
        HOST_PutU16(request, 1);
        request[2] = ASSIST_WAIT_SYNC;
        LINK_AssistDriver(request, reply, &word);
        EXPECT_EQ(HOST_GetU16(reply), 1);
        return reply[2];
    }
    static constexpr int kRemoteSlot = 9;
    static inline int remoteCalls = 0;
    static void RemoteSlotDriver(std::uint8_t* rq, std::uint8_t* rp, std::uint32_t* w) {
        ++remoteCalls;
        LINK_AssistDriver(rq, rp, w);
    }
};

TEST_F(RemoteInstance, SynchronisingWaitsForThePeersConnectAndItsMessagesGoThroughTheRemoteSlot) {
    // The peer connects only once the instance waits for it.
    std::thread connect;
    bool connected = false;
    onFirstWait = [&] { connect = std::thread([&] { connected = peer.Connect(port); }); };
    EXPECT_EQ(WaitSync(), 1);
    if (connect.joinable()) connect.join();
    EXPECT_TRUE(connected);
    EXPECT_GE(waits, 1);

    remoteCalls = 0;
    HOST_SetSlot(kRemoteSlot, RemoteSlotDriver, 8);
    HOST_SetRemoteSlot(kRemoteSlot);
    Bytes answer{0, 0, 0, 37, 8, 0x00, 0x09, 5, 6};   // {length, Host slot, code, client, status, data}
    HOST_PutU16(answer.data(), static_cast<std::uint32_t>(answer.size() - 2));
    LINK_AssistSend(8, answer.data());
    EXPECT_EQ(remoteCalls, 1);
    const RclClient::Answer a = peer.Read();
    EXPECT_EQ(a.status, 0x0900);
    EXPECT_EQ(a.data, (Bytes{5, 6}));
}

TEST_F(RemoteInstance, AUserBreakEndsTheWaitForThePeer) {
    onFirstWait = [] { HOST_SetBreakPending(true); };
    EXPECT_EQ(WaitSync(), 0);
    EXPECT_EQ(waits, 1);
}

}  // namespace
