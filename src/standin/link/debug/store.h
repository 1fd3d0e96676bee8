// Stand-in for the SYStem lines of STOre: nothing is written.
#pragma once

void EMU_StoreSystem();
