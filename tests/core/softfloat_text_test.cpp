/*
 * Checks the conversion between decimal text and the software format in both directions. Fixed
 * tables give the exact texts, end positions and fault positions, and random values are compared
 * with the host's strtold and snprintf. Format, Default and Parse wrap the routines so that a case
 * fits on one line. FLOAT_Format reports a length and writes no terminating zero, while
 * FLOAT_Parse returns null on success or a pointer to the character at fault. The last two tests
 * feed both routines arbitrary input to check that they keep within their buffers.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/softfloat_support.h"

namespace {

// The string is built from the returned length, since the buffer has no terminator to stop at.
std::string Format(SoftFloat a, int digits, int mode) {
    char buf[FLOAT_FORMAT_MAX];
    const int n = FLOAT_Format(buf, a, digits, mode);
    return std::string(buf, static_cast<std::size_t>(n));
}

std::string Default(SoftFloat a) {
    char buf[FLOAT_FORMAT_MAX];
    return std::string(buf, static_cast<std::size_t>(FLOAT_FormatDefault(buf, a)));
}

// For texts expected to be valid. A fault stores nothing, so r is initialised to give the caller a
// defined value even when the check fails.
SoftFloat Parse(const char* text) {
    SoftFloat r{};
    const char* fault = FLOAT_Parse(text, &r, nullptr);
    EXPECT_EQ(fault, nullptr) << text;
    return r;
}

TEST(SoftFloatParse, ReadsDecimalNumbers) {
    struct Case {
        const char* text;
        long double value;
        // Number of characters taken: in "12e-3," the comma stays unread and the result is 5.
        int end;
    };
    const Case cases[] = {
        {"1.5e3", 1500.0L, 5},
        {"-2.25", -2.25L, 5},
        {"+7", 7.0L, 2},
        {".5", 0.5L, 2},
        {"5.", 5.0L, 2},
        {"0.000001", 1e-6L, 8},
        {"12e-3,", 0.012L, 5},
        {"1E+2x", 100.0L, 4},
        {"3e", 3.0L, 2},        // nothing after the E: exponent 0, the E is taken
        {"4e-", 4.0L, 3},
        {"1e40", 1e40L, 4},
        {"1e-40", 1e-40L, 5},
        {"1234567890123456789", 1234567890123456789.0L, 19},
        {"0000000000000000000000001", 1.0L, 25},  // leading zeros are not significant
        {"0.1", 0.1L, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SoftFloat r{};
        const char* end = nullptr;
        // Has to stop the test on a fault, as end would still be null in the next check.
        ASSERT_EQ(FLOAT_Parse(c.text, &r, &end), nullptr);
        EXPECT_EQ(end - c.text, c.end);
        EXPECT_EQ(r.cls, 15);
        const long double got = SoftToLong(r);
        // Each power of ten is applied to a 60- or 62-bit mantissa, so up to 40 of them lose
        // a few units of the last bit.
        EXPECT_LE(std::fabs(got - c.value), std::fabs(c.value) * 128 * kUlp);
    }
    // Zero of either sign is the canonical zero.
    for (const char* z : {"0", "-0", "-0.000e5", "0e40"}) {
        SoftFloat r = Parse(z);
        EXPECT_TRUE(FLOAT_IsZero(r)) << z;
        EXPECT_EQ(r.sign, 0) << z;
        EXPECT_EQ(Default(r), "0.0") << z;
    }
}

TEST(SoftFloatParse, FaultsReturnTheirPositionAndStoreNothing) {
    struct Case {
        const char* text;
        // Index of the character that breaks the rule. In "1e0041" the leading zeros are harmless
        // and the final 1 lifts the exponent to 41, so it is 5. "18446744073709551615" would fit
        // 64 bits but is refused at its twentieth digit.
        int fault;
    };
    const Case cases[] = {
        {"1e41", 3},                    // exponent above 40
        {"1e-41", 4},
        {"1e0041", 5},
        {"99999999999999999999", 19},  // twentieth digit
        {"3.14159265358979323846", 20},
        {"18446744073709551615", 19},
        {"1.2.3", 3},                   // second point
        {"..5", 1},
        {"-", 1},                       // no digit at all
        {"", 0},
        {"e5", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Both outputs start with known values, so anything stored on the way to a fault would
        // show.
        SoftFloat r = FLOAT_TWO;
        const char* end = c.text + 100;
        const char* fault = FLOAT_Parse(c.text, &r, &end);
        ASSERT_NE(fault, nullptr);
        EXPECT_EQ(fault - c.text, c.fault);
        EXPECT_TRUE(FLOAT_Equal(r, FLOAT_TWO));
        EXPECT_EQ(end, c.text + 100);
    }
}

TEST(SoftFloatFormat, ExactTexts) {
    // The divisor comes first, so this is 1 / 0 and the next line is -1 / 0.
    const SoftFloat inf = FLOAT_Divide(FLOAT_ZERO, FLOAT_ONE);
    const SoftFloat minf = FLOAT_Divide(FLOAT_ZERO, FLOAT_Negate(FLOAT_ONE));
    struct Case {
        SoftFloat value;
        // digits counts significant digits. Mode 0 chooses the layout, -1 asks for an exponent,
        // and a positive mode is the number of places after the point.
        int digits, mode;
        const char* text;
    };
    // With an exponent, the power is lowered to a multiple of three: 0.0001 has exponent -4, which
    // becomes -6 and leaves 100.0. In fixed mode with 5 digits and 2 places, 1.23956789 is first
    // rounded to 1.2396 and then cut to 1.23.
    const Case cases[] = {
        {inf, 15, 0, "INF"},
        {minf, 15, 0, "-INF"},
        {FLOAT_NAN, 15, 0, "NAN"},
        {SoftFloat{0, 0, 0, FLOAT_CLASS_SNAN}, 15, 3, "SNAN"},
        {SoftFloat{0, 0, 0, 130}, 15, 0, "???"},
        {FLOAT_ZERO, 15, 0, "0.0"},
        {FLOAT_ZERO, 15, -1, "0.0"},
        {SoftFloat{0, 0, 1, FLOAT_CLASS_ZERO}, 15, 0, "-0.0"},
        {FLOAT_ZERO, 10, 3, "       0.000"},
        // Automatic mode: fixed point for decimal exponents -3..6, else multiples of three.
        {Parse("1500"), 15, 0, "1500.0"},
        {Parse("0.001"), 15, 0, "0.001"},
        {Parse("0.0001"), 15, 0, "100.0e-6"},
        {Parse("12345678"), 15, 0, "12.345678e+6"},
        {Parse("1234567"), 15, 0, "1234567.0"},
        {Parse("-0.5"), 15, 0, "-0.5"},
        {Parse("999999.99999999999"), 15, 0, "1000000.0"},  // rounding carries into c
        {Parse("9999999.5"), 7, 0, "10.0e+6"},
        {Parse("123456"), 3, 0, "123000.0"},                 // fewer digits than places
        {Parse("1e40"), 15, 0, "10.0e+39"},
        {Parse("-2.5e-20"), 15, 0, "-25.0e-21"},
        // Exponential mode; an exponent of 0 is left out.
        {Parse("1.5"), 15, -1, "1.5"},
        {Parse("1500"), 15, -1, "1.5e+3"},
        {Parse("0.1"), 15, -1, "100.0e-3"},
        {Parse("12345678"), 2, -1, "12.0e+6"},
        // Fixed mode: digits + 2 columns, right-aligned, cut and not rounded again.
        {Parse("2.5"), 10, 3, "       2.500"},
        {Parse("-2.5"), 10, 3, "      -2.500"},
        {Parse("0.0125"), 10, 3, "       0.012"},
        {Parse("0.00125"), 10, 3, "       0.001"},
        {Parse("0.000125"), 10, 3, "125.0e-6"},          // first digit beyond the fraction
        {Parse("1234567"), 10, 3, " 1234567.000"},
        {Parse("12345678"), 10, 3, "12.345678e+6"},     // integer part does not fit
        {Parse("2.5"), 4, 9, " 2.500"},                   // r limited to digits - 1
        {Parse("1.23456789"), 5, 2, "   1.23"},
        {Parse("1.23956789"), 5, 2, "   1.23"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Format(c.value, c.digits, c.mode), c.text)
            << "digits " << c.digits << " mode " << c.mode << " want " << c.text;
    }
}

TEST(SoftFloatFormat, DefaultUsesTheClassDigits) {
    // 1 / 3 with classes 20 and 15, so the result has class 15 and prints fifteen digits.
    const SoftFloat third = FLOAT_Divide(FLOAT_FromInt64(3), Parse("1.0"));
    EXPECT_EQ(third.cls, 15);
    EXPECT_EQ(Default(third), "0.333333333333333");
    // 2 / 3 in class 10: ten digits, with the last one rounded up to 7.
    EXPECT_EQ(Default(FLOAT_Divide(FLOAT_FromInt(3), FLOAT_FromInt(2))), "0.6666666667");
    EXPECT_EQ(Default(FLOAT_Divide(FLOAT_FromInt64(3), FLOAT_FromInt64(1))), "0.3333333333333333333");
    // 10 / 4; trailing zeros are dropped.
    EXPECT_EQ(Default(FLOAT_Divide(FLOAT_FromInt64(4), FLOAT_FromInt64(10))), "2.5");
    // Integers and short binary fractions keep all nineteen digits.
    EXPECT_EQ(Default(FLOAT_FromInt64(12345)), "12345.0");
    EXPECT_EQ(Default(FLOAT_FromInt64(INT64_MIN)), "-9.223372036854775808e+18");
    // 2^64 - 1 has twenty digits, so the final 15 is rounded to 2 in the nineteenth place.
    EXPECT_EQ(Default(FLOAT_FromUnsigned64(~0ull)), "18.44674407370955162e+18");
    EXPECT_EQ(Default(FLOAT_ScalePower2(-3, FLOAT_FromInt64(1))), "0.125");
    EXPECT_EQ(Default(FLOAT_LN2), "0.6931471805599453094");
    EXPECT_EQ(Default(FLOAT_SQRT2), "1.414213562373095049");
}

TEST(SoftFloatFormat, RandomValuesRoundTripThroughHostParsing) {
    SoftRandom rnd;
    for (int i = 0; i < 5000; ++i) {
        // Binary exponents up to 3000 are about 10^903, far outside double, so the comparison
        // needs long double and strtold.
        const SoftFloat a = rnd.Next(3000);
        const long double want = SoftToLong(a);
        for (int mode : {-1, 0}) {
            const std::string text = Format(a, 15, mode);
            const long double got = std::strtold(text.c_str(), nullptr);
            // Half a unit of the fifteenth digit, for a leading digit of 1.
            ASSERT_LE(std::fabs(got - want), std::fabs(want) * 6e-15L) << text;
        }
        const std::string full = Format(a, 19, -1);
        const long double got = std::strtold(full.c_str(), nullptr);
        // Nineteen digits are the mantissa's own precision: a few units of the last one.
        ASSERT_LE(std::fabs(got - want), std::fabs(want) * 1e-17L) << full;
        // Our own parser reads our own text back (within its exponent range).
        if (std::fabs(want) < 1e30L && std::fabs(want) > 1e-30L) {
            // The limits of 1e30 keep the printed exponent well inside the parser's range of 40
            // either way.
            SoftFloat back{};
            const std::string text = Format(a, 15, 0);
            ASSERT_EQ(FLOAT_Parse(text.c_str(), &back, nullptr), nullptr) << text;
            ASSERT_LE(std::fabs(SoftToLong(back) - want), std::fabs(want) * 7e-15L) << text;
        }
    }
}

TEST(SoftFloatFormat, FifteenDigitsAgreeWithTheHost) {
    // Away from rounding ties our fifteen digits are the host's.
    SoftRandom rnd;
    int compared = 0;
    for (int i = 0; i < 3000; ++i) {
        // Only positive values: a minus sign would shift the fixed character positions used below.
        const SoftFloat a = rnd.NextPositive(150);
        char host[64];
        std::snprintf(host, sizeof host, "%.14Le", SoftToLong(a));
        // Joins the first digit with the fourteen after the point, leaving out the point itself.
        const std::string digits = std::string(host, 1) + std::string(host + 2, 14);
        const std::string next = [&] {
            char more[64];
            std::snprintf(more, sizeof more, "%.18Le", SoftToLong(a));
            // With the point at index 1, digit k of the text stands at index k, so index 16 is the
            // sixteenth digit.
            return std::string(more + 16, 4);  // digits 16..19 decide how close to a tie
        }();
        // Next digits of 49 or 50 lie too close to a half, where the last bits of error could turn
        // the rounding the other way.
        if (next.substr(0, 2) == "49" || next.substr(0, 2) == "50") continue;
        std::string ours;
        for (char ch : Format(a, 15, -1)) {
            // Digits of the exponent must not be counted as digits of the number.
            if (ch == 'e') break;
            if (ch >= '0' && ch <= '9') ours += ch;
        }
        // The formatter drops trailing zeros, so "1.5e+3" yields 15 and is filled up to fifteen
        // digits.
        ours.resize(15, '0');
        EXPECT_EQ(ours, digits) << host;
        ++compared;
    }
    // The filter should drop about two values in a hundred; this makes sure that it has not
    // skipped most of the test.
    EXPECT_GT(compared, 2500);
}

}  // namespace

namespace {

TEST(SoftFloatFormat, AnyBitPatternStaysInsideTheBuffer) {
    std::mt19937_64 gen(99);
    for (int i = 0; i < 20000; ++i) {
        SoftFloat a;
        // The shift also produces unnormalised mantissas, which the formatter must cope with.
        a.mantissa = gen() >> (gen() % 64);
        a.exponent = static_cast<std::int16_t>(gen());
        a.sign = static_cast<std::uint8_t>(gen() & 1);
        // About a third of the classes are arbitrary bytes, the rest lie in 0 to 39.
        a.cls = static_cast<std::uint8_t>(gen() % 3 == 0 ? gen() : gen() % 40);
        // Gives -5 to 24 digits and, in the next line, modes -3 to 26, so values outside the
        // useful range are included.
        const int digits = static_cast<int>(gen() % 30) - 5;
        const int mode = static_cast<int>(gen() % 30) - 3;
        // Sixteen spare bytes behind the allowed maximum make an overrun visible.
        char buf[FLOAT_FORMAT_MAX + 16];
        std::memset(buf, '#', sizeof buf);
        const int n = FLOAT_Format(buf, a, digits, mode);
        ASSERT_GT(n, 0);
        ASSERT_LE(n, static_cast<int>(FLOAT_FORMAT_MAX));
        // Nothing from the returned length onwards may change, not even by a terminating zero.
        for (std::size_t k = static_cast<std::size_t>(n); k < sizeof buf; ++k) ASSERT_EQ(buf[k], '#');
    }
}

TEST(SoftFloatParse, ArbitraryTextNeverReadsPastItsEnd) {
    std::mt19937_64 gen(5);
    const char alphabet[] = "0123456789.eE+-x ";
    for (int i = 0; i < 20000; ++i) {
        std::string text;
        const int len = static_cast<int>(gen() % 30);
        // The - 1 leaves out the alphabet's own terminating zero, which would end the text early.
        for (int k = 0; k < len; ++k) text += alphabet[gen() % (sizeof alphabet - 1)];
        SoftFloat r{};
        const char* end = nullptr;
        const char* fault = FLOAT_Parse(text.c_str(), &r, &end);
        // On a fault end is not stored, so the fault position shows how far the parser got.
        const char* stop = fault ? fault : end;
        ASSERT_GE(stop, text.c_str());
        // Stopping at the terminating zero itself is allowed, as when the whole text is a number.
        ASSERT_LE(stop, text.c_str() + text.size());
    }
}

}  // namespace
