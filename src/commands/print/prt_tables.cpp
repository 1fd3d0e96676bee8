/*
 * Maps screen attributes and character codes to what a printer can show, by table and without any
 * changing state. The folds give a single replacement byte, either in ASCII or for a code page 437
 * printer, while PRT_BoxGlyph draws the codes below 32 as dots from polylines in percent of the
 * cell.
 */
#include "commands/print/prt_tables.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr char kAccented[] = "CueaaaaceeeiiiAAEaAooouuyOUc";   // 128-155
constexpr char kAccented2[] = "aioun";                          // 160-164 (165 is 'N')
// The code page 437 boxes of the graphic codes 0-31.
constexpr std::uint8_t kIbmGraphic[32] = {
    0x04, '>', 'v', 0xDA, '<', 0xC4, 0xBF, 0xC2, '^', 0xC0, 0xB3, 0xC3, 0xD9, 0xC1, 0xB4, 0xC5,
    0xB3, 0xB4, 0xB4, 0xB3, 0xB3, 0xB3, '.', ' ', '=', 0xB3, ' ', '=', '>', '.', '^', 'v',
};

// Code page 437 box characters 0xB3-0xDA as the ASCII shape of their kind.
std::uint8_t BoxShape(std::uint8_t c) {
    // The single and double lines keep their direction; corners, tees and crossings become '+'.
    if (c == 0xB3 || c == 0xBA) return '|';
    if (c == 0xC4 || c == 0xCD) return '-';
    return '+';
}

}  // namespace

// Odd codes are caught by bit 0, so the list needs the even ones alone: 0x1E is underlined, 0x20
// is not.
std::uint16_t PRT_AttributeFlags(std::uint8_t attribute) {
    constexpr std::uint8_t kMarked[] = {0x02, 0x1E, 0x46, 0x62, 0x72};
    if (attribute & 1) return PRT_ATTR_UNDERLINE;
    for (std::uint8_t m : kMarked)
        if (attribute == m) return PRT_ATTR_UNDERLINE;
    return 0;
}

// The result is never 0. Code 130 takes index 2 of kAccented and prints 'e'; codes in no range,
// such as 156, print '*'.
std::uint8_t PRT_FoldPlain(std::uint8_t c) {
    if (c == 0) return '*';
    if (c < 32) return static_cast<std::uint8_t>(PRT_FOLD_FIRST[c]);
    if (c < 127) return c;
    if (c == 127) return '.';
    if (c >= 128 && c <= 155) return static_cast<std::uint8_t>(kAccented[c - 128]);
    if (c >= 160 && c <= 164) return static_cast<std::uint8_t>(kAccented2[c - 160]);
    if (c == 165) return 'N';
    if (c >= 0xB3 && c <= 0xDA) return BoxShape(c);
    return '*';
}

std::uint8_t PRT_FoldIbm(std::uint8_t c) {
    if (c < 32) return kIbmGraphic[c];
    if (c == 127) return ' ';
    return c;
}

// The index is the graphic code; points tells how many x, y pairs count. A branch is drawn by
// going back over a line: code 7 runs across, returns to the middle, then goes down. Code 0 is
// empty because PRT_BoxGlyph fills it itself.
const PrtBoxStroke PRT_BOX_STROKE[PRT_BOX_STROKES] = {
    {0, {}},
    {6, {0, 50, 30, 50, 30, 80, 80, 50, 30, 20, 30, 50}},
    {6, {50, 0, 50, 30, 80, 30, 50, 80, 20, 30, 50, 30}},
    {3, {100, 50, 50, 50, 50, 100}},
    {6, {100, 50, 70, 50, 70, 80, 20, 50, 70, 20, 70, 50}},
    {2, {0, 50, 100, 50}},
    {3, {0, 50, 50, 50, 50, 100}},
    {4, {0, 50, 100, 50, 50, 50, 50, 100}},
    {6, {50, 100, 50, 70, 80, 70, 50, 20, 20, 70, 50, 70}},
    {3, {50, 0, 50, 50, 100, 50}},
    {2, {50, 0, 50, 100}},
    {4, {50, 0, 50, 100, 50, 50, 100, 50}},
    {3, {50, 0, 50, 50, 0, 50}},
    {4, {50, 0, 50, 50, 0, 50, 100, 50}},
    {4, {50, 0, 50, 100, 50, 50, 0, 50}},
    {5, {50, 0, 50, 100, 50, 50, 0, 50, 100, 50}},
    {2, {50, 0, 50, 100}},
    {4, {50, 0, 50, 100, 50, 50, 30, 50}},
    {4, {50, 0, 50, 100, 50, 50, 15, 50}},
    {5, {20, 0, 50, 0, 50, 100, 20, 100, 20, 0}},
};

void PRT_BoxGlyph(std::uint8_t code, std::uint8_t rows[16]) {
    constexpr int kWidth = 8, kHeight = 16, kSteps = 64;
    std::memset(rows, 0, kHeight);
    auto dot = [rows](int x, int y) {
        rows[std::clamp(y, 0, kHeight - 1)] |= static_cast<std::uint8_t>(0x80 >> std::clamp(x, 0, kWidth - 1));
    };
    if (code == PRT_BOX_CIRCLE) {
        // Columns 2 to 5 in rows 5 to 10 make each of these rows 0x3C.
        for (int y = 5; y <= 10; ++y)
            for (int x = 2; x <= 5; ++x) dot(x, y);
    } else if (code == PRT_BOX_HORIZONTAL_BAR) {
        for (int y = 7; y <= 8; ++y) rows[y] = 0xFF;
    } else if (code == PRT_BOX_VERTICAL_BAR) {
        for (int y = 0; y < kHeight; ++y) rows[y] = 0x18;
    } else if (code < PRT_BOX_STROKES) {
        const PrtBoxStroke& s = PRT_BOX_STROKE[code];
        for (int i = 0; i + 1 < s.points; ++i)
            for (int k = 0; k <= kSteps; ++k) {
                // Multiplying before dividing keeps the integer steps. 64 steps move at most
                // 100/64, about 1.6 percent, each, less than a dot's 6.25 percent height, so lines
                // have no gaps.
                const int x = s.xy[2 * i] + (s.xy[2 * i + 2] - s.xy[2 * i]) * k / kSteps;
                const int y = s.xy[2 * i + 1] + (s.xy[2 * i + 3] - s.xy[2 * i + 1]) * k / kSteps;
                // 100 percent would fall one past the edge: x = 100 gives 8 - 1 = 7, the last
                // column, and y = 100 gives 15.
                dot(x * kWidth / 100 - (x == 100), y * kHeight / 100 - (y == 100));
            }
    }
}
