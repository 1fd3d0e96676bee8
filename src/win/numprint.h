// The number printers: each writes the text of its formatter (core/numformat.h) to the current
// output device (win/output.h).
#pragma once

#include "core/numformat.h"

void WIN_PrintHex2(std::uint32_t value);
void WIN_PrintHex4(std::uint32_t value);
void WIN_PrintHex6(std::uint32_t value);
void WIN_PrintHex8(std::uint32_t value);
void WIN_PrintHex8Blanked(std::uint32_t value);
void WIN_PrintHexLeft8(std::uint32_t value);
void WIN_PrintHexCompact(std::uint32_t value);
void WIN_PrintHexLeadingZero(std::uint32_t value);
void WIN_PrintSignedHex(std::int32_t value);
void WIN_PrintHex0x(std::uint32_t value);
void WIN_PrintHexPadded8(std::uint32_t value);
void WIN_PrintHex48(const std::uint8_t bytes[6]);
void WIN_PrintHex64(std::uint64_t value);
void WIN_PrintHex64Compact(std::uint64_t value);
void WIN_PrintHexPadded16(std::uint64_t value);

void WIN_PrintDec2(std::uint32_t value);
void WIN_PrintDec2Blanked(std::uint32_t value);
void WIN_PrintDec3(std::uint32_t value);
void WIN_PrintDec3Padded(std::uint32_t value);
void WIN_PrintDec5(std::uint32_t value);
void WIN_PrintDec5Padded(std::uint32_t value);
void WIN_PrintSignedDec5(std::int32_t value);
void WIN_PrintDecShort(std::uint32_t value);
void WIN_PrintDec10(std::uint32_t value);
void WIN_PrintDec10Padded(std::uint32_t value);
void WIN_PrintDecimal(std::uint32_t value);
void WIN_PrintSignedDecimal(std::int32_t value);
void WIN_PrintDecimalDot(std::int32_t value);
void WIN_PrintSignedRight11(std::int32_t value);  // ends 11 columns after the starting column
void WIN_PrintDecimalCentered(std::uint32_t value);
void WIN_PrintDecimalDotCentered(std::uint32_t value);
void WIN_PrintDec64Fixed15(std::uint64_t value);
void WIN_PrintDec64Padded15(std::uint64_t value);
void WIN_PrintSigned64Padded16(std::int64_t value);
void WIN_PrintDec20Blank(std::uint64_t value);
void WIN_PrintSigned64Right21(std::int64_t value);
void WIN_PrintSignedDecimal64(std::int64_t value);
void WIN_PrintDecimal64(std::uint64_t value);
void WIN_PrintCount10(std::int64_t value);

// --- Octal and base 2 ----------------------------------------------------------------------
void WIN_PrintOctal8(std::uint32_t value);
void WIN_PrintOctal16(std::uint32_t value);
void WIN_PrintOctal32(std::uint32_t value);
void WIN_PrintBinary8(std::uint32_t value);
void WIN_PrintBinaryAuto(std::uint32_t value);
void WIN_PrintBinary64(std::uint64_t value);
void WIN_PrintTime(std::int64_t time);
void WIN_PrintTimeTrimmed(std::int64_t time);
void WIN_PrintTimeLong(std::int64_t time);
void WIN_PrintTimeLongTrimmed(std::int64_t time);
void WIN_PrintFrequency(std::uint64_t hertz);
void WIN_PrintPercentMilli(std::uint32_t milliPercent);
void WIN_PrintFloat(SoftFloat value);

// --- One value in every base -----------------------------------------------------------------
void WIN_PrintByteAllBases(std::uint32_t value);
void WIN_PrintWordAllBases(std::uint32_t value);
void WIN_PrintLongAllBases(std::uint32_t value);
void WIN_PrintLongAsChars(std::uint32_t value);
void WIN_DrawPercentBar(int resolution, std::uint32_t value, int width, int advance, bool logarithmic);
// At most size characters; a tab becomes blanks up to the next multiple of the device's tab
// width, counted from the given starting column.
int WIN_CopyExpandingTabs(char* buf, const char* text, int size, int column);
