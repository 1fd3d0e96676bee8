// The UBROF values the loader reads: record tags, the length codes of the skip table, segment
// types, symbol kinds, type codes, line kinds and the built-in type indexes.
#pragma once
#include <cstdint>

// Record tags.
enum : std::uint8_t {
    UB_MODULE = 0x00, UB_LIBRARY_MODULE = 0x01, UB_CODE = 0x39, UB_END_ENTRY = 0x3D, UB_MODULE_END = 0x3F,
    UB_SOURCE_TEXT = 0x46, UB_LINE = 0x47, UB_BLOCK = 0x48, UB_BLOCK_END = 0x49, UB_TYPES = 0x4A,
    UB_GLOBAL = 0x4C, UB_SKIP3 = 0x4D, UB_MACRO = 0x4E, UB_SIZE = 0x4F, UB_FUNCTION = 0x50,
    UB_LOCATION = 0x51, UB_SKIP1 = 0x52, UB_SKIP2 = 0x53, UB_SKIP_COUNTED = 0x54, UB_ALT_RETURN = 0xA5,
    UB_GLOBAL_LOCATIONS = 0xA6, UB_FUNCTION_LOCATIONS = 0xA7, UB_BLOCK_LOCATIONS = 0xA8,
    UB_SOURCE = 0xB9, UB_SELECT_SOURCE = 0xBA, UB_VERSION = 0xBD, UB_SKIP6 = 0xBE, UB_SKIP2B = 0xBF,
    UB_SEGMENTS = 0xC0, UB_MEMORY_MODEL = 0xC1, UB_SKIP_C3 = 0xC3, UB_SKIP4 = 0xC4, UB_SKIP_C6 = 0xC6,
    UB_NAME = 0xCD, UB_NAMED_SYMBOL = 0xCE, UB_SCOPE_START = 0xD0, UB_SKIP_D3 = 0xD3, UB_FRAMES = 0xD4, UB_LINE_PROGRAM = 0xD5,
    UB_LINE_MAP = 0xD6, UB_REGISTERS = 0xD9,
    UB_END = 0xFF,
};

// Fixed sizes of record parts (bytes after the tag, before a name or a counted tail).
enum : std::uint32_t {
    UB_MODULE_HEAD = 7, UB_END_ENTRY_SIZE = 8, UB_MODULE_END_SIZE = 2, UB_LINE_SIZE = 9,
    UB_SYMBOL_HEAD = 8, UB_FUNCTION_TAIL = 10, UB_LOCATION_SIZE = 5, UB_ALT_RETURN_SIZE = 6,
    UB_SOURCE_HEAD = 4, UB_SOURCE_TAIL = 6, UB_VERSION_HEAD = 4, UB_SEGMENTS_HEAD = 6, UB_SEGMENT_HEAD = 6,
    UB_SEGMENT_PART = 8, UB_MEMORY_MODEL_SIZE = 5, UB_LOCATION_ENTRY = 13, UB_SOURCE_TEXT_HEAD = 3,
};

// Name-table entries (record 0xCD): a text, an alias of another entry, an empty name; the longest text.
enum : std::uint8_t { UB_NAME_TEXT = 1, UB_NAME_ALIAS = 2, UB_NAME_EMPTY = 3 };
inline constexpr std::uint32_t UB_NAME_MAX = 4096, UB_NAME_HEAD = 5, UB_NAMED_SYMBOL_HEAD = 17;
// Record 0xD0 with this index opens a nested block.
inline constexpr std::uint32_t UB_NESTED_BLOCK = 0xFFFFFFFFu;
// The register map of record 0xD9: its capacity, and the tags of two, three and four registers.
inline constexpr std::uint32_t UB_REGISTER_MAP = 256;
enum : std::uint32_t { UB_REGS_2 = 0x20000000u, UB_REGS_3 = 0x40000000u, UB_REGS_4 = 0x80000000u };

// Length codes of the skip table: below 0x80 a byte count; the others name the count's form.
enum : std::uint8_t {
    UB_SKIP_NONE = 0x80, UB_SKIP_VNUM = 0xFC, UB_SKIP_BYTE = 0xFD, UB_SKIP_WORD = 0xFE, UB_SKIP_LONG = 0xFF,
};
inline constexpr std::uint32_t UB_VERSION_MAX = 9;
// From this version on the first register location of a list is the item's own.
inline constexpr std::uint32_t UB_VERSION_OWN_LOCATION = 7;
// The version from which line records are sorted with the merge bit alone.
inline constexpr std::uint32_t UB_VERSION_SORT = 9;

