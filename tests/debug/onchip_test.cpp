#include "debug/onchip.h"

#include "runcontrol_fixture.h"
#include "sim/access_break.h"

namespace {

class Onchip : public RunControl {
protected:
    void Use(OnchipRoutine routine) { EMU_SetOnchipRoutineForTests(routine); }
    std::string PlanKey() { return EMU_State().bpValidity < 0 ? WIN_MessageHelpKey() : ""; }
};

TEST_F(Onchip, AdvancedDataBreakpointsShareTheirExtras) {
    Use([](BreakpointRecord**, int, int*) { return 1; });
    struct Case {
        const char* second;
        const char* key;
    } cases[] = {
        {"B.S 0x2000 /Write /Onchip /COUNT 2.", "#emu_onlyoneadvbp"},
        {"B.S 0x2000 /Write /Onchip /COUNT 3.", ""},
        {"B.S 0x2000 /Write /Onchip", "#emu_onlyoneadvbp"},
        {"B.S 0x2000 /Write /Onchip /COUNT 3. /CMD \"PRINT\"", "#emu_onlyoneadvbp"},
        {"B.S 0x2000 /Write /Onchip /COUNT 3. /COND 1==1", "#emu_onlyoneadvbp"},
        {"B.S 0x2000 /Onchip", ""},   // a program breakpoint has no such extras
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.second);
        EMU_ResetBreakpointsForTests();
        WIN_ResetMessageLine();
        ASSERT_EQ(Run("B.S 0x1000 /Read /Onchip /COUNT 3."), "");
        Run(c.second);
        EXPECT_EQ(PlanKey(), c.key);
    }
}

TEST_F(Onchip, MoreThanTenExcludeGroups) {
    Use([](BreakpointRecord**, int, int*) { return 1; });
    const char* lines[] = {"/Read", "/Write", "/RW", "/Read /DISABLEHIT", "/Write /DISABLEHIT", "/RW /DISABLEHIT",
                           "/Read /NoMark", "/Write /NoMark", "/RW /NoMark", "/Read /NoMark /DISABLEHIT",
                           "/Write /NoMark /DISABLEHIT"};
    std::uint32_t at = 0x1000;
    for (const char* options : lines) {
        char address[16];
        std::snprintf(address, sizeof address, "0x%X", at += 0x10);
        Run(std::string("B.S ") + address + " /Onchip /EXclude " + options);
    }
    EXPECT_EQ(PlanKey(), "#emu_toomonchip");
    ASSERT_EQ(Run("B.D 0x10B0"), "");
    EXPECT_EQ(PlanKey(), "");
}

TEST_F(Onchip, RangesAndMasks) {
    auto mask = [](std::uint32_t start, std::uint32_t end, std::uint32_t* m) {
        BreakpointRecord r{};
        r.start.offset = start;
        r.end.offset = end;
        return EMU_RangeToMask(r, m);
    };
    std::uint32_t m = 0;
    EXPECT_EQ(mask(0x1000, 0x10FF, &m), 1);
    EXPECT_EQ(m, 0xFFu);
    EXPECT_EQ(mask(0x1001, 0x1100, &m), 0);
    EXPECT_EQ(m, 0x1FFu);
    EXPECT_EQ(mask(0x1000, 0x1000, &m), 1);
    EXPECT_EQ(m, 0u);
    // The mask-and-data unit widens a range only with the conversion setting on.
    Use(EMU_OnchipUnitMaskData);
    ASSERT_EQ(Run("B.S 0x1001--0x1100 /Onchip"), "");
    EXPECT_EQ(PlanKey(), "#emu_nosonchip");
    EMU_ResetBreakpointsForTests();
    EMU_OnchipConversion() = 1;
    WIN_ResetMessageLine();
    ASSERT_EQ(Run("B.S 0x1001--0x1100 /Onchip"), "");
    EXPECT_EQ(PlanKey(), "");
    ASSERT_EQ(EMU_OnchipPlanList().sorted.size(), 1u);
    EXPECT_EQ(EMU_OnchipPlanList().sorted[0]->start.offset, 0x1000u);
    EXPECT_EQ(EMU_OnchipPlanList().sorted[0]->end.offset, 0x11FFu);
    // One comparator only on the single-address unit.
    EMU_ResetBreakpointsForTests();
    Use(EMU_OnchipUnitSingle);
    WIN_ResetMessageLine();
    ASSERT_EQ(Run("B.S 0x1000 /Onchip"), "");
    EXPECT_EQ(PlanKey(), "");
    Run("B.S 0x2000 /Onchip");
    EXPECT_EQ(PlanKey(), "#emu_nosonchip");
}

TEST_F(Onchip, SimulatorMatchesDataValues) {
    Use(EMU_OnchipUnitSimulator);
    Caps() = 0x400000;
    ASSERT_EQ(Run("B.S 0x3000 /Write /Onchip /DATA 0x12 0x20--0x2F"), "");
    EXPECT_EQ(PlanKey(), "");
    EXPECT_EQ(SIM_MatchAccessBreak(0x3000, 0x2A, 1, 1), 1);
    EXPECT_EQ(EMU_OnchipLastHitAddress(), 0x3000u);
    EXPECT_EQ(EMU_OnchipLastHitUnit(), 1u);
    EXPECT_EQ(SIM_MatchAccessBreak(0x3000, 0x13, 1, 1), 0);
    EXPECT_EQ(SIM_MatchAccessBreak(0x3000, 0x12, 1, 0), 0);   // a read
    EXPECT_EQ(SIM_MatchAccessBreak(0x2FFF, 0x12, 2, 1), 1);   // a word write covering it
}

}  // namespace
