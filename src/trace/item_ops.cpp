/*
 * Builds the tables of trace items, the columns and search keys of a trace list, and supplies the
 * callbacks stored in them. An item carries flags, a label, a width, three parameter bytes and
 * pointers to print, value, parse, match and compare functions, so one function serves many items
 * that differ only in their parameters. For a search, parse turns the operand into an ItemPattern
 * and match returns 0 for a hit, while compare returns nonzero for two records that differ. The
 * tables are filled on the first TRACE_ItemRoot call and linked by raw pointers into vector
 * storage.
 */
#include "trace/item_ops.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <utility>

#include <strings.h>

#include "core/args.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "core/services.h"
#include "sym/sym.h"
#include "trace/analysis/stat_context.h"
#include "trace/display/disconfig.h"
#include "trace/item_fields.h"
#include "trace/list_flow.h"
#include "trace/list_marks.h"
#include "trace/names.h"
#include "trace/source.h"

namespace {

constexpr int kBusLanes = 2;   // the simulator's bus, for records that give no width
constexpr int kCycleText = 7;  // a cycle kind's text, blank-padded
constexpr int kDumpWidth = 68;  // the record dump of the simulator's layout

// Record offsets travel in an item's parameter byte, so a field reached this way must lie within
// the first 255 bytes of the record; the value 0xFF is taken by kLineNumber.
std::uint8_t Offset(std::size_t at) { return static_cast<std::uint8_t>(at); }
const std::uint8_t kData = Offset(offsetof(TraceRecord, data));
const std::uint8_t kStatus = Offset(offsetof(TraceRecord, status));
// In parameter byte 0 this value tells TRACE_ItemLevel to find the level by the item's line number
// instead of by record byte and bit mask.
constexpr std::uint8_t kLineNumber = 0xFF;

// An offset past the end of the record reads as 0, so a byte the record does not have shows its
// lines as low.
std::uint8_t RecordByte(const TraceRecord& r, std::size_t at) {
    std::uint8_t b = 0;
    if (at < sizeof r) std::memcpy(&b, reinterpret_cast<const std::uint8_t*>(&r) + at, 1);
    return b;
}

// The byte and bit of the simulator's port line n.
std::size_t PortByte(int n) {
    return n < 256 ? offsetof(TraceRecord, raw) + static_cast<std::size_t>(n / 8)
                   : offsetof(TraceRecord, aux) + static_cast<std::size_t>((n - 256) / 8);
}

bool NoBusCycle(const TraceRecord& r) { return (r.cycleClass & TRACE_CYCLE_NO_BUS) != 0; }

// A width of 0 means the record names none and counts as the two-lane bus.
int Bytes(const TraceRecord& r) { return r.width ? r.width : kBusLanes; }

// ---- printers -----------------------------------------------------------------------------

std::string PrintAddress(const TraceItem&, const ItemRow& row) {
    if (NoBusCycle(*row.record)) return "";
    char buf[24];
    std::snprintf(buf, sizeof buf, "%s:%08X", TRACE_IsFetch(*row.record) ? "P" : "D", row.record->address.offset);
    return buf;
}

// The one source of a cycle's name: PrintCycle shows this text, and MatchCycle and CompareCycle
// compare it, so a changed wording also changes what a search finds. The order of the tests
// matters, as a decoded cycle must take its definition's name before the class bits are looked at.
std::string CycleText(const TraceRecord& r) {
    if (NoBusCycle(r)) return "";
    // A cycle the bus definitions decoded from an analyzer's samples is named by its definition.
    if (r.work[DC_CYCLE_BYTE]) return TRACE_ProtocolCycleText(r);
    // Fetches are named before the direction is tested, so they carry neither a direction nor a
    // size. A two-byte write, by contrast, gives "wr-word", which fills the seven columns of
    // kCycleText exactly.
    if (TRACE_IsFetch(r)) return "fetch";
    const char* size = r.width == 1 ? "byte" : r.width == 2 ? "word" : "long";
    return std::string((r.cycleClass & TRACE_CYCLE_WRITE) ? "wr-" : "rd-") + size;
}

std::string PrintCycle(const TraceItem&, const ItemRow& row) { return CycleText(*row.record); }

std::string PrintData(const TraceItem& item, const ItemRow& row) {
    const TraceRecord& r = *row.record;
    // A negative lane mask marks a record without data. The column still gets two characters for
    // each byte, so a record that gives no width shows "XXXX".
    if (r.laneMask < 0) return std::string(static_cast<std::size_t>(2 * Bytes(r)), 'X');   // no data
    return TRACE_FormatNumber(TRACE_DataValue(r), Bytes(r), item.parameter[1]);
}

}  // namespace

// Items are recognised by their print callback, not by name or flags. The three printers are local
// to this translation unit, so the test has to live here, and a new printer for a bus column must
// be added to it.
bool TRACE_ShowsBusCycle(const TraceItem& d) { return d.print == PrintAddress || d.print == PrintCycle || d.print == PrintData; }

