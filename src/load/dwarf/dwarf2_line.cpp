// DWARF 2 line-number programs: one program per module made from a compilation unit, run as
// DWARF's state machine; rows become line records, files become source records.
#include <cstring>
#include <string>
#include <vector>

#include "core/timing.h"
#include "load/dwarf/dwarf2_internal.h"
#include "load/dwarf/dwarf_names.h"
#include "load/load.h"

namespace {

// Walks the module list in timed steps and turns each module's line-number program into line
// records hung on source records. DW2_StartLines must set the list position before
// DW2_ReadLineStep, which calls RunProgram for one module at a time. RunProgram reads the header
// into a Program, then keeps the current Row while it runs the opcodes. SourceOf makes or finds a
// source record on the first use of a file and shares it between units through
// DW2_State().sources.
constexpr std::uint32_t kMaxDirs = 2048, kMaxFiles = 2048, kTextRoom = 131072;
// Assemblers write version 3 line programs for DWARF 2 units; their header has the version 2
// layout, and the opcodes version 3 adds are standard opcodes whose operands the header counts.
constexpr std::uint32_t kNewestLineVersion = 3;

struct LineFile {
    std::string name;
    std::uint32_t dir = 0;
    SourceRecord* source = nullptr;
};

struct Program {
    std::vector<std::string> dirs;
    std::vector<LineFile> files;
    std::uint32_t textUsed = 0;
    SymbolModule* owner = nullptr;
    const Dw2Module* info = nullptr;
};

// Only the first 255 bytes are kept, but the cursor moves past the whole string, so the next read
// stays in step. An empty result is what ends the directory and file lists.
std::string ReadText(Dw2Cursor& c, Program& p) {
    const void* zero = std::memchr(c.p, 0, c.Left());
    if (!zero) LOAD_ErrWrongItem();
    const auto n = static_cast<std::uint32_t>(static_cast<const std::uint8_t*>(zero) - c.p);
    if (p.textUsed + 256 >= kTextRoom) LOAD_ErrWrongItem();
    std::string text(reinterpret_cast<const char*>(c.p), std::min<std::uint32_t>(n, 255));
    p.textUsed += static_cast<std::uint32_t>(text.size()) + 1;
    c.p += n + 1;
    return text;
}

void ReadFileEntry(Dw2Cursor& c, Program& p, std::string name) {
    if (p.files.size() >= kMaxFiles) LOAD_ErrWrongItem();
    LineFile f;
    f.name = std::move(name);
    f.dir = c.ULEB();
    // Modification time and file length are not kept, but must be read to reach the next entry.
    c.ULEB();
    c.ULEB();
    p.files.push_back(std::move(f));
}

// A name that is already absolute, with a leading slash or backslash or a drive letter such as C:,
// is kept without the directory.
std::string Join(const std::string& dir, const std::string& name) {
    if (dir.empty() || name.empty() || name[0] == '/' || name[0] == '\\' || (name.size() > 1 && name[1] == ':'))
        return name;
    if (dir.back() == '/' || dir.back() == '\\') return dir + name;
    return dir + "/" + name;
}

// k counts from 0, while the line program counts files from 1. The record found is cached in the
// file entry, and mayBeFirst lets it become the owner's main source if none is set yet.
SourceRecord* SourceOf(Program& p, std::uint32_t k, bool mayBeFirst) {
    if (k >= p.files.size()) return nullptr;
    LineFile& f = p.files[k];
    if (f.source) return f.source;
    std::string path;
    if (f.dir) {
        // Directory numbers count from 1 and 0 means the compilation directory; a number past the
        // table leaves the bare name.
        path = f.dir <= p.dirs.size() ? Join(p.dirs[f.dir - 1], f.name) : f.name;
    } else {
        path = Join(p.info->compDir, f.name);
    }
    char full[SYM_SOURCE_PATH_SIZE], part[SYM_SOURCE_PATH_SIZE];
    const std::string cut = path.substr(0, SYM_SOURCE_PATH_SIZE - 1);
    SYM_NormalizeSourcePath(full, cut.c_str());
    SYM_FileNamePart(part, cut.c_str());
    const int n = static_cast<int>(std::strlen(part));
    SourceRecord* first = p.owner->source;
    // Only the file name is compared with the owner's first source, not the path, so a match
    // reuses that record even when the directories differ.
    if (first && first->nameLength == n && std::memcmp(first->name, part, static_cast<std::size_t>(n)) == 0) {
        f.source = first;
    } else {
        // A source of the same path made for an earlier unit of the module is shared.
        std::string key(reinterpret_cast<const char*>(&p.owner), sizeof p.owner);
        key += full;
        SourceRecord*& known = DW2_State().sources[key];
        if (!known) {
            SourceRecord t{};
            t.itemClass = 'A';
            t.parent = p.owner;
            t.state = -1;
            std::memcpy(t.path, full, sizeof t.path);
            known = SYM_AddSource(&t, part, n);
        }
        f.source = known;
    }
    if (!p.owner->source && mayBeFirst) p.owner->source = f.source;
    return f.source;
}

// isStmt has three states: 1 makes rows, 0 holds them back, and -1 mutes them until the next
// reset, because DW_LNS_negate_stmt does not toggle it.
struct Row {
    std::uint32_t address = 0;
    std::int32_t line = 1;
    std::uint32_t column = 0;
    int isStmt = 1;
    SourceRecord* source = nullptr;
    LineRecord* last = nullptr;
};

void MakeRow(const Row& r, Row& state) {
    if (r.isStmt <= 0 || !r.source) return;
    LineRecord* made = SYM_AppendLine(r.source, r.address, r.line, r.line);
    if (SYM_LineMode()) {
        auto* l = static_cast<LineRecordLong*>(made);
        l->firstColumn = l->lastColumn = static_cast<std::int16_t>(r.column);
    }
    state.last = made;
}

void RunProgram(SymbolModule* module, const Dw2Module& info) {
    Dw2State& d = DW2_State();
    const Dw2Options& opt = DW2_Options();
    const std::uint32_t offset = info.lineOffset - d.s.line.address;
    if (offset >= d.s.line.size) LOAD_ErrWrongItem();
    const std::uint8_t* base = d.s.line.data;
    Dw2Cursor c{base + offset, base + d.s.line.size, d.s.bigEndian};
    const std::uint8_t* header = c.p;
    const std::uint32_t total = c.U32();
    const std::uint32_t version = c.U16();
    if (version < 1 || version > kNewestLineVersion) LOAD_ErrWrongItem();
    const std::uint32_t prologue = c.U32();
    const std::uint32_t minInst = c.U8();
    const int defaultStmt = opt.forceLines ? 1 : (c.U8() ? 1 : 0);
    if (opt.forceLines) c.U8();
    const auto lineBase = static_cast<std::int8_t>(c.U8());
    const std::uint32_t lineRange = c.U8();
    const std::uint32_t opcodeBase = c.U8();
    std::vector<std::uint8_t> lengths(256, 0);
    // The operand counts of the nine standard opcodes are read even when opcode_base is smaller.
    const std::uint32_t counted = std::max<std::uint32_t>(opcodeBase, DW_LNS_fixed_advance_pc + 1);
    for (std::uint32_t i = 1; i < counted; ++i) lengths[i] = static_cast<std::uint8_t>(c.U8());
    // total does not count its own four bytes. The sum is made in 64 bits so that a huge length
    // cannot wrap, and is then cut to the section.
    const std::uint64_t endOffset = static_cast<std::uint64_t>(header - base) + total + 4;
    const std::uint8_t* end = base + std::min<std::uint64_t>(endOffset, d.s.line.size);
    Program p;
    p.owner = info.reused ? info.reused : module;
    p.info = &info;
    for (;;) {
        std::string dir = ReadText(c, p);
        if (dir.empty()) break;
        if (p.dirs.size() >= kMaxDirs) LOAD_ErrWrongItem();
        p.dirs.push_back(std::move(dir));
    }
    for (;;) {
        std::string name = ReadText(c, p);
        if (name.empty()) break;
        ReadFileEntry(c, p, std::move(name));
    }
    // File 0 is the default source of the rows, so an empty file table gets one entry.
    if (p.files.empty()) {
        LineFile f;
        f.name = p.dirs.empty() ? "" : p.dirs[0];
        p.files.push_back(f);
    }
    // The prologue length counts from behind itself, which is 4 + 2 + 4 = 10 bytes into the
    // header. The jump only goes forward; otherwise the program starts right behind the file
    // table.
    const std::uint8_t* start = header + prologue + 10;
    if (prologue <= 256 && !opt.bugfix && start >= c.p) c.p = start;
    // The rows, then the functions' source positions.
    [&] {
        // The returns in here leave only the lambda, so the function positions below are still
        // handled.
        if (c.p >= end) return;
        c.end = end;
        Row r;
        auto reset = [&] {
            r.address = 0;
            r.line = 1;
            r.column = 0;
            r.isStmt = defaultStmt;
            r.last = nullptr;
        };
        reset();
        const std::uint32_t range = lineRange ? lineRange : 1;
        // The second form (BUGFIX2) is for compilers whose programs expect a row after every opcode.
        const bool second = opt.bugfix2;
        if (second) r.source = SourceOf(p, 0, true);
        while (c.p < c.end) {
            const std::uint32_t op = c.U8();
            if (op >= opcodeBase) {
                const std::uint32_t a = op - opcodeBase;
                // A special opcode moves both line and address. With opcodeBase 10, lineBase -5,
                // range 14 and minInst 2, opcode 75 gives a = 65: the line grows by -5 + 9 = 4 and
                // the address by 4 * 2 = 8.
                r.line += lineBase + static_cast<std::int32_t>(a % range);
                r.address += (a / range) * minInst;
                MakeRow(r, r);
                continue;
            }
            switch (op) {
                case DW_LNS_copy: MakeRow(r, r); continue;
                case DW_LNS_advance_pc: r.address += c.ULEB() * minInst; break;
                case DW_LNS_advance_line: r.line += c.SLEB(); break;
                case DW_LNS_set_file: {
                    const std::uint32_t n = c.ULEB();
                    if (n == 0 && !second) {
                        r.source = nullptr;
                    } else if (n == 0 || n - 1 >= p.files.size()) {
                        LOAD_WarnWrongItem();
                        r.source = nullptr;
                    } else {
                        r.source = SourceOf(p, n - 1, second || n == 1);
                    }
                    break;
                }
                case DW_LNS_set_column: r.column = c.ULEB(); break;
                case DW_LNS_negate_stmt: if (r.isStmt >= 0) r.isStmt = r.isStmt ? 0 : 1; break;
                case DW_LNS_set_basic_block: break;
                case DW_LNS_const_add_pc: r.address += ((255 - opcodeBase) / range) * minInst; break;
                case DW_LNS_fixed_advance_pc: r.address += c.U16(); break;
                case DW_LNS_extended_op: {
                    c.ULEB();  // length
                    const std::uint32_t sub = c.U8();
                    if (sub == DW_LNE_end_sequence) {
                        // The end address lies one past the code: a sequence ending at 0x1010
                        // closes its last line at 0x100F.
                        if (r.last && r.address > r.last->end) r.last->end = r.address - 1;
                        if (c.p >= c.end) return;
                        reset();
                        if (second) MakeRow(r, r);
                        else r.source = SourceOf(p, 0, true);
                    } else if (sub == DW_LNE_set_address) {
                        r.address = c.U32();
                        if (second) {
                            if (r.address == 0 && !opt.anySym) r.isStmt = -1;
                            else MakeRow(r, r);
                            continue;
                        }
                        // Units without code, and sequences at address 0 in a module that starts
                        // elsewhere, get no rows. anySym lifts only the address rule.
                        if (info.noCode || (r.address == 0 && !opt.anySym && module->start != 0)) r.isStmt = -1;
                        if (!r.source) r.source = SourceOf(p, 0, true);
                    } else if (sub == DW_LNE_define_file && !second) {
                        std::string name = ReadText(c, p);
                        ReadFileEntry(c, p, std::move(name));
                    } else {
                        // The length read above is not used to skip, so an unknown sub-opcode is
                        // an error unless, in the first form, nothing follows it.
                        if (c.p >= c.end && !second) return;
                        LOAD_ErrWrongItem();
                    }
                    continue;
                }
                default:
                    // Standard opcodes this reader does not know: their ULEB128 operands are skipped
                    // by the header's operand counts, so that the program stays in step.
                    for (std::uint32_t k = 0; k < lengths[op]; ++k) c.ULEB();
                    break;
            }
            if (second) MakeRow(r, r);
        }
    }();
    if (!opt.ghills) return;
    const std::vector<Dw2SourcePosition>& positions = info.positions;
    for (std::size_t k = positions.size(); k-- > 0;) {
        const Dw2SourcePosition& f = positions[k];
        // Positions are taken from last to first, and the first one whose file is out of range or
        // was never resolved ends the whole walk.
        if (f.file == 0 || f.file > p.files.size() || !p.files[f.file - 1].source) break;
        Row row;
        row.address = f.start;
        row.line = static_cast<std::int32_t>(f.line);
        row.source = p.files[f.file - 1].source;
        MakeRow(row, row);
    }
}

}  // namespace

