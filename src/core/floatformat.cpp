// Target floating-point formats in both directions; see floatformat.h for the byte convention.
#include "core/floatformat.h"

#include <cctype>

namespace {

constexpr std::uint64_t kTop = 0x8000000000000000ull;
constexpr std::uint32_t kFudge = 0x19999998;  // low mantissa word of the mantissa/exponent DSP formats read

const FloatFormatKeyword kKeywords[] = {
    {"IEEE", "I", 0x4101},        {"IEEEDBL", "ID", 0x8102},    {"MFFP", nullptr, 0x4103},
    {"IEEEEXT", "IX", 0xC104},    {"IEEEREV", "IR", 0x4105},    {"DSP16", "D16", 0x4106},
    {"IEEES", "IS", 0x4107},      {"IEEEDBLS", "IDS", 0x8108},  {"PDP11", "P11", 0x4109},
    {"PDP11DBL", "P11D", 0x810A}, {"DSP16FIX", "D16F", 0x210B}, {"DSP32FIX", "D32F", 0x410C},
    {"IEEEEXT10", "IX10", 0xA10D}, {"M56", nullptr, 0x610E},    {"F24", nullptr, 0x310F},
    {"F48", nullptr, 0x6110},     {"IEEEDBLT", "IDT", 0x8111},  {"F16", nullptr, 0x2112},
    {"F32", nullptr, 0x4113},     {"M560", nullptr, 0x6114},    {"M561", nullptr, 0x4115},
    {"RTOSUH", nullptr, 0x4116},  {"RTOSUHD", nullptr, 0x8117}, {"DSP16C", "D16C", 0x4118},
    {nullptr, nullptr, 0},
};

// Significant decimal digits a number read from each format is worth, by code.
constexpr std::uint8_t kDigits[FLOATFMT_LAST + 1] = {7,  7, 16, 7,  18, 7, 4,  7, 16, 7, 18, 4, 8,
                                                     18, 7, 7,  16, 16, 5, 12, 7, 5,  7, 18, 4};

int Normal(int code) { return code >= 1 && code <= FLOATFMT_LAST ? code : FLOATFMT_IEEE; }

bool SameName(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (std::toupper(static_cast<unsigned char>(*a)) != std::toupper(static_cast<unsigned char>(*b))) return false;
    return *a == *b;
}

// ---- The N-byte integer --------------------------------------------------------------------------

struct Bits {
    std::uint64_t lo;  // bytes 0-7
    std::uint32_t hi;  // bytes 8-11
};

Bits Load(const std::uint8_t* b, int n) {
    Bits r{0, 0};
    for (int i = 0; i < n; ++i) {
        if (i < 8) r.lo |= static_cast<std::uint64_t>(b[i]) << (8 * i);
        else r.hi |= static_cast<std::uint32_t>(b[i]) << (8 * (i - 8));
    }
    return r;
}

void Store(std::uint8_t* out, int n, Bits v) {
    for (int i = 0; i < n; ++i)
        out[i] = static_cast<std::uint8_t>(i < 8 ? v.lo >> (8 * i) : v.hi >> (8 * (i - 8)));
}

std::uint64_t Mask(int bits) { return bits >= 64 ? ~0ull : (1ull << bits) - 1; }
std::int64_t SignExtend(std::uint64_t v, int bits) {
    return static_cast<std::int64_t>(v << (64 - bits)) >> (64 - bits);
}
std::uint64_t Magnitude(std::int64_t v) { return v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v); }

// The word and byte exchanges of the rearranged layouts; each is its own inverse.
std::uint64_t SwapHalves16(std::uint64_t w) {
    const auto v = static_cast<std::uint32_t>(w);
    return static_cast<std::uint32_t>((v << 16) | (v >> 16));
}
std::uint64_t ReverseBytes32(std::uint64_t w) {
    const auto v = static_cast<std::uint32_t>(w);
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | ((v << 24) & 0xFF000000u);
}
std::uint64_t ReverseWords16(std::uint64_t w) {
    return (w << 48) | ((w << 16) & 0x0000FFFF00000000ull) | ((w >> 16) & 0xFFFF0000ull) | (w >> 48);
}
std::uint64_t SwapHalves32(std::uint64_t w) { return (w << 32) | (w >> 32); }