namespace {

// One lane: the one the lane mask selects (d.B), or a fixed one; nothing when it carries no data.
int LaneOf(const TraceItem& item, const TraceRecord& r) {
    // This test must come first: a negative mask has its high bits set, so the bit tests below
    // would otherwise find lanes in a record that has no data.
    if (r.laneMask < 0) return -1;
    if (item.parameter[2] == 0) {
        // The lowest numbered lane in the mask wins: a mask of 0b1100 gives lane 2.
        for (int lane = 0; lane < 8; ++lane)
            if (r.laneMask & (1 << lane)) return lane;
        return -1;
    }
    // A fixed item keeps kData + lane in parameter byte 0, so taking kData away gives the index
    // into the data array. The lane counts only if this record's mask includes it.
    const int lane = item.parameter[0] - kData;
    return (r.laneMask & (1 << lane)) ? lane : -1;
}

std::string PrintLane(const TraceItem& item, const ItemRow& row) {
    const int lane = LaneOf(item, *row.record);
    return lane < 0 ? "XX" : TRACE_FormatNumber(row.record->data[lane], 1, item.parameter[1]);
}

std::uint32_t LaneValue(const TraceItem& item, const TraceRecord& r) {
    const int lane = LaneOf(item, r);
    // 256 lies one above the largest byte value, so a lane without data cannot be mistaken for a
    // recorded 0x00 or 0xFF.
    return lane < 0 ? 256 : r.data[lane];
}

// Looks the symbol up for the span of the access, with one byte assumed where the record gives no
// width. The buffer starts zeroed, so it reads as an empty string if nothing is written into it.
std::string Symbol(const TraceRecord& r, bool path) {
    char buf[300] = {};
    SYM_FormatAccessSymbol(buf, r.address.offset, r.width ? r.width : 1, path);
    return buf;
}
std::string PrintSymbol(const TraceItem&, const ItemRow& row) { return Symbol(*row.record, false); }
std::string PrintSymbolPath(const TraceItem&, const ItemRow& row) { return Symbol(*row.record, true); }
// The function nesting at the record, from the statistic of the list being drawn.
std::string PrintFunction(const TraceItem& item, const ItemRow& row) {
    const StatContext* c = TRACE_ListedStatistic();
    if (!c) return "";
    // The TRACE_TI_FUNCEX column does not take its text from TRACE_FunctionColumn: it shows the
    // partner record's time against the ZERO point, and stays blank when the partner has no time.
    if (item.parameter[0] == TRACE_TI_FUNCEX) {
        const std::uint64_t t = TRACE_PartnerTime(*c, row.number);
        return TRACE_HasTime(t) ? TRACE_TimeAgainstZero(t, item.width) : "";
    }
    std::string text = TRACE_FunctionColumn(*c, row.number, row.record->time, item.parameter[0]);
    // FUNCVar: behind the call structure, the variable an access inside the call touches.
    if (item.parameter[0] == TRACE_FUNCVAR && c->status < STAT_MEMORY_OVERFLOW) text += TRACE_PrintVariable(item, row);
    return text;
}

// A time difference: "ERROR" for a record without a time stamp, nothing when the other one has
// none, and for equal stamps the resolution of the source's time stamps. 20 columns give seconds
// with eight fraction digits.
std::string TimeText(const TraceSource* source, std::uint64_t t, std::uint64_t other, bool fixed) {
    // The record's own time stamp is tested first, so a record that lacks one shows "ERROR" even
    // when its neighbour lacks one too.
    if (!TRACE_HasTime(t)) return "ERROR";
    if (!TRACE_HasTime(other)) return "";
    if (t == other) return TRACE_AnalyzerQueries().resolutionText(source, fixed);
    // The times are unsigned, so the smaller is taken from the larger to avoid a wrap. The result
    // has no sign, and the backward and forward columns both show positive spans.
    const double seconds = static_cast<double>(t > other ? t - other : other - t) / static_cast<double>(TRACE_UNITS_PER_SECOND);
    char buf[48];
    // Nineteen columns and the "s" make the twenty of the fixed form. A span of 1.5 microseconds
    // prints as 0.00000150s here, padded on the left, and as 1.500us in the short form.
    if (fixed) std::snprintf(buf, sizeof buf, "%19.8fs", seconds);
    else std::snprintf(buf, sizeof buf, "%.3fus", seconds * 1e6);
    return buf;
}

// The column width alone picks the notation, so widening a time column to TI_TIME_FIXED_WIDTH
// switches it from microseconds to fixed seconds.
bool Fixed(const TraceItem& item) { return item.width >= TI_TIME_FIXED_WIDTH; }

// The row's neighbours come from the caller; a row without a previous one stays blank, as does one
// without a next in PrintTimeFore.
std::string PrintTimeBack(const TraceItem& item, const ItemRow& row) {
    return row.previous ? TimeText(row.source, row.record->time, row.previous->time, Fixed(item)) : "";
}
std::string PrintTimeFore(const TraceItem& item, const ItemRow& row) {
    return row.next ? TimeText(row.source, row.record->time, row.next->time, Fixed(item)) : "";
}

// The time to the previous (parameter byte 1 = 0) or the following mark of the kind in byte 2:
// nothing without the list's mark index or such a mark.
std::string PrintTimeMark(const TraceItem& item, const ItemRow& row) {
    // The index is used only when it is complete and was built for this row's source. Record
    // numbers have meaning within one source only, so another source's index would give times of
    // unrelated records.
    const MarkIndex* m = TRACE_DrawnMarkIndex();
    std::uint64_t time = 0;
    if (!m || !m->done || m->source != row.source ||
        TRACE_NearestMark(*m, item.parameter[2], row.number, item.parameter[1] != 0, &time) == TRACE_NOT_GIVEN)
        return "";
    return TimeText(row.source, row.record->time, time, Fixed(item));
}

// A signed time against a mark: nothing while the mark is unset.
std::string RelativeTime(const TraceItem& item, const TraceRecord& r, std::uint64_t mark) {
    if (!TRACE_HasTime(r.time)) return "ERROR";
    if (!TRACE_HasTime(mark)) return "";
    // The unsigned subtraction may wrap, and the cast turns the result back into a signed
    // distance: a record at 400 against a mark at 1000 gives -600. Records before the mark
    // therefore print as negative, unlike in TimeText.
    const std::int64_t d = static_cast<std::int64_t>(r.time - mark);
    const double seconds = static_cast<double>(d) / static_cast<double>(TRACE_UNITS_PER_SECOND);
    char buf[48];
    if (Fixed(item)) std::snprintf(buf, sizeof buf, "%19.8fs", seconds);
    else std::snprintf(buf, sizeof buf, "%.3fus", seconds * 1e6);
    return buf;
}
std::string PrintTimeRef(const TraceItem& item, const ItemRow& row) {
    // The reference time is read through the source's pointer at each draw, so the column follows
    // a moved mark. The row must have a source.
    return RelativeTime(item, *row.record, *row.source->refTime);
}
std::string PrintTimeZero(const TraceItem& item, const ItemRow& row) {
    return RelativeTime(item, *row.record, *row.source->zeroTime);
}

// The active level of a line: high unless its name inverts it.
int ActiveLevel(const TraceItem& item) { return item.state[1] ? 0 : 1; }

// An active line shows its own name and an inactive one stays blank, so the column reads as a
// trail of names where the line is active.
std::string PrintLevel(const TraceItem& item, const ItemRow& row) {
    if (TRACE_ItemLevel(item, *row.record) != ActiveLevel(item)) return "";
    std::string s(item.label, strnlen(item.label, TI_LABEL_SIZE));
    // Strips the blanks TRACE_SetItemLabel centres the name with. For a label of blanks only, the
    // search gives npos, npos + 1 is 0, and the whole text is erased.
    s.erase(s.find_last_not_of(' ') + 1);
    return s.erase(0, s.find_first_not_of(' '));
}
std::uint32_t LevelValue(const TraceItem& item, const TraceRecord& r) {
    return static_cast<std::uint32_t>(TRACE_ItemLevel(item, r));
}

// Packs the word's lines into a number, the first line in the list becoming the most significant
// bit: levels 1, 0, 1 give 5. The result holds 32 bits, so with more lines the earliest are
// shifted out. The item must have its line list set.
std::uint32_t WordValue(const TraceItem& item, const TraceRecord& r) {
    std::uint32_t v = 0;
    for (int l : *item.lines) {
        // A throwaway item carries just the line number, so that the word reads its lines by the
        // same rule as single-line items, including 0 for a number out of range.
        TraceItem line{};
        line.parameter[0] = kLineNumber;
        line.line = l;
        v = v << 1 | static_cast<std::uint32_t>(TRACE_ItemLevel(line, r));
    }
    return v;
}
std::string PrintWord(const TraceItem& item, const ItemRow& row) {
    return TRACE_FormatNumber(WordValue(item, *row.record), item.bytes, item.parameter[1]);
}

std::string PrintMarks(const TraceItem&, const ItemRow& row) {
    // The marks A to D are the upper four bits of the flag byte, A being 0x10. Flags of 0x50 print
    // as "A-C-"; the lower four bits are not shown.
    const std::uint8_t flags = row.record->status[TRACE_FLAG_BYTE];
    std::string s;
    for (int i = 0; i < 4; ++i) s += (flags & (0x10 << i)) ? static_cast<char>('A' + i) : '-';
    return s;
}

std::string PrintStream(const TraceItem&, const ItemRow& row) {
    char buf[12];
    const std::uint8_t* s = row.record->status;
    std::snprintf(buf, sizeof buf, "%02X%02X%02X%02X", s[0], s[1], s[2], s[3]);
    return buf;
}

// The trigger level the record was sampled in, by the compiled program's name for it. The icd
// analyser's hardware keeps its two level bits in status byte 0.
std::string PrintTriggerLevel(const TraceItem& item, const ItemRow& row) {
    const int level = static_cast<int>(TRACE_TriggerLevel(item, *row.record));
    const char* name = TRACE_AnalyzerQueries().levelName(level);
    // A level without a name is shown by number, so level 2 becomes "(2)".
    return *name ? std::string(name) : "(" + std::to_string(level) + ")";
}

// Prints the record byte whose offset is in parameter byte 0, which lets one printer serve any
// single byte of the record.
std::string PrintStatusByte(const TraceItem& item, const ItemRow& row) {
    return TRACE_FormatNumber(RecordByte(*row.record, item.parameter[0]), 1, TIF_HEX);
}

std::string PrintSpare(const TraceItem& item, const ItemRow&) {
    // A negative width is raised to 0 first, since the cast to size_t would otherwise ask for an
    // enormous string.
    return std::string(static_cast<std::size_t>(std::max(0, item.width)), '-');
}

// The list modes only set the list's modes; as a column they draw nothing.
std::string PrintMode(const TraceItem&, const ItemRow&) { return ""; }

// ---- values, operands, matches, compares ----------------------------------------------------

std::uint32_t AddressValue_(const TraceItem&, const TraceRecord& r) { return r.address.offset; }
std::uint32_t DataValue(const TraceItem&, const TraceRecord& r) { return TRACE_DataValue(r); }

}  // namespace


