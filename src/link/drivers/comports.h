// The Host driver's serial ports (host request 17): up to nine lines open at once, opened with
// their settings, written and read without waiting for input, and closed.
#pragma once
#include <cstdint>

inline constexpr int COMPORT_COUNT = 9;
enum : std::uint8_t { COMPORT_TRANSFER = 0, COMPORT_OPEN = 1, COMPORT_CLOSE = 2 };

// The request as the Host driver has it (its payload from byte 3); the reply's length stays 0
// on any failure.
void LINK_ComPortIo(std::uint8_t* request, std::uint8_t* reply);
void LINK_ResetComPortsForTests();
