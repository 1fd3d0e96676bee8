// The IEEE-695 values the loader reads: the encodings of numbers and names, the record bytes,
// the letter variables, the part numbers of the header, block types, attribute codes,
// miscellaneous codes and the type letters.
#pragma once
#include <cstdint>

// Numbers: 0x00..0x7F are the value; 0x80 an omitted field; 0x81..0x84 a big-endian value of 1..4
// bytes follows.
enum : std::uint8_t {
    IEEE_NUMBER_SHORT_LAST = 0x7F, IEEE_NUMBER_OMITTED = 0x80, IEEE_NUMBER_1 = 0x81, IEEE_NUMBER_4 = 0x84,
};

// Names: a length byte 0..0x7F, 0x80 empty, 0xDE a one-byte length, 0xDF a two-byte length (an
// 0x82 between them is accepted).
enum : std::uint8_t {
    IEEE_NAME_EMPTY = 0x80, IEEE_NAME_LONG8 = 0xDE, IEEE_NAME_LONG16 = 0xDF, IEEE_NAME_LONG16_PAD = 0x82,
};
inline constexpr int IEEE_NAME_MAX = 4096;

// Letter variables '@', 'A'..'Z'.
enum : std::uint8_t { IEEE_LETTER_AT = 0xC0, IEEE_LETTER_A = 0xC1, IEEE_LETTER_Z = 0xDA };
constexpr std::uint8_t IEEE_Letter(char c) { return static_cast<std::uint8_t>(IEEE_LETTER_AT + (c - '@')); }

// Record bytes.
enum : std::uint8_t {
    IEEE_MB = 0xE0, IEEE_ME = 0xE1, IEEE_AS = 0xE2, IEEE_SB = 0xE5, IEEE_ST = 0xE6, IEEE_SA = 0xE7,
    IEEE_NI = 0xE8, IEEE_NX = 0xE9, IEEE_CO = 0xEA, IEEE_SKIP6 = 0xEB, IEEE_AD = 0xEC, IEEE_LD = 0xED,
    IEEE_NN = 0xF0, IEEE_AT = 0xF1, IEEE_TY = 0xF2, IEEE_RE = 0xF7, IEEE_BB = 0xF8, IEEE_BE = 0xF9,
    IEEE_RECORD_FIRST = 0xE0, IEEE_RECORD_LAST = 0xF9,
};

// The second byte of an assignment (E2) or attribute (F1) record: the letter of its variable.
enum : std::uint8_t {
    IEEE_VAR_G = 0xC7,   // ASG start address
    IEEE_VAR_I = 0xC9,   // ASI / ATI
    IEEE_VAR_L = 0xCC,   // ASL section base
    IEEE_VAR_M = 0xCD,   // ASM (section), ignored
    IEEE_VAR_N = 0xCE,   // ASN / ATN
    IEEE_VAR_P = 0xD0,   // ASP current load address
    IEEE_VAR_S = 0xD3,   // ASS section size
    IEEE_VAR_W = 0xD7,   // ASW part address
    IEEE_VAR_X = 0xD8,   // ATX
};
// Brackets and bytes of the fixed forms: ASG's expression and the ASN of a section.
enum : std::uint8_t { IEEE_OPEN = 0xBE, IEEE_CLOSE = 0xBF, IEEE_ASN_FORM = 0x62, IEEE_ASN_ONE = 0x01 };

// Bits per addressable unit the loader accepts in the AD record.
inline constexpr std::uint32_t IEEE_BITS_PER_UNIT = 8;

// Part numbers of the header's part-address records.
enum : std::uint32_t {
    IEEE_PART_AD = 0, IEEE_PART_ENVIRONMENT = 1, IEEE_PART_SECTIONS = 2, IEEE_PART_EXTERNALS = 3,
    IEEE_PART_DEBUG = 4, IEEE_PART_DATA = 5, IEEE_PART_TRAILER = 6, IEEE_PART_END = 7,
};

// Block types of BB records.
enum : std::uint8_t {
    IEEE_BB_UNIT_TYPES = 1, IEEE_BB_GLOBAL_TYPES = 2, IEEE_BB_MODULE = 3, IEEE_BB_FUNCTION = 4,
    IEEE_BB_SOURCE = 5, IEEE_BB_LOCAL_FUNCTION = 6, IEEE_BB_ASM_MODULE = 10, IEEE_BB_SECTION = 11,
};

