// The ELF loader. The file is read into memory once at the start of the load; every header,
// table and section is then taken from that image with its bounds checked, so a damaged file is
// refused with "#load_wrongitem" instead of being read past its end.
#include "load/elf/elf.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/args.h"
#include "core/cmd.h"
#include "core/exprvalue.h"
#include "core/files/file.h"
#include "core/reset.h"
#include "core/services.h"
#include "core/timing.h"
#include "load/dwarf/dwarf2.h"
#include "load/elf/elf_format.h"
#include "load/elf/elf_internal.h"
#include "load/load_internal.h"
#include "load/stabs/stab_types.h"
#include "load/stabs/stabs.h"
#include "sym/sym.h"
#include "win/area.h"
#include "sym/sym_dwarf_support.h"
#include "sym/sym_relocate.h"

namespace {

// The state of the one load in progress, shared by all the steps below. Each step leaves its
// position here (next header, next symbol, rest of a transfer), so a load can stop when its time
// is up and go on in the next call.
ElfLoadState g_elf;

// Takes the most significant byte first whatever `bigEndian` says: the bytes 12 34 56 78 give
// 0x12345678. Headers, symbols and relocation entries are read this way; only the fields patched
// in RelocatedCopy follow the file's flag.
std::uint32_t U32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}
std::uint32_t U16(const std::uint8_t* p) { return static_cast<std::uint32_t>(p[0]) << 8 | p[1]; }

// The bytes [offset, offset + size) of the image, or a "#load_wrongitem" when they are not all there.
const std::uint8_t* Bytes(std::uint32_t offset, std::uint32_t size) {
    // The sum is made in 64 bits because it can pass 32: offset 0xFFFFFFF0 with size 0x20 would
    // wrap to 0x10 and pass the test. The return below counts on LOAD_ErrWrongItem not coming
    // back.
    const std::uint64_t end = static_cast<std::uint64_t>(offset) + size;
    if (end > g_elf.image.size()) LOAD_ErrWrongItem();
    return g_elf.image.data() + offset;
}

// The signed difference keeps the test right when the tick counter wraps: with a deadline of
// 0xFFFFFFF0 and a counter of 0x10 the difference is 0x20, so time is up. Reaching the deadline
// exactly is not yet late.
bool TimeUp(std::uint32_t deadline) { return static_cast<std::int32_t>(HOST_GetTickCount() - deadline) > 0; }

// ---- Options ---------------------------------------------------------------------------------

int SetFlag(CommandValue v) {
    // The case numbers are the last column of the ELF_OPT rows in g_options; a new option needs
    // the same number in both places. Some keywords set two flags, such as GNUCPP, which stands
    // for CPP and GNU together.
    ElfOptions& o = g_elf.options;
    switch (v) {
        case 1: o.fpu = true; break;
        case 2: o.fpu = false; break;
        case 3: o.dw.anySym = true; break;
        case 4: o.dw.noMerge = true; break;
        // `pack` is a mode and not a switch: 0 is PACK and 2 is FASTPACK. ShareStabsOptions
        // translates it to the stabs reader's different numbering.
        case 5: o.dw.pack = 0; break;
        case 6: o.dw.pack = 2; break;
        case 7: break;  // PUZZLED
        case 8: o.codeSec = true; break;
        case 9: o.logLoad = true; break;
        case 10: o.dw.globTypes = true; break;
        case 11: o.dw.globTypes = false; break;
        case 12: o.fastGlobTypes = true; break;
        case 13: o.dw.mri = true; break;
        case 14: o.dw.gnu = true; break;
        case 15: o.stabsOnly = true; break;
        case 16: o.dwarfOnly = true; break;
        case 17: o.cpp = true; break;
        case 18: o.cpp = o.dw.gnu = true; break;
        case 19: o.cpp = o.gcc3 = true; break;  // names in the current C++ form: C++
        case 20: o.cpp = o.dw.cfront = true; break;
        case 21: o.chill = true; break;
        case 22: o.dw.ghills = true; break;
        case 23: o.wrs = true; break;
        case 24: o.dw.metrowerks = true; break;
        case 25: o.absLines = true; break;
        case 26: o.dw.forceLines = true; break;
        case 27: o.relPath = true; break;
        case 28: o.chainedStab = true; break;
        case 29: o.dw.bugfix = true; break;
        case 30: o.dw.bugfix2 = true; break;
        default: break;
    }
    return 0;
}

// Fills the row at relocCount, which OptReloc has already given its name but not yet counted. The
// empty `after` text marks the row as an absolute placement; PlaceSections decides by that and not
// by the address, so address 0 is a valid target.
int RelocAt(CommandValue) {
    CBF_ReadArgument(PAR_BIT_ADDRESS | PAR_BIT_INTEGER);
    const ExprValue& r = CBF_Result();
    ElfRelocEntry& e = g_elf.reloc[g_elf.relocCount];
    e.after[0] = 0;
    e.address = static_cast<std::uint32_t>(r.value.adr.address);
    return 0;
}

const CommandEntry kSectionPrompt[] = {{CMD_REMEMBER, nullptr, nullptr, "<secname>", 0, nullptr, nullptr},
                                       {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr}};

// The counterpart of RelocAt: a non-empty `after` makes PlaceSections take the start from the end
// of the named section, and the address is then not used.
int RelocAfter(CommandValue) {
    ElfRelocEntry& e = g_elf.reloc[g_elf.relocCount];
    char word[64] = {};
    CBF_ReadWordArg(15, kSectionPrompt, word);
    std::snprintf(e.after, sizeof e.after, "%.15s", word);
    e.address = 0;
    return 0;
}

