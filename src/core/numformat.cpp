// The number formatters: hexadecimal, decimal, octal, base-2 and time notations written into a
// caller's buffer.
#include "core/numformat.h"

#include <cstring>

#include "core/numformat_put.h"

using namespace numformat;

namespace {
struct NumprintState {
    bool timeExponent;
};
NumprintState g_numprint = {false};
}  // namespace

const char* WIN_HexPair(std::uint8_t byte) { return kHexPairs.text[byte]; }

void WIN_SetTimeExponentDisplay(bool on) { g_numprint.timeExponent = on; }
bool WIN_TimeExponentDisplay() { return g_numprint.timeExponent; }
void WIN_ResetNumberPrinters() { g_numprint = NumprintState{false}; }

// ---------------------------------------------------------------------------------------------
// Hexadecimal

int WIN_FormatHex2(char* buf, std::uint32_t value) { return PutHexBytes(buf, value, 1); }
int WIN_FormatHex4(char* buf, std::uint32_t value) { return PutHexBytes(buf, value, 2); }
int WIN_FormatHex6(char* buf, std::uint32_t value) { return PutHexBytes(buf, value, 3); }
int WIN_FormatHex8(char* buf, std::uint32_t value) { return PutHexBytes(buf, value, 4); }

int WIN_FormatHex8Blanked(char* buf, std::uint32_t value) {
    PutHexBytes(buf, value, 4);
    for (int i = 0; i < 7 && buf[i] == '0'; ++i) buf[i] = ' ';
    return 8;
}

int WIN_FormatHexLeft8(char* buf, std::uint32_t value) {
    const int n = PutHexStripped(buf, value);
    return n + PutBlanks(buf + n, 8 - n);
}

int WIN_FormatHexCompact(char* buf, std::uint32_t value) {
    if (value < 10) {
        buf[0] = static_cast<char>('0' + value);
        return 1;
    }
    if (value < 256) return PutPair(buf, value);
    return PutHexStripped(buf, value);
}

int WIN_FormatHexLeadingZero(char* buf, std::uint32_t value) {
    char d[8];
    const int n = WIN_FormatHexCompact(d, value);
    int k = 0;
    if (d[0] >= 'A') buf[k++] = '0';
    std::memcpy(buf + k, d, static_cast<std::size_t>(n));
    return k + n;
}

int WIN_FormatSignedHex(char* buf, std::int32_t value) {
    if (value >= 0) return WIN_FormatHexLeadingZero(buf, static_cast<std::uint32_t>(value));
    buf[0] = '-';
    return 1 + WIN_FormatHexLeadingZero(buf + 1, static_cast<std::uint32_t>(Magnitude(value)));
}

int WIN_FormatHex0x(char* buf, std::uint32_t value) {
    buf[0] = '0';
    buf[1] = 'x';
    return 2 + WIN_FormatHexCompact(buf + 2, value);
}

int WIN_FormatSignedHex0x(char* buf, std::int32_t value) {
    if (value >= 0) return WIN_FormatHex0x(buf, static_cast<std::uint32_t>(value));
    buf[0] = '-';
    return 1 + WIN_FormatHex0x(buf + 1, static_cast<std::uint32_t>(Magnitude(value)));
}

namespace {
// 0-9 one digit, up to 255 two, up to 65,535 four, else 8 digits with leading zeros.
int PutHexStepped(char* b, std::uint32_t value) {
    if (value < 10) return WIN_FormatHexCompact(b, value);
    if (value < 256) return PutHexBytes(b, value, 1);
    if (value < 65536) return PutHexBytes(b, value, 2);
    return PutHexBytes(b, value, 4);
}
int PutRightText(char* b, const char* text, int n, int width) {
    const int k = PutBlanks(b, width - n);
    std::memcpy(b + k, text, static_cast<std::size_t>(n));
    return k + n;
}
}  // namespace

int WIN_FormatHexPadded8(char* buf, std::uint32_t value) {
    char d[8];
    return PutRightText(buf, d, PutHexStepped(d, value), 8);
}

int WIN_FormatHexCentered10(char* buf, std::uint32_t value) {
    char t[24];
    int n = PutBlanks(t, 5);
    const int len = WIN_FormatHexLeadingZero(t + n, value);
    n += len;
    n += PutBlanks(t + n, 4);
    std::memcpy(buf, t + len / 2, 10);
    return 10;
}

