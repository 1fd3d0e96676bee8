#include "views/data_marks.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/args.h"
#include "core/cmd.h"
#include "core/error.h"
#include "debug/access.h"
#include "debug/breakpoints.h"
#include "link/emu_state.h"
#include "link/target.h"
#include "win/output.h"

namespace {

struct MarksState {
    MarkSelection selection;
    std::uint32_t disabled[8192] = {};   // scratch of the breakpoint format
    std::uint8_t flags[8192] = {};       // scratch of the flag-memory query
};
MarksState g_marks;

void Put(const char* text) { WIN_PutChars(text, 10); }

// ---- Breakpoints ---------------------------------------------------------------------------

int BreakQuery(AddressValue a, int n, std::uint32_t* words, int mode) { return DATA_GetBreakpointFlags(a, n, words, mode); }

void BreakFormat(AddressValue a, int n, const std::uint32_t*, std::uint32_t) {
    if (n > 8192) n = 8192;
    static std::uint32_t types[8192];
    EMU_CollectBreakpointMarks(types, g_marks.disabled, a, n, -1);
    std::uint32_t on = 0, off = 0;
    for (int i = 0; i < n; ++i) ((g_marks.disabled[i] & BPO_DISABLED) ? off : on) |= types[i];
    char text[11];
    bool dim = false;
    DATA_FormatBreakpointMarks(text, on, off, &dim);
    const std::uint32_t saved = WIN_Output().attribute;
    if (dim) WIN_SetAttribute((saved & ~0xFF00u) | (((saved & 0xFC00u) ? 0xCEu : 0x7Eu) << 8));
    Put(text);
    WIN_SetAttribute(saved);
}

// ---- Flag memory ---------------------------------------------------------------------------

int FlagQuery(AddressValue a, int n, std::uint32_t* words, int mode) {
    if (n > 8192) n = 8192;
    if (mode == 2 || mode == -2) DATA_GetBreakpointFlags(a, n, words, mode);
    else std::memset(words, 0, static_cast<std::size_t>(n) * sizeof *words);
    // The windows ask for at most a screen of bytes: the scratch buffer serves every redraw.
    std::uint8_t* flags = g_marks.flags;
    std::memset(flags, 0xFF, static_cast<std::size_t>(n));
    const bool failed = LINK_ReadFlagMemory(flags, a.offset, a.access, static_cast<std::uint32_t>(n)) != 1;
    std::uint32_t any = 0;
    for (int i = 0; i < n; ++i) {
        const std::uint8_t f = flags[i];
        if (failed) words[i] |= 0x30000000u;
        else if (f & 0x30) words[i] |= (std::uint32_t{f & 0x30u} << 20) | (f != 0xFF ? std::uint32_t{f & 3u} << 8 : 0);
        else words[i] |= std::uint32_t{f & 3u} << 8;
        any |= words[i];
    }
    return any != 0;
}

void FlagFormat(AddressValue, int n, const std::uint32_t* words, std::uint32_t) {
    std::uint32_t o = DATA_OrWords(words, n), c = 0xFFFFFFFFu;
    for (int i = 0; i < n; ++i) c &= words[i];
    c = (c >> 8) & 0xFF;
    if (o & 0x80000000u) return Put("??????????");
    if (o & 0x30000000u) return Put("????? ????");
    char text[16];
    const char* write = (o & 0x2000000u) ? "-----" : (c & 2) ? "WRITE" : (o & 0x200u) ? "write" : "     ";
    const char* read = (o & 0x1000000u) ? " ----" : (c & 1) ? " READ" : (o & 0x100u) ? " read" : "     ";
    std::snprintf(text, sizeof text, "%s%s", write, read);
    Put(text);
}

void FlagCount(AddressValue a, int n, MarkCounters* c) {
    c->total += static_cast<std::uint32_t>(n);
    std::vector<std::uint8_t> flags(static_cast<std::size_t>(n), 0xFF);
    if (LINK_ReadFlagMemory(flags.data(), a.offset, a.access, static_cast<std::uint32_t>(n)) != 1) {
        ++c->errors;
        return;
    }
    for (std::uint8_t f : flags) {
        if (f == 0xFF) ++c->unmapped;
        else ++c->counts[f & 3];
    }
}

// ---- Coverage: the rating comes from the coverage map; without it the column stays blank ----

DataCoverageHooks g_coverage;

// A range that is not fully covered is shown in the attribute of a mark.
constexpr std::uint32_t kNotCovered = 0x400;

void CoverageFormat(AddressValue a, int n, const std::uint32_t*, std::uint32_t) {
    if (!g_coverage.rating) return Put("          ");
    char text[16] = {};
    bool ok = false;
    g_coverage.rating(a, n, text, &ok);
    const std::uint32_t saved = WIN_Output().attribute;
    if (!ok) WIN_SetAttribute(saved | kNotCovered);
    Put(text);
    WIN_SetAttribute(saved);
}

// ---- Memory test ---------------------------------------------------------------------------

bool UnitError(int s) { return s == 16 || s == 17 || s == 22 || s == 37; }

int TestQuery(AddressValue a, int n, std::uint32_t* words, int mode) {
    if (mode == 2 || mode == -2) DATA_GetBreakpointFlags(a, n, words, mode);
    else std::memset(words, 0, static_cast<std::size_t>(n) * sizeof *words);
    const std::uint32_t cls = DATA_TestPageClass(a);
    for (int i = 0; i < n; ++i) words[i] |= cls;
    return cls != 0;
}

void TestFormat(AddressValue, int n, const std::uint32_t* words, std::uint32_t) {
    const std::uint32_t o = DATA_OrWords(words, n);
    Put((o & 0x80000000u) ? "     error" : (o & 0x100) ? " read fail" : (o & 0x200) ? "write fail"
                                                                       : (o & 0x400) ? " read only" : "        ok");
}

void TestCount(AddressValue a, int n, MarkCounters* c) {
    c->total += static_cast<std::uint32_t>(n);
    const std::uint32_t cls = DATA_TestPageClass(a);
    const std::uint32_t k = static_cast<std::uint32_t>(n);
    if (cls & 0x80000000u) c->errors += k;
    else if (cls & 0x400) c->counts[3] += k;
    else if (cls & 0x200) c->counts[2] += k;
    else if (cls & 0x100) c->counts[1] += k;
}

const MarkSource kBreakpoints{BreakQuery, BreakFormat, "wrCBAWRSHP", 0, nullptr, nullptr, 0, nullptr, 0};
const MarkSource kFlag{FlagQuery, FlagFormat, "write read", 1, FlagCount, nullptr, 0, "FLAG", 0};
const MarkSource kCoverage{BreakQuery, CoverageFormat, "  coverage", 1, nullptr, nullptr, 0, "COV", 0};
const MarkSource kTest{TestQuery, TestFormat, "   memory ", 1, TestCount, nullptr, 0, "DATATEST", 1};

// ---- Option keyword lists --------------------------------------------------------------------

int OrMask(std::intptr_t v) {
    g_marks.selection.mask |= static_cast<std::uint32_t>(v);
    return 1;
}

constexpr CommandEntry kEnd{0, nullptr, nullptr, nullptr, 0, nullptr, nullptr};
const CommandEntry kMarkKeywords[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {CMD_KEYWORD, "P", "PROGRAM", " Program ", 0x1, OrMask, nullptr},
    {CMD_KEYWORD, "R", "READ", "  Read   ", 0x8, OrMask, nullptr},
    {CMD_KEYWORD, "W", "WRITE", "  Write  ", 0x10, OrMask, nullptr},
    {CMD_KEYWORD, "A", "ALPHA", "  Alpha  ", 0x20, OrMask, nullptr},
    {CMD_KEYWORD, "B", "BETA", "  Beta   ", 0x40, OrMask, nullptr},
    {CMD_KEYWORD, "C", "CHARLY", " Charly  ", 0x80, OrMask, nullptr},
    {CMD_KEYWORD, "D", "DELTA", "  Delta  ", 0x100, OrMask, nullptr},
    {CMD_KEYWORD, "E", "ECHO", "  Echo   ", 0x200, OrMask, nullptr},
    kEnd,
};
const CommandEntry kFlagKeywords[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {CMD_KEYWORD, "R", "READ", "  Read   ", 0x100, OrMask, nullptr},
    {CMD_KEYWORD, "W", "WRITE", "  Write  ", 0x200, OrMask, nullptr},
    {CMD_KEYWORD, "NR", "NOREAD", " NoRead  ", 0x1000100, OrMask, nullptr},
    {CMD_KEYWORD, "NW", "NOWRITE", " NoWrite ", 0x2000200, OrMask, nullptr},
    kEnd,
};

// Keywords up to the line end or the next option.
void ReadKeywordList(const CommandEntry* table) {
    g_marks.selection.mask = 0;
    for (;;) {
        const char c = static_cast<char>(CBF_SkipBlanks());
        if (c == 0 || c == '/' || c == '\n') break;
        if (!CBF_TryKeywordAndRun(table)) CBF_RaiseError("##cbf_invkeyw");
    }
}

}  // namespace

