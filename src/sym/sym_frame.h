// Stack frames: the frame description of a function, the analysis of its entry code, and the
// unwinding of a register block into the caller's registers.
//
// Target memory and registers are reached through SymTargetAccess, a record of functions that the
// debugger core fills in; its defaults answer as an absent target.
#pragma once
#include <cstdint>
#include <vector>

#include "sym/sym.h"

struct FrameExit {
    FrameExit* next;
    std::uint32_t address;
};

struct FunctionFrameInfo {
    FrameExit* exits;
    std::uint32_t pushMask;
    std::uint32_t useMask;
    std::uint32_t flags;
    std::uint32_t sizes;  // low 16 bits frame size, high 16 bits (signed) total size
};

inline constexpr std::uint32_t FRAME_BANKED = 0x4;
inline constexpr std::uint32_t FRAME_DOUBLE = 0x8;
inline constexpr std::uint32_t FRAME_SIZES_VALID = 0x20;
inline constexpr std::uint32_t FRAME_AT_EDGE = 0x40;
inline constexpr std::uint32_t FRAME_R6 = 0x80;
inline constexpr std::uint32_t FRAME_HITACHI = 0x100;
inline constexpr std::uint32_t FRAME_ANALYSED = 0x4000;
inline constexpr std::uint32_t FRAME_ALL_EXITS = 0x8000;
inline constexpr std::uint32_t FRAME_FAR = 0x10000;
inline constexpr std::uint32_t FRAME_LONG_ARGS = 0x20000;

// Register block words by register number.
enum SymRegister {
    SYM_REG_ER0 = 0, SYM_REG_ER6 = 6, SYM_REG_ER7 = 7, SYM_REG_R0 = 8, SYM_REG_R6 = 14, SYM_REG_E0 = 16,
    SYM_REG_SP = 24, SYM_REG_PC = 25, SYM_REG_CCR = 26, SYM_REG_PP = 27, SYM_REG_BNK = 28, SYM_REG_EXR = 29,
    SYM_REG_MACH = 30, SYM_REG_MACL = 31, SYM_REG_XSP = 32, SYM_REG_WORDS = 40
};

struct SymRegisterBlock {
    std::uint32_t r[SYM_REG_WORDS];
    std::uint32_t programClass = SYM_PROGRAM_CLASS;
    std::uint32_t dataClass = SYM_DATA_CLASS;
    int valid = 0;
    int lastStatus = 0;
    std::uint32_t validMask = 0xFFFFFFFFu;
};

struct SymTargetAccess {
    // 1 on success, else a status (16 bus error, 17 DTACK error, 22 and 37 data not available).
    int (*readMemory)(std::uint32_t address, std::uint32_t accessClass, std::uint8_t* buffer, int length);
    int (*readMemoryHidingBreaks)(std::uint32_t address, std::uint32_t accessClass, std::uint8_t* buffer, int length);
    // The current register block of the debugger core.
    SymRegisterBlock* (*currentRegisters)();
    // Makes the status the pending emulator error and raises it (never returns).
    void (*raiseStatus)(int status);
    int (*writeMemory)(std::uint32_t address, std::uint32_t accessClass, const std::uint8_t* bytes, int length);
    // Writes the masked bits of one register of the current register set; 1 or a status.
    int (*writeRegister)(int index, std::uint32_t mask, std::uint32_t value);
    int (*pointerSize)();  // 2 or 4
    void (*registersChanged)();
};
SymTargetAccess& SYM_TargetAccess();
void SYM_ResetTargetAccess();

// What goes through the target access while a read log is open: each memory read (address, class,
// length, whether breakpoints were hidden), and whether memory or a register was written. A window
// notes so what its drawing depends on.
struct SymTargetRead {
    std::uint32_t address = 0, accessClass = 0;
    int length = 0;
    bool hidingBreaks = false;
};
struct SymReadLog {
    std::vector<SymTargetRead> reads;
    bool wrote = false;
};
// Opens the log; false (nothing noted) while another one is open. The close puts the access back.
bool SYM_OpenReadLog(SymReadLog* log);
void SYM_CloseReadLog();
// The target access's raiseStatus, and "#emu_noframe" should it return.
[[noreturn]] void SYM_RaiseTargetStatus(int status);

// The 16/32-bit views, SP and the full PC from ER0..ER7, PC and BNK; XSP from the stack records.
void SYM_DeriveRegisterViews(SymRegisterBlock* block);

FunctionFrameInfo* SYM_GetFrameInfo(SymbolItem* function);
SymbolItem* SYM_FindFrameFunction(std::uint32_t address);
int SYM_UnwindStep(SymbolItem* function, SymRegisterBlock* block);
int SYM_ComputeFrameBase(SymRegisterBlock* block);
int SYM_FindCallerReturn(std::uint32_t* returnAddress, std::uint32_t* stackPointer);
struct SymUnwindResult {
    std::uint32_t pc;
    std::uint32_t accessClass;
    std::uint32_t er6;  // the frame and stack pointers there
    std::uint32_t er7;
};
void SYM_UnwindFrames(int levels, std::uint32_t address, SymUnwindResult* out);
void SYM_RegisterViewUp(int levels);
// A frame-relative variable's base register in the block: its value, except for the frame pointer
// while the PC stands where the function's frame is not built (its entry, its final return):
// then the value the function's own entry code gives it.
std::uint32_t SYM_FrameRegisterValue(const SymRegisterBlock* block, std::uint32_t reg);
int SYM_FindFrameRegisters(SymbolItem* variable, const SymRegisterBlock* block, std::uint32_t* address, int* reg);
int SYM_RegisterValidInFrame(const SymRegisterBlock* block, int reg);
int SYM_RegisterLocationName(char* text, std::int64_t reg);
// The register location's name printed in the current window.
void SYM_PrintRegisterLocation(std::int64_t reg);
