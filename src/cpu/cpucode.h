// The selected CPU as the H8 support sees it. Until the debugger core selects CPUs, this small
// setting of the library stands for the selection.
#pragma once
#include <cstdint>

enum class CpuClass : std::uint8_t { H8_300, H8_300H, H8S };

struct CpuCode {
    CpuClass cls = CpuClass::H8S;
    bool advanced = true;       // H8/300H or H8S (the extended-CPU flag)
    bool h8s = true;            // H8S instructions (EXR, MAC, TAS, LDM/STM of more registers ...)
    int pointer_width = 4;      // bytes: 2 in the normal (64 KB) modes, 4 in the advanced modes
    std::uint32_t address_mask = 0xFFFFFF;
};

// The current selection; changing it takes effect for the next decode, assembly or execution.
const CpuCode& CPU_Current();
// Selects a class; advanced_mode picks the 24-bit pointer modes of the H8/300H and H8S.
// Puts the assembler's class in force and resets its hooks (ASS_SetCpuClass, ASS_ResetForCpu).
void CPU_Select(CpuClass cls, bool advanced_mode = true);
