// The symbol database reads and writes the target through the debugger core.
#pragma once

// Installs the debugger core's memory and registers as the symbol database's target access.
void SYM_UseDebuggerTarget();