// ---- Reading -----------------------------------------------------------------------------------

SoftFloat Zero(std::uint64_t sign) {
    SoftFloat z = FLOAT_ZERO;
    z.sign = static_cast<std::uint8_t>(sign);
    return z;
}
SoftFloat Infinite(std::uint64_t sign) { return sign ? FLOAT_MINUS_INFINITY : FLOAT_INFINITY; }
SoftFloat Number(std::uint64_t m, std::int32_t e, std::uint64_t sign, std::uint8_t digits) {
    return FLOAT_Make(m, e, static_cast<std::uint8_t>(sign), digits);
}

// IEEE single or double: denormals read as zero, the all-ones exponent as infinity or NaN.
SoftFloat ReadIeee(std::uint64_t w, int expBits, int fracBits, std::uint8_t digits) {
    const std::uint64_t sign = (w >> (expBits + fracBits)) & 1;
    const int all = (1 << expBits) - 1;
    const int field = static_cast<int>((w >> fracBits) & static_cast<std::uint64_t>(all));
    const std::uint64_t fraction = w & Mask(fracBits);
    if (field == 0) return Zero(sign);
    if (field == all) return fraction ? FLOAT_NAN : Infinite(sign);
    const int bias = (1 << (expBits - 1)) - 1;
    return Number((1ull << fracBits) | fraction, field - bias - fracBits, sign, digits);
}

SoftFloat ReadExtended(std::uint64_t m, std::uint32_t se, std::uint8_t digits) {
    const std::uint64_t sign = (se >> 15) & 1;
    const int field = static_cast<int>(se & 0x7FFF);
    if (field == 0x7FFF) {
        if ((m & ~kTop) == 0) return Infinite(sign);
        SoftFloat nan = FLOAT_NAN;
        if (!(m & (kTop >> 1))) nan.cls = FLOAT_CLASS_SNAN;
        return nan;
    }
    if (field == 0) return m ? Number(m, -16445, sign, digits) : Zero(sign);
    return Number(m, field - 16446, sign, digits);
}

// PDP-11: sign, an 8-bit exponent biased by 128 and a fraction with a hidden leading bit.
SoftFloat ReadPdp(std::uint64_t n, int fracBits, int lowestField, std::uint8_t digits) {
    const int field = static_cast<int>((n >> fracBits) & 0xFF);
    if (field < lowestField) return FLOAT_ZERO;
    return Number((1ull << fracBits) | (n & Mask(fracBits)), field - 128 - (fracBits + 1), n >> (fracBits + 8),
                  digits);
}

// value = sign x M / 2^31; the sign bit alone stands for -1.0.
SoftFloat ReadSignMagnitude(std::uint32_t w, std::uint8_t digits) {
    if (w == 0) return FLOAT_ZERO;
    const std::uint32_t m = w & 0x7FFFFFFFu;
    return Number(m ? m : 0x80000000u, -31, w >> 31, digits);
}

SoftFloat ReadTwosFraction(std::uint64_t field, int n, std::uint8_t digits) {
    const std::int64_t v = SignExtend(field, n);
    if (v == 0) return FLOAT_ZERO;
    return Number(Magnitude(v), -(n - 1), v < 0, digits);
}

// A two's complement mantissa of mbits bits (fraction point after its sign) times 2^e. These DSP
// formats read a little above the stored value: the low mantissa word is not zero.
SoftFloat ReadMantissaExponent(std::uint64_t mfield, int mbits, int e, std::uint8_t digits) {
    const std::int64_t m = SignExtend(mfield, mbits);
    if (m == 0) return FLOAT_ZERO;
    return Number((Magnitude(m) << 32) | kFudge, e - (mbits - 1) - 32, m < 0, digits);
}

