// The host's flash algorithms against the simulated status-register chip behind the scripted
// emulator: the command values of the variants, the write buffer's boundaries, the two page
// buffers, the 256-byte pages, locking, and failures that leave the chip in read mode; the target
// routine's preparation and the on-chip routine's calibration.
#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "load/flash/cmf.h"
#include "load/flash/flash.h"
#include "load/flash/fztat.h"
#include "load/flash/flash_target.h"
#include "load/load_fixture.h"
#include "sim/flashchip.h"
#include "win/msgline.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

class StatusFlash : public LoadFixture {
protected:
    std::unique_ptr<SimFlashChip> chip;
    void SetUp() override {
        LoadFixture::SetUp();
        FLASH_ResetForTests();
        Up();
    }
    void TearDown() override {
        FLASH_ResetForTests();
        LoadFixture::TearDown();
    }
    // The chip at address 0, answering the emulator's reads and writes unit by unit.
    SimFlashChip& Attach(int busWidth, bool pageVariant2 = false, std::uint32_t size = 0x20000) {
        return Attach(std::make_unique<SimFlashChip>(0, size, busWidth, pageVariant2));
    }
    SimFlashChip& Attach(std::unique_ptr<SimFlashChip> made) {
        chip = std::move(made);
        emu.onMessage = [this](LinkMessage* m) {
            const int command = m->bytes[LM_COMMAND];
            const std::uint32_t address = LINK_Get32(m, LM_ADDRESS), length = LINK_Get32(m, LM_LENGTH);
            int w = m->bytes[LM_WIDTH];
            if (w != 2 && w != 4) w = w == 8 ? 4 : 1;
            if ((command != 10 && command != 11) || !chip->Covers(address)) return;
            for (std::uint32_t i = 0; i < length; i += static_cast<std::uint32_t>(w)) {
                const int n = static_cast<int>(std::min<std::uint32_t>(static_cast<std::uint32_t>(w), length - i));
                std::uint8_t* p = m->data() + i;
                if (command == 11) {
                    std::uint32_t v = 0;
                    for (int k = 0; k < n; ++k) v = (v << 8) | p[k];
                    chip->Write(address + i, v, n);
                } else {
                    std::uint32_t v = chip->Read(address + i, n);
                    for (int k = n - 1; k >= 0; --k, v >>= 8) p[k] = static_cast<std::uint8_t>(v);
                }
            }
            m->bytes[LM_COMMAND] = 0;
        };
        return *chip;
    }
    int Write(std::uint32_t address, const Bytes& bytes) {
        return LINK_Status(EMU_WriteMemory(AddressValue{address, ACCESS_D}, static_cast<std::uint32_t>(bytes.size()), 0,
                                           bytes.data(), 0, 0));
    }
    // The values written, in order, optionally only those at an offset.
    std::vector<std::uint32_t> Writes(std::uint32_t from = 0) const {
        std::vector<std::uint32_t> out;
        for (std::size_t i = from; i < chip->cycles.size(); ++i)
            if (chip->cycles[i].write) out.push_back(chip->cycles[i].value);
        return out;
    }
    static Bytes Pattern(std::size_t n) {
        Bytes b(n);
        for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i * 7 + 1);
        return b;
    }
    Bytes Cells(std::uint32_t at, std::size_t n) const { return Bytes(chip->cells.begin() + at, chip->cells.begin() + at + n); }
};

// The chip's status shows each program and erase running for a few reads: erase sets FF,
// programming only clears bits.
TEST(SimulatedStatusChip, TheStatusReadsBusyThenReadyAndTheCellsFollowTheCommands) {
    SimFlashChip chip(0, 0x20000, 1);
    chip.busyReads = 2;
    const struct {
        const char* what;
        std::vector<std::uint8_t> cycles;   // written at offset 0x10
        std::uint8_t cell;                  // the byte at 0x10 afterwards
    } cases[] = {
        {"program", {0x40, 0x5A}, 0x5A},
        {"a second program only clears bits", {0x40, 0xA5}, 0x00},
        {"erase", {0x20, 0xD0}, 0xFF},
    };
    for (const auto& c : cases) {
        for (std::uint8_t v : c.cycles) chip.Write(0x10, v, 1);
        EXPECT_EQ(chip.Read(0x10, 1) & 0x80, 0u) << c.what << ": busy";
        EXPECT_EQ(chip.Read(0x10, 1) & 0x80, 0u) << c.what << ": still busy";
        EXPECT_EQ(chip.Read(0x10, 1), 0x80u) << c.what << ": ready without error bits";
        chip.Write(0x10, 0xFF, 1);   // read array
        EXPECT_EQ(chip.Read(0x10, 1), c.cell) << c.what;
    }
}

