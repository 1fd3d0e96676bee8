// The files the instruments read whole: any file's bytes, and the PLD images in Intel HEX text
// that every module taking a user PLD file reads through the one reader here.
#pragma once
#include <cstdint>
#include <vector>

// The image of a file's text, placed in a buffer of half the text's size; false for a text it
// cannot be (a stray character, a bad hex digit, data past the buffer). A record with a wrong
// byte sum shows "!!wrong checksum" and is used.
bool INSTR_ParseIntelHex(const std::vector<std::uint8_t>& text, std::vector<std::uint8_t>* image);
// The whole file; the file layer raises its own error when it cannot be read.
std::vector<std::uint8_t> INSTR_ReadWholeFile(const char* name);
// Reads and parses a file: the file layer raises its own error when it cannot be read, and a text
// that is no image raises "!!illegal file".
std::vector<std::uint8_t> INSTR_ReadIntelHexFile(const char* name);
