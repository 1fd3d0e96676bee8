// The stabs reader as the object loaders call it: the ELF loader for its .stab section, the
// DBX a.out descriptor for a whole file.
#pragma once
#include <cstddef>
#include <cstdint>

struct HllMember;
struct HllType;
struct SymbolModule;

// A member function of a class: what the reader knows of one overload.

// The option flags that the ELF, COFF and DBX loaders share with the reader; each loader's reset
// clears them.
struct StabsOptionFlags {
    int pack = 0;  // 1 PACK, 2 FASTPACK
    bool anySym = false;
    bool cpp = false;
    bool gnuCpp = false;
    bool cfront = false;
    bool ghills = false;
    bool gcc3 = false;
    bool chill = false;
    bool chainedStab = false;
    bool absLines = false;
    bool relPath = false;
    bool limited = false;      // DBX: globals, functions, modules and lines only
    bool packedEnum = false;   // DBX: enumerations as small as their values allow
    bool gnuC2 = false;        // a marker symbol of GNU C 2 was seen
    int pointerSize = 0;       // bytes of a pointer when the object format says (0: 4)
};
StabsOptionFlags& STABS_Options();

// Clears the reader's state (the ELF loader's reset and the DBX descriptor's reset call it).
void STABS_Reset();
// The program's "Global" module when the caller already made one; none lets the reader add it.
void STABS_SetGlobalModule(SymbolModule* global);
// Passes the values of address-carrying entries through `hook` (relocation mode); none clears it.
using StabsValueHook = std::uint32_t (*)(std::uint32_t value, int stabType);
void STABS_SetValueHook(StabsValueHook hook);
// Prepares a load of `tableSize` bytes of stab entries whose strings start at file offset
// `stringOffset` of the load file; the caller then seeks its file to the first entry.
void STABS_Open(std::uint32_t tableSize, std::uint32_t stringOffset);
// The size of the string table when the caller knows it: string offsets beyond it are refused.
void STABS_SetStringTableSize(std::uint32_t size);
// One slice of a load of stabs held in a section; 1 while work remains, 0 when done.
int STABS_SectionStep(int bigEndian);
// One slice with line values absolute and block values relative to the module (a.out files).
int STABS_Step(int fromSection);
// Frees what a load held.
void STABS_Cleanup();

// The filters of plain symbols: true when the name is one the compiler made (numbered labels,
// file names) and is not kept without ANYSYM. Sets the GNU C 2 marker on the way.
bool STABS_SkipPlainName(const char* name, int length);
