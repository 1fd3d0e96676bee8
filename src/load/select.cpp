// Format selection: the format keyword tables of Data.LOAD and Data.SAVE, the AUTO entries (the
// recognition of a file's format from its first bytes, the reuse of the last descriptor for
// saving), the address argument and the common load and save options.
#include <cstdio>
#include <cstring>

#include "core/args.h"
#include "core/cmd.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "core/files/file.h"
#include "core/services.h"
#include "core/timing.h"
#include "load/load_internal.h"
#include "win/msgline.h"

namespace {

struct FormatName {
    const char* keyword;
    const char* alias;
    const char* label;
    const char* help;
};
const FormatName kFormats[LF_COUNT] = {
    {"B", "BINARY", "Binary", "b"}, {"IH", "INTELHEX", "IntelHex", "ih"}, {"S1", "S1RECORD", "S1record", "s1"},
    {"S2", "S2RECORD", "S2record", "s2"}, {"S3", "S3RECORD", "S3record", "s3"}, {"BD", "BOUND", "BounD", "bd"},
    {"I", "IEEE", "Ieee", "i"}, {"J", "JEDEC", "Jedec", "j"}, {"AO", "ASCIIOCT", "AsciiOct", "ao"},
    {"AOP", "ASCIIOCTP", "AsciiOctP", "aop"}, {"AOA", "ASCIIOCTA", "AsciiOctA", "aoa"},
    {"AOS", "ASCIIOCTS", "AsciiOctS", "aos"}, {"AH", "ASCIIHEX", "AsciiHex", "ah"},
    {"AHP", "ASCIIHEXP", "AsciiHexP", "ahp"}, {"AHA", "ASCIIHEXA", "AsciiHexA", "aha"},
    {"AHS", "ASCIIHEXS", "AsciiHexS", "ahs"}, {"AHC", "ASCIIHEXC", "AsciiHexC", "ahc"},
    {"AHB", "ASCIIHEXB", "AsciiHexB", "ahb"}, {"ROF", nullptr, "ROF", "rof"}, {"COFF", nullptr, "COFF", "coff"},
    {"U", "UBROF", "Ubrof", "u"}, {"VD", "VERSADOS", "VersaDos", "vd"}, {"O", "OMF", "Omf", "o"},
    {"WS", "COSMIC", "COSMIC", "cosmic"}, {"MCDS", nullptr, "MCDS", "mcds"}, {"Y", "SYM", "sYm", "y"},
    {"DBX", nullptr, "DBX", "dbx"}, {"HP", nullptr, "HP", "hp"}, {"HC", "HICROSS", "HiCross", "hc"},
    {"IC", "ICOFF", "ICoff", "ic"}, {"X", "EXE", "eXe", "x"}, {"SDS", nullptr, "SDS", "sds"},
    {"XC", "XCOFF", "XCoff", "xc"}, {"AOUT", nullptr, "AOUT", "aout"}, {"MC", "MCOFF", "MCoff", "mc"},
    {"MAP", nullptr, "MAP", "map"}, {"AIF", nullptr, "AIF", "aif"}, {"E", "ELF", "Elf", "e"},
    {"HT", "HITECH", "HiTech", "ht"}, {"TEK", nullptr, "TEK", "tek"}, {"TH", "TEKHEX", "TekHex", "th"},
    {"REAL", nullptr, "REAL", "real"}, {"SR", "SYSROF", "SysRof", "sr"}, {"AV", "AVOCET", "AVocet", "av"},
    {"COMFOR", nullptr, "COMFOR", "comfor"},
};

constexpr int kTableSize = LF_COUNT + 3;   // header, AUTO, the formats, the end mark

struct SelectState {
    CommandEntry loadTable[kTableSize];
    CommandEntry saveTable[kTableSize];
    char labels[LF_COUNT][10];
    char loadHelp[LF_COUNT][24];
    char saveHelp[LF_COUNT][24];
    const LoaderDescriptor* objectDescriptors[LF_COUNT];
    bool built = false;
};
SelectState g_sel;

// Labels are stored centred in nine characters, an odd blank going to the right.
void Centre(char* out, const char* label) {
    int n = static_cast<int>(std::strlen(label));
    int left = n < 9 ? (9 - n) / 2 : 0;
    std::memset(out, ' ', 9);
    std::memcpy(out + left, label, static_cast<std::size_t>(n > 9 ? 9 : n));
    out[9] = 0;
}

int RunAutoFormat(CommandValue);
int RunSaveAuto(CommandValue);
int RunFormatKeyword(CommandValue);
int RunSaveFormatKeyword(CommandValue);

void BuildTables() {
    if (g_sel.built) return;
    g_sel.built = true;
    for (int save = 0; save < 2; ++save) {
        CommandEntry* t = save ? g_sel.saveTable : g_sel.loadTable;
        t[0] = {CMD_HEADER, nullptr, nullptr, "[ok]", 0, nullptr, nullptr};
        t[1] = {CMD_SUBCOMMAND, nullptr, "AUTO", "  auto   ", 0, save ? RunSaveAuto : RunAutoFormat,
                save ? "emu:d.save." : "emu:d.load."};
        for (int n = 0; n < LF_COUNT; ++n) {
            Centre(g_sel.labels[n], kFormats[n].label);
            char* help = save ? g_sel.saveHelp[n] : g_sel.loadHelp[n];
            std::snprintf(help, 24, "emu:d.%s.%s", save ? "save" : "load", kFormats[n].help);
            t[n + 2] = {CMD_SUBCOMMAND, kFormats[n].keyword, kFormats[n].alias, g_sel.labels[n], n, nullptr, help};
        }
        t[kTableSize - 1] = {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr};
    }
}

// Formats whose descriptors this layer owns; the object formats come through
// LOAD_SetObjectDescriptor.
const LoaderDescriptor* OwnDescriptor(int n, bool save) {
    switch (n) {
        case LF_BINARY: return &LOAD_BinaryDescriptor;
        case LF_INTELHEX: return &LOAD_IntelHexDescriptor;
        case LF_S1: case LF_S2: case LF_S3: return &LOAD_SRecordDescriptors[n - LF_S1];
        case LF_TEKHEX: return save ? nullptr : &LOAD_TekHexDescriptor;
        case LF_SYM: return save ? nullptr : &LOAD_SymDescriptor;
        default:
            if (n >= LF_ASCIIOCT && n <= LF_ASCIIHEXB) return &LOAD_AsciiDescriptors[n - LF_ASCIIOCT];
            return nullptr;
    }
}

// The keyword handlers.
void ReadCommonOptions(const CommandEntry* table) {
    if (table) CBF_ReadOptions(table);
}

void SettleFileName() {
    LoadDriverState& s = LOAD_State();
    if (s.context.fileName[0]) return;
    if (!s.lastFile[0]) CBF_RaiseError("#load_nofile");
    std::strcpy(s.context.fileName, s.lastFile);
    std::strcpy(s.shownName, s.lastShownName);
}

int RunFormatKeyword(CommandValue value) {
    LoadContext& c = LOAD_Context();
    const LoaderDescriptor* d = LOAD_DescriptorFor(static_cast<int>(value), false);
    if (!d) LOAD_Error("#load_wrongform");
    d->loadReset();
    LOAD_ParseFileName(false);
    d->loadOptions();
    ReadCommonOptions(c.loadOptionTable);
    if (!CBF_EndOfArguments()) {
        c.fileName[0] = 0;
        return 0;
    }
    SettleFileName();
    LOAD_UseDescriptor(d);
    LOAD_OpenFile();
    return 0;
}

int RunAutoFormat(CommandValue) {
    LoadContext& c = LOAD_Context();
    LOAD_ParseFileName(false);
    ReadCommonOptions(c.loadOptionTable);
    if (!CBF_EndOfArguments()) {
        c.fileName[0] = 0;
        return 0;
    }
    SettleFileName();
    LOAD_OpenFile();
    LOAD_DetectFormat();
    const LoaderDescriptor detected = c.ops;
    detected.loadReset();
    // LOAD_UseDescriptor keeps a pointer to the descriptor: find the static one again.
    const LoaderDescriptor* d = LOAD_State().lastDescriptor;
    LOAD_UseDescriptor(d);
    LOAD_SeekFile(0);
    char line[40];
    std::snprintf(line, sizeof line, "loading %s", c.formatName);
    WIN_PrintInfo(line);
    return 0;
}

int RunSaveFormatKeyword(CommandValue value) {
    LoadContext& c = LOAD_Context();
    const LoaderDescriptor* d = LOAD_DescriptorFor(static_cast<int>(value), true);
    if (!d) LOAD_Error("#load_wrongform");
    LOAD_State().extraOpenFlag = false;
    d->saveReset();
    LOAD_ParseFileName(true);
    d->saveOptions();
    ReadCommonOptions(c.saveOptionTable);
    if (!CBF_EndOfArguments()) {
        c.fileName[0] = 0;
        return 0;
    }
    SettleFileName();
    LOAD_UseDescriptor(d);
    LOAD_OpenSaveFile();
    return 0;
}

int RunSaveAuto(CommandValue) {
    LoadDriverState& s = LOAD_State();
    LoadContext& c = s.context;
    const LoaderDescriptor* d = s.lastDescriptor;
    if (!d) CBF_RaiseAtArgument("#load_noform");
    LOAD_ParseFileName(true);
    // The range to save: without it a save would take the whole address space.
    c.parseAddressArg(7);
    ReadCommonOptions(c.saveOptionTable);
    if (!CBF_EndOfArguments()) {
        c.fileName[0] = 0;
        return 0;
    }
    SettleFileName();
    s.extraOpenFlag = false;
    d->saveReset();
    LOAD_UseDescriptor(d);
    LOAD_OpenSaveFile();
    char line[40];
    std::snprintf(line, sizeof line, "saving %s", c.formatName);
    WIN_PrintInfo(line);
    return 0;
}

int Select(bool save) {
    BuildTables();
    CommandEntry* t = save ? g_sel.saveTable : g_sel.loadTable;
    for (int n = 0; n < LF_COUNT; ++n) {
        CommandEntry& e = t[n + 2];
        if (LOAD_DescriptorFor(n, save)) e.flags &= ~CMD_HIDDEN;
        else e.flags |= CMD_HIDDEN;
        e.handler = save ? RunSaveFormatKeyword : RunFormatKeyword;
    }
    LoadContext& c = LOAD_Context();
    c.fileName[0] = 0;
    CBF_DispatchGroup(CBF_TableValue(t));
    if (!c.fileName[0]) return 0;
    LoadOperation check = save ? c.ops.savePreCheck : c.ops.loadPreCheck;
    if (check() != 1) {
        if (save) LOAD_AbandonSave();
        else LOAD_FinishLoad();
        LOAD_Abort();
    }
    return 1;
}

}  // namespace

