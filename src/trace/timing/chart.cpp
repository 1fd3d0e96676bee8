// The value charts over the Timing window's time axis: a record's value plotted as points,
// impulses, vectors or steps; the event rate and the interval lengths per block of pixels as bars
// and boxes; the value axis with its labels, scroll bar and zoom.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/numformat.h"
#include "core/softfloat.h"
#include "core/timing.h"
#include "trace/timing/timing_window.h"
#include "views/graph/graph.h"
#include "views/graph/value_axis.h"
#include "win/plot.h"
#include "win/refresh.h"
#include "win/window.h"

namespace {

// A block opens at the pixel of its first record, not on a fixed grid: a record at pixel 23 opens
// a block reaching to pixel 32, and the next record at or beyond 33 opens the next one.
constexpr int kBlock = 10;              // pixels reduced to one bar or box
constexpr int kClockEvery = 100;
// The scale exponent stays within -56 to 56. The zoom functions stop at these bounds, and they
// must change valueExponent and valueScale together, since valueScale is 2 to the power of
// valueExponent.
constexpr int kExponentLimit = 56;
constexpr int kLabelField = 15;
// A value label's tick: the glyph of a short horizontal line at pixel row n of its cell, in the
// attribute whose cells are drawn as glyphs.
constexpr std::uint8_t kTickGlyph = 0x68;
constexpr std::uint32_t kTickAttribute = 0x5600, kLabelAttribute = 0x2000000;
constexpr double kRecordsPerSecond = 12800000000.0;
constexpr double kTimeLabelUnits = 256;   // interval lengths are drawn in units of 256

int Rows(const WindowRecord* w) { return TRACE_ChartRows(w); }

// The pixel row from the top of a value; rows outside the body are kept far out, not wrapped.
std::int64_t RowOf(const TimingView& v, const WindowRecord* w, double value) {
    // The base value falls on the bottom row and larger values go up. With 100 rows, base 0 and
    // scale 2, the value 7 gives y = 3 and so row 96.
    const double y = std::floor((value - v.valueBase) / v.valueScale);
    // Clamping before the cast matters because a logarithmic chart can pass minus infinity here,
    // and converting that to an integer would be undefined behaviour.
    const double clamped = std::clamp(y, -1e6, 1e6);
    return Rows(w) - 1 - static_cast<std::int64_t>(clamped);
}

bool Inside(const WindowRecord* w, std::int64_t row) { return row >= 0 && row < Rows(w); }

// Widens the value range kept in the view, in the units that are drawn. TRACE_ZoomValueFull fits
// the axis to this range, so it depends on the painters having run.
void Note(TimingView& v, double value) {
    v.valueMinimum = std::min(v.valueMinimum, value);
    v.valueMaximum = std::max(v.valueMaximum, value);
}

// The value of a record for Draw; false when it gives none.
bool ChartValue(TimingView& v, const TraceRecord& r, double* out) {
    if (v.lines.empty()) return false;
    const TimingLine& l = v.lines[0];
    // A data line has no value in a record whose laneMask is negative, so such a record leaves no
    // point and does not touch the noted range.
    if (l.kind == TL_DATA && r.laneMask < 0) return false;
    const std::uint32_t raw = TRACE_TimingLineValue(l, r);
    double value = raw;
    if (v.valueSigned) {
        // A line with no byte width is treated as a single bit.
        const int bits = l.bytes ? 8 * l.bytes : 1;
        // Sign extension by subtracting 2 to the power of bits: the two-byte value 0xFFFE becomes
        // 65534 - 65536 = -2. The 32-bit case goes through the cast below instead, as the raw
        // value is already that wide.
        if (bits < 32 && (raw >> (bits - 1)) & 1) value = static_cast<double>(raw) - std::ldexp(1.0, bits);
        else if (bits >= 32) value = static_cast<std::int32_t>(raw);
    }
    // On a logarithmic axis the value becomes its decade, so 1000 turns into 3. Zero and negative
    // values have no logarithm and become minus infinity, which RowOf places far below the body.
    if (v.valueLog) value = value > 0 ? std::log10(value) : -HUGE_VAL;
    // Noted before anyone checks whether the value lands on a visible row, so the range also
    // covers values that are scrolled out of view.
    Note(v, value);
    *out = value;
    return true;
}

// The plane group of a record: the record's marks with Color, else the first group.
int PlaneOf(const TimingView& v, const TraceRecord& r) {
    if (!(v.drawStyle & 1)) return 0;
    const std::uint8_t marks = r.status[TRACE_FLAG_BYTE] & 0x70;
    // The lowest mark wins when several are set: 0x30 gives plane 0, not 16. With Color on, a
    // record without any of the three marks gives -1, and the caller leaves it out.
    return marks & 0x10 ? 0 : marks & 0x20 ? 16 : marks & 0x40 ? 32 : -1;
}

// The walk shared by the painters: the records from the span's first pixel to its end.
struct Walk {
    WindowRecord* w;
    TimingView& v;
    std::int64_t startX, endX;
    // The time limit starts when the Walk is constructed, so each paint pass needs a fresh one.
    std::uint32_t deadline = HOST_GetTickCount() + TIMING_PASS_MS;
    int counted = 0;

