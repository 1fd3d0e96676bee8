// Break memory on the simulated VOTH emulator: the data and event breakpoints go into the three
// break-memory maps, each change sends only the changed ranges, the flag codes run out after
// four types, and a read breakpoint stops the program at its access.
#include <string>
#include <vector>

#include "debug/breakmem.h"
#include "link/stepping_clock.h"
#include "views/breaklist.h"
#include "win/window.h"
#include "win/msgline.h"
#include "voth_fixture.h"

namespace {

class BreakMemory : public RunControl {
protected:
    SteppingClock stepping;
    void SetUp() override {
        RunControl::SetUp();
        PLAT_SetClock(&stepping);
        VOTH_AttachSimulated();
        // H8S2338 with its ROM (EAE on: the ROM below 0x10000), the RAM at 0xFFDC00--0xFFFBFF.
        ASSERT_EQ(Run("SYStem.Down"), "");
        ASSERT_EQ(Run("SYStem.CPU ROM16M8"), "");
        ASSERT_EQ(Run("SYStem.Up"), "");
    }
    std::string PlanKey() { return EMU_State().bpValidity < 0 ? WIN_MessageHelpKey() : ""; }
    static std::vector<SimVothLog::BreakEntry> Entries() { return LINK_SimVothLog().breakEntries; }
    static std::vector<std::pair<std::uint32_t, std::uint32_t>> Plan(int list) {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
        for (const BreakpointRecord* r : EMU_BreakMemoryPlan(list).sorted) out.push_back({r->start.offset, r->end.offset});
        return out;
    }
};

TEST_F(BreakMemory, RecordsSplitAtTheAreasAndOnlyChangesAreSent) {
    // From the ROM into the external memory: a low piece and an external piece.
    ASSERT_EQ(Run("Break.Set 0xFFF0--0x1000F /Read"), "");
    ASSERT_EQ(PlanKey(), "");
    using Ranges = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
    EXPECT_EQ(Plan(1), (Ranges{{0xFFF0, 0xFFFF}}));
    EXPECT_EQ(Plan(2), (Ranges{{0x10000, 0x1000F}}));
    EXPECT_TRUE(Plan(0).empty());
    std::vector<SimVothLog::BreakEntry> e = Entries();
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].kind, BREAKMEM_LOW);
    EXPECT_EQ(e[1].kind, BREAKMEM_EXTERNAL);
    EXPECT_EQ(e[1].newFlag, 1);   // read takes code 1
    EXPECT_EQ(e[1].oldFlag, 0);
    EXPECT_EQ(e[1].dataId, BREAKMEM_NO_DATA);
    // A write breakpoint over part of it: only the overlap changes, inside the new plan's piece.
    ASSERT_EQ(Run("Break.Set 0x10008--0x10017 /Write"), "");
    e = Entries();
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(e[2].first, 0x10008u);
    EXPECT_EQ(e[2].last, 0x1000Fu);
    EXPECT_EQ(e[2].newFlag, 3);
    EXPECT_EQ(e[2].oldFlag, 1);
    EXPECT_EQ(e[2].holderStart, 0x10008u);
    EXPECT_EQ(e[2].holderEnd, 0x1000Fu);
    EXPECT_EQ(e[3].first, 0x10010u);
    EXPECT_EQ(e[3].newFlag, 2);
    // Deleting the read breakpoint clears its bytes; the holder of a cleared range is its gap.
    ASSERT_EQ(Run("Break.Delete 0xFFF0--0x1000F /Read"), "");
    e = Entries();
    ASSERT_EQ(e.size(), 4u + 3);
    EXPECT_EQ(e[4].kind, BREAKMEM_LOW);
    EXPECT_EQ(e[4].newFlag, 0);
    EXPECT_EQ(e[5].first, 0x10000u);
    EXPECT_EQ(e[5].last, 0x10007u);
    EXPECT_EQ(e[5].holderStart, 0u);
    EXPECT_EQ(e[5].holderEnd, 0x10007u);
    EXPECT_EQ(e[6].newFlag, 2);   // write keeps its code
    EXPECT_EQ(e[6].oldFlag, 3);
    // The internal RAM goes to the internal list; a program breakpoint cannot go below it.
    ASSERT_EQ(Run("Break.Set 0xFFDC10 /Write"), "");
    EXPECT_EQ(Plan(0), (Ranges{{0xFFDC10, 0xFFDC10}}));
    EXPECT_EQ(Entries().back().kind, BREAKMEM_INTERNAL);
    ASSERT_EQ(Run("Break.Set 0x100 /Program /HARD"), "");
    EXPECT_EQ(PlanKey(), "#emu_noshard");
}

