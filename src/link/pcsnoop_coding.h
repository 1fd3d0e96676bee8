// The VOTH emulator's program-counter hit counters on the link (message 85): the debugger
// downloads address ranges in blocks, the emulator counts each executed instruction into the range
// holding its address (position 0 when none), and the counters come back run-length coded.
#pragma once
#include <cstdint>
#include <vector>

inline constexpr std::uint8_t LINK_CMD_PC_SNOOP = 85;
// Sub-codes: 0 switches the counters on for a download (flag 1) or off (flag 0); 2 carries a block
// of ranges; 1 takes the downloaded ranges over and starts counting from zero; 3 reads counters.
enum : std::uint8_t {
    PCSNOOP_SWITCH = 0, PCSNOOP_START = 1, PCSNOOP_RANGES = 2, PCSNOOP_READ = 3,
};
// Header fields beside the command and sub-code: the flag, the reply's data length, the first
// position of a block and its count.
enum : int { PCSNOOP_FLAG = 10, PCSNOOP_REPLY_LENGTH = 14, PCSNOOP_FIRST = 16, PCSNOOP_COUNT = 20 };
inline constexpr std::uint32_t PCSNOOP_RANGE_BLOCK = 1024, PCSNOOP_READ_BLOCK = 2048;
// A control word: bit 31 clear, the low bits + 1 literal words follow; set, (low 15 bits) + 1
// literal words follow and the last of them repeats (bits 16-30) + 1 more times.
inline constexpr std::uint32_t PCSNOOP_REPEAT = 0x80000000u, PCSNOOP_FIELD = 0x7FFF;

// The run-length coding of a block of counters (the emulator's side).
std::vector<std::uint32_t> LINK_PackSnoopCounters(const std::uint32_t* counters, std::uint32_t count);