// Reads one operand and reduces it to a pattern kind: 0 for none given, 1 for a single value, 2
// for a bit mask, 3 for a range with both ends included. TRACE_MatchOperand depends on this
// numbering. The types argument adds what the item accepts beyond the numbers, ranges and masks
// taken here.
void TRACE_ParseValueOperand(std::uint32_t types, ItemPattern* p) {
    CBF_ReadArgument(types | PAR_BITS_INTCLASS | PAR_BIT_RANGE | PAR_BIT_BITMASK | PAR_BIT_EMPTY | CBF_ARG_OPTIONS);
    const ExprValue& v = CBF_Result();
    *p = ItemPattern{};
    switch (v.type) {
        case PAR_BIT_EMPTY: p->kind = 0; break;
        case PAR_BIT_RANGE:
            p->kind = 3;
            // A range of one element has both ends equal and so acts as a single value; one
            // without elements becomes 0 to 0.
            p->first = v.value.r.elnumber ? v.value.r.elemente[0] : 0;
            p->second = v.value.r.elnumber > 1 ? v.value.r.elemente[1] : p->first;
            break;
        case PAR_BIT_ADDRRANGE:
            p->kind = 3;
            p->first = v.value.adrr.elemente[0].address;
            p->second = v.value.adrr.elemente[v.value.adrr.elnumber > 1 ? 1 : 0].address;
            break;
        case PAR_BIT_BITMASK:
            p->kind = 2;
            p->first = v.value.bitmask.value_bits;
            // The parsed mask marks the bits that do not matter, while the pattern keeps those
            // that do, hence the inversion. For value 0x40 with mask 0x0F, 0x47 matches and 0x57
            // does not.
            p->second = ~v.value.bitmask.mask_bits;
            break;
        case PAR_BIT_ADDRESS: p->kind = 1, p->first = p->second = v.value.adr.address; break;
        default: p->kind = 1, p->first = p->second = v.value.u; break;
    }
}

// Returns 0 for a match and 1 otherwise, the convention of the match callbacks. An absent operand
// matches any value, and a range whose first bound exceeds its second matches none.
int TRACE_MatchOperand(const ItemPattern& p, std::uint64_t v) {
    switch (p.kind) {
        case 0: return 0;
        case 2: return (v & p.second) == (p.first & p.second) ? 0 : 1;
        case 3: return p.first <= v && v <= p.second ? 0 : 1;
        default: return v == p.first ? 0 : 1;
    }
}

namespace {

void ParseValue(std::uint32_t types, ItemPattern* p) { TRACE_ParseValueOperand(types, p); }
int Against(const ItemPattern& p, std::uint64_t v) { return TRACE_MatchOperand(p, v); }

void ParseAddress(const TraceItem&, ItemPattern* p) { ParseValue(PAR_BIT_ADDRESS | PAR_BIT_ADDRRANGE, p); }
void ParseNumber(const TraceItem&, ItemPattern* p) { ParseValue(0, p); }

// A record without a bus cycle fails before the operand is looked at, so even a search without an
// operand, which accepts any address, finds only records that have one.
int MatchAddress(const TraceItem&, const ItemPattern& p, const TraceRecord& r) {
    return NoBusCycle(r) ? 1 : Against(p, r.address.offset);
}
// As with addresses, a record without data never matches, not even an empty operand.
int MatchData(const TraceItem&, const ItemPattern& p, const TraceRecord& r) {
    return r.laneMask < 0 ? 1 : Against(p, TRACE_DataValue(r));
}
int MatchLane(const TraceItem& item, const ItemPattern& p, const TraceRecord& r) {
    const int lane = LaneOf(item, r);
    return lane < 0 ? 1 : Against(p, r.data[lane]);
}
int MatchWord(const TraceItem& item, const ItemPattern& p, const TraceRecord& r) { return Against(p, WordValue(item, r)); }

// A line's level; none given: the line's active level.
void ParseLevel(const TraceItem& item, ItemPattern* p) {
    ParseValue(0, p);
    // Kind 0 would match either level. Turning it into a single value makes a bare line name
    // search for the active level, which is 0 for an inverted line.
    if (p->kind == 0) p->kind = 1, p->first = static_cast<std::uint64_t>(ActiveLevel(item));
}
int MatchLevel(const TraceItem& item, const ItemPattern& p, const TraceRecord& r) {
    return Against(p, static_cast<std::uint64_t>(TRACE_ItemLevel(item, r)));
}

// Resizing both fills and cuts, so the two sides of a cycle match always have seven characters.
// The match is of the whole name: "fet" does not find "fetch", and a longer name from a bus
// definition is compared by its first seven characters.
std::string Padded(std::string s) {
    s.resize(kCycleText, ' ');
    return s;
}
// A cycle name of up to seven characters, folded to lower case.
void ParseCycle(const TraceItem&, ItemPattern* p) {
    char word[32] = {};
    CBF_ReadWordArg(static_cast<int>(sizeof word) - 1, nullptr, word);
    if (std::strlen(word) > kCycleText) CBF_RaiseError("##cbf_serror");
    *p = ItemPattern{};
    p->kind = 1;
    // The pattern was cleared just above, so a name shorter than the limit is followed by zeros
    // and can be read back as a string.
    for (std::size_t i = 0; i < static_cast<std::size_t>(kCycleText) && word[i]; ++i)
        p->text[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(word[i])));
}
int MatchCycle(const TraceItem&, const ItemPattern& p, const TraceRecord& r) {
    return Padded(CycleText(r)) == Padded(p.text) ? 0 : 1;
}

