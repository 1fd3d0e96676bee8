// The UBROF loader: object files of the H8 C compilers' record format with their debug information.
#pragma once

#include "load/load.h"

extern const LoaderDescriptor UBROF_Descriptor;
// Enters the descriptor under its format number.
void UBROF_Register();
