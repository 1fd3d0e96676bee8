// The value views' formats, line printer and window procedures; Data.View, Data.Print, Data.REF.
#include "views/data/values.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>

#include "core/args.h"
#include "core/cmd.h"
#include "core/cmdline.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "core/floatformat.h"
#include "debug/access.h"
#include "expr/expr.h"
#include "hll/hll_access.h"
#include "link/emu_state.h"
#include "link/message.h"
#include "sym/sym.h"
#include "views/data_marks.h"
#include "views/dump.h"
#include "win/form.h"
#include "win/marks.h"
#include "win/output.h"
#include "win/refresh.h"
#include "win/scroll_lines.h"
#include "win/window.h"
#include "win/window_draw.h"
#include "win/winmgr.h"
#include "win/guievent.h"

namespace {

constexpr int kAddressWidth = 10;
constexpr int kFixedColumns = kAddressWidth + 12;
constexpr int kDataColumn = 13, kValueColumn = 17;
constexpr std::uint32_t kAddressAttribute = 0xC4, kErrorAttribute = 0x44;
constexpr std::uint8_t kMoreMarker = 0x1D;
// Read statuses of single bytes that replace the value with a text.
constexpr int kStatusBusError = 16, kStatusDtack = 17, kStatusUnknown = 37;

struct Keyword {
    const char* name;
    const char* alias;
    int value;
};
constexpr Keyword kFormats[] = {
    {"HEX", "H", DATA_FMT_HEX},         {"ASCII", "A", DATA_FMT_ASCII},     {"DECIMAL", "D", DATA_FMT_DECIMAL},
    {"BINARY", "BIN", DATA_FMT_BINARY}, {"VAR", "V", DATA_FMT_VAR},         {"DECIMALU", "DU", DATA_FMT_DECIMALU},
    {"DUMP", nullptr, DATA_FMT_DUMP},   {"SYMBOL", "Y", DATA_FMT_SYMBOL},
};
constexpr Keyword kWidths[] = {
    {"BYTE", "B", 1}, {"WORD", "W", 2}, {"LONG", "L", 4}, {"QUAD", "Q", 8},
    {"TBYTE", "TB", 3}, {"TWORD", "TW", 6}, {"DEFAULT", "DEF", 1},
};

struct ViewsState {
    std::uint32_t formatWord = DATA_FORMAT_DEFAULT;
    std::map<const WindowRecord*, ValueView> windows;
    int track = 0;
    // One window draws at a time: one set of buffers serves all.
    std::uint8_t data[DATA_MAX_VIEW_BYTES] = {}, status[DATA_MAX_VIEW_BYTES] = {};
    std::uint32_t marks[DATA_MAX_VIEW_BYTES] = {};
};
ViewsState g_views;

template <std::size_t N>
const Keyword* Find(const Keyword (&table)[N], const char* word) {
    for (const Keyword& k : table)
        if (!std::strcmp(word, k.name) || (k.alias && !std::strcmp(word, k.alias))) return &k;
    return nullptr;
}

bool Hidden(int format) {
    return format == DATA_FMT_ASCII || format == DATA_FMT_BINARY || format == DATA_FMT_DUMP ||
           format == DATA_FMT_SYMBOL || format == DATA_FMT_VAR;
}

int SetTrack(CommandValue) {
    g_views.track = 1;
    return 1;
}
constexpr CommandEntry kEnd{0, nullptr, nullptr, nullptr, 0, nullptr, nullptr};
constexpr std::uint32_t K = CMD_KEYWORD;
const CommandEntry kViewOptions[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "M", "MARK", "  Mark   ", 0, DATA_OptionMark, nullptr},
    {K, "T", "TRACK", "  Track  ", 0, SetTrack, nullptr},
    {K, "F", "FLAG", "  Flag   ", 0, DATA_OptionFlag, nullptr},
    kEnd,
};