int CompareAddress(const TraceItem&, const TraceRecord& a, const TraceRecord& b) { return a.address.offset != b.address.offset; }
int CompareData(const TraceItem&, const TraceRecord& a, const TraceRecord& b) {
    // The lane mask is part of the comparison, so equal values carried on different lanes count as
    // different.
    return a.laneMask != b.laneMask || TRACE_DataValue(a) != TRACE_DataValue(b);
}
// Two cycles are equal when they read the same in the list, whatever other class bits they carry.
int CompareCycle(const TraceItem&, const TraceRecord& a, const TraceRecord& b) { return CycleText(a) != CycleText(b); }
int CompareLevel(const TraceItem& item, const TraceRecord& a, const TraceRecord& b) {
    return TRACE_ItemLevel(item, a) != TRACE_ItemLevel(item, b);
}
int CompareWord(const TraceItem& item, const TraceRecord& a, const TraceRecord& b) { return WordValue(item, a) != WordValue(item, b); }
int CompareMarks(const TraceItem&, const TraceRecord& a, const TraceRecord& b) {
    // Compares just the four mark bits that PrintMarks shows; a difference in the lower half of
    // the flag byte does not count.
    return (a.status[TRACE_FLAG_BYTE] & 0xF0) != (b.status[TRACE_FLAG_BYTE] & 0xF0);
}

// ---- the definitions -----------------------------------------------------------------------

using Def = TraceItemDef;
TraceItem Make(const Def& d) { return TRACE_MakeItem(d); }

// Stores the address of the table's first element. The table must already be filled and must not
// grow or be assigned anew afterwards, or the group would point at freed storage. Tables end with
// a blank item, and a group with no entries still needs that one.
TraceItem Group(std::uint32_t kind, const char* name, std::vector<TraceItem>& table) {
    TraceItem i = Make({kind, name});
    i.sub = table.data();
    return i;
}

// The bus items: the Logger and the DORORur record their accesses too.
constexpr std::uint32_t kBus = TI_CPU_BUS | TI_CPU_GROUP | TI_FLOW_ALWAYS | TI_LOGGER | TI_DORORUR;
constexpr std::uint32_t kDefaults = TI_LIST_DEFAULT | TI_LIST_ALL;

// These vectors own the items that the groups point into, and live as long as the program.
std::vector<TraceItem> g_data8, g_data16, g_data32, g_bdata[4], g_cpu, g_lines, g_list, g_trigger, g_port, g_ext, g_soc,
    g_integrator, g_time, g_flags, g_mark, g_aaddress, g_root, g_simPorts;
bool g_built = false;
// Changed through the reference from TRACE_BusLanes. The new value has no effect on the cpu groups
// until TRACE_SelectBusTables runs.
int g_busLanes = kBusLanes;
constexpr int kCpuData = 4, kCpuBData = 5;   // the Data and BData groups in the cpu include

// A single line: a bit of a record byte.
TraceItem LineBit(std::uint32_t flags, const std::string& name, std::size_t byte, int bit, int line) {
    // Parameter byte 0 is the record byte and byte 1 a mask with the single bit set, which is what
    // TRACE_ItemLevel tests. The name may be a temporary, since TRACE_MakeItem copies it into the
    // label.
    return Make({flags | TI_SINGLE_LINE, name.c_str(), 4, PrintLevel, 0, LevelValue, Offset(byte),
                 static_cast<std::uint8_t>(1u << bit), 1, ParseLevel, MatchLevel, CompareLevel, line});
}

// Bit n of the data bus of `lanes` byte lanes; lane 0 is the most significant.
TraceItem DataBit(int n, int lanes) {
    // On two lanes, d.10 is bit 2 of lane 0 and d.2 is bit 2 of lane 1. The lane count must be
    // that of the table's bus, or the bits land in the wrong bytes.
    return LineBit(TI_CPU_BUS, "d." + std::to_string(n), kData + static_cast<std::size_t>(lanes - 1 - n / 8), n % 8, n);
}

// A bit sub-list "lo--hi" and its bits.
void AppendBits(std::vector<TraceItem>& t, int lo, int hi, int lanes) {
    const std::string name = std::to_string(lo) + "--" + std::to_string(hi);
    // The byte count field of a sub-list entry holds the number of items that belong to it, 8 for
    // "8--15". It has to agree with the number of bits appended right after it.
    t.push_back(Make({TIK_SUBLIST, name.c_str(), 0, nullptr, hi - lo + 1}));
    for (int n = lo; n <= hi; ++n) t.push_back(DataBit(n, lanes));
}

// The integrator's lines: twelve pods (A-F, J-O: pods 0-5 and 8-13) of sixteen data lines, each
// pod also a sub-list, then the pods' clocks. A pod's data line n is bit 16 x pod + n of the
// records' data bytes (raw 0-31), its clock that pod's bit of the status word behind them (raw
// 32-33); the line numbers follow the integrator's own, from 0x10000 up.
constexpr const char* kIntegratorPods = "ABCDEFJKLMNO";
constexpr int kPodLines = 16, kIntegratorDataBytes = 32;
constexpr int kIntegratorStatusLines = kIntegratorDataBytes * 8;
// Turns a position in kIntegratorPods into a pod number, skipping numbers 6 and 7: F at position 5
// stays 5, J at position 6 becomes 8 and O at position 11 becomes 13.
int IntegratorPod(std::size_t k) { return k < 6 ? static_cast<int>(k) : static_cast<int>(k) + 2; }

void BuildIntegratorLines(const TraceItem& end) {
    const std::size_t raw = offsetof(TraceRecord, raw);
    const std::vector<TraceIntegratorLine>& lines = TRACE_IntegratorLines();
    g_integrator.clear();
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const TraceIntegratorLine& l = lines[k];
        const bool podStart = l.bit < kIntegratorStatusLines && l.bit % kPodLines == 0;
        if (podStart) g_integrator.push_back(Make({TIK_SUBLIST, ("i." + l.id.substr(0, 1)).c_str(), 0, nullptr, kPodLines}));
        // J3 is bit 8 x 16 + 3 = 131, found in raw byte 16 at bit 3; CLKJ is bit 256 + 8 = 264,
        // raw byte 33 at bit 0.
        g_integrator.push_back(LineBit(TI_INTEGRATOR_LINE, "i." + l.id, raw + static_cast<std::size_t>(l.bit / 8), l.bit % 8,
                                       TRACE_INTEGRATOR_LINE_BASE + l.bit));
    }
    g_integrator.push_back(end);
}

