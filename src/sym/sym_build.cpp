// The builder interface: loaders and the user-symbol commands append records to the current program.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/error.h"
#include "core/files/file.h"
#include "sym/sym_internal.h"

namespace {

// Builds the symbol database record by record. A loader opens a program with SYM_NewProgram, may
// pick a format, then calls the SYM_Add functions, which copy a template into zeroed memory from
// the build arena and put it on one of the current program's lists. These lists hang on
// SYM_State().current, so a program must be open first. SYM_FinishProgramArena comes last and
// hands the arena with its records to that program. Items copied by SYM_ArenaCopyRecord go to a
// separate loader arena with its own pending list, and both are dropped together.
constexpr std::uint32_t kArenaSize = 16384;

// Shared by all records that CopyName gives an empty name, so such a name takes no arena space and
// its pointer is still not null.
const char kEmptyText[4] = {0, 0, 0, 0};

SymbolProgram* Current() {
    SymbolProgram* p = SYM_State().current;
    if (!p) MEM_FailOutOfMemory();  // no program is being built: the loader's error path
    return p;
}

// Links a record of any kind without knowing its type: the caller passes the address of the
// record's own `next` field, and its distance from the record's start finds the same field in the
// old tail. All records of one list must therefore keep `next` at one offset.
void Append(SymListIndex list, void* item, void** nextField) {
    SymbolProgram* p = Current();
    SymList& l = p->lists[list];
    *nextField = nullptr;
    if (!l.head) {
        l.head = item;
    } else {
        // The `next` field is at the same place in every record kind of a list.
        auto* tail = static_cast<std::uint8_t*>(l.tail);
        const std::ptrdiff_t off = reinterpret_cast<std::uint8_t*>(nextField) - static_cast<std::uint8_t*>(item);
        std::memcpy(tail + off, &item, sizeof(void*));
    }
    l.tail = item;
    ++l.count;
}

void AppendItem(SymListIndex list, SymbolItem* item) { Append(list, item, reinterpret_cast<void**>(&item->next)); }

// The source text need not end in a zero: exactly `length` bytes are copied and the terminator is
// added here.
const char* CopyName(const char* name, int length) {
    if (length <= 0) return kEmptyText;
    char* text = static_cast<char*>(SYM_Alloc(static_cast<std::size_t>(length) + 1));
    std::memcpy(text, name, static_cast<std::size_t>(length));
    text[length] = 0;
    return text;
}

// The record is zeroed before the template goes in, so fields beyond `copyBytes` start as zero,
// and the copy is capped at the size of T. The template must really have `copyBytes` readable
// bytes; a null one gives an all-zero record.
template <class T>
T* NewRecord(const void* templ, std::size_t copyBytes) {
    T* r = static_cast<T*>(SYM_Alloc(sizeof(T)));
    std::memset(static_cast<void*>(r), 0, sizeof(T));
    if (templ) std::memcpy(static_cast<void*>(r), templ, copyBytes < sizeof(T) ? copyBytes : sizeof(T));
    return r;
}


}  // namespace

void* SYM_Alloc(std::size_t size) {
    SymState& s = SYM_State();
    // Sizes are rounded up to a multiple of 8, so 13 becomes 16 and the next block starts at an
    // aligned distance.
    size = (size + 7) & ~static_cast<std::size_t>(7);
    // The arena is made on first use, which also covers the first allocation after
    // SYM_FinishProgramArena has given the previous one away.
    if (!s.buildArena) s.buildArena = MEM_CreateArenaChecked(kArenaSize, kArenaSize / 16, false);
    void* p = MEM_ArenaAlloc(&s.buildArena, size);
    if (!p) MEM_FailOutOfMemory();
    return p;
}

int SYM_AllocCopy(void** out, const void* bytes, int length) {
    // The rounding leaves at least one byte after the data: a length of 4 asks for 8 bytes, a
    // length of 5 also for 8. Those extra bytes are not set here.
    void* block = SYM_Alloc(static_cast<std::size_t>((length + 4) & ~3));
    if (length > 0) std::memcpy(block, bytes, static_cast<std::size_t>(length));
    *out = block;
    return length;
}

