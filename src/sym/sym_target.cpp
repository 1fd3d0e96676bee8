// The symbol database's target access through the debugger core: memory through its access
// layer (breakpoints hidden where asked), the registers of its current register set.
#include "sym/sym_target.h"

#include <cstring>

#include "debug/access.h"
#include "debug/breakpoints.h"
#include "debug/system.h"
#include "debug/regcmds.h"
#include "link/emu_state.h"
#include "link/target.h"
#include "sym/sym_frame.h"

namespace {

int Read(std::uint32_t address, std::uint32_t accessClass, std::uint8_t* buffer, int length) {
    if (length <= 0) return 1;
    return EMU_ReadMemoryAligned(AddressValue{address, accessClass}, buffer, static_cast<std::uint32_t>(length));
}

int ReadHidingBreaks(std::uint32_t address, std::uint32_t accessClass, std::uint8_t* buffer, int length) {
    if (length <= 0) return 1;
    return EMU_ReadMemoryHidingBreaks(AddressValue{address, accessClass}, buffer, static_cast<std::uint32_t>(length));
}

int Write(std::uint32_t address, std::uint32_t accessClass, const std::uint8_t* bytes, int length) {
    if (length <= 0) return 1;
    return EMU_WriteMemoryBlock(AddressValue{address, accessClass}, static_cast<std::uint32_t>(length), 1, bytes, 0);
}

// The debugger's current register set, read when it is not valid, in the symbol database's form
// (the first 32 words have the same indexes in both).
SymRegisterBlock* Registers() {
    static SymRegisterBlock block;
    // The frames start from the current context's registers (the frame windows show no task's).
    const RegisterBlock& regs = EMU_RegistersOfFrame(0, 0);
    std::memcpy(block.r, regs.w, sizeof block.r);
    block.programClass = regs.w[REG_PCLASS] ? regs.w[REG_PCLASS] : SYM_PROGRAM_CLASS;
    block.dataClass = regs.w[REG_DCLASS] ? regs.w[REG_DCLASS] : SYM_DATA_CLASS;
    block.valid = regs.w[REG_VALID] != 0;
    block.lastStatus = static_cast<int>(regs.w[REG_LASTSTATUS]);
    if (block.valid) SYM_DeriveRegisterViews(&block);
    return &block;
}

void RaiseStatus(int status) {
    EMU_SetError(status);
    EMU_RaiseError();
}

int PointerSize() { return EMU_Settings().addressWidth; }

int WriteRegister(int index, std::uint32_t mask, std::uint32_t value) { return LINK_WriteRegisterValue(0, index, mask, value); }

}  // namespace

void SYM_UseDebuggerTarget() {
    SymTargetAccess& a = SYM_TargetAccess();
    a.readMemory = Read;
    a.readMemoryHidingBreaks = ReadHidingBreaks;
    a.writeMemory = Write;
    a.currentRegisters = Registers;
    a.raiseStatus = RaiseStatus;
    a.writeRegister = WriteRegister;
    a.pointerSize = PointerSize;
}

// The CPU class of the debugger's system settings: H8/300H and H8S are the 32-bit ones.
bool SYM_CpuIs32Bit() { return EMU_Settings().extendedCpu != 0; }
