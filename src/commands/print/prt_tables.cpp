#include "commands/print/prt_tables.h"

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
    if (c == 0xB3 || c == 0xBA) return '|';
    if (c == 0xC4 || c == 0xCD) return '-';
    return '+';
}

}  // namespace

std::uint16_t PRT_AttributeFlags(std::uint8_t attribute) {
    constexpr std::uint8_t kMarked[] = {0x02, 0x1E, 0x46, 0x62, 0x72};
    if (attribute & 1) return PRT_ATTR_UNDERLINE;
    for (std::uint8_t m : kMarked)
        if (attribute == m) return PRT_ATTR_UNDERLINE;
    return 0;
}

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
