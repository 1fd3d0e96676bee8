// The COFF symbol table: modules, sources, functions, blocks, variables, labels and types from the
// symbol entries and their auxiliary entries.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "hll/hll_demangle.h"
#include "load/coff/coff_internal.h"
#include "load/dwarf/dbg_types.h"
#include "load/load.h"
#include "load/stabs/stabs.h"
#include "sym/sym_frame.h"
#include "sym/sym_target.h"

namespace {

// Gives the symbol code the loader's shared state. COFF_BeginSymbols reads the table and sets up
// the built-in types, then COFF_SymbolStep decodes one entry at a time and hands it to Dispatch.
// Types are remembered in slots by symbol index, which lets tag references point forward or back.
// A scope stack supplies the parent of new symbols, and the begin and end entries in the table
// must match it. Line bases collected on the way tie sources and functions to the later line pass.
CoffState& S() { return COFF_State(); }

// Push refuses to nest deeper than this, so a damaged table cannot grow the stack without end.
constexpr int kMaxScopes = 100;

// The symbol table is read whole: the entries look ahead (a .file followed by another) and back
// (tag indexes), and every name lies in the string table read before.
std::vector<std::uint8_t> g_table;

// A decoded view that owns nothing: raw and aux point into g_table, and name points there or into
// the string table. The name need not end in a zero. Section numbers start at 1, and the negative
// ones are special: -1 is absolute, -2 is debugging.
struct Entry {
    const std::uint8_t* raw;
    const std::uint8_t* aux;  // null without an auxiliary entry
    std::uint32_t index;
    const char* name;
    int nameLength;
    std::uint32_t value;
    std::int16_t section;
    std::uint16_t type;
    std::uint8_t storage;
};

// ---- Types ----------------------------------------------------------------------------------------

HllType* NewType(std::uint8_t kind, std::uint32_t size, void* data, std::uint32_t count, const char* name = "") {
    HllType t{};
    t.typeKind = kind;
    t.size = size;
    t.kindData = data;
    t.count = count;
    return DBG_AddNamedType(&t, name, static_cast<int>(std::strlen(name)));
}

// Stands for a tag that has been referenced but not defined yet. References keep the pointer, and
// TagEntry or AliasEntry later fills the same object, so they see the finished type without being
// visited again.
HllType* EmptyAlias(std::uint32_t size) { return NewType(HK_TYPEDEF, size, nullptr, 0); }

bool IsEmptyAlias(const HllType* t) { return t && t->typeKind == HK_TYPEDEF && !t->kindData; }

// The size of int as the symbol table shows it: an array of int by its total size and element
// count, or an int member by the distance to what follows it. Padding may follow a member (up to
// the 4-byte alignment of long and pointers on the 32-bit CPUs), so a distance of 2 always tells,
// one of 4 only when a member of at most 2-byte alignment follows. The H8 compilers' int is
// 2 bytes unless told otherwise, which is what a table without such evidence gets.
std::uint32_t IntSizeFromSymbols() {
    const auto count = static_cast<std::uint32_t>(g_table.size() / SYMESZ);
    const std::uint8_t* table = g_table.data();
    for (std::uint32_t i = 0; i < count;) {
        const std::uint8_t* p = table + std::size_t{SYMESZ} * i;
        const std::uint32_t type = COFF_U16(p + N_TYPE);
        const bool aux = p[N_NUMAUX] != 0 && i + 1 < count;
        const std::uint32_t next = i + 1 + (aux ? 1 : 0);
        const bool isInt = (type & N_TMASK) == T_INT || (type & N_TMASK) == T_UINT;
        std::uint32_t size = 0;
        if (isInt && (type >> N_BTSHFT) == DT_ARY && aux) {
            const std::uint32_t dim = COFF_U16(p + SYMESZ + X_DIMEN), total = COFF_U16(p + SYMESZ + X_SIZE);
            // An int array of 10 elements with a total of 20 bytes gives 2.
            if (dim && total % dim == 0) size = total / dim;
        } else if (isInt && (type >> N_BTSHFT) == 0 && p[N_SCLASS] == C_MOS && next < count) {
            const std::uint8_t* q = table + std::size_t{SYMESZ} * next;
            const std::uint32_t nextType = COFF_U16(q + N_TYPE);
            const bool narrow = nextType == T_CHAR || nextType == T_SHORT || nextType == T_UCHAR || nextType == T_USHORT;
            // The value of the end-of-structure entry is the structure's size, so the last member
            // can be measured as well.
            if (q[N_SCLASS] == C_MOS || q[N_SCLASS] == C_EOS) size = COFF_U32(q + N_VALUE) - COFF_U32(p + N_VALUE);
            // An int at offset 0 followed by a char at 4 shows a 4-byte int. Followed by a long at
            // 4 it may be a 2-byte int with padding, so the search goes on.
            if (size == 4 && !(q[N_SCLASS] == C_MOS && narrow)) size = 0;
        }
        if (size == 2 || size == 4) return size;
        i = next;
    }
    return 2;
}

// Creates one language's format and its basic types. It needs g_table filled, since the size of
// int may come from there. For C++ it runs a second time, and s.base and s.pointer then refer to
// the newer types.
void BuiltinTypes(const char* formatName, std::uint32_t languageId) {
    CoffState& s = S();
    ProgramFormat f{};
    f.languageFlags = languageId;
    // The GNU compilers pass the first arguments in registers unless built without (STACKCALL).
    f.loaderWord = SYM_CALL_GNU | SYM_CALL_PROTOTYPES | ((s.flags & COFF_STACKCALL) ? 0 : SYM_CALL_REGISTERS);
    std::snprintf(f.name, sizeof f.name, "%s", formatName);
    SYM_SelectFormat(&f);
    // SHORT8 and INT16 override the sizes; INT16 also saves the search through the table.
    const std::uint32_t shortSize = (s.flags & COFF_SHORT8) ? 1 : 2;
    const std::uint32_t intSize = (s.flags & COFF_INT16) ? 2 : IntSizeFromSymbols();
    s.unknown = NewType(HK_VOID, 0, nullptr, 0, "UNKNOWN TYPE");
    NewType(HK_POINTER, s.pointerSize, s.unknown, 0, "UNKNOWN TYPE *");
    struct Row {
        int code;
        const char* name;
        std::uint8_t kind;
        std::uint32_t size;
        std::uint32_t count;
    } rows[] = {
        {2, "char", 18, 1, 0},         {3, "short", 2, shortSize, 0},        {4, "int", 2, intSize, 0},
        {5, "long", 2, 4, 0},          {12, "unsigned char", 3, 1, 0},       {13, "unsigned short", 3, shortSize, 0},
        {14, "unsigned int", 3, intSize, 0}, {15, "unsigned long", 3, 4, 0}, {6, "float", 8, 4, 1},
        {7, "double", 8, 8, 2},        {1, "void", 13, 0, 0},
    };
    for (HllType*& t : s.base) t = nullptr;
    for (HllType*& t : s.pointer) t = nullptr;
    for (const Row& r : rows) s.base[r.code] = NewType(r.kind, r.size, nullptr, r.count, r.name);
    // Code 0 falls back to void. Codes 8 to 11 have no row and stay null, which ResolveType
    // depends on.
    s.base[0] = s.base[1];
    for (const Row& r : rows) {
        char name[32];
        std::snprintf(name, sizeof name, "%s *", r.name);
        s.pointer[r.code] = NewType(HK_POINTER, s.pointerSize, s.base[r.code], 0, name);
    }
    s.pointer[0] = s.pointer[1];
    ProgramFormat* current = SYM_Format(SYM_CurrentFormatIndex());
    if (!current) return;
    // The position in this list is the built-in type number, and several numbers share one type.
    HllType* const slots[SYM_BUILTIN_TYPES] = {
        s.base[1], s.base[2], s.base[2], s.base[2], s.base[3], s.base[4], s.base[5], s.base[5], s.base[12],
        s.base[13], s.base[14], s.base[15], s.base[15], s.base[6], s.base[7], s.pointer[2], s.pointer[2]};
    for (int i = 0; i < SYM_BUILTIN_TYPES; ++i) current->builtin[i] = slots[i];
}

// The name a local, typedef, member or enumerator is stored under: without the prefix character.
void StripPrefix(const char** name, int* length) {
    // Removes one underscore at most: "_x" becomes "x", while "__x" and a lone "_" stay as they
    // are. It moves the pointer and copies nothing.
    if (*length > 1 && (*name)[0] == '_' && (*name)[1] != '_') ++*name, --*length;
}

// Names point into buffers that are dropped when the load ends, so those stored directly in types
// and members are copied here and given a terminator.
const char* Persist(const char* name, int length) {
    auto* copy = static_cast<char*>(SYM_Alloc(static_cast<std::size_t>(length) + 1));
    std::memcpy(copy, name, static_cast<std::size_t>(length));
    copy[length] = 0;
    return copy;
}

std::uint32_t AuxSize(const Entry& e) { return e.aux ? COFF_U16(e.aux + X_SIZE) : 0; }

// The type of a tag reference; null when the entry is to be skipped.
HllType* TagType(const Entry& e) {
    CoffState& s = S();
    std::uint32_t index = e.aux ? COFF_U32(e.aux + X_TAGNDX) : 0;
    // Without a usable tag index the type belongs to the entry itself and is kept in its own slot,
    // with the size its auxiliary entry states.
    if (index == 0 || index == 0xFFFFFFFFu) {
        CoffSlot& own = s.slots[e.index];
        if (!own.type) own.type = EmptyAlias(AuxSize(e));
        return own.type;
    }
    // Covers big-endian files whose tag indexes were written little-endian. The bytes 05 00 00 00
    // read as 0x05000000, beyond the table, and are read again as 5. An index that is already in
    // range is left alone.
    if (index >= s.symbolCount && (s.flags & COFF_MRIBUGFIX) && !s.little && e.aux)
        index = e.aux[0] | e.aux[1] << 8 | e.aux[2] << 16 | static_cast<std::uint32_t>(e.aux[3]) << 24;
    if (index >= s.symbolCount) {
        LOAD_WarnWrongItem();
        return nullptr;
    }
    CoffSlot& slot = s.slots[index];
    // A reference ahead of the definition: the placeholder goes into the tag's slot, where
    // TagEntry will find and complete it.
    if (!slot.type) return slot.type = EmptyAlias(0);
    const std::uint8_t k = slot.type->typeKind;
    if (k == HK_STRUCT || k == HK_UNION || k == HK_ENUM || k == HK_TYPEDEF) return slot.type;
    return EmptyAlias(0);
}

// The entry's type from its type word; null when the entry is to be skipped.
HllType* ResolveType(const Entry& e) {
    CoffState& s = S();
    // Callers compare with this pointer: StaticEntry treats an entry of unknown type as a label,
    // not a variable.
    if (e.type == 0) return s.unknown;
    const int base = e.type & 15;
    HllType* t;
    if (base >= 8 && base <= 10) {
        t = TagType(e);
        if (!t) return nullptr;
    } else {
        t = s.base[base] ? s.base[base] : s.base[0];
    }
    const std::uint32_t derived = e.type >> 4;
    // A plain pointer to a basic type uses the ready-made one, which saves a new type for such a
    // common case. Tags are excluded, as their target differs from entry to entry.
    if (derived == 1 && s.pointer[base] && !(base >= 8 && base <= 11)) return s.pointer[base];
    int levels[6], n = 0, arrays = 0;
    // Each derivation takes two bits: 1 pointer, 2 function, 3 array. The lowest pair is the
    // outermost, so the loop below builds from the last level back. Type word 0x64 has the levels
    // 2 and 1 over int: first the pointer to int, then the function returning it. Twelve bits hold
    // six levels, which is the size of the array.
    for (std::uint32_t d = derived; d; d >>= 2) levels[n++] = static_cast<int>(d & 3);
    for (int i = 0; i < n; ++i) arrays += levels[i] == 3;
    for (int i = n - 1; i >= 0; --i) {
        switch (levels[i]) {
            case 1: t = NewType(HK_POINTER, S().pointerSize, t, 0); break;
            case 2: t = NewType(HK_FUNCTION, 0, t, 1); break;
            case 3: {
                --arrays;
                // The auxiliary entry has room for four dimensions, outermost first. As inner
                // arrays are built first, the count of arrays still to come is the index: for int
                // a[2][3] index 1 gives 3, then index 0 gives 2.
                std::uint32_t dim = (e.aux && arrays < 4) ? COFF_U16(e.aux + X_DIMEN + 2 * arrays) : 0;
                if (!t) t = s.base[4];
                // The assembler keeps only the first dimension of some arrays: a missing inner one
                // follows from the array's total size.
                if (dim == 0 && e.aux && t->size) {
                    std::uint32_t outer = 1;
                    for (int k = 0; k < arrays && k < 4; ++k) outer *= COFF_U16(e.aux + X_DIMEN + 2 * k);
                    const std::uint32_t total = COFF_U16(e.aux + X_SIZE);
                    // With a 2-byte int, a first dimension of 2 and a total size of 12, the
                    // missing inner dimension is 12 / (2 * 2) = 3. If the division leaves a
                    // remainder the dimension stays 0.
                    if (outer && total % (outer * t->size) == 0) dim = total / (outer * t->size);
                }
                auto* b = static_cast<HllArrayBounds*>(DBG_Alloc(sizeof(HllArrayBounds)));
                *b = HllArrayBounds{0, static_cast<std::int32_t>(dim) - 1, t, nullptr};
                t = NewType(HK_ARRAY, dim * t->size, b, 1);
                break;
            }
            default: break;
        }
    }
    return t;
}

// ---- Scopes ---------------------------------------------------------------------------------------

SymbolItem* Innermost() {
    CoffState& s = S();
    return s.scopes.empty() ? s.global : s.scopes.back().item;
}

// The kinds are 1 for a function's body block, 2 for a nested block, 3 for a function and 4 for a
// module. The closing entries check them, so each scope must be popped as what it was pushed as.
void Push(SymbolItem* item, int kind) {
    CoffState& s = S();
    if (static_cast<int>(s.scopes.size()) >= kMaxScopes) LOAD_ErrWrongItem();
    s.scopes.push_back({item, kind});
}

void RaiseEnd(std::uint32_t end) {
    CoffState& s = S();
    // An end of 0xFFFFFFFF comes from an empty range starting at address 0. Accepting it would
    // stretch the module over the whole address space.
    if (end + 1 != 0 && end > s.highestEnd) s.highestEnd = end;
}

bool IsBlock(const SymbolItem* i) { return i->kind == SYM_KIND_BLOCK; }

// Moves the parameters among the items behind a block in front of the others, keeping their order.
void ParametersFirst(SymbolItem* block) {
    std::vector<SymbolItem*> params, others;
    SymbolItem* after = block->next;
    while (after && !IsBlock(after)) {
        ((after->itemClass & SYM_CLASS_PARAMETER) ? params : others).push_back(after);
        after = after->next;
    }
    if (params.empty() || others.empty()) return;
    SymbolItem* prev = block;
    for (SymbolItem* i : params) prev = prev->next = i;
    for (SymbolItem* i : others) prev = prev->next = i;
    prev->next = after;
    SymList& l = SYM_CurrentProgram()->lists[SYM_LIST_LOCALS];
    // If the run reached the end of the list, its last item has changed, and new locals are
    // appended at the tail.
    if (!after) l.tail = prev;
}

SymbolTyped* AddBlock(std::uint32_t start) {
    // The end starts one below the start, an empty range until the closing entry sets it. The
    // parent is the scope open now, so the call must come before the block's own Push.
    return SYM_OpenBlock(start, start - 1, LOAD_Options().programClass, Innermost());
}

CoffLineBase* NewLineBase() {
    // Slots and functions keep this pointer, so the owning container must not move its elements
    // when it grows.
    return &S().ownedLineBases.emplace_back();
}

// After a module's types were merged: the symbol index table names the surviving types. A tag
// still only declared is dropped from the table, so that a later definition does not fill a type
// of an earlier module.
void RemapSlots() {
    for (CoffSlot& slot : S().slots) {
        if (!slot.type) continue;
        slot.type = DBG_CommittedType(slot.type);
        if (IsEmptyAlias(slot.type)) slot.type = nullptr;
    }
}

void EndModule() {
    CoffState& s = S();
    // Runs before the moduleOpen test, since types are also collected when no module was opened,
    // as in a file with DWARF information.
    DBG_CommitUnitTypes(RemapSlots);
    if (!s.moduleOpen) return;
    // lowestStart begins at 0xFFFFFFFF and highestEnd at 0, so a module without functions fails
    // this test and keeps its initial range.
    if (s.highestEnd >= s.lowestStart) {
        s.module->start = s.lowestStart;
        s.module->end = s.highestEnd;
    }
    if (!s.scopes.empty() && s.scopes.back().kind == 4) s.scopes.pop_back();
    s.moduleOpen = false;
}

void FileEntry(const Entry& e, const Entry* next) {
    CoffState& s = S();
    EndModule();
    // Modules come from the DWARF pass in that case; creating them here would double them.
    if (s.debugInfo) return;
    // Of several file entries in a row the last one names the module.
    if (next && next->storage == C_FILE) return;
    char file[SYM_SOURCE_PATH_SIZE] = {};
    if (e.aux) {
        // A zero first byte means the name is in the string table, with its offset in one of two
        // places. Otherwise the name stands in the auxiliary entry itself.
        if (e.aux[0] == 0) {
            std::uint32_t offset = COFF_U32(e.aux + X_FNAME_OFFSET);
            if (!offset) offset = COFF_U32(e.aux + X_FNAME_OFFSET_ALT);
            if (offset >= s.stringSize) LOAD_ErrWrongItem();
            std::snprintf(file, sizeof file, "%s", s.strings.data() + offset);
        } else {
            std::memcpy(file, e.aux, SYMESZ);
        }
    } else {
        std::snprintf(file, sizeof file, "%.*s", e.nameLength, e.name);
    }
    SymbolModule m{};
    m.start = 0xFFFFFFFFu;
    m.end = 0;
    m.location = LOAD_Options().programClass;
    m.kind = SYM_KIND_MODULE;
    m.itemClass = 'A';
    m.parent = SYM_CurrentProgram();
    char path[SYM_SOURCE_PATH_SIZE], part[1024];
    SYM_NormalizeSourcePath(path, file);
    SYM_FileNamePart(part, path);
    int moduleLength = static_cast<int>(std::strlen(part));
    // The module is named without the extension and the source with it: "dir/main.c" gives the
    // module "main" and the source "main.c".
    if (const char* dot = std::strrchr(part, '.')) moduleLength = static_cast<int>(dot - part);
    s.module = SYM_AddModule(&m, part, moduleLength);
    Push(s.module, 4);
    s.moduleOpen = true;
    s.lowestStart = 0xFFFFFFFFu;
    s.highestEnd = 0;
    SourceRecord src{};
    src.kind = SYM_KIND_MODULE;
    src.parent = s.module;
    std::snprintf(src.path, sizeof src.path, "%s", path);
    src.state = -1;
    s.source = SYM_AddSource(&src, part, static_cast<int>(std::strlen(part)));
    s.module->source = s.source;
    CoffLineBase* lb = NewLineBase();
    lb->source = s.source;
    lb->module = s.module;
    // Filed under the symbol index, so that line numbers referring to this entry can be tied to
    // its source.
    s.slots[e.index].lineBase = lb;
}

// ---- Entries ----------------------------------------------------------------------------------------

bool IsTextSection(int section) {
    const CoffState& s = S();
    return section >= 1 && static_cast<std::size_t>(section) <= s.sections.size() && s.sections[section - 1].text;
}

// Adds the function and leaves it pending until its .bf entry arrives. The parameters and locals
// that follow need that entry before they are accepted.
void AddFunctionSymbol(const Entry& e, HllType* type, std::uint8_t itemClass) {
    CoffState& s = S();
    SymbolFunctionStatic t{};
    t.start = e.value;
    // Start 0x1000 with size 0x20 ends at 0x101F. Without an auxiliary entry the end is one below
    // the start, the mark by which FunctionEntry knows it must supply the end.
    t.end = e.aux ? e.value + COFF_U32(e.aux + X_FSIZE) - 1 : e.value - 1;
    t.location = LOAD_Options().programClass;
    t.kind = SYM_KIND_FUNCTION;
    t.itemClass = itemClass;
    t.parent = itemClass == 'A' ? s.global : Innermost();
    t.type = type;
    CoffFunction* fn = &s.ownedFunctions.emplace_back();
    fn->symbol = static_cast<SymbolTyped*>(SYM_AddStatic(&t, e.name, e.nameLength));
    if (e.value < s.lowestStart) s.lowestStart = e.value;
    if (e.aux) RaiseEnd(t.end);
    auto* frame = static_cast<FunctionFrameInfo*>(SYM_Alloc(sizeof(FunctionFrameInfo)));
    *frame = FunctionFrameInfo{};
    frame->useMask = SYM_CpuIs32Bit() ? 255 : 0xFF00;
    // The wide CPUs push 4-byte return addresses: their frames are far.
    frame->flags = ((s.flags & COFF_ER7) ? 0x21u : 0x40A1u) | (SYM_CpuIs32Bit() ? FRAME_FAR : 0u);
    fn->frame = frame;
    fn->lineBase = NewLineBase();
    fn->lineBase->firstLine = e.value;
    fn->lineBase->source = s.source;
    s.slots[e.index].lineBase = fn->lineBase;
    s.functions.push_back(fn);
    s.pending = fn;
}

void StaticEntry(const Entry& e, HllType* type) {
    CoffState& s = S();
    const StabsOptionFlags& f = STABS_Options();
    const LoadOptions& o = LOAD_Options();
    const bool inFunction = s.current != nullptr;
    // A static is 'D' between .bf and .ef and 'B' outside; external symbols are 'A' and hang below
    // the global module.
    std::uint8_t itemClass = e.storage == C_STAT ? (inFunction ? 'D' : 'B') : 'A';
    if (type->typeKind == HK_FUNCTION) {
        AddFunctionSymbol(e, type, itemClass);
        return;
    }
    if (e.section == -2) return;
    // An absolute symbol with value 0 is taken as the name of a type and not as a variable at
    // address 0. It is added as a named copy, and later references by index get that copy.
    if (e.section == -1 && e.value == 0) {
        HllType copy = *type;
        const char* name = e.name;
        int length = e.nameLength;
        StripPrefix(&name, &length);
        copy.typeFlags |= 4;
        s.slots[e.index].type = DBG_AddNamedType(&copy, name, length);
        return;
    }
    SymbolTyped t{};
    t.start = e.value;
    t.end = e.value - 1;
    t.location = IsTextSection(e.section) ? o.programClass : o.dataClass;
    t.itemClass = itemClass;
    t.parent = itemClass == 'A' ? s.global : Innermost();
    t.type = type;
    if (type == s.unknown) {
        if (e.nameLength > 2 && e.name[e.nameLength - 1] == '.' && std::strncmp(e.name, "gcc2", 4) == 0)
            STABS_Options().gnuC2 = true;
        if (f.ghills && !f.anySym && e.nameLength >= 2 && e.name[0] == '.' && e.name[1] == '.') return;
        t.kind = SYM_KIND_LOADER_LABEL;
        t.type = nullptr;
    } else {
        t.kind = SYM_KIND_VARIABLE;
        // A 2-byte variable at 0x2000 covers 0x2000 to 0x2001.
        t.end = e.value + type->size - 1;
    }
    if (itemClass == 'D' && t.kind == SYM_KIND_VARIABLE) {
        const char* name = e.name;
        int length = e.nameLength;
        StripPrefix(&name, &length);
        SYM_AddStatic(&t, name, length);
        // A static inside a function is entered twice, by its address among the statics and again
        // among the locals, so that it is found in its block's scope.
        SymbolLocal l{};
        static_cast<SymbolTyped&>(l) = t;
        SYM_AddLocal(&l, name, length);
        return;
    }
    // Value 0 is what an undefined external carries, so such symbols are kept only with ANYSYM.
    if (e.value != 0 || f.anySym) SYM_AddStatic(&t, e.name, e.nameLength);
}

void LocalEntry(const Entry& e, HllType* type) {
    CoffState& s = S();
    // Locals before .bf or after .ef have no block to belong to and are dropped.
    if (!s.current || e.type == 0) return;
    SymbolLocal l{};
    l.kind = SYM_KIND_VARIABLE;
    l.type = type;
    l.parent = Innermost();
    // The argument classes are those of C_AUTO and C_REG plus 0x80: 0x24 becomes 0xA4 and 0x14
    // becomes 0x94.
    switch (e.storage) {
        case C_AUTO: l.itemClass = 0x24; break;
        case C_ARG: l.itemClass = 0xA4; break;
        case C_REG: l.itemClass = 0x14; break;
        default: l.itemClass = 0x94; break;
    }
    // For frame variables the value is an offset from the frame register, and a negative one works
    // by wrapping: -4 with size 2 covers 0xFFFFFFFC to 0xFFFFFFFD. For register variables the
    // value is the register number.
    if (l.itemClass & SYM_CLASS_FRAME) {
        l.location = static_cast<std::uint32_t>(SYM_Settings().frameRegister);
        l.start = e.value;
        l.end = e.value + type->size - 1;
    } else {
        l.location = 0;
        l.start = l.end = e.value;
    }
    l.liveStart = 0;  // validity marker, turned into the range at the end
    const char* name = e.name;
    int length = e.nameLength;
    StripPrefix(&name, &length);
    SYM_AddLocal(&l, name, length);
}

// Completes the slot's type in place, so earlier references to the tag see the definition. The
// entries that follow collect members until EndOfMembers.
void TagEntry(const Entry& e) {
    CoffState& s = S();
    CoffSlot& own = s.slots[e.index];
    if (!own.type) own.type = EmptyAlias(0);
    HllType* t = own.type;
    if (e.storage == C_ENTAG && !e.aux && (e.nameLength == 0 || e.name[0] == '.')) LOAD_ErrWrongItem();
    const std::uint8_t kind = e.storage == C_STRTAG ? HK_STRUCT : e.storage == C_UNTAG ? HK_UNION : HK_ENUM;
    const char* keyword = kind == HK_STRUCT ? "struct" : kind == HK_UNION ? "union" : "enum";
    char name[512];
    int length = e.nameLength;
    int dot = -1;
    // Looks for a dot followed by digits up to the end of the name. In "foo.12" the dot is at 3,
    // which gives "struct foo", or plain "foo" for a structure or enumeration when a C++ option is
    // set. In "a.b1" the letter stops the search and the name is used unchanged.
    for (int i = length - 1; i > 0; --i) {
        if (e.name[i] == '.') {
            dot = i;
            break;
        }
        if (e.name[i] < '0' || e.name[i] > '9') break;
    }
    if (length == 0 || e.name[0] == '.') {
        std::snprintf(name, sizeof name, "%s", keyword);
    } else if (dot > 0 && dot < length - 1) {
        if (kind == HK_UNION || !STABS_Options().cpp) std::snprintf(name, sizeof name, "%s %.*s", keyword, dot, e.name);
        else std::snprintf(name, sizeof name, "%.*s", dot, e.name);
    } else {
        std::snprintf(name, sizeof name, "%.*s", length, e.name);
    }
    t->typeKind = kind;
    t->name = Persist(name, static_cast<int>(std::strlen(name)));
    t->nameLength = static_cast<std::uint16_t>(std::strlen(name));
    t->typeFlags |= 4;
    t->size = AuxSize(e);
    t->kindData = nullptr;
    t->count = 0;
    s.tag = t;
    s.tagKind = kind;
    s.members.clear();
    s.enumerators.clear();
}

void MemberEntry(const Entry& e, HllType* type) {
    CoffState& s = S();
    // Without an open tag there is nothing to attach the member to; EndOfMembers clears the tag
    // for this purpose.
    if (!s.tag) return;
    const char* name = e.name;
    int length = e.nameLength;
    StripPrefix(&name, &length);
    if (e.storage == C_MOE) {
        s.enumerators.push_back({static_cast<std::int32_t>(e.value), Persist(name, length), static_cast<std::uint16_t>(length)});
        return;
    }
    HllMember m{};
    m.name = Persist(name, length);
    m.nameLength = static_cast<std::uint16_t>(length);
    m.type = type;
    if (e.storage == C_FIELD) {
        if (!e.aux) LOAD_ErrWrongItem();
        // A bit field states its offset in bits and its width as the auxiliary size. Other members
        // give bytes, so offset 6 becomes bit 48.
        m.bitOffset = e.value;
        m.bitSize = static_cast<std::int8_t>(AuxSize(e) & 0xFF);
    } else {
        m.bitOffset = e.value * 8;
    }
    s.members.push_back(m);
}

// Copies the collected entries into lasting memory, because the two vectors are emptied for the
// next tag. An empty list still gets a one-byte block, so kindData is not null and the type no
// longer looks like a placeholder.
void EndOfMembers() {
    CoffState& s = S();
    if (!s.tag) return;
    HllType* t = s.tag;
    // The literals 9 here and 6 below are compared with the kind stored by TagEntry, so they have
    // to agree with HK_ENUM and HK_STRUCT.
    if (s.tagKind == 9) {
        const std::size_t bytes = sizeof(HllEnumConstant) * s.enumerators.size();
        auto* a = static_cast<HllEnumConstant*>(DBG_Alloc(bytes ? bytes : 1));
        std::copy(s.enumerators.begin(), s.enumerators.end(), a);
        t->kindData = a;
        t->count = static_cast<std::uint32_t>(s.enumerators.size());
    } else {
        // Under CFRONT a structure is a class: the class header stands before its members.
        const bool header = STABS_Options().cfront && s.tagKind == 6;
        const std::size_t bytes = sizeof(HllMember) * s.members.size();
        HllMember* a;
        if (header) {
            HllClassHeader h{};
            h.virtualTableMember = -1;
            h.kind = 8;
            for (const HllMember& m : s.members) h.countWord += m.nameLength && m.name[0] == 'P';
            a = SYM_AllocClassMembers(static_cast<std::uint32_t>(s.members.size()), h, DBG_Alloc);
        } else {
            a = static_cast<HllMember*>(DBG_Alloc(bytes ? bytes : 1));
        }
        std::copy(s.members.begin(), s.members.end(), a);
        t->kindData = a;
        t->count = static_cast<std::uint32_t>(s.members.size());
        if (STABS_Options().cfront) t->typeFlags |= header ? 0x38 : 0x30;
    }
    s.tag = nullptr;
}

void AliasEntry(const Entry& e) {
    CoffState& s = S();
    // The value is the symbol index of the target, which must already have a type; forward aliases
    // are skipped with a warning.
    if (e.value >= s.symbolCount || !s.slots[e.value].type) {
        LOAD_WarnWrongItem();
        return;
    }
    HllType* target = s.slots[e.value].type;
    CoffSlot& own = s.slots[e.index];
    if (!own.type) {
        // With no earlier reference the slot can share the target. A placeholder already handed
        // out must keep its address, so the target's contents are copied into it instead, and its
        // own name remains.
        own.type = target;
    } else if (IsEmptyAlias(own.type)) {
        HllType* t = own.type;
        t->typeKind = target->typeKind;
        t->size = target->size;
        t->kindData = target->kindData;
        t->count = target->count;
        t->typeFlags = target->typeFlags;
    } else {
        LOAD_WarnWrongItem();
    }
}

void BlockEntry(const Entry& e) {
    CoffState& s = S();
    if (e.nameLength >= 3 && std::memcmp(e.name, ".bb", 3) == 0) {
        SymbolTyped* b = AddBlock(e.value);
        Push(b, 2);
        return;
    }
    // An end entry must meet a nested block on top of the stack. Anything else means that begin
    // and end entries do not pair up.
    if (s.scopes.empty() || s.scopes.back().kind != 2) LOAD_Error("#load_incons");
    SymbolItem* b = s.scopes.back().item;
    s.scopes.pop_back();
    // The closing entry gives the first address behind the block, hence the minus 1.
    b->end = e.value - 1;
    RaiseEnd(b->end);
    ParametersFirst(b);
}

void FunctionEntry(const Entry& e) {
    CoffState& s = S();
    const bool begin = e.nameLength >= 3 && std::memcmp(e.name, ".bf", 3) == 0;
    if (begin) {
        CoffFunction* fn = s.pending;
        if (!fn) return;
        // The pending function may open its body once; a second .bf before the .ef is refused.
        if (fn->block) LOAD_Error("#load_incons");
        // The function goes on the stack before AddBlock, which takes the innermost scope as
        // parent. The closing branch pops body and function in the reverse order.
        Push(fn->symbol, 3);
        s.current = fn;
        fn->lineBase->lineBase = e.aux ? COFF_U16(e.aux + X_LNNO) : 0;
        // With FUNCLINE the line base keeps the function's entry address set by AddFunctionSymbol;
        // otherwise it moves to the address of .bf.
        if (!(s.flags & COFF_FUNCLINE)) fn->lineBase->firstLine = e.value;
        s.slots[e.index].lineBase = fn->lineBase;
        fn->block = AddBlock(e.value);
        Push(fn->block, 1);
        return;
    }
    CoffFunction* fn = s.current;
    if (!fn) return;
    // Nested blocks that were not closed end with the function. This costs a warning and not the
    // whole load.
    while (!s.scopes.empty() && s.scopes.back().kind == 2) {
        LOAD_WarnWrongItem();
        s.scopes.back().item->end = e.value - 1;
        s.scopes.pop_back();
    }
    if (s.scopes.empty() || s.scopes.back().kind != 1) LOAD_Error("#load_incons");
    SymbolItem* block = s.scopes.back().item;
    block->end = e.value - 1;
    s.scopes.pop_back();
    if (s.scopes.empty() || s.scopes.back().kind != 3) LOAD_Error("#load_incons");
    s.scopes.pop_back();
    // Applies when the symbol came without a size. With .ef at 0x1040 the block ends at 0x103F and
    // the function at 0x1043, four bytes being added for the code behind the block.
    if (fn->symbol->end + 1 == fn->symbol->start) fn->symbol->end = block->end + 4;
    s.current = nullptr;
    s.pending = nullptr;
    RaiseEnd(block->end);
    RaiseEnd(fn->symbol->end);
    ParametersFirst(block);
}

// The classes from 100 up are structural entries and return from the first switch, apart from
// C_EXT2 with a nonzero value, which goes on as an ordinary external. Tags are handled before
// ResolveType, since they define a type and do not refer to one.
void Dispatch(const Entry& e, const Entry* next) {
    CoffState& s = S();
    if (e.storage >= 100) {
        switch (e.storage) {
            case C_BLOCK: BlockEntry(e); return;
            case C_FCN: FunctionEntry(e); return;
            case C_EOS: EndOfMembers(); return;
            case C_FILE: FileEntry(e, next); return;
            case C_ALIAS: AliasEntry(e); return;
            case C_EXT2:
                if (e.value == 0) return;
                break;
            default: LOAD_ErrWrongItem();
        }
    }
    switch (e.storage) {
        case C_EXTDEF: return;
        case C_STRTAG: case C_UNTAG: case C_ENTAG: TagEntry(e); return;
        case C_LABEL: {
            const StabsOptionFlags& f = STABS_Options();
            // Compiler-made names are dropped unless ANYSYM asks for them, and so are labels at
            // address 0.
            if (!f.anySym && (STABS_SkipPlainName(e.name, e.nameLength) || (e.nameLength && e.name[0] == '.'))) return;
            if (e.value == 0 && !f.anySym) return;
            SymbolTyped t{};
            t.start = e.value;
            t.end = e.value - 1;
            t.location = IsTextSection(e.section) ? LOAD_Options().programClass : LOAD_Options().dataClass;
            t.kind = SYM_KIND_LOADER_LABEL;
            t.itemClass = 'B';
            t.parent = s.moduleOpen ? static_cast<SymbolItem*>(s.module) : s.global;
            SYM_AddStatic(&t, e.name, e.nameLength);
            return;
        }
        default: break;
    }
    if (e.storage != C_AUTO && e.storage != C_EXT && e.storage != C_STAT && e.storage != C_REG && e.storage != C_MOS &&
        e.storage != C_ARG && e.storage != C_MOU && e.storage != C_TPDEF && e.storage != C_MOE &&
        e.storage != C_REGPARM && e.storage != C_FIELD && e.storage != C_EXT2)
        LOAD_ErrWrongItem();
    if (e.storage == C_FIELD && !e.aux) LOAD_ErrWrongItem();
    // An enumerator has a value but no type of its own. For the other classes a null result means
    // the entry is skipped.
    HllType* type = e.storage == C_MOE ? nullptr : ResolveType(e);
    if (e.storage != C_MOE && !type) return;
    // Stored for later references to this index. A type already there is kept, because others may
    // hold its pointer.
    if (type && !s.slots[e.index].type) s.slots[e.index].type = type;
    switch (e.storage) {
        case C_AUTO: case C_ARG: case C_REG: case C_REGPARM: LocalEntry(e, type); return;
        case C_EXT: case C_STAT: case C_EXT2: StaticEntry(e, type); return;
        case C_MOS: case C_MOU: case C_MOE: case C_FIELD: MemberEntry(e, type); return;
        case C_TPDEF: {
            HllType copy = *type;
            copy.typeFlags |= 4;
            const char* name = e.name;
            int length = e.nameLength;
            StripPrefix(&name, &length);
            s.slots[e.index].type = DBG_AddNamedType(&copy, name, length);
            return;
        }
        default: return;
    }
}

Entry Decode(std::uint32_t index) {
    CoffState& s = S();
    Entry e{};
    const std::uint8_t* p = g_table.data() + std::size_t{SYMESZ} * index;
    e.raw = p;
    e.index = index;
    e.value = COFF_U32(p + N_VALUE);
    e.section = static_cast<std::int16_t>(COFF_U16(p + N_SCNUM));
    e.type = COFF_U16(p + N_TYPE);
    e.storage = p[N_SCLASS];
    const std::uint8_t naux = p[N_NUMAUX];
    // The table is stepped through on the basis of at most one auxiliary entry, so more than one
    // is refused, as is one that would lie behind the last entry.
    if (naux > 1) LOAD_ErrWrongItem();
    if (naux == 1) {
        if (index + 1 >= s.symbolCount) LOAD_ErrWrongItem();
        e.aux = p + SYMESZ;
    }
    e.nameLength = COFF_Name(p + N_NAME, &e.name);
    return e;
}

}  // namespace