    TraceSource* Source() const { return v.source; }
    // The lookup by time may land before the recording's first record, so the result is raised to
    // that record before anything is read.
    std::int32_t FirstRecord() const {
        const std::int32_t n = TRACE_RecordAtViewTime(v, TRACE_PixelTime(v, startX));
        return std::max(n, *v.source->firstRecord);
    }
    TraceRecord Read(std::int32_t n) const {
        TraceRecord r;
        v.source->readRecord(n, &r);
        return r;
    }
    // 0 go on; else the columns finished when the time is up.
    int Clock(std::int64_t x) {
        // The tick count is read on every hundredth call only, to keep the loops cheap. The signed
        // difference stays correct when the 32-bit tick counter wraps around.
        if (++counted % kClockEvery || static_cast<std::int32_t>(HOST_GetTickCount() - deadline) <= 0) return 0;
        const int h = TRACE_CellPixels(w);
        // Counts whole text columns between the span's start and x. With 8-pixel cells, startX 80
        // and x 101 this is 12 - 10 = 2.
        const int finished = static_cast<int>(x / h - startX / h);
        // Stopping with no finished column would report no progress, so the walk goes on past its
        // time until at least one column is complete, refreshing the display meanwhile.
        if (finished >= 1) return finished;
        HOST_RefreshDisplay();
        return 0;
    }
};

// The width of the whole span in columns, which a painter returns when it ran to the end without
// being stopped by the clock.
int Span(const Walk& k) { return static_cast<int>((k.endX - k.startX) / TRACE_CellPixels(k.w)); }

int PaintPointsOrVector(Walk& k) {
    TimingView& v = k.v;
    const std::int32_t last = *v.source->lastRecord;
    std::int32_t n = k.FirstRecord();
    const bool vector = (v.drawStyle & 2) != 0, steps = (v.drawStyle & 8) != 0, impulses = (v.drawStyle & 0x10) != 0;
    bool havePrevious = false;
    std::int64_t px = 0, py = 0;
    // A vector begins at the point before the span's left edge.
    if (vector && n > *v.source->firstRecord) {
        const TraceRecord r = k.Read(n - 1);
        double value = 0;
        if (ChartValue(v, r, &value)) {
            px = TRACE_RecordPixel(v, n - 1, r);
            py = RowOf(v, k.w, value);
            havePrevious = true;
        }
    }
    for (; n <= last; ++n) {
        const TraceRecord r = k.Read(n);
        const std::int64_t x = TRACE_RecordPixel(v, n, r);
        // Records are taken in order of their pixels, so the first one at or past the end finishes
        // the walk.
        if (x >= k.endX) break;
        double value = 0;
        const int plane = PlaneOf(v, r);
        // The order matters: ChartValue notes the value as a side effect, so records without a
        // plane or refused by the filter must drop out before it is called.
        if (plane >= 0 && TRACE_TimingFilterTakes(v, n, r) && ChartValue(v, r, &value)) {
            const std::int64_t y = RowOf(v, k.w, value);
            if (vector) {
                // A step holds the old value up to the new record's pixel and then jumps
                // vertically, where a plain vector joins the two points directly.
                if (havePrevious && steps) {
                    WIN_PlotLine(k.w, px, py, x, py, plane);
                    WIN_PlotLine(k.w, x, py, x, y, plane);
                } else if (havePrevious) {
                    WIN_PlotLine(k.w, px, py, x, y, plane);
                }
                // The point is remembered even when it lies off screen, so that the next line
                // starts at its true position and keeps its slope.
                px = x, py = y, havePrevious = true;
            } else if (x >= k.startX && impulses) {
                const std::int64_t zero = RowOf(v, k.w, 0);
                // An impulse joins the value's row to the row of zero. Both ends are brought into
                // the body, so with 100 rows a zero row of 250 ends the line at row 99.
                const std::int64_t a = std::clamp<std::int64_t>(y, 0, Rows(k.w) - 1), b = std::clamp<std::int64_t>(zero, 0, Rows(k.w) - 1);
                WIN_PlotVLine(k.w, static_cast<int>(x), static_cast<int>(std::min(a, b)), static_cast<int>(std::max(a, b)), plane);
            } else if (x >= k.startX && Inside(k.w, y)) {
                WIN_PlotLine(k.w, x, y, x, y, plane);
            }
        }
        if (const int done = k.Clock(x)) return done;
    }
    return Span(k);
}

// Draws a frame inset by one pixel on the left and right, which keeps neighbouring blocks apart.
// Callers pass blocks wider than two pixels, so that the two sides do not fall on the same column.
void Box(WindowRecord* w, std::int64_t x0, std::int64_t x1, std::int64_t yMin, std::int64_t yMax) {
    WIN_PlotLine(w, x0 + 1, yMin, x1 - 1, yMin, 0);
    WIN_PlotLine(w, x0 + 1, yMax, x1 - 1, yMax, 0);
    WIN_PlotLine(w, x0 + 1, yMin, x0 + 1, yMax, 0);
    WIN_PlotLine(w, x1 - 1, yMin, x1 - 1, yMax, 0);
}

// Reduces each block of records to a box from its lowest to its highest value. The inner loop
// reads the block's first record again, and since that record always lies within the block, n
// advances and the outer loop ends.
int PaintMinMax(Walk& k) {
    TimingView& v = k.v;
    const std::int32_t last = *v.source->lastRecord;
    std::int32_t n = k.FirstRecord();
    while (n <= last) {
        TraceRecord r = k.Read(n);
        const std::int64_t bx = TRACE_RecordPixel(v, n, r);
        if (bx >= k.endX) break;
        double lo = HUGE_VAL, hi = -HUGE_VAL;
        for (; n <= last; ++n) {
            r = k.Read(n);
            if (TRACE_RecordPixel(v, n, r) >= bx + kBlock) break;
            double value = 0;
            if (TRACE_TimingFilterTakes(v, n, r) && ChartValue(v, r, &value)) lo = std::min(lo, value), hi = std::max(hi, value);
        }
        const std::int64_t bx1 = std::min(bx + kBlock, k.endX);
        // The limits start crossed, so lo <= hi fails for a block in which no record gave a value,
        // and no box is drawn for it.
        if (lo <= hi && bx1 - bx > 2) Box(k.w, bx, bx1, RowOf(v, k.w, lo), RowOf(v, k.w, hi));
        if (const int done = k.Clock(bx)) return done;
    }
    return Span(k);
}

int PaintRate(Walk& k) {
    TimingView& v = k.v;
    const std::int32_t last = *v.source->lastRecord;
    std::int32_t n = k.FirstRecord();
    const int bottom = Rows(k.w) - 1;
    while (n <= last) {
        const TraceRecord first = k.Read(n);
        const std::int64_t bx = TRACE_RecordPixel(v, n, first);
        if (bx >= k.endX) break;
        int count = 0;
        TraceRecord r = first;
        for (; n <= last; ++n) {
            r = k.Read(n);
            if (TRACE_RecordPixel(v, n, r) >= bx + kBlock) break;
            if (TRACE_TimingFilterTakes(v, n, r)) ++count;
        }
        // The block's time runs to the first record after it.
        const double dt = static_cast<double>(static_cast<std::int64_t>(r.time) - static_cast<std::int64_t>(first.time));
        const std::int64_t bx1 = std::min(bx + kBlock, k.endX);
        // The last block of the recording has no following record to end its time and is not
        // drawn. A zero time difference is skipped because it would divide by zero.
        if (n <= last && dt != 0 && bx1 - bx > 2 && bx >= 0) {
            // The count is scaled by the block's duration: 5 records over a difference of 12800000
            // give 5 * 1000 = 5000.
            const double value = count * kRecordsPerSecond / dt;
            Note(v, value);
            const std::int64_t y = RowOf(v, k.w, value);
            // A rate that falls on the bottom row or below has no height and draws nothing. One
            // above the body keeps its two sides, cut at row 0, but loses its top edge.
            if (y < bottom) {
                const std::int64_t top = std::max<std::int64_t>(y, 0);
                if (y >= 0) WIN_PlotLine(k.w, bx + 1, y, bx1 - 2, y, 0);
                WIN_PlotLine(k.w, bx + 1, top, bx + 1, bottom, 0);
                WIN_PlotLine(k.w, bx1 - 2, top, bx1 - 2, bottom, 0);
            }
        }
        if (const int done = k.Clock(bx)) return done;
    }
    return Span(k);
}

// Walks every record from the start, opening and closing intervals by the start and end masks, and
// gathers the shortest and longest length per block. An interval counts in the block being
// gathered when it closes, not where it opened.
int PaintDistance(Walk& k) {
    TimingView& v = k.v;
    const std::int32_t last = *v.source->lastRecord;
    // Intervals are measured from the recording's start, so that one opened before the span closes in it.
    std::int32_t n = *v.source->firstRecord;
    // Zero means that no interval is open.
    std::int64_t opened = 0;
    std::int64_t blockStart = -1;
    double lo = HUGE_VAL, hi = -HUGE_VAL;
    // Draws the gathered block and then resets the limits in any case. Blocks that begin before
    // the span are dropped here, since the walk passes through them only to keep track of open
    // intervals.
    auto flush = [&]() {
        if (blockStart >= k.startX && lo <= hi && std::min(blockStart + kBlock, k.endX) - blockStart > 2) {
            Note(v, lo), Note(v, hi);
            Box(k.w, blockStart, std::min(blockStart + kBlock, k.endX), RowOf(v, k.w, lo), RowOf(v, k.w, hi));
        }
        lo = HUGE_VAL, hi = -HUGE_VAL;
    };
    for (; n <= last; ++n) {
        const TraceRecord r = k.Read(n);
        // Distances are taken between the records the filter takes; durations between the events
        // that FilterA and FilterB name.
        if (v.chartKind == CHART_DISTANCE && !TRACE_TimingFilterTakes(v, n, r)) continue;
        const std::int64_t x = TRACE_RecordPixel(v, n, r);
        // Bit 0x100 is set on every record of a distance chart. The end mask 256 therefore matches
        // each of them when no interval type was selected.
        const int cls = v.chartKind == CHART_DURATION ? TRACE_TimingRecordClass(v, n, r) : r.status[TRACE_FLAG_BYTE] | 0x100;
        const auto t = static_cast<std::int64_t>(r.time);
        // With different masks, opening comes before closing, and a repeated start event moves the
        // start: starts at 100 and 300 with an end at 500 measure 200.
        if (v.startMask != v.endMask && (cls & v.startMask)) opened = t;
        // The first record after a block still closes the block's intervals.
        if ((cls & v.endMask) && opened != 0) {
            const double length = static_cast<double>(t - opened) / kTimeLabelUnits;
            lo = std::min(lo, length), hi = std::max(hi, length);
            opened = 0;
        }
        if (x >= blockStart + kBlock || blockStart < 0) {
            flush();
            blockStart = x;
        }
        if (x >= k.endX) break;
        // Where one event both ends and begins an interval, reopening must wait until the closing
        // test above has used the old start. Done earlier, each length would be zero. Times 100,
        // 250 and 300 give lengths of 150 and 50.
        if ((v.startMask == v.endMask && (cls & v.startMask)) || (v.startMask == 0 && (cls & v.endMask))) opened = t;
        if (const int done = k.Clock(x)) return done;
    }
    // Draws the block still being gathered when the loop ended. If the last record had already
    // started a new block, the limits are crossed and nothing is drawn twice.
    flush();
    return Span(k);
}

// A value axis as its labels and scroll bar see it: one pixel row spans `scale` value units, the
// bottom pixel row of `lines` label lines shows `base`.
struct Axis {
    int bits = 0;             // the element's bits; 0 floating point
    bool isSigned = false, decimal = false, log = false, timeLabels = false;
    double scale = 1, base = 0;
    int lines = 0;            // the label lines, the bottom one the chart's bottom row
    int field = kLabelField;  // the labels end left of this column; the tick mark stands in it
};

Axis AxisOf(const WindowRecord* w, const TimingView& v) {
    Axis a;
    a.bits = v.valueBits;
    a.isSigned = v.valueSigned;
    a.decimal = v.valueDecimal;
    a.log = v.valueLog;
    a.timeLabels = v.chartKind == CHART_DISTANCE || v.chartKind == CHART_DURATION;
    a.scale = v.valueScale;
    a.base = v.valueBase;
    a.lines = std::max(0, w->bufferLines - w->maxHeaderLines);
    return a;
}

// Formats one label. Logarithmic values are turned back from decades first, so 3 is shown as 1000.
// Time labels multiply by 256 to undo the division made when the lengths were taken.
std::string LabelText(const Axis& a, double value, double step) {
    char buf[64];
    if (a.log) value = std::pow(10.0, value);
    if (a.log || a.bits == 0) {
        // Repeated addition of the step can leave a tiny remainder where zero is meant, so
        // anything below a thousandth of a step is shown as 0.
        if (std::fabs(value) < step / 1000 && !a.log) return "0";
        std::snprintf(buf, sizeof buf, "%.5g", value);
        return buf;
    }
    const auto i = static_cast<std::int64_t>(value);
    if (a.timeLabels) {
        const int n = WIN_FormatTime(buf, static_cast<std::int64_t>(static_cast<double>(i) * kTimeLabelUnits));
        std::string s(buf, static_cast<std::size_t>(std::max(n, 0)));
        s.erase(0, s.find_first_not_of(' '));
        return s;
    }
    if (a.decimal) {
        std::snprintf(buf, sizeof buf, "%lld.", static_cast<long long>(i));
        return buf;
    }
    // A negative value is shown as a minus sign and its magnitude, so -16 reads -0x10 rather than
    // a long two's complement number.
    std::snprintf(buf, sizeof buf, "%s0x%llX", i < 0 ? "-" : "", static_cast<unsigned long long>(i < 0 ? -i : i));
    return buf;
}

void UpdateScrollBar(const WindowRecord* w, const Axis& a) {
    // Floating point and logarithmic axes have no fixed full range to place the visible part in,
    // so the bar is left as it is.
    if (a.bits == 0 || a.log) return;
    constexpr double kTotal = 1000000;
    const double half = a.bits > 64 ? 0 : std::ldexp(1.0, a.bits - 1);
    // Shifts a signed base so that the lowest value of the element counts as 0, like an unsigned
    // one.
    const double base = a.base + (a.isSigned ? half : 0);
    const double range = 2 * half, visible = a.scale * a.lines * WIN_RowsPerCell(w);
    if (range <= 0) return;
    // The position is measured from the top, where the largest values are. For 8 unsigned bits,
    // scale 1, base 0 and 64 visible rows it is 1000000 * (256 - 0 - 64) / 256 = 750000, and the
    // visible part is 250000.
    const auto position = static_cast<std::int32_t>(std::max(0.0, kTotal * (range - base - visible) / range));
    const auto part = static_cast<std::int32_t>(std::max(1.0, std::min(kTotal, kTotal * visible / range)));
    WIN_SetVScrollRange(static_cast<std::int32_t>(kTotal), position, part);
}

void PaintScale(WindowRecord* w, const Axis& a) {
    const int k = WIN_RowsPerCell(w), rows = a.lines * k, header = w->maxHeaderLines;
    // Clears the fixed columns first, since the labels move with zoom and scrolling and old ones
    // would otherwise remain.
    for (int line = 0; line < a.lines; ++line)
        for (int c = 0; c < w->maxFixedColumns; ++c)
            w->cells[static_cast<std::size_t>(header + line) * static_cast<std::size_t>(w->bufferColumns) + static_cast<std::size_t>(c)] = kLabelAttribute | ' ';
    // The value range of two text lines, which is the least distance between labels.
    const double span = 2.0 * k * a.scale;
    double step;
    if (!a.decimal) {
        // Takes the next power of two above the span, so hexadecimal labels stay round. With 16
        // rows per cell and scale 1 the span is 32 and the step 64, or one label every four lines.
        step = std::ldexp(1.0, static_cast<int>(std::floor(std::log2(span)))) * 2;
    } else {
        const double p = std::pow(10.0, std::floor(std::log10(span))), r = span / p;
        // Rounds up to 2, 5 or 10 times a power of ten. A span of 32 gives p = 10 and r = 3.2,
        // hence a step of 50.
        step = r > 5 ? p * 10 : r > 2 ? p * 5 : p * 2;
    }
    // Labels of integer elements are cut to whole numbers, so a smaller step would print the same
    // number several times.
    if (a.bits && step < 1) step = 1;
    const double epsilon = step * std::ldexp(1.0, -kExponentLimit);
    // Starts at the multiple of the step next to the base towards zero. With base 100 and step 64
    // this is 64, which lies below the chart and is skipped; 128 is the first label drawn, at row
    // 28 from the bottom.
    for (double label = std::trunc(a.base / step) * step;; label += step) {
        const double y = std::floor((label + (label < 0 ? -epsilon : epsilon) - a.base) / a.scale);
        if (y >= rows) break;
        if (y < 0) continue;
        const int fromBottom = static_cast<int>(y);
        const int line = a.lines - 1 - fromBottom / k, pixel = fromBottom % k;
        const std::string text = LabelText(a, label, step);
        // A label too long for the field is left out as a whole, because a cut number would be
        // misread.
        if (text.size() > static_cast<std::size_t>(a.field) || line < 0) continue;
        ScreenCell* row = w->cells + static_cast<std::size_t>(header + line) * static_cast<std::size_t>(w->bufferColumns);
        for (std::size_t i = 0; i < text.size(); ++i)
            row[static_cast<std::size_t>(a.field) - text.size() + i] = kLabelAttribute | static_cast<std::uint8_t>(text[i]);
        if (a.field < w->maxFixedColumns) row[a.field] = kTickAttribute | static_cast<std::uint8_t>(kTickGlyph + k - 1 - pixel);
    }
}

// Rebuilds the number as mantissa times 2 to the power of the exponent. Zero and the special
// classes become 0, which GraphScale relies on to refuse an unusable scale.
double ToDouble(SoftFloat f) {
    if (f.cls == FLOAT_CLASS_ZERO || f.cls >= FLOAT_CLASS_SPECIAL) return 0;
    const double v = std::ldexp(static_cast<double>(f.mantissa), f.exponent);
    return f.sign ? -v : v;
}

// The graph window's value axis: its visible rows, labels in the fixed columns left of the tick.
Axis GraphAxis(const WindowRecord* w, int bits, int isSigned, int decimal, int timeLabels, int log, SoftFloat scale, SoftFloat offset) {
    Axis a;
    a.bits = bits;
    a.isSigned = isSigned != 0;
    a.decimal = decimal != 0;
    a.timeLabels = timeLabels != 0;
    a.log = log != 0;
    a.scale = ToDouble(scale);
    a.base = ToDouble(offset);
    a.lines = DATA_GraphRows(w);
    a.field = std::max(0, w->maxFixedColumns - 1);
    return a;
}

void GraphScrollBar(WindowRecord* w, int bits, int isSigned, int log, SoftFloat scale, SoftFloat offset) {
    UpdateScrollBar(w, GraphAxis(w, bits, isSigned, 0, 0, log, scale, offset));
}

void GraphScale(WindowRecord* w, int bits, int isSigned, int decimal, int timeLabels, int log, SoftFloat scale, SoftFloat offset, char*) {
    const Axis a = GraphAxis(w, bits, isSigned, decimal, timeLabels, log, scale, offset);
    // A scale of zero would be divided by, and its logarithm taken, in PaintScale.
    if (a.scale > 0) PaintScale(w, a);
}

}  // namespace

