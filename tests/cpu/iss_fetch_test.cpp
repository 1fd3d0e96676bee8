// Fetches from the direct blocks: the block a fetch came from serves the next fetches only while
// the interpreter runs; a block that changes between two calls is seen.
#include <memory>
#include <vector>

#include "cpu/iss_fixture.h"

namespace {

// Two direct blocks at 0x1000 and 0x2000 (everything else through the fetch routine, which fails).
struct PagedMachine {
    std::unique_ptr<IssPages> direct = std::make_unique<IssPages>();
    std::uint8_t** pages = direct->read;
    std::vector<std::uint8_t> a = std::vector<std::uint8_t>(ISS_BLOCK_MASK + 1, 0);
    std::vector<std::uint8_t> b = std::vector<std::uint8_t>(ISS_BLOCK_MASK + 1, 0);
    std::vector<std::uint8_t> other = std::vector<std::uint8_t>(ISS_BLOCK_MASK + 1, 0);

    PagedMachine() {
        CPU_Select(CpuClass::H8S, true);
        ISS_Reset();
        IssContext& c = ISS_Context();
        c.fetch = [] { return std::int32_t{-1}; };
        pages[1] = a.data();
        pages[2] = b.data();
        c.pages = direct.get();
        c.run = 1;
        for (auto& k : c.known) k = 0xFFFFFFFF;
    }
    ~PagedMachine() {
        ISS_Context().pages = nullptr;
        ISS_Context().fetch = nullptr;
    }
    static void Put(std::vector<std::uint8_t>& block, std::uint32_t offset, std::uint16_t word) {
        block[offset] = std::uint8_t(word >> 8);
        block[offset + 1] = std::uint8_t(word);
    }
};

TEST(IssFetch, AnInstructionAcrossTheBlockEndTakesItsSecondWordFromTheNextBlock) {
    PagedMachine m;
    PagedMachine::Put(m.a, 0xFFE, 0x7900);   // MOV.W #0x1234, R0
    PagedMachine::Put(m.b, 0x000, 0x1234);
    PagedMachine::Put(m.b, 0x002, 0x0180);   // SLEEP
    ISS_Context().reg[ISS_PC] = 0x1FFE;
    std::uint32_t done = 0;
    EXPECT_EQ(ISS_ExecuteRound(10, &done), 0);
    EXPECT_EQ(done, 2u);
    EXPECT_EQ(ISS_Context().reg[0] & 0xFFFF, 0x1234u);
    EXPECT_EQ(ISS_Context().run, 0u);
}

TEST(IssFetch, ABlockChangedBetweenTwoRoundsIsSeen) {
    PagedMachine m;
    // The first block: NOPs; its replacement: SLEEP after the first NOP.
    PagedMachine::Put(m.other, 0x002, 0x0180);
    ISS_Context().reg[ISS_PC] = 0x1000;
    std::uint32_t done = 0;
    EXPECT_EQ(ISS_ExecuteRound(1, &done), 0);
    EXPECT_EQ(ISS_Context().reg[ISS_PC], 0x1002u);
    m.pages[1] = m.other.data();
    EXPECT_EQ(ISS_ExecuteRound(5, &done), 0);
    EXPECT_EQ(done, 1u);
    EXPECT_EQ(ISS_Context().run, 0u);
    // A block that leaves the direct path goes to the routine, which fails the fetch.
    ISS_Context().run = 1;
    ISS_Context().reg[ISS_PC] = 0x1000;
    EXPECT_EQ(ISS_ExecuteRound(1, &done), 0);
    m.pages[1] = nullptr;
    EXPECT_EQ(ISS_ExecuteRound(1, &done), 1);
}

// A block off the direct path of fetches and reads for one granule: fetches and reads of the
// other granules take its bytes, those of the granule the routines.
TEST(IssFetch, OnlyTheWatchedGranuleOfABlockTakesTheRoutines) {
    PagedMachine m;
    static int fetches, reads;
    fetches = reads = 0;
    IssContext& c = ISS_Context();
    c.fetch = [] {
        ++fetches;
        IssContext& x = ISS_Context();
        x.reg[ISS_PC] += 2;
        return std::int32_t{0x0180};   // SLEEP
    };
    c.read = [](std::uint32_t, int, std::uint32_t* value, std::uint32_t, std::uint32_t* known) {
        ++reads;
        *value = 0x77;
        *known = 0xFFFFFFFF;
    };
    m.pages[1] = nullptr;
    m.direct->bytes[1] = m.a.data();
    m.direct->read_slow[1] = std::uint64_t{1} << 2;   // 0x1080-0x10BF
    // MOV.B @0x1040:16,R0L ; MOV.B @0x1090:16,R0H ; NOPs up to the watched granule
    PagedMachine::Put(m.a, 0x000, 0x6A08);
    PagedMachine::Put(m.a, 0x002, 0x1040);
    PagedMachine::Put(m.a, 0x004, 0x6A00);
    PagedMachine::Put(m.a, 0x006, 0x1090);
    m.a[0x040] = 0x33;
    m.a[0x090] = 0x44;
    c.reg[ISS_PC] = 0x1000;
    std::uint32_t done = 0;
    EXPECT_EQ(ISS_ExecuteRound(100, &done), 0);
    EXPECT_EQ(done, 2u + (0x80 - 8) / 2 + 1);   // the SLEEP comes from the routine
    EXPECT_EQ(fetches, 1);
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(c.reg[0] & 0xFFFF, 0x7733u);
    EXPECT_EQ(c.run, 0u);
    c.read = nullptr;
}

}  // namespace
