// The memory access layer: every read and write of target memory passes here, and whoever
// answers (the mapper's region table, the host-memory image, the emulator) the caller gets a
// LinkMessage shaped as an emulator answer.
#pragma once
#include <cstdint>

#include "debug/address.h"

struct LinkMessage;

int EMU_AutoWidth(std::uint32_t offset, std::uint32_t length, int width);

LinkMessage* EMU_ReadMemory(AddressValue address, std::uint32_t length, int width, int async);
int EMU_ReadMemoryContinue(AddressValue address, std::uint32_t length, LinkMessage* started, std::uint8_t* destination);
int EMU_ReadMemoryBlock(AddressValue address, std::uint32_t length, int width, std::uint8_t* destination);
int EMU_ReadMemoryWithStatus(AddressValue address, std::uint32_t length, LinkMessage* started,
                             std::uint8_t* destination, std::uint8_t* statusArray);
LinkMessage* EMU_WriteMemory(AddressValue address, std::uint32_t length, int width, const std::uint8_t* data,
                             int checkMode, int async);
LinkMessage* EMU_ReadMemoryRaw(AddressValue address, std::uint32_t length, int width, std::uint8_t* destination);
LinkMessage* EMU_WriteMemoryRaw(AddressValue address, std::uint32_t length, int width, const std::uint8_t* data);
LinkMessage* EMU_StartRawRead(AddressValue address, std::uint32_t length, int width, AddressValue logAddress,
                              int async);
LinkMessage* EMU_StartRawWrite(AddressValue address, std::uint32_t length, int width, const std::uint8_t* data,
                               AddressValue logAddress, int async);

// Convenience family.
int EMU_ReadMemoryAnyWidth(AddressValue address, std::uint8_t* destination, std::uint32_t length);
int EMU_ReadBlockWrapper(AddressValue address, std::uint8_t* destination, std::uint32_t length, int width);
// Reads the whole 32-bit words around the range; the caller's buffer holds exactly length bytes.
int EMU_ReadMemoryAligned(AddressValue address, std::uint8_t* destination, std::uint32_t length);
int EMU_ReadByte(AddressValue address, std::uint8_t* out);
int EMU_ReadWord(AddressValue address, std::uint16_t* out);
int EMU_ReadTriple(AddressValue address, std::uint32_t* out);
int EMU_ReadLong(AddressValue address, std::uint32_t* out);
int EMU_ReadQuad(AddressValue address, std::uint64_t* out);
int EMU_ReadValueHostOrder(AddressValue address, std::uint8_t* destination, int n);
int EMU_WriteByte(AddressValue address, const std::uint8_t* value);
int EMU_WriteWordBigEndian(AddressValue address, const std::uint16_t* value);
int EMU_WriteLong(AddressValue address, const std::uint32_t* value);
int EMU_WriteQuad(AddressValue address, const std::uint64_t* value);
int EMU_WriteMemoryBlock(AddressValue address, std::uint32_t length, int width, const std::uint8_t* data, int mode);
void EMU_WriteMemoryChecked(AddressValue address, std::uint32_t length, int width, const std::uint8_t* data,
                            int mode);
LinkMessage* EMU_FillMemory(AddressValue start, std::uint32_t end, int patternLength, int width,
                            const std::uint8_t* pattern, int mode, int async);
void EMU_FillMemoryChecked(AddressValue start, std::uint32_t end, int patternLength, int width,
                           const std::uint8_t* pattern, int mode);

// Flash programming's hooks on the memory path, filled by the layer that programs flash: an
// answer replaces the access, null lets it go on as usual; beforeStart runs before every start of
// the target but the starts of flash routines (kinds 7 and 8). The planner asks whether AUTO mode
// holds sectors and whether a range has data not yet programmed there.
struct EmuFlashHooks {
    LinkMessage* (*write)(AddressValue address, std::uint32_t length, int width, const std::uint8_t* data) = nullptr;
    LinkMessage* (*read)(AddressValue address, std::uint32_t length, int width) = nullptr;
    void (*beforeStart)() = nullptr;
    void (*reset)() = nullptr;   // CPU selection
    bool (*autoActive)() = nullptr;
    // Before a single step: 1 when the instruction at the PC was moved to scratch RAM for it.
    int (*prepareStep)() = nullptr;
    int (*rangeHasPending)(AddressValue address, std::uint32_t length) = nullptr;
};
EmuFlashHooks& EMU_FlashHooks();

// The found flag of check mode 3, shared with the FIND commands (which clear it).
int EMU_FindFoundFlag();
void EMU_SetFindFoundFlag(int on);
