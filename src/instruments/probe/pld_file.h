// What the trace modules' PLD loaders share: the Intel HEX reader of PLD image files and the
// shift-register pattern of the trace-memory tests.
#pragma once
#include <cstdint>
#include <vector>

// An Intel HEX image into a buffer of half the file's size, up to the highest address written:
// blank and "$" lines are skipped, 0x1A ends the file, a line with a wrong checksum shows
// "!!wrong checksum" and is still used. False for a file that cannot be one.
bool INSTR_ParseIntelHex(const std::vector<std::uint8_t>& text, std::vector<std::uint8_t>* image);

// The trace-memory test pattern: a shift register fed back from its bits 19 and 16.
struct InstrRamPattern {
    std::uint32_t p = 41;
    std::uint8_t Next() {
        p = p * 2 | (((p >> 19) ^ (p >> 16)) & 1);
        return static_cast<std::uint8_t>(p);
    }
};