void ResetSelection() { DATA_MarkSelection() = MarkSelection{DATA_BreakpointMarkSource(), 0}; }

// ---- Value texts ---------------------------------------------------------------------------

// The element's value as a number: 2-4 bytes big-endian, 6 and 8 in the target's order.
std::uint64_t Number(const std::uint8_t* b, int n) {
    const bool little = n > 4 && EMU_IsLittleEndian();
    std::uint64_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 8) | b[little ? n - 1 - i : i];
    return v;
}
std::int64_t Signed(std::uint64_t v, int n) {
    if (n >= 8) return static_cast<std::int64_t>(v);
    const std::uint64_t sign = 1ull << (8 * n - 1);
    return static_cast<std::int64_t>((v ^ sign) - sign);
}

std::string ValueText(int format, const std::uint8_t* b, int n, std::uint32_t address) {
    char text[80];
    const std::uint64_t v = Number(b, std::min(n, 8));
    switch (format) {
    case DATA_FMT_HEX: {
        std::snprintf(text, sizeof text, "%llX", static_cast<unsigned long long>(v));
        return std::isalpha(static_cast<unsigned char>(text[0])) ? std::string("0") + text : std::string(text);
    }
    case DATA_FMT_DECIMAL:
        std::snprintf(text, sizeof text, "%lld.", static_cast<long long>(Signed(v, std::min(n, 8))));
        return text;
    case DATA_FMT_DECIMALU:
        std::snprintf(text, sizeof text, "%llu.", static_cast<unsigned long long>(v));
        return text;
    case DATA_FMT_BINARY: {
        std::string s;
        for (int i = 0; i < n; ++i)
            for (int bit = 7; bit >= 0; --bit) s += (b[i] >> bit) & 1 ? '1' : '0';
        return s;
    }
    case DATA_FMT_SYMBOL: {
        char symbol[256] = {};
        SYM_FormatAddressSymbol(symbol, static_cast<std::uint32_t>(v));
        return symbol;
    }
    case DATA_FMT_VAR:
        return HLL_VariableAtAddressText(address);
    default:
        break;
    }
    if (!(format & DATA_FMT_FLOAT)) return "";
    // The converter sees the number's bytes least significant first.
    const int code = format & 0xFF;
    const int width = std::min(FLOAT_FormatWidth(code), n);
    std::uint8_t bytes[FLOATFMT_MAX_WIDTH] = {};
    for (int i = 0; i < width; ++i) bytes[i] = EMU_IsLittleEndian() ? b[i] : b[width - 1 - i];
    const int length = FLOAT_FormatDefault(text, HLL_FloatFromTarget(code, bytes));
    return std::string(text, static_cast<std::size_t>(length));
}

const char* StatusText(const std::uint8_t* status, int n) {
    for (int i = 0; i < n; ++i) {
        if (status[i] == kStatusBusError) return "BUSERR";
        if (status[i] == kStatusDtack) return "DTACKERR";
        if (status[i] == kStatusUnknown) return "???";
    }
    return nullptr;
}

void PutHex(std::uint8_t b) {
    static const char kHex[] = "0123456789ABCDEF";
    WIN_PutChar(kHex[b >> 4]);
    WIN_PutChar(kHex[b & 15]);
}

// The fixed part of an element line: mark text, address, separator in the marks' colour.
void FixedPart(WindowRecord* w, const ValueView& v, int line, AddressValue a, const std::uint32_t* marks, int n) {
    WIN_SelectOutputArea(2);
    WIN_SetPosition(0, line);
    WIN_SetAttribute(0);
    if (v.markMask || w->geometry.fixedColumns > kAddressWidth + 1) {
        v.marks->format(a, n, marks, v.markMask);
        WIN_PutChar(' ');
    } else {
        WIN_SetPosition(11, line);
    }
    char text[12];
    EMU_FormatAddressFixed(text, a);
    WIN_SetAttribute(kAddressAttribute << 8);
    WIN_PutChars(text, kAddressWidth);
    WIN_PutCell((DATA_SeparatorColour(DATA_OrWords(marks, n)) << 8) | 0x10u);
}

