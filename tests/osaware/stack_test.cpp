// TASK.STacK on stacks in the simulator's memory: coverage by the fill pattern, one- and two-byte
// patterns, a stack without size, and the commands that need the window.
#include <gtest/gtest.h>

#include "osaware/stack.h"
#include "osaware_fixture.h"
#include <fstream>

#include "debug/access.h"
#include "debug/go.h"
#include "kernel_config.h"
#include "task_encoder.h"

namespace {

using taskenc::Program;

class Stacks : public TaskFixture {
protected:
    // Tasks 0x10 (stack 0x4000--0x4100, saved SP 0x40F0) and 0x20 (0x5000--0x5000: no size).
    void LoadTasks() {
        Program p;
        p.Load(0, 0);
        const std::size_t notNone = p.Here();
        p.Branch(CMD_BNE, 0, 0);
        p.LoadI(0x10).Save(0, 16).Return();
        p.Patch(notNone, p.Here());
        const std::size_t notFirst = p.Here();
        p.Branch(CMD_BNE, 0, 0x10);
        p.LoadI(0x40F0).Save(0, 4).LoadI(0x4100).Save(0, 8).LoadI(0x4000).Save(0, 12).LoadI(0x20).Save(0, 16).Return();
        p.Patch(notFirst, p.Here());
        p.LoadI(0x5000).Save(0, 4).Save(0, 8).Save(0, 12).LoadI(0).Save(0, 16).Return();
        taskenc::File f;
        f.Slot(TASK_REC_STACK, p);
        ASSERT_EQ(Load(f.Bytes()), "");
    }
    void Fill(std::uint32_t from, std::uint32_t to, std::vector<std::uint8_t> pattern) {
        std::vector<std::uint8_t> bytes;
        bytes.reserve(to - from);
        for (std::size_t k = 0; k < to - from; ++k) bytes.push_back(pattern[k % pattern.size()]);
        Write(from, bytes);
    }
};

TEST_F(Stacks, CoverageFromTheFillPatternAndAStackWithoutSize) {
    LoadTasks();
    Fill(0x4000, 0x40C0, {0x00});
    Fill(0x40C0, 0x4100, {0x11});   // the top 64 bytes were used
    ASSERT_EQ(Run("R.S SP 0xEFF0"), "");
    WindowRecord* w = Open("TASK.STacK");
    ASSERT_NE(w, nullptr);
    const std::string first = Line(w, 0);
    EXPECT_EQ(first.substr(0, 32), "00000010" + std::string(24, ' '));
    EXPECT_EQ(first.substr(32, 17), "00004000 00004100");
    EXPECT_EQ(first.substr(50, 13), "000040F0   6%");
    EXPECT_EQ(first.substr(64, 22), "000040C0       C0  25%");
    EXPECT_EQ(first.substr(87), std::string(12, '#'));   // under the scale, 2% a cell
    const std::string second = Line(w, 1);
    EXPECT_EQ(second.substr(32, 17), "00005000 00005000");
    EXPECT_EQ(second.substr(50, 12), "00005000   -");
    EXPECT_EQ(second.substr(64), std::string(16, ' ') + "0   -");
    EXPECT_EQ(Line(w, 2).substr(0, 7), "(other)");   // the CPU's SP is in no task's stack
    EXPECT_EQ(Line(w, 2).substr(50, 8), "0000EFF0");
}

TEST_F(Stacks, ATwoBytePatternIsComparedInItsSteps) {
    LoadTasks();
    Fill(0x4000, 0x4100, {0xAA, 0x55});
    Write(0x4081, std::vector<std::uint8_t>(1, 0));   // the second byte of a repetition differs
    ASSERT_EQ(Run("TASK.STacK.PATtern \"\xAA\x55\""), "");
    EXPECT_EQ(WIN_MessageLineText(), "Task Stack Coverage Pattern is AA 55");
    WindowRecord* w = Open("TASK.STacK");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Line(w, 0).substr(64, 8), "00004080");
    ASSERT_EQ(TASK_StackEntries().size(), 2u);
    ASSERT_EQ(Run("TASK.STacK.PATtern 0x1AA"), "");
    EXPECT_EQ(WIN_MessageLineText(), "Task Stack Coverage Pattern is AA");
    Draw(w);
    EXPECT_EQ(Line(w, 0).substr(64, 8), "00004001");
}

