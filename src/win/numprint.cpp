// The number printers: each formats through the core's formatters and writes the text to the
// current output device; the all-bases lines and the percent bars.
#include "win/numprint.h"

#include <cstring>

#include "core/numformat_put.h"
#include "win/output.h"

using namespace numformat;

namespace {

template <class Format, class... Args>
void Print(Format format, Args... args) {
    char b[160];
    const int n = format(b, args...);
    WIN_PutChars(b, n);
}

}  // namespace
void WIN_PrintHex2(std::uint32_t value) { Print(WIN_FormatHex2, value); }
void WIN_PrintHex4(std::uint32_t value) { Print(WIN_FormatHex4, value); }
void WIN_PrintHex6(std::uint32_t value) { Print(WIN_FormatHex6, value); }
void WIN_PrintHex8(std::uint32_t value) { Print(WIN_FormatHex8, value); }
void WIN_PrintHex8Blanked(std::uint32_t value) { Print(WIN_FormatHex8Blanked, value); }
void WIN_PrintHexLeft8(std::uint32_t value) { Print(WIN_FormatHexLeft8, value); }
void WIN_PrintHexCompact(std::uint32_t value) { Print(WIN_FormatHexCompact, value); }
void WIN_PrintHexLeadingZero(std::uint32_t value) { Print(WIN_FormatHexLeadingZero, value); }
void WIN_PrintSignedHex(std::int32_t value) { Print(WIN_FormatSignedHex, value); }
void WIN_PrintHex0x(std::uint32_t value) { Print(WIN_FormatHex0x, value); }
void WIN_PrintHexPadded8(std::uint32_t value) { Print(WIN_FormatHexPadded8, value); }
void WIN_PrintHex48(const std::uint8_t bytes[6]) { Print(WIN_FormatHex48, bytes); }
void WIN_PrintHex64(std::uint64_t value) { Print(WIN_FormatHex64, value); }
void WIN_PrintHex64Compact(std::uint64_t value) { Print(WIN_FormatHex64Compact, value); }
void WIN_PrintHexPadded16(std::uint64_t value) { Print(WIN_FormatHexPadded16, value); }

void WIN_PrintDec2(std::uint32_t value) { Print(WIN_FormatDec2, value); }

void WIN_PrintDec2Blanked(std::uint32_t value) {
    char b[2];
    value %= 100;
    b[0] = value < 10 ? ' ' : static_cast<char>('0' + value / 10);
    b[1] = static_cast<char>('0' + value % 10);
    WIN_PutChars(b, 2);
}
void WIN_PrintDec3(std::uint32_t value) { Print(WIN_FormatDec3, value); }
void WIN_PrintDec3Padded(std::uint32_t value) { Print(WIN_FormatDec3Blanked, value); }
void WIN_PrintDec5(std::uint32_t value) { Print(WIN_FormatDec5, value); }
void WIN_PrintDec5Padded(std::uint32_t value) { Print(WIN_FormatDec5Blanked, value); }
void WIN_PrintSignedDec5(std::int32_t value) { Print(WIN_FormatSignedDec5, value); }
void WIN_PrintDecShort(std::uint32_t value) { Print(WIN_FormatDecShort, value); }
void WIN_PrintDec10(std::uint32_t value) { Print(WIN_FormatDec10, value); }
void WIN_PrintDec10Padded(std::uint32_t value) { Print(WIN_FormatDec10Padded, value); }
void WIN_PrintDecimal(std::uint32_t value) { Print(WIN_FormatDecimal, value); }
void WIN_PrintSignedDecimal(std::int32_t value) { Print(WIN_FormatSignedDecimal, value); }
void WIN_PrintDecimalDot(std::int32_t value) { Print(WIN_FormatDecimalDot, value); }

void WIN_PrintSignedRight11(std::int32_t value) {
    char b[16];
    const int n = WIN_FormatSignedDecimal(b, value);
    WIN_TabToColumn(WIN_Output().column + 11 - n);
    WIN_PutChars(b, n);
}
void WIN_PrintDecimalCentered(std::uint32_t value) { Print(WIN_FormatDecimalCentered, value); }
void WIN_PrintDecimalDotCentered(std::uint32_t value) { Print(WIN_FormatDecimalDotCentered, value); }
void WIN_PrintDec64Fixed15(std::uint64_t value) { Print(WIN_FormatDec64Fixed15, value); }
void WIN_PrintDec64Padded15(std::uint64_t value) { Print(WIN_FormatDec64Padded15, value); }
void WIN_PrintSigned64Padded16(std::int64_t value) { Print(WIN_FormatSigned64Padded16, value); }
void WIN_PrintDec20Blank(std::uint64_t value) { Print(WIN_FormatDec20Blank, value); }
void WIN_PrintSigned64Right21(std::int64_t value) { Print(WIN_FormatSigned64Right21, value); }
void WIN_PrintSignedDecimal64(std::int64_t value) { Print(WIN_FormatSignedDecimal64, value); }
void WIN_PrintDecimal64(std::uint64_t value) { Print(WIN_FormatDecimal64, value); }
void WIN_PrintCount10(std::int64_t value) { Print(WIN_FormatCount10, value); }

