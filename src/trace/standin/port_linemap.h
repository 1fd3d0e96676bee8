// Stand-in of the port analyzer's line map in data files, until the port analyzer lands: the
// 2,112 bytes a loaded file carries are kept as given, so that the file saves back unchanged.
#pragma once
#include <cstdint>
#include <vector>

// The line map a file is saved with (empty: none, header byte 5 then 0) and its port-data byte.
const std::vector<std::uint8_t>& PORT_StoreLineMapHeader(std::uint8_t* portData);
// Takes over the line map and the port-data byte of a loaded file.
void PORT_LoadLineMap(const std::uint8_t* map, std::size_t size, std::uint8_t portData);
void PORT_ResetLineMapForTests();
