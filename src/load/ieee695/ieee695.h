// The IEEE-695 loader: absolute object modules of the H8 C compilers with their debug information.
#pragma once

#include "load/load.h"

extern const LoaderDescriptor IEEE_Descriptor;
// Enters the descriptor under its format number.
void IEEE_Register();
