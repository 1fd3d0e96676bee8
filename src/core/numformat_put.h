// Helpers shared by the number formatters (core) and the number printers (window system): digit
// pairs and the building blocks of every notation. Internal to those two files.
#pragma once
#include <cstdint>
#include <cstring>

namespace numformat {

struct HexPairs {
    char text[256][2];
    constexpr HexPairs() : text() {
        const char* digits = "0123456789ABCDEF";
        for (int i = 0; i < 256; ++i) {
            text[i][0] = digits[i >> 4];
            text[i][1] = digits[i & 15];
        }
    }
};
constexpr HexPairs kHexPairs;


inline int PutPair(char* b, std::uint32_t byte) {
    std::memcpy(b, kHexPairs.text[byte & 0xFF], 2);
    return 2;
}

// The `bytes` lowest bytes of value, most significant first.
inline int PutHexBytes(char* b, std::uint64_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) PutPair(b + 2 * (bytes - 1 - i), static_cast<std::uint32_t>(value >> (8 * i)));
    return 2 * bytes;
}

// Eight hex digits with leading zeros removed (at least one digit).
inline int PutHexStripped(char* b, std::uint32_t value) {
    char d[8];
    PutHexBytes(d, value, 4);
    int first = 0;
    while (first < 7 && d[first] == '0') ++first;
    std::memcpy(b, d + first, static_cast<std::size_t>(8 - first));
    return 8 - first;
}

inline int PutBlanks(char* b, int n) {
    for (int i = 0; i < n; ++i) b[i] = ' ';
    return n > 0 ? n : 0;
}

// Digits of value without leading zeros.
inline int PutUnsigned(char* b, std::uint64_t value) {
    char d[20];
    int n = 0;
    do {
        d[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (int i = 0; i < n; ++i) b[i] = d[n - 1 - i];
    return n;
}

// Exactly n digits with leading zeros (the value taken modulo 10^n).
inline int PutFixed(char* b, std::uint64_t value, int n) {
    for (int i = n - 1; i >= 0; --i) {
        b[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    return n;
}

// The digits right-aligned in width columns, "-" just before the first digit when negative.
// A value too long for the field widens it instead of losing digits.
inline int PutRight(char* b, std::uint64_t magnitude, bool negative, int width) {
    char d[21];
    const int nd = PutUnsigned(d, magnitude);
    const int need = nd + (negative ? 1 : 0);
    int n = PutBlanks(b, width - need);
    if (negative) b[n++] = '-';
    std::memcpy(b + n, d, static_cast<std::size_t>(nd));
    return n + nd;
}

inline std::uint64_t Magnitude(std::int64_t v) {
    return v < 0 ? 0ull - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
}

inline int PutText(char* b, const char* text) {
    const std::size_t n = std::strlen(text);
    std::memcpy(b, text, n);
    return static_cast<int>(n);
}

inline int PutBinary(char* b, std::uint64_t value, int bits) {
    for (int i = 0; i < bits; ++i) b[i] = ((value >> (bits - 1 - i)) & 1) ? '1' : '0';
    return bits;
}

inline int AutoBits(std::uint32_t value) { return value < 256 ? 8 : value < 65536 ? 16 : 32; }

inline int PutOctal(char* b, std::uint32_t value, int digits) {
    for (int i = digits - 1; i >= 0; --i) {
        b[i] = static_cast<char>('0' + (value & 7));
        value >>= 3;
    }
    return digits;
}


// 1000 x log2(a / 128) for a = 128..255, to the nearest integer.
inline constexpr std::uint16_t kLog2Table[128] = {
    0,   11,  22,  33,  44,  55,  66,  77,  87,  98,  109, 119, 129, 140, 150, 160,
    170, 180, 190, 200, 209, 219, 229, 238, 248, 257, 267, 276, 285, 295, 304, 313,
    322, 331, 340, 349, 358, 366, 375, 384, 392, 401, 409, 418, 426, 435, 443, 451,
    459, 468, 476, 484, 492, 500, 508, 516, 524, 531, 539, 547, 555, 562, 570, 577,
    585, 592, 600, 607, 615, 622, 629, 637, 644, 651, 658, 665, 672, 679, 687, 693,
    700, 707, 714, 721, 728, 735, 741, 748, 755, 762, 768, 775, 781, 788, 794, 801,
    807, 814, 820, 827, 833, 839, 845, 852, 858, 864, 870, 877, 883, 889, 895, 901,
    907, 913, 919, 925, 931, 937, 943, 948, 954, 960, 966, 972, 977, 983, 989, 994,
};

inline constexpr std::uint32_t kFullPercent = 100000;
inline constexpr int kMajorMark = 64;
inline constexpr int kMinorMark = 96;
inline constexpr int kBarCellBase = 120;
inline constexpr int kMinimalMark = 4;
inline constexpr std::uint32_t kBarItemTag = 2u << 24;
inline constexpr std::uint32_t kBarAttribute = 0x56u << 8;

}  // namespace numformat