// Variant 4 swaps the nibbles of its commands; its status masks stay those of the others.
TEST_F(StatusFlash, SwappedNibbleVariantWritesItsOwnCommands) {
    Attach(4);
    ASSERT_EQ(Run("FLASH.Create 0x0--0x1FFFF 0x10000 T28F033O LONG"), "");
    ASSERT_EQ(Run("FLASH.Program ALL"), "");
    chip->cycles.clear();
    EXPECT_EQ(Write(0x100, {0x12, 0x34, 0x56, 0x78}), 1);
    EXPECT_EQ(Writes(), (std::vector<std::uint32_t>{0x50, 0x04, 0x12345678, 0xFF}));
    EXPECT_EQ(chip->cycles[1].offset, 0u);   // the setup goes to the sector's status address
    EXPECT_EQ(Cells(0x100, 4), (Bytes{0x12, 0x34, 0x56, 0x78}));
    ASSERT_EQ(Run("FLASH.Program"), "");
    chip->cycles.clear();
    EXPECT_EQ(Run("FLASH.Erase 0x10000--0x1FFFF"), "");
    EXPECT_EQ(Writes(), (std::vector<std::uint32_t>{0x02, 0x0D, 0xFFFFFFFF, 0xFFFFFFFF}));
    EXPECT_EQ(chip->erases, 1);
}

// A write that starts 8 bytes before a buffer boundary fills one buffer with those 8 bytes, the
// next with the rest; each buffer gets its own count.
TEST_F(StatusFlash, BufferedWriteStartsAnewAtTheBufferBoundary) {
    Attach(2);
    ASSERT_EQ(Run("FLASH.Create 0x0--0x1FFFF 0x10000 I28F200S3 WORD"), "");
    ASSERT_EQ(Run("FLASH.Program ALL"), "");
    chip->cycles.clear();
    const Bytes data = Pattern(40);
    EXPECT_EQ(Write(0x18, data), 1);   // the buffer holds 32 bytes
    std::vector<std::uint32_t> counts;
    const std::vector<std::uint32_t> w = Writes();
    for (std::size_t i = 0; i + 1 < w.size(); ++i)
        if (w[i] == 0xE8) counts.push_back(w[i + 1]);
    EXPECT_EQ(counts, (std::vector<std::uint32_t>{3, 15}));
    EXPECT_EQ(Cells(0x18, 40), data);
    EXPECT_EQ(Write(0x41, {1, 2}), 18);   // the sector logic refuses a misaligned piece first
}

// 300 bytes through the page buffers of a byte-wide chip: 128, 128 and 44 bytes, each page
// loaded while the previous one programs (its block status is read only after the next load).
TEST_F(StatusFlash, PageBuffersLoadTheNextPageWhileOneProgams) {
    Attach(1);
    ASSERT_EQ(Run("FLASH.Create 0x0--0x1FFFF 0x10000 I28F016B"), "");
    ASSERT_EQ(Run("FLASH.Program ALL"), "");
    chip->cycles.clear();
    const Bytes data = Pattern(300);
    EXPECT_EQ(Write(0x1000, data), 1);
    EXPECT_EQ(Cells(0x1000, 300), data);
    std::vector<std::uint32_t> loads;
    std::size_t secondLoad = 0, firstPageWrite = 0;
    for (std::size_t i = 0; i + 1 < chip->cycles.size(); ++i) {
        const SimFlashCycle& c = chip->cycles[i];
        if (!c.write) continue;
        if (c.value == 0xE0 && c.offset == 4) {   // the sequential load at the global status address
            loads.push_back(chip->cycles[i + 1].value);
            if (loads.size() == 2) secondLoad = i;
        }
        if (c.value == 0x0C && c.offset == 0x1000 && !firstPageWrite) firstPageWrite = i;
    }
    EXPECT_EQ(loads, (std::vector<std::uint32_t>{127, 127, 43}));
    // The first read of the block status (offset 2 of the block) after the first page write.
    std::size_t blockStatus = 0;
    for (std::size_t i = firstPageWrite; i < chip->cycles.size() && !blockStatus; ++i)
        if (!chip->cycles[i].write && chip->cycles[i].offset == 2 && i > secondLoad) blockStatus = i;
    EXPECT_GT(firstPageWrite, 0u);
    EXPECT_LT(secondLoad, blockStatus);
    // The chip has no chip erase: erasing the whole unit goes block by block.
    ASSERT_EQ(Run("FLASH.Erase ALL"), "");
    EXPECT_EQ(Cells(0x1000, 300), Bytes(300, 0xFF));
}

