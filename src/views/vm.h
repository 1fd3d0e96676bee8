// VM mode: the debugger's Step and Go execute the program on the host with the H8 interpreter,
// taking code and data from the link's host memory image where it has a page and from the target
// elsewhere, and keep the registers in the debugger's register block.
#pragma once
#include <cstdint>

#include "debug/address.h"

struct CommandEntry;
struct LinkMessage;

int VM_On();
void VM_Leave();
void VM_StepOnce();
// One instruction: 0 done or nothing to do (no page at PC), else the error code.
int VM_Step();
// Runs until one of the addresses (count at most 32) or a break; a larger count does nothing.
void VM_GoUntil(const AddressValue* breaks, int count);
// The software single step of the debugger core: one instruction from the given bytes with the
// live registers and target memory, no host image.
void VM_StepInstruction(AddressValue address, const std::uint8_t* bytes);
LinkMessage* VM_ReadMemoryCached(AddressValue address, std::uint32_t* length, int width);
void VM_RegisterChanged();
void VM_UpdateRegisterBlock();
void VM_StoreRegisters();
// "VM" padded to 21 characters.
void VM_StateLineText(char* text);
// A system mode change: off without writing the registers back.
void VM_ResetFlags();
bool VM_Running();

// The VM group, followed by the other command groups of the views layer.
CommandEntry* VM_CommandTable(const CommandEntry* next);
void VM_ResetForTests();
