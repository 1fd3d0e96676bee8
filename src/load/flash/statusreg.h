// The operations of the flash device rows whose chips report their state in a status register.
#pragma once
#include <cstdint>

#include "load/flash/flash.h"

void FLASH_IntelReset(FlashSector* s, int mode, std::uint32_t flags);
LinkMessage* FLASH_PlainProgram(FlashSector* s, AddressValue address, const std::uint8_t* data, std::uint32_t length,
                                int width, std::uint32_t flags);
void FLASH_PlainErase(FlashSector* s, AddressValue start, std::uint32_t length, int width, std::uint32_t flags);
LinkMessage* FLASH_PlainLock(FlashSector* s, AddressValue address, int width, std::uint32_t flags, int lock);
void FLASH_BufferedReset(FlashSector* s, int mode, std::uint32_t flags);
LinkMessage* FLASH_BufferedProgram(FlashSector* s, AddressValue address, const std::uint8_t* data,
                                   std::uint32_t length, int width, std::uint32_t flags);
void FLASH_BufferedErase(FlashSector* s, AddressValue start, std::uint32_t length, int width, std::uint32_t flags);
LinkMessage* FLASH_BufferedLock(FlashSector* s, AddressValue address, int width, std::uint32_t flags, int lock);
LinkMessage* FLASH_PageBufferProgram(FlashSector* s, AddressValue address, const std::uint8_t* data,
                                     std::uint32_t length, int width, std::uint32_t flags);
void FLASH_PageBufferErase(FlashSector* s, AddressValue start, std::uint32_t length, int width, std::uint32_t flags);
LinkMessage* FLASH_Page256Program(FlashSector* s, AddressValue address, const std::uint8_t* data,
                                  std::uint32_t length, int width, std::uint32_t flags);
