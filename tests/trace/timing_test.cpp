// The Timing window on records the test builds: the record at a time, the waveform planes, bus
// text, zoom, the paint state across scrolls and the header.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "../win/win_support.h"
#include "core/cmd.h"
#include "debug/address.h"
#include "front/headless/menu_model.h"
#include "front/headless/screen_model.h"
#include "trace/list.h"
#include "win/display/protocol.h"
#include "win/display/update.h"
#include "win/input_queue.h"
#include "win/mouse_event.h"
#include "trace/names.h"
#include "trace/source.h"
#include "trace/timing/timing_window.h"
#include "win/marks.h"
#include "win/menu.h"
#include "win/msgline.h"
#include "win/plot.h"
#include "win/guievent.h"
#include "win/window.h"
#include "win/window_alloc.h"
#include "win/winmgr.h"

namespace {

// A record: its time, the port lines 0-7 and an address.
struct PortRecord {
    std::int64_t time;
    std::uint8_t ports = 0;
    std::uint32_t address = 0;
    std::uint16_t data = 0;
    std::uint8_t marks = 0;
};

class PortSource {
public:
    static PortSource*& Current() {
        static PortSource* s = nullptr;
        return s;
    }
    explicit PortSource(std::vector<PortRecord> records) : records_(std::move(records)) {
        Current() = this;
        last_ = static_cast<std::int32_t>(records_.size());
        source_ = TraceSource{1, TRACE_KIND_ANALYZER, 0, &first_, &last_, &ref_, Read, Query, &current_,
                              &currentSet_, nullptr, &zero_, &refTime_, &firstTime_, &lastTime_, &marks_,
                              &marksFlag_, &users_, &capacity_, &prep_, &size_};
    }
    ~PortSource() { Current() = nullptr; }
    TraceSource* source() { return &source_; }
    std::uint32_t stateBits = 0;   // what the state operation reports in the decode request

private:
    static void Read(std::int32_t n, TraceRecord* out) {
        std::memset(out, 0, sizeof *out);
        out->time = TRACE_NO_TIME;
        const PortSource* s = Current();
        if (n < 1 || n > s->last_) return;
        const PortRecord& r = s->records_[static_cast<std::size_t>(n - 1)];
        out->time = static_cast<std::uint64_t>(r.time);
        out->raw[0] = r.ports;
        out->address = AddressValue{r.address, TRACE_ACCESS_D};
        out->width = 2;
        out->laneMask = 3;
        out->data[0] = static_cast<std::uint8_t>(r.data >> 8);
        out->data[1] = static_cast<std::uint8_t>(r.data);
        out->status[TRACE_FLAG_BYTE] = r.marks;
    }
    static int Query(int) {
        TRACE_DecodeMask() |= Current()->stateBits;
        return 0;
    }
    std::vector<PortRecord> records_;
    std::int32_t first_ = 1, last_ = 0, ref_ = 0, current_ = 0, currentSet_ = 0;
    std::uint64_t zero_ = TRACE_NO_TIME, refTime_ = TRACE_NO_TIME, firstTime_ = TRACE_NO_TIME, lastTime_ = TRACE_NO_TIME;
    std::uint8_t* marks_ = nullptr;
    std::uint8_t marksFlag_ = 0;
    std::uint32_t users_ = 0, capacity_ = 0x1000, prep_ = 0, size_ = 0;
    TraceSource source_{};
};

constexpr std::int64_t kTpp = 16;   // time per pixel of zoom code 64
constexpr int kColumns = 20;        // body columns of the test windows

TimingLine Port(int n) {
    TimingLine l;
    l.kind = TL_PORT;
    l.index = n;
    l.name = NAME_LineName(n);
    return l;
}
TimingLine AddressLine() {
    TimingLine l;
    l.kind = TL_ADDRESS;
    l.bytes = 4;
    l.name = "Address";
    return l;
}

class TimingWindows : public ::testing::Test {
protected:
    void SetUp() override {
        winsupport::FreshDisplay(true, 160, 40);
        WIN_ResetNextWindowPos();
        NAME_ResetForTests();
    }
    void TearDown() override {
        TRACE_ResetTimingForTests();
        WIN_ResetWindowRecords();
    }
    // A window over the source at 16 time units per pixel from the first record's time.
    WindowRecord* Open(PortSource& src, std::vector<TimingLine> lines, const ChartRequest& chart = {}) {
        WIN_NextWindowPos().width = 17 + kColumns + 2;
        WIN_NextWindowPos().height = 12;
        WindowRecord* w =
            TRACE_CreateTimingWindow(src.source(), 1, *src.source()->lastRecord, std::move(lines), 0, TS_TIME, kTpp, chart);
        if (!w) return nullptr;
        TimingView& v = *TRACE_TimingViewOf(w);
        v.bodyColumnsOverride = kColumns;
        return w;
    }
    static int Paint(WindowRecord* w) {
        int result = 0;
        for (int i = 0; i < 300 && (result = TRACE_RedrawTimingWindow(w)) == 3; ++i) {
        }
        return result;
    }
    // The planes set at pixel x of a line, as a string of plane digits.
    static std::string Planes(WindowRecord* w, int line, int x) {
        const int h = TRACE_CellPixels(w);
        const std::uint8_t* c = TRACE_TimingCell(w, line, x / h);
        if (!c) return "?";
        std::string s;
        for (int p : {0, 1, 2, 3})
            if (c[p] & ((1u << (h - 1)) >> (x % h))) s += static_cast<char>('0' + p);
        return s;
    }
    static std::string Text(WindowRecord* w, int line) {
        std::string s;
        for (int c = 0; c < kColumns; ++c) {
            const std::uint8_t ch = TRACE_TimingCell(w, line, c)[TIMING_TEXT];
            s += ch ? static_cast<char>(ch) : '.';
        }
        return s;
    }
    static std::string Row(const WindowRecord* w, int line) {
        std::string s;
        for (int c = 0; c < w->bufferColumns; ++c) s += static_cast<char>(WIN_CellChar(w->cells[line * w->bufferColumns + c]));
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }
};

TEST_F(TimingWindows, TheRecordAtATimeIsTheLastOneAtOrBeforeIt) {
    PortSource src({{100}, {200}, {200}, {300}});
    struct Case {
        std::int64_t time;
        std::int32_t record;
    } cases[] = {{99, 0}, {100, 1}, {150, 1}, {200, 3}, {250, 3}, {300, 4}, {301, 5}};
    for (const Case& c : cases) EXPECT_EQ(TRACE_SearchRecordTime(src.source(), c.time), c.record) << c.time;
    PortSource empty({});
    EXPECT_EQ(TRACE_SearchRecordTime(empty.source(), 5), 1);
}

TEST_F(TimingWindows, BitLinesShowLevelsEdgesAndGlitches) {
    const std::int64_t t0 = 1600;   // pixel 0
    // Line 0: low, rises at pixel 10, falls at pixel 20, a pulse inside pixel 30, ends at 40.
    // Line 1 stays high.
    PortSource src({{t0, 2},
                    {t0 + 10 * kTpp, 3},
                    {t0 + 20 * kTpp + 3, 2},
                    {t0 + 30 * kTpp + 2, 3},
                    {t0 + 30 * kTpp + 9, 2},
                    {t0 + 40 * kTpp, 2}});
    WindowRecord* w = Open(src, {Port(0), Port(1)});
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Paint(w), 2);
    ASSERT_EQ(TRACE_TimingViewOf(w)->origin, t0);
    struct Case {
        int x;
        const char* line0;
        const char* line1;
    } cases[] = {
        {0, "0", "1"},   {9, "0", "1"},     {10, "01", "1"}, {15, "1", "1"},  {20, "013", "1"},
        {25, "0", "1"},  {30, "2", "1"},    {31, "0", "1"},  {40, "0", "1"},  {41, "", ""},
        {kColumns * 8 - 1, "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Planes(w, 0, c.x), c.line0) << c.x;
        EXPECT_EQ(Planes(w, 1, c.x), c.line1) << c.x;
    }
    // The pixel of a change is where the axis maps the record.
    EXPECT_EQ(TRACE_TimeToPixel(*TRACE_TimingViewOf(w), t0 + 20 * kTpp + 3), 20);
}

TEST_F(TimingWindows, ABusCrossesOnceAndShowsOnlyTheBodyForSeveralChanges) {
    const std::int64_t t0 = 1600;
    PortSource src({{t0, 0, 0x1000},
                    {t0 + 100 * kTpp + 1, 0, 0x2000},
                    {t0 + 110 * kTpp + 1, 0, 0x3000},
                    {t0 + 110 * kTpp + 5, 0, 0x2000},
                    {t0 + 150 * kTpp, 0, 0x2000}});
    WindowRecord* w = Open(src, {AddressLine()});
    ASSERT_EQ(Paint(w), 2);
    EXPECT_EQ(Planes(w, 0, 99), "012");
    EXPECT_EQ(Planes(w, 0, 100), "01");
    // The same bits changing back inside one pixel leave the body plane alone.
    EXPECT_EQ(Planes(w, 0, 110), "2");
    // The value of a steady band stands at its end when it is a cell longer than the text:
    // 12 cells of 0x1000 hold "00001000" and a blank; the 1.2 cells of 0x2000 hold nothing.
    EXPECT_EQ(Text(w, 0), "... 00001000........");
}

TEST_F(TimingWindows, BusTextNeedsACellMoreThanItsLength) {
    const int full = 0xFF;
    auto row = [&](int plain) {
        std::vector<std::uint8_t> cells(static_cast<std::size_t>(12 * TIMING_CELL));
        for (int c = 0; c < plain; ++c) std::memset(&cells[static_cast<std::size_t>(c * TIMING_CELL)], full, 3);
        return cells;
    };
    TimingLine l;
    l.kind = TL_DATA;
    l.bytes = 1;
    for (const auto& [plain, written] : {std::pair{3, true}, std::pair{2, false}}) {
        std::vector<std::uint8_t> cells = row(plain);
        TRACE_PlaceBusText(&cells[static_cast<std::size_t>(plain * TIMING_CELL)], full, 0xAB, 0xAB, true, l, plain, 11 - plain);
        std::string text;
        for (int c = 0; c < plain; ++c) text += static_cast<char>(cells[static_cast<std::size_t>(c * TIMING_CELL + TIMING_TEXT)]);
        EXPECT_EQ(text, written ? std::string(" AB") : std::string(static_cast<std::size_t>(plain), '\0')) << plain;
    }
}

TEST(TimingBusValue, FormatsByWidthAndFormat) {
    struct Case {
        std::uint32_t value;
        int bytes, format;
        const char* text;
    } cases[] = {{0xA, 1, 0, "0A"},     {0x1234, 2, 0, "1234"},     {0x12, 4, 0, "00000012"}, {255, 1, 1, "255"},
                 {0xFF, 1, 0x11, "-1"}, {0xFFFE, 2, 0x11, "-2"},    {0x4142, 2, 3, "'AB'"},   {0x41000A, 4, 3, "'.A..'"}};
    for (const Case& c : cases) EXPECT_EQ(TRACE_FormatBusValue(c.value, c.bytes, c.format), c.text) << c.text;
}

TEST_F(TimingWindows, ZoomStaysInItsLimitsAndAZoomWindowGivesTheRange) {
    PortSource src({{0}, {1000000}});
    WindowRecord* w = Open(src, {Port(0)});
    TimingView& v = *TRACE_TimingViewOf(w);
    Paint(w);
    v.zoom = TIMING_ZOOM_MIN;
    TRACE_ZoomTimeInStep(w);
    EXPECT_EQ(v.zoom, TIMING_ZOOM_MIN);
    v.zoom = TIMING_ZOOM_MAX;
    TRACE_ZoomTimeOutStep(w);
    EXPECT_EQ(v.zoom, TIMING_ZOOM_MAX);
    // Zooming out near the start keeps the origin at 0 or later.
    v.zoom = 64;
    v.origin = 10;
    TRACE_ZoomTimeOut(w);
    EXPECT_EQ(v.zoom, 80);
    EXPECT_GE(v.origin, 0);
    // Two uses of "Zoom Window" around 2000..2000 + 40 pixels of 16 at code 64.
    v.zoom = 64;
    v.timePerPixel = 16;
    v.origin = 0;
    w->selected = 1;
    TRACE_SetCursorPixel(v, 125);
    TRACE_ZoomWindowSelect(w);
    EXPECT_TRUE(v.timeRange);
    TRACE_SetCursorPixel(v, 190);
    TRACE_ZoomWindowSelect(w);
    EXPECT_FALSE(v.timeRange);
    const std::int64_t span = 65 * 16, pixels = kColumns * TRACE_CellPixels(w);
    EXPECT_GE(pixels * v.timePerPixel, span);
    EXPECT_LT(pixels * static_cast<std::int64_t>(WIN_ZoomScale(v.zoom - 1, 1)), span);
    EXPECT_EQ(v.origin, 2000 - (pixels * v.timePerPixel - span) / 2);
    // Zoom full covers the recording from its first record.
    TRACE_ZoomTimeFull(w);
    EXPECT_EQ(v.origin, 0);
    EXPECT_GE(pixels * v.timePerPixel, 1000000);
}

TEST_F(TimingWindows, AScrollRepaintsOnlyTheVacatedColumns) {
    std::vector<PortRecord> records;
    for (int i = 0; i < 200; ++i) records.push_back({1600 + i * 8 * kTpp, static_cast<std::uint8_t>(i & 1)});
    PortSource src(records);
    WindowRecord* w = Open(src, {Port(0)});
    ASSERT_EQ(Paint(w), 2);
    // A mark in a plane the painter never writes shows which cells were kept.
    constexpr int kUnused = 5;
    TRACE_TimingCell(w, 0, 5)[kUnused] = 0x55;
    const std::string before = Planes(w, 0, 5 * 8);
    TRACE_ScrollTimingWindow(w, 3);
    // The vacated three columns are the only span left, painted in the same redraw.
    EXPECT_EQ(TRACE_RedrawTimingWindow(w), 2);
    EXPECT_EQ(TRACE_TimingCell(w, 0, 2)[kUnused], 0x55);
    EXPECT_EQ(Planes(w, 0, 2 * 8), before);
    EXPECT_NE(Planes(w, 0, (kColumns - 1) * 8), "");
    TRACE_ScrollTimingWindow(w, -256);
    EXPECT_EQ(TRACE_RedrawTimingWindow(w), 2);
    for (int c = 0; c < kColumns; ++c) EXPECT_EQ(TRACE_TimingCell(w, 0, c)[kUnused], 0) << c;
}

TEST_F(TimingWindows, HeaderNamesRulerStatusAndTags) {
    PortSource src({{1600, 0}, {1600 + 50 * kTpp, 1}, {1600 + 100 * kTpp, 0}});
    WindowRecord* w = Open(src, {Port(0), AddressLine()});
    w->selected = 1;
    Paint(w);
    TimingView& v = *TRACE_TimingViewOf(w);
    TRACE_SetCursorPixel(v, 60);
    ASSERT_EQ(Paint(w), 2);
    // Names end 13 columns right of the area's edge; the title stands above them.
    // The value at the cursor stands in front of a bit line.
    EXPECT_EQ(Row(w, 4).substr(0, 13), "1         p.0");
    EXPECT_EQ(Row(w, 5).substr(0, 13), "      Address");
    EXPECT_EQ(Row(w, 3).substr(12, 4), "line");
    EXPECT_NE(Row(w, 2).find("  scale:"), std::string::npos) << Row(w, 2);
    EXPECT_NE(Row(w, 2).find("+00000002"), std::string::npos) << Row(w, 2);
    // The ruler has tick cells; the cursor's marker stands in its column.
    EXPECT_EQ(TRACE_TimingCell(w, 0, 60 / 8)[10], 0x80 >> (60 % 8));
    src.stateBits = 0x200;
    EXPECT_EQ(TRACE_RedrawTimingWindow(w), 3);
    EXPECT_EQ(Row(w, 2).substr(4, 12), "  TRACKING  ");
    src.stateBits = 0x600;
    TRACE_RedrawTimingWindow(w);
    EXPECT_EQ(Row(w, 2).substr(4, 12), "  NOACCESS  ");
}

// A window reads its own source, and drawing it leaves the commands' source as it was.
TEST_F(TimingWindows, DrawingLeavesTheCurrentSourceAsItWas) {
    PortSource src({{0, 0}, {2 * kTpp, 1}, {4 * kTpp, 1}});
    WindowRecord* w = Open(src, {Port(0)});
    ASSERT_NE(w, nullptr);
    TraceSource other{};
    const TraceSourceScope commands(&other);
    EXPECT_EQ(Paint(w), 2);
    EXPECT_EQ(TRACE_CurrentSource(), &other);
    EXPECT_EQ(Planes(w, 0, 1), "0");
    EXPECT_EQ(Planes(w, 0, 3), "1");
}

TEST_F(TimingWindows, AnEmptyRecordingPaintsNothingAndZoomsWhenRecordsCome) {
    PortSource src({});
    WIN_NextWindowPos().width = 40;
    WIN_NextWindowPos().height = 10;
    WindowRecord* w = TRACE_CreateTimingWindow(src.source(), 1, 0, {Port(0)}, 0, TS_TIME, 0);
    ASSERT_NE(w, nullptr);
    TimingView& v = *TRACE_TimingViewOf(w);
    EXPECT_EQ(v.pendingZoom, 2);
    EXPECT_EQ(Paint(w), 2);
    EXPECT_EQ(v.pendingZoom, 2);
    EXPECT_EQ(Planes(w, 0, 0), "");
}

TEST_F(TimingWindows, TheChangeSearchStopsOnTheChangeForwardsAndAfterItBackwards) {
    const std::int64_t t0 = 1600;
    PortSource src({{t0, 0}, {t0 + 10 * kTpp, 0}, {t0 + 20 * kTpp, 1}, {t0 + 30 * kTpp, 1}, {t0 + 40 * kTpp, 0}});
    WindowRecord* w = Open(src, {Port(0)});
    ASSERT_EQ(Paint(w), 2);
    TimingView& v = *TRACE_TimingViewOf(w);
    auto at = [&](std::int32_t record) {
        v.cursorRecord = record;
        v.cursorX = static_cast<int>((record - 1) * 10);
    };
    struct Case {
        std::int32_t from;
        bool backwards;
        std::int32_t found;
    } cases[] = {{1, false, 3}, {3, false, 5}, {5, false, TRACE_NOT_GIVEN}, {5, true, 3}, {3, true, TRACE_NOT_GIVEN}};
    for (const Case& c : cases) {
        at(c.from);
        EXPECT_EQ(TRACE_SearchChange(w, 0, c.backwards), c.found) << c.from << (c.backwards ? " back" : "");
    }
    // The cells left of a line's body search from the cursor: the nearer one forwards.
    for (const auto& [column, from, found] : std::vector<std::tuple<int, std::int32_t, std::int32_t>>{{-1, 1, 3}, {-2, 5, 3}}) {
        at(from);
        *src.source()->currentRecord = 0;
        w->cursorColumn = static_cast<std::int16_t>(column);
        w->cursorLine = 0;
        EXPECT_EQ(w->windowProc(w, WIN_MSG_HEADER_RELEASED), 1);
        EXPECT_EQ(*src.source()->currentRecord, found) << column;
    }
    // A found record becomes the cursor's, centred by the next redraw.
    at(1);
    ASSERT_EQ(TRACE_SearchChange(w, 0, false), 3);
    ASSERT_EQ(Paint(w), 2);
    EXPECT_EQ(v.cursorRecord, 3);
    EXPECT_EQ(TRACE_TimeToPixel(v, t0 + 20 * kTpp), v.cursorX);
    EXPECT_EQ(w->selected, 1);
}

TimingLine DataLine() {
    TimingLine l;
    l.kind = TL_DATA;
    l.bytes = 2;
    l.name = "Data";
    return l;
}

// The pixel rows set in column x of a value chart, from the top.
std::vector<int> Column(WindowRecord* w, int x) {
    std::vector<int> rows;
    const int height = (w->bufferLines - w->maxHeaderLines) * WIN_RowsPerCell(w);
    for (int y = 0; y < height; ++y)
        if (WIN_PixelSet(w, x, y, 0)) rows.push_back(y);
    return rows;
}

// Whether the display lists sent since the last clear hold these bytes in a row.
bool SentBytes(const std::vector<std::uint8_t>& part) {
    for (const auto& list : winsupport::Sent())
        if (std::search(list.begin(), list.end(), part.begin(), part.end()) != list.end()) return true;
    return false;
}
// The tags of a tooltip's lines: each line up to its colon.
std::vector<std::string> Tags(const std::string& text) {
    std::vector<std::string> tags;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::string line = text.substr(at, end - at);
        tags.push_back(line.substr(0, line.find(':') + 1));
        at = end + 1;
    }
    return tags;
}
std::vector<std::uint8_t> DragText(const std::string& text) {
    const std::string bytes = std::string{static_cast<char>(DL_DRAG_TEXT), '\0'} + text;
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

TEST(ChartValueAxis, TheExponentIsTheFirstPowerOfTwoNotBelowTheRequest) {
    struct Case {
        double request;
        int exponent;
    } cases[] = {{3, 2}, {4, 2}, {1, 0}, {0.3, -1}, {1e-30, -56}, {std::ldexp(1.5, 55), 56}, {1e300, 56}};
    for (const Case& c : cases) EXPECT_EQ(TRACE_ValueExponent(c.request), c.exponent) << c.request;
}

TEST_F(TimingWindows, DrawPlotsSignedValuesAroundTheZeroRowAndStepsBetweenThem) {
    const std::int64_t t0 = 1600;
    PortSource src({{t0, 0, 0, 0x0000}, {t0 + 20 * kTpp, 0, 0, 0xFFFF}, {t0 + 40 * kTpp, 0, 0, 0x0004}, {t0 + 60 * kTpp, 0, 0, 0x0004}});
    ChartRequest c;
    c.kind = CHART_DRAW;
    c.drawStyle = 0xA;   // Steps
    c.format = 2;        // signed decimal
    c.scaleGiven = true;
    c.valueScale = 1;
    c.valueBase = -10;   // the zero row 10 rows above the bottom
    WindowRecord* w = Open(src, {DataLine()}, c);
    ASSERT_EQ(Paint(w), 2);
    const int height = (w->bufferLines - w->maxHeaderLines) * WIN_RowsPerCell(w);
    const int zero = height - 1 - 10;
    // At 0 until pixel 20, a step down to -1 (one row below the zero row), up to 4 at pixel 40.
    EXPECT_EQ(Column(w, 10), std::vector<int>{zero});
    EXPECT_EQ(Column(w, 20), (std::vector<int>{zero, zero + 1}));
    EXPECT_EQ(Column(w, 30), std::vector<int>{zero + 1});
    EXPECT_EQ(Column(w, 40), (std::vector<int>{zero - 4, zero - 3, zero - 2, zero - 1, zero, zero + 1}));
    EXPECT_EQ(Column(w, 50), std::vector<int>{zero - 4});
    const TimingView& v = *TRACE_TimingViewOf(w);
    EXPECT_EQ(v.valueMinimum, -1);
    EXPECT_EQ(v.valueMaximum, 4);
    // Unsigned, the same word is the top of the 16-bit range, far above the body.
    c.format = 5;
    WindowRecord* u = Open(src, {DataLine()}, c);
    ASSERT_EQ(Paint(u), 2);
    EXPECT_EQ(TRACE_TimingViewOf(u)->valueMaximum, 0xFFFF);
    EXPECT_TRUE(Column(u, 30).empty());
}

TEST_F(TimingWindows, RateBarsCountRecordsPerSecondAndSkipBlocksWithoutTime) {
    // Blocks of 10 pixels, each timed to the first record after it: 5 records over 10 pixels,
    // then 4 records at pixel 10 and the next one at pixel 40.
    std::vector<PortRecord> records;
    for (int i = 0; i < 5; ++i) records.push_back({1600 + i * 2 * kTpp});
    for (int i = 0; i < 4; ++i) records.push_back({1600 + 10 * kTpp});
    records.push_back({1600 + 40 * kTpp});
    PortSource src(records);
    ChartRequest c;
    c.kind = CHART_RATE;
    WindowRecord* w = Open(src, {}, c);
    ASSERT_EQ(Paint(w), 2);
    const TimingView& v = *TRACE_TimingViewOf(w);
    EXPECT_DOUBLE_EQ(v.valueMaximum, 5 * 12800000000.0 / (10 * kTpp));
    EXPECT_DOUBLE_EQ(v.valueMinimum, 4 * 12800000000.0 / (30 * kTpp));
    EXPECT_FALSE(Column(w, 1).empty());    // a bar's side
    EXPECT_TRUE(Column(w, 40).empty());    // the last record starts no timed block
    // In record scale records of one time make blocks without time: nothing is drawn.
    PortSource same({{1600}, {1600}, {1600}, {1600}});
    WIN_NextWindowPos().width = 17 + kColumns + 2;
    WIN_NextWindowPos().height = 12;
    WindowRecord* r = TRACE_CreateTimingWindow(same.source(), 1, 4, {}, 0, TS_RECORDS, 0, c);
    ASSERT_EQ(Paint(r), 2);
    EXPECT_GT(TRACE_TimingViewOf(r)->valueMinimum, TRACE_TimingViewOf(r)->valueMaximum);
    for (int x = 0; x < kColumns * 8; ++x) ASSERT_TRUE(Column(r, x).empty()) << x;
}

TEST_F(TimingWindows, DurationMeasuresFromMarkAToMarkBAndNeverFromTimeZero) {
    PortSource src({{0, 0, 0, 0, TRACE_MARK_A},
                    {8 * kTpp, 0, 0, 0, TRACE_MARK_B},
                    {30 * kTpp, 0, 0, 0, TRACE_MARK_A},
                    {33 * kTpp, 0, 0, 0, TRACE_MARK_B},
                    {60 * kTpp, 0, 0, 0, 0}});
    ChartRequest c;
    c.kind = CHART_DURATION;
    c.interval = 1;   // ATOB
    WindowRecord* w = Open(src, {}, c);
    ASSERT_EQ(Paint(w), 2);
    const TimingView& v = *TRACE_TimingViewOf(w);
    // Only the interval opened at a nonzero time closes: 3 pixels of 16 units, in units of 256.
    EXPECT_DOUBLE_EQ(v.valueMinimum, 3.0 * kTpp / 256);
    EXPECT_DOUBLE_EQ(v.valueMaximum, 3.0 * kTpp / 256);
}

TEST_F(TimingWindows, ValueZoomFullBeforeAnyPaintIsScaleOneAtZero) {
    PortSource src({{1600}, {3200}});
    ChartRequest c;
    c.kind = CHART_DRAW;
    WindowRecord* w = Open(src, {AddressLine()}, c);
    TimingView& v = *TRACE_TimingViewOf(w);
    EXPECT_EQ(v.valueExponent, 24);   // 32-bit values: 2^24 per row at first
    TRACE_ZoomValueFull(w);
    EXPECT_EQ(v.valueExponent, 0);
    EXPECT_EQ(v.valueScale, 1);
    EXPECT_EQ(v.valueBase, 0);
    v.valueExponent = -56;
    TRACE_ZoomValueIn(w);
    EXPECT_EQ(v.valueExponent, -56);
}

}  // namespace

