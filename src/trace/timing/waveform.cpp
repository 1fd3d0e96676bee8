// The Timing window's waveforms: a bit line as a low or high level with its edges, a word line as
// a band with its value written inside; a pixel that holds changes shows an edge, a crossing or,
// for several changes, the body plane alone.
#include <cstdio>
#include <cstring>

#include "core/timing.h"
#include "trace/items.h"
#include "trace/names.h"
#include "trace/timing/timing_window.h"
#include "win/window.h"

namespace {

constexpr int kClockEvery = 100;   // records between two looks at the clock

// The text byte is not tested here. PutText clears the first four bytes of a cell, and
// TRACE_PlaceBusText looks at the text byte itself where it matters.
bool PlainBand(const std::uint8_t* c, int full) {
    return c[TIMING_LOW] == full && c[TIMING_HIGH] == full && c[TIMING_BODY] == full && c[TIMING_FALL] == 0;
}

void PutText(std::uint8_t* c, std::uint8_t ch) {
    std::memset(c, 0, 4);
    c[TIMING_TEXT] = ch;
}

// The working state of one call: the window, its geometry and the lines shown.
struct Painter {
    WindowRecord* w;
    TimingView& v;
    // h is the number of pixels across a cell and full the plane byte with all h bits set, so h =
    // 8 gives 255. Pixel x therefore lies in column x / h.
    int h, full, columns, firstLine, lastLine;

    std::uint8_t* Cell(int line, int x) { return TRACE_TimingCell(w, line, x / h); }
    // The leftmost pixel of a cell is the highest bit: with h = 8, x = 10 gives 0x80 >> 2 = 0x20.
    std::uint8_t Bit(int x) const { return static_cast<std::uint8_t>((1u << (h - 1)) >> (x % h)); }

    // Bits are ORed in, so the neighbouring pixels of the cell keep what earlier calls drew. A
    // position without a cell is skipped.
    void Set(int line, int x, std::initializer_list<int> planes) {
        std::uint8_t* c = Cell(line, x);
        if (!c) return;
        for (int p : planes) c[p] |= Bit(x);
    }

    // Hands over the number of cells on either side of x's cell, which keeps the text inside the
    // row: with 80 columns, column 10 has 10 cells before it and 69 after.
    void BusText(int line, int x, std::uint32_t before, std::uint32_t after, bool steady) {
        const int column = x / h;
        if (column < 0 || column >= columns) return;
        std::uint8_t* c = Cell(line, x);
        if (c) TRACE_PlaceBusText(c, full, before, after, steady, v.lines[static_cast<std::size_t>(line)], column,
                                  columns - column - 1);
    }

    // The state of record r over pixels x..x + n - 1.
    void Steady(const TraceRecord& r, int x, int n) {
        for (int line = firstLine; line <= lastLine; ++line) {
            const TimingLine& l = v.lines[static_cast<std::size_t>(line)];
            const std::uint32_t value = TRACE_TimingLineValue(l, r);
            // A single line can show 0 or 1; with another value it stays blank over the run.
            if (!l.bytes && value > 1) continue;
            for (int p = x; p < x + n;) {
                std::uint8_t* c = Cell(line, p);
                if (!c) break;
                // Whole cells are filled in one step, the ragged ends pixel by pixel. With h = 8,
                // x = 5 and n = 14, pixels 5 to 7 go singly, 8 to 15 as one cell, 16 to 18 singly.
                const bool whole = p % h == 0 && p + h <= x + n;
                const std::uint8_t bits = whole ? static_cast<std::uint8_t>(full) : Bit(p);
                if (!l.bytes) {
                    c[value ? TIMING_HIGH : TIMING_LOW] |= bits;
                } else {
                    c[TIMING_LOW] |= bits;
                    c[TIMING_HIGH] |= bits;
                    c[TIMING_BODY] |= bits;
                    // Removes an older value or edge from the cell, which would otherwise stop
                    // PlainBand from accepting it for new text.
                    c[TIMING_FALL] = c[TIMING_TEXT] = 0;
                }
                p += whole ? h : 1;
            }
            // Must follow the fill, since the text needs finished plain cells; x + n is the first
            // pixel behind the run, so the value lands at the run's right end.
            if (l.bytes) BusText(line, x + n, value, value, true);
        }
    }

    // A pixel holding changes: the last state in it and what changed once and again.
    void Changed(int x, const TraceRecord& last, const std::vector<std::uint32_t>& once,
                 const std::vector<std::uint32_t>& again) {
        for (int line = firstLine; line <= lastLine; ++line) {
            const std::size_t i = static_cast<std::size_t>(line);
            const TimingLine& l = v.lines[i];
            const std::uint32_t value = TRACE_TimingLineValue(l, last);
            if (l.bytes) {
                // once holds the bits that changed in this pixel and again those that changed more
                // than once; both zero means the band simply continues.
                const bool steady = once[i] == 0;
                BusText(line, x, value, value, steady);
                if (steady) Set(line, x, {TIMING_LOW, TIMING_HIGH, TIMING_BODY});
                else if (!again[i]) Set(line, x, {TIMING_LOW, TIMING_HIGH});
                else Set(line, x, {TIMING_BODY});
                continue;
            }
            if (value > 1) continue;
            if (again[i]) Set(line, x, {TIMING_BODY});
            else if (once[i] && value == 0) Set(line, x, {TIMING_LOW, TIMING_HIGH, TIMING_FALL});
            else if (once[i]) Set(line, x, {TIMING_LOW, TIMING_HIGH});
            else Set(line, x, {value ? TIMING_HIGH : TIMING_LOW});
        }
    }
};

TraceRecord Read(TraceSource* s, std::int32_t n) {
    TraceRecord r;
    s->readRecord(n, &r);
    return r;
}

}  // namespace

