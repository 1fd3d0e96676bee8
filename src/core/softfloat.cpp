// Software floating point on integer words only: arithmetic, comparison, conversions,
// decimal text in both directions and the elementary functions.
#include "core/softfloat.h"

#include <cstring>

namespace {

// Exponents are kept inside the 16-bit field; one beyond it overflows to infinity or
// underflows to zero. -32768 is left out so that a negated exponent still fits 15 bits,
// which is what the decimal scaling tables cover.
constexpr int kExponentMax = 32767;
constexpr int kExponentMin = -32767;
constexpr std::uint64_t kTop = 0x8000000000000000ull;

bool IsSpecial(const SoftFloat& a) { return a.cls >= FLOAT_CLASS_SPECIAL; }
std::uint8_t MinClass(std::uint8_t a, std::uint8_t b) { return a < b ? a : b; }
// Special classes order as signed bytes: SNAN < NAN < INF < ZERO (and all below any finite).
std::uint8_t MinSignedClass(std::uint8_t a, std::uint8_t b) {
    return static_cast<std::int8_t>(a) < static_cast<std::int8_t>(b) ? a : b;
}

SoftFloat Infinity(std::uint8_t sign) {
    SoftFloat r = FLOAT_INFINITY;
    r.sign = sign;
    return r;
}

// Builds a normalised finite number from a mantissa and a wide exponent.
SoftFloat Pack(std::uint64_t m, std::int32_t e, std::uint8_t sign, std::uint8_t cls) {
    if (m == 0) return FLOAT_ZERO;
    if ((m >> 32) == 0) {
        m <<= 32;
        e -= 32;
    }
    while ((m >> 56) == 0) {
        m <<= 8;
        e -= 8;
    }
    while ((m & kTop) == 0) {
        m <<= 1;
        e -= 1;
    }
    if (e > kExponentMax) return Infinity(sign);
    if (e < kExponentMin) return FLOAT_ZERO;
    return SoftFloat{m, static_cast<std::int16_t>(e), sign, cls};
}

// A zero is the zero class or a finite class whose mantissa is 0 (not yet normalised).
bool IsZeroValue(const SoftFloat& a) {
    return a.cls == FLOAT_CLASS_ZERO || (!IsSpecial(a) && a.mantissa == 0);
}

std::uint64_t Div10Round(std::uint64_t m) {
    std::uint64_t q = m / 10;
    return m % 10 >= 5 ? q + 1 : q;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// 64-bit integer routines

std::uint64_t WIN_DivideU64(std::uint32_t divisor, std::uint64_t dividend, std::uint32_t* remainder) {
    if (divisor == 0) {
        if (remainder) *remainder = static_cast<std::uint32_t>(dividend);
        return ~0ull;
    }
    // Long division by 32-bit halves, so the routine needs only a 64-by-32 step.
    std::uint32_t hi = static_cast<std::uint32_t>(dividend >> 32);
    std::uint32_t lo = static_cast<std::uint32_t>(dividend);
    std::uint64_t qhi = hi / divisor;
    std::uint64_t rest = (static_cast<std::uint64_t>(hi % divisor) << 32) | lo;
    std::uint64_t qlo = rest / divisor;
    if (remainder) *remainder = static_cast<std::uint32_t>(rest % divisor);
    return (qhi << 32) | qlo;
}

std::uint64_t WIN_MultiplyU64(std::uint64_t x, std::uint64_t y) {
    std::uint64_t xl = x & 0xFFFFFFFFu, xh = x >> 32;
    std::uint64_t yl = y & 0xFFFFFFFFu, yh = y >> 32;
    return xh * yh + ((xl * yh) >> 32) + ((xh * yl) >> 32);
}

std::uint64_t INT64_UnsignedRemainder(std::uint64_t divisor, std::uint64_t dividend) {
    if (divisor == 0) return dividend;
    return dividend - (dividend / divisor) * divisor;
}

std::int64_t INT64_SignedRemainder(std::int64_t divisor, std::int64_t dividend) {
    if (divisor == 0) return dividend;
    if (divisor == -1) return 0;  // also the most negative dividend, whose quotient overflows
    return dividend - (dividend / divisor) * divisor;
}

std::uint64_t INT64_Load(const std::uint32_t words[2]) {
    return (static_cast<std::uint64_t>(words[1]) << 32) | words[0];
}

void INT64_Store(std::uint32_t words[2], std::uint64_t value) {
    words[0] = static_cast<std::uint32_t>(value);
    words[1] = static_cast<std::uint32_t>(value >> 32);
}

void FLOAT_ShiftLeft1(std::uint64_t& m) { m <<= 1; }
void FLOAT_ShiftRight1(std::uint64_t& m) { m >>= 1; }

std::uint64_t FLOAT_DivideFraction(std::uint64_t d, std::uint64_t x) {
    const std::uint64_t half = d >> 1;
    std::uint64_t q = 0;
    std::uint64_t r = x;
    if (r >= half) {
        r -= half;
        q = 1;
    }
    for (int i = 0; i < 63; ++i) {
        q <<= 1;
        r <<= 1;
        if (r >= half) {
            r -= half;
            q |= 1;
        }
    }
    return q;
}

// ---------------------------------------------------------------------------------------------
// Normalisation and arithmetic

SoftFloat FLOAT_Make(std::uint64_t m, std::int32_t e, std::uint8_t sign, std::uint8_t cls) {
    return Pack(m, e, sign, cls);
}

std::uint8_t FLOAT_Normalize(SoftFloat& a) {
    if (IsSpecial(a)) return a.cls;
    a = Pack(a.mantissa, a.exponent, a.sign, a.cls);
    return a.cls;
}

SoftFloat FLOAT_Add(SoftFloat a, SoftFloat b) {
    FLOAT_Normalize(a);
    FLOAT_Normalize(b);
    if (a.cls == FLOAT_CLASS_ZERO) return b;
    if (b.cls == FLOAT_CLASS_ZERO) return a;
    if (IsSpecial(a) || IsSpecial(b)) {
        if (!IsSpecial(b)) return a;
        if (!IsSpecial(a)) return b;
        SoftFloat r = a;
        r.cls = MinSignedClass(a.cls, b.cls);
        if (r.cls == FLOAT_CLASS_INF) r.sign = a.cls == FLOAT_CLASS_INF ? a.sign : b.sign;
        return r;
    }
    if (a.exponent < b.exponent) {
        SoftFloat t = a;
        a = b;
        b = t;
    }
    // a now has the larger exponent; align b to it.
    const int shift = a.exponent - b.exponent;
    std::uint64_t mb = shift >= 64 ? 0 : b.mantissa >> shift;
    std::uint64_t ma = a.mantissa;
    std::int32_t e = a.exponent;
    const std::uint8_t cls = MinClass(a.cls, b.cls);
    if (a.sign == b.sign) {
        return Pack((ma >> 1) + (mb >> 1), e + 1, a.sign, cls);
    }
    if (ma == mb) return FLOAT_ZERO;
    if (ma > mb) return Pack(ma - mb, e, a.sign, cls);
    return Pack(mb - ma, e, b.sign, cls);
}

SoftFloat FLOAT_Negate(SoftFloat a) {
    if (IsZeroValue(a)) return a;
    a.sign ^= 1;
    return a;
}

SoftFloat FLOAT_Subtract(SoftFloat s, SoftFloat m) { return FLOAT_Add(FLOAT_Negate(s), m); }

SoftFloat FLOAT_Abs(SoftFloat a) {
    a.sign = 0;
    return a;
}

SoftFloat FLOAT_Multiply(SoftFloat a, SoftFloat b) {
    FLOAT_Normalize(a);
    FLOAT_Normalize(b);
    const std::uint8_t sign = a.sign ^ b.sign;
    if (IsSpecial(a) && !IsSpecial(b)) return a;
    if (IsSpecial(b) && !IsSpecial(a)) return b;
    if (IsSpecial(a)) {
        SoftFloat r = a;
        r.sign = sign;
        r.cls = MinSignedClass(a.cls, b.cls);
        return r;
    }
    return Pack(WIN_MultiplyU64(a.mantissa, b.mantissa),
                static_cast<std::int32_t>(a.exponent) + b.exponent + 64, sign, MinClass(a.cls, b.cls));
}

SoftFloat FLOAT_Divide(SoftFloat d, SoftFloat n) {
    FLOAT_Normalize(d);
    FLOAT_Normalize(n);
    const std::uint8_t sign = d.sign ^ n.sign;
    if (d.cls == FLOAT_CLASS_ZERO) return Infinity(sign);
    if (IsSpecial(d) && !IsSpecial(n)) {
        // A finite number divided by infinity is zero, not infinity.
        if (d.cls == FLOAT_CLASS_INF) return FLOAT_ZERO;
        return d;
    }
    if (IsSpecial(n) && !IsSpecial(d)) return n;
    if (IsSpecial(n)) return SoftFloat{0, 0, sign, MinSignedClass(d.cls, n.cls)};
    return Pack(FLOAT_DivideFraction(d.mantissa, n.mantissa >> 1),
                static_cast<std::int32_t>(n.exponent) - d.exponent - 63, sign, MinClass(d.cls, n.cls));
}

SoftFloat FLOAT_ScalePower2(int n, SoftFloat a) {
    FLOAT_Normalize(a);
    if (IsSpecial(a)) return a;
    std::int64_t e = static_cast<std::int64_t>(a.exponent) + n;
    if (e > kExponentMax) return Infinity(a.sign);
    if (e < kExponentMin) return FLOAT_ZERO;
    a.exponent = static_cast<std::int16_t>(e);
    return a;
}

// ---------------------------------------------------------------------------------------------
// Comparison and classification

int FLOAT_Less(SoftFloat a, SoftFloat b) {
    FLOAT_Normalize(a);
    FLOAT_Normalize(b);
    if (a.sign != b.sign) return a.sign ? 1 : 0;
    if (b.cls == FLOAT_CLASS_ZERO) return a.sign ? 1 : 0;
    if (a.cls == FLOAT_CLASS_ZERO) return b.sign ? 0 : 1;
    const int positive = a.sign ? 0 : 1;
    if (a.exponent != b.exponent) return a.exponent < b.exponent ? positive : 1 - positive;
    if (a.mantissa != b.mantissa) return a.mantissa < b.mantissa ? positive : 1 - positive;
    return 0;
}

int FLOAT_Equal(SoftFloat a, SoftFloat b) {
    FLOAT_Normalize(a);
    FLOAT_Normalize(b);
    if (IsSpecial(a) && IsSpecial(b)) {
        // Specials agree in class too, so that zero never equals infinity; zeros of either sign match.
        if (a.cls != b.cls) return 0;
        return a.cls == FLOAT_CLASS_ZERO || a.sign == b.sign ? 1 : 0;
    }
    return a.mantissa == b.mantissa && a.exponent == b.exponent && a.sign == b.sign ? 1 : 0;
}

int FLOAT_NearlyEqual(SoftFloat a, SoftFloat b, SoftFloat tolerance) {
    return FLOAT_Less(FLOAT_Abs(FLOAT_Subtract(b, a)), tolerance);
}

int FLOAT_IsNegative(SoftFloat a) { return a.sign != 0 ? 1 : 0; }
int FLOAT_IsZero(SoftFloat a) { return a.cls == FLOAT_CLASS_ZERO ? 1 : 0; }
int FLOAT_IsInfinite(SoftFloat a) { return a.cls == FLOAT_CLASS_INF ? 1 : 0; }
int FLOAT_IsNaN(SoftFloat a) { return a.cls == FLOAT_CLASS_NAN ? 1 : 0; }

// ---------------------------------------------------------------------------------------------
// Integer conversions

SoftFloat FLOAT_FromUnsigned(std::uint32_t v) {
    return Pack(static_cast<std::uint64_t>(v) << 32, -32, 0, FLOAT_DIGITS_INT32);
}

SoftFloat FLOAT_FromInt(std::int32_t v) {
    const std::uint32_t mag = v < 0 ? 0u - static_cast<std::uint32_t>(v) : static_cast<std::uint32_t>(v);
    return Pack(static_cast<std::uint64_t>(mag) << 32, -32, v < 0 ? 1 : 0, FLOAT_DIGITS_INT32);
}

SoftFloat FLOAT_FromUnsigned64(std::uint64_t v) { return Pack(v, 0, 0, FLOAT_DIGITS_INT64); }

SoftFloat FLOAT_FromInt64(std::int64_t v) {
    const std::uint64_t mag = v < 0 ? 0ull - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
    return Pack(mag, 0, v < 0 ? 1 : 0, FLOAT_DIGITS_INT64);
}

namespace {

// Magnitude truncated toward zero; overflow set when it does not fit 64 bits.
std::uint64_t TruncatedMagnitude(const SoftFloat& a, bool& overflow) {
    overflow = false;
    if (a.exponent > 0) {
        overflow = true;
        return ~0ull;
    }
    if (a.exponent <= -64) return 0;
    return a.mantissa >> -a.exponent;
}

}  // namespace

namespace {

// Truncated toward zero and saturated to [-max - 1, max]; zero and the non-numbers give 0.
std::int64_t TruncateSaturating(SoftFloat a, std::uint64_t max) {
    FLOAT_Normalize(a);
    const std::int64_t high = static_cast<std::int64_t>(max);
    const std::int64_t low = -high - 1;
    if (a.cls == FLOAT_CLASS_INF) return a.sign ? low : high;
    if (IsSpecial(a)) return 0;
    bool overflow;
    const std::uint64_t mag = TruncatedMagnitude(a, overflow);
    if (a.sign) return overflow || mag > max ? low : -static_cast<std::int64_t>(mag);
    return overflow || mag > max ? high : static_cast<std::int64_t>(mag);
}

}  // namespace

std::int32_t FLOAT_ToInt(SoftFloat a) { return static_cast<std::int32_t>(TruncateSaturating(a, INT32_MAX)); }

std::int64_t FLOAT_ToInt64(SoftFloat a) { return TruncateSaturating(a, INT64_MAX); }

std::int64_t FLOAT_ToInt64Saturated(SoftFloat a) {
    FLOAT_Normalize(a);
    if (!IsSpecial(a)) {
        a = a.sign ? FLOAT_Subtract(FLOAT_HALF, a) : FLOAT_Add(a, FLOAT_HALF);
    }
    return FLOAT_ToInt64(a);
}

std::uint64_t FLOAT_ToUnsigned64(SoftFloat a) {
    FLOAT_Normalize(a);
    if (a.cls == FLOAT_CLASS_INF) return ~0ull;
    if (IsSpecial(a)) return 0;
    if (a.exponent <= -64) return 0;  // below 1, whatever the sign
    if (a.sign) return ~0ull;
    bool overflow;
    return TruncatedMagnitude(a, overflow);
}

// ---------------------------------------------------------------------------------------------
// Decimal text to number

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Largest integer that may still take one more digit without overflowing 64 bits.
constexpr std::uint64_t kDigitLimit = 1844674407370955161ull;
constexpr int kParseExponentMax = 40;
// A binary exponent this far down is zero whatever follows; stops endless fraction digits early.
constexpr std::int32_t kParseUnderflow = kExponentMin - 128;

}  // namespace

const char* FLOAT_Parse(const char* text, SoftFloat* result, const char** end) {
    return FLOAT_ParseWide(text, result, end, kParseExponentMax);
}

const char* FLOAT_ParseWide(const char* text, SoftFloat* result, const char** end, int exponentLimit) {
    const char* p = text;
    std::uint8_t sign = 0;
    if (*p == '+' || *p == '-') {
        sign = *p == '-' ? 1 : 0;
        ++p;
    }
    std::uint64_t value = 0;
    std::int64_t fractionDigits = 0;
    bool point = false;
    bool anyDigit = false;
    for (;; ++p) {
        if (IsDigit(*p)) {
            if (value >= kDigitLimit) return p;
            value = value * 10 + static_cast<std::uint64_t>(*p - '0');
            anyDigit = true;
            if (point) ++fractionDigits;
        } else if (*p == '.') {
            if (point) return p;
            point = true;
        } else {
            break;
        }
    }
    // A sign or a point alone is no number.
    if (!anyDigit) return p;
    int written = 0;
    if (*p == 'E' || *p == 'e') {
        ++p;
        bool negative = false;
        if (*p == '+' || *p == '-') {
            negative = *p == '-';
            ++p;
        }
        for (; IsDigit(*p); ++p) {
            written = written * 10 + (*p - '0');
            if (written > exponentLimit) return p;
        }
        if (negative) written = -written;
    }
    const std::int64_t decimal = written - fractionDigits;

    SoftFloat r = FLOAT_ZERO;
    if (value != 0) {
        std::uint64_t m = value;
        std::int32_t b = 0;
        if (decimal < 0) {
            // Keep the mantissa at bit 62 so that each division by ten keeps 62 bits.
            while (m & kTop) {
                m >>= 1;
                ++b;
            }
            for (std::int64_t i = 0; i < -decimal && b > kParseUnderflow; ++i) {
                while ((m & (1ull << 62)) == 0) {
                    m <<= 1;
                    --b;
                }
                const std::uint64_t rest = m % 10;
                m = m / 10 + (rest >= 5 ? 1 : 0);
            }
        } else {
            for (std::int64_t i = 0; i < decimal && b <= kExponentMax; ++i) {
                while (m >= (1ull << 60)) {
                    m >>= 1;
                    ++b;
                }
                m *= 10;
            }
        }
        r = b > kParseUnderflow ? Pack(m, b, sign, FLOAT_DIGITS_TEXT) : FLOAT_ZERO;
    }
    *result = r;
    if (end) *end = p;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Number to decimal text

namespace {

struct DecimalStep {
    std::int32_t step;
    std::uint64_t factor;
};

// Row j: 2^(2^j) split into a power of ten and a 64-bit fraction below 1.
const DecimalStep kScaleUp[15] = {
    {1, 0x3333333333333333ull},    {1, 0x6666666666666666ull},    {2, 0x28F5C28F5C28F5C3ull},
    {3, 0x4189374BC6A7EF9Eull},    {5, 0xA7C5AC471B478423ull},    {10, 0x6DF37F675EF6EADFull},
    {20, 0x2F394219248446BBull},   {39, 0x571CBEC554B60DBCull},   {78, 0x1DA48CE468E7C702ull},
    {155, 0x2252F0E5B39769DDull},  {309, 0x2E055C9A3F6BA793ull},  {617, 0x52BB45E9CF23F17Full},
    {1234, 0x1ABC81C8FF5F846Dull}, {2467, 0x1BEC53B510DAA7B4ull}, {4933, 0x1E75063A5BA91327ull},
};
// Row j: 2^-(2^j) as 10^-step times a 64-bit fraction below 1.
const DecimalStep kScaleDown[15] = {
    {0, 0x8000000000000000ull},    {0, 0x4000000000000000ull},    {1, 0xA000000000000000ull},
    {2, 0x6400000000000000ull},    {4, 0x2710000000000000ull},    {9, 0x3B9ACA0000000000ull},
    {19, 0x8AC7230489E80000ull},   {38, 0x4B3B4CA85A86C47Aull},   {77, 0xDD15FE86AFFAD912ull},
    {154, 0xBEEEFB584AFF8604ull},  {308, 0x8E679C2F5E44FF8Full},  {616, 0x4F371B3399FC2AB1ull},
    {1232, 0xF51E928179013FD4ull}, {2466, 0xEAB388127BCCAFF7ull}, {4932, 0xD72CB2A95C7EF6CDull},
};

constexpr std::uint64_t kTen19 = 10000000000000000000ull;
constexpr std::uint64_t kTimesTenLimit = 0x1999999999999999ull;

// High half of x * y with all carries, rounded on the top bit of the low half. The decimal
// scaling uses it instead of WIN_MultiplyU64: the carries that routine drops add up over the
// table steps to a few units in the nineteenth digit.
std::uint64_t MultiplyRounded(std::uint64_t x, std::uint64_t y) {
    const std::uint64_t xl = x & 0xFFFFFFFFu, xh = x >> 32;
    const std::uint64_t yl = y & 0xFFFFFFFFu, yh = y >> 32;
    const std::uint64_t ll = xl * yl, lh = xl * yh, hl = xh * yl, hh = xh * yh;
    const std::uint64_t mid = (ll >> 32) + (lh & 0xFFFFFFFFu) + (hl & 0xFFFFFFFFu);
    const std::uint64_t low = (mid << 32) | (ll & 0xFFFFFFFFu);
    std::uint64_t high = hh + (lh >> 32) + (hl >> 32) + (mid >> 32);
    if ((low & kTop) && high != ~0ull) ++high;
    return high;
}

// Values that are integers, or binary fractions short enough that m' x 10^-s = m x 2^-s fits
// 64 bits, are converted without the rounding of the scaling tables, so that 2.5 or a
// 64-bit integer shows all nineteen digits exactly.
bool ExactDecimal(std::uint64_t& m, int e, int& c) {
    if (e > 0) return false;
    int trailing = 0;
    while (((m >> trailing) & 1) == 0) ++trailing;
    const int s = -e - trailing;  // value = (m >> trailing) x 2^-s
    if (s <= 0) {
        m >>= -e;
        c = 0;
        return true;
    }
    std::uint64_t v = m >> trailing;
    for (int i = 0; i < s; ++i) {
        if (v > ~0ull / 5) return false;
        v *= 5;
    }
    m = v;
    c = -s;
    return true;
}

// The significant digits of a normalised finite number rounded to `count` digits, and the
// decimal exponent of the first one.
void ScaleToDecimal(const SoftFloat& a, int count, char digits[19], int& c) {
    std::uint64_t m = a.mantissa;
    int e = a.exponent;
    c = 0;
    if (ExactDecimal(m, e, c)) {
        // m x 10^c already holds the value without error
    } else if (e > 0) {
        for (int j = 14; j >= 0; --j) {
            if ((e & (1 << j)) == 0) continue;
            m = MultiplyRounded(m, kScaleUp[j].factor);
            c += kScaleUp[j].step;
            e &= ~(1 << j);
            while ((m & kTop) == 0 && e > 0) {
                m <<= 1;
                --e;
            }
        }
    } else if (e < 0) {
        int n = -e;
        // Rows 0 and 1 carry no power of ten, and renormalising after them would restore the
        // very bit just cleared; the last two bits are taken by a rounded shift instead.
        for (int j = 14; j >= 2; --j) {
            while (n & (1 << j)) {
                m = MultiplyRounded(m, kScaleDown[j].factor);
                c -= kScaleDown[j].step;
                n &= ~(1 << j);
                while ((m & kTop) == 0) {
                    m <<= 1;
                    ++n;
                }
            }
        }
        if (n > 0) {
            // m x 2^-n, taking the digit that the multiplication by ten below would need from
            // the bits shifted out.
            const std::uint64_t q = m >> n;
            const std::uint64_t rest = m & ((1ull << n) - 1);
            const std::uint64_t half = 1ull << (n - 1);
            if (q < kTimesTenLimit) {
                m = q * 10 + ((rest * 10 + half) >> n);
                --c;
            } else {
                m = q + (rest >= half ? 1 : 0);
            }
        }
    }
    while (m < kTimesTenLimit) {
        m *= 10;
        --c;
    }
    c += 18;
    while (m >= kTen19) {
        m = Div10Round(m);
        ++c;
    }
    // Nineteen digits are all of them: m is already rounded to them, and adding anything there
    // would show as a stray unit in the last digit of exact values.
    if (count < 19) {
        std::uint64_t add = 5;
        for (int i = 0; i < 18 - count; ++i) add *= 10;
        m += add;
        if (m >= kTen19) {
            m = Div10Round(m);
            ++c;
        }
    }
    for (int i = 18; i >= 0; --i) {
        digits[i] = static_cast<char>('0' + m % 10);
        m /= 10;
    }
}

struct TextOut {
    char* p;
    int n = 0;
    void Put(char ch) { p[n++] = ch; }
    void Digits(const char* d, int nd, int from, int to) {  // digits from..to-1, zeros beyond nd
        for (int i = from; i < to; ++i) Put(i < nd ? d[i] : '0');
    }
    // Digits from `from` to the last significant one, trailing zeros dropped down to one digit.
    void Fraction(const char* d, int nd, int from) {
        int last = nd;
        while (last > from + 1 && d[last - 1] == '0') --last;
        if (last <= from) {
            Put('0');
            return;
        }
        Digits(d, nd, from, last);
    }
};

int WriteExponential(char* output, bool negative, const char* d, int nd, int c) {
    TextOut o{output};
    const int lead = ((c % 3) + 3) % 3;
    if (negative) o.Put('-');
    o.Digits(d, nd, 0, lead + 1);
    o.Put('.');
    o.Fraction(d, nd, lead + 1);
    int x = c - lead;
    if (x != 0) {
        o.Put('e');
        o.Put(x > 0 ? '+' : '-');
        if (x < 0) x = -x;
        char buf[12];
        int k = 0;
        while (x > 0) {
            buf[k++] = static_cast<char>('0' + x % 10);
            x /= 10;
        }
        while (k > 0) o.Put(buf[--k]);
    }
    return o.n;
}

int WriteAutomatic(char* output, bool negative, const char* d, int nd, int c) {
    TextOut o{output};
    if (negative) o.Put('-');
    if (c >= 0) {
        o.Digits(d, nd, 0, c + 1);
        o.Put('.');
        o.Fraction(d, nd, c + 1);
    } else {
        o.Put('0');
        o.Put('.');
        for (int i = 0; i < -c - 1; ++i) o.Put('0');
        o.Fraction(d, nd, 0);
    }
    return o.n;
}

// Fixed layout in digits + 2 columns; returns -1 when the value does not fit it.
int WriteFixed(char* output, bool negative, const char* d, int nd, int c, int digits, int r) {
    const int integerPlaces = digits - r;
    if (c >= 0 && c + 1 > integerPlaces) return -1;
    if (c < 0 && -c > r) return -1;
    char body[FLOAT_FORMAT_MAX];
    TextOut o{body};
    o.Put(negative ? '-' : ' ');
    if (c >= 0) {
        o.Digits(d, nd, 0, c + 1);
        o.Put('.');
        o.Digits(d, nd, c + 1, c + 1 + r);
    } else {
        o.Put('0');
        o.Put('.');
        for (int i = 0; i < -c - 1; ++i) o.Put('0');
        o.Digits(d, nd, 0, r + c + 1);
    }
    const int width = digits + 2;
    int pad = width - o.n;
    int n = 0;
    while (pad-- > 0) output[n++] = ' ';
    std::memcpy(output + n, body, static_cast<std::size_t>(o.n));
    return n + o.n;
}

int WriteText(char* output, const char* text) {
    const std::size_t n = std::strlen(text);
    std::memcpy(output, text, n);
    return static_cast<int>(n);
}

}  // namespace

int FLOAT_Format(char* output, SoftFloat a, int digits, int mode) {
    FLOAT_Normalize(a);
    switch (a.cls) {
        case FLOAT_CLASS_INF: return WriteText(output, a.sign ? "-INF" : "INF");
        case FLOAT_CLASS_NAN: return WriteText(output, "NAN");
        case FLOAT_CLASS_SNAN: return WriteText(output, "SNAN");
        case FLOAT_CLASS_ZERO: break;
        default:
            if (IsSpecial(a)) return WriteText(output, "???");
    }
    if (digits > 19) digits = 19;
    if (digits < 1) digits = 1;
    const bool negative = a.sign != 0;
    if (a.cls == FLOAT_CLASS_ZERO) {
        if (mode <= 0) return WriteText(output, negative ? "-0.0" : "0.0");
        const int r = mode < digits - 1 ? mode : digits - 1;
        return WriteFixed(output, negative, "0", 1, 0, digits, r);
    }
    char d[19];
    int c = 0;
    ScaleToDecimal(a, digits, d, c);
    if (mode > 0) {
        const int r = mode < digits - 1 ? mode : digits - 1;
        const int n = WriteFixed(output, negative, d, digits, c, digits, r);
        if (n >= 0) return n;
    } else if (mode == 0 && c >= -3 && c <= 6) {
        return WriteAutomatic(output, negative, d, digits, c);
    }
    return WriteExponential(output, negative, d, digits, c);
}

int FLOAT_FormatDefault(char* output, SoftFloat a) { return FLOAT_Format(output, a, a.cls, 0); }

// ---------------------------------------------------------------------------------------------
// Elementary functions

namespace {

constexpr SoftFloat kSqrtSlope{0x925119CE075F7000ull, -64, 0, 20};
constexpr SoftFloat kSqrtOffset{0xC203C4B09E98D800ull, -64, 0, 20};

const SoftFloat kLogCoefficients[7] = {
    {0x8000000000002F04ull, -62, 0, 20}, {0xAAAAAAAAA709A302ull, -64, 0, 20},
    {0xCCCCCCD728EBFB67ull, -65, 0, 20}, {0x92491E0EC6663265ull, -65, 0, 20},
    {0xE3926B6041BB348Eull, -66, 0, 20}, {0xB975D9BFCE9E4CBEull, -66, 0, 20},
    {0xAD8CB8DE76F9F79Full, -66, 0, 20},
};

constexpr SoftFloat kExpP0{0xBD2E42AB70BDAA7Bull, -69, 0, 20};
constexpr SoftFloat kExpP1{0xA19DD4989F60DB06ull, -59, 0, 20};
constexpr SoftFloat kExpP2{0xBD3D047F734DBD67ull, -53, 0, 20};
constexpr SoftFloat kExpQ1{0xE92F287AE89542C0ull, -56, 0, 20};
constexpr SoftFloat kExpQ2{0x8881B17C3A652AD2ull, -51, 0, 20};

}  // namespace

SoftFloat FLOAT_Sqrt(SoftFloat a) {
    FLOAT_Normalize(a);
    if (a.cls == FLOAT_CLASS_ZERO || a.sign) return FLOAT_ZERO;
    if (IsSpecial(a)) return a;
    const int c = a.exponent;
    SoftFloat x = a;
    x.exponent = -64;  // x in [0.5, 1)
    SoftFloat y = FLOAT_Multiply(kSqrtSlope, FLOAT_Add(x, kSqrtOffset));
    for (int i = 0; i < 3; ++i) y = FLOAT_ScalePower2(-1, FLOAT_Add(y, FLOAT_Divide(y, x)));
    int half;
    if ((c & 1) == 0) {
        half = (c + 64) / 2;
    } else {
        half = (c + 63) / 2;
        y = FLOAT_Multiply(y, FLOAT_SQRT2);
    }
    return FLOAT_ScalePower2(half, y);
}

SoftFloat FLOAT_Log(SoftFloat a) {
    FLOAT_Normalize(a);
    if (a.cls == FLOAT_CLASS_ZERO) return FLOAT_MINUS_INFINITY;
    if (a.sign) return FLOAT_ZERO;
    if (IsSpecial(a)) return a;
    int k = a.exponent + 63;
    SoftFloat x = a;
    x.exponent = -63;  // x in [1, 2)
    // The series coefficients are fitted for x within [1/sqrt 2, sqrt 2); above it the error grows
    // to nine digits, so the upper part is taken as x / 2 with one more power of two.
    if (FLOAT_Less(FLOAT_SQRT2, x)) {
        x.exponent = -64;
        ++k;
    }
    const SoftFloat z = FLOAT_Divide(FLOAT_Add(x, FLOAT_ONE), FLOAT_Subtract(FLOAT_ONE, x));
    const SoftFloat z2 = FLOAT_Multiply(z, z);
    SoftFloat poly = kLogCoefficients[6];
    for (int i = 5; i >= 0; --i) poly = FLOAT_Add(FLOAT_Multiply(poly, z2), kLogCoefficients[i]);
    const SoftFloat lnx = FLOAT_Multiply(z, poly);
    return FLOAT_Add(lnx, FLOAT_Multiply(FLOAT_FromInt64(k), FLOAT_LN2));
}

SoftFloat FLOAT_Log10(SoftFloat a) {
    FLOAT_Normalize(a);
    if (a.cls == FLOAT_CLASS_ZERO) return FLOAT_MINUS_INFINITY;
    if (a.sign) return FLOAT_ZERO;
    return FLOAT_Multiply(FLOAT_Log(a), FLOAT_LOG10E);
}

SoftFloat FLOAT_Exp(SoftFloat a) {
    FLOAT_Normalize(a);
    if (a.cls == FLOAT_CLASS_ZERO) return FLOAT_ONE;
    if (a.cls == FLOAT_CLASS_INF) return a.sign ? FLOAT_ZERO : FLOAT_INFINITY;
    if (IsSpecial(a)) return a;
    if (!a.sign && FLOAT_Less(FLOAT_512, a)) return FLOAT_INFINITY;
    if (a.sign && FLOAT_Less(a, FLOAT_Negate(FLOAT_512))) return FLOAT_ZERO;
    const SoftFloat y = FLOAT_Multiply(a, FLOAT_LOG2E);
    std::int64_t n = FLOAT_ToInt64(y);
    if (y.sign && !FLOAT_Equal(FLOAT_FromInt64(n), y)) --n;
    SoftFloat f = FLOAT_Subtract(FLOAT_FromInt64(n), y);  // y - n, in [0, 1)
    bool root = false;
    if (FLOAT_Less(FLOAT_HALF, f)) {
        f = FLOAT_Subtract(FLOAT_HALF, f);
        root = true;
    }
    const SoftFloat t = FLOAT_Multiply(f, f);
    const SoftFloat p = FLOAT_Add(FLOAT_Multiply(FLOAT_Add(FLOAT_Multiply(kExpP0, t), kExpP1), t), kExpP2);
    const SoftFloat q = FLOAT_Add(FLOAT_Multiply(FLOAT_Add(t, kExpQ1), t), kExpQ2);
    const SoftFloat fp = FLOAT_Multiply(f, p);
    SoftFloat r = FLOAT_Divide(FLOAT_Subtract(fp, q), FLOAT_Add(q, fp));
    if (root) r = FLOAT_Multiply(r, FLOAT_SQRT2);
    return FLOAT_ScalePower2(static_cast<int>(n), r);
}

SoftFloat FLOAT_Exp10(SoftFloat a) { return FLOAT_Exp(FLOAT_Multiply(a, FLOAT_LN10)); }
