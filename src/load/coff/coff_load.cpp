// The COFF loader's descriptor, options, file header, section headers and download.
#include <cstdio>
#include <cstring>

#include "core/args.h"
#include "core/cmd.h"
#include "core/files/file.h"
#include "core/timing.h"
#include "load/coff/coff.h"
#include "load/coff/coff_internal.h"
#include "load/dwarf/dbg_types.h"
#include "load/dwarf/dwarf_names.h"
#include "load/load_internal.h"
#include "load/stabs/stabs.h"
#include "sym/sym_dwarf_support.h"

namespace {

// Holds one COFF load between calls of LoadStep, which works in short slices and resumes where the
// step field and the counters stand. Header fills in the offsets and sizes, the string table and
// section headers follow, Download writes section data to the target, and the symbol, line, DWARF
// and stabs passes come last. The symbol code reaches the same object through COFF_State. The byte
// order has to be settled before COFF_U16 or COFF_U32 reads a field, so Header decides it from the
// magic bytes first.
CoffState g_coff;

// Bounds one read of the string table or of section data, so that the deadline can be tested
// between pieces.
constexpr std::uint32_t kPiece = 4096;

int OptFlag(CommandValue v) {
    g_coff.flags |= static_cast<std::uint32_t>(v);
    return 0;
}
int OptNoPuzzled(CommandValue) {
    g_coff.flags &= ~COFF_PUZZLED;
    return 0;
}
// The value is a selector here, not a flag bit as in OptFlag. The choices add up: GNUCPP followed
// by GCC3 leaves both flags set, and COFF_BeginSymbols then lets gcc3 win. StartDwarf hands the
// same options on to the DWARF reader.
int OptShared(CommandValue v) {
    StabsOptionFlags& f = STABS_Options();
    switch (v) {
        case 0: f.pack = 1; break;
        case 1: f.anySym = true; break;
        case 2: f.cpp = true; f.gnuCpp = true; break;
        case 3: f.cpp = true; f.gcc3 = true; break;
        case 4: f.cpp = true; f.cfront = true; break;
        case 5: f.ghills = true; break;
        default: break;
    }
    return 0;
}

// The fifth column is what the handler receives: a COFF_ bit for OptFlag, a case number for
// OptShared. A new shared option therefore needs a new case there as well as a row here.
CommandEntry g_options[] = {
    {CMD_KEYWORD, "FPU", nullptr, "   FPU   ", COFF_FPU, OptFlag, "emu:d.load.coff.fpu"},
    {CMD_KEYWORD, "MCS2", nullptr, "  MCS2   ", COFF_MCS2, OptFlag, "emu:d.load.coff.mcs2"},
    {CMD_KEYWORD, "ICC", nullptr, "   ICC   ", COFF_ICC, OptFlag, "emu:d.load.coff.icc"},
    {CMD_KEYWORD, "P", "PUZZLED", nullptr, COFF_PUZZLED, OptFlag, "emu:d.load.coff.puzzled"},
    {CMD_KEYWORD, "NP", "NOPUZZLED", "NoPuzzled", 0, OptNoPuzzled, "emu:d.load.coff.nopuzzled"},
    {CMD_KEYWORD, "INT16", nullptr, "  INT16  ", COFF_INT16, OptFlag, "emu:d.load.coff.int16"},
    {CMD_KEYWORD, "SHORT8", nullptr, " SHORT8  ", COFF_SHORT8, OptFlag, "emu:d.load.coff.short8"},
    {CMD_KEYWORD, "PACK", nullptr, "  PACK   ", 0, OptShared, "emu:d.load.coff.pack"},
    {CMD_KEYWORD, "ALLLINE", nullptr, " ALLLINE ", COFF_ALLLINE, OptFlag, "emu:d.load.coff.allline"},
    {CMD_KEYWORD, "AS", "ANYSYM", "AnySymbol", 1, OptShared, "emu:d.load.coff.anysym"},
    {CMD_KEYWORD, "GNUCPP", nullptr, " GNUCPP  ", 2, OptShared, "emu:d.load.coff.gnucpp"},
    {CMD_KEYWORD, "GCC3", nullptr, "  GCC3   ", 3, OptShared, "emu:d.load.coff.gcc3"},
    {CMD_KEYWORD, "CFRONT", nullptr, " CFRONT  ", 4, OptShared, "emu:d.load.coff.cfront"},
    {CMD_KEYWORD, "GHILLS", nullptr, " GHILLS  ", 5, OptShared, "emu:d.load.coff.ghills"},
    {CMD_KEYWORD, "LOGLOAD", nullptr, " LOGLOAD ", COFF_LOGLOAD, OptFlag, "emu:d.load.coff.logload"},
    {CMD_KEYWORD, "FUNCLINE", nullptr, "FUNCLINE ", COFF_FUNCLINE, OptFlag, "emu:d.load.coff.funcline"},
    {CMD_KEYWORD, "ER7", nullptr, "   ER7   ", COFF_ER7, OptFlag, "emu:d.load.coff.er7"},
    {CMD_KEYWORD, "STABS", nullptr, "  STABS  ", COFF_STABS, OptFlag, "emu:d.load.coff.stabs"},
    {CMD_KEYWORD, "MRIBUGFIX", nullptr, "MRIBUGFIX", COFF_MRIBUGFIX, OptFlag, "emu:d.load.coff.mribugfix"},
    {CMD_KEYWORD, "STACKCALL", nullptr, "STACKCALL", COFF_STACKCALL, OptFlag, "emu:d.load.coff.stackcall"},
    {CMD_INCLUDE, nullptr, nullptr, "  other  ", 0, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
// Index of the CMD_INCLUDE row, which has to stay second to last, right before the terminator.
// With 20 keywords, the include row and the terminator the table has 22 rows, so this gives 20.
constexpr int kOtherRecord = sizeof g_options / sizeof g_options[0] - 2;
constexpr int kStabsStep = 10;

// The symbol table buffer lives outside g_coff, so assigning a fresh CoffState would not drop it;
// COFF_FreeSymbolState does. The shared stabs options are put back too, or keywords of one load
// would still hold in the next.
int Reset() {
    COFF_FreeSymbolState();
    g_coff = CoffState{};
    STABS_Options() = StabsOptionFlags{};
    return 0;
}

int ReadOptions() { return LOAD_ReadObjectOptions(g_options, &g_options[kOtherRecord]); }

// Has to cope with a load that stopped at any step: the stabs and DWARF readers are closed only if
// their open flag was set, while the remaining calls do no harm to containers that are still
// empty.
int Cleanup() {
    if (g_coff.stabsOpen) STABS_Cleanup();
    DBG_CloseTypes();
    if (g_coff.dwarfOpen) DW2_Cleanup();
    COFF_FreeSymbolState();
    g_coff.strings = {};
    g_coff.sections = {};
    return 0;
}

// ---- Header and section headers ------------------------------------------------------------------

void Header() {
    CoffState& s = g_coff;
    LoadContext& c = LOAD_Context();
    std::snprintf(c.formatName, sizeof c.formatName, "COFF");
    s.fileSize = FILE_GetSize(c.file);
    std::uint8_t h[FILHSZ];
    COFF_Seek(0);
    LOAD_ReadExact(h, FILHSZ);
    // The magic byte stands first in a big-endian file and second in a little-endian one, and the
    // other byte is the CPU variant. Whatever follows a refusal assumes that LOAD_ErrWrongItem
    // does not return.
    if (h[0] == COFF_MAGIC && h[1] <= COFF_MAGIC_LAST_VARIANT) s.little = false;
    else if (h[1] == COFF_MAGIC && h[0] <= COFF_MAGIC_LAST_VARIANT) s.little = true;
    else LOAD_ErrWrongItem();
    const std::uint8_t variant = s.little ? h[0] : h[1];
    // Three variants have 2-byte pointers and the rest get 4. The size goes into the built-in
    // pointer types and, for stabs, into the shared options.
    s.pointerSize = variant == COFF_VARIANT_H8300 || variant == COFF_VARIANT_H8300H_NORMAL || variant == COFF_VARIANT_H8S_NORMAL ? 2 : 4;
    s.sectionCount = COFF_U16(h + F_NSCNS);
    s.symbolOffset = COFF_U32(h + F_SYMPTR);
    s.symbolCount = COFF_U32(h + F_NSYMS);
    const std::uint32_t optional = COFF_U16(h + F_OPTHDR);
    if (optional > 4096) LOAD_ErrWrongItem();
    // The limit also keeps SYMESZ * symbolCount within 32 bits, which later progress sums and the
    // table read rely on.
    if (s.symbolCount > 0x1000000u) LOAD_Error("#load_typeov");
    // The symbol table and the string table behind it must lie inside the file.
    const std::uint64_t symbolEnd = static_cast<std::uint64_t>(s.symbolOffset) + std::uint64_t{SYMESZ} * s.symbolCount;
    if (s.symbolCount && symbolEnd > s.fileSize) LOAD_ErrWrongItem();
    // Without a symbol table offset there are no names of that form either.
    s.stringOffset = s.symbolOffset && symbolEnd <= s.fileSize ? static_cast<std::uint32_t>(symbolEnd) : s.fileSize;
    // The string table runs from the end of the symbols to the end of the file. When stringOffset
    // was set to the file size this becomes 0, and COFF_Name then refuses any long name.
    s.stringSize = s.fileSize - s.stringOffset;
    s.headerPosition = FILHSZ + optional;
    if (static_cast<std::uint64_t>(s.headerPosition) + std::uint64_t{SCNHSZ} * s.sectionCount > s.fileSize)
        LOAD_ErrWrongItem();
    s.sections.assign(s.sectionCount, CoffSection{});
    // Without symbols the string table still names the sections whose names are longer than a
    // header holds (the DWARF sections among them).
    if (!LOAD_Options().loadSymbols) {
        // Cleared only after stringOffset was computed from the real count; doing it earlier would
        // place the string table at the start of the symbols. Dropping COFF_STABS makes
        // SectionHeader ignore the .stab section.
        s.symbolCount = 0;
        s.flags &= ~COFF_STABS;
    }
    // The extra zero byte ends the last string even if the file does not, so the strlen in
    // COFF_Name stops inside the buffer.
    s.strings.assign(s.stringSize + 1, 0);
    s.stringRead = 0;
    COFF_Seek(s.stringOffset);
    s.step = 3;
}

// Returns false when time is up, with stringRead telling the next call where to go on; the file
// position must not move in between. A table of 10000 bytes arrives as 4096, 4096 and 1808. It is
// read ahead of the section headers because their long names point into it.
bool StringTable(std::uint32_t deadline) {
    CoffState& s = g_coff;
    while (s.stringRead < s.stringSize) {
        if (COFF_TimeUp(deadline)) return false;
        const std::uint32_t n = std::min(kPiece, s.stringSize - s.stringRead);
        LOAD_ReadExact(reinterpret_cast<std::uint8_t*>(s.strings.data()) + s.stringRead, n);
        s.stringRead += n;
    }
    // SectionHeader reads its headers one after another without seeking, so the position is set
    // once here.
    COFF_Seek(s.headerPosition);
    s.symbolTotal = s.stringSize + SYMESZ * s.symbolCount;
    LOAD_Options().symbolsDone = 0;
    LOAD_Options().codeDone = 0;
    s.step = 1;
    return true;
}

// Compares by length because a name of eight characters, such as ".stabstr", fills its header
// field and has no terminating zero.
bool IsName(const char* name, int length, const char* wanted) {
    return static_cast<std::size_t>(length) == std::strlen(wanted) && std::memcmp(name, wanted, static_cast<std::size_t>(length)) == 0;
}

// Without any of the three type bits the result is 0x3F. Otherwise the parts are combined: text
// stored in the file gives 0x04 | 0x20 = 0x24, data stored in the file 0x23, and bss alone 0x03,
// as it takes neither 0x20 nor 0x10.
std::uint8_t Attributes(std::uint32_t flags, bool withData) {
    const bool text = flags & STYP_TEXT, data = flags & STYP_DATA, bss = flags & STYP_BSS;
    if (!text && !data && !bss) return 0x3F;
    std::uint8_t a = 0;
    if (data || bss) a |= 0x03;
    if (text) a |= 0x04;
    if (text || data) a |= withData ? 0x20 : 0x10;
    return a;
}

// Sorts one header into stabs, DWARF or loadable memory. Sections that return early keep a null
// record, which is how Download knows to pass over them. The name may point into the local header
// buffer, so it is valid only during this call.
void SectionHeader(std::uint32_t index) {
    CoffState& s = g_coff;
    const LoadOptions& o = LOAD_Options();
    std::uint8_t h[SCNHSZ];
    LOAD_ReadExact(h, SCNHSZ);
    const char* name;
    const int length = COFF_Name(h, &name);
    CoffSection& sec = s.sections[index];
    // LOGLOAD takes the virtual address and the default is the physical one. The choice affects
    // the download and the symbol section record alike, since both use this value.
    const std::uint32_t address = (s.flags & COFF_LOGLOAD) ? COFF_U32(h + S_VADDR) : COFF_U32(h + S_PADDR);
    const std::uint32_t size = COFF_U32(h + S_SIZE);
    sec.dataOffset = COFF_U32(h + S_SCNPTR);
    sec.lineOffset = COFF_U32(h + S_LNNOPTR);
    sec.lineCount = COFF_U16(h + S_NLNNO);
    // The 16-bit count is saturated, so the real one is estimated as the number of line entries
    // that fit between this section's first line entry and the symbol table. If the symbol table
    // does not lie behind them, no lines are read.
    if (sec.lineCount == NLNNO_OVERFLOW)
        sec.lineCount = s.symbolOffset > sec.lineOffset ? (s.symbolOffset - sec.lineOffset) / LINESZ : 0;
    const std::uint32_t flags = COFF_U32(h + S_FLAGS) & 0xFFFF;
    if (IsName(name, length, ".stab")) {
        if (s.flags & COFF_STABS) {
            s.stabsPresent = true;
            s.stabOffset = sec.dataOffset;
            s.stabSize = size;
        }
        return;
    }
    if (IsName(name, length, ".stabstr")) {
        s.stabstrOffset = sec.dataOffset;
        s.stabstrSize = size;
        return;
    }
    if (IsName(name, length, ".comment")) return;
    sec.text = flags & STYP_TEXT;
    // Counts are zeroed before the range check below, so a line offset that will not be used
    // cannot make the load fail.
    if (!sec.text && !(s.flags & COFF_ALLLINE)) sec.lineCount = 0;
    if (!o.loadSymbols) sec.lineCount = 0;
    const std::uint64_t linesEnd = static_cast<std::uint64_t>(sec.lineOffset) + std::uint64_t{LINESZ} * sec.lineCount;
    if (sec.lineCount && linesEnd > s.fileSize)
        LOAD_ErrWrongItem();
    if (flags == STYP_DEBUG_INFO) {
        // Debug sections: only the DWARF 2 reader takes them.
        Dw2FileSection* target = nullptr;
        if (IsName(name, length, ".debug_info")) target = &s.dwarf.info;
        else if (IsName(name, length, ".debug_abbrev")) target = &s.dwarf.abbrev;
        else if (IsName(name, length, ".debug_line")) target = &s.dwarf.line;
        else if (IsName(name, length, ".debug_loc")) target = &s.dwarf.loc;
        else if (IsName(name, length, ".debug_str")) target = &s.dwarf.str;
        else if (IsName(name, length, ".debug_macinfo")) target = &s.dwarf.macinfo;
        if (!target || !size) return;
        // The reader copies these out of the file later: a section past the file's end is refused now.
        if (!sec.dataOffset || static_cast<std::uint64_t>(sec.dataOffset) + size > s.fileSize) LOAD_ErrWrongItem();
        *target = Dw2FileSection{sec.dataOffset, size, address};
        if (target == &s.dwarf.info) {
            s.debugInfo = true;
            s.symbolTotal += size;
        } else if (target == &s.dwarf.line) {
            s.symbolTotal += size;
        }
        return;
    }
    // An empty section would get an end one below its start, so it gets no record.
    if (size == 0) return;
    if (sec.dataOffset && static_cast<std::uint64_t>(sec.dataOffset) + size > s.fileSize) LOAD_ErrWrongItem();
    SectionRecord t{};
    t.start = address;
    // Ends are inclusive: address 0x1000 with size 0x200 ends at 0x11FF. Download adds the 1 back
    // to get the length.
    t.end = address + size - 1;
    t.location = sec.text ? o.programClass : (flags & (STYP_DATA | STYP_BSS)) ? o.dataClass : o.defaultClass;
    t.kind = 0;
    t.itemClass = 'A';
    t.parent = SYM_CurrentProgram();
    t.words[0] = sec.dataOffset;
    t.words[1] = sec.lineCount;
    t.words[2] = sec.lineOffset;
    t.words[3] = Attributes(flags, sec.dataOffset != 0);
    sec.record = SYM_AddSection(&t, name, length);
    if (sec.dataOffset) s.codeTotal += size;
    if (sec.text) {
        SymbolProgram* p = SYM_CurrentProgram();
        // A start above the end marks a program range that is still empty. Text at 0x1000-0x11FF
        // followed by text at 0x400-0x4FF leaves the range 0x400-0x11FF; the gap between them is
        // included.
        if (p->start > p->end || address < p->start) p->start = address;
        if (p->start > p->end || t.end > p->end) p->end = t.end;
    }
    s.symbolTotal += LINESZ * sec.lineCount;
}

// Resumes at sectionIndex. The totals are published only after the last header, because each one
// may add code, line or DWARF bytes to them.
bool SectionHeaders(std::uint32_t deadline) {
    CoffState& s = g_coff;
    while (s.sectionIndex < s.sectionCount) {
        if (COFF_TimeUp(deadline)) return false;
        SectionHeader(s.sectionIndex++);
    }
    LoadContext& c = LOAD_Context();
    if (s.debugInfo) std::snprintf(c.formatName, sizeof c.formatName, "COFF/DWRF");
    LOAD_SetCodeTotal(s.codeTotal);
    LOAD_SetSymbolTotal(s.symbolTotal + (s.stabsPresent ? s.stabSize : 0));
    s.downloadIndex = 0;
    s.downloadStarted = false;
    s.step = 2;
    return true;
}

// ---- Download -----------------------------------------------------------------------------------

bool Download(std::uint32_t deadline) {
    CoffState& s = g_coff;
    const LoadOptions& o = LOAD_Options();
    int round = 0;
    while (s.downloadIndex < s.sections.size()) {
        CoffSection& sec = s.sections[s.downloadIndex];
        if (!sec.record) {
            ++s.downloadIndex;
            continue;
        }
        if (!s.downloadStarted) {
            s.downloadStarted = true;
            s.downloadAddress = AddressValue{sec.record->start, sec.record->location};
            s.downloadLeft = sec.record->end - sec.record->start + 1;
            // A section without file data, such as bss, has nothing to write and is finished at
            // once.
            if (sec.dataOffset) COFF_Seek(sec.dataOffset);
            else s.downloadLeft = 0;
            // When code is not wanted the section is still registered as a loaded range, after
            // clipping, and nothing goes to the target.
            if (!o.loadCode) {
                AddressValue a{sec.record->start, sec.record->location};
                std::uint32_t length = sec.record->end - sec.record->start + 1;
                if (LOAD_ClipAddress(&a, &length, nullptr)) SYM_AddLoadedRange(a.offset, a.access, length);
                s.downloadLeft = 0;
            }
        }
        while (s.downloadLeft) {
            // The counter starts at zero in each call, so nine pieces can pass before the clock is
            // looked at, and even a tiny time budget makes progress.
            if (++round % 10 == 0 && COFF_TimeUp(deadline)) return false;
            const std::uint8_t* data;
            const int n = LOAD_TakeInPlace(&data, static_cast<int>(std::min(kPiece, s.downloadLeft)));
            if (n <= 0) LOAD_ErrWrongItem();
            AddressValue a = s.downloadAddress;
            std::uint32_t length = static_cast<std::uint32_t>(n);
            // Advanced by the bytes taken before LOAD_ClipAddress may change the copies. Using the
            // clipped values would put the following pieces at wrong addresses.
            s.downloadAddress.offset += length;
            s.downloadLeft -= length;
            if (!LOAD_ClipAddress(&a, &length, &data)) continue;
            if (LOAD_WriteTarget(a, length, data) < 0) LOAD_Abort();
        }
        ++s.downloadIndex;
        s.downloadStarted = false;
    }
    if (s.symbolCount) COFF_Seek(s.symbolOffset);
    // Runs with a count of zero too, since the built-in types and the global module are set up
    // there.
    COFF_BeginSymbols(s.symbolCount);
    s.step = 5;
    return true;
}

// Opens the DWARF 2 pass over the sections the section table named. A compilation unit whose
// version reads byte-swapped was written in the other byte order than the COFF headers.
void StartDwarf() {
    CoffState& s = g_coff;
    bool bigEndian = !s.little;
    if (s.dwarf.info.size >= DW2_UNIT_HEADER_SIZE) {
        std::uint8_t h[DW2_UNIT_HEADER_SIZE];
        COFF_Seek(s.dwarf.info.offset);
        LOAD_ReadExact(h, DW2_UNIT_HEADER_SIZE);
        // The version follows the 4-byte unit length. Version 2 stored as 00 02 but read as
        // little-endian gives 0x0200, which is 2 << 8, so the DWARF data is then taken as
        // big-endian.
        if (COFF_U16(h + 4) == DW2_VERSION << 8) bigEndian = !bigEndian;
    }
    const StabsOptionFlags& f = STABS_Options();
    Dw2Options& o = DW2_Options();
    o = Dw2Options{};
    o.anySym = f.anySym;
    o.ghills = f.ghills;
    o.cfront = f.cfront;
    o.gnu = f.gnuCpp || f.gcc3;
    if (f.pack) o.pack = f.pack == 2 ? 2 : 0;
    s.dwarfOpen = true;
    DW2_OpenFileSections(s.dwarf, bigEndian, s.global);
    s.step = 7;
}

// States 7 and 8: the DWARF units, then their line programs; the COFF line numbers are not read.
int DwarfStep() {
    CoffState& s = g_coff;
    if (s.step == 7) {
        if (DW2_ReadInfoStep()) return 1;
        if (!s.dwarf.line.size) {
            s.step = 9;
        } else {
            DW2_StartLines();
            s.step = 8;
        }
        return 1;
    }
    if (s.step == 8 && DW2_ReadLineStep()) return 1;
    // Reached in step 9, or in step 8 once the line reader has no more to do. Sorting waits until
    // the reader has finished.
    DW2_Finish();
    const LoadOptions& o = LOAD_Options();
    LOAD_SortLines(8u | (o.include ? 2u : 0u) | o.columns);
    return 0;
}

// The stabs of a GNU compiler's -gstabs build, after the COFF symbols whose addresses they take.
void StartStabs() {
    CoffState& s = g_coff;
    std::snprintf(LOAD_Context().formatName, sizeof LOAD_Context().formatName, "COFF/STABS");
    SYM_RepairListTails();
    STABS_Reset();
    STABS_Options().pointerSize = static_cast<int>(s.pointerSize);
    STABS_SetGlobalModule(s.global);
    STABS_Open(s.stabSize, s.stabstrOffset);
    STABS_SetStringTableSize(s.stabstrSize);
    s.stabsOpen = true;
    COFF_Seek(s.stabOffset);
    s.step = kStabsStep;
}

int StabsStep() {
    if (STABS_SectionStep(!g_coff.little)) return 1;
    const LoadOptions& o = LOAD_Options();
    LOAD_SortLines(8u | (o.include ? 2u : 0u) | o.columns);
    return 0;
}

// Returns 1 to be called again and 0 when the load is complete. The step numbers are not in
// running order: 0 header, 3 strings, 1 section headers, 2 download, 5 symbols, then either 7, 8
// and 9 for DWARF or 4 for COFF lines, with 10 for stabs after 4.
int LoadStep() {
    CoffState& s = g_coff;
    const std::uint32_t deadline = HOST_GetTickCount() + LOAD_Context().stepBudget;
    for (;;) {
        switch (s.step) {
            case 0: Header(); break;
            case 3: if (!StringTable(deadline)) return 1; break;
            case 1: if (!SectionHeaders(deadline)) return 1; break;
            case 2: if (!Download(deadline)) return 1; break;
            case 5:
                if (!COFF_SymbolStep(deadline)) return 1;
                // With DWARF information present the COFF line numbers and the stabs are left
                // unread.
                if (s.debugInfo && LOAD_Options().loadSymbols) StartDwarf();
                else s.step = 4;
                break;
            case 4:
                if (!COFF_LineStep(deadline)) return 1;
                if (!s.stabsPresent || !s.stabstrOffset) return 0;
                StartStabs();
                return 1;
            case 7: case 8: case 9: return DwarfStep();
            case kStabsStep: return StabsStep();
            default: return 0;
        }
        if (COFF_TimeUp(deadline)) return 1;
    }
}

}  // namespace

CoffState& COFF_State() { return g_coff; }

// The signed difference survives the wrap of the tick counter: with a deadline of 0xFFFFFFF0 and a
// tick of 0x10 it is 32, so time is up.
bool COFF_TimeUp(std::uint32_t deadline) { return static_cast<std::int32_t>(HOST_GetTickCount() - deadline) > 0; }

void COFF_Seek(std::uint32_t position) {
    // A position equal to the file size is accepted, because Header seeks there when the string
    // table is empty.
    if (position > FILE_GetSize(LOAD_Context().file)) LOAD_ErrWrongItem();
    LOAD_SeekFile(position);
}

std::uint16_t COFF_U16(const std::uint8_t* p) {
    return g_coff.little ? static_cast<std::uint16_t>(p[0] | p[1] << 8) : static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}

std::uint32_t COFF_U32(const std::uint8_t* p) {
    // The top byte is widened before the shift, as a byte of 0x80 or more shifted by 24 would not
    // fit an int.
    if (g_coff.little) return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
    return static_cast<std::uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}

int COFF_Name(const std::uint8_t* field, const char** out) {
    // Four zero bytes and a nonzero offset mean a long name in the string table. Offsets count
    // from the table's start, including its 4-byte size word, so the first string has offset 4. An
    // entirely zero field is an empty short name of length 0.
    if (field[0] == 0 && (field[1] | field[2] | field[3]) == 0 && (field[4] | field[5] | field[6] | field[7])) {
        const std::uint32_t offset = COFF_U32(field + N_OFFSET);
        // A name outside the string table is a malformed entry, not a read past the table.
        if (offset >= g_coff.stringSize) LOAD_ErrWrongItem();
        *out = g_coff.strings.data() + offset;
        return static_cast<int>(std::strlen(*out));
    }
    *out = reinterpret_cast<const char*>(field);
    int n = 0;
    while (n < 8 && field[n]) ++n;
    // A short name may use all eight bytes without a terminator, so callers must go by the
    // returned length.
    return n;
}

const LoaderDescriptor COFF_Descriptor = {
    Reset, ReadOptions, LOAD_DefaultPreCheck, LoadStep, Cleanup,
    LOAD_NotImplementedSlot, LOAD_NotImplementedSlot, LOAD_NotImplementedSlot, LOAD_NotImplementedSlot,
    LOAD_DefaultCleanup, "COFF"};

void COFF_Register() { LOAD_SetObjectDescriptor(LF_COFF, &COFF_Descriptor); }
