// Display formats: the instances, the "%" switch reader and its tables, writing a format back as
// switches, the per-line arrays of the owning record and the pointer ranges.
#include "hll/hll_format.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/cmd.h"
#include "core/error.h"

namespace {

constexpr VarFormat MakeStandard() {
    VarFormat f{};
    f.sw[VF_AUTO] = 1;
    f.sw[VF_SCALED] = 1;
    f.sw[VF_COMPACT] = 1;
    f.sw[VF_TREE] = 1;
    f.sw[VF_NAME] = 1;
    f.sw[VF_INHERITED] = 1;
    return f;
}
constexpr VarFormat kStandard = MakeStandard();

struct FormatState {
    VarFormat defaults = kStandard;
    VarFormat all = kStandard;
    VarFormat current = kStandard;
    VarFormat* owner = nullptr;
    std::uint32_t ranges[2 * VAR_PTR_RANGES] = {};
    int rangeCount = 0;
};
FormatState g_fmt;

void DeriveAll() {
    g_fmt.all = g_fmt.defaults;
    for (int s : {VF_DECIMAL, VF_HEX, VF_ASCII, VF_SCALED, VF_COMPACT, VF_OPEN, VF_STRING, VF_SYMBOL, VF_RECURSIVE,
                  VF_INDEX, VF_TYPE, VF_NAME, VF_INHERITED, VF_METHODS})
        g_fmt.all.sw[s] = 1;
    g_fmt.all.sw[VF_AUTO] = 0;
}

// Values a switch accepts behind ".": ON (also the bare switch), OFF, a level, ALL, OPEN.
enum SwitchValue { SV_ON = -1, SV_OFF = -2, SV_ALL = -3, SV_OPEN = -4 };
enum : CommandValue { WHOLE_ALL = 100, WHOLE_DEFAULT, WHOLE_STANDARD };

constexpr std::uint32_t K = CMD_KEYWORD;
const CommandEntry kSwitches[] = {
    {K, "", nullptr, "   all   ", WHOLE_ALL, nullptr, nullptr},
    {K, "DEF", "DEFAULT", "DEFault  ", WHOLE_DEFAULT, nullptr, nullptr},
    {K, "STD", "STANDARD", "STanDard ", WHOLE_STANDARD, nullptr, nullptr},
    {K, "D", "DECIMAL", " Decimal ", VF_DECIMAL, nullptr, nullptr},
    {K, "H", "HEX", "   Hex   ", VF_HEX, nullptr, nullptr},
    {K, "BIN", "BINARY", " BINary  ", VF_BINARY, nullptr, nullptr},
    {K, "A", "ASCII", "  Ascii  ", VF_ASCII, nullptr, nullptr},
    {K, "DUMP", nullptr, "  DUMP   ", VF_DUMP, nullptr, nullptr},
    {K, "SCALED", nullptr, " SCALED  ", VF_SCALED, nullptr, nullptr},
    {K, "C", "COMPACT", " Compact ", VF_COMPACT, nullptr, nullptr},
    {K, "F", "FIXED", "  Fixed  ", VF_FIXED, nullptr, nullptr},
    {K, "TREE", nullptr, "  TREE   ", VF_TREE, nullptr, nullptr},
    {K, "O", "OPEN", "  Open   ", VF_OPEN, nullptr, nullptr},
    {K, "M", "MULTILINE", nullptr, VF_OPEN, nullptr, nullptr},
    {K, "S", "STRING", " String  ", VF_STRING, nullptr, nullptr},
    {K, "WS", "WIDESTRING", "WideString", VF_WIDESTRING, nullptr, nullptr},
    {K, "Y", "SYMBOL", " sYmbol  ", VF_SYMBOL, nullptr, nullptr},
    {K, "PDUMP", nullptr, "  PDUMP  ", VF_PDUMP, nullptr, nullptr},
    {K, "R", "RECURSIVE", "Recursive", VF_RECURSIVE, nullptr, nullptr},
    {K, "R", "RECURSIV", nullptr, VF_RECURSIVE, nullptr, nullptr},
    {K, "I", "INDEX", "  Index  ", VF_INDEX, nullptr, nullptr},
    {K, "T", "TYPE", "  Type   ", VF_TYPE, nullptr, nullptr},
    {K, "L", "LOCATION", "Location ", VF_LOCATION, nullptr, nullptr},
    {K, "N", "NAME", "  Name   ", VF_NAME, nullptr, nullptr},
    {K, "IN", "INHERITED", "INherited", VF_INHERITED, nullptr, nullptr},
    {K, "HI", "HIDDEN", " HIdden  ", VF_HIDDEN, nullptr, nullptr},
    {K, "ME", "METHODS", " MEthods ", VF_METHODS, nullptr, nullptr},
    {K, "SP", "SPACES", " SPaces  ", VF_SPACES, nullptr, nullptr},
    {K, "E", nullptr, "    E    ", VF_E, nullptr, nullptr},
    {K, "SL", "SPOTLIGHT", "SpotLight", VF_SPOTLIGHT, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

const CommandEntry kOnOff[] = {
    {K, "ON", nullptr, "   ON    ", SV_ON, nullptr, nullptr},
    {K, "OFF", nullptr, "   OFF   ", SV_OFF, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
const CommandEntry kLevels[] = {
    {K, "ON", nullptr, "   ON    ", SV_ON, nullptr, nullptr},
    {K, "1", nullptr, "    1    ", 1, nullptr, nullptr},
    {K, "2", nullptr, "    2    ", 2, nullptr, nullptr},
    {K, "3", nullptr, "    3    ", 3, nullptr, nullptr},
    {K, "4", nullptr, "    4    ", 4, nullptr, nullptr},
    {K, "5", nullptr, "    5    ", 5, nullptr, nullptr},
    {K, "OFF", nullptr, "   OFF   ", SV_OFF, nullptr, nullptr},
    {K, "ALL", nullptr, "   ALL   ", SV_ALL, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
const CommandEntry kTreeValues[] = {
    {K, "ON", nullptr, "   ON    ", SV_ON, nullptr, nullptr},
    {K, "OFF", nullptr, "   OFF   ", SV_OFF, nullptr, nullptr},
    {K, "OPEN", nullptr, "  OPEN   ", SV_OPEN, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

bool WordChar(char c) { return c && c != ' ' && c != '\t' && c != '.' && c != '%' && c != '/' && c != '\n'; }

// The word at the cursor (upper case), the cursor behind it.
void ReadWord(char* word, int size) {
    const char* p = CBF_Cursor();
    int n = 0;
    while (WordChar(*p)) {
        if (n >= size - 1) CBF_RaiseInvalidCommand();
        word[n++] = static_cast<char>(std::toupper(static_cast<unsigned char>(*p++)));
    }
    word[n] = 0;
    CBF_SetCursor(p);
}

const CommandEntry* Lookup(const CommandEntry* table) {
    char word[24];
    const char* start = CBF_Cursor();
    ReadWord(word, sizeof word);
    const CommandEntry* e = CBF_FindCommandEntry(table, word);
    if (!e) {
        CBF_SetCursor(start);
        CBF_RaiseInvalidCommand();
    }
    return e;
}

// One switch keyword and its value at the cursor (behind the "%").
void ReadSwitch() {
    VarFormat& f = g_fmt.current;
    const CommandEntry* e = Lookup(kSwitches);
    switch (e->value) {
    case WHOLE_ALL: f = g_fmt.all; return;
    case WHOLE_DEFAULT: f = g_fmt.defaults; return;
    case WHOLE_STANDARD: f = kStandard; return;
    default: break;
    }
    const int s = static_cast<int>(e->value);
    CommandValue value = SV_ON;
    if (*CBF_Cursor() == '.') {
        CBF_SetCursor(CBF_Cursor() + 1);
        const CommandEntry* table = s == VF_TREE ? kTreeValues : (s == VF_OPEN || s == VF_RECURSIVE) ? kLevels : kOnOff;
        value = Lookup(table)->value;
    }
    switch (value) {
    case SV_ON: f.sw[s] = 1; break;
    case SV_OFF: f.sw[s] = 0; break;
    case SV_ALL: f.sw[s] = 5; break;
    case SV_OPEN:
        f.sw[VF_TREE] = 1;
        if (f.sw[VF_OPEN] <= 0) f.sw[VF_OPEN] = 1;
        break;
    default: f.sw[s] = static_cast<std::int8_t>(value); break;
    }
}

}  // namespace

const VarFormat& HLL_StandardFormat() { return kStandard; }
VarFormat& HLL_DefaultFormat() { return g_fmt.defaults; }
VarFormat& HLL_AllFormat() { return g_fmt.all; }
VarFormat& HLL_CurrentFormat() { return g_fmt.current; }
VarFormat* HLL_OwningFormat() { return g_fmt.owner; }
void HLL_SetOwningFormat(VarFormat* format) { g_fmt.owner = format; }

void HLL_LoadDefaultFormat() {
    g_fmt.current = g_fmt.defaults;
    g_fmt.owner = &g_fmt.defaults;
}
void HLL_ResetFormat() { g_fmt.current = g_fmt.defaults; }

VarFormat HLL_SwitchesOf(const VarFormat& format) {
    VarFormat f{};
    std::memcpy(f.sw, format.sw, sizeof f.sw);
    return f;
}

void HLL_SetDefaultFormat(const VarFormat& format) {
    g_fmt.defaults = HLL_SwitchesOf(format);
    DeriveAll();
}

void HLL_NormaliseFormat(VarFormat* f) {
    f->sw[VF_AUTO] = !f->sw[VF_DECIMAL] && !f->sw[VF_HEX] && !f->sw[VF_ASCII] && !f->sw[VF_BINARY] ? 1 : 0;
    if (f->sw[VF_SPOTLIGHT]) f->sw[VF_TREE] = 1;
    if (f->sw[VF_TREE]) f->sw[VF_COMPACT] = 1;
}

int HLL_ReadFormatArgs(int flags) {
    (void)flags;
    CBF_SkipBlanks();
    if (!*CBF_Cursor()) return 0;
    while (*CBF_Cursor() == '%') {
        CBF_SetCursor(CBF_Cursor() + 1);
        if (g_fmt.current.sw[VF_E]) g_fmt.current.sw[VF_E] = 1;
        if (!WordChar(*CBF_Cursor())) g_fmt.current = g_fmt.all;
        else ReadSwitch();
        CBF_SkipBlanks();
    }
    HLL_NormaliseFormat(&g_fmt.current);
    return 1;
}

void HLL_AppendFormatSwitches(std::string& command, const VarFormat* f, const char* expression) {
    const bool blanks = std::strpbrk(expression, " \t") != nullptr;
    if (blanks) command += "%sp ";
    if (!f) return;
    const VarFormat& d = g_fmt.defaults;
    if (f->sw[VF_E] && !d.sw[VF_E]) command += "%e ";
    if (!f->sw[VF_E] && d.sw[VF_E]) command += "%e.off ";
    if (f->sw[VF_TREE] && f->sw[VF_TREE] != d.sw[VF_TREE]) {
        command += "%tree ";
    } else if (f->sw[VF_OPEN] != d.sw[VF_OPEN]) {
        static const char* const kOpen[] = {nullptr, "%o ", "%o.2 ", "%o.3 ", "%o.4 "};
        if (f->sw[VF_OPEN] >= 1 && f->sw[VF_OPEN] <= 4) command += kOpen[f->sw[VF_OPEN]];
    }
    if (f->sw[VF_SPACES] && !d.sw[VF_SPACES] && !blanks) command += "%sp ";
    if (f->sw[VF_TYPE]) command += "%t ";
    if (f->sw[VF_STRING] && !d.sw[VF_STRING]) command += "%s ";
    if (!f->sw[VF_STRING] && d.sw[VF_STRING]) command += "%s.off ";
    if (f->sw[VF_WIDESTRING] && !d.sw[VF_WIDESTRING]) command += "%ws ";
    if (!f->sw[VF_WIDESTRING] && d.sw[VF_WIDESTRING]) command += "%ws.off ";
}

int HLL_GrowLineState(int line) {
    VarFormat* o = g_fmt.owner;
    if (!o) return 0;
    if (line < o->lineCount) return 1;
    int count = 2 * line + 100;
    if (count < o->lineCount) count = o->lineCount;
    const std::size_t n = static_cast<std::size_t>(count);
    auto* states = static_cast<std::uint8_t*>(std::calloc(n, 1));
    auto* changes = static_cast<VarChange*>(std::calloc(n, sizeof(VarChange)));
    auto* derived = o->derived ? static_cast<HllType**>(std::calloc(n, sizeof(HllType*))) : nullptr;
    if (!states || !changes || (o->derived && !derived)) {
        std::free(states);
        std::free(changes);
        std::free(derived);
        return 0;
    }
    const std::size_t old = static_cast<std::size_t>(o->lineCount);
    if (o->lineStates) std::memcpy(states, o->lineStates, old);
    if (o->changes) std::memcpy(changes, o->changes, old * sizeof(VarChange));
    if (o->derived) std::memcpy(derived, o->derived, old * sizeof(HllType*));
    std::free(o->lineStates);
    std::free(o->changes);
    std::free(o->derived);
    o->lineStates = states;
    o->changes = changes;
    o->derived = derived;
    o->lineCount = count;
    if (o != &g_fmt.current) {
        g_fmt.current.lineStates = states;
        g_fmt.current.changes = changes;
        g_fmt.current.derived = derived;
        g_fmt.current.lineCount = count;
    }
    return 1;
}

int HLL_AllocDerivedSlots() {
    VarFormat* o = g_fmt.owner;
    if (!o) return 0;
    const std::size_t n = static_cast<std::size_t>(o->lineCount);
    auto* derived = static_cast<HllType**>(std::calloc(n ? n : 1, sizeof(HllType*)));
    if (!derived) return 0;
    std::free(o->derived);
    o->derived = derived;
    g_fmt.current.derived = derived;
    return 1;
}

void HLL_FreeFormatArrays(VarFormat* f) {
    std::free(f->lineStates);
    std::free(f->changes);
    std::free(f->derived);
    f->lineStates = nullptr;
    f->changes = nullptr;
    f->derived = nullptr;
    f->lineCount = 0;
}

bool HLL_IsPointerAllowed(std::uint32_t address) {
    if (g_fmt.rangeCount == 0) return true;
    for (int i = 0; i < g_fmt.rangeCount; ++i)
        if (address >= g_fmt.ranges[2 * i] && address <= g_fmt.ranges[2 * i + 1]) return true;
    return false;
}

int HLL_SetPointerRanges(const std::uint32_t* bounds, int count) {
    if (count > VAR_PTR_RANGES) return 0;
    std::memcpy(g_fmt.ranges, bounds, static_cast<std::size_t>(2 * count) * sizeof(std::uint32_t));
    g_fmt.rangeCount = count;
    return 1;
}
int HLL_PointerRangeCount() { return g_fmt.rangeCount; }

void HLL_ResetFormats() {
    g_fmt = FormatState{};
    DeriveAll();
    HLL_LoadDefaultFormat();
}
