// The older trace module: a program's bus cycles recorded in records of four 5-byte units against
// the simulator's own trace, its resource RAM loaded from a file and sent in the chunks that
// changed, the selective-trace index over a crafted memory, and raw memory access.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <vector>

#include "core/diag.h"
#include "debug/target_groups.h"
#include "module_bus_fixture.h"

namespace {

class OlderModule : public ModuleBusFixture {
protected:
    void TearDown() override {
        for (const std::string& f : files_) std::remove(f.c_str());
        ModuleBusFixture::TearDown();
    }
    // A resource file: the 5-byte head and the resource words.
    std::string ResourceFile(const std::vector<std::uint8_t>& head, const std::vector<std::uint8_t>& words) {
        // Named after the test: ctest runs the tests of this file side by side in one folder.
        const std::string path = testing::TempDir() + testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                                 std::to_string(files_.size()) + ".ad";
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(head.data()), static_cast<std::streamsize>(head.size()));
        out.write(reinterpret_cast<const char*>(words.data()), static_cast<std::streamsize>(words.size()));
        files_.push_back(path);
        return path;
    }
    std::vector<std::string> files_;
};

TEST_F(OlderModule, TheRecordsShowWhatTheSimulatorsOwnTraceShows) {
    Start("18");
    RunProgram();
    ASSERT_EQ(Live()->queryState(0), 1);
    EXPECT_EQ(*Live()->lastRecord, -1);
    std::vector<TraceRecord> raw;
    const std::vector<Cycle> recorded = Listed(&raw);
    // Units 3, 2 and 1 of the newest record are its raw bytes 0-14, unit 0 its time.
    const std::vector<std::uint8_t> units = LINK_TraceModelUnits(0, Bus().writePointer + 1 - TM_OLDER_UNITS, TM_OLDER_UNITS);
    for (int u = 0; u < 3; ++u)
        EXPECT_TRUE(std::equal(raw.back().raw + u * TM_UNIT_BYTES, raw.back().raw + (u + 1) * TM_UNIT_BYTES,
                               units.begin() + (3 - u) * TM_UNIT_BYTES));
    EXPECT_EQ(raw.back().time, ANA_ModuleBusTime(units.data()));
    EXPECT_GT(raw.back().time, raw.front().time);
    EXPECT_EQ(raw.back().status[0], 1);
    EXPECT_EQ(raw.back().status[1], 0x6F);
    // The simulator's own Analyzer over the same run.
    ANA_ResetForTests();
    ANA_ResetAnalyzer();
    RunProgram();
    ASSERT_EQ(Live()->queryState(0), 1);
    const std::vector<Cycle> own = Listed();
    ASSERT_GE(own.size(), 6u);
    EXPECT_EQ(recorded, own);
}

}  // namespace