TEST_F(StatusFlash, PageProgramTakesWholeAlignedPagesOnly) {
    Attach(1);
    ASSERT_EQ(Run("FLASH.Create 0x0--0x1FFFF 0x10000 M29F800A"), "");
    ASSERT_EQ(Run("FLASH.Program ALL"), "");
    EXPECT_EQ(Write(0x200, Pattern(255)), 20);
    EXPECT_EQ(Write(0x280, Pattern(256)), 20);
    EXPECT_EQ(chip->programs, 0);
    const Bytes page = Pattern(512);
    EXPECT_EQ(Write(0x300, page), 1);
    EXPECT_EQ(Cells(0x300, 512), page);
    EXPECT_EQ(chip->programs, 2);
}

// A block already in the wanted state costs the identifier read and the reset only.
TEST_F(StatusFlash, LockingALockedBlockOnlyReadsItsState) {
    Attach(2);
    ASSERT_EQ(Run("FLASH.Create 0x0--0x1FFFF 0x10000 I28F200S3 WORD"), "");
    chip->locked[0] = 1;
    chip->cycles.clear();
    EXPECT_EQ(Run("FLASH.LOCK 0x0--0xFFFF"), "");
    EXPECT_EQ(Writes(), (std::vector<std::uint32_t>{0x90, 0xFFFF, 0xFFFF}));
    EXPECT_EQ(Run("FLASH.UNLOCK ALL"), "");
    EXPECT_EQ(chip->locked, (Bytes{0, 0}));
    EXPECT_EQ(Run("FLASH.LOCK 0x10000--0x1FFFF"), "");
    EXPECT_EQ(chip->locked, (Bytes{0, 1}));
    // The plain rows lock through their own sequence.
    Attach(1);
    ASSERT_EQ(Run("FLASH.Delete ALL"), "");
    ASSERT_EQ(Run("FLASH.Create 0x0--0x1FFFF 0x10000 I28F001B"), "");
    EXPECT_EQ(Run("FLASH.LOCK ALL"), "");
    EXPECT_EQ(chip->locked, (Bytes{1, 1}));
}

// The host's JEDEC algorithms on the chip model in its JEDEC form: with unlock cycles before each
// unit and in unlock-bypass mode, sector and chip erase.
TEST_F(StatusFlash, JedecChipProgramsAndErases) {
    for (const char* device : {"AM29F010", "AM29LV010"}) {
        SCOPED_TRACE(device);
        Attach(SimFlashChip::Jedec(0, 0x20000, 1, 0x4000));
        ASSERT_EQ(Run("FLASH.Delete ALL"), "");
        ASSERT_EQ(Run(std::string("FLASH.Create 0x0--0x1FFFF 0x4000 ") + device), "");
        ASSERT_EQ(Run("FLASH.Program ALL"), "");
        const Bytes data = Pattern(64);
        EXPECT_EQ(Write(0x4010, data), 1);
        EXPECT_EQ(Cells(0x4010, 64), data);
        EXPECT_EQ(chip->programs, 64);
        ASSERT_EQ(Run("FLASH.Program"), "");
        chip->cells[0x100] = 0;
        EXPECT_EQ(Run("FLASH.Erase 0x4000--0x7FFF"), "");
        EXPECT_EQ(Cells(0x4010, 2), (Bytes{0xFF, 0xFF}));
        EXPECT_EQ(chip->cells[0x100], 0);
        EXPECT_EQ(Run("FLASH.Erase ALL"), "");
        EXPECT_EQ(chip->cells[0x100], 0xFF);
    }
}