// Finds the smallest power of two not below the request, within the exponent limits: 3 gives 2 (a
// scale of 4), and zero or a negative request gives -56.
int TRACE_ValueExponent(double request) {
    int n = -kExponentLimit;
    while (n < kExponentLimit && std::ldexp(1.0, n) < request) ++n;
    return n;
}

// Sets the axis and the interval masks for a new chart. The chart's lines must already be in the
// view, because the first one decides the width of the values.
void TRACE_SetUpValueAxis(WindowRecord* w, TimingView& v, const ChartRequest& c) {
    v.chartKind = c.kind;
    v.drawStyle = c.drawStyle;
    v.valueBase = 0;
    if (c.kind == CHART_DRAW) {
        const int low = c.format & 0xFF;
        v.valueDecimal = low == 2 || low == 5;
        v.valueSigned = low == 2;
        v.valueLog = c.log;
        v.valueBits = v.lines.empty() ? 0 : 8 * v.lines[0].bytes;
        // Without a given scale, 256 pixel rows cover the element's full range: 32 bits give
        // exponent 24. On a logarithmic axis exponent -4 gives 16 rows per decade.
        v.valueExponent = v.valueLog ? -4 : v.valueBits ? v.valueBits - 8 : 0;
    } else {
        v.valueDecimal = true;
        v.valueLog = v.valueSigned = false;
        v.valueBits = 24;
        v.valueExponent = 8;
    }
    if (c.scaleGiven) {
        v.valueExponent = TRACE_ValueExponent(c.valueScale);
        v.valueBase = c.valueBase;
    }
    v.valueScale = std::ldexp(1.0, v.valueExponent);
    static const int kMasks[][2] = {{16, 16}, {16, 32}, {32, 16}, {32, 32}};
    // Any other interval number leaves the start mask 0 and the end mask 256, which makes
    // PaintDistance measure from one matching record to the next.
    const bool selected = c.interval >= 0 && c.interval < 4;
    v.startMask = selected ? kMasks[c.interval][0] : 0;
    v.endMask = selected ? kMasks[c.interval][1] : 256;
    (void)w;
}

