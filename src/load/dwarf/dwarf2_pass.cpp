// The debug pass of the DWARF readers: its start (built-in types, language descriptor, working
// tables), the macro reader, and the post-processing at the end of a load that folds modules,
// gives functions their function records and merges the linker's labels into the debug items.
#include <cstring>
#include <string>
#include <vector>

#include "core/files/file.h"
#include "core/timing.h"
#include "load/dwarf/dbg_types.h"
#include "load/dwarf/dwarf2_internal.h"
#include "load/dwarf/dwarf_names.h"
#include "load/load_internal.h"
#include "sym/sym_frame.h"

namespace {

// Frames one DWARF 2 debug pass: sets up the state and built-in types, reads macro lists in time
// slices, and reworks the symbol lists when the debug items are in. DW2_OpenFileSections copies
// the sections and calls DW2_Start, which clears the old state before DW2_BeginPass fills the new
// one. DW2_Finish closes the type store, settles placeholders, class layouts and typedef nodes,
// and then lets DW2_FinishFunctions merge modules, sort the statics and build function records.
// The steps share the one Dw2State behind D() and the lists of the current symbol program, and the
// later ones depend on what the earlier ones left there.
Dw2State& D() { return DW2_State(); }

// Flag 0x04 marks the name as the type's own, as the type readers do for a DIE that carries a
// name. The count matters here for reals, where 1 goes with the 4-byte and 2 with the 8-byte form.
HllType* Named(std::uint8_t kind, std::uint32_t size, const char* name, std::uint32_t count = 0) {
    HllType t{};
    t.typeKind = kind;
    t.size = size;
    t.count = count;
    t.typeFlags = 0x04;
    return SYM_AddNamedType(&t, name, static_cast<int>(std::strlen(name)));
}

// Fills the 32 built-in slots and the shared void, pointer and function records. Each slot starts
// out as UNKNOWN, so an index without a type, such as 17, still yields a record and not null.
// Sizes are those of a target with a 2-byte int and a 4-byte long and pointer.
void FundamentalTypes() {
    Dw2State& d = D();
    HllType** f = d.fundamental;
    HllType* unknown = Named(HK_VOID13, 0, "UNKNOWN");
    for (int i = 0; i < 32; ++i) f[i] = unknown;
    f[1] = f[2] = Named(HK_CHAR, 1, "char");
    f[3] = Named(HK_UNSIGNED, 1, "unsigned char");
    f[4] = f[5] = Named(HK_SIGNED, 2, "short");
    f[6] = Named(HK_UNSIGNED, 2, "unsigned short");
    f[7] = f[8] = Named(HK_SIGNED, 2, "int");
    f[9] = Named(HK_UNSIGNED, 2, "unsigned int");
    f[10] = f[11] = Named(HK_SIGNED, 4, "long");
    f[12] = Named(HK_UNSIGNED, 4, "unsigned long");
    f[14] = Named(HK_REAL, 4, "float", 1);
    f[15] = f[16] = Named(HK_REAL, 8, "double", 2);
    f[20] = Named(HK_VOID13, 0, "void");
    f[21] = Named(HK_BOOL, 1, "boolean");
    f[24] = Named(HK_SIGNED, 8, "long long");
    f[25] = Named(HK_UNSIGNED, 8, "unsigned long long");
    // The pointer to void takes its target from slot 20, so void has to be registered before this
    // point. The function record below depends on the same slot.
    HllType p{};
    p.typeKind = HK_POINTER;
    p.size = 4;
    p.kindData = f[20];
    f[13] = SYM_AddType(&p);
    // These records stand in where a DIE gives no usable type: DW2_TypeOfDie returns the unknown
    // one for index 0, and the type readers put the void one where a type attribute is absent.
    d.unknown = unknown;
    d.voidType = f[20];
    HllType fn{};
    fn.typeKind = HK_FUNCTION;
    fn.kindData = f[20];
    d.functionVoid = SYM_AddType(&fn);
    d.pointerSize = 4;
}

}  // namespace

// Needs the table from FundamentalTypes, whose records it copies into the program format. Ids 2,
// 32 and 64 choose C++, Ada and Java; any other id is taken as C. Only id 2 gets language flag 2,
// so Ada and Java share flag 1 with C. A null producer leaves the demangling style as it is.
void DW2_SelectLanguage(int id, const char* producer) {
    Dw2State& d = D();
    if (LOAD_Options().columns) SYM_RaiseLineMode(1);
    if (producer && std::strcmp(producer, "MetaWare") == 0) SYM_Settings().demangleStyle = 0x2001;
    SymSettings& s = SYM_Settings();
    s.frameRegister = 32;
    s.stackRegister = 7;
    s.staticRegister = -1;
    ProgramFormat f{};
    f.languageFlags = id == 2 ? 2u : 1u;
    const char* name = id == 2 ? "ELF-C++" : id == 32 ? "ELF-ADA" : id == 64 ? "ELF-JAVA" : "ELF-C";
    std::snprintf(f.name, sizeof f.name, "%s", name);
    HllType** t = d.fundamental;
    // The order is that of the format's built-in table and differs from the order of the
    // fundamental slots. The pointer to void closes the list, and PointerSize reads its size from
    // the table's last entry.
    HllType* slots[SYM_BUILTIN_TYPES] = {t[20], t[21], t[1], t[2], t[4], t[7], t[10], t[24], t[3],
                                         t[6],  t[9],  t[12], t[25], t[14], t[15], t[13], t[13]};
    for (int i = 0; i < SYM_BUILTIN_TYPES; ++i) f.builtin[i] = slots[i];
    SYM_SelectFormat(&f);
    // Writes the slots into the format that is now current, so that its table refers to the type
    // records of this pass whatever SYM_SelectFormat did with the ones in f.
    ProgramFormat* current = SYM_Format(SYM_CurrentFormatIndex());
    if (current)
        for (int i = 0; i < SYM_BUILTIN_TYPES; ++i) current->builtin[i] = slots[i];
    d.frameRegister = 32;
}

