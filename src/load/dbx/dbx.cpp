// The DBX descriptor: the a.out header, the download of the text and data segments, then the
// stabs reader over the symbol table with line values taken as they stand.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/args.h"
#include "core/cmd.h"
#include "core/exprvalue.h"
#include "core/files/file.h"
#include "core/services.h"
#include "core/timing.h"
#include "load/dbx/dbx.h"
#include "load/load_internal.h"
#include "load/stabs/stabs.h"
#include "load/stabs/stabs_internal.h"
#include "sym/sym_relocate.h"

namespace {

// One area of target memory. The kind doubles as the index into the name and attribute tables in
// Header.
struct Segment {
    std::uint32_t start, size;
    int kind;  // 0 text, 1 data, 2 bss
};

// Carries the load from one step to the next. The fields segment, left, address and started form
// the download position, so Download can stop between two pieces and go on in a later call.
struct DbxState {
    Segment segments[3] = {};
    int segment = 0;
    std::uint32_t left = 0, address = 0;
    bool started = false;
    std::uint32_t dataAddress = 0;
    bool dataGiven = false;
    AddressValue symbolShift[2] = {};  // the third and fourth address arguments
    bool shiftGiven[2] = {};
    std::uint32_t symbolOffset = 0, symbolSize = 0;
};
DbxState g_dbx;

// The value comes from the fifth column of g_options. CFRONT turns on cpp as well, and of PACK and
// FASTPACK the later one wins because both write f.pack.
int OptFlag(CommandValue v) {
    StabsOptionFlags& f = STABS_Options();
    switch (v) {
        case 0: f.anySym = true; break;
        case 1: f.cpp = true; break;
        case 2: f.cpp = f.cfront = true; LOAD_Options().include = 1; break;
        case 3: f.packedEnum = true; break;
        case 4: f.ghills = true; break;
        case 5: f.pack = 1; break;
        case 6: f.pack = 2; break;
        case 7: f.limited = true; break;
        case 8: LOAD_Options().include = 0; break;
        default: break;
    }
    return 0;
}

CommandEntry g_options[] = {
    {CMD_KEYWORD, "AS", "ANYSYM", " AnySym  ", 0, OptFlag, "emu:d.load.dbx.anysym"},
    {CMD_KEYWORD, "CPP", nullptr, "   CPP   ", 1, OptFlag, "emu:d.load.dbx.cpp"},
    {CMD_KEYWORD, "CFRONT", nullptr, " CFRONT  ", 2, OptFlag, "emu:d.load.dbx.cfront"},
    {CMD_KEYWORD, "PE", "PACKEDENUM", "PackedEnum", 3, OptFlag, "emu:d.load.dbx.packedenum"},
    {CMD_KEYWORD, "GHILLS", nullptr, " GHILLS  ", 4, OptFlag, "emu:d.load.dbx.ghills"},
    {CMD_KEYWORD, "PACK", nullptr, "  PACK   ", 5, OptFlag, "emu:d.load.dbx.pack"},
    {CMD_KEYWORD, "FASTPACK", nullptr, "FASTPACK ", 6, OptFlag, "emu:d.load.dbx.fastpack"},
    {CMD_KEYWORD, "LIMITED", nullptr, " LIMITED ", 7, OptFlag, "emu:d.load.dbx.limited"},
    {CMD_KEYWORD, "NI", "NOINCLUDE", nullptr, 8, OptFlag, "emu:d.load.dbx.noinclude"},
    {CMD_KEYWORD, "P", "PUZZLED", nullptr, 9, OptFlag, "emu:d.load.dbx.puzzled"},
    {CMD_KEYWORD, "I", "INCLUDE", nullptr, 9, OptFlag, "emu:d.load.dbx.include"},
    {CMD_INCLUDE, nullptr, nullptr, "  other  ", 0, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
// Index of the CMD_INCLUDE record: 13 entries less 2 gives 11, the last one before the terminator.
// New keywords must go above that record, or this index points at the wrong entry.
constexpr int kOtherRecord = sizeof g_options / sizeof g_options[0] - 2;

int Reset() {
    STABS_Reset();
    STABS_Options() = StabsOptionFlags{};
    g_dbx = DbxState{};
    return 0;
}

// Reads four bytes, highest first: 00 00 01 0B gives 0x10B.
std::uint32_t Big(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}

void Header() {
    LoadOptions& o = LOAD_Options();
    std::uint8_t h[32];
    LOAD_SeekFile(0);
    LOAD_ReadExact(h, 32);
    const std::uint32_t magic = Big(h) & 0x7FFF;
    const std::uint32_t text = Big(h + 4), data = Big(h + 8), bss = Big(h + 12), symbols = Big(h + 16);
    const std::uint32_t entry = Big(h + 20), textRel = Big(h + 24), dataRel = Big(h + 28);
    bool headerInText = false;
    if (magic == 5 || magic == 0x107 || magic == 0x108) {
        headerInText = false;
    } else if (magic == 0x10B) {
        headerInText = true;
    } else {
        LOAD_Warning("#load_imagic");
        headerInText = true;
    }
    LOAD_QueueRegister(27, entry);
    // With no code to load, the entry point stands in for a base address that is zero. This must
    // come before the segments are laid out, since text starts at the base address.
    if (o.baseAddress.offset == 0 && !o.loadCode) o.baseAddress.offset = entry;
    // With magic 0x10B the text size counts the 32 header bytes, so text 0x1000 leaves 0xFE0 bytes
    // to load. A size below 32 becomes 0 instead of wrapping round.
    const std::uint32_t textSize = headerInText ? (text >= 32 ? text - 32 : 0) : text;
    DbxState& s = g_dbx;
    s.segments[0] = {o.baseAddress.offset, textSize, 0};
    // Without an address of its own, data follows the text directly: base 0x1000 and text size
    // 0xFE0 put it at 0x1FE0. The bss follows the data in either case.
    const std::uint32_t dataStart = s.dataGiven ? s.dataAddress : s.segments[0].start + textSize;
    s.segments[1] = {dataStart, data, 1};
    s.segments[2] = {dataStart + data, bss, 2};
    static const char* const kNames[3] = {"text", "data", "bss"};
    static const std::uint32_t kAttributes[3] = {36, 35, 19};
    SymbolProgram* p = SYM_CurrentProgram();
    for (const Segment& seg : s.segments) {
        SectionRecord r{};
        r.start = seg.start;
        // Section ends are inclusive, hence the minus 1.
        r.end = seg.start + seg.size - 1;
        r.location = seg.kind == 0 ? o.programClass : o.dataClass;
        r.itemClass = 'A';
        r.parent = p;
        r.words[3] = kAttributes[seg.kind];
        SYM_AddSection(&r, kNames[seg.kind], static_cast<int>(std::strlen(kNames[seg.kind])));
    }
    if (textSize) {
        // A program range whose start lies above its end counts as empty and is taken over;
        // otherwise the text only widens it. Empty text is skipped, because its inclusive end
        // would fall below its start.
        if (p->start > p->end || s.segments[0].start < p->start) p->start = s.segments[0].start;
        if (p->start > p->end || s.segments[0].start + textSize - 1 > p->end) p->end = s.segments[0].start + textSize - 1;
    }
    LOAD_SetCodeTotal(textSize + data);
    LOAD_SetSymbolTotal(symbols);
    // The sums are 64 bits wide so that large header sizes cannot wrap and slip past the
    // comparison with the file size. For text 0x1000 and data 0x200 the segments end at 0x1200 if
    // the header is part of the text, else at 0x1220. Both relocation tables lie between there and
    // the symbols.
    const std::uint64_t fileEnd = headerInText ? static_cast<std::uint64_t>(text) + data : 32ull + text + data;
    const std::uint64_t symbolOffset = fileEnd + textRel + dataRel;
    const std::uint32_t fileSize = FILE_GetSize(LOAD_Context().file);
    if (symbolOffset + symbols > fileSize) LOAD_ErrWrongItem();
    s.symbolOffset = static_cast<std::uint32_t>(symbolOffset);
    s.symbolSize = symbols;
    // The second argument is the offset just past the symbol table, where a.out keeps its string
    // table.
    STABS_Open(symbols, static_cast<std::uint32_t>(symbolOffset + symbols));
    // The first text byte follows the header in both layouts, so the download starts at 32
    // whatever the magic was.
    LOAD_SeekFile(32);
    s.segment = 0;
    s.started = false;
    STABS_State().loadState = 2;
}

// The segments' bytes; true when they are all written.
bool Download(std::uint32_t deadline) {
    DbxState& s = g_dbx;
    const LoadOptions& o = LOAD_Options();
    int pieces = 0;
    // Stops before the bss, which has no bytes in the file.
    while (s.segment < 2) {
        Segment& seg = s.segments[s.segment];
        // Tells a fresh segment from a resumed one. Without it a call after a timeout would start
        // the segment again while the file position had already moved on.
        if (!s.started) {
            s.started = true;
            s.left = seg.size;
            s.address = seg.start;
        }
        while (s.left) {
            // The clock is read at every tenth piece, so a call moves up to nine pieces before it
            // can time out. The signed difference survives a wrap of the tick counter: tick
            // 0xFFFFFFF0 against deadline 5 gives -21, not yet due.
            if (++pieces % 10 == 0 && static_cast<std::int32_t>(HOST_GetTickCount() - deadline) > 0) return false;
            const std::uint8_t* data;
            const int n = LOAD_TakeInPlace(&data, static_cast<int>(std::min<std::uint32_t>(4096, s.left)));
            // The loop counts on this call not returning, since n is used as a positive length
            // below.
            if (n <= 0) LOAD_ErrWrongItem();
            // Without loadCode the bytes are still taken from the file and counted, but not
            // written.
            if (o.loadCode && LOAD_WriteTarget(AddressValue{s.address, o.baseAddress.access}, static_cast<std::uint32_t>(n), data) < 0)
                LOAD_Abort();
            s.address += static_cast<std::uint32_t>(n);
            s.left -= static_cast<std::uint32_t>(n);
        }
        ++s.segment;
        s.started = false;
    }
    return true;
}

}  // namespace

int DBX_ReadOptions() {
    LOAD_ParseAddressArg(7);
    const std::uint32_t type = CBF_ReadArgument(PAR_BIT_ADDRESS | CBF_ARG_EMPTY | CBF_ARG_OPTIONS | CBF_ARG_SIMPLE);
    if (type == PAR_BIT_ADDRESS) {
        g_dbx.dataAddress = static_cast<std::uint32_t>(CBF_Result().value.adr.address);
        g_dbx.dataGiven = true;
    }
    for (int i = 0; i < 2; ++i) {
        // The first argument that is no address ends the loop, so a fourth address is accepted
        // only after a third.
        if (CBF_ReadArgument(PAR_BIT_ADDRESS | CBF_ARG_EMPTY | CBF_ARG_OPTIONS | CBF_ARG_SIMPLE) != PAR_BIT_ADDRESS) break;
        const ExprValue& r = CBF_Result();
        g_dbx.symbolShift[i] = AddressValue{static_cast<std::uint32_t>(r.value.adr.address), r.value.adr.access};
        g_dbx.shiftGiven[i] = true;
    }
    // Must run before CBF_ReadOptions walks g_options, because the record's own pointers are null
    // in the table.
    LOAD_LinkOptionTable(&g_options[kOtherRecord], LOAD_Context().loadOptionTable);
    CBF_ReadOptions(g_options);
    return 0;
}

// Returns 1 while there is more to do and 0 at the end. loadState goes from 0 (header) to 2
// (download) to 4 (symbols), and the time budget is renewed at each call.
int DBX_LoadStep() {
    StabsState& st = STABS_State();
    const std::uint32_t deadline = HOST_GetTickCount() + LOAD_Context().stepBudget;
    if (st.loadState == 0) {
        std::snprintf(LOAD_Context().formatName, sizeof LOAD_Context().formatName, "DBX");
        Header();
        return 1;
    }
    if (st.loadState == 2) {
        if (!Download(deadline)) return 1;
        if (!LOAD_Options().loadSymbols) return 0;
        st.loadState = 4;
        if (g_dbx.symbolSize) LOAD_SeekFile(g_dbx.symbolOffset);
        return 1;
    }
    st.bigEndian = true;
    if (STABS_Step(0)) return 1;
    // The symbols move by the third argument (code, or everything of the default class) and the
    // fourth (data).
    const DbxState& s = g_dbx;
    // Reached only in the step where STABS_Step has finished, so the symbols move once. A zero
    // offset counts as no shift.
    if (s.shiftGiven[0] && s.symbolShift[0].offset) {
        if (s.shiftGiven[1] && s.symbolShift[1].offset) {
            SYM_RelocateProgram(0x10000000u | (s.symbolShift[0].access & 0xFFFF), s.symbolShift[0].offset);
            SYM_RelocateProgram(0x20000000u | (s.symbolShift[1].access & 0xFFFF), s.symbolShift[1].offset);
        } else {
            SYM_RelocateProgram(LOAD_Options().defaultClass | (s.symbolShift[0].access & 0xFFFF), s.symbolShift[0].offset);
        }
    }
    return 0;
}

namespace {
int Cleanup() {
    STABS_Cleanup();
    return 0;
}
}  // namespace

const LoaderDescriptor DBX_Descriptor = {
    Reset, DBX_ReadOptions, LOAD_DefaultPreCheck, DBX_LoadStep, Cleanup,
    LOAD_NotImplementedSlot, LOAD_NotImplementedSlot, LOAD_NotImplementedSlot, LOAD_NotImplementedSlot,
    LOAD_DefaultCleanup, "DBX"};
