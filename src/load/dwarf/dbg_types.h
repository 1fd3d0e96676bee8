// The type creator of the debug readers (DWARF 2, DWARF 1, stabs, COFF). Without de-duplication
// the readers' types go straight into the program. With PACK or FASTPACK they go into the
// temporary type table of the unit being read; at the unit's end the table is committed, every
// temporary type is replaced by an equal type of an earlier unit (found through the type hash) or
// becomes a new one, and the unit's statics, locals and functions are pointed at the survivors.
#pragma once
#include <cstddef>
#include <cstdint>

struct HllType;
struct SymbolItem;

// Opens a pass of a reader: mode -1 off, 0 PACK, 2 FASTPACK (the type hash's comparison mode);
// `expected` sizes the type hash and the statics name hash. Closes an earlier one first.
void DBG_OpenTypes(int mode, std::uint32_t expected);
// Ends the pass: the table and the hashes go (the hash warns when types found no slot). A
// second call does nothing.
void DBG_CloseTypes();
bool DBG_Merging();

HllType* DBG_AddType(const HllType* templ);
HllType* DBG_AddNamedType(const HllType* templ, const char* name, int length);
// Kind data and names of the types: in the temporary arena while merging, else the program's.
void* DBG_Alloc(std::size_t size);
// A copy of `length` bytes and a terminating zero.
char* DBG_CopyText(const char* text, int length);

// A global static: through the statics name hash while merging (a second equal static is the
// first one), else added.
SymbolItem* DBG_AddGlobalStatic(const SymbolItem* templ, const char* name, int length);

// Unit bounds: the start empties the table and remembers the ends of the program's statics,
// locals and functions lists; the commit merges the unit's types and redirects the items added
// since the start. Both do nothing without merging.
void DBG_StartUnitTypes();
// `remap` lets the reader point its own tables at the survivors (DBG_CommittedType) before the
// temporary records are emptied.
void DBG_CommitUnitTypes(void (*remap)() = nullptr);
// During the remap: the type a temporary record was merged into or became; others unchanged.
HllType* DBG_CommittedType(HllType* type);