char* SYM_ReadName(FileObject* file, int length, int temporary) {
    // Room for the text and its terminator in steps of 8: a length of 7 takes 8 bytes, a length of
    // 8 takes 16.
    const std::size_t size = (static_cast<std::size_t>(length) + 8) & ~std::size_t{7};
    char* block = static_cast<char*>(temporary ? SYM_TypeTableAlloc(size) : SYM_Alloc(size));
    // The bytes come straight from the file's buffer as far as it holds them.
    int got = 0;
    if (length > 0) {
        const std::uint8_t* direct = nullptr;
        const int k = FILE_ReadInPlace(file, &direct, length);
        if (k > 0) {
            std::memcpy(block, direct, static_cast<std::size_t>(k));
            got = k;
        }
    }
    // The in-place read may deliver only part of the name; `got` says where the ordinary read has
    // to go on. With 10 bytes wanted and 6 in the buffer, this reads the last 4.
    if (got < length && FILE_Read(file, block + got, length - got) != length - got) {
        // The file layer's error ends the load.
        const char* key = FILE_LastErrorKey();
        CBF_RaiseError(key && *key ? key : "#FILE_ERREOF");  // a short file is an end-of-file error
    }
    block[length > 0 ? length : 0] = 0;
    return block;
}

void SYM_SetName(SymbolItem* item, const char* text, int length) {
    item->name = CopyName(text, length);
    item->nameLength = static_cast<std::uint16_t>(length > 0 ? length : 0);
}

void SYM_NewProgram() {
    SymState& s = SYM_State();
    // The test comes before the allocation, so a refused program leaves the table and the current
    // program as they were.
    if (s.programCount >= SYM_MAX_PROGRAMS) CBF_RaiseError("#sym_tmprog");
    auto* p = static_cast<SymbolProgram*>(SYM_Alloc(sizeof(SymbolProgram)));
    std::memset(static_cast<void*>(p), 0, sizeof(SymbolProgram));
    p->name = p->nameBuffer;
    // A start above the end marks a range that is still empty; InverseRange in the check command
    // knows these two values and does not report them.
    p->start = 0xFFFFFFFFu;
    p->end = 0;
    p->location = SYM_PROGRAM_CLASS;
    p->kind = SYM_KIND_PROGRAM;
    p->itemClass = 0x41;
    s.programs[s.programCount++] = p;
    // The table is kept null-terminated, so it needs one entry more than SYM_MAX_PROGRAMS.
    s.programs[s.programCount] = nullptr;
    s.current = p;
    // AppendType links through typeTail and not through the list's tail. Left over from the
    // program before, it would chain this program's first type to the other program and leave its
    // own list head null.
    s.typeTail = nullptr;
}

// Makes a format current and returns true only if it had to be entered as new. Null selects entry
// 0, which the searches below skip. An entry is reused only if it belongs to the current program
// and has the same flags and name.
bool SYM_SelectFormat(const ProgramFormat* format) {
    SymState& s = SYM_State();
    if (!format) {
        s.currentFormat = 0;
        s.languageFlags = s.formats[0].languageFlags;
        return false;
    }
    for (int i = 1; i < s.formatCount; ++i) {
        ProgramFormat& f = s.formats[i];
        if (f.owner == s.current && f.name[0] && f.languageFlags == format->languageFlags &&
            std::strncmp(f.name, format->name, sizeof f.name) == 0) {
            s.currentFormat = i;
            s.languageFlags = f.languageFlags;
            return false;
        }
    }
    // An entry with an empty name is free, which is why the search above demands a name before it
    // accepts a match.
    int slot = -1;
    for (int i = 1; i < s.formatCount; ++i)
        if (s.formats[i].name[0] == 0) {
            slot = i;
            break;
        }
    if (slot < 0) {
        slot = s.formatCount++;
        // The table grows while one entry is still spare: with a capacity of 16, slot 15 already
        // moves it to 32. The move frees the old block, so pointers into s.formats must not be
        // kept across this call.
        if (slot >= s.formatCapacity - 1) {
            const int cap = s.formatCapacity * 2;
            auto* fresh = static_cast<ProgramFormat*>(std::calloc(static_cast<std::size_t>(cap), sizeof(ProgramFormat)));
            if (!fresh) MEM_FailOutOfMemory();
            std::memcpy(fresh, s.formats, sizeof(ProgramFormat) * static_cast<std::size_t>(s.formatCapacity));
            std::free(s.formats);
            s.formats = fresh;
            s.formatCapacity = cap;
        }
    }
    ProgramFormat& f = s.formats[slot];
    f = *format;
    f.owner = s.current;
    // The template's builtin types are not taken over; the new entry starts with none.
    for (HllType*& t : f.builtin) t = nullptr;
    s.currentFormat = slot;
    s.languageFlags = f.languageFlags;
    return true;
}

