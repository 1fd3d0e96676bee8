/*
 * Checks the number and text formatters, the printers built on them, and the percent scales and
 * bars. A formatter writes into a buffer and returns how many characters it wrote; the table tests
 * run each call through a guarded buffer that compares both the text and the count. Printers write
 * to the current output device instead, which the tests point at one line of cells and read back
 * as text or as raw cells. The output position and the exponent display are shared state, so the
 * fixture resets them around each test, and a test that prints several times resets the line in
 * between.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "win/numprint.h"
#include "win/output.h"

namespace {

// A one-line cell target of 512 cells for the printers; what it holds from column 0 up to the
// last cell written (cells that were never written stay 0).
ScreenCell g_line[512];
// The device is reset before the cells become its target; in the other order the reset could undo
// the new target.
void LineReset() {
    std::memset(g_line, 0, sizeof g_line);
    WIN_ResetOutputDevice();
    WIN_OutputToCells(g_line, 512);
}
// Columns outside the line read as 0, the same as a cell that was not written.
ScreenCell LineCell(int column) { return column >= 0 && column < 512 ? g_line[column] : 0; }
std::string LineText() {
    // Searching back from the end keeps unwritten cells in the middle, which come out as zero
    // characters. A text printed at column 3 therefore has to be compared from position 3 on.
    int used = 512;
    while (used > 0 && g_line[used - 1] == 0) --used;
    std::string s;
    for (int i = 0; i < used; ++i) s += static_cast<char>(g_line[i] & 0xFF);
    return s;
}

// Runs a formatter into a guarded buffer: what it wrote must be exactly what it counted.
std::string RunFormat(const std::function<int(char*)>& format) {
    // The guard characters fill the whole buffer, and the limit on the count keeps a stretch of
    // them behind even the longest result.
    char buf[200];
    std::memset(buf, '#', sizeof buf);
    const int n = format(buf);
    EXPECT_GE(n, 0);
    EXPECT_LT(n, 180);
    // The check begins at the count itself, so a terminating zero written there is a failure too:
    // the formatters leave ending the string to the caller.
    for (int i = n; i < 190; ++i) {
        if (buf[i] != '#') {
            ADD_FAILURE() << "wrote past its count " << n << " at " << i;
            // One report per call is enough, even if many bytes were overwritten.
            break;
        }
    }
    // Building the string from the count keeps zero bytes inside the result, which the byte copy
    // test depends on.
    return std::string(buf, static_cast<std::size_t>(n));
}

struct Case {
    const char* call;
    std::function<int(char*)> format;
    std::string want;
};
// The text of the call becomes the name shown on a failure. The lambda captures nothing, so a call
// can use only its buffer b, constants and objects with static storage, such as kBytes48.
#define CASE(expr, want) Case{#expr, [](char* b) { return expr; }, want}

void Check(const std::vector<Case>& cases) {
    for (const Case& c : cases) EXPECT_EQ(RunFormat(c.format), c.want) << c.call;
}

class NumberPrinters : public ::testing::Test {
protected:
    void SetUp() override {
        WIN_ResetNumberPrinters();
        LineReset();
    }
    void TearDown() override { WIN_ResetNumberPrinters(); }
};

// The least significant byte comes first, so the printed form begins with the last one, AB.
const std::uint8_t kBytes48[6] = {0x01, 0x02, 0x03, 0x04, 0x05, 0xAB};

// Fixed widths keep the low digits: 0x1AB in two digits is "AB". The compact form puts a zero only
// before a single letter digit, so 10 gives "0A" but 255 gives "FF"; the leading zero form does it
// for each number that begins with a letter, so 171 gives "0AB". Signed forms print a minus and
// then the magnitude, which also works for the smallest integer.
TEST_F(NumberPrinters, Hexadecimal) {
    // The padded forms round the digits up to 1, 2, 4, 8 or 16 and fill the rest with blanks, so
    // 0x123 becomes "0123" after four blanks. In a mask, set bits are the ones that do not matter:
    // 0xFF00 covers one whole byte and gives "xx" there, while 0x0F covers half a byte and forces
    // the form with one character per bit.
    Check({
        CASE(WIN_FormatHex2(b, 0x1AB), "AB"),
        CASE(WIN_FormatHex4(b, 0x12345), "2345"),
        CASE(WIN_FormatHex6(b, 0xABCDEF), "ABCDEF"),
        CASE(WIN_FormatHex8(b, 0xDEADBEEF), "DEADBEEF"),
        CASE(WIN_FormatHex8Blanked(b, 0x12), "      12"),
        CASE(WIN_FormatHex8Blanked(b, 0), "       0"),
        CASE(WIN_FormatHexLeft8(b, 0xAB), "AB      "),
        CASE(WIN_FormatHexLeft8(b, 0), "0       "),
        CASE(WIN_FormatHexCompact(b, 0), "0"),
        CASE(WIN_FormatHexCompact(b, 9), "9"),
        CASE(WIN_FormatHexCompact(b, 10), "0A"),
        CASE(WIN_FormatHexCompact(b, 255), "FF"),
        CASE(WIN_FormatHexCompact(b, 256), "100"),
        CASE(WIN_FormatHexCompact(b, 0xFFFFFFFF), "FFFFFFFF"),
        CASE(WIN_FormatHexLeadingZero(b, 171), "0AB"),
        CASE(WIN_FormatHexLeadingZero(b, 0xFFFF), "0FFFF"),
        CASE(WIN_FormatHexLeadingZero(b, 10), "0A"),
        CASE(WIN_FormatHexLeadingZero(b, 0x1234), "1234"),
        CASE(WIN_FormatSignedHex(b, -171), "-0AB"),
        CASE(WIN_FormatSignedHex(b, INT32_MIN), "-80000000"),
        CASE(WIN_FormatSignedHex(b, 0x1F), "1F"),
        CASE(WIN_FormatHex0x(b, 0x1F), "0x1F"),
        CASE(WIN_FormatSignedHex0x(b, -16), "-0x10"),
        CASE(WIN_FormatSignedHex0x(b, 5), "0x5"),
        CASE(WIN_FormatHexPadded8(b, 74565), "00012345"),
        CASE(WIN_FormatHexPadded8(b, 5), "       5"),
        CASE(WIN_FormatHexPadded8(b, 0x1F), "      1F"),
        CASE(WIN_FormatHexPadded8(b, 0x123), "    0123"),
        CASE(WIN_FormatHexCentered10(b, 5), "     5    "),
        CASE(WIN_FormatHexCentered10(b, 0xAB), "    0AB   "),
        CASE(WIN_FormatHexCentered10(b, 0xFFFFFFFF), " 0FFFFFFFF"),
        CASE(WIN_FormatHex48(b, kBytes48), "AB0504030201"),
        CASE(WIN_FormatHex64(b, 0x0123456789ABCDEFull), "0123456789ABCDEF"),
        CASE(WIN_FormatHex64Compact(b, 0xAB00000001ull), "0AB00000001"),
        CASE(WIN_FormatHex64Compact(b, 0x1F), "1F"),
        CASE(WIN_FormatHex0x64(b, 0x100000000ull), "0x100000000"),
        CASE(WIN_FormatHex0x64(b, 0xA), "0x0A"),
        CASE(WIN_FormatHexPadded16(b, 0x1234), "            1234"),
        CASE(WIN_FormatHexPadded16(b, 1ull << 32), "0000000100000000"),
        // Masks: whole don't-care bytes stay hex, anything finer switches to the bit form.
        CASE(WIN_FormatHexMask(b, 0x1234, 0xFF00), "0x0000xx34"),
        CASE(WIN_FormatHexMask(b, 0, 0xFFFFFFFF), "0xxxxxxxxx"),
        CASE(WIN_FormatHexMask(b, 0x12345678, 0), "0x12345678"),
        CASE(WIN_FormatHexMask(b, 0x1234, 0x0F), "0y000100100011xxxx"),
    });
    // The length is given because only two characters belong to the pair.
    EXPECT_EQ(std::string(WIN_HexPair(0xA5), 2), "A5");
}

// Short fixed fields drop high digits: 123456 in five digits is "23456". The short form drops them
// first and the leading zeros afterwards, so 100005 ends up as "5". Centred forms put the odd
// blank on the left.
TEST_F(NumberPrinters, Decimal) {
    // Counts fill ten columns and are cut, not rounded: 123456789 becomes "123.e6". Millions are
    // used until the value reaches 1,000,000,000,000, so 990,000,000,000 is still "990000.e6" and
    // the next step starts at "1000.e9".
    Check({
        CASE(WIN_FormatDec2(b, 1234), "34"),
        CASE(WIN_FormatDec2(b, 7), "07"),
        CASE(WIN_FormatDec3(b, 5), "005"),
        CASE(WIN_FormatDec3Blanked(b, 5), "  5"),
        CASE(WIN_FormatDec3Blanked(b, 45), " 45"),
        CASE(WIN_FormatDec5(b, 123456), "23456"),
        CASE(WIN_FormatDec5Blanked(b, 42), "   42"),
        CASE(WIN_FormatSignedDec5(b, -42), "   -42"),
        CASE(WIN_FormatSignedDec5(b, 12345), " 12345"),
        CASE(WIN_FormatSignedDec5(b, -12345), "-12345"),
        CASE(WIN_FormatDecShort(b, 1234567), "34567"),
        CASE(WIN_FormatDecShort(b, 100005), "5"),
        CASE(WIN_FormatDec10(b, 42), "0000000042"),
        CASE(WIN_FormatDec10Padded(b, 42), "        42"),
        CASE(WIN_FormatDecimal(b, 0), "0"),
        CASE(WIN_FormatUnsignedDot(b, 4294967295u), "4294967295."),
        CASE(WIN_FormatSignedDecimal(b, INT32_MIN), "-2147483648"),
        CASE(WIN_FormatDecimalDot(b, -5), "-5."),
        CASE(WIN_FormatSignedRight11(b, -42), "        -42"),
        CASE(WIN_FormatSignedRight11(b, INT32_MIN), "-2147483648"),
        CASE(WIN_FormatDecimalCentered(b, 5), "     5    "),
        CASE(WIN_FormatDecimalCentered(b, 1234567890), "1234567890"),
        CASE(WIN_FormatDecimalDotCentered(b, 5), "    5.    "),
        CASE(WIN_FormatDec64Fixed15(b, 123), "000000000000123"),
        CASE(WIN_FormatDec64Fixed15(b, 123456789012345ull), "123456789012345"),
        CASE(WIN_FormatDec64Padded15(b, 123), "            123"),
        CASE(WIN_FormatSigned64Padded16(b, -123), "            -123"),
        CASE(WIN_FormatDec20Zero(b, 1), "00000000000000000001"),
        CASE(WIN_FormatDec20Blank(b, ~0ull), "18446744073709551615"),
        CASE(WIN_FormatDec20Blank(b, 7), "                   7"),
        CASE(WIN_FormatSigned64Right21(b, INT64_MIN), " -9223372036854775808"),
        CASE(WIN_FormatSigned64Right21(b, 7), "                    7"),
        CASE(WIN_FormatSignedDecimal64(b, -5000000000LL), "-5000000000"),
        CASE(WIN_FormatSignedDecimal64(b, 42), "42"),
        CASE(WIN_FormatSignedDecimal64Dot(b, -1), "-1."),
        CASE(WIN_FormatDecimal64(b, ~0ull), "18446744073709551615"),
        // Counts: up to eight digits exact, then millions or thousands of millions.
        CASE(WIN_FormatCount10(b, 123456789), "    123.e6"),
        CASE(WIN_FormatCount10(b, 99999999), " 99999999."),
        CASE(WIN_FormatCount10(b, -5), "       -5."),
        CASE(WIN_FormatCount10(b, -123456789), "   -123.e6"),
        CASE(WIN_FormatCount10(b, 1000000000000LL), "   1000.e9"),
        CASE(WIN_FormatCount10(b, 990000000000LL), " 990000.e6"),
    });
}

// Unlike the short fields, the 64-bit ones grow: a 19-digit number in a 15-column field is printed
// whole and moves what follows. Code that lines up columns cannot rely on the width for such
// values.
TEST_F(NumberPrinters, WideValuesWidenFixedFieldsInsteadOfLosingDigits) {
    Check({
        CASE(WIN_FormatDec64Padded15(b, 1234567890123456789ull), "1234567890123456789"),
        CASE(WIN_FormatSigned64Padded16(b, INT64_MIN), "-9223372036854775808"),
        CASE(WIN_FormatDec64Fixed15(b, 1234567890123456789ull), "1234567890123456789"),
        CASE(WIN_FormatCount10(b, INT64_MAX), "9223372036.e9"),
    });
}

// The automatic forms choose 8, 16, 32 or 64 digits by the highest bit in use, so 255 takes 8 and
// 256 takes 16. A mask bit counts as in use as well: value 0 with mask 0x100 has 16 digits, with
// the x at bit 8. In the combined form an x replaces the digit, so 5 with mask 2 is "000001x1".
TEST_F(NumberPrinters, Base2AndMasks) {
    Check({
        CASE(WIN_FormatBinary8(b, 5), "00000101"),
        CASE(WIN_FormatBinary32(b, 0x80000001u), "10000000000000000000000000000001"),
        CASE(WIN_FormatBinaryAuto(b, 255), "11111111"),
        CASE(WIN_FormatBinaryAuto(b, 256), "0000000100000000"),
        CASE(WIN_FormatBinaryAuto(b, 65536), "00000000000000010000000000000000"),
        CASE(WIN_FormatBinary64(b, 1ull << 63), "1" + std::string(63, '0')),
        CASE(WIN_FormatBinaryAuto64(b, 1ull << 32), std::string(31, '0') + "1" + std::string(32, '0')),
        CASE(WIN_FormatBinaryAuto64(b, 3), "00000011"),
        CASE(WIN_FormatBinaryLiteral32(b, 3), "0y00000011"),
        CASE(WIN_FormatBinaryLiteral(b, 0x100), "0y0000000100000000"),
        CASE(WIN_FormatMaskedBinary(b, 0, 0), "00000000"),
        CASE(WIN_FormatMaskedBinary(b, 0x5, 0x2), "000001x1"),
        CASE(WIN_FormatMaskedBinary(b, 0, 0x100), "0000000x00000000"),
        CASE(WIN_FormatMaskedBinary64(b, 1, 0x100000000ull), std::string(31, '0') + "x" + std::string(31, '0') + "1"),
        CASE(WIN_FormatMaskedBinary64(b, 1, 2), "000000x1"),
        CASE(WIN_FormatBitmask(b, 0x80, 0x01), "0y1000000x"),
        CASE(WIN_FormatBitmask64(b, 0, 1), "0y0000000x"),
    });
}

TEST_F(NumberPrinters, TimesFrequenciesAndPercentages) {
    // The long form counts whole nanoseconds after rounding: 1,279,999,999 units are 99,999,999.9
    // ns and carry to 0.100000000s. Frequencies lose trailing zeros but keep one digit after the
    // point, except below 1,000 Hz, where only the point remains; MHz is the largest unit, as
    // 5000.0MHz shows. Percentages come in thousandths, so 5250 is 5.250%.
    Check({
        CASE(WIN_FormatTime(b, 0), "   0.000  "),
        CASE(WIN_FormatTime(b, 1), "   0.000  "),
        CASE(WIN_FormatTime(b, 13), "   0.001us"),
        CASE(WIN_FormatTime(b, 12800), "   1.000us"),
        CASE(WIN_FormatTime(b, 12793599), " 999.500us"),
        CASE(WIN_FormatTime(b, 12793600), "   1.000ms"),
        CASE(WIN_FormatTime(b, -12800000), "  -1.000ms"),
        CASE(WIN_FormatTime(b, 12799991808LL), "   1.000s "),
        CASE(WIN_FormatTime(b, 12800000000LL), "   1.000s "),
        CASE(WIN_FormatTime(b, -1280000000000LL), "-100.000s "),
        CASE(WIN_FormatTime(b, 12799999999999LL), "1000.000s "),
        CASE(WIN_FormatTime(b, 12800000000000LL), "   1.000ks"),
        CASE(WIN_FormatTime(b, 46080000000000LL), "   3.600ks"),
        CASE(WIN_FormatTime(b, 12800000000000000LL), "  1000.0ks"),
        CASE(WIN_FormatTime(b, INT64_MIN), "-720575.9ks"),  // wider than its field, not cut
        CASE(WIN_FormatTimeTrimmed(b, 12800000000LL), "1.000s"),
        CASE(WIN_FormatTimeTrimmed(b, 0), "0.000"),
        CASE(WIN_FormatTimeTrimmed(b, -12800), "-1.000us"),
        CASE(WIN_FormatTimeLong(b, 12800000000LL), "        1.000000000s"),
        CASE(WIN_FormatTimeLong(b, 0), "        0.000000000s"),
        CASE(WIN_FormatTimeLong(b, -12800), "       -0.000001000s"),
        CASE(WIN_FormatTimeLong(b, 1279999999), "        0.100000000s"),  // rounding carries
        CASE(WIN_FormatTimeLong(b, 12800000000LL * 3600 + 128), "     3600.000000010s"),
        CASE(WIN_FormatTimeLongTrimmed(b, 12800000000LL), "1.000000000s"),
        CASE(WIN_FormatFrequency(b, 1500000), "1.5MHz"),
        CASE(WIN_FormatFrequency(b, 1000), "1.0KHz"),
        CASE(WIN_FormatFrequency(b, 999), "999.Hz"),
        CASE(WIN_FormatFrequency(b, 50), "50.Hz"),
        CASE(WIN_FormatFrequency(b, 4500), "4.5KHz"),
        CASE(WIN_FormatFrequency(b, 12345), "12.345KHz"),
        CASE(WIN_FormatFrequency(b, 20000000), "20.0MHz"),
        CASE(WIN_FormatFrequency(b, 1843200), "1.8432MHz"),
        CASE(WIN_FormatFrequency(b, 5000000000ull), "5000.0MHz"),
        CASE(WIN_FormatPercentMilli(b, 5250), "  5.250%"),
        CASE(WIN_FormatPercentMilli(b, 100000), "100.000%"),
        CASE(WIN_FormatPercentMilli(b, 0), "  0.000%"),
    });
}

TEST_F(NumberPrinters, TimesWithTheExponentDisplay) {
    // The setting stays on for the whole test and is undone by the fixture. Exponents take the
    // place of the units in the same ten columns, which costs the small units one decimal:
    // "1.00e-6" instead of "1.000us". Seconds have no exponent and are padded with blanks.
    WIN_SetTimeExponentDisplay(true);
    Check({
        CASE(WIN_FormatTime(b, 12800), "   1.00e-6"),
        CASE(WIN_FormatTime(b, 12800000), "   1.00e-3"),
        CASE(WIN_FormatTime(b, 12800000000LL), "   1.000  "),
        CASE(WIN_FormatTime(b, 12800000000000LL), "   1.000e3"),
        CASE(WIN_FormatTime(b, 0), "   0.000  "),
        CASE(WIN_FormatTimeTrimmed(b, 12800000000LL), "1.000"),
        CASE(WIN_FormatTimeLong(b, 12800000000LL), "        1.000000000 "),
        CASE(WIN_FormatTimeLongTrimmed(b, 12800000000LL), "1.000000000"),
    });
}

TEST_F(NumberPrinters, TextBuilders) {
    // Tab stops depend on this width and on the starting column, the last argument. From column 3
    // the "a" ends at column 4, so the tab needs four blanks to reach column 8. The limit applies
    // to the expanded text, so a tab can be cut in the middle.
    WIN_SetTabWidth(8);
    // It is static so that the lambdas can use it without a capture, and the zero in the middle
    // proves that the copy goes by length.
    static const char bytes[3] = {'a', 0, 'b'};
    Check({
        CASE(WIN_CopyString(b, "abc"), "abc"),
        CASE(WIN_CopyString(b, ""), ""),
        CASE(WIN_QuoteString(b, "a\"b"), "\"a\"\"b\""),
        CASE(WIN_QuoteString(b, ""), "\"\""),
        CASE(WIN_CopyQuotedName(b, "my file"), "\"my file\""),
        CASE(WIN_CopyQuotedName(b, "file"), "file"),
        CASE(WIN_CopyExpandingTabs(b, "a\tb", 20, 0), "a       b"),
        CASE(WIN_CopyExpandingTabs(b, "a\tb", 20, 3), "a    b"),
        CASE(WIN_CopyExpandingTabs(b, "\t", 20, 8), "        "),
        CASE(WIN_CopyExpandingTabs(b, "abcdef", 3, 0), "abc"),
        CASE(WIN_CopyExpandingTabs(b, "a\tb", 4, 0), "a   "),
        CASE(WIN_CopyBytes(b, bytes, 3), std::string(bytes, 3)),
        CASE(WIN_CopyBytes(b, bytes, 0), ""),
    });
    // With stops at every fourth column the same text needs three blanks instead of seven.
    WIN_SetTabWidth(4);
    EXPECT_EQ(RunFormat([](char* b) { return WIN_CopyExpandingTabs(b, "a\tb", 20, 0); }), "a   b");
}

TEST_F(NumberPrinters, PrintersGoThroughTheOutputDevice) {
    WIN_SetPosition(3, 0);
    WIN_PrintSignedRight11(-42);
    // The field is 11 columns wide and started at column 3.
    EXPECT_EQ(WIN_Output().column, 14);
    EXPECT_EQ(LineText().substr(3), "        -42");

    LineReset();
    // The decimal part shows the value as unsigned and then minus the full range: 0x41 is 65, and
    // 65 - 256 = -191. The word form below works the same way with 65536, giving 16706 and -48830.
    WIN_PrintByteAllBases(0x41);
    EXPECT_EQ(LineText(), "H:41, D:+065/-191, O:101, B:01000001, A:'A' ");
    EXPECT_EQ(LineCell(41), 0x8800u | 'A');  // the character goes through the character table
    // The quote next to it is written directly and has no attribute bits.
    EXPECT_EQ(LineCell(40), static_cast<std::uint32_t>('\''));

    LineReset();
    WIN_PrintWordAllBases(0x4142);
    EXPECT_EQ(LineText(), "H:4142, D:+16706/-48830, O:040502, B:01000001_01000010, A:'AB' ");
    LineReset();
    WIN_PrintByteAllBases(0);
    // The comparison stops before the character part, as the value 0 has no plain letter to show
    // there.
    EXPECT_EQ(LineText().substr(0, 37), "H:00, D:+000/-256, O:000, B:00000000,");
    LineReset();
    WIN_PrintLongAllBases(1);
    EXPECT_EQ(LineText(), "H:00000001, D:+0000000001/-4294967295, O:00000000001");
    LineReset();
    // The text begins with a comma so that it can follow the other bases on the same line. The
    // highest byte is printed first.
    WIN_PrintLongAsChars(0x41424344);
    EXPECT_EQ(LineText(), ", A:'ABCD' ");

    LineReset();
    // The octal fields are 3, 6 and 11 digits wide, enough for 8, 16 and 32 bits, and run together
    // here without separators, followed by " 7" and "42".
    WIN_PrintOctal8(0xFF);
    WIN_PrintOctal16(0x8000);
    WIN_PrintOctal32(0xFFFFFFFF);
    WIN_PrintDec2Blanked(7);
    WIN_PrintDec2Blanked(42);
    EXPECT_EQ(LineText(), "37710000037777777777 742");

    LineReset();
    SoftFloat f{};
    // A null result means the text was parsed; the value is printed only then.
    ASSERT_EQ(FLOAT_Parse("1.5", &f, nullptr), nullptr);
    WIN_PrintFloat(f);
    WIN_PrintHex0x(255);
    WIN_PrintTime(12800);
    EXPECT_EQ(LineText(), "1.50xFF   1.000us");
}

// Values are thousandths of a percent, and the scale runs over two decades from 1 % to 100 %.
// Anything below 1 % gives 0, and 100 % gives the full number of steps. 10 % is the middle, but
// the result is 49 of 100, one below the exact half, and the bar and ruler tests build on that.
TEST_F(NumberPrinters, LogScale) {
    EXPECT_EQ(WIN_LogScale(100000, 100), 100);
    EXPECT_EQ(WIN_LogScale(1000, 100), 0);
    EXPECT_EQ(WIN_LogScale(10000, 100), 49);
    EXPECT_EQ(WIN_LogScale(100, 100), 0);
    EXPECT_EQ(WIN_LogScale(100000, 6642 * 10), 66420);
}

TEST_F(NumberPrinters, PercentScale) {
    char ruler[64], caption[64];
    // The filler shows how far the ruler is written: 51 cells, from 0 to 50, and no more in the
    // linear form.
    std::memset(ruler, '#', sizeof ruler);
    WIN_FormatPercentScale(ruler, caption, 1, 20, false);
    EXPECT_STREQ(caption, "0%      50%       100");
    // Marks fall on every fifth cell, which is 10 % of the 50 steps; the cells between them hold
    // 96.
    for (int i = 0; i < 51; ++i) EXPECT_EQ(ruler[i], i % 5 == 0 ? 64 : 96) << i;
    EXPECT_EQ(ruler[51], '#');
    // Either buffer may be null when only the other is wanted.
    WIN_FormatPercentScale(nullptr, caption, 1, 50, false);
    EXPECT_STREQ(caption, "0%  10%  20%  30%  40%  50%  60%  70%  80%  90% 100");
    WIN_FormatPercentScale(nullptr, caption, 1, 20, true);
    EXPECT_STREQ(caption, "1%      10%       100");

    WIN_FormatPercentScale(ruler, caption, 1, 50, true);
    EXPECT_STREQ(caption, "1%     2%        5%     10%     20%       50%   100");
    EXPECT_EQ(ruler[0], 64);   // 1 %
    EXPECT_EQ(ruler[24], 64);  // 10 %
    EXPECT_EQ(ruler[50], 64);  // 100 %
    EXPECT_EQ(ruler[11], 96);  // 3 %
    // The logarithmic ruler, unlike the linear one, ends with a zero after its last cell.
    EXPECT_EQ(ruler[51], 0);
    EXPECT_EQ(ruler[1], ' ');
    // With sub-cell resolution the mark carries its offset inside the cell.
    WIN_FormatPercentScale(ruler, nullptr, 8, 20, true);
    // 160 is 20 cells of 8 sub-steps, the same resolution the ruler was made with. A position of
    // 79, for example, falls in cell 9 with offset 7 and is stored as 71.
    const int p = WIN_LogScale(10000, 160);
    EXPECT_EQ(ruler[p / 8], 64 + p % 8);
}

TEST_F(NumberPrinters, PercentBars) {
    // Item tag 2 sits in the top byte and the bar's colour 0x56 in bits 8 to 15; the character is
    // added in the low byte.
    const std::uint32_t barCell = (2u << 24) | (0x56u << 8);
    struct Bar {
        std::uint32_t value;
        bool logarithmic;
        int full;
        std::uint32_t last;  // the cell after the full ones (0: blank of the bar attribute)
    };
    // The bar has 10 cells of 8 sub-steps, 80 in all. 55000 is 55 %, which is 44 sub-steps: five
    // full cells and 4 left over. A partial cell is character 120 plus its sub-steps, so 4 gives
    // 124, 7 gives 127 and a full cell is 128. Values too small for one sub-step still get
    // character 4, without the bar's colour, so that they differ from zero.
    const Bar bars[] = {
        {50000, false, 5, 0},                            // exactly five cells of 8 sub-steps
        {55000, false, 5, barCell | 124},                // and a partial cell of 4
        {1, false, 0, (2u << 24) | 4},                   // too small for a sub-step: minimal mark
        {0, false, 0, 0},
        {200000, false, 10, 0},                          // clamped to the full bar
        {10000, true, 4, barCell | 127},                 // log: 39 of 80 sub-steps
        {999, true, 0, (2u << 24) | 4},                  // below 1 %: still marked
        {500000, true, 10, 0},
    };
    for (const Bar& bar : bars) {
        SCOPED_TRACE(bar.value);
        // The cells must be empty again, or the check beyond the advance could see an earlier bar.
        LineReset();
        WIN_SetPosition(2, 0);
        WIN_DrawPercentBar(8, bar.value, 10, 12, bar.logarithmic);
        // The advance is 12 cells from column 2, whatever the length of the bar.
        EXPECT_EQ(WIN_Output().column, 14);
        for (int i = 0; i < bar.full; ++i) EXPECT_EQ(LineCell(2 + i), barCell | 128) << i;
        // This is the first cell after the full ones. Even a full bar of 10 leaves two cells of
        // the advance, so the cell is still inside it.
        const std::uint32_t next = LineCell(2 + bar.full);
        if (bar.last != 0) {
            EXPECT_EQ(next, bar.last);
        } else if (bar.full < 12) {
            EXPECT_EQ(next, (2u << 24) | 32u);  // the tab fills with the blank of the item tag
        }
        EXPECT_EQ(LineCell(14), 0u);  // nothing beyond the advance
    }
}

}  // namespace