// Error bits of each family end program and erase with their errors (status 20 is the memory
// path's "#emu_errflpro"), and the chip reads its array again afterwards.
TEST_F(StatusFlash, ErrorBitsFailAndLeaveTheChipInReadMode) {
    struct Row {
        const char* create;
        int width;
        bool v2;
        std::uint32_t size;
    } rows[] = {
        {"FLASH.Create 0x0--0x1FFFF 0x10000 I28F001B", 1, false, 0x20000},
        {"FLASH.Create 0x0--0x1FFFF 0x10000 I28F200B WORD", 2, false, 0x20000},
        {"FLASH.Create 0x0--0x1FFFF 0x10000 I28F200S3 WORD", 2, false, 0x20000},
        {"FLASH.Create 0x0--0x1FFFF 0x10000 I28F016 WORD", 2, true, 0x20000},
        {"FLASH.Create 0x0--0x1FFFF 0x10000 M29F800A", 1, false, 0x20000},
    };
    EXPECT_STREQ(EMU_ErrorInfo(20).key, "#emu_errflpro");
    for (const Row& r : rows) {
        SCOPED_TRACE(r.create);
        Attach(r.width, r.v2, r.size);
        ASSERT_EQ(Run("FLASH.Delete ALL"), "");
        ASSERT_EQ(Run(r.create), "");
        ASSERT_EQ(Run("FLASH.Program ALL"), "");
        chip->programError = 0x10;
        EXPECT_EQ(Write(0x0, Pattern(256)), 20);
        ASSERT_EQ(Run("FLASH.Program"), "");
        chip->cells[0x10] = 0x5A;
        chip->eraseError = 0x20;
        EXPECT_EQ(Run("FLASH.Erase 0x0--0xFFFF"), "#emu_errflera");
        EXPECT_EQ(chip->erases, 0);
        std::uint8_t b = 0;
        EXPECT_EQ(EMU_ReadByte(AddressValue{0x10, ACCESS_D}, &b), 1);
        EXPECT_EQ(b, 0x5A);
    }
}

}  // namespace

