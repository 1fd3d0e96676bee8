// The flow analyser's RAM image and control block for small programs.
#include <gtest/gtest.h>

#include "trigger_fixture.h"

namespace {

// The option word 0x22 that turns the qualification off also asks for the dump files: they go
// into a directory of the test's own.
class FlowImage : public TriggerTest {
    InTempDir dir_;
};

// Every word of the block satisfies the predicate of its address.
template <class P>
::testing::AssertionResult AllWords(int block, P predicate) {
    for (std::uint32_t a = 0; a < FANA_BLOCK_WORDS; ++a)
        if (!predicate(a, TriggerTest::Word(block, a)))
            return ::testing::AssertionFailure() << "block " << block << " address " << a << " word 0x" << std::hex
                                                 << TriggerTest::Word(block, a);
    return ::testing::AssertionSuccess();
}

TEST_F(FlowImage, BlankProgramsGiveTheDefaultWordInTheWholeCapacity) {
    struct Case {
        int generation;
        std::uint32_t blocks, word;
    } cases[] = {{3, 4, 0xF00100}, {5, 8, 0xF00100}, {6, 8, 0x100}};
    for (const Case& c : cases) {
        FANA_State().generation = c.generation;
        ANA_CompileTriggerProgram();   // the reset: the whole capacity is written
        EXPECT_EQ(Blocks(), c.blocks) << c.generation;
        for (std::uint32_t b = 0; b < c.blocks; ++b)
            EXPECT_TRUE(AllWords(static_cast<int>(b), [&](std::uint32_t, std::uint32_t w) { return w == c.word; }));
        ASSERT_EQ(Flow("; a comment\n\n  // another\n"), "");
        EXPECT_EQ(Blocks(), 1u);
        EXPECT_TRUE(AllWords(0, [&](std::uint32_t, std::uint32_t w) { return w == c.word; }));
    }
}

TEST_F(FlowImage, SampleIsQualifiedByTheForegroundLine) {
    ASSERT_EQ(Flow("Sample\n"), "");
    // _RUNFOR goes through multiplexer 2 (address bit 6), whose window starts at line 17.
    EXPECT_TRUE(AllWords(0, [](std::uint32_t a, std::uint32_t w) { return ((w & 1) != 0) == ((a & 0x40) != 0); }));
    EXPECT_EQ(FANA_State().control[8], 1);
    EXPECT_EQ(FANA_State().control[16], 0x10);
    EXPECT_EQ(FANA_State().control[17], 0xFB);
    PAR_SetDiagOption(TRIG_DIAG_NO_QUALIFY);
    ASSERT_EQ(Flow("Sample\n"), "");
    EXPECT_TRUE(AllWords(0, [](std::uint32_t, std::uint32_t w) { return (w & 1) != 0; }));
    EXPECT_EQ(FANA_State().control[8], 0);
}

TEST_F(FlowImage, ActiveLowOutputsAreClearedWhereTheirConditionHolds) {
    PAR_SetDiagOption(TRIG_DIAG_NO_QUALIFY);
    ASSERT_EQ(Flow("Out.A IF FETCH\n"), "");   // FETCH is _ST1, address bit 1
    EXPECT_TRUE(AllWords(0, [](std::uint32_t a, std::uint32_t w) { return ((w & 0x100) == 0) == ((a & 2) != 0); }));
    ASSERT_EQ(Flow("Bus.A\n"), "");
    EXPECT_TRUE(AllWords(0, [](std::uint32_t, std::uint32_t w) { return (w & 0x100000) != 0; }));
    FANA_State().generation = 5;
    ASSERT_EQ(Flow("Bus.A\n"), "");
    EXPECT_TRUE(AllWords(0, [](std::uint32_t, std::uint32_t w) { return (w & 0xF00000) == 0xE00000; }));
}

TEST_F(FlowImage, AnUncountedTimeCounterRunsFromTheStart) {
    PAR_SetDiagOption(TRIG_DIAG_NO_QUALIFY);
    ASSERT_EQ(Flow("TIME tm 1.us\nTrigger.A IF tm\n"), "");
    // Slot 1 (searched first) has its enable bit 30 in every word; its limit line _ZERO1 (23)
    // goes through multiplexer 5, address bit 9.
    EXPECT_TRUE(AllWords(0, [](std::uint32_t a, std::uint32_t w) {
        return (w & (1u << 30)) && (((w & 2) != 0) == ((a & (16u << 5)) != 0));
    }));
    EXPECT_TRUE(HasWarning("#FANA_2P1.5"));
}

TEST_F(FlowImage, ElevenMultiplexedLinesAreOneTooMany) {
    PAR_SetDiagOption(TRIG_DIAG_NO_QUALIFY);
    int line = 0, column = 0;
    EXPECT_EQ(Flow("Trigger.A IF _ZERO0&&_BREAK0&&_DSEL&&_TR&&_RUNFOR&&_BREAK1&&_TRIGGER&&_TREXT&&_BREAK2&&"
                   "_SWTRIGGER&&_TVALID\n",
                   &line, &column),
              "##FANA_12P2.2");
    EXPECT_EQ(line, 0);
    EXPECT_GT(column, 13);
}

TEST_F(FlowImage, AShorterProgramOverwritesTheBlocksOfTheLongerOne) {
    ANA_CompileTriggerProgram();
    ASSERT_EQ(Flow("L1: GOTO L2\nL2: GOTO L3\nL3: GOTO L4\nL4: GOTO L5\nL5: GOTO L1\n"), "");
    ASSERT_EQ(Flow("L1: GOTO L2\nL2: GOTO L3\nL3: GOTO L1\n"), "");
    EXPECT_EQ(Blocks(), 5u);
    EXPECT_TRUE(AllWords(3, [](std::uint32_t, std::uint32_t w) { return w == 0x100; }));
    EXPECT_TRUE(AllWords(4, [](std::uint32_t, std::uint32_t w) { return w == 0x100; }));
}

}  // namespace