void Body(const ValueView& v, const ValueFormat& e, int line, AddressValue a, int index, int dataColumn) {
    WIN_SelectOutputArea(3);
    WIN_SetPosition(0, line);
    WIN_SetAttribute(0);
    const std::uint8_t* b = g_views.data + index;
    const std::uint8_t* st = g_views.status + index;
    const std::uint32_t* marks = g_views.marks + index;
    // The hex cells, as many as the data column holds.
    int used = 1;
    WIN_PutChar(' ');
    for (int i = 0; i < e.width; ++i) {
        if (used + 3 > dataColumn && i < e.width) {
            WIN_PutChar(kMoreMarker);
            ++used;
            break;
        }
        WIN_SetAttribute(DATA_MarkColoured(v.markMask, marks[i]) ? 0x0200u : 0u);
        if (st[i] != 1) WIN_PutString("??");
        else PutHex(b[i]);
        WIN_SetAttribute(0);
        WIN_PutChar(' ');
        used += 3;
    }
    for (; used < dataColumn; ++used) WIN_PutChar(' ');
    if (dataColumn > kDataColumn + 1 && e.format == DATA_FMT_DUMP) {
        WIN_FillToEndOfLine(WIN_BlankCell());
        return;
    }
    std::string value;
    if (const char* error = StatusText(st, e.width)) {
        WIN_SetAttribute(kErrorAttribute << 8);
        WIN_PutString(error);
        WIN_SetAttribute(0);
        value.assign(error);
    } else if (e.format == DATA_FMT_ASCII) {
        WIN_PutChar('\'');
        for (int i = 0; i < e.width; ++i) {
            WIN_SetAttribute(DATA_MarkColoured(v.markMask, marks[i]) ? 0x7200u : 0x7000u);
            WIN_PutChar(WIN_TranslateChar(b[i]));
        }
        WIN_SetAttribute(0);
        WIN_PutChar('\'');
        value.assign(static_cast<std::size_t>(e.width) + 2, ' ');
    } else {
        value = ValueText(e.format, b, e.width, a.offset);
        WIN_PutString(value.c_str());
    }
    for (std::size_t k = value.size(); k < static_cast<std::size_t>(kValueColumn); ++k) WIN_PutChar(' ');
    char symbol[256] = {};
    if (SYM_FormatAddressSymbol(symbol, a.offset) > 0) {
        WIN_PutChar(' ');
        WIN_PutString(symbol);
    }
    WIN_FillToEndOfLine(WIN_BlankCell());
}

void EmptyLine(int line) {
    WIN_SelectOutputArea(2);
    WIN_SetPosition(0, line);
    WIN_SetAttribute(0);
    WIN_FillToEndOfLine(WIN_BlankCell());
    WIN_SelectOutputArea(3);
    WIN_SetPosition(0, line);
    WIN_FillToEndOfLine(WIN_BlankCell());
}

void Headers(WindowRecord* w, const ValueView& v) {
    DATA_DrawAddressHeader(w, v.marks->caption);
    const int line = w->maxHeaderLines - 1;
    WIN_SelectOutputArea(1);
    WIN_SetPosition(0, line);
    WIN_FillToEndOfLine(WIN_BlankCell());
}

void NoteLine(ValueView& v, int line, AddressValue a, const ValueFormat* e) {
    if (line < 0) return;
    if (v.lines.size() <= static_cast<std::size_t>(line)) v.lines.resize(static_cast<std::size_t>(line) + 1);
    v.lines[static_cast<std::size_t>(line)] = ValueView::Line{a, e};
}

// ---- Parsing -------------------------------------------------------------------------------

constexpr std::uint32_t kAddressTypes = PAR_BIT_ADDRESS | PAR_BIT_ADDRRANGE | PAR_BIT_RANGE | PAR_BITS_INTCLASS;

