// HIPERLOAD: a server driver of the driver table that takes the packets; the data reaches the
// server and not the link, an unacknowledged packet goes again, and five failed sends end the load.
#include <fstream>
#include <map>
#include <random>

#include "core/driver.h"
#include "load/load_fixture.h"
#include "load/load_internal.h"

namespace {

struct Server {
    std::map<std::uint32_t, std::uint8_t> memory;
    int sends = 0;
    bool dropLast = false;
    bool known = true;
};
Server* g_server = nullptr;

std::uint32_t BE(const std::uint8_t* p, int n) {
    std::uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = v << 8 | p[i];
    return v;
}

void ServerEntry(std::uint8_t* request, std::uint8_t* reply, std::uint32_t*) {
    Server& s = *g_server;
    const int length = HOST_GetU16(request);
    const std::uint8_t code = request[2];
    const std::uint8_t* payload = request + 3;
    if (code == 5) {
        HOST_PutU16(reply, 2);
        HOST_PutU16(reply + 2, 0);
    } else if (code == 9) {
        HOST_PutU16(reply, 8);
        HOST_PutU16(reply + 2, s.known ? 6 : 0);
        HOST_PutU32(reply + 4, 0x1234);
        HOST_PutU16(reply + 8, 0);
    } else if (code == 4) {
        ++s.sends;
        std::vector<std::uint32_t> seen;
        for (int at = 4; at + 12 <= length - 1;) {
            const std::uint8_t* r = payload + at;
            std::uint32_t n = BE(r, 2);
            if (n == 0) break;
            seen.push_back(BE(r + 4, 4));
            if ((r[2] & 0x7F) == 1)
                for (std::uint32_t i = 12; i < n; ++i) s.memory[BE(r + 8, 4) + i - 12] = r[i];
            at += static_cast<int>(n);
        }
        if (s.dropLast && !seen.empty()) seen.pop_back();
        std::uint8_t* ack = reply + 2;
        ack[0] = ack[1] = 0;
        ack[2] = 1;
        ack[3] = 0;
        for (std::size_t i = 0; i < seen.size(); ++i)
            for (int k = 0; k < 4; ++k) ack[4 + 4 * i + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(seen[i] >> (24 - 8 * k));
        HOST_PutU16(reply, static_cast<std::uint32_t>(4 + 4 * seen.size()));
    }
}

class HiperLoad : public LoadFixture {
protected:
    Server server;
    void SetUp() override {
        LoadFixture::SetUp();
        g_server = &server;
        HOST_AllocTransferBuffers();
        HOST_SetSlot(12, ServerEntry);
        HOST_Slot(12).cls = '5';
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
    EXPECT_EQ(Run("Data.LOAD.Binary " + dir + "/p.bin 0x1000 /HIPERLOAD srv"), "");
    for (std::uint32_t i = 0; i < image.size(); ++i) ASSERT_EQ(server.memory[0x1000 + i], image[i]) << i;
    EXPECT_FALSE(LINK_IsHostMemoryPresent(0x1000));
    EXPECT_EQ(server.sends, 3);   // the start record and two blocks
}

TEST_F(HiperLoad, UnacknowledgedPacketsAndUnknownNames) {
    std::ofstream(dir + "/p.bin", std::ios::binary) << "abc";
    server.dropLast = true;
    Run("Data.LOAD.Binary " + dir + "/p.bin 0x1000 /HIPERLOAD srv");
    EXPECT_EQ(server.sends, 5);   // the start record, sent five times
    EXPECT_EQ(LOAD_Writer().writeError, 1);
    EXPECT_EQ(WIN_MessageLineText().find("loaded"), std::string::npos);
    EXPECT_EQ(server.memory.count(0x1000), 0u);
    server.known = false;
    EXPECT_EQ(Run("Data.LOAD.Binary " + dir + "/p.bin 0x1000 /HIPERLOAD srv"), "#emu_hipernnf");
    HOST_SetSlot(12, nullptr);
    EXPECT_EQ(Run("Data.LOAD.Binary " + dir + "/p.bin 0x1000 /HIPERLOAD srv"), "#emu_hipernotav");
}

TEST(HiperPacket, RoomForTheRecordHeadersOfLargeBlocks) {
    for (std::uint32_t block : {4096u, 15360u, 65536u})
        EXPECT_GE(HIPER_PacketRoom(block), block + 12 * ((block + 1011) / 1012) + 2) << block;
}

}  // namespace