namespace {

// The pointer at body pixel (x, y), as the window system places it.
void Point(WindowRecord* w, int x, int y) {
    w->cursorColumn = static_cast<std::int16_t>(x / w->halfCellWidth);
    w->cursorLine = static_cast<std::int16_t>(y / w->halfCellHeight);
    WIN_SetCursorCellOffset(w, (x % w->halfCellWidth) * w->cellWidth / w->halfCellWidth,
                            (y % w->halfCellHeight) * w->cellHeight / w->halfCellHeight);
}

}  // namespace

TEST_F(TimingWindows, PressesSetTheCursorDragsSelectRangesAndTheCursorQueryHasItsReach) {
    PortSource src({{0}, {1000000}});
    WindowRecord* w = Open(src, {Port(0)});
    ASSERT_TRUE(w && w->windowProc);
    Paint(w);
    TimingView& v = *TRACE_TimingViewOf(w);
    Point(w, 100, 5);
    ASSERT_EQ(WIN_CursorPixelX(w), 100);
    EXPECT_EQ(w->windowProc(w, WIN_MSG_PRESS), 1);
    EXPECT_EQ(v.cursorX, 100);
    EXPECT_EQ(v.pointerState, WIN_MSG_PRESS);
    // Less than 10 pixels from the cursor is on it.
    for (const auto& [x, on] : std::vector<std::pair<int, int>>{{109, 1}, {110, -1}, {91, 1}, {90, -1}}) {
        Point(w, x, 5);
        EXPECT_EQ(w->windowProc(w, WIN_MSG_SECOND_QUERY), on) << x;
    }
    // A drag of 3 pixels sideways starts a time range, 2 do not; the cursor then follows.
    Point(w, 102, 5);
    w->windowProc(w, WIN_MSG_MOVE);
    EXPECT_FALSE(v.timeRange);
    Point(w, 103, 5);
    w->windowProc(w, WIN_MSG_MOVE);
    EXPECT_TRUE(v.timeRange);
    EXPECT_EQ(v.cursorX, 103);
    Point(w, 130, 5);
    w->windowProc(w, WIN_MSG_MOVE);
    EXPECT_EQ(v.cursorX, 130);
    Point(w, 120, 5);
    EXPECT_EQ(w->windowProc(w, WIN_MSG_SECOND_QUERY), 1);   // inside the range
    EXPECT_EQ(w->windowProc(w, WIN_MSG_RELEASE), 0);
    EXPECT_EQ(v.pointerState, -1);
    // A press inside the range zooms to it.
    const std::int64_t before = v.timePerPixel;
    EXPECT_EQ(w->windowProc(w, WIN_MSG_PRESS), 0);
    EXPECT_FALSE(v.timeRange);
    EXPECT_LT(v.timePerPixel, before);
    // Made the active window, its cursor record becomes the source's current one.
    v.cursorRecord = 2;
    w->windowProc(w, WIN_MSG_CLICKED);
    EXPECT_EQ(*src.source()->currentRecord, 2);
    // A press outside the body is the window system's.
    Point(w, kColumns * TRACE_CellPixels(w), 5);
    EXPECT_EQ(w->windowProc(w, WIN_MSG_PRESS), 0);
}

