// Host-side helpers for the software floating point tests: the 80-bit long double of the host
// carries the same 64-bit mantissa, so it is the reference the results are measured against.
#pragma once

#include <cmath>
#include <cstdint>
#include <random>

#include "core/softfloat.h"

inline long double SoftToLong(const SoftFloat& a) {
    if (a.cls == FLOAT_CLASS_ZERO) return a.sign ? -0.0L : 0.0L;
    if (a.cls == FLOAT_CLASS_INF) return a.sign ? -HUGE_VALL : HUGE_VALL;
    if (a.cls >= FLOAT_CLASS_SPECIAL) return NAN;
    long double v = std::ldexp(static_cast<long double>(a.mantissa), a.exponent);
    return a.sign ? -v : v;
}

// Exact for every long double whose binary exponent fits the 16-bit field.
inline SoftFloat LongToSoft(long double v, std::uint8_t cls = 20) {
    if (v == 0) return FLOAT_ZERO;
    int e = 0;
    long double f = std::frexp(std::fabs(v), &e);  // f in [0.5, 1)
    SoftFloat r;
    r.mantissa = static_cast<std::uint64_t>(std::ldexp(f, 64));
    r.exponent = static_cast<std::int16_t>(e - 64);
    r.sign = v < 0 ? 1 : 0;
    r.cls = cls;
    return r;
}

// Random normalised finite numbers with binary exponents (of the value) in [-range, range].
struct SoftRandom {
    std::mt19937_64 gen{20261221};
    SoftFloat Next(int range = 200) {
        std::uniform_int_distribution<int> exp(-range, range);
        SoftFloat r;
        r.mantissa = gen() | 0x8000000000000000ull;
        r.exponent = static_cast<std::int16_t>(exp(gen) - 63);
        r.sign = static_cast<std::uint8_t>(gen() & 1);
        r.cls = 20;
        return r;
    }
    SoftFloat NextPositive(int range = 200) {
        SoftFloat r = Next(range);
        r.sign = 0;
        return r;
    }
};

// One unit of the 64-bit mantissa relative to the value.
constexpr long double kUlp = 1.0L / 9223372036854775808.0L;
