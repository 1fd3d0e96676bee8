// The windows of the MAP group: the module state window and the region list.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct MapTableRegion;
struct ModuleState;
struct WindowRecord;

// MAP alone: the emulation-memory modules, one line each under the header.
int EMU_MapStateWindow(std::intptr_t value);
// MAP.List: every region of the map with its attributes, a column for each attribute in use.
int EMU_MapListWindow(std::intptr_t value);
// Where a region's memory comes from: on-chip kinds, RAM inside or outside, and for emulation
// ROM its width, its bank, gap or fragment and the modules that serve it.
std::string EMU_MapAttributesText(const MapTableRegion& region);
// The list's address column: the range right-aligned in 22 columns.
std::string EMU_MapFormatRange(std::uint32_t start, std::uint32_t end);

// What the EPROM simulator device's MAP group shares: the list and state windows over a table
// and modules of its own, with its own address forms and module sizes.
int EMU_DrawMapList(WindowRecord* window, const std::vector<MapTableRegion>& regions,
                    std::string (*range)(const MapTableRegion& region));
int EMU_OpenMapListWindow(int (*redraw)(WindowRecord*), int regions);
std::vector<std::string> EMU_ModuleStateLines(const ModuleState& modules, const char* (*size)(std::uint32_t entry));
int EMU_DrawMapState(WindowRecord* window, const std::vector<std::string>& lines);
int EMU_OpenMapStateWindow(int (*redraw)(WindowRecord*), int lines);
