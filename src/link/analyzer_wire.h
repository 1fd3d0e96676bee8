// The analyzer messages of an emulator whose trace memory lives in its controller: the
// configuration record (81), the record count (82), the block upload (80), the status (86), and
// the 32-byte raw record the upload carries.
#pragma once
#include <cstdint>

inline constexpr std::uint8_t LINK_CMD_TRACE_UPLOAD = 80, LINK_CMD_TRACE_COUNT = 82, LINK_CMD_ANALYZER_STATUS = 86;
// Sub-codes of the configuration message and of the upload.
inline constexpr std::uint8_t LINK_ANA_SET_CONFIG = 0, LINK_ANA_QUERY_DEPTH = 9, LINK_UPLOAD_BLOCK = 1;
// The ring-kind emulator's sub-codes of message 81, and the upload's sub-code for coded blocks
// (any other sends raw records).
enum : std::uint8_t {
    RING_CFG_SET = 0, RING_CFG_TRIGGER = 1, RING_CFG_READ = 2, RING_CFG_PLD = 3, RING_CFG_CODE = 4,
    RING_CFG_HEAD = 5, RING_CFG_JTAG = 6, RING_CFG_JTAG_READ = 7,
};
inline constexpr std::uint8_t RING_UPLOAD_CODED = 2;
// The configuration record's fields (offsets in the message).
enum : int {
    ANACFG_PARAMETER = 16, ANACFG_RECORDING = 17, ANACFG_MODE = 18, ANACFG_SLAVE = 19, ANACFG_CLOCK = 20,
    ANACFG_NOT_BUS = 21, ANACFG_POSTSTORE = 22, ANACFG_POSTTRACE = 23, ANACFG_AUTOARM = 24, ANACFG_SIZE = 28,
    ANACFG_READOUT = 32, ANACFG_OPTIONS = 36,
};
inline constexpr int ANACFG_VOTH_LENGTH = 32, ANACFG_LENGTH = 40;
// The upload request's fields, the records per block and the record count's reply bytes.
enum : int { UPLOAD_FIRST = 16, UPLOAD_COUNT = 20 };
inline constexpr std::uint32_t LINK_UPLOAD_RECORDS = 128;
enum : int { TRCOUNT_FULL = 4, TRCOUNT_STATE = 5 };
// The status reply (data offsets): the trigger level, a second state byte, the two 64-bit time
// counters, then the two event counters as u32 and the record count (the icd analyser sends all
// four counters as 64-bit values and its record count after them).
inline constexpr int ANASTAT_LEVEL = 0, ANASTAT_STATE = 1, ANASTAT_COUNTER0 = 8, ANASTAT_COUNTER1 = 16,
                     ANASTAT_COUNTER2 = 24, ANASTAT_COUNTER3 = 28, ANASTAT_RECORDS = 32, ANASTAT_ICD_COUNTER3 = 32,
                     ANASTAT_ICD_RECORDS = 40;
inline constexpr int ANA_STATUS_COUNTERS = 4;
// The raw record: its size and the byte offsets of its fields. While the port analyzer records
// on its own the record ends before the extra field; with POSTSTORE an extension follows it: the
// program address (big-endian) and a byte that says it is valid.
inline constexpr std::uint32_t LINK_TRACE_RECORD = 32, LINK_TRACE_RECORD_SHORT = 24, LINK_TRACE_EXTENSION = 8,
                               LINK_TRACE_RECORD_MAX = LINK_TRACE_RECORD + LINK_TRACE_EXTENSION;
enum : int { TREXT_PROGRAM = 0, TREXT_VALID = 4 };
enum : int {
    TRREC_DATA = 0, TRREC_BUS_STATUS = 2, TRREC_ADDRESS = 8, TRREC_CYCLE = 12, TRREC_KIND = 13, TRREC_TIME = 14,
    TRREC_STATUS = 21, TRREC_STROBES = 22, TRREC_FURTHER = 23, TRREC_EXTRA = 24,
};
inline constexpr int TRREC_TIME_BYTES = 7;
// Bus status nibbles (raw byte 2), cycle bits and the status bit of a bus cycle.
inline constexpr std::uint8_t TRBUS_FETCH = 0x60, TRBUS_CPU = 0xE0, TRBUS_OTHER = 0x20, TRBUS_WRITE = 0x01;
inline constexpr std::uint8_t TRCYC_WRITE = 0x01, TRCYC_FETCH = 0x02, TRSTAT_BUS_CYCLE = 0x80;
// Strobes: a byte on lane 0 or on lane 1; none set is a word on both lanes.
inline constexpr std::uint8_t TRSTROBE_LANE0 = 0x01, TRSTROBE_LANE1 = 0x02;
