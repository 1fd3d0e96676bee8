/*
 * Measures times between events in a trace and shows them as a histogram window.
 * TRACE_DurationCommand reads scale and options into g_opt, moves them into a Histogram owned by
 * g_windows and opens the window; nothing is measured until Redraw asks for the lines.
 * TRACE_HistogramLines then runs TRACE_AnalyseDuration slice by slice, which finds the intervals
 * and files them through Count. Check, the menu actions and the zoom steps call Histogram::Reset,
 * after which the next redraw computes anew. Clicks store the picked bin, which the footer and the
 * list commands use.
 */
#include "trace/analysis/duration.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "core/args.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "core/numformat.h"
#include "core/services.h"
#include "core/timing.h"
#include "trace/analysis/stat_columns.h"
#include "trace/analysis/stat_context.h"
#include "trace/analysis/stat_instrument.h"
#include "trace/display/actions.h"
#include "trace/list.h"
#include "trace/display/text_lines.h"
#include "trace/source.h"
#include "win/output.h"
#include "win/guievent.h"
#include "win/window.h"
#include "win/winmgr.h"

namespace {

constexpr std::uint32_t kSliceMs = 100;
constexpr int kPollEvery = 16;
constexpr std::uint64_t kSmallestWidth = DUR_DEFAULT_WIDTH / 1000;   // zooming in below one unit
constexpr std::uint64_t kPageBins = 4;

// The earlier of two records, either of them none.
std::int32_t Earlier(std::int32_t a, std::int32_t b) {
    if (a == TRACE_NOT_GIVEN) return b;
    return b == TRACE_NOT_GIVEN ? a : std::min(a, b);
}

// A filter replaces its mark: with FilterA given, mark A of the record no longer matters. Marks
// are taken from program fetches only, while filters see other records too. DUR_EVENT_ANY is set
// for each record when there is no FilterA, otherwise for its matches, which is what the distance
// histogram counts.
std::uint32_t EventFlags(const Histogram& h, std::int32_t n, const TraceRecord& r) {
    const std::uint8_t marks = TRACE_IsFetch(r) ? r.status[TRACE_FLAG_BYTE] : 0;
    std::uint32_t f = 0;
    const bool a = h.filterA.empty() ? (marks & TRACE_MARK_A) != 0 : TRACE_MatchTerms(h.filterA, h.source, n, r);
    const bool b = h.filterB.empty() ? (marks & TRACE_MARK_B) != 0 : TRACE_MatchTerms(h.filterB, h.source, n, r);
    if (a) f |= DUR_EVENT_A;
    if (b) f |= DUR_EVENT_B;
    if (h.filterA.empty() || a) f |= DUR_EVENT_ANY;
    return f;
}

// Doubles the width, the origin moved down to a multiple of it; each old bin falls whole into
// one new bin.
void Grow(Histogram& h) {
    // The origin must be a multiple of the old width for bins to fall whole into new ones;
    // starting at width 1 and rounding down here keeps that true. Width 10 and origin 30 become 20
    // and 20: the old bin 30 to 40 goes to bin 1, the old bins 40 to 50 and 50 to 60 both go to
    // bin 2.
    const std::uint64_t width = h.width * 2, origin = h.origin / width * width;
    std::vector<HistogramBin> bins(h.bin.size());
    bins.front() = h.bin.front();
    bins.back() = h.bin.back();
    for (int k = 1; k <= h.bins; ++k) {
        const HistogramBin& old = h.bin[static_cast<std::size_t>(k)];
        const std::uint64_t at = (h.origin + static_cast<std::uint64_t>(k - 1) * h.width - origin) / width + 1;
        HistogramBin& to = bins[static_cast<std::size_t>(std::min<std::uint64_t>(at, static_cast<std::uint64_t>(h.bins) + 1))];
        to.count += old.count;
        to.first = Earlier(to.first, old.first);
        // The second condition lets a bin whose longest interval is 0 still hand over its record.
        if (old.longest > to.longest || to.longestRecord == TRACE_NOT_GIVEN) {
            to.longest = std::max(to.longest, old.longest);
            if (old.longestRecord != TRACE_NOT_GIVEN) to.longestRecord = old.longestRecord;
        }
    }
    h.bin = std::move(bins);
    h.width = width;
    h.origin = origin;
}

// Files one interval that ends at the given record. Bin 0 takes what lies below the origin and bin
// bins + 1 what lies beyond the scale. With origin 0, width 12800 and 16 bins, 30000 goes to bin 3
// and 204800 to bin 17.
void Count(Histogram& h, std::uint64_t interval, std::int32_t record) {
    ++h.samples;
    h.sum += interval;
    h.min = std::min(h.min, interval);
    h.max = std::max(h.max, interval);
    if (h.autoScale) {
        // The first interval becomes the origin, at the width of 1 that Reset has set. Later ones
        // widen the scale until they fit: from origin 1000, an interval of 3 needs ten doublings,
        // to width 1024 and origin 0. With automatic scale the two outer bins therefore stay
        // empty.
        if (h.samples == 1) h.origin = interval;
        while (interval < h.origin || interval >= h.origin + h.width * static_cast<std::uint64_t>(h.bins)) Grow(h);
    }
    const std::uint64_t k = interval < h.origin ? 0 : (interval - h.origin) / h.width + 1;
    const std::size_t at = static_cast<std::size_t>(std::min<std::uint64_t>(k, static_cast<std::uint64_t>(h.bins) + 1));
    HistogramBin& b = h.bin[at];
    ++b.count;
    // The outer bins keep counts but no records, so their lines have no list command.
    if (at >= 1 && at <= static_cast<std::size_t>(h.bins)) {
        b.first = Earlier(b.first, record);
        // Testing for a missing record as well lets an interval of length 0 name its record. Among
        // equally long intervals the first one filed stays.
        if (interval > b.longest || b.longestRecord == TRACE_NOT_GIVEN) {
            b.longest = std::max(b.longest, interval);
            b.longestRecord = record;
        }
    }
}

// The option handlers receive nothing but a CommandValue, so they collect their results here.
// TRACE_DurationCommand clears it before reading and moves the histogram out afterwards.
struct Options {
    Histogram h;
} g_opt;

// The value is the row of the table: start event, then end event. Rows 0 and 3 have the same event
// on both sides, which the analysis treats as consecutive events.
int Mask(CommandValue v) {
    static const std::uint32_t kMasks[][2] = {{DUR_EVENT_A, DUR_EVENT_A}, {DUR_EVENT_A, DUR_EVENT_B},
                                               {DUR_EVENT_B, DUR_EVENT_A}, {DUR_EVENT_B, DUR_EVENT_B}};
    g_opt.h.startMask = kMasks[v][0];
    g_opt.h.endMask = kMasks[v][1];
    return 1;
}
// The values are those in the option tables below; INCremental and FULL share value 1, and both
// turn accumulation off.
int Switch(CommandValue v) {
    switch (v) {
        case 0: g_opt.h.accumulate = true; break;
        case 1: g_opt.h.accumulate = false; break;
        case 2: g_opt.h.linear = false; break;
        case 3: g_opt.h.linear = true; break;
        case 4: TRACE_CurrentSource() = TRACE_MethodFileSource(); break;
        default: break;
    }
    return 1;
}
int FilterA(CommandValue) {
    TRACE_ReadFilter(&g_opt.h.filterA, &g_opt.h.filterAText);
    return 1;
}
int FilterB(CommandValue) {
    TRACE_ReadFilter(&g_opt.h.filterB, &g_opt.h.filterBText);
    return 1;
}
const CommandEntry kBinsPrompt[] = {
    {CMD_REMEMBER, nullptr, nullptr, " <bins>  ", 0, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
// Accepts 1 to DUR_MAX_BINS. Only the number is stored; the bin vector gets its size later, in
// Reset.
int Number(CommandValue) {
    CBF_ReadNumberArg(kBinsPrompt);
    const std::int64_t v = CBF_Result().value.i;
    if (v < 1) CBF_RaiseError("##cbf_valtoosmall");
    if (v > DUR_MAX_BINS) CBF_RaiseError("##cbf_valtoolarge");
    g_opt.h.bins = static_cast<int>(v);
    return 1;
}

constexpr std::uint32_t K = CMD_KEYWORD;
const CommandEntry kDurationOptions[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "FILE", nullptr, "  FILE   ", 4, Switch, nullptr},
    {K, "ATOA", nullptr, "  ATOA   ", 0, Mask, nullptr},
    {K, "ATOB", nullptr, "  ATOB   ", 1, Mask, nullptr},
    {K, "BTOA", nullptr, "  BTOA   ", 2, Mask, nullptr},
    {K, "BTOB", nullptr, "  BTOB   ", 3, Mask, nullptr},
    {K, "FA", "FILTERA", " FilterA ", 0, FilterA, nullptr},
    {K, "FB", "FILTERB", " FilterB ", 0, FilterB, nullptr},
    {K, "A", "ACCUMULATE", "Accumulate", 0, Switch, nullptr},
    {K, "INC", "INCREMENTAL", "INCremental", 1, Switch, nullptr},
    {K, "FULL", nullptr, "  FULL   ", 1, Switch, nullptr},
    {K, "N", "NUMBER", " Number  ", 0, Number, nullptr},
    {K, "LOG", nullptr, "   LOG   ", 2, Switch, nullptr},
    {K, "LIN", "LINEAR", " LINear  ", 3, Switch, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
// The distance has no choice of events, and its Filter is stored as filter A, since that one
// decides DUR_EVENT_ANY.
const CommandEntry kDistanceOptions[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "FILE", nullptr, "  FILE   ", 4, Switch, nullptr},
    {K, "F", "FILTER", " Filter  ", 0, FilterA, nullptr},
    {K, "A", "ACCUMULATE", "Accumulate", 0, Switch, nullptr},
    {K, "INC", "INCREMENTAL", "INCremental", 1, Switch, nullptr},
    {K, "FULL", nullptr, "  FULL   ", 1, Switch, nullptr},
    {K, "N", "NUMBER", " Number  ", 0, Number, nullptr},
    {K, "LOG", nullptr, "   LOG   ", 2, Switch, nullptr},
    {K, "LIN", "LINEAR", " LINear  ", 3, Switch, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

struct HistogramWindow {
    Histogram h;
};
// Owns the histogram of each open window. A map keeps its elements in place when others are added
// or erased, so g_last and the pointers that Of returns stay good until their own window is
// destroyed.
std::map<const WindowRecord*, HistogramWindow> g_windows;
Histogram* g_last = nullptr;

std::string Time(std::uint64_t t) {
    char buf[64] = {};
    WIN_FormatTime(buf, static_cast<std::int64_t>(t));
    return buf;
}

// Computing happens here, within the drawing: the first redraw after a reset runs the analysis,
// later ones show the finished counts.
int Redraw(WindowRecord* w) {
    auto it = g_windows.find(w);
    if (it == g_windows.end()) return 0;
    const std::vector<std::string> lines = TRACE_HistogramLines(it->second.h);
    return TRACE_DrawLines(w, lines);
}

void Destroyed(WindowRecord* w) {
    auto it = g_windows.find(w);
    if (it == g_windows.end()) return;
    // This must come before the erase, as g_last points into the map element.
    if (g_last == &it->second.h) g_last = nullptr;
    g_windows.erase(it);
}

// New trace data make a window compute anew (on top of its counts with Accumulate).
int Check(WindowRecord* w) {
    auto it = g_windows.find(w);
    // A run that was broken off is not compared with the source; the next redraw resumes it from
    // where it stopped.
    if (it == g_windows.end() || !it->second.h.done) return 0;
    Histogram& h = it->second.h;
    if (TRACE_SourceStamp(h.source) == h.stamp) return 0;
    // With Accumulate the counts, sum and scale stay, while the record numbers are dropped because
    // they refer to the old data.
    h.Reset(!h.accumulate);
    w->changeFlags |= WIN_CH_REDRAW;
    return 1;
}

Histogram* Of(WindowRecord* w) {
    auto it = g_windows.find(w);
    return it == g_windows.end() ? nullptr : &it->second.h;
}

// The status line: the range of the bin picked last.
void Footer(WindowRecord* w) {
    const Histogram* h = Of(w);
    // The outer bins have no two-sided range and show nothing. With origin 0 and width 12800, bin
    // 3 gives the times of 25600 and 38400.
    if (!h || h->picked < 1 || h->picked > h->bins) return;
    const std::uint64_t from = h->origin + static_cast<std::uint64_t>(h->picked - 1) * h->width;
    WIN_PutText(Time(from) + "--" + Time(from + h->width));
}

// Actions that have a command run it; the remaining ones change the scale. The range test relies
// on the zoom, page and Init actions standing together in the enum, so a list action without a
// record ends here with 0.
int MenuAction(CommandValue action) {
    WindowRecord* w = WIN_CurrentWindow();
    Histogram* h = Of(w);
    if (!h) return 0;
    const std::string text = TRACE_HistogramCommand(*h, static_cast<int>(action));
    if (!text.empty()) return WIN_RunWindowCommand(text.c_str());
    if (action < HA_ZOOM_IN || action > HA_INIT) return 0;
    TRACE_HistogramStep(*h, static_cast<int>(action));
    w->changeFlags |= WIN_CH_REDRAW;
    return 1;
}

#define HA_ENTRY(label, action) {CMD_SOFTKEY, "", "", "         ", action, MenuAction, label}
const CommandEntry kWindowMenu[] = {
    HA_ENTRY("[:aconfig]Setup...", HA_SETUP), HA_ENTRY("[:achart]Chart", HA_CHART), HA_ENTRY("[:zoominx]Zoom in", HA_ZOOM_IN),
    HA_ENTRY("[:zoomoutx]Zoom out", HA_ZOOM_OUT), HA_ENTRY("[:up3d]Move up a page", HA_PAGE_UP),
    HA_ENTRY("[:down3d]Move down a page", HA_PAGE_DOWN), HA_ENTRY("[:init]Init", HA_INIT),
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
const CommandEntry kBinMenu[] = {
    HA_ENTRY("[:alist]List first", HA_LIST_FIRST), HA_ENTRY("[:alist]List max", HA_LIST_MAX),
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
#undef HA_ENTRY

// A click picks the bin of its line (the first line is the column titles); a double click lists
// the trace from the bin's first record. The bin's menu offers what the bin has.
int WindowProc(WindowRecord* w, int message) {
    Histogram* h = Of(w);
    if (!h || (message != WIN_MSG_CONTEXT && message != WIN_MSG_PRESS && message != WIN_MSG_DOUBLE)) return 0;
    const int bin = w->cursorLine - 1;
    if (bin < 0 || bin > h->bins + 1) return 0;
    h->picked = bin;
    // The menu is static because the window keeps a pointer to it after the return. It is filled
    // afresh from kBinMenu on each click, so entries disabled for one bin are enabled again for
    // the next.
    static std::vector<CommandEntry> menu;
    menu.assign(std::begin(kBinMenu), std::end(kBinMenu));
    for (CommandEntry& e : menu)
        if (e.flags && TRACE_HistogramCommand(*h, static_cast<int>(e.value)).empty()) e.flags |= CMD_DISABLED;
    w->localMenu = menu.data();
    if (message != WIN_MSG_DOUBLE) return message == WIN_MSG_PRESS ? 1 : 0;
    const std::string text = TRACE_HistogramCommand(*h, HA_LIST_FIRST);
    return text.empty() ? 0 : WIN_RunWindowCommand(text.c_str());
}

// A time argument (or a plain number of time units); false when none was given.
bool ReadTime(std::uint64_t* out) {
    CBF_SkipBlanks();
    // Stops before a slash, so that options may follow directly when the times are left out.
    if (CBF_AtArgumentEnd() || *CBF_Cursor() == '/') return false;
    CBF_ReadArgument(PAR_BIT_TIME | PAR_BITS_INTCLASS | CBF_ARG_EMPTY | CBF_ARG_OPTIONS);
    const ExprValue& v = CBF_Result();
    if (v.type == PAR_BIT_EMPTY) return false;
    // Either form ends up in time units, and a negative value becomes 0 because origin and width
    // are unsigned.
    const std::int64_t t = v.type == PAR_BIT_TIME ? v.value.t.time : v.value.i;
    *out = static_cast<std::uint64_t>(std::max<std::int64_t>(t, 0));
    return true;
}

}  // namespace

// Prepares a new run from the first record. A full reset also clears the counts and totals; a
// partial one keeps them, so that the next run adds to them. The open start is dropped in both
// cases, so no interval reaches from one run into the next. The number of bins must be set before,
// as the vector is sized from it.
void Histogram::Reset(bool full) {
    pending = TRACE_NO_TIME;
    next = TRACE_NOT_GIVEN;
    done = false;
    bin.resize(static_cast<std::size_t>(bins) + 2);
    if (full) {
        samples = 0;
        sum = max = 0;
        // The largest signed time, so that the first interval replaces it.
        min = 0x7FFFFFFFFFFFFFFFull;
        for (HistogramBin& b : bin) b.count = 0;
        // A scale set by the user survives a full reset; an automatic one starts over, to be
        // placed by the first interval in Count.
        if (autoScale) {
            origin = 0;
            width = 1;
        }
    }
    // Record numbers hold for one run only, so they go even where the counts stay.
    for (HistogramBin& b : bin) {
        b.first = TRACE_NOT_GIVEN;
        b.longestRecord = TRACE_NOT_GIVEN;
        b.longest = 0;
    }
}

int TRACE_AnalyseDuration(Histogram& h) {
    if (h.done) return 1;
    TraceSource* s = h.source;
    const std::int32_t last = *s->lastRecord;
    if (h.next == TRACE_NOT_GIVEN) h.next = *s->firstRecord;
    const std::uint32_t start = HOST_GetTickCount();
    TraceRecord r;
    for (int k = 0; h.next <= last; ++k, ++h.next) {
        // The clock is read every 16 records and not before the first, so each call moves on. On
        // return h.next is the record still to be handled and h.pending the start still open,
        // which lets the next call continue in the middle of an interval.
        if (k > 0 && k % kPollEvery == 0 && HOST_GetTickCount() - start >= kSliceMs) return 0;
        const std::int32_t n = h.next;
        // Records left out of the analyses cancel the interval they fall into.
        if (TRACE_IsRecordMarked(s, n) == 1) {
            h.pending = TRACE_NO_TIME;
            continue;
        }
        s->readRecord(n, &r);
        if (!TRACE_HasTime(r.time)) continue;
        const std::uint32_t f = EventFlags(h, n, r);
        // With different events the start is noted before the end is tested, and a repeated start
        // replaces the earlier one: A at 100, A at 150 and B at 400 give 250. A further B at 500
        // counts nothing, since the start was used up.
        if (h.startMask != h.endMask && (f & h.startMask)) h.pending = r.time;
        if ((f & h.endMask) && h.pending != TRACE_NO_TIME) {
            Count(h, STAT_TimeFrom(h.pending, r.time), n);
            h.pending = TRACE_NO_TIME;
        }
        // For consecutive events the record that ends one interval starts the next, so its time is
        // stored only after the count: events at 100, 300 and 700 give 200 and 400. A start mask
        // of 0 is the distance, where the end event does both.
        if ((h.startMask == h.endMask && (f & h.startMask)) || (h.startMask == 0 && (f & h.endMask))) h.pending = r.time;
    }
    h.done = true;
    return 1;
}

std::vector<std::string> TRACE_HistogramLines(Histogram& h) {
    std::vector<std::string> out;
    if (h.source->queryState(0) == -1) return out;
    // The stamp is taken before the first record is read, so data that change during the run
    // differ from it and are noticed by Check.
    if (h.next == TRACE_NOT_GIVEN && !h.done) h.stamp = TRACE_SourceStamp(h.source);
    // A break leaves the loop with the counts reached so far, and these are drawn.
    while (!TRACE_AnalyseDuration(h))
        if (HOST_CheckBreakSilent(0)) break;
    out.push_back(std::string(12, ' ') + "      up to count       ratio");
    // Up to the last regular bin, a line shows the upper end of its bin: with origin 0 and width
    // 12800, bin 3 carries the time 38400. Bin 0 shows the origin itself.
    for (int i = 0; i <= h.bins + 1; ++i) {
        const HistogramBin& b = h.bin[static_cast<std::size_t>(i)];
        std::string line = Time(h.origin + static_cast<std::uint64_t>(i) * h.width);
        line += i == 0 ? " <          " : i == h.bins + 1 ? " >          " : "            ";
        char count[32];
        std::snprintf(count, sizeof count, "%10u.", b.count);
        line += count;
        if (h.samples) {
            // The product is formed in 64 bits because a large count times the scale factor may
            // not fit in 32. The ratio is taken of all samples, those in the outer bins included.
            const std::uint32_t ratio = static_cast<std::uint32_t>(std::uint64_t{b.count} * STAT_RATIO_WHOLE / h.samples);
            char pct[32] = {};
            WIN_FormatPercentMilli(pct, ratio);
            line += std::string(" ") + pct + " " + TRACE_StatBar(ratio, !h.linear);
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out.push_back(line);
    }
    std::string status = std::string(11, ' ') + "samples: " + std::to_string(h.samples) + ".";
    if (h.samples) {
        status.resize(std::max<std::size_t>(status.size(), 30), ' ');
        status += "avr:" + Time(h.sum / h.samples) + "  min:" + Time(h.min) + "  max:" + Time(h.max);
    }
    if (h.accumulate) status += "  ACCUMULATE";
    out.push_back(status);
    return out;
}

// A nonzero argument selects the distance, which has no start event and takes each event as an
// end. The optional arguments are the origin and then the width, so a width can only be given
// after an origin.
int TRACE_DurationCommand(CommandValue distance) {
    g_opt = Options{};
    if (distance) {
        g_opt.h.startMask = 0;
        g_opt.h.endMask = DUR_EVENT_ANY;
    }
    std::uint64_t origin = 0, width = DUR_DEFAULT_WIDTH;
    const bool originGiven = ReadTime(&origin);
    const bool widthGiven = originGiven && ReadTime(&width);
    CBF_ReadOptions(distance ? kDistanceOptions : kDurationOptions);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    if (!TRACE_StatInstrumentPresent()) CBF_RaiseError("!!no Analyzer");
    // Read after the options, as FILE switches the current source.
    TraceSource* s = TRACE_CurrentSource();
    TRACE_CheckReadable(s);
    TRACE_StopStatAutoTest();
    HistogramWindow hw{std::move(g_opt.h)};
    hw.h.source = s;
    hw.h.autoScale = !originGiven && !widthGiven;
    hw.h.origin = origin;
    // A width of 0 would make Count divide by zero.
    hw.h.width = std::max<std::uint64_t>(width, 1);
    // Comes after scale and source are set: it keeps a given scale, but replaces origin and width
    // when the scale is automatic.
    hw.h.Reset(true);
    WindowRecord* w = TRACE_OpenTextWindow(TRACE_StatWindowTitle(distance ? "Trace.STATistic.DIStance" : "Trace.STATistic.DURation").c_str(), 0, 0, 100,
                                           Redraw, Destroyed);
    if (!w) return 1;
    w->buttonMenu = kWindowMenu;
    w->checkProc = Check;
    w->footerProc = Footer;
    w->windowProc = WindowProc;
    w->localMenu = kBinMenu;
    // The histogram is stored only once the window exists, since the window is its key. Until then
    // the window's procedures find no entry and do nothing.
    g_last = &(g_windows[w] = std::move(hw)).h;
    return 1;
}

// The text is the stretch of the command line the reader has moved over, without trailing blanks.
// It is kept so that the chart command can repeat the condition as typed.
void TRACE_ReadFilter(std::vector<SearchTerm>* terms, std::string* text) {
    CBF_SkipBlanks();
    const char* from = CBF_Cursor();
    *terms = TRACE_ReadSearchItems(true);
    *text = std::string(from, CBF_Cursor());
    while (!text->empty() && text->back() == ' ') text->pop_back();
}

std::string TRACE_HistogramCommand(const Histogram& h, int action) {
    const TraceSource* s = h.source;
    const std::string p = TRACE_SourceCommandPrefix(s);
    switch (action) {
        case HA_SETUP: return p;
        case HA_CHART: {
            // A start mask of 0 marks a distance histogram, which has just the one filter.
            if (h.startMask == 0) return p + ".Chart.DIStance" + (h.filterA.empty() ? "" : " /Filter " + h.filterAText) + TRACE_FileSuffix(s);
            std::string text = p + ".Chart.DURation";
            // A to B adds no option; the other three pairs are spelled out. The file suffix comes
            // last, after the filters.
            if (h.startMask == DUR_EVENT_B) text += h.endMask == DUR_EVENT_B ? " /BTOB" : " /BTOA";
            else if (h.endMask == DUR_EVENT_A) text += " /ATOA";
            if (!h.filterA.empty()) text += " /FilterA " + h.filterAText;
            if (!h.filterB.empty()) text += " /FilterB " + h.filterBText;
            return text + TRACE_FileSuffix(s);
        }
        case HA_LIST_FIRST:
        case HA_LIST_MAX: {
            // The pick is -1 before the first click.
            if (h.picked < 0 || h.picked >= static_cast<int>(h.bin.size())) return "";
            const HistogramBin& b = h.bin[static_cast<std::size_t>(h.picked)];
            const std::int32_t record = action == HA_LIST_FIRST ? b.first : b.longestRecord;
            return record == TRACE_NOT_GIVEN ? "" : p + ".List " + std::to_string(record) + "." + TRACE_SourceSuffixes(s);
        }
        default: return "";
    }
}

// Each step discards the counts, even with Accumulate, because the stored bins can't be divided
// again for another scale. The intervals are measured anew at the next redraw.
void TRACE_HistogramStep(Histogram& h, int action) {
    switch (action) {
        // Halving stops at kSmallestWidth, which is 12 by integer division: 25 becomes 12, and 12
        // stays.
        case HA_ZOOM_IN: h.width = std::max(h.width / 2, kSmallestWidth); break;
        case HA_ZOOM_OUT: h.width *= 2; break;
        // The origin stops at 0 instead of wrapping around: with width 12800 a page is 51200, so
        // an origin of 30000 goes to 0.
        case HA_PAGE_UP: h.origin -= std::min(h.origin, kPageBins * h.width); break;
        case HA_PAGE_DOWN: h.origin += kPageBins * h.width; break;
        default: break;
    }
    // Must precede the reset, which would otherwise put origin and width back to their automatic
    // start values.
    if (action != HA_INIT) h.autoScale = false;
    h.Reset(true);
}

// The histogram of the window opened last, or null once that window is destroyed; windows opened
// earlier are not fallen back to.
Histogram* TRACE_LastHistogram() { return g_last; }

void TRACE_ResetHistogramsForTests() {
    g_windows.clear();
    g_last = nullptr;
}
