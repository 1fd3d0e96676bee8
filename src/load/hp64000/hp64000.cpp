// The HP 64000 loader: the absolute file's code, then the linker symbol file's global symbols,
// modules and sections, then per module its assembler symbol file's local symbols and lines.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/args.h"
#include "core/cmd.h"
#include "core/files/file.h"
#include "core/files/hostconv.h"
#include "core/timing.h"
#include "load/hp64000/hp64000.h"
#include "load/hp64000/hp64000_format.h"
#include "load/load_internal.h"
#include "sym/sym.h"
#include "sym/sym_relocate.h"

namespace {

// Runs as a step machine: LoadStep handles one record or file header per pass and keeps its
// position in g_hp, so it can return when its time is used up and go on at the next call. Absolute
// records go straight to the target. OpenCompanion then puts the linker symbol file in the load
// file's place, whose records create the modules and their bases. The assembler files are opened
// module by module through those entries, since their addresses are relative to the bases and
// their names come from the stored source names. Finish shortens the names and relocates last.
enum HpStep : int { HP_LINKER_HEADER = 0, HP_LINKER = 1, HP_ABSOLUTE_HEADER = 2, HP_ABSOLUTE = 3, HP_NEXT_MODULE = 4, HP_ASSEMBLER = 5 };

struct HpState {
    int step = HP_ABSOLUTE_HEADER;
    // By default both symbol files are read. NOL ends the load after the code, and NOA ends it
    // after the linker file.
    bool readL = true, readA = true, pack = false, warn = false, fullNames = false, noMmu = false;
    // Memory class per segment code, filled at the linker header step. AddLabel and Sections index
    // it with the two segment bits.
    std::uint32_t classes[4] = {};
    // Bytes per symbol address, 2 or 4. The linker header record sets it, and the assembler files
    // read later still depend on it.
    std::uint32_t addressSize = 2;
    SymbolModule* global = nullptr;
    // The module whose assembler file is being read. Null means that the list is at its end.
    SymbolModule* cursor = nullptr;
    SourceRecord* source = nullptr;
    // The newest line record of the source, which Line may still extend or close.
    LineRecord* lastLine = nullptr;
    bool hashed = false;
};
HpState g_hp;

// What a module keeps beside its name: its data and common bases and its full source name.
struct HpModuleBases {
    // Sits directly in front of the module's name in one block, so Bases finds it by stepping back
    // from the name pointer.
    std::uint32_t data, common;
};

enum OptionCode : int { OPT_NOX, OPT_NOL, OPT_NOA, OPT_NMMU, OPT_PACK, OPT_WARN, OPT_MODULES };

int Option(CommandValue v) {
    HpState& s = g_hp;
    switch (static_cast<int>(v)) {
        // Starting at the linker header means that the file given is itself read as the linker
        // symbol file and no code is written.
        case OPT_NOX: s.step = HP_LINKER_HEADER; break;
        case OPT_NOL: s.readL = false; break;
        case OPT_NOA: s.readA = false; break;
        case OPT_NMMU: s.noMmu = true; break;
        case OPT_PACK: s.pack = true; break;
        case OPT_WARN: s.warn = true; break;
        case OPT_MODULES: s.fullNames = true; break;
        default: break;
    }
    return 0;
}

CommandEntry g_options[] = {
    {CMD_KEYWORD, "NOX", nullptr, "   NOX   ", OPT_NOX, Option, "emu:d.load.hp.nox"},
    {CMD_KEYWORD, "NOL", nullptr, "   NOL   ", OPT_NOL, Option, "emu:d.load.hp.nol"},
    {CMD_KEYWORD, "NOA", nullptr, "   NOA   ", OPT_NOA, Option, "emu:d.load.hp.noa"},
    {CMD_KEYWORD, "NMMU", nullptr, "  NMMU   ", OPT_NMMU, Option, "emu:d.load.hp.nmmu"},
    {CMD_KEYWORD, "PACK", nullptr, "  PACK   ", OPT_PACK, Option, "emu:d.load.hp.pack"},
    {CMD_KEYWORD, "WARN", nullptr, "  WARN   ", OPT_WARN, Option, "emu:d.load.hp.warn"},
    {CMD_KEYWORD, "MODULES", nullptr, " MODULES ", OPT_MODULES, Option, "emu:d.load.hp.modules"},
    {CMD_INCLUDE, nullptr, nullptr, "  other  ", 0, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
// Index of the CMD_INCLUDE entry: nine entries minus two gives 7, the one in front of the
// terminator. New options must go above it so that it stays second to last.
constexpr int kOtherRecord = sizeof g_options / sizeof g_options[0] - 2;

void FreeHash() {
    // The flag makes this harmless to repeat: Finish, Cleanup and Reset may each call it for the
    // same load.
    if (g_hp.hashed) SYM_FreeNameHash();
    g_hp.hashed = false;
}

int Reset() {
    // The hash has to go first, because the assignment below clears the flag that tells it exists.
    FreeHash();
    g_hp = HpState{};
    return 0;
}

int ReadOptions() { return LOAD_ReadObjectOptions(g_options, &g_options[kOtherRecord]); }

int Cleanup() {
    FreeHash();
    return 0;
}

// ---- Reading ------------------------------------------------------------------------------------------

// A record header; false at the end of the file.
bool Header(std::uint8_t* h) {
    if (LOAD_PeekChar() < 0) return false;
    LOAD_ReadExactOrEof(h, HP_RECORD_HEADER);
    return true;
}

std::uint32_t U16(const std::uint8_t* p) { return static_cast<std::uint32_t>(p[0] << 8 | p[1]); }
// A 32-bit address: two big-endian words, the low word first.
std::uint32_t Address32(const std::uint8_t* p) { return U16(p + 2) << 16 | U16(p); }
// The width applies to symbol entries only. Bases, section limits and load addresses are always 32
// bits wide: the bytes 12 34 00 56 give 0x00561234.
std::uint32_t Address(const std::uint8_t* p) { return g_hp.addressSize == 4 ? Address32(p) : U16(p); }

void SkipFileHeader() {
    std::uint8_t h[HP_FILE_HEADER];
    LOAD_ReadExactOrEof(h, HP_FILE_HEADER);
}

// Opens a file of the family in the load file's place; false when it is not found.
bool OpenCompanion(const char* name) {
    LoadContext& c = LOAD_Context();
    // The name is tried as it stands first, then its file part in the directory of the load file.
    // c.fileName is not changed here, so that directory stays the same for every companion.
    FileObject* f = FILE_Open(name, FILE_FLAG_READ);
    if (!f) {
        char directory[FILE_PATH_MAX], part[FILE_PATH_MAX], path[FILE_PATH_MAX];
        FILE_SplitPath(c.fileName, directory, part);
        FILE_SplitPath(name, part, part);
        if (!FILE_ExpandPath(path, part, directory)) f = FILE_Open(path, FILE_FLAG_READ);
    }
    if (!f) {
        // A missing companion is an ordinary result that the caller decides on. Other file errors
        // end in LOAD_ErrFile.
        if (FILE_LastError() & FILE_ERR_NOT_FOUND) return false;
        LOAD_ErrFile();
    }
    // The old file is closed only after the new one is open, so when false is returned the context
    // still has its file.
    FileObject* old = c.file;
    c.file = f;
    if (old) FILE_Close(old);
    LOAD_SeekFile(0);
    return true;
}

std::string WithExtension(const char* path, const char* extension) {
    std::string s(path);
    const char* dot = FILE_FindExtension(path);
    if (dot) s.resize(static_cast<std::size_t>(dot - path));
    return s + extension;
}

// ---- Absolute file ---------------------------------------------------------------------------------

bool AbsoluteRecord() {
    std::uint8_t h[HP_RECORD_HEADER];
    if (!Header(h)) return false;
    const std::uint32_t length = U16(h), count = U16(h + 2);
    // The length word counts one more than the bytes that follow. With length 21, 20 bytes follow:
    // 4 of address and up to 16 of data, so a count of 17 is rejected. Length 0 wraps to a huge
    // value in the first test and is rejected as well.
    if (length - 1 > HP_DATA_MAX || count > HP_DATA_MAX || length < 1 || count + HP_DATA_ADDRESS > length - 1)
        LOAD_ErrWrongChar(h[0]);
    std::vector<std::uint8_t> data(length - 1);
    LOAD_ReadExactOrEof(data.data(), length - 1);
    const LoadOptions& o = LOAD_Options();
    // Code gets the base offset here, record by record, while the symbols get it in one go in
    // Finish.
    const AddressValue a{Address32(data.data()) + o.baseAddress.offset, o.loadClass};
    if (count && LOAD_WriteTarget(a, count, data.data() + HP_DATA_ADDRESS) < 0) LOAD_Abort();
    return true;
}

// ---- Symbol files --------------------------------------------------------------------------------

// The entries of a symbol record, read whole (without its trailer).
std::vector<std::uint8_t> Entries(const std::uint8_t* h) {
    if (h[2] != 0) LOAD_ErrWrongChar(h[2]);
    const std::uint32_t length = U16(h);
    if (length < HP_LENGTH_OVERHEAD) LOAD_ErrWrongChar(h[0]);
    // The length word counts three more than the entry bytes: 23 gives 20 bytes of entries, and 3
    // gives an empty record. The two trailer bytes are read apart, which leaves the file at the
    // next header.
    std::vector<std::uint8_t> e(length - HP_LENGTH_OVERHEAD);
    LOAD_ReadExactOrEof(e.data(), static_cast<std::uint32_t>(e.size()));
    std::uint8_t trailer[HP_RECORD_TRAILER];
    LOAD_ReadExactOrEof(trailer, HP_RECORD_TRAILER);
    return e;
}

struct Cursor {
    // Only a reference, so the vector must outlive the cursor and every pointer that Take
    // returned.
    const std::vector<std::uint8_t>& e;
    std::size_t at = 0;
    const std::uint8_t* Take(std::size_t n) {
        // An entry has to end inside its own record; one that runs over the end is rejected before
        // a pointer into it is formed.
        if (at + n > e.size()) LOAD_ErrWrongChar(0);
        const std::uint8_t* p = e.data() + at;
        at += n;
        return p;
    }
    bool More() const { return at < e.size(); }
};

void AddLabel(const char* name, int length, std::uint32_t address, std::uint8_t segment, SymbolItem* parent, std::uint8_t itemClass) {
    SymbolItem t{};
    t.start = address;
    // A label covers no bytes, so its end lies one below its start.
    t.end = address - 1;
    t.location = g_hp.classes[segment & 3];
    t.kind = SYM_KIND_LABEL;
    t.itemClass = itemClass;
    t.parent = parent;
    // With PACK the label goes through the name hash, which exists only from the linker header
    // step until FreeHash.
    if (g_hp.hashed) SYM_HashFindOrAddStatic(&t, name, length);
    else SYM_AddStatic(&t, name, length);
}

// A symbol entry: descriptor, name, address; the name's length (a trailing blank dropped).
int SymbolEntry(Cursor& c, char* name, std::uint8_t* segment, std::uint32_t* address) {
    // The upper four bits hold the length less one, the low two the segment: 0x51 is a
    // six-character name in segment 1. The length is thus 1 to 16, which fits the callers' buffers
    // with the closing zero.
    const std::uint8_t d = *c.Take(1);
    int n = (d >> 4) + 1;
    std::memcpy(name, c.Take(static_cast<std::size_t>(n)), static_cast<std::size_t>(n));
    if (name[n - 1] == ' ') --n;
    name[n] = 0;
    *segment = d & 3;
    *address = Address(c.Take(g_hp.addressSize));
    return n;
}

void Globals(const std::vector<std::uint8_t>& e) {
    Cursor c{e};
    char name[HP_NAME_MAX + 1];
    while (c.More()) {
        std::uint8_t segment;
        std::uint32_t address;
        const int n = SymbolEntry(c, name, &segment, &address);
        // Global addresses are used as read, without a module base, unlike the local ones in
        // AssemblerRecord.
        AddLabel(name, n, address, segment, g_hp.global, 'A');
    }
}

void Modules(const std::vector<std::uint8_t>& e) {
    Cursor c{e};
    while (c.More()) {
        const std::uint32_t n = *c.Take(1);
        // The length byte n stands for 2n + 1 characters, so there is always a first one whose top
        // bit can be cleared below.
        std::string shortName(reinterpret_cast<const char*>(c.Take(2 * n + 1)), 2 * n + 1);
        const std::uint8_t f = *c.Take(1);
        shortName[0] = static_cast<char>(shortName[0] & ~HP_NAME_FLAG);
        // The flag bits choose the formula for the second name's length: 0x05 gives 5 * 2 + 1 = 11
        // characters, 0x83 gives 3 * 2 - 1 = 5.
        const std::uint32_t k = (f & HP_MODULE_NOT) ? (f & HP_MODULE_SHORT_LENGTH) * 2u - 1u : (f & HP_MODULE_LENGTH) * 2u + 1u;
        std::string fullName(reinterpret_cast<const char*>(c.Take(k)), k);
        const std::uint8_t* bases = c.Take(HP_MODULE_BASES);
        // Skipped only now, after names and bases were taken, so that the cursor stands at the
        // next entry.
        if (f & HP_MODULE_NOT) continue;
        // Reassigning through c_str cuts each name at its first zero byte, which drops the
        // padding.
        shortName = shortName.c_str();
        fullName = fullName.c_str();
        std::string name = g_hp.fullNames ? fullName : shortName;
        if (const std::size_t dot = name.rfind('.'); dot != std::string::npos) name.resize(dot);
        // The bases in front of the name, the full source name behind it.
        const std::size_t bytes = sizeof(HpModuleBases) + name.size() + 1 + fullName.size() + 1;
        // One block holds bases, name and full name, each text with its closing zero. With "main"
        // and "main.C" that is 8 + 5 + 7 = 20 bytes.
        auto* block = static_cast<char*>(SYM_Alloc(bytes));
        const HpModuleBases b{Address32(bases + 4), Address32(bases + 8)};
        std::memcpy(block, &b, sizeof b);
        char* text = block + sizeof b;
        std::memcpy(text, name.c_str(), name.size() + 1);
        std::memcpy(text + name.size() + 1, fullName.c_str(), fullName.size() + 1);
        SymbolModule m{};
        m.start = Address32(bases);
        // The module starts out empty; Sections gives it its real range when a program section
        // refers to it.
        m.end = m.start - 1;
        m.location = LOAD_Options().programClass;
        m.kind = SYM_KIND_MODULE;
        m.itemClass = 'A';
        m.parent = SYM_CurrentProgram();
        SymbolModule* added = SYM_AddModule(&m, text, static_cast<int>(name.size()));
        // The name must point into the block, because FullSourceName and Bases work out their
        // places from it.
        added->name = text;
    }
}

// Valid only for modules made by Modules, and only until Finish renames them. The global module
// has no such block.
const char* FullSourceName(const SymbolModule* m) { return m->name + m->nameLength + 1; }
const HpModuleBases& Bases(const SymbolModule* m) { return *reinterpret_cast<const HpModuleBases*>(m->name - sizeof(HpModuleBases)); }

void Sections(const std::vector<std::uint8_t>& e) {
    static const char* const kSuffix[] = {"_abs", "_prog", "_data", "_common"};
    Cursor c{e};
    while (c.More()) {
        const std::uint8_t* p = c.Take(HP_SECTION_ENTRY);
        const std::uint32_t n = p[HP_SECTION_NAME_LENGTH];
        std::string raw(reinterpret_cast<const char*>(c.Take(2 * n + 1)), 2 * n + 1);
        raw = raw.c_str();
        const std::uint32_t start = Address32(p), end = Address32(p + 4);
        // The big-endian word holds the module number in its upper 14 bits and the segment in the
        // lower two: the bytes 01 09 give module 64 + 2 = 66 and segment 1.
        const std::uint32_t module = p[HP_SECTION_MODULE] * 64u + (p[HP_SECTION_MODULE + 1] >> 2);
        const std::uint8_t segment = p[HP_SECTION_MODULE + 1] & 3;
        char part[FILE_PATH_MAX];
        SYM_FileNamePart(part, raw.c_str());
        std::string name(part);
        if (const std::size_t dot = name.rfind('.'); dot != std::string::npos) name.resize(dot);
        name += kSuffix[segment];
        if (segment == HP_SEG_PROGRAM) {
            auto* m = static_cast<SymbolItem*>(g_hp.global);
            // Numbers count from 0 at the module behind the global one, so module 0 takes one
            // step. A number past the end of the list sets nothing.
            for (std::uint32_t i = 0; m && i <= module; ++i) m = m->next;
            if (m) m->start = start, m->end = end;
        }
        // An empty section gets no record, but its module has already taken over the range above.
        if (end + 1 == start) continue;
        SectionRecord t{};
        t.start = start;
        t.end = end;
        t.location = g_hp.classes[segment];
        t.kind = 'A';
        t.itemClass = 'A';
        t.parent = SYM_CurrentProgram();
        t.words[3] = segment == HP_SEG_PROGRAM ? 0x24 : 0x23;
        SYM_AddSection(&t, name.c_str(), static_cast<int>(name.size()));
    }
}

bool LinkerRecord() {
    std::uint8_t h[HP_RECORD_HEADER];
    if (!Header(h)) return false;
    switch (h[3]) {
        case HP_REC_HEADER: {
            if (h[2] != 0) LOAD_ErrWrongChar(h[2]);
            std::uint8_t rest[HP_HEADER_REST];
            LOAD_ReadExactOrEof(rest, HP_HEADER_REST);
            // The byte counts words: 1 gives 2-byte and 2 gives 4-byte addresses. This has to be
            // known before any symbol entry is read, as it decides where the next entry starts.
            const std::uint32_t size = 2u * rest[HP_HEADER_ADDRESS_SIZE];
            if (size != 2 && size != 4) LOAD_ErrWrongChar(rest[HP_HEADER_ADDRESS_SIZE]);
            g_hp.addressSize = size;
            return true;
        }
        case HP_REC_GLOBALS: Globals(Entries(h)); return true;
        case HP_REC_MODULES: Modules(Entries(h)); return true;
        case HP_REC_SECTIONS: Sections(Entries(h)); return true;
        default: LOAD_ErrWrongChar(h[3]);
    }
}

// "#", blanks and decimal digits: a line number; -1 for any other name.
int LineNumber(const char* name) {
    // "#  42" gives 42, while "#" alone and "#4a" give -1 and so become ordinary labels in
    // AssemblerRecord.
    if (name[0] != '#') return -1;
    const char* p = name + 1;
    while (*p == ' ') ++p;
    if (!*p) return -1;
    int v = 0;
    for (; *p; ++p) {
        if (*p < '0' || *p > '9') return -1;
        v = v * 10 + (*p - '0');
    }
    return v;
}

void Line(SymbolModule* m, int number, std::uint32_t address) {
    HpState& s = g_hp;
    // The source record is made at the module's first line number, so a module without line
    // symbols gets none.
    if (!s.source) {
        SourceRecord src{};
        src.kind = SYM_KIND_MODULE;
        src.parent = m;
        SYM_NormalizeSourcePath(src.path, FullSourceName(m));
        src.state = -1;
        char part[FILE_PATH_MAX];
        SYM_FileNamePart(part, src.path);
        s.source = SYM_AddSource(&src, part, static_cast<int>(std::strlen(part)));
        m->source = s.source;
        s.lastLine = nullptr;
    }
    LineRecord* p = s.lastLine;
    if (p && number <= p->lastLine) return;
    if (p && p->start == address) {
        p->lastLine = number;
        return;
    }
    if (p) p->end = address - 1;
    s.lastLine = SYM_AppendLine(s.source, address, p ? p->lastLine + 1 : 1, number);
}

bool AssemblerRecord() {
    HpState& s = g_hp;
    std::uint8_t h[HP_RECORD_HEADER];
    if (!Header(h)) return false;
    if (h[3] != HP_REC_LOCALS) LOAD_ErrWrongChar(h[3]);
    // Kept in a named vector because the cursor refers to it for the whole loop.
    const std::vector<std::uint8_t> e = Entries(h);
    Cursor c{e};
    SymbolModule* m = s.cursor;
    const HpModuleBases& b = Bases(m);
    char name[HP_NAME_MAX + 1];
    while (c.More()) {
        std::uint8_t segment;
        std::uint32_t address;
        SymbolEntry(c, name, &segment, &address);
        // Local addresses are relative to the module's base for their segment; absolute ones stay
        // as they are. The program base is the module's start, which Sections may have replaced by
        // the section's start.
        if (segment == HP_SEG_PROGRAM) address += m->start;
        else if (segment == HP_SEG_DATA) address += b.data;
        else if (segment == HP_SEG_COMMON) address += b.common;
        const int line = LineNumber(name);
        if (line >= 0) Line(m, line, address);
        else AddLabel(name, static_cast<int>(std::strlen(name)), address, segment, m, 'B');
    }
    return true;
}

// ---- Steps ------------------------------------------------------------------------------------------

void NextModule() {
    HpState& s = g_hp;
    s.cursor = s.cursor ? static_cast<SymbolModule*>(s.cursor->next) : nullptr;
}

int Finish() {
    FreeHash();
    SymbolProgram* p = SYM_CurrentProgram();
    for (auto* m = static_cast<SymbolModule*>(p->lists[SYM_LIST_MODULES].head); m; m = static_cast<SymbolModule*>(m->next)) {
        char part[FILE_PATH_MAX];
        SYM_FileNamePart(part, m->name);
        // Renaming must wait until all assembler files are read, since it breaks the link between
        // a name and the block around it.
        if (std::strcmp(part, m->name) != 0) SYM_SetName(m, part, static_cast<int>(std::strlen(part)));
        // A module that is still empty, such as 0x400 to 0x3FF, gets one fixed inverted range
        // instead.
        if (m->start == m->end + 1) m->start = 0xFFFFFFFFu, m->end = 0;
    }
    const LoadOptions& o = LOAD_Options();
    if (o.baseAddress.offset) SYM_RelocateProgram((o.loadClass & 0xFFFF) | SYM_PROGRAM_CLASS, o.baseAddress.offset);
    return 0;
}

// Returns 1 when there is more to do and 0 when the load is complete. A break leaves only the
// switch, so the loop goes on with whatever step is now set.
int LoadStep() {
    HpState& s = g_hp;
    LoadContext& c = LOAD_Context();
    std::snprintf(c.formatName, sizeof c.formatName, "HP");
    const std::uint32_t deadline = HOST_GetTickCount() + c.stepBudget;
    for (;;) {
        switch (s.step) {
            case HP_ABSOLUTE_HEADER: {
                SkipFileHeader();
                std::uint8_t h[HP_RECORD_HEADER];
                if (Header(h)) {
                    if (h[2] != 0) LOAD_ErrWrongChar(h[2]);
                    // The first record of the absolute file is read past, its length again
                    // counting one more than the bytes that follow. Length 0 skips nothing.
                    std::vector<std::uint8_t> skip(U16(h) ? U16(h) - 1 : 0);
                    LOAD_ReadExactOrEof(skip.data(), static_cast<std::uint32_t>(skip.size()));
                }
                s.step = HP_ABSOLUTE;
                break;
            }
            case HP_ABSOLUTE:
                if (AbsoluteRecord()) break;
                // A missing linker file is no error: the load ends with the code alone.
                if (!s.readL || !OpenCompanion(WithExtension(c.fileName, ".L").c_str())) return Finish();
                s.step = HP_LINKER_HEADER;
                break;
            case HP_LINKER_HEADER: {
                const LoadOptions& o = LOAD_Options();
                s.classes[HP_SEG_ABSOLUTE] = s.classes[HP_SEG_COMMON] = o.defaultClass;
                s.classes[HP_SEG_PROGRAM] = o.programClass;
                s.classes[HP_SEG_DATA] = o.dataClass;
                SkipFileHeader();
                if (s.pack) {
                    SYM_CreateNameHash(100000, 30);
                    s.hashed = true;
                }
                s.global = SYM_AddGlobalModule();
                s.step = HP_LINKER;
                break;
            }
            case HP_LINKER:
                if (LinkerRecord()) break;
                if (!s.readA) return Finish();
                // Modules are visited in list order, and the module records are complete by now
                // because the linker file has been read to its end.
                s.cursor = static_cast<SymbolModule*>(SYM_CurrentProgram()->lists[SYM_LIST_MODULES].head);
                s.step = HP_NEXT_MODULE;
                break;
            case HP_NEXT_MODULE: {
                if (!s.cursor) return Finish();
                // The global module has neither a source name nor bases, so it must be passed over
                // before FullSourceName is used.
                if (s.cursor == s.global) {
                    NextModule();
                    break;
                }
                char path[SYM_SOURCE_PATH_SIZE];
                SYM_NormalizeSourcePath(path, FullSourceName(s.cursor));
                const std::string name = WithExtension(path, ".A");
                if (!OpenCompanion(name.c_str())) {
                    if (s.warn) {
                        std::snprintf(LOAD_State().messageArgs[0], sizeof LOAD_State().messageArgs[0], "%s", name.c_str());
                        LOAD_Warning("#load_lfnfd");
                    }
                    NextModule();
                    break;
                }
                SkipFileHeader();
                // Cleared for each module; otherwise Line would add this module's lines to the
                // source of the previous one.
                s.source = nullptr;
                s.lastLine = nullptr;
                s.step = HP_ASSEMBLER;
                break;
            }
            case HP_ASSEMBLER:
                if (AssemblerRecord()) break;
                NextModule();
                s.step = HP_NEXT_MODULE;
                break;
            default: return 0;
        }
        // The signed difference stays right when the tick counter wraps: tick 5 against deadline
        // 0xFFFFFFF0 gives 21. The test comes after the work, so every call makes some progress.
        if (static_cast<std::int32_t>(HOST_GetTickCount() - deadline) > 0) return 1;
    }
}

}  // namespace

const LoaderDescriptor HP_Descriptor = {
    Reset, ReadOptions, LOAD_DefaultPreCheck, LoadStep, Cleanup,
    LOAD_NotImplementedSlot, LOAD_NotImplementedSlot, LOAD_NotImplementedSlot, LOAD_NotImplementedSlot,
    LOAD_DefaultCleanup, "HP"};

void HP_Register() { LOAD_SetObjectDescriptor(LF_HP, &HP_Descriptor); }