// An argument into an entry of the current format word; false when it was empty.
bool TakeEntry(std::uint32_t type, bool offsets, ValueFormat* e) {
    const ExprValue& r = PAR_Result();
    std::uint32_t end = 0;
    bool range = true;
    if (type & PAR_BIT_ADDRRANGE) {
        e->start = AddressValue{static_cast<std::uint32_t>(r.value.adrr.elemente[0].address), r.value.adrr.elemente[0].access};
        end = static_cast<std::uint32_t>(r.value.adrr.elemente[1].address);
    } else if (type & PAR_BIT_RANGE) {
        e->start = AddressValue{static_cast<std::uint32_t>(r.value.r.elemente[0]), 0};
        end = static_cast<std::uint32_t>(r.value.r.elemente[1]);
    } else if (type & PAR_BIT_ADDRESS) {
        e->start = AddressValue{static_cast<std::uint32_t>(r.value.adr.address), r.value.adr.access};
        range = false;
    } else if (type & PAR_BITS_INTCLASS) {
        e->start = AddressValue{static_cast<std::uint32_t>(r.value.u), 0};
        range = false;
    } else {
        return false;
    }
    if (!offsets || (type & (PAR_BIT_ADDRESS | PAR_BIT_ADDRRANGE))) EMU_ApplyDataClass(&e->start);
    const std::uint32_t word = g_views.formatWord;
    e->format = DATA_FormatCode(word);
    e->width = DATA_FormatWidth(word);
    const std::uint64_t w = static_cast<std::uint64_t>(e->width);
    const std::uint64_t length = range && end >= e->start.offset ? static_cast<std::uint64_t>(end - e->start.offset) + 1 : w;
    const std::uint64_t count = std::max<std::uint64_t>(1, (length + w - 1) / w);
    if (count * w > 0xFFFFFFFFull) CBF_RaiseError("!!too large");
    e->count = static_cast<int>(std::min<std::uint64_t>(count, 0x7FFFFFFF));
    e->end = e->start.offset + static_cast<std::uint32_t>(count * w - 1);
    return true;
}

// An optional format and one address argument.
std::uint32_t ReadFormattedArg() {
    CBF_SkipBlanks();
    DATA_ParseFormatOption(false);
    return EMU_ParseArg(kAddressTypes | CBF_ARG_SIMPLE | CBF_ARG_EMPTY | CBF_ARG_OPTIONS | CBF_ARG_FORMAT);
}

// ---- Window procedures ---------------------------------------------------------------------

int Check(WindowRecord* w) {
    ValueView* v = DATA_ValueViewOf(w);
    if (!v) return 0;
    w->changeFlags |= WIN_CH_LOW_PRIORITY;
    // New symbols change the symbol column.
    if (SYM_Generation() != v->symbols) {
        v->symbols = SYM_Generation();
        w->changeFlags |= WIN_CH_REDRAW;
    }
    if (v->track && DATA_MemoryCursor().window != w) {
        AddressValue t{};
        if (EMU_TrackDataAddress(&t) || EMU_TrackProgramAddress(&t)) {
            if (t.offset != v->cursor.offset || !v->moveToCursor) w->changeFlags |= WIN_CH_REDRAW;
            v->cursor = t;
            v->moveToCursor = true;
        }
    }
    return 1;
}

const char* WidthText(int width) {
    switch (width) {
    case 1: return " %B";
    case 2: return " %W";
    case 3: return " %TB";
    case 4: return " %L";
    case 6: return " %TW";
    case 8: return " %Q";
    default: return "";
    }
}

// The switch that sets an element of the entry with Data.Set: its width, or its float format
// by the short name the format table gives it.
std::string SetSwitch(const ValueFormat& e) {
    if (!(e.format & DATA_FMT_FLOAT)) return WidthText(e.width);
    const FloatFormatKeyword& k = FLOAT_FormatKeywords()[(e.format & 0xFF) - 1];
    return std::string(" %F.") + (k.alias && (e.format & 0xFF) != FLOATFMT_DSP16C ? k.alias : k.keyword);
}

