#include <gtest/gtest.h>

#include "debug/runtime.h"

namespace {

constexpr std::int64_t kWrap = 10737418240LL, kCount = 163840;

// The module-bus counter wraps every 839 ms: the host clock's milliseconds count the wraps, and
// near a wrap the counter's own reading decides on which side of it the run ended.
TEST(RunTimeCounter, WrapsFromTheHostClockAndTheCounterTellsTheSide) {
    struct Case {
        const char* what;
        std::uint32_t counts;
        std::int64_t ms;
        std::int64_t wraps;
    } const cases[] = {
        {"1.5 s: one wrap and the rest", 661 * 78, 1500, 1},
        {"short run", 780, 10, 0},
        {"clock just past a wrap, counter just before it", 65000, 840, 0},
        {"clock just before a wrap, counter just past it", 100, 838, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EMU_RunTimeFromCounter(c.counts, c.ms), c.wraps * kWrap + static_cast<std::int64_t>(c.counts) * kCount)
            << c.what;
}

}  // namespace
