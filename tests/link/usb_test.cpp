/*
 * Tests the USB transport without hardware, by giving it a far end in place of the system's pipes.
 * The fixture installs that far end, fills in the shared adapter configuration and writes a small
 * firmware file; a test then sets the far end's flags, connects, and compares the results with the
 * bytes and packets the far end recorded. The transport keeps its state outside the fixture, so
 * flags must be set before the connect that meets them, and a second connect within a test comes
 * after a reset. The last test removes the far end and expects no device to be found.
 */
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/config.h"
#include "core/driver.h"
#include "core/general_version.h"
#include "link/adapter.h"
#include "link/farend/usb_farend.h"
#include "link/link_fixture.h"
#include "link/transport/adapter_driver.h"
#include "link/transport/interface.h"
#include "link/transport/named_lock.h"
#include "link/transport/usb.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

class UsbTransport : public LinkFixture {
protected:
    FarUsb far;
    std::string dir;

    void SetUp() override {
        LinkFixture::SetUp();
        LINK_ResetInterfaceForTests();
        // The transport works on the fixture's own object from here on, so TearDown has to take
        // the pointer back before the fixture is destroyed.
        LINK_UsbSetPipes(&far);
        LINK_ResetUsbForTests();
        AdapterConfig& c = LINK_AdapterConfigurationForTests();
        c.usb = c.debugInterface = true;
        // A lock name of this test run alone: no other process has this id while it runs.
        c.deviceNumber = 7 + static_cast<int>(getpid());
        dir = ::testing::TempDir() + "usb_sys_" + std::to_string(getpid());
        std::filesystem::create_directories(dir);
        HOST_SetSystemDir(dir.c_str());
        // The header, one section of two bytes and the closing record.
        Bytes f(256 + 12 + 2 + 12, 0);
        const std::uint8_t record[12] = {0, 0x10, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0};
        // The record sits behind the 256-byte header and gives a length of 2, so the data is at
        // 268 and 269. The zeros from 270 on are the closing record.
        std::memcpy(f.data() + 256, record, sizeof record);
        f[268] = 1;
        f[269] = 2;
        std::ofstream(dir + "/fcc.zq7", std::ios::binary).write(reinterpret_cast<const char*>(f.data()), static_cast<long>(f.size()));
        far.onMessage = [](std::uint16_t, std::uint8_t, const Bytes& p) { return Bytes(p.rbegin(), p.rend()); };
    }
    void TearDown() override {
        // Reset comes first, while the far end is still installed.
        LINK_ResetUsbForTests();
        LINK_UsbSetPipes(nullptr);
        LINK_UsbSetAsker(nullptr);
        HOST_SetSystemDir("");
        std::filesystem::remove_all(dir);
        LinkFixture::TearDown();
    }
};

TEST_F(UsbTransport, ConnectWithTheStatusHandshakeAndTheBoot) {
    const LinkOpenResult r = LINK_UsbConnect(0, -1);
    ASSERT_EQ(r.result, 0) << r.text;
    EXPECT_EQ(far.raw, (std::vector<Bytes>{{0x0A}, {0x0A}}));
    ASSERT_EQ(far.sections.size(), 1u);
    // The 12-byte record and its 2 bytes of data.
    EXPECT_EQ(far.sections[0].size(), 14u);
    int connects = 0, loops = 0;
    for (const auto& p : far.packets) {
        // The low three bits of the sequence byte hold the instance plus one: 1 for instance 0,
        // and 2 for instance 1 in the sharing test.
        EXPECT_EQ(p.sequence & 0x07, 1);   // instance 0
        connects += p.kind == 1 && p.command == 0;
        loops += p.kind == 1 && p.command == 8;
    }
    EXPECT_EQ(connects, 2);
    EXPECT_EQ(loops, 14);
    ASSERT_EQ(LINK_DriverVersions().size(), 2u);
    EXPECT_EQ(LINK_DriverVersions()[0], (std::pair<std::string, std::string>{"zq7usb.sys", "USB"}));
    EXPECT_EQ(LINK_DriverVersions()[1], (std::pair<std::string, std::string>{"fcc.zq7", "usb far end"}));

    // Another program holding the interface exclusively: its lock says so.
    LINK_ResetUsbForTests();
    // The name contains the configured device number, so it is the very lock the connect wants. It
    // must be released at the end, since the later tests of this process use the same number and
    // would be refused.
    int other = LINK_TakeNamedLock("quarnex-icd-rxn-usb-" + std::to_string(LINK_AdapterConfiguration().deviceNumber) + "-mutex", 0);
    ASSERT_GE(other, 0);
    const LinkOpenResult second = LINK_UsbConnect(0, -1);
    EXPECT_EQ(second.result, 50);
    EXPECT_EQ(second.text, "QUARNEX already in use by USB");
    LINK_ReleaseNamedLock(other);
}