// The mode can only rise. It decides in SYM_AddLine which record layout is allocated, so it may
// not change once lines or stacks are indexed, or records of two layouts would stand in one table.
void SYM_RaiseLineMode(int mode) {
    SymState& s = SYM_State();
    if (mode <= s.lineMode) return;
    if (s.index[SYM_IX_LINES].count || s.index[SYM_IX_STACKS].count) CBF_RaiseError("#load_iclf");
    s.lineMode = mode;
}

void SYM_AddLoadOption(std::uint32_t bits) { SYM_State().loadOptions |= bits; }

// --- Loader arena ------------------------------------------------------------------------------

void SYM_CreateLoaderArena() {
    SymState& s = SYM_State();
    if (!s.loaderArena) s.loaderArena = MEM_CreateArenaChecked(kArenaSize, kArenaSize / 16, false);
    s.pendingHead = s.pendingTail = nullptr;
    s.pendingCount = 0;
}

// The pending copies live in the arena, so their list has to be emptied with it, or its pointers
// would dangle.
void SYM_FreeLoaderArena() {
    SymState& s = SYM_State();
    if (s.loaderArena) MEM_DestroyArena(&s.loaderArena);
    s.loaderArena = nullptr;
    s.pendingHead = s.pendingTail = nullptr;
    s.pendingCount = 0;
}

SymbolItem* SYM_ArenaCopyRecord(const SymbolItem* item, const char* name, int length) {
    SymState& s = SYM_State();
    if (!s.loaderArena) SYM_CreateLoaderArena();
    // Room for the largest local record whatever the kind. Only the part that belongs to the kind
    // is copied below, and the rest stays zero.
    const std::size_t size = sizeof(SymbolLocal);
    auto* copy = static_cast<SymbolItem*>(MEM_ArenaAlloc(&s.loaderArena, size));
    char* text = static_cast<char*>(MEM_ArenaAlloc(&s.loaderArena, (static_cast<std::size_t>(length) + 8) & ~std::size_t{7}));
    if (!copy || !text) MEM_FailOutOfMemory();
    std::memset(static_cast<void*>(copy), 0, size);
    std::memcpy(static_cast<void*>(copy), item, item->kind == SYM_KIND_VARIABLE ? sizeof(SymbolTyped) : sizeof(SymbolItem));
    if (length > 0) std::memcpy(text, name, static_cast<std::size_t>(length));
    text[length > 0 ? length : 0] = 0;
    copy->name = text;
    copy->nameLength = static_cast<std::uint16_t>(length > 0 ? length : 0);
    // The copied bytes include the original's link, which would lead from the pending list into
    // the list the original is in.
    copy->next = nullptr;
    if (s.pendingTail) s.pendingTail->next = copy; else s.pendingHead = copy;
    s.pendingTail = copy;
    ++s.pendingCount;
    return copy;
}

SymbolItem* SYM_PendingItems() { return SYM_State().pendingHead; }
int SYM_PendingItemCount() { return SYM_State().pendingCount; }

// --- Types ------------------------------------------------------------------------------------

namespace {
HllType* AppendType(HllType* t) {
    SymState& s = SYM_State();
    SymbolProgram* p = Current();
    SymList& l = p->lists[SYM_LIST_TYPES];
    t->next = nullptr;
    // With no typeTail the type becomes the head of the list, which is right only for a program
    // that has no types yet.
    if (s.typeTail) s.typeTail->next = t; else l.head = t;
    s.typeTail = t;
    l.tail = t;
    ++l.count;
    return t;
}
}  // namespace

HllType* SYM_AddNamedType(const HllType* templ, const char* name, int length) {
    // The template is copied only up to and including its `spare` word; fields behind it stay
    // zero. SYM_AddType copies the whole record.
    auto* t = NewRecord<HllType>(templ, offsetof(HllType, spare) + sizeof(std::uint32_t));
    t->name = CopyName(name, length);
    t->nameLength = static_cast<std::uint16_t>(length > 0 ? length : 0);
    return AppendType(t);
}

HllType* SYM_AddType(const HllType* templ) {
    auto* t = NewRecord<HllType>(templ, sizeof(HllType));
    t->name = kEmptyText;
    t->nameLength = 0;
    return AppendType(t);
}

HllType* SYM_AddEmptyType() {
    HllType zero{};
    return SYM_AddType(&zero);
}

// A typedef that has nothing but its name: kindData stays null.
HllType* SYM_AddReferenceType(const char* name, int length) {
    HllType templ{};
    templ.typeKind = HK_TYPEDEF;
    return SYM_AddNamedType(&templ, name, length);
}