TEST_F(TimingWindows, AVerticalDragOfTwentyPixelsSelectsAValueRange) {
    PortSource src({{1600, 0, 0, 0}, {1600 + 20 * kTpp, 0, 0, 7}});
    ChartRequest c;
    c.kind = CHART_DRAW;
    WindowRecord* w = Open(src, {DataLine()}, c);
    Paint(w);
    TimingView& v = *TRACE_TimingViewOf(w);
    Point(w, 50, 10);
    w->windowProc(w, WIN_MSG_PRESS);
    winsupport::Sent().clear();
    Point(w, 50, 29);
    w->windowProc(w, WIN_MSG_MOVE);
    EXPECT_FALSE(v.valueRange);
    EXPECT_FALSE(SentBytes({DL_DRAG_TEXT}));   // up and down a chart selects values, it drags nothing
    Point(w, 50, 30);
    w->windowProc(w, WIN_MSG_MOVE);
    EXPECT_TRUE(v.valueRange);
    EXPECT_FALSE(v.timeRange);
    // The Timing window has no value axis: the same drag selects nothing.
    WindowRecord* t = Open(src, {Port(0)});
    Paint(t);
    Point(t, 50, 10);
    t->windowProc(t, WIN_MSG_PRESS);
    Point(t, 50, 40);
    t->windowProc(t, WIN_MSG_MOVE);
    EXPECT_FALSE(TRACE_TimingViewOf(t)->valueRange);
}

