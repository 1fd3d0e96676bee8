// The UBROF loader's descriptor, options, readers, the record stream with its time slices, code,
// modules, segments, sources and the end of the load.
#include <cstdio>
#include <cstring>
#include <new>

#include "core/args.h"
#include "core/cmd.h"
#include "core/files/file.h"
#include "core/timing.h"
#include "load/load_internal.h"
#include "load/ubrof/ubrof.h"
#include "load/ubrof/ubrof_internal.h"
#include "sym/sym_relocate.h"
#include "sym/sym_target.h"

namespace {

// Turns a UBROF object file into target memory contents and symbol records. LoadStep reads one tag
// byte at a time and hands the rest of the record to the reader that Record selects, so each
// reader must consume its record to the last byte or the next tag is misread. All readers share
// g_ub: a location record sets the address that code records advance, and the scope stack says
// which program, module or function new items belong to. InitProgram must fill that state before
// the first record, and EndOfLoad completes work that needs the whole file.
UbState g_ub;

// Limit for joining consecutive code records into one target write. A record holds at most 255
// bytes, so one always fits into an empty buffer.
constexpr std::uint32_t kCodeBuffer = 4096;
constexpr std::size_t kSources = 1024;
constexpr std::uint32_t kSkipByRead = 16;
constexpr int kRegisterPc = 27;
constexpr std::uint32_t kDefaultFlags = 0x8029, kExtendedStackFlag = 0x100;
constexpr std::uint8_t kSectionCode = 0x24, kSectionData = 0x23, kSectionOther = 0x20;

enum OptionCode : int { OPT_XSP, OPT_LARGE, OPT_SMALL, OPT_NOMMU, OPT_EXTPATH, OPT_FIXLIFETIME, OPT_PUZZLED, OPT_NOPUZZLED };

const CommandEntry kExtPrompt[] = {{CMD_REMEMBER, nullptr, nullptr, "  <ext>  ", 0, nullptr, nullptr},
                                   {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr}};

int Option(CommandValue v) {
    UbState& s = g_ub;
    switch (static_cast<int>(v)) {
        case OPT_XSP: s.extendedStack = true; break;
        case OPT_LARGE: s.pointerSize = 4; break;
        case OPT_SMALL: s.pointerSize = 2; break;
        // A missing or empty word leaves extPath and the symbol side's alternative extension as
        // they were.
        case OPT_EXTPATH: {
            char word[16] = {};
            if (CBF_ReadWordArg(9, kExtPrompt, word) > 0 && word[0]) {
                std::snprintf(s.extPath, sizeof s.extPath, "%s", word);
                SYM_SetAlternativeExtension(s.extPath);
            }
            break;
        }
        case OPT_FIXLIFETIME: s.fixLifetimes = true; break;
        case OPT_PUZZLED: s.puzzled = true; break;
        case OPT_NOPUZZLED: s.puzzled = false; break;
        default: break;
    }
    return 0;
}

CommandEntry g_options[] = {
    {CMD_HEADER, nullptr, nullptr, "[ok]", 0, nullptr, nullptr},
    {CMD_KEYWORD, "XSP", nullptr, "   XSP   ", OPT_XSP, Option, "emu:d.load.ubrof.xsp"},
    {CMD_KEYWORD, "LARGE", nullptr, "  LARGE  ", OPT_LARGE, Option, "emu:d.load.ubrof.large"},
    {CMD_KEYWORD, "SMALL", nullptr, "  SMALL  ", OPT_SMALL, Option, "emu:d.load.ubrof.small"},
    {CMD_KEYWORD, "NMMU", "NOMMU", "  NoMMU  ", OPT_NOMMU, Option, "emu:d.load.ubrof.nommu"},
    {CMD_KEYWORD, "EXTPATH", nullptr, " EXTPATH ", OPT_EXTPATH, Option, "emu:d.load.ubrof.extpath"},
    {CMD_KEYWORD, "FLT", "FIXLIFETIME", "FixLifeTime", OPT_FIXLIFETIME, Option, "emu:d.load.ubrof.flt"},
    {CMD_KEYWORD, "P", "PUZZLED", nullptr, OPT_PUZZLED, Option, "emu:d.load.ubrof.puzzled"},
    {CMD_KEYWORD, "NP", "NOPUZZLED", nullptr, OPT_NOPUZZLED, Option, "emu:d.load.ubrof.np"},
    {CMD_INCLUDE, nullptr, nullptr, "  other  ", 0, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
// Index of the CMD_INCLUDE entry, the one before the terminator: 11 entries give 9. A new option
// must go ahead of these two entries to keep this true.
constexpr int kOtherRecord = sizeof g_options / sizeof g_options[0] - 2;

void DefaultPointerSizes(UbState& s) {
    // Index 0 gets size 1, indexes 2 and 3 get 4, and the other entries get 2, for data and code
    // alike.
    for (int i = 0; i < 32; ++i) s.dataPointerSizes[i] = s.codePointerSizes[i] = i == 0 ? 1 : i == 2 || i == 3 ? 4 : 2;
}

// Only the UbFunction objects are owned here. The type, source and scope tables hold plain
// pointers, so those are dropped without a delete. A second call finds the function list empty and
// deletes nothing twice.
void FreeTables() {
    UbState& s = g_ub;
    for (UbFunction* f : s.functions) delete f;
    s.functions = {};
    s.functionHash = {};
    s.types = {};
    s.sources = {};
    s.pendingTypes = {};
    s.pendingMembers = {};
    s.names = {};
    s.registerMap = {};
    s.scopes = {};
    s.code = {};
    s.loadedCode = {};
}

int Reset() {
    // Must come first: the destructor of UbState destroys the vector of function pointers but not
    // the functions they point to.
    FreeTables();
    g_ub.~UbState();
    // Rebuilding in place puts every option and counter back to its member initializer, and
    // references handed out by UB_State stay good because the address is the same. The
    // initializers leave the pointer size arrays zero, hence the call that follows.
    new (&g_ub) UbState();
    DefaultPointerSizes(g_ub);
    return 4;
}

int ReadOptions() { return LOAD_ReadObjectOptions(g_options, &g_options[kOtherRecord]); }

int Cleanup() {
    FreeTables();
    return 0;
}

// ---- Code ----------------------------------------------------------------------------------------------

void FlushCode() {
    UbState& s = g_ub;
    if (s.code.empty()) return;
    AddressValue a{s.codeStart, LOAD_Options().loadClass};
    std::uint32_t n = static_cast<std::uint32_t>(s.code.size());
    const std::uint8_t* data = s.code.data();
    // Clipping may move the start, shorten the length and advance the data pointer. Code clipped
    // away entirely is neither noted nor written, yet the buffer is still emptied below.
    if (LOAD_ClipAddress(&a, &n, &data) && n) {
        // Takes the clipped range, so the stack analysis is told only of bytes that pass the load
        // range.
        UB_NoteLoadedCode(a.offset, n);
        if (LOAD_WriteTarget(a, n, data) < 0) LOAD_Abort();
    }
    s.code.clear();
}

void Code() {
    UbState& s = g_ub;
    const int count = UB_Byte();
    if (count == 0) LOAD_ErrWrongItem();
    // Joins the record to the buffer only if it starts right behind the buffered bytes and still
    // fits. With codeStart 0x1000 and 200 bytes held, the counter must be 0x10C8; after a location
    // record to another address the comparison fails and a new run begins.
    const bool continues = !s.code.empty() && s.codeStart + s.code.size() == s.locationCounter &&
                           s.code.size() + static_cast<std::size_t>(count) <= kCodeBuffer;
    if (!continues) {
        // The flush writes to the old codeStart, so the new start may be set only afterwards.
        FlushCode();
        s.codeStart = s.locationCounter;
    }
    const std::size_t at = s.code.size();
    s.code.resize(at + static_cast<std::size_t>(count));
    UB_Read(s.code.data() + at, static_cast<std::uint32_t>(count));
    // Code bytes widen the module's range only while it has no source record. The end is
    // inclusive: 16 bytes at 0x100 cover 0x100 to 0x10F.
    if (s.segmentType == UB_SEG_CODE && s.module && !s.module->source) UB_WidenModule(s.locationCounter, s.locationCounter + count - 1);
    s.locationCounter += static_cast<std::uint32_t>(count);
}

// ---- Modules, segments, sources ----------------------------------------------------------------------

void ModuleStart() {
    UbState& s = g_ub;
    std::uint8_t h[UB_MODULE_HEAD];
    UB_Read(h, UB_MODULE_HEAD);
    char name[256];
    UB_Read(reinterpret_cast<std::uint8_t*>(name), h[6]);
    SymbolModule m{};
    // Start above end marks an empty range, which UB_WidenModule recognises and replaces with the
    // first real one.
    m.start = 0xFFFFFFFFu;
    m.end = 0;
    m.location = SYM_CurrentProgram()->location;
    m.kind = SYM_KIND_MODULE;
    m.itemClass = 0x41;
    m.parent = SYM_CurrentProgram();
    // The name is not zero-terminated in the buffer; its length goes along with it.
    s.module = SYM_AddModule(&m, name, h[6]);
    s.scopes.push_back({s.module, UB_SCOPE_MODULE});
    // The high four bits select the file extension in UB_ImplicitSource, so 0x20 gives language 2.
    s.moduleLanguage = h[2] >> 4;
}

void ModuleEnd() {
    UbState& s = g_ub;
    // The bottom entry is the program and is not popped here.
    if (s.scopes.size() > 1) {
        const UbScope top = s.scopes.back();
        s.scopes.pop_back();
        if (top.kind != UB_SCOPE_MODULE) {
            // The module stays open: the end of the file finds it.
            LOAD_WarnWrongItem();
            // Cuts the stack back to program and module. With program, module, function and body
            // open, the pop leaves three entries and this leaves two, so EndOfLoad does not find
            // the single entry it requires.
            if (s.scopes.size() > 2) s.scopes.resize(2);
        }
    }
    // Keeps the last line record only if it starts directly behind the module, for example at
    // 0x200 when the module ends at 0x1FF. This has to run before module and lastLine are cleared
    // below.
    s.savedLine = s.lastLine && s.module && s.lastLine->start == s.module->end + 1 ? s.lastLine : nullptr;
    s.source = nullptr;
    s.module = nullptr;
    s.lastLine = nullptr;
}

void Segments() {
    const LoadOptions& o = LOAD_Options();
    std::uint8_t h[UB_SEGMENTS_HEAD];
    UB_Read(h, UB_SEGMENTS_HEAD);
    const std::uint32_t count = UB_U16(h + 4);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint8_t seg[UB_SEGMENT_HEAD];
        UB_Read(seg, UB_SEGMENT_HEAD);
        char name[256];
        UB_Read(reinterpret_cast<std::uint8_t*>(name), seg[5]);
        std::uint8_t countBytes[2];
        UB_Read(countBytes, 2);
        const std::uint32_t parts = UB_U16(countBytes);
        const int type = seg[0] & 0x1F;
        std::uint32_t location = o.defaultClass;
        std::uint8_t attribute = kSectionOther;
        if (type == UB_SEG_CODE) location = o.programClass, attribute = kSectionCode;
        else if (type >= UB_SEG_DATA_FIRST && type <= UB_SEG_DATA_LAST) location = o.dataClass, attribute = kSectionData;
        else if (type == UB_SEG_LOW) location = UB_LOW_CLASS, attribute = kSectionData;
        SectionRecord* previous = nullptr;
        for (std::uint32_t k = 0; k < parts; ++k) {
            std::uint8_t part[UB_SEGMENT_PART];
            UB_Read(part, UB_SEGMENT_PART);
            std::uint32_t start = UB_U32(part);
            const std::uint32_t size = UB_U32(part + 4);
            // Address 0x100 becomes 0x7F900, or 0x7FFF900 on a 32-bit CPU. Addresses from 0x800 up
            // are taken as they stand.
            if (type == UB_SEG_LOW && start < UB_LOW_LIMIT) start += SYM_CpuIs32Bit() ? UB_LOW_SHIFT_WIDE : UB_LOW_SHIFT;
            const std::uint32_t end = start + size - 1;
            // Of the three attributes only kSectionCode (0x24) has this bit, so data and other
            // segments do not widen the program's range.
            if (attribute & 0x04) {
                SymbolProgram* p = SYM_CurrentProgram();
                if (p->start > p->end || start < p->start) p->start = start;
                if (p->start > p->end || end > p->end) p->end = end;
            }
            // Adjoining parts of one segment share a section: 0x1000 to 0x1FFF followed by a part
            // at 0x2000 extends the first record. The pointer is reset for each segment, so
            // different segments are not merged even when they touch.
            if (previous && previous->end + 1 == start) {
                previous->end = end;
                continue;
            }
            SectionRecord t{};
            t.start = start;
            t.end = end;
            t.location = location;
            t.kind = 0x41;
            t.itemClass = 0x41;
            t.parent = SYM_CurrentProgram();
            t.words[3] = static_cast<std::uint32_t>(attribute) << 8;
            previous = SYM_AddSection(&t, name, seg[5]);
        }
    }
}

// Records the full normalised path, but names the item by its file part alone. The first source
// added to a module becomes both the module's source and the current one; later ones change
// neither, and take effect through SelectSource.
SourceRecord* AddSource(const char* name) {
    UbState& s = g_ub;
    SourceRecord src{};
    src.kind = 0x41;
    src.itemClass = 0x41;
    src.parent = s.module;
    SYM_NormalizeSourcePath(src.path, name);
    src.state = -1;
    char part[SYM_SOURCE_PATH_SIZE];
    SYM_FileNamePart(part, src.path);
    SourceRecord* r = SYM_AddSource(&src, part, static_cast<int>(std::strlen(part)));
    if (s.module && !s.module->source) {
        s.module->source = r;
        s.source = r;
    }
    return r;
}

void SourceDeclaration() {
    UbState& s = g_ub;
    std::uint8_t h[UB_SOURCE_HEAD];
    UB_Read(h, UB_SOURCE_HEAD);
    char name[256] = {};
    UB_Read(reinterpret_cast<std::uint8_t*>(name), h[3]);
    std::uint8_t tail[UB_SOURCE_TAIL];
    // The tail is not used, but must be read to reach the next tag.
    UB_Read(tail, UB_SOURCE_TAIL);
    const std::uint32_t index = UB_U16(h);
    // Index 0xFFFF declares a source without a table slot, which SelectSource therefore cannot
    // reach. Other indexes must lie below kSources; the test precedes AddSource so that a bad
    // index creates no record.
    if (index != 0xFFFF && index >= s.sources.size()) LOAD_ErrWrongItem();
    SourceRecord* r = AddSource(name);
    if (index != 0xFFFF) s.sources[index] = r;
}

void SelectSource() {
    UbState& s = g_ub;
    std::uint8_t h[2];
    UB_Read(h, 2);
    const std::uint32_t index = UB_U16(h);
    // A slot is null until a declaration fills it. The next line indexes the table
    // unconditionally, so it counts on LOAD_ErrWrongItem not returning.
    if (index >= s.sources.size() || !s.sources[index]) LOAD_ErrWrongItem();
    s.source = s.sources[index];
}

void SourceText() {
    UbState& s = g_ub;
    std::uint8_t h[UB_SOURCE_TEXT_HEAD];
    UB_Read(h, UB_SOURCE_TEXT_HEAD);
    char name[256] = {};
    UB_Read(reinterpret_cast<std::uint8_t*>(name), h[2]);
    const std::uint32_t lines = UB_U16(h);
    // A record without lines leaves the source's path and cached text alone.
    if (!lines) return;
    SourceRecord* source = s.source ? s.source : UB_ImplicitSource();
    SYM_NormalizeSourcePath(source->path, name);
    FileObject* cache = SYM_OpenLoaderSourceTemp();
    if (!cache) LOAD_ErrFile();
    // Texts of several sources share one temporary file, each appended at its end; the position is
    // kept as the source's cacheOffset.
    const std::int32_t start = FILE_Seek(cache, static_cast<std::int32_t>(FILE_GetSize(cache)));
    std::int32_t length = 0;
    std::vector<std::uint8_t> text;
    for (std::uint32_t i = 0; i < lines; ++i) {
        std::uint8_t n[2];
        UB_Read(n, 2);
        // One byte more than the line for the newline, so "abc" takes 4 bytes in the cache and in
        // the length. The sum is formed in size_t because a length of 65535 would not fit 16 bits
        // with it.
        text.resize(UB_U16(n) + std::size_t{1});
        UB_Read(text.data(), UB_U16(n));
        text.back() = '\n';
        if (FILE_Write(cache, text.data(), static_cast<std::int32_t>(text.size())) != static_cast<std::int32_t>(text.size())) LOAD_ErrFile();
        length += static_cast<std::int32_t>(text.size());
    }
    // Set only once all lines are written, so a failed write does not leave a range pointing at
    // partial text.
    source->cacheOffset = start;
    source->cacheLength = length;
}

// ---- Version and skipped records -----------------------------------------------------------------------

void Version() {
    UbState& s = g_ub;
    std::uint8_t h[UB_VERSION_HEAD];
    UB_Read(h, UB_VERSION_HEAD);
    if (h[0] > UB_VERSION_MAX) LOAD_ErrWrongItem();
    s.version = h[0];
    s.skipTable = static_cast<std::uint8_t*>(SYM_Alloc(256));
    // One entry per possible tag byte. Tags that the record does not list keep UB_SKIP_NONE, which
    // SkipUnknown treats as a wrong item.
    std::memset(s.skipTable, UB_SKIP_NONE, 256);
    for (int i = 0; i < h[3]; ++i) {
        std::uint8_t pair[2];
        // Each pair is a tag and its length code: 0x60 with 0x05 means that records tagged 0x60
        // have 5 bytes after the tag.
        UB_Read(pair, 2);
        s.skipTable[pair[0]] = pair[1];
    }
}

void SkipBytes(std::uint32_t n) {
    // Short skips are read through, which also detects the end of the file. Longer ones seek, so
    // the target position has to be checked by hand.
    if (n < kSkipByRead) {
        std::uint8_t b[kSkipByRead];
        UB_Read(b, n);
        return;
    }
    const std::uint32_t at = LOAD_FilePosition();
    // Added in 64 bits, since a large count from the file could wrap a 32-bit sum and pass the
    // test.
    if (static_cast<std::uint64_t>(at) + n > FILE_GetSize(LOAD_Context().file)) LOAD_ErrEof();
    LOAD_SeekFile(at + n);
}

void SkipUnknown(int tag) {
    UbState& s = g_ub;
    // Before a version record there is no table, so any tag that Record does not handle is an
    // error.
    const std::uint8_t code = s.skipTable ? s.skipTable[tag] : std::uint8_t{UB_SKIP_NONE};
    std::uint8_t b[4];
    std::uint32_t n;
    switch (code) {
        case UB_SKIP_VNUM: n = UB_Vnum(); break;
        case UB_SKIP_BYTE: n = static_cast<std::uint32_t>(UB_Byte()); break;
        case UB_SKIP_WORD: UB_Read(b, 2); n = UB_U16(b); break;
        case UB_SKIP_LONG: UB_Read(b, 4); n = UB_U32(b); break;
        default:
            // Codes from 0x80 to 0xFB are errors; lower ones are the byte count itself. For the
            // counted forms the count follows the tag: UB_SKIP_WORD with bytes 01 00 skips 256
            // bytes after those two.
            if (code >= UB_SKIP_NONE) LOAD_ErrWrongItem();
            n = code;
    }
    SkipBytes(n);
}

// Reads a fixed head and then skips as many bytes as the head's byte at countAt says. FixedSkip(7,
// 6) takes the length from the last of 7 bytes. The head may not exceed 16 bytes, and a negative
// countAt means no tail.
void FixedSkip(std::uint32_t head, int countAt) {
    std::uint8_t h[16];
    UB_Read(h, head);
    if (countAt >= 0) SkipBytes(h[countAt]);
}

// ---- Start and end of the load --------------------------------------------------------------------------

void InitProgram() {
    UbState& s = g_ub;
    ProgramFormat f{};
    f.languageFlags = 1;
    f.loaderWord = 0x10001;
    std::snprintf(f.name, sizeof f.name, "ICCH8300");
    SYM_SelectFormat(&f);
    SymSettings& st = SYM_Settings();
    st.frameRegister = s.extendedStack ? 32 : SYM_CpuIs32Bit() ? 7 : 15;
    st.stackRegister = s.extendedStack ? 3 : -1;
    st.staticRegister = -1;
    SYM_SetPrefix(0, 0);
    SYM_SetPostfix(0);
    s.module = nullptr;
    s.function = nullptr;
    s.source = nullptr;
    s.locationCounter = 0;
    s.segmentType = UB_SEG_CODE;
    // The program is the permanent bottom of the stack. UB_Top needs at least this entry, and
    // EndOfLoad accepts no other.
    s.scopes.assign(1, UbScope{SYM_CurrentProgram(), UB_SCOPE_PROGRAM});
    // Gives 0x8029, or 0x8129 with XSP.
    s.functionFlags = kDefaultFlags | (s.extendedStack ? kExtendedStackFlag : 0u);
    DefaultPointerSizes(s);
    s.types.assign(1024, nullptr);
    s.sources.assign(kSources, nullptr);
    UB_ResetPrograms();
    UB_BuiltinTypes();
}

void EndOfLoad() {
    UbState& s = g_ub;
    const LoadOptions& o = LOAD_Options();
    // More than the program entry means a module, function or block was left open.
    if (s.scopes.size() != 1) LOAD_Error("#load_incons");
    // Writes the last run of code, which no later code record will push out.
    FlushCode();
    if (s.puzzled) LOAD_SortLines(o.columns + (s.version >= UB_VERSION_SORT ? 8u : 0x0Cu));
    else SYM_AddLoadOption(0x0C);
    // A type may refer to an index that is defined further on, so targets are filled in only after
    // the last record.
    UB_ResolveTypes();
    UB_FinishProgram();
    if (!o.rangeGiven && o.baseAddress.offset) SYM_RelocateProgram(SYM_PROGRAM_CLASS, o.baseAddress.offset);
    if (s.extendedStack) UB_AnalyseStack();
}

// One record; false at the end record.
bool Record(int tag) {
    UbState& s = g_ub;
    // Scratch space for the fixed-size records, the longest of which takes 8 bytes.
    std::uint8_t b[16];
    switch (tag) {
        case UB_MODULE: case UB_LIBRARY_MODULE: ModuleStart(); return true;
        case UB_CODE: Code(); return true;
        case UB_END_ENTRY:
            UB_Read(b, UB_END_ENTRY_SIZE);
            // Bytes 2 to 5 hold the address queued for the program counter.
            LOAD_QueueRegister(kRegisterPc, UB_U32(b + 2));
            ModuleEnd();
            return true;
        case UB_MODULE_END:
            UB_Read(b, UB_MODULE_END_SIZE);
            // An end entry has already closed its module and cleared the pointer. Without this
            // test, a module end record after it would pop the scope stack a second time.
            if (s.module) ModuleEnd();
            return true;
        case UB_SOURCE_TEXT: SourceText(); return true;
        case UB_LINE: UB_LineRecord(); return true;
        case UB_BLOCK: case UB_BLOCK_LOCATIONS: UB_BlockStart(static_cast<std::uint8_t>(tag)); return true;
        case UB_BLOCK_END: UB_BlockEnd(); return true;
        case UB_TYPES: UB_TypeRecords(); return true;
        case UB_GLOBAL: case UB_GLOBAL_LOCATIONS: UB_GlobalSymbols(static_cast<std::uint8_t>(tag)); return true;
        case UB_SKIP3: UB_Read(b, 3); return true;
        case UB_MACRO: UB_Macro(); return true;
        case UB_SIZE: UB_SizeRecord(); return true;
        case UB_FUNCTION: case UB_FUNCTION_LOCATIONS: UB_FunctionBody(static_cast<std::uint8_t>(tag)); return true;
        case UB_LOCATION:
            UB_Read(b, UB_LOCATION_SIZE);
            s.segmentType = b[0];
            // Buffered code is not flushed here; Code sees the changed counter and starts a new
            // run by itself.
            s.locationCounter = UB_U32(b + 1);
            return true;
        case UB_SKIP1: UB_Read(b, 1); return true;
        case UB_SKIP2: case UB_SKIP2B: UB_Read(b, 2); return true;
        case UB_SKIP_COUNTED: FixedSkip(3, 2); return true;
        // The six bytes are not evaluated; the presence of the record is what sets the flag.
        case UB_ALT_RETURN: UB_Read(b, UB_ALT_RETURN_SIZE); s.altReturnRegisters = true; return true;
        case UB_SOURCE: SourceDeclaration(); return true;
        case UB_SELECT_SOURCE: SelectSource(); return true;
        case UB_VERSION: Version(); return true;
        case UB_SKIP6: UB_Read(b, 6); return true;
        case UB_SEGMENTS: Segments(); return true;
        case UB_MEMORY_MODEL: UB_MemoryModel(); return true;
        case UB_SKIP_C3: FixedSkip(7, 6); return true;
        case UB_SKIP4: UB_Read(b, 4); return true;
        case UB_SKIP_C6: FixedSkip(10, 9); return true;
        case UB_SKIP_D3: FixedSkip(5, 4); return true;
        case UB_NAME: UB_NameEntry(); return true;
        case UB_NAMED_SYMBOL: UB_NamedSymbol(); return true;
        case UB_SCOPE_START: UB_ScopeStart(); return true;
        case UB_REGISTERS: UB_RegisterDescription(); return true;
        case UB_FRAMES: UB_FrameRecord(); return true;
        case UB_LINE_PROGRAM: UB_LineProgramRecord(); return true;
        case UB_LINE_MAP: UB_LineMap(); return true;
        case UB_END: EndOfLoad(); return false;
        default: SkipUnknown(tag); return true;
    }
}

// The first call only prepares the program and returns 1. Each later call handles records until
// the time slice is used up (1, to be called again) or the end record is done (0). Everything
// needed between calls therefore lives in g_ub, not in locals.
int LoadStep() {
    UbState& s = g_ub;
    LoadContext& c = LOAD_Context();
    if (!s.started) {
        if (LOAD_Options().columns) {
            // Loading with columns needs the sorting in EndOfLoad, so it overrides NOPUZZLED.
            s.puzzled = true;
            SYM_RaiseLineMode(1);
        }
        std::snprintf(c.formatName, sizeof c.formatName, "UBROF");
        LOAD_SetSymbolTotal(FILE_GetSize(c.file));
        InitProgram();
        s.started = true;
        return 1;
    }
    const std::uint32_t deadline = HOST_GetTickCount() + c.stepBudget;
    for (int round = 1;; ++round) {
        if (!Record(UB_Byte())) return 0;
        // The clock is read after every tenth record. The signed difference survives a tick
        // counter wrap: at 0xFFFFFFF0 with the deadline at 0x10 it is -32, so time remains.
        if (round % 10 == 0 && static_cast<std::int32_t>(HOST_GetTickCount() - deadline) > 0) {
            // No code stays buffered between slices; the next code record starts a new run.
            FlushCode();
            // Progress counts file bytes, matching the total set from the file size in the first
            // call.
            LOAD_Options().symbolsDone = LOAD_FilePosition();
            return 1;
        }
    }
}

}  // namespace

UbState& UB_State() { return g_ub; }

int UB_Byte() {
    const int c = LOAD_GetChar();
    if (c < 0) LOAD_ErrEof();
    return c;
}

void UB_Read(std::uint8_t* out, std::uint32_t n) { LOAD_ReadExactOrEof(out, n); }

// Numbers are stored high byte first: 12 34 reads as 0x1234.
std::uint16_t UB_U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }
std::uint32_t UB_U32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}

