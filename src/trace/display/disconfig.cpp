/*
 * Decodes logic-analyzer style samples into trace records by testing them against cycle
 * definitions the user enters. Command handlers parse one definition into a working copy, and only
 * a completed command in execute mode stores it in the shared list, which then has its merge links
 * and selector table rebuilt. Decoding tries the definitions in list order, the first match fills
 * the record, and a cycle that belongs to a merge is then checked against its neighbours. The
 * column functions at the end read the finished record through its cycle byte, flags, width and
 * lane mask.
 */
#include "trace/display/disconfig.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <strings.h>
#include <utility>

#include "core/args.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "core/services.h"
#include "debug/address.h"
#include "trace/item_ops.h"
#include "trace/names.h"

namespace {

// Where a decoded record keeps its cycle number (0: no cycle).
constexpr std::size_t kCycleByte = DC_CYCLE_BYTE;
// Both bits are set by ClearRecord and cleared separately: kNoAddress in Matches once an address
// is assembled, kNoCycle in DecodeCycle once a definition has matched.
constexpr std::uint32_t kNoCycle = 0x08, kNoAddress = 0x40000;

// A selector that definitions share, with the sample it found for the last record of a reader.
struct SharedSelector {
    DcSelector selector;
    DcSampleReader reader = nullptr;   // null: nothing found yet
    // Meaningful only while reader is set; a search that found nothing is remembered too, as found
    // = false.
    std::int32_t record = 0;
    bool found = false;
    DcSample sample;
};

// Other places refer to these vectors by index: merge members and the record's cycle byte to defs,
// selectorIndex to selectors. Adding, replacing or removing a definition therefore calls for
// ResolveMerges and ShareSelectors afterwards.
struct State {
    std::vector<DcDefinition> defs;
    std::vector<SharedSelector> selectors;
    std::uint8_t mode = 0;   // DEFault or BURST: kept only
} g_dc;

// Filled step by step by ReadItem and ReadMembers, and emptied at the start of each CycleCommand,
// so nothing is carried over from a command that stopped halfway.
DcDefinition g_work;
const DcLineSource* g_lines = nullptr;   // noted by the group before it dispatches

int Level(const DcSample& s, int line) {
    int byte = line / 8, mask = 1 << (line % 8);
    if (s.map) {
        const std::int32_t entry = s.map[line];
        if (entry < 0) return 0;
        byte = (entry >> 8) & 0xFF;
        mask = entry & 0xFF;
    }
    return byte < DC_SAMPLE_BYTES && (s.bytes[byte] & mask) ? 1 : 0;
}

// All conditions must hold together, so an empty list holds for any sample. The lines and
// conditions vectors run in parallel and must have the same length.
bool Holds(const DcLineList& l, const DcSample& now, const DcSample* before) {
    for (std::size_t i = 0; i < l.lines.size(); ++i) {
        const int v = Level(now, l.lines[i]);
        switch (l.conditions[i]) {
            case DC_LOW: if (v != 0) return false; break;
            case DC_HIGH: if (v != 1) return false; break;
            // An edge needs the level of the sample before; when there is none, at the start of
            // the recording for example, the edge counts as not seen.
            case DC_FALLING: if (!before || Level(*before, l.lines[i]) != 1 || v != 0) return false; break;
            case DC_RISING: if (!before || Level(*before, l.lines[i]) != 0 || v != 1) return false; break;
            default: break;
        }
    }
    return true;
}

// The first line of the list becomes bit 0: levels 1, 0, 1 give 5. Lines after the 32nd are
// ignored, since the value has no room for them.
std::uint32_t Bits(const DcLineList& l, const DcSample& s) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < l.lines.size() && i < 32; ++i) v |= static_cast<std::uint32_t>(Level(s, l.lines[i])) << i;
    return v;
}

// A selector that takes the strobe sample itself.
bool IsStrobeSample(const DcSelector& s) { return !s.byTime && s.offset == 0 && s.step == 0; }

// The sample a selector picks for record n: the last one not later than a time after it, the one
// a count after it, or the nearest one in its direction on which its conditions hold (edges
// against the sample before each).
bool Search(const DcSelector& s, std::int32_t n, DcSampleReader read, DcSample* out) {
    // With the strobe at time 100 and a selector time of 20, following samples at 110, 120 and 130
    // give the one at 120. Each candidate is read into next, so that out still holds the last
    // accepted sample when the read fails or the time has passed.
    if (s.byTime) {
        if (!read(n, out)) return false;
        const std::uint64_t until = out->time + s.time;
        DcSample next;
        for (int k = 1; k <= DC_SEARCH; ++k) {
            if (!read(n + k, &next) || next.time > until) return true;
            *out = next;
        }
        // Reached only when DC_SEARCH following samples all lie within the time: the last one not
        // later is then still unknown, so none is reported.
        return false;
    }
    // A fixed count, negative for samples before the strobe. A step of 0 must end here, because
    // the loop below would stay on one sample.
    if (s.offset || s.step == 0) return read(n + s.offset, out);
    DcSample other;
    // The two buffers take turns as current and previous sample, to save copying and reading a
    // sample twice.
    DcSample *at = out, *before = &other;
    std::int32_t m = n + s.step;
    if (!read(m, at)) return false;
    bool hasBefore = read(m - 1, before);
    for (int k = 1;; ++k) {
        if (Holds(s.pattern, *at, hasBefore ? before : nullptr)) {
            // After an odd number of swaps the hit lies in the local buffer and has to be copied
            // out.
            if (at != out) *out = *at;
            return true;
        }
        if (k == DC_SEARCH) return false;
        m += s.step;
        // Forwards, the sample just tested becomes the previous one and only the new one is read.
        // Backwards, the previous one is itself the next to test: from n = 10 the search tests 9
        // with 8 as its predecessor, then 8, and reads only 7.
        std::swap(at, before);   // each sample read once: the one before the next, or the next itself
        if (s.step > 0) {
            hasBefore = true;
            if (!read(m, at)) return false;
        } else {
            // Going backwards, a missing predecessor means that the sample to be tested next does
            // not exist.
            if (!hasBefore) return false;
            hasBefore = read(m - 1, before);
        }
    }
}

