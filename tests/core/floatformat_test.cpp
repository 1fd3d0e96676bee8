/*
 * Converts numbers between SoftFloat and the target's float layouts and checks both directions.
 * Cases spell a pattern as hex digits with the most significant first; FromHex turns them into the
 * least-significant-first bytes that HLL_FloatFromTarget takes, and Written sends a value through
 * HLL_ConvertFloatFormat and returns hex again, so a failure shows both patterns. Value and Shown
 * do the same for numbers as text. The tests go from hand-picked patterns over zeros, widths and
 * the keyword table to bytes made by a compiler and finally to random bytes. They share no state
 * beyond these helpers.
 */
#include "core/floatformat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "core/fixtures/floats/float_values.h"
#include "core/softfloat_support.h"

namespace {

// "INF", "-INF", "NAN", "SNAN" or a decimal number (read by the host, exact for long doubles).
SoftFloat Value(const char* text) {
    // The special names have to be handled before strtold: it would read "SNAN" as no number at
    // all and return 0.
    if (!std::strcmp(text, "INF")) return FLOAT_INFINITY;
    if (!std::strcmp(text, "-INF")) return FLOAT_MINUS_INFINITY;
    // A signalling NaN is built here as FLOAT_NAN with its class replaced, so the two differ in
    // cls alone.
    SoftFloat v = FLOAT_NAN;
    if (!std::strcmp(text, "NAN")) return v;
    v.cls = FLOAT_CLASS_SNAN;
    if (!std::strcmp(text, "SNAN")) return v;
    // The decimal is rounded to the host's long double first, and the format under test sees that
    // value. With a 15-bit exponent -1.0e4000 still arrives finite, so the overflow happens in the
    // conversion and not here.
    return LongToSoft(std::strtold(text, nullptr));
}

// The returned length bounds the string, so the result does not depend on a terminator in out.
std::string Shown(const SoftFloat& v) {
    char out[FLOAT_FORMAT_MAX];
    return std::string(out, static_cast<std::size_t>(FLOAT_FormatDefault(out, v)));
}

// The N-byte integer as hex digits, most significant first, from bytes least significant first.
std::string Hex(const std::uint8_t* bytes, int n) {
    // The high half of each byte comes first, so the bytes 00 00 80 3F give "3F800000".
    static const char kDigits[] = "0123456789ABCDEF";
    std::string s;
    for (int i = n - 1; i >= 0; --i) {
        s += kDigits[bytes[i] >> 4];
        s += kDigits[bytes[i] & 15];
    }
    return s;
}

// The inverse of Hex: pair 0 of "3F800000" is "3F" and goes to the last index, 3. The size is
// halved with truncation, so an odd last digit would be dropped.
std::vector<std::uint8_t> FromHex(const std::string& hex) {
    std::vector<std::uint8_t> bytes(hex.size() / 2);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[bytes.size() - 1 - i] = static_cast<std::uint8_t>(std::stoul(hex.substr(2 * i, 2), nullptr, 16));
    return bytes;
}

// Writes value and checks that exactly the format's width was written.
std::string Written(int code, const SoftFloat& value) {
    // The four bytes beyond the widest format are a guard zone, which gives even that format
    // something to overrun.
    std::uint8_t out[FLOATFMT_MAX_WIDTH + 4];
    // A fill that is not zero also shows a write that is too short: the bytes left alone turn up
    // as "A5" in the returned digits.
    std::memset(out, 0xA5, sizeof out);
    HLL_ConvertFloatFormat(code, out, value);
    const int width = FLOAT_FormatWidth(code);
    for (std::size_t i = static_cast<std::size_t>(width); i < sizeof out; ++i)
        EXPECT_EQ(out[i], 0xA5) << "code " << code << " wrote past its width at " << i;
    return Hex(out, width);
}

// The values are bits, so kBoth is kRead | kWrite and a case is tested with & for each direction.
enum Direction { kRead = 1, kWrite = 2, kBoth = 3 };
struct Case {
    int code;
    const char* bits;  // the N-byte integer, most significant first: exactly the format's width
    // For a read this is also the exact text Shown must give, hence "1.0" and not "1". Write-only
    // cases are free in their spelling, such as "1e30".
    const char* value;
    int direction;
};

// A case is marked for one direction where the other would not give it back. 80000000 reads as
// -0.0, but a zero is written as all zero bits; INF written as MFFP becomes the largest magnitude,
// which no longer reads as INF.
TEST(FloatFormat, EdgeCasesBothWays) {
    // Some cases worked out. Codes 0 and 25 behave like the IEEE single: C0500000 is -1.625 * 2 =
    // -3.25. MFFP C00000BF is the fraction 0.75 with sign bit 0x80 and exponent 0x3F, one below
    // 0x40, so -0.75 / 2 = -0.375. Just below 1.0 singles are 2^-24 apart: 0.99999999 is nearer to
    // 1.0, while -0.99999997 is nearer to -0.99999994, which is BF7FFFFF.
    const Case kCases[] = {
        {FLOATFMT_IEEE, "3F800000", "1.0", kBoth},
        {FLOATFMT_IEEE, "80000000", "-0.0", kRead},
        {FLOATFMT_IEEE, "00000001", "0.0", kRead},  // a denormal
        {FLOATFMT_IEEE, "7FC00000", "NAN", kBoth},
        {FLOATFMT_IEEE, "7F800001", "NAN", kRead},
        {FLOATFMT_IEEE, "FF800000", "-INF", kBoth},
        {FLOATFMT_IEEE, "7FC00000", "SNAN", kWrite},
        {0, "3F800000", "1.0", kBoth},
        {25, "C0500000", "-3.25", kBoth},
        {FLOATFMT_IEEEEXT10, "7FFF8000000000000000", "INF", kBoth},
        {FLOATFMT_IEEEEXT10, "FFFF0000000000000000", "-INF", kRead},  // the leading bit is not looked at
        {FLOATFMT_IEEEEXT10, "7FFF4000000000000000", "NAN", kRead},
        {FLOATFMT_IEEEEXT10, "7FFFC000000000000000", "NAN", kBoth},
        {FLOATFMT_IEEEEXT10, "7FFF0000000000000001", "SNAN", kRead},
        {FLOATFMT_IEEEEXT10, "3FFF8000000000000000", "1.0", kBoth},
        {FLOATFMT_IEEEEXT, "BFFF0000C000000000000000", "-1.5", kBoth},
        {FLOATFMT_IEEEEXT, "7FFF00000000000000000000", "INF", kBoth},
        {FLOATFMT_IEEEEXT, "3FFFFFFF8000000000000000", "1.0", kRead},  // the middle word is ignored
        {FLOATFMT_IEEEREV, "0000803F", "1.0", kBoth},
        {FLOATFMT_IEEES, "00003F80", "1.0", kBoth},
        {FLOATFMT_IEEEDBL, "3FF0000000000000", "1.0", kBoth},
        {FLOATFMT_IEEEDBL, "7FF8000000000000", "NAN", kBoth},
        {FLOATFMT_IEEEDBL, "FFF0000000000000", "-INF", kBoth},
        {FLOATFMT_IEEEDBLS, "0000000000003FF0", "1.0", kBoth},
        {FLOATFMT_IEEEDBLT, "000000003FF00000", "1.0", kBoth},
        {FLOATFMT_DSP16FIX, "8000", "-1.0", kRead},
        {FLOATFMT_DSP16FIX, "C000", "-0.5", kBoth},
        {FLOATFMT_DSP32FIX, "80000000", "-1.0", kRead},
        {FLOATFMT_DSP32FIX, "60000000", "0.75", kBoth},
        {FLOATFMT_F16, "C000", "-0.5", kBoth},
        {FLOATFMT_F16, "A000", "-0.75", kBoth},
        {FLOATFMT_F24, "C00000", "-0.5", kBoth},
        {FLOATFMT_F32, "40000000", "0.5", kBoth},
        {FLOATFMT_F48, "A00000000000", "-0.75", kBoth},
        {FLOATFMT_DSP16C, "80000000", "-1.0", kRead},
        {FLOATFMT_DSP16C, "A0000000", "-0.75", kBoth},
        {FLOATFMT_DSP16, "4000FFFF", "0.25", kBoth},
        {FLOATFMT_DSP16, "C0000001", "-1.0", kBoth},
        {FLOATFMT_DSP16, "0000007F", "0.0", kRead},
        {FLOATFMT_PDP11, "00004080", "1.0", kBoth},
        {FLOATFMT_PDP11, "00000000", "0.0", kBoth},
        {FLOATFMT_PDP11, "00000080", "0.0", kRead},  // exponent field 1
        {FLOATFMT_PDP11DBL, "0000000000000000", "0.0", kBoth},
        {FLOATFMT_PDP11DBL, "0000000000004080", "1.0", kBoth},
        {FLOATFMT_MFFP, "80000041", "1.0", kBoth},
        {FLOATFMT_MFFP, "C00000BF", "-0.375", kBoth},
        {FLOATFMT_MFFP, "7FFFFF41", "0.0", kRead},
        {FLOATFMT_M56, "400000002000", "1.0", kBoth},
        {FLOATFMT_M560, "400000000080", "1.0", kBoth},
        {FLOATFMT_M561, "A000007F", "-0.75", kBoth},
        {FLOATFMT_RTOSUH, "01400000", "1.0", kBoth},
        {FLOATFMT_RTOSUH, "FFC00000", "-0.25", kBoth},
        {FLOATFMT_RTOSUHD, "0140000000000000", "1.0", kBoth},
        // Decimal values between two IEEE numbers take the nearest; a carry moves the exponent.
        {FLOATFMT_IEEE, "3DCCCCCD", "0.1", kWrite},
        {FLOATFMT_IEEE, "7149F2CA", "1e30", kWrite},
        {FLOATFMT_IEEE, "40533333", "3.3", kWrite},
        {FLOATFMT_IEEE, "3EC00000", "0.375", kBoth},
        {FLOATFMT_IEEE, "3F800000", "0.99999999", kWrite},
        {FLOATFMT_IEEE, "BF7FFFFF", "-0.99999997", kWrite},
        {FLOATFMT_IEEEDBL, "3FB999999999999A", "0.1", kWrite},
        {FLOATFMT_IEEEDBL, "46293E5939A08CEA", "1e30", kWrite},
        // Beyond a format: the IEEE layouts take INF or a signed zero; the others their largest
        // magnitude with the sign, or zero below their range.
        {FLOATFMT_IEEE, "7F800000", "1.0e300", kWrite},
        {FLOATFMT_IEEE, "80000000", "-1.0e-300", kWrite},
        {FLOATFMT_IEEEDBL, "FFF0000000000000", "-1.0e4000", kWrite},
        {FLOATFMT_MFFP, "FFFFFF7F", "INF", kWrite},
        {FLOATFMT_MFFP, "FFFFFFFF", "-1.0e300", kWrite},
        {FLOATFMT_MFFP, "00000000", "1.0e-300", kWrite},
        {FLOATFMT_PDP11, "FFFF7FFF", "NAN", kWrite},
        {FLOATFMT_PDP11DBL, "FFFFFFFFFFFFFFFF", "-INF", kWrite},
        {FLOATFMT_M560, "7FFFFF0000FF", "1.0e300", kWrite},
        {FLOATFMT_M560, "8000000000FF", "-1.0e300", kWrite},
        {FLOATFMT_M56, "000000000000", "-1.0e-3000", kWrite},
        {FLOATFMT_DSP16C, "80007FFF", "-INF", kWrite},
        {FLOATFMT_DSP16, "FFFF7FFF", "-INF", kWrite},
        {FLOATFMT_RTOSUH, "7F7FFFFF", "1.0e300", kWrite},
        {FLOATFMT_RTOSUH, "00000000", "1.0e-300", kWrite},
        // Fractions saturate from 1.0 on; a value too small to show is zero, never -1.0.
        {FLOATFMT_DSP32FIX, "7FFFFFFF", "2.0", kWrite},
        {FLOATFMT_DSP32FIX, "FFFFFFFF", "-1.0", kWrite},
        {FLOATFMT_DSP32FIX, "00000000", "-1.0e-20", kWrite},
        {FLOATFMT_DSP16FIX, "0000", "-0.00001", kWrite},
        {FLOATFMT_DSP16FIX, "7FFF", "INF", kWrite},
        {FLOATFMT_F16, "7FFF", "1.0", kWrite},
        {FLOATFMT_F16, "8000", "-2.0", kWrite},
        {FLOATFMT_F48, "800000000000", "-INF", kWrite},
        // Rounding that carries out of the mantissa moves the exponent instead of wrapping.
        {FLOATFMT_DSP16, "40000001", "0.999999", kWrite},
        {FLOATFMT_M561, "40000080", "0.99999", kWrite},
        {FLOATFMT_M560, "C00000000080", "-0.99999999", kWrite},
    };
    for (const Case& c : kCases) {
        // Written has an expectation of its own that cannot name the case, so the trace does.
        SCOPED_TRACE(std::string("code ") + std::to_string(c.code) + " " + c.bits + " " + c.value);
        const std::string bits = c.bits;
        if (c.direction & kRead) {
            // The read takes as many bytes as the format is wide. A shorter string would let it
            // run past the vector, so a mismatch ends the test before the call.
            ASSERT_EQ(bits.size(), 2u * static_cast<std::size_t>(FLOAT_FormatWidth(c.code)));
            // The temporary vector lives to the end of the full expression, long enough for the
            // pointer passed to the read.
            EXPECT_EQ(Shown(HLL_FloatFromTarget(c.code, FromHex(bits).data())), c.value);
        }
        if (c.direction & kWrite) {
            EXPECT_EQ(Written(c.code, Value(c.value)), bits);
        }
    }
}

TEST(FloatFormat, ZeroOfEitherSignIsAllZeroBitsAtEveryWidth) {
    SoftFloat negative = FLOAT_ZERO;
    negative.sign = 1;
    // A zero spelled out with other fields set as well. It must come out as zero bits too, so a
    // writer cannot rely on every field matching FLOAT_ZERO.
    const SoftFloat unnormalised{0, 12, 0, 7};
    // The loop runs one code past the last format, which covers an unknown code as well as code 0.
    for (int code = 0; code <= FLOATFMT_LAST + 1; ++code)
        for (const SoftFloat& z : {FLOAT_ZERO, negative, unnormalised}) {
            const std::string bits = Written(code, z);
            EXPECT_EQ(bits, std::string(bits.size(), '0')) << "code " << code;
        }
    // Indexed by format code, with code 0 first: entry 4 is the 12-byte layout and entry 13 the
    // 10-byte one. A new format needs an entry, since a missing one would be filled with 0 and
    // fail.
    const int kWidths[FLOATFMT_LAST + 1] = {4, 4, 8, 4, 12, 4, 4, 4, 8, 4, 8, 2, 4,
                                            10, 6, 3, 6, 8, 2, 4, 6, 4, 4, 8, 4};
    for (int code = 0; code <= FLOATFMT_LAST; ++code) EXPECT_EQ(FLOAT_FormatWidth(code), kWidths[code]) << code;
}

TEST(FloatFormat, ReadsCarryTheDigitsAndTheDspFudge) {
    const std::uint8_t one[4] = {0, 0, 0x80, 0x3F};
    // For an ordinary number cls is not a special class but a small count that depends on the
    // format read: 7 for the single, 16 for the double.
    EXPECT_EQ(HLL_FloatFromTarget(FLOATFMT_IEEE, one).cls, 7);
    const std::uint8_t dbl[8] = {0, 0, 0, 0, 0, 0, 0xF0, 0x3F};
    EXPECT_EQ(HLL_FloatFromTarget(FLOATFMT_IEEEDBL, dbl).cls, 16);
    // M560 mantissa 0x400000, exponent 128: 1.0 and 0x19999998 / 2^32 units of 2^-22 above it.
    const std::vector<std::uint8_t> m560 = FromHex("400000000080");
    const SoftFloat v = HLL_FloatFromTarget(FLOATFMT_M560, m560.data());
    // The expected value is about 1.0 + 0.1 * 2^-22 = 1.0000000238. The table above shows the same
    // pattern as "1.0", so the text hides the difference and the fields are compared instead.
    const SoftFloat want = FLOAT_Add(FLOAT_ONE, FLOAT_Make(0x19999998, -32 - 22, 0, 20));
    EXPECT_EQ(v.mantissa, want.mantissa);
    EXPECT_EQ(v.exponent, want.exponent);
    // Extended denormals read and write back exactly.
    const std::vector<std::uint8_t> tiny = FromHex("80000000000000000003");
    const SoftFloat t = HLL_FloatFromTarget(FLOATFMT_IEEEEXT10, tiny.data());
    // Sign set, exponent field 0 and mantissa 3 mean -3 * 2^(1 - 16383 - 63) = -3 * 2^-16445. The
    // 1.0L matters, because ldexp on a double would underflow to 0.
    EXPECT_EQ(SoftToLong(t), -3 * std::ldexp(1.0L, -16445));
    EXPECT_EQ(Written(FLOATFMT_IEEEEXT10, t), "80000000000000000003");
}

TEST(FloatFormat, KeywordTable) {
    struct Name {
        const char* name;
        std::uint32_t word;
    };
    // Word 0 stands for a name that must not be found. The other names are looked up in mixed
    // case, which the search has to ignore.
    for (const Name& n : {Name{"ieee", 0x4101}, Name{"ID", 0x8102}, Name{"IeeeXt", 0}, Name{"IX", 0xC104},
                          Name{"ix10", 0xA10D}, Name{"D16C", 0x4118}, Name{"M561", 0x4115}, Name{"MFFP", 0x4103},
                          Name{"FLOAT", 0}, Name{"", 0}}) {
        const FloatFormatKeyword* k = FLOAT_FindFormatKeyword(n.name);
        EXPECT_EQ(k ? k->word : 0u, n.word) << n.name;
    }
    // Counting starts at 1 because code 0 has no keyword. The table has to list the formats in the
    // order of their codes and ends with a null keyword.
    int code = 1;
    for (const FloatFormatKeyword* k = FLOAT_FormatKeywords(); k->keyword; ++k, ++code) {
        EXPECT_EQ(FloatFormatWordCode(k->word), code) << k->keyword;
        EXPECT_TRUE(FloatFormatWordIsFloat(k->word));
        EXPECT_EQ(FloatFormatWordWidth(k->word), FLOAT_FormatWidth(code));
    }
    // Ending exactly here proves that there is one keyword for each code from 1 to FLOATFMT_LAST.
    EXPECT_EQ(code, FLOATFMT_LAST + 1);
}

// The m68k compiler is the oracle: its bytes of each value (big-endian, so reversed into the
// N-byte integer) read as the host's value of the same literal, and writing that value gives
// them back.
template <typename T>
void ExpectLikeCompiler(const std::vector<std::uint8_t>& data, std::size_t& at, int code, int width,
                        const std::vector<T>& values) {
    // The offset is passed by reference and stays behind the last value read, so the next call
    // continues there with another type.
    for (const T host : values) {
        SCOPED_TRACE("code " + std::to_string(code) + " at " + std::to_string(at));
        // A failed assertion leaves only this helper, not the test that called it.
        ASSERT_LE(at + static_cast<std::size_t>(width), data.size());
        std::vector<std::uint8_t> bytes(data.begin() + static_cast<std::ptrdiff_t>(at),
                                        data.begin() + static_cast<std::ptrdiff_t>(at) + width);
        // Moved before the checks, because a NaN leaves the round early and its bytes still have
        // to be consumed.
        at += static_cast<std::size_t>(width);
        std::vector<std::uint8_t> little(bytes.rbegin(), bytes.rend());
        const SoftFloat read = HLL_FloatFromTarget(code, little.data());
        // A NaN equals nothing, not even itself, so the class is checked in place of the value.
        if (std::isnan(host)) {
            EXPECT_EQ(read.cls, FLOAT_CLASS_NAN);  // the NaN written is the canonical quiet one, not the compiler's
            continue;
        }
        SoftFloat want;
        if (std::isinf(host)) want = host < 0 ? FLOAT_MINUS_INFINITY : FLOAT_INFINITY;
        else want = LongToSoft(host);
        if (std::isinf(host)) {
            EXPECT_EQ(read.cls, FLOAT_CLASS_INF);
            EXPECT_EQ(read.sign, want.sign);
        } else {
            // Widening float or double to long double is exact, so plain equality is the right
            // test.
            EXPECT_EQ(SoftToLong(read), static_cast<long double>(host));
        }
        // The host's value is written, not the one just read, so an error in reading cannot cancel
        // an error in writing.
        EXPECT_EQ(Written(code, want), Hex(little.data(), width));
    }
}

TEST(FloatFormat, IeeeFormatsMatchTheCompilersBytes) {
#ifndef ZQ7_COREFIX_DIR
    GTEST_SKIP() << "m68k compiler not found";
#else
    std::ifstream in(std::string(ZQ7_COREFIX_DIR) + "/floats.data", std::ios::binary);
    ASSERT_TRUE(in) << "float fixture missing";
    const std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t at = 0;
    // The three calls follow the layout of the data: floats, then doubles, then long doubles. They
    // share the offset and cannot be reordered.
    ExpectLikeCompiler<float>(data, at, FLOATFMT_IEEE, 4, {FIXTURE_FLOATS});
    ExpectLikeCompiler<double>(data, at, FLOATFMT_IEEEDBL, 8, {FIXTURE_DOUBLES});
    // Rounds the offset up to a multiple of 4, where the long doubles start: 13 would become 16,
    // and 12 stays 12.
    at = (at + 3) & ~std::size_t{3};
    ExpectLikeCompiler<long double>(data, at, FLOATFMT_IEEEEXT, 12, {FIXTURE_LONG_DOUBLES});
    // Leftover bytes mean that the value lists and the compiled data no longer have the same
    // length.
    EXPECT_EQ(at, data.size());
#endif
}

// Every bit pattern reads as something and writes back within its width (under the sanitizers
// this also finds shifts out of range); the layouts that hold every value they read write it
// back exactly.
TEST(FloatFormatFuzz, EveryPatternReadsAndWritesWithinItsWidth) {
    // Formats whose values are compared after the round trip. The others only have to read and to
    // write within their width.
    const int kExact[] = {FLOATFMT_IEEE,     FLOATFMT_IEEEDBL,  FLOATFMT_MFFP,     FLOATFMT_IEEEEXT,
                          FLOATFMT_IEEEREV,  FLOATFMT_IEEES,    FLOATFMT_IEEEDBLS, FLOATFMT_PDP11,
                          FLOATFMT_PDP11DBL, FLOATFMT_IEEEEXT10, FLOATFMT_IEEEDBLT};
    // A fixed seed makes a failing pattern come back on the next run.
    std::mt19937_64 gen(20261228);
    for (int code = 0; code <= FLOATFMT_LAST + 1; ++code) {
        const bool exact = std::find(std::begin(kExact), std::end(kExact), code) != std::end(kExact);
        for (int i = 0; i < 4000; ++i) {
            std::uint8_t bytes[FLOATFMT_MAX_WIDTH];
            // The full buffer is filled whatever the format's width, so a narrower format simply
            // ignores the rest.
            for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(gen());
            const SoftFloat v = HLL_FloatFromTarget(code, bytes);
            ASSERT_TRUE(v.cls >= FLOAT_CLASS_SNAN || v.cls <= 18) << code;
            // Written stands before the test for exact formats, so its guard check covers inexact
            // formats and special values too.
            const std::vector<std::uint8_t> again = FromHex(Written(code, v));
            if (!exact || v.cls >= FLOAT_CLASS_SPECIAL) continue;
            const SoftFloat back = HLL_FloatFromTarget(code, again.data());
            // Fields are compared and not bytes, because different patterns may read as one value:
            // the middle word of FLOATFMT_IEEEEXT is ignored, for example.
            EXPECT_TRUE(back.mantissa == v.mantissa && back.exponent == v.exponent && back.sign == v.sign)
                << "code " << code << ": " << Shown(v) << " came back as " << Shown(back);
        }
    }
}

}  // namespace