SoftFloat Read(int code, Bits b) {
    const std::uint8_t d = kDigits[code];
    const std::uint64_t w = b.lo;
    switch (code) {
        case FLOATFMT_IEEEREV: return ReadIeee(ReverseBytes32(w), 8, 23, d);
        case FLOATFMT_IEEES: return ReadIeee(SwapHalves16(w), 8, 23, d);
        case FLOATFMT_IEEEDBL: return ReadIeee(w, 11, 52, d);
        case FLOATFMT_IEEEDBLS: return ReadIeee(ReverseWords16(w), 11, 52, d);
        case FLOATFMT_IEEEDBLT: return ReadIeee(SwapHalves32(w), 11, 52, d);
        case FLOATFMT_IEEEEXT: return ReadExtended(w, b.hi >> 16, d);
        case FLOATFMT_IEEEEXT10: return ReadExtended(w, b.hi & 0xFFFF, d);
        case FLOATFMT_MFFP:
            if (!(w & 0x80000000u)) return FLOAT_ZERO;
            return Number((w >> 8) & 0xFFFFFF, static_cast<int>(w & 0x7F) - 64 - 24, (w >> 7) & 1, d);
        case FLOATFMT_DSP16: {
            const std::uint64_t m = (w >> 16) & 0x7FFF;
            if (!m) return FLOAT_ZERO;
            return Number(m, static_cast<std::int16_t>(w) - 15, (w >> 31) & 1, d);
        }
        case FLOATFMT_DSP16C: {
            const std::int64_t m = static_cast<std::int16_t>(w >> 16);
            if (!m) return FLOAT_ZERO;
            return Number(Magnitude(m), static_cast<std::int16_t>(w) - 15, m < 0, d);
        }
        case FLOATFMT_DSP16FIX: return ReadSignMagnitude(static_cast<std::uint32_t>(w & 0xFFFF) << 16, d);
        case FLOATFMT_DSP32FIX: return ReadSignMagnitude(static_cast<std::uint32_t>(w), d);
        case FLOATFMT_F16: return ReadTwosFraction(w, 16, d);
        case FLOATFMT_F24: return ReadTwosFraction(w, 24, d);
        case FLOATFMT_F32: return ReadTwosFraction(w, 32, d);
        case FLOATFMT_F48: return ReadTwosFraction(w, 48, d);
        case FLOATFMT_M56: return ReadMantissaExponent(w >> 24, 24, static_cast<int>(w & 0xFFFF) - 8191, d);
        case FLOATFMT_M560: return ReadMantissaExponent(w >> 24, 24, static_cast<int>(w & 0xFF) - 127, d);
        case FLOATFMT_M561: return ReadMantissaExponent(w >> 16, 16, static_cast<int>(w & 0xFF) - 127, d);
        case FLOATFMT_RTOSUH:
            if (!w) return FLOAT_ZERO;
            return Number(w & 0x7FFFFF, static_cast<std::int8_t>(w >> 24) - 23, (w >> 23) & 1, d);
        case FLOATFMT_RTOSUHD:
            if (!w) return FLOAT_ZERO;
            return Number(w & Mask(55), static_cast<std::int8_t>(w >> 56) - 55, (w >> 55) & 1, d);
        case FLOATFMT_PDP11: return ReadPdp(SwapHalves16(w), 23, 2, d);
        case FLOATFMT_PDP11DBL: return ReadPdp(ReverseWords16(w), 55, 1, d);
        default: return ReadIeee(w & 0xFFFFFFFFu, 8, 23, d);
    }
}

// ---- Writing -----------------------------------------------------------------------------------