std::uint32_t TRACE_TimingLineValue(const TimingLine& l, const TraceRecord& r) {
    switch (l.kind) {
        case TL_PORT: {
            // Indexes below 256 select a bit of raw, the others one of aux: 300 is bit 44 of aux,
            // that is byte 5, bit 4.
            const std::uint8_t* ports = l.index < 256 ? r.raw : r.aux;
            const int bit = l.index & 0xFF;
            const std::uint32_t level = (ports[bit >> 3] >> (bit & 7)) & 1;
            return NAME_Line(l.index).inverted ? level ^ 1 : level;
        }
        case TL_WORD: {
            // An index beyond the current word list reads as 0 instead of reaching outside the
            // list.
            if (static_cast<std::size_t>(l.index) >= NAME_Words().size()) return 0;
            std::uint8_t ports[2][32];
            std::memcpy(ports[0], r.raw, sizeof ports[0]);
            std::memcpy(ports[1], r.aux, sizeof ports[1]);
            return NAME_WordValue(NAME_Words()[static_cast<std::size_t>(l.index)], ports);
        }
        case TL_ADDRESS: return r.address.offset;
        // A negative lane mask marks a record without data, as the file reader sets it for its
        // time-and-raw layouts.
        case TL_DATA: return r.laneMask < 0 ? 0 : TRACE_DataValue(r);
        case TL_ITEM: {
            const std::uint32_t v = l.item->value(*l.item, r);
            if (l.bytes) return v;
            // A line: its active level up; a toggle within the sample counts high, no record low.
            const std::uint32_t level = v > 1 ? (v == 3 ? 1 : 0) : v;
            return l.item->state[1] ? level ^ 1 : level;
        }
    }
    return 0;
}

// The low four bits of format choose the notation: 1 is decimal, signed if 0x10 is set too, 3 is
// characters, and other values give hexadecimal.
std::string TRACE_FormatBusValue(std::uint32_t value, int bytes, int format) {
    char buf[32];
    if ((format & 15) == 1) {
        if (format & 0x10) {
            const int bits = bytes >= 4 || bytes <= 0 ? 32 : 8 * bytes;
            // Below 32 bits the value is cut to its width, then 2^bits is subtracted if the sign
            // bit is set: one byte 0xFF gives 255 - 256 = -1.
            const std::int64_t signedValue =
                bits == 32 ? static_cast<std::int32_t>(value)
                           : static_cast<std::int64_t>(value << (32 - bits) >> (32 - bits)) -
                                 ((value >> (bits - 1)) & 1 ? (std::int64_t{1} << bits) : 0);
            std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(signedValue));
        } else {
            std::snprintf(buf, sizeof buf, "%u", value);
        }
        return buf;
    }
    if ((format & 15) == 3) {
        const int n = bytes == 2 || bytes == 4 ? bytes : 1;
        std::string s = "'";
        // The highest byte comes first, and blanks and unprintable bytes become dots: two bytes
        // 0x4107 give 'A.'.
        for (int i = n - 1; i >= 0; --i) {
            const auto ch = static_cast<std::uint8_t>(value >> (8 * i));
            s += ch <= 32 || ch > 126 ? '.' : static_cast<char>(ch);
        }
        return s + "'";
    }
    const int digits = bytes == 2 ? 4 : bytes == 4 ? 8 : bytes == 8 ? 16 : 2;
    // The mask is skipped from 8 digits on, because shifting a 32-bit 1 by 32 is undefined. One
    // byte of 0x1A5 prints as A5.
    std::snprintf(buf, sizeof buf, "%0*X", digits, digits >= 8 ? value : value & ((1u << (4 * digits)) - 1));
    return buf;
}