// Expects d.s to hold the sections already, since the type store and the DIE table are sized from
// the info section. The built-in types must exist before the language is selected, because the
// selection copies them.
void DW2_BeginPass() {
    Dw2State& d = D();
    // Global-types mode keeps DIE keys across units, which merging at each unit's end would break.
    if (DW2_Options().globTypes) DW2_Options().pack = -1;
    DBG_OpenTypes(DW2_Options().pack, d.s.info.size);
    SYM_Settings().prefix = '_';
    SYM_Settings().postfix = 0;
    // Global-types mode gets one slot for each byte of the info section and 16 more, because Grow
    // refuses to enlarge the table in that mode. Otherwise 5000 slots are a start that Grow
    // extends on demand.
    d.dies.assign(DW2_Options().globTypes ? d.s.info.size + 16 : 5000, nullptr);
    d.abbrevs.assign(256, nullptr);
    d.loadedAbbrev = -1;
    d.nextAbbrev = 0;
    DW2_ResetGeneratedNames();
    FundamentalTypes();
    // Language 1 is the C default until another call selects a different one; with a null producer
    // the demangling style is not touched.
    DW2_SelectLanguage(1, nullptr);
}

// The sections passed in must not point into the copies owned by the pass before, because the
// cleanup at the start releases those. The caller keeps the section bytes alive for the whole pass
// unless it hands them over afterwards, as DW2_OpenFileSections does.
void DW2_Start(const Dw2Sections& sections, SymbolModule* global) {
    Dw2State& d = D();
    // Must come first: it replaces the whole state, so any field set before it would be lost.
    DW2_Cleanup();
    d.s = sections;
    d.global = global;
    d.align = sections.infoAlign;
    d.open = true;
    DW2_BeginPass();
    d.levels[0] = Dw2Level{global, nullptr, 8};
    d.depth = 0;
}

// Closes the type store and puts the state back to its defaults, which also drops the DIE table,
// the module map and the label hash.
void DW2_Cleanup() {
    Dw2State& d = D();
    DBG_CloseTypes();
    // The swaps take the section copies out of the state before it is replaced. Their memory is
    // released when keep leaves scope, by which time the state no longer holds pointers into them.
    std::vector<std::uint8_t> keep[6];
    for (int i = 0; i < 6; ++i) keep[i].swap(d.ownSections[i]);
    d = Dw2State{};
    (void)keep;  // the copies go with the pass
}

// Reads the six sections into memory and starts a pass on the copies. The arrays parts, copies,
// out and ownSections are matched by index alone, so a section added or moved in one must be added
// or moved in all of them.
void DW2_OpenFileSections(const Dw2FileSections& f, bool bigEndian, SymbolModule* global) {
    FileObject* file = LOAD_Context().file;
    const Dw2FileSection* parts[6] = {&f.info, &f.abbrev, &f.line, &f.loc, &f.str, &f.macinfo};
    std::vector<std::uint8_t> copies[6];
    for (int i = 0; i < 6; ++i) {
        // A section of size zero is not read; its copy stays empty and it reaches the pass with
        // size 0.
        if (!parts[i]->size) continue;
        copies[i].resize(parts[i]->size);
        LOAD_SeekFile(parts[i]->offset);
        const int n = FILE_Read(file, copies[i].data(), static_cast<int>(parts[i]->size));
        // A negative count is a read error. A short count is only warned about, and the copy
        // shrinks to what arrived: of 1000 bytes asked for and 600 read, the pass sees a section
        // of 600, so the bounds checks made against the size still hold.
        if (n < 0) LOAD_ErrFile();
        if (static_cast<std::uint32_t>(n) < parts[i]->size) {
            LOAD_WarnWrongItem();
            copies[i].resize(static_cast<std::size_t>(n));
        }
    }
    LOAD_ResetReader();
    Dw2Sections s;
    Dw2Section* out[6] = {&s.info, &s.abbrev, &s.line, &s.loc, &s.str, &s.macinfo};
    for (int i = 0; i < 6; ++i) {
        out[i]->data = copies[i].data();
        out[i]->size = static_cast<std::uint32_t>(copies[i].size());
        out[i]->address = parts[i]->address;
    }
    s.bigEndian = bigEndian;
    DW2_Start(s, global);
    // Has to follow DW2_Start, whose cleanup would throw away copies stored earlier. Swapping
    // vectors exchanges their buffers without moving the bytes.
    for (int i = 0; i < 6; ++i) D().ownSections[i].swap(copies[i]);  // the data pointers stay valid
}