TEST_F(BreakMemory, FlagCodesRunOutAfterFourTypes) {
    struct Case {
        const char* line;
        const char* key;
    } cases[] = {
        {"Break.Set 0x50000 /Read", ""},
        {"Break.Set 0x50010 /Write", ""},
        {"Break.Set 0x50020 /Alpha", ""},
        {"Break.Set 0x50030 /Beta", ""},
        {"Break.Set 0x50040 /Charly", "#emu_toomanybpt"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Run(c.line), "") << c.line;
        EXPECT_EQ(PlanKey(), c.key) << c.line;
    }
    ASSERT_EQ(Run("Go"), "");
    EXPECT_EQ(WIN_MessageHelpKey(), "#emu_bpinvalid");
    EXPECT_EQ(EMU_State().runState, 0);
    ASSERT_EQ(Run("Break.Delete 0x50020"), "");
    EXPECT_EQ(PlanKey(), "");
    EXPECT_EQ(EMU_BreakMemoryFlagCode(BP_READ), 1);
    EXPECT_EQ(EMU_BreakMemoryFlagCode(BP_WRITE), 2);
    EXPECT_NE(EMU_BreakMemoryFlagCode(0x80), 0);   // Charly took Alpha's code
}

TEST_F(BreakMemory, FlagMemoryAndBreakpointsDoNotShareBytes) {
    ASSERT_EQ(Run("MAP.Flag 0x60000--0x60FFF"), "");
    ASSERT_EQ(Run("Break.Set 0x60100 /Read"), "");
    EXPECT_EQ(PlanKey(), "#emu_bpflagmap");
    ASSERT_EQ(Run("Break.Delete 0x60100"), "");
    ASSERT_EQ(Run("Break.Set 0x61000 /Read"), "");
    EXPECT_EQ(PlanKey(), "");
}

TEST_F(BreakMemory, AReadBreakpointStopsTheProgramAtTheAccess) {
    // 0x1000: MOV.B @0x2000:16,R0L; MOV.B R0L,@0x2100:16; BRA 0x1000.
    ASSERT_EQ(Run("Data.Set 0x1000 %Byte 0x6A 0x08 0x20 0x00 0x6A 0x88 0x21 0x00 0x40 0xF6"), "");
    ASSERT_EQ(Run("Register.Set PC 0x1000"), "");
    // A write breakpoint on the byte the program only reads never stops it.
    ASSERT_EQ(Run("Break.Set 0x2000 /Write"), "");
    ASSERT_EQ(Run("Go"), "");
    EXPECT_EQ(EMU_WaitForStop(50), 1);
    ASSERT_EQ(Run("Break"), "");
    ASSERT_EQ(Run("Break.Delete 0x2000"), "");
    ASSERT_EQ(Run("Register.Set PC 0x1000"), "");
    ASSERT_EQ(Run("Break.Set 0x2000 /Read"), "");
    ASSERT_EQ(Run("Go"), "");
    ASSERT_EQ(EMU_WaitForStop(1000), 0);
    ASSERT_EQ(LINK_ReadRegisters(0, LINK_Registers(0), 1), 1);
    EXPECT_EQ(LINK_Registers(0).w[REG_PC], 0x1004u);
    // The low area's kept plan holds it, and Break.List /HARD 1 lists that plan.
    ASSERT_EQ(EMU_BreakMemoryPlan(1).sorted.size(), 1u);
    EXPECT_EQ(EMU_BreakMemoryPlan(1).sorted[0]->start.offset, 0x2000u);
    ASSERT_EQ(Run("Break.List /HARD 1"), "");
    ASSERT_GT(WIN_WindowCount(), 0);
    EXPECT_EQ(&EMU_BreakListSource(WIN_WindowAt(0)), &EMU_BreakMemoryPlan(1));
    ASSERT_EQ(Run("Break.List /HARD 3"), "");
    EXPECT_NE(&EMU_BreakListSource(WIN_WindowAt(0)), &EMU_BreakMemoryPlan(1));
}

}  // namespace
