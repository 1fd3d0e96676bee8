// Registration of the runtime core's own resets and STOre items (called by the composition root).
#pragma once

void CORE_Register();
