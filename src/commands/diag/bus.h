// The BUS commands' shared pieces: the bus address argument (an optional access prefix, then a
// number or one simple range) and the bytes shown on the message line and in AREA 0.
#pragma once
#include <cstdint>
#include <string>

#include "core/bus_access.h"

struct CommandEntry;

enum : std::uint32_t {
    DIAG_ARG_ADDRESS = 0x100,   // a single address is accepted
    DIAG_ARG_RANGE = 0x200,     // a range is accepted
    DIAG_ARG_OPTIONS = 0x1000,  // the argument may be absent and '/' options may follow
};

struct BusArgument {
    bool present = false, range = false;
    BusAddress start, end;   // end == start for a single address
};
BusArgument DIAG_ReadBusArgument(std::uint32_t flags);
// The access prefix up to ':' (kind 0 when there is none); "##wrong_cycle" for an unknown one.
std::uint32_t DIAG_ReadBusPrefix();

// "12 AB " for each byte, after the prefix: on the message line and in AREA 0.
std::string DIAG_ByteLine(const char* prefix, const std::uint8_t* bytes, int count);
void DIAG_ShowLine(const std::string& text);

const CommandEntry* DIAG_BusCommandTable();   // BUS .. BUSSAVE
int DIAG_BusTest(std::intptr_t value);        // BUSTEST
int DIAG_BusWindow(std::intptr_t value);      // BUS
void DIAG_ResetBus();
