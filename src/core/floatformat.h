// Target floating-point formats: the 24 binary layouts a target program may keep real numbers
// in, converted to and from SoftFloat. Both directions see the number as an N-byte integer whose
// first byte is the least significant; the caller applies the target's byte order (copied for a
// little-endian target, all N bytes reversed for a big-endian one). The byte and word exchanges
// of the formats themselves are applied here.
//
// Kept beside the software floating point so that the debugger core (data lists, D.F()) and the
// HLL engine (float variables) share one converter without reaching up to each other.
#pragma once

#include <cstdint>

#include "core/softfloat.h"

// Format codes (the low byte of a format word).
enum FloatFormatCode : int {
    FLOATFMT_IEEE = 1,
    FLOATFMT_IEEEDBL = 2,
    FLOATFMT_MFFP = 3,
    FLOATFMT_IEEEEXT = 4,     // 80-bit extended in a 96-bit container
    FLOATFMT_IEEEREV = 5,
    FLOATFMT_DSP16 = 6,
    FLOATFMT_IEEES = 7,
    FLOATFMT_IEEEDBLS = 8,
    FLOATFMT_PDP11 = 9,
    FLOATFMT_PDP11DBL = 10,
    FLOATFMT_DSP16FIX = 11,
    FLOATFMT_DSP32FIX = 12,
    FLOATFMT_IEEEEXT10 = 13,
    FLOATFMT_M56 = 14,
    FLOATFMT_F24 = 15,
    FLOATFMT_F48 = 16,
    FLOATFMT_IEEEDBLT = 17,
    FLOATFMT_F16 = 18,
    FLOATFMT_F32 = 19,
    FLOATFMT_M560 = 20,
    FLOATFMT_M561 = 21,
    FLOATFMT_RTOSUH = 22,
    FLOATFMT_RTOSUHD = 23,
    FLOATFMT_DSP16C = 24,
};
constexpr int FLOATFMT_LAST = FLOATFMT_DSP16C;
constexpr int FLOATFMT_MAX_WIDTH = 12;  // bytes of the widest format

// A format word: bits 15-12 the width in bytes, bit 8 set for a float format, bits 7-0 the code.
constexpr std::uint32_t FLOATFMT_WORD_FLOAT = 0x100;
constexpr int FloatFormatWordWidth(std::uint32_t word) { return static_cast<int>((word >> 12) & 0xF); }
constexpr int FloatFormatWordCode(std::uint32_t word) { return static_cast<int>(word & 0xFF); }
constexpr bool FloatFormatWordIsFloat(std::uint32_t word) { return (word & FLOATFMT_WORD_FLOAT) != 0; }

// One keyword record of the float format table (the FLOAT group of the data-list switches and
// the first argument of DATA.FLOAT()).
struct FloatFormatKeyword {
    const char* keyword;
    const char* alias;  // the short form, null when the format has none
    std::uint32_t word;
};

// The table in code order, ended by a record with a null keyword.
const FloatFormatKeyword* FLOAT_FormatKeywords();
// The record whose keyword or short form is name (any case); null when none is.
const FloatFormatKeyword* FLOAT_FindFormatKeyword(const char* name);

// Width in bytes of a format; a code outside 1..24 is IEEE single, in this and both converters.
int FLOAT_FormatWidth(int code);

// Reads the format's width from bytes; maps every pattern to a number, zero, infinity or NaN. The
// result's class is the format's count of significant decimal digits.
SoftFloat HLL_FloatFromTarget(int code, const std::uint8_t* bytes);
// Writes value as exactly the format's width into out. Infinities, NaNs and exponents beyond the
// format become INF, the quiet NaN and a signed zero in the IEEE layouts; in the others the
// largest magnitude with the value's sign, and zero below their range.
void HLL_ConvertFloatFormat(int code, std::uint8_t* out, SoftFloat value);
