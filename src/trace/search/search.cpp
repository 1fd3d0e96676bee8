/*
 * Runs the Find, FindAll, ComPare, REF and GOTO commands on trace records. A command first parses
 * its range, terms and options, stops there unless in execute mode, and only then fetches the
 * source, since the FILE option may have switched it. Find and ComPare keep their setup in
 * g_search and g_compare, so the same command without terms goes on where the last one stopped.
 * FindAll keeps one state for each list window and searches in time slices while the window is
 * redrawn. Find and ComPare report through the message line, the found flag and the source's
 * current record, which is also where continuing starts.
 */
#include "trace/search/search.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>

#include "core/args.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "core/services.h"
#include "core/timing.h"
#include "expr/genfunc_neighbours.h"
#include "trace/analysis/stat_context.h"
#include "trace/list.h"
#include "trace/protocol/commands.h"
#include "trace/source.h"
#include "win/msgline.h"
#include "win/output.h"
#include "win/window.h"

namespace {

constexpr std::int32_t kProgressEvery = 256;
constexpr const char *kSearching = "Searching...", *kComparing = "Comparing...";
// The time after which TRACE_FindAllStep returns to its caller, even with records left.
constexpr std::uint32_t kSliceMs = 100;
constexpr std::int64_t kMaxTolerance = 1000;

// The setup of the last Find, kept between commands. position is the record examined last, so a
// search steps before it reads; TRACE_NOT_GIVEN means to begin at the edge of low to high. The
// terms, the value set and the protocol context select what is searched for.
struct SearchState {
    std::vector<SearchTerm> terms;
    std::unique_ptr<DistinctValueSet> set;
    std::int32_t position = TRACE_NOT_GIVEN, low = TRACE_NOT_GIVEN, high = TRACE_NOT_GIVEN;
    bool back = false;
    TraceSource* source = nullptr;
    // Set by the PROtocol find: the decoded events are searched instead of the records.
    std::unique_ptr<ProtocolContext> protocol;
} g_search;

// position, start and end count records of the reference; adding offset gives the matching record
// of the second source. TRACE_CompareCommand fills this struct by position, so the order of the
// members matters.
struct CompareState {
    bool setUp = false;
    std::vector<SearchTerm> items;
    std::int32_t position = TRACE_NOT_GIVEN, start = 0, end = 0, target = 0, offset = 0;
    std::int64_t tolerance = 0;
    bool back = false;
    TraceSource* second = nullptr;
    TraceSource* reference = nullptr;   // the live recording the second source is compared with
} g_compare;

// Set by SearchInstrumentScope while an instrument's commands run; null means the ordinary
// sources, capacity and record lines.
const SearchInstrument* g_instrument = nullptr;
// ComPare's reference: the live recording of the instrument or method whose commands run.
TraceSource* LiveSource() {
    if (g_instrument) return g_instrument->live();
    return TRACE_ListedSource() ? TRACE_ListedSource() : TRACE_AnalyzerSource();
}

// The options of the command being read. Find, FindAll and ComPare reset them before parsing, so
// that an option does not carry over to the next command.
struct Flags {
    bool back = false, noFind = false;
    std::int64_t tolerance = 0;
} g_flags;

// Messages such as "not setup" set this too, so a true value alone does not prove that a record
// matched.
void SetFound(bool found) { PAR_Neighbours().found = found ? 1 : 0; }

int Option(CommandValue v) {
    switch (v) {
        case 0: g_flags.back = true; break;
        case 1: g_flags.noFind = true; break;
        // Switches the source while the options are still being read, so commands must call
        // TRACE_CurrentSource() after CBF_ReadOptions.
        case 2: TRACE_CurrentSource() = TRACE_MethodFileSource(); break;
        default: break;
    }
    return 1;
}

const CommandEntry kTolerancePrompt[] = {
    {CMD_REMEMBER, nullptr, nullptr, "<records>", 0, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
int ToleranceOption(CommandValue) {
    // A bare option means a tolerance of 1; with a number, 1 to 1000 is accepted.
    g_flags.tolerance = 1;
    char buf[64] = {};
    if (CBF_ReadOptionalNumber(kTolerancePrompt, buf) != PAR_BIT_EMPTY) {
        const std::int64_t v = CBF_Result().value.i;
        if (v < 1) CBF_RaiseError("##cbf_valtoosmall");
        if (v > kMaxTolerance) CBF_RaiseError("##cbf_valtoolarge");
        g_flags.tolerance = v;
    }
    return 1;
}

constexpr std::uint32_t K = CMD_KEYWORD;
// The values are the cases of Option. REF and GOTO read this table as well.
const CommandEntry kFindOptions[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "FILE", nullptr, "  FILE   ", 2, Option, nullptr},
    {K, "B", "BACK", "  Back   ", 0, Option, nullptr},
    {K, "NF", "NOFIND", " NoFind  ", 1, Option, nullptr},
    {K, "L", "LIST", "  List   ", 3, Option, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
const CommandEntry kCompareOptions[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "FILE", nullptr, "  FILE   ", 2, Option, nullptr},
    {K, "B", "BACK", "  Back   ", 0, Option, nullptr},
    {K, "T", "TOLERANCE", "Tolerance", 0, ToleranceOption, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

// WR takes ON for writes and OFF for reads: the cycle term of the Expert Find dialog.
constexpr int kWriteLine = 0x100;
// The low byte of a value is the term's item. A mark puts its flag mask above that byte, and WR
// lies outside it altogether, so ReadTerms has to tell WR apart before masking.
const CommandEntry kItems[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "A", "ADDRESS", " Address ", SI_ADDRESS, nullptr, nullptr},
    {K, "Y", "SYMBOL", " sYmbol  ", SI_ADDRESS, nullptr, nullptr},
    {K, "D", "DATA", "  Data   ", SI_DATA, nullptr, nullptr},
    {K, "CY", "CYCLE", "  CYcle  ", SI_CYCLE, nullptr, nullptr},
    {K, "WR", nullptr, "   WR    ", kWriteLine, nullptr, nullptr},
    {K, "IGNORE", nullptr, " IGNORE  ", SI_IGNORED, nullptr, nullptr},
    {K, "MARK.A", nullptr, " MARK.A  ", SI_MARK | TRACE_MARK_A << 8, nullptr, nullptr},
    {K, "MARK.B", nullptr, " MARK.B  ", SI_MARK | TRACE_MARK_B << 8, nullptr, nullptr},
    {K, "MARK.C", nullptr, " MARK.C  ", SI_MARK | TRACE_MARK_C << 8, nullptr, nullptr},
    {K, "OR", nullptr, "   OR    ", SI_OR, nullptr, nullptr},
    {K, "AT", nullptr, "   AT    ", SI_AT, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
// The widths of a data term ("D.W"): the value's bytes, and with a digit the lane of its first
// byte. Kept in the term's hi word as bytes | (lane + 1) << 8.
const CommandEntry kDataWidths[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "B", "BYTE", "  Byte   ", 1, nullptr, nullptr},     {K, "W", "WORD", "  Word   ", 2, nullptr, nullptr},
    {K, "T", "TRIPLE", " Triple  ", 3, nullptr, nullptr},   {K, "L", "LONG", "  Long   ", 4, nullptr, nullptr},
    {K, "B0", nullptr, nullptr, 1 | 1 << 8, nullptr, nullptr}, {K, "B1", nullptr, nullptr, 1 | 2 << 8, nullptr, nullptr},
    {K, "B2", nullptr, nullptr, 1 | 3 << 8, nullptr, nullptr}, {K, "B3", nullptr, nullptr, 1 | 4 << 8, nullptr, nullptr},
    {K, "W0", nullptr, nullptr, 2 | 1 << 8, nullptr, nullptr}, {K, "W1", nullptr, nullptr, 2 | 2 << 8, nullptr, nullptr},
    {K, "W2", nullptr, nullptr, 2 | 3 << 8, nullptr, nullptr}, {K, "T0", nullptr, nullptr, 3 | 1 << 8, nullptr, nullptr},
    {K, "T1", nullptr, nullptr, 3 | 2 << 8, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
// Indexed by the item number of a term: address, data, cycle. TermLabel handles marks and trace
// items before it looks here.
const char* const kLabels[] = {" Address ", "  Data   ", "  CYcle  "};
const CommandEntry kCycles[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "R", "READ", "  Read   ", SC_READ, nullptr, nullptr},
    {K, "W", "WRITE", "  Write  ", SC_WRITE, nullptr, nullptr},
    {K, "F", "FETCH", "  Fetch  ", SC_FETCH, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
const CommandEntry kOffsetPrompt[] = {
    {CMD_REMEMBER, nullptr, nullptr, "<offset> ", 0, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

// A slash begins the options, so the terms end there as well as at the end of the arguments.
bool AtTermsEnd() {
    CBF_SkipBlanks();
    return CBF_AtArgumentEnd() || *CBF_Cursor() == '/';
}

// An address or an address range operand: its bounds.
void ReadAddress(SearchTerm& t) {
    CBF_ReadArgument(PAR_BIT_ADDRESS | PAR_BIT_ADDRRANGE | PAR_BITS_INTCLASS | CBF_ARG_OPTIONS);
    const ExprValue& v = CBF_Result();
    if (v.type == PAR_BIT_ADDRRANGE) {
        t.lo = static_cast<std::uint32_t>(v.value.adrr.elemente[0].address);
        // A range with a single element has that element as both bounds.
        t.hi = static_cast<std::uint32_t>(v.value.adrr.elemente[v.value.adrr.elnumber > 1 ? 1 : 0].address);
    } else {
        // A plain number is taken as an address, and lo = hi makes the range test a test for
        // equality.
        t.lo = t.hi = static_cast<std::uint32_t>(v.type == PAR_BIT_ADDRESS ? v.value.adr.address : v.value.u);
    }
}

// Where the item keyword taken last began.
const char* g_itemStart = nullptr;

// An item keyword at the cursor: the item, or -1 with the cursor unchanged.
int TryItem() {
    if (AtTermsEnd()) return -1;
    // Kept so that ReadTerms can go back before a CYcle keyword and have it read in another way.
    g_itemStart = CBF_Cursor();
    if (!CBF_TryKeyword(kItems)) return -1;
    return static_cast<int>(CBF_LastKeyword()->value);
}

// The trace item (a line, a word, a lane, a cycle name) at the cursor with its own operand.
SearchTerm TracedTerm(std::uint32_t purpose) {
    std::vector<TraceItem> traced = TRACE_ReadItemAtCursor(purpose);
    // An empty list means that neither an item keyword nor a trace item stands at the cursor,
    // which is a syntax error.
    if (traced.empty()) CBF_RaiseError("##cbf_serror");
    return SearchTerm{SI_ITEM, 0, 0, std::make_shared<const std::vector<TraceItem>>(std::move(traced))};
}

// Whether a trace item of the purpose stands at the cursor (a line or word before any range);
// the cursor stays.
bool TraceItemAhead(std::uint32_t purpose) {
    // Reading moves the cursor, so it is put back whether or not an item was found.
    const char* at = CBF_Cursor();
    const bool found = !TRACE_ReadItemAtCursor(purpose).empty();
    CBF_SetCursor(at);
    return found;
}

// The terms from an item already read (or -1) to the options, each item read for the purpose: only
// a search term takes an operand, the items of a compare or of a value set stand alone.
std::vector<SearchTerm> ReadTerms(int item, std::uint32_t purpose) {
    // Without operands a keyword yields a bare term, which is what comparing two records or
    // collecting values needs.
    const bool operands = purpose == TIP_SEARCH;
    std::vector<SearchTerm> terms;
    // The item handed in serves the first pass only; after that the step sets -1 and the next
    // keyword is read from the cursor.
    for (; item >= 0 || !AtTermsEnd(); item = -1) {
        if (item < 0) item = TryItem();
        if (item < 0) {
            terms.push_back(TracedTerm(purpose));
            continue;
        }
        SearchTerm t{static_cast<std::uint8_t>(item == kWriteLine ? SI_CYCLE : item & 0xFF)};
        // Marks are handled before the switch because their item still carries the flag mask in
        // the upper bits: the mask goes to lo, the state wanted to hi.
        if (t.item == SI_MARK) {
            // A mark line: the record carries the mark (ON) or not (OFF).
            t.lo = static_cast<std::uint32_t>(item) >> 8;
            t.hi = 1;
            if (operands) {
                std::uint8_t on = 1;
                CBF_ReadOnOff(&on);
                t.hi = on;
            }
            terms.push_back(t);
            continue;
        }
        // -1 leads to the default case, so the term is stored without reading an operand.
        switch (operands ? item : -1) {
            case SI_ADDRESS: ReadAddress(t); break;
            case SI_DATA:
                // The width follows the D directly: D.W1 puts 2 | 2 << 8 into hi, two bytes from
                // lane 1 on. Without a width hi stays 0, and the whole value is compared.
                if (*CBF_Cursor() == '.') {
                    CBF_SetCursor(CBF_Cursor() + 1);
                    if (!CBF_TryKeyword(kDataWidths)) CBF_RaiseError("##cbf_serror");
                    t.hi = static_cast<std::uint32_t>(CBF_LastKeyword()->value);
                }
                CBF_ReadArgument(PAR_BITS_INTCLASS | CBF_ARG_OPTIONS);
                t.lo = static_cast<std::uint32_t>(CBF_Result().value.u);
                break;
            case SI_CYCLE: {
                // At the end of the terms a keyword is asked for; otherwise a word that is not in
                // kCycles gives null and is tried as a cycle name.
                const CommandEntry* kind = AtTermsEnd() ? CBF_ReadKeywordArg(kCycles)
                                           : CBF_TryKeyword(kCycles) ? CBF_LastKeyword()
                                                                     : nullptr;
                if (kind) {
                    t.lo = static_cast<std::uint32_t>(kind->value);
                    break;
                }
                // A cycle name as the list shows it ("wr-word"): the CYcle item reads and matches it.
                CBF_SetCursor(g_itemStart);
                terms.push_back(TracedTerm(purpose));
                continue;
            }
            case kWriteLine: {
                std::uint8_t write = 0;
                CBF_ReadOnOff(&write);
                // WR is turned into an ordinary cycle term, so matching needs no case of its own
                // for it.
                t = SearchTerm{SI_CYCLE, write ? SC_WRITE : SC_READ};
                break;
            }
            case SI_AT: {
                char buf[64] = {};
                // AT without a number means the next record. A negative offset is kept as its
                // unsigned bit pattern and cast back in TRACE_MatchTerms.
                t.lo = 1;
                if (!AtTermsEnd() && CBF_ReadOptionalNumber(kOffsetPrompt, buf) != PAR_BIT_EMPTY)
                    t.lo = static_cast<std::uint32_t>(CBF_Result().value.i);
                break;
            }
            default: break;
        }
        terms.push_back(t);
    }
    return terms;
}

std::uint8_t CycleOf(const TraceRecord& r) {
    // The fetch test comes first, so a fetch is never reported as a read or write. What is neither
    // a fetch nor a write counts as a read.
    if (TRACE_IsFetch(r)) return SC_FETCH;
    return (r.cycleClass & TRACE_CYCLE_WRITE) ? SC_WRITE : SC_READ;
}

// A data term of a width: its bytes at its lane (all of them valid), or the value's low bytes.
bool DataMatches(const SearchTerm& t, const TraceRecord& r) {
    // A negative lane mask means a record without data, which no data term matches.
    if (r.laneMask < 0) return false;
    const std::uint32_t bytes = t.hi & 0xFF, lane = t.hi >> 8;
    if (!bytes) return TRACE_DataValue(r) == t.lo;
    // Four bytes need a case of their own, since shifting a 32-bit value by 32 is undefined. Two
    // bytes give (1 << 16) - 1 = 0xFFFF.
    const std::uint32_t mask = bytes == 4 ? 0xFFFFFFFFu : (1u << (8 * bytes)) - 1;
    if (!lane) return (TRACE_DataValue(r) & mask) == (t.lo & mask);
    std::uint32_t v = 0;
    // The lowest lane becomes the highest byte. For W1, bytes is 2 and lane is 2, so b runs over 1
    // and 2; data of 0x12 and 0x34 there gives 0x1234. One invalid lane is enough to fail the
    // term.
    for (std::uint32_t b = lane - 1; b < lane - 1 + bytes; ++b) {
        if (!(r.laneMask & (1 << b))) return false;
        v = (v << 8) | r.data[b];
    }
    return v == (t.lo & mask);
}

// Tests one term against one record. Terms that steer the evaluation, such as OR and AT, are dealt
// with by TRACE_MatchTerms before it calls this.
bool Matches(const SearchTerm& t, const TraceSource* s, std::int32_t n, const TraceRecord& r) {
    switch (t.item) {
        case SI_ADDRESS: return r.address.offset >= t.lo && r.address.offset <= t.hi;
        case SI_DATA: return DataMatches(t, r);
        case SI_CYCLE: return CycleOf(r) == t.lo;
        case SI_ITEM: return TRACE_ItemsMatch(*t.traced, r, s, n);
        // Both sides are reduced to bool, so the term matches when the mark is as wanted, set or
        // clear.
        case SI_MARK: return ((r.status[TRACE_FLAG_BYTE] & t.lo) != 0) == (t.hi != 0);
        default: return true;
    }
}


bool Differs(const SearchTerm& t, const TraceRecord& a, const TraceRecord& b) {
    switch (t.item) {
        case SI_ADDRESS: return a.address.offset != b.address.offset;
        // A record with data differs from one without, whatever value is read for the latter.
        case SI_DATA: return (a.laneMask < 0) != (b.laneMask < 0) || TRACE_DataValue(a) != TRACE_DataValue(b);
        case SI_CYCLE: return CycleOf(a) != CycleOf(b);
        // The exclusive or leaves the flags that differ, and lo picks the mark in question.
        case SI_MARK: return ((a.status[TRACE_FLAG_BYTE] ^ b.status[TRACE_FLAG_BYTE]) & t.lo) != 0;
        case SI_ITEM:
            // An item without a compare function cannot differ.
            return std::any_of(t.traced->begin(), t.traced->end(),
                               [&](const TraceItem& i) { return i.compare && i.compare(i, a, b) != 0; });
        default: return false;
    }
}

// The label a difference names: a list of items names the first that differs.
std::string TermLabel(const SearchTerm& t, const TraceRecord& a, const TraceRecord& b) {
    if (t.item == SI_MARK) return "  MARK   ";
    if (t.item != SI_ITEM) return kLabels[t.item];
    for (const TraceItem& i : *t.traced)
        if (i.compare && i.compare(i, a, b) != 0) return " " + TRACE_ItemKeywordLabel(i) + " ";
    return "";
}

void Show(const std::string& text) { WIN_ShowMessageText(text.c_str()); }

// The dot marks the number as decimal, as in the texts of the Goto buttons: 12 becomes "12.".
std::string N(std::int64_t v) { return std::to_string(v) + "."; }

// Every 256 records the progress through a range of more than 255 (in two-hundredths, the busy
// display's unit) and a poll for a user break: "interrupted", the position kept.
constexpr std::int64_t kProgressWhole = 200;
bool Interrupted(std::int64_t done, std::int64_t whole, const char* busy) {
    if (done % kProgressEvery != 0) return false;
    // With 512 of 1024 records done this shows 512 * 200 / 1024 = 100, half of the whole. The
    // 64-bit product does not overflow for record counts of 32 bits.
    if (whole >= kProgressEvery) HOST_ShowBusyMessage(static_cast<int>(done * kProgressWhole / whole), busy);
    if (!HOST_CheckBreakSilent(0)) return false;
    Show("interrupted");
    return true;
}

// The decoded events from the position on: false when the search was broken off.
bool SearchProtocol(SearchState& st, std::int32_t limit, bool* found) {
    std::int32_t record = st.position;
    const int r = PROTO_Find(st.protocol.get(), &record, limit, st.back);
    // On a break the position stays as it was before this call.
    if (r < 0) return false;
    *found = r == 1;
    st.position = *found ? record : TRACE_NOT_GIVEN;
    return true;
}

// The records from the position on, tested with the terms or the value set: false when the search
// was broken off.
bool SearchRecords(SearchState& st, std::int32_t limit, bool* found) {
    TraceSource* s = st.source;
    // The position moves before the read, so after a find or a break it names the last record
    // examined and the next call goes on behind it.
    const std::int32_t step = st.back ? -1 : 1;
    const std::int64_t whole = std::int64_t{st.high} - st.low + 1;
    TraceRecord r;
    HOST_ShowBusyMessage(0, kSearching);
    for (std::int64_t done = 1;; ++done) {
        st.position += step;
        // Running past the limit is a completed search without a result. Dropping the position
        // makes the next one begin at the edge of the range again.
        if (st.back ? st.position < limit : st.position > limit) {
            st.position = TRACE_NOT_GIVEN;
            return true;
        }
        s->readRecord(st.position, &r);
        if (st.set) {
            // A value set without items collects the logical addresses of fetches, so other
            // records are passed over.
            if (st.terms.empty() && !TRACE_IsFetch(r)) continue;
            const std::uint32_t v = st.terms.empty() ? r.logicalAddress.offset : TRACE_TermValue(st.terms[0], r);
            // The search stops at the first record that brings a new value; a value already seen,
            // or one the full table cannot take, lets it go on.
            if (st.set->Insert(v) == DistinctValueSet::kNew) *found = true;
        } else {
            *found = TRACE_MatchTerms(st.terms, s, st.position, r);
        }
        if (*found) return true;
        if (Interrupted(done, whole, kSearching)) return false;
    }
}

// Runs the search set up in g_search from its position, then reports. Callers place the search
// first, because the source and the range are taken from there.
void SearchNext() {
    SearchState& st = g_search;
    // A decoder without a find operation leaves nothing to search.
    if (st.protocol && !st.protocol->find.fn) st.protocol.reset();
    if (st.terms.empty() && !st.set && !st.protocol) {
        Show("not setup");
        SetFound(true);
        return;
    }
    TraceSource* s = st.source;
    s->queryState(0);
    // One outside the range, so that the first step lands on its edge: for 0 to 99 this is -1
    // forward and 100 backward.
    if (st.position == TRACE_NOT_GIVEN) st.position = st.back ? st.high + 1 : st.low - 1;
    // Remembered for the message, since searching moves the position.
    const std::int32_t firstExamined = st.position + (st.back ? -1 : 1), limit = st.back ? st.low : st.high;
    bool found = false;
    // After a break the message is already shown, and the current record is left alone.
    if (!(st.protocol ? SearchProtocol(st, limit, &found) : SearchRecords(st, limit, &found))) return;
    std::string text = std::string(found ? "" : "not ") + "found in (" + N(firstExamined) + ")--(" + N(limit) + ")";
    if (found) text += " at " + N(st.position);
    if (st.set) text += " set of " + N(st.set->count());
    Show(text);
    SetFound(found);
    // A later Find without terms reads the current record back as its position. After a failure
    // that is TRACE_NOT_GIVEN, so it starts over from the edge of the range.
    if (found) TRACE_SetCurrentRecord(s, st.position);
    else *s->currentRecord = TRACE_NOT_GIVEN;
}

// The record or time argument of REF and GOTO: empty (nothing), a record number clamped to the
// records, or a time, looked up as the last record at or before it.
bool ReadRecordArg(std::int32_t* out) {
    CBF_ReadArgument(PAR_BITS_INTCLASS | PAR_BIT_TIME | CBF_ARG_EMPTY | CBF_ARG_OPTIONS);
    // A copy, because the options are read through the same parser before the value is used.
    const ExprValue v = CBF_Result();
    CBF_ReadOptions(kFindOptions);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode() || v.type == PAR_BIT_EMPTY) return false;
    TraceSource* s = TRACE_CurrentSource();
    TRACE_CheckReadable(s);
    s->queryState(0);
    const std::int32_t first = *s->firstRecord, last = *s->lastRecord;
    if (v.type == PAR_BIT_TIME) {
        // A time argument counts from the source's zero time, if it has one, while the records
        // hold absolute times.
        const std::uint64_t zero = s->zeroTime && TRACE_HasTime(*s->zeroTime) ? *s->zeroTime : 0;
        const std::uint64_t t = static_cast<std::uint64_t>(v.value.t.time) + zero;
        // A time before the first record gives the first record.
        std::int32_t at = first;
        TraceRecord r;
        for (std::int32_t n = first; n <= last; ++n) {
            s->readRecord(n, &r);
            // With records at 10, 20 and 30 a time of 25 stops at the third and leaves the second
            // in at. Records without a time cannot end the scan.
            if (TRACE_HasTime(r.time) && r.time > t) break;
            at = n;
        }
        *out = at;
        return true;
    }
    *out = static_cast<std::int32_t>(std::clamp<std::int64_t>(v.value.i, first, last));
    return true;
}

// ---- FindAll: a list of the matching records ---------------------------------------------------

std::map<const WindowRecord*, FindAllState> g_findAll;
// Points into g_findAll, whose elements keep their address while others come and go.
// FindAllDestroyed clears it before its element is erased.
const FindAllState* g_lastFindAll = nullptr;

}  // namespace

// Advances a list by at most about one time slice. It returns 1 when the list is complete and 0
// when it should be called again, including when the source's state is -1.
int TRACE_FindAllStep(FindAllState& f) {
    TraceSource* s = f.source;
    if (s->queryState(0) == -1) return 0;
    // Records found in older data mean nothing in new data, so the list starts over. The range is
    // dropped with them, and the whole new recording is searched.
    if (const SourceStamp now = TRACE_SourceStamp(s); now != f.stamp) {
        f.stamp = now;
        f.low = f.high = f.position = TRACE_NOT_GIVEN;
        f.done = false;
        f.found.clear();
    }
    if (f.done) return 1;
    if (f.high == TRACE_NOT_GIVEN) f.high = *s->lastRecord;
    if (f.low == TRACE_NOT_GIVEN) f.low = *s->firstRecord;
    if (f.position == TRACE_NOT_GIVEN) f.position = f.back ? f.high + 1 : f.low - 1;
    const std::uint32_t start = HOST_GetTickCount();
    TraceRecord r;
    for (;;) {
        f.position += f.back ? -1 : 1;
        if (f.back ? f.position < f.low : f.position > f.high) {
            f.done = true;
            return 1;
        }
        s->readRecord(f.position, &r);
        if (TRACE_MatchTerms(f.terms, s, f.position, r)) {
            // The list is full and one more record matches: the search ends here with the records
            // it has.
            if (f.found.size() >= f.capacity) {
                f.done = true;
                return 1;
            }
            f.found.push_back(f.position);
        }
        // Checked after a record was examined, so each slice gets on by at least one. The unsigned
        // difference stays right when the tick count wraps.
        if (HOST_GetTickCount() - start >= kSliceMs) return 0;
    }
}

namespace {

int FindAllRedraw(WindowRecord* w) {
    auto it = g_findAll.find(w);
    if (it == g_findAll.end()) return 0;
    FindAllState& f = it->second;
    // A break leaves the records found so far to be shown. The state is not marked done, so the
    // next redraw takes the search up again.
    while (!TRACE_FindAllStep(f))
        if (HOST_CheckBreakSilent(0)) break;
    TraceSourceScope scope(f.source);
    WIN_SelectOutputArea(3);
    WIN_ClearArea();
    // The body's positions are content lines: the count, then a record a line.
    const OutputDevice& out = WIN_Output();
    if (out.clipTop <= 0) {
        WIN_SetPosition(0, 0);
        WIN_PutText("found: " + N(static_cast<std::int64_t>(f.found.size())));
    }
    int line = std::max(1, out.clipTop);
    for (std::size_t k = static_cast<std::size_t>(line - 1); k < f.found.size() && line <= out.clipBottom; ++k) {
        const std::vector<std::string> lines =
            f.recordLines ? f.recordLines(f.source, f.found[k]) : TRACE_ListLines(TRACE_DefaultItems(), f.found[k], f.found[k]);
        for (const std::string& text : lines) {
            WIN_SetPosition(0, line++);
            WIN_PutText(text);
            WIN_FillToEndOfLine(WIN_BlankCell());
        }
    }
    // One line more than the records, for the count at the top.
    w->contentHeight = static_cast<int>(f.found.size()) + 1;
    return 1;
}

// New trace data search anew.
int FindAllCheck(WindowRecord* w) {
    auto it = g_findAll.find(w);
    if (it == g_findAll.end() || TRACE_SourceStamp(it->second.source) == it->second.stamp) return 0;
    // Only asks for a redraw; TRACE_FindAllStep sees the changed stamp itself and clears the list.
    w->changeFlags |= WIN_CH_REDRAW;
    return 1;
}

void FindAllDestroyed(WindowRecord* w) {
    auto it = g_findAll.find(w);
    if (it == g_findAll.end()) return;
    // Otherwise TRACE_LastFindAll would hand out a pointer into the erased state.
    if (g_lastFindAll == &it->second) g_lastFindAll = nullptr;
    g_findAll.erase(it);
}

// ---- ComPare -----------------------------------------------------------------------------------

void CompareNext() {
    // Walks the reference from the position kept and compares each record with the one at the
    // offset in the second source, until the differences exceed the tolerance or the range ends.
    CompareState& st = g_compare;
    if (!st.setUp) {
        Show("not setup");
        SetFound(true);
        return;
    }
    TraceSource* ref = st.reference;
    TraceSource* second = st.second;
    ref->queryState(0);
    if (st.position == TRACE_NOT_GIVEN) {
        // Forward the target pairs with the first record, backward with the last. For 100 to 199
        // and a target of 0 going forward the offset is -100, so record 150 is compared with 50.
        // Continuing keeps the offset.
        st.offset = st.back ? st.target - st.end : st.target - st.start;
        st.position = st.back ? st.end + 1 : st.start - 1;
    }
    const std::int32_t step = st.back ? -1 : 1;
    const std::int32_t firstExamined = st.position + step, limit = st.back ? st.start : st.end;
    // The same read function without an offset would compare records with themselves and could
    // find nothing.
    if (st.offset == 0 && second->readRecord == ref->readRecord) {
        Show("comparing trace with itself");
        SetFound(true);
        return;
    }
    // Rises by one for a differing pair and falls by one for an equal pair, so scattered
    // differences fade. With a tolerance of 1, two differing pairs in a row are reported, but not
    // two with an equal pair between them.
    std::int64_t differences = 0;
    std::string what;
    bool found = false;
    TraceRecord a, b;
    const std::int64_t whole = std::int64_t{st.end} - st.start + 1;
    HOST_ShowBusyMessage(0, kComparing);
    for (std::int64_t done = 1;; ++done) {
        st.position += step;
        if (st.back ? st.position < limit : st.position > limit) {
            st.position = TRACE_NOT_GIVEN;
            break;
        }
        // Computed in 64 bits, because position and offset together may leave the 32-bit range
        // before the border test.
        const std::int64_t other = std::int64_t{st.position} + st.offset;
        if (other < *second->firstRecord || other > *second->lastRecord) {
            // Running out of records in the second source is reported as a difference, whatever
            // the tolerance.
            what = "out of border";
            found = true;
            break;
        }
        ref->readRecord(st.position, &a);
        second->readRecord(static_cast<std::int32_t>(other), &b);
        const auto differing = std::find_if(st.items.begin(), st.items.end(), [&](const SearchTerm& t) { return Differs(t, a, b); });
        if (differing != st.items.end()) {
            what = TermLabel(*differing, a, b);
            ++differences;
        } else if (differences > 0) {
            --differences;
        }
        if (differences > st.tolerance) {
            found = true;
            break;
        }
        if (Interrupted(done, whole, kComparing)) return;
    }
    std::string text = found ? "difference " + what : "no difference";
    // The range is given in the reference's numbers, and after the slash comes the second source's
    // record for its start.
    text += " found in (" + N(firstExamined) + ")--(" + N(limit) + ")/" + N(std::int64_t{firstExamined} + st.offset);
    if (!second->origin) text += " with file";
    if (found) text += " at " + N(st.position) + "/" + N(std::int64_t{st.position} + st.offset);
    Show(text);
    SetFound(found);
    // The reference's number is stored here; ComPare reads it back as its position when it
    // continues.
    TRACE_SetCurrentRecord(second, found ? st.position : TRACE_NOT_GIVEN);
}

}  // namespace

// Open addressing in a fixed table where 0 marks an empty slot. The value 0 itself is therefore
// kept in a flag, and counts in count_ but not in stored_.
DistinctValueSet::Result DistinctValueSet::Insert(std::uint32_t v) {
    if (v == 0) {
        if (zero_) return kSeen;
        zero_ = true;
        ++count_;
        return kNew;
    }
    std::uint32_t slot = v % kSlots;
    // Probe until the value or an empty slot: never store over another value; a full table
    // takes nothing more (FindSet then reports only the values it could keep).
    for (std::uint32_t probes = 0; probes <= stored_ && probes < kSlots; ++probes) {
        if (slots_[slot] == v) return kSeen;
        if (slots_[slot] == 0) {
            slots_[slot] = v;
            ++stored_;
            ++count_;
            return kNew;
        }
        slot = (slot + kStep) % kSlots;
    }
    return kFull;
}

std::vector<SearchTerm> TRACE_ReadSearchTerms(std::int32_t* start, std::int32_t* end, std::uint32_t purpose) {
    *start = *end = TRACE_NOT_GIVEN;
    // An empty range before a comma: the terms follow it.
    CBF_SkipBlanks();
    // The Find dialog's commands use this form: "FIND , D 5" has no range and one term.
    if (*CBF_Cursor() == ',') CBF_SetCursor(CBF_Cursor() + 1);
    int item = TryItem();
    // A range is parsed only when neither an item keyword nor a trace item stands at the cursor,
    // since their words would otherwise be taken for a record number.
    if (item < 0 && !AtTermsEnd() && !TraceItemAhead(purpose)) {
        TRACE_ParseRecordRange(PAR_BIT_RANGE | PAR_BITS_INTCLASS | CBF_ARG_OPTIONS, start, end);
        item = TryItem();
    }
    return ReadTerms(item, purpose);
}

std::uint32_t TRACE_TermValue(const SearchTerm& t, const TraceRecord& r) {
    switch (t.item) {
        case SI_DATA: return TRACE_DataValue(r);
        case SI_CYCLE: return CycleOf(r);
        case SI_ITEM: {
            // Only the first item of the list gives the value; an item without a value function
            // gives 0.
            const TraceItem& i = t.traced->front();
            return i.value ? i.value(i, r) : 0;
        }
        default: return r.address.offset;
    }
}

std::vector<SearchTerm> TRACE_ReadSearchItems(bool operands) { return ReadTerms(-1, operands ? TIP_SEARCH : TIP_COMPARE); }

// The terms form groups separated by OR; a record matches when all terms of one group do. After a
// failure the rest of the group is skipped. An empty list matches, so callers have to reject it
// where that is not wanted.
bool TRACE_MatchTerms(const std::vector<SearchTerm>& terms, TraceSource* s, std::int32_t n, const TraceRecord& r) {
    bool failed = false;
    TraceRecord at;
    const TraceRecord* tested = &r;
    std::int32_t number = n;
    for (const SearchTerm& t : terms) {
        if (t.item == SI_OR) {
            // The group before this OR held, so the later ones need no look. Otherwise the next
            // group starts afresh on the record itself, whatever AT chose before.
            if (!failed) return true;
            failed = false;
            tested = &r;
            number = n;
            continue;
        }
        if (failed) continue;
        if (t.item == SI_AT) {
            // Counted from the record under test and not from an earlier AT: at record 10, "AT 1 D
            // 5 AT 2 D 6" looks at records 11 and 12.
            const std::int64_t k = std::int64_t{n} + static_cast<std::int32_t>(t.lo);
            // A neighbour outside the records fails the group.
            if (k < *s->firstRecord || k > *s->lastRecord) {
                failed = true;
                continue;
            }
            s->readRecord(static_cast<std::int32_t>(k), &at);
            tested = &at;
            number = static_cast<std::int32_t>(k);
            continue;
        }
        // An ignored record: one the statistics leave out.
        if (t.item == SI_IGNORED) failed = TRACE_IsRecordMarked(s, number) != 1;
        else if (!Matches(t, s, number, *tested)) failed = true;
    }
    return !failed;
}

void TRACE_SetCurrentRecord(TraceSource* s, std::int32_t record) {
    *s->currentRecord = record;
    if (s->currentSet) *s->currentSet = 1;
    // A number outside the records is stored all the same, but then the lists are not marked for
    // an update.
    if (s->queryState(0) != -1 && record >= *s->firstRecord && record <= *s->lastRecord) TRACE_MarkListsForUpdate();
}

int TRACE_RefCommand(CommandValue) {
    std::int32_t n = 0;
    // False stands for both an empty argument and a command that is only being parsed; neither
    // changes the reference record.
    if (!ReadRecordArg(&n)) return 0;
    TraceSource* s = TRACE_CurrentSource();
    *s->refRecord = n;
    // The time marks depend on the reference record, so they are reset after it has changed, then
    // worked out again before the lists are marked.
    TRACE_ResetTimeMarks(s);
    TRACE_UpdateTimeMarks(s);
    TRACE_MarkListsForUpdate();
    return 1;
}

// A number beyond the records has been clamped and a time looked up by now, so the lists can move
// straight to n.
int TRACE_GotoCommand(CommandValue) {
    std::int32_t n = 0;
    if (!ReadRecordArg(&n)) return 0;
    TRACE_SetCurrentRecord(TRACE_CurrentSource(), n);
    return 1;
}

namespace {

// The range and the position of a search: a range given, a record to go on from, or (new terms)
// the whole source; without anything the search goes on from the current record.
void PlaceSearch(TraceSource* s, std::int32_t start, std::int32_t end, bool fresh) {
    SearchState& st = g_search;
    // A full range restricts the search, even when the old terms are kept.
    if (start != TRACE_NOT_GIVEN && end != TRACE_NOT_GIVEN) {
        st.low = start;
        st.high = end;
        st.position = TRACE_NOT_GIVEN;
    } else if (start != TRACE_NOT_GIVEN) {
        // The search steps first, so going forward from 100 the first record examined is 101.
        // Without new terms the old range stays in force.
        st.position = start;
        if (fresh) {
            st.low = *s->firstRecord;
            st.high = *s->lastRecord;
        }
    } else if (fresh) {
        st.low = *s->firstRecord;
        st.high = *s->lastRecord;
        st.position = TRACE_NOT_GIVEN;
    } else {
        st.position = *s->currentRecord;
    }
    // Covers a search that was never placed before, or one just cleared.
    if (st.low == TRACE_NOT_GIVEN) st.low = *s->firstRecord;
    if (st.high == TRACE_NOT_GIVEN) st.high = *s->lastRecord;
    st.back = g_flags.back;
    st.source = s;
}

// NoFind searches nothing: the record given becomes the current one, where the next Find goes on
// from. Otherwise the search runs.
void SearchOrNoFind(TraceSource* s, std::int32_t start) {
    if (!g_flags.noFind) {
        SearchNext();
        return;
    }
    if (start != TRACE_NOT_GIVEN) TRACE_SetCurrentRecord(s, start);
    // Without a record given the current one stays the starting point.
    g_search.position = *s->currentRecord;
}

// The options and the end of a Find's arguments; in execute mode the current source, readable and
// asked for its state, with nothing found yet; otherwise null.
TraceSource* BeginFind() {
    // Has to come before the source is fetched, since the options may select another one.
    CBF_ReadOptions(kFindOptions);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return nullptr;
    // Cleared up front, so that a search broken off leaves the flag false.
    SetFound(false);
    TraceSource* s = TRACE_CurrentSource();
    TRACE_CheckReadable(s);
    s->queryState(0);
    return s;
}

}  // namespace

int TRACE_FindCommand(CommandValue set) {
    g_flags = Flags{};
    std::int32_t start = TRACE_NOT_GIVEN, end = TRACE_NOT_GIVEN;
    // FindSet collects the values of its items: they take no operand.
    std::vector<SearchTerm> terms = TRACE_ReadSearchTerms(&start, &end, set ? TIP_VALUE : TIP_SEARCH);
    TraceSource* s = BeginFind();
    if (!s) return 0;
    // New terms or a value set replace the old search; without them the command goes on with what
    // g_search holds.
    const bool fresh = !terms.empty() || set;
    PlaceSearch(s, start, end, fresh);
    if (fresh) {
        SearchState& st = g_search;
        st.terms = std::move(terms);
        // A plain Find with terms drops an earlier value set, and a new FindSet begins with an
        // empty one.
        st.set.reset(set ? new DistinctValueSet : nullptr);
        st.protocol.reset();
    }
    SearchOrNoFind(s, start);
    return 1;
}

// Takes the context over. If the command is only parsed, it is released on return and the running
// search stays as it was.
int TRACE_SetupProtocolFind(std::unique_ptr<ProtocolContext> context) {
    g_flags = Flags{};
    std::int32_t start = TRACE_NOT_GIVEN, end = TRACE_NOT_GIVEN;
    CBF_SkipBlanks();
    if (!CBF_AtArgumentEnd() && *CBF_Cursor() != '/')
        TRACE_ParseRecordRange(PAR_BIT_RANGE | PAR_BITS_INTCLASS | CBF_ARG_OPTIONS, &start, &end);
    TraceSource* s = BeginFind();
    if (!s) return 0;
    // A margin behind the records lets the items their last records open close.
    constexpr std::int64_t kMargin = 16;
    PROTO_DecodeCurrentSource(context.get(), *s->firstRecord, *s->lastRecord, kMargin);
    PlaceSearch(s, start, end, true);
    SearchState& st = g_search;
    // SearchNext gives the protocol precedence, but a set left behind would still show in its
    // message.
    st.terms.clear();
    st.set.reset();
    st.protocol = std::move(context);
    SearchOrNoFind(s, start);
    return 1;
}

int TRACE_FindAllCommand(CommandValue) {
    g_flags = Flags{};
    FindAllState f;
    f.terms = TRACE_ReadSearchTerms(&f.low, &f.high, TIP_SEARCH);
    CBF_ReadOptions(kFindOptions);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    f.source = TRACE_CurrentSource();
    TRACE_CheckReadable(f.source);
    // The stamp has to be taken now: a different one in the first step would look like new data
    // and discard the range given.
    f.stamp = TRACE_SourceStamp(f.source);
    f.back = g_flags.back;
    f.recordLines = g_instrument ? g_instrument->recordLines : nullptr;
    f.capacity = g_instrument ? g_instrument->findAllCapacity : TRACE_FINDALL_CAPACITY;
    if (WindowRecord* w = TRACE_OpenTextWindow("Trace.FindAll", 0, 0, 120, FindAllRedraw, FindAllDestroyed)) {
        w->checkProc = FindAllCheck;
        // The state is stored once the window exists; a redraw before that finds no entry and
        // returns. If no window opens, the state is dropped.
        g_lastFindAll = &(g_findAll[w] = std::move(f));
    }
    return 1;
}

int TRACE_CompareCommand(CommandValue) {
    g_flags = Flags{};
    std::int32_t start = TRACE_NOT_GIVEN, end = TRACE_NOT_GIVEN, target = TRACE_NOT_GIVEN, unused = TRACE_NOT_GIVEN;
    int item = TryItem();
    if (item < 0 && !AtTermsEnd() && !TraceItemAhead(TIP_COMPARE)) {
        TRACE_ParseRecordRange(PAR_BIT_RANGE | PAR_BITS_INTCLASS | CBF_ARG_OPTIONS, &start, &end);
        item = TryItem();
        if (item < 0 && !AtTermsEnd()) {
            // A number after the range is the record of the current source that the range is laid
            // against.
            TRACE_ParseRecordRange(PAR_BITS_INTCLASS | CBF_ARG_OPTIONS, &target, &unused);
            item = TryItem();
        }
    }
    std::vector<SearchTerm> items = ReadTerms(item, false);
    CBF_ReadOptions(kCompareOptions);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    const bool nothing = start == TRACE_NOT_GIVEN && end == TRACE_NOT_GIVEN && target == TRACE_NOT_GIVEN;
    // A range or a target without items starts a new comparison by the default items. With nothing
    // given at all the list stays empty, which means to continue the last one.
    if (items.empty() && !nothing) items = g_instrument ? g_instrument->compareTerms() : std::vector<SearchTerm>{{SI_ADDRESS}, {SI_CYCLE}, {SI_DATA}};
    // The items are compared one by one, so alternatives and neighbouring records have no meaning
    // here.
    std::erase_if(items, [](const SearchTerm& t) { return t.item == SI_OR || t.item == SI_AT; });
    SetFound(false);
    TraceSource* s = TRACE_CurrentSource();
    TraceSource* ref = LiveSource();
    TRACE_CheckReadable(s);
    TRACE_CheckReadable(ref);
    s->queryState(0);
    ref->queryState(0);
    if (start == TRACE_NOT_GIVEN) start = *ref->firstRecord;
    if (end == TRACE_NOT_GIVEN) end = *ref->lastRecord;
    // The target defaults to the edge where the walk begins: the first record forward, the last
    // one backward.
    if (target == TRACE_NOT_GIVEN) target = g_flags.back ? *s->lastRecord : *s->firstRecord;
    if (end < start) {
        Show("analyzer empty");
        SetFound(true);
        return 1;
    }
    // Comparing whole recordings needs equal lengths: 0 to 99 against 0 to 98 stops here, while a
    // range or a target given lifts the condition.
    if (nothing && std::int64_t{end} - start != std::int64_t{*s->lastRecord} - *s->firstRecord) {
        Show("sizes not equal");
        SetFound(true);
        return 1;
    }
    CompareState& st = g_compare;
    if (items.empty()) {
        // Continue from the record the last report made current: the compared trace's, which is
        // the current source only when the command names it again.
        st.back = g_flags.back;
        st.position = *(st.setUp ? st.second : s)->currentRecord;
    } else {
        st = CompareState{true, std::move(items), TRACE_NOT_GIVEN, start, end, target, 0, g_flags.tolerance, g_flags.back, s, ref};
    }
    CompareNext();
    return 1;
}

// Remembers the instrument set before, so scopes can be nested as long as they end in reverse
// order.
SearchInstrumentScope::SearchInstrumentScope(const SearchInstrument* instrument) : before(g_instrument) {
    g_instrument = instrument;
}
SearchInstrumentScope::~SearchInstrumentScope() { g_instrument = before; }

// Belongs to the list window opened last. The result is null once that window is closed, even if
// older lists are open, and its contents change when the list searches again.
const std::vector<std::int32_t>* TRACE_LastFindAll() { return g_lastFindAll ? &g_lastFindAll->found : nullptr; }

// Also releases the value set and the protocol context, so a Find without terms then reports "not
// setup".
void TRACE_ClearSearch() { g_search = SearchState{}; }

void TRACE_ResetSearchForTests() {
    g_search = SearchState{};
    g_compare = CompareState{};
    g_findAll.clear();
    // Goes together with clearing the map, as it points into one of its elements.
    g_lastFindAll = nullptr;
}
