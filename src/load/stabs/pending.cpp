// STAND-IN until the stabs reader lands: a file's stabs are skipped, as without a reader.
#include "load/stabs/stabs.h"

void STABS_Reset() {}
void STABS_SetGlobalModule(SymbolModule*) {}
void STABS_SetValueHook(StabsValueHook) {}
void STABS_Open(std::uint32_t, std::uint32_t) {}
int STABS_SectionStep(int) { return 0; }
void STABS_Cleanup() {}
