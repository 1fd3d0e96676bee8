// The debug readers' type creator: straight into the program, or through the temporary type table
// and the type hash of the symbol database.
#include "load/dwarf/dbg_types.h"

#include <cstring>

#include "load/load.h"
#include "sym/sym.h"

namespace {

// Sends the types, names and statics of a debug reader either straight to the symbol database or,
// while merging, to a temporary table that is committed unit by unit. One global state holds the
// mode and, for three lists, the last item present when the unit began. DBG_OpenTypes comes first;
// the commit then merges the unit's types, redirects the items behind those marks and starts the
// next unit itself. DBG_CloseTypes ends the pass.
struct DbgTypes {
    bool merging = false;
    bool open = false;
    SymbolItem* marks[3] = {};  // last statics, locals and functions item at the unit's start
};
DbgTypes g_types;

constexpr SymListIndex kTyped[3] = {SYM_LIST_STATICS, SYM_LIST_LOCALS, SYM_LIST_FUNCTIONS};

}  // namespace

void DBG_OpenTypes(int mode, std::uint32_t expected) {
    DBG_CloseTypes();
    g_types = DbgTypes{};
    g_types.open = true;
    // With merging off the pass still counts as open, but no table or hash exists, so closing it
    // only resets the state.
    if (mode < 0) return;
    const std::uint32_t typeMax = LOAD_Options().typeMax;
    SYM_TypeTableOpen(typeMax ? static_cast<int>(typeMax) : 10000);
    SYM_TypeHashOpen(static_cast<int>(expected), 30, mode == 2 ? 2 : 0);
    SYM_CreateNameHash(static_cast<int>(expected), 30);
    g_types.merging = true;
}

void DBG_CloseTypes() {
    if (!g_types.open) return;
    const bool merging = g_types.merging;
    g_types = DbgTypes{};
    if (!merging) return;
    SYM_FreeNameHash();
    SYM_TypeTableClose();
    SYM_TypeHashClose();
}

bool DBG_Merging() { return g_types.merging; }

HllType* DBG_AddType(const HllType* templ) {
    return g_types.merging ? SYM_TypeTableAdd(templ, "", 0) : SYM_AddType(templ);
}

HllType* DBG_AddNamedType(const HllType* templ, const char* name, int length) {
    return g_types.merging ? SYM_TypeTableAdd(templ, name, length) : SYM_AddNamedType(templ, name, length);
}

void* DBG_Alloc(std::size_t size) { return g_types.merging ? SYM_TypeTableAlloc(size) : SYM_Alloc(size); }

char* DBG_CopyText(const char* text, int length) {
    const std::size_t n = length > 0 ? static_cast<std::size_t>(length) : 0;
    auto* t = static_cast<char*>(DBG_Alloc(n + 1));
    if (n) std::memcpy(t, text, n);
    t[n] = 0;
    return t;
}

SymbolItem* DBG_AddGlobalStatic(const SymbolItem* templ, const char* name, int length) {
    return g_types.merging ? SYM_HashFindOrAddStatic(templ, name, length) : SYM_AddStatic(templ, name, length);
}

void DBG_StartUnitTypes() {
    if (!g_types.merging) return;
    SYM_TypeTableReset();
    SymbolProgram* p = SYM_CurrentProgram();
    // A null mark means the list was empty, or that there is no program; the commit then starts at
    // the list's head instead of behind the mark.
    for (int i = 0; i < 3; ++i) g_types.marks[i] = p ? static_cast<SymbolItem*>(p->lists[kTyped[i]].tail) : nullptr;
}

HllType* DBG_CommittedType(HllType* type) {
    HllType* first = SYM_TypeTableRecord(0);
    // Only pointers inside the record array of the temporary table are translated, and the
    // distance from record 0 is the index of the result. Null and permanent types pass through.
    if (!g_types.merging || !type || !first || type < first || type >= first + SYM_TypeTableCount()) return type;
    return SYM_TypeTableResult(static_cast<int>(type - first));
}

void DBG_CommitUnitTypes(void (*remap)()) {
    if (!g_types.merging) return;
    SymbolProgram* p = SYM_CurrentProgram();
    SYM_ResolveTypeReferences();
    SYM_TypeTableCommit(nullptr);
    if (p)
        for (int i = 0; i < 3; ++i) {
            // Items up to the mark belong to earlier units and were redirected by their own
            // commits, so the walk starts behind it.
            SymbolItem* mark = g_types.marks[i];
            SYM_RedirectMergedTypes(mark ? mark->next : static_cast<SymbolItem*>(p->lists[kTyped[i]].head));
        }
    // Variable records parked for the binding pass after the load.
    SYM_RedirectMergedTypes(SYM_PendingItems());
    // This has to run before the restart below, which resets the table that DBG_CommittedType
    // looks its results up in.
    if (remap) remap();
    DBG_StartUnitTypes();
}

HllArrayBounds* DBG_ArrayBounds(const std::vector<DbgArrayDimension>& dims, HllType* element) {
    const std::vector<DbgArrayDimension> one{{0, -1, nullptr}};
    const std::vector<DbgArrayDimension>& d = dims.empty() ? one : dims;
    HllType* inner = element;
    // Builds from the last dimension inwards out. For dimensions 0..2 and 0..4, the loop makes an
    // array type 0..4 over the element, and the bounds returned are 0..2 over that type.
    for (std::size_t i = d.size(); i-- > 1;) {
        auto* b = static_cast<HllArrayBounds*>(DBG_Alloc(sizeof(HllArrayBounds)));
        *b = HllArrayBounds{d[i].lower, d[i].upper, inner, d[i].index};
        HllType u{};
        u.typeKind = HK_ARRAY;
        u.count = 1;
        u.kindData = b;
        inner = DBG_AddType(&u);
    }
    auto* b = static_cast<HllArrayBounds*>(DBG_Alloc(sizeof(HllArrayBounds)));
    *b = HllArrayBounds{d[0].lower, d[0].upper, inner, d[0].index};
    return b;
}

void DBG_AddScopeVariable(const SymbolLocal& t, HllType* type, const char* name, int length, bool local,
                          bool inStaticMemory) {
    SymbolTyped s{};
    static_cast<SymbolItem&>(s) = t;
    s.type = type;
    if (!local) {
        SYM_AddStatic(&s, name, length);
        return;
    }
    SymbolItem* added = SYM_AddLocal(&t, name, length);
    if (!inStaticMemory) return;
    SymbolItem* copy = SYM_AddStatic(&s, "", 0);
    // The copy was added without a name and borrows the text of the local, so both items share one
    // string.
    copy->name = added->name;
    copy->nameLength = added->nameLength;
}