// Attribute codes of ATN records.
enum : std::uint32_t {
    IEEE_ATN_AUTO = 1, IEEE_ATN_REGISTER = 2, IEEE_ATN_STATIC = 3, IEEE_ATN_EXTERNAL_REF = 4,
    IEEE_ATN_EXTERNAL_DEF = 5, IEEE_ATN_LINE = 7, IEEE_ATN_GLOBAL = 8, IEEE_ATN_LIFETIME = 9,
    IEEE_ATN_REGISTER_PARAM = 10, IEEE_ATN_STATIC_AT = 12, IEEE_ATN_CONSTANT = 16, IEEE_ATN_ARRAY_LABEL = 19,
    IEEE_ATN_SKIP10_A = 37, IEEE_ATN_SKIP1_A = 39, IEEE_ATN_SKIP1_B = 40, IEEE_ATN_SKIP6 = 50,
    IEEE_ATN_NAME_A = 51, IEEE_ATN_SKIP10_B = 38, IEEE_ATN_SKIP10_C = 52, IEEE_ATN_SKIP10_D = 53,
    IEEE_ATN_SKIP3_10 = 54, IEEE_ATN_NAME_B = 55,
    IEEE_ATN_MISC_PROCEDURE = 62, IEEE_ATN_MISC_VARIABLE = 63, IEEE_ATN_MISC_MODULE = 64,
};
// The ATN 16 kind of a macro.
inline constexpr std::uint32_t IEEE_CONSTANT_MACRO = 4;

// Miscellaneous record codes.
enum : std::uint32_t {
    IEEE_MISC_COMPILER = 50, IEEE_MISC_STACK = 51, IEEE_MISC_ASM_FUNCTION = 55, IEEE_MISC_INLINE = 77,
    IEEE_MISC_CLASS = 80,
};
// The byte in front of a stack record's fields.
inline constexpr std::uint8_t IEEE_STACK_FORM = 2;

// ATI basic types of public labels.
enum : std::uint8_t {
    IEEE_ATI_BYTE = 2, IEEE_ATI_WORD = 5, IEEE_ATI_LONG = 7, IEEE_ATI_LONG2 = 10, IEEE_ATI_QUAD = 11,
    IEEE_ATI_CODE = 15,
};

// Register indexes of variables: 0..15 general registers (codes 40..55), 16..23 the 16-bit halves
// (codes 8..15), the rest none.
inline constexpr std::uint32_t IEEE_REG_HALVES = 16, IEEE_REG_NONE = 24, IEEE_REG_HOLDERS = 32;

// Built-in type indexes.
enum : std::uint32_t {
    IEEE_T_UNKNOWN = 0, IEEE_T_VOID = 1, IEEE_T_CHAR = 2, IEEE_T_UCHAR = 3, IEEE_T_SHORT = 4,
    IEEE_T_USHORT = 5, IEEE_T_LONG = 6, IEEE_T_ULONG = 7, IEEE_T_LLONG = 8, IEEE_T_ULLONG = 9,
    IEEE_T_FLOAT = 10, IEEE_T_DOUBLE = 11, IEEE_T_LDOUBLE = 12, IEEE_T_VOID2 = 15, IEEE_T_INT = 16,
    IEEE_T_UINT = 17, IEEE_T_UINT2 = 18, IEEE_T_CHAR2 = 19, IEEE_T_LONG2 = 20, IEEE_T_SHORT2 = 21,
    IEEE_T_USHORT2 = 22, IEEE_T_SHORT3 = 23, IEEE_T_SHORT4 = 24,
    IEEE_T_POINTER_BASE = 32, IEEE_T_POINTER_LAST = 63,
    IEEE_T_CHARACTER = 200, IEEE_T_BIT = 201, IEEE_T_ASM_FUNCTION = 202, IEEE_T_UNKNOWN_INT = 203,
    IEEE_T_POINTER_VOID_A = 204, IEEE_T_POINTER_VOID_B = 205, IEEE_T_BUILTIN_END = 256,
};
// The byte in front of a TY record's name index.
inline constexpr std::uint8_t IEEE_TY_FORM = 0xCE;
// A procedure's last parameter type that stands for "more follow" (not counted).
inline constexpr std::uint32_t IEEE_T_ELLIPSIS = 33;
