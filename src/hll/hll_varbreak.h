// Breakpoints on the objects HLL expressions name.
#pragma once
#include "core/cmd.h"

// 0 Var.Break.Set, 1 Var.Break.Delete, 2 the direct Var.Go, 3 the direct Var.Break.
int HLL_CmdBreak(CommandValue kind);
