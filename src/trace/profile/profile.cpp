// The PROfile chart window: sampling at its period, the plot values, the curves with their
// autoscaling, the rulers, the status text and the local menu.
#include "trace/profile/profile.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "core/timing.h"
#include "debug/access.h"
#include "link/emu_state.h"
#include "trace/perf/perf.h"
#include "trace/trigger_ram.h"
#include "win/guievent.h"
#include "win/output.h"
#include "win/plot.h"
#include "win/refresh.h"
#include "win/window.h"
#include "win/window_alloc.h"
#include "win/winmgr.h"

namespace {

// A chart that fell behind its schedule catches up one sample per check, and this keeps those
// samples more than 10 ms apart.
constexpr std::uint32_t kMinimumSpacingUs = 10000;
constexpr std::int64_t kUnitsPerMicrosecond = 12800;   // PERF's and the analyzer's time units
// 50 events in 100000 us give 50 * 256000000 / 100000 = 128000, which is 500 events/s in 1/256.
constexpr std::int64_t kRateScale = 256000000;          // events/s in 1/256 from microseconds
// 25000 us spent in a range out of 100000 us give 25000 * 25600 / 100000 = 6400, which is 25
// percent in 1/256.
constexpr std::int64_t kPercentScale = 100 * 256;
constexpr int kPlaneBytes = 16;
// Flipped after each drawing, so the body's cells differ from those of the drawing before even
// when nothing else in them changed.
constexpr std::uint32_t kCellWordToggle = 0x80;
constexpr std::int64_t kInexactFactor = 500;
// The pixel column inside the cell is added to the mark; the two groups lie 32 codes apart, so
// they stay distinct for cells up to 32 pixels wide.
constexpr ScreenCell kLabelledMark = 0xCA40, kMinorMark = 0xCA60;

// PROF_NewChart adds an entry and Destroyed removes it. Map nodes do not move, so a pointer to a
// chart holds until its own entry goes.
std::map<const WindowRecord*, ProfileChart> g_charts;

int BodyColumns(const WindowRecord* w) {
    // The inner max keeps the upper bound at 0 or more, because std::clamp needs its bounds in
    // order; a window narrower than its fixed columns gets 0.
    return std::clamp(w->geometry.width - w->geometry.fixedColumns, 0, std::max(0, w->bufferColumns - w->maxFixedColumns));
}
int BodyRows(const WindowRecord* w) {
    return std::clamp(w->geometry.height - w->geometry.headerLines, 0, std::max(0, w->bufferLines - w->maxHeaderLines));
}

// The counter value of an analyzer channel: the trigger program's counter of that name, 0 for
// the default counter and for a name the program no longer has.
std::int64_t AnalyzerCounter(const ProfileChart& p, int c) {
    // The low four bits hold the counter's number, 0x102 meaning counter 2; numbers above 3 are
    // not looked up.
    if ((p.counters[static_cast<std::size_t>(c)] & 0xF) > 3 || !ANA_ProgramInfoReaders().findCounter) return 0;
    std::uint64_t v = 0;
    return ANA_ProgramInfoReaders().findCounter(p.names[static_cast<std::size_t>(c)].c_str(), &v) >= 0 ? static_cast<std::int64_t>(v) : 0;
}

// Bytes and words are widened without sign, so 0xFF reads as 255, while a long keeps its bits, so
// 0xFFFFFFFF reads as -1. Any other width counts as a successful read of 0. False means that the
// value must not be used.
bool ReadTarget(const ProfileChart& p, int c, std::int32_t* value) {
    const AddressValue a = p.addresses[static_cast<std::size_t>(c)];
    int status = 0;
    switch (p.width) {
        case 1: {
            std::uint8_t v = 0;
            status = EMU_ReadByte(a, &v);
            *value = v;
            break;
        }
        case 2: {
            std::uint16_t v = 0;
            status = EMU_ReadWord(a, &v);
            *value = v;
            break;
        }
        case 4: {
            std::uint32_t v = 0;
            status = EMU_ReadLong(a, &v);
            *value = static_cast<std::int32_t>(v);
            break;
        }
        default: *value = 0; return true;
    }
    return status == 1;
}

// A counter sample of every channel with the source's time stamp.
void StoreCounters(ProfileChart& p, const std::int64_t* v, std::int64_t stamp) {
    // Writes at the ring position without advancing it; PROF_TakeSample does that once the sample
    // is complete.
    const auto k = static_cast<std::size_t>(p.ring);
    for (int c = 0; c < p.channels; ++c) {
        // Only the low 32 bits are kept, which is enough because PROF_ComputePlot uses differences
        // modulo 2^32.
        p.values[static_cast<std::size_t>(c)][k] = static_cast<std::int32_t>(static_cast<std::uint32_t>(v[c]));
        p.times[static_cast<std::size_t>(c)][k] = static_cast<std::int32_t>(stamp - p.lastStamp);
    }
    // Set after the loop, since all channels measure their time from the same previous stamp.
    p.lastStamp = stamp;
}

// Whether the chart's channels still stand for what they were made for.
bool SourceFits(const ProfileChart& p) {
    switch (p.source) {
        case PROF_COUNTER: return p.counter.active && p.counter.active(p.counter.counter);
        case PROF_PERF: {
            const PerfTable* t = PERF_Table();
            if (!t) return false;
            // Range 0 is "(other)", so an address that no longer has a range of its own makes the
            // chart stale.
            for (int c = 0; c < p.channels; ++c)
                if (PERF_FindRange(*t, p.addresses[static_cast<std::size_t>(c)].offset) <= 0) return false;
            return true;
        }
        case PROF_ANALYZER: {
            for (int c = 0; c < p.channels; ++c) {
                const std::string& n = p.names[static_cast<std::size_t>(c)];
                // A channel without a name reads as 0 and has nothing to lose.
                if (n.empty()) continue;
                std::uint64_t v = 0;
                const auto find = ANA_ProgramInfoReaders().findCounter;
                // The name must still lead to the same number: counter 2 was stored as 0x102. A
                // program that keeps the name but moves it to another counter does not fit either,
                // as old and new samples would not belong together.
                if (!find || (find(n.c_str(), &v) | 0x100) != p.counters[static_cast<std::size_t>(c)]) return false;
            }
            return true;
        }
        default: return true;
    }
}

// Covers all PROF_CHANNELS, not just those in use. The ring position and last stamp stay: with
// zero times before it, the next counter sample gives no point anyway.
void ClearSamples(ProfileChart& p) {
    for (int c = 0; c < PROF_CHANNELS; ++c) {
        std::fill(p.values[static_cast<std::size_t>(c)].begin(), p.values[static_cast<std::size_t>(c)].end(), 0);
        std::fill(p.times[static_cast<std::size_t>(c)].begin(), p.times[static_cast<std::size_t>(c)].end(), 0);
        std::fill(p.plot[static_cast<std::size_t>(c)].begin(), p.plot[static_cast<std::size_t>(c)].end(), PROF_NO_VALUE);
    }
    // No ring position is -1, so the next drawing has to compute the plot again.
    p.lastPlotted = -1;
}

// The row of a plotted value; the top of the chart shows the highest value.
std::int64_t RowOf(const ProfileChart& p, std::int64_t v, int height) {
    // Values are in 1/256 units, so exponent 0 means one unit per row and each step up doubles
    // that. With height 100, position 0 and exponent 0, value 10 (2560) gives (25344 - 2560) >> 8
    // = row 89. A value above the top gives a negative row, which DrawCurve relies on.
    const int shift = p.valueExponent + 8;
    const std::int64_t top = (p.vPosition << 8) + (static_cast<std::int64_t>(height - 1) << shift);
    return (top - v) >> shift;
}

// One channel's curve into its plane: 2 when a point lay above the top, 1 when one lay in the
// upper two thirds.
int DrawCurve(WindowRecord* w, const ProfileChart& p, int c, int width, int height) {
    const std::vector<std::int64_t>& plot = p.plot[static_cast<std::size_t>(c)];
    const int shift = p.timeExponent + 8;
    int result = 0;
    bool previous = false;
    std::int64_t previousRow = 0;
    for (int k = 0; k < PROF_RING; ++k) {
        const std::int64_t v = plot[static_cast<std::size_t>(k)];
        if (v == PROF_NO_VALUE) {
            previous = false;
            continue;
        }
        // hPosition is the sample position at the right edge, in 1/256 samples. With hPosition at
        // PROF_RING * 256 and exponent 0, the newest sample lands in the last column; at exponent
        // -1 it starts two columns from the edge and fills both.
        const std::int64_t x = ((std::int64_t{k} * 256 - p.hPosition) >> shift) + width;
        const std::int64_t next = ((std::int64_t{k + 1} * 256 - p.hPosition) >> shift) + width;
        const std::int64_t raw = RowOf(p, v, height);
        // Judged before the column is checked, so samples scrolled out of sight count for the
        // autoscaling too.
        if (raw < 0) result |= 2;
        else if (raw < height * 2 / 3) result |= 1;
        // Points off the scale are drawn along the edge rather than dropped.
        const std::int64_t row = std::clamp<std::int64_t>(raw, 0, height - 1);
        if (x >= 0 && x < width) {
            // The line joins this row to the previous sample's. After a gap it is a single point,
            // so missing samples are not bridged.
            const std::int64_t from = previous ? previousRow : row;
            WIN_PlotVLine(w, static_cast<int>(x), static_cast<int>(std::min(from, row)), static_cast<int>(std::max(from, row)), c * kPlaneBytes);
        }
        // When magnified, a sample covers several columns and is drawn as a step. It may begin
        // left of the chart and still reach into it, hence the clipping here apart from the test
        // above.
        if (next - x > 1) {
            const std::int64_t first = std::max<std::int64_t>(x, 0), last = std::min<std::int64_t>(next - 1, width - 1);
            if (first <= last) WIN_PlotHLine(w, static_cast<int>(row), static_cast<int>(first), static_cast<int>(last), c * kPlaneBytes);
        }
        previous = true;
        // Kept for samples left of the chart as well, so the first visible column connects to its
        // neighbour.
        previousRow = row;
    }
    return result;
}

// A sample position relative to the newest, in tenths of a second: "-1.5s".
std::string Seconds(std::int64_t tenths) {
    char text[32];
    // The sign is printed apart because -5 / 10 is 0 and would lose it: -5 gives "-0.5s".
    std::snprintf(text, sizeof text, "%s%lld.%llds", tenths < 0 ? "-" : "", static_cast<long long>(std::llabs(tenths) / 10),
                  static_cast<long long>(std::llabs(tenths) % 10));
    return text;
}

void DrawTimeRuler(WindowRecord* w, const ProfileChart& p, int columns) {
    const int cw = std::max(1, WIN_PixelsPerByte(w));
    // Each step divides the next one, so a walk in mark steps meets every label position.
    static const std::int64_t kSteps[] = {1, 5, 10, 50, 100, 500, 1000, 5000};
    const int shift = p.timeExponent + 8;
    // At exponent 0 with cells 8 pixels wide, 10 samples are 1 cell apart, 50 are 6 and 100 are
    // 12: marks come every 50 samples and labels every 100.
    auto cellsApart = [&](std::int64_t samples) { return ((samples * 256) >> shift) / cw; };
    std::size_t m = 0;
    while (m + 1 < std::size(kSteps) && cellsApart(kSteps[m]) < 2) ++m;
    std::size_t label = m;
    while (label + 1 < std::size(kSteps) && cellsApart(kSteps[label]) < 8) ++label;
    WIN_SelectOutputArea(1);
    WIN_SetAttribute(0);
    WIN_FillRect(columns - 1, 1, 0, 0, WIN_BlankCell());
    const int width = columns * cw;
    for (std::int64_t k = PROF_RING; k >= 0; k -= kSteps[m]) {
        // The same mapping as in DrawCurve; the two must change together or the marks no longer
        // stand at their samples.
        const std::int64_t x = ((k * 256 - p.hPosition) >> shift) + width;
        // The walk goes from the newest sample to older ones, so x only falls: past the left edge
        // nothing more can show, while positions right of the chart are merely skipped.
        if (x < 0) break;
        if (x >= width) continue;
        const std::int64_t cell = x / cw;
        const bool labelled = (PROF_RING - k) % kSteps[label] == 0;
        WIN_SetPosition(static_cast<int>(cell), 1);
        WIN_PutCell((labelled ? kLabelledMark : kMinorMark) + static_cast<ScreenCell>(x % cw));
        if (!labelled) continue;
        const std::string text = Seconds((k - PROF_RING) * p.multiplier);
        // Centred on its mark, and left out when it would not fit whole: in 80 columns, "-1.5s" at
        // cell 78 would run from 76 to 81.
        const std::int64_t at = cell - static_cast<std::int64_t>(text.size()) / 2;
        if (at < 0 || at + static_cast<std::int64_t>(text.size()) > columns) continue;
        WIN_SetPosition(static_cast<int>(at), 0);
        WIN_PutString(text.c_str());
    }
}

// The value column: the unit once, on the title line above it, and the labels beside the rows.
void DrawValueRuler(WindowRecord* w, const ProfileChart& p, int rows, const char* unit) {
    const int rpc = std::max(1, WIN_RowsPerCell(w));
    WIN_SelectOutputArea(0);
    WIN_SetAttribute(0);
    WIN_ClearArea();
    WIN_SetPosition(0, 0);
    WIN_PutString(unit);
    WIN_SelectOutputArea(2);
    WIN_ClearArea();
    // Labels every v units, v the first of 1, 2, 5, 10, ... whose labels are two cell rows apart.
    const int shift = p.valueExponent + 8;
    auto rowsApart = [&](std::int64_t units) { return ((units << 8) >> shift) / rpc; };
    std::int64_t v = 1;
    // The remainder of i picks the factor: 1, 2, 5, 10, 20, 50. At exponent 0 with 16 rows per
    // cell, 20 units are 1 cell row apart and 50 are 3, so v becomes 50. The limit ends the search
    // at very coarse scales.
    for (int i = 0; v < 100000000 && rowsApart(v) < 2; ++i) v = i % 3 == 1 ? v / 2 * 5 : v * 2;
    const int height = rows * rpc;
    const std::int64_t top = p.vPosition + ((static_cast<std::int64_t>(height - 1) << shift) >> 8);
    // Starts at the first multiple of v from the bottom value: position 120 with v 50 gives 169 /
    // 50 * 50 = 150.
    for (std::int64_t u = (p.vPosition + v - 1) / v * v; u <= top; u += v) {
        const std::int64_t row = RowOf(p, u << 8, height) / rpc;
        if (row < 0 || row >= rows) continue;
        char text[24];
        std::snprintf(text, sizeof text, "%9lld%s", static_cast<long long>(u), p.ratio ? "%" : ".");
        WIN_SetPosition(0, static_cast<int>(row));
        WIN_PutString(text);
    }
}

// Each text is ten characters wide, like the labels below it with nine digits and a closing sign.
const char* Unit(const ProfileChart& p) {
    if (p.source == PROF_DATA) return "     value";
    if (p.source == PROF_INPUT) return "        mV";
    return p.ratio ? "     ratio" : "events/sec";
}

int Draw(WindowRecord* w) {
    ProfileChart* pp = PROF_ChartOf(w);
    if (!pp) return 0;
    ProfileChart& p = *pp;
    WIN_SelectOutputArea(3);
    // Samples of a source that changed cannot be continued, so they are dropped before anything is
    // plotted, and the redraw flag asks for another attempt.
    if (!SourceFits(p)) {
        ClearSamples(p);
        w->changeFlags |= WIN_CH_REDRAW;
        return -1;
    }
    // Carries out what the previous drawing decided, one doubling or halving per drawing. It comes
    // before any mapping, so that curves, ruler and status use the same exponent.
    if (p.autoscale == PROF_AUTO_GROW) p.valueExponent = std::min(p.valueExponent + 1, PROF_VALUE_MAX);
    if (p.autoscale == PROF_AUTO_SHRINK) p.valueExponent = std::max(p.valueExponent - 1, PROF_VALUE_MIN);
    if (p.autoscale != PROF_AUTO_OFF) p.autoscale = PROF_AUTO_ON;
    if (p.lastPlotted != p.ring) PROF_ComputePlot(p);
    const int columns = BodyColumns(w), rows = BodyRows(w);
    const int width = columns * WIN_PixelsPerByte(w), height = rows * WIN_RowsPerCell(w);
    // Kept for WindowProc, which checks clicks against this size, and for PROF_StatusText, which
    // maps the cursor back.
    p.plotWidth = width;
    p.plotHeight = height;
    std::fill(w->graphicBuffer.begin(), w->graphicBuffer.end(), 0);
    WIN_ClearMarkers(w);
    if (p.cursorX >= 0) {
        WIN_PlotMarkerColumn(w, p.cursorX, rows, 0, true);
        WIN_PlotMarkerRow(w, p.cursorY, columns, true);
    }
    int seen = 0;
    if (width > 0 && height > 0)
        for (int c = 0; c < p.channels; ++c) seen |= DrawCurve(w, p, c, width, height);
    if (p.autoscale == PROF_AUTO_ON) {
        // Shrinking waits until no point reaches the upper two thirds. Of 90 rows a peak then
        // fills at most 30, and at most about 60 after the doubling, so the next drawing need not
        // grow again. A chart without points shrinks step by step to the minimum.
        if (seen & 2) p.autoscale = PROF_AUTO_GROW;
        else if (!(seen & 1) && p.valueExponent > PROF_VALUE_MIN) p.autoscale = PROF_AUTO_SHRINK;
    }
    if (columns > 0 && rows > 0) WIN_FillRect(columns - 1, rows - 1, 0, 0, p.cellWord);
    p.cellWord ^= kCellWordToggle;
    // A window too small for a chart keeps its frame as it is.
    if (columns > 0 && rows > 0) {
        DrawTimeRuler(w, p, columns);
        DrawValueRuler(w, p, rows, Unit(p));
    }
    // In 1/256 samples like hPosition: 400 pixels at exponent 0 show 102400, which is 400 samples.
    const std::int64_t visible = (static_cast<std::int64_t>(width) << (p.timeExponent + 8));
    WIN_SetHScrollRange(PROF_RING * 256, static_cast<std::int32_t>(std::max<std::int64_t>(0, p.hPosition - visible)),
                        static_cast<std::int32_t>(std::min<std::int64_t>(visible, PROF_RING * 256)));
    if (p.ratio) WIN_SetVScrollRange(100, static_cast<std::int32_t>(std::clamp<std::int64_t>(p.vPosition, 0, 100)), 1);
    return 1;
}

// A click sets the cursor: its column and row are marked and the status names their time and value.
int WindowProc(WindowRecord* w, int message) {
    ProfileChart* p = PROF_ChartOf(w);
    if (!p || message != WIN_MSG_PRESS) return 0;
    const int x = WIN_CursorPixelX(w), y = WIN_CursorPixelY(w);
    // A press outside the plot, on a ruler for example, is taken as handled but leaves the cursor
    // where it was.
    if (x < 0 || x >= p->plotWidth || y < 0 || y >= p->plotHeight) return 1;
    // The cursor is a pixel, not a sample: as the curve moves on or the scale changes, the status
    // names whatever then lies under it.
    p->cursorX = x;
    p->cursorY = y;
    w->changeFlags |= WIN_CH_REDRAW;
    return 1;
}

void Footer(WindowRecord* w) {
    if (const ProfileChart* p = PROF_ChartOf(w)) WIN_PutString(PROF_StatusText(*p).c_str());
}

void Destroyed(WindowRecord* w) { g_charts.erase(w); }

}  // namespace

