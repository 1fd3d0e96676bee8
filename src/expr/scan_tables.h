// Character classes and the transition table of the expression scanner.
#pragma once

#include <cstdint>

constexpr int SCAN_CLASSES = 49;
constexpr int SCAN_STATES = 91;

struct ScanCell {
    std::uint8_t next;
    std::uint16_t action;
};

struct ScanTables {
    ScanTables();
    std::uint8_t cls[256];
    ScanCell cell[SCAN_STATES][SCAN_CLASSES];
};

extern const ScanTables g_scan_tables;
