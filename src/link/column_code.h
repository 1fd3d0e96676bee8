// The run-length coding of byte columns that packed uploads use: a column of bytes (one byte of
// each record, read with a stride) is coded as
//   0nnnnnnn   n+1 literal bytes follow
//   11rrrrll   ll+1 literal bytes follow, then the last byte is repeated rrrr+1 times
//   10nnnnnn   the last byte is repeated n+1 times
// The "last byte" carries over from one column to the next, so a stream of several columns is
// coded and decoded with one running last byte.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// Appends the coding of count bytes read at in, in + stride, ... to out.
void LINK_PackColumn(const std::uint8_t* in, std::size_t count, std::size_t stride, std::uint8_t* last,
                     std::vector<std::uint8_t>* out);
// Decodes one column of count bytes into out, out + stride, ...: the bytes of the input used, or
// -1 when the input ends early or a code runs past the column.
long LINK_UnpackColumn(const std::uint8_t* in, std::size_t length, std::uint8_t* out, std::size_t count,
                       std::size_t stride, std::uint8_t* last);