// --- Items ------------------------------------------------------------------------------------

SymbolItem* SYM_AddStatic(const SymbolItem* templ, const char* name, int length) {
    // The kind decides how many bytes are read from the template, so a variable or loader label
    // must really be a SymbolTyped and a function a SymbolFunctionStatic.
    SymbolItem* item;
    switch (templ->kind) {
    case SYM_KIND_VARIABLE: item = NewRecord<SymbolTyped>(templ, sizeof(SymbolTyped)); break;
    case SYM_KIND_FUNCTION: item = NewRecord<SymbolFunctionStatic>(templ, sizeof(SymbolFunctionStatic)); break;
    case SYM_KIND_LOADER_LABEL:
        item = NewRecord<SymbolTyped>(templ, sizeof(SymbolTyped));
        // A loader label is stored as an ordinary label but keeps the larger typed record, so its
        // type field survives the change of kind.
        item->kind = SYM_KIND_LABEL;
        break;
    default: item = NewRecord<SymbolItem>(templ, sizeof(SymbolItem)); break;
    }
    SYM_SetName(item, name, length);
    AppendItem(SYM_LIST_STATICS, item);
    return item;
}

// The name pointer is taken over from the template without a copy, so the text must live as long
// as the program.
FunctionRecord* SYM_AddFunction(const FunctionRecord* templ) {
    auto* f = NewRecord<FunctionRecord>(templ, sizeof(FunctionRecord));
    AppendItem(SYM_LIST_FUNCTIONS, f);
    return f;
}

namespace {
SymbolItem* NewLocal(const SymbolItem* templ) {
    switch (templ->kind) {
    case SYM_KIND_VARIABLE: return NewRecord<SymbolLocal>(templ, sizeof(SymbolLocal));
    case SYM_KIND_BLOCK: return NewRecord<SymbolTyped>(templ, sizeof(SymbolTyped));
    default: return NewRecord<SymbolItem>(templ, sizeof(SymbolItem));
    }
}
// Puts an item right behind a predecessor without walking the list, or at the end if there is
// none. The predecessor must already be in the current program's list of locals.
void LinkAfter(SymbolItem* item, SymbolItem* predecessor) {
    SymList& l = Current()->lists[SYM_LIST_LOCALS];
    if (!predecessor) {
        AppendItem(SYM_LIST_LOCALS, item);
        return;
    }
    item->next = predecessor->next;
    predecessor->next = item;
    // Behind the last local the tail has to move too, or the next append would cut the new item
    // off.
    if (l.tail == predecessor) l.tail = item;
    ++l.count;
}
}  // namespace

SymbolItem* SYM_AddLocal(const SymbolItem* templ, const char* name, int length) {
    SymbolItem* item = NewLocal(templ);
    SYM_SetName(item, name, length);
    AppendItem(SYM_LIST_LOCALS, item);
    return item;
}

// Unlike SYM_AddLocal, this reads a full SymbolLocal whatever the kind.
SymbolItem* SYM_InsertLocal(const SymbolLocal* templ, const char* name, int length, SymbolItem* predecessor) {
    SymbolItem* item = NewRecord<SymbolLocal>(templ, sizeof(SymbolLocal));
    SYM_SetName(item, name, length);
    LinkAfter(item, predecessor);
    return item;
}

SymbolTyped* SYM_OpenBlock(std::uint32_t start, std::uint32_t end, std::uint32_t location, SymbolItem* parent,
                           SymbolItem* predecessor) {
    // Declared as a SymbolLocal although a block is smaller, because SYM_InsertLocal reads that
    // many bytes from it.
    SymbolLocal b{};
    b.start = start;
    b.end = end;
    b.location = location;
    b.kind = SYM_KIND_BLOCK;
    b.itemClass = 'A';
    b.parent = parent;
    return static_cast<SymbolTyped*>(predecessor ? SYM_InsertLocal(&b, "", 0, predecessor) : SYM_AddLocal(&b, "", 0));
}

// The copy shares the original's name text and follows it directly in the list.
SymbolItem* SYM_CloneLocal(SymbolItem* local) {
    SymbolItem* copy = NewLocal(local);
    // A variable that is in neither a register nor a frame gets no live range of its own, so the
    // copied one is cleared.
    if (local->kind == SYM_KIND_VARIABLE && !(local->itemClass & (SYM_CLASS_REGISTER | SYM_CLASS_FRAME))) {
        static_cast<SymbolLocal*>(copy)->liveStart = 0;
        static_cast<SymbolLocal*>(copy)->liveEnd = 0;
    }
    LinkAfter(copy, local);
    return copy;
}

