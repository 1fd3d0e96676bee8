// The UBROF newer line and frame records: the file table with its include map, the line
// programs that number the code by global lines, and the call-frame programs that give the
// stack-offset records.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "core/files/file.h"
#include "core/timing.h"
#include "debug/access.h"
#include "link/emu_state.h"
#include "load/load.h"
#include "load/ubrof/ubrof_internal.h"

namespace {

// Decodes the file map, line programs and frame programs into source, line and stack records, and
// later derives stack offsets from the machine code itself. UB_LineMap fills the path table and
// the map from global lines to file lines; a line-program header then sets the number coding, and
// the programs after it use both through Emit and SourceOf. Frame programs depend likewise on
// factors and an offset left by an earlier common record. This state stays in g_p between records
// until UB_ResetPrograms. UB_NoteLoadedCode gathers the loaded address ranges, and UB_AnalyseStack
// walks the functions that lie within them.
UbState& S() { return UB_State(); }

constexpr std::uint32_t kMaxDirectories = 256, kDirectoryText = 8192, kMaxDepth = 99;
// Global line of the entry that closes the map. Emit skips entries with this value when it
// searches, so the closing entry can end a range but not match a line.
constexpr std::int32_t kMapEnd = 0x7FFFFFFF;
enum : std::uint8_t { MAP_ENTER = 1, MAP_LEAVE = 2, MAP_SET = 3 };
enum : std::uint8_t { LINES_HEADER = 1, LINES_PROGRAM = 2 };
enum : std::uint8_t { FRAME_COMMON = 2, FRAME_FUNCTION = 3, FRAME_SKIP_FIRST = 5, FRAME_SKIP_LAST = 7 };
// Line-program operations below the special ones.
enum : std::uint8_t {
    LP_EXTENDED = 0, LP_EMIT = 1, LP_ADVANCE = 2, LP_LINE = 3, LP_SKIP_V = 4, LP_SECOND = 5, LP_THIRD = 6,
    LP_NOP = 7, LP_BYTE = 8, LP_NOP2 = 9, LP_SKIP_S = 10, LP_SKIP_V2 = 11, LP_SKIP_V4 = 13, LP_SPECIAL = 14,
};
// Frame-program operations.
enum : std::uint8_t {
    FP_NOP = 0, FP_SET = 1, FP_ADVANCE = 2, FP_SKIP1 = 7, FP_SKIP2 = 9, FP_COMMON = 0x0C, FP_OFFSET = 0x0E,
    FP_RECORD = 0x40, FP_SKIP_V = 0x80, FP_NOP_HIGH = 0xC0,
};

// One run of global lines: global line g, from `global` up to the next entry's `global`, is line
// `line` + g - `global` of `file`.
struct MapEntry {
    std::int32_t global, line;
    std::uint32_t file;
};

struct Programs {
    std::vector<MapEntry> map;
    std::vector<std::string> paths;
    std::vector<std::uint32_t> lineCounts;
    // -1 means that no file has been entered yet; the 64-bit type leaves room for any 32-bit file
    // index beside it.
    std::int64_t firstFile = -1;
    std::uint32_t unit = 0, step = 1, opcodeBase = 0;
    // The ranges are divisors in LineProgram, so they start at 1 and a zero from the file is
    // turned into 1.
    std::int32_t base[3] = {}, range[3] = {1, 1, 1};
    std::uint32_t codeFactor = 1;
    std::int32_t dataFactor = 1, commonOffset = 0;
};
Programs g_p;

// Reads a signed number of seven bits per byte, lowest group first, with bit 6 of the last byte as
// the sign. The byte 0x7F gives -1; the bytes 0x80 0x7F give 0x3F80, which the sign fill turns
// into -128.
std::int32_t Snum() {
    std::uint32_t v = 0;
    int shift = 0;
    for (;; shift += 7) {
        const int b = UB_Byte();
        // The fifth byte has shift 28 and must be the last, since a further group would lie
        // outside 32 bits.
        if (shift == 28 && (b & 0x80)) LOAD_ErrWrongItem();
        v |= static_cast<std::uint32_t>(b & 0x7F) << shift;
        if (!(b & 0x80)) {
            // After a fifth byte the shift would be 35, which is undefined for a 32-bit value;
            // that byte has already filled the top bits, so no fill is needed.
            if ((b & 0x40) && shift + 7 < 32) v |= ~0u << (shift + 7);
            return static_cast<std::int32_t>(v);
        }
    }
}

// Line numbers are 32-bit: a sum beyond them is a line outside every map range.
std::int32_t LineSum(std::int64_t v) {
    if (v < INT32_MIN || v > INT32_MAX) LOAD_ErrWrongItem();
    return static_cast<std::int32_t>(v);
}
// Widens the first operand so that a sum is made in 64 bits and LineSum can check it; in 32 bits
// an overflow would be undefined before the check.
std::int64_t Wide(std::int32_t v) { return v; }

// The argument is evaluated before the body runs, so in End(UB_Vnum()) the position is taken after
// the length field and the end counts from the first byte behind it.
std::uint32_t End(std::uint32_t length) { return LOAD_FilePosition() + length; }
bool Before(std::uint32_t end) { return LOAD_FilePosition() < end; }

void SkipTo(std::uint32_t end) {
    while (Before(end)) UB_Byte();
}

// Makes the source record the first time a line needs the file; later calls find it in s.sources.
// Files that no line refers to therefore get no record from here.
SourceRecord* SourceOf(std::uint32_t file) {
    UbState& s = S();
    if (file >= g_p.paths.size() || file >= s.sources.size()) LOAD_ErrWrongItem();
    if (!s.sources[file]) {
        SourceRecord src{};
        src.kind = 0x41;
        src.itemClass = 0x41;
        src.parent = s.module;
        SYM_NormalizeSourcePath(src.path, g_p.paths[file].c_str());
        src.state = -1;
        char part[SYM_SOURCE_PATH_SIZE];
        SYM_FileNamePart(part, src.path);
        s.sources[file] = SYM_AddSource(&src, part, static_cast<int>(std::strlen(part)));
        // The module takes the first file the map entered as its source, unless it has one
        // already.
        if (static_cast<std::int64_t>(file) == g_p.firstFile && s.module && !s.module->source) s.module->source = s.sources[file];
    }
    return s.sources[file];
}

struct LineState {
    std::uint32_t address;
    std::int32_t line = 0, second = 0, third = 0;
    std::int32_t low = 1, high = 0;  // the map range, empty at first
    const MapEntry* entry = nullptr;
};

// Turns the current global line into a file line and appends it. The range of the last match is
// kept in the state, so the map is searched again only when the line leaves that range.
void Emit(LineState& st) {
    UbState& s = S();
    if (st.line < st.low || st.line >= st.high) {
        const MapEntry* found = nullptr;
        // The last match in map order wins, so of entries with the same global line, as an empty
        // include file can leave them, the later one counts.
        for (const MapEntry& e : g_p.map)
            if (e.global != kMapEnd && e.global <= st.line) found = &e;
        if (!found) LOAD_ErrWrongItem();
        st.entry = found;
        st.low = found->global;
        st.high = (found + 1 < g_p.map.data() + g_p.map.size()) ? (found + 1)->global : kMapEnd;
        if (found->file >= g_p.paths.size()) LOAD_ErrWrongItem();
        if (st.line < st.low || st.line >= st.high) LOAD_ErrWrongItem();
    }
    s.lastLine = SYM_AppendLine(SourceOf(st.entry->file), st.address, LineSum(Wide(st.entry->line) + st.line - st.low),
                                st.second);
}

void LineProgram(std::uint32_t end) {
    UbState& s = S();
    // A program is decoded with the bases and ranges of the last header, so it must name the same
    // unit.
    if (UB_Vnum() != g_p.unit) LOAD_ErrWrongItem();
    for (int i = 0; i < 8; ++i) UB_Vnum();
    LineState st;
    st.address = s.locationCounter;
    while (Before(end)) {
        const int op = UB_Byte();
        switch (op) {
            case LP_EXTENDED: LOAD_ErrWrongItem();
            case LP_EMIT: Emit(st); break;
            case LP_ADVANCE: st.address += UB_Vnum() * g_p.step; break;
            case LP_LINE: st.line = LineSum(Wide(st.line) + Snum()); break;
            case LP_SKIP_V: case LP_SKIP_V2: case LP_SKIP_V2 + 1: case LP_SKIP_V4: UB_Vnum(); break;
            case LP_SECOND: st.second = LineSum(Wide(st.second) + Snum()); break;
            case LP_THIRD: st.third = LineSum(Wide(st.third) + Snum()); break;
            case LP_NOP: case LP_NOP2: break;
            case LP_BYTE: UB_Byte(); break;
            case LP_SKIP_S: Snum(); break;
            // Operations from 14 up pack four steps into 16 bits as mixed-radix digits, the line
            // first and the address last. With opcodeBase 14, ranges 10, 5, 1 and bases -3, 0, 0,
            // the bytes 15 and 23 give v = 279: the line moves by 9 - 3 = 6, v becomes 27,
            // `second` moves by 2, v becomes 5, and the address moves by 5 steps.
            default: {
                std::int32_t v = ((op << 8) | UB_Byte()) - static_cast<std::int32_t>(g_p.opcodeBase * 256);
                const std::int32_t* r = g_p.range;
                st.line = LineSum(Wide(st.line) + v % r[0] + g_p.base[0]);
                v /= r[0];
                st.second = LineSum(Wide(st.second) + v % r[1] + g_p.base[1]);
                v /= r[1];
                st.third = LineSum(Wide(st.third) + v % r[2] + g_p.base[2]);
                v /= r[2];
                st.address += static_cast<std::uint32_t>(v) * g_p.step;
                Emit(st);
            }
        }
    }
}

// Runs a frame program from the given address and offset. Setting the offset records nothing by
// itself: a record is made when an operation from 0x40 to 0x7F comes.
void FrameProgram(std::uint32_t end, std::uint32_t loc, std::int32_t offset) {
    bool added = false;
    auto add = [&] {
        StackRecord r{};
        r.address = loc;
        r.value = static_cast<std::uint32_t>(offset);
        SYM_AddStackRecord(&r);
        added = true;
    };
    std::uint8_t b[4];
    while (Before(end)) {
        const int op = UB_Byte();
        if (op >= FP_NOP_HIGH) continue;
        if (op >= FP_SKIP_V) {
            UB_Vnum();
            continue;
        }
        // The record takes the address before the advance. With codeFactor 2, address 0x1000 and
        // offset 4, operation 0x43 records offset 4 at 0x1000 and moves on to 0x1006.
        if (op >= FP_RECORD) {
            add();
            loc += static_cast<std::uint32_t>(op - FP_RECORD) * g_p.codeFactor;
            continue;
        }
        switch (op) {
            case FP_NOP: break;
            case FP_SET: UB_Read(b, 4); loc = UB_U32(b) * g_p.codeFactor; break;
            case FP_ADVANCE: UB_Read(b, 4); loc += b[0] * g_p.codeFactor; break;
            case FP_SKIP1: UB_Vnum(); break;
            case FP_SKIP2: UB_Vnum(); UB_Vnum(); break;
            // This leaves the running offset alone: it sets the offset at which the function
            // records that follow will start.
            case FP_COMMON: UB_Vnum(); g_p.commonOffset = static_cast<std::int32_t>(UB_Vnum()) * g_p.dataFactor; break;
            case FP_OFFSET: offset = static_cast<std::int32_t>(UB_Vnum()) * g_p.dataFactor; break;
            default: LOAD_ErrWrongItem();
        }
    }
    // The last advance moved the address past the last record, so the final offset is recorded
    // there as well. A program without record operations adds nothing.
    if (added) add();
}

}  // namespace