// A normalised finite value: 0.1mmm (m with bit 63 set) times 2^x.
struct Finite {
    std::uint64_t m;
    int x;
    std::uint64_t sign;
};
// Far beyond every exponent field: what infinities and NaNs become in the formats without them.
constexpr int kBeyondRange = 1 << 20;

// The top bits of the mantissa rounded half up at the next bit; a carry out of them moves the
// point instead of wrapping.
std::uint64_t RoundTop(Finite& f, int bits) {
    std::uint64_t t = (f.m >> (64 - bits)) + ((f.m >> (63 - bits)) & 1);
    if (t >> bits) {
        t >>= 1;
        ++f.x;
    }
    return t;
}
std::uint64_t Twos(std::uint64_t magnitude, std::uint64_t sign, int bits) {
    return (sign ? 0 - magnitude : magnitude) & Mask(bits);
}
// Largest magnitude of a two's complement field: one more for a negative value.
std::uint64_t TwosLargest(std::uint64_t sign, int bits) { return (1ull << (bits - 1)) - (sign ? 0 : 1); }

// IEEE single or double: INF, the quiet NaN, and a signed zero below the normal range. The
// mantissa is rounded to the nearest (ties to even), so that a decimal constant becomes the number
// nearest to it; a carry out of the mantissa raises the exponent.
std::uint64_t WriteIeee(const SoftFloat& v, int expBits, int fracBits) {
    const std::uint64_t all = (1ull << expBits) - 1;
    const std::uint64_t sign = static_cast<std::uint64_t>(v.sign & 1) << (expBits + fracBits);
    if (v.cls == FLOAT_CLASS_NAN || v.cls == FLOAT_CLASS_SNAN) return (all << fracBits) | (1ull << (fracBits - 1));
    if (v.cls == FLOAT_CLASS_INF) return sign | (all << fracBits);
    int field = v.exponent + 64 + (1 << (expBits - 1)) - 2;
    const int dropped = 63 - fracBits;
    const std::uint64_t half = 1ull << (dropped - 1);
    const std::uint64_t rest = v.mantissa & ((half << 1) - 1);
    std::uint64_t kept = v.mantissa >> dropped;  // the leading 1 and the fraction
    if (rest > half || (rest == half && (kept & 1))) ++kept;
    if (kept >> (fracBits + 1)) {
        kept >>= 1;
        ++field;
    }
    if (field >= static_cast<int>(all)) return sign | (all << fracBits);
    if (field <= 0) return sign;
    return sign | (static_cast<std::uint64_t>(field) << fracBits) | (kept & ((1ull << fracBits) - 1));
}

// Extended: the whole mantissa with its leading bit; values below the normal range as denormals.
// The 96-bit form's infinity has a zero mantissa, as its processors write it; the 80-bit form's
// keeps the leading bit, without which its processors take it for an invalid operand.
void WriteExtended(const SoftFloat& v, std::uint64_t infinity, std::uint64_t* m, std::uint32_t* se) {
    const std::uint32_t sign = static_cast<std::uint32_t>(v.sign & 1) << 15;
    if (v.cls == FLOAT_CLASS_NAN || v.cls == FLOAT_CLASS_SNAN) {
        *m = kTop | (kTop >> 1);
        *se = 0x7FFF;
        return;
    }
    int field = v.exponent + 64 + 16382;
    if (v.cls == FLOAT_CLASS_INF || field >= 0x7FFF) {
        *m = infinity;
        *se = sign | 0x7FFF;
        return;
    }
    *m = v.mantissa;
    if (field <= 0) {
        const int shift = 1 - field;
        *m = shift >= 64 ? 0 : *m >> shift;
        field = 0;
    }
    *se = sign | static_cast<std::uint32_t>(field);
}

