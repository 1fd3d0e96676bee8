#include "debug/linestep.h"

#include "cpu/cpucode.h"
#include "debug/line_hooks.h"
#include "runcontrol_fixture.h"

namespace {

// A function 0x100..0x10F in two lines: 0x100..0x105 (a call to 0x200, then a nop) and
// 0x106..0x10F (a branch back into line 1, a nop, and the final rts at 0x10E).
class LineSteps : public RunControl {
protected:
    EmuLineHooks saved{};
    void SetUp() override {
        RunControl::SetUp();
        CPU_Select(CpuClass::H8S, true);
        saved = EMU_LineHooks();
        const std::uint8_t code[] = {0x5E, 0x00, 0x02, 0x00,   // 100 jsr @0x200:24
                                     0x00, 0x00,               // 104 nop
                                     0x46, 0xF8,               // 106 bne 0x100
                                     0x00, 0x00, 0x00, 0x00, 0x00, 0x00,   // 108 nops
                                     0x54, 0x70};              // 10E rts
        EMU_WriteMemoryBlock(AddressValue{0x100, ACCESS_P}, sizeof code, 1, code, 0);
        EmuLineHooks& u = EMU_LineHooks();
        u.findLine = [](AddressValue a, AddressValue* s, AddressValue* e) {
            if (a.offset < 0x100 || a.offset > 0x10F) return 0;
            *s = AddressValue{a.offset < 0x106 ? 0x100u : 0x106u, a.access};
            *e = AddressValue{a.offset < 0x106 ? 0x105u : 0x10Fu, a.access};
            return 1;
        };
        u.findFunction = [](AddressValue a, AddressValue* s, AddressValue* e) {
            if (a.offset < 0x100 || a.offset > 0x10F) return 0;
            *s = AddressValue{0x100, a.access};
            *e = AddressValue{0x10F, a.access};
            return 1;
        };
        u.nextLineAddress = [](std::uint32_t* address, int backwards) {
            if (!backwards && *address < 0x106) *address = 0x106;
            else if (backwards && *address >= 0x106) *address = 0x100;
            else return 0;
            return 1;
        };
        u.functionExit = [](AddressValue a, AddressValue* exit) {
            *exit = AddressValue{0x10E, a.access};
            return 1;
        };
    }
    void TearDown() override {
        EMU_LineHooks() = saved;
        RunControl::TearDown();
    }
    static std::vector<std::uint32_t> Offsets(const std::vector<AddressValue>& list) {
        std::vector<std::uint32_t> out;
        for (const AddressValue& a : list) out.push_back(a.offset);
        return out;
    }
};

TEST_F(LineSteps, CodeWalkFindsTheExitsOfALine) {
    ExitList list;
    // Line 2: the branch back starts line 1 (an exit), the rts is stepped, the fall-through last.
    ASSERT_EQ(EMU_CollectRangeExits(AddressValue{0x106, ACCESS_P}, 0x10F, 1, list), 1);
    EXPECT_EQ(Offsets(list.exits), (std::vector<std::uint32_t>{0x100, 0x10E, 0x110}));
    EXPECT_EQ(Offsets(list.singleSteps), (std::vector<std::uint32_t>{0x10E}));
    // Line 1 when stepping over: the call is passed over.
    ASSERT_EQ(EMU_CollectRangeExits(AddressValue{0x100, ACCESS_P}, 0x105, 2, list), 1);
    EXPECT_EQ(list.calls, 1);
    EXPECT_EQ(Offsets(list.exits), (std::vector<std::uint32_t>{0x106}));
}

TEST_F(LineSteps, ReturnAndNextSetTheirTemporaryBreakpoints) {
    auto temporaryAt = [] {
        std::vector<std::uint32_t> out;
        for (const BreakpointRecord* r : Breakpoints())
            if (r->options & BPO_TEMPORARY) out.push_back(r->start.offset);
        return out;
    };
    auto stop = [] {
        EMU_State().runState = 0;
        EMU_AfterStop(1);
    };
    LINK_Registers(0).w[REG_PC] = 0x104;
    LINK_DeriveRegisterViews(LINK_Registers(0));
    // Go.Return: the break goes on the final return instruction, not on the function's last byte.
    EXPECT_EQ(Run("Go.Return"), "");
    EXPECT_EQ(temporaryAt(), (std::vector<std::uint32_t>{0x10E}));
    EXPECT_EQ(Run("Go.Return"), "#emu_errrun");   // registers not valid while it runs
    stop();
    EXPECT_TRUE(temporaryAt().empty());
    EMU_State().debugMode = 2;
    EXPECT_EQ(Run("Go.Next"), "");
    EXPECT_EQ(temporaryAt(), (std::vector<std::uint32_t>{0x106}));   // the end of the line + 1
    stop();
    EMU_State().debugMode = 0;
    LINK_Registers(0).w[REG_PC] = 0x100;
    LINK_DeriveRegisterViews(LINK_Registers(0));
    EXPECT_EQ(Run("Go.Next"), "");
    EXPECT_EQ(temporaryAt(), (std::vector<std::uint32_t>{0x104}));   // the next instruction
    stop();
    LINK_Registers(0).w[REG_PC] = 0x300;
    LINK_DeriveRegisterViews(LINK_Registers(0));
    Run("Go.Return");
    EXPECT_EQ(WIN_MessageHelpKey(), "#emu_nofunc");
    EXPECT_TRUE(temporaryAt().empty());
}

TEST_F(LineSteps, SkipLineMovesThePcAsAView) {
    LINK_Registers(0).w[REG_PC] = 0x100;
    LINK_DeriveRegisterViews(LINK_Registers(0));
    EXPECT_EQ(Run("Register.SkipLine 1"), "");
    EXPECT_EQ(LINK_Registers(0).w[REG_XPC], 0x106u);
    EXPECT_EQ(EMU_RegisterFrameLevel(), -1);
    EXPECT_EQ(Run("Register.SkipLine 5"), "");   // from the real PC again: as far as lines go
    EXPECT_EQ(LINK_Registers(0).w[REG_XPC], 0x106u);
    EMU_SwapBackRegisterView();
    EXPECT_EQ(LINK_Registers(0).w[REG_XPC], 0x100u);
    EXPECT_EQ(Run("Register.StackTop 0xFF00"), "");
    EXPECT_EQ(EMU_RegisterStackTop(), 0xFF00u);
}

TEST_F(LineSteps, StepOverAnInstructionThatIsNoCallIsAStep) {
    InstructionFlow f{};
    ASSERT_EQ(EMU_DecodeFlow(AddressValue{0x100, ACCESS_P}, &f), 1);
    EXPECT_EQ(f.length, 4u);
    EXPECT_TRUE(f.flow & 0x40);
    EXPECT_EQ(f.target, 0x200u);
    ASSERT_EQ(EMU_DecodeFlow(AddressValue{0x10E, ACCESS_P}, &f), 1);
    EXPECT_TRUE(f.flow & 0x10);
}

}  // namespace
