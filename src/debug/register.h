// Registration of the debugger core (called by the composition root).
#pragma once

void EMU_Register();
// Fills the link's hook record with the debugger's operations (again after a test emptied it).
void EMU_InstallLinkHooks();