// The probe's SOC lines, numbered past the simulator's port lines and the integrator's; no
// source of the simulator records them, so they read low there.
constexpr int kSocLineBase = 0x20000;
void BuildSocLines(const TraceItem& end) {
    g_soc.clear();
    for (int n = 0; n < NAME_SOC_LINES; ++n)
        g_soc.push_back(Make({TI_SOC_LINE | TI_SINGLE_LINE, ("s." + std::to_string(n)).c_str(), 4, PrintLevel, 0, LevelValue,
                              kLineNumber, 1, 1, ParseLevel, MatchLevel, CompareLevel, kSocLineBase + n}));
    g_soc.push_back(end);
}

}  // namespace

int TRACE_SocNameIndex(int line) { return line >= kSocLineBase && line < kSocLineBase + NAME_SOC_LINES ? line - kSocLineBase : -1; }

TraceItem* TRACE_SocItems() {
    TRACE_ItemRoot();
    return g_soc.data();
}

// The order is part of the contract: a line's position here is also its index in the user's name
// table. All data lines come first, pod after pod, then the clocks, so J0 is entry 96 with bit 128
// and CLKA entry 192 with bit 256. The list is made once, and the reference stays valid.
const std::vector<TraceIntegratorLine>& TRACE_IntegratorLines() {
    static const std::vector<TraceIntegratorLine> lines = [] {
        std::vector<TraceIntegratorLine> out;
        for (std::size_t k = 0; kIntegratorPods[k]; ++k)
            for (int n = 0; n < kPodLines; ++n)
                out.push_back({kIntegratorPods[k] + std::to_string(n), kPodLines * IntegratorPod(k) + n});
        for (std::size_t k = 0; kIntegratorPods[k]; ++k)
            out.push_back({std::string("CLK") + kIntegratorPods[k], kIntegratorStatusLines + IntegratorPod(k)});
        return out;
    }();
    return lines;
}

// Goes from a line number to the position in TRACE_IntegratorLines. The two differ from pod J on,
// because the bits skip two pod numbers and the list does not. Gives -1 for a line that is not the
// integrator's.
int TRACE_IntegratorNameIndex(int line) {
    const std::vector<TraceIntegratorLine>& lines = TRACE_IntegratorLines();
    const int bit = line - TRACE_INTEGRATOR_LINE_BASE;
    const auto it = std::find_if(lines.begin(), lines.end(), [&](const TraceIntegratorLine& l) { return l.bit == bit; });
    return it == lines.end() ? -1 : static_cast<int>(it - lines.begin());
}

// Resolves "i.name" to record bits, appends them to out and returns how many: 1 for a line, 16 for
// a whole pod, 0 with out untouched when the word names neither. Case is ignored.
int TRACE_IntegratorLineBits(const std::string& word, std::vector<std::int32_t>* out) {
    if (word.size() < 3 || std::tolower(static_cast<unsigned char>(word[0])) != 'i' || word[1] != '.') return 0;
    const std::string rest = word.substr(2);
    const std::vector<TraceIntegratorLine>& lines = TRACE_IntegratorLines();
    // Stays null when the name set has no class for the integrator; then only the built-in ids are
    // tried.
    const NameClass* names = nullptr;
    for (const NameClass& c : NAME_SimSet().classes)
        if (c.spec.letter == 'i') names = &c;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        // The name table may be shorter than the line list, hence the bound. User names and ids
        // are tried together line by line, so when a name equals another line's id, the earlier
        // line in the list wins.
        const bool named = names && k < names->lines.size() && !names->lines[k].name.empty() &&
                           strcasecmp(names->lines[k].name.c_str(), rest.c_str()) == 0;
        if (named || strcasecmp(lines[k].id.c_str(), rest.c_str()) == 0) {
            out->push_back(lines[k].bit);
            return 1;
        }
    }
    // A pod: its sixteen data lines in order.
    const char* pod = rest.size() == 1 ? std::strchr(kIntegratorPods, std::toupper(static_cast<unsigned char>(rest[0]))) : nullptr;
    if (!pod) return 0;
    // For "i.k" the letter is at position 7, which is pod 9, so the bits are 144 to 159.
    const int first = kPodLines * IntegratorPod(static_cast<std::size_t>(pod - kIntegratorPods));
    for (int n = 0; n < kPodLines; ++n) out->push_back(first + n);
    return kPodLines;
}

