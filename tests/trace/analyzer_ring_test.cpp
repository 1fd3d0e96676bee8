// The Analyzer on the ring-kind emulator (the simulated controller of type 37 with its trace
// model): the configuration at attach, the growing range while armed, the take-over's numbering,
// the records read through the coded blocks, their pool and decode slots, the PC sample from the
// last records, the trigger-PLD download and UPLOADTEST.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>

#include "../debug/voth_fixture.h"
#include "core/general_version.h"
#include "debug/device.h"
#include "link/simcontroller.h"
#include "link/simring.h"
#include "sim/memmap.h"
#include "trace/analyzer.h"
#include "trace/item_ops.h"
#include "trace/items.h"
#include "trace/list.h"
#include "trace/sources/ring.h"
#include "trace/sources/upload.h"
#include "trace_fixture.h"
#include "win/msgline.h"

namespace {

class AnalyzerOnRing : public TraceViews {
protected:
    void TearDown() override {
        LINK_ResetSimControllerForTests();
        ANA_ResetForTests();
        TraceViews::TearDown();
    }
    // The controller of type 37, its firmware running, and the Analyzer configured on it.
    static void AttachRing() {
        ScriptedEmulator::Uninstall();
        LINK_SimAdapterSetModules({37});
        LINK_InitLinkState();
        LINK_ScanModuleBus();
        LINK_SelectBackEnd(SK_CONTROLLER37 | SK_CONTROLLER);
        LinkMessage* m = LINK_GetMessage();
        m->bytes[LM_COMMAND] = LINK_CMD_START_FIRMWARE;
        LINK_SendControllerMessage(m, 16);
        ANA_ResetAnalyzer();
    }
    static TraceSource* Live() { return ANA_LiveSource(); }
    static std::pair<std::int32_t, std::int32_t> Range() { return {*Live()->firstRecord, *Live()->lastRecord}; }
    static TraceRecord Read(std::int32_t n) {
        TraceRecord r;
        Live()->readRecord(n, &r);
        return r;
    }
    // Records of the program's kinds: x the address, y its data, a fetch or a data read of a word.
    static RingRecord Cycle(std::uint32_t address, std::uint32_t kind, std::uint64_t time) {
        return RingRecord{address, address * 3, kind << RING_Z_KIND | 2u << RING_Z_SIZE | 3u << RING_Z_LANES, time};
    }
    static std::vector<RingRecord> Cycles(std::uint32_t n, std::uint32_t kind = SIM_DATA_READ) {
        std::vector<RingRecord> out;
        for (std::uint32_t i = 0; i < n; ++i) out.push_back(Cycle(0x1000 + 2 * i, kind, 256ull * 5 * i));
        return out;
    }
    // A Stack recording of the records, taken over: numbered 1 .. n.
    void StackRecording(const std::vector<RingRecord>& records) {
        AttachRing();
        ASSERT_EQ(Run("Analyzer.Mode Stack"), "");
        ASSERT_EQ(Run("Analyzer.Arm"), "");
        LINK_SimRingFeed(records);
        ASSERT_EQ(Run("Analyzer.OFF"), "");
        ASSERT_EQ(Live()->queryState(0), 1);
    }
    static std::vector<std::uint8_t> SubCodes() {
        std::vector<std::uint8_t> out;
        for (const SimRingLog::Config& c : LINK_SimRingLog().configs) out.push_back(c.sub);
        return out;
    }
};

// Detection and configuration: the geometry, no trigger unit, the 20 ns texts, the hardware code
// (its default when the request fails, with the link error shown), and the programming's
// configuration with the trigger settings last.
TEST_F(AnalyzerOnRing, ConfigurationReadsTheHardwareCodeAndProgramsTheTriggerSettings) {
    const struct {
        bool refuse;
        std::int32_t code;
    } cases[] = {{false, 0x5A}, {true, 256}};
    for (const auto& c : cases) {
        LINK_ResetSimControllerForTests();
        LINK_SimRing().hardwareCode = 0x5A;
        LINK_SimRing().refuseCode = c.refuse;
        WIN_ResetMessageLine();
        AttachRing();
        EXPECT_TRUE(ANA_Present());
        EXPECT_EQ(ANA_Capacity(), 0x1000000u);
        EXPECT_EQ(ANA_Settings().size, 0xFFFFFFu);
        EXPECT_EQ(ANA_RingHardware().hardwareCode, c.code) << c.refuse;
        EXPECT_EQ(ANA_RingHardware().blockCount, 4u);
        EXPECT_EQ(ANA_RingHardware().streaming, 0u);
        EXPECT_EQ(WIN_MessageLineText().empty(), !c.refuse);
        EXPECT_STREQ(ANA_ResolutionText(ANA_LiveSource(), false), "  <0.020us");
        EXPECT_EQ(Run("PRINT A.CONFIG.STU()"), "");
        EXPECT_EQ(SubCodes().front(), RING_CFG_READ);
        EXPECT_EQ(SubCodes().back(), RING_CFG_TRIGGER);
        EXPECT_EQ(*Live()->prepFlags, 1u);
        // The hardware listing names the trace's code after the emulator.
        COM_ClearVersionLines();
        EMU_ModuleInfo(-3);
        ASSERT_FALSE(COM_VersionLines().empty());
        EXPECT_EQ(COM_VersionLines()[0], c.refuse ? "Yentrix (100)" : "Yentrix (5a)");
        COM_ClearVersionLines();
    }
}

// While armed the live source is not readable but shows the records so far; the take-over
// numbers them by the mode, cut to SIZE, and a recording that ended with the trigger up to the
// trigger delay.
TEST_F(AnalyzerOnRing, ArmShowsTheGrowingRangeAndTheTakeOverNumbersByMode) {
    AttachRing();
    ASSERT_EQ(Run("Analyzer.Arm"), "");
    LINK_SimRingFeed(Cycles(100));
    EXPECT_EQ(Live()->queryState(0), -1);
    EXPECT_EQ(Range(), std::make_pair(-100, -1));
    LINK_SimRingFeed(Cycles(50));
    EXPECT_EQ(Live()->queryState(0), -1);
    EXPECT_EQ(Range(), std::make_pair(-150, -1));

    const struct {
        const char* mode;
        bool triggered;
        std::pair<std::int32_t, std::int32_t> range;
    } cases[] = {
        {"Fifo", false, {-120, -1}},
        {"Stack", false, {1, 120}},
        {"Fifo", true, {10 - 120 + 1, 10}},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(Run(std::string("Analyzer.Mode ") + c.mode), "");
        ASSERT_EQ(Run("Analyzer.SIZE 120."), "");
        ASSERT_EQ(Run("Analyzer.TDelay 10."), "");
        ASSERT_EQ(Run("Analyzer.Arm"), "");
        LINK_SimRingFeed(Cycles(150));
        if (c.triggered) ANA_FollowPolledState(ANA_BREAK);
        else ASSERT_EQ(Run("Analyzer.OFF"), "");
        EXPECT_EQ(Live()->queryState(0), 1) << c.mode;
        EXPECT_EQ(Range(), c.range) << c.mode << c.triggered;
        EXPECT_EQ(Live()->queryState(0), 0);   // taken over once
        // Fifo shows the newest, Stack the oldest records.
        const std::uint32_t oldest = c.range.first < 0 || c.triggered ? 30 : 0;
        EXPECT_EQ(Read(c.range.first).address.offset, 0x1000 + 2 * oldest) << c.mode;
    }
}

// A record number outside the data reads as zeros with the live status bytes and no second
// address; the records on both sides of a block boundary come from their blocks.
TEST_F(AnalyzerOnRing, RecordsCrossBlocksAndOutsideTheDataAreEmpty) {
    StackRecording(Cycles(600));
    for (std::int32_t n : {1, 512, 513, 600}) {
        const TraceRecord r = Read(n);
        EXPECT_EQ(r.address.offset, 0x1000u + 2 * static_cast<std::uint32_t>(n - 1)) << n;
        EXPECT_EQ(r.time, 256ull * 5 * static_cast<std::uint64_t>(n - 1)) << n;
        // Lane 0 (the first, the high byte) is the data word's byte 0.
        const std::uint32_t y = (0x1000u + 2 * static_cast<std::uint32_t>(n - 1)) * 3;
        EXPECT_EQ(TRACE_DataValue(r), (y & 0xFF) << 8 | (y >> 8 & 0xFF)) << n;
    }
    const int uploads = LINK_SimRingLog().uploads;
    Read(2);
    EXPECT_EQ(LINK_SimRingLog().uploads, uploads);   // the block's slot holds it
    for (std::int32_t n : {0, 601}) {
        const TraceRecord r = Read(n);
        EXPECT_EQ(r.status[0], 1);
        EXPECT_EQ(r.status[1], 0x6F);
        EXPECT_EQ(r.rawAddress, 0u);
        EXPECT_EQ(std::count(r.raw, r.raw + sizeof r.raw, 0), static_cast<long>(sizeof r.raw));
        EXPECT_EQ(r.secondAddress.access, 0xFFFFFFFFu);
    }
}

// Blocks that do not fit the 1 MB pool renew it: every block becomes absent, and a block read
// before is fetched again with the same records.
TEST_F(AnalyzerOnRing, AFullPoolIsRenewedAndItsBlocksFetchedAgain) {
    // Records that code poorly: each block about 9 KB.
    std::vector<RingRecord> records;
    std::uint32_t seed = 1;
    for (std::uint32_t i = 0; i < 300 * LINK_RING_BLOCK; ++i) {
        seed = seed * 1103515245u + 12345u;
        records.push_back({seed, seed >> 3, seed ^ 0x5A5A5A5Au, 256ull * (seed & 0xFFFFFF)});
    }
    StackRecording(records);
    const std::uint32_t renewed = ANA_RingHardware().poolRenewals;
    const TraceRecord first = Read(1);
    EXPECT_EQ(first.rawAddress, records[0].x);
    for (std::int32_t b = 1; b < 300; ++b) EXPECT_EQ(Read(b * 512 + 1).rawAddress, records[b * 512u].x) << b;
    EXPECT_GT(ANA_RingHardware().poolRenewals, renewed);
    // Block 0's slot went with the pool: its records come again from the emulator.
    const int uploads = LINK_SimRingLog().uploads;
    EXPECT_EQ(Read(2).rawAddress, records[1].x);
    EXPECT_EQ(LINK_SimRingLog().uploads, uploads + 1);
}

// A coded block that ends short shows the message, and its records decoded so far are used; a
// block the emulator refuses holds no records and shows the link error instead.
TEST_F(AnalyzerOnRing, ABlockOfTheWrongLengthShowsTheDecompressionError) {
    StackRecording(Cycles(512));
    LINK_SimRing().truncateUpload = true;
    WIN_ResetMessageLine();
    EXPECT_EQ(Read(1).address.offset, 0x1000u);
    EXPECT_EQ(WIN_MessageLineText(), "!!internal decompression error");
    EXPECT_EQ(Read(512).rawAddress, 0u);   // the record the block lost

    StackRecording(Cycles(512));
    LINK_SimRing().refuseUpload = true;
    WIN_ResetMessageLine();
    EXPECT_EQ(Read(1).rawAddress, 0u);
    EXPECT_NE(WIN_MessageLineText(), "");
    EXPECT_NE(WIN_MessageLineText(), "!!internal decompression error");
}

// The break of a go with AutoArm sends nothing to the emulator, which stopped its trace with the
// target: the state becomes OFF and the next look takes the data over.
TEST_F(AnalyzerOnRing, ABreakWithAutoArmSendsNoConfiguration) {
    AttachRing();
    ANA_AutoArmOnGo();
    ASSERT_EQ(ANA_Settings().state, ANA_ARM);
    LINK_SimRingFeed(Cycles(20));
    const std::size_t sent = LINK_SimRingLog().configs.size();
    ANA_AutoStopOnBreak();
    EXPECT_EQ(LINK_SimRingLog().configs.size(), sent);
    EXPECT_EQ(ANA_Settings().state, ANA_OFF);
    EXPECT_EQ(Live()->queryState(0), 1);
    EXPECT_EQ(Range(), std::make_pair(-20, -1));
}

// While the target runs the program counter is the newest fetch among the last ten records; with
// none there, A.PC() gives -1 after its tries.
TEST_F(AnalyzerOnRing, ThePcSampleIsTheNewestFetchAmongTheLastTenRecords) {
    AttachRing();
    EMU_State().runState = 1;
    std::vector<RingRecord> records = Cycles(30);
    records[25] = Cycle(0x4444, SIM_FETCH, 0);
    records[27] = Cycle(0x4466, SIM_FETCH, 0);
    records[15] = Cycle(0x5000, SIM_FETCH, 0);
    LINK_SimRingFeed(records);
    AddressValue pc{};
    ASSERT_TRUE(ANA_SamplePC(&pc));
    EXPECT_EQ(pc.offset, 0x4466u);
    EXPECT_EQ(pc.access, TRACE_ACCESS_P);
    // Sampling armed the recording anew.
    EXPECT_EQ(ANA_Settings().state, ANA_ARM);

    records[25] = records[27] = Cycle(0x1000, SIM_DATA_READ, 0);
    LINK_SimRingFeed(records);
    const int uploads = LINK_SimRingLog().uploads;
    EXPECT_FALSE(ANA_SamplePC(&pc));
    EXPECT_EQ(LINK_SimRingLog().uploads, uploads + 1);   // the other tries found no records
    EXPECT_EQ(Run("PRINT A.PC()"), "");
    EXPECT_EQ(WIN_MessageLineText().substr(0, 2), "-1") << WIN_MessageLineText();
    EMU_State().runState = 0;
}

// The trigger PLDs: number 0 loads nothing, a number without an image (or beyond 9) shows the PLD
// error, an image goes out in pieces of at most 15,360 bytes and an empty last message; the
// attach loads the PLD the emulator asks for.
TEST_F(AnalyzerOnRing, TriggerPldsLoadInPiecesOrShowThePldError) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "zq7_ring_pld";
    std::filesystem::create_directories(dir);
    std::vector<std::uint8_t> file(256, 0), image(20000);
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 7 + 1);
    const std::uint32_t offset = 256, length = static_cast<std::uint32_t>(image.size());
    std::memcpy(file.data() + 96 + 16 * 2, &offset, 4);
    std::memcpy(file.data() + 100 + 16 * 2, &length, 4);
    file.insert(file.end(), image.begin(), image.end());
    const std::string name = (dir / "trigger.pld").string();
    std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    ANA_SetTriggerPldFile(name.c_str());
    LINK_SimRing().pldWanted = 2;
    AttachRing();
    EXPECT_EQ(LINK_SimRingLog().pld, image);
    EXPECT_EQ(LINK_SimRingLog().pldPieces, 2);
    EXPECT_EQ(LINK_SimRingLog().pldEnds, 1);
    EXPECT_EQ(ANA_RingHardware().pldLoaded, 2);

    const struct {
        int number;
        const char* message;
    } cases[] = {{0, ""}, {3, "!!PLD code error, contact technical support"}, {10, "!!PLD code error, contact technical support"}};
    for (const auto& c : cases) {
        WIN_ResetMessageLine();
        ANA_LoadTriggerPld(c.number);
        EXPECT_EQ(WIN_MessageLineText(), c.message) << c.number;
        EXPECT_EQ(LINK_SimRingLog().pldPieces, 2) << c.number;
        EXPECT_EQ(ANA_RingHardware().pldLoaded, 2) << c.number;
    }
    std::filesystem::remove_all(dir);
}

