/*
 * Checks how the EMU_ functions read, write, fill and compare memory through the link layer. The
 * tests share one fixture, which resets the address and link state before each of them, and most
 * place known bytes in memory, make one access and compare both the data and the status. Where the
 * region map matters, a test installs its own before the access. Reads that return a message are
 * finished by a second call that takes this message and fills the caller's buffer.
 */
#include <cstring>

#include "debug/access.h"
#include "link/link_fixture.h"

namespace {

class AccessLayer : public LinkFixture {
protected:
    void SetUp() override {
        // The base fixture is set up first, since the resets below work on the state it prepares;
        // systemState comes last so that they cannot overwrite it.
        LinkFixture::SetUp();
        EMU_ResetAddressForTests();
        LINK_InitLinkState();
        EMU_State().systemState = 11;   // the local back end serves ordinary classes while up
    }
    // Writes through the link layer and not through the EMU_ write functions, so a fault in those
    // cannot hide in the test data.
    void Poke(std::uint32_t address, std::initializer_list<std::uint8_t> bytes) {
        std::vector<std::uint8_t> v(bytes);
        LINK_WriteHostMemory(address, 0, static_cast<std::uint32_t>(v.size()), 1, v.data());
    }
    static AddressValue D(std::uint32_t offset) { return AddressValue{offset, ACCESS_D}; }
};

// In these rows the width is the largest of 1, 2 and 4 that divides both offset and length: 0x1004
// with length 8 gives 4, with length 6 only 2. A width given as the third argument wins, even at
// an odd address.
TEST_F(AccessLayer, AutomaticWidth) {
    struct Row {
        std::uint32_t offset, length;
        int width;
    } rows[] = {{0x1002, 6, 2}, {0x1003, 6, 1}, {0x1004, 8, 4}, {0x1004, 6, 2}, {0x1000, 3, 1}};
    for (const Row& r : rows) EXPECT_EQ(EMU_AutoWidth(r.offset, r.length, 0), r.width) << std::hex << r.offset;
    EXPECT_EQ(EMU_AutoWidth(0x1003, 6, 4), 4);
}

// The first region ends at 0x10FF, so the first message holds only 2 of the 6 bytes. The continue
// call takes them from that message and fetches the other 4 from 0x1100.
TEST_F(AccessLayer, ReadIsSplitAtARegionEndAndJoined) {
    EMU_StandinSetMapRegions({{0x1000, 0x10FF, 0}, {0x1100, 0x11FF, 0}});
    Poke(0x10FE, {1, 2, 3, 4, 5, 6});
    LinkMessage* first = EMU_ReadMemory(D(0x10FE), 6, 0, 0);
    EXPECT_EQ(LINK_Get32(first, LM_LENGTH), 2u);
    std::uint8_t out[6] = {};
    EXPECT_EQ(EMU_ReadMemoryContinue(D(0x10FE), 6, first, out), 1);
    EXPECT_EQ(std::vector<std::uint8_t>(out, out + 6), (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6}));
}

TEST_F(AccessLayer, UnmappedRegionReadsAsFillBytesAndStatusPerUnit) {
    // The flag 0x40000000 marks the second region as having no memory; accesses there are expected
    // to answer 22.
    EMU_StandinSetMapRegions({{0x2000, 0x2007, 0}, {0x2008, 0x200F, 0x40000000}});
    Poke(0x2000, {9, 9, 9, 9, 9, 9, 9, 9});
    LinkMessage* m = EMU_ReadMemory(D(0x2008), 8, 4, 0);
    EXPECT_EQ(LINK_Status(m), 22);
    EXPECT_TRUE(LINK_IsStaticMessage(m));
    EXPECT_EQ(m->data()[0] | m->data()[7], 0);

    std::uint8_t out[16], status[16];
    // The buffer starts as 0xEE, so the zeros expected in the upper half must have been written by
    // the call.
    std::memset(out, 0xEE, sizeof out);
    m = EMU_ReadMemory(D(0x2000), 16, 4, 0);
    EXPECT_EQ(EMU_ReadMemoryWithStatus(D(0x2000), 16, m, out, status), 1);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(status[i], i < 8 ? 1 : 22) << i;
        EXPECT_EQ(out[i], i < 8 ? 9 : 0) << i;
    }
    // A write there touches nothing and answers 22.
    std::uint8_t b[2] = {1, 2};
    EXPECT_EQ(LINK_Status(EMU_WriteMemory(D(0x2008), 2, 0, b, 0, 0)), 22);
}

