// Helpers of the text formats: hexadecimal digits, output of records to the save file.
#pragma once
#include <cstdint>

#include "core/cmd.h"
#include "load/load.h"

// The values of the upper-case hexadecimal digits, -1 for every other byte.
struct HexTable {
    signed char value[257];
    constexpr HexTable() : value{} {
        for (int i = 0; i < 257; ++i) value[i] = -1;
        for (int i = 0; i < 10; ++i) value['0' + i + 1] = static_cast<signed char>(i);
        for (int i = 0; i < 6; ++i) value['A' + i + 1] = static_cast<signed char>(10 + i);
    }
};
inline constexpr HexTable kHexTable{};
// The value of an upper-case hexadecimal digit, or -1 (also for -1, the end of the file).
inline int HEX_Digit(int c) { return c >= -1 && c < 256 ? kHexTable.value[c + 1] : -1; }
// Either case.
inline int HEX_DigitAnyCase(int c) {
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return HEX_Digit(c);
}
// The end of the file inside a record: the file layer's error when it recorded one, else the end.
[[noreturn]] void HEX_ErrEnd();
// Upper-case digits of the low `digits` nibbles of v.
char* HEX_Put(char* out, std::uint32_t v, int digits);
// Writes bytes to the save file; a failure raises the file layer's key.
void HEX_Write(const char* text, int n);
void HEX_WriteLine(const char* text);
// A merged block of a record format: clipped to the address argument's range (or moved by its
// address) and written; a failed write aborts the load. Another memory's context takes it
// through its block writer.
void HEX_WriteMerged(std::uint32_t address, const std::uint8_t* data, std::uint32_t length);
// The next block of the save range (at most blockSize bytes): 1 with a block (length may be 0),
// 0 when the range is exhausted; a failed read aborts the save.
int HEX_NextSaveBlock(std::uint8_t* buffer, std::uint32_t room, std::uint32_t* address, std::uint32_t* length);

// The "OFFSET" option record shared by several formats: reads an optional value into the context's
// scratch word given by the record's value.
int HEX_OptOffset(CommandValue scratchIndex);