int WindowProc(WindowRecord* w, int message) {
    ValueView* v = DATA_ValueViewOf(w);
    if (!v) return 0;
    const int line = w->cursorLine;
    const ValueView::Line* l =
        line >= 0 && static_cast<std::size_t>(line) < v->lines.size() ? &v->lines[static_cast<std::size_t>(line)] : nullptr;
    if (!l || !l->entry) return 0;
    if (message == WIN_MSG_PRESS) {
        WIN_ActivateWindow(w);
        WIN_SetCursorRange(w, 0, -1, line);
        return 1;
    }
    if (message == WIN_MSG_DOUBLE) {
        if (l->entry->format == DATA_FMT_ASCII || l->entry->format == DATA_FMT_DUMP) return 1;
        char address[64];
        EMU_FormatAddress(address, l->address);
        const std::string text = l->entry->format == DATA_FMT_VAR
                                     ? std::string("V ")
                                     : std::string("D.S ") + address + SetSwitch(*l->entry) + " ";
        CBF_EditCommandLine(text.c_str(), -1);
        return 1;
    }
    if (message == WIN_MSG_CLICKED) {
        EMU_SetTrackProgramAddress(l->address);
        EMU_SetTrackDataAddress(l->address);
        return 1;
    }
    return 0;
}

void Destroyed(WindowRecord* w) { g_views.windows.erase(w); }

// ---- Data.View -----------------------------------------------------------------------------

int ViewRedraw(WindowRecord* w) {
    ValueView* vp = DATA_ValueViewOf(w);
    if (!vp || vp->entries.empty()) return 0;
    ValueView& v = *vp;
    const ValueFormat& e = v.entries[0];
    const int rows = DATA_VisibleRows(w);
    const std::uint32_t width = static_cast<std::uint32_t>(e.width);
    w->contentHeight = rows;
    if (v.moveToCursor) {
        v.moveToCursor = false;
        const std::uint32_t back = static_cast<std::uint32_t>(rows / 2) * width;
        v.top = v.cursor.offset >= back ? v.cursor.offset - back : 0;
        v.top = e.start.offset + (v.top - e.start.offset) / width * width;
    }
    if (w->changeFlags & WIN_CH_REDRAW) Headers(w, v);
    v.lines.assign(static_cast<std::size_t>(std::max(rows, 0)), ValueView::Line{});
    for (int row = 0; row < rows;) {
        const std::int64_t index = (static_cast<std::int64_t>(v.top) - e.start.offset) / e.width + row;
        if (index < 0 || index >= e.count) {
            EmptyLine(row++);
            continue;
        }
        const int last = static_cast<int>(std::min<std::int64_t>(rows - 1, row + (e.count - index) - 1));
        const int next = DATA_PrintValueLines(w, v, e, 0, static_cast<int>(index), row, last);
        if (next < 0) return -1;
        row = next;
    }
    return 1;
}

void ViewScroll(WindowRecord* w, int) {
    ValueView* v = DATA_ValueViewOf(w);
    if (!v || v->entries.empty()) return;
    // The window keeps no scroll line: the delta moves the top by elements.
    std::int64_t dy = WIN_TakeScrollLines(w);
    if (dy == 0) return;
    const std::int64_t width = v->entries[0].width;
    const std::int64_t top = std::max<std::int64_t>(0, static_cast<std::int64_t>(v->top) + dy * width);
    v->top = static_cast<std::uint32_t>(std::min<std::int64_t>(top, 0xFFFFFFFF));
    w->changeFlags |= WIN_CH_REDRAW;
}

