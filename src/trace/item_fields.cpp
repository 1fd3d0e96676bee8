/*
 * Prints, searches and compares columns of a trace record that need decoding first. The functions
 * form families around a shared decoder, so that the printed text and the search work from the
 * same bytes: one prints, one gives the number, one turns a search word into a pattern, and the
 * match and compare functions use 0 for equal. They keep no state between calls. Parsing moves the
 * command cursor, and the ignored mark depends on the row that the search is matching, not on the
 * record alone.
 */
#include "trace/item_fields.h"

#include <cctype>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "core/args.h"
#include "core/error.h"
#include "core/general.h"
#include "debug/address.h"
#include "hll/hll_access.h"
#include "link/backend.h"
#include "sym/sym.h"
#include "trace/analysis/stat_context.h"
#include "trace/item_ops.h"
#include "trace/source.h"

namespace {

bool NoBusCycle(const TraceRecord& r) { return (r.cycleClass & TRACE_CYCLE_NO_BUS) != 0; }
std::uint8_t StateLane(const TraceRecord& r) { return r.data[TRACE_STATE_LANE]; }

// Each name is padded to exactly eight characters, because TRACE_MatchMaster compares that many
// bytes.
const char* const kMasters[16] = {"DMAC    ", "DTC     ", "REFRESH ", "(3)     ", "SUBSLEEP", "WATCH   ",
                                  "OPFETCH ", "(7)     ", "STANDBY ", "(9)     ", "SLEEP   ", "(11)    ",
                                  "(12)    ", "BUSREL  ", "DATA    ", "        "};
const char* const kAreas[8] = {"rom   ", "ram   ", "io16  ", "io8   ", "ext16 ", "ext8  ", "dtc   ", "(7)   "};
constexpr std::size_t kMasterText = 8;

// The upper four bits of the state lane pick the master and bits 3 to 1 the area, so no value can
// leave either table. 0xE4 gives master 14, "DATA", and area 2, "io16".
const char* MasterText(const TraceRecord& r) { return kMasters[StateLane(r) >> 4]; }

std::string Hex(const std::uint8_t* bytes, std::size_t n) {
    std::string s;
    char buf[4];
    for (std::size_t i = 0; i < n; ++i) {
        std::snprintf(buf, sizeof buf, "%02X", bytes[i]);
        s += buf;
    }
    return s;
}

std::string Address(AddressValue a) {
    char buf[32] = {};
    EMU_FormatAddress(buf, a);
    return buf;
}

int Against(const ItemPattern& p, std::uint64_t v) { return TRACE_MatchOperand(p, v); }

// The bytes of the eight after the second address: an address recorded beside the access.
AddressValue BranchAddress(const TraceRecord& r) {
    AddressValue a;
    // Copied byte by byte instead of read through a cast pointer, since a byte array promises no
    // alignment. The offset comes first and the access behind it.
    std::memcpy(&a.offset, r.reserved2, sizeof a.offset);
    std::memcpy(&a.access, r.reserved2 + sizeof a.offset, sizeof a.access);
    return a;
}

// A record without a width counts as two bytes wide, so the symbol formatters do not get a width
// of 0.
int RecordLanes(const TraceRecord& r) { return r.width ? r.width : 2; }

}  // namespace

// Three characters from the run-control bits of status bytes 0 and 1: running, stepping, a
// break, and a glyph that tells the emulation's own cycles (0x07) from those of a running (0x0A)
// or a stopped (0x03) target.
std::string TRACE_PrintRunState(const TraceItem&, const ItemRow& row) {
    const std::uint8_t s0 = row.record->status[0], s1 = row.record->status[1];
    // Examples: status bytes 0x04 and 0x00 give "GO" and glyph 0x07; 0x02 and 0x02 give "bt" and
    // glyph 0x03; 0x0A and 0x00 give "BRK".
    const int j = s1 & 3;
    const bool b3 = (s0 & 0x08) != 0, b1 = (s0 & 0x02) != 0;
    std::string t;
    if (!b3 && !b1) t = j < 2 ? "GO" : j == 2 ? " t" : "  ";
    else if (!b3) t = j == 2 ? "bt" : j == 3 ? "b " : "   ";
    else if (!b1) t = "   ";
    else t = j < 2 ? "BRK" : "   ";
    // Only the two-character texts take a glyph; the others already fill the column, so the result
    // has three characters in every case.
    if (t.size() == 2) t += (s0 & 0x04) ? '\x07' : (s1 & 0x04) ? '\x0A' : '\x03';
    return t;
}

