#include "debug/address.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/args.h"
#include "core/cmd.h"
#include "core/error.h"
#include "core/floatformat.h"
#include "core/module.h"
#include "debug/line_hooks.h"
#include "debug/device.h"
#include "expr/expr.h"
#include "link/target.h"
#include "win/output.h"

namespace {

struct AddressState {
    AddressValue trackProgram{0, 0};
    AddressValue trackData{0, 0};
    bool trackProgramSet = false;
    bool trackDataSet = false;
    int littleEndian = 0;
    DataList list{};
};
AddressState g_ad;

bool IsBitAddress(std::uint32_t access) { return (access & 0x3FFF0000u) == ACCESS_BIT; }

int Compact(char* out, std::uint32_t value) {
    if (value <= 9) return std::sprintf(out, "0x%X", value);
    if (value <= 0xFF) return std::sprintf(out, "0x%02X", value);
    return std::sprintf(out, "0x%X", value);
}

const char* SkipBlanks(const char* text) {
    while (*text == ' ') ++text;
    return text;
}

}  // namespace

// ---- Classes ---------------------------------------------------------------------------------

std::uint32_t EMU_ApplyDataClass(AddressValue* a) {
    if ((a->access & ACCESS_NOCLASS) || (a->access & 0x3FFF0000u) == 0)
        a->access = (a->access & 0xC000FFFFu) | (LINK_Registers(0).w[REG_DCLASS] & 0xFFFF0000u);
    return a->access;
}

std::uint32_t EMU_ApplyProgramClass(AddressValue* a) {
    std::uint32_t before = a->access;
    if ((a->access & ACCESS_NOCLASS) || (a->access & 0x3FFF0000u) == 0)
        a->access = (a->access & ~0x3FFF0000u & ~ACCESS_NOCLASS) | (LINK_Registers(0).w[REG_PCLASS] & 0x3FFF0000u);
    return before;
}

void EMU_ApplyDataClassWrapper(AddressValue* a) { EMU_ApplyDataClass(a); }

void EMU_SetTrackProgramAddress(AddressValue a) {
    g_ad.trackProgram = a;
    g_ad.trackProgramSet = true;
}
void EMU_SetTrackDataAddress(AddressValue a) {
    g_ad.trackData = a;
    g_ad.trackDataSet = true;
}
void EMU_ClearTrackAddresses() { g_ad.trackProgramSet = g_ad.trackDataSet = false; }
bool EMU_TrackProgramAddress(AddressValue* out) {
    *out = g_ad.trackProgram;
    return g_ad.trackProgramSet;
}
bool EMU_TrackDataAddress(AddressValue* out) {
    *out = g_ad.trackData;
    return g_ad.trackDataSet;
}

// ---- Text forms ------------------------------------------------------------------------------

const char* EMU_ClassPrefix(std::uint32_t access) {
    switch (access & 0xFFFF0000u) {
    case ACCESS_P: return "  P:";
    case ACCESS_D: return "  D:";
    case ACCESS_BIT: return "  B:";
    case ACCESS_USR: return "USR:";
    case ACCESS_HOST: return " VM:";
    case 0x80020000u: return " EB:";
    case 0x91000000u: return " EP:";
    case 0xA1000000u: return " ED:";
    default: break;
    }
    bool e = (access & 0x80000000u) != 0, abs = (access & 0x40000000u) != 0;
    if (e && abs) return " EA:";
    if (abs) return "  A:";
    if (e) return "  E:";
    return "  C:";
}

int EMU_FormatAddressFixed(char* buffer, AddressValue a) {
    char text[24];
    if (IsBitAddress(a.access))
        std::snprintf(text, sizeof text, "%s%04X.%u  ", EMU_ClassPrefix(a.access), (a.offset >> 3) & 0xFFFF, a.offset & 7);
    else
        std::snprintf(text, sizeof text, "%s%06X", EMU_ClassPrefix(a.access), a.offset & 0xFFFFFF);
    std::memcpy(buffer, text, 10);
    return 10;
}