const MarkSource* DATA_BreakpointMarkSource() { return &kBreakpoints; }
const MarkSource* DATA_FlagMarkSource() { return &kFlag; }
const MarkSource* DATA_CoverageMarkSource() { return &kCoverage; }
void DATA_SetCoverageHooks(const DataCoverageHooks& hooks) { g_coverage = hooks; }
const MarkSource* DATA_TestMarkSource() { return &kTest; }
MarkSelection& DATA_MarkSelection() { return g_marks.selection; }

int DATA_OptionMark(std::intptr_t) {
    ReadKeywordList(kMarkKeywords);
    return 1;
}
int DATA_OptionFlag(std::intptr_t) {
    ReadKeywordList(kFlagKeywords);
    g_marks.selection.source = &kFlag;
    return 1;
}
int DATA_OptionCoverage(std::intptr_t) {
    g_marks.selection.source = &kCoverage;
    g_marks.selection.mask = 0x400;
    return 1;
}
void DATA_SelectTestSource() {
    g_marks.selection.source = &kTest;
    g_marks.selection.mask = 0;
}

std::uint32_t DATA_OrWords(const std::uint32_t* words, int n) {
    std::uint32_t o = 0;
    for (int i = 0; i < n; ++i) o |= words[i];
    return o;
}

int DATA_GetBreakpointFlags(AddressValue a, int n, std::uint32_t* words, int mode) {
    if (mode == 2) mode = 1;
    if (mode == -2) mode = -1;
    EMU_CollectBreakpointMarks(words, nullptr, a, n, mode);
    return DATA_OrWords(words, n) != 0;
}

