#include "trace/list.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>

#include "core/args.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "debug/access.h"
#include "sym/sym.h"
#include "trace/analyzer.h"
#include "trace/names.h"
#include "trace/source.h"
#include "trace/timing/timing.h"
#include "views/disasm.h"
#include "views/list.h"
#include "win/output.h"
#include "win/window.h"
#include "win/winmgr.h"

namespace {

constexpr int kWalkBack = 256;        // records searched back for a branch target to decode from
constexpr int kMaxInstruction = 10;   // bytes of the longest instruction
constexpr int kBusLanes = 2;          // the simulator's bus, for records that give no width

struct ListWindow {
    TraceSource* source = nullptr;
    std::vector<int> items;
    std::int32_t first = TRACE_NOT_GIVEN, last = TRACE_NOT_GIVEN;
    bool track = false;
};
std::map<const WindowRecord*, ListWindow> g_windows;

bool IsFetch(const TraceRecord& r) { return (r.cycleClass & TRACE_CYCLE_PROGRAM) != 0; }

TraceRecord Read(std::int32_t n) {
    TraceRecord r;
    TRACE_CurrentSource()->readRecord(n, &r);
    return r;
}


// Per record of first..last: the disassembly when it is the first fetch of an instruction, ""
// for the further fetches of one, and a null entry for the records that are no fetch.
struct Decoded {
    bool fetch = false, start = false;
    std::string text;
    std::vector<std::string> source;   // the source lines that begin at the instruction
};

std::vector<Decoded> DecodeFetches(std::int32_t first, std::int32_t last, bool withSource) {
    const TraceSource* s = TRACE_CurrentSource();
    // Decode from a branch target (a fetch not behind the one before), or the oldest record.
    std::int32_t from = first;
    for (std::int32_t n = first, left = kWalkBack; n > *s->firstRecord && left > 0; --n, --left) {
        const TraceRecord r = Read(n);
        if (!IsFetch(r)) continue;
        std::int32_t m = n - 1;
        TraceRecord before{};
        while (m >= *s->firstRecord && !IsFetch(before = Read(m))) --m;
        from = n;
        if (m < *s->firstRecord || before.address.offset + 2 != r.address.offset) break;
    }
    std::vector<Decoded> out(static_cast<std::size_t>(std::max(0, last - first + 1)));
    std::uint32_t next = 0, end = 0;   // the next fetch expected inside the instruction, its end
    for (std::int32_t n = from; n <= last; ++n) {
        const TraceRecord r = Read(n);
        Decoded d;
        d.fetch = IsFetch(r);
        if (d.fetch) {
            const std::uint32_t a = r.address.offset;
            if (a == next && a < end) {
                next = a + 2;
            } else {
                std::uint8_t code[16] = {};
                AddressValue at = r.address;
                at.access = TRACE_ACCESS_P;
                EMU_ReadMemoryAnyWidth(at, code, sizeof code);
                const DisResult dr = DIS_Disassemble(at, code, kMaxInstruction, 0);
                d.start = true;
                d.text = dr.text;
                std::vector<std::pair<int, std::string>> lines;
                std::uint32_t lineEnd = 0;
                if (withSource && n >= first && LIST_SourceLines(a, &lines, &lineEnd))
                    for (const auto& l : lines) d.source.push_back(l.second);
                next = a + 2;
                end = a + std::max<std::uint32_t>(dr.length, 2);
            }
        }
        if (n >= first) out[static_cast<std::size_t>(n - first)] = d;
    }
    return out;
}

std::string CycleText(const TraceRecord& r) {
    if (r.cycleClass & TRACE_CYCLE_NO_BUS) return "";   // a sample without a bus cycle
    if (IsFetch(r)) return "fetch";
    const char* size = r.width == 1 ? "byte" : r.width == 2 ? "word" : "long";
    return std::string((r.cycleClass & TRACE_CYCLE_WRITE) ? "wr-" : "rd-") + size;
}

// The time since the record before: "ERROR" for a record without a time stamp, nothing when the
// one before has none, and for the same stamp the resolution of the simulator's time.
// The fixed format (20 columns) gives seconds with eight fraction digits.
std::string TimeText(std::uint64_t t, std::uint64_t before, bool fixed) {
    if (!TRACE_HasTime(t)) return "ERROR";
    if (!TRACE_HasTime(before)) return "";
    if (t == before) return fixed ? "       <0.000000100s" : "  <0.100us";
    const double seconds = static_cast<double>(t - before) / static_cast<double>(TRACE_UNITS_PER_SECOND);
    char buf[48];
    if (fixed) std::snprintf(buf, sizeof buf, "%19.8fs", seconds);
    else std::snprintf(buf, sizeof buf, "%.3fus", seconds * 1e6);
    return buf;
}

// The width a number format gives a value of `bytes` bytes; 0 for the item's own width.
int NumberWidth(int item, int bytes) {
    switch (item & TI_NUMBER_MASK) {
        case TI_HEX: return 2 * bytes;
        case TI_DECIMAL: return 3 * bytes + ((item & TI_SIGNED) ? 1 : 0);
        case TI_BINARY: return 8 * bytes;
        case TI_ASCII: return bytes + 2;
        default: return 0;
    }
}

// A value of `bytes` bytes in the item's number format: hexadecimal by default, decimal (with
// the sign when signed), binary digits, or the bytes as characters in quotes.
std::string NumberText(std::uint32_t v, int bytes, int item) {
    char buf[48];
    const std::uint32_t mask = bytes >= 4 ? 0xFFFFFFFFu : (1u << (8 * bytes)) - 1;
    v &= mask;
    switch (item & TI_NUMBER_MASK) {
        case TI_DECIMAL: {
            std::string s = std::to_string(v);
            if (item & TI_SIGNED) {
                const std::uint32_t sign = 1u << (8 * bytes - 1);
                const std::int64_t x = (v & sign) ? static_cast<std::int64_t>(v) - (static_cast<std::int64_t>(mask) + 1) : v;
                s = (x < 0 ? "-" : "+") + std::to_string(x < 0 ? -x : x);
            }
            const std::size_t width = static_cast<std::size_t>(NumberWidth(item, bytes));
            return s.size() < width ? std::string(width - s.size(), ' ') + s : s;
        }
        case TI_BINARY: {
            std::string s;
            for (int i = 8 * bytes - 1; i >= 0; --i) s += ((v >> i) & 1) ? '1' : '0';
            return s;
        }
        case TI_ASCII: {
            std::string s = "'";
            for (int i = bytes - 1; i >= 0; --i) {
                const char ch = static_cast<char>(v >> (8 * i));
                s += std::isprint(static_cast<unsigned char>(ch)) ? ch : '.';
            }
            return s + "'";
        }
        default:
            std::snprintf(buf, sizeof buf, "%0*X", 2 * bytes, v);
            return buf;
    }
}


// The word of a word item; null when the names no longer hold it.
const NameWord* WordOf(int item) {
    const int kind = item & TI_KIND_MASK;
    const std::size_t at = static_cast<std::size_t>(kind - TI_WORD);
    return kind >= TI_WORD && at < NAME_Words().size() ? &NAME_Words()[at] : nullptr;
}

// A word shows 8, 16 or 32 bits by its number of lines, as hexadecimal digits.
int WordDigits(const NameWord& w) { return w.lines.size() <= 8 ? 2 : w.lines.size() <= 16 ? 4 : 8; }

std::string WordColumn(const NameWord& w, const TraceRecord& r, int item) {
    std::uint8_t ports[2][32];
    std::memcpy(ports[0], r.raw, sizeof ports[0]);
    std::memcpy(ports[1], r.aux, sizeof ports[1]);
    return NumberText(NAME_WordValue(w, ports), WordDigits(w) / 2, item);
}

std::string Column(int item, std::int32_t n, const TraceRecord& r, const Decoded& d) {
    char buf[300] = {};
    switch (item & TI_KIND_MASK) {
        case TI_ADDRESS:
            std::snprintf(buf, sizeof buf, "%s:%08X", IsFetch(r) ? "P" : "D", r.address.offset);
            return buf;
        case TI_CYCLE: return CycleText(r);
        case TI_DATA: {
            const int bytes = r.width ? r.width : kBusLanes;
            if (r.laneMask < 0) return std::string(static_cast<std::size_t>(2 * bytes), 'X');   // no data
            return NumberText(TRACE_DataValue(r), bytes, item);
        }
        case TI_SYMBOL:
        case TI_SYMBOL_PATH:
            SYM_FormatAccessSymbol(buf, r.address.offset, r.width ? r.width : 1, (item & TI_KIND_MASK) == TI_SYMBOL_PATH);
            return buf;
        case TI_TIME_BACK:
            return n > *TRACE_CurrentSource()->firstRecord ? TimeText(r.time, Read(n - 1).time, item & TI_TIME_FIXED) : "";
        case TI_MIX: return d.start ? d.text : "";
        default: {
            const NameWord* w = WordOf(item);
            return w ? WordColumn(*w, r, item) : "";
        }
    }
}

constexpr int kWidths[] = {12, 8, 10, 28, 12, 32, 40};

constexpr int kFixedTimeWidth = 20;

int Width(int item) {
    const int kind = item & TI_KIND_MASK;
    if (kind == TI_TIME_BACK && (item & TI_TIME_FIXED)) return kFixedTimeWidth;
    if (kind == TI_DATA) {
        const int w = NumberWidth(item, kBusLanes);
        return w ? w : kWidths[kind];
    }
    if (kind < TI_WORD) return kWidths[kind];
    const NameWord* w = WordOf(item);
    if (!w) return 0;
    const int formatted = NumberWidth(item, WordDigits(*w) / 2);
    return std::max(formatted ? formatted : WordDigits(*w), static_cast<int>(w->name.size()));
}


std::string LineText(const std::vector<int>& items, std::int32_t n, const Decoded& d) {
    const TraceRecord r = Read(n);
    char number[16];
    std::snprintf(number, sizeof number, "%+09d", n);
    std::string line = number;
    for (int item : items) {
        std::string c = Column(item, n, r, d);
        c.resize(static_cast<std::size_t>(Width(item)), ' ');
        line += " " + c;
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

bool Mixed(const std::vector<int>& items) { return std::find(items.begin(), items.end(), TI_MIX) != items.end(); }

constexpr int kSourceIndent = 10;   // source rows start behind the record number

// The rows of a record: none for the further fetches of an instruction in Mix, the source lines
// that begin at an instruction in front of it.
std::vector<std::string> Rows(const std::vector<int>& items, std::int32_t n, const Decoded& d) {
    if (Mixed(items) && d.fetch && !d.start) return {};
    std::vector<std::string> rows;
    for (const std::string& s : d.source) {
        rows.push_back(std::string(kSourceIndent, ' ') + s);
        while (rows.back().back() == ' ') rows.back().pop_back();
    }
    rows.push_back(LineText(items, n, d));
    return rows;
}

int Redraw(WindowRecord* w) {
    auto it = g_windows.find(w);
    if (it == g_windows.end()) return 0;
    TraceSource* s = it->second.source;
    TRACE_CurrentSource() = s;
    WIN_SelectOutputArea(3);
    WIN_ClearArea();
    if (!s || s->queryState(0) == -1) {
        WIN_SetPosition(0, 0);
        WIN_PutText("     record");
        return 1;
    }
    std::int32_t first = it->second.first, last = it->second.last;
    TRACE_DefaultRecordRange(s, &first, &last);
    TRACE_ClampRecordRange(s, &first, &last);
    const std::int32_t top = first + w->scrollLine;
    const std::int32_t bottom = std::min(last, top + w->bufferLines);
    const std::vector<Decoded> decoded = DecodeFetches(top, bottom, Mixed(it->second.items));
    int line = 0;
    for (std::int32_t n = top; n <= bottom && line < w->bufferLines; ++n)
        for (const std::string& text : Rows(it->second.items, n, decoded[static_cast<std::size_t>(n - top)])) {
            WIN_SetPosition(0, line++);
            WIN_PutText(text);
            WIN_FillToEndOfLine(WIN_BlankCell());
        }
    w->contentHeight = std::max(1, last - first + 1);
    w->contentWidth = 120;
    return 1;
}

void Destroyed(WindowRecord* w) { g_windows.erase(w); }

constexpr std::uint32_t K = CMD_KEYWORD;
const CommandEntry kItems[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "DEF", "DEFAULT", " DEFault ", -1, nullptr, nullptr},
    {K, "A", "ADDRESS", " Address ", TI_ADDRESS, nullptr, nullptr},
    {K, "CY", "CYCLE", "  CYcle  ", TI_CYCLE, nullptr, nullptr},
    {K, "D", "DATA", "  Data   ", TI_DATA, nullptr, nullptr},
    {K, "Y", "SYMBOL", " sYmbol  ", TI_SYMBOL, nullptr, nullptr},
    {K, "YN", "SYMBOLN", " sYmbolN ", TI_SYMBOL_PATH, nullptr, nullptr},
    {K, "TI.B", "TIME.BACK", " ti.Back ", TI_TIME_BACK, nullptr, nullptr},
    {K, "L.M", "LIST.MIX", "  List.Mix", TI_MIX, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

int TrackOption(CommandValue) { return 1; }
// The source option FILE: the method's file source for this command.
int FileOption(CommandValue) {
    TRACE_CurrentSource() = TRACE_MethodFileSource();
    return 1;
}
const CommandEntry kOptions[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "TRACK", nullptr, "  Track  ", 0, TrackOption, nullptr},
    {K, "FILE", nullptr, "  FILE   ", 0, FileOption, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

}  // namespace

std::vector<int> TRACE_DefaultItems() { return {TI_ADDRESS, TI_CYCLE, TI_DATA, TI_SYMBOL, TI_TIME_BACK}; }

std::vector<std::string> TRACE_ListLines(const std::vector<int>& items, std::int32_t first, std::int32_t last) {
    std::vector<std::string> out;
    if (last < first) return out;
    const std::vector<Decoded> decoded = DecodeFetches(first, last, Mixed(items));
    for (std::int32_t n = first; n <= last; ++n) {
        const std::vector<std::string> rows = Rows(items, n, decoded[static_cast<std::size_t>(n - first)]);
        out.insert(out.end(), rows.begin(), rows.end());
    }
    return out;
}

namespace {

enum FormatKeyword : int { kFmtDefault = -1, kFmtSigned = -2, kFmtUnsigned = -3, kFmtTimeAuto = -4, kFmtTimeFixed = -5 };
const CommandEntry kFormats[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "DEF", "DEFAULT", " DEFault ", kFmtDefault, nullptr, nullptr},
    {K, "H", "HEX", "   Hex   ", TI_HEX, nullptr, nullptr},
    {K, "D", "DECIMAL", " Decimal ", TI_DECIMAL, nullptr, nullptr},
    {K, "BIN", "BINARY", " BINary  ", TI_BINARY, nullptr, nullptr},
    {K, "A", "ASCII", "  Ascii  ", TI_ASCII, nullptr, nullptr},
    {K, "S", "SIGNED", " Signed  ", kFmtSigned, nullptr, nullptr},
    {K, "U", "UNSIGNED", "Unsigned ", kFmtUnsigned, nullptr, nullptr},
    {K, "TA", "TIMEAUTO", "TimeAuto ", kFmtTimeAuto, nullptr, nullptr},
    {K, "TF", "TIMEFIXED", "TimeFixed", kFmtTimeFixed, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

// A format at the cursor ('%' and a format keyword, or '%' alone, which goes back to the items'
// own formats) applied to the format in force.
void ReadFormat(int* format) {
    const char* c = CBF_Cursor() + 1;
    CBF_SetCursor(c);
    if (!*c || *c == ' ' || *c == '\t') {
        *format = 0;
        return;
    }
    if (!CBF_TryKeyword(kFormats)) CBF_RaiseError("##cbf_serror");
    switch (const int v = static_cast<int>(CBF_LastKeyword()->value)) {
        case kFmtDefault: *format = 0; break;
        case kFmtSigned: *format |= TI_SIGNED; break;
        case kFmtUnsigned: *format &= ~TI_SIGNED; break;
        case kFmtTimeAuto: *format &= ~TI_TIME_FIXED; break;
        case kFmtTimeFixed: *format |= TI_TIME_FIXED; break;
        default: *format = (*format & ~TI_NUMBER_MASK) | v; break;
    }
}

// An item with the parts of the format in force that concern it: numbers for data and words,
// the time format for time columns.
int Formatted(int item, int format) {
    if (item == TI_DATA || item >= TI_WORD) return item | (format & (TI_NUMBER_MASK | TI_SIGNED));
    if (item == TI_TIME_BACK) return item | (format & TI_TIME_FIXED);
    return item;
}

// An item keyword (its short or long form) with ".OFF" behind it at the cursor: the item, the
// cursor moved behind the word; -1 when the word is none.
int OffItem() {
    const char* c = CBF_Cursor();
    const char* end = c;
    while (*end && *end != ' ' && *end != '\t' && *end != '/') ++end;
    std::string word(c, end);
    for (char& ch : word) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    constexpr std::size_t kOff = 4;   // ".OFF"
    if (word.size() <= kOff || word.compare(word.size() - kOff, kOff, ".OFF") != 0) return -1;
    const CommandEntry* e = CBF_FindCommandEntry(kItems, word.substr(0, word.size() - kOff).c_str());
    if (!e || e->value < 0) return -1;
    CBF_SetCursor(end);
    return static_cast<int>(e->value);
}

// A named word at the cursor ("w." and its name): its item, or -1 when no word starts there.
int WordItem() {
    const char* c = CBF_Cursor();
    if ((c[0] != 'w' && c[0] != 'W') || c[1] != '.') return -1;
    char word[64] = {};
    CBF_ReadWordArg(sizeof word - 1, nullptr, word);
    const NameWord* w = NAME_FindWord(word);
    if (!w) CBF_RaiseError("##cbf_serror");
    return TI_WORD + static_cast<int>(w - NAME_Words().data());
}

}  // namespace

int TRACE_ListCommand(CommandValue) {
    ListWindow lw;
    int format = 0;
    for (;;) {
        CBF_SkipBlanks();
        if (CBF_AtArgumentEnd() || *CBF_Cursor() == '/') break;
        const std::size_t before = lw.items.size();
        if (*CBF_Cursor() == '%') {
            ReadFormat(&format);
            continue;
        }
        if (const int off = OffItem(); off >= 0) {
            // "item.OFF" takes the item out of the columns chosen so far.
            std::erase_if(lw.items, [&](int item) { return (item & TI_KIND_MASK) == off; });
            continue;
        }
        if (CBF_TryKeyword(kItems)) {
            const std::intptr_t item = CBF_LastKeyword()->value;
            if (item < 0) {
                for (int d : TRACE_DefaultItems()) lw.items.push_back(Formatted(d, format));
            } else {
                lw.items.push_back(Formatted(static_cast<int>(item), format));
            }
        } else if (const int word = WordItem(); word >= 0) {
            lw.items.push_back(Formatted(word, format));
        }
        if (lw.items.size() > 600) CBF_RaiseError("##cbf_nomorearg");
        if (lw.items.size() != before) continue;
        TRACE_ParseRecordRange(PAR_BIT_RANGE | PAR_BITS_INTCLASS, &lw.first, &lw.last);
    }
    CBF_ReadOptions(kOptions);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    if (!ANA_Present()) CBF_RaiseError("no Analyzer");
    if (lw.items.empty()) lw.items = TRACE_DefaultItems();
    lw.source = TRACE_CurrentSource();
    if (!lw.source->origin) TRACE_CheckReadable(lw.source);
    ANA_BreakAutoTest();
    if (WindowRecord* w = TRACE_OpenTextWindow("Trace.List", 0, 0, 120, Redraw, Destroyed)) g_windows[w] = lw;
    return 1;
}

WindowRecord* TRACE_OpenTextWindow(const char* title, int fixedColumns, int headerLines, int width,
                                   int (*redraw)(WindowRecord*), void (*destroyed)(WindowRecord*)) {
    WindowRecord* w = WIN_CreateWindow(0x80008, fixedColumns, headerLines, 0, 0, 0);
    if (!w) return nullptr;
    w->title = title;
    w->contentWidth = width;
    w->contentHeight = WIN_UNKNOWN_SIZE;
    w->redraw = redraw;
    w->destroyNotify = destroyed;
    WIN_ShowNewWindow();
    return w;
}

void TRACE_MarkListsForUpdate() {
    for (auto& [w, lw] : g_windows) const_cast<WindowRecord*>(w)->changeFlags |= WIN_CH_REDRAW;
    TRACE_MarkTimingForUpdate();
}

void TRACE_ClearRecordCaches() {}

void TRACE_ResetListsForTests() { g_windows.clear(); }