const LoaderDescriptor* LOAD_DescriptorFor(int format, bool save) {
    if (format < 0 || format >= LF_COUNT) return nullptr;
    // Another memory takes the plain data formats only.
    if (LOAD_Context().memoryOnly && (format == LF_SYM || (format > LF_S3 && format < LF_ASCIIOCT) ||
                                      (format > LF_ASCIIHEXB && format != LF_TEKHEX)))
        return nullptr;
    if (const LoaderDescriptor* d = OwnDescriptor(format, save)) return d;
    return save ? nullptr : g_sel.objectDescriptors[format];
}

void LOAD_SetObjectDescriptor(int format, const LoaderDescriptor* descriptor) {
    if (format >= 0 && format < LF_COUNT) g_sel.objectDescriptors[format] = descriptor;
}

int LOAD_SelectFormat() { return Select(false); }
int LOAD_SelectSaveFormat() { return Select(true); }

void LOAD_ResetSelection() {
    BuildTables();
}

// ---- Detection ---------------------------------------------------------------------------------

namespace {

struct DetectEnd {};

struct Scanner {
    std::uint32_t deadline;
    int Next() {
        if (static_cast<std::int32_t>(HOST_GetTickCount() - deadline) > 0) throw DetectEnd{};
        int c = LOAD_GetChar();
        if (c < 0) throw DetectEnd{};
        return c;
    }
};

bool IsOctal(int c) { return c >= '0' && c <= '7'; }
bool IsHexOnly(int c) { return c == '8' || c == '9' || (c >= 'A' && c <= 'F'); }

int ScanSRecord(Scanner& s, int first) {
    int c = first;
    for (;;) {
        if (c == 'S') {
            int t = s.Next();
            if (t == '1') return LF_S1;
            if (t == '2') return LF_S2;
            if (t == '3') return LF_S3;
            c = t;
        }
        while (c != '\n') c = s.Next();
        c = s.Next();
    }
}

int ScanAscii(Scanner& s, int first) {
    int c = first;
    while (c != 0x02 && c != 0x12) c = s.Next();
    const bool stx = c == 0x02;
    c = s.Next();
    if (c != '$') {
        if (stx) {
            while (c != '*') c = s.Next();
            return LF_JEDEC;
        }
        return LF_BINARY;
    }
    if (s.Next() != 'A') return LF_BINARY;
    bool hex = false;
    int digits = 0;
    for (;;) {
        c = s.Next();
        if (IsOctal(c)) {
            ++digits;
        } else if (IsHexOnly(c)) {
            ++digits;
            hex = true;
        } else if (c == '\r' || c == '\n') {
        } else if (c == ',') {
            digits = 0;
        } else {
            break;
        }
    }
    const bool asHex = hex || digits == 2;
    switch (c) {
        case ' ': return asHex ? LF_ASCIIHEX : LF_ASCIIOCT;
        case '%': return asHex ? LF_ASCIIHEX + 1 : LF_ASCIIOCT + 1;
        case '\'':
            if (stx) return asHex ? LF_ASCIIHEX + 2 : LF_ASCIIOCT + 2;
            return asHex ? LF_ASCIIHEX + 3 : LF_ASCIIOCT + 3;
        case '.': return LF_ASCIIHEXC;
        default: return LF_BINARY;
    }
}

int Detect() {
    Scanner s{HOST_GetTickCount() + 1280};
    try {
        int c = s.Next();
        switch (c) {
            case 0x01: return LF_COFF;
            case 0x83: {
                // The object files of the H8 tool chain begin with one of three COFF magics.
                int d = s.Next();
                return d <= 2 ? LF_COFF : ScanAscii(s, d);
            }
            case '%': return LF_TEKHEX;
            case 'S': case '$': return ScanSRecord(s, c);
            case '(': return LF_BOUND;
            case ':': return LF_INTELHEX;
            case 'J': return LF_ROF;
            case 'M': case 0xA5: return LF_UBROF;
            case 0x7F: return LF_ELF;
            case 0x80: return LF_SYSROF;
            case 0xB2: return LF_OMF;
            case 0xE0: return LF_IEEE;
            default: return ScanAscii(s, c);
        }
    } catch (DetectEnd&) {
        return LF_BINARY;
    }
}

}  // namespace