// Reads the directories, then the files, then the map program. The map program simulates the
// include nesting: line[depth] is the line at which the file of that depth stands, and `global` is
// the global line that belongs to it.
void UB_LineMap() {
    UbState& s = S();
    const std::uint32_t end = End(UB_Vnum());
    const std::uint32_t directories = UB_Vnum();
    if (directories > kMaxDirectories) LOAD_ErrWrongItem();
    std::vector<std::string> dirs;
    std::uint32_t text = 0;
    char buffer[256];
    for (std::uint32_t i = 0; i < directories; ++i) {
        const std::uint32_t n = UB_Vnum();
        // The text total counts one terminator for each name, and 255 keeps the name within the
        // buffer.
        if (n > 255 || text + n + 1 > kDirectoryText) LOAD_ErrWrongItem();
        UB_Read(reinterpret_cast<std::uint8_t*>(buffer), n);
        dirs.emplace_back(buffer, n);
        text += n + 1;
    }
    const std::uint32_t files = UB_Vnum();
    // s.sources is not grown here, so a larger file count would write beyond it in the loop below.
    if (files > s.sources.size()) LOAD_ErrWrongItem();
    g_p.paths.assign(files, std::string());
    g_p.lineCounts.assign(files, 0);
    for (std::uint32_t i = 0; i < files; ++i) {
        UB_Vnum();
        const std::uint32_t n = UB_Vnum();
        if (n > 255) LOAD_ErrWrongItem();
        UB_Read(reinterpret_cast<std::uint8_t*>(buffer), n);
        const std::uint32_t d = UB_Vnum();
        if (d > dirs.size()) LOAD_ErrWrongItem();
        std::uint8_t unused[6];
        UB_Read(unused, 6);
        g_p.lineCounts[i] = UB_Vnum();
        // Directory numbers start at 1 and 0 means none. The parts are joined without a separator,
        // so the directory text has to bring its own.
        g_p.paths[i] = (d ? dirs[d - 1] : std::string()) + std::string(buffer, n);
        // Clears the slot left by an earlier map, or SourceOf would return the record of another
        // file.
        s.sources[i] = nullptr;
    }
    g_p.map.clear();
    g_p.firstFile = -1;
    std::int32_t global = 0;
    std::int32_t line[kMaxDepth + 2] = {};
    std::uint32_t file[kMaxDepth + 2] = {};
    std::uint32_t depth = 0;
    while (Before(end)) {
        switch (UB_Byte()) {
            case MAP_ENTER: {
                const std::int64_t x = UB_Vnum();
                global = LineSum(1 + x + global - line[depth]);
                line[depth] = LineSum(x + 1);
                const std::uint32_t f = UB_Vnum();
                if (++depth > kMaxDepth) LOAD_ErrWrongItem();
                file[depth] = f;
                line[depth] = 1;
                if (g_p.firstFile < 0) g_p.firstFile = f;
                g_p.map.push_back({global, 1, f});
                break;
            }
            case MAP_LEAVE: {
                if (!depth) LOAD_ErrWrongItem();
                const std::uint32_t count = file[depth] < files ? g_p.lineCounts[file[depth]] : 0;
                global = LineSum(1 + Wide(global) + count - line[depth]);
                --depth;
                g_p.map.push_back({global, line[depth], file[depth]});
                break;
            }
            case MAP_SET: {
                global = LineSum(Wide(global) + UB_Vnum() - line[depth]);
                file[depth] = UB_Vnum();
                line[depth] = LineSum(UB_Vnum());
                g_p.map.push_back({global, line[depth], file[depth]});
                break;
            }
            default: break;
        }
    }
    // A file that was entered but not left would leave the map incomplete.
    if (depth) LOAD_ErrWrongItem();
    g_p.map.push_back({kMapEnd, 0, 0});
}

