// Software floating point: the one number type behind every Float value of the system, and the
// 64-bit integer helpers it is built on. No operation touches the hardware floating-point unit.
//
// A SoftFloat is m x 2^e with a 64-bit mantissa; its class byte is either the number of
// significant decimal digits a finite value is worth (0..127) or one of the special classes.
#pragma once

#include <cstddef>
#include <cstdint>

// A trivial aggregate, so that it can live in unions and be copied as bytes; initialise it from
// a constant such as FLOAT_ZERO.
struct SoftFloat {
    std::uint64_t mantissa;  // m; normalised finite numbers have bit 63 set
    std::int16_t exponent;   // e; the value is m x 2^e
    std::uint8_t sign;       // 0 positive, 1 negative
    std::uint8_t cls;        // digits (0..127) or a special class below
};

// Special classes. Read as signed bytes they order SNAN < NAN < INF < ZERO.
constexpr std::uint8_t FLOAT_CLASS_ZERO = 255;
constexpr std::uint8_t FLOAT_CLASS_INF = 254;
constexpr std::uint8_t FLOAT_CLASS_NAN = 253;
constexpr std::uint8_t FLOAT_CLASS_SNAN = 252;
constexpr std::uint8_t FLOAT_CLASS_SPECIAL = 128;  // this and above: not a finite number

// Precision classes given by the conversions.
constexpr std::uint8_t FLOAT_DIGITS_INT32 = 10;
constexpr std::uint8_t FLOAT_DIGITS_INT64 = 20;
constexpr std::uint8_t FLOAT_DIGITS_TEXT = 15;

// Longest text FLOAT_Format can write (no terminator is written).
constexpr std::size_t FLOAT_FORMAT_MAX = 64;

// Built-in constants (class 20 unless special).
inline constexpr SoftFloat FLOAT_ZERO{0, 0, 0, FLOAT_CLASS_ZERO};
inline constexpr SoftFloat FLOAT_NAN{0, 0, 0, FLOAT_CLASS_NAN};
inline constexpr SoftFloat FLOAT_INFINITY{0x8000000000000000ull, 16383, 0, FLOAT_CLASS_INF};
inline constexpr SoftFloat FLOAT_MINUS_INFINITY{0x8000000000000000ull, 16383, 1, FLOAT_CLASS_INF};
inline constexpr SoftFloat FLOAT_LARGEST{0x8000000000000000ull, 16383, 0, 20};
inline constexpr SoftFloat FLOAT_LARGEST_NEGATIVE{0x8000000000000000ull, 16383, 1, 20};
inline constexpr SoftFloat FLOAT_HALF{0x8000000000000000ull, -64, 0, 20};
inline constexpr SoftFloat FLOAT_ONE{0x8000000000000000ull, -63, 0, 20};
inline constexpr SoftFloat FLOAT_TWO{0x8000000000000000ull, -62, 0, 20};
inline constexpr SoftFloat FLOAT_512{0x8000000000000000ull, -54, 0, 20};
inline constexpr SoftFloat FLOAT_SQRT2{0xB504F333F9DE6484ull, -63, 0, 20};
inline constexpr SoftFloat FLOAT_LN2{0xB17217F7D1CF79ABull, -64, 0, 20};
inline constexpr SoftFloat FLOAT_LOG10E{0xDE5BD8A937287195ull, -65, 0, 20};
inline constexpr SoftFloat FLOAT_LOG2E{0xB8AA3B295C17F0BBull, -63, 0, 20};
inline constexpr SoftFloat FLOAT_LN10{0x935D8DDDAAA8AC16ull, -62, 0, 20};

// Normalises in place (finite: top mantissa bit set; mantissa 0 becomes zero); returns the class.
std::uint8_t FLOAT_Normalize(SoftFloat& a);
// The normalised number m x 2^e of the given sign and class, e taken wide: beyond the exponent
// field it becomes an infinity or zero; m 0 gives zero.
SoftFloat FLOAT_Make(std::uint64_t m, std::int32_t e, std::uint8_t sign, std::uint8_t cls);

