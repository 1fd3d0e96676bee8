// The packed coding of trace records, and data files of the layout-7 records in packed blocks:
// coded bytes as the format gives them, decoding back, blocks cut short or overrunning, an index
// pointing outside the file, and bounded fuzzing of the decoder and the file reader.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "../fuzz_support.h"
#include "file_fixture.h"
#include "core/reset.h"
#include "trace/trace_file.h"
#include "trace/packed_records.h"
#include "trace/source.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Records = std::vector<PackedRecord>;

Records Unpack(const Bytes& b, std::size_t max = TRACE_PACK_BLOCK) { return TRACE_UnpackBlock(b.data(), b.size(), max); }

TEST(PackedRecords, CodedBytesFollowTheFormatAndDecodeBack) {
    struct Case {
        const char* name;
        Records records;
        Bytes coded;
    };
    const PackedRecord r{0x100, 0, 1, 2, 3};
    const Case cases[] = {
        // A new triple (X, Y, Z each with byte 0 changed, a 16-bit step of A), then one byte per
        // repetition: the table hit at hash 0 with the time unchanged.
        {"identical records", {r, r, r, r}, {0x17, 0x11, 0x01, 0x02, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00}},
        // A step of -1 in the low half of A is the delta 0xFFFF; a change above it takes A and B whole.
        {"step back by one",
         {{0x10005, 7, 1, 2, 3}, {0x10004, 7, 1, 2, 3}},
         {0x1B, 0x11, 0x01, 0x02, 0x03, 0x05, 0x00, 0x01, 0x00, 0x07, 0x00, 0x00, 0x00, 0x01, 0xFF, 0xFF}},
        // (1, 0, 0) and (0, 1, 0) share hash 1: the second replaces the first, whose return is
        // a new triple again.
        {"hash collision",
         {{0, 0, 1, 0, 0}, {0, 0, 0, 1, 0}, {0, 0, 1, 0, 0}},
         {0x13, 0x00, 0x01, 0x13, 0x01, 0x00, 0x01, 0x13, 0x01, 0x01, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TRACE_PackBlock(c.records), c.coded);
        EXPECT_EQ(Unpack(c.coded), c.records);
    }
}

TEST(PackedRecords, DecodingStopsAtTheBlocksEndItsRecordCountOrACutRecord) {
    Records many;
    for (std::uint32_t k = 0; k < 600; ++k) many.push_back({1000 + 37 * k, 0, k, 3 * k, 0x55});
    const Bytes coded = TRACE_PackBlock(many);
    EXPECT_EQ(Unpack(coded, 600), many);
    // A block holding more than 512 records stops at 512.
    const Records capped = Unpack(coded);
    ASSERT_EQ(capped.size(), TRACE_PACK_BLOCK);
    EXPECT_EQ(capped.back(), many[TRACE_PACK_BLOCK - 1]);
    // Bytes that end inside a record give the records before it.
    const Bytes two = TRACE_PackBlock({many[0], many[1]});
    for (std::size_t cut = 1; cut < two.size(); ++cut) {
        const Records part = TRACE_UnpackBlock(two.data(), cut, TRACE_PACK_BLOCK);
        ASSERT_LE(part.size(), 1u) << cut;
        if (!part.empty()) {
            EXPECT_EQ(part[0], many[0]) << cut;
        }
    }
}

TEST(PackedRecords, DecodingArbitraryBytesStaysInsideThemAndTheCount) {
    const Bytes seed = TRACE_PackBlock({{5, 0, 1, 2, 3}, {9, 0, 1, 2, 3}, {0x20000, 1, 7, 2, 3}});
    fuzz::Mutator mutator(12109, {std::string(seed.begin(), seed.end())});
    const int ran = fuzz::Run(mutator, {std::string(seed.begin(), seed.end())}, {2000, std::chrono::seconds(5)},
                              [](const std::string& input) {
        const Records r = TRACE_UnpackBlock(reinterpret_cast<const std::uint8_t*>(input.data()), input.size(), 7);
        EXPECT_LE(r.size(), 7u);
    });
    EXPECT_GT(ran, 1);
}

// ---- layout-7 data files ---------------------------------------------------------------------

void Put32(Bytes& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A data file of layout 7 records (time, three raw words) numbered 0..n-1, in packed blocks of
// 512 with the block index behind them.
Bytes Layout7File(const Records& records) {
    Bytes out = ANA_FileMagic();
    const std::uint8_t head[8] = {2, 0, 1, 0, 0, 0, 7, 0};   // packed, time stamps, layout 7
    out.insert(out.end(), head, head + 8);
    const auto n = static_cast<std::uint32_t>(records.size());
    Put32(out, 20);
    Put32(out, n);
    Put32(out, n - 1);
    Put32(out, 0);
    std::vector<std::uint32_t> index;
    Bytes data;
    for (std::size_t at = 0; at < records.size(); at += TRACE_PACK_BLOCK) {
        index.push_back(static_cast<std::uint32_t>(data.size()));
        const Records block(records.begin() + static_cast<std::ptrdiff_t>(at),
                            records.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(records.size(), at + TRACE_PACK_BLOCK)));
        const Bytes coded = TRACE_PackBlock(block);
        data.insert(data.end(), coded.begin(), coded.end());
    }
    index.push_back(static_cast<std::uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    for (std::uint32_t v : index) Put32(out, v);
    return out;
}

// Times with small steps, a jump across the low 16 bits and one across the high word.
Records SomeRecords(std::uint32_t n) {
    Records r;
    std::uint64_t t = 0xFFFF0000ull;
    for (std::uint32_t k = 0; k < n; ++k) {
        t += k % 97 == 0 ? 0x12345 : 40;
        r.push_back({static_cast<std::uint32_t>(t), static_cast<std::uint32_t>(t >> 32), 0x100 + 2 * (k % 50), k % 7,
                     0xA5000000u | k});
    }
    return r;
}

class Layout7 : public FileSourceTest {};

TEST_F(Layout7, APackedFileAcrossABlockBorderLoadsEveryTimeStamp) {
    const Records records = SomeRecords(700);   // a full block and a short one
    ANA_LoadImage(Layout7File(records));
    EXPECT_EQ(*ANA_FileSource()->firstRecord, 0);
    EXPECT_EQ(*ANA_FileSource()->lastRecord, 699);
    // Read out of order, so that the blocks come and go in their cache slots.
    for (std::int32_t n : {699, 0, 511, 512, 513, 3}) EXPECT_EQ(Read(n).raw[8], records[static_cast<std::size_t>(n)][4] & 0xFF);
    for (std::uint32_t k = 0; k < records.size(); ++k) {
        const TraceRecord r = Read(static_cast<std::int32_t>(k));
        ASSERT_EQ(r.time, records[k][0] | static_cast<std::uint64_t>(records[k][1]) << 32) << k;
        ASSERT_EQ(r.raw[0] | r.raw[1] << 8, records[k][2] & 0xFFFF) << k;
    }
    EXPECT_FALSE(TRACE_HasTime(Read(700).time));   // outside the data
    // Saved from the file, it is the same file again.
    EXPECT_EQ(ANA_FileImage(ANA_FileSource(), 0, 699), Layout7File(records));
    // A part of it: its own blocks and index, which load as those records.
    ANA_LoadImage(ANA_FileImage(ANA_FileSource(), 300, 650));
    EXPECT_EQ(*ANA_FileSource()->firstRecord, 300);
    EXPECT_EQ(Read(650).time, records[650][0] | static_cast<std::uint64_t>(records[650][1]) << 32);
    EXPECT_EQ(Read(300).time, records[300][0] | static_cast<std::uint64_t>(records[300][1]) << 32);
}

TEST_F(Layout7, AnIndexOutsideTheFileAndAShortBlockReadZeroedRecords) {
    const Records records = SomeRecords(600);
    Bytes file = Layout7File(records);
    // The second block's end points past the records: that block reads zeroed, the first stands.
    const std::size_t last = file.size() - 4;
    file[last + 3] = 0x7F;
    ANA_LoadImage(file);
    EXPECT_EQ(Read(5).time, records[5][0] | static_cast<std::uint64_t>(records[5][1]) << 32);
    const TraceRecord gone = Read(550);
    EXPECT_FALSE(TRACE_HasTime(gone.time));
    EXPECT_LT(gone.laneMask, 0);
    // A block index holding fewer bytes than its records: those beyond read zeroed.
    file = Layout7File(records);
    const std::uint32_t total = file[last] | file[last + 1] << 8 | file[last + 2] << 16;
    const std::uint32_t cut = total - 20;
    for (int i = 0; i < 4; ++i) file[last + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(cut >> (8 * i));
    ANA_LoadImage(file);
    EXPECT_TRUE(TRACE_HasTime(Read(512).time));
    EXPECT_FALSE(TRACE_HasTime(Read(599).time));
}

TEST_F(Layout7, LoadingMutatedPackedFilesNeverReadsOutsideThem) {
    const Bytes seed = Layout7File(SomeRecords(530));
    fuzz::Mutator mutator(12108, {std::string(seed.begin(), seed.end())});
    const int ran = fuzz::Run(mutator, {std::string(seed.begin(), seed.end())}, {300, std::chrono::seconds(5)},
                              [](const std::string& input) {
        try {
            ANA_LoadImage(Bytes(input.begin(), input.end()));
        } catch (...) {
            return;
        }
        TraceRecord r;
        const std::int64_t first = *ANA_FileSource()->firstRecord;
        for (std::int64_t n : {first, first + 1, first + 511, first + 512, first + 529})
            ANA_FileSource()->readRecord(static_cast<std::int32_t>(n), &r);
    });
    EXPECT_GT(ran, 1);
}

}  // namespace
