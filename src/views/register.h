// The views layer's registration: it gives the debugger's run control the symbol database's
// answers (lines, functions, exits, frames) and the disassembly service.
#pragma once

void VIEWS_Register();
