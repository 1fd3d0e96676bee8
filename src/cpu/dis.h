// H8 instruction decoder: one instruction's bytes become a mnemonic, up to two operand slots,
// a length, flow flags, the data accesses it makes and its change to the stack pointer.
// The decoder reads only the bytes it is handed (at most 12) and never fails: bytes that are no
// instruction of the selected CPU class give the invalid result.
#pragma once
#include <cstdint>
#include <string>

enum DisOperandKind : std::uint8_t {
    OPK_NONE,
    OPK_REG8,
    OPK_REG16,
    OPK_REG32,
    OPK_IND,
    OPK_POSTINC,
    OPK_PREDEC,
    OPK_DISP,
    OPK_ABS8,
    OPK_ABS16,
    OPK_ABS24,
    OPK_ABS32,
    OPK_MEMIND,
    OPK_IMM,
    OPK_IMMBIT,
    OPK_IMMCOUNT,
    OPK_IMM16,
    OPK_IMM32,
    OPK_BRANCH8,
    OPK_BRANCH16,
    OPK_REGLIST,
    OPK_CCR,
    OPK_EXR,
    OPK_MACH,
    OPK_MACL,
    OPK_DATAWORD,
};

// OPK_DISP keeps the register in the low bits of its value; this bit marks a 32-bit displacement.
constexpr std::uint32_t DIS_DISP32 = 0x100;

// Flow flags.
constexpr std::uint32_t DIS_FLOW_BRA = 0x001;      // unconditional direct transfer
constexpr std::uint32_t DIS_FLOW_BCC = 0x002;      // conditional direct transfer
constexpr std::uint32_t DIS_FLOW_INDIRECT = 0x004; // transfer without a known target
constexpr std::uint32_t DIS_FLOW_RETURN = 0x014;
constexpr std::uint32_t DIS_FLOW_INVALID = 0x080;  // added by the caller for undefined bytes

struct DisOperandSlot {
    DisOperandKind kind = OPK_NONE;
    std::uint32_t value = 0;
    std::uint32_t extra = 0;
};

struct DisDataAccess {
    std::uint8_t direction = 0;  // 1 read, 2 write, 0 none
    std::uint8_t size = 0;       // bytes
};

struct DisDecodeState {
    const std::uint8_t* code = nullptr;  // input: at least 12 readable bytes
    std::uint32_t length = 2;
    std::uint32_t flow = 0;
    std::string plain;  // mnemonic, then operand texts appended by the printers
    std::string alt;    // alternative text: symbols and decimal immediates
    std::uint8_t invalid = 0;
    DisOperandSlot slot[3];
    std::uint32_t caller_flags = 0;  // bit 0: analysis mode
    DisDataAccess access[2];
    std::int32_t stack_delta = 0;    // written only by the forms that move SP
    std::uint32_t target = 0;
    std::uint32_t access_class = 0;
    bool alt_worth_keeping = false;  // a symbol or a decimal immediate went into the alt text
};

// The one decoder state, shared by the decoder, its printers and the disassembly service.
DisDecodeState& DIS_State();
void DIS_ResetState();

// Decodes the bytes at DIS_State().code for the selected CPU class.
void DIS_DecodeH8();

// Appends operand `index` of the last decode to the plain and alternative texts.
void DIS_PrintOperand(int index, std::uint32_t address);
// Target of a control-transfer operand, 0 when it has none.
std::uint32_t DIS_OperandTarget(int index, std::uint32_t address);
// The data address an absolute memory operand (@aa:8, @aa:16, @aa:32) of the last decode names;
// false for other operands.
bool DIS_OperandDataAddress(int index, std::uint32_t* address);

// Symbol lookup used for the alternative text (empty result: no symbol). Unset: no symbols.
using DisSymbolLookup = std::string (*)(std::uint32_t address, int budget);
void DIS_SetSymbolLookup(DisSymbolLookup fn);
// How immediates are written: in hexadecimal ("0x") or decimal in the plain text, the other base in
// the alternative text; the decimal form signed or unsigned at the operand's width. Hexadecimal
// immediates keep the H8 tools' form either way. Default: hexadecimal, signed.
void DIS_SetNumberFormat(bool decimalPrimary, bool isSigned);
// Lookup of the variable that lies at a displacement from an address register (register 0-7),
// for the alternative text of register-indirect operands. Unset: none.
using DisRegisterVariableLookup = std::string (*)(int reg, std::int32_t displacement, int budget);
void DIS_SetRegisterVariableLookup(DisRegisterVariableLookup fn);

// Convenience for users and tests: decodes `code` at `address` and returns the whole plain line
// "mnemonic op1,op2" (a tab after the mnemonic when there are operands; "undef" for invalid bytes).
std::string DIS_LineH8(const std::uint8_t* code, std::uint32_t address, std::string* alt = nullptr);

// Number printers used for operands.
std::string DIS_FormatSignedHex(std::int64_t v);  // upper case, "0" before a leading letter
std::string DIS_FormatHex0x(std::uint32_t v);      // "0x" and compact hex