const CommandEntry kRelocWhere[] = {
    {CMD_KEYWORD, "AT", nullptr, "   AT    ", 0, RelocAt, nullptr},
    {CMD_KEYWORD, "AFTER", nullptr, "  AFTER  ", 0, RelocAfter, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

int OptReloc(CommandValue) {
    // A seventeenth entry is read and dropped, so that the command line stays in step.
    ElfRelocEntry spare;
    const bool room = g_elf.relocCount < kElfMaxReloc;
    ElfRelocEntry& e = room ? g_elf.reloc[g_elf.relocCount] : spare;
    char word[64] = {};
    CBF_ReadWordArg(15, kSectionPrompt, word);
    // At most 15 characters are kept. PlaceSections compares whole names with lengths, so a row
    // applies only to a section whose full name equals the kept text.
    std::snprintf(e.name, sizeof e.name, "%.15s", word);
    if (!room) return 0;
    CBF_ReadKeywordAndRun(kRelocWhere);
    // Counted only after the placement handler has run, because both handlers write to the row at
    // the old count.
    ++g_elf.relocCount;
    return 0;
}

#define ELF_OPT(kw, alias, label, v) {CMD_KEYWORD, kw, alias, label, v, SetFlag, "emu:d.load.elf"}
// The last two rows have fixed places: the include row, through which the general load options are
// linked in, and the zero row that ends the table. New keywords go above them, since kIncludeSlot
// is counted back from the end.
CommandEntry g_options[] = {
    ELF_OPT("FPU", nullptr, "   FPU   ", 1),
    ELF_OPT("NOFPU", nullptr, "  NOFPU  ", 2),
    ELF_OPT("AS", "ANYSYM", " ANYSYM  ", 3),
    ELF_OPT("NOMERGE", nullptr, " NOMERGE ", 4),
    ELF_OPT("PACK", nullptr, "  PACK   ", 5),
    ELF_OPT("FASTPACK", nullptr, "FASTPACK ", 6),
    ELF_OPT("P", "PUZZLED", " PUZZLED ", 7),
    ELF_OPT("CODESEC", nullptr, " CODESEC ", 8),
    ELF_OPT("LOGLOAD", nullptr, " LOGLOAD ", 9),
    ELF_OPT("GT", "GLOBTYPES", "GLOBTYPES", 10),
    ELF_OPT("NGT", "NOGLOBTYPES", "NOGLOBTYP", 11),
    ELF_OPT("FGT", "FASTGLOBTYPES", "FASTGLOBT", 12),
    ELF_OPT("MRI", nullptr, "   MRI   ", 13),
    ELF_OPT("GNU", nullptr, "   GNU   ", 14),
    ELF_OPT("STABS", nullptr, "  STABS  ", 15),
    ELF_OPT("DWARF", nullptr, "  DWARF  ", 16),
    ELF_OPT("CPP", nullptr, "   CPP   ", 17),
    ELF_OPT("GNUCPP", nullptr, " GNUCPP  ", 18),
    ELF_OPT("GCC3", nullptr, "  GCC3   ", 19),
    ELF_OPT("CFRONT", nullptr, " CFRONT  ", 20),
    ELF_OPT("CHILL", nullptr, "  CHILL  ", 21),
    ELF_OPT("GHILLS", nullptr, " GHILLS  ", 22),
    ELF_OPT("WRS", nullptr, "   WRS   ", 23),
    ELF_OPT("MW", "METROWERKS", "METROWERK", 24),
    ELF_OPT("ABSLINES", nullptr, "ABSLINES ", 25),
    ELF_OPT("FL", "FORCELINES", "FORCELINE", 26),
    ELF_OPT("RPATH", "RELPATH", " RELPATH ", 27),
    ELF_OPT("CS", "CHAINEDSTAB", "CHAINEDST", 28),
    ELF_OPT("BUGFIX", nullptr, " BUGFIX  ", 29),
    ELF_OPT("BUGFIX2", nullptr, " BUGFIX2 ", 30),
    {CMD_KEYWORD, "RELOC", nullptr, "  RELOC  ", 0, OptReloc, "emu:d.load.elf"},
    {CMD_INCLUDE, nullptr, nullptr, "  other  ", 0, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
#undef ELF_OPT
// The row before the terminator. Adding keywords above it moves the slot along without a change
// here.
constexpr int kIncludeSlot = sizeof g_options / sizeof g_options[0] - 2;

// ---- Descriptor operations --------------------------------------------------------------------

void FreeTables() {
    // Drops the file image and everything derived from it. Pointers handed to the DWARF readers
    // lead into these buffers, so Cleanup calls this only after the readers are done. clear()
    // alone would keep the capacity, hence the shrink request for the image, which is as large as
    // the file.
    g_elf.image.clear();
    g_elf.image.shrink_to_fit();
    for (auto& b : g_elf.relocated) b.clear();
    g_elf.sectionRecords.clear();
    g_elf.sectionOffsets.clear();
    g_elf.symbolOffsets.clear();
}

// The options the stabs reader reads are the ELF loader's own.
void ShareStabsOptions() {
    const ElfOptions& o = g_elf.options;
    StabsOptionFlags& f = STABS_Options();
    // Start from defaults, so that a flag not listed below cannot linger from an earlier load.
    f = StabsOptionFlags{};
    // The two readers number the mode differently: PACK is 0 there and 1 here, FASTPACK is 2 in
    // both, and any other value becomes 0.
    f.pack = o.dw.pack == 0 ? 1 : o.dw.pack == 2 ? 2 : 0;
    f.anySym = o.dw.anySym;
    f.cpp = o.cpp;
    f.gcc3 = o.gcc3;
    f.cfront = o.dw.cfront;
    f.ghills = o.dw.ghills;
    f.chill = o.chill;
    f.chainedStab = o.chainedStab;
    f.absLines = o.absLines;
    f.relPath = o.relPath;
}

// Returns the loader to its starting state before options are read. Only the RELOC rows are
// carried over the assignment; their count is reset with the rest, so old rows have no effect
// until they are given again.
int Reset() {
    FreeTables();
    ElfRelocEntry keep[kElfMaxReloc];
    std::memcpy(keep, g_elf.reloc, sizeof keep);
    g_elf = ElfLoadState{};
    std::memcpy(g_elf.reloc, keep, sizeof keep);  // the entries are overwritten as they are given
    STABS_Reset();
    STABS_Options() = StabsOptionFlags{};
    return 0;
}

int Options() {
    LOAD_ParseAddressArg(7);
    // Has to come before the options are read, since CBF_ReadOptions reaches the general load
    // options through this row of g_options.
    LOAD_LinkOptionTable(&g_options[kIncludeSlot], LOAD_Context().loadOptionTable);
    CBF_ReadOptions(g_options);
    // The DWARF reader works from its own copy of the flags. A later change to g_elf.options.dw
    // must be made in both, as ScanSection does for `ghills`.
    DW2_Options() = g_elf.options.dw;
    return 0;
}

void ReadImage() {
    FileObject* f = LOAD_Context().file;
    const std::uint32_t size = FILE_GetSize(f);
    g_elf.image.resize(size);
    LOAD_SeekFile(0);
    std::uint32_t done = 0;
    while (done < size) {
        // Pieces of at most 1 MB keep the count well within the `int` that FILE_Read takes.
        int n = FILE_Read(f, g_elf.image.data() + done, static_cast<int>(std::min<std::uint32_t>(size - done, 1u << 20)));
        if (n < 0) LOAD_ErrFile();
        // A file shorter than its reported size ends here; without the break the loop would never
        // finish, as `done` would stop growing.
        if (n == 0) break;
        done += static_cast<std::uint32_t>(n);
    }
    // Cut to what was really read, because the bounds checks take image.size() as the end of the
    // file. Otherwise the zero filling of the missing part would pass for file content.
    g_elf.image.resize(done);
    LOAD_ResetReader();
}

// A zero-terminated text of a string table, or "#load_wrongitem" when it is not terminated inside it.
const char* TableText(const char* table, std::uint32_t tableSize, std::uint32_t offset, int* length) {
    // Also refuses any offset into an empty table. The search below is limited to the bytes left
    // in the table, so it cannot run on into neighbouring memory.
    if (offset >= tableSize) LOAD_ErrWrongItem();
    const void* zero = std::memchr(table + offset, 0, tableSize - offset);
    if (!zero) LOAD_ErrWrongItem();
    *length = static_cast<int>(static_cast<const char*>(zero) - (table + offset));
    return table + offset;
}

// The first step: reads the file, checks the header and both table layouts, sets the progress
// totals, copies the section names and chooses how code is to be loaded. Nothing is written to the
// target yet, so a file refused here leaves it untouched.
int StateHeader() {
    LoadContext& c = LOAD_Context();
    std::snprintf(c.formatName, sizeof c.formatName, "ELF");
    ReadImage();
    const std::uint8_t* h = Bytes(0, ELF_HEADER_SIZE);
    if (h[1] != 'E' || h[2] != 'L' || h[3] != 'F' || h[EI_CLASS] != ELFCLASS32 || h[EI_VERSION] > EV_CURRENT)
        LOAD_ErrWrongItem();
    g_elf.bigEndian = h[EI_DATA] == ELFDATA2MSB;
    if (U32(h + E_VERSION) != EV_CURRENT) LOAD_ErrWrongItem();
    g_elf.entry = U32(h + E_ENTRY);
    g_elf.phoff = U32(h + E_PHOFF);
    g_elf.shoff = U32(h + E_SHOFF);
    g_elf.phentsize = U16(h + E_PHENTSIZE);
    g_elf.phnum = U16(h + E_PHNUM);
    g_elf.shentsize = U16(h + E_SHENTSIZE);
    g_elf.shnum = U16(h + E_SHNUM);
    g_elf.shstrndx = U16(h + E_SHSTRNDX);
    // Entries are read into a buffer of 1,024 bytes; the fields used must fit in an entry.
    if (g_elf.phnum && (g_elf.phentsize > 1024 || g_elf.phentsize < ELF_PHDR_USED_SIZE)) LOAD_ErrWrongItem();
    // A zero `shoff` means the file has no section table; the entry size is then irrelevant and
    // not checked.
    if (g_elf.shoff && (g_elf.shentsize > 1024 || g_elf.shentsize < ELF_SHDR_USED_SIZE)) LOAD_ErrWrongItem();
    std::uint32_t total = 0;
    for (std::uint32_t i = 0; i < g_elf.phnum; ++i) {
        const std::uint8_t* p = Bytes(g_elf.phoff + i * g_elf.phentsize, g_elf.phentsize);
        // Only loadable segments count, and by their size in the file: a segment with 0x100 bytes
        // in the file and 0x400 in memory adds 0x100.
        if (U32(p + P_TYPE) == PT_LOAD) total += U32(p + P_FILESZ);
    }
    LOAD_SetCodeTotal(total);
    LOAD_SetSymbolTotal(1000);
    g_elf.strtab = nullptr;
    g_elf.strtabSize = 0;
    if (g_elf.shoff) {
        if (g_elf.shstrndx >= g_elf.shnum) LOAD_ErrWrongItem();
        const std::uint8_t* s = Bytes(g_elf.shoff + g_elf.shstrndx * g_elf.shentsize, g_elf.shentsize);
        if (U32(s + SH_TYPE) != SHT_STRTAB) LOAD_ErrWrongItem();
        const std::uint32_t size = U32(s + SH_SIZE);
        const std::uint8_t* data = Bytes(U32(s + SH_OFFSET), size);
        // One byte more than the table, for a zero that ends the last name even when the file
        // leaves it open. Bytes has already checked the size against the file, so adding one
        // cannot wrap.
        auto* names = static_cast<char*>(SYM_Alloc(size + 1));
        std::memcpy(names, data, size);
        names[size] = 0;
        g_elf.shstrtab = names;
        g_elf.shstrtabSize = size;
    }
    g_elf.nextHeader = 0;
    // Chooses the source of the code: sections (2) with CODESEC, program headers (1) otherwise.
    // Without a section table CODESEC falls back to the program headers. Both states count with
    // nextHeader, which is why it starts at 0 here.
    g_elf.state = g_elf.options.codeSec && g_elf.shoff ? 2 : 1;
    g_elf.global = SYM_AddGlobalModule();
    SymSettings& st = SYM_Settings();
    // GCC3 takes precedence over GNU when both options are given.
    st.demangleStyle = g_elf.options.gcc3 ? 0x4000u : g_elf.options.dw.gnu ? 0x70u : 1u;
    return 1;
}

// Starts a transfer of [offset, offset + count) to address, or records the range without code.
int BeginTransfer(std::uint32_t address, std::uint32_t count, std::uint32_t offset, int backState) {
    // A result of 1 tells the caller to leave its loop because StateCopy takes over and later
    // returns to `backState`. A result of 0 means there is nothing to copy and the caller goes on
    // with its next header.
    const LoadOptions& o = LOAD_Options();
    g_elf.xferAddress = address;
    g_elf.xferCount = count;
    g_elf.xferOffset = offset;
    g_elf.xferBack = backState;
    if (o.loadCode) {
        g_elf.state = 3;
        return 1;
    }
    AddressValue a{address, o.loadClass};
    std::uint32_t n = count;
    const std::uint8_t* data = nullptr;
    // Clipping may shorten the range or leave nothing of it; only what remains is recorded as
    // loaded.
    if (LOAD_ClipAddress(&a, &n, &data) && n) SYM_AddLoadedRange(a.offset, a.access, n);
    return 0;
}

int StateProgramHeaders() {
    const ElfOptions& opt = g_elf.options;
    while (g_elf.nextHeader < g_elf.phnum) {
        const std::uint8_t* p = Bytes(g_elf.phoff + g_elf.nextHeader * g_elf.phentsize, g_elf.phentsize);
        // Advanced before the transfer begins, so that coming back from StateCopy continues with
        // the next segment and does not load this one again.
        ++g_elf.nextHeader;
        if (U32(p + P_TYPE) != PT_LOAD) continue;
        const std::uint32_t vaddr = U32(p + P_VADDR), paddr = U32(p + P_PADDR), filesz = U32(p + P_FILESZ);
        if (!filesz) continue;
        // The physical address is where the code goes, unless LOGLOAD is given or it is zero. With
        // paddr 0x1000 and vaddr 0x80001000 the segment is loaded at 0x1000, and with LOGLOAD at
        // 0x80001000.
        const std::uint32_t address = opt.logLoad || paddr == 0 ? vaddr : paddr;
        if (BeginTransfer(address, filesz, U32(p + P_OFFSET), 1)) return 1;
    }
    // Without sections there are no symbols to read, so the whole load ends here.
    if (!g_elf.shoff) return 0;
    g_elf.state = 11;
    return 1;
}

int StateSections() {
    while (g_elf.nextHeader < g_elf.shnum) {
        const std::uint8_t* s = Bytes(g_elf.shoff + g_elf.nextHeader * g_elf.shentsize, g_elf.shentsize);
        ++g_elf.nextHeader;
        const std::uint32_t type = U32(s + SH_TYPE), flags = U32(s + SH_FLAGS), size = U32(s + SH_SIZE),
                            offset = U32(s + SH_OFFSET);
        // Only sections that occupy target memory and have bytes in the file are loaded. NOBITS
        // sections such as .bss have a size but no file content, so copying them would send
        // unrelated bytes.
        if (!(flags & SHF_ALLOC) || type == SHT_NOBITS || !size || !offset) continue;
        if (BeginTransfer(U32(s + SH_ADDR), size, offset, 2)) return 1;
    }
    g_elf.state = 11;
    return 1;
}

// Copies the pending transfer in blocks and leaves early when the time is up. The three xfer
// fields always describe what is still to be copied, so the next call needs nothing else to
// continue.
int StateCopy(std::uint32_t deadline) {
    const LoadContext& c = LOAD_Context();
    const LoadOptions& o = LOAD_Options();
    int chunks = 0;
    while (g_elf.xferCount) {
        std::uint32_t chunk = std::min(c.blockSize ? c.blockSize : 16384u, g_elf.xferCount);
        const std::uint64_t available =
            g_elf.xferOffset < g_elf.image.size() ? g_elf.image.size() - g_elf.xferOffset : 0;
        if (available == 0) {
            // The file ends inside the segment: the rest of it is dropped, the load goes on.
            LOAD_WarnWrongItem();
            g_elf.xferCount = 0;
            break;
        }
        // A block that crosses the end of the file is first cut to what is there; the next pass
        // then finds nothing available and gives the warning above.
        if (chunk > available) chunk = static_cast<std::uint32_t>(available);
        AddressValue a{g_elf.xferAddress, o.loadClass};
        std::uint32_t n = chunk;
        const std::uint8_t* data = g_elf.image.data() + g_elf.xferOffset;
        if (LOAD_ClipAddress(&a, &n, &data) && n)
            if (LOAD_WriteTarget(a, n, data) == -1) LOAD_Abort();
        // The position advances by the whole block, not by the clipped `n`. If clipping leaves 200
        // of 1,024 bytes, the other 824 are skipped on purpose and must not come round again.
        g_elf.xferAddress += chunk;
        g_elf.xferOffset += chunk;
        g_elf.xferCount -= chunk;
        // The clock is read once in ten blocks, that is every 160 KB at the default block size.
        // The test of xferCount lets a finished transfer fall through to the change of state
        // below.
        if (++chunks % 10 == 0 && g_elf.xferCount && TimeUp(deadline)) return 1;
    }
    g_elf.state = g_elf.xferBack;
    return 1;
}

// ---- Section scan ------------------------------------------------------------------------------

void AddSectionRecord(std::uint32_t index, const char* name, int length, std::uint32_t flags, std::uint32_t addr,
                      std::uint32_t size) {
    const LoadOptions& o = LOAD_Options();
    SectionRecord t{};
    t.start = addr;
    // Ends are inclusive: 0x100 bytes at 0x1000 end at 0x10FF.
    t.end = addr + size - 1;
    t.location = flags & SHF_EXECINSTR ? o.programClass : o.dataClass;
    t.kind = 65;
    t.itemClass = 'A';
    t.parent = SYM_CurrentProgram();
    // Bit 4 marks an executable section, and PlaceSections tests it later. Executable and writable
    // gives 0x26, plain read-only data 0x21.
    t.words[0] = (flags & SHF_EXECINSTR ? 0x24u : 0x21u) | (flags & SHF_WRITE ? 0x2u : 0u);
    t.words[1] = 0;  // placed
    SectionRecord* r = SYM_AddSection(&t, name, length);
    // With RELOC the final address is not known yet, so the record is only remembered and
    // PlaceSections widens the program once the section has been moved. Without RELOC it can be
    // done at once.
    if (g_elf.relocCount) {
        g_elf.sectionRecords[index] = r;
    } else if (flags & SHF_EXECINSTR) {
        SYM_WidenProgram(r->start, r->end, o.programClass);
    }
}

void ReadWholeSection(std::vector<std::uint8_t>& into, std::uint32_t offset, std::uint32_t size) {
    const std::uint8_t* p = Bytes(offset, size);
    into.assign(p, p + size);
}

// Sorts one section by type and name: memory sections get a record, and debug sections have their
// place noted in g_elf.sec for the later steps. An unknown name is passed over without an error.
void ScanSection(std::uint32_t index) {
    const std::uint8_t* s = Bytes(g_elf.shoff + index * g_elf.shentsize, g_elf.shentsize);
    const std::uint32_t type = U32(s + SH_TYPE), flags = U32(s + SH_FLAGS), addr = U32(s + SH_ADDR),
                        offset = U32(s + SH_OFFSET), size = U32(s + SH_SIZE), align = U32(s + SH_ADDRALIGN);
    int length = 0;
    const char* name = g_elf.shstrtab ? TableText(g_elf.shstrtab, g_elf.shstrtabSize, U32(s + SH_NAME), &length) : "";
    if (flags & SHF_ALLOC) AddSectionRecord(index, name, length, flags, addr, size);
    auto is = [name](const char* n) { return std::strcmp(name, n) == 0; };
    auto keep = [&](ElfSection& sec) {
        sec.offset = offset;
        sec.size = size;
        sec.address = addr;
    };
    auto debugNotZero = [&] {
        if (addr) LOAD_Warning("#load_debnotzero");
    };
    ElfSections& f = g_elf.sec;
    switch (type) {
        case SHT_PROGBITS:
            // For .debug_info an alignment of 1 is stored as 0, since ELF takes both as no
            // alignment. Of several .line sections the first is kept, while the other names keep
            // the last. Finding tasking.attributes switches GHILLS off in both copies of the
            // flags, because the options were handed to the DWARF reader before this scan.
            if (is(".debug")) keep(f.debug);
            else if (is(".debug_info")) keep(f.info), f.infoAlign = align == 1 ? 0 : align;
            else if (is(".debug_abbrev")) keep(f.abbrev), ReadWholeSection(f.abbrevData, offset, size);
            else if (is(".debug_loc")) keep(f.loc), ReadWholeSection(f.locData, offset, size);
            else if (is(".debug_str")) keep(f.str), ReadWholeSection(f.strData, offset, size);
            else if (is(".debug_line")) keep(f.dline);
            else if (is(".line") && !f.lineSeen) keep(f.line), f.lineSeen = true;
            else if (is(".debug_sfnames")) keep(f.sfnames);
            else if (is(".debug_srcinfo")) keep(f.srcinfo);
            else if (is(".debug_macinfo")) keep(f.macinfo);
            else if (is(".stab")) keep(f.stab), debugNotZero();
            else if (is(".vdebug")) keep(f.vdebug), debugNotZero();
            else if (is(".vline")) keep(f.vline), debugNotZero();
            else if (is("tasking.attributes")) g_elf.options.dw.ghills = false, DW2_Options().ghills = false;
            else if (is(".mdebug")) keep(f.mdebug), debugNotZero();
            break;
        case SHT_SYMTAB:
            if (is(".symtab")) {
                // Called for its bounds check only. A damaged table is refused here, before its
                // size enters the progress total.
                Bytes(offset, size);
                f.symtabOffset = offset;
                f.symtabSize = size;
                // The division drops an incomplete entry at the end of the table.
                f.symtabCount = size / ELF_SYM_SIZE;
            }
            break;
        case SHT_STRTAB:
            if (is(".strtab")) {
                const std::uint8_t* p = Bytes(offset, size);
                // Must come from the symbol arena: AddSymbol stores pointers into this copy, and
                // they have to outlive the image that FreeTables releases.
                auto* t = static_cast<char*>(SYM_Alloc(size + 1));
                std::memcpy(t, p, size);
                t[size] = 0;
                g_elf.strtab = t;
                g_elf.strtabSize = size;
            } else if (is(".stabstr")) {
                keep(f.stabstr);
            } else if (is(".vdbstrtab")) {
                keep(f.vdbstrtab), debugNotZero();
            }
            break;
        case SHT_RELA:
        case SHT_REL: {
            if (!size) break;
            // 2 stands for entries that carry their own addend, which RelocatedCopy refuses; 1 for
            // those whose addend is in the field itself.
            f.relKind = type == SHT_RELA ? 2 : 1;
            const char* base = name;
            // The longer prefix is tested first, because ".rela.debug" also begins with ".rel" and
            // would otherwise leave "a.debug", which matches nothing.
            if (std::strncmp(base, ".rela", 5) == 0) base += 5;
            else if (std::strncmp(base, ".rel", 4) == 0) base += 4;
            else break;
            ElfSection* target = nullptr;
            if (std::strcmp(base, ".debug") == 0) target = &f.relDebug;
            else if (std::strcmp(base, ".debug_info") == 0) target = &f.relInfo;
            else if (std::strcmp(base, ".line") == 0) target = &f.relLine;
            else if (std::strcmp(base, ".debug_line") == 0) target = &f.relDline;
            else if (std::strcmp(base, ".stab") == 0) target = &f.relStab;
            if (target) target->offset = offset, target->size = size;
            break;
        }
        default: break;
    }
}

void PlaceSections();

// Goes through all section headers in one call, places the sections, and then settles which debug
// formats the later steps will see.
int StateSectionScan() {
    const LoadOptions& o = LOAD_Options();
    LOAD_QueueRegister(27, g_elf.entry);
    if (g_elf.relocCount) {
        // One slot per section, and the slot at index shnum for COMMON, which has no header of its
        // own. The record made below lets a RELOC entry place it by name like a real section.
        g_elf.sectionRecords.assign(g_elf.shnum + 2, nullptr);
        g_elf.sectionOffsets.assign(g_elf.shnum + 2, 0);
        SectionRecord common{};
        common.kind = 65;
        auto* c = static_cast<SectionRecord*>(SYM_Alloc(sizeof(SectionRecord)));
        *c = common;
        c->name = "COMMON";
        c->nameLength = 6;
        g_elf.sectionRecords[g_elf.shnum] = c;
    }
    g_elf.sec = ElfSections{};
    for (std::uint32_t i = 0; i < g_elf.shnum; ++i) ScanSection(i);
    // Needs the complete scan, since AFTER may name a section further down the table, and must
    // precede the symbols, whose offsets are built from the section moves.
    if (g_elf.relocCount) PlaceSections();
    ElfSections& f = g_elf.sec;
    // A size of 0 means "not there" for the later steps, so formats are switched off by clearing
    // sizes: DWARF drops the stabs and vendor formats, STABS drops the DWARF ones, and a load
    // without symbols drops the symbol table as well.
    if (g_elf.options.dwarfOnly) f.stab.size = f.vdebug.size = f.mdebug.size = 0;
    if (g_elf.options.stabsOnly) f.debug.size = f.info.size = f.vdebug.size = f.mdebug.size = 0;
    if (!o.loadSymbols) f.debug.size = f.info.size = f.stab.size = f.vdebug.size = f.mdebug.size = f.symtabSize = 0;
    if (!f.symtabSize) f.symtabCount = 0;
    LOAD_SetSymbolTotal(f.vdebug.size + f.mdebug.size + f.stab.size + f.info.size + f.debug.size + f.dline.size +
                        f.line.size + f.symtabSize);
    // Starts at 0, so a symbol that belongs to no listed section adds nothing to the fields that
    // refer to it.
    if (g_elf.relocCount) g_elf.symbolOffsets.assign(f.symtabCount + 1, 0);
    g_elf.nextSymbol = 0;
    g_elf.state = 4;
    return 1;
}

// ---- Placement (RELOC) -----------------------------------------------------------------------

void PlaceSections() {
    // Works in passes because an AFTER entry can be resolved only once its base has been placed.
    // Suppose .text goes AT 0x1000 with 0x200 bytes and .data AFTER .text: .text ends at 0x11FF
    // and .data starts at 0x1200. If .data comes first in the table, it waits for the second pass.
    // The limit of 100 passes ends a circle of entries that wait for each other.
    const std::uint32_t n = g_elf.shnum;
    auto& recs = g_elf.sectionRecords;
    auto nameIs = [](const SectionRecord* r, const char* name) {
        return std::strlen(name) == r->nameLength && std::memcmp(r->name, name, r->nameLength) == 0;
    };
    for (int iteration = 0; iteration < 100; ++iteration) {
        bool again = false;
        // Includes index n, the COMMON record, which can thus be placed itself. The search for an
        // AFTER base below stops before it.
        for (std::uint32_t i = 0; i <= n; ++i) {
            SectionRecord* r = recs[i];
            if (!r || r->words[1]) continue;
            const ElfRelocEntry* e = nullptr;
            for (int k = 0; k < g_elf.relocCount && !e; ++k)
                if (nameIs(r, g_elf.reloc[k].name)) e = &g_elf.reloc[k];
            if (!e) continue;
            std::uint32_t start;
            if (!e->after[0]) {
                start = e->address;
            } else {
                const SectionRecord* base = nullptr;
                for (std::uint32_t k = 0; k < n && !base; ++k)
                    if (recs[k] && nameIs(recs[k], e->after)) base = recs[k];
                // A base that is not in the file leaves the section where it was and asks for no
                // further pass.
                if (!base) continue;
                if (!base->words[1]) {
                    again = true;
                    continue;
                }
                start = base->end + 1;
            }
            // The move is kept modulo 2^32, so moving down works as well: from 0x8000 to 0x1000
            // gives 0xFFFF9000, and adding that to 0x8010 gives 0x1010.
            g_elf.sectionOffsets[i] = start - r->start;
            // The end has to be set before the start, since the length is taken from the old
            // start.
            r->end = start + (r->end - r->start);
            r->start = start;
            r->words[1] = 1;
        }
        if (!again) break;
    }
    g_elf.commonStart = recs[n]->start;
    const LoadOptions& o = LOAD_Options();
    for (std::uint32_t i = 0; i < n; ++i) {
        SectionRecord* r = recs[i];
        if (!r) continue;
        // ELF_RelocateStabValue knows only the kind of a stab and not its section, so the moves of
        // the three standard sections are kept apart for it.
        if (nameIs(r, ".text")) g_elf.textOffset = g_elf.sectionOffsets[i];
        if (nameIs(r, ".data")) g_elf.dataOffset = g_elf.sectionOffsets[i];
        if (nameIs(r, ".bss")) g_elf.bssOffset = g_elf.sectionOffsets[i];
        if (r->words[0] & 4) SYM_WidenProgram(r->start, r->end, o.programClass);
    }
}

// The section copy with its REL entries applied. The symbol-offset array gives each entry the
// distance its symbol's section was moved.
std::vector<std::uint8_t>& RelocatedCopy(int which, const ElfSection& section, const ElfSection& rel) {
    // Each kind of section has its own buffer, numbered by `which`. The readers keep pointers into
    // it, so a slot must not be filled again while its reader is still running.
    std::vector<std::uint8_t>& buf = g_elf.relocated[which];
    const std::uint64_t available = section.offset < g_elf.image.size() ? g_elf.image.size() - section.offset : 0;
    std::uint32_t size = section.size;
    if (size > available) {
        LOAD_WarnWrongItem();
        size = static_cast<std::uint32_t>(available);
    }
    buf.assign(g_elf.image.data() + section.offset, g_elf.image.data() + section.offset + size);
    if (g_elf.sec.relKind == 2) LOAD_ErrWrongItem();  // relocations with addends are not supported
    if (rel.size % ELF_REL_SIZE) LOAD_ErrWrongItem();
    const std::uint8_t* r = Bytes(rel.offset, rel.size);
    for (std::uint32_t k = 0; k < rel.size; k += ELF_REL_SIZE) {
        const std::uint32_t offset = U32(r + k + R_OFFSET), info = U32(r + k + R_INFO);
        // The low byte of the info word is the type and the upper 24 bits are the symbol index:
        // 0x00000501 is type 1 for symbol 5.
        const std::uint32_t type = info & 0xFF, symbol = info >> 8;
        // Four bytes must lie inside the copy. The offset is compared first, so that the
        // subtraction cannot wrap below zero.
        if (offset >= buf.size() || buf.size() - offset < 4) LOAD_ErrWrongItem();
        if (type != R_WORD32 && type != R_WORD32_ALT) LOAD_ErrWrongItem();
        // The array is filled by StateSymbols, so a copy made before that step had finished would
        // be patched with zeros.
        if (symbol >= g_elf.symbolOffsets.size()) LOAD_ErrWrongItem();
        std::uint8_t* field = buf.data() + offset;
        std::uint32_t v = g_elf.bigEndian ? U32(field)
                                          : static_cast<std::uint32_t>(field[3]) << 24 | field[2] << 16 |
                                                field[1] << 8 | field[0];
        // The field already holds its addend, so the symbol's offset is added to it and not put in
        // its place: a field of 0x20 with an offset of 0x1200 becomes 0x1220.
        v += g_elf.symbolOffsets[symbol];
        for (int b = 0; b < 4; ++b)
            field[g_elf.bigEndian ? b : 3 - b] = static_cast<std::uint8_t>(v >> (24 - 8 * b));
    }
    return buf;
}

// A debug section as the readers see it: in place, or its relocated copy in relocation mode.
Dw2Section DebugSection(int which, const ElfSection& section, const ElfSection& rel) {
    Dw2Section d;
    d.address = section.address;
    // An absent section, or one switched off by a cleared size, yields an empty description
    // without a look at the file.
    if (!section.size) return d;
    if (g_elf.relocCount && rel.size) {
        std::vector<std::uint8_t>& buf = RelocatedCopy(which, section, rel);
        d.data = buf.data();
        d.size = static_cast<std::uint32_t>(buf.size());
        return d;
    }
    // The section may run past the end of a damaged file; it is then shortened with a warning, and
    // the load continues with what is there.
    const std::uint64_t available = section.offset < g_elf.image.size() ? g_elf.image.size() - section.offset : 0;
    d.size = section.size;
    if (d.size > available) {
        LOAD_WarnWrongItem();
        d.size = static_cast<std::uint32_t>(available);
    }
    d.data = g_elf.image.data() + section.offset;
    return d;
}

// Describes a section that ScanSection has already copied. The result points into the vector,
// which therefore must not change while the reader uses it.
Dw2Section MemorySection(const ElfSection& section, const std::vector<std::uint8_t>& data) {
    Dw2Section d;
    d.data = data.data();
    d.size = static_cast<std::uint32_t>(data.size());
    d.address = section.address;
    return d;
}

// ---- Symbol table ----------------------------------------------------------------------------

void AddSymbol(char* name, int length, std::uint32_t value, std::uint32_t size, std::uint8_t info) {
    const LoadOptions& o = LOAD_Options();
    // The low four bits of `info` are the symbol type, the upper four its binding. The type
    // selects the memory class; section and file symbols, among others, match no case and are
    // dropped.
    const int type = info & 0xF;
    std::uint32_t access;
    switch (type) {
        case STT_NOTYPE: case STT_LOPROC: access = o.defaultClass; break;
        case STT_OBJECT: access = o.dataClass; break;
        case STT_FUNC: access = o.programClass; break;
        default: return;
    }
    const ElfOptions& opt = g_elf.options;
    // With GHILLS, names such as "_.x" or "..x" are dropped unless ANYSYM is given. Otherwise a
    // dot in the last or third last place cuts the name at its first dot: "abc.12" becomes "abc".
    // A name like "a.bc", with the dot second after another character, stays whole. The cut is
    // made in the string table itself.
    if (opt.dw.ghills && length >= 2) {
        if (name[1] == '.') {
            if ((name[0] == '_' || name[0] == '.') && !opt.dw.anySym) return;
        } else if (name[length - 1] == '.' || (length > 2 && name[length - 3] == '.')) {
            char* dot = static_cast<char*>(std::memchr(name, '.', static_cast<std::size_t>(length)));
            *dot = 0;
            length = static_cast<int>(dot - name);
        }
    }
    // Symbols at address 0 are left out unless ANYSYM asks for them.
    if (value == 0 && !opt.dw.anySym) return;
    // Very long names are replaced through DW2_GeneratedName, whose result is taken as the new
    // length.
    if (length >= 4096) length = DW2_GeneratedName(name);
    SymbolTyped t{};
    t.start = value;
    t.end = value + size - 1;
    t.location = access;
    t.kind = SYM_KIND_LOADER_LABEL;
    // Binding 0 is a local symbol and gets 'B'; global and weak ones get 'A'.
    t.itemClass = info >> 4 ? 'A' : 'B';
    t.parent = g_elf.global;
    SymbolItem* item = SYM_AddStatic(&t, name, 0);
    // The name is not copied: it points into the string table, which lives in the symbol arena.
    item->name = name;
    item->nameLength = static_cast<std::uint16_t>(length);
}

void StartDwarf2();
void StartDwarf1();

int StateSymbols(std::uint32_t deadline) {
    ElfSections& f = g_elf.sec;
    while (g_elf.nextSymbol < f.symtabCount) {
        // Advanced before the entry is handled, so that a return for lack of time resumes with the
        // following symbol.
        const std::uint32_t k = g_elf.nextSymbol++;
        const std::uint8_t* e = Bytes(f.symtabOffset + k * ELF_SYM_SIZE, ELF_SYM_SIZE);
        const std::uint32_t nameOffset = U32(e + ST_NAME);
        if (g_elf.relocCount && k < g_elf.symbolOffsets.size()) {
            const std::uint32_t shndx = U16(e + ST_SHNDX);
            // A relocation names a symbol: its field gets the symbol's value (which a function or
            // variable symbol of an object adds to its section's start) plus its section's move.
            if (shndx < g_elf.shnum)
                g_elf.symbolOffsets[k] = g_elf.sectionOffsets[shndx] + U32(e + ST_VALUE);
            else if (shndx == SHN_COMMON) g_elf.symbolOffsets[k] = g_elf.commonStart;
        }
        // Comes after the offset is stored, since relocations often refer to section symbols,
        // which usually have no name. Skipping them earlier would leave their fields unmoved.
        if (!nameOffset) continue;
        if (!g_elf.strtab || nameOffset >= g_elf.strtabSize) LOAD_ErrWrongItem();
        int length = 0;
        // Called for the check and the length; the returned pointer is const, while AddSymbol
        // needs a writable name that it may shorten.
        TableText(g_elf.strtab, g_elf.strtabSize, nameOffset, &length);
        AddSymbol(g_elf.strtab + nameOffset, length, U32(e + ST_VALUE), U32(e + ST_SIZE), e[ST_INFO]);
        // The clock is looked at only for every tenth entry, and not at all for nameless ones,
        // which leave the loop body earlier.
        if (k % 10 == 0 && TimeUp(deadline)) return 1;
    }
    if (!f.debug.size && !f.info.size) {
        g_elf.state = 12;
        return 1;
    }
    LoadContext& c = LOAD_Context();
    std::snprintf(c.formatName, sizeof c.formatName, "%s", f.info.size ? "ELF/DWRF2" : "ELF/DWARF");
    // With both formats present DWARF 2 goes first; StateMacros can then start DWARF 1.
    if (f.info.size) StartDwarf2();
    else StartDwarf1();
    return 1;
}

// ---- DWARF 2 --------------------------------------------------------------------------------

void StartDwarf2() {
    // Runs after the symbol table has been read, because the relocated copies need the symbol
    // offsets. Sections passed through MemorySection are taken as they are in the file, without
    // relocation.
    ElfSections& f = g_elf.sec;
    Dw2Sections s;
    s.info = DebugSection(0, f.info, f.relInfo);
    s.abbrev = MemorySection(f.abbrev, f.abbrevData);
    s.loc = MemorySection(f.loc, f.locData);
    s.str = MemorySection(f.str, f.strData);
    s.infoAlign = f.infoAlign;
    s.bigEndian = g_elf.bigEndian;
    if (f.dline.size) s.line = DebugSection(1, f.dline, f.relDline);
    // The empty relocation section makes DebugSection take the macro data in place, even in
    // relocation mode.
    if (f.macinfo.size) s.macinfo = DebugSection(2, f.macinfo, ElfSection{});
    DW2_Start(s, g_elf.global);
    g_elf.state = 9;
}

int StateDwarf2Info() {
    LoadOptions& o = LOAD_Options();
    if (DW2_ReadInfoStep()) {
        // Progress is the whole symbol table, finished by now, plus what the DWARF reader has used
        // so far.
        o.symbolsDone = g_elf.sec.symtabCount * ELF_SYM_SIZE + DW2_BytesConsumed();
        return 1;
    }
    if (!g_elf.sec.dline.size) {
        g_elf.state = 12;
        return 1;
    }
    DW2_StartLines();
    g_elf.state = 7;
    return 1;
}

int StateDwarf2Lines() {
    if (DW2_ReadLineStep()) return 1;
    g_elf.state = 10;
    return 1;
}

int StateMacros() {
    // The order of the test matters: without the macro option the reader's step is not called, and
    // the load moves on at once.
    if (LOAD_Options().macro && DW2_ReadMacrosStep()) return 1;
    if (g_elf.sec.debug.size) StartDwarf1();
    else g_elf.state = 12;
    return 1;
}

// ---- DWARF 1 ---------------------------------------------------------------------------------

void StartDwarf1() {
    // The counterpart of StartDwarf2, with buffers 3 and 4, so a file holding both formats does
    // not overwrite the copies made for DWARF 2. The two calls with slot 0 pass no relocations and
    // so never touch that buffer.
    ElfSections& f = g_elf.sec;
    Dw1Sections s;
    s.debug = DebugSection(3, f.debug, f.relDebug);
    s.bigEndian = g_elf.bigEndian;
    if (f.line.size) s.line = DebugSection(4, f.line, f.relLine);
    s.srcinfo = DebugSection(0, f.srcinfo, ElfSection{});
    s.sfnames = DebugSection(0, f.sfnames, ElfSection{});
    DW1_Start(s, g_elf.global);
    g_elf.state = 8;
}

int StateDwarf1() {
    if (DW1_ReadDebugStep()) {
        LOAD_Options().symbolsDone = g_elf.sec.symtabCount * ELF_SYM_SIZE + DW2_BytesConsumed();
        return 1;
    }
    if (!g_elf.sec.line.size) {
        g_elf.state = 12;
        return 1;
    }
    DW1_StartLines();
    // State 6 reads lines together with the include file information and is chosen only if the
    // file has .debug_srcinfo and the user asked for includes; state 5 reads plain lines.
    g_elf.state = g_elf.sec.srcinfo.size && LOAD_Options().include ? 6 : 5;
    return 1;
}

int StateDwarf1Lines() {
    if (g_elf.state == 6 ? DW1_ReadLineSrcInfoStep() : DW1_ReadLineStep()) return 1;
    g_elf.state = 12;
    return 1;
}

// ---- Final phase ------------------------------------------------------------------------------

void RelocateByLoadOffset() {
    // Shifts the program by the given base address, but only if no range was given with it. It
    // must stay the last step, after all symbols and lines have been entered.
    const LoadOptions& o = LOAD_Options();
    if (!o.rangeGiven && o.baseAddress.offset)
        SYM_RelocateProgram((o.loadClass & 0xFFFF) | 0x3F100000u, o.baseAddress.offset);
}

// The .stab entries with their REL entries applied, written to a temporary file that the reader
// takes as its load file (the strings stay in the load file). Returns the size of the copy.
std::uint32_t OpenRelocatedStabs() {
    ElfSections& f = g_elf.sec;
    const std::vector<std::uint8_t>& buf = RelocatedCopy(5, f.stab, f.relStab);
    g_elf.stabCopy = FILE_CreateTemporary(nullptr, FILE_FLAG_READ | FILE_FLAG_WRITE | FILE_FLAG_TEMPORARY);
    if (!g_elf.stabCopy) LOAD_ErrFile();
    // An empty copy needs no write; for any other, a short write is treated as a file error.
    if (!buf.empty() && FILE_Write(g_elf.stabCopy, buf.data(), static_cast<int>(buf.size())) != static_cast<int>(buf.size()))
        LOAD_ErrFile();
    // The original must be remembered before the exchange. RestoreLoadFile finds it here, both at
    // the normal end and in Cleanup when the load breaks off in between.
    g_elf.savedFile = LOAD_Context().file;
    LOAD_Context().file = g_elf.stabCopy;
    LOAD_SeekFile(0);
    return static_cast<std::uint32_t>(buf.size());
}

// Puts the load file back in place of the relocated .stab copy, which goes.
void RestoreLoadFile() {
    // May be called repeatedly: both pointers are cleared, so a second call does nothing. The load
    // file is put back before the copy is closed, so the context is not left with a closed file.
    if (g_elf.savedFile) {
        LOAD_Context().file = g_elf.savedFile;
        LOAD_ResetReader();
    }
    g_elf.savedFile = nullptr;
    if (g_elf.stabCopy) FILE_Close(g_elf.stabCopy);
    g_elf.stabCopy = nullptr;
}

// Completes the DWARF data and then either starts the stabs reader (result 1, more steps follow)
// or sorts the lines and ends the load (result 0).
int FinalPhase() {
    const LoadOptions& o = LOAD_Options();
    if (g_elf.sec.info.size || g_elf.sec.debug.size) DW2_Finish();
    ElfSections& f = g_elf.sec;
    // Stabs are useless without their strings, so both sections must be present.
    if (f.stab.size && f.stabstr.offset) {
        LoadContext& c = LOAD_Context();
        SYM_RepairListTails();
        std::snprintf(c.formatName, sizeof c.formatName, "%s", f.debug.size || f.info.size ? "ELF/MIXED" : "ELF/STABS");
        STABS_SetGlobalModule(g_elf.global);
        ShareStabsOptions();
        // Each value may be moved only once. If the file has relocations for .stab, they are
        // applied in the temporary copy; if not, the hook adds the section moves while the entries
        // are read.
        if (g_elf.relocCount && f.relStab.size) {
            STABS_Open(OpenRelocatedStabs(), f.stabstr.offset);
        } else {
            STABS_Open(f.stab.size, f.stabstr.offset);
            if (g_elf.relocCount) STABS_SetValueHook(ELF_RelocateStabValue);
            // OpenRelocatedStabs has already set the copy to its start; here the reader must be
            // moved to the section inside the load file.
            LOAD_SeekFile(f.stab.offset);
        }
        STABS_SetStringTableSize(f.stabstr.size);
        // Everything except the stabs counts as done, so the progress does not fall back when
        // their reader begins.
        LOAD_Options().symbolsDone = f.debug.size + f.info.size + f.dline.size + f.line.size + f.symtabSize;
        g_elf.state = 17;
        return 1;
    }
    LOAD_SortLines(8u | (o.include ? 2u : 0u) | o.columns);
    RelocateByLoadOffset();
    return 0;
}

// One slice of the load: 1 asks for another call, 0 means finished. The usual path is 0 (header),
// 1 or 2 with 3 for copying, 11 (section scan), 4 (symbols), then 9, 7 and 10 for DWARF 2 or 8 and
// 5 or 6 for DWARF 1, then 12 and, with stabs, 17.
int LoadStep() {
    if (g_elf.state == 17) {
        if (STABS_SectionStep(g_elf.bigEndian)) return 1;
        RestoreLoadFile();
        LOAD_SortLines(8u | (LOAD_Options().include ? 2u : 0u) | LOAD_Options().columns);
        RelocateByLoadOffset();
        return 0;
    }
    // Only copying and the symbol table get the deadline; the DWARF and stabs readers are called
    // step by step without it.
    const std::uint32_t deadline = HOST_GetTickCount() + LOAD_Context().stepBudget;
    switch (g_elf.state) {
        case 0: return StateHeader();
        case 1: return StateProgramHeaders();
        case 2: return StateSections();
        case 3: return StateCopy(deadline);
        case 11: return StateSectionScan();
        case 4: return StateSymbols(deadline);
        case 9: return StateDwarf2Info();
        case 7: return StateDwarf2Lines();
        case 10: return StateMacros();
        case 8: return StateDwarf1();
        case 5: case 6: return StateDwarf1Lines();
        // State 12 ends up here.
        default: return FinalPhase();
    }
}

// Also has to cope with a load that broke off at any step. The load file is restored first, so
// that the general cleanup finds the right one, and the readers are closed before FreeTables takes
// away the memory they point into.
int Cleanup() {
    RestoreLoadFile();
    DW2_Cleanup();
    if (g_elf.sec.stab.size) STABS_Cleanup();
    FreeTables();
    if (LOAD_Options().diag) AREA_PrintText(0, "tag chunks: 0");
    return LOAD_DefaultCleanup();
}

}  // namespace

std::uint32_t ELF_RelocateStabValue(std::uint32_t value, int stabType) {
    // The lowest bit of a stab type only marks an external symbol and is masked off, so N_FUN
    // (0x24) and 0x25 are treated alike. With .text moved by 0x8000, a function at 0x100 becomes
    // 0x8100. Other types, such as stack offsets and type definitions, hold no section address and
    // stay unchanged.
    switch (stabType & ~1) {
        case N_FUN: case N_SLINE: case N_LBRAC: case N_RBRAC: return value + g_elf.textOffset;
        case N_STSYM: return value + g_elf.dataOffset;
        case N_LCSYM: return value + g_elf.bssOffset;
        default: return value;
    }
}

// The entries are positional, so their order must follow LoaderDescriptor; the slots this format
// does not use are filled with a common placeholder function.
const LoaderDescriptor ELF_Descriptor = {
    Reset, Options, LOAD_DefaultPreCheck, LoadStep, Cleanup,
    LOAD_NotImplementedSlot, LOAD_NotImplementedSlot, LOAD_NotImplementedSlot, LOAD_NotImplementedSlot,
    LOAD_NotImplementedSlot, "ELF/DWARF"};

// Unlike Reset, this clears the RELOC rows too, so one test cannot pass its placements on to the
// next.
void ELF_ResetForTests() {
    FreeTables();
    g_elf = ElfLoadState{};
}

void ELF_Register() {
    LOAD_SetObjectDescriptor(LF_ELF, &ELF_Descriptor);
    HOST_RegisterReset(ELF_ResetForTests);
}