void WIN_PrintOctal8(std::uint32_t value) {
    char b[3];
    WIN_PutChars(b, PutOctal(b, value & 0xFF, 3));
}
void WIN_PrintOctal16(std::uint32_t value) {
    char b[6];
    WIN_PutChars(b, PutOctal(b, value & 0xFFFF, 6));
}
void WIN_PrintOctal32(std::uint32_t value) {
    char b[11];
    WIN_PutChars(b, PutOctal(b, value, 11));
}
void WIN_PrintBinary8(std::uint32_t value) { Print(WIN_FormatBinary8, value); }
void WIN_PrintBinaryAuto(std::uint32_t value) { Print(WIN_FormatBinaryAuto, value); }
void WIN_PrintBinary64(std::uint64_t value) { Print(WIN_FormatBinaryAuto64, value); }

namespace {
constexpr std::uint32_t kCharAttribute = 0x88;

void PutLiteral(const char* text) { WIN_PutChars(text, static_cast<int>(std::strlen(text))); }

void PutCharsOf(std::uint32_t value, int bytes) {
    char c[4];
    for (int i = 0; i < bytes; ++i) c[i] = static_cast<char>(value >> (8 * (bytes - 1 - i)));
    PutLiteral(", A:'");
    WIN_PrintWithAttribute(c, bytes, kCharAttribute << 8, 0);
    PutLiteral("' ");
}
}  // namespace
void WIN_PrintByteAllBases(std::uint32_t value) {
    value &= 0xFF;
    PutLiteral("H:");
    WIN_PrintHex2(value);
    PutLiteral(", D:+");
    WIN_PrintDec3(value);
    PutLiteral("/-");
    WIN_PrintDec3(256 - value);
    PutLiteral(", O:");
    WIN_PrintOctal8(value);
    PutLiteral(", B:");
    WIN_PrintBinary8(value);
    PutCharsOf(value, 1);
}
void WIN_PrintWordAllBases(std::uint32_t value) {
    value &= 0xFFFF;
    PutLiteral("H:");
    WIN_PrintHex4(value);
    PutLiteral(", D:+");
    WIN_PrintDec5(value);
    PutLiteral("/-");
    WIN_PrintDec5(65536 - value);
    PutLiteral(", O:");
    WIN_PrintOctal16(value);
    PutLiteral(", B:");
    WIN_PrintBinary8(value >> 8);
    PutLiteral("_");
    WIN_PrintBinary8(value & 0xFF);
    PutCharsOf(value, 2);
}
void WIN_PrintLongAllBases(std::uint32_t value) {
    PutLiteral("H:");
    WIN_PrintHex8(value);
    PutLiteral(", D:+");
    WIN_PrintDec10(value);
    PutLiteral("/-");
    char b[12];
    WIN_PutChars(b, PutFixed(b, (1ull << 32) - value, 10));
    PutLiteral(", O:");
    WIN_PrintOctal32(value);
}
void WIN_PrintLongAsChars(std::uint32_t value) { PutCharsOf(value, 4); }

void WIN_PrintTime(std::int64_t time) { Print(WIN_FormatTime, time); }
void WIN_PrintTimeTrimmed(std::int64_t time) { Print(WIN_FormatTimeTrimmed, time); }
void WIN_PrintTimeLong(std::int64_t time) { Print(WIN_FormatTimeLong, time); }
void WIN_PrintTimeLongTrimmed(std::int64_t time) { Print(WIN_FormatTimeLongTrimmed, time); }
void WIN_PrintFrequency(std::uint64_t hertz) { Print(WIN_FormatFrequency, hertz); }
void WIN_PrintPercentMilli(std::uint32_t milliPercent) { Print(WIN_FormatPercentMilli, milliPercent); }
void WIN_PrintFloat(SoftFloat value) { Print(FLOAT_FormatDefault, value); }

namespace {



}  // namespace
void WIN_DrawPercentBar(int resolution, std::uint32_t value, int width, int advance, bool logarithmic) {
    const int start = WIN_Output().column;
    if (resolution < 1) resolution = 1;
    // Values above 100 % fill the bar and stop there, in both scales.
    const std::uint32_t clamped = value > kFullPercent ? kFullPercent : value;
    std::int64_t d;
    if (logarithmic) {
        d = clamped < 1000 ? 0 : WIN_LogScale(clamped, width * resolution);
    } else {
        d = static_cast<std::int64_t>(clamped) * resolution * width / kFullPercent;
    }
    const std::int64_t full = d / resolution;
    WIN_SetAttribute(kBarItemTag);
    const std::uint32_t fullCell = kBarItemTag | kBarAttribute | static_cast<std::uint32_t>(kBarCellBase + resolution);
    for (std::int64_t i = 0; i < full; ++i) WIN_PutCell(fullCell);
    if (full == 0 && value != 0 && d < resolution) {
        const char minimal = kMinimalMark;
        WIN_PutChars(&minimal, 1);
    } else if (d % resolution != 0) {
        WIN_PutCell(kBarItemTag | kBarAttribute | static_cast<std::uint32_t>(kBarCellBase + d - full * resolution));
    }
    WIN_TabToColumn(start + advance);
}
int WIN_CopyExpandingTabs(char* buf, const char* text, int size, int column) {
    const int tab = WIN_Output().tabWidth;
    int n = 0;
    for (const char* p = text; *p && n < size; ++p) {
        if (*p != '\t') {
            buf[n++] = *p;
            continue;
        }
        do {
            buf[n++] = ' ';
        } while (n < size && (column + n) % tab != 0);
    }
    return n;
}