// Null for a window without a chart; the window procedures here test for it and then do nothing.
ProfileChart* PROF_ChartOf(const WindowRecord* w) {
    auto it = g_charts.find(w);
    return it == g_charts.end() ? nullptr : &it->second;
}

void PROF_TakeSample(ProfileChart& p) {
    // The ring stands still during a hold. For counter sources the first point afterwards is the
    // average over the whole pause, since value and stamp both run from the last sample stored.
    if (p.hold) return;
    const auto k = static_cast<std::size_t>(p.ring);
    std::int64_t v[PROF_CHANNELS] = {};
    switch (p.source) {
        case PROF_COUNTER: {
            // A sample without a reading stays empty: a gap, and the next reading's time
            // difference runs from the last reading.
            std::uint32_t stamp = 0;
            v[0] = p.counter.read ? p.counter.read(p.counter.counter, &stamp) : 0;
            if (stamp == 0) {
                p.values[0][k] = 0;
                p.times[0][k] = 0;
            } else {
                StoreCounters(p, v, stamp);
            }
            break;
        }
        case PROF_ANALYZER:
            for (int c = 0; c < p.channels; ++c) v[c] = AnalyzerCounter(p, c);
            StoreCounters(p, v, static_cast<std::int64_t>(HOST_GetMicroseconds()));
            break;
        case PROF_PERF: {
            std::uint32_t at[PROF_CHANNELS] = {};
            for (int c = 0; c < p.channels; ++c) at[c] = p.addresses[static_cast<std::size_t>(c)].offset;
            std::int64_t total = 0;
            // A failed read stores nothing and does not advance the ring, so it leaves no gap in
            // the chart.
            if (PERF_ReadRangeValues(at, p.channels, v, &total) < 0) return;
            for (int c = 0; c < p.channels; ++c) v[c] /= kUnitsPerMicrosecond;
            // The total serves as the clock: a ratio is the growth of a range's time divided by
            // the growth of the total between two samples.
            StoreCounters(p, v, total / kUnitsPerMicrosecond);
            break;
        }
        case PROF_INPUT:
            for (int c = 0; c < p.channels; ++c) {
                p.values[static_cast<std::size_t>(c)][k] = p.inputs.millivolts(p.counters[static_cast<std::size_t>(c)]);
                // Not a duration here: 1 marks the sample as present and 0 as missing, for target
                // data as well.
                p.times[static_cast<std::size_t>(c)][k] = 1;
            }
            break;
        default:
            for (int c = 0; c < p.channels; ++c) {
                std::int32_t value = 0;
                const bool read = ReadTarget(p, c, &value);
                if (!read) EMU_ShowError();
                p.values[static_cast<std::size_t>(c)][k] = read ? value : 0;
                p.times[static_cast<std::size_t>(c)][k] = read ? 1 : 0;
            }
            break;
    }
    // Now names the oldest sample, which is the next to be overwritten.
    p.ring = (p.ring + 1) % PROF_RING;
}

