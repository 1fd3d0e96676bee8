// The type creator of the debug readers (DWARF 2, DWARF 1, stabs, COFF). Without de-duplication
// the readers' types go straight into the program. With PACK or FASTPACK they go into the
// temporary type table of the unit being read; at the unit's end the table is committed, every
// temporary type is replaced by an equal type of an earlier unit (found through the type hash) or
// becomes a new one, and the unit's statics, locals and functions are pointed at the survivors.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct HllArrayBounds;
struct HllType;
struct SymbolItem;
struct SymbolLocal;

// Opens a pass of a reader: mode -1 off, 0 PACK, 2 FASTPACK (the type hash's comparison mode);
// `expected` sizes the type hash and the statics name hash. Closes an earlier one first.
void DBG_OpenTypes(int mode, std::uint32_t expected);
// Ends the pass: the table and the hashes go (the hash warns when types found no slot). A
// second call does nothing.
void DBG_CloseTypes();
bool DBG_Merging();

HllType* DBG_AddType(const HllType* templ);

// One dimension of an array: its first and last index and the index type (null: none).
struct DbgArrayDimension {
    std::int32_t lower, upper;
    HllType* index = nullptr;
};
// The kind data of an array type over its dimensions, outermost first (none: one of 0 to -1): each
// inner dimension becomes an array type of its own, the outermost is the bounds returned.
HllArrayBounds* DBG_ArrayBounds(const std::vector<DbgArrayDimension>& dims, HllType* element);
HllType* DBG_AddNamedType(const HllType* templ, const char* name, int length);
// Kind data and names of the types: in the temporary arena while merging, else the program's.
void* DBG_Alloc(std::size_t size);
// A copy of `length` bytes and a terminating zero.
char* DBG_CopyText(const char* text, int length);

// A global static: through the statics name hash while merging (a second equal static is the
// first one), else added.
SymbolItem* DBG_AddGlobalStatic(const SymbolItem* templ, const char* name, int length);

// A variable of a scope: a local, which in static memory also gets an unnamed static copy under
// its name so that the statics find it too, or else a static item of the type.
void DBG_AddScopeVariable(const SymbolLocal& t, HllType* type, const char* name, int length, bool local,
                          bool inStaticMemory);

// Unit bounds: the start empties the table and remembers the ends of the program's statics,
// locals and functions lists; the commit merges the unit's types and redirects the items added
// since the start. Both do nothing without merging.
void DBG_StartUnitTypes();
// `remap` lets the reader point its own tables at the survivors (DBG_CommittedType) before the
// temporary records are emptied.
void DBG_CommitUnitTypes(void (*remap)() = nullptr);
// During the remap: the type a temporary record was merged into or became; others unchanged.
HllType* DBG_CommittedType(HllType* type);
