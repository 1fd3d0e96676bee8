// The task machine on programs of its own: branches, loads, arithmetic, subroutines, printing,
// the bounds it keeps and the trace of its steps.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "osaware/machine.h"
#include "task_encoder.h"
#include "win/output.h"

namespace {

using taskenc::Program;

// Each test assembles a Program, runs it through Run or Printed and then reads what it left: the
// accumulator, the bytes of `frame` or the printed text. The accumulator and the code area belong
// to the machine, outside the fixture, so SetUp resets the machine and TearDown takes the code
// area back.
class Machine : public ::testing::Test {
protected:
    // Zeroed for each test, as gtest builds a new fixture, but not between two runs of one test.
    // Tests that loop over cases therefore clear it themselves.
    std::uint8_t frame[TASK_FRAME_SIZE] = {};
    // The machine reads the program through a pointer into these bytes, and callers often pass a
    // temporary. The copy keeps the bytes alive until the next run or TearDown.
    Program code;
    void SetUp() override { TASK_ResetMachine(); }
    void TearDown() override { TASK_SetCodeArea(nullptr, 0); }
    // `entry` is a byte offset into the code, as is the `next` of the result.
    TaskRun Run(const Program& p, std::size_t entry = 0) {
        code = p;
        TASK_SetCodeArea(code.bytes.data(), code.bytes.size());
        return TASK_RunProgram(entry, TaskFrame{frame, sizeof frame});
    }
    // What the program prints into a text line.
    std::string Printed(const Program& p) {
        char text[81] = {};
        std::memset(text, ' ', 80);
        // The output device is global, so it is put back before `text` goes out of scope.
        const OutputDevice saved = WIN_Output();
        WIN_OutputToText(text, 80);
        Run(p);
        WIN_Output() = saved;
        std::string s(text, 80);
        // Trailing blanks are cut, so a test can't see padding at the end. For an all-blank line
        // find_last_not_of gives npos, npos + 1 wraps to 0 and the result is empty.
        s.erase(s.find_last_not_of(' ') + 1);
        return s;
    }
};

TEST_F(Machine, BeqJumpsByItsSignedDisplacementAndMinusEightRepeatsTheStepBefore) {
    Program p;
    // Displacements count from the start of the branch step itself, and Alu takes 8 bytes, so -8
    // lands on the addition. The accumulator goes 0, 1, equal to 1 and back, 2, not equal, on to
    // Return.
    p.LoadI(0).Alu(1, 0, 1).Branch(CMD_BEQ, -8, 1).Return();
    const TaskRun run = Run(p);
    EXPECT_EQ(run.end, TaskRunEnd::Returned);
    EXPECT_EQ(run.next, p.Here());
    EXPECT_EQ(TASK_Accumulator(), 2);   // added once more after the jump back, then not equal
}

TEST_F(Machine, BranchConditionsCompareSigned) {
    struct Case {
        std::uint8_t cond;
        std::int32_t accu, imm;
        bool taken;
    } const cases[] = {
        {CMD_BEQ, 5, 5, true},  {CMD_BNE, 5, 5, false}, {CMD_BLT, -1, 0, true}, {CMD_BGE, -1, 0, false},
        {CMD_BGT, 1, 0, true},  {CMD_BLE, 1, 0, false}, {CMD_BRANCH, 0, 1, true}, {CMD_BIN, 7, 0, true},
        {CMD_BOUT, 7, 0, false}, {CMD_BIN, 11, 0, false},
    };
    for (const Case& c : cases) {
        std::memset(frame, 0, sizeof frame);
        // Bounds for the two range conditions, read from the frame: 7 lies within 5 to 10, 11
        // outside.
        const std::int32_t low = 5, high = 10;
        std::memcpy(frame + 16, &low, 4);
        std::memcpy(frame + 20, &high, 4);
        Program p;
        // The displacement 17 is the 8 bytes of this branch, the 8 of LoadI(100) and the 1 of its
        // Return. The range conditions carry two 16-bit frame positions where the others carry a
        // 32-bit value, so the step has the same length either way.
        p.LoadI(c.accu).Raw({CMD_BRANCHES, c.cond}).U16(17);
        if (c.cond == CMD_BIN || c.cond == CMD_BOUT) p.U16(16).U16(20);
        else p.S32(c.imm);
        p.LoadI(100).Return().LoadI(200).Return();   // not taken: 100; taken (17 on): 200
        Run(p);
        EXPECT_EQ(TASK_Accumulator(), c.taken ? 200 : 100) << int(c.cond) << " " << c.accu;
    }
}

TEST_F(Machine, LoadKindsReadTheFrameInTheirWidthAndOrder) {
    struct Case {
        std::uint8_t kind;
        std::vector<std::uint8_t> bytes;
        std::int32_t expected;
    } const cases[] = {
        {2, {0x12, 0x34}, 0x1234}, {6, {0xFF, 0xFE}, -2},   {5, {0x80}, -128}, {1, {0x80}, 0x80},
        {4, {0x12, 0x34, 0x56, 0x78}, 0x12345678},         {0, {0x78, 0x56, 0x34, 0x12}, 0x12345678},
        {3, {0x12}, 77},   // undefined kinds leave the accumulator
    };
    for (const Case& c : cases) {
        std::memset(frame, 0, sizeof frame);
        std::memcpy(frame + 40, c.bytes.data(), c.bytes.size());
        Program p;
        // The 77 shows whether the load touched the accumulator at all. Kinds 2, 6 and 4 take the
        // high byte first, kind 0 the low byte first; 5 and 6 extend the sign, so 0x80 gives -128
        // with kind 5 but 128 with kind 1.
        p.LoadI(77).Load(c.kind, 40).Return();
        ASSERT_EQ(Run(p).end, TaskRunEnd::Returned);
        EXPECT_EQ(TASK_Accumulator(), c.expected) << int(c.kind);
    }
}

TEST_F(Machine, SaveKindsAndIndirectAccessStayInsideTheFrame) {
    Program p;
    // Save kind 7 takes its target from a frame word: Save(0, 0) puts 100 into word 0, and Save(7,
    // 0) then writes the accumulator at 100.
    p.LoadI(0x1234).Save(2, 10).Save(1, 20).LoadI(100).Save(0, 0).LoadI(0x55667788).Save(7, 0).Return();
    ASSERT_EQ(Run(p).end, TaskRunEnd::Returned);
    EXPECT_EQ(frame[10], 0x12);
    EXPECT_EQ(frame[11], 0x34);
    EXPECT_EQ(frame[20], 0x34);
    std::uint32_t at100 = 0;
    std::memcpy(&at100, frame + 100, 4);
    EXPECT_EQ(at100, 0x55667788u);
    // A computed position outside the frame ends the run with an error instead of writing there.
    Program out;
    // The position itself is still inside the frame, but a 4-byte write there would reach two
    // bytes past the end.
    out.LoadI(TASK_FRAME_SIZE - 2).Save(0, 0).LoadI(1).Save(7, 0).Return();
    const TaskRun run = Run(out);
    EXPECT_EQ(run.end, TaskRunEnd::Failed);
    EXPECT_EQ(run.error, "frame access outside the frame");
    Program read;
    read.LoadI(5000).Load(10, 0).Return();
    EXPECT_EQ(Run(read).end, TaskRunEnd::Failed);
}

TEST_F(Machine, ArithmeticOfTheAccumulator) {
    const std::int32_t word = 6;
    // Sub-codes 0, 2, 4, 6, 10, 12 and 14 combine the accumulator with the frame word 6, while 1,
    // 5, 7, 11 and 13 use the immediate. Sub-code 16 ignores the accumulator's 1: 6 + 5 = 11.
    struct Case {
        std::uint8_t sub;
        std::int32_t accu, imm, expected;
    } const cases[] = {
        {0, 10, 0, 16}, {1, 10, -3, 7}, {2, 10, 0, 4}, {3, 10, 0, -10}, {4, 10, 0, 60}, {5, 10, 3, 30},
        {6, 13, 0, 2},  {7, 13, 4, 3},  {10, 7, 0, 6}, {11, 0xFF, 0x0F, 0x0F}, {12, 1, 0, 7}, {13, 1, 8, 9},
        {14, 1, 0, 64}, {16, 1, 5, 11},
    };
    for (const Case& c : cases) {
        std::memset(frame, 0, sizeof frame);
        // Written anew for each case, since sub-code 16 changes it. That case must stay last in
        // the table, because the check after the loop reads the word it left.
        std::memcpy(frame + 8, &word, 4);
        Program p;
        p.LoadI(c.accu).Alu(c.sub, 8, c.imm).Return();
        ASSERT_EQ(Run(p).end, TaskRunEnd::Returned) << int(c.sub);
        EXPECT_EQ(TASK_Accumulator(), c.expected) << int(c.sub);
    }
    std::int32_t stored = 0;
    std::memcpy(&stored, frame + 8, 4);
    EXPECT_EQ(stored, 11);   // sub-code 16 keeps the sum in the frame word
    // A zero divisor ends the run (without an error) and leaves the accumulator.
    Program zero;
    zero.LoadI(9).Alu(7, 0, 0).LoadI(1).Return();
    EXPECT_EQ(Run(zero).end, TaskRunEnd::Ended);
    EXPECT_EQ(TASK_Accumulator(), 9);
}

TEST_F(Machine, SearchOfFrameWordsGivesTheIndexOrMinusOne) {
    const std::int32_t words[] = {4, 9, 7, 9};
    std::memcpy(frame + 100, words, sizeof words);
    // With count 4 the value 9 stands at index 1 and 3, and the first one wins.
    for (auto [count, expected] : {std::pair{0, -1}, {2, 1}, {4, 1}}) {
        std::memcpy(frame + 200, &count, 4);
        Program p;
        p.LoadI(9).Alu2(15, 100, 200).Return();
        Run(p);
        EXPECT_EQ(TASK_Accumulator(), expected) << count;
    }
    // A count beyond the frame stops at its end.
    const std::int32_t huge = 100000;
    std::memcpy(frame + 200, &huge, 4);
    Program p;
    // 12345 is not in the frame, so only the frame's end can stop the search. That counts as not
    // found, not as an error.
    p.LoadI(12345).Alu2(15, 100, 200).Return();
    EXPECT_EQ(Run(p).end, TaskRunEnd::Returned);
    EXPECT_EQ(TASK_Accumulator(), -1);
}

TEST_F(Machine, SubroutinesReturnToTheCallerOrEndTheWholeRun) {
    // GOSUB to a subroutine that returns: the caller goes on.
    Program p;
    p.Gosub(0, 0);
    const std::size_t after = p.Here();
    p.Alu(1, 0, 100).Return();
    const std::size_t sub = p.Here();
    p.LoadI(5).Return();
    // The target is known only once the subroutine is placed; the first argument is the offset of
    // the GOSUB step to fill in.
    p.Patch(0, sub);
    TaskRun run = Run(p);
    EXPECT_EQ(run.end, TaskRunEnd::Returned);
    // `next` stands behind the caller's Return, not the subroutine's, and that is where `sub`
    // begins.
    EXPECT_EQ(run.next, sub);
    EXPECT_EQ(TASK_Accumulator(), 105);
    (void)after;
    // One that ends: the caller ends too.
    Program q;
    q.Gosub(0, 0).LoadI(1).Return();
    const std::size_t end = q.Here();
    q.LoadI(7).End();
    q.Patch(0, end);
    run = Run(q);
    EXPECT_EQ(run.end, TaskRunEnd::Ended);
    EXPECT_EQ(TASK_Accumulator(), 7);
    // The subroutine's frame is the caller's plus the offset.
    Program r;
    r.LoadI(0x4242).Gosub(0, 100).Return();
    const std::size_t store = r.Here();
    r.Save(0, 4).Return();
    r.Patch(8, store);
    Run(r);
    std::int32_t v = 0;
    std::memcpy(&v, frame + 104, 4);
    EXPECT_EQ(v, 0x4242);
}

// A program that calls itself without end would exhaust the host's stack: the nesting is bounded
// and the run ends with an error.
TEST_F(Machine, RecursionWithoutEndIsBounded) {
    Program p;
    // GOSUB -8 calls the addition again, so the accumulator counts the levels entered: the
    // outermost run plus TASK_MAX_GOSUB_DEPTH nested ones.
    p.Alu(1, 0, 1).Gosub(-8, 0).Return();
    const TaskRun run = Run(p);
    EXPECT_EQ(run.end, TaskRunEnd::Failed);
    EXPECT_EQ(run.error, "subroutines nested too deeply");
    EXPECT_EQ(TASK_Accumulator(), TASK_MAX_GOSUB_DEPTH + 1);
}

TEST_F(Machine, UndefinedOrTruncatedCodeEndsTheRunWithAnError) {
    for (const Program& p : {Program().Raw({1}), Program().Raw({CMD_LOADI, 0, 0}), Program().LoadI(1),
                             Program().Branch(CMD_BRANCH, -100), Program().Raw({CMD_PRINT, 3, 0})}) {
        const TaskRun run = Run(p);
        EXPECT_EQ(run.end, TaskRunEnd::Failed) << int(p.bytes[0]);
        EXPECT_FALSE(run.error.empty());
    }
    // An endless loop is taken as one.
    EXPECT_EQ(Run(Program().Branch(CMD_BRANCH, 0)).error, "program does not end");
}

TEST_F(Machine, PrintFormats) {
    struct Case {
        Program program;
        std::string expected;
    };
    Program mask;
    // Each entry is a mask, a value and a text. 0x12 & 0xF0 is 0x10, not 0x20; 0x12 & 0x0F is
    // 0x02, so "low2" is printed. Mask 0 with value 0 fits any number and so has to come last.
    mask.LoadI(0x12).Raw({CMD_PRINT, 6, 16, 0});
    for (auto [m, v, t] : {std::tuple{0xF0u, 0x20u, "high"}, {0x0Fu, 0x02u, "low2"}, {0u, 0u, "none"}})
        mask.S32(static_cast<std::int32_t>(m)).S32(static_cast<std::int32_t>(v)).Field(t, 8);
    mask.Return();
    Program table;
    // The first field is for values out of range, so value n picks field n + 1: 1 gives "one", and
    // 7 in the next program gives "out".
    table.LoadI(1).Raw({CMD_PRINT, 7, 4, 3}).Field("out", 4).Field("zero", 4).Field("one", 4).Return();
    Program outOfRange;
    outOfRange.LoadI(7).Raw({CMD_PRINT, 7, 4, 2}).Field("out", 4).Field("zero", 4).Return();
    // 3725 seconds are 1 h, 2 min and 5 s. The date counts seconds from the start of 1980: 366
    // days fill that leap year, 31 more fill January, and 3600 s make it one o'clock.
    const Case cases[] = {
        {Program().LoadI(0xAB).Print(0, 4).Return(), "00AB"},
        {Program().LoadI(-5).Print(1, 6).PrintText("x").Return(), "-5.     x"},
        {Program().LoadI(0x1234).Print(2).Return(), "00001234"},
        {Program().LoadI(3725).Raw({CMD_PRINT, 5}).Return(), "01:02:05"},
        {Program().LoadI(0x0A0B0C).Print(10).Return(), "10:11:12"},
        {Program().LoadI(86400 * 366 + 86400 * 31 + 3600).Print(13).Return(), "1981 feb 01  01:00:00"},
        {mask, "low2"},
        {table, "one"},
        {outOfRange, "out"},
        {Program().Raw({CMD_ATTR, 0x12}).PrintText("a").Tab(10).PrintText("b").Return(), "a         b"},
    };
    for (const Case& c : cases) EXPECT_EQ(Printed(c.program), c.expected);
}

TEST_F(Machine, ANewLinePastTheLastLineEndsTheRun) {
    Program p;
    p.PrintText("one").NewLine().PrintText("two").Return();
    EXPECT_EQ(Printed(p), "one");   // a text line has one line
    EXPECT_EQ(Run(p).end, TaskRunEnd::Ended);
}

TEST_F(Machine, ItemsCarryTheirTagIntoThePrintedCells) {
    ScreenCell cells[40] = {};
    const OutputDevice saved = WIN_Output();
    WIN_OutputToCells(cells, 40);
    Program p;
    p.LoadI(0x100).ListItem("Data.dump").PrintText("a").LoadI(0x200).Item().PrintText("b").Return();
    // Done by hand because Run passes no output list.
    code = p;
    TASK_SetCodeArea(code.bytes.data(), code.bytes.size());
    TaskOutputList out;
    TASK_RunProgram(0, TaskFrame{frame, sizeof frame}, &out);
    // Restored before the first ASSERT, which may leave the test while the device still points at
    // the local `cells`.
    WIN_Output() = saved;
    ASSERT_EQ(out.items.size(), 2u);
    EXPECT_EQ(out.items[0].value, 0x100u);
    EXPECT_STREQ(out.items[0].texts[0], "Data.dump");
    EXPECT_EQ(out.items[1].texts[0], nullptr);
    // The upper 16 bits of a cell say which item it belongs to, one tag step per item; the
    // character is in the lower part.
    EXPECT_EQ(cells[0] & 0xFFFF0000u, TASK_ITEM_TAG);
    EXPECT_EQ(cells[1] & 0xFFFF0000u, TASK_ITEM_TAG + TASK_ITEM_TAG_STEP);
    EXPECT_EQ(WIN_CellChar(cells[1]), 'b');
}

TEST_F(Machine, TheStepTraceKeepsTheLast5000StepsUntilEnd) {
    Program p;
    // Only the branches and the end are traced, not LoadI or Alu. The branches see 1 to 5000, and
    // with the end that is one step too many, so the oldest, with accumulator 1, drops out.
    p.LoadI(0).Alu(1, 0, 1).Branch(CMD_BNE, -8, 5000).End();   // 5000 branches and the end
    TASK_StartStepTrace();
    Run(p);
    EXPECT_FALSE(TASK_StepTraceOn());
    const std::vector<TaskTraceStep> steps = TASK_TracedSteps();
    ASSERT_EQ(steps.size(), 5000u);
    EXPECT_EQ(steps.front().accumulator, 2);   // the first of 5,001 steps is gone
    EXPECT_EQ(TASK_FormatTracedStep(steps.front()), "CMD_BNE FFF8 00001388      00000002");
    EXPECT_EQ(TASK_FormatTracedStep(steps.back()), "CMD_END                    00001388");
    struct Case {
        Program step;
        std::string text;
    } const cases[] = {
        {Program().Gosub(-6, 12), "CMD_GOSUB FFFA 000C          "},
        {Program().Load(0, 0x20), "CMD_LOAD 0020               "},
        {Program().Save(6, 0x20), "CMD_SAVE_X 0020 6           "},
        {Program().Load(9, 0x20), "32092000                   "},
        {Program().Branch(CMD_BOUTER, 8), "CMD_BOUTER                 "},
        {Program().Return(), "CMD_RETURN                 "},
    };
    for (const Case& c : cases) {
        TaskTraceStep s{};
        // A step may be shorter than 8 bytes, like Return with its single one; the minimum keeps
        // the copy inside the program.
        std::memcpy(s.code, c.step.bytes.data(), std::min<std::size_t>(8, c.step.bytes.size()));
        // The first 27 columns hold the step; the accumulator follows them and is left out here.
        EXPECT_EQ(TASK_FormatTracedStep(s).substr(0, 27), c.text.substr(0, 27));
    }
}

}  // namespace