// Sign and 31-bit magnitude of a fraction in [-1, 1); from 1.0 on the largest magnitude. A value
// too small to show is a plain zero: the sign bit alone would read as -1.0.
std::uint32_t WriteSignMagnitude(const Finite& f, int bits) {
    std::uint64_t mag = (f.m >> 33) + ((f.m >> 32) & 1);
    if (mag > 0x7FFFFFFF || f.x > 0) mag = 0x7FFFFFFF;
    else mag = f.x < -32 ? 0 : mag >> -f.x;
    const std::uint32_t word = static_cast<std::uint32_t>(f.sign << 31 | mag) >> (32 - bits);
    return (word & static_cast<std::uint32_t>(Mask(bits - 1))) ? word : 0;
}

// Two's complement fraction of n bits; beyond [-1, 1) the end of the range.
std::uint64_t WriteTwosFraction(const Finite& f, int n) {
    if (f.x > 0) return Twos(TwosLargest(f.sign, n), f.sign, n);
    const int shift = 9 - f.x;
    const std::uint64_t t = shift >= 64 ? 0 : f.m >> shift;  // magnitude x 2^55
    const std::int64_t v = f.sign ? -static_cast<std::int64_t>(t) : static_cast<std::int64_t>(t);
    return static_cast<std::uint64_t>(v >> (56 - n)) & Mask(n);
}

// A two's complement mantissa of mbits bits and an exponent field x + bias of ebits bits:
// the mantissa in the bits from mshift up, the exponent in the low bits.
std::uint64_t WriteMantissaExponent(Finite f, int mbits, int mshift, int bias, int ebits) {
    std::uint64_t t = RoundTop(f, mbits - 1);
    int e = f.x + bias;
    if (e < 0) return 0;
    if (e > static_cast<int>(Mask(ebits))) {
        t = TwosLargest(f.sign, mbits);
        e = static_cast<int>(Mask(ebits));
    }
    return (Twos(t, f.sign, mbits) << mshift) | static_cast<std::uint64_t>(e);
}

// DSP16 and DSP16C: a 15-bit magnitude (sign bit or two's complement) and a 16-bit exponent.
std::uint64_t WriteDsp16(Finite f, bool twos) {
    std::uint64_t t = RoundTop(f, 16) >> 1;
    if (f.x < -32768) return 0;
    if (f.x > 32767) {
        t = twos ? TwosLargest(f.sign, 16) : 0x7FFF;
        f.x = 32767;
    }
    const std::uint64_t e = static_cast<std::uint16_t>(f.x);
    return twos ? (Twos(t, f.sign, 16) << 16) | e : (f.sign << 31) | (t << 16) | e;
}

// The top mantissa bits (cut), a sign bit above them and an 8-bit two's complement exponent.
std::uint64_t WriteRtos(const Finite& f, int bits) {
    if (f.x < -128) return 0;
    const bool over = f.x > 127;
    const std::uint64_t m = over ? Mask(bits) : f.m >> (64 - bits);
    const std::uint64_t e = static_cast<std::uint8_t>(over ? 127 : f.x);
    return (e << (bits + 1)) | (f.sign << bits) | m;
}

// PDP-11: the fraction bits after the leading one (cut), exponent x + 128 from lowestField on.
std::uint64_t WritePdp(const Finite& f, int fracBits, int lowestField) {
    int e = f.x + 128;
    if (e < lowestField) return 0;
    std::uint64_t fraction = (f.m << 1) >> (64 - fracBits);
    if (e > 255) {
        e = 255;
        fraction = Mask(fracBits);
    }
    return (f.sign << (fracBits + 8)) | (static_cast<std::uint64_t>(e) << fracBits) | fraction;
}

