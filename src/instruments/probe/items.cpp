// The probe device's display items: its set of the trace item engine (the time columns, the probe,
// SOC and pattern lines, the words and groups of its names, the special columns), the trace
// sources through which the engine's operations read its records, and the lists DEFault and ALL.
#include "instruments/probe/items.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "core/args.h"
#include "core/exprvalue.h"
#include "core/numformat.h"
#include "core/services.h"
#include "instruments/pattern/probe_pattern.h"
#include "instruments/probe/probe.h"
#include "trace/display/disconfig.h"
#include "trace/item_ops.h"
#include "trace/names.h"

namespace {

// Where a decoded probe record sits in a trace record: its twelve raw bytes (the lines in bytes
// 0-7), the lines that toggled within the sample, and the record's kind.
constexpr std::size_t kToggled = 0;     // aux[0..7]
constexpr std::size_t kPatternByte = 8; // aux[8]: the pattern generator's lines
constexpr int kRamRecordBytes = 12;   // the lanes, the time delta and the flags, as the RAM holds them
// The lanes a trace record carries: a Mux-rate record's words of the slots of its run too.
constexpr int kRawBytes = static_cast<int>(sizeof(TraceRecord::raw));
constexpr int kKind = 0;                // recordState[0]: the record's flags (0: unreadable)
constexpr std::size_t kNumber = 0;      // work[0..3]: the record's number
constexpr std::size_t kFromFile = 4;    // work[4]: 1 when it comes from the loaded file
constexpr std::size_t kUser = 5;        // work[5]: the user of the probe whose recording it is

// Item flags of this set: its line classes.
constexpr std::uint32_t kExtLine = TI_PROBE_OR_INTEGRATOR, kSocLine = TI_SOC_LINE, kPatternLine = TI_PORT_LINE;
constexpr std::uint32_t kLines = kExtLine | kSocLine | kPatternLine;

enum : int {
    kAtHeader, kAtUnnamed, kAtFormats, kAtOptions, kAtDefault, kAtAll, kAtWord, kAtGroup, kAtExt, kAtSoc, kAtPattern, kAtTime,
};

// ---- records ------------------------------------------------------------------------------------

// The source of the user whose record it is: the record is read, and shown later, with that user's
// line map.
struct RecordUser {
    explicit RecordUser(const TraceRecord& r) : scope(r.work[kUser]) {}
    ZbUserScope scope;
};
// work[kFromFile]: which of the device's sources the record comes from.
enum : std::uint8_t { kFromLive, kFromLoadedFile, kFromPattern };
const ProbeSource* SourceOf(const TraceRecord& r) {
    switch (r.work[kFromFile]) {
        case kFromLoadedFile: return ZB_FileSource();
        case kFromPattern: return ZB_PatternSource();
        default: return ZB_LiveSource();
    }
}
bool PatternShown() { return ZB_CurrentSource() == ZB_PatternSource(); }

void Convert(const ProbeRecord& p, TraceRecord* out) {
    std::memcpy(out->raw, p.data, kRawBytes);
    for (int b = 0; b < 8; ++b) out->aux[kToggled + static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(p.activity >> (8 * b));
    out->status[0] = p.status;
    out->recordState[kKind] = p.flags;
    out->time = p.time;
}

void ReadLive(std::int32_t n, TraceRecord* out);
void ReadFile(std::int32_t n, TraceRecord* out);
void ReadPattern(std::int32_t n, TraceRecord* out);
int StateLive(int mode) { return ZB_LiveSource()->state(mode); }
int StateFile(int mode) { return ZB_FileSource()->state(mode); }
int StatePattern(int mode) { return ZB_PatternSource()->state(mode); }

TraceSource MakeTrace(ProbeSource* s, TraceReadRecord read, TraceQueryState state) {
    TraceSource t{};
    t.origin = s->hardware;
    t.kind = TRACE_KIND_PROBE;
    t.firstRecord = s->first;
    t.lastRecord = s->last;
    t.refRecord = s->ref;
    t.readRecord = read;
    t.queryState = state;
    t.currentRecord = s->requested;
    t.zeroTime = s->origin;
    t.refTime = s->refTime;
    t.firstTime = s->firstTime;
    t.lastTime = s->lastTime;
    return t;
}

TraceSource& LiveTrace() {
    static TraceSource t = MakeTrace(ZB_LiveSource(), ReadLive, StateLive);
    return t;
}
TraceSource& FileTrace() {
    static TraceSource t = MakeTrace(ZB_FileSource(), ReadFile, StateFile);
    return t;
}
TraceSource& PatternTrace() {
    static TraceSource t = MakeTrace(ZB_PatternSource(), ReadPattern, StatePattern);
    return t;
}

void Read(const ProbeSource* s, std::int32_t n, TraceRecord* out) {
    ProbeRecord r{};
    r.time = ZB_NO_TIME;
    s->read(n, &r);
    ZB_ToTraceRecord(r, n, s, out);
}
void ReadLive(std::int32_t n, TraceRecord* out) { Read(ZB_LiveSource(), n, out); }
void ReadFile(std::int32_t n, TraceRecord* out) { Read(ZB_FileSource(), n, out); }
void ReadPattern(std::int32_t n, TraceRecord* out) { Read(ZB_PatternSource(), n, out); }

// ---- line, word and time operations -------------------------------------------------------------

int Level(const TraceItem& item, const TraceRecord& r) {
    // A pattern step holds the pattern lines as its value's bits.
    if ((item.flags & kPatternLine) && r.work[kFromFile] == kFromPattern) return (r.raw[item.line / 8] >> (item.line & 7)) & 1;
    if (item.flags & kPatternLine) return (r.aux[kPatternByte + static_cast<std::size_t>(item.line / 8)] >> (item.line & 7)) & 1;
    const RecordUser user(r);
    const std::int32_t entry = ZB_SourceMap(SourceOf(r))[static_cast<std::size_t>(item.line)];
    if (entry < 0) return 2;
    const int byte = (entry >> 8) & 0xFF;
    if (byte >= kRawBytes) return 2;
    const int mask = entry & 0xFF;
    if (!(r.recordState[kKind] & ZB_REC_EXTENDED) && (r.aux[kToggled + static_cast<std::size_t>(byte)] & mask)) return 3;
    return (r.raw[byte] & mask) ? 1 : 0;
}

int ActiveLevel(const TraceItem& item) { return item.state[1] ? 0 : 1; }

std::string PrintLine(const TraceItem& item, const ItemRow& row) {
    return Level(item, *row.record) == ActiveLevel(item) ? ZB_ItemTitle(item) : "";
}
std::uint32_t LineValue(const TraceItem& item, const TraceRecord& r) { return static_cast<std::uint32_t>(Level(item, r)); }

// A line's search value: Low, High, 0 and 1 are levels, ON and OFF the active and inactive level
// for the line's polarity; nothing given is ON.
void ParseLine(const TraceItem& item, ItemPattern* p) {
    static const CommandEntry kWords[] = {
        {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
        {CMD_KEYWORD, "ON", nullptr, "   ON    ", 1, nullptr, nullptr},
        {CMD_KEYWORD, "OFF", nullptr, "   OFF   ", 0, nullptr, nullptr},
        {CMD_KEYWORD, "L", "LOW", "   Low   ", 2, nullptr, nullptr},
        {CMD_KEYWORD, "H", "HIGH", "  High   ", 3, nullptr, nullptr},
        {CMD_KEYWORD, "0", nullptr, "    0    ", 2, nullptr, nullptr},
        {CMD_KEYWORD, "1", nullptr, "    1    ", 3, nullptr, nullptr},
        {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
    };
    *p = ItemPattern{};
    p->kind = 1;
    CBF_SkipBlanks();
    const int word = CBF_AtArgumentEnd() || *CBF_Cursor() == '/' || !CBF_TryKeyword(kWords) ? 1 : static_cast<int>(CBF_LastKeyword()->value);
    const int active = ActiveLevel(item);
    p->first = static_cast<std::uint64_t>(word >= 2 ? word - 2 : word ? active : 1 - active);
}
int MatchLine(const TraceItem& item, const ItemPattern& p, const TraceRecord& r) {
    return static_cast<std::uint64_t>(Level(item, r)) == p.first ? 0 : 1;
}
int CompareLine(const TraceItem& item, const TraceRecord& a, const TraceRecord& b) { return Level(item, a) != Level(item, b); }

// A word: its first member is the most significant bit, its last bit 0 (lines not recorded
// count as 0).
std::uint32_t WordValue(const TraceItem& item, const TraceRecord& r) {
    std::uint32_t v = 0;
    for (int ref : *item.lines) {
        const ZbLineRef l = ZB_ResolveLine(ref);
        TraceItem line{};
        line.flags = l.pattern ? kPatternLine : kExtLine;
        line.line = l.line;
        v = v << 1 | (Level(line, r) == 1 ? 1u : 0u);
    }
    return v;
}
std::string PrintWord(const TraceItem& item, const ItemRow& row) {
    return TRACE_FormatNumber(WordValue(item, *row.record), item.bytes, item.parameter[1]);
}
void ParseWord(const TraceItem&, ItemPattern* p) { TRACE_ParseValueOperand(0, p); }
int MatchWord(const TraceItem& item, const ItemPattern& p, const TraceRecord& r) { return TRACE_MatchOperand(p, WordValue(item, r)); }
int CompareWord(const TraceItem& item, const TraceRecord& a, const TraceRecord& b) { return WordValue(item, a) != WordValue(item, b); }

// A time difference: "ERROR" without a time, nothing when the other has none, the resolution
// for equal times.
std::string TimeText(const TraceItem& item, std::uint64_t t, std::uint64_t other) {
    if (t >> 63) return "ERROR";
    if (other >> 63) return "";
    const bool fixed = item.width >= TI_TIME_FIXED_WIDTH;
    if (t == other) return fixed ? "       <0.000000020s" : "  <0.020us";
    char buffer[48] = {};
    const auto d = static_cast<std::int64_t>(t - other);
    if (fixed) WIN_FormatTimeLong(buffer, d);
    else WIN_FormatTime(buffer, d);
    return buffer;
}
std::string PrintFore(const TraceItem& item, const ItemRow& row) {
    return row.next ? TimeText(item, row.next->time, row.record->time) : "";
}
std::string PrintBack(const TraceItem& item, const ItemRow& row) {
    return row.previous ? TimeText(item, row.record->time, row.previous->time) : "";
}
std::string PrintTrigger(const TraceItem& item, const ItemRow& row) {
    const TraceSource* s = row.source;
    if (*s->firstRecord > 0 || *s->lastRecord < 0) return "";
    TraceRecord zero{};
    s->readRecord(0, &zero);
    return TimeText(item, row.record->time, zero.time);
}
std::string PrintRef(const TraceItem& item, const ItemRow& row) { return TimeText(item, row.record->time, *row.source->refTime); }
std::string PrintZero(const TraceItem& item, const ItemRow& row) { return TimeText(item, row.record->time, *row.source->zeroTime); }
std::uint32_t TimeValue(const TraceItem&, const TraceRecord& r) { return static_cast<std::uint32_t>(r.time); }

// ti.Back searches a distance to the record before as a time range; ti.Zero takes no value.
void ParseBack(const TraceItem&, ItemPattern* p) {
    CBF_ReadArgument(PAR_BIT_TIME | PAR_BIT_TIMERANGE | PAR_BIT_EMPTY | CBF_ARG_OPTIONS);
    const ExprValue& v = CBF_Result();
    *p = ItemPattern{};
    if (v.type == PAR_BIT_TIME) p->kind = 3, p->first = p->second = static_cast<std::uint64_t>(v.value.t.time);
    if (v.type == PAR_BIT_TIMERANGE) {
        p->kind = 3;
        p->first = static_cast<std::uint64_t>(v.value.tr.start);
        p->second = static_cast<std::uint64_t>(v.value.tr.end);
    }
}
int MatchBack(const TraceItem&, const ItemPattern& p, const TraceRecord& r) {
    if (p.kind == 0) return 0;
    const RecordUser user(r);
    const ProbeSource* s = SourceOf(r);
    std::int32_t n = 0;
    std::memcpy(&n, r.work + kNumber, sizeof n);
    if (n <= *s->first) return 1;
    ProbeRecord before{};
    before.time = ZB_NO_TIME;
    s->read(n - 1, &before);
    if ((r.time >> 63) || (before.time >> 63)) return 1;
    return TRACE_MatchOperand(p, r.time - before.time);
}
void ParseNothing(const TraceItem&, ItemPattern* p) { *p = ItemPattern{}; }
int MatchAlways(const TraceItem&, const ItemPattern&, const TraceRecord&) { return 0; }

// ---- specials -----------------------------------------------------------------------------------

std::string PrintDiag(const TraceItem&, const ItemRow& row) {
    char buffer[8];
    std::string s = "DATA:";
    for (int b = 0; b < 8; ++b) {
        std::snprintf(buffer, sizeof buffer, " %02X", row.record->raw[b]);
        s += buffer;
    }
    s += " TS:";
    for (int b = 8; b < kRamRecordBytes; ++b) {
        std::snprintf(buffer, sizeof buffer, " %02X", row.record->raw[b]);
        s += buffer;
    }
    return s;
}
std::string PrintSpare(const TraceItem& item, const ItemRow&) { return std::string(static_cast<std::size_t>(std::max(0, item.width)), ' '); }

// ---- the definitions ----------------------------------------------------------------------------

std::vector<TraceItem> g_ext, g_soc, g_pattern, g_time, g_root;
const TraceItem kEnd{};

TraceItem Line(std::uint32_t cls, const std::string& name, int line) {
    return TRACE_MakeItem({cls | TI_SINGLE_LINE, name.c_str(), 4, PrintLine, 0, LineValue, 0xFF, 0, 0, ParseLine, MatchLine,
                           CompareLine, line});
}

TraceItem Group(const char* name, std::vector<TraceItem>& table) {
    TraceItem i = TRACE_MakeItem({TIK_GROUP, name});
    i.sub = table.data();
    return i;
}

TraceItem* Root() {
    if (!g_root.empty()) return g_root.data();
    for (int n = 0; n < ZB_DIRECT_LINES; ++n) g_ext.push_back(Line(kExtLine, "x." + std::to_string(n), n));
    g_ext.push_back(kEnd);
    for (int n = 0; n < ZB_LINES - ZB_SELECT_SLOTS; ++n) g_soc.push_back(Line(kSocLine, "s." + std::to_string(n), ZB_SELECT_SLOTS + n));
    g_soc.push_back(kEnd);
    for (int n = 0; n < ZB_PATTERN_LINES; ++n) g_pattern.push_back(Line(kPatternLine, "p." + std::to_string(n), n));
    g_pattern.push_back(kEnd);
    constexpr std::uint32_t kTime = TI_NUMERIC | TI_TIME;
    g_time = {
        TRACE_MakeItem({kTime, "ti.Fore", TI_TIME_WIDTH, PrintFore, 8, TimeValue}),
        TRACE_MakeItem({kTime | TI_LIST_DEFAULT, "ti.Back", TI_TIME_WIDTH, PrintBack, 8, TimeValue, 0, 0, 0, ParseBack, MatchBack}),
        TRACE_MakeItem({kTime | TI_LIST_DEFAULT, "Trigger", TI_TIME_WIDTH, PrintTrigger, 8, TimeValue}),
        TRACE_MakeItem({kTime, "ti.REF", TI_TIME_WIDTH, PrintRef, 8, TimeValue}),
        TRACE_MakeItem({kTime, "ti.Zero", TI_TIME_WIDTH, PrintZero, 8, TimeValue, 0, 0, 0, ParseNothing, MatchAlways}),
        kEnd,
    };
    static std::vector<TraceItem> s_words = {kEnd}, s_groups = {kEnd};
    g_root = {
        TRACE_MakeItem({TIK_HEADER, "[ok]"}),
        TRACE_MakeItem({TIK_UNNAMED, ""}),
        TRACE_MakeItem({TIK_FORMATS, "%"}),
        TRACE_MakeItem({TIK_OPTIONS, "/"}),
        TRACE_MakeItem({TIK_DEFAULT_SET, "DEFault", static_cast<std::int32_t>(TI_LIST_DEFAULT)}),
        TRACE_MakeItem({TIK_DEFAULT_SET, "ALL", static_cast<std::int32_t>(TI_LIST_ALL)}),
        Group("Word", s_words),
        Group("Group", s_groups),
        Group("eXt", g_ext),
        Group("Soc", g_soc),
        Group("Pattern", g_pattern),
        Group("TIme", g_time),
        // The bus cycles the trace method's bus definitions decode from the samples.
        TRACE_DisConfigItems()[0],
        TRACE_DisConfigItems()[1],
        TRACE_DisConfigItems()[2],
        TRACE_MakeItem({TIK_ALWAYS, "AT", 0}),
        TRACE_MakeItem({TIK_ALWAYS, "OR", 1}),
        TRACE_MakeItem({TI_LEN, "DIAG", 64, PrintDiag}),
        TRACE_MakeItem({TI_LEN, "SPARE", 50, PrintSpare}),
        TRACE_MakeItem({TIK_RANGE, " <range> "}),
        TRACE_MakeItem({TIK_RECORD, "<record> "}),
        TRACE_MakeItem({TIK_SCALE, " <scale> "}),
        kEnd,
    };
    return g_root.data();
}

// ---- the set's hooks ----------------------------------------------------------------------------

bool Recorded(int line) { return line >= 0 && line < ZB_LINES && ZB().d.lineMap[static_cast<std::size_t>(line)] >= 0; }

// A line the probe's layout records: a probe line below its count of direct lines, a SOC line of
// a multiplexed probe; on the pattern generator's steps its own lines, and the probe lines of the
// steps' value bits.
bool LineAvailable(const TraceItem& d) {
    if (PatternShown())
        return (d.flags & kPatternLine) || ((d.flags & kExtLine) && ZB_SourceMap(ZB_PatternSource())[static_cast<std::size_t>(d.line)] >= 0);
    if (d.flags & kExtLine) return d.line < (ZB().d.directLines >> ZB().d.shift) && Recorded(d.line);
    if (d.flags & kSocLine) return ZB().id.soc && Recorded(d.line);
    return false;
}

bool Unavailable(const TraceItem& d, std::uint32_t) { return (d.flags & kLines) && !LineAvailable(d); }

int RefOf(const TraceItem& d) {
    if (d.flags & kPatternLine) return ZB_PatternRef(d.line);
    if (d.flags & kSocLine) return ZB_SocRef(d.line);
    return d.line;
}

bool Alias(const TraceItem& d, std::string* name) {
    if (!(d.flags & kLines) || !(d.flags & TI_SINGLE_LINE)) return false;
    const NameLine* l = NAME_LineOf(ZB_Names(), RefOf(d));
    *name = l ? l->name : "";
    return true;
}

// A line's column title is its current name, lower-cased like every title.
bool LineTitle(const TraceItem& d, std::string* label, bool* inverted) {
    if (!(d.flags & kLines) || !(d.flags & TI_SINGLE_LINE)) return false;
    const int ref = RefOf(d);
    std::string name = NAME_RefName(ZB_Names(), ref);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    *label = name;
    const NameLine* l = NAME_LineOf(ZB_Names(), ref);
    *inverted = l && l->inverted;
    return true;
}

const NameSet* Names() { return &ZB_Names(); }

TraceItem MakeWord(const NameWord& w) {
    const std::size_t n = w.lines.size();
    const int bytes = n <= 8 ? 1 : n <= 16 ? 2 : 4;
    TraceItem i = TRACE_MakeItem({TI_NUMERIC | TI_WORD, nullptr, 2 * bytes, PrintWord, bytes, WordValue, 0, TIF_HEX, 0, ParseWord,
                                  MatchWord, CompareWord});
    TRACE_SetItemLabel(i, w.name.c_str());
    i.lines = std::make_shared<const std::vector<int>>(w.lines);
    return i;
}

const TraceItem* LineItem(int ref) {
    Root();
    const ZbLineRef l = ZB_ResolveLine(ref);
    if (l.pattern) return l.line < ZB_PATTERN_LINES ? &g_pattern[static_cast<std::size_t>(l.line)] : nullptr;
    if (ref / NAME_CLASS_STRIDE == 0) return l.line < ZB_DIRECT_LINES ? &g_ext[static_cast<std::size_t>(l.line)] : nullptr;
    const int soc = l.line - ZB_SELECT_SLOTS;
    return soc >= 0 && soc < ZB_LINES - ZB_SELECT_SLOTS ? &g_soc[static_cast<std::size_t>(soc)] : nullptr;
}

bool Multiplexed() { return ZB().id.soc; }

// A member line counts for the default list when the probe records it: below 32 always, SOC
// lines of a multiplexed probe when they are selected.
bool MemberAvailable(int ref) {
    const ZbLineRef l = ZB_ResolveLine(ref);
    if (l.pattern) return false;
    if (l.line < ZB_SELECT_SLOTS || !Multiplexed()) return Recorded(l.line);
    return std::find(ZB().s.select.begin(), ZB().s.select.end(), l.line) != ZB().s.select.end() && Recorded(l.line);
}

// DEFault: the groups with a recorded member, the words outside them whose lines are all
// recorded, the selected SOC lines and the probe lines no group holds, then ti.Back and Trigger.
// ALL: every recorded probe and SOC line, then ti.Back and Trigger.
void Defaults(int set, std::vector<const TraceItem*>* out) {
    Root();
    std::vector<int> covered;
    const TraceItem* const timeItems[] = {&g_time[1], &g_time[2]};
    // The pattern generator's steps: its lines, then the times.
    if (PatternShown()) {
        for (const TraceItem& i : g_pattern)
            if (i.flags) out->push_back(&i);
        out->insert(out->end(), std::begin(timeItems), std::end(timeItems));
        return;
    }
    if (set == 1) {
        for (const auto* table : {&g_ext, &g_soc})
            for (const TraceItem& i : *table)
                if (i.flags && LineAvailable(i)) out->push_back(&i);
        out->insert(out->end(), std::begin(timeItems), std::end(timeItems));
        return;
    }
    const NameSet& names = ZB_Names();
    std::vector<std::string> groupedWords;
    for (const NameGroup& g : names.groups) {
        std::vector<const TraceItem*> members;
        bool any = false;
        for (const NameMember& m : g.members) {
            if (!m.word.empty()) {
                const NameWord* w = NAME_FindWordIn(names, m.word);
                if (!w) continue;
                for (int ref : w->lines) any = any || MemberAvailable(ref);
                groupedWords.push_back(w->name);
                continue;
            }
            any = any || MemberAvailable(m.line);
        }
        if (!any) continue;
        for (const NameMember& m : g.members) {
            if (m.word.empty()) {
                covered.push_back(m.line);
                continue;
            }
            if (const NameWord* w = NAME_FindWordIn(names, m.word)) covered.insert(covered.end(), w->lines.begin(), w->lines.end());
        }
        if (const std::vector<const TraceItem*>* list = TRACE_GroupItems(g.name)) out->insert(out->end(), list->begin(), list->end());
    }
    for (const NameWord& w : names.words) {
        if (std::find(groupedWords.begin(), groupedWords.end(), w.name) != groupedWords.end()) continue;
        if (!std::all_of(w.lines.begin(), w.lines.end(), MemberAvailable)) continue;
        if (const TraceItem* item = TRACE_WordItem(w.name)) out->push_back(item);
    }
    const auto free = [&](const TraceItem& i) {
        return std::find(covered.begin(), covered.end(), RefOf(i)) == covered.end();
    };
    if (Multiplexed())
        for (std::int32_t line : ZB().s.select)
            if (line >= ZB_SELECT_SLOTS && Recorded(line) && free(g_soc[static_cast<std::size_t>(line - ZB_SELECT_SLOTS)]))
                out->push_back(&g_soc[static_cast<std::size_t>(line - ZB_SELECT_SLOTS)]);
    for (const TraceItem& i : g_ext)
        if (i.flags && LineAvailable(i) && free(i)) out->push_back(&i);
    out->insert(out->end(), std::begin(timeItems), std::end(timeItems));
}

TraceItemSet* Set() {
    static TraceItemSet* set = TRACE_NewItemSet(TraceItemSetHooks{
        .root = Root, .prepare = nullptr, .unavailable = Unavailable, .alias = Alias, .lineName = LineTitle, .names = Names,
        .makeWord = MakeWord, .lineItem = LineItem, .defaults = Defaults, .wordAt = kAtWord, .groupAt = kAtGroup,
        .argumentsAnywhere = true});
    return set;
}

}  // namespace

TraceItemSet* ZB_ItemSet() { return Set(); }

ZbItemScope::ZbItemScope()
    : items(Set()), source(ZB_CurrentSource() == ZB_FileSource() ? &FileTrace() : PatternShown() ? &PatternTrace() : &LiveTrace()) {
    if (ZB_TakeNamesChanged()) TRACE_RefreshSetNames();
    saved = TRACE_CurrentSource();
    savedFile = TRACE_MethodFileSource();
    TRACE_CurrentSource() = source;
    TRACE_MethodFileSource() = &FileTrace();
}
ZbItemScope::~ZbItemScope() {
    TRACE_CurrentSource() = saved;
    TRACE_MethodFileSource() = savedFile;
}

namespace {

// Runs a reader of items into a fresh list for a purpose, the engine's arguments kept around it.
template <typename F>
std::vector<TraceItem> WithList(std::uint32_t purpose, TraceDisplayArgs* out, F read) {
    ZbItemScope scope;
    TraceDisplayArgs& a = TRACE_DisplayArgs();
    const TraceDisplayArgs saved = a;
    TraceItemList list;
    a.items = &list;
    a.mode = purpose;
    a.numberFormat = a.timeFormat = a.lenWidth = a.lineStyle = 0;
    struct Restore {
        TraceDisplayArgs& a;
        const TraceDisplayArgs& saved;
        ~Restore() { a = saved; }
    } restore{a, saved};
    read();
    if (out) *out = a;
    return list.slots;
}

}  // namespace

ZbItemArgs ZB_ReadItemList(int kind, std::uint32_t purpose) {
    TraceDisplayArgs a;
    std::vector<TraceItem> items = WithList(purpose, &a, [&] {
        TRACE_ParseDisplayArgs(kind);
        const std::uint32_t p = purpose & TIP_PURPOSE_MASK;
        if (TRACE_DisplayArgs().items->slots.empty() && (p == TIP_LIST || p == TIP_VALUE)) TRACE_DefaultItemList();
    });
    return ZbItemArgs{std::move(items), a.first, a.last, a.reference, a.scale};
}

std::vector<TraceItem> ZB_DefaultItems(std::uint32_t purpose) {
    return WithList(purpose, nullptr, [] { TRACE_DefaultItemList(); });
}

ProbeSource* ZB_ProbeSourceOf(const TraceSource* t) {
    return t == &FileTrace() ? ZB_FileSource() : t == &PatternTrace() ? ZB_PatternSource() : ZB_LiveSource();
}

const TraceSource* ZB_TraceSourceOf(const ProbeSource* s) {
    return s == ZB_FileSource() ? &FileTrace() : s == ZB_PatternSource() ? &PatternTrace() : &LiveTrace();
}

void ZB_ToTraceRecord(const ProbeRecord& p, std::int32_t n, const ProbeSource* s, TraceRecord* out) {
    *out = TraceRecord{};
    Convert(p, out);
    std::memcpy(out->work + kNumber, &n, sizeof n);
    out->work[kFromFile] = s == ZB_FileSource() ? kFromLoadedFile : s == ZB_PatternSource() ? kFromPattern : kFromLive;
    out->work[kUser] = static_cast<std::uint8_t>(ZB_User());
}

std::string ZB_ItemTitle(const TraceItem& item) {
    std::string s(item.label, strnlen(item.label, TI_LABEL_SIZE));
    s.erase(s.find_last_not_of(' ') + 1);
    return s.erase(0, s.find_first_not_of(' '));
}
