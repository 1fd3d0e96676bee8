// The HP 64000 loader: the absolute file with its linker symbol file (".L") and one assembler
// symbol file per module (".A").
#pragma once

#include "load/load.h"

extern const LoaderDescriptor HP_Descriptor;
// Enters the descriptor under its format number.
void HP_Register();