TEST_F(TimingWindows, RemovingTheOnlyLineDeselectsAllWindows) {
    PortSource src({{0}, {1000000}});
    WindowRecord* w = Open(src, {Port(0), Port(1)});
    TimingView& v = *TRACE_TimingViewOf(w);
    constexpr int kRemove = 18;
    EXPECT_EQ(w->windowProc(w, kRemove), 0);   // no line selected
    // A press on the second line's name selects it; one below the lines selects nothing.
    w->cursorColumn = -10;
    w->cursorLine = 5;
    EXPECT_EQ(w->windowProc(w, WIN_MSG_HEADER_PRESS), 0);
    EXPECT_EQ(v.selectedLine, -1);
    w->cursorLine = 1;
    EXPECT_EQ(w->windowProc(w, WIN_MSG_HEADER_PRESS), 1);
    EXPECT_EQ(v.selectedLine, 1);
    EXPECT_EQ(w->windowProc(w, kRemove), 1);
    ASSERT_EQ(v.lines.size(), 1u);
    EXPECT_EQ(v.selectedLine, 0);   // the last line went: the one above is selected
    w->selected = 1;
    EXPECT_EQ(w->windowProc(w, kRemove), 1);
    EXPECT_TRUE(v.lines.empty());
    EXPECT_EQ(w->selected, 0);
}