TEST_F(Stacks, TheCommandsOnTheWindowNeedIt) {
    for (const char* command : {"TASK.STacK.ADD 0x10", "TASK.STacK.ReMove 0x10", "TASK.STacK.RESet"}) {
        ASSERT_EQ(Run(command), "") << command;
        EXPECT_EQ(WIN_MessageLineText(), "no task.stack window found") << command;
    }
    LoadTasks();
    WindowRecord* w = Open("TASK.STacK 0x10 0x4000--0x40FF");
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(TASK_StackEntries().size(), 1u);
    EXPECT_EQ(TASK_StackEntries()[0].high, 0x40FFu);
    ASSERT_EQ(Run("TASK.STacK.ADD 0x20"), "");
    EXPECT_EQ(TASK_StackEntries().size(), 2u);
    ASSERT_EQ(Run("TASK.STacK.ReMove 0x30"), "");
    EXPECT_EQ(WIN_MessageLineText(), "magic not found");
    ASSERT_EQ(Run("TASK.STacK.ReMove 0x10"), "");
    EXPECT_FALSE(TASK_StackEntries()[0].inUse);
    ASSERT_EQ(Run("TASK.STacK.ADD 0x100"), "");   // into the freed entry
    EXPECT_EQ(TASK_StackEntries()[0].id, 0x100u);
    for (std::uint32_t id = 0x101; TASK_StackEntries().size() < TASK_MAX_STACKS; ++id)
        ASSERT_EQ(Run("TASK.STacK.ADD 0x" + std::to_string(id)), "");
    ASSERT_EQ(Run("TASK.STacK.ADD 0x999"), "");
    EXPECT_EQ(WIN_MessageLineText(), "maximum task stacks exceeded");
}

#ifdef ZQ7_OSA_KERNELS
// The test kernel after every task has run to its depth: the fill pattern's coverage finds each
// task's stack used down to where it called yield, one recursion level deeper than the one
// before; the ranges are the blocks' own, and the stack pointer of the running task is the CPU's.
TEST_F(Stacks, CoverageOfTheKernelsStacksFollowsEachTasksRecursionDepth) {
    // Four switches: t0 to t2 have switched out at their depth, t3 stands at its call of yield.
    RunKernel(4);
    ASSERT_EQ(Load(kernelcfg::File(), "current_tcb"), "");
    ASSERT_EQ(Run("TASK.STacK.PATtern 0xAA"), "");
    WIN_NextWindowPos().width = 150;
    WindowRecord* w = Open("TASK.STacK");
    ASSERT_NE(w, nullptr);
    char sp[12];
    std::snprintf(sp, sizeof sp, "%08X", LINK_Registers(0).w[REG_SP]);
    std::vector<long> spare;
    for (int t = 0; t < 4; ++t) {
        const std::string row = Line(w, t);
        ASSERT_EQ(row.substr(0, 2), "t" + std::to_string(t)) << row;
        ASSERT_GT(row.size(), 90u) << row;
        const unsigned long low = std::stoul(row.substr(32, 8), nullptr, 16);
        EXPECT_EQ(std::stoul(row.substr(41, 8), nullptr, 16), low + 256) << row;
        // The deepest point of each is the call of yield: the lowest used byte is its stack pointer.
        EXPECT_EQ(row.substr(64, 8), row.substr(50, 8)) << row;
        spare.push_back(std::stol(row.substr(73, 8), nullptr, 16));
    }
    EXPECT_EQ(Line(w, 3).substr(50, 8), sp);   // the running task's is the CPU's
    const long step = spare[0] - spare[1];
    EXPECT_GT(step, 0);
    EXPECT_EQ(spare[1] - spare[2], step);
}
#endif

}  // namespace
