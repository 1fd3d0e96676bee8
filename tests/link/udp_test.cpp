// GCC 12 reports false bounds on the small byte vectors these tests build once its inliner has
// seen their constant sizes (in the Release and sanitizer builds).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wstringop-overread"
#endif
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/config.h"
#include "core/driver.h"
#include "core/general_version.h"
#include "fuzz_support.h"
#include "link/farend/interface_farend.h"
#include "link/farend/simulated_adapter.h"
#include "link/link_fixture.h"
#include "core/services.h"
#include "link/transport/adapter_driver.h"
#include "link/transport/interface.h"
#include "link/transport/udp.h"
#include "win/profile.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Runs the UDP transport over real sockets against a far end in the same process. SetUp prepares
// the configuration, the system directory and the firmware file but doesn't connect, so a test can
// still change the far end's flags or the configuration before its first connect.
class UdpTransport : public LinkFixture {
protected:
    FarInterface far;
    // Carries the process id in its name, so two runs at the same time don't overwrite each
    // other's firmware file.
    std::string dir;

    void SetUp() override {
        LinkFixture::SetUp();
        LINK_ResetUdpForTests();
        LINK_ResetInterfaceForTests();
        AdapterConfig& c = LINK_AdapterConfigurationForTests();
        c.ethernet = c.debugInterface = true;
        c.node = "127.0.0.1";
        c.netPort = far.Port();
        // The interface's firmware file: two sections behind the 256-byte header.
        dir = ::testing::TempDir() + "udp_sys_" + std::to_string(getpid());
        std::filesystem::create_directories(dir);
        HOST_SetSystemDir(dir.c_str());
        // The finished file has 995 bytes: 256 of header, 12 + 3 for the first section, 12 + 700
        // for the second and 12 zero bytes as the closing record.
        Bytes f(256, 0);
        for (const Bytes& section : {Bytes{1, 2, 3}, Bytes(700, 9)}) {
            std::uint8_t record[12] = {0, 0x10, 0, 0};
            // Bytes 4 and 5 of a record hold the section's length, low byte first: 700 is 0x2BC
            // and is stored as 0xBC, 0x02.
            record[4] = static_cast<std::uint8_t>(section.size());
            record[5] = static_cast<std::uint8_t>(section.size() >> 8);
            f.insert(f.end(), record, record + 12);
            f.insert(f.end(), section.begin(), section.end());
        }
        f.resize(f.size() + 12, 0);
        // The stream is a temporary that dies with this statement, so the file is flushed and
        // closed before a connect reads it.
        std::ofstream(dir + "/fcc.zq7", std::ios::binary).write(reinterpret_cast<const char*>(f.data()), static_cast<long>(f.size()));
        // A reversed answer differs from its request, so a buffer that the exchange left untouched
        // can't pass for an answer.
        far.onMessage = [](std::uint16_t, std::uint8_t, const Bytes& p) { return Bytes(p.rbegin(), p.rend()); };
    }
    void TearDown() override {
        // The transport is reset while the far end still exists, and the system directory is
        // changed before the directory it names is deleted.
        LINK_ResetUdpForTests();
        HOST_SetSystemDir("");
        std::filesystem::remove_all(dir);
        LinkFixture::TearDown();
    }
    // For tests that aren't about the boot: the far end is told that its firmware already runs.
    // The function returns void because gtest's fatal assertions compile only in functions without
    // a result.
    void Connect() {
        far.firmwareRuns = true;
        const LinkOpenResult r = LINK_UdpConnect(0, -1);
        ASSERT_EQ(r.result, 0) << r.text;
    }
    // A plain message of n bytes, answered reversed.
    void ExpectRoundTrip(int n) {
        // Holds the largest payload, since the exchange writes the answer over the bytes it sent.
        // For n = 8 it sends 0, 3, ... 21 and must find 21, ... 3, 0 afterwards; from index 86 on
        // the values wrap at 256.
        Bytes b(UDP_MAX_PAYLOAD);
        for (int i = 0; i < n; ++i) b[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i * 3);
        ASSERT_EQ(LINK_UdpExchange(IF_KIND_MESSAGE, 0x7FFF, 18, b.data(), n), n);
        for (int i = 0; i < n; ++i) ASSERT_EQ(b[static_cast<std::size_t>(i)], static_cast<std::uint8_t>((n - 1 - i) * 3)) << i;
    }
};

