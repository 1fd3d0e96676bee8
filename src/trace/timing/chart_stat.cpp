// The statistic charts over the Timing window's time axis: one line per function, task, class of a
// distribution or decoded protocol text, drawn as a bar while it is active. A pixel in which
// several were active marks each of them with the body plane alone; the task-state chart draws
// every task's state instead of a bar.
#include <algorithm>
#include <cstring>

#include "core/timing.h"
#include "hll/hll_print.h"
#include "sym/sym.h"
#include "trace/analysis/distribution.h"
#include "trace/analysis/nesting.h"
#include "trace/analysis/stat_context.h"
#include "trace/analysis/stat_instrument.h"
#include "trace/analysis/task_states.h"
#include "trace/analysis/var_states.h"
#include "trace/timing/timing_window.h"
#include "trace/timing/timing_options.h"
#include "win/refresh.h"
#include "win/window.h"

struct StatChart {
    StatContext ctx;
    int mode = 0;
    SourceStamp stamp;
    bool linesSet = false;
    std::vector<int> lineOf;   // by entry: its line, -1 none
};

namespace {

constexpr int kClockEvery = 10;
constexpr std::int64_t kRecordUnits = 256;
constexpr int kGroupingShift = 4, kProtocolBit = 0x80;
constexpr std::uint8_t kTasksOnly = 2;
constexpr std::int64_t kNoPixel = 0x7FFFFFFFFFFFFFFF;
constexpr int kNameColumnsMin = 5, kNameColumnsMax = 100;

bool IsDistribution(int mode) { return (mode & 0xF) == STATCHART_DISTRIB; }

// A port line or word of the window as an item the distribution reads: the kind in the first
// parameter byte, the line or word in the line field.
std::uint32_t LineItemValue(const TraceItem& item, const TraceRecord& r) {
    TimingLine l;
    l.kind = static_cast<TimingLineKind>(item.parameter[0]);
    l.index = item.line;
    l.bytes = item.bytes;
    return TRACE_TimingLineValue(l, r);
}

SearchTerm TermOf(const TimingLine& l, std::uint8_t* width) {
    *width = static_cast<std::uint8_t>(l.bytes);
    switch (l.kind) {
        case TL_ADDRESS: return SearchTerm{SI_ADDRESS};
        case TL_DATA: return SearchTerm{SI_DATA};
        case TL_ITEM: return SearchTerm{SI_ITEM, 0, 0, std::make_shared<const std::vector<TraceItem>>(1, *l.item)};
        default: break;
    }
    TraceItem item{};
    item.flags = 1;
    std::strncpy(item.label, l.name.c_str(), TI_LABEL_SIZE - 1);
    item.value = LineItemValue;
    item.parameter[0] = static_cast<std::uint8_t>(l.kind);
    item.line = l.index;
    item.bytes = l.bytes;
    return SearchTerm{SI_ITEM, 0, 0, std::make_shared<const std::vector<TraceItem>>(1, item)};
}

std::uint8_t DistributionKind(int mode) {
    if (mode & kProtocolBit) return DIST_PROTOCOL;
    switch ((mode >> kGroupingShift) & 0x7) {
        case 0: return DIST_ITEMS;
        case 3: return DIST_LINE;
        case 7: return DIST_SYMBOL;
        default: return DIST_ADDRESS;
    }
}

const char* TitleOf(int mode) {
    if (mode & kProtocolBit) return "protocol";
    if (IsDistribution(mode)) return (mode >> kGroupingShift) & 0xF ? "address" : "  class";
    return "  range";
}

// The lines are the entries that were active, in the analysis's display order (every task of a
// task-state chart); an entry merged into another is drawn on the other's line.
void SetLines(TimingView& v, StatChart& sc) {
    const StatContext& c = sc.ctx;
    v.lines.clear();
    sc.lineOf.assign(c.entries.size(), -1);
    std::vector<bool> active(c.entries.size(), c.kind == STAT_TASK_STATES || c.kind == STAT_VAR_STATES);
    for (const StatActivity& a : c.activity) {
        int e = a.entry;
        while (e >= 0 && static_cast<std::size_t>(e) < c.entries.size() && c.entries[static_cast<std::size_t>(e)].mergedInto >= 0)
            e = c.entries[static_cast<std::size_t>(e)].mergedInto;
        if (e >= 0 && static_cast<std::size_t>(e) < c.entries.size()) active[static_cast<std::size_t>(e)] = true;
    }
    for (int e : c.order) {
        if (!active[static_cast<std::size_t>(e)]) continue;
        sc.lineOf[static_cast<std::size_t>(e)] = static_cast<int>(v.lines.size());
        TimingLine l;
        l.name = c.entries[static_cast<std::size_t>(e)].name;
        // A variable's value text: its bytes in hexadecimal, of 8 bytes the lower four.
        const int size = c.entries[static_cast<std::size_t>(e)].varSize;
        l.bytes = size == 8 ? 4 : size;
        v.lines.push_back(l);
    }
    for (std::size_t e = 0; e < c.entries.size(); ++e) {
        const int into = c.entries[e].mergedInto;
        if (into >= 0) sc.lineOf[e] = sc.lineOf[static_cast<std::size_t>(into)];
    }
    sc.linesSet = true;
}

// Planes as a mask, bit n for plane n.
constexpr int kLow = 1 << TIMING_LOW, kHigh = 1 << TIMING_HIGH, kBody = 1 << TIMING_BODY, kBar = kLow | kHigh;

// The state codes of the task-state chart and the planes each draws.
enum : std::uint8_t { kMixedState = 5 };
int StatePlanes(std::uint8_t code) {
    switch (code) {
        case TS_RUN: return kBar;
        case TS_RDY: return kLow | kBody;
        case TS_WAIT: return kHigh;
        case TS_SUSP: return kLow;
        case kMixedState: return kBody;
        default: return 0;
    }
}

// The working state of one call: the window, its geometry, the activity and the lines shown.
struct Painter {
    WindowRecord* w;
    TimingView& v;
    StatChart& sc;
    int h, full, firstLine, lastLine;