// Expects the file at the symbol table, where Download left it. The table has to be read before
// BuiltinTypes, which searches it for the size of int.
void COFF_BeginSymbols(std::uint32_t count) {
    CoffState& s = S();
    const StabsOptionFlags& f = STABS_Options();
    g_table.assign(std::size_t{SYMESZ} * count, 0);
    if (count) LOAD_ReadExact(g_table.data(), SYMESZ * count);
    DBG_CloseTypes();  // the built-in types go straight into the program
    BuiltinTypes((s.flags & COFF_MCS2) ? "COFF-M2" : "COFF-C", (s.flags & COFF_MCS2) ? 4 : 1);
    if (f.cpp) {  // CFRONT, GNUCPP, or GCC3, which names the C++ names' form
        // The style is set before HLL_DemanglerInit. GCC3 comes ahead of GNUCPP when both were
        // given, and CFRONT is what remains.
        SYM_Settings().demangleStyle = f.gcc3 ? 0x4000 : f.gnuCpp ? 0x30 : 1;
        HLL_DemanglerInit();
        BuiltinTypes("COFF-C++", 2);
    }
    // Opened after the built-in types, so that from here on types are collected per module and
    // committed by EndModule.
    DBG_OpenTypes(f.pack ? 0 : -1, count);
    SYM_SetPrefix('_', 0);
    const bool cpu32 = SYM_CpuIs32Bit();
    SYM_Settings().frameRegister = cpu32 ? ((s.flags & COFF_ER7) ? 7 : 6) : 14;
    // One slot for each table position, auxiliary entries included, so that symbol indexes from
    // the file can be used directly.
    s.slots.assign(count, CoffSlot{});
    s.global = SYM_AddGlobalModule();
    s.scopes.clear();
    s.symbolIndex = 0;
    // The string table was counted in symbolTotal, so it is reported as done here to keep the
    // progress in step.
    LOAD_Options().symbolsDone += s.stringSize;
}