// Data.Print and Data.REF: the entries one after the other, scrolled by lines.
int ListRedraw(WindowRecord* w) {
    ValueView* vp = DATA_ValueViewOf(w);
    if (!vp) return 0;
    ValueView& v = *vp;
    std::int64_t total = 0;
    for (const ValueFormat& e : v.entries) total += e.count;
    w->contentHeight = static_cast<std::int32_t>(std::min<std::int64_t>(total, 0x7FFFFFFF));
    if (w->changeFlags & WIN_CH_REDRAW) Headers(w, v);
    const int first = w->scrollLine, last = w->scrollLine + DATA_VisibleRows(w) - 1;
    v.lines.clear();
    std::int64_t line = 0;
    for (const ValueFormat& e : v.entries) {
        if (line > last) break;
        if (line + e.count > first) {
            const int from = static_cast<int>(std::max<std::int64_t>(0, first - line));
            const int to = static_cast<int>(std::min<std::int64_t>(last, line + e.count - 1));
            if (DATA_PrintValueLines(w, v, e, 0, from, static_cast<int>(line) + from, to) < 0) return -1;
        }
        line += e.count;
    }
    for (std::int64_t l = std::max<std::int64_t>(line, first); l <= last; ++l) EmptyLine(static_cast<int>(l));
    return line > last + 1 ? 2 : 1;
}

int TrackOptions() {
    g_views.track = 0;
    ResetSelection();
    CBF_SkipBlanks();
    CBF_ReadOptions(kViewOptions);
    CBF_EndOfArguments();
    return g_views.track;
}

}  // namespace

std::uint32_t& DATA_FormatWord() { return g_views.formatWord; }
const CommandEntry* DATA_ViewOptions() { return kViewOptions; }
int& DATA_TrackOption() { return g_views.track; }
int DATA_FieldText(char* buffer, const std::string& text) {
    std::snprintf(buffer, WIN_FORM_TEXT_MAX, "%s", text.c_str());
    return static_cast<int>(std::strlen(buffer));
}

bool DATA_ParseFormatOption(bool numericOnly) {
    CBF_SkipBlanks();
    if (*CBF_Cursor() != '%') return false;
    bool afterFormat = false;
    while (*CBF_Cursor() == '%') {
        const char* at = CBF_Cursor() + 1;
        char word[24];
        int n = 0;
        while (*at && *at != ' ' && *at != '\t' && *at != '\n' && *at != '%' && *at != ',' && n < 23)
            word[n++] = static_cast<char>(std::toupper(static_cast<unsigned char>(*at++)));
        word[n] = 0;
        const char* dot = std::strchr(word, '.');
        if (dot && (!std::strncmp(word, "F.", 2) || !std::strncmp(word, "FLOAT.", 6))) {
            // FLOAT.<format>: the element is a real of that target format, as wide as it.
            const FloatFormatKeyword* k = FLOAT_FindFormatKeyword(dot + 1);
            if (!k) CBF_RaiseAtArgument("##cbf_invkeyw");
            g_views.formatWord = (static_cast<std::uint32_t>(FloatFormatWordWidth(k->word)) << 12) | DATA_FMT_FLOAT |
                                 static_cast<std::uint32_t>(FloatFormatWordCode(k->word));
            afterFormat = false;
        } else if (const Keyword* f = Find(kFormats, word)) {
            if (numericOnly && Hidden(f->value)) CBF_RaiseAtArgument("##cbf_invkeyw");
            g_views.formatWord = 0x1000u | static_cast<std::uint32_t>(f->value);
            afterFormat = true;
        } else if (const Keyword* k = Find(kWidths, word)) {
            const std::uint32_t format = afterFormat ? (g_views.formatWord & 0xFFFu) : std::uint32_t{DATA_FMT_HEX};
            g_views.formatWord = (static_cast<std::uint32_t>(k->value) << 12) | format;
            afterFormat = false;
        } else {
            CBF_RaiseAtArgument("##cbf_invkeyw");
        }
        CBF_SetCursor(at);
        CBF_SkipBlanks();
    }
    return true;
}