namespace {

TEST_F(OlderModule, AResourceFileLoadsWholeAndAShortOneChangesNothing) {
    Start("18");
    std::vector<std::uint8_t> words(0x40000, 0);
    words[0] = 0x11;
    const std::string whole = ResourceFile({1, 0x22, 0x33, 0, 0}, words);
    words.pop_back();
    const std::string shortFile = ResourceFile({0, 0x44, 0x55, 0, 0}, words);
    EXPECT_EQ(Run("Analyzer.PLOAD " + shortFile), "#sapod_filefail");
    EXPECT_EQ(Bus().resources[0], 0);
    EXPECT_EQ(Bus().ploadSelective, 0);
    ASSERT_EQ(Run("Analyzer.PLOAD " + whole), "");
    EXPECT_EQ(Bus().resources[0], 0x11);
    EXPECT_EQ(Bus().ploadSelective, 1);
    // The start values went to registers 4 and 5 (5 then follows the mode again).
    const auto& regs = LINK_TraceModelLog(0).registers;
    bool start4 = false, start5 = false;
    for (const auto& r : regs) {
        start4 |= r[0] == TM_REG_START4 && r[1] == 0x22;
        start5 |= r[0] == TM_REG_MODE && r[1] == 0x33;
    }
    EXPECT_TRUE(start4 && start5);
    EXPECT_EQ(Run("Analyzer.PLOAD2 " + whole), "");
}

TEST_F(OlderModule, AnArmSendsTheChunksThatDifferAndASecondArmNone) {
    Start("18");
    ANA_Settings().slave = 0;
    std::vector<std::uint8_t> words(0x40000, 0);
    // Word 3 of the first chunk and the last word of the sixth one; a fourth byte is not sent.
    const std::uint32_t last = 6 * 819 - 1;
    words[3 * 4] = 0xAB;
    words[3 * 4 + 2] = 0xCD;
    words[last * 4] = 0x01;
    words[last * 4 + 3] = 0xEE;
    ASSERT_EQ(Run("Analyzer.PLOAD " + ResourceFile({0, 0, 0, 0, 0}, words)), "");
    const TraceModuleLog& log = LINK_TraceModelLog(0);
    const std::size_t before = log.resourceChunks.size();
    ANA_Arm(0, 0);
    ASSERT_EQ(log.resourceChunks.size(), before + 2);
    EXPECT_EQ(log.resourceChunks[before], 0u);
    EXPECT_EQ(log.resourceChunks[before + 1], 5u * 819u);
    EXPECT_EQ(LINK_TraceModelResources(0)[3], 0xCD00ABu);
    EXPECT_EQ(LINK_TraceModelResources(0)[last], 0x01u);
    ANA_StopRecording(0);
    ANA_Arm(0, 0);
    EXPECT_EQ(log.resourceChunks.size(), before + 2);
    // A clear sends everything that the module holds otherwise.
    ANA_ResetResourceBuffer();
    ANA_Arm(0, 0);
    EXPECT_EQ(log.resourceChunks.size(), before + 4);
}

// Sixteen records whose addresses tell their number; the group bytes pick records 11, 13 and 14.
void CraftSelectiveMemory() {
    std::vector<std::uint8_t> units(16 * TM_OLDER_RECORD, 0);
    for (std::uint32_t r = 0; r < 16; ++r) {
        std::uint8_t* rec = &units[r * TM_OLDER_RECORD];
        rec[TMOLD_ADDRESS] = static_cast<std::uint8_t>(r);
        rec[TMOLD_ADDRESS + 1] = 0x10;
    }
    auto rec = [&](int r) { return &units[static_cast<std::size_t>(r) * TM_OLDER_RECORD]; };
    rec(15)[TMOLD_ADDRESS + 4] = 3;   // the newest group holds four records
    rec(15)[TMOLD_FLAGS] = 0x08;
    rec(14)[TMOLD_FLAGS] = 0x08;
    rec(12)[TMOLD_FLAGS] = 0x08;
    rec(11)[TMOLD_FLAGS] = 0x09;      // the group starts here and ends the walk
    rec(13)[TMOLD_FLAGS] = 0x04;      // shown with the other status
    LINK_TraceModelWriteUnits(0, 0, units.data(), 16 * TM_OLDER_UNITS);
}

TEST_F(OlderModule, TheSelectiveIndexPicksTheGroupsRecordsUnlessSwitchedOff) {
    const struct {
        bool diag;
        std::vector<std::uint32_t> shown;
    } cases[] = {{false, {0x100B, 0x100D, 0x100E}},
                 {true, {0x1000, 0x1001, 0x1002, 0x1003, 0x1004, 0x1005, 0x1006, 0x1007, 0x1008, 0x1009, 0x100A,
                         0x100B, 0x100C, 0x100D, 0x100E, 0x100F}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.diag);
        Start("18");
        ASSERT_EQ(Run("Analyzer.PLOAD " + ResourceFile({1, 0, 0, 0, 0}, std::vector<std::uint8_t>(0x40000))), "");
        if (c.diag) COM_CallDiagHooks(0x1103, 0, 0, 0);
        CraftSelectiveMemory();
        Counter(0, 0, 0x0010, 0);   // 16 records
        ANA_RecordingOff();
        ASSERT_EQ(Live()->queryState(0), 1);
        EXPECT_EQ(*Live()->firstRecord, -static_cast<std::int32_t>(c.shown.size()));
        EXPECT_EQ(*Live()->lastRecord, -1);
        std::vector<std::uint32_t> shown;
        std::vector<std::uint8_t> status;
        for (std::int32_t n = *Live()->firstRecord; n <= -1; ++n) {
            TraceRecord r;
            Live()->readRecord(n, &r);
            shown.push_back(r.rawAddress);
            status.push_back(r.status[1]);
        }
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(status[c.diag ? 13 : 1], 0x68);
        EXPECT_EQ(status[c.diag ? 14 : 2], 0x6F);
        COM_CallDiagHooks(0, 0, 0, 0);
    }
}

TEST_F(OlderModule, MemoryAccessLoadsTheAlternativeImageAndStopsProgramming) {
    Start("18");
    const TraceModuleLog& log = LINK_TraceModelLog(0);
    COM_CallDiagHooks(0x1101, 0, 0, 0);
    EXPECT_EQ(Bus().configuredImage, 2);
    EXPECT_TRUE(Bus().rawAccess);
    const std::size_t codes = log.codes.size();
    ANA_ModuleBusProgram();
    EXPECT_EQ(log.codes.size(), codes);
    // Clearing the switches programs again with the normal image.
    COM_CallDiagHooks(0, 0, 0, 0);
    EXPECT_FALSE(Bus().rawAccess);
    EXPECT_EQ(Bus().configuredImage, 0);
    EXPECT_EQ(log.codes.back(), TM_MSG_COUNTER_START);
}

}  // namespace
