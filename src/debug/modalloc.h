// The emulation-memory modules of the map's emulation-ROM regions: each region (or each group of
// regions) gets the module entries its size and bus width need, in address order, and the image
// of the mapping words the modules are programmed with when they are selected.
#pragma once
#include <vector>

struct MapTableRegion;
struct ModuleState;

// The EPROM simulator device allocates its own modules to its own map with the same rules.
void EMU_AllocateModules(std::vector<MapTableRegion>& regions, ModuleState& modules);
void EMU_AllocateModules(std::vector<MapTableRegion>& regions);