void PROF_ComputePlot(ProfileChart& p) {
    for (int c = 0; c < p.channels; ++c) {
        const auto& values = p.values[static_cast<std::size_t>(c)];
        const auto& times = p.times[static_cast<std::size_t>(c)];
        auto& plot = p.plot[static_cast<std::size_t>(c)];
        for (int i = 0; i < PROF_RING; ++i) {
            // Unrolls the ring into time order: plot entry 0 is the oldest sample and the last
            // entry the newest.
            const auto k = static_cast<std::size_t>((p.ring + i) % PROF_RING);
            const auto before = static_cast<std::size_t>((p.ring + i + PROF_RING - 1) % PROF_RING);
            std::int64_t out = PROF_NO_VALUE;
            if (p.source == PROF_DATA || p.source == PROF_INPUT) {
                if (times[k]) out = std::int64_t{values[k]} * 256;
            } else {
                // Subtracting without sign carries the count over a wrap: from 0xFFFFFFF0 to 0x10
                // is 32. A counter that was set back gives a negative difference and no point.
                const std::int64_t dv = static_cast<std::int32_t>(static_cast<std::uint32_t>(values[k]) - static_cast<std::uint32_t>(values[before]));
                // The oldest sample has no predecessor, as the slot before it holds the newest.
                // One missing reading empties two points, its own and the next, because both ends
                // of a difference are needed.
                if (i > 0 && times[k] != 0 && times[before] != 0 && dv >= 0)
                    out = p.ratio ? dv * kPercentScale / times[k] : dv * kRateScale / times[k];
            }
            plot[static_cast<std::size_t>(i)] = out;
        }
    }
    p.lastPlotted = p.ring;
}

