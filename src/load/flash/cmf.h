// The CMFFLASH row: the CMF flash modules, programmed by a built-in routine on the module's CPU.
#pragma once
#include <cstdint>

#include "load/flash/flash.h"

// The module's timing words: program (P), erase (E) and the program width word of the newer
// modules (Q).
struct CmfTiming {
    std::uint32_t p, e, q;
};
// The timing words for a version word and a calibrated run time t in milliseconds (85 to 535); q is
// kept where the version has none.
CmfTiming FLASH_CmfTimingFor(std::uint32_t version, std::uint32_t t, std::uint32_t q);

void FLASH_CmfBegin(FlashSector* s, int mode, std::uint32_t flags);
void FLASH_CmfEnd(FlashSector* s, int mode, std::uint32_t flags);
LinkMessage* FLASH_CmfProgram(FlashSector* s, AddressValue address, const std::uint8_t* data, std::uint32_t length,
                              int width, std::uint32_t flags);
void FLASH_CmfErase(FlashSector* s, AddressValue start, std::uint32_t length, int width, std::uint32_t flags);
void FLASH_CmfResetForTests();