TEST_F(TimingWindows, PagingOverAGapJumpsToCentreTheNextRecord) {
    const std::int64_t t0 = 1600, far = 1000000000;
    PortSource src({{t0, 0}, {t0 + 100, 1}, {far, 0}});
    WindowRecord* w = Open(src, {Port(0)});
    ASSERT_EQ(Paint(w), 2);
    TimingView& v = *TRACE_TimingViewOf(w);
    v.timePerPixel = kTpp;
    v.origin = t0;
    const std::int64_t width = kColumns * TRACE_CellPixels(w);
    // Records in view: a plain page.
    TRACE_ScrollTimingWindow(w, kColumns);
    EXPECT_EQ(v.origin, t0 + width * kTpp);
    // Nothing left in view: the next record comes to the middle.
    WIN_ResetMessageLine();
    TRACE_ScrollTimingWindow(w, kColumns);
    EXPECT_EQ(v.origin, far - width / 2 * kTpp);
    EXPECT_EQ(WIN_MessageLineText(), "jumping to next record");
    // Back: a page while the record is still in view, then a jump to the one before the gap.
    TRACE_ScrollTimingWindow(w, -kColumns);
    EXPECT_EQ(v.origin, far - width / 2 * kTpp - width * kTpp);
    TRACE_ScrollTimingWindow(w, -kColumns);
    EXPECT_EQ(v.origin, std::max<std::int64_t>(0, t0 + 100 - width / 2 * kTpp));
}

TEST_F(TimingWindows, SetRefAndSetZeroRunTheSourcesCommandAtTheCursor) {
    PortSource src({{0}, {100}, {200}});
    WindowRecord* w = TRACE_CreateTimingWindow(src.source(), 1, 3, {Port(0)}, 0, TS_RECORDS, 0);
    ASSERT_TRUE(w);
    TimingView& v = *TRACE_TimingViewOf(w);
    v.cursorRecord = 3;
    struct Case {
        std::uint32_t kind, origin;
        bool zero;
        const char* text;
    } cases[] = {
        {TRACE_KIND_ANALYZER, 1, false, "A.REF 3."},
        {TRACE_KIND_DORORUR, 1, false, "SNOOP.REF 3."},
        {TRACE_KIND_INTEGRATOR, 1, false, "I.REF 3."},
        {TRACE_KIND_ANALYZER, 0, false, "A.REF 3. /FILE"},   // the loaded file
        {TRACE_KIND_ANALYZER, 0, true, "ZERO 3."},
    };
    for (const Case& c : cases) {
        src.source()->kind = c.kind;
        src.source()->origin = c.origin;
        EXPECT_EQ(TRACE_TimingRefCommand(w, c.zero), c.text) << c.kind;
    }
    // In a time scale the cursor's time from the zero mark, in seconds.
    src.source()->kind = TRACE_KIND_ANALYZER;
    src.source()->origin = 1;
    v.scale = TS_TIME;
    v.cursorTime = 15 * 1280000000LL;   // 1.5 s
    EXPECT_EQ(TRACE_TimingRefCommand(w, false).substr(0, 9), "A.REF 1.5");
    // View, List and Timing of the source at the cursor record.
    src.source()->kind = TRACE_KIND_DORORUR;
    v.cursorRecord = 2;
    // List and Timing take the whole recording; a loaded file's commands say so.
    EXPECT_EQ(TRACE_TimingOpenCommand(w, 0), "DORORUR.V 2.");
    EXPECT_EQ(TRACE_TimingOpenCommand(w, 1), "DORORUR.L 2. ALL");
    src.source()->origin = 0;
    EXPECT_EQ(TRACE_TimingOpenCommand(w, 2), "DORORUR.T 2. ALL /FILE");
    src.source()->origin = 1;
    // The record popup, titled with the source's group, offers Zoom Window only while a time
    // range is selected.
    for (bool range : {false, true}) {
        v.timeRange = range;
        EXPECT_EQ(w->windowProc(w, WIN_MSG_CONTEXT), 0);
        ASSERT_TRUE(w->localMenu);
        EXPECT_EQ(CBF_Kind(&w->localMenu[0]), CMD_HEADER);
        EXPECT_STREQ(w->localMenu[0].help, "DORORUR");
        EXPECT_STREQ(w->localMenu[1].help, "Zoom Window");
        EXPECT_EQ((w->localMenu[1].flags & CMD_LOCKED) != 0, !range);
        EXPECT_STREQ(w->localMenu[3].help, "[:setref]Set Ref");
    }
}