// Segment types (low five bits).
enum : std::uint8_t { UB_SEG_CODE = 1, UB_SEG_DATA_FIRST = 2, UB_SEG_DATA_LAST = 4, UB_SEG_LOW = 5 };
// Segment type 5 addresses below this lie in the top of the address space.
inline constexpr std::uint32_t UB_LOW_LIMIT = 0x800, UB_LOW_SHIFT_WIDE = 0x7FFF800, UB_LOW_SHIFT = 0x7F800;
inline constexpr std::uint32_t UB_LOW_CLASS = 0x20000;

// Symbol kinds (byte 0 of a symbol header).
enum : std::uint8_t {
    UB_SYM_PUBLIC = 1, UB_SYM_PUBLIC2 = 2, UB_SYM_STATIC = 3, UB_SYM_STATIC2 = 4, UB_SYM_IGNORED = 5,
    UB_SYM_TYPENAME = 6, UB_SYM_STACK = 7, UB_SYM_REGISTER = 8, UB_SYM_IGNORED2 = 9, UB_SYM_IGNORED3 = 23,
    UB_SYM_STACK2 = 27,
};
// Symbol header fields.
enum : std::uint32_t {
    UB_H_KIND = 0, UB_H_SEGMENT = 2, UB_H_VALUE = 3, UB_H_NAME_LENGTH = 7, UB_H_IN_BLOCK = 8, UB_H_TYPE = 10,
    UB_H_SIZE = 12,
};

// Location kinds of a location list: a register entry gives a local its register for a range of
// addresses; the kinds without effect are read over; any other kind is a wrong item.
inline constexpr std::uint8_t UB_LOC_REGISTER = 8;
inline constexpr std::uint8_t UB_LOC_WITHOUT_EFFECT[] = {2, 4, 7, 21, 22, 23, 27};
constexpr bool UB_LocationWithoutEffect(std::uint8_t kind) {
    for (std::uint8_t k : UB_LOC_WITHOUT_EFFECT)
        if (k == kind) return true;
    return false;
}

// Type codes.
enum : std::uint8_t {
    UB_T_POINTER = 0x0F, UB_T_ARRAY = 0x10, UB_T_STRUCT = 0x11, UB_T_UNION = 0x12, UB_T_BITFIELD = 0x13,
    UB_T_FUNCTION = 0x14, UB_T_QUALIFIER = 0x15, UB_T_DATA_POINTER_FIRST = 0x17, UB_T_DATA_POINTER_LAST = 0x1E,
    UB_T_CODE_POINTER_FIRST = 0x1F, UB_T_CODE_POINTER_LAST = 0x22, UB_T_FUNCTION2 = 0x23, UB_T_QUALIFIER2 = 0x24,
    UB_T_CODE_POINTER2_FIRST = 0x25, UB_T_CODE_POINTER2_LAST = 0x28, UB_T_ARRAY2 = 0x29,
    UB_T_DATA_ATTRIBUTE = 0x2A, UB_T_CODE_ATTRIBUTE = 0x2B, UB_T_ENUM = 0x2C, UB_T_REFERENCE = 0x35,
    // The forms that name their types, members and enumerators by name-table index.
    UB_T_NAMED = 0x31, UB_T_NAMED_ENUM = 0x33, UB_T_NAMED_STRUCT = 0x34,
};
// Fixed parts of the name-indexed type forms: head and entry sizes; a structure head's union marker.
enum : std::uint32_t {
    UB_NAMED_HEAD = 6, UB_NAMED_ENUM_HEAD = 10, UB_NAMED_ENUM_ENTRY = 8, UB_NAMED_STRUCT_HEAD = 16,
    UB_NAMED_MEMBER = 14,
};
inline constexpr std::uint8_t UB_NAMED_UNION = 2;
// Memory attributes of pointer types: the first data and code attribute numbers.
inline constexpr std::uint32_t UB_ATTR_DATA = 23, UB_ATTR_CODE = 31, UB_ATTR_CODE_END = 40;

// Line kinds that mark a function's exit.
enum : std::uint8_t { UB_LINE_EXIT = 9, UB_LINE_EXIT2 = 13 };

// Built-in type indexes.
enum : std::uint32_t {
    UB_TI_UNKNOWN = 0, UB_TI_UCHAR = 1, UB_TI_CHAR = 2, UB_TI_USHORT = 3, UB_TI_SHORT = 4, UB_TI_UINT = 5,
    UB_TI_INT = 6, UB_TI_ULONG = 7, UB_TI_LONG = 8, UB_TI_FLOAT = 9, UB_TI_DOUBLE = 10, UB_TI_LDOUBLE = 11,
    UB_TI_VOID = 12, UB_TI_UNKNOWN_POINTER = 14, UB_TI_LLONG = 45, UB_TI_ULLONG = 46, UB_TI_CHAR2 = 47,
    UB_TI_SHORT2 = 48, UB_TI_CHAR3 = 54,
};