namespace {

constexpr std::uint32_t kDataFlags = kBus | TI_NUMERIC | TI_LIST_DEFAULT | TI_LIST_ALL | TI_VALUE_DEFAULT | TI_VALUE_ALL;

// The width is two hex digits for each byte of the bus, and the same callbacks serve all bus
// widths.
TraceItem DataWord(const char* name, int bytes) {
    return Make({kDataFlags, name, 2 * bytes, PrintData, bytes, DataValue, kData, TIF_HEX, 0, ParseNumber, MatchData,
                 CompareData});
}
// Parameter byte 2 tells LaneOf whether the lane is fixed (d.B1) or picked from each record's lane
// mask (d.B), in which case the lane given here is not used.
TraceItem Lane(const char* name, int lane, bool fixed) {
    return Make({TI_CPU_BUS | TI_NUMERIC, name, 2, PrintLane, 1, LaneValue, static_cast<std::uint8_t>(kData + lane), TIF_HEX,
                 static_cast<std::uint8_t>(fixed ? 1 : 0), ParseNumber, MatchLane});
}
// Lanes first.. together, searched only: the record's lane mask must be exactly theirs.
TraceItem Lanes(const char* name, int first, int count) {
    // The mask is count ones moved up to the first lane: d.W1 has first 1 and count 2, so 3 << 1 =
    // 6, lanes 1 and 2. Without a print callback the item draws no column.
    return Make({TI_CPU_BUS | TI_NUMERIC, name, 2 * count, nullptr, count, nullptr, static_cast<std::uint8_t>(kData + first),
                 TIF_HEX, static_cast<std::uint8_t>(((1u << count) - 1) << first), ParseNumber, TRACE_MatchLanes});
}
TraceItem DataSymbol() { return Make({kBus | TI_LEN, "sYmbol", 28, TRACE_PrintDataSymbol}); }

void BuildDataTables() {
    const auto end = TraceItem{};
    g_data8 = {DataWord("d.b", 1)};
    AppendBits(g_data8, 0, 7, 1);
    g_data8.push_back(DataSymbol());
    g_data8.push_back(end);

    g_data16 = {DataWord("d.w", 2), Lane("d.B", 0, false), Lane("d.B0", 0, true), Lane("d.B1", 1, true)};
    // The bits are entered once as a whole and again by byte, so each bit item appears twice,
    // under the range it is listed with.
    AppendBits(g_data16, 0, 15, 2);
    AppendBits(g_data16, 0, 7, 2);
    AppendBits(g_data16, 8, 15, 2);
    g_data16.push_back(DataSymbol());
    g_data16.push_back(end);

    g_data32 = {DataWord("d.l", 4), Lane("d.B", 0, false)};
    for (int lane = 0; lane < 4; ++lane) g_data32.push_back(Lane(("d.B" + std::to_string(lane)).c_str(), lane, true));
    g_data32.push_back(Lanes("d.W0", 0, 2));
    g_data32.push_back(Lanes("d.W1", 1, 2));
    g_data32.push_back(Lanes("d.W2", 2, 2));
    g_data32.push_back(Lanes("d.T0", 0, 3));
    g_data32.push_back(Lanes("d.T1", 1, 3));
    AppendBits(g_data32, 0, 31, 4);
    for (int lo = 0; lo < 32; lo += 8) AppendBits(g_data32, lo, lo + 7, 4);
    g_data32.push_back(DataSymbol());
    g_data32.push_back(end);

    // The raw lanes as recorded, one item by bus width.
    const char* const raw[4] = {"d.b", "d.w", "bd.l", "bd.q"};
    // The index k stands for a bus of 1 << k bytes, the same index by which TRACE_SelectBusTables
    // picks the table.
    for (int k = 0; k < 4; ++k) {
        const int bytes = 1 << k;
        g_bdata[k] = {Make({kBus | TI_NUMERIC | TI_LIST_ALL | TI_VALUE_ALL, raw[k], 2 * bytes, TRACE_PrintRawData, bytes,
                            TRACE_RawDataValue, 0, 0, 0, ParseNumber, TRACE_MatchRawData, TRACE_CompareRawData}),
                      end};
    }
}

// The address as a value and its 32 lines, with their sub-lists.
void BuildAddressTable() {
    const auto end = TraceItem{};
    // LineBit reads single bytes, so the lines depend on the host storing the address with its
    // least significant byte first: aa.9 is then bit 1 of the byte at offset 1.
    const std::size_t at = offsetof(TraceRecord, address) + offsetof(AddressValue, offset);
    g_aaddress = {Make({kBus | TI_VALUE_ALL, "aaddress.", 8, TRACE_PrintAddressOnly, 4, TRACE_AddressValue, 0, 0, 0, ParseAddress,
                        TRACE_MatchAnyAddress, TRACE_CompareAddress})};
    auto bits = [&](int lo, int hi) {
        const std::string name = std::to_string(lo) + "--" + std::to_string(hi);
        g_aaddress.push_back(Make({TIK_SUBLIST, name.c_str(), 0, nullptr, hi - lo + 1}));
        for (int n = lo; n <= hi; ++n)
            g_aaddress.push_back(LineBit(TI_CPU_BUS, "aa." + std::to_string(n), at + static_cast<std::size_t>(n / 8), n % 8, n));
    };
    bits(0, 31);
    for (int lo = 0; lo < 32; lo += 8) bits(lo, lo + 7);
    g_aaddress.push_back(end);
}

void BuildDefinitions() {
    const auto end = TraceItem{};
    // The data and address tables come before g_cpu, whose groups take pointers into them.
    BuildDataTables();
    BuildAddressTable();
    // Data and BData start with the two-lane tables, which agrees with the initial g_busLanes. The
    // FUNC items share one printer, told apart by parameter byte 0.
    g_cpu = {
        Make({TIK_SUBLIST, "CPU", static_cast<std::int32_t>(TI_CPU_GROUP)}),
        Make({TI_CPU_BUS | TI_CPU_GROUP | TI_LIST_ALL, "Run", 3, TRACE_PrintRunState}),
        Make({kBus | kDefaults | TI_VALUE_DEFAULT | TI_VALUE_ALL, "Address", 12, PrintAddress, 4, AddressValue_, 0, 0, 0,
              ParseAddress, MatchAddress, CompareAddress}),
        Make({kBus | kDefaults, "CYcle", 8, PrintCycle, 0, nullptr, 0, 0, 0, ParseCycle, MatchCycle, CompareCycle}),
        Group(TIK_GROUP, "Data", g_data16),
        Group(TIK_GROUP, "BData", g_bdata[1]),
        Make({kBus | kDefaults | TI_LEN, "sYmbol", 28, PrintSymbol, 0, nullptr, 0, 0, 0, ParseAddress, MatchAddress}),
        Make({kBus | TI_LIST_ALL | TI_LEN, "sYmbolN", 40, PrintSymbolPath}),
        Make({kBus | TI_LIST_ALL | TI_LEN, "Var", 24, TRACE_PrintVariable}),
        Make({TI_CPU_BUS | TI_CPU_GROUP, "IGNORE", 6, TRACE_PrintIgnored, 0, nullptr, 0, 0, 0, TRACE_ParseNoOperand,
              TRACE_MatchIgnored}),
        Make({kBus, "PAddress", 12, TRACE_PrintSecondAddress, 0, nullptr, 0, 0, 0, nullptr, nullptr, TRACE_CompareSecondAddress}),
        Make({kBus | TI_LEN, "PsYmbol", 28, TRACE_PrintSecondSymbol}),
        Group(TIK_GROUP, "AAddress", g_aaddress),
        Make({kBus, "BAddress", 12, TRACE_PrintBranchAddress, 4, TRACE_BranchAddressValue, 0, 0, 0, ParseAddress,
              TRACE_MatchBranchAddress, TRACE_CompareBranchAddress}),
        Make({kBus, "AREA", 6, TRACE_PrintArea}),
        Make({kBus, "STATE", 8, TRACE_PrintMaster, 0, nullptr, 0, 0, 0, TRACE_ParseMaster, TRACE_MatchMaster, TRACE_CompareMaster}),
        Make({kBus, "FUNC", 40, PrintFunction, 0, nullptr, TRACE_FUNC}),
        Make({kBus, "FUNCR", 5, PrintFunction, 0, nullptr, TRACE_FUNCR}),
        Make({kBus | TI_LEN, "FUNCVar", 60, PrintFunction, 0, nullptr, TRACE_FUNCVAR}),
        end,
    };
    // This pins the constants only, not the entries. Whoever inserts an item ahead of Data or
    // BData has to move the constants too, or TRACE_SelectBusTables would repoint the wrong
    // entries.
    static_assert(kCpuData == 4 && kCpuBData == 5);
    g_lines = {Make({TIK_SUBLIST, "LINES", static_cast<std::int32_t>(TI_LINES_GROUP)}), end};

    // The position in this array is the mode's code, so TASK is 12 and CODE is 24. Empty strings
    // hold the places of codes without an item and must stay, or the later modes would change
    // their codes.
    static const char* const kModes[] = {"Label", "Asm", "Hll", "", "Comment", "ADDRESS", "NoFetch", "HllOnly",
                                         "", "", "NoDummy", "", "TASK", "NoCycle", "DIAG", "Reorder", "", "",
                                         "", "", "TIme", "", "", "", "CODE"};
    g_list.clear();
    for (std::size_t code = 0; code < std::size(kModes); ++code)
        if (*kModes[code]) g_list.push_back(Make({TI_LIST_MODE, kModes[code], 0, PrintMode, 0, nullptr, static_cast<std::uint8_t>(code)}));
    // Mix is Asm and Hll together: its own code past the single bits.
    g_list.insert(g_list.begin() + 2, Make({TI_LIST_MODE, "Mix", 0, PrintMode, 0, nullptr, TRACE_MODE_MIX}));
    g_list.push_back(end);

    // Trigger, FLAGs and eXt lines are the emulator analyzers'; the simulator has none (the
    // tables are trimmed at the build for it).
    g_trigger = {Make({TI_NUMERIC, "t.A", 2, PrintStatusByte, 1, nullptr, kStatus}), end};
    g_ext = {end};
    BuildSocLines(end);
    BuildIntegratorLines(end);
    g_flags = {Make({TI_FLAG_LINE | TI_NUMERIC, "flag.all", 2, PrintStatusByte, 1, nullptr, static_cast<std::uint8_t>(kStatus + 1)}), end};

    // Parameter byte 0 selects the column for the function time items, while the others differ by
    // their print callback.
    g_time = {
        Make({TI_TIME | TI_NUMERIC | TI_LIST_ALL, "ti.Fore", TI_TIME_WIDTH, PrintTimeFore, 8}),
        Make({TI_TIME | TI_NUMERIC | kDefaults, "ti.Back", TI_TIME_WIDTH, PrintTimeBack, 8}),
        Make({TI_TIME | TI_NUMERIC | TI_LIST_ALL, "Trigger", TI_TIME_WIDTH, PrintTimeZero, 8}),
        Make({TI_TIME | TI_NUMERIC | TI_LIST_ALL, "ti.REF", TI_TIME_WIDTH, PrintTimeRef, 8}),
        Make({TI_TIME | TI_NUMERIC | TI_LIST_ALL, "ti.Zero", TI_TIME_WIDTH, TRACE_PrintTimeZero, 8}),
        Make({TI_TIME, "ti.FUNC", TI_TIME_WIDTH, PrintFunction, 0, nullptr, TRACE_TI_FUNC}),
        Make({TI_TIME, "ti.FUNCIN", TI_TIME_WIDTH, PrintFunction, 0, nullptr, TRACE_TI_FUNCIN}),
        Make({TI_TIME, "ti.FUNCEX", TI_TIME_WIDTH, PrintFunction, 0, nullptr, TRACE_TI_FUNCEX}),
    };
    // Makes a backward and a forward item for each mark kind, such as ti.MARKAB and ti.MARKAF for
    // mark A. Parameter byte 1 holds the direction and byte 2 the kind, as PrintTimeMark reads
    // them.
    for (int kind = 0; kind < TRACE_MARK_KINDS; ++kind)
        for (int after = 0; after < 2; ++after) {
            const char name[] = {'t', 'i', '.', 'M', 'A', 'R', 'K', static_cast<char>('A' + kind), after ? 'F' : 'B', 0};
            g_time.push_back(Make({TI_TIME | TI_NUMERIC, name, TI_TIME_WIDTH, PrintTimeMark, 8, nullptr, 0,
                                   static_cast<std::uint8_t>(after), static_cast<std::uint8_t>(kind)}));
        }
    g_time.push_back(end);
    g_mark = {Make({TI_CPU_BUS, "mark", 4, PrintMarks, 0, nullptr, 0, 0, 0, nullptr, nullptr, CompareMarks})};
    // The items m.a to m.d test the bits 0x10 to 0x80 of the flag byte, the same ones that the
    // mark column shows as letters.
    for (int m = 0; m < 4; ++m) {
        const char name[] = {'m', '.', static_cast<char>('a' + m), 0};
        g_mark.push_back(Make({TI_SINGLE_LINE, name, 4, PrintLevel, 0, LevelValue,
                               static_cast<std::uint8_t>(kStatus + TRACE_FLAG_BYTE), static_cast<std::uint8_t>(0x10 << m), 1,
                               ParseLevel, MatchLevel, CompareLevel}));
    }
    g_mark.push_back(end);

    // The Port group of the root stays empty; the simulator's port lines are in a table of their
    // own, handed out by TRACE_SimPortItems.
    g_port = {end};
    g_simPorts.clear();
    // A port recording lists its first 32 lines, as many as the emulator's analyzer records
    // directly, unless the list names others.
    constexpr int kListedPortLines = 32;
    for (int n = 0; n < NAME_PORT_LINES; ++n) {
        const std::string name = "p." + std::to_string(n);
        const std::uint32_t listed = n < kListedPortLines ? TI_LIST_DEFAULT : 0;
        g_simPorts.push_back(Make({TI_PORT_LINE | TI_SINGLE_LINE | TI_VALUE_ALL | listed, name.c_str(), 5, PrintLevel, 0, LevelValue,
                                   Offset(PortByte(n)), static_cast<std::uint8_t>(1u << (n % 8)), 1, ParseLevel, MatchLevel,
                                   CompareLevel, n}));
    }
    g_simPorts.push_back(end);

    // Static because the root keeps a pointer to its storage after this function returns.
    static std::vector<TraceItem> s_empty = {end};
    g_root = {
        Make({TIK_HEADER, "[ok]"}),
        Make({TIK_UNNAMED, ""}),
        Make({TIK_FORMATS, "%"}),
        Make({TIK_OPTIONS, "/"}),
        Make({TIK_DEFAULT_SET, "DEFault", static_cast<std::int32_t>(TI_LIST_DEFAULT)}),
        Make({TIK_DEFAULT_SET, "ALL", static_cast<std::int32_t>(TI_LIST_ALL)}),
        Group(TIK_INCLUDE, "cpu", g_cpu),
        Group(TIK_INCLUDE, "lines", g_lines),
        Group(TIK_GROUP, "List", g_list),
        Group(TIK_GROUP, "Trigger", g_trigger),
        Group(TIK_GROUP, "Port", g_port),
        Group(TIK_GROUP, "eXt", g_ext),
        Group(TIK_GROUP, "Soc", g_soc),
        Group(TIK_GROUP, "Integrator", g_integrator),
        Group(TIK_GROUP, "Word", s_empty),
        Group(TIK_GROUP, "Group", s_empty),
        Group(TIK_GROUP, "TIme", g_time),
        Make({TI_CPU_BUS, "LeVel", 8, PrintTriggerLevel, 1, TRACE_TriggerLevel, 0, 0, 0, TRACE_ParseTriggerLevel,
              TRACE_MatchTriggerLevel}),
        Group(TIK_GROUP, "FLAGs", g_flags),
        Group(TIK_GROUP, "MARK", g_mark),
        Make({TIK_ALWAYS, "AT", 0}),
        Make({TIK_ALWAYS, "OR", 1}),
        Make({TI_CPU_BUS, "STREAM", 8, PrintStream}),
        Make({TI_CPU_BUS, "DIAG", kDumpWidth, TRACE_PrintRecordDump}),
        Make({TI_CPU_BUS, "SPARE", 2, PrintSpare}),
        Make({TIK_RANGE, " <range> "}),
        Make({TIK_RECORD, "<record> "}),
        Make({TIK_SCALE, " <scale> "}),
        end,
    };
    // The positions are the argument parser's: no entry may move.
    static_assert(TIR_SCALE == 27);
}

}  // namespace