int WIN_FormatHex48(char* buf, const std::uint8_t bytes[6]) {
    for (int i = 0; i < 6; ++i) PutPair(buf + 2 * i, bytes[5 - i]);
    return 12;
}

int WIN_FormatHex64(char* buf, std::uint64_t value) { return PutHexBytes(buf, value, 8); }

int WIN_FormatHex64Compact(char* buf, std::uint64_t value) {
    const std::uint32_t high = static_cast<std::uint32_t>(value >> 32);
    const std::uint32_t low = static_cast<std::uint32_t>(value);
    if (high == 0) return WIN_FormatHexLeadingZero(buf, low);
    const int n = WIN_FormatHexLeadingZero(buf, high);
    return n + WIN_FormatHex8(buf + n, low);
}

int WIN_FormatHex0x64(char* buf, std::uint64_t value) {
    const std::uint32_t high = static_cast<std::uint32_t>(value >> 32);
    const std::uint32_t low = static_cast<std::uint32_t>(value);
    if (high == 0) return WIN_FormatHex0x(buf, low);
    const int n = WIN_FormatHex0x(buf, high);
    return n + WIN_FormatHex8(buf + n, low);
}

int WIN_FormatHexPadded16(char* buf, std::uint64_t value) {
    if (value >> 32) return WIN_FormatHex64(buf, value);
    char d[8];
    return PutRightText(buf, d, PutHexStepped(d, static_cast<std::uint32_t>(value)), 16);
}

