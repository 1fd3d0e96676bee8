// Registration of the emulator link (called by the composition root).
#pragma once

void LINK_Register();
