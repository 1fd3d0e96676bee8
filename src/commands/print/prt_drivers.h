// The printer drivers of the driver table's "PRINTER=" sections, reached by name from the core's
// driver list once the printing unit has registered them.
#pragma once
#include <cstdint>

void PRT_RawDriver(std::uint8_t* request, std::uint8_t* reply, std::uint32_t* slotWord);
void PRT_PsDriver(std::uint8_t* request, std::uint8_t* reply, std::uint32_t* slotWord);
void PRT_LjDriver(std::uint8_t* request, std::uint8_t* reply, std::uint32_t* slotWord);
void PRT_NecDriver(std::uint8_t* request, std::uint8_t* reply, std::uint32_t* slotWord);
void PRT_WindowsDriver(std::uint8_t* request, std::uint8_t* reply, std::uint32_t* slotWord);
// The print dialog's page of the chosen printer for a "WINDOWS" mode: columns and lines of the
// mode's cell (at most 255 each), then the entry's cell bytes.
void PRT_FillPrinterRecord(int mode, std::uint8_t* page8);
void PRT_ResetWindowsDriver();
void PRT_ResetCharDrivers();   // tests: modes, options and attributes as at start
void PRT_RegisterDrivers();
