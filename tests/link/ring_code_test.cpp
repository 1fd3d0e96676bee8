// The ring-kind emulator's upload coding and its trace model's messages: coded blocks decode to the
// records the hardware holds, a reset code sets the base, a block that ends early or late is not
// exact, and the model answers the configuration, counter and upload messages from its memory.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "../fuzz_support.h"
#include "link/message.h"
#include "link/simvoth_fixture.h"
#include "link/ring_code.h"
#include "link/simring.h"

namespace {

std::vector<std::uint8_t> Raw(const std::vector<RingRecord>& records) {
    std::vector<std::uint8_t> out(records.size() * LINK_RING_RECORD);
    for (std::size_t i = 0; i < records.size(); ++i) LINK_RingRawRecord(records[i], out.data() + i * LINK_RING_RECORD);
    return out;
}

std::vector<std::uint8_t> Decode(const std::vector<std::uint8_t>& coded, std::size_t expected, RingUnpacked* result) {
    std::vector<std::uint8_t> out(expected * LINK_RING_RECORD, 0xEE);
    *result = LINK_RingUnpackBlock(coded.data(), coded.size(), out.data(), expected);
    out.resize(result->records * LINK_RING_RECORD);
    return out;
}

TEST(RingCode, AResetSetsTheBaseThatEveryRecordCarriesInItsLastThreeBytes) {
    // Reset with base 0x00ABCDEF; a new triple naming X's byte 0 and Y's byte 1, W's low byte;
    // then a table hit of that triple with W's low 16 bits.
    const std::vector<std::uint8_t> coded = {0x0F, 0xEF, 0xCD, 0xAB, 0x00, 0x13, 0x02, 0x11, 0x22, 0x05,
                                             0x00, 0x34, 0x12};
    const LinkTriple t = {0x11, 0x2200, 0};
    ASSERT_EQ(LINK_TripleHash(t), 0x11u ^ 0x08u ^ 0x02u);   // the 6-bit groups of 0x2211
    std::vector<std::uint8_t> bytes = coded;
    bytes[10] = static_cast<std::uint8_t>(LINK_TripleHash(t) << 2 | 1);
    RingUnpacked r;
    const std::vector<std::uint8_t> out = Decode(bytes, 2, &r);
    ASSERT_EQ(r.records, 2u);
    EXPECT_TRUE(r.exact);
    const std::uint8_t first[20] = {0x11, 0, 0, 0, 0, 0x22, 0, 0, 0, 0, 0, 0, 0, 0x05, 0, 0, 0, 0xEF, 0xCD, 0xAB};
    EXPECT_EQ(std::memcmp(out.data(), first, 20), 0);
    EXPECT_EQ(out[20 + 13], 0x34);
    EXPECT_EQ(out[20 + 14], 0x12);
    EXPECT_EQ(std::memcmp(out.data() + 20 + 17, first + 17, 3), 0);
}

TEST(RingCode, BlocksDecodeToTheRecordsTheyCoded) {
    std::mt19937 gen(7);
    auto rng = [&gen] { return static_cast<std::uint32_t>(gen()); };
    std::vector<RingRecord> random(LINK_RING_BLOCK);
    for (RingRecord& r : random) r = {rng(), rng() & 0xFF00FF, rng() % 3, std::uint64_t{rng()} << 24 | rng()};
    std::vector<RingRecord> same(LINK_RING_BLOCK, RingRecord{0x1234, 0x56, 0x20102, 0x100});
    std::vector<RingRecord> stepping, baseChange;
    for (std::uint32_t i = 0; i < LINK_RING_BLOCK; ++i) {
        stepping.push_back({0x1000 + 2 * (i % 7), i & 1, 0x20102, 0x1000 + 256ull * 3 * i});
        // The time crosses bit 40 in the middle: a second reset with the next base.
        baseChange.push_back({0x2000 + i, 0, 0x10204, (1ull << 40) - 256ull * 256 + 256ull * i});
    }
    const struct {
        const char* name;
        const std::vector<RingRecord>& records;
    } cases[] = {{"random", random}, {"same", same}, {"stepping", stepping}, {"base change", baseChange}};
    for (const auto& c : cases) {
        const std::vector<std::uint8_t> coded = LINK_RingPackBlock(c.records.data(), c.records.size());
        RingUnpacked r;
        EXPECT_EQ(Decode(coded, c.records.size(), &r), Raw(c.records)) << c.name;
        EXPECT_TRUE(r.exact) << c.name;
    }
    // Identical records: the reset, one new triple (six bytes differ from zero), then a table hit
    // and W's low byte each.
    const std::vector<std::uint8_t> coded = LINK_RingPackBlock(same.data(), same.size());
    EXPECT_EQ(coded.size(), 5u + (2 + 6 + 1) + 2 * (LINK_RING_BLOCK - 1));
}

TEST(RingCode, ABlockEndingBeforeOrAfterItsRecordsIsNotExact) {
    std::vector<RingRecord> records(10, RingRecord{1, 2, 3, 0x500});
    records[9].x = 9;
    std::vector<std::uint8_t> coded = LINK_RingPackBlock(records.data(), records.size());
    RingUnpacked r;
    std::vector<std::uint8_t> longer = coded;
    longer.push_back(0);
    const std::vector<std::uint8_t> out = Decode(longer, 10, &r);
    EXPECT_EQ(r.records, 10u);
    EXPECT_FALSE(r.exact);
    EXPECT_EQ(out, Raw(records));
    coded.pop_back();
    Decode(coded, 10, &r);
    EXPECT_EQ(r.records, 9u);
    EXPECT_FALSE(r.exact);
}

TEST(RingCode, MalformedBlocksNeverDecodePastTheirRecords) {
    std::vector<RingRecord> records(LINK_RING_BLOCK);
    for (std::uint32_t i = 0; i < LINK_RING_BLOCK; ++i) records[i] = {i * 3, i * 7, i % 5, 0xFFFF00ull + 256ull * 77 * i};
    const std::vector<std::uint8_t> coded = LINK_RingPackBlock(records.data(), records.size());
    const std::vector<std::string> seeds = {std::string(coded.begin(), coded.end()), std::string("\x0f\x01", 2)};
    fuzz::Mutator mutator(11, seeds);
    fuzz::Run(mutator, seeds, {2000, std::chrono::seconds(5)}, [](const std::string& input) {
        // Exactly the records' bytes: the sanitizer build sees a write past them.
        std::vector<std::uint8_t> out(std::size_t{64} * LINK_RING_RECORD);
        const RingUnpacked r = LINK_RingUnpackBlock(reinterpret_cast<const std::uint8_t*>(input.data()), input.size(),
                                                    out.data(), 64);
        ASSERT_LE(r.records, 64u);
    });
}

class SimRingModel : public ::testing::Test {
protected:
    LinkMessage m{};
    void SetUp() override { LINK_ResetSimRingForTests(); }
    void TearDown() override { LINK_ResetSimRingForTests(); }
    int Send(int command, int sub, std::uint32_t address = 0, std::uint32_t access = 0, std::uint32_t length = 0) {
        SIM_FillMessage(&m, command, sub, address, access, length);
        EXPECT_EQ(LINK_SimRingAnswer(&m), 1) << command;
        return m.bytes[LM_STATUS];
    }
};

TEST_F(SimRingModel, ItAnswersTheConfigurationCounterAndUploadFromItsMemory) {
    LINK_SimRing().pldWanted = 3;
    EXPECT_EQ(Send(LINK_CMD_ANALYZER, RING_CFG_READ), 1);
    EXPECT_EQ(m.data()[0], 3);
    EXPECT_EQ(Send(LINK_CMD_ANALYZER, RING_CFG_CODE), 1);
    EXPECT_EQ(m.data()[0], LINK_SimRing().hardwareCode);
    LINK_SimRing().refuseCode = true;
    EXPECT_NE(Send(LINK_CMD_ANALYZER, RING_CFG_CODE), 1);
    EXPECT_NE(Send(LINK_CMD_ANALYZER, 8), 1);   // no such sub-code

    std::vector<RingRecord> records;
    for (std::uint32_t i = 0; i < 700; ++i) records.push_back({0x100 + i, i, 0x20102, 256ull * 50 * i});
    LINK_SimRingFeed(records);
    EXPECT_EQ(Send(LINK_CMD_TRACE_COUNT, 0), 1);
    EXPECT_EQ(LINK_Get32(&m, LM_DATA), 700u);
    EXPECT_EQ(m.data()[TRCOUNT_FULL], 0);

    // The second block, coded and raw: its first 188 records, then zeros.
    std::vector<RingRecord> second(records.begin() + 512, records.end());
    second.resize(LINK_RING_BLOCK);
    EXPECT_EQ(Send(LINK_CMD_TRACE_UPLOAD, RING_UPLOAD_CODED, 512, 512, 1), 1);
    std::vector<std::uint8_t> out(LINK_RING_BLOCK * LINK_RING_RECORD);
    const RingUnpacked r = LINK_RingUnpackBlock(m.data(), LINK_Get16(&m, LM_ANSWER), out.data(), LINK_RING_BLOCK);
    EXPECT_TRUE(r.exact);
    EXPECT_EQ(out, Raw(second));
    EXPECT_EQ(Send(LINK_CMD_TRACE_UPLOAD, 0, 512, 512, 1), 1);
    ASSERT_EQ(LINK_Get16(&m, LM_ANSWER), LINK_RING_BLOCK * LINK_RING_RECORD);
    EXPECT_EQ(std::vector<std::uint8_t>(m.data(), m.data() + out.size()), out);
    // Without the class word the length word counts records: the last ten.
    EXPECT_EQ(Send(LINK_CMD_TRACE_UPLOAD, 0, 690, 0, 10), 1);
    EXPECT_EQ(LINK_Get16(&m, LM_ANSWER), 10 * LINK_RING_RECORD);
    EXPECT_EQ(std::vector<std::uint8_t>(m.data(), m.data() + 200), Raw({records.begin() + 690, records.end()}));
}

TEST_F(SimRingModel, AFullMemoryKeepsTheNewestRecordsInFifoAndReportsFull) {
    LINK_SimRing().depth = 100;
    LINK_SimRingFeed(std::vector<RingRecord>(100, RingRecord{1, 0, 0, 0}));
    EXPECT_EQ(Send(LINK_CMD_TRACE_COUNT, 0), 1);
    EXPECT_EQ(m.data()[TRCOUNT_FULL], 0);
    LINK_SimRingFeed({RingRecord{2, 0, 0, 0}});
    EXPECT_EQ(LINK_SimRingRecords(), 100u);
    EXPECT_EQ(Send(LINK_CMD_TRACE_COUNT, 0), 1);
    EXPECT_EQ(m.data()[TRCOUNT_FULL], 1);
    EXPECT_EQ(Send(LINK_CMD_TRACE_UPLOAD, 0, 98, 0, 2), 1);
    EXPECT_EQ(m.data()[0], 1);
    EXPECT_EQ(m.data()[LINK_RING_RECORD], 2);
}

}  // namespace