// Reads seven bits per byte, lowest group first, with the top bit set while more follow: AC 02
// gives 0x2C + 2 * 128 = 300. A fifth byte that announces another one is rejected, which bounds
// the loop and the shift.
std::uint32_t UB_Vnum() {
    std::uint32_t v = 0;
    for (int shift = 0;; shift += 7) {
        const int b = UB_Byte();
        if (shift == 28 && (b & 0x80)) LOAD_ErrWrongItem();
        v |= static_cast<std::uint32_t>(b & 0x7F) << shift;
        if (!(b & 0x80)) return v;
    }
}

int UB_Name(char* out) {
    const int n = UB_Byte();
    UB_Read(reinterpret_cast<std::uint8_t*>(out), static_cast<std::uint32_t>(n));
    // A length of 255 puts the terminator at index 255, hence the 256 bytes demanded of the
    // caller.
    out[n] = 0;
    return n;
}

void UB_CheckCount(std::uint32_t count, std::uint32_t bytesEach) {
    const std::uint64_t left = FILE_GetSize(LOAD_Context().file) - std::uint64_t{LOAD_FilePosition()};
    // The product needs 64 bits: 0x40000000 entries of 8 bytes would come to 0 in 32 bits and
    // pass.
    if (std::uint64_t{count} * bytesEach > left) LOAD_ErrWrongItem();
}

