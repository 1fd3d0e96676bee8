/*
 * Keeps one line map with its port-data byte; the store call returns a reference to the kept map,
 * whose contents the next load or reset replaces.
 */
#include "trace/standin/port_linemap.h"

namespace {

struct LineMap {
    std::vector<std::uint8_t> map;
    std::uint8_t portData = 0;
};
LineMap g_map;

}  // namespace

const std::vector<std::uint8_t>& PORT_StoreLineMapHeader(std::uint8_t* portData) {
    *portData = g_map.portData;
    return g_map.map;
}

void PORT_LoadLineMap(const std::uint8_t* map, std::size_t size, std::uint8_t portData) {
    g_map.map.assign(map, map + size);
    g_map.portData = portData;
}

void PORT_ResetLineMapForTests() { g_map = LineMap{}; }
