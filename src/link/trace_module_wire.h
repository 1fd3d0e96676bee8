// The trace modules of the module bus (the older type 18 and the types 19-23, one or two): their
// messages, control registers and the records the trace RAM holds, shared by the Analyzer that
// sends them and the module model that answers them.
#pragma once
#include <cstdint>

inline constexpr int TM_TYPE_OLDER = 18, TM_TYPE_FIRST = 19, TM_TYPE_LAST = 23;

enum TraceModuleMessage : std::uint8_t {
    TM_MSG_COUNTER_OLDER = 2,   // the older module's counter read: data 0 status, 2-3 the counter
    TM_MSG_RESOURCES = 7,       // older: address the first word, length n, n 5-byte units (3 bytes used)
    TM_MSG_COUNTER = 3,         // reply data 0 status, 2-3 counter low word, 4 high bits and overflow
    TM_MSG_CLOCK = 8,           // header bytes 16-18: divider, two mode bytes
    TM_MSG_REGISTER = 9,        // sub-code the register, header byte 10 the value
    TM_MSG_COUNTER_START = 10,  // older: address 0, class 1, length 1 after programming
    TM_MSG_READ_RECORDS = 11,   // address the last hardware index (| width << 24, bit 29), length 128
    TM_MSG_IMAGE = 12,          // address the byte offset, length the byte count; length 0 ends it
    TM_MSG_MEMORY_WRITE = 13,   // address the 5-byte unit (with its bank bits), length the units
    TM_MSG_MEMORY_READ = 14,
    TM_MSG_LOAD_COUNTER_OLDER = 15,   // older: address the counter value in units
    TM_MSG_LOAD_COUNTER19 = 16, // type 19: address the counter value
    TM_MSG_HARDWARE_CODE = 17,  // reply data 0
    TM_MSG_WRITE_POINTER = 20,  // address the value (bit 29), class word its counter coding
    TM_MSG_TRIGGER_DELAY = 21,  // address the delay in records (bit 29)
};

enum : int {
    TM_REG_SAMPLING0 = 0, TM_REG_SAMPLING1 = 1, TM_REG_TRIGGER2 = 2, TM_REG_IMAGE_PULSE = 3,
    TM_REG_START4 = 4, TM_REG_MODE = 5, TM_REG_DEPTH0 = 6, TM_REG_RECORD = 7, TM_REG_DEPTH1 = 8, TM_REG_TRIGGER9 = 9,
    TM_REG_TRIGGER10 = 10, TM_REG_HEAD = 12, TM_REG_TIMESTAMP = 13, TM_REG_RESET = 15, TM_REGISTERS = 16,
};

inline constexpr std::uint32_t TM_IMAGE_BLOCK = 4096;
inline constexpr int TM_UNIT_BYTES = 5;
inline constexpr std::uint32_t TM_UNIT_BANK_MASK = 0x7F000000u;   // the unit address's bank bits
inline constexpr std::uint32_t TM_HIGH_RANGE = 0x20000000u;       // addresses above 65,536 records
inline constexpr std::uint32_t TM_LOW_RANGE_RECORDS = 0x10000;
inline constexpr std::uint32_t TM_STATUS_WIDTH = 7;               // the counter-status width
inline constexpr int TM_BLOCK_RECORDS = 128;

// Counter status bits (reply data byte 0) and the overflow bit of the high byte.
inline constexpr std::uint8_t TM_STATUS_RECORDING = 0x10, TM_STATUS_TRIGGERED = 0x08, TM_STATUS_MASK = 0x18;
inline constexpr std::uint8_t TM_COUNTER_OVERFLOW = 0x80;
enum : int { TM_CNT_STATUS = 0, TM_CNT_LOW = 2, TM_CNT_HIGH = 4 };

// The 16-byte record: the bus cycle as the module latches it (address, four data lanes, the
// access kind with its lane mask, the width, the validity flags) and a 35-bit Gray-coded time
// stamp in bytes 10-14 (the low 3 bits of byte 14; its upper 5 bits stay clear).
inline constexpr int TM_RECORD_BYTES = 16;
enum : int {
    TMREC_ADDRESS = 0, TMREC_DATA = 4, TMREC_KIND = 8, TMREC_WIDTH = 9, TMREC_TIME = 10, TMREC_FLAGS = 15,
};
inline constexpr std::uint8_t TMREC_KIND_MASK = 0x0F;   // the access kind; the high nibble the lanes
inline constexpr std::uint8_t TMREC_VALID = 0x01;
inline constexpr int TM_TIME_BITS = 35;

// The counter coding of the types 20-23: the hardware counts a write pointer v as this.
inline constexpr std::uint32_t TM_EncodeWritePointer(std::uint32_t v) { return ((v + 1) & 2) ? v + 5 : v + 1; }

// The older module: a trace memory of 65,536 5-byte units and a second memory of as many units at
// 0x1000000 (only their first byte is kept). Four units make a record: unit 0 the Gray-coded time
// stamp, unit 1 the access kind (with the lane mask in the high nibble), the width and in its last
// byte the record flags, unit 2 the four data lanes, unit 3 the address; the last bytes of units 2
// and 3 carry the selective trace's group counts (0 outside it). Its counter counts
// records (of four units) in bits 0-13, bit 14 set when the memory is full.
inline constexpr int TM_OLDER_UNITS = 4, TM_OLDER_RECORD = TM_OLDER_UNITS * TM_UNIT_BYTES;
inline constexpr std::uint32_t TM_OLDER_MEMORY = 0x10000, TM_OLDER_SECOND_BANK = 0x1000000;
enum : int {
    TMOLD_TIME = 0, TMOLD_KIND = 5, TMOLD_WIDTH = 6, TMOLD_FLAGS = 9, TMOLD_DATA = 10, TMOLD_ADDRESS = 15,
};
inline constexpr std::uint32_t TM_OLDER_COUNT_MASK = 0x3FFF, TM_OLDER_FULL = 0x4000;
// The resource RAM: 65,536 words, sent in chunks of 819 (4,095 data bytes).
inline constexpr std::uint32_t TM_RESOURCE_WORDS = 0x10000, TM_RESOURCE_CHUNK = 819;
