// The column code of packed uploads: columns coded one after the other with one running last
// byte decode to the bytes they were made of, and a stream that ends early or runs past its
// column is refused.
#include <gtest/gtest.h>

#include <vector>

#include "link/column_code.h"

namespace {

std::vector<std::uint8_t> RoundTrip(const std::vector<std::uint8_t>& plain, std::size_t stride, std::size_t* codedSize) {
    const std::size_t count = plain.size() / stride;
    std::vector<std::uint8_t> packed;
    std::uint8_t last = 0;
    for (std::size_t c = 0; c < stride; ++c) LINK_PackColumn(plain.data() + c, count, stride, &last, &packed);
    *codedSize = packed.size();
    std::vector<std::uint8_t> out(plain.size(), 0xEE);
    last = 0;
    std::size_t at = 0;
    for (std::size_t c = 0; c < stride; ++c) {
        const long used = LINK_UnpackColumn(packed.data() + at, packed.size() - at, out.data() + c, count, stride, &last);
        EXPECT_GE(used, 0);
        if (used < 0) break;
        at += static_cast<std::size_t>(used);
    }
    EXPECT_EQ(at, packed.size());
    return out;
}

TEST(ColumnCode, ColumnsDecodeToTheirBytes) {
    struct Row {
        const char* what;
        std::vector<std::uint8_t> plain;
        std::size_t stride;
    };
    std::vector<std::uint8_t> steady(12 * 1024, 0), counting(5 * 1024), mixed(7 * 500);
    for (std::size_t i = 0; i < counting.size(); ++i) counting[i] = static_cast<std::uint8_t>(i % 5 == 0 ? i / 5 : 3);
    for (std::size_t i = 0; i < mixed.size(); ++i) mixed[i] = static_cast<std::uint8_t>((i * i) % 11 < 3 ? i : 9);
    for (const Row& r : {Row{"steady", steady, 12}, Row{"counting", counting, 5}, Row{"mixed", mixed, 7},
                         Row{"one byte", {42}, 1}}) {
        SCOPED_TRACE(r.what);
        std::size_t coded = 0;
        EXPECT_EQ(RoundTrip(r.plain, r.stride, &coded), r.plain);
    }
    // A steady column is a run of repeats.
    std::size_t coded = 0;
    RoundTrip(steady, 12, &coded);
    EXPECT_LT(coded, steady.size() / 50);
}

TEST(ColumnCode, AStreamThatEndsEarlyOrOverrunsIsRefused) {
    std::uint8_t out[4] = {};
    std::uint8_t last = 0;
    const std::uint8_t shortLiterals[] = {0x03, 1, 2};   // four literals announced, two given
    EXPECT_EQ(LINK_UnpackColumn(shortLiterals, sizeof shortLiterals, out, 4, 1, &last), -1);
    const std::uint8_t overrun[] = {0x80 | 9};            // ten repeats into a column of four
    EXPECT_EQ(LINK_UnpackColumn(overrun, sizeof overrun, out, 4, 1, &last), -1);
    const std::uint8_t mixed[] = {0xC0 | 2 << 2 | 1, 5, 6};   // two literals, then 6 three times... one too many
    EXPECT_EQ(LINK_UnpackColumn(mixed, sizeof mixed, out, 4, 1, &last), -1);
    const std::uint8_t fits[] = {0xC0 | 1 << 2 | 1, 5, 6};   // 5, 6, 6, 6
    EXPECT_EQ(LINK_UnpackColumn(fits, sizeof fits, out, 4, 1, &last), 3);
    EXPECT_EQ(std::vector<std::uint8_t>(out, out + 4), (std::vector<std::uint8_t>{5, 6, 6, 6}));
}

}  // namespace
