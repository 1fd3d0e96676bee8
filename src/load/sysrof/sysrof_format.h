// The SYSROF values the loader reads: record types, header and record field positions, CPU codes,
// scope kinds, location kinds, debug symbol sub-kinds and base kinds of type descriptions.
#pragma once
#include <cstdint>

// Record types (bits 0..6 of the first header byte; bit 7 marks the last record of a sequence).
enum : std::uint8_t {
    SR_HEADER = 4, SR_UNIT = 6, SR_SECTION = 8, SR_EXTERNALS = 20, SR_CODE = 28, SR_UNIT_SELECT = 48,
    SR_SCOPE = 50, SR_DEBUG_SYMBOL = 52, SR_TYPE = 54, SR_LINES = 56, SR_STACK_OFFSETS = 58,
    SR_SOURCE_FILES = 64, SR_BASE = 68, SR_FUNCTION = 70, SR_FUNCTION2 = 72, SR_ENUMERATORS = 74,
    SR_MEMBERS = 76, SR_ARRAY = 78, SR_POINTER = 80, SR_END = 127,
};
// Record types the loader reads over, before the header record too.
inline constexpr std::uint8_t SR_READ_OVER[] = {0, 5, 7, 9, 12, 26, 66};
constexpr bool SR_ReadOver(std::uint8_t type) {
    for (std::uint8_t t : SR_READ_OVER)
        if (t == type) return true;
    return false;
}
inline constexpr std::uint8_t SR_LAST = 0x80;       // header byte 0: last record of a sequence
inline constexpr std::uint8_t SR_TYPE_MASK = 0x7F;
inline constexpr std::uint8_t SR_CLOSE = 0x80;      // P[0] of a derivation record: the end of its list
inline constexpr std::uint32_t SR_HEADER_SIZE = 2;  // type byte, total length
inline constexpr std::uint32_t SR_CHECK_BYTE = 1;

// Header record fields.
inline constexpr std::uint32_t SR_H_UNITS = 13, SR_H_CPU = 17, SR_H_WIDTH = 21;
inline constexpr std::uint8_t SR_CPU_SHORT = 0x31, SR_CPU_LONG = 0x32, SR_WIDTH_16 = 16;

// Unit record fields.
inline constexpr std::uint32_t SR_U_SECTIONS = 1, SR_U_NAME = 7;

// Code record flags.
inline constexpr std::uint8_t SR_CODE_ADDRESS = 0x80, SR_CODE_REPEAT = 0x40;

// External symbol kinds (K & 0xE0).
inline constexpr std::uint8_t SR_EXT_KIND = 0xE0, SR_EXT_RELATIVE = 0x00, SR_EXT_RELATIVE2 = 0x20, SR_EXT_ABSOLUTE = 0x40;

// Scope kinds.
enum : std::uint8_t {
    SR_SCOPE_UNIT = 0, SR_SCOPE_FUNCTION = 2, SR_SCOPE_FUNCTION2 = 3, SR_SCOPE_BLOCK = 4, SR_SCOPE_NESTED = 9,
    SR_SCOPE_END_UNIT = 0x80, SR_SCOPE_END_FUNCTION = 0x82, SR_SCOPE_END_FUNCTION2 = 0x83,
    SR_SCOPE_END_BLOCK = 0x84, SR_SCOPE_END_NESTED = 0x89,
};
inline constexpr std::uint8_t SR_FRAME_SIZES = 0x80, SR_FRAME_FLAG = 0x40;

// The marker of the line and source-files records that carry data.
inline constexpr std::uint32_t SR_MARKER = 0x1001;
inline constexpr std::uint32_t SR_SOURCE_LIMIT = 0xFF00;
inline constexpr std::uint8_t SR_FILE_NUMBERED = 0x80;

// Location kinds of a variable descriptor.
enum : std::uint8_t {
    SR_LOC_REGISTER = 1, SR_LOC_STATIC = 2, SR_LOC_STATIC2 = 3, SR_LOC_LOCAL_STATIC = 4, SR_LOC_LOCAL_STATIC2 = 5,
    SR_LOC_STACK = 6, SR_LOC_NONE = 7,
};

// Debug symbol sub-kinds (P[0] >> 1).
enum : std::uint8_t {
    SR_SYM_VARIABLE = 0, SR_SYM_LABEL = 1, SR_SYM_FUNCTION = 2, SR_SYM_FUNCTION2 = 3, SR_SYM_TYPEDEF = 4,
    SR_SYM_TAG = 9, SR_SYM_PARAMETER = 14, SR_SYM_NONE = 15,
};
inline constexpr std::uint8_t SR_ENUMERATOR = 0x10;  // P[0] of an enumerator record

// Base kinds of a type description (E[0]).
enum : std::uint8_t {
    SR_B_VOID = 0, SR_B_VOID2 = 1, SR_B_CHAR = 2, SR_B_INTEGER = 3, SR_B_REAL = 4, SR_B_ENUM = 8, SR_B_STRUCT = 9,
    SR_B_INDEX = 10, SR_B_INDEX2 = 11,
};
inline constexpr std::uint8_t SR_B_UNSIGNED = 0x40, SR_B_DOUBLE = 1, SR_B_REAL_FORMAT = 0x3F;
// Array dimension flag bits that the loader cannot read.
inline constexpr std::uint8_t SR_DIM_FLAG0 = 0x40, SR_DIM_FLAG1 = 0x80, SR_DIM_FLAG2 = 0x80;
inline constexpr std::uint8_t SR_MEMBER_BITS = 0x80;
