// The stabs reader as the object loaders call it: the ELF loader for its .stab section, the
// DBX a.out descriptor for a whole file.
#pragma once
#include <cstdint>

struct SymbolModule;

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
// One slice of a load of stabs held in a section; 1 while work remains, 0 when done.
int STABS_SectionStep(int bigEndian);
// Frees what a load held.
void STABS_Cleanup();
