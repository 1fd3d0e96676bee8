// Registration of the debugger core (called by the composition root).
#pragma once

void EMU_Register();