// ---- Macros ----------------------------------------------------------------------------------

int DW2_ReadMacrosStep() {
    // Reads the macro lists of as many modules as the time budget allows and returns 1 to be
    // called again, or 0 when the list is through. d.lineModule is the place to resume at. The
    // clock is looked at between modules, so one module's list is read whole even if that overruns
    // the budget.
    Dw2State& d = D();
    const std::uint32_t deadline = HOST_GetTickCount() + LOAD_Context().stepBudget;
    if (!d.lineModule) DW2_StartLines();
    while (d.lineModule) {
        // The signed difference survives a wrap of the tick counter. With a deadline of 5 just
        // after the wrap and a clock still at 0xFFFFFFF0, the difference is -21, which is not yet
        // past the deadline.
        if (static_cast<std::int32_t>(HOST_GetTickCount() - deadline) > 0) return 1;
        SymbolItem* m = d.lineModule;
        // Moves on before the tests below, so that each continue goes to the next module. A macro
        // offset of 0xFFFFFFFF marks a module without a macro list.
        d.lineModule = m->next;
        auto it = d.modules.find(static_cast<SymbolModule*>(m));
        if (m == d.global || it == d.modules.end() || it->second.macroOffset == 0xFFFFFFFFu) continue;
        // Turns the offset into one relative to the section: 0x1040 with the section at 0x1000
        // gives 0x40. An offset below the section's address wraps to a huge value and is refused
        // by the same test as one beyond the end.
        const std::uint32_t offset = it->second.macroOffset - d.s.macinfo.address;
        if (offset >= d.s.macinfo.size) LOAD_ErrWrongItem();
        Dw2Cursor c{d.s.macinfo.data + offset, d.s.macinfo.data + d.s.macinfo.size, d.s.bigEndian};
        for (;;) {
            const std::uint32_t type = c.U8();
            if (type == 0) break;
            if (type == DW_MACINFO_define || type == DW_MACINFO_undef || type == DW_MACINFO_vendor_ext) {
                // The number before the text, a line number for define and undef, is read just to
                // get past it.
                c.ULEB();
                // The search is limited to the bytes left, so a text without its closing zero ends
                // in an error and not in a read beyond the section.
                const void* zero = std::memchr(c.p, 0, c.Left());
                if (!zero) LOAD_ErrWrongItem();
                const char* text = reinterpret_cast<const char*>(c.p);
                const auto n = static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - c.p);
                c.p += n + 1;
                // The cursor already stands behind the text here, so undefinitions and vendor
                // entries can be dropped without losing the place in the list.
                if (type != DW_MACINFO_define) continue;
                // The first blank parts name from value. For "MAX 10" the length is 6, the blank
                // is at 3, the name takes 3 and the value 6 - 3 - 1 = 2 characters. A text without
                // a blank is passed over, while one that ends in its first blank is kept with an
                // empty value.
                const char* blank = static_cast<const char*>(std::memchr(text, ' ', n));
                if (!blank) continue;
                // The macro keeps its texts: both go into the symbol arena.
                const int nameLength = static_cast<int>(blank - text);
                const int valueLength = static_cast<int>(n) - nameLength - 1;
                auto* copy = static_cast<char*>(SYM_Alloc(n + 1));
                std::memcpy(copy, text, n);
                copy[n] = 0;
                copy[nameLength] = 0;
                SYM_AddMacro(copy, nameLength, copy + nameLength + 1, valueLength);
            } else if (type == DW_MACINFO_start_file) {
                // Line and file number are skipped; they must still be read, or the next entry
                // would start in the middle of this one.
                c.ULEB();
                c.ULEB();
            } else if (type != DW_MACINFO_end_file) {
                // The operands of an unknown entry type have no known length, so the list cannot
                // be followed any further.
                LOAD_ErrWrongItem();
            }
        }
    }
    return 0;
}

// ---- Post-processing --------------------------------------------------------------------------