int PROF_ChartCheck(WindowRecord* w) {
    ProfileChart* p = PROF_ChartOf(w);
    if (!p) return 0;
    if (p->source == PROF_PERF) PERF_Update();
    const auto now = static_cast<std::uint32_t>(HOST_GetMicroseconds());
    // The microsecond clock is cut to 32 bits and wraps after about 71 minutes; the signed
    // difference still orders the times correctly across the wrap.
    if (static_cast<std::int32_t>(now - p->nextSample) > 0 && now - p->lastSample > kMinimumSpacingUs) {
        // Advanced by the period and not set from the current time, so late checks do not stretch
        // the schedule: 250 ms late at a period of 100 ms, three samples follow in quick
        // succession.
        p->nextSample += p->period;
        PROF_TakeSample(*p);
        p->lastSample = now;
    }
    w->changeFlags |= WIN_CH_REDRAW;
    return 0;
}

const char* PROF_ValueScaleLabel(int e) {
    static const char* const kLabels[] = {"*64 ", "*32 ", "*16 ", "*8  ", "*4  ", "*2  ", "*1  ", "/2  ", "/4  ", "/8  ",
                                          "/16 ", "/32 ", "/64 ", "/128", "/256", "/1K ", "/2K ", "/4K ", "/8K ", "/16K",
                                          "/32K", "/64K", "/128", "/256", "/512", "/1M "};
    // The table needs an entry for each exponent from PROF_VALUE_MIN to PROF_VALUE_MAX.
    return kLabels[std::clamp(e, PROF_VALUE_MIN, PROF_VALUE_MAX) - PROF_VALUE_MIN];
}
// Shares the value labels two entries along: time exponent 2 reads like value exponent 0.
const char* PROF_TimeScaleLabel(int e) { return PROF_ValueScaleLabel(e - 2); }