SymbolItem* UB_Top() { return g_ub.scopes.back().item; }

// Widens the open module, if there is one, and the program to include an inclusive range. An empty
// item (start 0xFFFFFFFF, end 0) given 0x100 to 0x10F takes it over; adding 0x200 to 0x21F then
// yields 0x100 to 0x21F, gap included.
void UB_WidenModule(std::uint32_t start, std::uint32_t end) {
    UbState& s = g_ub;
    for (SymbolItem* m : {static_cast<SymbolItem*>(s.module), static_cast<SymbolItem*>(SYM_CurrentProgram())}) {
        if (!m) continue;
        if (m->start > m->end || start < m->start) m->start = start;
        if (m->start > m->end || end > m->end) m->end = end;
    }
}

// Builds a source name from the module name and its language: module MAIN with language 1 gives
// MAIN.c. Languages 7 to 15 have no table entry and get no extension.
SourceRecord* UB_ImplicitSource() {
    UbState& s = g_ub;
    static const char* const kExtensions[] = {".lst", ".c", ".c", ".plm", ".for", ".cpp", ".cpp"};
    char name[300];
    std::snprintf(name, sizeof name, "%.*s%s", s.module ? s.module->nameLength : 0, s.module ? s.module->name : "",
                  s.moduleLanguage < 7 ? kExtensions[s.moduleLanguage] : "");
    SourceRecord* r = AddSource(name);
    // AddSource sets these two only for a module without a source; here the new record takes over
    // in either case.
    if (s.module) s.module->source = r;
    s.source = r;
    return r;
}

const LoaderDescriptor UBROF_Descriptor = {
    Reset, ReadOptions, LOAD_DefaultPreCheck, LoadStep, Cleanup,
    LOAD_NotImplementedSlot, LOAD_NotImplementedSlot, LOAD_NotImplementedSlot, LOAD_NotImplementedSlot,
    LOAD_DefaultCleanup, "UBROF"};

void UBROF_Register() { LOAD_SetObjectDescriptor(LF_UBROF, &UBROF_Descriptor); }
