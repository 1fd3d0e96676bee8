// The printer drivers of the driver table's "PRINTER=" sections, reached by name from the core's
// driver list once the printing unit has registered them.
#pragma once
#include <cstdint>

void PRT_RawDriver(std::uint8_t* request, std::uint8_t* reply, std::uint32_t* slotWord);
void PRT_PsDriver(std::uint8_t* request, std::uint8_t* reply, std::uint32_t* slotWord);
void PRT_LjDriver(std::uint8_t* request, std::uint8_t* reply, std::uint32_t* slotWord);
void PRT_NecDriver(std::uint8_t* request, std::uint8_t* reply, std::uint32_t* slotWord);
void PRT_ResetCharDrivers();   // tests: modes, options and attributes as at start
void PRT_RegisterDrivers();