TEST_F(AccessLayer, CheckModeTwoComparesWithoutWriting) {
    AttachController();
    // Set again after attaching, so the test runs in this state whatever AttachController leaves
    // behind.
    EMU_State().systemState = 11;
    for (std::uint32_t i = 0; i < 4; ++i) emu.memory[0x3000 + i] = static_cast<std::uint8_t>(0x10 + i);
    std::uint8_t expected[4] = {0x10, 0x11, 0x99, 0x13};
    LinkMessage* m = EMU_WriteMemory(D(0x3000), 4, 0, expected, 2, 0);
    // Count(11) tells the modes apart: it stays 0 after the pure comparison and is 1 once mode 1
    // has written. The first difference is at index 2, hence address 0x3002 in the message.
    EXPECT_EQ(emu.Count(11), 0);
    EXPECT_EQ(LINK_Status(m), 15);
    EXPECT_EQ(LINK_Get32(m, LM_ADDRESS), 0x3002u);
    EXPECT_EQ(LINK_Complete(m), 15);
    EXPECT_STREQ(EMU_PendingErrorKey(), "#emu_errverify");
    // Mode 1 writes first: then the same bytes compare equal.
    m = EMU_WriteMemory(D(0x3000), 4, 0, expected, 1, 0);
    EXPECT_EQ(emu.Count(11), 1);
    EXPECT_EQ(LINK_Complete(m), 1);
}

// The end address is included: 0x4000 to 0x4006 is 7 bytes, so the pattern runs twice and is cut
// after its first byte. The second range is shorter than the pattern and takes 2 bytes. The zero
// after each range shows that the fill stopped there.
TEST_F(AccessLayer, FillRepeatsAThreeBytePattern) {
    const std::uint8_t pattern[3] = {0xAA, 0xBB, 0xCC};
    EXPECT_EQ(LINK_Complete(EMU_FillMemory(D(0x4000), 0x4006, 3, 1, pattern, 0, 0)), 1);
    EXPECT_EQ(LINK_Complete(EMU_FillMemory(D(0x5000), 0x5001, 3, 0, pattern, 0, 0)), 1);
    std::uint8_t out[8] = {};
    EMU_ReadMemoryBlock(D(0x4000), 8, 0, out);
    EXPECT_EQ(std::vector<std::uint8_t>(out, out + 8),
              (std::vector<std::uint8_t>{0xAA, 0xBB, 0xCC, 0xAA, 0xBB, 0xCC, 0xAA, 0}));
    EMU_ReadMemoryBlock(D(0x5000), 3, 0, out);
    EXPECT_EQ(std::vector<std::uint8_t>(out, out + 3), (std::vector<std::uint8_t>{0xAA, 0xBB, 0}));
}

TEST_F(AccessLayer, ByteOrderOfTheValueReaders) {
    Poke(0x6000, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0});
    std::uint16_t w = 0;
    std::uint32_t l = 0;
    std::uint64_t q = 0;
    EMU_ReadWord(D(0x6000), &w);
    EMU_ReadLong(D(0x6000), &l);
    EMU_ReadQuad(D(0x6000), &q);
    EXPECT_EQ(w, 0x1234);
    EXPECT_EQ(l, 0x12345678u);
    EXPECT_EQ(q, 0x123456789ABCDEF0ull);
    std::uint8_t host[4];
    EMU_ReadValueHostOrder(D(0x6000), host, 4);
    // The reversed order is that of a little-endian host, which this check takes for granted.
    EXPECT_EQ(std::vector<std::uint8_t>(host, host + 4), (std::vector<std::uint8_t>{0x78, 0x56, 0x34, 0x12}));
    EMU_SetLittleEndian(1);
    EMU_ReadWord(D(0x6000), &w);
    EXPECT_EQ(w, 0x3412);
    EMU_ReadQuad(D(0x6000), &q);
    EXPECT_EQ(q, 0x123456789ABCDEF0ull);   // always read as big-endian
}

TEST_F(AccessLayer, AlignedReadFillsExactlyTheCallersBytes) {
    Poke(0x7000, {1, 2, 3, 4, 5, 6, 7, 8});
    std::uint8_t buffer[7];
    // The 0xEE bytes on both sides of the three requested ones show whether the wider read spills
    // into the caller's buffer.
    std::memset(buffer, 0xEE, sizeof buffer);
    // Three bytes from offset 1: the words 0x7000..0x7007 are read, only bytes 1..3 land.
    EXPECT_EQ(EMU_ReadMemoryAligned(D(0x7001), buffer + 2, 3), 1);
    EXPECT_EQ(std::vector<std::uint8_t>(buffer, buffer + 7),
              (std::vector<std::uint8_t>{0xEE, 0xEE, 2, 3, 4, 0xEE, 0xEE}));
}

// The map denies the target all memory, so these accesses succeed only if the host class skips the
// region check.
TEST_F(AccessLayer, HostMemoryClassGoesStraightToTheImage) {
    EMU_StandinSetMapRegions({{0, 0xFFFFFFFF, 0x40000000}});   // no memory anywhere for the target
    std::uint8_t b[2] = {5, 6};
    EXPECT_EQ(EMU_WriteMemoryBlock(AddressValue{0x100, ACCESS_HOST}, 2, 0, b, 1), 1);
    std::uint8_t out[2] = {};
    EXPECT_EQ(EMU_ReadMemoryBlock(AddressValue{0x100, ACCESS_HOST}, 2, 0, out), 1);
    EXPECT_EQ(out[1], 6);
}

}  // namespace
