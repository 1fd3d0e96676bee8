// FLASH programming: declared flash sectors bound to rows of the flash device table, Program mode
// (writes into program sectors are programmed at once) and AUTO mode (writes are buffered in the
// host and all changed sectors are programmed in one pass before the target runs), the FLASH
// commands and the hooks on the debugger's memory path.
#pragma once
#include <cstdint>

#include "debug/address.h"

struct LinkMessage;
struct CommandEntry;
struct FlashSector;

using FlashErase = void (*)(FlashSector* s, AddressValue start, std::uint32_t length, int width, std::uint32_t flags);
using FlashProgram = LinkMessage* (*)(FlashSector* s, AddressValue address, const std::uint8_t* data,
                                      std::uint32_t length, int width, std::uint32_t flags);
using FlashBeginEnd = void (*)(FlashSector* s, int mode, std::uint32_t flags);
// In the flags of a begin operation: the sector begins AUTO mode (whose update does the work).
inline constexpr std::uint32_t FLASH_BEGIN_AUTO = 0x80000000u;
// lock 1 locks, 0 unlocks; a failed reply stops FLASH.LOCK and FLASH.UNLOCK.
using FlashLock = LinkMessage* (*)(FlashSector* s, AddressValue address, int width, std::uint32_t flags, int lock);

struct FlashDeviceType {
    const char* name;       // padded to 10 characters
    const char* keyword;    // null: not selectable by FLASH.Create
    FlashErase erase;
    FlashProgram program;
    FlashBeginEnd begin;
    FlashBeginEnd end;
    FlashLock lock;
    std::uint32_t flags;
};

struct FlashSector {
    AddressValue start;
    AddressValue end;
    int unit;
    std::uint32_t busWidth;
    std::uint32_t size;
    std::uint8_t inUse;
    std::uint8_t deviceType;
    std::uint32_t state;             // 0 idle, 1 program, 2 auto
    std::uint32_t programmingWidth;
    std::uint32_t parameter[3];
    std::uint32_t loaded, dirty;
    std::uint8_t* targetCopy;
    std::uint8_t* image;
};

inline constexpr int FLASH_DEVICE_ROWS = 45;
const FlashDeviceType& FLASH_Device(int row);
int FLASH_DeviceCount();

std::uint8_t FLASH_Mode();
// Reset operations clear the mode; the sector logic sets it again where programming goes on.
void FLASH_SetMode(std::uint8_t mode);
// Whether the AUTO update runs (flash routines then start without breakpoints).
bool FLASH_Updating();
std::uint32_t FLASH_AddressOffset();
std::uint32_t FLASH_GetUnitStart(const FlashSector* s);
std::uint32_t FLASH_GetUnitEnd(const FlashSector* s);
// The static reply of a programming failure (status 20) at an address.
LinkMessage* FLASH_FailReply(AddressValue address, int status);

// Hooks of the memory path.
LinkMessage* FLASH_WriteThroughBuffers(AddressValue address, std::uint32_t length, int width, const std::uint8_t* data);
LinkMessage* FLASH_ReadThroughBuffers(AddressValue address, std::uint32_t length, int width);
int FLASH_RangeHasPending(AddressValue address, std::uint32_t length);
void FLASH_UpdateAuto();
int FLASH_PrepareGo();
void FLASH_Reset();
void FLASH_ClearProgramState();

const CommandEntry* FLASH_CommandTable();
void FLASH_ResetForTests();
// The live sectors in index order (tests and the list).
int FLASH_SectorCount();
FlashSector* FLASH_Sector(int i);