void UB_LineProgramRecord() {
    const std::uint32_t end = End(UB_Vnum());
    const int kind = UB_Byte();
    if (kind == LINES_HEADER) {
        g_p.unit = UB_Vnum();
        if (UB_Byte() != 1) LOAD_ErrWrongItem();
        g_p.step = UB_Vnum();
        for (int i = 0; i < 3; ++i) {
            g_p.base[i] = Snum();
            const std::uint32_t r = UB_Vnum();
            g_p.range[i] = r ? static_cast<std::int32_t>(r) : 1;
        }
        g_p.opcodeBase = static_cast<std::uint32_t>(UB_Byte());
        SkipTo(end);
        return;
    }
    if (kind != LINES_PROGRAM) LOAD_ErrWrongItem();
    LineProgram(end);
}

void UB_FrameRecord() {
    UbState& s = S();
    const std::uint32_t end = End(UB_Vnum());
    const int kind = UB_Byte();
    if (kind == FRAME_COMMON) {
        UB_Vnum();
        if (UB_Byte() != 1) LOAD_ErrWrongItem();
        const int n = UB_Byte();
        for (int i = 0; i < n; ++i) UB_Byte();
        // Both factors must be set before the program runs, because its advances and offsets are
        // scaled by them.
        g_p.codeFactor = UB_Vnum();
        g_p.dataFactor = Snum();
        UB_Vnum();
        UB_Byte();
        UB_Vnum();
        UB_Vnum();
        FrameProgram(end, s.locationCounter, 0);
    } else if (kind == FRAME_FUNCTION) {
        for (int i = 0; i < 3; ++i) UB_Vnum();
        FrameProgram(end, s.locationCounter, g_p.commonOffset);
    } else if (kind >= FRAME_SKIP_FIRST && kind <= FRAME_SKIP_LAST) {
        SkipTo(end);
    } else {
        LOAD_ErrWrongItem();
    }
}

