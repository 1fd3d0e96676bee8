// Recordings of the modelled probe: numbering around the trigger, uploads plain and packed, the
// time-stamp pass, the sub-samples, and the analyzer data files.
#include "probe_fixture.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "../win/win_support.h"
#include "core/files/packed.h"
#include "core/screencell.h"
#include "debug/trace_hooks.h"
#include "instruments/probe/probe_file.h"
#include "trace/timing/timing_window.h"
#include "win/window.h"

namespace {

// Records known line levels on the modelled probe and checks them wherever they surface: in the
// live source, the list and timing windows, saved files and exported testbenches. Tests give
// Record the sample numbers at which levels change, or drive the model's lines at chosen times,
// then read records back by number. Without a trigger the newest record is -1, so sample k of 100
// becomes record k - 100. A recording is processed only when its source's state is asked for, so
// Range does that before it reads the limits. The deep-recording tests swap in a clock that runs
// by being read, to make that processing yield.
struct StepClock final : PlatformClock {
    std::uint64_t us = 0;
    // Each tick read moves time on by 1 ms, so work that watches the tick uses up its time slice
    // after a fixed number of reads, however fast the host is. Microseconds reads the time without
    // moving it.
    std::uint32_t TickMs() override { return static_cast<std::uint32_t>((us += 1000) / 1000); }
    std::uint64_t Microseconds() override { return us; }
    void SleepMs(std::uint32_t ms) override { us += std::uint64_t{ms} * 1000; }
};

// A file that can't be opened gives an empty vector, so callers find out through their size or
// content checks.
std::vector<std::uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class ProbeRecording : public ProbeFixture {
protected:
    void SetUp() override {
        ProbeFixture::SetUp();
        StartRecording();
    }
    // The limits are valid only after state has run; reading them first would give those of an
    // earlier recording. An empty source gives 0 and -1, so last is below first.
    static std::pair<std::int32_t, std::int32_t> Range(ProbeSource* s) {
        s->state(0);
        return {*s->first, *s->last};
    }
    static int Line(ProbeSource* s, std::int32_t n, int line) {
        ProbeRecord r{};
        // ZB_LineValue gets only the record and the line number, so the source is made current
        // before the record is read and decoded. It stays current after the call.
        ZB_CurrentSource() = s;
        s->read(n, &r);
        return ZB_LineValue(r, line);
    }
};

TEST_F(ProbeRecording, RecordsAreNumberedAroundTheTrigger) {
    Record(100);
    EXPECT_EQ(Range(ZB_LiveSource()), std::make_pair(-100, -1));
    EXPECT_EQ(Eval("A.RECORDS()"), 100);
    // Line 0 rises at sample 59, which is 40 records before the newest: record 0.
    ASSERT_EQ(Run("Analyzer.TSYNC.SIMPLE x.0 Rising"), "");
    // The 40 samples after the edge take 4 us at 0.1 us each, well within this delay, so all of
    // them are recorded.
    ASSERT_EQ(Run("Analyzer.TDelay 1ms"), "");
    Record(100, {{0, 0}, {59, 1}});
    // Samples 0 to 58 come before the trigger and give -59 to -1; samples 60 to 99 give 1 to 40.
    EXPECT_EQ(Range(ZB_LiveSource()), std::make_pair(-59, 40));
    EXPECT_EQ(Line(ZB_LiveSource(), 0, 0), 1);
    EXPECT_EQ(Line(ZB_LiveSource(), -1, 0), 0);
    ProbeRecord r0{}, r1{};
    ZB_LiveSource()->read(0, &r0);
    ZB_LiveSource()->read(1, &r1);
    EXPECT_EQ(r1.time - r0.time, kPeriod);
    EXPECT_EQ(ZB_FormatRecordNumber(0, 9), "T00000000");
    EXPECT_EQ(ZB_FormatRecordNumber(-5, 9), "-00000005");
    EXPECT_EQ(ZB_FormatRecordNumber(12, 9), "+00000012");
}

TEST_F(ProbeRecording, TheStateFollowsTheHardwareAndAutoTestReArms) {
    ASSERT_EQ(Run("Analyzer.Arm"), "");
    char text[16] = {};
    ZB_Descriptor()->formatStateLine(text, sizeof text);
    EXPECT_STREQ(text, "ARM       ");
    ASSERT_EQ(Run("Analyzer.Break"), "");
    // The state changes at once, but the text reads "processing" until the source's state is asked
    // for. That call finishes the recording and lets BREAK show.
    EXPECT_EQ(ZB().id.state, ZB_BREAK);
    ZB_Descriptor()->formatStateLine(text, sizeof text);
    EXPECT_STREQ(text, "processing");
    ZB_LiveSource()->state(0);
    ZB_Descriptor()->formatStateLine(text, sizeof text);
    EXPECT_STREQ(text, "BREAK     ");
    ASSERT_EQ(Run("Analyzer.AutoTEST ON"), "");
    ASSERT_EQ(Run("Analyzer.Arm"), "");
    ZB_SuspendDeviceAutoTest();   // what a display does before it reads the recording
    EXPECT_EQ(ZB().id.state, ZB_OFF);
    ZB_Descriptor()->afterCommand(1);
    ZB_Descriptor()->cleanup();
    // The commands stand for any input and have nothing to do with arming. The device is still off
    // after the first one and armed again after the second.
    EXPECT_EQ(Run("PULSE.BusA OFF"), "");
    EXPECT_EQ(ZB().id.state, ZB_OFF);
    EXPECT_EQ(Run("PULSE.BusA OFF"), "");
    EXPECT_EQ(ZB().id.state, ZB_ARM);
}

TEST_F(ProbeRecording, AutoArmArmsAtAProgramStartAndStopsAtItsStop) {
    ASSERT_EQ(Run("Analyzer.AutoArm ON"), "");
    EMU_TraceHooks().programStarts();
    EXPECT_EQ(ZB().id.state, ZB_ARM);
    LINK_ProbeModelLines(LINK_ProbeModelTime() + 50 * kPeriod, 1);
    EMU_TraceHooks().targetStopped();
    EXPECT_EQ(ZB().id.state, ZB_OFF);
    // Stopping only marks the recording for processing. Evaluating A.RECORDS() completes it, so
    // the flag is clear afterwards.
    EXPECT_TRUE(ZB().processing);
    // Samples at both ends of the 50 periods count, which makes 51.
    EXPECT_EQ(Eval("A.RECORDS()"), 51);
    EXPECT_FALSE(ZB().processing);
    ASSERT_EQ(Run("Analyzer.AutoArm OFF"), "");
    EMU_TraceHooks().programStarts();
    EXPECT_EQ(ZB().id.state, ZB_OFF);
}

TEST_F(ProbeRecording, TheListNumbersItsLinesAndMarksTheRecordsBeyondTheRange) {
    winsupport::FreshDisplay(true, 120, 40);
    Record(100, {{0, 0}, {95, 1}});
    WIN_NextWindowPos().height = 30;
    WIN_NextWindowPos().width = 100;
    ASSERT_EQ(Run("Analyzer.List x.0 ti.Back (-10.)--(-1.)"), "");
    ASSERT_GT(WIN_WindowCount(), 0);
    WindowRecord* w = WIN_WindowAt(0);
    WIN_SetCurrentWindow(w);
    w->redraw(w);
    // Reads a row of the window body from the cell buffer and cuts the trailing blanks. For a
    // blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is an empty
    // string.
    auto line = [&](int n) {
        std::string s;
        for (int c = 0; c < w->bufferColumns; ++c) s += static_cast<char>(WIN_CellChar(w->bodyOrigin[n * w->bufferColumns + c]));
        return s.substr(0, s.find_last_not_of(' ') + 1);
    };
    // A line shows its name while it is at its active level.
    EXPECT_EQ(line(0), "   record x.0    ti.back");
    EXPECT_EQ(line(1), "-00000010        0.100us");
    EXPECT_EQ(line(6), "-00000005 x.0    0.100us");
    EXPECT_EQ(line(10), "-00000001 x.0    0.100us");
    // Row 11 would be record 0, past the newest record -1, and is marked instead of numbered.
    EXPECT_EQ(line(11), "+********");
    // Scrolled, the header stays on top of the records that follow the scroll position.
    w->scrollLine = 4;
    w->redraw(w);
    EXPECT_EQ(line(0), "   record x.0    ti.back");
    // Scrolling by 4 moves every record up four rows while the header keeps row 0: -6 goes from
    // row 5 to row 1, and the mark from row 11 to row 7.
    EXPECT_EQ(line(1), "-00000006        0.100us");
    EXPECT_EQ(line(7), "+********");
    WIN_ResetWindowRecords();
}

TEST_F(ProbeRecording, PlainAndPackedUploadsGiveTheSameRecords) {
    std::vector<std::pair<int, std::uint64_t>> levels;
    // Values stay below 256, so only the lowest byte of the data changes and a packed upload can
    // leave out the other data bytes.
    for (int k = 0; k < 100; k += 3) levels.push_back({k, static_cast<std::uint64_t>(k * 37 % 256)});
    std::vector<std::vector<std::uint32_t>> seen;
    for (int packed : {0, 1}) {
        ZB_SetPackedUploads(packed);
        Record(100, levels);
        ASSERT_EQ(Range(ZB_LiveSource()), std::make_pair(-100, -1));
        // Makes sure that the requested kind of upload really took place; two plain uploads would
        // also compare equal.
        EXPECT_EQ(LINK_ProbeModelLog().lastReadSubcodes.back(), packed);
        // Only lane 0 changed: the stream carries it and the four delta and flag bytes.
        EXPECT_EQ((LINK_ProbeModelLog().readLaneWords.back() >> 8) & 0xFF, 5u);
        std::vector<std::uint32_t> words;
        ProbeRecord oldest{};
        ZB_LiveSource()->read(-100, &oldest);
        for (std::int32_t n = -100; n <= -1; ++n) {
            ProbeRecord r{};
            ZB_LiveSource()->read(n, &r);
            words.push_back(r.data[0]);
            words.push_back(r.data[1]);
            // The two recordings are made at different model times, so times are kept relative to
            // the oldest record.
            words.push_back(static_cast<std::uint32_t>(r.time - oldest.time));
        }
        seen.push_back(words);
    }
    EXPECT_EQ(seen[0], seen[1]);
    // Each record adds three words, so index 3 * 99 is the low data word of record -1. Sample 99
    // has a level of its own, 3,663 % 256 = 79.
    EXPECT_EQ(seen[0][3 * 99], 99u * 37 % 256);
}

TEST_F(ProbeRecording, SubSamplesComeFromOneRecord) {
    ProbeRecord r{};
    r.data[0] = 0x44332211;
    r.data[1] = 0x88776655;
    r.time = 10000;
    ProbeRecord d = r;
    // The second argument is the power of two of samples in a record: 1 gives two samples of 32
    // bits, 2 gives four of 16. Sample 0 is the newest and lies in the lowest bits; higher numbers
    // are earlier in time.
    ZB_TakeSubSample(&d, 1, 1, false, 0);
    EXPECT_EQ(d.data[0], 0x88776655u);
    EXPECT_EQ(d.time, 10000u - 64);
    for (int sub = 1; sub < 4; ++sub) {
        ProbeRecord q = r;
        ZB_TakeSubSample(&q, 2, sub, false, 0);
        // Sample 1 is 0x4433 at time 9,968, sample 2 is 0x6655 at 9,936 and sample 3 is 0x8877 at
        // 9,904.
        const std::uint64_t v = (std::uint64_t{r.data[1]} << 32 | r.data[0]) >> (16 * sub) & 0xFFFF;
        EXPECT_EQ(q.data[0] & 0xFFFF, v);
        EXPECT_EQ(q.time, 10000u - 32u * static_cast<unsigned>(sub));
    }
    // The earlier samples of a record at time 0 stay at 0.
    ProbeRecord atZero = r;
    atZero.time = 0;
    ZB_TakeSubSample(&atZero, 1, 1, false, 0);
    // The time is unsigned, so subtracting 64 from 0 without a limit would wrap to a huge value.
    EXPECT_EQ(atZero.time, 0u);
    ProbeRecord first = r;
    first.status = 0xA0;
    ZB_TakeSubSample(&first, 1, 0, false, 0);
    EXPECT_EQ(first.data[0], r.data[0]);
    // Taking a sample clears status bit 0x20 even for sample 0, whose data stay as they were.
    EXPECT_EQ(first.status, 0x80);
}

// At 200 and 400 MHz every sample of a record is uploaded and shows the levels at its own time:
// a line that stays high is high in each, an edge just before the record's last sample is seen
// by the samples after it only.
TEST_F(ProbeRecording, TransientSubSamplesShowTheLevelsAtTheirOwnTimes) {
    constexpr std::uint64_t kSteady = 1u << 12, kEdge = 1u << 3;
    struct Case {
        const char* mode;
        std::uint64_t before, step;   // the change before the record's time, the sample period
        int newer;                    // the samples that see the change
    };
    // At 200 MHz the samples lie 0 and 64 units before the record's time, so a change 30 units
    // before it is seen by the first only. At 400 MHz they lie 0, 32, 64 and 96 before it, so a
    // change at 40 is seen by two.
    for (const Case& c : {Case{"200MHZ", 30, 64, 1}, Case{"400MHZ", 40, 32, 2}}) {
        SCOPED_TRACE(c.mode);
        ASSERT_EQ(Run("Analyzer.Rate TRANSIENT"), "");
        ASSERT_EQ(Run(std::string("Analyzer.Mode ") + c.mode), "");
        // Rounded to a multiple of 128, the length of a record, and far enough ahead that the
        // levels set at base - 1000 still lie in the future.
        const std::uint64_t base = (LINK_ProbeModelTime() / 128 + 100) * 128;
        // The levels are set before arming, so the falling edge below is the only change in the
        // recording.
        Drive({{base - 1000, kSteady | kEdge}, {base, kSteady | kEdge}});
        ASSERT_EQ(Run("Analyzer.Arm"), "");
        const std::uint64_t recordTime = base + 10 * 128;
        Drive({{recordTime - c.before, kSteady}});
        ASSERT_EQ(Run("Analyzer.OFF"), "");
        const int samples = 128 / static_cast<int>(c.step);
        // Two records are expected, one from the start and one for the edge, each counted as 2 or
        // 4 samples.
        ASSERT_EQ(Range(ZB_LiveSource()).first, -2 * samples);
        ProbeRecord latest{}, firstRecord{};
        ZB_LiveSource()->read(-1, &latest);
        ZB_LiveSource()->read(-1 - samples, &firstRecord);
        EXPECT_EQ(latest.time - firstRecord.time, recordTime - base);
        for (int k = 0; k < samples; ++k) {
            const std::int32_t n = -1 - k;
            SCOPED_TRACE(n);
            EXPECT_EQ(Line(ZB_LiveSource(), n, 12), 1);
            EXPECT_EQ(Line(ZB_LiveSource(), n, 3), k < c.newer ? 0 : 1);
            // The same sample of the older record must show the steady line high too.
            EXPECT_EQ(Line(ZB_LiveSource(), n - samples, 12), 1);
            ProbeRecord r{};
            ZB_LiveSource()->read(n, &r);
            EXPECT_EQ(latest.time - r.time, static_cast<std::uint64_t>(k) * c.step);
        }
    }
}

// Mux rate on a SOC probe: the records of a run give the multiplexer slots in turn, and every
// record shows each slot's lines from the run it belongs to.
TEST_F(ProbeRecording, MuxRateRecordsEverySlotsLinesAndTriggersOnTheirPositions) {
    ZB_ResetForTests();
    Start("80:256K:LARGE:SOC");
    ASSERT_EQ(Run("Analyzer.SIZE 100."), "");
    ASSERT_EQ(Run("Analyzer.Rate Mux"), "");   // the 2X32 layout: two slots of 32 lines
    ASSERT_EQ(Run("Analyzer.TSYNC.SIMPLE s.33 High"), "");
    // The s lines are numbered from 32, after the 32 x lines, so s.33 is 32 + 33 = 65. In the
    // trigger mask it is bit 33, because both slots share bits 32 to 63.
    ASSERT_EQ(ZB().s.tsync[0].line, 65);
    EXPECT_EQ(Mask(PCFG_TSYNC_LEVEL), 1ull << 33);   // line 1 of its slot
    // Without arguments the trigger is removed, so the records below are numbered back from the
    // end.
    ASSERT_EQ(Run("Analyzer.TSYNC.SIMPLE"), "");
    constexpr std::uint64_t kMuxPeriod = 128;   // a sample at 100 MHz
    const std::uint64_t t0 = LINK_ProbeModelTime() + kMuxPeriod;
    LINK_ProbeModelLines(t0, 0x5);
    LINK_ProbeModelSocLines(t0, 0, 0x1);   // s.0 high
    LINK_ProbeModelSocLines(t0, 1, 0x2);   // s.33 high
    ASSERT_EQ(Run("Analyzer.Arm"), "");
    // Slot 1 falls halfway through about 100 samples. Records near -60 lie before the change, and
    // -2 and -3 well after it.
    LINK_ProbeModelSocLines(t0 + 50 * kMuxPeriod, 1, 0x0);
    LINK_ProbeModelLines(t0 + 99 * kMuxPeriod + 1, 0x5);
    ASSERT_EQ(Run("Analyzer.OFF"), "");
    const auto [first, last] = Range(ZB_LiveSource());
    ASSERT_LE(first, -90);
    for (std::int32_t n : {first + 10, first + 11, -60, -61}) {
        EXPECT_EQ(Line(ZB_LiveSource(), n, 2), 1) << n;
        EXPECT_EQ(Line(ZB_LiveSource(), n, 32), 1) << n;
        EXPECT_EQ(Line(ZB_LiveSource(), n, 33), 0) << n;
        EXPECT_EQ(Line(ZB_LiveSource(), n, 65), 1) << n;
    }
    // After slot 1's line fell, both records of a run show it low; the display items read the same.
    for (std::int32_t n : {-2, -3}) EXPECT_EQ(Line(ZB_LiveSource(), n, 65), 0) << n;
    winsupport::FreshDisplay(true, 160, 40);
    ASSERT_EQ(Run("Analyzer.Timing s.0 s.33"), "");
    const TimingView& v = *TRACE_TimingViewOf(WIN_WindowAt(0));
    // Reads through the window's own source and line items, which is a different path from Line,
    // and has to give the same levels.
    auto values = [&](std::int32_t n) {
        TraceRecord r{};
        v.source->readRecord(n, &r);
        return std::vector<std::uint32_t>{TRACE_TimingLineValue(v.lines[0], r), TRACE_TimingLineValue(v.lines[1], r)};
    };
    EXPECT_EQ(values(-60), (std::vector<std::uint32_t>{1, 1}));
    EXPECT_EQ(values(-61), (std::vector<std::uint32_t>{1, 1}));
    EXPECT_EQ(values(-3), (std::vector<std::uint32_t>{1, 0}));
    WIN_ResetWindowRecords();
    // Sixteen slots: a record holds the words of all of them (line 5 of slot 12 is line 421).
    ASSERT_EQ(Run("Analyzer.Mode 16X32"), "");
    LINK_ProbeModelSocLines(LINK_ProbeModelTime(), 12, 0x20);
    Record(100);
    ASSERT_EQ(Range(ZB_LiveSource()).second, -1);
    for (std::int32_t n : {-40, -41, -50}) {
        EXPECT_EQ(Line(ZB_LiveSource(), n, 421), 1) << n;
        EXPECT_EQ(Line(ZB_LiveSource(), n, 420), 0) << n;
    }
}

TEST_F(ProbeRecording, TheTimeStampPassOfADeepRecordingYields) {
    ASSERT_EQ(Run("Analyzer.SIZE 262143."), "");
    Record(262143);
    StepClock slow;
    PLAT_SetClock(&slow);
    ProbeSource* s = ZB_LiveSource();
    // Starts at 1 to count the call that ends the loop, so a value above 1 means that at least one
    // call returned -1 with work left. The limit of 1,000 keeps a pass that never ends from
    // hanging the test.
    int slices = 1;
    while (s->state(1) == -1 && slices < 1000) ++slices;
    // The platform holds a pointer to slow, a local object, so the fixture's clock has to be back
    // before the test returns.
    PLAT_SetClock(&clock);
    EXPECT_GT(slices, 1);
    EXPECT_EQ(std::make_pair(*s->first, *s->last), std::make_pair(-262143, -1));
}

TEST_F(ProbeRecording, TimingShowsProcessingWhileTheTimeStampsAreComputed) {
    winsupport::FreshDisplay(true, 120, 40);
    ASSERT_EQ(Run("Analyzer.SIZE 262143."), "");
    Record(262143);
    StepClock slow;
    PLAT_SetClock(&slow);
    ASSERT_EQ(Run("Analyzer.Timing x.0"), "");
    WindowRecord* w = WIN_CurrentWindow();
    ASSERT_NE(w, nullptr);
    ASSERT_NE(TRACE_TimingViewOf(w), nullptr);
    ASSERT_TRUE(ZB().processing);
    // The status row (the third) shows the tag while the pass runs in slices.
    EXPECT_EQ(TRACE_RedrawTimingWindow(w), -1);
    std::string status;
    for (int c = 0; c < w->bufferColumns; ++c)
        status += static_cast<char>(WIN_CellChar(w->cells[static_cast<std::size_t>(2 * w->bufferColumns + c)]));
    // Runs the remaining slices to the end, so that the flag can be checked as clear and no pass
    // is left half done.
    for (int slice = 0; slice < 1000 && ZB_LiveSource()->state(1) == -1; ++slice) continue;
    PLAT_SetClock(&clock);
    EXPECT_FALSE(ZB().processing);
    EXPECT_NE(status.find("PROCESSING"), std::string::npos) << status;
    WIN_ResetWindowRecords();
}

TEST_F(ProbeRecording, SavedRangesLoadBack) {
    Record(100, {{0, 1}, {50, 2}});
    const std::string plain = dir + "run.ad", packed = dir + "runp.ad";
    ASSERT_EQ(Run("Analyzer.SAVE " + plain + " (-100.)--(-1.)"), "");
    const std::vector<std::uint8_t> bytes = ReadFile(plain);
    // Every record takes the same number of bytes after the header and the line map, so the length
    // follows from the count alone.
    ASSERT_EQ(bytes.size(), ZB_FILE_RECORDS + 100 * ZB_FILE_RECORD_BYTES);
    ZbFileHeader h;
    std::array<std::int32_t, ZB_LINES> map{};
    ASSERT_TRUE(ZB_ParseFileHeader(bytes.data(), bytes.size(), &h, &map));
    EXPECT_EQ(h.count, 100u);
    EXPECT_EQ(h.last, -1);
    ASSERT_EQ(Run("Analyzer.LOAD " + plain), "");
    EXPECT_EQ(Range(ZB_FileSource()), std::make_pair(-100, -1));
    EXPECT_EQ(Line(ZB_FileSource(), -50, 1), 1);
    EXPECT_EQ(Line(ZB_FileSource(), -51, 1), 0);
    // Packed: the head counts the unpacked bytes, which are the plain file.
    ASSERT_EQ(Run("Analyzer.SAVE " + packed + " /PACK"), "");
    const std::vector<std::uint8_t> p = ReadFile(packed);
    ASSERT_GE(p.size(), 8u);
    // Comparing four bytes includes the zero that ends the string. The unpacked size follows at
    // byte 4 and the packed data at byte 8.
    EXPECT_EQ(std::memcmp(p.data(), "ZQ7", 4), 0);
    std::uint32_t size = 0;
    std::memcpy(&size, p.data() + 4, 4);
    // 80 bytes of header, 2,112 of line map and 17 for each of 100 records make 3,892.
    EXPECT_EQ(size, 80u + 2112 + 17 * 100);
    LzwExpander* x = COM_LzwCreateExpander();
    // The buffer has room for one longest string beyond the expected size. The expander gets both
    // the wanted count and the full capacity; the spare part is cut off before the comparison.
    std::vector<std::uint8_t> unpacked(size + COM_LZW_MAX_STRING);
    EXPECT_EQ(COM_LzwExpand(x, p.data() + 8, static_cast<int>(p.size() - 8), unpacked.data(), static_cast<int>(size),
                            static_cast<int>(unpacked.size())),
              static_cast<int>(size));
    COM_LzwFreeExpander(x);
    unpacked.resize(size);
    EXPECT_EQ(unpacked, bytes);
    ASSERT_EQ(Run("Analyzer.LOAD " + packed), "");
    EXPECT_EQ(Range(ZB_FileSource()), std::make_pair(-100, -1));
    ASSERT_EQ(Run("Analyzer.LOAD"), "");
    // LOAD without a name drops the loaded file: the state is -1 and the range is empty.
    EXPECT_EQ(ZB_FileSource()->state(0), -1);
    EXPECT_EQ(Range(ZB_FileSource()), std::make_pair(0, -1));
}

TEST_F(ProbeRecording, FilesThatCannotBeRecordingsAreRefused) {
    Record(10);
    const std::string good = dir + "good.ad";
    ASSERT_EQ(Run("Analyzer.SAVE " + good), "");
    const std::vector<std::uint8_t> bytes = ReadFile(good);
    // The stream is a temporary and closes at the end of its statement, so the file is complete on
    // disk before LOAD opens it.
    auto write = [&](const std::string& name, std::vector<std::uint8_t> b) {
        std::ofstream(dir + name, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
        return dir + name;
    };
    std::vector<std::uint8_t> magic = bytes, recordSize = bytes, map = bytes, shortFile = bytes;
    magic[3] ^= 1;
    // Byte 64 of the header holds the record size, 17 in a good file.
    recordSize[64] = 18;
    map[80 + 2 * 5] = 0x40;   // line 5 at bit 1,088: past the data words
    map[80 + 2 * 5 + 1] = 0x04;
    // One byte less than the header's count of records needs.
    shortFile.resize(bytes.size() - 1);
    // A packed head that promises 16 bytes, followed by only three bytes of data. It fails while
    // unpacking and so gives a different key from the others.
    std::vector<std::uint8_t> wrongLength = {'Z', 'Q', '7', 0, 0x10, 0, 0, 0, 1, 2, 3};
    for (const auto& [file, key] : {std::pair{write("magic.ad", magic), "#ana_invmagic"},
                                    std::pair{write("size.ad", recordSize), "#ana_invmagic"},
                                    std::pair{write("map.ad", map), "#ana_invmagic"},
                                    std::pair{write("short.ad", shortFile), "#ana_invmagic"},
                                    std::pair{write("packed.ad", wrongLength), "#com_unpackf"}}) {
        SCOPED_TRACE(file);
        EXPECT_EQ(Run("Analyzer.LOAD " + file), key);
        // A refused file must leave nothing loaded, not even a part of it.
        EXPECT_EQ(ZB_FileSource()->state(0), -1);
    }
}

TEST_F(ProbeRecording, SaveAndExportWaitForTheRecordingToStop) {
    const std::string file = dir + "armed.ad";
    // A file left by an earlier run would make the check at the end fail although neither command
    // wrote anything.
    std::filesystem::remove(file);
    ASSERT_EQ(Run("Analyzer.Arm"), "");
    EXPECT_EQ(Run("Analyzer.SAVE " + file), "#ana_isarmed");
    EXPECT_EQ(Run("Analyzer.EXPORT " + file + " x.0"), "#ana_isarmed");
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(ProbeRecording, TheExportedTestbenchLosesTheLastPortSemicolon) {
    Record(10, {{0, 1}, {5, 2}});
    ASSERT_EQ(Run("Analyzer.EXPORT " + dir + "tb.vhd x.0 x.1"), "");
    const std::vector<std::uint8_t> b = ReadFile(dir + "tb.vhd");
    const std::string text(b.begin(), b.end());
    // Each port line ends in a semicolon except the last, where VHDL allows none before the
    // closing bracket.
    EXPECT_NE(text.find("\t\tX_0 : out std_logic;\n\t\tX_1 : out std_logic\n\t    );\n"), std::string::npos) << text;
    // The levels swap at sample 5, and five samples of 0.1 us give the wait of 500 ns.
    EXPECT_NE(text.find("\t\tX_0 <= '1';\n\t\tX_1 <= '0';\n\t\twait for 500 ns;\n\n\t\tX_0 <= '0';\n\t\tX_1 <= '1';\n"),
              std::string::npos)
        << text;
    // Without items the default list's lines: every recorded line.
    ASSERT_EQ(Run("Analyzer.EXPORT " + dir + "all.vhd"), "");
    const std::vector<std::uint8_t> all = ReadFile(dir + "all.vhd");
    const std::string every(all.begin(), all.end());
    EXPECT_NE(every.find("\tport(\n\t\tX_0 : out std_logic;\n"), std::string::npos) << every;
    EXPECT_NE(every.find("\t\tX_8 : out std_logic;\n"), std::string::npos) << every;
    EXPECT_NE(every.find("\t\tX_63 : out std_logic\n\t    );\n"), std::string::npos) << every;
    // A word is a vector of its width, its value in binary digits (its first line the highest).
    ASSERT_EQ(Run("NAME.Word w.W x.1 x.0"), "");
    ASSERT_EQ(Run("Analyzer.EXPORT " + dir + "word.vhd w.W"), "");
    const std::vector<std::uint8_t> w = ReadFile(dir + "word.vhd");
    const std::string word(w.begin(), w.end());
    // The word has two lines but is exported as eight bits. x.1 is named first and is the higher
    // bit, so x.0 alone gives 00000001 and x.1 alone 00000010.
    EXPECT_NE(word.find("\t\tW_W : out std_logic_vector(7 downto 0)\n"), std::string::npos) << word;
    EXPECT_NE(word.find("\t\tW_W <= \"00000001\";\n\t\twait for 500 ns;\n\n\t\tW_W <= \"00000010\";\n"),
              std::string::npos)
        << word;
}

TEST_F(ProbeRecording, FindAndGotoMoveTheTrackingRecord) {
    Record(100, {{0, 0}, {30, 1}, {60, 0}});
    EXPECT_EQ(Run("Analyzer.Find x.0 HIGH"), "");
    // The line is high from sample 30, which is record 30 - 100 = -70.
    EXPECT_EQ(Eval("TRACK.RECORD()"), -70);
    EXPECT_EQ(Run("Analyzer.GOTO -10000000."), "");
    // A target before the recording is limited to its oldest record instead of being refused.
    EXPECT_EQ(Eval("TRACK.RECORD()"), -100);
    EXPECT_NE(Run("Analyzer.Find x.0 LOW /HT"), "");
    EXPECT_EQ(Run("Analyzer.REF -3."), "");
    EXPECT_EQ(Eval("A.REF()"), -3);
}

}  // namespace