TEST_F(UsbTransport, StatusSevenAcknowledgesWithBothBytes) {
    far.status = {7, 0, 0, 0};
    far.firmwareRuns = true;
    ASSERT_EQ(LINK_UsbConnect(0, -1).result, 0);
    EXPECT_EQ(far.raw, (std::vector<Bytes>{{0x0B}, {0x0A}}));
    EXPECT_TRUE(far.sections.empty());
    far.status = {8, 0, 0, 1, 0, 0, 0, 0};
    LINK_ResetUsbForTests();
    const LinkOpenResult r = LINK_UsbConnect(0, -1);
    EXPECT_EQ(r.result, 40);
    EXPECT_EQ(r.text, "this QUARNEX unit cannot work with host resident software");
}

TEST_F(UsbTransport, ASharingInstanceSkipsTheHandshake) {
    far.firmwareRuns = true;
    ASSERT_EQ(LINK_UsbConnect(1, 0x3).result, 0);
    EXPECT_EQ(far.raw, (std::vector<Bytes>{{0x0A}}));
    ASSERT_FALSE(far.packets.empty());
    for (const auto& p : far.packets) EXPECT_EQ(p.sequence & 0x07, 2);
    // Two 32-bit words with the low byte first: zero, then the connect's second argument, 0x3.
    EXPECT_EQ(far.packets[0].payload, (Bytes{0, 0, 0, 0, 3, 0, 0, 0}));
}