// The data at their byte position, most significant byte first; bytes a user's shift puts outside
// the record's eight are left out.
void PutData(TraceRecord* r, std::uint32_t v, std::size_t lines, int byte) {
    // The line count is rounded up to a unit of 1, 2 or 4 bytes, so 12 lines fill 2 bytes with the
    // upper four bits zero.
    const int bytes = lines <= 8 ? 1 : lines <= 16 ? 2 : 4;
    for (int i = 0; i < bytes; ++i) {
        if (byte + i < 0 || byte + i >= 8) continue;
        // For v = 0x1234 from 16 lines at byte 2, data[2] gets 0x12 and data[3] gets 0x34, and the
        // lane mask gains 0x0C.
        r->data[byte + i] = static_cast<std::uint8_t>(v >> (8 * (bytes - 1 - i)));
        r->laneMask |= 1 << (byte + i);
    }
    // Added, not assigned, because Matches may call this twice: data and data2 of 16 lines each
    // give a width of 4.
    r->width = static_cast<std::uint8_t>(r->width + bytes);
}

// A value shifted left by a user's count; a count outside the 32 bits shifts every bit out.
std::uint32_t Shifted(std::uint32_t value, int shift) {
    // C++ leaves a 32-bit shift by a negative count or by 32 and more undefined, so these counts
    // are answered without shifting.
    return shift >= 0 && shift < 32 ? value << shift : 0;
}

// The strobe sample of record n, and the one before it when a definition asks for it, read once
// for all definitions tried on the record.
struct Around {
    std::int32_t n;
    DcSampleReader read;
    DcSample now, before;
    int hasBefore = -1;   // -1 not read yet
    const DcSample* Before() {
        // A failed read is stored as 0, so a record without predecessor is not read again for each
        // definition.
        if (hasBefore < 0) hasBefore = read(n - 1, &before) ? 1 : 0;
        return hasBefore ? &before : nullptr;
    }
};

// A selector's sample for the record: the strobe sample itself, or the shared selector's, found
// again only for another record or reader; null when it finds none.
const DcSample* Pick(int index, Around& at) {
    // ShareSelectors leaves -1 for a selector that takes the strobe sample itself, so that case
    // needs neither a search nor a cache entry.
    if (index < 0) return &at.now;
    SharedSelector& c = g_dc.selectors[static_cast<std::size_t>(index)];
    // The entry remembers one record only, which is enough because DecodeCycle tries all
    // definitions on a record before moving on. The returned pointer refers to the entry and is
    // overwritten by the next search for another record, so use it at once.
    if (c.reader != at.read || c.record != at.n) {
        c.found = Search(c.selector, at.n, at.read, &c.sample);
        c.reader = at.read;
        c.record = at.n;
    }
    return c.found ? &c.sample : nullptr;
}

// These values index selectorIndex and must keep the order of the own array in ShareSelectors.
enum SelectorSlot : std::size_t { kStrobe2At, kAddressAt, kAddress2At, kDataAt, kData2At };

// Fills r as it goes, so a false result can leave an address or data half entered; DecodeCycle
// passes a copy for this reason. The strobe tests come first, as they reject most cheaply before
// any selector has to search.
bool Matches(const DcDefinition& d, Around& at, TraceRecord* r) {
    const DcSample& now = at.now;
    // The previous sample is fetched only if the list contains an edge condition.
    if (!d.strobe.lines.empty() && !Holds(d.strobe, now, d.strobe.edges ? at.Before() : nullptr)) return false;
    // A transient strobe needs a change against the previous sample and then steady levels. With
    // the strobe at time 1000 and a transientTime of 50, later samples before 1050 must show the
    // same levels. Running out of samples, or reaching the DC_SEARCH limit, ends the check without
    // rejecting the cycle.
    if (!d.transient.lines.empty()) {
        const DcSample* before = at.Before();
        const std::uint32_t levels = Bits(d.transient, now);
        if (!before || Bits(d.transient, *before) == levels) return false;
        DcSample later;
        for (int k = 1; k < DC_SEARCH && at.read(at.n + k, &later) && later.time < now.time + d.transientTime; ++k)
            if (Bits(d.transient, later) != levels) return false;
    }
    const DcSample* s = nullptr;
    if (!d.strobe2.lines.empty() && (!(s = Pick(d.selectorIndex[kStrobe2At], at)) || !Holds(d.strobe2, *s, s))) return false;
    if (!d.address.lines.empty()) {
        if (!(s = Pick(d.selectorIndex[kAddressAt], at))) return false;
        // Lines reading 0x12 with a shift of 2 give 0x48; a second group reading 3 unshifted makes
        // 0x4B, and a base of 0x1000 gives 0x104B. The sums are unsigned and wrap at 32 bits.
        std::uint32_t address = Shifted(Bits(d.address, *s), d.addressShift);
        if (!d.address2.lines.empty()) {
            if (!(s = Pick(d.selectorIndex[kAddress2At], at))) return false;
            address += Shifted(Bits(d.address2, *s), d.address2Shift);
        }
        address += d.addressBase;
        r->rawAddress = address;
        // The access entered here is provisional: DecodeCycle replaces it with the one ClassOf
        // gives for the kind.
        r->address = r->logicalAddress = AddressValue{address, d.kind == DC_FETCH ? TRACE_ACCESS_P : TRACE_ACCESS_D};
        // A definition without address lines keeps the flag, so its cycles print no address and
        // cannot start a merge check.
        r->cycleClass &= ~kNoAddress;
    }
    // Bits holds 32 levels at most, so a longer list yields no data, but the definition can still
    // match.
    if (!d.data.lines.empty() && d.data.lines.size() <= 32) {
        if (!(s = Pick(d.selectorIndex[kDataAt], at))) return false;
        PutData(r, Bits(d.data, *s), d.data.lines.size(), d.dataByte);
    }
    if (!d.data2.lines.empty() && d.data2.lines.size() <= 32) {
        if (!(s = Pick(d.selectorIndex[kData2At], at))) return false;
        PutData(r, Bits(d.data2, *s), d.data2.lines.size(), d.data2Byte);
    }
    return true;
}

