// The number formatters: every notation in which the system shows a number.
//
// A formatter writes into the caller's buffer, without a terminator, and returns the number of
// characters written. Hexadecimal digits are upper case.
//
// Time values are signed counts of 1/12,800,000,000 s (12,800,000 per millisecond).
// Fixed-width fields keep their width while the value fits; a value with more digits than a
// 64-bit field has room for widens the field rather than losing digits.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/softfloat.h"

// Upper-case digit pair of a byte ("00".."FF").
const char* WIN_HexPair(std::uint8_t byte);

// Time formatters show the power of ten (e3, e-3, e-6) instead of unit letters while set.
void WIN_SetTimeExponentDisplay(bool on);
bool WIN_TimeExponentDisplay();
void WIN_ResetNumberPrinters();

// --- Hexadecimal ---------------------------------------------------------------------------
int WIN_FormatHex2(char* buf, std::uint32_t value);
int WIN_FormatHex4(char* buf, std::uint32_t value);
int WIN_FormatHex6(char* buf, std::uint32_t value);
int WIN_FormatHex8(char* buf, std::uint32_t value);
int WIN_FormatHex8Blanked(char* buf, std::uint32_t value);
int WIN_FormatHexLeft8(char* buf, std::uint32_t value);
int WIN_FormatHexCompact(char* buf, std::uint32_t value);
int WIN_FormatHexLeadingZero(char* buf, std::uint32_t value);
int WIN_FormatSignedHex(char* buf, std::int32_t value);
int WIN_FormatHex0x(char* buf, std::uint32_t value);
int WIN_FormatSignedHex0x(char* buf, std::int32_t value);
int WIN_FormatHexPadded8(char* buf, std::uint32_t value);
int WIN_FormatHexCentered10(char* buf, std::uint32_t value);
int WIN_FormatHex48(char* buf, const std::uint8_t bytes[6]);  // least significant byte first
int WIN_FormatHex64(char* buf, std::uint64_t value);
int WIN_FormatHex64Compact(char* buf, std::uint64_t value);
int WIN_FormatHex0x64(char* buf, std::uint64_t value);
int WIN_FormatHexPadded16(char* buf, std::uint64_t value);
int WIN_FormatHexMask(char* buf, std::uint32_t value, std::uint32_t mask);  // mask bit set = don't care

// --- Decimal -------------------------------------------------------------------------------
int WIN_FormatDec2(char* buf, std::uint32_t value);
int WIN_FormatDec3(char* buf, std::uint32_t value);
int WIN_FormatDec3Blanked(char* buf, std::uint32_t value);
int WIN_FormatDec5(char* buf, std::uint32_t value);
int WIN_FormatDec5Blanked(char* buf, std::uint32_t value);
int WIN_FormatSignedDec5(char* buf, std::int32_t value);
int WIN_FormatDecShort(char* buf, std::uint32_t value);
int WIN_FormatDec10(char* buf, std::uint32_t value);
int WIN_FormatDec10Padded(char* buf, std::uint32_t value);
int WIN_FormatDecimal(char* buf, std::uint32_t value);
int WIN_FormatUnsignedDot(char* buf, std::uint32_t value);
int WIN_FormatSignedDecimal(char* buf, std::int32_t value);
int WIN_FormatDecimalDot(char* buf, std::int32_t value);
int WIN_FormatSignedRight11(char* buf, std::int32_t value);
int WIN_FormatDecimalCentered(char* buf, std::uint32_t value);
int WIN_FormatDecimalDotCentered(char* buf, std::uint32_t value);
int WIN_FormatDec64Fixed15(char* buf, std::uint64_t value);
int WIN_FormatDec64Padded15(char* buf, std::uint64_t value);
int WIN_FormatSigned64Padded16(char* buf, std::int64_t value);
int WIN_FormatDec20Zero(char* buf, std::uint64_t value);
int WIN_FormatDec20Blank(char* buf, std::uint64_t value);
int WIN_FormatSigned64Right21(char* buf, std::int64_t value);
int WIN_FormatSignedDecimal64(char* buf, std::int64_t value);
int WIN_FormatSignedDecimal64Dot(char* buf, std::int64_t value);
int WIN_FormatDecimal64(char* buf, std::uint64_t value);
int WIN_FormatCount10(char* buf, std::int64_t value);
int WIN_FormatBinary8(char* buf, std::uint32_t value);
int WIN_FormatBinary32(char* buf, std::uint32_t value);
int WIN_FormatBinaryAuto(char* buf, std::uint32_t value);
int WIN_FormatBinary64(char* buf, std::uint64_t value);
int WIN_FormatBinaryAuto64(char* buf, std::uint64_t value);
int WIN_FormatBinaryLiteral32(char* buf, std::uint32_t value);
int WIN_FormatBinaryLiteral(char* buf, std::uint64_t value);
int WIN_FormatMaskedBinary(char* buf, std::uint32_t value, std::uint32_t mask);
int WIN_FormatMaskedBinary64(char* buf, std::uint64_t value, std::uint64_t mask);
int WIN_FormatBitmask(char* buf, std::uint32_t value, std::uint32_t mask);
int WIN_FormatBitmask64(char* buf, std::uint64_t value, std::uint64_t mask);

// --- Times, frequencies, percentages, floats -------------------------------------------------
int WIN_FormatTime(char* buf, std::int64_t time);             // 10 columns
int WIN_FormatTimeTrimmed(char* buf, std::int64_t time);
int WIN_FormatTimeLong(char* buf, std::int64_t time);         // 20 columns, seconds
int WIN_FormatTimeLongTrimmed(char* buf, std::int64_t time);
int WIN_FormatFrequency(char* buf, std::uint64_t hertz);
int WIN_FormatPercentMilli(char* buf, std::uint32_t milliPercent);

// --- Text builders ---------------------------------------------------------------------------
int WIN_CopyString(char* buf, const char* text);
int WIN_QuoteString(char* buf, const char* text);     // "..." with embedded quotes doubled
int WIN_CopyQuotedName(char* buf, const char* text);  // quoted only when it holds a blank
int WIN_CopyBytes(char* buf, const void* source, int n);

// --- Percentage bars -------------------------------------------------------------------------
// Values are in 1/100,000 (100,000 = 100 %). `resolution` is the window's bar resolution: the
// sub-steps per cell (character 120 + k draws a cell filled k sub-steps).
int WIN_LogScale(std::uint32_t value, int length);
// Ruler: 51 characters (linear) or 50 blanks and two zero bytes with marks (logarithmic); the
// caption is copied with its terminating zero. Either pointer may be null.
void WIN_FormatPercentScale(char* ruler, char* caption, int resolution, int width, bool logarithmic);