// The copy is counted but not linked: the caller has to put it into the chain of locals itself.
SymbolItem* SYM_CopyLocalRenamed(const SymbolItem* local, const char* name, int length) {
    SymbolItem* copy = NewLocal(local);
    SYM_SetName(copy, name, length);
    copy->next = nullptr;
    ++Current()->lists[SYM_LIST_LOCALS].count;
    return copy;
}

SymbolModule* SYM_AddModule(const SymbolModule* templ, const char* name, int length) {
    auto* m = NewRecord<SymbolModule>(templ, sizeof(SymbolModule));
    SYM_SetName(m, name, length);
    // Overrides the template with the current format, so SYM_SelectFormat must run before the
    // modules it applies to are added.
    m->formatIndex = static_cast<std::uint32_t>(SYM_State().currentFormat);
    AppendItem(SYM_LIST_MODULES, m);
    return m;
}

SymbolModule* SYM_AddGlobalModule() {
    SymbolModule templ{};
    templ.kind = SYM_KIND_MODULE;
    templ.itemClass = 0x41;
    templ.start = 0xFFFFFFFFu;
    templ.end = 0;
    templ.location = SYM_PROGRAM_CLASS;
    templ.parent = Current();
    return SYM_AddModule(&templ, "Global", 6);
}

// Returns the first module of the current program whose name has the same length and bytes; case
// matters. With no program open it returns null, where the Add functions fail.
SymbolModule* SYM_FindModuleByName(const char* name, int length) {
    SymbolProgram* p = SYM_State().current;
    if (!p) return nullptr;
    for (auto* m = static_cast<SymbolItem*>(p->lists[SYM_LIST_MODULES].head); m; m = m->next)
        if (m->nameLength == length && std::memcmp(m->name, name, static_cast<std::size_t>(length)) == 0)
            return static_cast<SymbolModule*>(m);
    return nullptr;
}

SourceRecord* SYM_AddSource(const SourceRecord* templ, const char* name, int length) {
    auto* src = NewRecord<SourceRecord>(templ, sizeof(SourceRecord));
    SYM_SetName(src, name, length);
    // These fields describe text and lines attached to the source later, so whatever the template
    // holds in them is dropped.
    src->lineCount = -1;
    src->cacheOffset = -1;
    src->reader = nullptr;
    src->lines = nullptr;
    src->lineArrayCount = 0;
    src->maxLine = 0;
    // Lines refer to their source by this id, so a source must be added before SYM_AppendLine is
    // called with it.
    src->id = SYM_RegisterSource(src);
    AppendItem(SYM_LIST_SOURCES, src);
    return src;
}

SectionRecord* SYM_AddSection(const SectionRecord* templ, const char* name, int length) {
    auto* sec = NewRecord<SectionRecord>(templ, sizeof(SectionRecord));
    SYM_SetName(sec, name, length);
    AppendItem(SYM_LIST_SECTIONS, sec);
    return sec;
}

LineRecord* SYM_AddLine(const LineRecord* templ) {
    SymbolProgram* p = Current();
    LineRecord* line;
    // In a raised line mode the template is read as a LineRecordLong, so the caller must pass one.
    // SYM_AppendLine does so in both modes.
    if (SYM_State().lineMode) line = NewRecord<LineRecordLong>(templ, sizeof(LineRecordLong));
    else line = NewRecord<LineRecord>(templ, sizeof(LineRecord));
    SymList& l = p->lists[SYM_LIST_LINES];
    // Lines are reached through this pointer array and not through a chain. It starts at 1024
    // entries and doubles when full.
    if (l.count >= p->lineArrayCapacity) {
        const std::uint32_t cap = p->lineArrayCapacity ? p->lineArrayCapacity * 2 : 1024;
        p->lineArray = reinterpret_cast<LineRecord**>(
            SYM_GrowArray(reinterpret_cast<void**>(p->lineArray), l.count, cap));
        p->lineArrayCapacity = cap;
    }
    p->lineArray[l.count++] = line;
    if (!l.head) l.head = line;
    l.tail = line;
    return line;
}