Bits Write(int code, const SoftFloat& v) {
    switch (code) {
        case FLOATFMT_IEEE: return {WriteIeee(v, 8, 23), 0};
        case FLOATFMT_IEEEREV: return {ReverseBytes32(WriteIeee(v, 8, 23)), 0};
        case FLOATFMT_IEEES: return {SwapHalves16(WriteIeee(v, 8, 23)), 0};
        case FLOATFMT_IEEEDBL: return {WriteIeee(v, 11, 52), 0};
        case FLOATFMT_IEEEDBLS: return {ReverseWords16(WriteIeee(v, 11, 52)), 0};
        case FLOATFMT_IEEEDBLT: return {SwapHalves32(WriteIeee(v, 11, 52)), 0};
        case FLOATFMT_IEEEEXT:
        case FLOATFMT_IEEEEXT10: {
            Bits b{0, 0};
            WriteExtended(v, code == FLOATFMT_IEEEEXT ? 0 : kTop, &b.lo, &b.hi);
            if (code == FLOATFMT_IEEEEXT) b.hi <<= 16;  // bits 79-64 stay zero
            return b;
        }
        default: break;
    }
    const bool special = v.cls >= FLOAT_CLASS_SPECIAL;
    const Finite f{special ? kTop : v.mantissa, special ? kBeyondRange : v.exponent + 64,
                   static_cast<std::uint64_t>(v.sign & 1)};
    switch (code) {
        case FLOATFMT_MFFP: {
            const int e = f.x + 64;
            if (e < 0) return {0, 0};
            if (e > 127) return {0xFFFFFF00u | (f.sign << 7) | 127, 0};
            return {((f.m >> 40) << 8) | (f.sign << 7) | static_cast<std::uint64_t>(e), 0};
        }
        case FLOATFMT_DSP16: return {WriteDsp16(f, false), 0};
        case FLOATFMT_DSP16C: return {WriteDsp16(f, true), 0};
        case FLOATFMT_DSP16FIX: return {WriteSignMagnitude(f, 16), 0};
        case FLOATFMT_DSP32FIX: return {WriteSignMagnitude(f, 32), 0};
        case FLOATFMT_F16: return {WriteTwosFraction(f, 16), 0};
        case FLOATFMT_F24: return {WriteTwosFraction(f, 24), 0};
        case FLOATFMT_F32: return {WriteTwosFraction(f, 32), 0};
        case FLOATFMT_F48: return {WriteTwosFraction(f, 48), 0};
        case FLOATFMT_M56: return {WriteMantissaExponent(f, 24, 24, 8191, 16), 0};
        case FLOATFMT_M560: return {WriteMantissaExponent(f, 24, 24, 127, 8), 0};
        case FLOATFMT_M561: return {WriteMantissaExponent(f, 16, 16, 127, 8), 0};
        case FLOATFMT_RTOSUH: return {WriteRtos(f, 23), 0};
        case FLOATFMT_RTOSUHD: return {WriteRtos(f, 55), 0};
        case FLOATFMT_PDP11: return {SwapHalves16(WritePdp(f, 23, 2)), 0};
        case FLOATFMT_PDP11DBL: return {ReverseWords16(WritePdp(f, 55, 1)), 0};
        default: return {0, 0};
    }
}

}  // namespace

const FloatFormatKeyword* FLOAT_FormatKeywords() { return kKeywords; }

const FloatFormatKeyword* FLOAT_FindFormatKeyword(const char* name) {
    for (const FloatFormatKeyword* k = kKeywords; k->keyword; ++k)
        if (SameName(name, k->keyword) || (k->alias && SameName(name, k->alias))) return k;
    return nullptr;
}

int FLOAT_FormatWidth(int code) { return FloatFormatWordWidth(kKeywords[Normal(code) - 1].word); }

SoftFloat HLL_FloatFromTarget(int code, const std::uint8_t* bytes) {
    code = Normal(code);
    return Read(code, Load(bytes, FLOAT_FormatWidth(code)));
}

void HLL_ConvertFloatFormat(int code, std::uint8_t* out, SoftFloat value) {
    code = Normal(code);
    FLOAT_Normalize(value);
    Store(out, FLOAT_FormatWidth(code), value.cls == FLOAT_CLASS_ZERO ? Bits{0, 0} : Write(code, value));
}
