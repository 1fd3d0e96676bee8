// The IEEE single and double layouts of target reals and the float record. This is the minimal
// path the evaluator needs; the other target float formats convert elsewhere.
#include <cstring>

#include "hll/hll_frame.h"
#include "hll/hll_value.h"

namespace {

struct Layout {
    int exponentBits;
    int fractionBits;
};
Layout LayoutOf(int size) {
    if (size == 4) return {8, 23};
    if (size == 8) return {11, 52};
    HLL_RaiseError("#hll_nonumber");
}

std::uint64_t Be(const std::uint8_t* b, int n) {
    std::uint64_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 8) | b[i];
    return v;
}

}  // namespace

SoftFloat HLL_FloatFromTarget(const std::uint8_t* bytes, int size) {
    const Layout l = LayoutOf(size);
    const std::uint64_t w = Be(bytes, size);
    const int bias = (1 << (l.exponentBits - 1)) - 1;
    const std::uint8_t sign = static_cast<std::uint8_t>(w >> (8 * size - 1));
    const int e = static_cast<int>((w >> l.fractionBits) & ((1u << l.exponentBits) - 1));
    std::uint64_t f = w & ((1ull << l.fractionBits) - 1);
    if (e == (1 << l.exponentBits) - 1) {
        if (f) return FLOAT_NAN;
        return sign ? FLOAT_MINUS_INFINITY : FLOAT_INFINITY;
    }
    if (e == 0 && f == 0) return FLOAT_ZERO;
    int exponent;
    if (e == 0) {
        exponent = 1 - bias - l.fractionBits;
    } else {
        f |= 1ull << l.fractionBits;
        exponent = e - bias - l.fractionBits;
    }
    SoftFloat r{f, static_cast<std::int16_t>(exponent), sign, static_cast<std::uint8_t>(size == 4 ? 7 : 15)};
    FLOAT_Normalize(r);
    return r;
}

void HLL_FloatToTarget(SoftFloat a, std::uint8_t* bytes, int size) {
    const Layout l = LayoutOf(size);
    const int bias = (1 << (l.exponentBits - 1)) - 1, maxE = (1 << l.exponentBits) - 1;
    std::uint64_t w = 0;
    const std::uint64_t signBit = static_cast<std::uint64_t>(a.sign & 1) << (8 * size - 1);
    if (a.cls == FLOAT_CLASS_ZERO) {
        w = signBit;
    } else if (a.cls == FLOAT_CLASS_NAN || a.cls == FLOAT_CLASS_SNAN) {
        w = (static_cast<std::uint64_t>(maxE) << l.fractionBits) | (1ull << (l.fractionBits - 1));
    } else if (a.cls == FLOAT_CLASS_INF) {
        w = signBit | (static_cast<std::uint64_t>(maxE) << l.fractionBits);
    } else {
        FLOAT_Normalize(a);
        // value = m x 2^e with bit 63 of m set: the binary exponent of the leading bit is e + 63.
        int exponent = a.exponent + 63 + bias;
        const int drop = 63 - l.fractionBits;
        std::uint64_t m = a.mantissa;
        if (exponent <= 0) {
            const int more = 1 - exponent;
            m = more >= 64 ? 0 : m >> more;
            exponent = 0;
        }
        std::uint64_t frac = m >> drop;
        const std::uint64_t rest = m & ((1ull << drop) - 1), half = 1ull << (drop - 1);
        if (rest > half || (rest == half && (frac & 1))) ++frac;
        if (frac >> (l.fractionBits + 1)) {
            frac >>= 1;
            ++exponent;
        }
        if (exponent == 0 && (frac >> l.fractionBits)) exponent = 1;
        if (exponent >= maxE) w = signBit | (static_cast<std::uint64_t>(maxE) << l.fractionBits);
        else w = signBit | (static_cast<std::uint64_t>(exponent) << l.fractionBits) | (frac & ((1ull << l.fractionBits) - 1));
    }
    for (int i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(w >> (8 * (size - 1 - i)));
}