namespace {

// Follows typedef nodes to the type behind them. The limit of 30 steps ends a chain that loops; a
// node without a target is returned as it is, so the result can still be a typedef.
const HllType* ThroughReferences(const HllType* t) {
    for (int i = 0; t && t->typeKind == HK_TYPEDEF && t->kindData && i < 30; ++i) t = static_cast<const HllType*>(t->kindData);
    return t;
}

// Takes the size from the last built-in type of the current format, which DW2_SelectLanguage fills
// with the pointer to void, and falls back to 4 when there is no format, type or size.
std::uint32_t PointerSize() {
    const ProgramFormat* f = SYM_Format(SYM_CurrentFormatIndex());
    const HllType* p = f ? f->builtin[SYM_BUILTIN_TYPES - 1] : nullptr;
    return p && p->size ? p->size : 4;
}

std::string NameOf(const HllType* t) { return t && t->nameLength ? std::string(t->name, t->nameLength) : ""; }

// The copy lives in the symbol arena, so a member may keep it after the temporary string is gone.
const char* CopyName(const std::string& text) {
    auto* t = static_cast<char*>(SYM_Alloc(text.size() + 1));
    std::memcpy(t, text.c_str(), text.size() + 1);
    return t;
}

// Attribute 0x10 marks the members that the class layout adds or takes over; the inherited table
// pointer and a reused _vb$ member get it too.
HllMember SpareEntry(const std::string& name, HllType* type, std::uint32_t bitOffset) {
    HllMember e{};
    e.bitOffset = bitOffset;
    e.name = CopyName(name);
    e.nameLength = static_cast<std::uint16_t>(name.size());
    e.attributes = 0x10;
    e.type = type;
    return e;
}

// The table-pointer member of the class's first base (at the class's start), searched down.
bool InheritedTablePointer(const HllType* t, HllMember* out, int depth = 0) {
    const HllClassHeader* h = SYM_ClassHeader(t);
    const auto* m = static_cast<const HllMember*>(t->kindData);
    // Goes down only through a first base that is not virtual (0x04) and lies at offset 0. Under
    // that condition an offset inside the base is also the offset inside the class, so the member
    // found can be copied unchanged. The depth limit ends a hierarchy that refers to itself.
    if (!h || h->baseCount == 0 || depth > 16 || (m[0].attributes & 0x04) || m[0].bitOffset != 0) return false;
    const HllType* base = ThroughReferences(m[0].type);
    const HllClassHeader* bh = base && base->typeKind == HK_STRUCT ? SYM_ClassHeader(base) : nullptr;
    if (!bh) return false;
    if (bh->virtualTableMember >= 0) {
        *out = static_cast<const HllMember*>(base->kindData)[bh->virtualTableMember];
        return true;
    }
    return InheritedTablePointer(base, out, depth + 1);
}

// Fills the spare entries of a class with virtual bases: for each virtual base an entry for the
// base object (__O_) and one for the pointer to it (__P_, or the compiler's own _vb$ member).
void LayOutVirtualBases(HllType* t, bool gnu, std::uint32_t pointerSize) {
    // Relies on the order Structure gives the list: bases first, then the other members, then room
    // for the spare entries. Each virtual base's bitOffset is turned into a pair of member
    // indexes, the object's entry in the high half and the pointer's in the low half, with 0xFFFF
    // for none.
    HllClassHeader* h = SYM_ClassHeader(t);
    auto* m = static_cast<HllMember*>(t->kindData);
    const std::uint32_t bases = h->baseCount, count = t->count;
    std::uint32_t running = 0;
    // Finds where the class's own data ends by walking back to the last member that is not static
    // (0x08). A 4-byte member at bit 32 gives 32 + 4 * 8 = 64. With no such member the end stays
    // 0.
    for (std::uint32_t i = count; i-- > bases;) {
        if (m[i].attributes & 0x08) continue;
        const HllType* type = ThroughReferences(m[i].type);
        running = m[i].bitOffset + (type ? type->size * 8 : 0);
        break;
    }
    std::uint32_t next = count;
    // The list was allocated with exactly this many entries, so each write at next has to stay
    // below the limit.
    const std::uint32_t limit = count + h->spareCount;
    for (std::uint32_t i = 0; i < bases && i < count && next < limit; ++i) {
        if (!(m[i].attributes & 0x04)) continue;
        if (m[i].attributes & 0x40) {
            // Through the object's table: the class's own table pointer, else its first base's,
            // which lies at the class's start.
            int holder = h->virtualTableMember;
            HllMember inherited{};
            if (holder < 0 && InheritedTablePointer(t, &inherited)) {
                inherited.attributes |= 0x10;
                m[next] = inherited;
                holder = static_cast<int>(next++);
            }
            // The high half 0xFFFF says that there is no object entry, and the low half is the
            // index of the table pointer's member: holder 2 gives 0xFFFF0002. Without any table
            // pointer both halves are 0xFFFF.
            m[i].bitOffset = 0xFFFF0000u | (holder < 0 ? 0xFFFFu : static_cast<std::uint32_t>(holder));
            continue;
        }
        HllType* base = m[i].type;
        const std::string baseName = NameOf(base);
        const std::uint32_t baseSize = base ? ThroughReferences(base)->size : 0;
        // With gnu set, the base objects are placed one after another behind the class's own data;
        // otherwise the offset read from the DIE is kept.
        const std::uint32_t at = gnu ? running : m[i].bitOffset;
        if (gnu) running += baseSize * 8;
        m[next] = SpareEntry("__O_" + baseName, base, at);
        const std::uint32_t objectEntry = next++;
        // With the object in entry 5 this gives 0x0005FFFF, which means no pointer yet. A pointer
        // found or made as entry 6 changes it to 0x00050006.
        m[i].bitOffset = objectEntry * 65536 + 0xFFFF;
        bool found = false;
        if (gnu) {
            // When the class already has a _vb$ member for this base, that member serves as the
            // pointer entry and no __P_ entry is made, so one of the two spare entries stays
            // unused.
            const std::string wanted = "_vb$" + baseName;
            for (std::uint32_t k = bases; k < objectEntry; ++k) {
                if (m[k].attributes & 0x08 || m[k].nameLength != wanted.size()) continue;
                if (std::memcmp(m[k].name, wanted.data(), wanted.size()) != 0) continue;
                m[k].attributes |= 0x10;
                m[i].bitOffset = (m[i].bitOffset & 0xFFFF0000u) | k;
                found = true;
                break;
            }
        }
        if (!found && next < limit) {
            HllType p{};
            p.typeKind = HK_POINTER;
            p.size = pointerSize;
            p.kindData = base;
            m[next] = SpareEntry("__P_" + baseName, SYM_AddType(&p), running);
            running += pointerSize * 8;
            m[i].bitOffset = (m[i].bitOffset & 0xFFFF0000u) | next;
            ++next;
        }
    }
    // The filled entries now count as members. Clearing the spare count keeps a later run from
    // laying out the same class again.
    t->count = next;
    h->spareCount = 0;
}

}  // namespace

