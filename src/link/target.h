// The exchanges that keep the debugger's picture of the target in step: the attach sequence, the
// register transfers between the emulator and the RegisterBlock, the status poll, and the memory
// read and write messages.
#pragma once
#include <cstdint>

struct LinkMessage;

// RegisterBlock word indexes.
enum : int {
    REG_ER0 = 0, REG_R0 = 8, REG_E0 = 16, REG_SP = 24, REG_PC = 25, REG_CCR = 26, REG_XPC = 27,
    REG_PCPAGE = 28, REG_EXR = 29, REG_MACH = 30, REG_MACL = 31, REG_PCLASS = 36, REG_DCLASS = 37,
    REG_VALID = 38, REG_LASTSTATUS = 39, REG_BYTES = 40, REG_EXT1_VALID = 41, REG_EXT2_VALID = 44,
    REG_WORDS = 56,
};

struct RegisterBlock {
    std::uint32_t w[REG_WORDS];
};

// Selector -2 names the spare set, anything else the current one.
RegisterBlock& LINK_Registers(int selector);
void LINK_SetRegistersSynchronised(int on);
int LINK_RegistersSynchronised();

// ---- Attach and poll -------------------------------------------------------------------------
int LINK_SetSystemMode(std::uint32_t mode);
int LINK_PollEmulatorState(int flags);
int LINK_PollStateThrottled();
void LINK_ResetStateEvents();
void LINK_SignalStateEvents();

// ---- Registers -------------------------------------------------------------------------------
int LINK_ReadRegisters(int selector, RegisterBlock& block, int force);
void LINK_ParseRegisterReply(RegisterBlock& block, const std::uint8_t* data, int fullForm);
std::uint32_t LINK_DeriveRegisterViews(RegisterBlock& block);
void LINK_WidenRegisterHalves(RegisterBlock& block);
int LINK_ReadCpuState();
int LINK_FillGoMessage(LinkMessage* message);
int LINK_SyncRegistersBeforeGo();
int LINK_WriteRegisterRaw(int selector, int index, std::uint32_t mask, std::uint32_t value);
void LINK_WriteRegister(int selector, int index, std::uint32_t mask, std::uint32_t value, int errorFlags);
int LINK_WriteRegisterValue(int selector, int index, std::uint32_t mask, std::uint32_t value);
int LINK_WriteRegisterSet(int selector, const std::uint32_t* set40);

// ---- Flag memory and target routines ------------------------------------------------------
// Reads flag memory (the break-memory emulator only; others fill with 0xFF and set error 10).
int LINK_ReadFlagMemory(std::uint8_t* buffer, std::uint32_t offset, std::uint32_t access, std::uint32_t length);
// The run-length packed answer: a control byte with bit 7 repeats the next byte, else that many
// literal bytes follow. Returns the bytes written.
int LINK_UnpackFlagAnswer(const std::uint8_t* in, int inLength, std::uint8_t* out, int outLength);
void LINK_FlagWindow(std::uint32_t* start, std::uint32_t* end);
// Runs a target routine at the address and waits up to `timeoutMs` for its stop; a routine that
// does not stop raises the emulator error `timeoutError` (6, time-out, unless the caller names one).
int LINK_RunTargetCall(std::uint32_t flags, std::uint32_t address, std::uint32_t timeoutMs = 10000,
                       int timeoutError = 6);

// ---- Memory messages ------------------------------------------------------------------------
LinkMessage* LINK_ReadMemoryMessage(std::uint32_t offset, std::uint32_t access, std::uint32_t offset2,
                                    std::uint32_t access2, std::uint32_t length, std::uint32_t width,
                                    int async);
LinkMessage* LINK_WriteMemoryMessage(std::uint32_t offset, std::uint32_t access, std::uint32_t offset2,
                                     std::uint32_t access2, std::uint32_t length, std::uint32_t width,
                                     const std::uint8_t* data, int async);
int LINK_IsShadowedAddress(std::uint32_t offset, std::uint32_t access, std::uint32_t length);
void LINK_AccessHookEmpty();
// The raw reads and writes below every layer (FLASH programming, the USR: access routine):
// 1 or the failed status; the read copies the answer.
int LINK_ReadMemoryDirect(std::uint32_t offset, std::uint32_t access, std::uint32_t length, std::uint32_t width,
                          std::uint8_t* destination);
int LINK_WriteMemoryDirect(std::uint32_t offset, std::uint32_t access, std::uint32_t length, std::uint32_t width,
                           const std::uint8_t* data);
// Module-bus emulator: selects the emulator module's window for the message (1 on other kinds).
int LINK_SelectModuleWindow(LinkMessage* message);

// Tests.
void LINK_ResetTargetForTests();
void LINK_ResetRegistersForTests();
