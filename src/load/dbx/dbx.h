// The DBX descriptor: big-endian a.out executables with a stabs symbol table. No format keyword
// names it; a caller enters it where it wants it.
#pragma once

#include "load/load.h"

extern const LoaderDescriptor DBX_Descriptor;
int DBX_ReadOptions();
int DBX_LoadStep();