std::string TRACE_PrintMaster(const TraceItem&, const ItemRow& row) {
    return NoBusCycle(*row.record) ? "" : MasterText(*row.record);
}
std::string TRACE_PrintArea(const TraceItem&, const ItemRow& row) {
    return NoBusCycle(*row.record) ? "" : kAreas[(StateLane(*row.record) >> 1) & 7];
}

// A master name of up to eight characters, in upper case.
void TRACE_ParseMaster(const TraceItem&, ItemPattern* p) {
    char word[32] = {};
    // Reads more than eight characters on purpose: a name that is too long raises an error instead
    // of being cut to one that might match.
    CBF_ReadWordArg(static_cast<int>(sizeof word) - 1, nullptr, word);
    if (std::strlen(word) > kMasterText) CBF_RaiseError("##cbf_serror");
    *p = ItemPattern{};
    p->kind = 1;
    // Padding with blanks and upper case bring the word into the form of the table: "data" becomes
    // "DATA" and four blanks.
    std::memset(p->text, ' ', kMasterText);
    for (std::size_t i = 0; i < kMasterText && word[i]; ++i)
        p->text[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(word[i])));
}
int TRACE_MatchMaster(const TraceItem&, const ItemPattern& p, const TraceRecord& r) {
    return std::memcmp(p.text, MasterText(r), kMasterText) == 0 ? 0 : 1;
}
int TRACE_CompareMaster(const TraceItem&, const TraceRecord& a, const TraceRecord& b) {
    return std::strcmp(MasterText(a), MasterText(b)) != 0;
}

std::string TRACE_PrintRawData(const TraceItem& item, const ItemRow& row) {
    return Hex(row.record->rawData, static_cast<std::size_t>(item.bytes));
}
std::uint32_t TRACE_RawDataValue(const TraceItem& item, const TraceRecord& r) {
    std::uint32_t v = 0;
    // The first byte ends up highest, so 12 34 reads as 0x1234. The value stops after four bytes,
    // while printing and comparing take all bytes of the item.
    for (int i = 0; i < item.bytes && i < 4; ++i) v = v << 8 | r.rawData[i];
    return v;
}
int TRACE_MatchRawData(const TraceItem& item, const ItemPattern& p, const TraceRecord& r) {
    return Against(p, TRACE_RawDataValue(item, r));
}
int TRACE_CompareRawData(const TraceItem& item, const TraceRecord& a, const TraceRecord& b) {
    return std::memcmp(a.rawData, b.rawData, static_cast<std::size_t>(item.bytes)) != 0;
}

std::uint32_t TRACE_LanesValue(const TraceItem& item, const TraceRecord& r) {
    // The parameter holds the lane's offset within the whole record, so the start of the data
    // field is taken off to get a lane number.
    const int first = item.parameter[0] - static_cast<int>(offsetof(TraceRecord, data));
    std::uint32_t v = 0;
    // Goes up from the first lane while the item's mask has the bit set; a gap in the mask ends
    // the value. First lane 2 with mask 0x0C gives data[2] as the high and data[3] as the low
    // byte.
    for (int lane = first; lane < 8 && (item.parameter[2] >> lane) & 1; ++lane) v = v << 8 | r.data[lane];
    return v;
}
int TRACE_MatchLanes(const TraceItem& item, const ItemPattern& p, const TraceRecord& r) {
    // The record must have used exactly the item's lanes. With an item mask of 0x0C, a byte access
    // on lane 2 alone (0x04) is no match, whatever its data. A negative lane mask never matches.
    if (r.laneMask < 0 || (r.laneMask & 0xFF) != item.parameter[2]) return 1;
    return Against(p, TRACE_LanesValue(item, r));
}