struct KindClass {
    std::uint32_t access, flags;
};
// The flags are ORed into the record's cycle class, while the access replaces that of the address.
// DC_READ takes the default branch.
KindClass ClassOf(std::int32_t kind) {
    switch (kind) {
        case DC_WRITE: return {0x21000000u, 0x41};
        case DC_READ_OR_FETCH: return {0x21000000u, 0x2001};
        case DC_READ_SPECIAL: return {0x3f100000u, 0x100};
        case DC_WRITE_SPECIAL: return {0x3f100000u, 0x140};
        case DC_FETCH: return {0x11000000u, 0x02};
        default: return {0x21000000u, 0x01};
    }
}

// ---- CYcle -------------------------------------------------------------------------------------

// The line classes a line-list kind offers, by their name letters.
const char* OfferedClasses(int kind) { return kind == DC_LINES_PROBE ? "wgxs" : kind == DC_LINES_OTHER ? "wgi" : "wg"; }

// A line name of the source's classes ("x.3", "i.7", "w.ADDR"): its sample lines appended; false
// when the argument is no such name.
bool TrySourceLines(DcLineList& l) {
    const char* c = CBF_Cursor();
    // The empty-argument test has to come before the others: it keeps c[1] within the string, and
    // strchr would also find the terminating zero.
    if (!g_lines || !c[0] || c[1] != '.' || !std::strchr(OfferedClasses(g_lines->kind), std::tolower(static_cast<unsigned char>(c[0])))) return false;
    std::vector<std::int32_t> lines;
    // The source's reader has to move the cursor past the name, since ReadLines calls again from
    // the cursor after each success.
    g_lines->read(&lines);
    for (std::int32_t line : lines) {
        // Level uses the number as an index into the sample's map, so the range is checked before
        // the line is stored.
        if (line < 0 || line >= DC_LINES) CBF_RaiseError("##cbf_valtoolarge");
        if (l.lines.size() >= DC_MAX_LIST) CBF_RaiseError("##cbf_tmitems");
        l.lines.push_back(line);
        l.conditions.push_back(DC_NONE);
    }
    return true;
}

// A line of a source without line classes: a simulator's port line, "p." and its number or its
// user name.
int TryLine() {
    const char* c = CBF_Cursor();
    // Returning -1 means that the argument is not a line name and ends the list; once "p." has
    // been seen, a name that cannot be resolved is an error instead.
    if (g_lines || ((c[0] != 'p' && c[0] != 'P') || c[1] != '.')) return -1;
    const char* end = c + 2;
    while (*end && *end != ' ' && *end != '\t' && *end != ',' && *end != '/') ++end;
    const std::string word(c + 2, end);
    int line = -1;
    if (!word.empty() && word.size() < 6 &&
        std::all_of(word.begin(), word.end(), [](char ch) { return std::isdigit(static_cast<unsigned char>(ch)); }))
        line = std::stoi(word);
    for (int k = 0; line < 0 && k < NAME_PORT_LINES; ++k)
        if (!NAME_Line(k).name.empty() && strcasecmp(NAME_Line(k).name.c_str(), word.c_str()) == 0) line = k;
    // Catches both an unknown name and a number beyond the port lines.
    if (line < 0 || line >= NAME_PORT_LINES) CBF_RaiseError("##cbf_serror");
    CBF_SetCursor(end);
    return line;
}

// Appends lines until an argument is no line name, and leaves the cursor on that argument for the
// caller. New lines start without condition, which keeps the two vectors equally long.
void ReadLines(DcLineList& l) {
    for (int line;;) {
        CBF_SkipBlanks();
        if (TrySourceLines(l)) continue;
        if ((line = TryLine()) < 0) break;
        if (l.lines.size() >= DC_MAX_LIST) CBF_RaiseError("##cbf_tmitems");
        l.lines.push_back(line);
        l.conditions.push_back(DC_NONE);
    }
}