// The analyzer head's reprogramming: its start and its JTAG blocks go to the emulator, a block
// whose answer is wanted with the read-back sub-code.
TEST_F(AnalyzerOnRing, TheHeadReprogrammingGoesThroughTheEmulator) {
    AttachRing();
    ANA_RingStartHeadReprogram();
    EXPECT_EQ(LINK_SimRingLog().headStarts, 1);
    for (int answer : {0, 1}) {
        LinkMessage* m = LINK_GetMessage();
        const std::uint8_t block[3] = {0x11, 0x22, static_cast<std::uint8_t>(answer)};
        std::memcpy(m->data(), block, sizeof block);
        EXPECT_EQ(ANA_RingSendHeadJtag(m, sizeof block, answer), 1);
        ASSERT_EQ(LINK_SimRingLog().jtag.size(), static_cast<std::size_t>(answer + 1));
        EXPECT_EQ(LINK_SimRingLog().jtag.back(), std::vector<std::uint8_t>(block, block + 3));
        EXPECT_EQ(m->bytes[LM_SUBCODE], answer ? RING_CFG_JTAG_READ : RING_CFG_JTAG);
    }
}

TEST_F(AnalyzerOnRing, UploadTestFetchesItsRecordsBlockByBlockAndTellsTheRate) {
    AttachRing();
    const int uploads = LINK_SimRingLog().uploads;
    WIN_ResetMessageLine();
    ASSERT_EQ(Run("Analyzer.UPLOADTEST"), "");
    EXPECT_EQ(LINK_SimRingLog().uploads - uploads, static_cast<int>(ANA_UPLOAD_TEST_RECORDS / LINK_RING_BLOCK));
    EXPECT_TRUE(std::regex_match(WIN_MessageLineText(), std::regex("[0-9]+ msec, [0-9]+ records/sec")))
        << WIN_MessageLineText();
}