std::vector<ValueFormat> DATA_ParseFormatList(int* total, bool offsets) {
    ResetSelection();
    std::vector<ValueFormat> entries;
    std::int64_t elements = 0;
    for (;;) {
        ValueFormat e;
        if (!TakeEntry(ReadFormattedArg(), offsets, &e)) break;
        // Arguments past the twentieth are read and left out.
        if (entries.size() < static_cast<std::size_t>(DATA_FORMAT_ENTRIES)) {
            entries.push_back(e);
            elements += e.count;
        }
    }
    if (total) *total = static_cast<int>(std::min<std::int64_t>(elements, 0x7FFFFFFF));
    return entries;
}

ValueView* DATA_ValueViewOf(const WindowRecord* w) {
    auto it = g_views.windows.find(w);
    return it == g_views.windows.end() ? nullptr : &it->second;
}

int DATA_VisibleRows(const WindowRecord* w) { return std::max(0, w->geometry.height - w->geometry.headerLines); }

WindowRecord* DATA_OpenValueView(ValueView view, const char* title, int (*redraw)(WindowRecord*), const FormField* form) {
    WindowRecord* w = WIN_CreateWindow(WIN_CF_REUSE | (form ? WIN_CF_HEADER_FORM : 0u), kFixedColumns, 2, 0, 0, 0);
    if (!w) return nullptr;
    view.symbols = SYM_Generation();
    g_views.windows[w] = std::move(view);
    w->title = title;
    w->contentWidth = kDataColumn + kValueColumn + 20;
    w->redraw = redraw;
    w->checkProc = Check;
    w->windowProc = WindowProc;
    w->destroyNotify = Destroyed;
    if (form) WIN_AttachHeaderForm(w, form, 0);
    WIN_ShowNewWindow();
    return w;
}

int DATA_PrintValueLines(WindowRecord* w, ValueView& v, const ValueFormat& e, std::uint32_t base, int firstElement,
                         int line, int lastLine) {
    if (lastLine < line || firstElement >= e.count) return line;
    const int n = std::min(e.count - firstElement, lastLine - line + 1);
    const std::uint64_t bytes = static_cast<std::uint64_t>(n) * static_cast<std::uint64_t>(e.width);
    if (bytes > DATA_MAX_VIEW_BYTES) {
        WIN_DrawTextIntoWindow(w, "too large", false);
        return -1;
    }
    AddressValue a{base + e.start.offset + static_cast<std::uint32_t>(firstElement * e.width), e.start.access};
    if (!a.access) a.access = v.first.access;
    if (!a.access) EMU_ApplyDataClass(&a);
    const int width = e.format == DATA_FMT_DUMP ? 1 : EMU_AutoWidth(a.offset, static_cast<std::uint32_t>(bytes), e.width);
    LinkMessage* m = EMU_ReadMemory(a, static_cast<std::uint32_t>(bytes), width, 0);
    const int s = EMU_ReadMemoryWithStatus(a, static_cast<std::uint32_t>(bytes), m, g_views.data, g_views.status);
    if (s != 1) {
        EMU_SetError(s);
        WIN_SelectOutputArea(3);
        WIN_SetPosition(0, line);
        EMU_PrintErrorText();
        return -1;
    }
    v.marks->query(a, static_cast<int>(bytes), g_views.marks, -1);
    const int dataColumn = e.format == DATA_FMT_DUMP && e.width > 4 ? e.width * 3 + 1 : kDataColumn;
    for (int k = 0; k < n; ++k, ++line) {
        const AddressValue at{a.offset + static_cast<std::uint32_t>(k * e.width), a.access};
        FixedPart(w, v, line, at, g_views.marks + k * e.width, e.width);
        Body(v, e, line, at, k * e.width, dataColumn);
        NoteLine(v, line, at, &e);
    }
    return line;
}

