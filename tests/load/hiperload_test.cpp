// HIPERLOAD: the server driver is NETLINK, which sends each record of a packet as a datagram to the
// node named; the node (a socket on 127.0.0.1 here) acknowledges the packet. The data reaches the
// node and not the link, an unacknowledged packet goes again, and five failed sends end the load.
#include <sys/socket.h>

#include <atomic>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <thread>

#include "core/driver.h"
#include "link/drivers/netlink.h"
#include "load/load_fixture.h"
#include "load/load_internal.h"
#include "../link/farend/loopback_socket.h"

namespace {

std::uint32_t BE(const std::uint8_t* p, int n) {
    std::uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = v << 8 | p[i];
    return v;
}

// The node's agent: it keeps the data records' bytes and answers the packet's last record with
// the sequence numbers it took.
struct Node {
    LoopbackSocket socket;
    std::mutex lock;
    std::map<std::uint32_t, std::uint8_t> memory;
    int packets = 0;
    std::atomic<bool> dropLast{false}, stop{false};
    std::thread agent{[this] { Serve(); }};
    ~Node() {
        stop = true;
        agent.join();
    }
    void Serve() {
        std::vector<std::uint32_t> seen;
        while (!stop) {
            std::uint8_t d[2048];
            sockaddr_in from{};
            socklen_t size = sizeof from;
            const ssize_t n = recvfrom(socket.fd, d, sizeof d, 0, reinterpret_cast<sockaddr*>(&from), &size);
            if (n < 8) continue;
            std::lock_guard<std::mutex> g(lock);
            seen.push_back(BE(d + 4, 4));
            if ((d[2] & 0x7F) == 1 && n >= 12)
                for (ssize_t i = 12; i < n; ++i) memory[BE(d + 8, 4) + static_cast<std::uint32_t>(i) - 12] = d[i];
            if (!(d[2] & 0x80)) continue;
            ++packets;
            if (dropLast) seen.pop_back();
            std::vector<std::uint8_t> ack{0, 0, 1, 0};
            for (std::uint32_t q : seen)
                for (int k = 0; k < 4; ++k) ack.push_back(static_cast<std::uint8_t>(q >> (24 - 8 * k)));
            sendto(socket.fd, ack.data(), ack.size(), 0, reinterpret_cast<sockaddr*>(&from), size);
            seen.clear();
        }
    }
};

class HiperLoad : public LoadFixture {
protected:
    Node node;
    void SetUp() override {
        LoadFixture::SetUp();
        HOST_AllocTransferBuffers();
        HOST_SetSlot(12, LINK_NetlinkDriver);
        HOST_Slot(12).cls = '5';
        const std::string port = "PORT=" + std::to_string(node.socket.port);
        std::uint8_t request[64] = {}, reply[64] = {};
        HOST_PutU16(request, static_cast<std::uint32_t>(port.size() + 1));
        request[2] = DRV_CONFIG;
        std::memcpy(request + 3, port.c_str(), port.size());
        std::uint32_t word = 0;
        LINK_NetlinkDriver(request, reply, &word);
    }
    void TearDown() override {
        HOST_SetSlot(12, nullptr);
        HOST_Slot(12).cls = 0xFF;
        LoadFixture::TearDown();
    }
};

TEST_F(HiperLoad, DataGoesToTheServer) {
    std::vector<std::uint8_t> image(5000);
    std::mt19937 g(3);
    for (auto& b : image) b = static_cast<std::uint8_t>(g());
    std::ofstream(dir + "/p.bin", std::ios::binary).write(reinterpret_cast<const char*>(image.data()), 5000);
    EXPECT_EQ(Run("Data.LOAD.Binary " + dir + "/p.bin 0x1000 /HIPERLOAD 127.0.0.1"), "");
    std::lock_guard<std::mutex> held(node.lock);
    for (std::uint32_t i = 0; i < image.size(); ++i) ASSERT_EQ(node.memory[0x1000 + i], image[i]) << i;
    EXPECT_FALSE(LINK_IsHostMemoryPresent(0x1000));
    EXPECT_EQ(node.packets, 3);   // the start record and two blocks
}

TEST_F(HiperLoad, UnacknowledgedPacketsAndUnknownNames) {
    std::ofstream(dir + "/p.bin", std::ios::binary) << "abc";
    node.dropLast = true;
    Run("Data.LOAD.Binary " + dir + "/p.bin 0x1000 /HIPERLOAD 127.0.0.1");
    {
        std::lock_guard<std::mutex> held(node.lock);
        EXPECT_EQ(node.packets, 5);   // the start record, sent five times
        EXPECT_EQ(node.memory.count(0x1000), 0u);
    }
    EXPECT_EQ(LOAD_Writer().writeError, 1);
    EXPECT_EQ(WIN_MessageLineText().find("loaded"), std::string::npos);
    EXPECT_EQ(Run("Data.LOAD.Binary " + dir + "/p.bin 0x1000 /HIPERLOAD no-such-node.invalid"), "#emu_hipernnf");
    HOST_SetSlot(12, nullptr);
    EXPECT_EQ(Run("Data.LOAD.Binary " + dir + "/p.bin 0x1000 /HIPERLOAD 127.0.0.1"), "#emu_hipernotav");
}

TEST(HiperPacket, RoomForTheRecordHeadersOfLargeBlocks) {
    for (std::uint32_t block : {4096u, 15360u, 65536u})
        EXPECT_GE(HIPER_PacketRoom(block), block + 12 * ((block + 1011) / 1012) + 2) << block;
}

}  // namespace
