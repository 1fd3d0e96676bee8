// The debugger device's registration (called by the composition root).
#pragma once

void EMU_Register();
