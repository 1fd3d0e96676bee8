// The HP 64000 values the loader reads: the file and record headers of the absolute, linker
// symbol and assembler symbol files, their record types, entry layouts and segment codes.
#pragma once
#include <cstdint>

// Every file starts with a header of this size that nothing reads.
inline constexpr std::uint32_t HP_FILE_HEADER = 18;
// Record headers: a length word, a byte that must be 0, a type byte (absolute file: the data count).
enum : std::uint32_t { HP_RECORD_HEADER = 4, HP_RECORD_TRAILER = 2, HP_LENGTH_OVERHEAD = 3, HP_DATA_MAX = 0x1002 };
// Absolute data records: the load address in front of the data.
inline constexpr std::uint32_t HP_DATA_ADDRESS = 4;

// Record types of the symbol files.
enum : std::uint8_t { HP_REC_HEADER = 1, HP_REC_GLOBALS = 2, HP_REC_MODULES = 3, HP_REC_SECTIONS = 4, HP_REC_LOCALS = 6 };
// The linker header record: its rest and the byte that gives half the address size.
enum : std::uint32_t { HP_HEADER_REST = 50, HP_HEADER_ADDRESS_SIZE = 47 };

// Segment codes (the low two bits of a symbol's descriptor or a section's module word).
enum : std::uint8_t { HP_SEG_ABSOLUTE = 0, HP_SEG_PROGRAM = 1, HP_SEG_DATA = 2, HP_SEG_COMMON = 3 };

// Module entries: the flag byte's bits that mark entries making no module, its length bits.
enum : std::uint8_t { HP_MODULE_NOT = 0xE0, HP_MODULE_SHORT_LENGTH = 0x0F, HP_MODULE_LENGTH = 0x1F, HP_NAME_FLAG = 0x80 };
// The module entry's three bases behind its texts: program, data, common.
inline constexpr std::uint32_t HP_MODULE_BASES = 12;
// Section entries: start, end, module word, the name's length byte.
enum : std::uint32_t { HP_SECTION_ENTRY = 13, HP_SECTION_MODULE = 8, HP_SECTION_NAME_LENGTH = 12 };
// A symbol name holds at most this many characters.
inline constexpr int HP_NAME_MAX = 16;
