// PROfile charts over a counter source of the tests' own.
#include <gtest/gtest.h>

#include "core/timing.h"
#include "win/editing/edit_fixture.h"
#include "win/profile.h"

namespace {

std::uint32_t g_hits = 0;
int g_refreshes = 0;

struct Profile : EditTest {
    void SetUp() override {
        EditTest::SetUp();
        g_hits = 0;
        g_refreshes = 0;
        clock.AdvanceMs(100000);   // the tick count is not 0 at the first sample
        PRO_SetCounterSource({[] { ++g_refreshes; }, [](int n) { return n == 9 ? g_hits : 0u; }});
    }
    void TearDown() override {
        PRO_SetCounterSource({});
        EditTest::TearDown();
    }
    // Advances the clock and makes one driver request (an empty display list).
    void Request(int ms) {
        clock.AdvanceMs(static_cast<std::uint32_t>(ms));
        WIN_SendEmptyDisplayList();
    }
};

TEST_F(Profile, FirstSampleOnlySetsTheTimeThenDifferencesEverySecond) {
    g_hits = 40;
    ASSERT_TRUE(Cmd("PROfile CHITS"));   // its own display requests take the first sample
    WindowRecord* w = WIN_CurrentWindow();
    const ProfileSampler* s = PRO_Sampler(w);
    ASSERT_NE(s, nullptr);
    Request(1);
    EXPECT_EQ(s->position, 0);   // the first sample records nothing
    EXPECT_EQ(s->total, 0);
    g_hits = 45;
    Request(500);
    EXPECT_EQ(s->position, 0);   // not due yet
    Request(600);
    EXPECT_EQ(s->position, 1);
    EXPECT_EQ(s->ring[0], 5);
    // A pause of several seconds catches up with one sample per request.
    g_hits = 50;
    Request(5000);
    Request(1);
    EXPECT_EQ(s->position, 3);
    EXPECT_EQ(s->ring[1], 5);
    EXPECT_EQ(s->ring[2], 0);
    EXPECT_EQ(s->total, 10);
    g_hits = 48;   // a counter that goes down gives a negative difference
    Request(1);
    EXPECT_EQ(s->ring[3], -2);
    EXPECT_GT(g_refreshes, 0);
}

TEST_F(Profile, ScaleAndLockedCharts) {
    ProfileSampler s;
    EXPECT_EQ(PRO_ScaleValue(s, 13, 6), 100);   // no samples: 10 x R decides
    s.ring[0] = 7;
    s.position = 1;
    EXPECT_EQ(PRO_ScaleValue(s, 13, 6), 1000);
    s.ring[1] = 30;
    s.position = 2;
    EXPECT_EQ(PRO_ScaleValue(s, 13, 6), 5000);
    EXPECT_FALSE(Cmd("PROfile SEND"));
    EXPECT_STREQ(Key(), "##cbf_lockcomm");
    ASSERT_TRUE(Cmd("PROfile"));
    EXPECT_EQ(WIN_WindowCount(), 0);
}

}  // namespace
