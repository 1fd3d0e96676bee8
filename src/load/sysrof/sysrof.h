// The SYSROF loader: object files of the H8 C and C++ compilers' short-record format with their
// debug information.
#pragma once

#include "load/load.h"

extern const LoaderDescriptor SYSROF_Descriptor;
// Enters the descriptor under its format number.
void SYSROF_Register();