int EMU_FormatAddress(char* buffer, AddressValue a) {
    const char* prefix = SkipBlanks(EMU_ClassPrefix(a.access));
    int n = std::sprintf(buffer, "%s", prefix);
    if (IsBitAddress(a.access)) {
        n += std::sprintf(buffer + n, "0x%X.", a.offset >> 3);
        n += std::sprintf(buffer + n, "0x%X", a.offset & 7);
    } else {
        n += Compact(buffer + n, a.offset);
    }
    return n;
}

int EMU_FormatRangeFixed(char* buffer, AddressValue start, AddressValue end) {
    char text[32];
    if (IsBitAddress(start.access))
        std::snprintf(text, sizeof text, "%s%04X.%u--%04X.%u", EMU_ClassPrefix(start.access), (start.offset >> 3) & 0xFFFF,
                      start.offset & 7, (end.offset >> 3) & 0xFFFF, end.offset & 7);
    else
        std::snprintf(text, sizeof text, "%s%06X--%06X", EMU_ClassPrefix(start.access), start.offset & 0xFFFFFF,
                      end.offset & 0xFFFFFF);
    std::size_t n = std::strlen(text);
    std::memset(buffer, ' ', 18);
    std::memcpy(buffer, text, n < 18 ? n : 18);
    return 18;
}

int EMU_FormatRange(char* buffer, AddressValue start, AddressValue end) {
    int n = EMU_FormatAddress(buffer, start);
    n += std::sprintf(buffer + n, "--");
    if (IsBitAddress(start.access)) {
        n += std::sprintf(buffer + n, "0x%X.", end.offset >> 3);
        n += std::sprintf(buffer + n, "0x%X", end.offset & 7);
    } else {
        n += Compact(buffer + n, end.offset);
    }
    return n;
}

void EMU_PrintAddressFixed(AddressValue a) {
    char b[16];
    WIN_PutChars(b, EMU_FormatAddressFixed(b, a));
}
void EMU_PrintAddress(AddressValue a) {
    char b[40];
    WIN_PutChars(b, EMU_FormatAddress(b, a));
}
void EMU_PrintRangeFixed(AddressValue s, AddressValue e) {
    char b[24];
    WIN_PutChars(b, EMU_FormatRangeFixed(b, s, e));
}
void EMU_PrintRange(AddressValue s, AddressValue e) {
    char b[64];
    WIN_PutChars(b, EMU_FormatRange(b, s, e));
}

// ---- Readers ----------------------------------------------------------------------------------

// The core's argument reader already widens the accepted types and makes the debugger's
// conversions (plain numbers to addresses, integers and floats to times, ranges to address ranges).
std::uint32_t EMU_ParseArg(std::uint32_t flags) {
    // An address argument ending in '*' may be a symbol to choose in the browser.
    if (flags & (PAR_BIT_ADDRESS | PAR_BIT_ADDRRANGE)) {
        const char* at = CBF_Cursor();
        while (*at == ' ') ++at;
        std::string word;
        for (const char* p = at; *p && *p != ' ' && *p != '\t' && *p != '\n' && *p != '/' && *p != ','; ++p) word += *p;
        if (word.size() > 1 && word.back() == '*' &&
            EMU_LineHooks().browseWildcard(word.c_str(), static_cast<int>(at - CBF_LineStart())) == 2)
            CBF_StopQuietly();
    }
    return CBF_ReadArgument(flags);
}

std::uint32_t EMU_ParseValueString(const char* text, std::uint32_t flags) {
    // A text of its own, executing, with the debugger's functions; the caller's state comes back.
    const char* savedCursor = CBF_Cursor();
    int savedMode = CBF_ExecuteMode();
    int savedString = CBF_StringExecution();
    const ParDeviceTableChoice savedTable = PAR_DeviceTableChoice();
    ModuleDescriptor* savedDevice = HOST_CurrentDevice();
    const bool savedFailed = CBF_Failed();   // a failing text must not fail the command that asks
    std::string copy(text);
    HOST_SetCurrentDevice(EMU_DebuggerDescriptor());
    PAR_SetDeviceFunctionTable(static_cast<const FunctionEntry*>(EMU_DebuggerDescriptor()->functionTable));
    CBF_SetExecuteMode(1);
    CBF_SetStringExecution(2);   // a failing text is the caller's answer, not a message
    CBF_SetCursor(copy.c_str());
    std::uint32_t type = 0;
    int ok = CBF_RunCatching([&] { type = EMU_ParseArg(flags | CBF_ARG_OWNCONTEXT); });
    CBF_SetCursor(savedCursor);
    CBF_SetExecuteMode(savedMode);
    CBF_SetStringExecution(savedString);
    PAR_RestoreDeviceTableChoice(savedTable);
    HOST_SetCurrentDevice(savedDevice);
    CBF_SetFailed(savedFailed);
    return ok ? type : PAR_BIT_ERROR;
}