bool COFF_SymbolStep(std::uint32_t deadline) {
    CoffState& s = S();
    int round = 0;
    while (s.symbolIndex < s.symbolCount) {
        if (++round % 10 == 0 && COFF_TimeUp(deadline)) return false;
        const Entry e = Decode(s.symbolIndex);
        // Moves past the entry and its auxiliary entry before Dispatch runs; the handlers use
        // e.index and not this counter.
        s.symbolIndex += e.aux ? 2 : 1;
        LOAD_Options().symbolsDone += e.aux ? 2 * SYMESZ : SYMESZ;
        Entry next{};
        const bool hasNext = s.symbolIndex < s.symbolCount;
        // Only file entries need to see what follows, so the second decoding is saved for the
        // others.
        if (hasNext && e.storage == C_FILE) next = Decode(s.symbolIndex);
        Dispatch(e, hasNext && e.storage == C_FILE ? &next : nullptr);
    }
    // The last module has no file entry behind it to close it. Once it is popped the scope stack
    // must be empty, or some begin entry had no end.
    EndModule();
    DBG_CloseTypes();
    if (!s.scopes.empty()) LOAD_Error("#load_incons");
    // Puts the line pass at its start, ready for COFF_LineStep.
    s.lineSection = 0;
    s.linePositioned = false;
    s.lineSource = nullptr;
    s.lineOffset = 0;
    s.previousLine = nullptr;
    return true;
}


// Called from Reset as well as Cleanup, so it must work on a state that was never filled.
// s.functions and the slots hold pointers into the two owning containers and are emptied along
// with them.
void COFF_FreeSymbolState() {
    CoffState& s = S();
    s.ownedFunctions.clear();
    s.ownedLineBases.clear();
    s.functions.clear();
    s.slots = {};
    s.scopes.clear();
    g_table = {};
}
