// Helpers of the text formats: hexadecimal digits, output of records to the save file.
#pragma once
#include <cstdint>

#include "core/cmd.h"
#include "load/load.h"

// The value of an upper-case hexadecimal digit, or -1.
inline int HEX_Digit(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
// Either case.
inline int HEX_DigitAnyCase(int c) {
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return HEX_Digit(c);
}
// Upper-case digits of the low `digits` nibbles of v.
char* HEX_Put(char* out, std::uint32_t v, int digits);
// Writes bytes to the save file; a failure raises the file layer's key.
void HEX_Write(const char* text, int n);
void HEX_WriteLine(const char* text);
// The "OFFSET" option record shared by several formats: reads an optional value into the context's
// scratch word given by the record's value.
int HEX_OptOffset(CommandValue scratchIndex);