// Works on all types of the current program in two passes. The class layouts have to come first:
// the second pass copies a structure's count into the typedefs that stand for it, and the layout
// is what raises that count.
void DBG_ResolveClassLayouts(bool cppSeen, bool cfront, bool gnu) {
    SymbolProgram* p = SYM_CurrentProgram();
    if (!p) return;
    if (cppSeen && !cfront) {
        const std::uint32_t pointerSize = PointerSize();
        for (auto* t = static_cast<HllType*>(p->lists[SYM_LIST_TYPES].head); t; t = t->next) {
            // Flag 0x08 is set by Structure for records whose member list was allocated with a
            // class header, so it is tested before the header is asked for.
            if (t->typeKind != HK_STRUCT || !(t->typeFlags & 0x08)) continue;
            const HllClassHeader* h = SYM_ClassHeader(t);
            if (h && h->spareCount) LayOutVirtualBases(t, gnu, pointerSize);
        }
    }
    // Reference nodes (typedefs, qualifiers, forward references) take over what they stand for and
    // keep their own name and typedef flags.
    for (auto* t = static_cast<HllType*>(p->lists[SYM_LIST_TYPES].head); t; t = t->next) {
        if (t->typeKind != HK_TYPEDEF) continue;
        const HllType* target = static_cast<const HllType*>(t->kindData);
        // A typedef met earlier in the list has already become what it stands for, so the walk
        // simply stops there and copies the same contents. The step limit ends a chain that loops.
        for (int step = 0; target && target->typeKind == HK_TYPEDEF && step < 29; ++step)
            target = static_cast<const HllType*>(target->kindData);
        if (!target) continue;
        t->typeKind = target->typeKind;
        t->kindData = target->kindData;
        t->count = target->count;
        t->size = target->size;
        t->spare = target->spare;
        // The mask leaves the low three bits, among them the name and typedef flags, to the node
        // itself: 0x06 with a target of 0x1C gives 0x06 | 0x18 = 0x1E.
        t->typeFlags |= target->typeFlags & 0xF8;
        if (!t->nameLength) {
            t->name = target->name;
            t->nameLength = target->nameLength;
        }
    }
}

// Handles items whose type is an alias record (HK_MODIFIER): the item takes the alias's name and
// then the type the alias stands for. Names are shared by pointer and not copied, so the items
// depend on the text of the type records.
void DBG_ResolveAliasRecords() {
    SymbolProgram* p = SYM_CurrentProgram();
    if (!p) return;
    auto resolved = [](HllType* t) {
        for (int i = 0; t && t->typeKind == HK_MODIFIER && i < 30; ++i) t = static_cast<HllType*>(t->kindData);
        return t;
    };
    auto rename = [](SymbolItem* item, const HllType* alias) {
        if (alias->nameLength) item->name = alias->name, item->nameLength = alias->nameLength;
    };
    for (auto* s = static_cast<SymbolItem*>(p->lists[SYM_LIST_STATICS].head); s; s = s->next) {
        auto* typed = static_cast<SymbolTyped*>(s);
        if (s->kind == SYM_KIND_FUNCTION && typed->type && typed->type->typeKind == HK_FUNCTION) {
            // For a function the alias sits where the result type would be. Its name goes to the
            // function, and the type behind it replaces the function's whole type, not just the
            // result.
            auto* alias = static_cast<HllType*>(typed->type->kindData);
            if (!alias || alias->typeKind != HK_MODIFIER) continue;
            // An alias record without a name takes the name of the record it stands for.
            if (!alias->nameLength && alias->kindData) {
                const auto* target = static_cast<const HllType*>(alias->kindData);
                alias->name = target->name;
                alias->nameLength = target->nameLength;
            }
            rename(s, alias);
            typed->type = resolved(alias);
        } else if (s->kind == SYM_KIND_VARIABLE && typed->type && typed->type->typeKind == HK_MODIFIER) {
            rename(s, typed->type);
            typed->type = resolved(typed->type);
        }
    }
    for (auto* l = static_cast<SymbolItem*>(p->lists[SYM_LIST_LOCALS].head); l; l = l->next) {
        auto* typed = static_cast<SymbolTyped*>(l);
        if (l->kind != SYM_KIND_VARIABLE || !typed->type || typed->type->typeKind != HK_MODIFIER) continue;
        rename(l, typed->type);
        typed->type = resolved(typed->type);
    }
}