    std::uint8_t Bit(int x) const { return static_cast<std::uint8_t>((1u << (h - 1)) >> (x % h)); }

    std::int64_t Position(const StatActivity& a) const {
        return v.scale == TS_RECORDS ? (static_cast<std::int64_t>(a.record) - *v.source->firstRecord) * kRecordUnits
                                     : static_cast<std::int64_t>(a.time);
    }
    std::int64_t Pixel(const StatActivity& a) const { return TRACE_TimeToPixel(v, Position(a)); }

    int LineOf(int entry) const {
        if (entry < 0 || static_cast<std::size_t>(entry) >= sc.lineOf.size()) return -1;
        const int line = sc.lineOf[static_cast<std::size_t>(entry)];
        return line >= firstLine && line <= lastLine ? line : -1;
    }

    // Planes over pixels x..e - 1 of a line, by whole cells where they can.
    void Fill(int line, std::int64_t x, std::int64_t e, int planes) {
        if (!planes) return;
        for (std::int64_t p = x; p < e;) {
            std::uint8_t* c = TRACE_TimingCell(w, line, static_cast<int>(p / h));
            if (!c) return;
            const bool whole = p % h == 0 && p + h <= e;
            const std::uint8_t bits = whole ? static_cast<std::uint8_t>(full) : Bit(static_cast<int>(p));
            for (int plane = TIMING_LOW; plane <= TIMING_BODY; ++plane)
                if (planes & (1 << plane)) c[plane] |= bits;
            p += whole ? h : 1;
        }
    }

    std::uint8_t StateOf(const StatActivity& a, int entry) const {
        if (entry < 0 || static_cast<std::uint32_t>(entry) >= a.stateCount) return 0;
        return sc.ctx.activityStates[a.states + static_cast<std::uint32_t>(entry)];
    }

    // A variable's bands, by line: where its value held, for the value text once they are drawn.
    struct Segment {
        std::int64_t start, end;
        std::uint64_t value;
    };
    std::vector<std::vector<Segment>> bands = std::vector<std::vector<Segment>>(v.lines.size());

    void Band(int line, std::int64_t x, std::int64_t e, std::uint64_t value) {
        Fill(line, x, e, kBar | kBody);
        std::vector<Segment>& b = bands[static_cast<std::size_t>(line)];
        if (!b.empty() && b.back().end == x && b.back().value == value) b.back().end = e;
        else b.push_back(Segment{x, e, value});
    }

    // A typed variable's value over pixels x..e - 1: the planes of the state it stands for when
    // the chart decodes states, else a band. The value compared is its last four bytes.
    void Value(int line, std::int64_t x, std::int64_t e, std::uint64_t value) {
        static constexpr int kStatePlanes[TIMING_DECODE_STATES] = {0, kLow, kHigh, kBar, kBody, kLow | kBody, kHigh | kBody};
        if (v.fill & TIMING_DECODE)
            for (int i = 0; i < TIMING_DECODE_STATES; ++i)
                if (v.cycles[static_cast<std::size_t>(i)] == static_cast<std::uint32_t>(value)) return Fill(line, x, e, kStatePlanes[i]);
        Band(line, x, e, value);
    }