void UB_ResetPrograms() { g_p = Programs{}; }

// ---- Stack analysis ---------------------------------------------------------------------------------

namespace {

// A block is read again when fewer than kReadAhead bytes are left, so the decoder and the pattern
// test have whole instructions in front of them.
constexpr std::uint32_t kReadBlock = 4112, kReadAhead = 256, kPatternLength = 12;
// A frame set up by a helper call: 0xFD n, then these ten bytes; it moves SP by -2n.
constexpr std::uint8_t kFramePattern[kPatternLength] = {0xFD, 0, 0x1B, 0x86, 0x69, 0x64, 0x6D, 0xF4, 0x8D, 0xFF, 0x46, 0xF6};

void AddStack(std::uint32_t address, std::int32_t offset) {
    StackRecord r{};
    r.address = address;
    r.value = static_cast<std::uint32_t>(offset);
    SYM_AddStackRecord(&r);
}

// Byte 1 is left out of the comparison because it holds n, which differs from frame to frame.
bool IsFramePattern(const std::uint8_t* p) {
    for (std::uint32_t i = 0; i < kPatternLength; ++i)
        if (i != 1 && p[i] != kFramePattern[i]) return false;
    return true;
}

// Whether one piece of the code the load wrote holds the whole range.
bool Loaded(std::uint32_t first, std::uint32_t last) {
    const auto& code = S().loadedCode;
    // The pieces do not overlap, so the one with the highest start not above `first` is the one
    // that can hold the range.
    auto it = code.upper_bound(first);
    if (it == code.begin()) return false;
    return (--it)->second >= last;
}

// The start of the line record behind the one at the function's start; 0 when there is none.
std::uint32_t PrologueEnd(const FunctionRecord* f) {
    SymbolProgram* p = SYM_CurrentProgram();
    const std::uint32_t count = p->lists[SYM_LIST_LINES].count;
    for (std::uint32_t i = 0; p->lineArray && i < count; ++i) {
        if (p->lineArray[i]->start != f->start) continue;
        for (std::uint32_t k = i + 1; k < count; ++k)
            if (p->lineArray[k]->start > f->start) return p->lineArray[k]->start;
        return 0;
    }
    return 0;
}

}  // namespace

