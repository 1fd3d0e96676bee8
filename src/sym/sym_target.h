// The symbol database reads and writes the target through the debugger core.
#pragma once

// Installs the debugger core's memory and registers as the symbol database's target access.
void SYM_UseDebuggerTarget();
// The debugger's CPU is of the 32-bit class (H8/300H, H8S).
bool SYM_CpuIs32Bit();
