// The live records of the trace modules: a program run through the simulator, recorded by the
// modelled modules and read back in blocks, against the simulator's own trace of the same run;
// the raw layouts, the numbering, the Gray-coded time stamps and their bases.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "debug/target_groups.h"
#include "module_bus_fixture.h"

namespace {

class ModuleBusLive : public ModuleBusFixture {};

TEST_F(ModuleBusLive, TheRecordsShowWhatTheSimulatorsOwnTraceShows) {
    Start("22");
    RunProgram();
    ASSERT_EQ(Live()->queryState(0), 1);
    EXPECT_EQ(*Live()->lastRecord, -1);
    std::vector<TraceRecord> records;
    const std::vector<Cycle> recorded = Listed(&records);
    // Stack reads the memory from its start: the same cycles, numbered from 1.
    ASSERT_EQ(Run("Analyzer.Mode Stack"), "");
    RunProgram();
    ASSERT_EQ(Live()->queryState(0), 1);
    EXPECT_EQ(*Live()->firstRecord, 1);
    EXPECT_EQ(Listed(), recorded);
    // The simulator's own Analyzer over the same run.
    ANA_ResetForTests();
    ANA_ResetAnalyzer();
    RunProgram();
    ASSERT_EQ(Live()->queryState(0), 1);
    std::vector<TraceRecord> simRecords;
    const std::vector<Cycle> own = Listed(&simRecords);
    ASSERT_GE(own.size(), 6u);
    EXPECT_EQ(recorded, own);
    bool wrote = false;
    for (const Cycle& c : own) wrote |= c.address == 0x3000 && (c.cycleClass & TRACE_CYCLE_WRITE) && c.data[0] == 0x12;
    EXPECT_TRUE(wrote);
    // The runs' times from their first record agree within a tick of the module's clock (320 units).
    ASSERT_EQ(records.size(), simRecords.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        const auto spacing = static_cast<std::int64_t>(records[i].time - records[0].time);
        const auto simSpacing = static_cast<std::int64_t>(simRecords[i].time - simRecords[0].time);
        EXPECT_LT(std::abs(spacing - simSpacing), 320);
    }
}

TEST_F(ModuleBusLive, RawBytesFollowTheLayoutOfOneAndTwoModules) {
    for (const char* modules : {"21", "21,21"}) {
        SCOPED_TRACE(modules);
        Start(modules);
        RunProgram();
        ASSERT_EQ(Live()->queryState(0), 1);
        TraceRecord r;
        Live()->readRecord(-1, &r);
        const int halves = Bus().second ? 2 : 1;
        for (int k = 0; k < halves; ++k) {
            const auto rec = LINK_TraceModelRecord(k, Bus().writePointer);
            const std::uint8_t* raw = r.raw + 16 * k;
            EXPECT_TRUE(std::equal(rec.begin(), rec.begin() + 10, raw));
            EXPECT_EQ(raw[10], rec[14] & 0xF8);
            EXPECT_EQ(raw[11], rec[15]);
        }
        EXPECT_EQ(r.status[0], 1);
        EXPECT_EQ(r.status[1], 0x6F);
    }
}

TEST_F(ModuleBusLive, ARecordOutsideTheRangeIsEmpty) {
    Start("21");
    RunProgram();
    ASSERT_EQ(Live()->queryState(0), 1);
    for (std::int32_t n : {*Live()->firstRecord - 1, 0, 5}) {
        TraceRecord r;
        std::memset(&r, 0xCC, sizeof r);
        Live()->readRecord(n, &r);
        EXPECT_TRUE(std::all_of(r.raw, r.raw + sizeof r.raw, [](std::uint8_t b) { return b == 0; }));
        EXPECT_EQ(r.status[0], 1);
        EXPECT_EQ(r.status[1], 0x6F);
        EXPECT_EQ(r.secondAddress.access, 0xFFFFFFFFu);
    }
}

TEST_F(ModuleBusLive, StackAndBreakNumbering) {
    Start("21");
    ANA_Settings().fifoMode = ANA_STACK;
    ANA_RecordingOff();
    Counter(0, 0, 0x0011, 0);   // 16 records
    ANA_RecordingOff();
    ASSERT_EQ(Live()->queryState(0), 1);
    EXPECT_EQ(*Live()->firstRecord, 1);
    EXPECT_EQ(*Live()->lastRecord, 16);
    // At a break the records end at the trigger delay.
    ANA_Settings().fifoMode = ANA_FIFO;
    ANA_RecordingOff();
    ANA_Settings().state = ANA_BREAK;
    ASSERT_EQ(Live()->queryState(0), 1);
    EXPECT_EQ(*Live()->lastRecord, static_cast<std::int32_t>(EMU_TriggerDelay()));
    EXPECT_EQ(*Live()->lastRecord - *Live()->firstRecord + 1, 16);
}

TEST_F(ModuleBusLive, WhileArmedTheRangeGrowsAndNothingIsReadable) {
    Start("21");
    ANA_Settings().slave = 0;
    ANA_Arm(0, 0);
    Counter(0, TM_STATUS_RECORDING, 0x0011, 0);
    EXPECT_EQ(Live()->queryState(0), -1);
    EXPECT_EQ(*Live()->firstRecord, -16);
    EXPECT_EQ(*Live()->lastRecord, -1);
    Counter(0, TM_STATUS_RECORDING, 0x0041, 0);
    EXPECT_EQ(Live()->queryState(0), -1);
    EXPECT_EQ(*Live()->firstRecord, -64);
}

TEST_F(ModuleBusLive, DifferingModuleCountsAreShown) {
    Start("21,21");
    Counter(0, 0, 0x0011, 0);
    Counter(1, 0, 0x0015, 0);
    ANA_RecordingOff();
    WIN_ResetMessageLine();
    ASSERT_EQ(Live()->queryState(0), 1);
    EXPECT_EQ(Shown(), Text("#ana_cntoffs"));
    // Module 1's count.
    EXPECT_EQ(*Live()->firstRecord, -16);
    Counter(1, 0, 0x0011, 0);
    ANA_RecordingOff();
    WIN_ResetMessageLine();
    ASSERT_EQ(Live()->queryState(0), 1);
    EXPECT_EQ(Shown(), "");
}

std::uint64_t Gray(std::uint64_t t) { return t ^ (t >> 1); }

TEST_F(ModuleBusLive, GrayTimeStampsAndTheirBases) {
    Start("20");
    Bus().baseLow = 5;
    Bus().baseHigh = 1000;
    const struct {
        std::uint64_t ticks, base;
    } cases[] = {{0, 5}, {1, 5}, {0x12345678, 5}, {0x3FFFFFFFF, 5}, {0x400000000, 1000}, {0x7FFFFFFFF, 1000},
                 // Gray bits 32-34 all ones: binary 101, bit 34 set.
                 {0x5FFFFFFFF, 1000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ticks);
        const std::uint64_t g = Gray(c.ticks);
        std::uint8_t stamp[5];
        for (int k = 0; k < 5; ++k) stamp[k] = static_cast<std::uint8_t>(g >> (8 * k));
        // The upper bits of the fifth byte are not the time's.
        stamp[4] |= 0xF8;
        EXPECT_EQ(ANA_ModuleBusTime(stamp), c.base + c.ticks * 1280);
    }
    const std::uint8_t allOnes[5] = {0, 0, 0, 0, 7};
    EXPECT_EQ(ANA_ModuleBusTime(allOnes), 1000 + 0x5FFFFFFFFull * 1280);
    // Raw, without decoding.
    Bus().diagRawTime = true;
    EXPECT_EQ(ANA_ModuleBusTime(allOnes), 0x700000000ull * 1280);
}

TEST_F(ModuleBusLive, TimeBasesOfAWrappedAndAnUnwrappedRecording) {
    Start("20");
    const std::uint64_t p = 1280ull << 35;   // time units of a counter period, 3,435,973 ms
    const struct {
        std::uint8_t mode;
        std::uint32_t start, stop;
        std::uint64_t low, high;
    } cases[] = {
        {ANA_FIFO, 1000, 5000, 0, 0},
        {ANA_FIFO, 3000000, 3500000, p, 0},          // wrapped once: two bases
        {ANA_FIFO, 100, 3 * 3435973, 3 * p, 3 * p},   // wrapped beyond: one base at the end
        {ANA_STACK, 100, 3 * 3435973, 0, 0},          // Stack keeps the first
    };
    for (const auto& c : cases) {
        ANA_Settings().fifoMode = c.mode;
        Bus().startTick = c.start;
        Bus().stopTick = c.stop;
        ANA_ModuleBusTimeBases();
        EXPECT_EQ(Bus().baseLow, c.low);
        EXPECT_EQ(Bus().baseHigh, c.high);
    }
}

TEST_F(ModuleBusLive, PcSamplingWithoutAFetchFindsNothing) {
    Start("21");
    Counter(0, 0, 0x0041, 0);   // 64 records, none of them a bus cycle
    ANA_RecordingOff();
    AddressValue pc{};
    EXPECT_EQ(ANA_ModuleBusSamplePC(&pc), 0);
    // After the program the newest fetch is near the sleep, and the recording runs again.
    Start("21");
    RunProgram();
    ASSERT_EQ(ANA_ModuleBusSamplePC(&pc), 1);
    EXPECT_EQ(pc.access, TRACE_ACCESS_P);
    EXPECT_GE(pc.offset, 0x1010u);
    EXPECT_LE(pc.offset, 0x1024u);
    EXPECT_EQ(ANA_Settings().state, ANA_ARM);
}

}  // namespace
