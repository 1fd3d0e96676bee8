#include "runcontrol_fixture.h"

#include <tuple>

#include "debug/mmu.h"
#include "win/msgline.h"

namespace {

class Mmu : public RunControl {
protected:
    void SetUp() override {
        RunControl::SetUp();
        EMU_MmuReset();
    }
    void TearDown() override {
        EMU_MmuReset();
        RunControl::TearDown();
    }
    struct Translated {
        std::uint32_t offset, access, length, remaining;
    };
    static Translated ToPhysical(std::uint32_t offset, std::uint32_t access = ACCESS_D) {
        Translated t{offset, access, 0, 0};
        t.length = EMU_LogicalToPhysical(&t.offset, &t.access, &t.remaining);
        return t;
    }
    // Logical start, end, physical start, end, list kind, entry kind of each entry of a list.
    using Row = std::tuple<std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, int, int>;
    static std::vector<Row> Rows(bool physical = false) {
        std::vector<Row> out;
        for (const MmuEntry& e : EMU_MmuList(physical))
            out.emplace_back(e.logicalStart, e.logicalEnd, e.physicalStart, e.physicalEnd, e.list, e.kind);
        return out;
    }
};

TEST_F(Mmu, LogicalAddressesTranslateThroughTheTable) {
    ASSERT_EQ(Run("MMU.Create D:0x10000--0x1FFFF D:0x40000"), "");
    ASSERT_EQ(Run("MMU.Create D:0x30000--0x30FFF D:0x50000"), "");
    ASSERT_EQ(Run("MMU.Protect D:0x60000--0x60FFF"), "");
    // Off, every address is its own physical one.
    EXPECT_EQ(ToPhysical(0x10010).offset, 0x10010u);
    ASSERT_EQ(Run("MMU.ON"), "");
    EXPECT_EQ(WIN_MessageLineText(), "mmu translation: ON");
    struct Case {
        const char* what;
        std::uint32_t in, offset, access, length, remaining;
    };
    const Case cases[] = {
        {"inside an entry", 0x10010, 0x40010, ACCESS_D | MMU_PHYSICAL, 0xFF0, 0xFFF0},
        {"16 bytes before a page end", 0x10FF0, 0x40FF0, ACCESS_D | MMU_PHYSICAL, 0x10, 0xF010},
        {"between two entries", 0x20000, 0x20000, ACCESS_D, 0x1000, 0x10000},
        {"behind the last entry", 0x70000, 0x70000, ACCESS_D, 0x1000, 0x40000000},
        {"protected", 0x60100, 0x60100, 0, 0xF00, 0xF00},
    };
    for (const Case& c : cases) {
        const Translated t = ToPhysical(c.in);
        EXPECT_EQ(t.offset, c.offset) << c.what;
        EXPECT_EQ(t.access, c.access) << c.what;
        EXPECT_EQ(t.length, c.length) << c.what;
        EXPECT_EQ(t.remaining, c.remaining) << c.what;
    }
    // Back from physical: a covered address gets its logical one, an uncovered one fails.
    std::uint32_t offset = 0x50020, access = ACCESS_D | MMU_PHYSICAL;
    EXPECT_EQ(EMU_PhysicalToLogical(&offset, &access), 0);
    EXPECT_EQ(offset, 0x30020u);
    EXPECT_EQ(access, ACCESS_D);
    offset = 0x58000, access = ACCESS_D | MMU_PHYSICAL;
    EXPECT_EQ(EMU_PhysicalToLogical(&offset, &access), -1);
    ASSERT_EQ(Run("MMU.OFF"), "");
    EXPECT_EQ(WIN_MessageLineText(), "mmu translation: OFF");
    EXPECT_EQ(EMU_PhysicalToLogical(&offset, &access), 0);
    EXPECT_EQ(offset, 0x58000u);
    EXPECT_EQ(access, ACCESS_D);
    // Deleted, the range is untranslated again.
    ASSERT_EQ(Run("MMU.ON"), "");
    ASSERT_EQ(Run("MMU.Delete D:0x10000--0x1FFFF"), "");
    EXPECT_EQ(ToPhysical(0x10010).offset, 0x10010u);
    EXPECT_EQ(ToPhysical(0x30010).offset, 0x50010u);
}

TEST_F(Mmu, CreateWithoutPhysicalTakesTheTableAndChecksItsLength) {
    ASSERT_EQ(Run("MMU.Create D:0x10000--0x10FFF D:0x40000"), "");
    ASSERT_EQ(Run("MMU.Create D:0x11000--0x11FFF D:0x48000"), "");
    // The ends translate 0x8FFF apart for a range 0x1FFF long: refused, the table unchanged.
    EXPECT_EQ(Run("MMU.Create D:0x10000--0x11FFF"), "##emu_invmmuc");
    EXPECT_EQ(Rows().size(), 2u);
    // Inside one entry the ends agree: a second entry over the same physical bytes.
    EXPECT_EQ(Run("MMU.Create D:0x11100--0x111FF /Logical"), "");
    EXPECT_EQ(Rows().size(), 3u);
    EXPECT_EQ(Rows(true).size(), 2u);   // logical only: not in the physical list
    EXPECT_EQ(std::get<2>(Rows()[2]), 0x48100u);
    EXPECT_EQ(Run("MMU.Create D:0x12000--0x120FF D:0x1000--0x10FF"), "");
    EXPECT_EQ(Rows().back(), (Row{0x12000, 0x120FF, 0x1000, 0x10FF, MMU_LIST_BOTH, MMU_KIND_NORMAL}));
}

TEST_F(Mmu, CreateTabRepeatsTheRangeByTheStep) {
    ASSERT_EQ(Run("MMU.CreateTab 0x100000--0x102FFF 0x1000 D:0x0--0xFF D:0x8000"), "");
    EXPECT_EQ(Rows(), (std::vector<Row>{{0x100000, 0x1000FF, 0x8000, 0x80FF, 1, 0},
                                        {0x101000, 0x1010FF, 0x8000, 0x80FF, 1, 0},
                                        {0x102000, 0x1020FF, 0x8000, 0x80FF, 1, 0}}));
}

TEST_F(Mmu, CommonTakesPairsOfValuesOnly) {
    struct Case {
        const char* line;
        const char* result;
    } const cases[] = {
        {"MMU.COMMON", ""},
        {"MMU.COMMON 0x1000 0x1FFF", ""},
        {"MMU.COMMON 0x1000 0x1FFF 0x3000 0x3FFF", ""},
        {"MMU.COMMON 0x1000", "##cbf_serror"},
        {"MMU.COMMON 0x1000 0x1FFF 0x3000", "##cbf_serror"},
        {"MMU.COMMON 1 2 3 4 5", "##cbf_serror"},
    };
    for (const Case& c : cases) EXPECT_EQ(Run(c.line), c.result) << c.line;
}

TEST_F(Mmu, CleanupLeavesOneTable) {
    // Two contiguous halves, one entry inside the first, and one whose physical bytes overlap
    // another's end.
    ASSERT_EQ(Run("MMU.Create D:0x10000--0x10FFF D:0x40000 /MORE"), "");
    ASSERT_EQ(Run("MMU.Create D:0x11000--0x11FFF D:0x41000 /MORE"), "");
    ASSERT_EQ(Run("MMU.Create D:0x10000--0x100FF D:0x40000"), "");
    ASSERT_EQ(Run("MMU.CLEANUP"), "");
    EXPECT_EQ(Rows(), (std::vector<Row>{{0x10000, 0x11FFF, 0x40000, 0x41FFF, 1, 0}}));
    EXPECT_EQ(ToPhysical(0x11800).offset, 0x11800u);   // still off
    ASSERT_EQ(Run("MMU.ON"), "");
    EXPECT_EQ(ToPhysical(0x11800).offset, 0x41800u);

    // A second logical range over the tail of the physical bytes: the physical list keeps one
    // owner per byte, the rest stays reachable logically.
    ASSERT_EQ(Run("MMU.Create D:0x20000--0x20FFF D:0x41800"), "");
    ASSERT_EQ(Run("MMU.CLEANUP"), "");
    for (std::uint32_t a : {0x10000u, 0x11800u, 0x20000u, 0x20900u})
        EXPECT_EQ(ToPhysical(a).offset, a < 0x20000 ? a + 0x30000 : a - 0x20000 + 0x41800) << std::hex << a;
    const std::vector<Row> physical = Rows(true);
    for (std::size_t i = 1; i < physical.size(); ++i)
        EXPECT_GT(std::get<2>(physical[i]), std::get<3>(physical[i - 1])) << i;
}

TEST_F(Mmu, ResetClearsEverythingAndLockedEntriesAreRefused) {
    ASSERT_EQ(Run("MMU.Create D:0x10000--0x10FFF D:0x40000"), "");
    ASSERT_EQ(Run("MMU.ON"), "");
    ASSERT_EQ(Run("MMU.RESet"), "");
    EXPECT_EQ(EMU_MmuOn(), 0);
    EXPECT_TRUE(Rows().empty());
    for (const char* line : {"MMU", "MMU.DUMP", "MMU.SCAN", "CACHE", "CACHE.FLUSH", "CACHE.ListFunc", "FPU"})
        EXPECT_EQ(Run(line), "##cbf_lockcomm") << line;
}

}  // namespace
