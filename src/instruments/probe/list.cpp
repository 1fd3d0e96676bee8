// The device's record displays over its sources: the display items (lines and times), the
// record-range routines, the List window, and REF, GOTO and Find.
#include <algorithm>
#include <cctype>
#include <map>
#include <string>

#include "core/args.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "core/numformat.h"
#include "core/services.h"
#include "expr/genfunc_neighbours.h"
#include "instruments/probe/probe.h"
#include "trace/list.h"
#include "trace/source.h"
#include "win/msgline.h"
#include "win/window.h"

namespace {

constexpr int kNumberWidth = 9;
constexpr int kTimeWidth = 10;
constexpr int kDigits = 10;

// The display items the channel names' item reader gives until it lands: the lines x.0 to x.63
// (and the SOC lines), the time to the record before and the time to the zero time.
enum ItemKind : int { kLine, kTimeBack, kTimeZero };
struct Item {
    int kind = kLine;
    int line = 0;
    int value = -1;   // a search value: 0 LOW, 1 HIGH
};

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// An item at the cursor, or false when the word there is none (the cursor then unchanged).
bool TryItem(Item* out, bool values) {
    CBF_SkipBlanks();
    const char* c = CBF_Cursor();
    const char* end = c;
    while (*end && *end != ' ' && *end != '\t' && *end != '/' && *end != '\n') ++end;
    const std::string w = Upper(std::string(c, end));
    Item item;
    if (w == "TI.B" || w == "TI.BACK" || w == "TIME.BACK") {
        item.kind = kTimeBack;
    } else if (w == "TI.Z" || w == "TI.ZERO" || w == "TIME.ZERO") {
        item.kind = kTimeZero;
    } else if (w.size() > 2 && w.compare(0, 2, "X.") == 0 && std::all_of(w.begin() + 2, w.end(), ::isdigit) &&
               w.size() < 8) {
        item.line = std::stoi(w.substr(2));
        if (item.line >= ZB_LINES) CBF_RaiseError("##cbf_valtoolarge");
    } else {
        return false;
    }
    CBF_SetCursor(end);
    if (values && item.kind == kLine) {
        CBF_SkipBlanks();
        const char* v = CBF_Cursor();
        const char* e = v;
        while (*e && *e != ' ' && *e != '\t' && *e != '/' && *e != '\n') ++e;
        const std::string word = Upper(std::string(v, e));
        if (word == "LOW" || word == "L" || word == "0") item.value = 0;
        else if (word == "HIGH" || word == "H" || word == "1") item.value = 1;
        else CBF_RaiseError("##cbf_serror");
        CBF_SetCursor(e);
    }
    *out = item;
    return true;
}

std::vector<Item> DefaultItems() {
    std::vector<Item> items;
    for (int line = 0; line < 8; ++line) items.push_back(Item{kLine, line, -1});
    items.push_back(Item{kTimeBack, 0, -1});
    return items;
}

struct ListWindow {
    ProbeSource* source = nullptr;
    std::vector<Item> items;
    std::int32_t from = ZB_NOT_GIVEN, to = ZB_NOT_GIVEN;
};
std::map<const WindowRecord*, ListWindow> g_lists;
std::vector<Item> g_lastTerms;

bool g_fileOption = false;
int FileOption(CommandValue) {
    g_fileOption = true;
    return 1;
}
int TrackOption(CommandValue) { return 1; }
constexpr std::uint32_t K = CMD_KEYWORD;
const CommandEntry kListOptions[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "FILE", nullptr, "  FILE   ", 0, FileOption, nullptr},
    {K, "T", "TRACK", "  Track  ", 0, TrackOption, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
const CommandEntry kFileOption[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "FILE", nullptr, "  FILE   ", 0, FileOption, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

// The options of a display command; /FILE makes the file source current for it.
void ReadOptions(const CommandEntry* table) {
    g_fileOption = false;
    CBF_ReadOptions(table);
    ZB_CurrentSource() = g_fileOption ? ZB_FileSource() : ZB_GroupSource();
}

std::string TimeText(std::int64_t t) {
    char buffer[64] = {};
    WIN_FormatTime(buffer, t);
    return buffer;
}

std::string Column(const Item& item, ProbeSource* s, std::int32_t n, const ProbeRecord& r) {
    switch (item.kind) {
    case kTimeBack: {
        if (n <= *s->first || (r.time >> 63)) return std::string(kTimeWidth, ' ');
        ProbeRecord before = r;
        s->read(n - 1, &before);
        return TimeText(static_cast<std::int64_t>(r.time - before.time));
    }
    case kTimeZero: return r.time >> 63 ? std::string(kTimeWidth, ' ') : TimeText(static_cast<std::int64_t>(r.time - *s->origin));
    default: {
        const int v = ZB_LineValue(r, item.line);
        return v < 0 ? " " : v ? "1" : "0";
    }
    }
}

std::string Header(const std::vector<Item>& items) {
    std::string h = "   record";
    for (const Item& item : items) {
        if (item.kind == kLine) h += " " + std::string("x.") + std::to_string(item.line);
        else h += item.kind == kTimeBack ? "    ti.back" : "    ti.zero";
    }
    return h;
}

std::string LineOf(const ListWindow& lw, std::int32_t n) {
    ProbeSource* s = lw.source;
    if (n > *s->last) return "+********";
    if (n < *s->first) return "-********";
    ProbeRecord r{};
    r.time = ZB_NO_TIME;
    r.flags = 0;
    s->read(n, &r);
    if (!r.flags) return " ????????";
    std::string text = ZB_FormatRecordNumber(n, kNumberWidth);
    for (const Item& item : lw.items) {
        const std::string c = Column(item, s, n, r);
        // A line column is as wide as its title.
        const std::size_t width = item.kind == kLine ? 2 + std::to_string(item.line).size() : c.size();
        text += " " + std::string(width > c.size() ? width - c.size() : 0, ' ') + c;
    }
    return text;
}

int Redraw(WindowRecord* w) {
    auto it = g_lists.find(w);
    if (it == g_lists.end()) return 0;
    ListWindow& lw = it->second;
    ZB_CurrentSource() = lw.source;
    WIN_SelectOutputArea(3);
    WIN_ClearArea();
    WIN_SetPosition(0, 0);
    WIN_PutText(Header(lw.items));
    if (lw.source->state(1) == -1) {
        WIN_SetPosition(0, 1);
        WIN_PutText(ZB().processing ? "PROCESSING" : "");
        return 1;
    }
    std::int32_t from = lw.from, to = lw.to;
    ZB_DefaultRange(lw.source, &from, &to);
    const std::int32_t top = from + w->scrollLine;
    for (int line = 1; line < w->bufferLines; ++line) {
        WIN_SetPosition(0, line);
        WIN_PutText(LineOf(lw, top + line - 1));
        WIN_FillToEndOfLine(WIN_BlankCell());
    }
    w->contentHeight = std::max(1, to - from + 2);
    w->contentWidth = 120;
    return 1;
}

void Destroyed(WindowRecord* w) { g_lists.erase(w); }

// A record argument and the options: the record, or false when none was given.
bool ReadRecordArg(std::int32_t* n) {
    std::int32_t to = ZB_NOT_GIVEN;
    ZB_ReadRangeArg(PAR_BITS_INTCLASS | CBF_ARG_OPTIONS | CBF_ARG_EMPTY | PAR_BIT_EMPTY, n, &to);
    ReadOptions(kFileOption);
    CBF_EndOfArguments();
    return *n != ZB_NOT_GIVEN;
}

void Readable(ProbeSource* s) {
    if (s->state(0) == -1) CBF_RaiseError(s->hardware ? "#ana_isarmed" : "#ana_notload");
}

}  // namespace

std::string ZB_FormatRecordNumber(std::int32_t n, int width) {
    const std::int64_t v = n < 0 ? -static_cast<std::int64_t>(n) : n;
    std::string digits = std::to_string(v);
    digits.insert(0, static_cast<std::size_t>(std::max(0, kDigits - static_cast<int>(digits.size()))), '0');
    std::string shown = digits.substr(digits.size() - static_cast<std::size_t>(width));
    shown[0] = n < 0 ? '-' : n > 0 ? '+' : 'T';
    return shown;
}

// The trace commands' range reader: its not-given marker is this device's.
static_assert(ZB_NOT_GIVEN == TRACE_NOT_GIVEN);
void ZB_ReadRangeArg(std::uint32_t flags, std::int32_t* from, std::int32_t* to) {
    *from = *to = ZB_NOT_GIVEN;
    if (flags) TRACE_ParseRecordRange(flags, from, to);
}

void ZB_DefaultRange(const ProbeSource* s, std::int32_t* from, std::int32_t* to) {
    if (*from == ZB_NOT_GIVEN) *from = *s->first;
    if (*to == ZB_NOT_GIVEN) *to = *s->last;
}

void ZB_ClampRange(const ProbeSource* s, std::int32_t* from, std::int32_t* to) {
    *from = std::max(*from, *s->first);
    *to = std::min(*to, *s->last);
}

void ZB_TrackRecord(ProbeSource* s, std::int32_t n) {
    *s->requested = n;
    *s->request = 1;
}

int ZB_ListCommand(CommandValue) {
    ListWindow lw;
    for (;;) {
        CBF_SkipBlanks();
        if (CBF_AtArgumentEnd() || *CBF_Cursor() == '/') break;
        Item item;
        if (TryItem(&item, false)) {
            lw.items.push_back(item);
            continue;
        }
        ZB_ReadRangeArg(PAR_BIT_RANGE | PAR_BITS_INTCLASS | CBF_ARG_OPTIONS, &lw.from, &lw.to);
    }
    ReadOptions(kListOptions);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    if (lw.items.empty()) lw.items = DefaultItems();
    lw.source = ZB_CurrentSource();
    if (lw.from != ZB_NOT_GIVEN && lw.to == ZB_NOT_GIVEN) lw.to = lw.from;
    ZB_SuspendDeviceAutoTest();
    lw.source->state(1);
    if (WindowRecord* w = TRACE_OpenTextWindow("ZB::Analyzer.List", 0, 0, 120, Redraw, Destroyed)) g_lists[w] = lw;
    return 1;
}

int ZB_RefCommand(CommandValue) {
    std::int32_t n = ZB_NOT_GIVEN;
    const bool given = ReadRecordArg(&n);
    if (!CBF_ExecuteMode()) return 0;
    ProbeSource* s = ZB_CurrentSource();
    Readable(s);
    *s->ref = given ? n : *s->requested;
    if (s == ZB_LiveSource()) ZB_RefreshLiveTimeMarks();
    ZB_MarkChanged();
    return 1;
}

int ZB_GotoCommand(CommandValue) {
    std::int32_t n = ZB_NOT_GIVEN;
    if (!ReadRecordArg(&n) || !CBF_ExecuteMode()) return 0;
    ProbeSource* s = ZB_CurrentSource();
    Readable(s);
    ZB_TrackRecord(s, std::clamp(n, *s->first, std::max(*s->first, *s->last)));
    return 1;
}

int ZB_FindCommand(CommandValue) {
    std::vector<Item> terms;
    std::int32_t from = ZB_NOT_GIVEN, to = ZB_NOT_GIVEN;
    for (;;) {
        CBF_SkipBlanks();
        if (CBF_AtArgumentEnd() || *CBF_Cursor() == '/') break;
        Item item;
        if (TryItem(&item, true)) {
            if (item.kind != kLine) CBF_RaiseError("##cbf_serror");
            terms.push_back(item);
            continue;
        }
        ZB_ReadRangeArg(PAR_BIT_RANGE | PAR_BITS_INTCLASS | CBF_ARG_OPTIONS, &from, &to);
    }
    ReadOptions(kFileOption);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    ProbeSource* s = ZB_CurrentSource();
    Readable(s);
    std::int32_t low = from, high = to;
    ZB_DefaultRange(s, &low, &high);
    ZB_ClampRange(s, &low, &high);
    // Find without terms searches on behind the record found last.
    if (terms.empty()) {
        terms = g_lastTerms;
        if (from == ZB_NOT_GIVEN && *s->requested >= low) low = *s->requested + 1;
    }
    g_lastTerms = terms;
    if (terms.empty()) {
        WIN_ShowMessageText("not setup");
        return 1;
    }
    std::int32_t found = ZB_NOT_GIVEN;
    ProbeRecord r{};
    for (std::int32_t n = low; n <= high && found == ZB_NOT_GIVEN; ++n) {
        s->read(n, &r);
        if (std::all_of(terms.begin(), terms.end(), [&](const Item& t) { return ZB_LineValue(r, t.line) == t.value; }))
            found = n;
    }
    std::string text = std::string(found != ZB_NOT_GIVEN ? "" : "not ") + "found in (" + std::to_string(low) + ")--(" +
                       std::to_string(high) + ")";
    if (found != ZB_NOT_GIVEN) text += " at " + std::to_string(found);
    WIN_ShowMessageText(text.c_str());
    PAR_Neighbours().found = found != ZB_NOT_GIVEN ? 1 : 0;
    if (found != ZB_NOT_GIVEN) ZB_TrackRecord(s, found);
    return 1;
}

int ZB_TryLineItem() {
    Item item;
    const char* at = CBF_Cursor();
    if (!TryItem(&item, false)) return -1;
    if (item.kind == kLine) return item.line;
    CBF_SetCursor(at);
    return -1;
}

void ZB_ResetDisplaysForTests() {
    g_lists.clear();
    g_lastTerms.clear();
}