// Paints the columns from startColumn up to endColumn and returns how many were finished. The
// count may be smaller than asked when the time runs out, leaving the caller to continue from
// there.
int TRACE_PaintChart(WindowRecord* w, int endColumn, int startColumn) {
    TimingView* view = TRACE_TimingViewOf(w);
    if (!view || endColumn <= startColumn) return 0;
    const int h = TRACE_CellPixels(w);
    Walk k{w, *view, static_cast<std::int64_t>(startColumn) * h, static_cast<std::int64_t>(endColumn) * h};
    TraceSource* s = view->source;
    // An empty recording has nothing to draw, so its columns count as finished at once.
    if (*s->lastRecord < *s->firstRecord) return endColumn - startColumn;
    switch (view->chartKind) {
        case CHART_RATE: return PaintRate(k);
        case CHART_DISTANCE:
        case CHART_DURATION: return PaintDistance(k);
        default: return view->drawStyle & 4 ? PaintMinMax(k) : PaintPointsOrVector(k);
    }
}

void TRACE_UpdateValueScrollBar(WindowRecord* w) {
    if (const TimingView* v = TRACE_TimingViewOf(w)) UpdateScrollBar(w, AxisOf(w, *v));
}

void TRACE_PaintValueScale(WindowRecord* w) {
    if (const TimingView* v = TRACE_TimingViewOf(w)) PaintScale(w, AxisOf(w, *v));
}

