// The SYSROF loader's descriptor, options, record framing with its continuation records, and the
// records of the stream: header, units, sections, external symbols, code, unit selects, scopes,
// line numbers, stack offsets, source files and the end.
#include <cstdio>
#include <cstring>
#include <new>

#include "core/args.h"
#include "core/cmd.h"
#include "core/files/file.h"
#include "core/timing.h"
#include "hll/hll_demangle.h"
#include "load/load_internal.h"
#include "load/sysrof/sysrof.h"
#include "load/sysrof/sysrof_internal.h"
#include "sym/sym_frame.h"
#include "sym/sym_target.h"

namespace {

// Reads a SYSROF object file record by record and turns it into target memory writes and entries
// of the symbol tables. LoadStep fetches records through SR_Next and hands them to Record, which
// dispatches by type to one handler each. All handlers work on this one state, so the order of the
// stream matters: the header record sets the address width and unit limit, unit records create the
// section tables, and later records refer to units and sections by index. Records read over
// several stream entries use ListReader. Malformed input ends in LOAD_ErrWrongItem, after which
// the code does not expect to continue.
SrState g_sr;

constexpr int kRecordsPerCheck = 10;
// Fills and repeats may not run past the H8's 24-bit address space (a count that does is a
// malformed record, not a write of gigabytes).
constexpr std::uint64_t kAddressSpace = std::uint64_t{1} << 24;
constexpr int kFrameRegisterWide = 32, kFrameRegisterShort = 14, kFrameRegisterEr6 = 6, kFrameTable = 7;
constexpr std::uint8_t kFrameModeShift = 3, kFrameModeMask = 3;
constexpr std::uint8_t kSectionCode = 0x01, kSectionData = 0x02, kSectionConst = 0x04, kSectionOther = 0x20;

// These codes tie the rows of g_options to the cases in Option: a new keyword needs a row, a code
// and a case.
enum OptionCode : int { OPT_CFRONT, OPT_SHORTINT };

// Writes straight into the load state, so an option holds for one load only. SHORTINT lowers the
// integer size from its default of 4 bytes to 2.
int Option(CommandValue v) {
    switch (static_cast<int>(v)) {
        case OPT_CFRONT: g_sr.cfront = true; break;
        case OPT_SHORTINT: g_sr.intSize = 2; break;
        default: break;
    }
    return 0;
}

CommandEntry g_options[] = {
    {CMD_HEADER, nullptr, nullptr, "[ok]", 0, nullptr, nullptr},
    {CMD_KEYWORD, "CFRONT", nullptr, " CFRONT  ", OPT_CFRONT, Option, "emu:d.load.sysrof.cfront"},
    {CMD_KEYWORD, "SHORTINT", nullptr, "SHORTINT ", OPT_SHORTINT, Option, "emu:d.load.sysrof.si"},
    {CMD_INCLUDE, nullptr, nullptr, "  other  ", 0, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
// Index of the include row, the last one before the terminating row: 5 rows give 5 - 2 = 3.
// ReadOptions passes that row on by address, so it must stay second to last when keywords are
// added.
constexpr int kOtherRecord = sizeof g_options / sizeof g_options[0] - 2;

// Every load starts from a fresh state: the write address, the source table and the units of an
// earlier (possibly dropped) program are never taken over.
int Reset() {
    // Rebuilding in place keeps the address of g_sr, and with it the references handed out by
    // SR_State. It also puts the options back to their defaults, so the options have to be read
    // after this and not before.
    g_sr.~SrState();
    new (&g_sr) SrState();
    return 0;
}

int ReadOptions() { return LOAD_ReadObjectOptions(g_options, &g_options[kOtherRecord]); }

// Empties the type table only; the rest of the state stays until the next Reset.
int Cleanup() {
    g_sr.types = {};
    return 0;
}

// Overwrites the record buffer, so pointers from SR_At or ListReader::Take hold only until the
// next record is read.
void ReadRecord() {
    SrRecord& r = g_sr.record;
    std::uint8_t h[SR_HEADER_SIZE];
    LOAD_ReadExactOrEof(h, SR_HEADER_SIZE);
    // The length byte counts the two header bytes as well: 2 means a record without data, and less
    // would make the subtraction below wrap. The largest value, 255, leaves 253 bytes, which fit
    // into the data array.
    if (h[1] < SR_HEADER_SIZE) LOAD_ErrWrongItem();
    r.type = h[0] & SR_TYPE_MASK;
    r.last = (h[0] & SR_LAST) != 0;
    r.length = h[1] - SR_HEADER_SIZE;
    LOAD_ReadExactOrEof(r.data, r.length);
}

// The bytes of a list in the current record (all but the check byte).
std::uint32_t ListEnd() { return g_sr.record.length > SR_CHECK_BYTE ? g_sr.record.length - SR_CHECK_BYTE : 0; }

// A list over records of one type: fields never straddle two records, so a field that does not
// fit into the rest of the current record starts the next, which must continue the list.
struct ListReader {
    std::uint8_t type;
    std::uint32_t at;
    // Returns n bytes in one piece and moves past them. With 10 list bytes and at = 9, a two-byte
    // field does not fit, so it is taken from offset 0 of the next record and the odd byte is
    // skipped. Use the result before the next call, which may replace the buffer.
    const std::uint8_t* Take(std::uint32_t n) {
        if (at + n > ListEnd()) {
            SR_Next();
            // The field must fit into the new record as a whole; there is no second attempt with
            // the record after it.
            if (g_sr.record.type != type || n > ListEnd()) LOAD_ErrWrongItem();
            at = 0;
        }
        const std::uint8_t* p = g_sr.record.data + at;
        at += n;
        return p;
    }
    std::uint32_t U16() {
        const std::uint8_t* p = Take(2);
        return static_cast<std::uint32_t>(p[0] << 8 | p[1]);
    }
    std::uint32_t Address() {
        const std::uint8_t* p = Take(g_sr.addressWidth);
        std::uint32_t v = 0;
        for (std::uint32_t i = 0; i < g_sr.addressWidth; ++i) v = v << 8 | p[i];
        return v;
    }
    // Entries run to the end of the data and on into the records of the sequence behind it.
    bool More() {
        // A loop and not a single test, because a continuation record may hold no list bytes at
        // all. Only the last-of-sequence bit ends the list, so this suits lists that carry no
        // count of their own.
        while (at >= ListEnd()) {
            if (g_sr.record.last) return false;
            SR_Next();
            if (g_sr.record.type != type) LOAD_ErrWrongItem();
            at = 0;
        }
        return true;
    }
};

// ---- Header, units, sections ---------------------------------------------------------------------------

void SelectLanguage(std::uint32_t id, const char* name) {
    SrState& s = g_sr;
    ProgramFormat f{};
    f.languageFlags = id;
    f.loaderWord = 1;
    std::snprintf(f.name, sizeof f.name, "%s", name);
    SYM_SelectFormat(&f);
    if (ProgramFormat* current = SYM_Format(SYM_CurrentFormatIndex()))
        for (int i = 0; i < SYM_BUILTIN_TYPES; ++i) current->builtin[i] = s.builtin[i];
}

// Sets up everything that depends on the header record. The built-in types are made before the
// first SelectLanguage, which copies their pointers.
void InitProgram() {
    SrState& s = g_sr;
    // The program is the fixed bottom of the scope stack. A unit goes to index 1, a function to 2
    // and its first block to 3, which is what the depth tests in Block and Scope count on.
    s.scopes[0] = SYM_CurrentProgram();
    s.depth = 0;
    s.module = nullptr;
    s.function = nullptr;
    s.pointerSize = static_cast<std::uint32_t>(SYM_TargetAccess().pointerSize());
    SymSettings& st = SYM_Settings();
    st.frameRegister = SYM_CpuIs32Bit() ? kFrameRegisterWide : kFrameRegisterShort;
    st.stackRegister = kFrameTable;
    SYM_SetPrefix('_', 0);
    SYM_SetPostfix(0);
    // Unit refuses more than unitCount units, so with this room reserved push_back never moves the
    // elements and s.sections can point into one of them.
    s.units.reserve(s.unitCount);
    SR_ClearTypes();
    SR_BuiltinTypes();
    SelectLanguage(1, "SYSROF-C");
    // With CFRONT the second format is added to the first rather than replacing it, and both get
    // the same built-in types.
    if (s.cfront) {
        st.demangleStyle = 1;
        HLL_DemanglerInit();
        SelectLanguage(2, "SYSROF-C+");
    }
    s.started = true;
}

// Accepts one header per load. The address width must be known before any other record is decoded,
// since field offsets in later records are computed from it.
void Header() {
    SrState& s = g_sr;
    if (s.started) LOAD_ErrWrongItem();
    s.unitCount = SR_U16(SR_H_UNITS);
    s.cpuCode = *SR_At(SR_H_CPU, 1);
    if (s.cpuCode != SR_CPU_SHORT && s.cpuCode != SR_CPU_LONG) LOAD_ErrWrongItem();
    s.addressWidth = *SR_At(SR_H_WIDTH, 1) == SR_WIDTH_16 ? 2 : 4;
    InitProgram();
    // Progress is counted in bytes: the total is the file size, and LoadStep reports the file
    // position against it.
    LOAD_SetSymbolTotal(FILE_GetSize(LOAD_Context().file));
}

// Adds a module and makes it current, with one empty slot per announced section. The section
// records that follow fill these slots in order.
void Unit() {
    SrState& s = g_sr;
    const std::uint32_t count = SR_U16(SR_U_SECTIONS);
    const std::uint32_t length = *SR_At(SR_U_NAME, 1);
    const char* name = reinterpret_cast<const char*>(SR_At(SR_U_NAME + 1, length));
    if (s.units.size() >= s.unitCount) LOAD_ErrWrongItem();
    const LoadOptions& o = LOAD_Options();
    SymbolModule m{};
    // Start above end marks a range not known yet; the unit's scope record puts in the real one.
    m.start = 0xFFFFFFFFu;
    m.end = 0;
    m.location = o.programClass;
    m.kind = SYM_KIND_MODULE;
    m.itemClass = 0x41;
    m.parent = SYM_CurrentProgram();
    s.units.push_back({SYM_AddModule(&m, name, static_cast<int>(length)), std::vector<SectionRecord*>(count, nullptr)});
    s.module = s.units.back().module;
    s.sections = &s.units.back().sections;
    s.nextSection = 0;
}

// Folds four two-bit groups into one flag each; either bit of a group is enough. For example 0x90
// has a bit in 0xC0 and one in 0x30, which gives code and data, 0x03.
std::uint8_t SectionAttribute(std::uint8_t file) {
    std::uint8_t a = 0;
    if (file & 0xC0) a |= kSectionCode;
    if (file & 0x30) a |= kSectionData;
    if (file & 0x0C) a |= kSectionConst;
    if (file & 0x03) a |= kSectionOther;
    return a;
}

// Adds a section to the current module and enters it in the next free slot of the unit's table, so
// its index is its position in the stream. Offsets behind the two addresses shift with the width:
// the name length is at 16 with 4-byte addresses and at 10 with 2-byte ones.
void Section() {
    SrState& s = g_sr;
    const std::uint32_t a = s.addressWidth;
    const std::uint32_t start = SR_Address(1), size = SR_Address(1 + a);
    const std::uint8_t attribute = *SR_At(3 * a + 2, 1);
    const std::uint32_t length = *SR_At(3 * a + 4, 1);
    const char* name = reinterpret_cast<const char*>(SR_At(3 * a + 5, length));
    SectionRecord t{};
    t.start = start;
    // Ends are inclusive: start 0x100 and size 0x20 give 0x11F.
    t.end = start + size - 1;
    t.location = LOAD_Options().defaultClass;
    t.kind = 0x41;
    t.itemClass = 0x41;
    t.parent = s.module;
    t.words[3] = static_cast<std::uint32_t>(SectionAttribute(attribute)) << 8;
    SectionRecord* section = SYM_AddSection(&t, name, static_cast<int>(length));
    // More section records than the unit announced are refused, as is a section before any unit.
    if (!s.sections || s.nextSection >= s.sections->size()) LOAD_ErrWrongItem();
    (*s.sections)[s.nextSection++] = section;
}

// Adds a label for each external symbol. Relative kinds hold an offset to which the section start
// is added; the absolute kind holds its own byte count and a big-endian value.
void Externals() {
    SrState& s = g_sr;
    const LoadOptions& o = LOAD_Options();
    ListReader list{SR_EXTERNALS, 0};
    while (list.More()) {
        // Read and checked for the absolute kind too, although only relative addresses use the
        // section.
        SectionRecord* section = SR_Section(list.U16());
        const std::uint8_t kind = *list.Take(1) & SR_EXT_KIND;
        std::uint32_t address = 0xFFFFFFFFu;
        if (kind == SR_EXT_RELATIVE || kind == SR_EXT_RELATIVE2) {
            address = list.Address() + section->start;
        } else if (kind == SR_EXT_ABSOLUTE) {
            const std::uint32_t c = *list.Take(1);
            const std::uint8_t* v = list.Take(c);
            // Values of other sizes are passed over, and the label keeps the address 0xFFFFFFFF.
            if (c == 1 || c == 2 || c == 4) {
                address = 0;
                for (std::uint32_t i = 0; i < c; ++i) address = address << 8 | v[i];
            }
        }
        const std::uint32_t length = *list.Take(1);
        const char* name = reinterpret_cast<const char*>(list.Take(length));
        SymbolItem l{};
        l.start = address;
        // A label covers no bytes, so its end lies one below its start.
        l.end = address - 1;
        l.location = o.defaultClass;
        l.kind = SYM_KIND_LABEL;
        l.itemClass = 0x41;
        l.parent = s.module;
        SYM_AddStatic(&l, name, static_cast<int>(length));
    }
}

// ---- Code -------------------------------------------------------------------------------------------

void Code() {
    SrState& s = g_sr;
    const std::uint32_t a = s.addressWidth;
    const std::uint8_t flags = *SR_At(0, 1);
    std::uint32_t at = 1;
    if (flags & SR_CODE_ADDRESS) s.writeAddress.offset = SR_Address(at), at += a;
    std::uint32_t repeat = 1;
    if (flags & SR_CODE_REPEAT) repeat = SR_Address(at), at += a;
    const std::uint32_t d = *SR_At(at, 1);
    const std::uint8_t* data = SR_At(at + 1, d);
    // Set for each record, since the address field replaces the offset only.
    s.writeAddress.access = LOAD_Options().loadClass;
    if (d == 0) return;
    // Compared as signed, so a count of 0 and counts from 0x80000000 up write nothing.
    if (static_cast<std::int32_t>(repeat) < 1) return;
    // The 64-bit product keeps a large count from wrapping past the test. From offset 0xFFFFF0, 4
    // bytes repeated 4 times end exactly at 0x1000000 and pass; 5 times is refused.
    if (s.writeAddress.offset + std::uint64_t{repeat} * d > kAddressSpace) LOAD_ErrWrongItem();
    // A repeated single byte becomes one fill request instead of one write per byte.
    if (repeat > 1 && d == 1) {
        if (LOAD_FillTarget(s.writeAddress, repeat, data) < 0) LOAD_Abort();
        s.writeAddress.offset += repeat;
        return;
    }
    for (std::uint32_t i = 0; i < repeat; ++i) {
        if (LOAD_WriteTarget(s.writeAddress, d, data) < 0) LOAD_Abort();
        s.writeAddress.offset += d;
    }
}

// ---- The debug part: unit select, scopes --------------------------------------------------------------

void UnitSelect() {
    SrState& s = g_sr;
    const std::uint8_t mode = *SR_At(0, 1);
    const std::uint32_t index = SR_U16(1);
    if (index >= s.units.size()) LOAD_ErrWrongItem();
    s.module = s.units[index].module;
    s.sections = &s.units[index].sections;
    SR_ClearTypes();
    // Bits 3 and 4 of the mode choose the frame register: 0x00 takes 6 or 14 by pointer size, 0x08
    // takes 32, and the values 2 and 3 leave the setting as it is.
    switch ((mode >> kFrameModeShift) & kFrameModeMask) {
        case 0: SYM_Settings().frameRegister = s.pointerSize == 4 ? kFrameRegisterEr6 : kFrameRegisterShort; break;
        case 1: SYM_Settings().frameRegister = kFrameRegisterWide; break;
        default: break;
    }
    // The continuation records are read and dropped so that the main loop does not take them for
    // further unit selects.
    while (!s.record.last) {
        SR_Next();
        if (s.record.type != SR_UNIT_SELECT) LOAD_ErrWrongItem();
    }
}

void SetBlockRange(const SymbolItem* b) {
    g_sr.blockStart = b ? b->start : 0;
    g_sr.blockEnd = b ? b->end : 0;
}

// Opens a block in the current scope. Directly inside a function whose first block already exists,
// that block receives the range instead, so no second one is created.
void Block(std::uint32_t start, std::uint32_t size) {
    SrState& s = g_sr;
    const std::uint32_t end = start + size - 1;
    if (s.depth == 2 && s.function && s.function->firstBlock) {
        SymbolItem* first = s.function->firstBlock;
        first->start = start;
        first->end = end;
        s.blockStart = start;
        s.blockEnd = start + size;
        for (SymbolItem* i = first->next; i; i = i->next) {
            if (i->kind != SYM_KIND_VARIABLE) continue;
            auto* l = static_cast<SymbolLocal*>(i);
            // Variables entered before the range was known have no live range yet and get the
            // block's; ranges already set are kept.
            if (!l->liveStart && !l->liveEnd) l->liveStart = s.blockStart, l->liveEnd = s.blockEnd;
        }
        s.block = first;
        SR_Push(first);
        return;
    }
    SymbolItem* block = SYM_OpenBlock(start, end, LOAD_Options().programClass, s.scopes[s.depth]);
    // The first block opened for a function is remembered, because EndFunction stores it as the
    // function's scope.
    if (s.function && !s.function->firstBlock) s.function->firstBlock = block;
    s.blockStart = start;
    s.blockEnd = end;
    s.block = block;
    SR_Push(block);
}

// Registers the function only at its end, when its address range, frame and first block have all
// been collected. The record starts as a copy of the static item, and its list link is cleared
// since the copy is not a member of that list.
void EndFunction() {
    SrState& s = g_sr;
    if (!s.function || s.depth < 1) LOAD_ErrWrongItem();
    FunctionRecord r{};
    static_cast<SymbolTyped&>(r) = *s.function->item;
    r.next = nullptr;
    r.frame = s.function->frame;
    r.scope = s.function->firstBlock;
    SYM_AddFunction(&r);
    --s.depth;
    // With no current function, another function scope or function end is refused until one is set
    // again.
    s.function = nullptr;
    s.block = nullptr;
}

// Opening kinds lie below 0x80 and carry a section index, an offset in that section and a size;
// closing kinds carry the kind alone. Opening pushes onto the scope stack and closing steps back.
void Scope() {
    SrState& s = g_sr;
    const std::uint32_t a = s.addressWidth;
    const std::uint8_t kind = *SR_At(0, 1);
    std::uint32_t start = 0, size = 0;
    if (kind < 0x80) {
        start = SR_Address(4) + SR_Section(SR_U16(2))->start;
        size = SR_Address(4 + a);
    }
    const std::uint32_t end = start + size - 1;
    switch (kind) {
        case SR_SCOPE_UNIT:
            if (!s.module) LOAD_ErrWrongItem();
            s.module->start = start;
            s.module->end = end;
            // The depth is set outright here and for functions, so scopes left open earlier cannot
            // become parents of the new one.
            s.depth = 0;
            SR_Push(s.module);
            s.block = nullptr;
            return;
        case SR_SCOPE_FUNCTION: case SR_SCOPE_FUNCTION2: {
            // The function must have been made current before its scope record, which only
            // completes it with range and frame data.
            if (!s.function || s.depth < 1) LOAD_ErrWrongItem();
            const std::uint8_t flags = *SR_At(2 * a + 5, 1);
            if (flags & SR_FRAME_SIZES) s.function->frame->sizes = SR_Address(2 * a + 6);
            if (flags & SR_FRAME_FLAG) s.function->frame->flags |= 0x2000;
            s.function->item->start = start;
            s.function->item->end = end;
            s.depth = 1;
            SR_Push(s.function->item);
            return;
        }
        case SR_SCOPE_BLOCK: Block(start, size); return;
        // A nested scope makes no item: the current block is pushed a second time with another
        // range. The matching end then finds the same block below it and gets its own range back
        // from SetBlockRange.
        case SR_SCOPE_NESTED:
            if (!s.block) LOAD_ErrWrongItem();
            s.blockStart = start;
            s.blockEnd = end;
            SR_Push(s.block);
            return;
        case SR_SCOPE_END_UNIT: s.module = nullptr; return;
        case SR_SCOPE_END_FUNCTION: case SR_SCOPE_END_FUNCTION2: EndFunction(); return;
        case SR_SCOPE_END_BLOCK: case SR_SCOPE_END_NESTED:
            if (s.depth < 2) LOAD_ErrWrongItem();
            --s.depth;
            s.block = s.scopes[s.depth];
            SetBlockRange(s.block);
            return;
        default: LOAD_ErrWrongItem();
    }
}

// ---- Lines, stack offsets, source files --------------------------------------------------------------

void Lines() {
    SrState& s = g_sr;
    const std::uint32_t count = SR_U16(0);
    if (count == 0 || count == SR_MARKER) return;
    const LoadOptions& o = LOAD_Options();
    // Starts at 2, behind the count.
    ListReader list{SR_LINES, 2};
    bool warned = false;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t file = list.U16();
        const std::uint32_t line = list.U16();
        if (s.cpuCode == SR_CPU_SHORT) list.Take(2);
        SectionRecord* section = SR_Section(list.U16());
        const std::uint32_t address = list.Address() + section->start;
        if (s.cpuCode == SR_CPU_LONG) {
            // The long form adds one address and a counted run of further addresses, all passed
            // over.
            list.Address();
            const std::uint32_t more = list.U16();
            for (std::uint32_t k = 0; k < more; ++k) list.Address();
        }
        SourceRecord* source = nullptr;
        if (file < s.sourceTable.size()) source = s.sourceTable[file];
        else if (!warned) LOAD_WarnWrongItem(), warned = true;
        // Without a source table of this load a line has no source to belong to: it is dropped.
        if (!source && !s.sourceTable.empty()) source = s.sourceTable[0];
        if (!source) continue;
        // A record stands for its one line (a last line before the first would be no range).
        const auto number = static_cast<std::int32_t>(line);
        LineRecord* r = SYM_AppendLine(source, address, number, number);
        // The cast is valid only in this line mode, where the appended record is of the long type.
        if (SYM_LineMode()) static_cast<LineRecordLong*>(r)->loaderWord = o.programClass;
    }
}

// Adds one stack record per entry, at an address relative to the start of the current module, or
// to 0 without one.
void StackOffsets() {
    SrState& s = g_sr;
    const std::uint8_t* n = SR_At(2, 4);
    const std::uint32_t count = static_cast<std::uint32_t>(n[0]) << 24 | n[1] << 16 | n[2] << 8 | n[3];
    ListReader list{SR_STACK_OFFSETS, 6};
    const std::uint32_t base = s.module ? s.module->start : 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t offset = list.Address();
        std::uint32_t value = list.Address();
        // Two-byte values are signed and have to be widened before the negation: 0xFFFC becomes -4
        // and is stored as 4.
        if (s.addressWidth == 2) value = static_cast<std::uint32_t>(static_cast<std::int16_t>(value));
        StackRecord r{};
        r.address = base + offset;
        r.value = 0u - value;
        r.loaderWord = LOAD_Options().programClass;
        SYM_AddStackRecord(&r);
    }
}

// Joins the whole record sequence into one buffer before parsing it, so here a field may run
// across two records, unlike in ListReader. A sequence that does not begin with the marker changes
// nothing.
void SourceFiles(std::vector<std::uint8_t>& collected) {
    SrState& s = g_sr;
    if (SR_U16(0) != SR_MARKER) return;
    collected.clear();
    for (bool first = true;; first = false) {
        // Only the first record begins with the marker; one that has it again would be a new
        // sequence inside this one.
        if (!first && (s.record.type != SR_SOURCE_FILES || (ListEnd() >= 2 && SR_U16(0) == SR_MARKER))) LOAD_ErrWrongItem();
        collected.insert(collected.end(), s.record.data, s.record.data + ListEnd());
        if (collected.size() > SR_SOURCE_LIMIT) LOAD_ErrWrongItem();
        if (s.record.last) break;
        SR_Next();
    }
    // Parsing starts behind the marker, and take checks each field against the joined length.
    std::size_t at = 2;
    auto take = [&](std::size_t n) {
        if (at + n > collected.size()) LOAD_ErrWrongItem();
        const std::uint8_t* p = collected.data() + at;
        at += n;
        return p;
    };
    auto u16 = [&] {
        const std::uint8_t* p = take(2);
        return static_cast<std::uint32_t>(p[0] << 8 | p[1]);
    };
    const auto files = static_cast<std::int16_t>(u16());
    // The count is signed, so values from 0x8000 up are refused together with 0.
    if (files <= 0) LOAD_ErrWrongItem();
    // Replaces the table of an earlier sequence; the file numbers in line records index the latest
    // one.
    s.sourceTable.assign(static_cast<std::size_t>(files), nullptr);
    for (auto& entry : s.sourceTable) {
        const std::uint8_t flags = *take(1);
        const std::uint32_t length = *take(1);
        char name[256];
        std::memcpy(name, take(length), length);
        // The length is a single byte, so at most 255 characters and the closing zero fill the
        // array exactly.
        name[length] = 0;
        // The number follows the name only if the flag is set, and has to be taken then to stay in
        // step with the next entry.
        const std::uint32_t number = flags & SR_FILE_NUMBERED ? u16() : 0xFFFFFFFFu;
        SourceRecord src{};
        src.kind = 0x41;
        src.itemClass = 0x41;
        src.parent = s.module;
        src.location = number;
        SYM_NormalizeSourcePath(src.path, name);
        src.state = -1;
        char part[SYM_SOURCE_PATH_SIZE];
        SYM_FileNamePart(part, src.path);
        entry = SYM_AddSource(&src, part, static_cast<int>(std::strlen(part)));
    }
    const std::uint32_t directories = u16();
    // Directory names are only stepped over, which still checks that they lie within the data.
    for (std::uint32_t i = 0; i < directories; ++i) take(*take(1));
    if (s.module && !s.module->source) s.module->source = s.sourceTable[0];
}

void EndOfLoad() {
    SR_FinishProgram();
    if (g_sr.cfront) SYM_TrimEnumNames();
    SYM_NameAndSizeTypes(0);
    LOAD_SortLines(0);
}

// One record; false at the end record.
bool Record(std::vector<std::uint8_t>& collected) {
    SrState& s = g_sr;
    const std::uint8_t type = s.record.type;
    // These types, like the header, are accepted before the program is set up. All others need the
    // header's values, the end record included.
    if (SR_ReadOver(type)) return true;
    if (type == SR_HEADER) {
        Header();
        return true;
    }
    if (!s.started) LOAD_ErrWrongItem();
    switch (type) {
        case SR_UNIT: Unit(); return true;
        case SR_SECTION: Section(); return true;
        case SR_EXTERNALS: Externals(); return true;
        case SR_CODE: Code(); return true;
        case SR_UNIT_SELECT: UnitSelect(); return true;
        case SR_SCOPE: Scope(); return true;
        case SR_DEBUG_SYMBOL: SR_DebugSymbol(); return true;
        case SR_LINES: Lines(); return true;
        case SR_STACK_OFFSETS: StackOffsets(); return true;
        case SR_SOURCE_FILES: SourceFiles(collected); return true;
        case SR_END: EndOfLoad(); return false;
        default: LOAD_ErrWrongItem();
    }
}

// Handles records until the end record, which returns 0, or until the time budget is used up,
// which returns 1. Parsing resumes at the next record on the following call, because everything it
// needs is kept in g_sr.
int LoadStep() {
    SrState& s = g_sr;
    LoadContext& c = LOAD_Context();
    std::snprintf(c.formatName, sizeof c.formatName, "SYSROF");
    std::vector<std::uint8_t> collected;
    const std::uint32_t deadline = HOST_GetTickCount() + c.stepBudget;
    for (int counter = kRecordsPerCheck;; ) {
        if (--counter == 0) {
            // The signed difference stays right when the tick counter wraps: 0x10 - 0xFFFFFFF0 is
            // 0x20, so the deadline has passed. The step does not end while a record put back is
            // waiting, as the file position is already behind it.
            if (static_cast<std::int32_t>(HOST_GetTickCount() - deadline) > 0 && !s.pending) {
                LOAD_Options().symbolsDone = LOAD_FilePosition();
                return 1;
            }
            counter = kRecordsPerCheck;
        }
        SR_Next();
        if (!Record(collected)) return 0;
    }
}

}  // namespace

