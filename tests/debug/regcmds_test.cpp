#include "runcontrol_fixture.h"

#include "debug/access.h"
#include "debug/task_hooks.h"
#include "debug/regcmds.h"
#include "win/msgline.h"

namespace {

class Registers : public RunControl {
protected:
    std::uint32_t W(int index) { return LINK_Registers(0).w[index]; }
    std::string Eval(const std::string& expression) {
        std::string raised = Run("&v=" + expression);
        return raised;
    }
};

TEST_F(Registers, FlagsAndMaskedFields) {
    LINK_Registers(0).w[REG_EXR] = 0x80;
    EXPECT_EQ(Run("Register.Set C 2"), "##cbf_valtoolarge");
    EXPECT_EQ(Run("Register.Set IL 5"), "");
    EXPECT_EQ(W(REG_EXR), 0x85u);
    EXPECT_EQ(Run("Register.Set C 1"), "");
    EXPECT_EQ(W(REG_CCR) & 1, 1u);
    EXPECT_EQ(Run("Register.Set NOSUCH 1"), "##EMU_WRONGREG");
}

TEST_F(Registers, TenStepsOfUndoAndAnExactRedo) {
    for (int i = 1; i <= 11; ++i) ASSERT_EQ(Run("Register.Set ER1 " + std::to_string(i)), "");
    EXPECT_EQ(W(1), 0x11u);   // numbers are hexadecimal: 11 is 0x11
    for (int i = 0; i < 10; ++i) ASSERT_EQ(Run("Register.UNDO"), "");
    EXPECT_EQ(W(1), 1u);
    ASSERT_EQ(Run("Register.UNDO"), "");   // the ring holds ten
    EXPECT_EQ(W(1), 1u);
    for (int i = 0; i < 10; ++i) ASSERT_EQ(Run("Register.REDO"), "");
    EXPECT_EQ(W(1), 0x11u);
    ASSERT_EQ(Run("Register.REDO"), "");
    EXPECT_EQ(W(1), 0x11u);
}

TEST_F(Registers, ResetFromTheResetVector) {
    // Reset vector 0x100; the first instruction is mov.l #0xFFEF00,er7.
    const std::uint8_t vector[] = {0x00, 0x00, 0x01, 0x00};
    const std::uint8_t code[] = {0x7A, 0x07, 0x00, 0xFF, 0xEF, 0x00};
    ASSERT_EQ(EMU_WriteMemoryBlock(AddressValue{0, ACCESS_P}, 4, 1, vector, 0), 1);
    ASSERT_EQ(EMU_WriteMemoryBlock(AddressValue{0x100, ACCESS_P}, 6, 1, code, 0), 1);
    LINK_Registers(0).w[3] = 0x1234;
    EXPECT_EQ(Run("Register.RESet"), "");
    EXPECT_EQ(W(REG_PC), 0x100u);
    EXPECT_EQ(W(REG_SP), 0xFFEF00u);
    EXPECT_EQ(W(REG_R0 + 7), 0xEF00u);
    EXPECT_EQ(W(7), 0xFFEF00u);
    EXPECT_EQ(W(3), 0u);
    EXPECT_EQ(W(REG_CCR), 0xC0u);
    EXPECT_EQ(Run("Register.UNDO"), "");
    EXPECT_EQ(W(3), 0x1234u);
}

// Another task's registers need task awareness: without it no task has a known context, and the
// real registers stay as they are. A task's context, where known, is a temporary view.
TEST_F(Registers, TaskViewsNeedTaskAwareness) {
    const EmuTaskHooks awareness = EMU_TaskHooks();
    EMU_ResetTaskHooks();
    LINK_Registers(0).w[3] = 0x1234;
    EXPECT_EQ(Run("Register.TASK 0"), "");   // the current task: nothing to show
    EXPECT_EQ(W(3), 0x1234u);
    Run("Register.TASK 5");
    EXPECT_EQ(WIN_MessageHelpKey(), "#emu_errnotdef");
    EXPECT_EQ(LINK_Registers(-2).w[3], 0x1234u);   // the real set waits in the spare
    static const TaskRegister kContext[] = {{"ER3", 0, 0x5555}, {"PC", 4, 0x2000}, {"ER4", -1, 7}, {nullptr, 0, 0}};
    EMU_TaskHooks().readTaskContext = [](std::uint32_t) { return kContext; };
    const std::uint8_t saved[] = {0x00, 0x00, 0x30, 0x00};
    ASSERT_EQ(EMU_WriteMemoryBlock(AddressValue{0x2000, ACCESS_D}, 4, 1, saved, 0), 1);
    LINK_Registers(0).w[REG_VALID] = 1;
    EXPECT_EQ(Run("Register.TASK 5"), "");
    EMU_TaskHooks() = awareness;
    EXPECT_EQ(W(3), 0x5555u);
    EXPECT_EQ(W(REG_PC), 0x3000u);
    EXPECT_EQ(std::string(EMU_RegisterTaskTitle()), "0x5");
}

TEST_F(Registers, RegisterFunctionKnowsTheCpu) {
    LINK_Registers(0).w[REG_PC] = 0x1000;
    LINK_Registers(0).w[REG_CCR] = 0x85;
    EXPECT_EQ(Eval("REGISTER(PC)"), "");
    EXPECT_EQ(Eval("REGISTER(ER8)"), "##EMU_WRONGREG");
    EXPECT_EQ(Eval("R(E0)"), "");
    EMU_Settings().extendedCpu = 0;
    EXPECT_EQ(Eval("REGISTER(E0)"), "##EMU_WRONGREG");
    EXPECT_EQ(Eval("REGISTER(R0)"), "");
    EMU_Settings().extendedCpu = 1;
}

// The registers a CPU lacks are refused by name everywhere and left out of STOre: E0-E7 and ER0-ER7
// without the extended CPU, EXR, MACH and MACL without an H8S core or with SYStem.Option EXR off.
TEST_F(Registers, MissingRegistersAreRefusedAndNotStored) {
    struct Case {
        const char* cpu;
        int code;
        int exrOption;
        bool extended, exr;
    } cases[] = {
        {"H8300", 0, 1, false, false},
        {"H83048", 114, 1, true, false},
        {"H8S2357", 57, 1, true, true},
        {"H8S2357 EXR off", 57, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cpu);
        EMU_Settings().cpu = static_cast<std::int8_t>(c.code);
        EMU_Settings().exr = static_cast<std::uint8_t>(c.exrOption);
        EMU_SetCpuProperties();
        EXPECT_EQ(EMU_CpuHasExr(), c.exr);
        LINK_Registers(0).w[REG_EXR] = 0x7F;
        for (const char* name : {"EXR", "MACH", "MACL"}) {
            EXPECT_EQ(Run(std::string("Register.Set ") + name + " 3").empty(), c.exr) << name;
            EXPECT_EQ(Eval(std::string("REGISTER(") + name + ")"), c.exr ? "" : "##EMU_WRONGREG") << name;
        }
        EXPECT_EQ(W(REG_EXR), c.exr ? 3u : 0x7Fu);
        EXPECT_EQ(Eval("REGISTER(E1)"), c.extended ? "" : "##EMU_WRONGREG");
        EXPECT_EQ(Eval("REGISTER(ER1)"), c.extended ? "" : "##EMU_WRONGREG");
        std::string names;
        LINK_Registers(0).w[REG_VALID] = 1;
        for (const std::string& l : Stored("RS"))
            if (l.size() > 13) names += l.substr(13, l.find(' ', 13) - 13) + " ";
        EXPECT_EQ(names.find("ER7 ") != std::string::npos, c.extended) << names;
        EXPECT_EQ(names.find("E0 ") != std::string::npos, c.extended) << names;
        EXPECT_EQ(names.find("EXR ") != std::string::npos, c.exr) << names;
        EXPECT_EQ(names.find("MACH ") != std::string::npos, c.exr) << names;
        EXPECT_EQ(names.find("MACL ") != std::string::npos, c.exr) << names;
        EXPECT_NE(names.find("BNK "), std::string::npos) << names;
    }
    EMU_Settings().cpu = 100;
    EMU_Settings().exr = 1;
    EMU_SetCpuProperties();
}

TEST_F(Registers, StoreOrderAndReplay) {
    for (int i = 0; i < 8; ++i) LINK_Registers(0).w[i] = 0x10000u * (i + 1) + i;
    LINK_Registers(0).w[REG_PC] = 0x400;
    LINK_Registers(0).w[REG_CCR] = 0x84;
    LINK_DeriveRegisterViews(LINK_Registers(0));
    LINK_Registers(0).w[REG_VALID] = 1;
    std::vector<std::string> lines = Stored("RS");
    std::vector<std::string> names;
    for (const std::string& l : lines) names.push_back(l.substr(13, l.find(' ', 13) - 13));
    std::vector<std::string> expected = {"R0", "R1", "R2", "R3", "R4", "R5", "R6", "R7", "E0", "E1", "E2",
                                         "E3", "E4", "E5", "E6", "E7", "ER0", "ER1", "ER2", "ER3", "ER4", "ER5",
                                         "ER6", "ER7", "SP", "PC", "PP", "CCR", "BNK"};
    EXPECT_EQ(names, expected);   // an H8/300H has no EXR, MACH and MACL
    EXPECT_EQ(lines[17], "REGISTER.SET ER1 0x20001");
    RegisterBlock before = LINK_Registers(0);
    std::memset(LINK_Registers(0).w, 0, 32 * sizeof(std::uint32_t));
    for (const std::string& l : lines) ASSERT_EQ(Run(l), "") << l;
    for (int i = 0; i < 8; ++i) EXPECT_EQ(W(i), before.w[i]);
    EXPECT_EQ(W(REG_PC), 0x400u);
    EXPECT_EQ(W(REG_CCR), 0x84u);
}

TEST_F(Registers, LogWritesALineWhenSwitchedOn) {
    LINK_Registers(0).w[1] = 0x12345678;
    LINK_DeriveRegisterViews(LINK_Registers(0));
    EXPECT_EQ(Run("Register.LOG"), "");
    EMU_LogRegisters(1);
    EXPECT_EQ(AREA_LineText(0, 0), "");
    EXPECT_EQ(Run("Register.LOG DEFAULT"), "");
    std::string text;
    for (int j = 20; j >= 0; --j) text += AREA_LineText(0, j);
    EXPECT_EQ(text.rfind("R0=00000000 R1=00005678 R2=", 0), 0u);   // the area is as wide as it is
    EXPECT_EQ(Run("Register.LOG"), "");
}

TEST_F(Registers, GotoIsAViewUntilTheNextSwapBack) {
    LINK_Registers(0).w[REG_PC] = 0x200;
    LINK_DeriveRegisterViews(LINK_Registers(0));
    EXPECT_EQ(Run("Register.GOTO 0x300"), "");
    EXPECT_EQ(W(REG_XPC), 0x300u);
    EXPECT_EQ(EMU_RegisterFrameLevel(), -1);
    EMU_SwapBackRegisterView();
    EXPECT_EQ(W(REG_XPC), 0x200u);
    EXPECT_EQ(Run("Register.GOTO 0x300"), "");
    EXPECT_EQ(Run("Register.COPY"), "");
    EMU_SwapBackRegisterView();
    EXPECT_EQ(W(REG_XPC), 0x300u);
}

}  // namespace
