// The icon text format: 16 x 16 pixel characters written inside menu, toolbar and dialog texts,
// as a block of rows between "[" and "]" lines or inline behind a double quote and "[", in the
// NATIVE, RLE or SIGNATURE encoding.
#pragma once

#include <array>
#include <cstddef>
#include <string>

inline constexpr int ICON_SIZE = 16;
using IconPixels = std::array<std::array<char, ICON_SIZE>, ICON_SIZE>;   // [row][column]

enum IconEncoding : int { ICON_NATIVE = 0, ICON_RLE = 1, ICON_SIGNATURE = 2 };

// The colour number of a pixel character (0-19), -1 for a character that is no pixel.
int ICON_Colour(char c);
IconPixels ICON_Blank();

// One row in the repeat-count notation into `row` (characters beyond 16 ignored).
void ICON_ParseRow(const std::string& text, std::array<char, ICON_SIZE>* row);
std::string ICON_WriteRow(const std::array<char, ICON_SIZE>& row, IconEncoding encoding);
// SIGNATURE: the content behind "=" and back.
IconPixels ICON_DecodeSignature(const std::string& encoded);
std::string ICON_EncodeSignature(const IconPixels& pixels);

// An icon found in a text.
struct IconOccurrence {
    std::size_t start = 0, end = 0;   // the content: behind the opening, up to the closing
    bool block = false;
    IconEncoding encoding = ICON_NATIVE;
    IconPixels pixels = ICON_Blank();
};
// Icon n (from 1) of the text; false when the text has fewer.
bool ICON_Find(const std::string& text, int n, IconOccurrence* out);
// The content of an icon as written (block rows end with line ends; inline rows are joined by
// ","; SIGNATURE inline only, a block in SIGNATURE is written as RLE).
std::string ICON_Write(const IconPixels& pixels, IconEncoding encoding, bool block);
