// The disassembly service: one instruction as text (list window, trace lists, the assembler
// prompt) or as control-flow facts (the step engine), in front of the H8 decoder and the bytecode
// disassembler; the SETUP.DIS settings and the history of the last steps.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "debug/address.h"

// A data access of an instruction: its direction and how many bytes it moves.
struct DisAccess {
    std::uint8_t flags = 0;   // DIS_READ, DIS_WRITE; DIS_ADDRESS_KNOWN on the first one
    std::uint8_t bytes = 0;
};
inline constexpr std::uint8_t DIS_READ = 1, DIS_WRITE = 2, DIS_ADDRESS_KNOWN = 0x20;
inline constexpr std::size_t DIS_ACCESSES = 2;

struct DisResult {
    std::uint32_t length = 0;
    std::uint32_t flow = 0;          // analysis mode
    std::int32_t stackChange = 0;    // analysis mode: what the instruction adds to SP (a push: negative)
    AddressValue target{};           // for branches and calls with a known target
    bool hasTarget = false;
    std::string text;                // mnemonic padded to 8, then the operands
    std::string symbolic;            // the operands with symbols ("" when none gave one)
    DisAccess accesses[DIS_ACCESSES];   // the data accesses in order, ended by flags 0
    std::uint32_t accessAddress = 0;    // the address an absolute operand names (DIS_ADDRESS_KNOWN)
};

inline constexpr std::uint32_t DIS_ANALYSIS = 0x1;

// At least 16 code bytes must be readable.
DisResult DIS_Disassemble(AddressValue address, const std::uint8_t* code, int budget, std::uint32_t flags);
DisResult DIS_DisassembleBytecode(AddressValue address, const std::uint8_t* code, std::uint32_t flags);
// Reads and decodes the instruction at *address, moves the address behind it and copies its
// bytes (when copy is given); 1, or the read status (the address is then unchanged).
int DIS_SkipInstruction(AddressValue* address, std::uint32_t flags, std::uint8_t* copy, DisResult* result);
// The same, always through the bytecode disassembler.
int DIS_SkipBytecodeInstruction(AddressValue* address, std::uint32_t flags, std::uint8_t* copy, DisResult* result);

// The operand text of a target address for the decoder's symbolic line: the symbol (and offset)
// whose extent holds it, cut to the budget; empty when no symbol covers it.
std::string DIS_SymbolText(std::uint32_t address, int budget);

struct DisSettings {
    int codeBytes = 7, labelWidth = 10, mnemonicWidth = 25, commentWidth = 60, headMargin = 20, bottomMargin = 40;
    int hexPrimary = 1, isSigned = 1, absolute = 1;
};
DisSettings& DIS_Settings();

struct StepTraceEntry {
    std::uint32_t pc = 0, access = 0;
    int mode = 0;   // 1 assembler, 2 HLL, 0 empty
};
void DIS_ClearStepTrace();
void DIS_RecordStepTrace(std::uint32_t pc, std::uint32_t access, int mode);
const StepTraceEntry* DIS_StepTrace();   // five entries
int DIS_StepTraceIndex();
bool DIS_StepTraceOn();

int DIS_SetupCommand(std::intptr_t);
int DIS_StepTraceCommand(std::intptr_t);
void DIS_ResetForTests();