// ---- Data lists --------------------------------------------------------------------------------

const DataList& EMU_DataList() { return g_ad.list; }

void EMU_AppendDataValue(std::uint64_t value, std::uint64_t mask) {
    DataList& l = g_ad.list;
    if (mask != ~0ull) l.masked = 1;
    int size = static_cast<int>((l.format >> 12) & 0xF);
    if (size <= 0) size = 1;
    if (l.length + size > 256) CBF_RaiseAtArgument("##cbf_toolongspec");
    for (int i = 0; i < size; ++i) {
        int shift = 8 * (l.littleEndian ? i : size - 1 - i);
        l.data[l.length + i] = static_cast<std::uint8_t>(value >> shift);
        // The mask area: 0 where the byte is given.
        l.mask[l.length + i] = static_cast<std::uint8_t>(~(mask >> shift));
    }
    if (l.elementWidth < 0) l.elementWidth = size;
    l.length += size;
}

namespace {

constexpr std::uint32_t kIeeeSingleWord = 0x4101;  // the float format of a value in a non-float list

// A float value in the list's float format, as the target stores it; every byte given.
void AppendFloatValue(const SoftFloat& value) {
    DataList& l = g_ad.list;
    const std::uint32_t word = FloatFormatWordIsFloat(l.format) ? l.format : kIeeeSingleWord;
    const int size = FloatFormatWordWidth(word);
    if (l.length + size > 256) CBF_RaiseAtArgument("##cbf_toolongspec");
    std::uint8_t bytes[FLOATFMT_MAX_WIDTH];
    HLL_ConvertFloatFormat(FloatFormatWordCode(word), bytes, value);
    for (int i = 0; i < size; ++i) {
        l.data[l.length + i] = bytes[l.littleEndian ? i : size - 1 - i];
        l.mask[l.length + i] = 0;
    }
    if (l.elementWidth < 0) l.elementWidth = size;
    l.length += size;
}

// A decimal float in the list (digits, a point and a digit) must be one whole number: the list
// refuses "1.5.3" or "2.5e" itself rather than leaving them to the expression syntax.
void CheckDecimalFloat(const char* text) {
    if (*text == '-' || *text == '+') ++text;
    const char* p = text;
    while (std::isdigit(static_cast<unsigned char>(*p))) ++p;
    if (p == text || *p != '.' || !std::isdigit(static_cast<unsigned char>(p[1]))) return;
    SoftFloat v;
    const char* end = nullptr;
    // It ends in a digit: an exponent mark without digits is no number either.
    if (FLOAT_Parse(text, &v, &end) || !std::isdigit(static_cast<unsigned char>(end[-1])) ||
        std::isalnum(static_cast<unsigned char>(*end)) || *end == '.' || *end == '_') {
        CBF_SetCursor(text);
        CBF_RaiseError("##emu_floatsy");
    }
}

}  // namespace