LineRecord* SYM_AppendLine(const SourceRecord* source, std::uint32_t address, std::int32_t firstLine,
                           std::int32_t lastLine, std::int32_t textOffset) {
    LineRecordLong r{};
    r.start = address;
    // The range starts out empty: for address 0x100 the end is 0xFF, which the check command
    // accepts because end + 1 is not below start.
    r.end = address - 1;
    r.firstLine = firstLine;
    r.lastLine = lastLine;
    r.textOffset = textOffset;
    r.sourceId = source->id;
    r.firstColumn = r.lastColumn = -1;
    return SYM_AddLine(&r);
}

namespace {
StackRecord* AddStackLike(SymListIndex list, const StackRecord* templ) {
    auto* r = NewRecord<StackRecord>(templ, sizeof(StackRecord));
    if (!SYM_State().lineMode) r->loaderWord = 0;
    if (list == SYM_LIST_STACKS) {
        SymbolProgram* p = Current();
        // Read before Append raises it, so that the array slot matches the record's place in the
        // list. Only the stack list has such an array.
        const std::uint32_t count = p->lists[list].count;
        if (count >= p->stackArrayCapacity) {
            const std::uint32_t cap = p->stackArrayCapacity ? p->stackArrayCapacity * 2 : 1024;
            p->stackArray = reinterpret_cast<StackRecord**>(SYM_GrowArray(reinterpret_cast<void**>(p->stackArray), count, cap));
            p->stackArrayCapacity = cap;
        }
        p->stackArray[count] = r;
    }
    Append(list, r, reinterpret_cast<void**>(&r->next));
    return r;
}
}  // namespace

StackRecord* SYM_AddStackRecord(const StackRecord* templ) { return AddStackLike(SYM_LIST_STACKS, templ); }
StackRecord* SYM_AddFrameOffsetRecord(const StackRecord* templ) { return AddStackLike(SYM_LIST_FRAMEOFFSETS, templ); }

ImportRecord* SYM_AddImport(const char* name, int length) {
    auto* r = NewRecord<ImportRecord>(nullptr, 0);
    r->name = CopyName(name, length);
    r->nameLength = static_cast<std::uint16_t>(length);
    Append(SYM_LIST_IMPORTS, r, reinterpret_cast<void**>(&r->next));
    return r;
}

// Name and value are kept as pointers, so both texts must outlive the program; SYM_AddImport
// copies its name instead.
MacroRecord* SYM_AddMacro(const char* name, int length, const char* value, int valueLength) {
    auto* r = NewRecord<MacroRecord>(nullptr, 0);
    r->name = name;
    r->nameLength = static_cast<std::uint16_t>(length);
    r->value = value;
    r->valueLength = static_cast<std::uint32_t>(valueLength);
    Append(SYM_LIST_MACROS, r, reinterpret_cast<void**>(&r->next));
    return r;
}

void SYM_AddLoadedRange(std::uint32_t address, std::uint32_t accessClass, std::uint32_t length) {
    SymState& s = SYM_State();
    SymbolProgram* p = Current();
    SymList& l = p->lists[SYM_LIST_RANGES];
    const int limit = SYM_Settings().loadedRangeLimit;
    // A limit of 2 records nothing, 0 stops at 100 entries, and other values set no bound.
    if (limit == 2 || (limit == 0 && l.count >= 100)) return;
    auto* last = static_cast<LoadedRange*>(l.tail);
    // A block that starts right behind the last one extends it: 0x1000 with length 0x100, then
    // 0x1100 with length 0x80, gives one range 0x1000 to 0x117F. The comparison with the start
    // keeps a range ending at 0xFFFFFFFF, where end + 1 wraps to 0, from being joined with one at
    // address 0.
    if (last && last->order != 0 && last->end + 1 == address && address > last->start) {
        last->end = address + length - 1;
        return;
    }
    auto* r = NewRecord<LoadedRange>(nullptr, 0);
    r->start = address;
    r->end = address + length - 1;
    r->order = ++s.rangeOrder;
    r->accessClass = accessClass;
    Append(SYM_LIST_RANGES, r, reinterpret_cast<void**>(&r->next));
    // The hundredth entry becomes a marker of zeros, so 99 real ranges are kept. An order of 0 is
    // how a marker differs from a range, as real orders come from the incremented counter.
    if (limit == 0 && l.count == 100) {
        r->start = r->end = r->order = 0;  // the list is incomplete
    }
}

// Call this after the program's last record: whatever is allocated later goes to a fresh arena.
void SYM_FinishProgramArena() {
    SymState& s = SYM_State();
    if (s.current) s.current->arena = s.buildArena;
    s.buildArena = nullptr;
}