std::string PROF_StatusText(const ProfileChart& p) {
    std::string text;
    if (p.cursorX >= 0) {
        // The cursor's sample from the newest one, and the value of its row (the drawing's
        // mapping backwards).
        const int shift = p.timeExponent + 8;
        // With width 400, cursor column 349, exponent 0 and the newest sample at the right edge
        // this gives -51, shown as "-5.1s" at a multiplier of 1.
        const std::int64_t sample =
            ((static_cast<std::int64_t>(p.cursorX - p.plotWidth) << shift) + p.hPosition) / 256 - PROF_RING;
        text += "x: " + Seconds(sample * p.multiplier);
        // Undoes RowOf: row 89 of 100 at exponent 0 and position 0 is 10 rows above the bottom, so
        // the value is 10.
        const std::int64_t value =
            p.vPosition + ((static_cast<std::int64_t>(p.plotHeight - 1 - p.cursorY) << (p.valueExponent + 8)) >> 8);
        text += " y: " + std::to_string(value) + ".";
        if (std::llabs(p.vPosition) > kInexactFactor * p.multiplier) text += " inexact";
        text += "  ";
    }
    text += std::string("mag-x: ") + PROF_TimeScaleLabel(p.timeExponent) + "  mag-y: " + PROF_ValueScaleLabel(p.valueExponent);
    if (p.hold) text += " (hold)";
    if (p.autoscale != PROF_AUTO_OFF) text += " (autoscale)";
    return text;
}