// Builds all tables on the first call and then returns the same root. The other accessors call it
// first, since their tables are empty until then. The items are handed out as modifiable, so a
// change made through the pointer is seen by every user.
TraceItem* TRACE_ItemRoot() {
    if (!g_built) {
        BuildDefinitions();
        g_built = true;
    }
    return g_root.data();
}

// Centres a short name in nine columns, with the odd blank on the right: "FUNC" gets two blanks
// before it and three after. A name of nine or more characters starts at the left edge and is cut
// to leave room for the final zero.
void TRACE_SetItemLabel(TraceItem& item, const char* name) {
    std::memset(item.label, 0, sizeof item.label);
    const std::size_t n = std::min<std::size_t>(std::strlen(name), TI_LABEL_SIZE - 1);
    const std::size_t pad = n < 9 ? (9 - n) / 2 : 0;
    // Blanks cover at least nine characters and the zeros set above end the text, so the label
    // must have room for more than nine bytes.
    std::memset(item.label, ' ', std::max<std::size_t>(9, n));
    std::memcpy(item.label + pad, name, n);
}

// Copies the definition into an item. The name goes into the label, so the caller's string need
// not outlive the call; fields a definition does not carry, such as sub, state and lines, keep
// their defaults and are set afterwards where needed.
TraceItem TRACE_MakeItem(const TraceItemDef& d) {
    TraceItem i{};
    i.flags = d.flags;
    if (d.name) TRACE_SetItemLabel(i, d.name);
    i.width = d.width;
    i.print = d.print;
    i.bytes = d.bytes;
    i.value = d.value;
    i.parameter[0] = d.p0, i.parameter[1] = d.p1, i.parameter[2] = d.p2;
    i.parse = d.parse;
    i.match = d.match;
    i.compare = d.compare;
    i.line = d.line;
    return i;
}