std::string TRACE_PrintDataSymbol(const TraceItem&, const ItemRow& row) {
    if (row.record->laneMask < 0 || NoBusCycle(*row.record)) return "";
    char buf[300] = {};
    SYM_FormatAccessSymbol(buf, TRACE_DataValue(*row.record), 1, 0);
    return buf;
}

std::string TRACE_PrintAddressOnly(const TraceItem&, const ItemRow& row) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08X", row.record->address.offset);
    return buf;
}
std::uint32_t TRACE_AddressValue(const TraceItem&, const TraceRecord& r) { return r.address.offset; }
int TRACE_MatchAnyAddress(const TraceItem&, const ItemPattern& p, const TraceRecord& r) { return Against(p, r.address.offset); }
int TRACE_CompareAddress(const TraceItem&, const TraceRecord& a, const TraceRecord& b) {
    return a.address.offset != b.address.offset;
}

std::string TRACE_PrintSecondAddress(const TraceItem&, const ItemRow& row) {
    const AddressValue a = row.record->secondAddress;
    // An access of all ones means that the address has no access to format, so the bare offset is
    // shown as eight digits; TRACE_PrintSecondSymbol leaves its column blank then.
    if (a.access != 0xFFFFFFFFu) return Address(a);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08X", a.offset);
    return buf;
}
int TRACE_CompareSecondAddress(const TraceItem&, const TraceRecord& a, const TraceRecord& b) {
    // The same offset under another access counts as a different address.
    return a.secondAddress.offset != b.secondAddress.offset || a.secondAddress.access != b.secondAddress.access;
}
std::string TRACE_PrintSecondSymbol(const TraceItem&, const ItemRow& row) {
    const AddressValue a = row.record->secondAddress;
    if (a.access == 0xFFFFFFFFu) return "";
    char buf[300] = {};
    SYM_FormatAccessSymbol(buf, a.offset, RecordLanes(*row.record), 0);
    return buf;
}

std::string TRACE_PrintBranchAddress(const TraceItem&, const ItemRow& row) { return Address(BranchAddress(*row.record)); }
std::uint32_t TRACE_BranchAddressValue(const TraceItem&, const TraceRecord& r) { return BranchAddress(r).offset; }
int TRACE_MatchBranchAddress(const TraceItem&, const ItemPattern& p, const TraceRecord& r) {
    return Against(p, BranchAddress(r).offset);
}
int TRACE_CompareBranchAddress(const TraceItem&, const TraceRecord& a, const TraceRecord& b) {
    const AddressValue x = BranchAddress(a), y = BranchAddress(b);
    return x.offset != y.offset || x.access != y.access;
}

// The variable (and the element in it) that a data access touches; nothing for fetches and for
// accesses outside every variable (the stack).
std::string TRACE_PrintVariable(const TraceItem&, const ItemRow& row) {
    const TraceRecord& r = *row.record;
    if (NoBusCycle(r) || TRACE_IsFetch(r)) return "";
    const std::uint32_t x = r.logicalAddress.offset;
    const SymbolItem* v = SYM_FindDataSymbolBelow(x);
    // The lookup gives a symbol at or below the address, which may end before it, so the end is
    // tested too. The end belongs to the variable: one from 0x1000 to 0x1003 is shown for 0x1003
    // and not for 0x1004.
    if (!v || v->kind != SYM_KIND_VARIABLE || x > v->end) return "";
    char buf[300] = {};
    HLL_FormatDataAddressShort(buf, static_cast<int>(sizeof buf), RecordLanes(r), x);
    return buf;
}

// The level the trigger program was in when the record was taken: bits 7-5 of status byte 6; the
// icd analyser's hardware keeps its two level bits in status byte 0.
std::uint32_t TRACE_TriggerLevel(const TraceItem&, const TraceRecord& r) {
    const std::uint8_t* s = r.status;
    // On the controller, bit 3 of status byte 0 becomes bit 1 of the level and bit 1 becomes bit
    // 0: 0x08 gives level 2 and 0x0A level 3. Otherwise three bits give levels 0 to 7.
    return (LINK_SystemKind() & SK_CONTROLLER37) ? ((s[0] >> 2) & 2) | ((s[0] >> 1) & 1) : s[6] >> 5;
}

