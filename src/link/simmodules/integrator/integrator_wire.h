// The bus integrator's messages on the module bus, its 38-byte trace records, its configuration
// record and its state reply: the wire format that the integrator driver sends and the integrator
// model answers.
#pragma once
#include <cstdint>

inline constexpr int INTEG_MODULE_TYPE = 82;

enum IntegMessageCode : std::uint8_t {
    INTEG_MSG_ATTACH = 1,          // after the PLD load
    INTEG_MSG_IDENTIFY = 2,        // before the PLD load
    INTEG_MSG_READ = 10,           // address first record, length records; sub-code the form
    INTEG_MSG_WRITE = 11,          // address first record, length bytes: one byte per record
    INTEG_MSG_PLD = 12,            // a chunk of a PLD image: address offset, length bytes; byte 10 the variant
    INTEG_MSG_CONFIGURE = 20,      // the configuration record; sub-code 1 in states off, stopped, held
    INTEG_MSG_STATE = 21,          // reply: the state record
    INTEG_MSG_PROGRAM = 50,        // the configuration record, sub-code the command, address the Stack pre-fill
    INTEG_MSG_MEMORY_READ = 56,    // module memory: address, length
    INTEG_MSG_MEMORY_WRITE = 57,
};
enum IntegProgramCode : std::uint8_t {
    INTEG_PROG_OFF = 0, INTEG_PROG_ARM = 1, INTEG_PROG_TRIGGER = 2, INTEG_PROG_BREAK = 3, INTEG_PROG_INIT = 4,
};
// Forms of a trace-memory read.
enum IntegReadForm : std::uint8_t { INTEG_READ_RAW = 0, INTEG_READ_DATA = 2, INTEG_READ_STAMPS = 4 };
enum : std::uint8_t { INTEG_PLD_FIRST = 1, INTEG_PLD_MIDDLE = 2, INTEG_PLD_LAST = 4 };
inline constexpr std::uint8_t INTEG_STATUS_OK = 1, INTEG_STATUS_NOSYNC = 100, INTEG_STATUS_MUXFAIL = 101;

inline constexpr std::uint32_t INTEG_DEPTH = 524288;
inline constexpr std::uint32_t INTEG_DATA_BLOCK = 256;      // records of one data read
inline constexpr std::uint32_t INTEG_STAMP_BLOCK = 2048;    // records of one stamp read
inline constexpr int INTEG_READ_SENT = 28, INTEG_RAW_READ_SENT = 32;

// Trace records: the flags byte, the 24-bit fine stamp, the status word, 32 data bytes. The host
// keeps them 40 bytes apart.
inline constexpr int INTEG_HW_RECORD = 38, INTEG_HOST_RECORD = 40;
enum IntegRecordOffset : int { IREC_FLAGS = 0, IREC_STAMP = 1, IREC_STATUS = 4, IREC_DATA = 6 };
inline constexpr int INTEG_DATA_BYTES = 32;
inline constexpr std::uint8_t IREC_KIND_MASK = 0x03;
inline constexpr std::uint8_t IREC_KIND_ABSOLUTE = 0;       // data bytes 0-5 hold the absolute time
inline constexpr std::uint8_t IREC_KIND_SAMPLE = 1;
inline constexpr std::uint8_t IREC_WRAPPED = 0x02;          // the stamp wrapped since the record before
inline constexpr std::uint8_t IREC_ERROR_MASK = 0x0F;       // in the newest record: a recording error
// The absolute time of a kind-0 record counts in steps of this many stamp base units.
inline constexpr std::uint64_t INTEG_ABSOLUTE_UNIT = 3200;
// A stamp step is 1 << 7 base units; the stamp covers 1 << 31 of them.
inline constexpr int INTEG_STAMP_SHIFT = 7, INTEG_WINDOW_SHIFT = 31;

// The configuration record (offsets from the data area).
enum IntegConfigOffset : int {
    ICFG_DOUBLE = 0, ICFG_MODES = 1, ICFG_CONSTANT = 2, ICFG_TSYNC_USE = 3, ICFG_POD_CODES = 4,
    ICFG_TRIGGER_ON = 28, ICFG_SOURCES = 30, ICFG_TOUT = 31, ICFG_CHANNELS = 32, ICFG_CHANNELS2 = 33,
    ICFG_SHARES = 57, ICFG_TWIDTH = 60, ICFG_TWIDTH_HIGH = 61, ICFG_TPREDELAY = 64, ICFG_TDELAY = 68,
    ICFG_TCOUNT = 72, ICFG_TSYNC_DONTCARE = 76, ICFG_TSYNC_LEVEL = 112, ICFG_TSYNC_EDGE = 148,
    ICFG_ATTR_NOT35 = 184, ICFG_ATTR_NOT34 = 220, ICFG_LAST_ZERO = 246, INTEG_CONFIG_BYTES = 248,
};
inline constexpr int ICFG_MASK_BLOCK = 36;
inline constexpr std::uint8_t ICFG_MODE_STACK = 0x02, ICFG_MODE_SELFTEST = 0x10, ICFG_MODE_ALWAYS = 0x20;
inline constexpr std::uint8_t ICFG_CONSTANT_VALUE = 17;

// The state reply (offsets from the start of the message).
enum IntegStateOffset : int {
    IST_ARMED = 144, IST_TRIGGERED = 145, IST_STOPPED = 146, IST_COUNT = 148, IST_WRAPPED = 151,
    IST_ACTIVITY = 152, IST_START_TIME = 155, IST_TRIGGER_COUNTER = 172, IST_TPREDELAY = 176,
    IST_TDELAY = 180, IST_LEVELS = 192, IST_END = 226,
};
inline constexpr std::uint32_t INTEG_NO_TRIGGER = 0xFFFFFF;
inline constexpr int INTEG_LEVEL_BYTES = 34;