int& TRACE_BusLanes() { return g_busLanes; }

bool TRACE_IsMarkTimeItem(const TraceItem& item) { return item.print == PrintTimeMark; }

// Points the Data and BData groups at the tables for the current bus width. Only the two pointers
// change, so it may be called again after each change of width.
void TRACE_SelectBusTables() {
    TRACE_ItemRoot();
    static std::vector<TraceItem> s_none = {TraceItem{}};   // a 64-bit bus: no data items
    // One, two and eight lanes have their own index; any other count is treated as a four-lane
    // bus.
    const int k = g_busLanes == 1 ? 0 : g_busLanes == 2 ? 1 : g_busLanes == 8 ? 3 : 2;
    std::vector<TraceItem>* data[4] = {&g_data8, &g_data16, &g_data32, &s_none};
    g_cpu[kCpuData].sub = data[k]->data();
    g_cpu[kCpuBData].sub = g_bdata[k].data();
}

TraceItem* TRACE_SimPortItems() {
    TRACE_ItemRoot();
    return g_simPorts.data();
}

// Makes an item for a named word of lines, sized to the next of 8, 16 or 32 bits: ten lines give
// 16 bits, shown as four hex digits. The list must not be null. It is shared, so copies of the
// item keep it alive.
TraceItem TRACE_MakeWordItem(const std::string& name, std::shared_ptr<const std::vector<int>> lines) {
    const int bits = lines->size() <= 8 ? 8 : lines->size() <= 16 ? 16 : 32;
    TraceItem i = Make({TI_NUMERIC | TI_WORD, nullptr, bits / 4, PrintWord, bits / 8, WordValue, 0, TIF_HEX, 0, ParseNumber,
                        MatchWord, CompareWord});
    TRACE_SetItemLabel(i, name.c_str());
    // The list is moved last, because its size is needed above.
    i.lines = std::move(lines);
    return i;
}

// Gives 0 or 1, the recorded level, without regard to a name that inverts the line; callers
// compare it with ActiveLevel. With a byte and mask, any set bit of the mask counts as high.
int TRACE_ItemLevel(const TraceItem& item, const TraceRecord& r) {
    if (item.parameter[0] != kLineNumber) return (RecordByte(r, item.parameter[0]) & item.parameter[1]) ? 1 : 0;
    // Lines by number: the simulator's port lines.
    if (item.line < 0 || item.line >= NAME_PORT_LINES) return 0;
    return (RecordByte(r, PortByte(item.line)) >> (item.line % 8)) & 1;
}

// Gives the columns a number needs. Three decimal digits a byte always suffice, as 255 takes
// three, 65535 five of six and a 32-bit value ten of twelve. ASCII adds the two quotes.
int TRACE_FormatWidth(std::uint8_t format, int bytes) {
    switch (format & 0xF) {
        case TIF_DECIMAL: return 3 * bytes + ((format & TIF_SIGNED) ? 1 : 0);
        case TIF_BINARY: return 8 * bytes;
        case TIF_ASCII: return bytes + 2;
        default: return 2 * bytes;
    }
}

std::string TRACE_FormatNumber(std::uint32_t v, int bytes, std::uint8_t format) {
    // Shifting a 32-bit value by 32 is undefined in C++, so four bytes and more take the full mask
    // directly.
    const std::uint32_t mask = bytes >= 4 ? 0xFFFFFFFFu : (1u << (8 * bytes)) - 1;
    v &= mask;
    switch (format & 0xF) {
        case TIF_DECIMAL: {
            std::string s = std::to_string(v);
            if (format & TIF_SIGNED) {
                const std::uint32_t sign = 1u << (8 * bytes - 1);
                // Bits above the top one are worth a full turn of the mask: 0xFE in one byte is
                // 254 - 256 = -2. The sum is done in 64 bits because 2 to the 32nd does not fit in
                // 32.
                const std::int64_t x = (v & sign) ? static_cast<std::int64_t>(v) - (static_cast<std::int64_t>(mask) + 1) : v;
                s = (x < 0 ? "-" : "+") + std::to_string(x < 0 ? -x : x);
            }
            const std::size_t width = static_cast<std::size_t>(TRACE_FormatWidth(format, bytes));
            // Aligned to the right in the width from TRACE_FormatWidth, so the signed byte 5
            // prints as "  +5".
            return s.size() < width ? std::string(width - s.size(), ' ') + s : s;
        }
        case TIF_BINARY: {
            std::string s;
            for (int i = 8 * bytes - 1; i >= 0; --i) s += ((v >> i) & 1) ? '1' : '0';
            return s;
        }
        // The most significant byte comes first and unprintable bytes become dots, so 0x4100 in
        // two bytes prints as 'A.' with its quotes.
        case TIF_ASCII: {
            std::string s = "'";
            for (int i = bytes - 1; i >= 0; --i) {
                const char ch = static_cast<char>(v >> (8 * i));
                // The cast matters: isprint is undefined for the negative values a plain char may
                // hold.
                s += std::isprint(static_cast<unsigned char>(ch)) ? ch : '.';
            }
            return s + "'";
        }
        default: {
            char buf[16];
            std::snprintf(buf, sizeof buf, "%0*X", 2 * bytes, v);
            return buf;
        }
    }
}