void LOAD_DetectFormat() {
    LOAD_SeekFile(0);
    int format = Detect();
    const LoaderDescriptor* d = LOAD_DescriptorFor(format, false);
    if (!d) LOAD_Error("#load_wrongform");
    LoadContext& c = LOAD_Context();
    c.ops = *d;
    std::snprintf(c.formatName, sizeof c.formatName, "%.12s", d->name);
    LOAD_State().lastDescriptor = d;
}

// ---- The address argument -----------------------------------------------------------------------

int LOAD_ParseAddressArg(int) {
    LoadDriverState& s = LOAD_State();
    LoadOptions& o = s.options;
    const char* start = CBF_Cursor();
    std::uint32_t type = CBF_ReadArgument(PAR_BIT_ADDRESS | PAR_BIT_ADDRRANGE | CBF_ARG_EMPTY | CBF_ARG_OPTIONS);
    ExprValue& r = CBF_Result();
    if (type == PAR_BIT_ADDRRANGE && r.value.adrr.elnumber != 2) {
        // The expression reads a range whose end lies below its start as the two pieces that wrap
        // around the address space: for a load or save it is a range too small.
        const bool wrapped = r.value.adrr.elnumber == 4 && r.value.adrr.elemente[0].address == 0;
        CBF_SetCursor(start);
        CBF_RaiseError(wrapped ? "##cbf_valtoosmall" : "##cbf_simplerange");
    }
    auto classOf = [](std::uint32_t access) { return access ? access : LOAD_NO_CLASS; };
    if (type == PAR_BIT_ADDRESS) {
        if (s.saving) {
            CBF_SetCursor(start);
            CBF_RaiseSyntaxErrorAtArgument();
        }
        o.baseAddress = AddressValue{static_cast<std::uint32_t>(r.value.adr.address), classOf(r.value.adr.access)};
    } else if (type == PAR_BIT_ADDRRANGE) {
        const ParAddress& a = r.value.adrr.elemente[0];
        const ParAddress& b = r.value.adrr.elemente[1];
        o.baseAddress = AddressValue{static_cast<std::uint32_t>(a.address), classOf(a.access)};
        o.rangeEnd = static_cast<std::uint32_t>(b.address);
        o.rangeGiven = 1;
    }
    s.context.position = o.baseAddress.offset;
    return 0;
}