    void PutText(int line, int column, const std::string& text) {
        for (std::size_t k = 0; k < text.size(); ++k)
            if (std::uint8_t* c = TRACE_TimingCell(w, line, column + static_cast<int>(k))) {
                std::memset(c, 0, TIMING_FALL + 1);
                c[TIMING_TEXT] = static_cast<std::uint8_t>(text[k]);
            }
    }

    // A variable's value as its type shows it (its bytes most significant first); FillFirst shows
    // a quoted character without its quotes. Without a type the value as the line's bus value.
    std::string ValueText(const TimingLine& l, const StatEntry* e, std::uint64_t value, bool first) const {
        if (!e || !e->varType) return TRACE_FormatBusValue(static_cast<std::uint32_t>(value), l.bytes, l.format);
        std::uint8_t bytes[8];
        const int size = std::max<int>(e->varSize, 1);
        for (int i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * (size - 1 - i)));
        std::string text;
        if (HLL_FormatVariableValue(&text, e->varType, bytes, size) == HLL_TEXT_CHAR && first) text = text.substr(1, text.size() - 2);
        return text;
    }

    // The value written into the whole cells of each band from its start; a text longer than the
    // room ends in "." at its last cell. A band of fewer than two cells gets none unless FillFirst
    // is set; FILL and FillFirst repeat the text after a blank cell while a whole copy fits
    // (FillFirst puts single characters side by side).
    void PlaceTexts() {
        const bool first = v.fill & TIMING_FILL_FIRST, repeat = v.fill & (TIMING_FILL | TIMING_FILL_FIRST);
        std::vector<const StatEntry*> entryOf(bands.size(), nullptr);
        for (std::size_t entry = 0; entry < sc.lineOf.size() && entry < sc.ctx.entries.size(); ++entry)
            if (const int line = LineOf(static_cast<int>(entry)); line >= 0 && static_cast<std::size_t>(line) < bands.size())
                entryOf[static_cast<std::size_t>(line)] = &sc.ctx.entries[entry];
        for (std::size_t line = 0; line < bands.size(); ++line) {
            const TimingLine& l = v.lines[line];
            for (const Segment& b : bands[line]) {
                const int from = static_cast<int>((b.start + h - 1) / h), to = static_cast<int>(b.end / h);
                if (to - from < (first ? 1 : 2)) continue;
                std::string text = ValueText(l, entryOf[line], b.value, first);
                if (text.empty()) continue;
                if (static_cast<int>(text.size()) > to - from) text = text.substr(0, static_cast<std::size_t>(to - from - 1)) + ".";
                const int size = static_cast<int>(text.size()), step = size + (first && size == 1 ? 0 : 1);
                for (int at = from; at + size <= to; at += step) {
                    PutText(static_cast<int>(line), at, text);
                    if (!repeat) break;
                }
            }
        }
    }

    void SteadyVariables(const StatActivity& a, std::int64_t x, std::int64_t e) {
        for (std::size_t entry = 0; entry < sc.lineOf.size(); ++entry) {
            const int line = LineOf(static_cast<int>(entry));
            if (line < 0 || !sc.ctx.entries[entry].varSize) continue;
            const std::uint64_t value = TRACE_VarValueAt(sc.ctx, a, static_cast<int>(entry));
            if (value == STAT_NO_VALUE) continue;
            Value(line, x, e, value);
        }
    }

    // Pixel x holds the changes of events a..b - 1: one is a crossing, more the body plane; a
    // variable that did not change there goes on as a band.
    void MixedVariables(std::size_t a, std::size_t b, std::int64_t x) {
        const std::vector<StatActivity>& act = sc.ctx.activity;
        for (std::size_t entry = 0; entry < sc.lineOf.size(); ++entry) {
            const int line = LineOf(static_cast<int>(entry));
            if (line < 0) continue;
            const int e = static_cast<int>(entry);
            const bool typed = sc.ctx.entries[entry].varSize != 0;
            // A typed variable begins with the value its first access shows; the first access of
            // one without a type is a change of its count like every other.
            auto valueAt = [&](std::size_t i) {
                const std::uint64_t v = TRACE_VarValueAt(sc.ctx, act[i], e);
                return !typed && v == STAT_NO_VALUE ? 0 : v;
            };
            std::uint64_t value = a > 0 ? valueAt(a - 1) : typed ? STAT_NO_VALUE : 0;
            int changes = 0;
            for (std::size_t i = a; i < b; ++i) {
                const std::uint64_t now = valueAt(i);
                if (now != value && value != STAT_NO_VALUE) ++changes;
                value = now;
            }
            if (value == STAT_NO_VALUE) continue;
            if (!changes && typed) Value(line, x, x + 1, value);
            else if (changes) Fill(line, x, x + 1, changes == 1 ? kBar : kBody);
        }
    }

