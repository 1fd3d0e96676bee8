// The debugger services extension code calls, each answered from the debugger on the test kernel:
// symbols and types, access classes, registers, translation, breakpoints, the EVAL result, target
// routines, and the arguments of an extension command.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "ext_encoder.h"
#include "debug/breakpoints.h"
#include "expr/genfunc.h"
#include "link/target.h"
#include "osaware/ext_services.h"
#include "osaware/extension.h"
#include "osaware/stack.h"
#include "sym/sym.h"
#include "osaware_fixture.h"
#include "win/area.h"
#include "win/msgline.h"

#if defined(ZQ7_OSA_EXTENSIONS) && defined(ZQ7_OSA_KERNELS)

namespace {

class ExtServices : public TaskFixture {
protected:
    void SetUp() override {
        TaskFixture::SetUp();
        EXT_ResetForTests();
        RunKernel(2);
        const extenc::Built built = extenc::Load(std::string(ZQ7_OSA_EXTENSIONS) + "/services");
        ASSERT_EQ(Run("EXTension.CONFIG " + WriteFile("services.zq7", built.AsFile("init").Bytes())), "");
    }
    void TearDown() override {
        EXT_ResetForTests();
        TaskFixture::TearDown();
    }
    std::uint32_t Service(int which, std::uint32_t argument = 0) {
        char e[64];
        std::snprintf(e, sizeof e, "EXT.SVC(0x%X)", argument << 8 | static_cast<std::uint32_t>(which));
        const std::string shown = Print(e);
        return static_cast<std::uint32_t>(std::stoul(shown, nullptr, 16));
    }
};

TEST_F(ExtServices, SymbolsAndTypes) {
    struct Case {
        int which;
        std::uint32_t expected;
    } cases[] = {
        {0, 32}, {1, 32}, {2, 1}, {3, 32}, {4, 28}, {5, 22}, {6, 8}, {7, 32}, {8, 0xFFFFFFFF}, {9, 0xFFFFFFFF},
    };
    for (const Case& c : cases) EXPECT_EQ(Service(c.which), c.expected) << "case " << c.which;

    // The browser calls the routine for every symbol the pattern finds, its name in the buffer.
    std::uint32_t sum = 0;
    for (int k = 0; k < 4; ++k) sum += KernelSymbol("_tcb" + std::to_string(k));
    EXPECT_EQ(Service(22), 4u);
    EXPECT_EQ(Service(23), sum);
    EXPECT_EQ(Service(24), 4u);
    EXPECT_EQ(Service(25), 0u);
}

TEST_F(ExtServices, ClassesRegistersTranslationAndEval) {
    EXPECT_EQ(Service(10), 0xFFFFFFFFu);   // an unknown class name leaves the class as it was
    const std::uint32_t program = KernelSymbol("_yield");
    std::uint8_t byte = 0;
    ASSERT_EQ(EMU_ReadMemoryBlock(AddressValue{program, ACCESS_P}, 1, 1, &byte), 1);
    EXPECT_EQ(Service(11, program), byte);
    EXPECT_EQ(EXT_DataAccessClass() & 0xFFFF0000u, ACCESS_P);

    const RegisterBlock& regs = LINK_Registers(0);
    EXPECT_EQ(Service(19), regs.w[REG_PC]);
    EXPECT_EQ(Service(20), regs.w[REG_SP]);
    EXPECT_EQ(Service(12, 3), regs.w[3]);
    EXPECT_EQ(Service(12, 500), 0xFFFFFFFFu);
    EXPECT_EQ(Service(13, 0x1234), 0x1234u);   // no translation without an MMU

    EXPECT_EQ(Service(16, 0x4711), 0u);
    EXPECT_EQ(PAR_GetEvalValue(), 0x4711);
    ASSERT_EQ(Run("Eval 0x99"), "");
    EXPECT_EQ(Service(17), 0x99u);

    // An unknown service is named on the message line and the routine goes on.
    EXPECT_EQ(Service(26), 7u);
    EXPECT_NE(AREA_Text().find("PPCSIM: Trap #0999"), std::string::npos);
    // Program memory while the target runs: the class marked for access while running.
    ASSERT_EQ(Run("Go"), "");
    Service(27, 8);
    EXPECT_EQ(EXT_DataAccessClass(), 0x91000000u);
    // A failed read (program memory while running) gives -1 and LR 0: the routine ends at the
    // return of the service's stub with that value.
    EXPECT_EQ(Service(28, program), 0xFFFFFFFFu);
    ASSERT_EQ(Run("Break"), "");
    for (int polls = 0; EMU_WaitForStop(5) != 0; ++polls) ASSERT_LT(polls, 100000);
    EXPECT_EQ(Service(28, program), 5u);

    // A command line the extension formats and runs.
    Service(21, 0xBEEF);
    EXPECT_EQ(LINK_Registers(0).w[1], 0xBEEFu);
}

TEST_F(ExtServices, BreakpointsAndTargetRoutines) {
    const std::uint32_t tcb0 = KernelSymbol("_tcb0");
    const auto writeBreaks = [&] {
        int n = 0;
        for (const BreakpointRecord& b : EMU_MainBreakpointList().records)
            if (b.types == BP_WRITE && b.start.offset == tcb0 && b.end.offset == tcb0 + 3) ++n;
        return n;
    };
    Service(14, tcb0);
    EXPECT_EQ(writeBreaks(), 1);
    Service(15, tcb0);
    EXPECT_EQ(writeBreaks(), 0);

    // A routine of one return at the unused low end of a stack: it runs, the registers come back.
    const std::uint32_t routine = KernelSymbol("_stacks");
    ASSERT_EQ(Run("Data.Set " + std::to_string(routine) + ". %Word 0x5470"), "");
    const std::uint32_t pc = LINK_Registers(0).w[REG_PC];
    EXPECT_EQ(Service(18, routine), 0u);
    EXPECT_EQ(LINK_Registers(0).w[REG_PC], pc);
}

TEST_F(ExtServices, CommandArguments) {
    struct Case {
        const char* arguments;
        const char* shown;   // or the raised key
    } cases[] = {
        {" \"hello\" 0x42 fast", "t=hello/5 v=42/ k=1"},
        {" \"a\" \"word\" SLOW", "t=a/1 v=0/word k=2"},
        {"", "t=/0 v=0/ k=0"},
        {" \"a\" 1 Mixed", "##task_unenum"},   // a table name in lower case never matches
        {" \"a\" 1 other", "##task_unenum"},
        {" \"sixteen-letters!\"", "##cbf_valtoolarge"},
    };
    for (const Case& c : cases) {
        const std::string key = Run(std::string("EXTension.ARGS") + c.arguments);
        EXPECT_EQ(key.empty() ? WIN_MessageLineText() : key, c.shown) << c.arguments;
    }
}

TEST_F(ExtServices, TheVariablesAtAddresses) {
    char first[512] = {}, second[512] = {};
    SYM_FormatAddressSymbol(first, KernelSymbol("_tcb1"));
    SYM_FormatAddressSymbol(second, KernelSymbol("_tcb2"));
    std::string padded = second;
    padded.resize(6, ' ');
    ASSERT_NE(std::string(first), "");
    ASSERT_EQ(Run("EXTension.VAR"), "");
    EXPECT_EQ(WIN_MessageLineText(), padded + "|" + first + "|" + std::to_string(std::strlen(first)));
}

TEST_F(ExtServices, TheExtendedStackServicesListAndBoundTheStacks) {
    ASSERT_NE(Open("TASK.STacK"), nullptr);
    const std::vector<TaskStackEntry>& entries = TASK_StackEntries();
    ASSERT_EQ(entries.size(), 2u);
    const std::uint32_t tasks[] = {KernelSymbol("_tcb1"), KernelSymbol("_tcb3")}, indexes[] = {1, 3};
    for (std::size_t k = 0; k < 2; ++k) {
        EXPECT_EQ(entries[k].id, tasks[k]);
        EXPECT_EQ(entries[k].low, Long(tasks[k] + 12));
        EXPECT_EQ(entries[k].high, Long(tasks[k] + 16) + indexes[k]);
    }
    EXPECT_EQ(TASK_StackPatternText(), "Task Stack Coverage Pattern is AA 55");
}

}  // namespace

#endif