void TRACE_FillGraphValueAxis() { DATA_ChartValueAxis() = ChartValueAxisHooks{GraphScrollBar, GraphScale}; }

int TRACE_ChartRows(const WindowRecord* w) { return std::max(0, w->bufferLines - w->maxHeaderLines) * WIN_RowsPerCell(w); }

void TRACE_ZoomValueIn(WindowRecord* w) {
    TimingView* v = TRACE_TimingViewOf(w);
    if (!v || v->valueExponent <= -kExponentLimit) return;
    // The value at the top row is taken before the scale changes, as it is needed to hold that row
    // in place afterwards.
    const double r = std::max(0, Rows(w) - 1), value = v->valueBase + r * v->valueScale;
    --v->valueExponent;
    v->valueScale /= 2;
    // With selected set the top row keeps its value, otherwise the bottom row does. For 100 rows,
    // base 0 and scale 2 the top shows 198; at scale 1 the base becomes 99 and the top is still
    // 198.
    if (w->selected) v->valueBase = value - r * v->valueScale;
    w->changeFlags |= WIN_CH_REDRAW;
}

void TRACE_ZoomValueOut(WindowRecord* w) {
    TimingView* v = TRACE_TimingViewOf(w);
    if (!v || v->valueExponent >= kExponentLimit) return;
    const double r = std::max(0, Rows(w) - 1), value = v->valueBase + r * v->valueScale;
    ++v->valueExponent;
    v->valueScale *= 2;
    if (w->selected) v->valueBase = value - r * v->valueScale;
    if (v->valueBits && !v->valueLog && v->valueExponent > 0) {
        const double unit = std::ldexp(1.0, v->valueExponent);
        // Rounds the base down to a multiple of the new scale so that integer rows stay aligned:
        // at exponent 4, 0x123 becomes 0x120. This can move the top row's value slightly.
        v->valueBase = v->valueExponent >= 64 ? 0 : std::floor(v->valueBase / unit) * unit;
    }
    w->changeFlags |= WIN_CH_REDRAW;
}

void TRACE_ZoomValueFull(WindowRecord* w) {
    TimingView* v = TRACE_TimingViewOf(w);
    if (!v) return;
    // Crossed limits mean that no value has been noted, so the axis falls back to scale 1 from
    // zero.
    if (v->valueMinimum > v->valueMaximum) {
        v->valueExponent = 0, v->valueScale = 1, v->valueBase = 0;
    } else if (v->valueMinimum == v->valueMaximum) {
        v->valueExponent = 0, v->valueScale = 1, v->valueBase = v->valueMinimum;
    } else {
        const double range = v->valueMaximum - v->valueMinimum;
        v->valueExponent = kExponentLimit;
        v->valueScale = std::ldexp(1.0, kExponentLimit);
        // Halves the scale as long as the range still fits at half of it. With 101 rows and a
        // range of 250 it stops at 4, since 100 * 4 covers the range and 100 * 2 does not.
        while (v->valueExponent > -kExponentLimit && (Rows(w) - 1) * v->valueScale / 2 >= range) {
            --v->valueExponent;
            v->valueScale /= 2;
        }
        v->valueBase = v->valueMinimum;
    }
    w->changeFlags |= WIN_CH_REDRAW;
}
