// The upload cache of the controller's trace: the column decoder of its blocks and the bounds of
// its reads.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "trace/sources/upload.h"

namespace {

constexpr std::size_t kRecords = 128, kStride = 2, kGuard = 32;
constexpr std::uint8_t kFill = 0x5A;

// Column 0: 128 literals counting up from 1 (the last 0x80); column 1 as given.
std::vector<std::uint8_t> Coded(const std::vector<std::uint8_t>& second) {
    std::vector<std::uint8_t> in = {0x7F};
    for (int i = 1; i <= 128; ++i) in.push_back(static_cast<std::uint8_t>(i));
    in.insert(in.end(), second.begin(), second.end());
    return in;
}

struct Space {
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(kRecords * kStride + 2 * kGuard, kFill);
    std::uint8_t* block() { return bytes.data() + kGuard; }
    bool Decode(const std::vector<std::uint8_t>& in) { return ANA_DecodeBlock(in.data(), in.size(), block(), kStride); }
};

TEST(UploadDecode, ColumnsCarryTheLastByteAndMalformedOnesChangeNothing) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> second;
        bool ok;
        std::uint8_t first, last;   // column 1's first and last byte when ok
    };
    const Case cases[] = {
        // 10nnnnnn twice: 128 repeats of the byte column 0 ended on.
        {"opens with a repeat", {0xBF, 0xBF}, true, 0x80, 0x80},
        // 11rrrrll: 4 literals, the last repeated 16 times; repeats of it (64, 43) and one literal.
        {"mixed code", {0xFF, 1, 2, 3, 4, 0xBF, 0xAA, 0x00, 7},
         true, 1, 7},
        {"overruns its column", {0xBF, 0xBE, 0x81}, false, 0, 0},
        {"a literal run past the column", {0xBF, 0x7F, 1}, false, 0, 0},
        {"ends early", {0xBF}, false, 0, 0},
    };
    for (const Case& c : cases) {
        Space s;
        const std::vector<std::uint8_t> before = s.bytes;
        ASSERT_EQ(s.Decode(Coded(c.second)), c.ok) << c.what;
        if (!c.ok) {
            EXPECT_EQ(s.bytes, before) << c.what;
            continue;
        }
        for (std::size_t i = 0; i < kRecords; ++i) EXPECT_EQ(s.block()[i * kStride], i + 1) << c.what << i;
        EXPECT_EQ(s.block()[1], c.first) << c.what;
        EXPECT_EQ(s.block()[(kRecords - 1) * kStride + 1], c.last) << c.what;
        for (std::size_t g = 0; g < kGuard; ++g) EXPECT_EQ(s.bytes[s.bytes.size() - 1 - g], kFill) << c.what;
    }
}

TEST(UploadDecode, FuzzedBlocksStayInsideTheBlock) {
    const std::vector<std::uint8_t> good = Coded({0xBF, 0xBF});
    const std::vector<std::string> seeds = {std::string(good.begin(), good.end()), std::string(8, '\xBF'),
                                            std::string("\xFF\x01\x02\x03\x04\x7F", 6)};
    fuzz::Mutator mutator(47, seeds);
    fuzz::Run(mutator, seeds, {400, std::chrono::seconds(8)}, [&](const std::string& input) {
        Space s;
        ANA_DecodeBlock(reinterpret_cast<const std::uint8_t*>(input.data()), input.size(), s.block(), kStride);
        for (std::size_t g = 0; g < kGuard; ++g) {
            EXPECT_EQ(s.bytes[g], kFill);
            EXPECT_EQ(s.bytes[s.bytes.size() - 1 - g], kFill);
        }
    });
}

// Numbers outside first .. first + depth - 1 are no records of the cache: the caller's buffer
// keeps what it held.
TEST(UploadCache, ARecordOutsideTheDepthLeavesTheBufferUntouched) {
    ANA_ResetUploadForTests();
    ANA_SetUploadDepth(256);
    std::int32_t first = -256, last = -1;
    TraceSource live{};
    live.firstRecord = &first;
    live.lastRecord = &last;
    for (std::int32_t n : {-257, 0, 1, -100000}) {
        TraceRecord r;
        std::memset(&r, 0xA5, sizeof r);
        TraceRecord before = r;
        ANA_UploadReadRecord(&live, n, &r);
        EXPECT_EQ(std::memcmp(&r, &before, sizeof r), 0) << n;
    }
    ANA_ResetUploadForTests();
}

}  // namespace
