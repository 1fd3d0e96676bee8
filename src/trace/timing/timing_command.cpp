// The Timing command: its lines (port lines, named words, the address and data of the records),
// the record range and time per pixel column, and the options Timing shares with the charts.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <strings.h>

#include "core/args.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "core/services.h"
#include "core/softfloat.h"
#include "trace/items.h"
#include "trace/names.h"
#include "trace/source.h"
#include "trace/timing/timing_window.h"
#include "trace/timing/timing_options.h"

namespace {

// Reads the Timing command line into a TimingArgs and hands the outcome to the window creation.
// TRACE_ReadTimingArgs turns arguments into lines, a record range, a time scale and plain values
// up to the first '/'; the handlers in kOptionTable then store each option in g_opt, which the
// charts reach through TRACE_TimingOptions. g_opt and the table's lock flags outlive a command, so
// a command sets its own defaults and locks before it reads options. While a TimingInstrumentScope
// lives, g_instrument takes over argument reading, the presence check and the auto-test stop.
TimingOptions g_opt;
const TimingInstrument* g_instrument = nullptr;

// Checked after each argument: 600 lines pass, and one more raises an error.
constexpr int kMaxLines = 600;
// Negative like DEF's -1, so TRACE_ReadTimingArgs tells these groups from a single field by the
// sign. The line kinds stored in kItemTable must therefore stay non-negative.
constexpr std::intptr_t kAllLines = -2;
constexpr int kRecordPortLines = 8 * static_cast<int>(sizeof(TraceRecord::raw));
// Stands in the DECODE slots that got no number. A 0 there would match a variable whose value is 0
// and draw it as a decoded state.
constexpr std::uint32_t kUnsetCycle = 0x12345678;
constexpr int kAddressBytes = 4, kDataBytes = 2;

int SetTracking(CommandValue) {
    g_opt.tracking = 1;
    return 1;
}
int SetScale(CommandValue v) {
    g_opt.scale = static_cast<int>(v);
    return 1;
}
int SetCts(CommandValue) {
    g_opt.cts = 1;
    return 1;
}
// Clears just the two fill bits, so a DECODE given earlier on the line stays set.
int SetFill(CommandValue v) {
    // FILL and FillFirst exclude each other.
    g_opt.fill = (g_opt.fill & ~(TIMING_FILL | TIMING_FILL_FIRST)) | static_cast<int>(v);
    return 1;
}
int SetDecode(CommandValue) {
    g_opt.fill |= TIMING_DECODE;
    static const CommandEntry kPrompt[] = {{CMD_REMEMBER, nullptr, nullptr, "<cycles> ", 0, nullptr, nullptr},
                                           {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr}};
    // The position of a number selects its state: the first goes to slot 0, the second to slot 1.
    // Reading stops early at the end of the arguments or at the next option's '/', and the slots
    // not reached keep what they held.
    for (int i = 0; i < TIMING_DECODE_STATES; ++i) {
        CBF_SkipBlanks();
        if (CBF_AtArgumentEnd() || *CBF_Cursor() == '/') break;
        CBF_ReadNumberArg(kPrompt);
        g_opt.cycles[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(CBF_Result().value.i);
    }
    return 1;
}
int SetStyle(CommandValue v) {
    g_opt.drawStyle = static_cast<int>(v);
    return 1;
}
int SetColor(CommandValue) {
    // Adds bit 0 to the style already set, where SetStyle replaces the whole value.
    g_opt.drawStyle |= 1;
    return 1;
}
int SetLog(CommandValue) {
    g_opt.log = 1;
    return 1;
}
int SetFirst(CommandValue) {
    CBF_ReadNumberArg(CBF_ValuePrompt);
    g_opt.firstLane = static_cast<std::uint32_t>(CBF_Result().value.i);
    return 1;
}
int SetInterval(CommandValue v) {
    g_opt.interval = static_cast<int>(v);
    return 1;
}
int NoEffect(CommandValue) { return 1; }
// Serves both FILTER and FILTERA, so the later of the two on a line replaces the terms of the
// earlier.
int SetFilterA(CommandValue) {
    g_opt.filters.a = TRACE_ReadSearchItems(true);
    return 1;
}
int SetFilterB(CommandValue) {
    g_opt.filters.b = TRACE_ReadSearchItems(true);
    return 1;
}

constexpr std::uint32_t K = CMD_KEYWORD;
// Not const, because TRACE_LockTimingOptions changes the flags in place. Order matters: every
// entry from FILL down gets locked, so an option that Timing itself takes belongs above FILL.
// Walks skip the header, which has no keyword to compare, and end at the entry whose flags are 0.
CommandEntry kOptionTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "FILE", nullptr, "  FILE   ", 0, TRACE_FileSourceOption, nullptr},
    {K | CMD_LOCKED, "HT", nullptr, "   HT    ", 0, NoEffect, nullptr},
    {K | CMD_HIDDEN | CMD_LOCKED, "FT", "FLOWTRACE", "FlowTrace", 0, NoEffect, nullptr},
    {K | CMD_HIDDEN | CMD_LOCKED, "BT", "BUSTRACE", "BusTrace ", 0, NoEffect, nullptr},
    {K, "CTS", nullptr, "   CTS   ", 0, SetCts, nullptr},
    {K, "T", "TRACK", "  Track  ", 0, SetTracking, nullptr},
    {K, "RS", "RECSCALE", "RecScale ", TS_RECORDS, SetScale, nullptr},
    {K, "TS", "TIMESCALE", "TimeScale", TS_TIME, SetScale, nullptr},
    {K, "TZ", "TIMEZERO", "TimeZero ", TS_ZERO, SetScale, nullptr},
    {K, "TREF", "TIMEREF", " TimeREF ", TS_REF, SetScale, nullptr},
    {K, "FILL", nullptr, "  FILL   ", TIMING_FILL, SetFill, nullptr},
    {K, "FF", "FILLFIRST", "FillFirst", TIMING_FILL_FIRST, SetFill, nullptr},
    {K, "DECODE", nullptr, " DECODE  ", TIMING_DECODE, SetDecode, nullptr},
    {K, "P", "POINTS", " Points  ", TIMING_POINTS, SetStyle, nullptr},
    {K, "V", "VECTOR", " Vector  ", TIMING_VECTOR, SetStyle, nullptr},
    {K, "S", "STEPS", "  Steps  ", TIMING_STEPS, SetStyle, nullptr},
    {K, "I", "IMPULSES", "Impulses", TIMING_IMPULSES, SetStyle, nullptr},
    {K, "MM", "MINMAX", " MinMax  ", TIMING_MINMAX, SetStyle, nullptr},
    {K, "C", "COLOR", "  Color  ", 1, SetColor, nullptr},
    {K, "LOG", nullptr, "   LOG   ", 0, SetLog, nullptr},
    {K, "FIRST", nullptr, "  FIRST  ", 0, SetFirst, nullptr},
    {K, "ATOA", nullptr, "  ATOA   ", 0, SetInterval, nullptr},
    {K, "ATOB", nullptr, "  ATOB   ", 1, SetInterval, nullptr},
    {K, "BTOA", nullptr, "  BTOA   ", 2, SetInterval, nullptr},
    {K, "BTOB", nullptr, "  BTOB   ", 3, SetInterval, nullptr},
    {K, "F", "FILTER", " Filter  ", 0, SetFilterA, nullptr},
    {K, "FA", "FILTERA", " FilterA ", 0, SetFilterA, nullptr},
    {K, "FB", "FILTERB", " FilterB ", 0, SetFilterB, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

// Compares the first keyword exactly: "T" finds the tracking entry, "TRACK" gives null.
CommandEntry* Option(const char* keyword) {
    for (CommandEntry* e = kOptionTable + 1; e->flags; ++e)
        if (std::strcmp(e->keyword, keyword) == 0) return e;
    return nullptr;
}

// Has no handlers; the reader takes the value of the matched entry through CBF_LastKeyword.
const CommandEntry kItemTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "DEF", "DEFAULT", " DEFault ", -1, nullptr, nullptr},
    {K, "ALL", nullptr, "   ALL   ", kAllLines, nullptr, nullptr},
    {K, "A", "ADDRESS", " Address ", TL_ADDRESS, nullptr, nullptr},
    {K, "D", "DATA", "  Data   ", TL_DATA, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

// Converts by way of decimal text, so the result is no more precise than the digits
// FLOAT_FormatDefault prints.
double ToDouble(const SoftFloat& f) {
    char buf[96] = {};
    FLOAT_FormatDefault(buf, f);
    return std::strtod(buf, nullptr);
}

TimingLine FieldLine(TimingLineKind kind) {
    TimingLine l;
    l.kind = kind;
    l.bytes = kind == TL_ADDRESS ? kAddressBytes : kDataBytes;
    l.name = kind == TL_ADDRESS ? "Address" : "Data";
    return l;
}

std::vector<TimingLine> DefaultLines() { return {FieldLine(TL_ADDRESS), FieldLine(TL_DATA)}; }

// Does no range check of its own; the line number must be valid already. An inverted line shows a
// trailing "-" in its name.
TimingLine PortLine(int line) {
    TimingLine l;
    l.kind = TL_PORT;
    l.index = line;
    l.name = NAME_LineName(line) + (NAME_Line(line).inverted ? "-" : "");
    return l;
}

// A port line at the cursor: "p." and its number or its user's name.
bool TryPortLine(std::vector<TimingLine>* out) {
    const char* c = CBF_Cursor();
    // Returning false leaves the cursor where it was, so the next reader can try the same
    // argument.
    if ((c[0] != 'p' && c[0] != 'P') || c[1] != '.') return false;
    const char* end = c + 2;
    while (*end && *end != ' ' && *end != '\t' && *end != '/' && *end != ',') ++end;
    const std::string word(c + 2, end);
    if (word.empty()) return false;
    int line = -1;
    if (std::all_of(word.begin(), word.end(), [](char ch) { return std::isdigit(static_cast<unsigned char>(ch)) != 0; })) {
        // At most six digits reach std::stoi, which would throw on a number too large for int:
        // 99999999999 is cut to 999999 and left to the range check below.
        line = std::stoi(word.substr(0, 6));
    } else {
        // Ignores case and runs through all lines without stopping, so of two lines with the same
        // name the higher one is taken.
        for (int i = 0; i < NAME_PORT_LINES; ++i)
            if (!NAME_Line(i).name.empty() && strcasecmp(NAME_Line(i).name.c_str(), word.c_str()) == 0) line = i;
    }
    if (line < 0 || line >= NAME_PORT_LINES) CBF_RaiseError("##cbf_serror");
    CBF_SetCursor(end);
    out->push_back(PortLine(line));
    return true;
}

bool TryWord(std::vector<TimingLine>* out) {
    const char* c = CBF_Cursor();
    if ((c[0] != 'w' && c[0] != 'W') || c[1] != '.') return false;
    char word[64] = {};
    CBF_ReadWordArg(sizeof word - 1, nullptr, word);
    const NameWord* w = NAME_FindWord(word);
    if (!w) CBF_RaiseError("##cbf_serror");
    TimingLine l;
    l.kind = TL_WORD;
    // The position within NAME_Words(), which requires that NAME_FindWord returns a pointer into
    // that same array.
    l.index = static_cast<int>(w - NAME_Words().data());
    // The smallest of 1, 2 or 4 bytes that holds the word's lines: 8 lines give 1, 12 give 2, 17
    // give 4.
    l.bytes = w->lines.size() <= 8 ? 1 : w->lines.size() <= 16 ? 2 : 4;
    l.name = w->name;
    out->push_back(l);
    return true;
}

// Another item of the records ("i.A0" of the integrator): a line by its level, a word by its value.
bool TryItemLine(std::vector<TimingLine>* out) {
    const std::vector<TraceItem> items = TRACE_ReadItemAtCursor(TIP_VALUE);
    for (const TraceItem& item : items) {
        TimingLine l;
        if (!TRACE_ItemTimingLine(item, &l)) continue;
        l.name = TRACE_ItemKeywordLabel(item);
        out->push_back(l);
    }
    return !items.empty();
}

}  // namespace

TimingOptions& TRACE_TimingOptions() { return g_opt; }
TimingLine TRACE_AddressLine() { return FieldLine(TL_ADDRESS); }

// Refuses times and items without a value function, and then leaves the line untouched. The item
// is copied into shared ownership, so the line may outlive the caller's item. A single-line item
// gets 0 bytes, which marks it as a level instead of a value.
bool TRACE_ItemTimingLine(const TraceItem& item, TimingLine* line) {
    if ((item.flags & TI_TIME) || !item.value) return false;
    line->kind = TL_ITEM;
    line->item = std::make_shared<const TraceItem>(item);
    line->bytes = (item.flags & TI_SINGLE_LINE) ? 0 : item.bytes;
    return true;
}
CommandEntry* TRACE_TimingOptionTable() { return kOptionTable; }

// Locks first and unlocks afterwards, so the list may name CTS or anything from FILL on, and
// nothing unlocked for an earlier command carries over. Unknown names are skipped.
void TRACE_LockTimingOptions(const std::vector<const char*>& unlocked) {
    bool fromFill = false;
    for (CommandEntry* e = kOptionTable + 1; e->flags; ++e) {
        if (std::strcmp(e->keyword, "FILL") == 0) fromFill = true;
        if (fromFill) e->flags |= CMD_LOCKED;
    }
    Option("CTS")->flags |= CMD_LOCKED;
    for (const char* k : unlocked)
        if (CommandEntry* e = Option(k)) e->flags &= ~CMD_LOCKED;
}

// The fill has to follow the assignment, which overwrites the cycles too.
void TRACE_ResetTimingOptions() {
    g_opt = TimingOptions{};
    g_opt.cycles.fill(kUnsetCycle);
}

// The meaning of a number depends on what came before it. Before a time, the first range or
// integer is the record range; after it, integers and floats are collected as values. A range, a
// time, 3.5 and 7 thus give first and last, the scale, and values {3.5, 7}.
TimingArgs TRACE_ReadTimingArgs(bool withItems) {
    TimingArgs a;
    bool scaleSeen = false, rangeSeen = false;
    for (;;) {
        CBF_SkipBlanks();
        if (CBF_AtArgumentEnd() || *CBF_Cursor() == '/') break;
        const std::size_t before = a.lines.size();
        if (withItems && CBF_TryKeyword(kItemTable)) {
            const std::intptr_t item = CBF_LastKeyword()->value;
            if (item < 0) {
                // Appends to the lines named so far; duplicates are kept.
                for (const TimingLine& l : DefaultLines()) a.lines.push_back(l);
                // ALL: the fields and every port line of the records' own port bytes.
                for (int n = 0; item == kAllLines && n < kRecordPortLines; ++n) a.lines.push_back(PortLine(n));
            } else {
                a.lines.push_back(FieldLine(static_cast<TimingLineKind>(item)));
            }
        } else if (withItems && (TryPortLine(&a.lines) || TryWord(&a.lines) || TryItemLine(&a.lines))) {
        }
        if (a.lines.size() > kMaxLines) CBF_RaiseError("##cbf_nomorearg");
        // A line was added, so the argument is used up; otherwise it is read as a range, time or
        // number.
        if (a.lines.size() != before) continue;
        CBF_ReadArgument(PAR_BIT_RANGE | PAR_BIT_TIME | PAR_BIT_FLOAT | PAR_BITS_INTCLASS | CBF_ARG_OPTIONS | CBF_ARG_EMPTY);
        const ExprValue& v = CBF_Result();
        if (v.type == PAR_BIT_TIME) {
            // A negative time counts as 0, and a later time replaces an earlier one.
            a.scale = std::max<std::int64_t>(0, v.value.t.time);
            scaleSeen = true;
        } else if (scaleSeen && v.type == PAR_BIT_FLOAT) {
            a.values.push_back(ToDouble(v.value.f));
        } else if (scaleSeen && (v.type & PAR_BITS_INTCLASS)) {
            a.values.push_back(static_cast<double>(v.value.i));
        } else if (!rangeSeen && (v.type == PAR_BIT_RANGE || (v.type & PAR_BITS_INTCLASS))) {
            TRACE_ParseRecordRange(0, &a.first, &a.last);
            rangeSeen = true;
        }
    }
    return a;
}

// Without filters, or with no terms in filter A, every record is taken.
bool TRACE_TimingFilterTakes(const TimingView& v, std::int32_t n, const TraceRecord& r) {
    return !v.filters || v.filters->a.empty() || TRACE_MatchTerms(v.filters->a, v.source, n, r);
}

int TRACE_TimingRecordClass(const TimingView& v, std::int32_t n, const TraceRecord& r) {
    constexpr int kCounted = 0x100;
    int c = r.status[TRACE_FLAG_BYTE] | kCounted;
    if (!v.filters) return c;
    // A filter with terms decides its mark alone: the recorded bit is cleared and set again just
    // on a match. An empty filter leaves the recorded bit as it is.
    auto replace = [&](const std::vector<SearchTerm>& terms, int bit) {
        if (!terms.empty()) c = (c & ~bit) | (TRACE_MatchTerms(terms, v.source, n, r) ? bit : 0);
    };
    replace(v.filters->a, TRACE_MARK_A);
    replace(v.filters->b, TRACE_MARK_B);
    return c;
}

// Keeps the previous instrument for the destructor to restore, so scopes can nest. The instrument
// is held by pointer and must outlive the scope.
TimingInstrumentScope::TimingInstrumentScope(const TimingInstrument* instrument) : before(g_instrument) {
    g_instrument = instrument;
}
TimingInstrumentScope::~TimingInstrumentScope() { g_instrument = before; }

// Without an instrument, just the timing and draw charts accept line items; for other charts the
// words go straight to the number and range reading.
TimingArgs TRACE_ReadInstrumentArgs(int chart) {
    return g_instrument ? g_instrument->readArgs(chart) : TRACE_ReadTimingArgs(chart == CHART_TIMING || chart == CHART_DRAW);
}
// Outside a scope only the analyzer's own recording needs the analyzer (as the List's).
bool TRACE_InstrumentPresent() {
    return g_instrument ? g_instrument->present() : TRACE_CurrentSource() != TRACE_AnalyzerSource() || TRACE_AnalyzerPresent();
}
// Returns the function itself, not its text; outside a scope it is null and must be checked before
// the call.
const char* (*TRACE_InstrumentWaitTag())() { return g_instrument ? g_instrument->waitTag : nullptr; }
const TimingLineHooks* TRACE_InstrumentLineHooks() { return g_instrument ? g_instrument->lineHooks : nullptr; }
void TRACE_StopInstrumentAutoTest() {
    if (g_instrument) g_instrument->stopAutoTest();
    else TRACE_AnalyzerQueries().breakAutoTest();
}

// The arguments come before the options, as their reader stops at the first '/'. Outside execute
// mode the line is parsed, g_opt included, but no window is made and the result is 0.
int TRACE_TimingCommand(CommandValue) {
    TimingOptions& o = g_opt;
    o.tracking = o.cts = 0;
    o.scale = TS_TIME;
    TimingArgs a = TRACE_ReadInstrumentArgs(CHART_TIMING);
    // Must precede CBF_ReadOptions, since a chart command may have left its own options unlocked
    // in the shared table.
    TRACE_LockTimingOptions({});
    CBF_ReadOptions(kOptionTable);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    if (!TRACE_InstrumentPresent()) CBF_RaiseError("!!no Analyzer");
    TraceSource* s = TRACE_CurrentSource();
    s->queryState(1);
    TRACE_DefaultRecordRange(s, &a.first, &a.last);
    if (a.lines.empty()) a.lines = DefaultLines();
    TRACE_StopInstrumentAutoTest();
    TRACE_CreateTimingWindow(s, a.first, a.last, std::move(a.lines), o.tracking, o.scale, a.scale);
    return 1;
}