// A level by the trigger program's name for it, or by number.
void TRACE_ParseTriggerLevel(const TraceItem&, ItemPattern* p) {
    // A digit decides for a number, so a level whose name starts with one can be given by its
    // number only.
    if (std::isdigit(static_cast<unsigned char>(*CBF_Cursor()))) {
        TRACE_ParseValueOperand(0, p);
        return;
    }
    char word[64] = {};
    CBF_ReadWordArg(static_cast<int>(sizeof word) - 1, nullptr, word);
    const int level = TRACE_AnalyzerQueries().findLevel(word);
    if (level < 0) CBF_RaiseError("##ana_lvlnfd");
    *p = ItemPattern{};
    p->kind = 1;
    // Both ends of the range are the same level, so the pattern stands for that one value.
    p->first = p->second = static_cast<std::uint64_t>(level);
}
int TRACE_MatchTriggerLevel(const TraceItem& item, const ItemPattern& p, const TraceRecord& r) {
    return Against(p, TRACE_TriggerLevel(item, r));
}

std::string TRACE_PrintTimeZero(const TraceItem& item, const ItemRow& row) {
    const std::uint64_t t = row.record->time;
    // A record without a valid time prints "ERROR" instead of a time worked out from a meaningless
    // stamp.
    return TRACE_HasTime(t) ? TRACE_TimeAgainstZero(t, item.width) : "ERROR";
}

std::string TRACE_TimeAgainstZero(std::uint64_t t, int width) {
    // Both times become doubles before the subtraction; as unsigned integers, a record before the
    // zero point would wrap to a huge time instead of a negative one.
    const double seconds = (static_cast<double>(t) - static_cast<double>(COM_ZeroPoint())) /
                           static_cast<double>(TRACE_UNITS_PER_SECOND);
    char buf[48];
    // The width of the item picks the unit: 0.0000015 seconds prints as 0.00000150s in a wide
    // column and as 1.500us in a narrow one.
    if (width >= TI_TIME_FIXED_WIDTH) std::snprintf(buf, sizeof buf, "%19.8fs", seconds);
    else std::snprintf(buf, sizeof buf, "%.3fus", seconds * 1e6);
    return buf;
}

// The simulator's records as its file layout keeps them: the address, the two data words, the
// status bytes, and the time stamp.
std::string TRACE_RecordDump(const TraceRecord& r) {
    std::uint8_t address[4];
    // The shifts put the highest byte first whatever the byte order of the host, so address 0x1234
    // prints as 00001234; the time below is treated the same way.
    for (int i = 0; i < 4; ++i) address[i] = static_cast<std::uint8_t>(r.rawAddress >> (24 - 8 * i));
    std::uint8_t time[8];
    for (int i = 0; i < 8; ++i) time[i] = static_cast<std::uint8_t>(r.time >> (56 - 8 * i));
    return "A:" + Hex(address, 4) + " B:" + Hex(r.rawData, 4) + " C:" + Hex(r.rawData + 4, 4) + " D:" + Hex(r.status, 6) +
           " TSU:" + Hex(time, 8);
}
std::string TRACE_PrintRecordDump(const TraceItem&, const ItemRow& row) { return TRACE_RecordDump(*row.record); }

// "I" for a record the statistics leave out (Ignore in Statistic).
std::string TRACE_PrintIgnored(const TraceItem&, const ItemRow& row) {
    return TRACE_IsRecordMarked(row.source, row.number) == 1 ? "I" : "";
}
// Takes nothing from the command line: the item is searched for by its name alone, and the pattern
// is just cleared.
void TRACE_ParseNoOperand(const TraceItem&, ItemPattern* p) { *p = ItemPattern{}; }
int TRACE_MatchIgnored(const TraceItem&, const ItemPattern&, const TraceRecord&) {
    // The mark is kept by source and record number and is not part of the record, so the row being
    // matched supplies both. Without a source there is no match.
    const ItemRow& row = TRACE_MatchedRow();
    return row.source && TRACE_IsRecordMarked(row.source, row.number) == 1 ? 0 : 1;
}