    void Steady(const StatActivity& a, std::int64_t x, std::int64_t e) {
        if (sc.ctx.kind == STAT_VAR_STATES) return SteadyVariables(a, x, e);
        if (sc.ctx.kind != STAT_TASK_STATES) {
            if (const int line = LineOf(a.entry); line >= 0) Fill(line, x, e, kBar);
            return;
        }
        for (std::size_t entry = 0; entry < sc.lineOf.size(); ++entry)
            if (const int line = LineOf(static_cast<int>(entry)); line >= 0)
                Fill(line, x, e, StatePlanes(StateOf(a, static_cast<int>(entry))));
    }

    // The events a..b - 1 fall into pixel x.
    void Mixed(std::size_t a, std::size_t b, std::int64_t x) {
        if (sc.ctx.kind == STAT_VAR_STATES) return MixedVariables(a, b, x);
        const std::vector<StatActivity>& act = sc.ctx.activity;
        if (sc.ctx.kind == STAT_TASK_STATES) {
            for (std::size_t entry = 0; entry < sc.lineOf.size(); ++entry) {
                const int line = LineOf(static_cast<int>(entry));
                if (line < 0) continue;
                std::uint8_t code = StateOf(act[a], static_cast<int>(entry));
                for (std::size_t i = a + 1; i < b; ++i)
                    if (StateOf(act[i], static_cast<int>(entry)) != code) code = kMixedState;
                Fill(line, x, x + 1, StatePlanes(code));
            }
            return;
        }
        bool same = true;
        for (std::size_t i = a + 1; i < b; ++i) same = same && act[i].entry == act[a].entry;
        for (std::size_t i = a; i < b; ++i)
            if (const int line = LineOf(act[i].entry); line >= 0) {
                if (same) Fill(line, x, x + 1, kBar);
                else Fill(line, x, x + 1, kBody);
            }
    }

    // The pixel after the last record: nothing is active beyond it.
    std::int64_t EndPixel() const {
        const TraceSource* s = v.source;
        if (*s->lastRecord < *s->firstRecord) return 0;
        const std::int64_t end = v.scale == TS_RECORDS ? (static_cast<std::int64_t>(*s->lastRecord) - *s->firstRecord) * kRecordUnits
                                                       : static_cast<std::int64_t>(*s->lastTime);
        return TRACE_TimeToPixel(v, end) + 1;
    }

    int Paint(int startColumn, int endColumn) {
        const std::vector<StatActivity>& act = sc.ctx.activity;
        const std::int64_t x0 = static_cast<std::int64_t>(startColumn) * h;
        const std::int64_t x1 = std::min<std::int64_t>(static_cast<std::int64_t>(endColumn) * h, EndPixel());
        const std::uint32_t deadline = HOST_GetTickCount() + TIMING_PASS_MS;
        // The first event at or after the span's first pixel, and the one active before it.
        std::size_t next = static_cast<std::size_t>(
            std::partition_point(act.begin(), act.end(), [&](const StatActivity& a) { return Pixel(a) < x0; }) - act.begin());
        std::size_t current = next > 0 ? next - 1 : act.size();   // act.size(): none active
        int counted = 0;
        for (std::int64_t x = x0; x < x1;) {
            const std::int64_t at = next < act.size() ? std::max(Pixel(act[next]), x) : kNoPixel;
            if (at > x) {
                if (current < act.size()) Steady(act[current], x, std::min(at, x1));
                x = std::min(at, x1);
                continue;
            }
            const std::size_t from = next;
            while (next < act.size() && Pixel(act[next]) <= x) ++next;
            Mixed(from, next, x);
            current = next - 1;
            ++x;
            counted += static_cast<int>(next - from);
            if (counted >= kClockEvery) {
                counted = 0;
                if (static_cast<std::int32_t>(HOST_GetTickCount() - deadline) > 0) {
                    const int finished = static_cast<int>(x / h) - startColumn;
                    if (finished >= 1) {
                        PlaceTexts();
                        return finished;
                    }
                    HOST_RefreshDisplay();
                }
            }
        }
        PlaceTexts();
        return endColumn - startColumn;
    }
};

}  // namespace