namespace {

// A preparation that fails after it wrote the routine into the code area gives that RAM back
// before its error goes on: the data area cannot be read here.
class TargetPreparation : public LoadFixture {
protected:
    void SetUp() override {
        LoadFixture::SetUp();
        FLASH_ResetForTests();
        Up();
    }
    void TearDown() override {
        FLASH_ResetForTests();
        LoadFixture::TearDown();
    }
};

TEST_F(TargetPreparation, FailureRestoresTheCodeArea) {
    std::ofstream(dir + "/r.bnk", std::ios::binary) << std::string(16, '\x01');
    for (std::uint32_t a = 0x1000; a < 0x1100; ++a) emu.memory[a] = 0xEE;
    emu.statusFor[0] = 16;
    emu.onMessage = [](LinkMessage* m) {
        const std::uint32_t a = LINK_Get32(m, LM_ADDRESS);
        if (m->bytes[LM_COMMAND] == 10 && a >= 0x8000 && a < 0x8400) m->bytes[LM_COMMAND] = 0;   // failed
    };
    ASSERT_EQ(Run("FLASH.TARGET 0x1000--0x10FF 0x8000--0x83FF " + dir + "/r.bnk"), "");
    ASSERT_EQ(Run("FLASH.Create 0x400000--0x40FFFF TARGET"), "");
    const int writes = emu.Count(11);
    Run("FLASH.Erase ALL");
    EXPECT_EQ(emu.Count(11) - writes, 3);   // the image, the trap and the code area put back
    bool same = true;
    for (std::uint32_t a = 0x1000; a < 0x1100; ++a) same &= emu.memory[a] == 0xEE;
    EXPECT_TRUE(same);
    // With the data area readable the same pass writes the image and the trap and puts both back.
    emu.onMessage = nullptr;
    const int before = emu.Count(11);
    Run("FLASH.Erase ALL");   // whatever the scripted target answers for the routine
    EXPECT_GT(emu.Count(11), before + 3);
    same = true;
    for (std::uint32_t a = 0x1000; a < 0x1100; ++a) same &= emu.memory[a] == 0xEE;
    EXPECT_TRUE(same);
}

// The on-chip routine's calibration: t is the run time of the timing call in microseconds, and
// each delay of the table becomes t-scaled turns of the routine's loop, rounded.
TEST_F(TargetPreparation, OnChipCalibrationCountsAndLimits) {
    EXPECT_EQ(FLASH_FztatCalibration(-2000 * 12800), 2000u);
    EXPECT_EQ(FLASH_CalibrationWord(), 2000u);
    const std::vector<std::uint32_t> counts = FLASH_FztatCounts(2000);
    ASSERT_EQ(counts.size(), 17u);
    EXPECT_EQ(counts[12], 225000u);   // 9000 us
    EXPECT_EQ(counts[0], 25u);        // 1 us
    for (std::int64_t t : {1000, 200000, 0}) {
        EXPECT_EQ(Raised([t] { FLASH_FztatCalibration(-t * 12800); }), "#emu_errfltim") << t;
        EXPECT_EQ(FLASH_CalibrationWord(), 0u);
    }
    EXPECT_EQ(FLASH_FztatCalibration(-1001 * 12800 - 12799), 1001u);   // the division truncates
}

// The CMF timing words of the three version groups; Q stays where the group has none.
TEST_F(TargetPreparation, CmfTimingOfEachVersionGroup) {
    struct Row {
        std::uint32_t version, t, p, e, q;
    } rows[] = {
        {0x400, 100, 0x28000000, 0x28000000, 0x5A5A5A5A},
        {0x400, 400, 0x08000000, 0x08000000, 0x5A5A5A5A},
        {0x3010, 100, 0x29030000, 0x2B250000, 0x5A5A5A5A},
        {0x3021, 85, 0x29040000, 0x2B2C0000, 0x5A5A5A5A},
        {0x3100, 150, 0x21230000, 0x23020000, 0x21060000},   // the two-thirds division
        {0x3100, 200, 0x19270000, 0x1B030000, 0x19070000},
    };
    for (const Row& r : rows) {
        const CmfTiming t = FLASH_CmfTimingFor(r.version, r.t, 0x5A5A5A5A);
        EXPECT_EQ(t.p, r.p) << std::hex << r.version << " " << std::dec << r.t;
        EXPECT_EQ(t.e, r.e) << std::hex << r.version << " " << std::dec << r.t;
        EXPECT_EQ(t.q, r.q) << std::hex << r.version << " " << std::dec << r.t;
    }
}

// The module's begin with the scripted back end as module and routine: the configuration word
// is marked, all blocks unprotected, the routine timed once (a run outside 85 to 535 ms is shown
// and clamped) and the control word gets the program timing; the end protects every block again.
TEST_F(TargetPreparation, CmfBeginCalibratesAndEndProtects) {
    struct Row {
        std::uint32_t ms, control;
        bool shown;
    } rows[] = {{60, 0xED84FFFB, true}, {700, 0xCD82FFFB, true}, {200, 0xDD83FFFB, false}};   // a few ms more pass
    auto put = [this](std::uint32_t a, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) emu.memory[a + static_cast<std::uint32_t>(i)] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
    };
    auto get = [this](std::uint32_t a) {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = v << 8 | emu.memory[a + static_cast<std::uint32_t>(i)];
        return v;
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.ms);
        FLASH_ResetForTests();
        put(0x9F8, 0x30100002);   // version 0x3010, block base 0x400000
        put(0x1000, 0x123456AB);  // MCR
        put(0x1008, 0xFFFFFFFF);  // CTL
        const std::uint32_t ms = r.ms;
        emu.onMessage = [this, ms, put](LinkMessage* m) {
            if (m->bytes[LM_COMMAND] != 44) return;
            clock.AdvanceMs(ms);
            emu.stopAfterPolls = 0;
            put(0x400000 + 0x3FD800 + 28, 0);   // the routine's result
        };
        ASSERT_EQ(Run("FLASH.Create 0x0--0x3FFFF CMFFLASH 0x1000"), "");
        WIN_ResetMessageLine();
        EXPECT_EQ(Raised([] { FLASH_CmfBegin(FLASH_Sector(0), 0, 0); }), "");
        EXPECT_EQ(WIN_MessageHelpKey() == "#emu_errfltim", r.shown) << WIN_MessageHelpKey();
        EXPECT_EQ(get(0x9F8), 0x30100802u);
        EXPECT_EQ(get(0x8C0), 0x04000000u);
        EXPECT_EQ(get(0x1000), 0x12345600u);
        EXPECT_EQ(get(0x1008), r.control);
        EXPECT_EQ(Raised([] { FLASH_CmfEnd(FLASH_Sector(0), -1, 0); }), "");
        EXPECT_EQ(get(0x1000), 0x123456FFu);
        EXPECT_EQ(get(0x1008), r.control & 0xFFFF00FF);
        emu.onMessage = nullptr;
    }
}

}  // namespace
