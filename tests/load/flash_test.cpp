// FLASH programming against an AM29F010 modelled behind the scripted emulator: the sector table,
// Program mode writes, AUTO buffering with one update, erase, and misaligned programming.
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "core/argstack.h"
#include "core/cmd.h"
#include "core/module.h"
#include "debug/breakpoints.h"
#include "debug/onchip.h"
#include "load/load_fixture.h"
#include "load/flash/flash.h"
#include "load/load.h"
#include "sym/sym.h"
#include "win/area.h"

namespace {

using Cycle = std::pair<std::uint32_t, std::uint8_t>;

// A byte-wide JEDEC chip of 128 KB at address 0 with 16 KB sectors: the unlock cycles, program,
// sector and chip erase and reset; writes without a command sequence are ignored.
struct Jedec29F010 {
    std::vector<std::uint8_t> cells = std::vector<std::uint8_t>(0x20000, 0xFF);
    // Every write lands here in order, including resets and those the state machine ignores; reads
    // are not recorded. An empty list therefore proves that nothing was written to the chip.
    std::vector<Cycle> cycles;
    // Progress through a command: 0 idle, 1 and 2 after the two unlock cycles, 3 waiting for the
    // data to program, 4 after the erase setup 0x80, 5 and 6 after the second unlock pair. A write
    // that doesn't fit its step drops back to 0, so a broken sequence has to start over.
    int state = 0;
    int programs = 0, sectorErases = 0, chipErases = 0;

