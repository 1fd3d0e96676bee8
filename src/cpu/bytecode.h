// The bytecode disassembler: one instruction of a virtual machine that runs on the target (a Java
// VM or the intermediate code of a PEARL run-time system) as text, length and flow flags.
#pragma once
#include <cstdint>
#include <string>

enum class VmType : std::uint8_t { J2ME = 0, PEARL90 = 1 };

struct BytecodeResult {
    std::uint32_t length = 1;
    std::uint32_t flow = 0;      // 0x1 goto, 0x2 conditional, 0x4 switch, 0x14 ret, 0x41 jsr, 0x44 invoke, 0x80 invalid
    std::uint32_t target = 0;
    bool hasTarget = false;
    std::string text;            // mnemonic padded to 19 characters, then the operands
    std::string alt;             // the operands in decimal
};

// `code` holds at least 16 bytes of the instruction at `address`. Analysis mode (flags bit 0)
// resolves the branch target; without one the jump bits 0x1/0x2 move to 0x4/0x8.
BytecodeResult DIS_DecodeBytecode(std::uint32_t address, const std::uint8_t* code, std::uint32_t flags, VmType type);
