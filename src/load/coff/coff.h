// The COFF loader: H8 object files in the Common Object File Format with their COFF symbol table
// and line numbers.
#pragma once

#include "load/load.h"

extern const LoaderDescriptor COFF_Descriptor;
// Enters the descriptor under its format number.
void COFF_Register();
