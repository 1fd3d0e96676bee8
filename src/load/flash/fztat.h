// The FZTAT row: the on-chip flash of the H8S parts, programmed by the built-in routine that the
// host loads into the CPU's internal RAM and calibrates before each pass.
#pragma once
#include <cstdint>
#include <vector>

#include "load/flash/flash.h"

inline constexpr int FLASH_FZTAT_DELAYS = 17;

void FLASH_FztatBegin(FlashSector* s, int mode, std::uint32_t flags);
void FLASH_FztatEnd(FlashSector* s, int mode, std::uint32_t flags);
LinkMessage* FLASH_FztatProgram(FlashSector* s, AddressValue address, const std::uint8_t* data, std::uint32_t length,
                                int width, std::uint32_t flags);
void FLASH_FztatErase(FlashSector* s, AddressValue start, std::uint32_t length, int width, std::uint32_t flags);

// The calibration word t (microseconds of the calibration run) from the run-time reading of that
// run; "#emu_errfltim" unless 1,000 < t < 200,000.
std::uint32_t FLASH_FztatCalibration(std::int64_t reading);
// The delay loop's turns for each delay of the table at the calibration t.
std::vector<std::uint32_t> FLASH_FztatCounts(std::uint32_t t);
// Tests: the run-time reading the calibration takes (null: the debugger's own).
void FLASH_SetRunTimeReadingForTests(std::int64_t (*reading)());
void FLASH_FztatReset();
