// The expression parser's result record and the types of its values: the type numbers and
// result-type bits, the switches a caller passes, addresses, ranges, address descriptors and
// function tables. Kept in the core so that the argument readers can read results without
// reaching up into the parser.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/softfloat.h"

// Type numbers during an evaluation.
constexpr std::uint32_t PAR_EMPTY = 0;
constexpr std::uint32_t PAR_BOOLEAN = 1;
constexpr std::uint32_t PAR_BINARY = 2;
constexpr std::uint32_t PAR_HEX = 3;
constexpr std::uint32_t PAR_INTEGER = 4;
constexpr std::uint32_t PAR_FLOAT = 5;
constexpr std::uint32_t PAR_ASCII = 6;
constexpr std::uint32_t PAR_STRING = 7;
constexpr std::uint32_t PAR_RANGE = 8;
constexpr std::uint32_t PAR_ADDRESS = 9;
constexpr std::uint32_t PAR_ADDRRANGE = 10;
constexpr std::uint32_t PAR_TIME = 11;
constexpr std::uint32_t PAR_TIMERANGE = 12;
constexpr std::uint32_t PAR_BITMASK = 13;
constexpr std::uint32_t PAR_CALLFRAME = 20;

// Result-type bits after an evaluation (what callers ask for and receive).
constexpr std::uint32_t PAR_BIT_BOOLEAN = 0x1;
constexpr std::uint32_t PAR_BIT_BINARY = 0x2;
constexpr std::uint32_t PAR_BIT_HEX = 0x4;
constexpr std::uint32_t PAR_BIT_INTEGER = 0x8;
constexpr std::uint32_t PAR_BIT_FLOAT = 0x10;
constexpr std::uint32_t PAR_BIT_ASCII = 0x20;
constexpr std::uint32_t PAR_BIT_STRING = 0x40;
constexpr std::uint32_t PAR_BIT_RANGE = 0x80;
constexpr std::uint32_t PAR_BIT_ADDRESS = 0x100;
constexpr std::uint32_t PAR_BIT_ADDRRANGE = 0x200;
constexpr std::uint32_t PAR_BIT_TIME = 0x400;
constexpr std::uint32_t PAR_BIT_TIMERANGE = 0x800;
constexpr std::uint32_t PAR_BIT_BITMASK = 0x4000;
constexpr std::uint32_t PAR_BIT_EMPTY = 0x8000;
constexpr std::uint32_t PAR_BIT_ERROR = 0x20000000;
constexpr std::uint32_t PAR_BITS_INTCLASS = 0x2E;  // Binary, Hex, Integer, Ascii

// Parser switches (s_switches).
constexpr std::uint32_t PAR_SW_SKIPEND = 0x1;        // the next argument starts after the ending token
constexpr std::uint32_t PAR_SW_OPENPAREN = 0x2;      // '(' may end an expression; a name before '(' is no call
constexpr std::uint32_t PAR_SW_CLOSEBRACKET = 0x4;
constexpr std::uint32_t PAR_SW_CLOSEPAREN = 0x20;
constexpr std::uint32_t PAR_SW_OPENBRACKET = 0x40;
constexpr std::uint32_t PAR_SW_QUIETSYMBOL = 0x80;   // a failed symbol lookup returns the Error result
constexpr std::uint32_t PAR_SW_SYNTAXONLY = 0x100;
constexpr std::uint32_t PAR_SW_NOSYNTAX = 0x200;
constexpr std::uint32_t PAR_SW_QUIET = 0x800;        // every parse error returns the Error result
constexpr std::uint32_t PAR_SW_BANKNO = 0x1000;
constexpr std::uint32_t PAR_SW_AT = 0x2000;
// A leading sign belongs to the first operand, not to a range behind it: "-30.--1." is the range
// from -30 (record numbers of a trace).
constexpr std::uint32_t PAR_SW_SIGNEDSTART = 0x4000;

constexpr std::size_t PAR_TEXT_MAX = 4095;      // characters of a String / token text
constexpr std::size_t PAR_VALUE_SIZE = 4096;
constexpr std::uint32_t PAR_RANGE_MAX = 80;     // bounds of a Range
constexpr std::uint32_t PAR_ADDRRANGE_MAX = 40; // addresses of an Addressrange

// One address: type, then offset and access-class word (64-bit offset for type 154).
struct ParAddress {
    std::uint32_t type;
    std::uint32_t access;
    std::uint64_t address;
    std::uint64_t spare;  // keeps the 24-byte slot of the record layout
};
static_assert(sizeof(ParAddress) == 24);

struct ParRange {
    std::uint32_t elnumber;
    std::uint32_t pad;
    std::uint64_t elemente[PAR_RANGE_MAX];
};

struct ParAddrRange {
    std::uint32_t elnumber;
    std::uint32_t pad;
    ParAddress elemente[PAR_ADDRRANGE_MAX];
};

struct FunctionEntry;

struct ParCallFrame {
    const FunctionEntry* entry;
    std::uint32_t argcount;
};

struct ParError {
    std::uint32_t no;
    const char* p_position;
    char search_item[64];
};

union ParValueData {
    std::int64_t i;
    std::uint64_t u;
    SoftFloat f;
    char s[PAR_VALUE_SIZE];
    ParRange r;
    ParAddress adr;
    ParAddrRange adrr;
    struct {
        std::int64_t time;
    } t;
    struct {
        std::int64_t start;
        std::int64_t end;
    } tr;
    struct {
        std::uint64_t value_bits;
        std::uint64_t mask_bits;
    } bitmask;
    ParCallFrame frame;
    ParError error;
};

struct ParScanInfo {
    std::uint32_t last_symbol;
    std::uint32_t skipped_LF;
    std::uint32_t s_segment_scanned;
    std::uint32_t s_bankno_scanned;
};

struct ExprValue {
    std::uint32_t type;  // type number during a pass, result-type bit after it
    std::uint32_t s_variable;
    std::uint32_t s_adr;
    std::uint32_t s_tos;
    std::uint32_t f_types;
    const char* p_ib;
    ParScanInfo scaninfo;
    std::uint32_t length;
    alignas(8) ParValueData value;
};

// The device's description of its target address space.
struct AccessClassEntry {
    char name[20];
    std::uint32_t word;
};

struct AddressDescriptor {
    std::uint32_t type;                    // address type number
    const AccessClassEntry* classes;       // ended by an empty name; null: no table
    std::uint32_t highest;                 // highest offset of the address space
    std::uint32_t segments;                // segment support (0: refused)
    std::uint32_t banks;                   // bank support (0: refused)
    std::uint32_t highest64_lo, highest64_hi;
};

// Handler of an expression function: result area, then one pointer per declared argument.
using ParFunctionHandler = void (*)(void* result, void* const* args);

struct FunctionEntry {
    std::uint8_t flags;  // 0 available
    char name[23];
    ParFunctionHandler handler;
    // End record: continuation table; _ACCESS record: the AddressDescriptor.
    const void* link;
    std::uint32_t result_type;
    std::uint32_t argcount;
    std::uint32_t rawmask;
    std::uint32_t argtypes[5];
};

