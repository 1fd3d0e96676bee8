// The memory test's options as the test reads them after a slash.
#include "core/args.h"
#include "debug/memtest.h"
#include "debug_fixture.h"

namespace {

class MemoryTest : public DebugFixture {
protected:
    MemoryTestOptions Read(const char* options) {
        EMU_MemoryTestOptions() = MemoryTestOptions{};
        EXPECT_EQ(Over(options, [] { CBF_ReadOptions(EMU_MemoryTestOptionTable()); }), "") << options;
        return EMU_MemoryTestOptions();
    }
};

TEST_F(MemoryTest, RepeatAndNoBreakInEitherOrder) {
    struct Row {
        const char* options;
        int repeat;
    } rows[] = {{"/NoBreak /Repeat 5.", 5}, {"/Repeat 5. /NoBreak", 5}, {"/NoBreak", -1}, {"/Repeat", -1}, {"", 1}};
    for (const Row& r : rows) EXPECT_EQ(Read(r.options).testRepeat, r.repeat) << r.options;
    EXPECT_EQ(Read("/NoBreak").testNoBreak, 1);
}

TEST_F(MemoryTest, TheLastPatternAndWidthWin) {
    const MemoryTestOptions o = Read("/Prime /Long /PRANDOM /TWord /ReadOnly");
    EXPECT_EQ(o.testPattern, 3);
    EXPECT_EQ(o.testWidth, 6);
    EXPECT_EQ(o.testReadOnly, 1);
    EXPECT_EQ(o.testWriteOnly, 0);
}

}  // namespace