TEST_F(UsbTransport, PacketsAndAnswers) {
    far.firmwareRuns = true;
    ASSERT_EQ(LINK_UsbConnect(0, -1).result, 0);
    Bytes b(16600);
    // A packet is the payload plus 8 bytes of header. If that is a multiple of 64, one byte is
    // added and the code is 6: 56 + 8 = 64 goes out as 65 and 120 + 8 = 128 as 129, while 55 + 8 =
    // 63 stays as it is with code 5.
    const struct { int payload, total, code; } rows[] = {{56, 65, 6}, {55, 63, 5}, {120, 129, 6}, {0, 8, 5}};
    for (const auto& r : rows) {
        for (int i = 0; i < r.payload; ++i) b[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
        EXPECT_EQ(LINK_UsbExchange(0, 0x10, 2, b.data(), r.payload, 0), r.payload);
        EXPECT_EQ(far.packets.back().total, r.total) << r.payload;
        EXPECT_EQ(far.packets.back().code, r.code) << r.payload;
        // The answer is reversed, so its first byte is the last one sent; an empty payload has no
        // byte to look at.
        if (r.payload) {
            EXPECT_EQ(b[0], r.payload - 1);
        }
    }
    // The toggle alternates with every exchange.
    const auto n = far.packets.size();
    EXPECT_NE(far.packets[n - 1].sequence & 0x10, far.packets[n - 2].sequence & 0x10);

    far.onMessage = [](std::uint16_t, std::uint8_t, const Bytes&) { return Bytes{}; };
    EXPECT_EQ(LINK_UsbExchange(0, 0x10, 2, b.data(), 4, 0), 0);
    far.busyFirst = true;
    far.onMessage = [](std::uint16_t, std::uint8_t, const Bytes&) { return Bytes{9, 8}; };
    EXPECT_EQ(LINK_UsbExchange(0, 0x10, 2, b.data(), 4, 0), 2);
    EXPECT_EQ(b[0], 9);
    far.busyFirst = false;

    // A lost answer: the interface is drained, resynchronised and asked again with the flag.
    const int resyncs = LINK_UsbResyncCount();
    // One answer is lost, so the same call has to recover by itself: it sends the raw byte 0x0D,
    // then repeats the packet with bit 0x08 set, and still returns the two bytes of the answer.
    far.dropAnswers = 1;
    EXPECT_EQ(LINK_UsbExchange(0, 0x10, 2, b.data(), 4, 0), 2);
    EXPECT_EQ(LINK_UsbResyncCount(), resyncs + 1);
    EXPECT_EQ(far.raw.back(), Bytes{0x0D});
    EXPECT_EQ(far.packets.back().sequence & 0x08, 0x08);
}

TEST_F(UsbTransport, AnInterfaceInUseElsewhere) {
    far.firmwareRuns = true;
    far.inUseAnswers = 1;
    // Says yes only to this exact question; with another wording the answer is 0 and the connect
    // would end the process, as the second half shows.
    LINK_UsbSetAsker([](const char* q) { return std::string(q) == "QUARNEX device already in use.\n\nReset device and connect ? " ? 1 : 0; });
    ASSERT_EQ(LINK_UsbConnect(0, -1).result, 0);
    EXPECT_EQ(std::count(far.raw.begin(), far.raw.end(), Bytes{0xBB, 0xBB}), 1);

    LINK_ResetUsbForTests();
    far.inUseAnswers = 1;
    LINK_UsbSetAsker([](const char*) { return 0; });
    // Stays -1 if nothing is thrown, so a connect that simply returns fails the check for code 2.
    int code = -1;
    try {
        LINK_UsbConnect(0, -1);
    } catch (const ProcessExit& e) {
        code = e.code;
    }
    EXPECT_EQ(code, 2);
}

TEST_F(UsbTransport, AFirmwareWithoutLoopbackAndHighSpeed) {
    far.firmwareRuns = true;
    far.noLoopback = true;
    far.connectFlags = 0x20;
    ASSERT_EQ(LINK_UsbConnect(0, -1).result, 0);
    int loops = 0;
    for (const auto& p : far.packets) loops += p.kind == 1 && p.command == 8;
    // The loopback test stops after its first unanswered request, where a firmware that knows it
    // gets 14, and the connect still succeeds.
    EXPECT_EQ(loops, 1);
    EXPECT_EQ(LINK_UsbHighSpeed(), 1);
    std::uint8_t record[64];
    EXPECT_EQ(LINK_UsbReadVersionText(record), 64);
    EXPECT_STREQ(reinterpret_cast<const char*>(record + 52), "3.05");
}

TEST_F(UsbTransport, TheVersionLinesOfTheInterface) {
    far.firmwareRuns = true;
    ASSERT_EQ(LINK_UsbConnect(0, -1).result, 0);
    LINK_AdapterConfigurationForTests().kind = ADAPTER_KIND_DEBUG_INTERFACE;
    LINK_AdapterSetTransport(LINK_UsbAdapterRequest);
    COM_ClearVersionLines();
    LINK_AddAdapterVersionLines();
    const auto& lines = COM_VersionLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Dravik/USB");
    EXPECT_EQ(lines[1], "   USB-Flash V3.05");
    // The transport hook outlives the test, so it is taken out again.
    LINK_AdapterSetTransport(nullptr);
}

TEST_F(UsbTransport, AFirmwareImageGoesInFlashChunksUntilOneIsRefused) {
    EXPECT_EQ(LINK_SendInterfaceFirmware(Bytes(10, 0).data(), 10), -1);   // not connected yet
    far.firmwareRuns = true;
    ASSERT_EQ(LINK_UsbConnect(0, -1).result, 0);
    Bytes image(3 * IF_FLASH_CHUNK);
    // The values repeat only after 7 * 256 = 1792 bytes, which doesn't divide the chunk size of
    // 16384, so a chunk sent with another's data is noticed.
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i / 7);
    far.packets.clear();
    ASSERT_EQ(LINK_SendInterfaceFirmware(image.data(), static_cast<int>(image.size())), 0);
    std::vector<std::uint32_t> offsets;
    for (const auto& p : far.packets) {
        if (p.kind != 1 || p.command != IF_CMD_FLASH) continue;
        ASSERT_EQ(p.payload.size(), 4u + IF_FLASH_CHUNK);
        const std::uint32_t word = HOST_GetU32(p.payload.data());
        offsets.push_back(word);
        EXPECT_TRUE(std::equal(p.payload.begin() + 4, p.payload.end(), image.begin() + (word & 0x7FFFFFFF)));
    }
    EXPECT_EQ(offsets, (std::vector<std::uint32_t>{0, 16384, 0x80000000u | 32768}));

    // The far end numbers chunks from this counter. Refusing index 1 lets two of the three arrive,
    // and the call returns 1.
    far.flashChunks = 0;
    far.refuseFlashChunk = 1;
    far.packets.clear();
    EXPECT_EQ(LINK_SendInterfaceFirmware(image.data(), static_cast<int>(image.size())), 1);
    EXPECT_EQ(far.flashChunks, 2);   // nothing after the refused chunk
}

TEST_F(UsbTransport, TheSystemsUsbFindsNoInterfaceHere) {
    LINK_UsbSetPipes(nullptr);
    const LinkOpenResult r = LINK_UsbConnect(0, -1);
    EXPECT_EQ(r.result, 50);
    EXPECT_EQ(r.text, "QUARNEX not connected");
}

}  // namespace