void DATA_FormatBreakpointMarks(char* text, std::uint32_t a, std::uint32_t b, bool* dim) {
    *dim = false;
    if (b && !(a & ~0x220000u)) {
        *dim = true;
        a = b;
    }
    std::memset(text, ' ', 10);
    text[10] = 0;
    if ((a & 0x3E0) && !(a & 0x7F00C000u)) {
        const char letters[] = "EDCBA";
        for (int i = 0; i < 5; ++i)
            if (a & (0x200u >> i)) text[i] = letters[i];
    } else {
        const char* t = "MULTI";
        switch (a & 0x7F00C3E0u) {
            case 0: t = "     "; break;
            case 0x4000: t = "BT   "; break;
            case 0x8000: t = "BC   "; break;
            case 0x1000000: t = "SPOT "; break;
            case 0x2000000: t = "WATCH"; break;
            case 0x4000000: t = "TE   "; break;
            case 0x8000000: t = "TD   "; break;
            case 0x10000000: t = "TON  "; break;
            case 0x20000000: t = "TOFF "; break;
            case 0x40000000: t = "TT   "; break;
            default: break;
        }
        std::memcpy(text, t, 5);
    }
    if (a & 0x4) text[5] = 'E';
    const char* tail = nullptr;
    switch (a & 0x3C19u) {
        case 1: tail = "   P"; break;
        case 8: tail = "  R "; break;
        case 9: tail = "  RP"; break;
        case 16: tail = " W  "; break;
        case 17: tail = " W P"; break;
        case 24: tail = " WR "; break;
        case 25: tail = " WRP"; break;
        case 1024: tail = "  rW"; break;
        case 2048: tail = "  rR"; break;
        case 3072: tail = " rRW"; break;
        case 4096: tail = "  mR"; break;
        case 8192: tail = "  mW"; break;
        case 0x3000: tail = " mRW"; break;
        default: tail = (a & 0x3C19u) <= 25 ? "    " : " XXX"; break;
    }
    std::memcpy(text + 6, tail, 4);
}

int DATA_RangeBreakpointMark(AddressValue address, std::uint32_t length, std::uint32_t limit) {
    std::uint32_t seen = 0, counted = 0;
    std::uint32_t at = address.offset + length;
    for (const BreakpointRecord* r : EMU_MainBreakpointList().sorted) {
        if (counted >= limit) break;
        if (r->end.offset < at) continue;
        if ((r->start.access & 0x000F0000u) != (address.access & 0x000F0000u)) continue;
        const std::uint32_t from = r->start.offset > at ? r->start.offset : at;
        counted += (from - at) + (r->end.offset - from + 1);
        if (counted > limit) break;
        seen |= r->types;
        if (r->end.offset == 0xFFFFFFFFu) break;
        at = r->end.offset + 1;
    }
    if (seen & 0x800000) return 4;
    if (seen & 0x100000) return 1;
    if (seen & 0x400000) return 3;
    if (seen & 0x200000) return 2;
    return 0;
}

std::uint32_t DATA_TestPageClass(AddressValue a) {
    AddressValue page{a.offset & ~0xFFFu, a.access};
    std::uint8_t first[16] = {}, pattern[16], again[16];
    int s = EMU_ReadMemoryAnyWidth(page, first, 16) == 1 ? 1 : EMU_PendingError();
    if (s != 1) return UnitError(s) ? 0x100u : 0x80000000u;
    for (int i = 0; i < 8; ++i) pattern[i] = static_cast<std::uint8_t>(~first[i]);
    std::memcpy(pattern + 8, first, 8);
    if (EMU_WriteMemoryBlock(page, 16, 0, pattern, 0) != 1) return 0x200u;
    std::uint32_t cls = 0;
    if (EMU_ReadMemoryAnyWidth(page, again, 16) != 1 || std::memcmp(again, pattern, 16) != 0) cls = 0x400u;
    if (EMU_WriteMemoryBlock(page, 16, 0, first, 0) != 1 && !cls) cls = 0x200u;
    return cls;
}

void DATA_ResetMarksForTests() { g_marks.selection = MarkSelection{}; }