void DBG_StripCppLocalPrefixes() { SYM_StripLocalPrefixes(2); }

void DBG_CfrontNames() {
    SYM_StripLocalPrefixes();
    SYM_TrimEnumNames();
}

namespace {

// Unlinks a module from the singly linked list, so the caller has to know its predecessor; null
// means that m is the head. The module's memory is left alone, and the tail falls back to the
// predecessor.
void RemoveModule(SymbolItem* previous, SymbolItem* m) {
    SymbolProgram* p = SYM_CurrentProgram();
    SymList& l = p->lists[SYM_LIST_MODULES];
    if (previous) previous->next = m->next;
    else l.head = m->next;
    if (l.tail == m) l.tail = previous;
    --l.count;
}

// Folds each module that continues an earlier one into that one, and drops the modules without
// code. Modules that are not in d.modules did not come through this pass's table and are kept as
// they are.
void MergeModules() {
    Dw2State& d = D();
    SymbolProgram* p = SYM_CurrentProgram();
    // Items are given their new parent before any module leaves the list, or they would go on
    // pointing at modules that are no longer in it.
    if (d.modulesReused) {
        auto reparent = [&](SymListIndex which) {
            for (auto* s = static_cast<SymbolItem*>(p->lists[which].head); s; s = s->next) {
                auto it = d.modules.find(static_cast<SymbolModule*>(s->parent));
                if (it != d.modules.end() && it->second.reused) s->parent = it->second.reused;
            }
        };
        reparent(SYM_LIST_STATICS);
        reparent(SYM_LIST_LOCALS);
        for (auto& [m, x] : d.modules)
            if (x.reused) {
                auto r = d.modules.find(x.reused);
                if (r != d.modules.end()) r->second.noCode = false;
                // A range from 0 to 0xFFFFFFFF could not be widened by a real one, so it is turned
                // into an inverted, empty range. The first module folded in then sets both bounds:
                // 0x100-0x1FF followed by 0x300-0x3FF ends as 0x100-0x3FF.
                if (x.reused->start == 0 && x.reused->end == 0xFFFFFFFFu) x.reused->start = 0xFFFFFFFFu, x.reused->end = 0;
            }
    }
    SymbolItem* previous = nullptr;
    for (auto* m = static_cast<SymbolItem*>(p->lists[SYM_LIST_MODULES].head); m;) {
        SymbolItem* next = m->next;
        auto it = d.modules.find(static_cast<SymbolModule*>(m));
        if (it == d.modules.end()) {
            previous = m;
            m = next;
            continue;
        }
        Dw2Module& x = it->second;
        if (x.reused) {
            if (!x.noCode && m->start <= m->end) {
                SymbolItem* r = x.reused;
                if (r->start > r->end) r->start = m->start, r->end = m->end;
                if (m->start < r->start) r->start = m->start;
                if (m->end > r->end) r->end = m->end;
            }
            // The folded module has handed over its range and its items, so it leaves the list
            // through the same branch as one without code.
            x.noCode = true;
        }
        if (x.noCode) {
            RemoveModule(previous, m);
            m = next;
            continue;
        }
        // main.c becomes main; a header's module keeps its name.
        for (int i = m->nameLength - 1; i >= 1; --i)
            if (m->name[i] == '.') {
                // Only the last dot counts, so main.tab.c becomes main.tab. The search stops
                // before index 0, so a name that merely begins with a dot is not emptied.
                if (m->name[i + 1] != 'h') SYM_SetName(m, m->name, i);
                break;
            }
        previous = m;
        m = next;
    }
}

// Needs an item with a successor. Keeps the tail and the count of the statics right; the dropped
// item's memory and name text are not released here, so a name taken from it remains usable.
void DropFollowing(SymbolItem* item) {
    SymbolItem* gone = item->next;
    item->next = gone->next;
    SymList& l = SYM_CurrentProgram()->lists[SYM_LIST_STATICS];
    if (l.tail == gone) l.tail = item;
    --l.count;
}

// A length of 0 matches any item, which is how a nameless variable comes to take the name of the
// item that follows at its address.
bool NameStarts(const SymbolItem* a, const char* name, int length) {
    return a->nameLength >= length && std::memcmp(a->name, name, static_cast<std::size_t>(length)) == 0;
}

// A label whose name names the function: equal, or with the linker's leading underscores. The name
// the function takes from it (without those underscores) goes to *name and *length.
bool LabelNamesFunction(const SymbolItem* f, const SymbolItem* label, const char** name, int* length) {
    // First cuts the function's name down to what a label can contain. "Box::get(int) const" ends
    // in t and is cut at the parenthesis to 8 characters, "max<int>" is cut to 3, and "start" has
    // no parenthesis and stays whole.
    int n = f->nameLength;
    if (n && (f->name[n - 1] == ')' || f->name[n - 1] == 't')) {
        const char* paren = static_cast<const char*>(std::memchr(f->name, '(', static_cast<std::size_t>(n)));
        if (paren) n = static_cast<int>(paren - f->name);
    } else if (n && f->name[n - 1] == '>') {
        const char* angle = static_cast<const char*>(std::memchr(f->name, '<', static_cast<std::size_t>(n)));
        if (angle) n = static_cast<int>(angle - f->name);
    }
    const char* l = label->name;
    int ln = label->nameLength;
    *name = l;
    *length = ln;
    if (SYM_Settings().demangleStyle & 0x4000) return true;
    // The label needs only to begin with the function's name, which leaves room for an encoded
    // parameter list behind it, as in foo__Fi.
    if (ln >= n && std::memcmp(l, f->name, static_cast<std::size_t>(n)) == 0) return true;
    // Two leading underscores are accepted without comparing the names. A third one is the
    // linker's and is removed: ___main gives __main, while __start stays as it is.
    if (ln >= 2 && l[0] == '_' && l[1] == '_') {
        if (ln >= 3 && l[2] == '_') ++*name, --*length;
        return true;
    }
    if (ln >= 2 && l[0] == '_' && l[1] == '$') l += 2, ln -= 2;
    else if (ln >= 1 && l[0] == '_') l += 1, ln -= 1;
    else return false;
    *name = l;
    *length = ln;
    return ln >= n && std::memcmp(l, f->name, static_cast<std::size_t>(n)) == 0;
}

// Gives the function's body a local named "return", placed behind the variables with class bit
// 0x80 that directly follow the body. Without a recorded body nothing is added.
void AddReturnVariable(SymbolItem* function, HllType* result) {
    Dw2State& d = D();
    auto it = d.bodies.find(function);
    if (it == d.bodies.end() || !it->second) return;
    SymbolItem* body = it->second;
    SymbolItem* predecessor = body;
    while (predecessor->next && (predecessor->next->itemClass & 0x80) && predecessor->next->kind == SYM_KIND_VARIABLE)
        predecessor = predecessor->next;
    SymbolLocal t{};
    t.kind = SYM_KIND_VARIABLE;
    t.itemClass = 0x14;
    // The location depends on the result's size: 4 bytes give 0, 2 bytes give 8 and other sizes
    // give 40. The end lies one below the start, and the pass over the locals leaves it so,
    // because class 0x14 has no bit of 0x60.
    t.location = result->size == 4 ? 0 : result->size == 2 ? 8 : 40;
    t.start = t.location;
    t.end = t.start - 1;
    t.type = result;
    t.parent = body;
    // The variable is live from three below the body's end up to the function's end: with a body
    // ending at 0x10FF, from 0x10FC on.
    t.liveStart = body->end - 3;
    t.liveEnd = function->end;
    SYM_InsertLocal(&t, "return", 6, predecessor);
}

// Adds the function record for a static that has its final name and range. It copies the item as
// it stands, so the merging with neighbours at the same address has to be done before.
void FinishFunction(SymbolItem* f) {
    Dw2State& d = D();
    if (f->parent && f->parent->kind == SYM_KIND_INC_MODULE) f->parent = d.global;
    auto* typed = static_cast<SymbolTyped*>(f);
    auto* frame = static_cast<FunctionFrameInfo*>(SYM_Alloc(32));
    std::memset(frame, 0, 32);
    frame->flags = 0x14123;
    FunctionRecord r{};
    static_cast<SymbolItem&>(r) = *f;
    r.type = typed->type;
    r.frame = frame;
    auto it = d.bodies.find(f);
    r.scope = it != d.bodies.end() ? it->second : nullptr;
    // The copied link belongs to the list of statics and must not be carried into the function
    // record.
    r.next = nullptr;
    SYM_AddFunction(&r);
    HllType* ftype = typed->type;
    HllType* result = ftype && ftype->typeKind == HK_FUNCTION ? static_cast<HllType*>(ftype->kindData) : nullptr;
    while (result && result->typeKind == HK_TYPEDEF && result->kindData) result = static_cast<HllType*>(result->kindData);
    // Void, structure and union results, and values above 4 bytes, get no return variable.
    if (result && result->typeKind != HK_VOID13 && result->typeKind != HK_STRUCT && result->typeKind != HK_UNION && result->size <= 4)
        AddReturnVariable(f, result);
}

// Gives 0 for an item without a type, so a range computed from it ends one below its start: 0x2000
// with size 4 ends at 0x2003, with size 0 at 0x1FFF.
std::uint32_t TypeSize(const SymbolItem* item) {
    const HllType* t = static_cast<const SymbolTyped*>(item)->type;
    for (int i = 0; t && t->typeKind == HK_TYPEDEF && t->kindData && i < 30; ++i) t = static_cast<const HllType*>(t->kindData);
    return t ? t->size : 0;
}

}  // namespace