TEST_F(TimingWindows, TheScrollProcedureGoesToEitherEndAndKeepsAValueAxisInItsRange) {
    const std::int64_t t0 = 1600;
    PortSource src({{t0, 0, 0, 1}, {t0 + 10000 * kTpp, 0, 0, 2}});
    WindowRecord* w = Open(src, {Port(0)});
    ASSERT_TRUE(w->scrollProc);
    Paint(w);
    TimingView& v = *TRACE_TimingViewOf(w);
    v.timePerPixel = kTpp;
    const std::int64_t width = kColumns * TRACE_CellPixels(w);
    WIN_SetPendingScroll(WIN_SCROLL_END, 0);
    w->scrollProc(w, 0);
    EXPECT_EQ(v.origin, t0 + 10000 * kTpp - (width - 1) * kTpp);
    WIN_SetPendingScroll(static_cast<int>(0xEFFFF000u), 0);
    w->scrollProc(w, 0);
    EXPECT_EQ(v.origin, t0);
    // An unsigned 8-bit value axis: the base stays between 0 and 256 less the span.
    ChartRequest c;
    c.kind = CHART_DRAW;
    WindowRecord* chart = Open(src, {DataLine()}, c);
    Paint(chart);
    TimingView& cv = *TRACE_TimingViewOf(chart);
    cv.valueBits = 8, cv.valueSigned = false, cv.valueLog = false, cv.valueBase = 0;
    cv.valueScale = 128.0 / TRACE_ChartRows(chart);   // the body shows half of the range
    const double span = 128;
    WIN_SetPendingScroll(0, -1000);
    chart->scrollProc(chart, 0);
    EXPECT_EQ(cv.valueBase, 256 - span);
    WIN_SetPendingScroll(0, 1000);
    chart->scrollProc(chart, 0);
    EXPECT_EQ(cv.valueBase, 0);
}


TEST_F(TimingWindows, AnInstrumentsLinesShowTheTriggerConditionSetOnThem) {
    PortSource src({{1600, 0}, {3200, 1}});
    src.source()->kind = TRACE_KIND_PORT;
    TimingLineHooks hooks{};
    hooks.triggerMarker = [](const TimingLine& l) { return l.index; };   // line n has condition n
    TRACE_SetTimingLineHooks(hooks, TRACE_KIND_PORT);
    std::vector<TimingLine> lines;
    for (int i = 0; i < 7; ++i) lines.push_back(Port(i));
    WindowRecord* w = Open(src, lines);
    Paint(w);
    const char* const pairs[] = {"00", "11", "\\_", "/^", "xX", "  ", "  "};   // 6 is none of them
    for (int i = 0; i < 7; ++i) EXPECT_EQ(Row(w, 4 + i).substr(0, 13), std::string(pairs[i]) + std::string(8, ' ') + "p." + std::to_string(i)) << i;
    // Lines of the Analyzer's recording have no instrument's conditions.
    src.source()->kind = TRACE_KIND_ANALYZER;
    WindowRecord* analyzer = Open(src, lines);
    Paint(analyzer);
    EXPECT_EQ(Row(analyzer, 5).substr(0, 2), "  ");
    TRACE_SetTimingLineHooks(TimingLineHooks{}, TRACE_KIND_PORT);
}

TEST_F(TimingWindows, TheCursorTimeGoesByDragAndDropAndToTrackingWindows) {
    std::vector<PortRecord> records;
    for (int i = 0; i < 400; ++i) records.push_back({1600 + i * 4 * kTpp, static_cast<std::uint8_t>(i & 1)});
    PortSource src(records);
    WindowRecord* a = Open(src, {Port(0)});
    WindowRecord* b = Open(src, {Port(0)});
    WIN_NextWindowPos().width = 17 + kColumns + 2;
    WIN_NextWindowPos().height = 12;
    WindowRecord* follower = TRACE_CreateTimingWindow(src.source(), 1, 400, {Port(0)}, 1, TS_TIME, kTpp);
    TRACE_TimingViewOf(follower)->bodyColumnsOverride = kColumns;
    for (WindowRecord* w : {a, b, follower}) Paint(w);
    TimingView& va = *TRACE_TimingViewOf(a);
    TimingView& vb = *TRACE_TimingViewOf(b);
    TimingView& vf = *TRACE_TimingViewOf(follower);
    TRACE_ScrollTimingWindow(a, 100, false);
    Paint(a);
    // A click in the first window: its cursor time is what the others follow.
    Point(a, 50, 5);
    ASSERT_EQ(a->windowProc(a, WIN_MSG_PRESS), 1);
    a->windowProc(a, WIN_MSG_CLICKED);
    a->windowProc(a, WIN_MSG_RELEASE);
    const std::int64_t t = va.cursorTime;
    ASSERT_EQ(t, va.origin + 50 * kTpp);
    for (WindowRecord* w : {b, follower}) w->checkProc(w);
    Paint(follower);
    Paint(b);
    EXPECT_EQ(vf.cursorTime, t);
    const std::int64_t middle = kColumns * TRACE_CellPixels(follower) / 2;
    EXPECT_LE(std::abs(TRACE_TimeToPixel(vf, t) - middle), TRACE_CellPixels(follower));
    EXPECT_NE(vb.cursorTime, t);   // no /Track: the second window stays
    // Pulled 3 pixels down the cursor time leaves the window, with the tracked address when one is.
    AddressValue tracked{0x1000, ACCESS_D};
    for (const auto& [address, text] : std::vector<std::pair<bool, std::string>>{{true, ":TA:"}, {false, ":T:"}}) {
        if (address) EMU_SetTrackDataAddress(tracked);
        else a->windowProc(a, WIN_MSG_CLICKED);   // the active Timing window: no address is tracked
        winsupport::Sent().clear();
        Point(a, 50, 5);
        a->windowProc(a, WIN_MSG_PRESS);
        Point(a, 50, 7);
        a->windowProc(a, WIN_MSG_MOVE);
        EXPECT_FALSE(SentBytes(DragText(text)));
        Point(a, 50, 8);
        a->windowProc(a, WIN_MSG_MOVE);
        EXPECT_TRUE(SentBytes(DragText(text))) << text;
        EXPECT_FALSE(va.timeRange);
        a->windowProc(a, WIN_MSG_RELEASE);
    }
    // Dropped on the second window, the time comes to its cursor, in the middle of its body.
    const std::string dropped = ":T:";
    std::vector<std::uint16_t> drop = {0x6218, static_cast<std::uint16_t>(b->slotId), 0, 0,
                                       static_cast<std::uint16_t>(dropped.size())};
    for (std::size_t i = 0; i < dropped.size(); i += 2)
        drop.push_back(static_cast<std::uint16_t>(dropped[i] | (i + 1 < dropped.size() ? dropped[i + 1] << 8 : 0)));
    WIN_PostEvent(drop.data(), static_cast<int>(drop.size()));
    WIN_DispatchGuiEvent(WIN_GetInputEvent());
    Paint(b);
    EXPECT_EQ(vb.cursorTime, t);
    EXPECT_EQ(b->selected, 1);
    EXPECT_LE(std::abs(TRACE_TimeToPixel(vb, t) - middle), TRACE_CellPixels(b));
}