int PROF_MenuAction(CommandValue action) {
    WindowRecord* w = WIN_CurrentWindow();
    ProfileChart* p = PROF_ChartOf(w);
    if (!p) return 1;
    switch (action) {
        case PROF_MENU_SETUP: {
            static const char* const kSetup[] = {"Count", "Analyzer", "PERF"};
            return WIN_RunWindowCommand(kSetup[std::min(p->source, 2)]);
        }
        case PROF_MENU_HOLD: p->hold = !p->hold; break;
        case PROF_MENU_TIME_IN: p->timeExponent = std::max(p->timeExponent - 1, PROF_TIME_MIN); break;
        case PROF_MENU_TIME_OUT: p->timeExponent = std::min(p->timeExponent + 1, PROF_TIME_MAX); break;
        case PROF_MENU_VALUE_IN:
            p->valueExponent = std::max(p->valueExponent - 1, PROF_VALUE_MIN);
            // Scaling by hand ends the autoscaling, which could otherwise undo the choice at the
            // next drawing.
            p->autoscale = PROF_AUTO_OFF;
            break;
        case PROF_MENU_VALUE_OUT:
            p->valueExponent = std::min(p->valueExponent + 1, PROF_VALUE_MAX);
            p->autoscale = PROF_AUTO_OFF;
            break;
        // Any other action turns the autoscaling on and puts zero on the bottom row.
        default:
            p->autoscale = PROF_AUTO_ON;
            p->vPosition = 0;
            break;
    }
    w->changeFlags |= WIN_CH_REDRAW | WIN_CH_FIXED_PARTS;
    return 1;
}

ProfileChart& PROF_NewChart(WindowRecord* w, ProfileChart&& settings) {
    // Replaces a chart the window already had. The reference holds until the window is destroyed.
    ProfileChart& p = g_charts[w] = std::move(settings);
    for (int c = 0; c < PROF_CHANNELS; ++c) {
        // Sized for all PROF_CHANNELS, since ClearSamples goes through every one, and done before
        // the procedures that use the buffers are attached.
        p.values[static_cast<std::size_t>(c)].assign(PROF_RING, 0);
        p.times[static_cast<std::size_t>(c)].assign(PROF_RING, 0);
        p.plot[static_cast<std::size_t>(c)].assign(PROF_RING, PROF_NO_VALUE);
    }
    w->redraw = Draw;
    w->checkProc = PROF_ChartCheck;
    w->footerProc = Footer;
    w->windowProc = WindowProc;
    w->destroyNotify = Destroyed;
    return p;
}

void PROF_ResetForTests() { g_charts.clear(); }
