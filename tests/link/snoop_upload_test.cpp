// The run-length code of the DORORur's sample uploads: what the controller codes decodes to the
// same records, each of the three code forms decodes as it is defined, and a short or overlong
// code fails without writing past the records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../fuzz_support.h"
#include "link/snoop_upload.h"

namespace {

std::vector<std::uint8_t> Records(int count, std::uint8_t (*byte)(int record, int position)) {
    std::vector<std::uint8_t> r(static_cast<std::size_t>(count) * LINK_SNOOP_RECORD);
    for (int k = 0; k < count; ++k)
        for (int p = 0; p < LINK_SNOOP_RECORD; ++p) r[static_cast<std::size_t>(k * LINK_SNOOP_RECORD + p)] = byte(k, p);
    return r;
}

TEST(SnoopUpload, CodedRecordsDecodeToThemselves) {
    struct Case {
        const char* name;
        std::uint8_t (*byte)(int, int);
    } const cases[] = {
        {"zeros", [](int, int) -> std::uint8_t { return 0; }},
        {"constant", [](int, int p) -> std::uint8_t { return static_cast<std::uint8_t>(0xA5 + p); }},
        {"counting", [](int k, int p) -> std::uint8_t { return static_cast<std::uint8_t>(k * 7 + p); }},
        {"runs", [](int k, int p) -> std::uint8_t { return static_cast<std::uint8_t>((k / 5) ^ p); }},
        {"pairs", [](int k, int) -> std::uint8_t { return static_cast<std::uint8_t>(k / 2); }},
    };
    for (const Case& c : cases) {
        const std::vector<std::uint8_t> records = Records(LINK_SNOOP_BLOCK, c.byte);
        const std::vector<std::uint8_t> code = LINK_SnoopEncode(records.data(), LINK_SNOOP_BLOCK);
        std::vector<std::uint8_t> back(records.size(), 0xEE);
        ASSERT_TRUE(LINK_SnoopDecode(code.data(), code.size(), back.data(), LINK_SNOOP_BLOCK)) << c.name;
        EXPECT_EQ(back, records) << c.name;
        if (std::string(c.name) == "zeros") {
            EXPECT_EQ(code.size(), 2u * LINK_SNOOP_RECORD) << c.name;   // two repeats a position
        }
    }
}

TEST(SnoopUpload, EachCodeFormDecodesAsDefined) {
    // One stream per position; two records, so each stream makes two bytes.
    std::vector<std::uint8_t> code;
    // Position 0: two literals. Position 1: a repeat of the last byte (0) twice. Position 2: one
    // literal then one repeat of it. The rest: repeats.
    code.insert(code.end(), {0x01, 0x11, 0x22});
    code.push_back(0x81);
    code.insert(code.end(), {0xC0, 0x33});
    for (int p = 3; p < LINK_SNOOP_RECORD; ++p) code.push_back(0x81);
    std::vector<std::uint8_t> r(2 * LINK_SNOOP_RECORD, 0xEE);
    ASSERT_TRUE(LINK_SnoopDecode(code.data(), code.size(), r.data(), 2));
    EXPECT_EQ(r[0], 0x11);
    EXPECT_EQ(r[LINK_SNOOP_RECORD], 0x22);
    EXPECT_EQ(r[1], 0x00);
    EXPECT_EQ(r[LINK_SNOOP_RECORD + 1], 0x00);
    EXPECT_EQ(r[2], 0x33);
    EXPECT_EQ(r[LINK_SNOOP_RECORD + 2], 0x33);
    // Cut short, or a stream that runs past its records.
    EXPECT_FALSE(LINK_SnoopDecode(code.data(), code.size() - 1, r.data(), 2));
    std::vector<std::uint8_t> over = {0x82};
    EXPECT_FALSE(LINK_SnoopDecode(over.data(), over.size(), r.data(), 2));
}

TEST(SnoopUpload, FuzzedCodesStayInsideTheRecords) {
    const std::vector<std::uint8_t> records = Records(LINK_SNOOP_BLOCK, [](int k, int p) -> std::uint8_t { return static_cast<std::uint8_t>((k / 3) * p); });
    const std::vector<std::uint8_t> good = LINK_SnoopEncode(records.data(), LINK_SNOOP_BLOCK);
    const std::vector<std::string> seeds = {std::string(good.begin(), good.end()), std::string(16, '\x80'), std::string("\xC7\x01\x7F", 3)};
    fuzz::Mutator mutator(91, seeds);
    fuzz::Run(mutator, seeds, {400, std::chrono::seconds(8)}, [&](const std::string& input) {
        // The records sit inside a guard that no decoding may touch.
        std::vector<std::uint8_t> space(records.size() + 64, 0x5A);
        LINK_SnoopDecode(reinterpret_cast<const std::uint8_t*>(input.data()), input.size(), space.data() + 32, LINK_SNOOP_BLOCK);
        for (int i = 0; i < 32; ++i) {
            EXPECT_EQ(space[static_cast<std::size_t>(i)], 0x5A);
            EXPECT_EQ(space[space.size() - 1 - static_cast<std::size_t>(i)], 0x5A);
        }
    });
}

}  // namespace