int WIN_FormatHexMask(char* buf, std::uint32_t value, std::uint32_t mask) {
    char t[10] = {'0', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'};
    for (int i = 0; i < 4; ++i) {
        const std::uint32_t m = (mask >> (8 * i)) & 0xFF;
        if (m == 0xFF) continue;
        if (m != 0) return WIN_FormatBitmask(buf, value, mask);
        PutPair(t + 8 - 2 * i, value >> (8 * i));
    }
    std::memcpy(buf, t, 10);
    return 10;
}

// ---------------------------------------------------------------------------------------------
// Decimal

int WIN_FormatDec2(char* buf, std::uint32_t value) { return PutFixed(buf, value, 2); }
int WIN_FormatDec3(char* buf, std::uint32_t value) { return PutFixed(buf, value, 3); }
int WIN_FormatDec3Blanked(char* buf, std::uint32_t value) { return PutRight(buf, value % 1000, false, 3); }
int WIN_FormatDec5(char* buf, std::uint32_t value) { return PutFixed(buf, value, 5); }
int WIN_FormatDec5Blanked(char* buf, std::uint32_t value) { return PutRight(buf, value % 100000, false, 5); }

int WIN_FormatSignedDec5(char* buf, std::int32_t value) {
    return PutRight(buf, Magnitude(value) % 100000, value < 0, 6);
}

int WIN_FormatDecShort(char* buf, std::uint32_t value) { return PutUnsigned(buf, value % 100000); }
int WIN_FormatDec10(char* buf, std::uint32_t value) { return PutFixed(buf, value, 10); }
int WIN_FormatDec10Padded(char* buf, std::uint32_t value) { return PutRight(buf, value, false, 10); }
int WIN_FormatDecimal(char* buf, std::uint32_t value) { return PutUnsigned(buf, value); }

int WIN_FormatUnsignedDot(char* buf, std::uint32_t value) {
    const int n = PutUnsigned(buf, value);
    buf[n] = '.';
    return n + 1;
}

int WIN_FormatSignedDecimal(char* buf, std::int32_t value) { return PutRight(buf, Magnitude(value), value < 0, 0); }

int WIN_FormatDecimalDot(char* buf, std::int32_t value) {
    const int n = WIN_FormatSignedDecimal(buf, value);
    buf[n] = '.';
    return n + 1;
}

int WIN_FormatSignedRight11(char* buf, std::int32_t value) { return PutRight(buf, Magnitude(value), value < 0, 11); }

int WIN_FormatDecimalCentered(char* buf, std::uint32_t value) {
    char d[10];
    const int len = PutUnsigned(d, value);
    int n = PutBlanks(buf, (11 - len) / 2);
    std::memcpy(buf + n, d, static_cast<std::size_t>(len));
    n += len;
    return n + PutBlanks(buf + n, 10 - n);
}

int WIN_FormatDecimalDotCentered(char* buf, std::uint32_t value) {
    char d[10];
    const int len = PutUnsigned(d, value);
    int n = PutBlanks(buf, (10 - len) / 2);
    std::memcpy(buf + n, d, static_cast<std::size_t>(len));
    n += len;
    buf[n++] = '.';
    return n + PutBlanks(buf + n, 10 - n);
}

int WIN_FormatDec64Fixed15(char* buf, std::uint64_t value) {
    // The quotient by 1,000,000 gives the leading digits, the remainder the last six.
    const std::uint64_t head = value / 1000000;
    int n = head >= 1000000000ull ? PutUnsigned(buf, head) : PutFixed(buf, head, 9);
    return n + PutFixed(buf + n, value % 1000000, 6);
}

int WIN_FormatDec64Padded15(char* buf, std::uint64_t value) { return PutRight(buf, value, false, 15); }
int WIN_FormatSigned64Padded16(char* buf, std::int64_t value) { return PutRight(buf, Magnitude(value), value < 0, 16); }
int WIN_FormatDec20Zero(char* buf, std::uint64_t value) { return PutFixed(buf, value, 20); }
int WIN_FormatDec20Blank(char* buf, std::uint64_t value) { return PutRight(buf, value, false, 20); }
int WIN_FormatSigned64Right21(char* buf, std::int64_t value) { return PutRight(buf, Magnitude(value), value < 0, 21); }
int WIN_FormatSignedDecimal64(char* buf, std::int64_t value) { return PutRight(buf, Magnitude(value), value < 0, 0); }

int WIN_FormatSignedDecimal64Dot(char* buf, std::int64_t value) {
    const int n = WIN_FormatSignedDecimal64(buf, value);
    buf[n] = '.';
    return n + 1;
}

int WIN_FormatDecimal64(char* buf, std::uint64_t value) { return PutUnsigned(buf, value); }

int WIN_FormatCount10(char* buf, std::int64_t value) {
    const std::uint64_t mag = Magnitude(value);
    const bool negative = value < 0;
    if (mag < 100000000ull) {
        const int n = PutRight(buf, mag, negative, 9);
        buf[n] = '.';
        return n + 1;
    }
    // Above 231 x 2^32 the millions no longer fit six digits: show thousands of millions.
    const bool billions = (mag >> 32) > 231;
    int n = PutRight(buf, mag / (billions ? 1000000000ull : 1000000ull), negative, 7);
    n += PutText(buf + n, billions ? ".e9" : ".e6");
    return n;
}



// ---------------------------------------------------------------------------------------------
// Octal and base 2




int WIN_FormatBinary8(char* buf, std::uint32_t value) { return PutBinary(buf, value, 8); }
int WIN_FormatBinary32(char* buf, std::uint32_t value) { return PutBinary(buf, value, 32); }
int WIN_FormatBinaryAuto(char* buf, std::uint32_t value) { return PutBinary(buf, value, AutoBits(value)); }
int WIN_FormatBinary64(char* buf, std::uint64_t value) { return PutBinary(buf, value, 64); }

int WIN_FormatBinaryAuto64(char* buf, std::uint64_t value) {
    if (value >> 32) return PutBinary(buf, value, 64);
    return WIN_FormatBinaryAuto(buf, static_cast<std::uint32_t>(value));
}

int WIN_FormatBinaryLiteral32(char* buf, std::uint32_t value) {
    buf[0] = '0';
    buf[1] = 'y';
    return 2 + WIN_FormatBinaryAuto(buf + 2, value);
}

int WIN_FormatBinaryLiteral(char* buf, std::uint64_t value) {
    buf[0] = '0';
    buf[1] = 'y';
    return 2 + WIN_FormatBinaryAuto64(buf + 2, value);
}

namespace {
int PutMasked(char* b, std::uint64_t value, std::uint64_t mask, int bits) {
    for (int i = 0; i < bits; ++i) {
        const int bit = bits - 1 - i;
        b[i] = ((mask >> bit) & 1) ? 'x' : ((value >> bit) & 1) ? '1' : '0';
    }
    return bits;
}
}  // namespace

int WIN_FormatMaskedBinary(char* buf, std::uint32_t value, std::uint32_t mask) {
    return PutMasked(buf, value, mask, AutoBits(value | mask));
}

int WIN_FormatMaskedBinary64(char* buf, std::uint64_t value, std::uint64_t mask) {
    if (((value | mask) >> 32) == 0) {
        return WIN_FormatMaskedBinary(buf, static_cast<std::uint32_t>(value), static_cast<std::uint32_t>(mask));
    }
    return PutMasked(buf, value, mask, 64);
}

int WIN_FormatBitmask(char* buf, std::uint32_t value, std::uint32_t mask) {
    buf[0] = '0';
    buf[1] = 'y';
    return 2 + WIN_FormatMaskedBinary(buf + 2, value, mask);
}

int WIN_FormatBitmask64(char* buf, std::uint64_t value, std::uint64_t mask) {
    buf[0] = '0';
    buf[1] = 'y';
    return 2 + WIN_FormatMaskedBinary64(buf + 2, value, mask);
}

// ---------------------------------------------------------------------------------------------
// One value in every base. The characters go through the display character table (attribute
// 0x88), so that control codes show as the font's symbols.





// ---------------------------------------------------------------------------------------------
// Text builders

int WIN_CopyString(char* buf, const char* text) { return PutText(buf, text); }

int WIN_QuoteString(char* buf, const char* text) {
    int n = 0;
    buf[n++] = '"';
    for (const char* p = text; *p; ++p) {
        if (*p == '"') buf[n++] = '"';
        buf[n++] = *p;
    }
    buf[n++] = '"';
    return n;
}

int WIN_CopyQuotedName(char* buf, const char* text) {
    if (std::strchr(text, ' ') == nullptr) return PutText(buf, text);
    int n = 0;
    buf[n++] = '"';
    n += PutText(buf + n, text);
    buf[n++] = '"';
    return n;
}


int WIN_CopyBytes(char* buf, const void* source, int n) {
    if (n <= 0) return 0;
    std::memcpy(buf, source, static_cast<std::size_t>(n));
    return n;
}

// ---------------------------------------------------------------------------------------------
// Times: signed counts of 1/12,800,000,000 s. The sign takes the blank before the first digit.

namespace {

// " " + integer part blank-padded to `places` (sign before its first digit) + "." + decimals.
int PutScaled(char* b, std::uint64_t integer, bool negative, int places, std::uint64_t fraction, int decimals) {
    int n = PutRight(b, integer, negative, places + 1);
    b[n++] = '.';
    return n + PutFixed(b + n, fraction, decimals);
}

}  // namespace

int WIN_FormatTime(char* buf, std::int64_t time) {
    const std::uint64_t t = Magnitude(time);
    const bool negative = time < 0;
    const bool exponent = g_numprint.timeExponent;
    int n;
    if (t > 12799999999999ull) {
        // Seconds from the high word alone: 2^32 units are 0.33554432 s.
        const std::uint64_t high = t >> 32;
        const std::uint64_t s = (high * 33554432ull + 50000000ull) / 100000000ull;
        if (s < 1000000) {
            n = PutScaled(buf, s / 1000, negative, 3, s % 1000, 3);
        } else {
            n = PutScaled(buf, s / 1000, negative, 5, (s % 1000) / 100, 1);
        }
        return n + PutText(buf + n, exponent ? "e3" : "ks");
    }
    if (t >= 12799991808ull) {
        const std::uint64_t ms = ((t / 4096) * 2 + 3125) / 6250;  // t / 12,800,000 rounded
        n = PutScaled(buf, ms / 1000, negative, 3, ms % 1000, 3);
        return n + PutText(buf + n, exponent ? "  " : "s ");
    }
    if (t >= 12793600ull) {
        const std::uint64_t us = ((t / 4) * 2 + 3200) / 6400;  // t / 12,800 rounded
        if (exponent) {
            n = PutScaled(buf, us / 1000, negative, 3, (us % 1000) / 10, 2);
            return n + PutText(buf + n, "e-3");
        }
        n = PutScaled(buf, us / 1000, negative, 3, us % 1000, 3);
        return n + PutText(buf + n, "ms");
    }
    const std::uint64_t ns = (t * 5 + 32) / 64;  // t / 12.8 rounded
    if (ns == 0) return PutText(buf, "   0.000  ");
    if (exponent) {
        n = PutScaled(buf, ns / 1000, negative, 3, (ns % 1000) / 10, 2);
        return n + PutText(buf + n, "e-6");
    }
    n = PutScaled(buf, ns / 1000, negative, 3, ns % 1000, 3);
    return n + PutText(buf + n, "us");
}

int WIN_FormatTimeTrimmed(char* buf, std::int64_t time) {
    char t[32];
    int n = WIN_FormatTime(t, time);
    int first = 0;
    while (first < n && t[first] == ' ') ++first;
    while (n > first && t[n - 1] == ' ') --n;
    std::memcpy(buf, t + first, static_cast<std::size_t>(n - first));
    return n - first;
}

int WIN_FormatTimeLong(char* buf, std::int64_t time) {
    const std::uint64_t t = Magnitude(time);
    std::uint64_t tenths = t / 1280000000ull;
    const std::uint64_t rest = t % 1280000000ull;
    std::uint64_t ns = (rest / 8 + 3 * rest + 20) / 40;  // rest / 12.8 rounded
    if (ns >= 100000000ull) {
        ++tenths;
        ns = 0;
    }
    int n = PutRight(buf, tenths / 10, time < 0, 9);
    buf[n++] = '.';
    buf[n++] = static_cast<char>('0' + tenths % 10);
    n += PutFixed(buf + n, ns, 8);
    buf[n++] = g_numprint.timeExponent ? ' ' : 's';
    return n;
}

int WIN_FormatTimeLongTrimmed(char* buf, std::int64_t time) {
    char t[40];
    int n = WIN_FormatTimeLong(t, time);
    int first = 0;
    while (first < n && t[first] == ' ') ++first;
    if (t[n - 1] == ' ') --n;
    std::memcpy(buf, t + first, static_cast<std::size_t>(n - first));
    return n - first;
}

int WIN_FormatFrequency(char* buf, std::uint64_t hertz) {
    // All 64 bits give the digits, so that 2^32 Hz and more show their real value.
    int n;
    if (hertz < 1000) {
        n = PutUnsigned(buf, hertz);
        return n + PutText(buf + n, ".Hz");
    }
    const bool kilo = hertz < 1000000;
    const std::uint64_t unit = kilo ? 1000 : 1000000;
    const int places = kilo ? 3 : 6;
    n = PutUnsigned(buf, hertz / unit);
    buf[n++] = '.';
    char d[6];
    PutFixed(d, hertz % unit, places);
    int keep = places;
    while (keep > 1 && d[keep - 1] == '0') --keep;
    std::memcpy(buf + n, d, static_cast<std::size_t>(keep));
    n += keep;
    return n + PutText(buf + n, kilo ? "KHz" : "MHz");
}

int WIN_FormatPercentMilli(char* buf, std::uint32_t milliPercent) {
    int n = PutRight(buf, milliPercent / 1000, false, 3);
    buf[n++] = '.';
    n += PutFixed(buf + n, milliPercent % 1000, 3);
    buf[n++] = '%';
    return n;
}

// ---------------------------------------------------------------------------------------------
// Percentage bars


int WIN_LogScale(std::uint32_t value, int length) {
    int shifts = 0;
    while (value >= 256) {
        value >>= 1;
        ++shifts;
    }
    if (value < 128) return 0;
    const std::int64_t log = kLog2Table[value - 128] + 1000 * shifts - 2965;
    return static_cast<int>(static_cast<std::int64_t>(length) * log / 6642);
}

void WIN_FormatPercentScale(char* ruler, char* caption, int resolution, int width, bool logarithmic) {
    if (caption) {
        const char* text;
        if (logarithmic) {
            text = width == 50 ? "1%     2%        5%     10%     20%       50%   100" : "1%      10%       100";
        } else {
            text = width == 50 ? "0%  10%  20%  30%  40%  50%  60%  70%  80%  90% 100" : "0%      50%       100";
        }
        std::memcpy(caption, text, std::strlen(text) + 1);
    }
    if (!ruler) return;
    if (!logarithmic) {
        for (int i = 0; i < 51; ++i) ruler[i] = static_cast<char>(i % 5 == 0 ? kMajorMark : kMinorMark);
        return;
    }
    std::memset(ruler, ' ', 50);
    ruler[50] = 0;
    ruler[51] = 0;
    if (resolution < 1) resolution = 1;
    static const std::uint32_t kMajor[] = {1, 2, 5, 10, 20, 50, 100};
    static const std::uint32_t kMinor[] = {3, 4, 6, 7, 8, 9, 30, 40, 60, 70, 80, 90};
    auto mark = [&](std::uint32_t percent, int base) {
        const int p = WIN_LogScale(percent * 1000, width * resolution);
        const int cell = p / resolution;
        if (cell >= 0 && cell <= 51) ruler[cell] = static_cast<char>(base + p % resolution);
    };
    for (std::uint32_t v : kMinor) mark(v, kMinorMark);
    for (std::uint32_t v : kMajor) mark(v, kMajorMark);
}

