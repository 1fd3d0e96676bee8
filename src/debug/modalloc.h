// The emulation-memory modules of the map's emulation-ROM regions: each region (or each group of
// regions) gets the module entries its size and bus width need, in address order, and the image
// of the mapping words the modules are programmed with when they are selected.
#pragma once
#include <vector>

struct MapTableRegion;

void EMU_AllocateModules(std::vector<MapTableRegion>& regions);
