// The simulated target's memory as the simulator back end sees it. The simulation-model layer
// above the link owns the memory map and fills this record when it registers; until then every
// access fails and nothing is mapped.
#pragma once
#include <cstdint>

struct LinkSimulatorMemory {
    // Timed or untimed accesses of 1 to 4 bytes (kind 0 debugger, 2 fetch, 4 read, 5 write):
    // 1 done, negative on failure.
    int (*read)(std::uint32_t bus, std::uint32_t address, int size, int kind, std::uint32_t* value);
    int (*write)(std::uint32_t bus, std::uint32_t address, int size, int kind, std::uint32_t value);
    // The debugger's block accesses in units of 1, 2, 4 or 8 bytes: status 1, or 16 on a failure.
    int (*blockRead)(std::uint8_t* buffer, std::uint32_t bus, std::uint32_t address,
                     std::uint32_t length, int unit);
    int (*blockWrite)(const std::uint8_t* buffer, std::uint32_t bus, std::uint32_t address,
                      std::uint32_t length, int unit);
    // The attach and reset message (nonzero: a real reset that the models see too).
    void (*onSimulatorReset)(int real);
    // The access map from the breakpoints as they stand (before every go).
    void (*rebuildAccessMap)();
    // The contents of the 4 KB blocks of bus 0 that hold plain memory only (ISS_BLOCKS entries,
    // null where an access needs the full path); null while every access must take it.
    std::uint8_t** (*plainPages)();
};

LinkSimulatorMemory& LINK_SimulatorMemory();