// Writes the value left of cell, ending right beside it, or else to its right; cell itself is not
// written. Either way n characters need n + 1 plain cells, the extra one becoming a blank at the
// far end. "1F" on the left takes cells -2 and -1 with the blank at -3. The cells are checked
// before the first is written, so no partial value appears.
void TRACE_PlaceBusText(std::uint8_t* cell, int full, std::uint32_t before, std::uint32_t after, bool steady,
                        const TimingLine& line, int cellsBefore, int cellsAfter) {
    auto at = [&](int k) { return cell + static_cast<std::ptrdiff_t>(k) * TIMING_CELL; };
    if (steady && cellsBefore >= 1 && PlainBand(at(-1), full)) {
        const std::string text = TRACE_FormatBusValue(before, line.bytes, line.format);
        const int n = static_cast<int>(text.size());
        bool room = cellsBefore >= n + 1;
        for (int k = 2; room && k <= n + 1; ++k) room = PlainBand(at(-k), full);
        if (room) {
            for (int k = 0; k < n; ++k) PutText(at(k - n), static_cast<std::uint8_t>(text[static_cast<std::size_t>(k)]));
            PutText(at(-n - 1), ' ');
            return;
        }
    }
    const std::string text = TRACE_FormatBusValue(after, line.bytes, line.format);
    const int n = static_cast<int>(text.size());
    if (cellsAfter < n + 1) return;
    for (int k = 1; k <= n + 1; ++k)
        if (!PlainBand(at(k), full) || at(k)[TIMING_TEXT]) return;
    for (int k = 0; k < n; ++k) PutText(at(k + 1), static_cast<std::uint8_t>(text[static_cast<std::size_t>(k)]));
    PutText(at(n + 1), ' ');
}

// Returns how many columns from startColumn are done: the whole span, fewer when time runs out, or
// 0 without a view or with an empty range.
int TRACE_PaintTimingLines(WindowRecord* w, int endColumn, int lastLine, int startColumn, int firstLine) {
    TimingView* view = TRACE_TimingViewOf(w);
    if (!view || endColumn <= startColumn) return 0;
    TimingView& v = *view;
    const int h = TRACE_CellPixels(w);
    Painter p{w, v, h, (1 << h) - 1, TRACE_BodyColumns(w), firstLine, lastLine};
    const std::uint32_t deadline = HOST_GetTickCount() + TIMING_PASS_MS;
    const int span = endColumn - startColumn;
    TraceSource* s = v.source;
    const std::int32_t first = *s->firstRecord, last = *s->lastRecord;
    std::int64_t x = static_cast<std::int64_t>(startColumn) * h;
    const std::int64_t end = static_cast<std::int64_t>(endColumn) * h;
    if (last < first) return span;
    std::int32_t n = TRACE_RecordAtViewTime(v, TRACE_PixelTime(v, x));
    if (n > last) return span;
    // The view starts ahead of the first record, so the pixels before that record stay unpainted.
    if (n < first) {
        n = first;
        const std::int64_t at = TRACE_RecordPixel(v, n, Read(s, n));
        if (at >= end) return span;
        x = std::max(x, at);
    }
    TraceRecord before = Read(s, n);
    // "before" has to be the state that holds left of x, so a record starting at or after x is
    // replaced by its predecessor, if there is one.
    if (TRACE_RecordPixel(v, n, before) >= x && n != first) before = Read(s, --n);
    // "current" is the next record to enter the picture; the first record starts in its pixel.
    std::int32_t m = TRACE_RecordPixel(v, n, before) >= x ? n : n + 1;
    TraceRecord current = m <= last ? Read(s, m) : before;
    std::vector<std::uint32_t> once(v.lines.size()), again(v.lines.size());
    int counted = 0;
    while (x < end && m <= last) {
        const std::int64_t run = TRACE_RecordPixel(v, m, current) - x;
        if (run >= 1) {
            const std::int64_t k = std::min(run, end - x);
            p.Steady(before, static_cast<int>(x), static_cast<int>(k));
            x += k;
            if (x >= end) break;
        }
        // Records positioned before this time share pixel x and are folded into once and again.
        const std::int64_t edge = TRACE_PixelTime(v, x + 1);
        for (std::size_t i = 0; i < v.lines.size(); ++i) {
            once[i] = TRACE_TimingLineValue(v.lines[i], before) ^ TRACE_TimingLineValue(v.lines[i], current);
            again[i] = 0;
        }
        before = current;
        for (++m; m <= last; ++m) {
            current = Read(s, m);
            if (TRACE_RecordPosition(v, m, current) >= edge) break;
            for (std::size_t i = 0; i < v.lines.size(); ++i) {
                const std::uint32_t d = TRACE_TimingLineValue(v.lines[i], current) ^ TRACE_TimingLineValue(v.lines[i], before);
                // again must be updated before once, or a first change would count as a repeated
                // one. For a bus going 0, 1, 3, 2, once becomes 1, then 3, while again stays 0
                // until bit 0 changes back.
                again[i] |= d & once[i];
                once[i] |= d;
            }
            before = current;
            // The signed difference keeps the comparison right when the tick counter wraps.
            if (++counted % kClockEvery == 0 && static_cast<std::int32_t>(HOST_GetTickCount() - deadline) > 0) {
                // The column holding x is incomplete and not counted: h = 8, startColumn 2 and x =
                // 45 give 5 - 2 = 3. With no finished column the work goes on, as returning 0
                // would report no progress.
                const int finished = static_cast<int>(x / h) - startColumn;
                if (finished >= 1) return finished;
                HOST_RefreshDisplay();
            }
        }
        // Here "before" is the last record within the pixel, and current, if records remain, the
        // first one beyond it, which the next round starts from.
        p.Changed(static_cast<int>(x), before, once, again);
        ++x;
    }
    return span;
}