void TRACE_SetUpStatChart(WindowRecord*, TimingView& v, const ChartRequest& chart) {
    auto sc = std::make_shared<StatChart>();
    sc->mode = chart.statMode;
    StatContext& c = sc->ctx;
    const int mode = chart.statMode;
    if (IsDistribution(mode)) {
        TRACE_InitStatContext(c, v.source, STAT_DISTRIBUTION, false);
        c.distKind = DistributionKind(mode);
        c.protocol = chart.protocol;
        if (c.distKind == DIST_ITEMS)
            for (const TimingLine& l : v.lines) {
                std::uint8_t width = 0;
                c.items.push_back(TermOf(l, &width));
                c.itemWidths.push_back(width);
            }
        v.lines.clear();
        // An instrument's items judge their values, and its sort setting orders the classes.
        if (const StatInstrument* i = TRACE_StatInstrument()) {
            c.fits = i->fits;
            c.sort = i->sort;
        }
    } else if (mode == STATCHART_VARSTATE) {
        TRACE_InitStatContext(c, v.source, STAT_VAR_STATES, false);
    } else if (mode == STATCHART_TASKSTATE) {
        TRACE_InitStatContext(c, v.source, STAT_TASK_STATES, false);
        c.taskMode = kTasksOnly;
    } else {
        TRACE_InitStatContext(c, v.source, STAT_FUNC, false);
        c.taskMode = static_cast<std::uint8_t>((mode >> 8) & 3);
        c.cts = chart.cts;
    }
    if (chart.filters) c.filter = chart.filters->a;
    c.logActivity = true;
    v.statChart = std::move(sc);
    v.title = TitleOf(mode);
    v.nameEnd = TRACE_StatChartColumns() - 2;
}

int TRACE_StatChartColumns() { return std::clamp(SYM_Settings().nameWidth, kNameColumnsMin, kNameColumnsMax); }

int TRACE_PaintStatChart(WindowRecord* w, int endColumn, int lastLine, int startColumn, int firstLine) {
    TimingView* view = TRACE_TimingViewOf(w);
    if (!view || !view->statChart) return 0;
    TimingView& v = *view;
    StatChart& sc = *v.statChart;
    const SourceStamp now = TRACE_SourceStamp(v.source);
    if (sc.ctx.closed && !(now == sc.stamp)) {
        TRACE_ResetStatContext(sc.ctx, true);
        sc.linesSet = false;
    }
    if (!sc.ctx.closed) {
        if (sc.ctx.next == TRACE_NOT_GIVEN) sc.stamp = now;
        if (!TRACE_AnalyseStep(sc.ctx)) return 0;
    }
    if (!sc.linesSet) {
        // The lines are known now: the window takes them and paints on its next pass.
        SetLines(v, sc);
        w->changeFlags |= WIN_CH_REDRAW;
        return 0;
    }
    Painter p{w, v, sc, TRACE_CellPixels(w), (1 << TRACE_CellPixels(w)) - 1, firstLine, lastLine};
    return p.Paint(startColumn, endColumn);
}

const StatContext* TRACE_StatChartContext(const WindowRecord* w) {
    const TimingView* v = TRACE_TimingViewOf(w);
    return v && v->statChart ? &v->statChart->ctx : nullptr;
}

std::uint64_t TRACE_StatLineValue(const WindowRecord* w, int line, std::int32_t record) {
    const TimingView* v = TRACE_TimingViewOf(w);
    if (!v || !v->statChart) return 0;
    const StatChart& sc = *v->statChart;
    const std::vector<StatActivity>& act = sc.ctx.activity;
    const auto at = std::partition_point(act.begin(), act.end(), [&](const StatActivity& a) { return a.record <= record; });
    if (at == act.begin()) return STAT_NO_VALUE;
    const StatActivity& a = *(at - 1);
    int entry = -1;
    for (std::size_t e = 0; e < sc.lineOf.size() && entry < 0; ++e)
        if (sc.lineOf[e] == line && sc.ctx.entries[e].mergedInto < 0) entry = static_cast<int>(e);
    switch (sc.ctx.kind) {
        case STAT_VAR_STATES: return TRACE_VarValueAt(sc.ctx, a, entry);
        case STAT_TASK_STATES:
            return entry >= 0 && static_cast<std::uint32_t>(entry) < a.stateCount ? sc.ctx.activityStates[a.states + static_cast<std::uint32_t>(entry)]
                                                                                 : STAT_NO_VALUE;
        default: return a.entry >= 0 && static_cast<std::size_t>(a.entry) < sc.lineOf.size() && sc.lineOf[static_cast<std::size_t>(a.entry)] == line;
    }
}

int TRACE_StatChartMode(const WindowRecord* w) {
    const TimingView* v = TRACE_TimingViewOf(w);
    return v && v->statChart ? v->statChart->mode : 0;
}