    void Write(std::uint32_t a, std::uint8_t v) {
        cycles.emplace_back(a, v);
        // In state 3 the value is data, so 0xF0 must be programmed there like any other byte
        // instead of resetting the chip.
        if (v == 0xF0 && state != 3) {
            state = 0;
            return;
        }
        switch (state) {
            case 0: state = a == 0x5555 && v == 0xAA ? 1 : 0; break;
            case 1: state = a == 0x2AAA && v == 0x55 ? 2 : 0; break;
            case 2: state = a == 0x5555 && v == 0xA0 ? 3 : a == 0x5555 && v == 0x80 ? 4 : 0; break;
            case 3:
                // Programming can clear bits but not set them: 0xA5 over 0x5A leaves 0x00. Without
                // an erase first, a rewrite shows up as a wrong cell.
                cells[a] &= v;
                ++programs;
                state = 0;
                break;
            case 4: state = a == 0x5555 && v == 0xAA ? 5 : 0; break;
            case 5: state = a == 0x2AAA && v == 0x55 ? 6 : 0; break;
            case 6:
                if (v == 0x30) {
                    // The written address picks the sector by dropping its low 14 bits: 0x7123
                    // gives 0x4000, so 0x4000 to 0x7FFF become 0xFF. A chip erase, in contrast,
                    // needs its 0x10 at 0x5555.
                    std::fill(cells.begin() + (a & ~0x3FFFu), cells.begin() + (a & ~0x3FFFu) + 0x4000, 0xFF);
                    ++sectorErases;
                } else if (v == 0x10 && a == 0x5555) {
                    std::fill(cells.begin(), cells.end(), 0xFF);
                    ++chipErases;
                }
                state = 0;
                break;
        }
    }
    void Attach(ScriptedEmulator& emu) {
        emu.onMessage = [this](LinkMessage* m) {
            int command = m->bytes[LM_COMMAND];
            std::uint32_t address = LINK_Get32(m, LM_ADDRESS), length = LINK_Get32(m, LM_LENGTH);
            // Other commands and addresses past the chip return with the message untouched, which
            // leaves them to the scripted emulator.
            if ((command != 10 && command != 11) || address >= cells.size()) return;
            for (std::uint32_t i = 0; i < length; ++i) {
                // A block write is played as single byte cycles at rising addresses, so a command
                // sequence advances one step per byte. Reads return the cells in any state,
                // because this model has no status polling.
                if (command == 11) Write(address + i, m->data()[i]);
                else m->data()[i] = cells[address + i];
            }
            m->bytes[LM_COMMAND] = 0;   // answered here
        };
    }
};

// Drives FLASH commands and memory accesses through the host while the chip model records what
// arrives. Comparing Read with chip.cells tells data the host still buffers from data that is
// really programmed.
class Flash : public LoadFixture {
protected:
    Jedec29F010 chip;
    void SetUp() override {
        LoadFixture::SetUp();
        FLASH_ResetForTests();
        Up();
        // The callback keeps a pointer to the chip, which works because the chip is a member and
        // stays in place for the whole test.
        chip.Attach(emu);
    }
    void TearDown() override {
        FLASH_ResetForTests();
        LoadFixture::TearDown();
    }
    // Returns the status of the write: the tests expect 1 for success and 18 for a misaligned
    // piece.
    int Write(std::uint32_t address, std::vector<std::uint8_t> bytes) {
        return LINK_Status(EMU_WriteMemory(AddressValue{address, ACCESS_D}, static_cast<std::uint32_t>(bytes.size()), 0,
                                           bytes.data(), 0, 0));
    }
    // Goes through the host's memory path, so buffered AUTO data is seen here before the chip has
    // it.
    std::vector<std::uint8_t> Read(std::uint32_t address, std::uint32_t n) {
        std::vector<std::uint8_t> out(n);
        EXPECT_EQ(EMU_ReadMemoryBlock(AddressValue{address, ACCESS_D}, n, 0, out.data()), 1);
        return out;
    }
};

TEST_F(Flash, CreateMakesSectorsOfOneUnit) {
    EXPECT_EQ(Run("FLASH.Create 0x0--0xFFFF 0x4000 AM29F010"), "");
    ASSERT_EQ(FLASH_SectorCount(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(FLASH_Sector(i)->start.offset, 0x4000u * static_cast<std::uint32_t>(i));
        EXPECT_EQ(FLASH_Sector(i)->unit, 1);
    }
    // Without a sector size the whole range becomes one sector: index 4, following 0 to 3 of the
    // first unit.
    EXPECT_EQ(Run("FLASH.Create 0x10000--0x1FFFF AM29F010"), "");
    EXPECT_EQ(FLASH_Sector(4)->unit, 2);
    // 0x3000 does not divide the 0x10000 bytes evenly, and 0x20000 exceeds the range; the two
    // cases have different errors.
    EXPECT_EQ(Run("FLASH.Create 0x20000--0x2FFFF 0x3000 AM29F010"), "##cbf_serror");
    EXPECT_EQ(Run("FLASH.Create 0x20000--0x2FFFF 0x20000 AM29F010"), "##cbf_valtoolarge");
    AREA_ResetForTests();
    EXPECT_EQ(Run("FLASH.List"), "");
    // The newest line is the last sector's: its range, type, width, state and unit, nothing else.
    EXPECT_EQ(AREA_LineText(0, 0), "  C:010000--01FFFF AM29F010  byte          2.");
}

TEST_F(Flash, ProgramModeSendsTheJedecSequencePerByte) {
    ASSERT_EQ(Run("FLASH.Create 0x0--0xFFFF 0x4000 AM29F010"), "");
    ASSERT_EQ(Run("FLASH.Program ALL"), "");
    chip.cycles.clear();
    EXPECT_EQ(Write(0x1000, {0x12, 0x34}), 1);
    EXPECT_EQ(chip.cells[0x1000], 0x12);
    EXPECT_EQ(chip.cells[0x1001], 0x34);
    // Two bytes take four cycles each, three of command and one of data. The count is a lower
    // bound, so further writes such as a reset may follow.
    ASSERT_GE(chip.cycles.size(), 8u);
    const std::vector<Cycle> first(chip.cycles.begin(), chip.cycles.begin() + 4);
    EXPECT_EQ(first, (std::vector<Cycle>{{0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0xA0}, {0x1000, 0x12}}));
    EXPECT_EQ(chip.programs, 2);
    // A load reaches the flash through the same path.
    std::ofstream(dir + "/p.bin", std::ios::binary) << "\x01\x02\x03";
    EXPECT_EQ(Run("Data.LOAD.Binary " + dir + "/p.bin 0x2000"), "");
    EXPECT_EQ(chip.cells[0x2002], 0x03);
    EXPECT_EQ(Run("FLASH.Program"), "");
    EXPECT_EQ(FLASH_Mode(), 0);
}

TEST_F(Flash, MisalignedProgramWriteIsRefused) {
    ASSERT_EQ(Run("FLASH.Create 0x0--0xFFFF AM29F100 WORD"), "");
    ASSERT_EQ(Run("FLASH.Program ALL"), "");
    chip.cycles.clear();
    // With a word-wide device the odd address 0x1001 is refused before any cycle reaches the chip,
    // not after part of the data is programmed.
    EXPECT_EQ(Write(0x1001, {1, 2, 3}), 18);
    EXPECT_STREQ(EMU_ErrorInfo(18).key, "#emu_erralign");
    EXPECT_TRUE(chip.cycles.empty());
}

TEST_F(Flash, AutoBuffersUntilOneUpdate) {
    ASSERT_EQ(Run("FLASH.Create 0x0--0xFFFF 0x4000 AM29F010"), "");
    ASSERT_EQ(Run("FLASH.AUTO ALL"), "");
    chip.cycles.clear();
    EXPECT_EQ(Write(0x4010, {0xA5, 0x5A}), 1);
    EXPECT_TRUE(chip.cycles.empty());
    EXPECT_EQ(chip.cells[0x4010], 0xFF);
    EXPECT_EQ(Read(0x4010, 2), (std::vector<std::uint8_t>{0xA5, 0x5A}));
    // Pending data belongs to its place: the write at 0x4010 leaves the range at 0 unaffected.
    EXPECT_EQ(FLASH_RangeHasPending(AddressValue{0x4010, ACCESS_D}, 2), 1);
    EXPECT_EQ(FLASH_RangeHasPending(AddressValue{0x0, ACCESS_D}, 16), 0);
    EXPECT_EQ(Raised([] { EMU_StartTarget(0); }), "");   // a Go programs the pending sectors first
    EXPECT_EQ(chip.sectorErases, 1);
    EXPECT_EQ(chip.cells[0x4010], 0xA5);
    EXPECT_EQ(chip.cells[0x4011], 0x5A);
    EXPECT_EQ(FLASH_RangeHasPending(AddressValue{0x4010, ACCESS_D}, 2), 0);
    // The second start must find nothing pending; an unchanged erase count shows that the first
    // update emptied the buffer.
    const int erases = chip.sectorErases;
    EMU_State().runState = 0;
    EXPECT_EQ(Raised([] { EMU_StartTarget(0); }), "");
    EXPECT_EQ(chip.sectorErases, erases);
}

TEST_F(Flash, EraseSectorAndBulk) {
    ASSERT_EQ(Run("FLASH.Create 0x0--0xFFFF 0x4000 AM29F010"), "");
    // The cells are cleared directly in the model, one in the second sector and one in the first,
    // so the sector erase must restore 0x4100 and leave 0x100 alone.
    chip.cells[0x4100] = 0;
    chip.cells[0x100] = 0;
    EXPECT_EQ(Run("FLASH.Erase 0x4000--0x7FFF"), "");
    EXPECT_EQ(chip.sectorErases, 1);
    EXPECT_EQ(chip.cells[0x4100], 0xFF);
    EXPECT_EQ(chip.cells[0x100], 0);
    EXPECT_EQ(Run("FLASH.Erase ALL"), "");
    // Erasing the complete unit uses the chip erase command once instead of going sector by
    // sector.
    EXPECT_EQ(chip.chipErases, 1);
    EXPECT_EQ(chip.cells[0x100], 0xFF);
    EXPECT_EQ(Run("FLASH.Erase 0x80000--0x8FFFF"), "#emu_flashnfnd");
}

TEST_F(Flash, CpuWithOnChipFlashHasItsBlocksPredefined) {
    EXPECT_STREQ(FLASH_Device(39).name, "FZTAT     ");
    struct Row {
        const char* cpu;
        int sectors;
    } rows[] = {{"H8S2329", 14}, {"H8S2367", 16}, {"H8S2148", 0}};
    for (const Row& r : rows) {
        EXPECT_EQ(Run(std::string("SYStem.CPU ") + r.cpu), "") << r.cpu;
        // The exact count also shows that selecting a CPU replaces the previous table: 16 after
        // 14, not 30, and 0 for a CPU without predefined blocks.
        ASSERT_EQ(FLASH_SectorCount(), r.sectors) << r.cpu;
        if (!r.sectors) continue;
        EXPECT_EQ(FLASH_Sector(8)->start.offset, 0x8000u);
        EXPECT_EQ(FLASH_Sector(8)->size, 0x8000u);
        EXPECT_EQ(FLASH_Sector(r.sectors - 1)->parameter[0], r.sectors == 16 ? 0xFFFFC9u : 0xFFFFC8u);
        // The last sector's unit equals the sector count, for example index 13 has unit 14, unlike
        // FLASH.Create, which puts the sectors of one call into one unit.
        EXPECT_EQ(FLASH_Sector(r.sectors - 1)->unit, r.sectors);
    }
}

}  // namespace

namespace {

// A software breakpoint cannot go into flash that the AUTO update has not programmed yet: when
// all automatic ones lie there, the on-chip unit takes them; one elsewhere keeps them software.
TEST_F(Flash, BreakpointsInPendingFlashBecomeOnchip) {
    ASSERT_EQ(Run("FLASH.Create 0x0--0xFFFF 0x4000 AM29F010"), "");
    ASSERT_EQ(Run("FLASH.AUTO ALL"), "");
    ASSERT_EQ(Write(0x4010, {0x01, 0x02, 0x03, 0x04}), 1);
    // This routine accepts whatever it is given, so the resulting kind depends on the planning
    // alone and not on free on-chip resources.
    EMU_SetOnchipRoutineForTests([](BreakpointRecord**, int, int*) { return 1; });
    // The low four bits of the state hold the kind; -1 means that no breakpoint starts at the
    // address.
    auto kindAt = [](std::uint32_t a) {
        for (const BreakpointRecord* r : EMU_MainBreakpointList().sorted)
            if (r->start.offset == a) return r->state & 0x0F;
        return -1;
    };
    EMU_AddBreakpoint(AddressValue{0x4010, ACCESS_P}, nullptr, BP_PROGRAM, 0, nullptr, nullptr, nullptr, nullptr, 0, 0);
    EMU_ReplanBreakpoints();
    EXPECT_EQ(kindAt(0x4010), BPS_ONCHIP);
    // 0x8000 lies in a sector without pending data, so the breakpoints no longer all sit in
    // pending flash and the one at 0x4010 turns back to software as well.
    EMU_AddBreakpoint(AddressValue{0x8000, ACCESS_P}, nullptr, BP_PROGRAM, 0, nullptr, nullptr, nullptr, nullptr, 0, 0);
    EMU_ReplanBreakpoints();
    EXPECT_EQ(kindAt(0x4010), BPS_SOFT);
    EXPECT_EQ(kindAt(0x8000), BPS_SOFT);
    // The routine is set outside the fixture, so it is removed here to keep it from reaching later
    // tests.
    EMU_SetOnchipRoutineForTests(nullptr);
}

}  // namespace