void DW2_StartLines() {
    SymbolProgram* p = SYM_CurrentProgram();
    DW2_State().lineModule = p ? static_cast<SymbolItem*>(p->lists[SYM_LIST_MODULES].head) : nullptr;
}

// Returns 1 when the time budget ran out with modules left, so the caller must call again, and 0
// when done. The clock is looked at only between modules, so a program that has begun is not
// interrupted.
int DW2_ReadLineStep() {
    Dw2State& d = DW2_State();
    const std::uint32_t deadline = HOST_GetTickCount() + LOAD_Context().stepBudget;
    while (d.lineModule) {
        // The signed difference survives a wrap of the tick counter: now 0xFFFFFFF0 against
        // deadline 0x10 gives -32, not yet late.
        if (static_cast<std::int32_t>(HOST_GetTickCount() - deadline) > 0) return 1;
        SymbolItem* m = d.lineModule;
        // The position moves on before the module runs, so an error raised in RunProgram does not
        // leave the same module to be read again.
        d.lineModule = m->next;
        auto it = d.modules.find(static_cast<SymbolModule*>(m));
        if (m == d.global || it == d.modules.end() || it->second.lineOffset == 0xFFFFFFFFu) continue;
        if (!d.s.line.size) continue;
        RunProgram(static_cast<SymbolModule*>(m), it->second);
    }
    return 0;
}