TEST_F(UdpTransport, ConnectBootsTheFirmwareAndTestsTheLink) {
    const LinkOpenResult r = LINK_UdpConnect(0, -1);
    ASSERT_EQ(r.result, 0) << r.text;
    const auto sections = far.Sections();
    ASSERT_EQ(sections.size(), 2u);
    // The far end counts a section with its 12-byte record: 12 + 3 here, 12 + 700 for the next.
    EXPECT_EQ(sections[0].size(), 15u);
    EXPECT_EQ(sections[1].size(), 712u);
    std::vector<FarInterface::Request> connects, loops;
    for (const auto& q : far.Requests()) {
        if (q.kind == IF_KIND_COMMAND && q.code == IF_CMD_CONNECT) connects.push_back(q);
        if (q.kind == IF_KIND_COMMAND && q.code == IF_CMD_LOOPBACK) loops.push_back(q);
    }
    ASSERT_EQ(connects.size(), 3u);
    // Two 32-bit words: zero, then the connect's second argument, where -1 becomes four bytes of
    // 0xFF. In the third connect the path follows these eight bytes.
    EXPECT_EQ(connects[0].payload, (Bytes{0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
    const std::string path(reinterpret_cast<const char*>(connects[2].payload.data() + 8));
    EXPECT_EQ(path, dir + "/fcc.zq7");
    EXPECT_EQ(loops.size(), 14u);
    ASSERT_EQ(LINK_DriverVersions().size(), 1u);
    EXPECT_EQ(LINK_DriverVersions()[0], (std::pair<std::string, std::string>{"fcc.zq7", "far end 1.0"}));
    // The requests' fragments carry consecutive numbers from the connect on.
    std::uint16_t next = 0;
    // Only requests are compared, so the other types are passed over. A next of 0 means there is
    // no number to compare with yet, and the cast lets 65535 be followed by 0.
    for (const auto& f : far.Fragments()) {
        if (f.type != UDP_REQUEST) continue;
        if (next) {
            EXPECT_EQ(f.seq, next);
        }
        next = static_cast<std::uint16_t>(f.seq + 1);
    }
    ExpectRoundTrip(100);

    std::uint8_t version[64];
    EXPECT_EQ(LINK_UdpReadVersionText(version), 64);
    EXPECT_STREQ(reinterpret_cast<const char*>(version + IF_VERSION_TEXT_AT), "2.17");
}

TEST_F(UdpTransport, AFirmwareImageGoesInFlashChunksUntilOneIsRefused) {
    Connect();
    // A last chunk shorter than the others.
    Bytes image(2 * IF_FLASH_CHUNK + 100);
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 13);
    ASSERT_EQ(LINK_SendInterfaceFirmware(image.data(), static_cast<int>(image.size())), 0);
    ASSERT_EQ(far.flashChunks.size(), 3u);
    // The word in front of a chunk is its offset in the image, with the top bit set on the last
    // chunk: 2 * 16384 = 32768, joined with 0x80000000. Masking that bit off gives the offset
    // back.
    const std::uint32_t offsets[] = {0, 16384, 0x80000000u | 32768};
    const std::size_t sizes[] = {IF_FLASH_CHUNK, IF_FLASH_CHUNK, 100};
    for (int i = 0; i < 3; ++i) {
        const Bytes& chunk = far.flashChunks[static_cast<std::size_t>(i)];
        ASSERT_EQ(chunk.size(), 4 + sizes[i]) << i;
        EXPECT_EQ(HOST_GetU32(chunk.data()), offsets[i]) << i;
        EXPECT_TRUE(std::equal(chunk.begin() + 4, chunk.end(), image.begin() + (offsets[i] & 0x7FFFFFFF))) << i;
    }
    // Emptied so that the count below belongs to the second transfer alone. Index 0 refuses the
    // first chunk, which is still recorded, and no other may follow it.
    far.flashChunks.clear();
    far.refuseFlashChunk = 0;
    EXPECT_EQ(LINK_SendInterfaceFirmware(image.data(), static_cast<int>(image.size())), 1);
    EXPECT_EQ(far.flashChunks.size(), 1u);
}

TEST_F(UdpTransport, ALongMessageGoesInFragments) {
    Connect();
    // The connect has already sent fragments, so the message's own two are found by counting from
    // here.
    const std::size_t before = far.Fragments().size();
    ExpectRoundTrip(2000);
    const auto all = far.Fragments();
    ASSERT_EQ(all.size(), before + 2);
    const auto& a = all[before];
    const auto& b = all[before + 1];
    EXPECT_EQ(a.type, UDP_REQUEST);
    // A fragment's length includes its 4-byte header. The message is 2000 bytes behind a header of
    // 8, so 2008 in all: 1020 go into the first fragment and the other 988 into the second.
    EXPECT_EQ(a.length, 4 + 1020);
    EXPECT_EQ(a.more, 1);
    EXPECT_EQ(b.length, 4 + 988);
    EXPECT_EQ(b.more, 0);
    EXPECT_EQ(b.seq, static_cast<std::uint16_t>(a.seq + 1));
    ExpectRoundTrip(UDP_MAX_PAYLOAD);
}

TEST_F(UdpTransport, TheInterfaceStatisticsFeedTheProfileCounters) {
    LINK_ReadInterfaceStatistics();   // not connected: nothing
    EXPECT_EQ(LINK_InterfaceStatistic(3), 0u);
    Connect();
    far.dropAnswers = 1;
    ExpectRoundTrip(8);   // one resynchronisation of the host's own
    LINK_ReadInterfaceStatistics();
    // Slot 1 is the far end's 2 plus the one resynchronisation that the dropped answer caused on
    // the host, so 3. Slot 6 is kept in bytes, 7 * 1024 = 7168, and the profile shows it as 7.
    const std::uint32_t expected[ADAPTER_STATISTICS] = {1, 2 + 1, 3, 4, 5, 6, 7 * 1024};
    for (int i = 0; i < ADAPTER_STATISTICS; ++i) EXPECT_EQ(LINK_InterfaceStatistic(i), expected[i]) << i;
    EXPECT_EQ(PRO_GetLinkStatistic(4), 5);
    // The chart of the kilobytes divides the bytes once.
    EXPECT_EQ(PRO_GetLinkStatistic(6), 7);
}

TEST_F(UdpTransport, StaleAnswersAndStreamFragmentsAreSkipped) {
    Connect();
    // Taken after the connect. An unchanged count shows that the extra fragments were passed over
    // while waiting; handling them as a lost answer would have raised it.
    const int resyncs = LINK_UdpResyncCount();
    far.staleFirst = true;
    far.streamFirst = true;
    ExpectRoundTrip(40);
    EXPECT_EQ(LINK_UdpResyncCount(), resyncs);
}

TEST_F(UdpTransport, ALostAnswerResynchronisesAndRepeats) {
    Connect();
    const int resyncs = LINK_UdpResyncCount();
    far.dropAnswers = 1;
    ExpectRoundTrip(40);
    EXPECT_EQ(LINK_UdpResyncCount(), resyncs + 1);
    // A copy, because repeat is still read at the end, after another message has added to the far
    // end's list.
    const auto requests = far.Requests();
    ASSERT_GE(requests.size(), 2u);
    const auto& first = requests[requests.size() - 2];
    const auto& repeat = requests.back();
    EXPECT_EQ(first.payload, repeat.payload);
    EXPECT_EQ(first.flags & IF_REPEAT, 0);
    EXPECT_EQ(repeat.flags & IF_REPEAT, IF_REPEAT);
    // The same toggle together with the repeat flag marks one message asked twice; a new message
    // would have moved the toggle.
    EXPECT_EQ(first.flags & IF_TOGGLE, repeat.flags & IF_TOGGLE);
    // The next message is new: the toggle moved on and the repeat flag is gone.
    ExpectRoundTrip(10);
    EXPECT_EQ(far.Requests().back().flags & IF_REPEAT, 0);
    EXPECT_NE(far.Requests().back().flags & IF_TOGGLE, repeat.flags & IF_TOGGLE);
}

TEST_F(UdpTransport, RefusalsNameWhoHoldsTheInterface) {
    // A refusal carries four address bytes. With type 0x23 two special addresses name a kind of
    // connection, all zeros give the plain refusal, and an address that isn't known is printed in
    // dotted form. Type 0x13 selects a different text.
    const struct {
        int type;
        std::uint8_t address[4];
        const char* text;
    } rows[] = {
        {0x23, {1, 1, 1, 4}, "QUARNEX already in use by USB Interface"},
        {0x23, {1, 1, 1, 1}, "QUARNEX already in use by Fiber Optic Interface"},
        {0x23, {0, 0, 0, 0}, "QUARNEX access refused"},
        {0x13, {0, 0, 0, 0}, "this QUARNEX unit cannot work with host resident software (FLASH update possible ?)"},
        {0x23, {192, 0, 2, 7}, "QUARNEX already in use by unknown (192.0.2.7)"},
    };
    for (const auto& r : rows) {
        LINK_ResetUdpForTests();
        far.connectType = r.type;
        std::memcpy(far.refusal, r.address, 4);
        const LinkOpenResult result = LINK_UdpConnect(0, -1);
        EXPECT_EQ(result.result, ADAPTER_OPEN_SOCKET);
        EXPECT_EQ(result.text, r.text);
        EXPECT_FALSE(LINK_UdpConnected());
    }
}

// The warning boxes a pool's connect shows.
std::vector<std::string> g_boxes;

TEST_F(UdpTransport, APoolTriesItsNamesInTurnAndShowsEachOutcome) {
    // Put back straight after the connect and before the checks, because a failed ASSERT leaves
    // the test at once and the box hook would stay installed for later tests.
    HostFrontServices saved = HOST_Front();
    HOST_Front().warningBox = [](const char* text) { g_boxes.push_back(text); };
    g_boxes.clear();
    AdapterConfig& c = LINK_AdapterConfigurationForTests();
    c.pool = true;
    // The .invalid domain is reserved and never resolves, so the pool has to go on to its second
    // name, where the far end listens.
    c.nodes = {"no-such-node.invalid", "127.0.0.1"};
    far.firmwareRuns = true;
    const LinkOpenResult r = LINK_UdpConnect(0, -1);
    HOST_Front() = saved;
    EXPECT_EQ(r.result, 0) << r.text;
    ASSERT_EQ(g_boxes.size(), 2u);
    // Searching from position 0 tests for a prefix only; the text after the word unknown is not
    // compared.
    EXPECT_EQ(g_boxes[0].rfind("no-such-node.invalid: node name (no-such-node.invalid) unknown", 0), 0u) << g_boxes[0];
    EXPECT_EQ(g_boxes[1], "127.0.0.1: connected.");
}

// Whether this host delivers a broadcast to a socket of its own (a host with only the loopback
// interface has nowhere to send one).
bool BroadcastsArrive() {
    const int receiver = socket(AF_INET, SOCK_DGRAM, 0), sender = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in any{};
    any.sin_family = AF_INET;
    socklen_t size = sizeof any;
    // With port 0 the system picks a free port. getsockname writes it back into the same address,
    // from which the broadcast target is copied afterwards.
    bind(receiver, reinterpret_cast<sockaddr*>(&any), sizeof any);
    getsockname(receiver, reinterpret_cast<sockaddr*>(&any), &size);
    const int on = 1;
    // Without this option the system refuses to send to the broadcast address, and the probe would
    // fail on a host that does deliver broadcasts.
    setsockopt(sender, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    sockaddr_in all = any;
    all.sin_addr.s_addr = htonl(INADDR_BROADCAST);
    const std::uint8_t probe = 1;
    bool arrived = sendto(sender, &probe, 1, 0, reinterpret_cast<sockaddr*>(&all), sizeof all) == 1;
    pollfd p{receiver, POLLIN, 0};
    // Waits only if the byte went out, and for 300 ms at most. A timeout gives 0 and an error -1,
    // and both count as not arrived.
    arrived = arrived && poll(&p, 1, 300) > 0;
    close(sender);
    close(receiver);
    return arrived;
}

TEST_F(UdpTransport, ABroadcastFindsTheInterfaceByNameOrGivesItAnAddress) {
    FarDiscovery discovery(far.Port());
    if (!discovery.Ok() || !BroadcastsArrive()) GTEST_SKIP() << "no broadcasts on this host";
    AdapterConfig& c = LINK_AdapterConfigurationForTests();
    far.firmwareRuns = true;
    c.broadcast = true;
    c.node = "box7";
    LinkOpenResult r = LINK_UdpConnect(0, -1);
    EXPECT_EQ(r.result, 0) << r.text;
    ASSERT_FALSE(discovery.Requests().empty());
    Bytes byName = discovery.Requests().back();
    // 16 bytes of header, 4 letters and the closing zero make 21. Byte 4 tells the kinds of
    // request apart: 0 for a name, 1 for an Ethernet address.
    EXPECT_EQ(byName.size(), 17u + 4);
    EXPECT_EQ(byName[4], 0);
    EXPECT_EQ(std::string(byName.begin() + 16, byName.end() - 1), "box7");

    // An unknown name is not answered.
    LINK_ResetUdpForTests();
    c.node = "box8";
    r = LINK_UdpConnect(0, -1);
    EXPECT_EQ(r.result, ADAPTER_OPEN_SOCKET);
    EXPECT_EQ(r.text, "no response to broadcast name (box8)");

    // With an Ethernet address the interface found by its name is given the address.
    LINK_ResetUdpForTests();
    c.broadcast = false;
    c.node = "127.0.0.1";
    c.etherGiven = true;
    const std::uint8_t ether[6] = {0, 0x11, 0x22, 0x33, 0x44, 0x55};
    std::memcpy(c.etherAddress, ether, 6);
    r = LINK_UdpConnect(0, -1);
    EXPECT_EQ(r.result, 0) << r.text;
    const Bytes byEther = discovery.Requests().back();
    // 16 bytes of header, then the 4 bytes of the IP address and the 6 of the Ethernet address
    // that is to take it.
    ASSERT_EQ(byEther.size(), 26u);
    EXPECT_EQ(byEther[4], 1);
    EXPECT_EQ(Bytes(byEther.begin() + 16, byEther.end()), (Bytes{127, 0, 0, 1, 0, 0x11, 0x22, 0x33, 0x44, 0x55}));
    LINK_ResetUdpForTests();
    discovery.answersEther = false;
    r = LINK_UdpConnect(0, -1);
    EXPECT_EQ(r.text, "no response to broadcast etheraddress");
}

TEST_F(UdpTransport, ASilentInterfaceIsNotResponding) {
    far.silent = true;
    const LinkOpenResult r = LINK_UdpConnect(0, -1);
    EXPECT_EQ(r.result, ADAPTER_OPEN_MISSING);
    EXPECT_EQ(r.text, "QUARNEX (127.0.0.1) not responding");
    LINK_AdapterConfigurationForTests().node = "no-such-node.invalid";
    const LinkOpenResult unknown = LINK_UdpConnect(0, -1);
    EXPECT_EQ(unknown.result, ADAPTER_OPEN_SOCKET);
    EXPECT_EQ(unknown.text.rfind("node name (no-such-node.invalid) unknown", 0), 0u) << unknown.text;
}

Bytes g_block;
int g_calls = 0;
// A null block is stored as an empty one, so the call counter is needed to tell such a call from
// no call at all.
void TakeBlock(const std::uint8_t* block, int length) {
    ++g_calls;
    g_block = block ? Bytes(block, block + length) : Bytes{};
}

TEST_F(UdpTransport, StreamBlocksAndTheirTrailingNumber) {
    Connect();
    g_calls = 0;
    LINK_UdpSetStreamReceiver(TakeBlock);
    // The low byte of AnswerSeq becomes the high byte of the number: 0x0105 * 256 = 0x10500 is cut
    // to 0x0500.
    const std::uint16_t seq = static_cast<std::uint16_t>(far.AnswerSeq() * 256);
    const Bytes data(3000, 0x42);
    far.SendStream(data, seq, seq);
    EXPECT_EQ(LINK_UdpReceiveStream(), 1);
    EXPECT_EQ(g_calls, 1);
    EXPECT_EQ(g_block, data);
    // A block whose trailing number is not its first: an empty call, and the receiver goes.
    const std::uint16_t next = static_cast<std::uint16_t>(seq + 3);
    far.SendStream(Bytes(10, 1), next, static_cast<std::uint16_t>(next + 1));
    EXPECT_EQ(LINK_UdpReceiveStream(), -1);
    EXPECT_EQ(g_calls, 2);
    EXPECT_TRUE(g_block.empty());
    ExpectRoundTrip(8);   // no receiver left to wait for
}

TEST_F(UdpTransport, FuzzedStreamFragmentsAreSkippedOrFail) {
    Connect();
    const std::uint16_t seq = static_cast<std::uint16_t>(far.AnswerSeq() * 256);
    // A stream datagram is the type, a byte that says whether more follows, the number with its
    // low byte first, the data, and the number again. The explicit lengths keep the zero bytes, at
    // which a plain C string would end.
    const std::string good = std::string("\x19\x00", 2) + static_cast<char>(seq) + static_cast<char>(seq >> 8) +
                             "abcdef" + static_cast<char>(seq) + static_cast<char>(seq >> 8);
    const std::vector<std::string> seeds = {good, std::string("\x19\x01\x00\x00xyz", 7), std::string("\x18\x00\x01\x00zz", 6)};
    fuzz::Mutator mutator(131, seeds);
    fuzz::Run(mutator, seeds, {300, std::chrono::seconds(8)}, [&](const std::string& input) {
        g_calls = 0;
        // Set again for each input, since a block that fails removes the receiver.
        LINK_UdpSetStreamReceiver(TakeBlock);
        far.SendRaw(Bytes(input.begin(), input.end()));
        far.SendRaw(Bytes{0, 0, 0, 0, 0});   // a datagram of no stream: ends a block that goes on
        const int r = LINK_UdpReceiveStream();
        // Success and failure both call the receiver exactly once, so the block whose size is
        // checked belongs to this input.
        EXPECT_TRUE(r == 1 || r == -1);
        EXPECT_EQ(g_calls, 1);
        EXPECT_LE(g_block.size(), static_cast<std::size_t>(UDP_MAX_MESSAGE));
        LINK_UdpSetStreamReceiver(nullptr);
    });
}

TEST_F(UdpTransport, TheAdapterDriverOpensTheInterfaceAndSendsThroughIt) {
    far.firmwareRuns = true;
    // Messages now go to the simulated adapter and are no longer reversed, because the driver's
    // open questions the adapter behind the interface.
    far.onMessage = LINK_FarEndSimulatedAdapter;
    LINK_ResetAdapterForTests();
    LINK_SimAdapterSetModules({34, 60});   // the adapter behind the interface answers the open's checks
    std::uint8_t request[64], reply[600];
    std::uint32_t word = 0;
    // Packs one driver call: a 16-bit length, the code and the zero-terminated text. The length
    // counts the code and the closing zero, so NET gives 3 + 2 = 5. The first word of the reply is
    // the result, and 0 means success for the configuration and the open.
    auto driver = [&](std::uint8_t code, const std::string& text) {
        HOST_PutU16(request, static_cast<std::uint32_t>(text.size() + 2));
        request[2] = code;
        std::memcpy(request + 3, text.c_str(), text.size() + 1);
        LINK_AdapterDriver(request, reply, &word);
        return HOST_GetU16(reply);
    };
    for (const std::string& line : {std::string("NET"), std::string("NODE=127.0.0.1"), "PORT=" + std::to_string(far.Port())})
        ASSERT_EQ(driver(DRV_CONFIG, line), 0) << line;
    ASSERT_EQ(driver(DRV_INIT, ""), 0) << HOST_ReplyText(reply);
    ASSERT_TRUE(LINK_UdpConnected());

    std::uint8_t record[17];
    LINK_IdentifyAdapter(record);
    EXPECT_EQ(record[0], 34);
    EXPECT_EQ(record[1], 60);
    EXPECT_EQ(record[2], 255);
    // Counted after one identification has been made; the next must cost exactly one more request.
    const std::size_t before = far.Requests().size();
    LINK_IdentifyAdapter(record);
    ASSERT_EQ(far.Requests().size(), before + 1);
    EXPECT_EQ(far.Requests().back().code, ADAPTER_REQ_ADAPTER);
    EXPECT_EQ(far.Requests().back().kind, IF_KIND_MESSAGE);

    COM_ClearVersionLines();
    LINK_AddAdapterVersionLines();
    const auto& lines = COM_VersionLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Dravik/ETH");
    EXPECT_EQ(lines[1], "   Flash V2.17");

    EXPECT_EQ(driver(DRV_SHUTDOWN, ""), 2);
    EXPECT_FALSE(LINK_UdpConnected());
    // The far end takes the datagrams in its own time.
    int disconnects = 0;
    // Looks every 10 ms for at most a second. The count starts from zero in each pass because
    // Fragments returns the whole record again.
    for (int wait = 0; wait < 100 && disconnects < 5; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        disconnects = 0;
        for (const auto& f : far.Fragments()) disconnects += f.type == UDP_DISCONNECT;
    }
    EXPECT_EQ(disconnects, 5);
}

}  // namespace