void UB_NoteLoadedCode(std::uint32_t address, std::uint32_t length) {
    auto& code = S().loadedCode;
    // Pieces that overlap or touch become one (64-bit ends: a piece may end at the top address).
    std::uint64_t first = address, last = first + length - 1;
    auto it = code.upper_bound(address);
    // The + 1 also joins pieces that merely touch: with 0x100 to 0x1FF present, adding 0x100 bytes
    // at 0x200 leaves the one piece 0x100 to 0x2FF. Loaded needs this, since it looks at a single
    // piece.
    if (it != code.begin() && std::prev(it)->second + std::uint64_t{1} >= first) {
        --it;
        first = it->first;
        last = std::max<std::uint64_t>(last, it->second);
        it = code.erase(it);
    }
    while (it != code.end() && it->first <= last + 1) {
        last = std::max<std::uint64_t>(last, it->second);
        it = code.erase(it);
    }
    code[static_cast<std::uint32_t>(first)] = static_cast<std::uint32_t>(last);
}

// Walks each function in address order, without following branches, and records the offset after
// each instruction that changes SP. The offset reached at the end of the prologue is then taken
// off the function's frame variables.
void UB_AnalyseStack() {
    const LoadDisassemblerHooks& dis = LOAD_DisassemblerHooks();
    // The code is read back from memory below, so writes still waiting must get there first.
    LOAD_FlushWrites();
    SymbolProgram* p = SYM_CurrentProgram();
    std::vector<std::uint8_t> block(kReadBlock + 16);
    bool warned = false;
    for (auto* f = static_cast<FunctionRecord*>(p->lists[SYM_LIST_FUNCTIONS].head); f; f = static_cast<FunctionRecord*>(f->next)) {
        // The zero record is made before the checks, so a function that cannot be analysed still
        // has its starting offset.
        AddStack(f->start, 0);
        if (!dis.instruction || f->end < f->start) continue;
        // Code the file did not load cannot be read as the function's: it is left without analysis.
        if (!Loaded(f->start, f->end)) {
            if (!warned) LOAD_WarnWrongItem();
            warned = true;
            continue;
        }
        const std::uint32_t prologueEnd = PrologueEnd(f);
        std::int32_t offset = 0, frameSize = 0;
        std::uint64_t blockStart = 0, blockEnd = 0;
        // The address is 64-bit so that a step past the top of the address space ends the loop and
        // does not wrap to 0.
        for (std::uint64_t at = f->start; at < f->end;) {
            if (!blockEnd || at < blockStart || blockEnd - at < kReadAhead) {
                if (HOST_CheckBreak(0)) {
                    HOST_ReportInterrupted();
                    return;
                }
                // Reading starts on a multiple of 8. For 0x1006 the block covers 0x1000 up to
                // 0x2010, and the next read comes once `at` is above 0x1F10.
                blockStart = at & ~std::uint64_t{7};
                blockEnd = blockStart + kReadBlock;
                const int status = EMU_ReadMemoryAligned(AddressValue{static_cast<std::uint32_t>(blockStart), LOAD_Options().loadClass},
                                                         block.data(), kReadBlock);
                if (status != 1) LOAD_Error(EMU_ErrorInfo(status).key ? EMU_ErrorInfo(status).key : "#emu_errfatal");
            }
            // If no instruction starts exactly at this address, frameSize stays 0 and the
            // variables are not moved.
            if (at == prologueEnd) frameSize = offset;
            const auto address = static_cast<std::uint32_t>(at);
            const std::uint8_t* code = block.data() + (at - blockStart);
            std::uint32_t length;
            std::int32_t change;
            if (IsFramePattern(code)) {
                length = kPatternLength;
                change = -2 * code[1];
            } else {
                dis.instruction(address, code, &length, &change);
            }
            // A length of 0 from the disassembler still moves on by 2, or the loop would not end.
            at += length ? length : 2;
            if (change) {
                // A negative SP change makes the offset grow: the pattern with n = 5 gives change
                // -10 and offset + 10. `at` has already moved, so the record holds from the next
                // instruction.
                offset -= change;
                AddStack(static_cast<std::uint32_t>(at), offset);
            }
        }
        if (!frameSize) continue;
        // The locals of all functions share one list, so the walk stops at the first block that
        // starts behind this function.
        for (SymbolItem* i = f->scope; i && !(i->kind == SYM_KIND_BLOCK && i->start > f->end); i = i->next)
            if (i->kind == SYM_KIND_VARIABLE && (i->itemClass & SYM_CLASS_FRAME)) {
                i->start -= static_cast<std::uint32_t>(frameSize);
                i->end -= static_cast<std::uint32_t>(frameSize);
            }
    }
}