SrState& SR_State() { return g_sr; }

void SR_Next() {
    if (g_sr.pending) {
        g_sr.pending = false;
        return;
    }
    ReadRecord();
}

// Keeps the record in its buffer and marks it unread, so only one record can be put back at a
// time.
void SR_PutBack() { g_sr.pending = true; }

// The bound is the full record length, check byte included, whereas ListReader stops before that
// byte.
const std::uint8_t* SR_At(std::uint32_t at, std::uint32_t n) {
    if (at + n > g_sr.record.length) LOAD_ErrWrongItem();
    return g_sr.record.data + at;
}

std::uint32_t SR_U16(std::uint32_t at) {
    const std::uint8_t* p = SR_At(at, 2);
    return static_cast<std::uint32_t>(p[0] << 8 | p[1]);
}

std::uint32_t SR_Address(std::uint32_t at) {
    const std::uint8_t* p = SR_At(at, g_sr.addressWidth);
    std::uint32_t v = 0;
    for (std::uint32_t i = 0; i < g_sr.addressWidth; ++i) v = v << 8 | p[i];
    return v;
}

SectionRecord* SR_Section(std::uint32_t index) {
    SrState& s = g_sr;
    if (!s.sections || index >= s.sections->size() || !(*s.sections)[index]) LOAD_ErrWrongItem();
    return (*s.sections)[index];
}

// The bottom entry is never overwritten, because the depth is raised before storing; the highest
// index used is 39.
void SR_Push(SymbolItem* scope) {
    SrState& s = g_sr;
    if (s.depth + 1 >= SR_SCOPE_DEPTH) LOAD_ErrWrongItem();
    s.scopes[++s.depth] = scope;
}

// The slots are positional. LoadStep may run many times for one load, so nothing it needs later
// may live in its local variables.
const LoaderDescriptor SYSROF_Descriptor = {
    Reset, ReadOptions, LOAD_DefaultPreCheck, LoadStep, Cleanup,
    LOAD_NotImplementedSlot, LOAD_NotImplementedSlot, LOAD_NotImplementedSlot, LOAD_NotImplementedSlot,
    LOAD_DefaultCleanup, "SYSROF"};

void SYSROF_Register() { LOAD_SetObjectDescriptor(LF_SYSROF, &SYSROF_Descriptor); }