constexpr std::uint32_t K = CMD_KEYWORD;
const CommandEntry kConditions[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "L", "LOW", "   Low   ", DC_LOW, nullptr, nullptr},
    {K, "H", "HIGH", "  High   ", DC_HIGH, nullptr, nullptr},
    {K, "F", "FALLING", " Falling ", DC_FALLING, nullptr, nullptr},
    {K, "R", "RISING", " Rising  ", DC_RISING, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

// Lines with their levels: one condition for all of them, or a number whose bit i is the level
// of the i-th line (a bit mask leaves its masked lines without condition).
void ReadConditionLines(DcLineList& l) {
    // Lines from an earlier use of the same item keep their conditions; only those added by this
    // call are given new ones.
    const std::size_t from = l.lines.size();
    ReadLines(l);
    CBF_SkipBlanks();
    if (CBF_TryKeyword(kConditions)) {
        const auto c = static_cast<std::int32_t>(CBF_LastKeyword()->value);
        for (std::size_t i = from; i < l.lines.size(); ++i) l.conditions[i] = c;
    } else if (!CBF_AtArgumentEnd() && *CBF_Cursor() != '/') {
        CBF_ReadArgument(PAR_BITS_INTCLASS | PAR_BIT_BITMASK);
        const ExprValue& v = CBF_Result();
        const std::uint64_t bits = v.type == PAR_BIT_BITMASK ? v.value.bitmask.value_bits : v.value.u;
        const std::uint64_t mask = v.type == PAR_BIT_BITMASK ? v.value.bitmask.mask_bits : 0;
        // A value of 5 for three lines asks for high, low, high in list order. The bit itself is
        // stored as the condition, so DC_LOW has to be 0 and DC_HIGH 1.
        for (std::size_t i = from; i < l.lines.size(); ++i)
            l.conditions[i] = ((mask >> (i - from)) & 1) ? DC_NONE : static_cast<std::int32_t>((bits >> (i - from)) & 1);
    }
    // Computed over the whole list, earlier lines included, because Matches relies on it to decide
    // whether the previous sample is needed.
    l.edges = std::any_of(l.conditions.begin(), l.conditions.end(), [](std::int32_t c) { return c == DC_FALLING || c == DC_RISING; });
}

const CommandEntry kSelectorWords[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "L", "LAST", "  Last   ", -1, nullptr, nullptr},
    {K, "N", "NEXT", "  Next   ", 1, nullptr, nullptr},
    {K, "AT", nullptr, "   AT    ", 0, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

// Starts from an empty selector, so giving the item again replaces the earlier choice, unlike the
// line lists, which grow.
void ReadSelector(DcSelector& s) {
    s = DcSelector{};
    s.step = static_cast<int>(CBF_ReadKeywordArg(kSelectorWords)->value);
    // LAST and NEXT carry their direction, -1 or 1, as the keyword value and go on with a
    // condition list; AT has 0 and goes on with a time or a sample count.
    if (s.step != 0) return ReadConditionLines(s.pattern);
    CBF_ReadArgument(PAR_BITS_INTCLASS | PAR_BIT_TIME);
    const ExprValue& v = CBF_Result();
    if (v.type == PAR_BIT_TIME) {
        s.byTime = true;
        // A negative time is taken as 0, since it is stored unsigned and would otherwise turn into
        // a huge span.
        s.time = static_cast<std::uint64_t>(std::max<std::int64_t>(v.value.t.time, 0));
    } else {
        s.offset = static_cast<std::int32_t>(v.value.i);
    }
}

int ReadNumber() {
    CBF_ReadArgument(PAR_BITS_INTCLASS);
    return static_cast<int>(CBF_Result().value.i);
}

// The kind keyword MERGE: the definition joins member cycles instead of matching samples.
constexpr std::int32_t kMergeWord = 0x100;

enum Item : int {
    kStrobe, kStrobe2, kTransient, kAddress, kAddress2, kData, kData2, kAddressShift, kAddress2Shift, kDataShift,
    kData2Shift, kAddressBase, kWidthUnknown, kStrobe2Sample, kAddressSample, kAddress2Sample, kDataSample, kData2Sample,
};
// The value column is what CycleCommand hands to ReadItem, so an item added here also needs its
// enumerator and its case there.
const CommandEntry kItems[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "S2S", "STROBE2SAMPLE", "Strobe2Sample", kStrobe2Sample, nullptr, nullptr},
    {K, "S2", "STROBE2", " Strobe2 ", kStrobe2, nullptr, nullptr},
    {K, "S", "STROBE", " Strobe  ", kStrobe, nullptr, nullptr},
    {K, "TS", "TRANSIENTSTROBE", "TransientStrobe", kTransient, nullptr, nullptr},
    {K, "A2SH", "ADDRESS2SHIFT", "Address2SHift", kAddress2Shift, nullptr, nullptr},
    {K, "A2S", "ADDRESS2SAMPLE", "Address2Sample", kAddress2Sample, nullptr, nullptr},
    {K, "A2", "ADDRESS2", "Address2 ", kAddress2, nullptr, nullptr},
    {K, "ASH", "ADDRESSSHIFT", "AddressSHift", kAddressShift, nullptr, nullptr},
    {K, "AS", "ADDRESSSAMPLE", "AddressSample", kAddressSample, nullptr, nullptr},
    {K, "AB", "ADDRESSBASE", "AddressBase", kAddressBase, nullptr, nullptr},
    {K, "A", "ADDRESS", " Address ", kAddress, nullptr, nullptr},
    {K, "D2SH", "DATA2SHIFT", "Data2SHift", kData2Shift, nullptr, nullptr},
    {K, "D2S", "DATA2SAMPLE", "Data2Sample", kData2Sample, nullptr, nullptr},
    {K, "D2", "DATA2", "  Data2  ", kData2, nullptr, nullptr},
    {K, "DSH", "DATASHIFT", "DataSHift", kDataShift, nullptr, nullptr},
    {K, "DS", "DATASAMPLE", "DataSample", kDataSample, nullptr, nullptr},
    {K, "DWU", "DATAWIDTHUNKNOWN", "DataWidthUnknown", kWidthUnknown, nullptr, nullptr},
    {K, "D", "DATA", "  Data   ", kData, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
const CommandEntry kKinds[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "ROF", "READORFETCH", "ReadOrFetch", DC_READ_OR_FETCH, nullptr, nullptr},
    {K, "RS", "READSPECIAL", "ReadSpecial", DC_READ_SPECIAL, nullptr, nullptr},
    {K, "R", "READ", "  Read   ", DC_READ, nullptr, nullptr},
    {K, "WS", "WRITESPECIAL", "WriteSpecial", DC_WRITE_SPECIAL, nullptr, nullptr},
    {K, "W", "WRITE", "  Write  ", DC_WRITE, nullptr, nullptr},
    {K, "F", "FETCH", "  Fetch  ", DC_FETCH, nullptr, nullptr},
    {K, "MERGE", nullptr, "  MERGE  ", kMergeWord, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

void ReadItem(int item) {
    DcDefinition& d = g_work;
    switch (item) {
        case kStrobe: return ReadConditionLines(d.strobe);
        case kStrobe2: return ReadConditionLines(d.strobe2);
        case kTransient: {
            // The time comes before the lines. A plain number is taken as it stands in the unit of
            // the sample times, and a negative value becomes 0, which leaves only the level change
            // to be tested.
            CBF_ReadArgument(PAR_BIT_TIME | PAR_BITS_INTCLASS);
            const ExprValue& v = CBF_Result();
            d.transientTime = static_cast<std::uint64_t>(std::max<std::int64_t>(v.type == PAR_BIT_TIME ? v.value.t.time : v.value.i, 0));
            return ReadLines(d.transient);
        }
        case kAddress: return ReadLines(d.address);
        case kAddress2: return ReadLines(d.address2);
        case kData: return ReadLines(d.data);
        case kData2: return ReadLines(d.data2);
        case kAddressShift: d.addressShift = ReadNumber(); return;
        case kAddress2Shift: d.address2Shift = ReadNumber(); return;
        // Entered in bits but kept as a byte position: 16 becomes byte 2. The division drops a
        // remainder, so 12 becomes byte 1.
        case kDataShift: d.dataByte = ReadNumber() / 8; return;
        case kData2Shift: d.data2Byte = ReadNumber() / 8; return;
        case kAddressBase: {
            CBF_ReadArgument(PAR_BIT_ADDRESS | PAR_BITS_INTCLASS);
            const ExprValue& v = CBF_Result();
            d.addressBase = static_cast<std::uint32_t>(v.type == PAR_BIT_ADDRESS ? v.value.adr.address : v.value.u);
            return;
        }
        case kWidthUnknown: d.dataWidthUnknown = true; return;
        case kStrobe2Sample: return ReadSelector(d.strobe2Sample);
        case kAddressSample: return ReadSelector(d.addressSample);
        case kAddress2Sample: return ReadSelector(d.address2Sample);
        case kDataSample: return ReadSelector(d.dataSample);
        // Takes kData2Sample, the one item without a case of its own.
        default: return ReadSelector(d.data2Sample);
    }
}

// The name: up to 8 characters before an optional comma, padded to 7, and the part after it.
bool ReadName(std::string* out) {
    CBF_SkipBlanks();
    const char* start = CBF_Cursor();
    const char* end = start;
    while (*end && *end != ' ' && *end != '\t' && *end != '/') ++end;
    // A blank argument, or one that starts with a slash, holds no name; the cursor has not moved
    // past it.
    if (end == start) return false;
    const std::string text(start, end);
    const std::size_t comma = text.find(',');
    std::string head = text.substr(0, comma), tail = comma == std::string::npos ? "" : text.substr(comma + 1);
    if (head.empty() || head.size() > DC_NAME_HEAD) CBF_RaiseError("##cbf_serror");
    // Padding is added only when there is a part after the comma: "RD,Burst" becomes "RD", five
    // blanks and "Burst". The part after the comma thus starts beyond the seven characters that
    // the cycle column shows.
    std::string name = tail.empty() ? head : head + std::string(head.size() < DC_NAME_PAD ? DC_NAME_PAD - head.size() : 0, ' ') + tail;
    if (name.size() > DC_NAME_MAX) CBF_RaiseError("##cbf_serror");
    CBF_SetCursor(end);
    *out = name;
    return true;
}

// MERGE's pairs of a definition name and the position value its address holds.
void ReadMembers() {
    // Consumes the rest of the argument, so no items can follow the members of a MERGE.
    for (;;) {
        CBF_SkipBlanks();
        if (CBF_AtArgumentEnd()) break;
        DcMergeMember m;
        if (!ReadName(&m.name)) CBF_RaiseError("##cbf_serror");
        if (g_work.members.size() >= DC_MERGE_MEMBERS) CBF_RaiseError("##cbf_tmitems");
        CBF_SkipBlanks();
        m.position = static_cast<std::uint32_t>(ReadNumber());
        g_work.members.push_back(m);
    }
    // A merge without members would look to TRACE_StoreDisConfig like a request to delete the
    // name, so it is refused here.
    if (g_work.members.empty()) CBF_RaiseError("##cbf_serror");
}

int CycleCommand(CommandValue) {
    g_work = DcDefinition{};
    std::string name;
    if (!ReadName(&name)) {
        // Without a name the command is accepted and changes nothing.
        CBF_EndOfArguments();
        return 1;
    }
    CBF_SkipBlanks();
    if (CBF_TryKeyword(kKinds)) g_work.kind = static_cast<std::int32_t>(CBF_LastKeyword()->value);
    if (g_work.kind == kMergeWord) {
        // A merge is recognized everywhere by its members, not by its kind, so the parser's own
        // keyword value does not reach the stored list.
        g_work.kind = DC_KIND_NONE;
        ReadMembers();
    }
    for (;;) {
        CBF_SkipBlanks();
        if (CBF_AtArgumentEnd() || !CBF_TryKeyword(kItems)) break;
        ReadItem(static_cast<int>(CBF_LastKeyword()->value));
    }
    CBF_EndOfArguments();
    // Up to here only the working copy has changed, so a command that is merely parsed leaves the
    // stored definitions alone.
    if (!CBF_ExecuteMode()) return 0;
    g_work.name = name;
    TRACE_StoreDisConfig(g_work);
    return 1;
}

const CommandEntry kModes[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "DEF", "DEFAULT", " DEFault ", 0, nullptr, nullptr},
    {K, "BURST", nullptr, "  BURST  ", 1, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
int ModeCommand(CommandValue) {
    const CommandEntry* e = CBF_ReadKeywordArg(kModes);
    CBF_EndOfArguments();
    if (CBF_ExecuteMode()) g_dc.mode = static_cast<std::uint8_t>(e->value);
    return 1;
}
int ResetCommand(CommandValue) {
    CBF_EndOfArguments();
    if (CBF_ExecuteMode()) TRACE_ResetDisConfig();
    return 1;
}
int ViewCommand(CommandValue) {
    CBF_EndOfArguments();
    return 1;
}

constexpr std::uint32_t S = CMD_SUBCOMMAND;
const CommandEntry kTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {S | CMD_HIDDEN, "", "VIEW", nullptr, 0, ViewCommand, "zb:a.dc"},
    {S, "CY", "CYCLE", "  CYcle  ", 0, CycleCommand, "zb:a.proto.c"},
    {S, "M", "MODE", "  Mode   ", 0, ModeCommand, "zb:a.proto.export"},
    {S, "RES", "RESET", "  RESet  ", 0, ResetCommand, "zb:a.proto.export"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

// Each merge's members resolved to the definitions of their names, with the mask of the address
// bits that tell them apart and the place of each one's data in the merged value (the first
// member lowest on a little-endian target, highest on a big-endian one).
void ResolveMerges() {
    // Cleared for the whole list in a pass of its own, because a merge may mark definitions that
    // stand before or after it.
    for (DcDefinition& d : g_dc.defs) d.merged = false;
    for (DcDefinition& d : g_dc.defs) {
        if (d.members.empty()) continue;
        std::size_t sum = 0, lastLines = 0;
        for (DcMergeMember& m : d.members) {
            // Only ordinary definitions qualify, so a merge cannot be a member of another merge.
            auto it = std::find_if(g_dc.defs.begin(), g_dc.defs.end(),
                                   [&](const DcDefinition& e) { return e.members.empty() && e.name == m.name; });
            // A name not found gives -1, which no decoded cycle has as its index, so the merge
            // cannot complete. It is looked up again whenever a definition is stored, so members
            // may be defined after the merge.
            m.index = it == g_dc.defs.end() ? -1 : static_cast<int>(it - g_dc.defs.begin());
            if (m.index < 0) continue;
            it->merged = true;
            sum += it->data.lines.size();
            lastLines = it->data.lines.size();
        }
        // The data lines of the members are added up per member, even if one definition appears
        // twice: 16 lines in total give mask 1, 32 give 3 and 64 give 7.
        d.mergeMask = sum >= 8 ? static_cast<std::uint32_t>(sum / 8 - 1) : 0;
        // Two 16-line members at positions 0 and 2 are shifted by 0 and 16 on a little-endian
        // target, and by 32-0-16 = 16 and 32-16-16 = 0 on a big-endian one. The last resolved
        // member's line count stands for all of them, so the big-endian placement expects members
        // of equal width.
        for (DcMergeMember& m : d.members)
            m.dataShift = EMU_IsLittleEndian() ? static_cast<int>(m.position * 8)
                                               : static_cast<int>(sum) - static_cast<int>(m.position * 8) - static_cast<int>(lastLines);
    }
}

// The pattern's edges flag is left out because it follows from the conditions, which are compared.
bool SameSelector(const DcSelector& a, const DcSelector& b) {
    return a.step == b.step && a.offset == b.offset && a.byTime == b.byTime && a.time == b.time &&
           a.pattern.lines == b.pattern.lines && a.pattern.conditions == b.pattern.conditions;
}

// The selectors of every ordinary definition entered into the shared table, equal ones once; the
// table starts without samples.
void ShareSelectors() {
    g_dc.selectors.clear();
    for (DcDefinition& d : g_dc.defs) {
        // The order must agree with SelectorSlot, by which Matches looks up the indices.
        const DcSelector* own[DC_SELECTORS] = {&d.strobe2Sample, &d.addressSample, &d.address2Sample, &d.dataSample, &d.data2Sample};
        for (std::size_t k = 0; k < DC_SELECTORS; ++k) {
            d.selectorIndex[k] = -1;
            if (!d.members.empty() || IsStrobeSample(*own[k])) continue;
            auto it = std::find_if(g_dc.selectors.begin(), g_dc.selectors.end(),
                                   [&](const SharedSelector& e) { return SameSelector(e.selector, *own[k]); });
            if (it == g_dc.selectors.end()) {
                g_dc.selectors.emplace_back();
                g_dc.selectors.back().selector = *own[k];
                // Adding an entry may move the vector's storage and invalidate iterators, so this
                // one is taken anew; definitions keep an index for the same reason.
                it = g_dc.selectors.end() - 1;
            }
            d.selectorIndex[k] = static_cast<int>(it - g_dc.selectors.begin());
        }
    }
}

// Address and data bytes keep their old contents; the flags, the zero lane mask and the zero width
// are what mark them as void.
void ClearRecord(TraceRecord* r) {
    r->work[kCycleByte] = 0;
    r->cycleClass = kNoCycle | kNoAddress;
    r->laneMask = 0;
    r->width = 0;
}

// The record of sample n from the first ordinary definition that matches; its index, -1 when
// none does, kNoSample when there is no sample n.
constexpr int kNoSample = -2;
int DecodeCycle(TraceRecord* r, std::int32_t n, DcSampleReader read) {
    ClearRecord(r);
    // With no definitions the record is cleared and no sample is read, so the result is -1 even
    // for an n without a sample.
    if (g_dc.defs.empty()) return -1;
    Around at{n, read, {}, {}, -1};
    if (!read(n, &at.now)) return kNoSample;
    // The list order is the priority: a broad definition placed first hides a narrower one after
    // it.
    for (std::size_t i = 0; i < g_dc.defs.size(); ++i) {
        const DcDefinition& d = g_dc.defs[i];
        if (!d.members.empty()) continue;
        // Each try works on a copy, so what a failed match has already entered does not leak into
        // the next try or the result.
        TraceRecord out = *r;
        if (!Matches(d, at, &out)) continue;
        const KindClass k = ClassOf(d.kind);
        out.cycleClass = (out.cycleClass & ~kNoCycle) | k.flags;
        if (!(out.cycleClass & kNoAddress)) out.address.access = out.logicalAddress.access = k.access;
        // Stored one higher than the index because 0 stands for no cycle.
        out.work[kCycleByte] = static_cast<std::uint8_t>(i + 1);
        *r = out;
        return static_cast<int>(i);
    }
    return -1;
}

// The nearest cycle from record n in a direction (records without cycle passed over): whether it
// is the member's, at its position value under the mask and the base in the other bits.
bool NeighbourIs(std::int32_t* n, int step, DcSampleReader read, const DcMergeMember& m, std::uint32_t mask,
                 std::uint32_t base, TraceRecord* out) {
    for (int k = 1; k <= DC_SEARCH; ++k) {
        *n += step;
        // Neighbours are decoded from their samples without being joined, so the index compared is
        // that of the member definition and not of a merge.
        TraceRecord probe{};
        const int cycle = DecodeCycle(&probe, *n, read);
        // The end of the samples ends the search, whereas a sample that matches no definition is
        // passed over.
        if (cycle == kNoSample) return false;
        if (cycle < 0) continue;
        const std::uint32_t a = probe.address.offset;
        *out = probe;
        // The first cycle met decides, matching or not. With mask 3 and base 0x1004, a member at
        // position 2 must have address 0x1006. The caller's n now stands on this cycle, so the
        // next call goes on from there.
        return cycle == m.index && (a & mask) == m.position && (a & ~mask) == (base & ~mask);
    }
    return false;
}

// A decoded member cycle that completes a merge with the cycles around it: the first member's
// record becomes the merged cycle, the others records without cycle.
void JoinMerges(TraceRecord* r, std::int32_t n, DcSampleReader read, int matched) {
    // Without an address the cycle has no position within a merge.
    if (r->cycleClass & kNoAddress) return;
    const std::uint32_t address = r->address.offset;
    for (std::size_t mi = 0; mi < g_dc.defs.size(); ++mi) {
        const DcDefinition& merge = g_dc.defs[mi];
        for (std::size_t j = 0; j < merge.members.size(); ++j) {
            const DcMergeMember& self = merge.members[j];
            // One definition may fill several member places, so the address bits under the mask
            // decide which place this cycle takes.
            if (self.index != matched || (address & merge.mergeMask) != self.position) continue;
            const std::uint32_t base = address - self.position;
            bool whole = true;
            TraceRecord other;
            std::int32_t at = n;
            // Walks back from the member before this one to the first: for j = 2 the body sees k =
            // 1, then 0, and for j = 0 it does not run.
            for (std::size_t k = j; whole && k-- > 0;) whole = NeighbourIs(&at, -1, read, merge.members[k], merge.mergeMask, base, &other);
            // Collects this member and the later ones only. That is enough because the value is
            // used only when this is the first member.
            std::uint32_t value = Shifted(TRACE_DataValue(*r), self.dataShift);
            at = n;
            for (std::size_t k = j + 1; whole && k < merge.members.size(); ++k) {
                whole = NeighbourIs(&at, 1, read, merge.members[k], merge.mergeMask, base, &other);
                value |= Shifted(TRACE_DataValue(other), merge.members[k].dataShift);
            }
            if (!whole) continue;
            // The first member's own decoding produces the merged cycle, so two joined reads at
            // 0x1000 and 0x1002 leave one cycle at 0x1000 and an empty record for the second.
            if (j != 0) return ClearRecord(r);
            const int bytes = merge.mergeMask == 1 ? 2 : merge.mergeMask == 3 ? 4 : 8;
            for (int i = 0; i < 8; ++i) {
                // The merged value has 32 bits, so in an 8-byte merge the first four bytes are set
                // to zero. In a 4-byte merge 0x11223344 is stored as 0x11, 0x22, 0x33, 0x44.
                const int shift = 8 * (bytes - 1 - i);
                r->data[i] = static_cast<std::uint8_t>(i < bytes && shift < 32 ? value >> shift : 0);
            }
            r->laneMask = (1 << bytes) - 1;
            r->width = static_cast<std::uint8_t>(bytes);
            // The record now carries the merge's name, but keeps the cycle class and access of its
            // first member.
            r->work[kCycleByte] = static_cast<std::uint8_t>(mi + 1);
            r->rawAddress = base;
            r->address.offset = r->logicalAddress.offset = base;
            return;
        }
    }
}

}  // namespace

void TRACE_StoreDisConfig(const DcDefinition& d) {
    auto it = std::find_if(g_dc.defs.begin(), g_dc.defs.end(), [&](const DcDefinition& e) { return e.name == d.name; });
    // Neither kind nor members: the name alone removes its definition, and an unknown name is
    // ignored. A definition stored under an existing name keeps its place and so its priority.
    if (d.kind == DC_KIND_NONE && d.members.empty()) {
        if (it != g_dc.defs.end()) g_dc.defs.erase(it);
    } else if (it != g_dc.defs.end()) {
        *it = d;
    } else {
        g_dc.defs.push_back(d);
    }
    // Needed after each change, since an erase shifts the indices that members hold and a new
    // definition may bring selectors of its own.
    ResolveMerges();
    ShareSelectors();
}

int TRACE_DisConfigGroup(CommandValue source) {
    // The command value carries the pointer to the line source. It is set before the dispatch
    // because the handlers parse line names with it; null selects the simulator's port lines.
    g_lines = reinterpret_cast<const DcLineSource*>(source);
    return CBF_DispatchGroup(CBF_TableValue(kTable));
}

void TRACE_DecodeDisConfig(TraceRecord* r, std::int32_t n, DcSampleReader read) {
    const int matched = DecodeCycle(r, n, read);
    // Negative results, for no match or no sample, leave the cleared record as it is; the merged
    // flag spares other cycles the decoding of their neighbours.
    if (matched >= 0 && g_dc.defs[static_cast<std::size_t>(matched)].merged) JoinMerges(r, n, read, matched);
}

std::string TRACE_ProtocolCycleText(const TraceRecord& r) {
    const std::size_t n = r.work[kCycleByte];
    if (n == 0) return std::string(7, ' ');
    // Possible when the record was decoded before definitions were removed. Each of the three
    // results is seven characters wide, which keeps the column aligned.
    if (n > g_dc.defs.size()) return "undef  ";
    std::string name = g_dc.defs[n - 1].name.substr(0, 7);
    return name + std::string(7 - name.size(), ' ');
}

// A reference to the live list: storing or resetting definitions changes what the caller sees and
// can invalidate iterators into it.
const std::vector<DcDefinition>& TRACE_DisConfigDefinitions() { return g_dc.defs; }

void TRACE_ResetDisConfig() { g_dc = State{}; }

// Call this when the samples behind a reader change. Pick recognizes its entry by reader and
// record number alone and would otherwise return the old sample; with a null reader the next use
// searches again.
void TRACE_ClearDecodeCache() {
    for (SharedSelector& c : g_dc.selectors) c.reader = nullptr;
}

namespace {

bool Decoded(const TraceRecord& r) { return r.work[kCycleByte] != 0; }
bool WithAddress(const TraceRecord& r) { return Decoded(r) && !(r.cycleClass & kNoAddress); }
// Both tests count: if a data shift puts every byte outside the record, the width grows but the
// lane mask stays 0.
bool WithData(const TraceRecord& r) { return Decoded(r) && r.width > 0 && r.laneMask > 0; }

std::string PrintAddress(const TraceItem&, const ItemRow& row) {
    if (!WithAddress(*row.record)) return "";
    char buf[24];
    std::snprintf(buf, sizeof buf, "%s:%08X", row.record->address.access == TRACE_ACCESS_P ? "P" : "D", row.record->address.offset);
    return buf;
}
std::uint32_t CycleAddress(const TraceItem&, const TraceRecord& r) { return WithAddress(r) ? r.address.offset : 0; }
int MatchAddress(const TraceItem&, const ItemPattern& p, const TraceRecord& r) {
    // The match functions return 0 for a hit, and a record without the value is a miss whatever
    // the pattern says.
    return WithAddress(r) ? TRACE_MatchOperand(p, r.address.offset) : 1;
}
int CompareAddress(const TraceItem&, const TraceRecord& a, const TraceRecord& b) {
    // Two records that both lack an address count as equal; one with and one without differ.
    return WithAddress(a) != WithAddress(b) || (WithAddress(a) && a.address.offset != b.address.offset);
}

std::string PrintData(const TraceItem& item, const ItemRow& row) {
    const TraceRecord& r = *row.record;
    return WithData(r) ? TRACE_FormatNumber(TRACE_DataValue(r), r.width, item.parameter[1]) : "";
}
// The 0 for a record without data looks like real data of 0, so matching and comparing test
// WithData first.
std::uint32_t DataValue(const TraceItem&, const TraceRecord& r) { return WithData(r) ? TRACE_DataValue(r) : 0; }
int MatchData(const TraceItem&, const ItemPattern& p, const TraceRecord& r) {
    return WithData(r) ? TRACE_MatchOperand(p, TRACE_DataValue(r)) : 1;
}
int CompareData(const TraceItem&, const TraceRecord& a, const TraceRecord& b) {
    return WithData(a) != WithData(b) || (WithData(a) && TRACE_DataValue(a) != TRACE_DataValue(b));
}
void ParseNumber(const TraceItem&, ItemPattern* p) { TRACE_ParseValueOperand(0, p); }

// A cycle is searched by its definition's name (its first seven characters, as shown).
std::string PrintCycle(const TraceItem&, const ItemRow& row) { return TRACE_ProtocolCycleText(*row.record); }
std::uint32_t CycleValue(const TraceItem&, const TraceRecord& r) { return r.work[kCycleByte]; }
void ParseCycle(const TraceItem&, ItemPattern* p) {
    char word[DC_NAME_MAX + 1] = {};
    CBF_ReadWordArg(static_cast<int>(DC_NAME_MAX), nullptr, word);
    *p = ItemPattern{};
    p->kind = 1;
    // Only the seven characters that the column shows are kept; the pattern was cleared just
    // before, so the zero after them ends the text.
    std::memcpy(p->text, word, std::min(std::strlen(word), DC_NAME_PAD));
}
int MatchCycle(const TraceItem&, const ItemPattern& p, const TraceRecord& r) {
    std::string want(p.text);
    // Padded like the displayed text, so a search for "RD" finds "RD" but not "RDX". Upper and
    // lower case are distinguished.
    want.resize(DC_NAME_PAD, ' ');
    return Decoded(r) && TRACE_ProtocolCycleText(r) == want ? 0 : 1;
}
// Compares definition numbers, so two definitions whose shown names agree still count as
// different.
int CompareCycle(const TraceItem&, const TraceRecord& a, const TraceRecord& b) { return a.work[kCycleByte] != b.work[kCycleByte]; }

}  // namespace

const TraceItem* TRACE_DisConfigItems() {
    // Built on the first call and kept until the program ends, so the returned pointer stays
    // valid. The empty item closes the list, as no count is returned.
    static const std::vector<TraceItem> items = {
        TRACE_MakeItem({TI_NUMERIC, "Address", 12, PrintAddress, 4, CycleAddress, 0, 0, 0, ParseNumber, MatchAddress, CompareAddress}),
        TRACE_MakeItem({TI_NUMERIC, "DATA", 8, PrintData, 4, DataValue, 0, TIF_HEX, 0, ParseNumber, MatchData, CompareData}),
        TRACE_MakeItem({TI_LEN, "CYcle", 8, PrintCycle, 1, CycleValue, 0, 0, 0, ParseCycle, MatchCycle, CompareCycle}),
        TraceItem{},
    };
    return items.data();
}