SoftFloat FLOAT_Add(SoftFloat a, SoftFloat b);        // a + b
SoftFloat FLOAT_Subtract(SoftFloat s, SoftFloat m);   // m - s: the subtrahend comes first
SoftFloat FLOAT_Multiply(SoftFloat a, SoftFloat b);   // a x b
SoftFloat FLOAT_Divide(SoftFloat d, SoftFloat n);     // n / d: the divisor comes first
SoftFloat FLOAT_Negate(SoftFloat a);                  // a zero stays unchanged
SoftFloat FLOAT_Abs(SoftFloat a);
SoftFloat FLOAT_ScalePower2(int n, SoftFloat a);      // a x 2^n

int FLOAT_Equal(SoftFloat a, SoftFloat b);
int FLOAT_Less(SoftFloat a, SoftFloat b);             // 1 when a < b
int FLOAT_NearlyEqual(SoftFloat a, SoftFloat b, SoftFloat tolerance);
int FLOAT_IsNegative(SoftFloat a);
int FLOAT_IsZero(SoftFloat a);
int FLOAT_IsInfinite(SoftFloat a);
int FLOAT_IsNaN(SoftFloat a);

SoftFloat FLOAT_FromInt(std::int32_t v);
SoftFloat FLOAT_FromUnsigned(std::uint32_t v);
SoftFloat FLOAT_FromInt64(std::int64_t v);
SoftFloat FLOAT_FromUnsigned64(std::uint64_t v);

std::int32_t FLOAT_ToInt(SoftFloat a);               // truncated, saturating
std::int64_t FLOAT_ToInt64(SoftFloat a);             // truncated, saturating
std::int64_t FLOAT_ToInt64Saturated(SoftFloat a);    // rounded half away from zero, saturating
std::uint64_t FLOAT_ToUnsigned64(SoftFloat a);       // truncated; negative and too large: all ones

// Reads a decimal number at text. Success: returns null, stores the value and, when end is
// given, the position after the number. Fault: returns the offending position, stores nothing.
const char* FLOAT_Parse(const char* text, SoftFloat* result, const char** end);
// The same with a written decimal exponent of up to `exponentLimit` (FLOAT_Parse allows 40): the
// literals of a program's source reach the range of its doubles and beyond, where the value
// becomes infinite or zero.
const char* FLOAT_ParseWide(const char* text, SoftFloat* result, const char** end, int exponentLimit);

// Writes decimal text (no terminator, at most FLOAT_FORMAT_MAX characters) and returns its length.
// mode -1: exponential; 0: automatic; r > 0: fixed with r fraction digits in digits + 2 columns.
int FLOAT_Format(char* output, SoftFloat a, int digits, int mode);
int FLOAT_FormatDefault(char* output, SoftFloat a);  // digits = the class, mode 0

SoftFloat FLOAT_Sqrt(SoftFloat a);
SoftFloat FLOAT_Log(SoftFloat a);
SoftFloat FLOAT_Log10(SoftFloat a);
SoftFloat FLOAT_Exp(SoftFloat a);
SoftFloat FLOAT_Exp10(SoftFloat a);

// 64-bit integer routines.
// Quotient of dividend / divisor; the remainder is stored when remainder is given. A zero divisor
// gives the quotient all ones and the dividend's low word as remainder instead of trapping.
std::uint64_t WIN_DivideU64(std::uint32_t divisor, std::uint64_t dividend,
                            std::uint32_t* remainder = nullptr);
// High half of x * y without the carries of the low partial products (at most 2 below exact).
std::uint64_t WIN_MultiplyU64(std::uint64_t x, std::uint64_t y);
// dividend - (dividend / divisor) x divisor; a zero divisor gives the dividend, and the most
// negative value by -1 gives 0 (no trap).
std::uint64_t INT64_UnsignedRemainder(std::uint64_t divisor, std::uint64_t dividend);
std::int64_t INT64_SignedRemainder(std::int64_t divisor, std::int64_t dividend);
std::uint64_t INT64_Load(const std::uint32_t words[2]);                  // words[0] low, words[1] high
void INT64_Store(std::uint32_t words[2], std::uint64_t value);
void FLOAT_ShiftLeft1(std::uint64_t& m);
void FLOAT_ShiftRight1(std::uint64_t& m);
// floor(X / (D / 2) x 2^63) by restoring division; D normalised, X = a normalised mantissa halved.
std::uint64_t FLOAT_DivideFraction(std::uint64_t d, std::uint64_t x);
