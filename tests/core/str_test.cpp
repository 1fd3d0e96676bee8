#include <gtest/gtest.h>

#include <cstdint>

#include "core/str.h"

TEST(Str, CopyAndSearch) {
    char buf[16];
    const char* end = nullptr;
    EXPECT_EQ(STR_CopyUntilChar(buf, "abc,def", 10, ',', &end), 3);
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(*end, ',');
    EXPECT_EQ(STR_CopyUntilChar(buf, "abcdef", 4, ',', &end), 4);
    EXPECT_STREQ(buf, "abcd");
    EXPECT_EQ(STR_CopyBounded(buf, "xy", 10), 2);
    EXPECT_EQ(STR_FindChar("a.b.c", 5, '.'), 1);
    EXPECT_EQ(STR_FindChar("abc", 3, '.'), -1);
    EXPECT_EQ(STR_FindCharReverse("a.b.c", 5, '.'), 3);
    EXPECT_EQ(STR_FindCharReverse("a.b.c", 3, '.'), 1);
    EXPECT_EQ(STR_FindCharReverse("a.b.c", 1, '.'), -1);
    EXPECT_EQ(STR_ToUpper('q'), 'Q');
    EXPECT_EQ(STR_ToUpper(0xE4), 0xE4);
}

TEST(Str, Compare) {
    EXPECT_EQ(STR_CompareBytes("abcd", "abcd", 4), 0);
    EXPECT_EQ(STR_CompareBytes("abcd", "abXd", 4), 2);   // from the difference to the end
    bool exact = false;
    EXPECT_EQ(STR_CompareWithTable("SAME", "SAME", nullptr, &exact), 0);
    EXPECT_TRUE(exact);
    std::uint8_t fold[256];
    for (int i = 0; i < 256; ++i) fold[i] = static_cast<std::uint8_t>(i >= 'a' && i <= 'z' ? i - 32 : i);
    exact = false;
    EXPECT_EQ(STR_CompareWithTable("Abc", "aBc", fold, &exact), 0);
    EXPECT_FALSE(exact);
    EXPECT_LT(STR_CompareWithTable("abc", "abd", fold, &exact), 0);
    EXPECT_GT(STR_CompareWithTable("abcd", "abc", fold, &exact), 0);
}

TEST(Str, Fill) {
    std::uint16_t s[4] = {};
    STR_FillShorts(s, 3, 0xABCD);
    EXPECT_EQ(s[2], 0xABCD);
    EXPECT_EQ(s[3], 0);
    std::uint32_t l[3] = {};
    STR_FillLongs(l, 2, 7);
    EXPECT_EQ(l[1], 7u);
    EXPECT_EQ(l[2], 0u);
}