TEST_F(TimingWindows, TheWheelZoomsFourStepsANotchAndTheTooltipShowsTheCursorsDistances) {
    PortSource src({{1600}, {1600 + 1000 * kTpp}});
    WindowRecord* w = Open(src, {Port(0)});
    Paint(w);
    TimingView& v = *TRACE_TimingViewOf(w);
    w->selected = 1;
    for (const auto& [value, steps] : std::vector<std::pair<int, int>>{{120, 4}, {-240, -8}}) {
        const int before = v.zoom;
        const std::uint16_t words[] = {0x6204, static_cast<std::uint16_t>(w->slotId), 52, static_cast<std::uint16_t>(value)};
        WIN_PostEvent(words, 4);
        WIN_DispatchGuiEvent(WIN_GetInputEvent());
        EXPECT_EQ(v.zoom, before + steps) << value;
    }
    winsupport::Sent().clear();
    WIN_UpdateGuiScreen();
    EXPECT_TRUE(SentBytes({'C', '-', 'Z', ':'}));
    // The distances: to the range's anchor while one is selected, else to the reference first.
    v.cursorTime = 1600 + 12800;   // 1 us after the first record
    v.anchorTime = 1600;
    *src.source()->zeroTime = 1600;
    v.timeRange = true;
    std::string text = TRACE_CursorTooltipText(w);
    EXPECT_EQ(text.substr(0, 5), "C-W: ");
    EXPECT_NE(text.find("1.000us"), std::string::npos) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);
    v.timeRange = false;
    EXPECT_EQ(Tags(TRACE_CursorTooltipText(w)), (std::vector<std::string>{"C-Z:", "C-T:", "scale:"}));
    *src.source()->refTime = 1600;
    EXPECT_EQ(Tags(TRACE_CursorTooltipText(w)), (std::vector<std::string>{"C-R:", "C-Z:", "C-T:", "scale:"}));
    v.scale = TS_RECORDS;
    EXPECT_EQ(TRACE_CursorTooltipText(w), "");
}

TEST_F(TimingWindows, ASelectedLineOfAnInstrumentHasItsOwnPopup) {
    PortSource src({{0}, {1000000}});
    WindowRecord* w = Open(src, {Port(0), Port(1), Port(2)});
    TimingView& v = *TRACE_TimingViewOf(w);
    auto select = [&](int line) {
        w->cursorColumn = -10;
        w->cursorLine = static_cast<std::int16_t>(line);
        w->windowProc(w, WIN_MSG_HEADER_PRESS);
    };
    struct Case {
        std::uint32_t kind, origin;
        bool own;
    } cases[] = {{TRACE_KIND_PORT, 1, true},      {TRACE_KIND_INTEGRATOR, 1, true}, {TRACE_KIND_PROBE, 1, true},
                 {TRACE_KIND_ANALYZER, 1, false}, {TRACE_KIND_PORT, 0, false}};   // a loaded file's lines
    for (const Case& c : cases) {
        src.source()->kind = c.kind, src.source()->origin = c.origin;
        select(1);
        EXPECT_EQ(w->windowProc(w, 112), c.own ? 1 : 0) << c.kind;
        w->windowProc(w, WIN_MSG_CONTEXT);
        ASSERT_TRUE(w->localMenu);
        EXPECT_STREQ(w->localMenu[c.own ? 0 : 1].help, c.own ? "[:namenew]Change Name" : "Zoom Window") << c.kind;
    }
    // Remove Channel takes the selected line out.
    src.source()->kind = TRACE_KIND_PORT, src.source()->origin = 1;
    select(1);
    w->windowProc(w, WIN_MSG_CONTEXT);
    ASSERT_STREQ(w->localMenu[1].help, "[:remove]Remove Channel");
    WIN_SetCurrentWindow(w);
    EXPECT_EQ(w->localMenu[1].handler(w->localMenu[1].value), 1);
    ASSERT_EQ(v.lines.size(), 2u);
    EXPECT_EQ(v.lines[1].index, 2);
    // Without a selected line the record popup, Set CTS in it.
    Point(w, 20, 5);
    w->windowProc(w, WIN_MSG_PRESS);
    w->windowProc(w, WIN_MSG_CONTEXT);
    EXPECT_STREQ(w->localMenu[1].help, "Zoom Window");
    EXPECT_TRUE(std::any_of(w->localMenu, w->localMenu + 8, [](const CommandEntry& e) {
        return e.help && std::string(e.help) == "[:cts]Set CTS";
    }));
}

TEST_F(TimingWindows, TheMouseOnTheNameColumnSelectsLinesAndSearchesChanges) {
    const std::int64_t t0 = 1600;
    PortSource src({{t0, 0}, {t0 + 10 * kTpp, 0}, {t0 + 20 * kTpp, 1}, {t0 + 30 * kTpp, 1}, {t0 + 40 * kTpp, 0}});
    src.source()->kind = TRACE_KIND_PORT;
    WindowRecord* w = Open(src, {Port(0), Port(1)});
    ASSERT_EQ(Paint(w), 2);
    TimingView& v = *TRACE_TimingViewOf(w);
    // The window's pixel position of a cell: column counted from the body, line from the first line.
    auto mouse = [&](int kind, int column, int line) {
        WIN_HandleMouseEvent(w->slotId, kind, (w->geometry.fixedColumns + column) * w->cellWidth + 1,
                             (w->geometry.headerLines + line) * w->cellHeight + 1);
    };
    // A press on a name selects its line; the right button then offers the line's popup.
    mouse(2, -8, 1);
    mouse(3, -8, 1);
    EXPECT_EQ(v.selectedLine, 1);
    mouse(1, -8, 1);
    ASSERT_TRUE(w->localMenu);
    EXPECT_STREQ(w->localMenu[0].help, "[:namenew]Change Name");
    // The right button alone on another name selects that line for its popup.
    w->localMenu = nullptr;
    mouse(1, -8, 0);
    EXPECT_EQ(v.selectedLine, 0);
    ASSERT_TRUE(w->localMenu);
    EXPECT_STREQ(w->localMenu[0].help, "[:namenew]Change Name");
    // The cell beside the body searches forward from the cursor, the one left of it backward.
    v.cursorRecord = 1;
    v.cursorX = 0;
    mouse(2, -1, 0);
    mouse(3, -1, 0);
    EXPECT_EQ(v.selectedLine, -1);
    EXPECT_EQ(*src.source()->currentRecord, 3);
    v.cursorRecord = 5;
    v.cursorX = 40;
    mouse(2, -2, 0);
    EXPECT_EQ(*src.source()->currentRecord, 3);
    // A press in the body takes the cursor there and gives the record popup.
    mouse(2, 3, 0);
    mouse(3, 3, 0);
    EXPECT_EQ(v.cursorX, 3 * TRACE_CellPixels(w) + 1);
    mouse(1, 3, 0);
    EXPECT_STREQ(w->localMenu[1].help, "Zoom Window");
}

