// The generator and the stack machine of the trigger compilers: every level becomes a small
// program that is run once for each RAM address of its block and ORs (or clears) the output bits
// of the instruction lines whose conditions hold there. The instances number the instructions
// differently; the table maps each operation to the instance's opcode.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

enum TrigOp : std::uint8_t {
    OP_NONE, OP_INC_I, OP_ADV_P, OP_CLEAR_NEXT, OP_AND, OP_MASK_I, OP_SKIP2_IF_MASK0, OP_POP_SKIP2, OP_POP_SKIP3,
    OP_POP_SKIP4, OP_POP_SKIP5, OP_STOP_UNLESS_BELOW, OP_JUMP, OP_SKIP1, OP_NOP, OP_NOP2, OP_NEG, OP_SET_END, OP_SET_I,
    OP_SET_P, OP_PUSH_FALSE, OP_PUSH_TRUE, OP_LOAD_MASK, OP_OR, OP_OR_WORD, OP_STOP, OP_XOR, OP_STOP_IF_END,
    OP_ADVANCE_JUMP, OP_PUSH_TEST, OP_AND_WORD, OP_COUNT
};

struct TrigMachine {
    std::uint8_t opcode[OP_COUNT];   // the instance's number of each operation, 0 absent
    bool wide;                       // 64-bit entries, else 32-bit
    std::uint64_t clearMask;         // the bits the clear operation removes
    const char* prefix;              // of the internal keys
};

// One line of a level's code: its postfix condition (null: always), whether it changes the
// level (the next-level bits are cleared first), the bits it clears (active-low outputs) and sets.
struct TrigCodeLine {
    const std::vector<std::int64_t>* cond;
    bool clear;
    std::uint64_t clears;
    std::uint64_t sets;
};

std::vector<std::uint64_t> TRIG_Generate(const TrigMachine& m, void* block, std::uint32_t start, std::uint32_t end,
                                         const std::vector<TrigCodeLine>& lines);
// Runs one block's code; the internal key of a fault ("#FANA_CodeInterpreter.i8"), else empty.
std::string TRIG_Run(const TrigMachine& m, const std::vector<std::uint64_t>& code);
// Tests: every block through the address-by-address loop.
void TRIG_SetScalarRunForTests(bool on);
