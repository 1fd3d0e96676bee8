#include <gtest/gtest.h>

#include "core/error.h"

TEST(Error, InnermostRecoveryPointTakesTheError) {
    int outer_went_on = 0;
    int inner = -1;
    int outer = CBF_RunCatching([&] {
        inner = CBF_RunCatching([] { CBF_RaiseError("##cbf_invcomm"); });
        outer_went_on = 1;
    });
    EXPECT_EQ(inner, 0);
    EXPECT_EQ(outer, 1);
    EXPECT_EQ(outer_went_on, 1);
    EXPECT_TRUE(CBF_Failed());
    EXPECT_STREQ(CBF_LastRaisedKey(), "##cbf_invcomm");
}