// The menu bar as the front end runs it: the plain Timing window's time zoom, a value chart's
// value zoom besides.
TEST_F(TimingWindows, TheMenuBarZoomsTheTimeAndOnAChartTheValues) {
    PortSource src({{1600, 0}, {1600 + 50 * kTpp, 1}});
    WindowRecord* timing = Open(src, {Port(0)});
    ChartRequest draw;
    draw.kind = CHART_DRAW;
    WindowRecord* chart = Open(src, {AddressLine()}, draw);
    ASSERT_TRUE(timing && chart);
    auto helps = [](const CommandEntry* e) {
        std::vector<std::string> out;
        for (; e && e->flags; ++e) out.push_back(e->help);
        return out;
    };
    std::vector<std::string> bar = {"[:aconfig]Setup...", "[:jumpto]Goto...", "[:find]Find...",
                                    "[:zoomin]In",        "[:zoomout]Out",    "[:zoomfull]Full"};
    EXPECT_EQ(helps(timing->buttonMenu), bar);
    bar.insert(bar.end(), {"[:zoominx]In", "[:zoomoutx]Out", "[:zoomfullx]Full"});
    EXPECT_EQ(helps(chart->buttonMenu), bar);
    // A click on a button of the bar runs its entry in that window.
    auto click = [](WindowRecord* w, int button) {
        const std::uint16_t event[] = {0x620A, static_cast<std::uint16_t>(w->slotId), static_cast<std::uint16_t>(button)};
        WIN_PostEvent(event, 3);
        return WIN_DispatchGuiEvent(WIN_GetInputEvent());
    };
    Paint(timing);
    Paint(chart);
    TimingView& t = *TRACE_TimingViewOf(timing);
    TimingView& c = *TRACE_TimingViewOf(chart);
    const int zoom = t.zoom, exponent = c.valueExponent;
    EXPECT_EQ(click(timing, 3), 1);
    EXPECT_EQ(t.zoom, zoom - 16);
    EXPECT_EQ(click(chart, 7), 1);
    EXPECT_EQ(c.valueExponent, exponent + 1);
    EXPECT_EQ(t.zoom, zoom - 16);
}

// The popup the front end shows on the body: the record popup under the source's group word,
// then the menu bar's entries.
TEST_F(TimingWindows, TheRecordPopupIsTitledWithTheSourcesGroup) {
    PortSource src({{1600, 0}, {1600 + 50 * kTpp, 1}});
    src.source()->kind = TRACE_KIND_LOGGER;
    WindowRecord* w = Open(src, {Port(0)});
    ASSERT_TRUE(w);
    winsupport::Sent().clear();
    WIN_HandleMouseEvent(w->slotId, 1, (w->geometry.fixedColumns + 3) * w->cellWidth + 1,
                         (w->geometry.headerLines + 0) * w->cellHeight + 1);
    for (const winsupport::Bytes& l : winsupport::Sent()) GUI_ModelApplyList(l.data(), l.size());
    const std::vector<GuiMenuNode>& popup = GUI_MenuModel().popup;
    ASSERT_FALSE(popup.empty());
    EXPECT_EQ(popup[0].kind, static_cast<int>(MENU_POPUP_TITLE));
    // Labels in order, "~" grayed (Zoom Window without a time range), "-" separators.
    std::vector<std::string> shown;
    for (const GuiMenuNode& n : popup)
        shown.push_back((n.kind & 0x7F) == MENU_KIND_SEPARATOR ? "-" : ((n.kind & 0x80) ? "~" : "") + n.label);
    EXPECT_EQ(shown, (std::vector<std::string>{"~Logger", "~Zoom Window", "-", "[:setref]Set Ref", "[:setzero]Set Zero", "-",
                                               "[:cts]Set CTS", "[:aview]View", "[:alist]List", "[:atiming]Timing", "-",
                                               "[:aconfig]Setup...", "[:jumpto]Goto...", "[:find]Find...", "[:zoomin]In",
                                               "[:zoomout]Out", "[:zoomfull]Full"}));
}

TEST_F(TimingWindows, TheStatusTextShowsTheCursorRecordOrTheRangeAndTheScale) {
    PortSource src({{1600, 0}, {1600 + 50 * kTpp, 1}, {1600 + 100 * kTpp, 0}});
    WindowRecord* w = Open(src, {Port(0)});
    ASSERT_EQ(Paint(w), 2);
    TimingView& v = *TRACE_TimingViewOf(w);
    TRACE_SetCursorPixel(v, 60);
    ASSERT_EQ(v.cursorRecord, 2);
    const std::string record = TRACE_ListStatusText(2, src.source(), w->geometry.width - w->geometry.fixedColumns);
    const std::string scale = "  |  scale:" + TRACE_TimingTimeText(v.rulerStep);
    EXPECT_EQ(TRACE_TimingStatusText(w), record + scale);
    // A time range shows its width instead of the record.
    v.timeRange = true;
    v.anchorTime = v.cursorTime - 20 * kTpp;
    EXPECT_EQ(TRACE_TimingStatusText(w), "C-W: " + TRACE_TimingTimeText(20 * kTpp) + scale);
    // In record scale the record alone; nothing while the source records.
    v.timeRange = false;
    v.scale = TS_RECORDS;
    EXPECT_EQ(TRACE_TimingStatusText(w), record);
    src.stateBits = 0x200;
    EXPECT_EQ(TRACE_TimingStatusText(w), "");
}

TEST_F(TimingWindows, LeavingTheWindowEndsAFollowOnceAndTheRangeSelections) {
    PortSource src({{1600, 0}, {1600 + 50 * kTpp, 1}});
    WindowRecord* w = Open(src, {Port(0)});
    ASSERT_TRUE(w && w->leaveEdit);
    TimingView& v = *TRACE_TimingViewOf(w);
    struct Case {
        int tracking;
        bool range;
        int trackingAfter;
        std::uint32_t flags;
    } cases[] = {{2, false, 0, WIN_CH_REDRAW}, {1, true, 1, WIN_CH_CURSOR}, {0, false, 0, 0}};
    for (const Case& c : cases) {
        v.tracking = c.tracking;
        v.timeRange = v.valueRange = c.range;
        w->changeFlags = 0;
        EXPECT_EQ(w->leaveEdit(w), 1);
        EXPECT_EQ(v.tracking, c.trackingAfter) << c.tracking;
        EXPECT_FALSE(v.timeRange || v.valueRange);
        EXPECT_EQ(w->changeFlags & (WIN_CH_REDRAW | WIN_CH_CURSOR), c.flags) << c.tracking;
    }
}