#ifdef ZQ7_E2E_PROGRAMS
// The analysis program's bus cycles as the simulator's Analyzer shows them, fed into the ring
// trace: the same addresses, data, kinds and widths, the times in the hardware's 20 ns steps.
TEST_F(AnalyzerOnRing, TheRecordsAreTheSimulatorsOwnTraceOfTheProgram) {
    ASSERT_EQ(Run("Trace.RESet"), "");
    RunAnalysisProgram();
    const auto [first, last] = Range();
    ASSERT_GT(last - first + 1, static_cast<std::int32_t>(2 * LINK_RING_BLOCK));
    std::vector<TraceRecord> expected;
    for (std::int32_t n = first; n <= last; ++n) expected.push_back(Read(n));
    const char* items = "Address CYcle Data";
    const std::vector<std::string> listed = TRACE_ListLines(TRACE_ItemsOf(items), last - 40, last);
    std::string kinds;
    for (const std::string& line : listed) kinds += line + "\n";
    for (const char* kind : {"rd-", "wr-", "fetch"}) ASSERT_NE(kinds.find(kind), std::string::npos) << kind << kinds;
    AttachRing();
    LINK_SimRingTakeSimulatorTrace();
    ASSERT_EQ(Live()->queryState(0), 1);
    ASSERT_EQ(Range(), std::make_pair(first, last));
    EXPECT_EQ(TRACE_ListLines(TRACE_ItemsOf(items), last - 40, last), listed);
    for (std::int32_t n = first; n <= last; ++n) {
        const TraceRecord& e = expected[static_cast<std::size_t>(n - first)];
        const TraceRecord r = Read(n);
        ASSERT_EQ(r.address.offset, e.address.offset) << n;
        ASSERT_EQ(r.address.access, e.address.access) << n;
        ASSERT_EQ(r.cycleClass, e.cycleClass) << n;
        ASSERT_EQ(r.width, e.width) << n;
        ASSERT_EQ(TRACE_DataValue(r), TRACE_DataValue(e)) << n;
        ASSERT_EQ(r.time, e.time & ~0xFFull) << n;
    }
}
#endif

}  // namespace