void EMU_ParseDataList(std::uint32_t flags) {
    DataList& l = g_ad.list;
    if (!(flags & 0x20)) {
        l = DataList{};
        l.littleEndian = EMU_IsLittleEndian();
        if (flags & 0x4) l.littleEndian = 0;
        if (flags & 0x8) l.littleEndian = 1;
        l.format = 0x1000;
        l.elementWidth = -1;
    }
    struct Format {
        const char* keyword;
        const char* alias;
        std::uint32_t format;   // 0: a byte-order switch
        int little;
    };
    static const Format kFormats[] = {
        {"B", "BYTE", 0x1000, 0}, {"W", "WORD", 0x2000, 0}, {"L", "LONG", 0x4000, 0}, {"Q", "QUAD", 0x8000, 0},
        {"TB", "TBYTE", 0x3000, 0}, {"TW", "TWORD", 0x6000, 0}, {"BE", "U", 0, 0}, {"UP", nullptr, 0, 0},
        {"LE", "D", 0, 1}, {"DOWN", nullptr, 0, 1},
    };
    for (;;) {
        const char* c = CBF_Cursor();
        if (*c == 0 || *c == '\n' || (*c == '/' && (flags & 0x1))) break;
        if (*c == '%') {
            const char* at = c + 1;
            char word[24];
            int n = 0;
            while (*at && *at != ' ' && *at != '\n' && n < 23) word[n++] = static_cast<char>(std::toupper(*at++));
            word[n] = 0;
            // The Float group: F.<format> or FLOAT.<format>.
            const char* dot = std::strchr(word, '.');
            if (dot && (!std::strncmp(word, "F.", 2) || !std::strncmp(word, "FLOAT.", 6))) {
                const FloatFormatKeyword* k = FLOAT_FindFormatKeyword(dot + 1);
                if (!k) CBF_RaiseAtArgument("##cbf_invkeyw");
                l.format = k->word;
            } else {
                const Format* found = nullptr;
                for (const Format& f : kFormats)
                    if (!std::strcmp(word, f.keyword) || (f.alias && !std::strcmp(word, f.alias))) found = &f;
                if (!found) CBF_RaiseAtArgument("##cbf_invkeyw");
                if (found->format) l.format = found->format;
                else l.littleEndian = found->little;
            }
            CBF_SetCursor(at);
            while (*CBF_Cursor() == ' ') CBF_SetCursor(CBF_Cursor() + 1);
            continue;
        }
        if (flags & 0x80) break;
        std::uint32_t accepted = PAR_BIT_BINARY | PAR_BIT_HEX | PAR_BIT_INTEGER | PAR_BIT_FLOAT | PAR_BIT_ASCII |
                                 PAR_BIT_STRING | PAR_BIT_ADDRESS | PAR_BIT_EMPTY;
        if (flags & 0x40) accepted |= PAR_BIT_BITMASK;
        std::uint32_t sw = PAR_SW_NOSYNTAX | ((flags & 2) ? 0 : PAR_SW_SKIPEND);
        CheckDecimalFloat(c);
        std::uint32_t type = PAR_Evaluate(accepted, sw);
        const ExprValue& r = PAR_Result();
        if (type == PAR_BIT_FLOAT) {
            AppendFloatValue(r.value.f);
        } else if (type == PAR_BIT_STRING) {
            // A string is its characters wherever a list is read: a search pattern or a range
            // fill is the whole string, never a number made of it.
            for (const char* s = r.value.s; *s; ++s) EMU_AppendDataValue(static_cast<unsigned char>(*s), ~0ull);
        } else if (type == PAR_BIT_ADDRESS) {
            EMU_AppendDataValue(r.value.adr.address, ~0ull);
        } else if (type == PAR_BIT_BITMASK) {
            std::uint64_t v, m;
            std::memcpy(&v, r.value.s, 8);
            std::memcpy(&m, r.value.s + 8, 8);
            EMU_AppendDataValue(v, m);
        } else if (type != PAR_BIT_EMPTY) {
            EMU_AppendDataValue(r.value.u, ~0ull);
        }
        if (flags & 2)
            while (*CBF_Cursor() == ' ') CBF_SetCursor(CBF_Cursor() + 1);
        if (flags & 0x10) break;
        if (CBF_Cursor() == c) break;
    }
    if (l.elementWidth < 0) l.elementWidth = static_cast<int>((l.format >> 12) & 0xF);
}

int EMU_IsLittleEndian() { return g_ad.littleEndian; }
void EMU_SetLittleEndian(int on) { g_ad.littleEndian = on; }

void EMU_ResetAddressForTests() { g_ad = AddressState{}; }