// Cleans up names and modules first, then sizes, then sorts, and merges last, because the merge
// compares cleaned names of items that the sort has made neighbours. DW2_Finish calls it after the
// class layouts are resolved.
void DW2_FinishFunctions() {
    Dw2State& d = D();
    const Dw2Options& opt = DW2_Options();
    SymbolProgram* p = SYM_CurrentProgram();
    if (!p) return;
    if (d.aliasSeen) DBG_ResolveAliasRecords();
    MergeModules();
    // A name that is just an underscore is left alone, so no name becomes empty here.
    if (opt.ghills) {
        // Green Hills names carry the linker's underscore.
        for (auto* s = static_cast<SymbolItem*>(p->lists[SYM_LIST_STATICS].head); s; s = s->next)
            if ((s->kind == SYM_KIND_FUNCTION || s->kind == SYM_KIND_VARIABLE) && s->nameLength > 1 && s->name[0] == '_')
                ++s->name, --s->nameLength;
    }
    if (d.cppSeen) DBG_StripCppLocalPrefixes();
    if (opt.cfront) DBG_CfrontNames();
    // Has to come before the ranges are computed: an array with dimensions is registered without a
    // size, and TypeSize would give 0 for it.
    SYM_NameAndSizeTypes(0);
    SymList& statics = p->lists[SYM_LIST_STATICS];
    for (auto* s = static_cast<SymbolItem*>(statics.head); s; s = s->next)
        if (s->kind == SYM_KIND_VARIABLE) s->end = s->start + TypeSize(s) - 1;
    auto** head = reinterpret_cast<SymbolItem**>(&statics.head);
    auto** tail = reinterpret_cast<SymbolItem**>(&statics.tail);
    // Brings items with the same start next to each other. The merge below looks only at the items
    // that directly follow, so it depends on this order.
    SYM_SortByAddress(statics.count, head, tail, SYM_StaticAddressTieBreak);
    for (auto* s = static_cast<SymbolItem*>(statics.head); s; s = s->next) {
        if (s->kind == SYM_KIND_FUNCTION) {
            // A function without a name is merged even under noMerge, since a label is where it
            // can get one. Further functions at the same address go first, so that the label, if
            // there is one, becomes the direct successor.
            if (!s->nameLength || !opt.noMerge) {
                while (s->next && s->next->start == s->start && s->next->kind == SYM_KIND_FUNCTION) DropFollowing(s);
                SymbolItem* n = s->next;
                if (n && n->start == s->start && n->kind == SYM_KIND_LABEL) {
                    if (!s->nameLength) {
                        s->name = n->name;
                        s->nameLength = n->nameLength;
                        DropFollowing(s);
                    } else {
                        const char* name = nullptr;
                        int length = 0;
                        if (LabelNamesFunction(s, n, &name, &length)) {
                            // The function is known by the linker's name.
                            s->name = name;
                            s->nameLength = static_cast<std::uint16_t>(length);
                            DropFollowing(s);
                        }
                    }
                }
            }
            FinishFunction(s);
        } else if (s->kind == SYM_KIND_VARIABLE) {
            if (!opt.noMerge) {
                const int n = s->nameLength;
                // Items at the same address whose names begin with the variable's are dropped, and
                // a longer name is taken over first: count followed by count__3Box becomes
                // count__3Box. A global variable (class bit 1) also takes that item's parent. The
                // first name that does not match ends the search.
                for (SymbolItem* f = s->next; f && f->start == s->start;) {
                    if (NameStarts(f, s->name, n) && f != s) {
                        if (f->nameLength > n) {
                            SYM_SetName(s, f->name, f->nameLength);
                            if (s->itemClass & 1) s->parent = f->parent;
                        }
                        DropFollowing(s);
                        f = s->next;
                        continue;
                    }
                    break;
                }
            }
            if (s->parent && s->parent->kind == SYM_KIND_INC_MODULE) s->parent = d.global;
            s->end = s->start + TypeSize(s) - 1;
        }
    }
    for (auto* l = static_cast<SymbolItem*>(p->lists[SYM_LIST_LOCALS].head); l; l = l->next) {
        if (l->kind == SYM_KIND_VARIABLE && (l->itemClass & 0x60)) l->end = l->start + TypeSize(l) - 1;
        // Older C++ compilers call the object parameter ___this.
        if (d.cppSeen && (l->itemClass & 0x80) && l->nameLength == 7 && std::memcmp(l->name, "___this", 7) == 0) {
            l->name += 3;
            l->nameLength = 4;
        }
    }
}

// Ends the pass but leaves the state in place; DW2_Cleanup is what resets it. Placeholders must be
// settled before the layouts, because typedefs copy the kind and size of their targets there. A
// placeholder's size holds its DIE index, so it has to be cleared along with the kind.
void DW2_Finish() {
    DBG_CloseTypes();
    Dw2State& d = D();
    SymbolProgram* p = SYM_CurrentProgram();
    if (p) {
        // A placeholder that no DIE filled stands for nothing known.
        for (auto* t = static_cast<HllType*>(p->lists[SYM_LIST_TYPES].head); t; t = t->next)
            if (t->typeKind == HK_PLACEHOLDER) t->typeKind = HK_VOID13, t->size = 0;
    }
    DBG_ResolveClassLayouts(d.cppSeen, DW2_Options().cfront, DW2_Options().gnu);
    DW2_FinishFunctions();
}
