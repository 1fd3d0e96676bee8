// The logic probe's messages on the module bus, its configuration record and its status reply:
// the wire format that the probe device sends and the probe model answers.
#pragma once
#include <cstdint>

inline constexpr int PROBE_MODULE_TYPE = 80;

enum ProbeMessageCode : std::uint8_t {
    PROBE_MSG_INFO = 1,          // reply data 0: depth code, 1: bit 7 SOC lines possible
    PROBE_MSG_KIND = 2,          // reply data 0: bit 7 SOC, bit 6 large probe
    PROBE_MSG_READ_RAM = 10,     // address first record, access word the lane word, length records
    PROBE_MSG_WRITE_RAM = 11,    // address first record, length bytes: one byte per record
    PROBE_MSG_PLD = 12,          // a chunk of the PLD image: address offset, length bytes
    PROBE_MSG_MODULE_READ = 13,
    PROBE_MSG_MODULE_WRITE = 14,
    PROBE_MSG_CONFIGURE = 20,    // the configuration record; extra byte 1 after a new SELect slot
    PROBE_MSG_STATUS = 21,       // reply: the status record
    PROBE_MSG_TA_GLOBALS = 22,
    PROBE_MSG_TRIGGER_PROGRAM = 40,
    PROBE_MSG_PROGRAM = 50,      // the configuration record, sub-code the state, address the start offset
    PROBE_MSG_REG_READ = 56,
    PROBE_MSG_REG_WRITE = 57,
    PROBE_MSG_PULSE = 70,
    PROBE_MSG_SINGLE_PULSE = 71,
};
enum ProbeProgramCode : std::uint8_t {
    PROBE_PROG_STOP = 0, PROBE_PROG_ARM = 1, PROBE_PROG_TRIGGER = 2, PROBE_PROG_BREAK = 3, PROBE_PROG_INIT = 4,
};
enum : std::uint8_t { PROBE_PLD_FIRST = 1, PROBE_PLD_MIDDLE = 2, PROBE_PLD_LAST = 4 };
inline constexpr std::uint8_t PROBE_DEPTH_128K = 2, PROBE_DEPTH_256K = 4;
inline constexpr std::uint8_t PROBE_KIND_SOC = 0x80, PROBE_KIND_LARGE = 0x40;
inline constexpr std::uint8_t PROBE_STATUS_OK = 1, PROBE_STATUS_NOSYNC = 100, PROBE_STATUS_MUXFAIL = 101;

// Trace RAM records: 8 lane bytes, a 24-bit time delta, a flag byte.
inline constexpr int PROBE_RECORD_BYTES = 12;
inline constexpr int PROBE_DELTA = 8, PROBE_FLAGS = 11;
inline constexpr std::uint8_t PROBE_FLAG_AFTER_TRIGGER = 0x80;
inline constexpr std::uint8_t PROBE_FLAG_SUBSAMPLE = 0x20;
inline constexpr std::uint32_t PROBE_MAX_DELTA = 0xFFFFFF;
inline constexpr std::uint32_t PROBE_DELTA_UNIT = 128;   // time units of one delta step
inline constexpr int PROBE_BLOCK_RECORDS = 1024;         // records of one upload
// The lane word of an upload: byte 0 the lanes not sent, byte 1 bytes per stream record; the
// whole record as the RAM test reads it.
inline constexpr std::uint32_t PROBE_LANES_ALL = 12u << 8;

// The configuration record.
enum ProbeConfigOffset : int {
    PCFG_CLOCK = 0, PCFG_POD = 1, PCFG_HALF_CHANGED = 9, PCFG_PULSE = 10, PCFG_ASYNC_DATA_MASK = 12,
    PCFG_ASYNC_DATA = 14, PCFG_ASYNC_CLOCK_MASK = 16, PCFG_ASYNC_CLOCK = 18, PCFG_ASYNC_TIME = 20,
    PCFG_ASYNC_TIME_MODE = 23, PCFG_ASYNC_DATA_POL = 24, PCFG_ASYNC_CLOCK_POL = 25, PCFG_ASYNC_MODE = 26,
    PCFG_ASYNC_USED = 27, PCFG_TRIGGER_ON = 28, PCFG_CLOCK_CODE = 29, PCFG_SOURCES = 30, PCFG_TOUT = 31,
    PCFG_TSYNC_DONTCARE = 32, PCFG_TSYNC_LEVEL = 40, PCFG_TSYNC_EDGE = 48, PCFG_FLAGS = 56, PCFG_MODES = 57,
    PCFG_DIVIDER = 59, PCFG_TWIDTH = 60, PCFG_TPREDELAY = 64, PCFG_TDELAY = 68, PCFG_TCOUNT = 72,
    PCFG_PRESENT = 76, PCFG_SYNC_LINES = 84, PCFG_SOC_LINES = 100, PCFG_SLOT_LINES = 132,
    PCFG_SLOT_COUNT = 260, PCFG_SLOT_CODE_SIZE = 261, PCFG_SLOT_CODES = 262,
};
inline constexpr std::uint8_t PCFG_CLOCK_HALF = 1, PCFG_CLOCK_FULL = 3;
inline constexpr std::uint8_t PCFG_SOURCE_NO_TSYNC = 0x02;
inline constexpr std::uint8_t PCFG_FLAG_DOUBLE = 0x01, PCFG_FLAG_RAM_ACCESS = 0x10, PCFG_FLAG_SOC = 0x20,
                              PCFG_FLAG_QUAD = 0x40, PCFG_FLAG_EDGES = 0x80;
inline constexpr std::uint8_t PCFG_MODE_MUX = 0x01, PCFG_MODE_STACK = 0x02, PCFG_MODE_TDELAY_SHARE = 0x04,
                              PCFG_MODE_TPREDELAY_SHARE = 0x08;
inline constexpr std::uint8_t PCFG_DIVIDER_TRANSIENT = 0xFF;
inline constexpr int PROBE_CONFIG_MAX = 262 + 32 * 6;

// The status reply.
enum ProbeStatusOffset : int {
    PST_ARMED = 0, PST_TRIGGERED = 1, PST_BREAK = 2, PST_HITS = 4, PST_WRITE_POINTER = 8, PST_FULL = 11,
    PST_CHANGED = 12, PST_LEVELS = 20, PST_TCOUNT = 28, PST_TDELAY = 32, PST_TPREDELAY = 36, PST_STOP_TIME = 40,
    PST_COUNTERS = 46, PST_TVIEW = 70, PROBE_STATUS_BYTES = 71,
};
inline constexpr std::uint8_t PST_BIT = 0x02;
inline constexpr std::uint64_t PROBE_STOP_TIME_UNIT = 1280;

// The pulse message's parameters (header bytes 16-23).
enum : int { PPULSE_WIDTH = 16, PPULSE_PERIOD = 18, PPULSE_PRESCALER = 20, PPULSE_FLAGS = 22, PPULSE_POLARITY = 23 };
inline constexpr std::uint8_t PPULSE_PERIOD_ON = 0x02, PPULSE_BUSA = 0x04, PPULSE_SYM = 0x08,
                              PPULSE_PRESCALED = 0x10;

inline std::uint64_t PROBE_Get64(const std::uint8_t* p) {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = v << 8 | p[i];
    return v;
}
inline void PROBE_Put64(std::uint8_t* p, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
