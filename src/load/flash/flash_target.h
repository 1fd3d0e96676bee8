// Flash programmed by a routine that runs on the target out of its RAM: FLASH.TARGET's code and
// data areas, the 32-byte parameter block of every call, the save and restore of the target RAM
// and registers around a pass, and the operations of the TARGET device row.
#pragma once
#include <cstdint>

#include "core/cmd.h"
#include "load/flash/flash.h"

// The parameter block's commands.
enum : std::uint32_t {
    FLASH_CMD_PROGRAM = 1,
    FLASH_CMD_ERASE = 2,
    FLASH_CMD_PROGRAM_EMPTY = 4,
    FLASH_CMD_BULK = 5,
    FLASH_CMD_LOCK = 8,
    FLASH_CMD_UNLOCK = 9,
};

int FLASH_CmdTarget(CommandValue value);

// Saves the RAM of the code and data areas, loads the image and the return trap and begins the
// target call; only for areas the host manages. The restore undoes it when something was saved.
void FLASH_TargetPrepare();
void FLASH_TargetRestore();

// The TARGET row's operations.
void FLASH_TargetBegin(FlashSector* s, int mode, std::uint32_t flags);
void FLASH_TargetEnd(FlashSector* s, int mode, std::uint32_t flags);
void FLASH_TargetErase(FlashSector* s, AddressValue start, std::uint32_t length, int width, std::uint32_t flags);
LinkMessage* FLASH_TargetProgramOp(FlashSector* s, AddressValue address, const std::uint8_t* data,
                                   std::uint32_t length, int width, std::uint32_t flags);
LinkMessage* FLASH_TargetLock(FlashSector* s, AddressValue address, int width, std::uint32_t flags, int lock);

// One program call (no data: the empty call that times the routine) with the block's parameter
// word; the extra word is the calibration word when data is given.
LinkMessage* FLASH_TargetProgram(FlashSector* s, AddressValue address, const std::uint8_t* data,
                                 std::uint32_t length, int width, std::uint32_t parameter);
// Program calls of at most the buffer's size each.
LinkMessage* FLASH_TargetProgramPieces(FlashSector* s, AddressValue address, const std::uint8_t* data,
                                       std::uint32_t length, int width, std::uint32_t parameter);
// An erase-type call; its result word.
std::uint32_t FLASH_TargetCommand(FlashSector* s, AddressValue address, std::uint32_t length, int width,
                                  std::uint32_t parameter, std::uint32_t command);

// Set by a bulk erase that the routine refused: the sector logic then erases sector by sector.
bool& FLASH_BulkNote();
// The calibration word of the program and lock blocks (0 when none).
std::uint32_t& FLASH_CalibrationWord();
// Milliseconds the last program or lock call ran.
std::uint32_t FLASH_TargetElapsed();
// The code area, which is also the scratch area of a step out of pending flash: false when unset.
bool FLASH_TargetCodeArea(AddressValue* start, std::uint32_t* size);
AddressValue FLASH_TargetDataArea();

// The fixed areas of the built-in on-chip routines (they overwrite the user's unless explicit).
bool FLASH_TargetExplicit();
void FLASH_TargetSetAreas(AddressValue code, AddressValue data, std::uint32_t bufferSize);
// A built-in routine's fixed areas in place of the user's while the object lives: the user's
// FLASH.TARGET setting serves the TARGET sectors of the same pass, and the passes after it.
class FlashFixedAreas {
public:
    FlashFixedAreas(AddressValue code, AddressValue data, std::uint32_t bufferSize);
    ~FlashFixedAreas();
    FlashFixedAreas(const FlashFixedAreas&) = delete;
    FlashFixedAreas& operator=(const FlashFixedAreas&) = delete;

private:
    AddressValue code_, data_;
    bool codeSet_, dataSet_, managed_;
    std::uint32_t bufferSize_;
};
bool FLASH_TargetRegisterSave();

void FLASH_TargetReset();
