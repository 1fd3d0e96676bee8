// A remote-control client in another process reaches zq7 through its RCL section on 127.0.0.1:
// it reads registers, reads and writes memory, sets a breakpoint, runs the target to it and is told of the
// stop, steps over a line in HLL mode, completes an asynchronous write, finds no trace, and ends
// the program.
// GCC 12 reports a false use after free in the client's datagram vectors once its inliner has
// taken the whole connect loop into the test.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuse-after-free"
#endif
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <thread>

#include "e2e_support.h"
#include "link/farend/rcl_client.h"

using namespace e2e;

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Long(std::uint32_t v) { return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)}; }
Bytes Cat(Bytes a, const Bytes& b) { return a.insert(a.end(), b.begin(), b.end()), a; }
std::uint32_t At32(const Bytes& d, std::size_t i) { return d[i] | d[i + 1] << 8 | d[i + 2] << 16 | static_cast<std::uint32_t>(d[i + 3]) << 24; }

// The first bytes of a function's code as the cross tools' disassembly lists them, from the
// lines after its label ("<_sum>:"), each "address:<tab>bytes<tab>instruction".
Bytes FirstCodeBytes(const std::string& disassembly, const std::string& label, std::size_t count) {
    std::istringstream in(disassembly.substr(disassembly.find("<" + label + ">:")));
    Bytes bytes;
    std::string line;
    std::getline(in, line);
    while (bytes.size() < count && std::getline(in, line)) {
        const auto tab = line.find('\t');
        if (tab == std::string::npos) continue;
        std::istringstream hex(line.substr(tab + 1, line.find('\t', tab + 1) - tab - 1));
        for (unsigned b; bytes.size() < count && hex >> std::hex >> b;) bytes.push_back(static_cast<std::uint8_t>(b));
    }
    return bytes;
}

TEST(RemoteE2e, AClientReadsRegistersRunsTheDemoToABreakpointAndIsNotified) {
    Dir dir;
    const int port = std::stoi(FreeUdpPorts(1)[0]);
    std::filesystem::copy_file(ZQ7_DEMO_PROGRAM, dir.path / "demo.coff");
    dir.Write("c.zq7", "SCREEN=\n\nKEY=\n\nRXN=SIM\n\nRCL=NETASSIST\nPORT=" + std::to_string(port) + "\n\n");
    dir.Write("run.cmm", "SYStem.CPU H8S2377\nSYStem.Up\nData.LOAD demo.coff\nRegister.Set PC _start\nPRINT \"@loaded\"\n"
                         "WAIT 20.s\nQUIT\n");
    Result zq7;
    std::thread program([&] { zq7 = RunZq7(dir, {"-c", "c.zq7,run.cmm"}, "", {}, 40); });

    RclClient client;
    bool connected = false;
    for (int i = 0; i < 40 && !connected; ++i) connected = client.Connect(static_cast<std::uint16_t>(port));
    EXPECT_TRUE(connected);
    if (connected) {
        // ER0, ER1 and CCR (index 26): 12 bytes.
        RclClient::Answer regs = client.Request(0x20, 1, {0x03, 0x00, 0x00, 0x04, 0, 0, 0, 0});
        EXPECT_EQ(regs.status, 0x0100);
        EXPECT_EQ(regs.data.size(), 12u);
        // The address of sum, then its first bytes as the cross tools' disassembly lists them.
        const std::string name = "sum";
        RclClient::Answer sym = client.Request(0x62, 2, Bytes(name.begin(), name.end() + 1));
        ASSERT_EQ(sym.data.size(), 12u);
        const std::uint32_t sum = At32(sym.data, 0);
        EXPECT_NE(sum, 0xFFFFFFFFu);
        RclClient::Answer code = client.Request(0x30, 3, Cat(Long(sum), {1, 0, 12, 0}));
        EXPECT_EQ(code.status, 0x0300);
        EXPECT_EQ(code.data.size(), 12u);
#ifdef ZQ7_DEMO_DISASSEMBLY
        EXPECT_EQ(code.data, FirstCodeBytes(Read(ZQ7_DEMO_DISASSEMBLY), "_sum", 12));
#endif
        // Bytes written into the program's array read back as written.
        const std::string array = "values";
        const std::uint32_t values = At32(client.Request(0x62, 9, Bytes(array.begin(), array.end() + 1)).data, 0);
        EXPECT_EQ(client.Request(0x31, 10, Cat(Long(values), {0, 0, 4, 0, 0xDE, 0xAD, 0xBE, 0xEF})).status, 0x0A00);
        EXPECT_EQ(client.Request(0x30, 11, Cat(Long(values), {0, 0, 4, 0})).data, (Bytes{0xDE, 0xAD, 0xBE, 0xEF}));
        // Notifications on, a program breakpoint (type 1 in the option word's high byte) at sum, go: one notification of the stop, the PC at sum.
        EXPECT_EQ(client.Request(0x12, 4, {1, 0}).status, 0x0400);
        EXPECT_EQ(client.Request(0x41, 5, Cat(Long(sum), {0x01, 0x01, 1, 0})).status, 0x0500);
        EXPECT_EQ(client.Request(0x51, 6).status, 0x0600);
        for (int i = 0; i < 30 && client.notifications == 0; ++i) client.TakeType(0xEE);
        EXPECT_EQ(client.notifications, 1);
        RclClient::Answer state = client.Request(0x10, 7);
        EXPECT_EQ(state.data, Bytes{2});
        RclClient::Answer pc = client.Request(0x22, 8);
        ASSERT_EQ(pc.data.size(), 4u);
        EXPECT_EQ(At32(pc.data, 0), sum);
        // HLL mode and step over (0x0081): the go until the line's code returns, past sum's
        // prologue (more than its first instruction) and on within sum, which main follows.
        const std::string caller = "main";
        const std::uint32_t mainAt = At32(client.Request(0x62, 12, Bytes(caller.begin(), caller.end() + 1)).data, 0);
        EXPECT_EQ(client.Request(0x54, 13, {0x81, 0}).status, 0x0D00);
        for (int i = 0; i < 30 && client.notifications < 2; ++i) client.TakeType(0xEE);
        EXPECT_EQ(client.Request(0x10, 14).data, Bytes{2});
        const std::uint32_t next = At32(client.Request(0x22, 15).data, 0);
        EXPECT_GT(next, sum + 4);
        EXPECT_LT(next, mainAt);
        // An asynchronous write, completed by a 0x32 without data that answers its status.
        EXPECT_EQ(client.Request(0x32, 16, Cat(Long(values), {0, 0, 2, 0, 0x5A, 0xA5})).status, 0x1000);
        EXPECT_EQ(client.Request(0x32, 17, Cat(Long(values), {0, 0, 0, 0})).status, 0x1100);
        EXPECT_EQ(client.Request(0x30, 18, Cat(Long(values), {0, 0, 2, 0})).data, (Bytes{0x5A, 0xA5}));
        // No trace was recorded: a trace record is answered 255.
        RclClient::Answer record = client.Request(0x81, 19, {0, 0, 0, 0, 16, 0});
        ASSERT_EQ(record.data.size(), 16u);
        EXPECT_EQ(record.data[0], 255);
        // The client ends the program.
        client.SendEvents({0x01, 0x72, 1, 0});
    }
    program.join();
    EXPECT_EQ(zq7.code, 0) << zq7.out << zq7.err;
    EXPECT_NE(zq7.out.find("@loaded"), std::string::npos) << zq7.out;
}

}  // namespace