void DATA_PrintIndexHeader(ValueView& v, int line, std::uint32_t index) {
    char text[40];
    std::snprintf(text, sizeof text, "0x%X (%u.)", index, index);
    WIN_SelectOutputArea(2);
    WIN_SetPosition(0, line);
    WIN_SetAttribute(0);
    const int n = static_cast<int>(std::strlen(text));
    for (int i = n; i < kFixedColumns - 1; ++i) WIN_PutChar(' ');
    WIN_SetAttribute(kAddressAttribute << 8);
    WIN_PutString(text);
    WIN_PutCell((kAddressAttribute << 8) | 0x10u);
    WIN_SelectOutputArea(3);
    WIN_SetPosition(0, line);
    WIN_SetAttribute(0x1C00);
    WIN_FillToEndOfLine(WIN_BlankCell());
    WIN_SetAttribute(0);
    NoteLine(v, line, AddressValue{0, 0}, nullptr);
}

int DATA_ViewCommand(std::intptr_t) {
    ResetSelection();
    g_views.formatWord = DATA_FORMAT_DEFAULT;
    const std::uint32_t type = ReadFormattedArg();
    ValueFormat e;
    const bool given = TakeEntry(type, false, &e);
    ValueView v;
    const int track = TrackOptions();
    if (!CBF_ExecuteMode()) return 0;
    const bool range = (type & (PAR_BIT_ADDRRANGE | PAR_BIT_RANGE)) != 0;
    if (range && track) CBF_RaiseError("#cbf_optconf");
    if (!given) {
        // Following the track address: one element at a time, over the whole space.
        if (!track) CBF_RaiseError("##cbf_morearg");
        e.start = AddressValue{0, 0};
        EMU_ApplyDataClass(&e.start);
        e.format = DATA_FormatCode(g_views.formatWord);
        e.width = DATA_FormatWidth(g_views.formatWord);
        e.count = static_cast<int>(0xFFFFFFFFu / static_cast<std::uint32_t>(e.width) / 2);
        e.end = 0xFFFFFFFF;
    }
    const MarkSelection marks = DATA_MarkSelection();
    v.kind = 0;
    v.track = track ? 3 : 0;
    v.marks = marks.source;
    v.markMask = marks.mask;
    v.entries.push_back(e);
    v.top = e.start.offset;
    v.cursor = e.start;
    if (track && given) v.moveToCursor = true;
    WindowRecord* w = DATA_OpenValueView(std::move(v), "Data.View", ViewRedraw, nullptr);
    if (w) w->scrollProc = ViewScroll;
    return 1;
}

int DATA_PrintCommand(std::intptr_t) {
    g_views.formatWord = DATA_FORMAT_DEFAULT;
    int total = 0;
    std::vector<ValueFormat> entries = DATA_ParseFormatList(&total, false);
    const MarkSelection marks = DATA_MarkSelection();
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    if (entries.empty()) CBF_RaiseError("##cbf_morearg");
    ValueView v;
    v.kind = 1;
    v.marks = marks.source;
    v.markMask = marks.mask;
    v.entries = std::move(entries);
    DATA_OpenValueView(std::move(v), "Data.Print", ListRedraw, nullptr);
    return 1;
}

// The CPU's reference decoder lists no memory operands on this family: the window keeps the
// entries it has, none.
int DATA_RefCommand(std::intptr_t) {
    ResetSelection();
    CBF_SkipBlanks();
    const std::uint32_t type = EMU_ParseArg(PAR_BIT_ADDRESS | CBF_ARG_EMPTY | CBF_ARG_OPTIONS);
    (void)type;
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    ValueView v;
    v.kind = 2;
    v.marks = DATA_MarkSelection().source;
    DATA_OpenValueView(std::move(v), "Data.REF", ListRedraw, nullptr);
    return 1;
}

void DATA_ResetValueViewsForTests() {
    g_views.windows.clear();
    g_views.formatWord = DATA_FORMAT_DEFAULT;
    g_views.track = 0;
}
