// The bus integrator's data file: head and records written and read back, the two samples of a
// double-sampling record, and what the reader refuses.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "instruments/analyzers/integrator/data_file.h"

namespace {

// Builds a whole file in memory from the head and records whose values depend on their index:
// record k has time 1000 + 128k, data byte b is 16k + b and the status is 0x100 + k. A mix-up of
// records or bytes therefore shows.
std::vector<std::uint8_t> File(const IntegFileHead& h, int records) {
    std::vector<std::uint8_t> bytes(INTEG_FILE_HEAD + std::size_t(records) * INTEG_FILE_RECORD);
    INTEG_PutFileHead(h, bytes.data());
    for (int k = 0; k < records; ++k) {
        IntegSample s;
        s.time = 1000 + 128 * static_cast<std::uint64_t>(k);
        for (int b = 0; b < 32; ++b) s.data[b] = static_cast<std::uint8_t>(k * 16 + b);
        s.status = static_cast<std::uint16_t>(0x100 + k);
        s.flags = 0x21;
        INTEG_PutFileRecord(s, bytes.data() + INTEG_FILE_HEAD + std::size_t(k) * INTEG_FILE_RECORD);
    }
    return bytes;
}

TEST(IntegratorFile, HeadAndRecordsReadBack) {
    IntegFileHead h;
    h.zeroTime = 777;
    h.period = 51;
    h.rateKind = 1;
    h.count = 3;
    h.last = -1;
    h.ref = -2;
    const std::vector<std::uint8_t> bytes = File(h, 3);
    // The 32 bytes compared include the literal's terminating zero after 0x1A.
    EXPECT_EQ(std::memcmp(bytes.data(), "quarnex calvenor data         \x1A", 32), 0);
    IntegFileHead back;
    ASSERT_TRUE(INTEG_ParseFileHead(bytes.data(), bytes.size(), &back));
    EXPECT_EQ(back.zeroTime, 777u);
    EXPECT_EQ(back.count, 3u);
    // Negative positions have to keep their sign through the file.
    EXPECT_EQ(back.last, -1);
    EXPECT_EQ(back.ref, -2);
    IntegSample s;
    ASSERT_TRUE(INTEG_FileSample(bytes, back, 2, &s));
    // Record 2: 1000 + 2 * 128 = 1256.
    EXPECT_EQ(s.time, 1256u);
    EXPECT_EQ(s.data[0], 32);
    EXPECT_EQ(s.status, 0x102);
    EXPECT_EQ(s.flags, 0x21);
    EXPECT_FALSE(INTEG_FileSample(bytes, back, 3, &s));
}

// Sample n comes from record n / 2: even numbers give the earlier sample, odd ones the later.
// Samples 2 and 3 are thus both from record 1, whose time is 1128 and whose data starts at 16.
TEST(IntegratorFile, DoubleFlagGivesTwoSamplesPerRecord) {
    IntegFileHead h;
    h.doubleFlag = 1;
    h.count = 2;
    const std::vector<std::uint8_t> bytes = File(h, 2);
    IntegFileHead back;
    ASSERT_TRUE(INTEG_ParseFileHead(bytes.data(), bytes.size(), &back));
    IntegSample earlier, later;
    ASSERT_TRUE(INTEG_FileSample(bytes, back, 2, &earlier));
    ASSERT_TRUE(INTEG_FileSample(bytes, back, 3, &later));
    EXPECT_EQ(earlier.time, 1128u - 64);
    EXPECT_EQ(earlier.data[0], 16 + 4);   // data bytes 4-7 in place of 0-3
    EXPECT_EQ(earlier.data[3], 16 + 7);
    EXPECT_EQ(earlier.data[4], 16 + 4);
    EXPECT_EQ(later.time, 1128u);
    EXPECT_EQ(later.data[0], 16);
    // The record's 0x20 flag is not passed on to the later sample.
    EXPECT_EQ(later.flags, 0x01);
    // Two records give samples 0 to 3, so 4 is the first one refused.
    EXPECT_FALSE(INTEG_FileSample(bytes, back, 4, &later));
}

TEST(IntegratorFile, ForeignOrShortFilesAreRefused) {
    IntegFileHead h;
    h.count = 2;
    std::vector<std::uint8_t> bytes = File(h, 2);
    IntegFileHead back;
    // One byte short of the two records the head promises is enough for a refusal.
    std::vector<std::uint8_t> cut(bytes.begin(), bytes.end() - 1);
    EXPECT_FALSE(INTEG_ParseFileHead(cut.data(), cut.size(), &back));
    bytes[3] = 'X';
    EXPECT_FALSE(INTEG_ParseFileHead(bytes.data(), bytes.size(), &back));
    // The signature is repaired first, so that only the record size can cause the next refusal.
    bytes[3] = 'r';
    bytes[64] = 40;   // another record size
    EXPECT_FALSE(INTEG_ParseFileHead(bytes.data(), bytes.size(), &back));
}

}  // namespace
