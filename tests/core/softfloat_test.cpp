/*
 * Measures the software floating point routines against the host's long double and against exact
 * integer arithmetic. Random operands come from generators with fixed seeds, so a failing
 * iteration can be repeated. SoftToLong and LongToSoft carry values between the two formats, and
 * errors are judged in units of the 64-bit mantissa or as relative errors. Hand-picked cases then
 * cover zero, infinity, NaN, overflow and the class byte. Bear in mind throughout that subtract,
 * divide and the remainder routines take the subtrahend or divisor as their first argument.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/softfloat_support.h"

namespace {

// Gives class 20, the largest that the conversions here produce, so in a mixed operation the other
// operand's class shows in the result.
SoftFloat Int(std::int64_t v) { return FLOAT_FromInt64(v); }

// |got - want| measured against the larger operand magnitude, in mantissa units.
void ExpectClose(long double got, long double want, long double scale, long double ulps, const char* what) {
    // For sums the scale is the larger operand, not the result: when two nearly equal numbers
    // cancel, the result is tiny while the error still has the size of the operands' last bits.
    const long double err = std::fabs(got - want);
    EXPECT_LE(err, ulps * kUlp * scale) << what << ": got " << static_cast<double>(got) << " want "
                                        << static_cast<double>(want);
}

TEST(SoftFloatArithmetic, RandomOperandsMatchLongDouble) {
    SoftRandom rnd;
    for (int i = 0; i < 20000; ++i) {
        const SoftFloat a = rnd.Next(), b = rnd.Next();
        const long double la = SoftToLong(a), lb = SoftToLong(b);
        const long double scale = std::fmax(std::fabs(la), std::fabs(lb));
        ExpectClose(SoftToLong(FLOAT_Add(a, b)), la + lb, scale, 4, "add");
        // Computes a - b, since the subtrahend is the first argument.
        ExpectClose(SoftToLong(FLOAT_Subtract(b, a)), la - lb, scale, 4, "subtract");
        const long double prod = la * lb;
        // The truncated high product may lose up to three units, doubled by renormalising.
        ExpectClose(SoftToLong(FLOAT_Multiply(a, b)), prod, std::fabs(prod), 8, "multiply");
        const long double quot = la / lb;
        // Computes a / b, since the divisor is the first argument.
        ExpectClose(SoftToLong(FLOAT_Divide(b, a)), quot, std::fabs(quot), 4, "divide");
        EXPECT_EQ(FLOAT_Less(a, b), la < lb ? 1 : 0);
        EXPECT_EQ(FLOAT_Less(b, a), lb < la ? 1 : 0);
        // Stops at the first bad pair, which keeps the output short. The index is enough to find
        // the pair again because SoftRandom starts from a fixed seed.
        if (HasFailure()) {
            ADD_FAILURE() << "operand pair " << i;
            return;
        }
    }
}

TEST(SoftFloatArithmetic, SubtrahendAndDivisorComeFirst) {
    // 10 - 3, not 3 - 10.
    EXPECT_EQ(FLOAT_ToInt(FLOAT_Subtract(Int(3), Int(10))), 7);
    // 20 / 4.
    EXPECT_EQ(FLOAT_ToInt(FLOAT_Divide(Int(4), Int(20))), 5);
    EXPECT_EQ(FLOAT_ToInt(FLOAT_Subtract(Int(10), Int(3))), -7);
    // Cancellation is exact and gives the canonical zero.
    const SoftFloat z = FLOAT_Subtract(Int(12345), Int(12345));
    EXPECT_TRUE(FLOAT_IsZero(z));
    EXPECT_EQ(z.sign, 0);
    // Widely different exponents: the small operand vanishes, the large one is unchanged.
    const SoftFloat big = FLOAT_ScalePower2(100, FLOAT_ONE);
    // The mantissa of 2^100 covers the bits from 2^100 down to 2^37, so adding 1 falls far below
    // the last one.
    EXPECT_TRUE(FLOAT_Equal(FLOAT_Add(big, FLOAT_ONE), big));
}

TEST(SoftFloatArithmetic, ClassIsTheSmallerOfTheOperands) {
    SoftFloat parsed;
    ASSERT_EQ(FLOAT_Parse("1.0", &parsed, nullptr), nullptr);
    EXPECT_EQ(parsed.cls, 15);
    // FLOAT_FromInt gives class 10 and parsing gives 15, so the quotient has 10.
    EXPECT_EQ(FLOAT_Divide(FLOAT_FromInt(3), parsed).cls, 10);
    // Here the operands have 20 and 15, and the parsed one decides.
    EXPECT_EQ(FLOAT_Divide(Int(3), parsed).cls, 15);
    EXPECT_EQ(FLOAT_Add(Int(3), parsed).cls, 15);
    EXPECT_EQ(FLOAT_Multiply(Int(3), Int(7)).cls, 20);
}

TEST(SoftFloatArithmetic, SpecialOperands) {
    const SoftFloat one = FLOAT_ONE, five = Int(5);
    // Division by zero gives infinity with the sign of the quotient.
    SoftFloat q = FLOAT_Divide(FLOAT_ZERO, one);
    EXPECT_TRUE(FLOAT_IsInfinite(q));
    EXPECT_EQ(q.mantissa, 0x8000000000000000ull);
    EXPECT_EQ(q.exponent, 16383);
    EXPECT_EQ(q.sign, 0);
    // This is -1 / 0, so the infinity is negative.
    EXPECT_EQ(FLOAT_Divide(FLOAT_ZERO, FLOAT_Negate(one)).sign, 1);
    // The reverse case, 0 / 5, is an ordinary zero.
    EXPECT_TRUE(FLOAT_IsZero(FLOAT_Divide(five, FLOAT_ZERO)));
    // A finite number over infinity is zero.
    EXPECT_TRUE(FLOAT_IsZero(FLOAT_Divide(FLOAT_INFINITY, five)));
    EXPECT_TRUE(FLOAT_IsInfinite(FLOAT_Divide(five, FLOAT_INFINITY)));
    // Zero and finite operands in addition and multiplication.
    EXPECT_TRUE(FLOAT_Equal(FLOAT_Add(FLOAT_ZERO, five), five));
    // A zero operand does not simply hand back the other one unchecked: NaN still comes through as
    // NaN.
    EXPECT_TRUE(FLOAT_IsNaN(FLOAT_Add(FLOAT_ZERO, FLOAT_NAN)));
    EXPECT_TRUE(FLOAT_IsNaN(FLOAT_Add(five, FLOAT_NAN)));
    EXPECT_TRUE(FLOAT_IsZero(FLOAT_Multiply(FLOAT_ZERO, five)));
    EXPECT_TRUE(FLOAT_IsZero(FLOAT_Multiply(five, FLOAT_ZERO)));
    // Infinity times a finite number keeps the infinity's own sign.
    EXPECT_EQ(FLOAT_Multiply(FLOAT_INFINITY, FLOAT_Negate(five)).sign, 0);
    // Two specials: the smaller class (SNAN < NAN < INF < ZERO); infinity keeps its own sign.
    EXPECT_TRUE(FLOAT_IsNaN(FLOAT_Add(FLOAT_INFINITY, FLOAT_NAN)));
    SoftFloat s = FLOAT_Add(FLOAT_NAN, FLOAT_MINUS_INFINITY);
    EXPECT_TRUE(FLOAT_IsNaN(s));
    // Both operands have the same class here, and the result takes the first one's sign. IEEE 754
    // arithmetic would give NaN for infinities of opposite sign.
    s = FLOAT_Add(FLOAT_INFINITY, FLOAT_MINUS_INFINITY);
    EXPECT_TRUE(FLOAT_IsInfinite(s));
    EXPECT_EQ(s.sign, 0);
    // Only the class byte tells the two kinds of NaN apart, so changing it is enough.
    SoftFloat snan = FLOAT_NAN;
    snan.cls = FLOAT_CLASS_SNAN;
    EXPECT_EQ(FLOAT_Multiply(FLOAT_INFINITY, snan).cls, FLOAT_CLASS_SNAN);
    // Negate leaves zero alone; Abs clears the sign.
    EXPECT_EQ(FLOAT_Negate(FLOAT_ZERO).sign, 0);
    EXPECT_EQ(FLOAT_Abs(FLOAT_Negate(five)).sign, 0);
}

TEST(SoftFloatArithmetic, ExponentOverflowSaturates) {
    // 2^30000 still fits the 16-bit exponent, whose limit is 32767, but its square 2^60000 does
    // not.
    const SoftFloat huge = FLOAT_ScalePower2(30000, FLOAT_ONE);
    ASSERT_FALSE(FLOAT_IsInfinite(huge));
    EXPECT_TRUE(FLOAT_IsInfinite(FLOAT_Multiply(huge, huge)));
    EXPECT_EQ(FLOAT_Multiply(huge, FLOAT_Negate(huge)).sign, 1);
    const SoftFloat tiny = FLOAT_ScalePower2(-30000, FLOAT_ONE);
    // 2^-60000 is below the exponent range and becomes zero, with no gradual loss of bits on the
    // way.
    EXPECT_TRUE(FLOAT_IsZero(FLOAT_Multiply(tiny, tiny)));
    // The divisor is tiny, so this is 2^30000 / 2^-30000 = 2^60000.
    EXPECT_TRUE(FLOAT_IsInfinite(FLOAT_Divide(tiny, huge)));
    EXPECT_TRUE(FLOAT_IsInfinite(FLOAT_ScalePower2(40000, FLOAT_ONE)));
    EXPECT_TRUE(FLOAT_IsZero(FLOAT_ScalePower2(-40000, FLOAT_ONE)));
}

TEST(SoftFloatNormalize, SetsTheInvariants) {
    // The fields are mantissa, exponent, sign and class. Moving the single bit from place 0 to
    // place 63 takes 63 shifts, and the exponent falls to -63 so that the value stays 1.
    SoftFloat a{1, 0, 1, 12};
    EXPECT_EQ(FLOAT_Normalize(a), 12);
    EXPECT_EQ(a.mantissa, 0x8000000000000000ull);
    EXPECT_EQ(a.exponent, -63);
    // A zero mantissa changes the finite class 12 to the zero class and clears the leftover
    // exponent 77 and the sign.
    SoftFloat z{0, 77, 1, 12};
    EXPECT_EQ(FLOAT_Normalize(z), FLOAT_CLASS_ZERO);
    EXPECT_EQ(z.exponent, 0);
    EXPECT_EQ(z.sign, 0);
    // Special classes are handed back as they are, and the mantissa is not shifted.
    SoftFloat special{0x1234, 5, 1, 200};
    EXPECT_EQ(FLOAT_Normalize(special), 200);
    EXPECT_EQ(special.mantissa, 0x1234u);
    // An unnormalised operand takes part in arithmetic at its full value.
    EXPECT_EQ(FLOAT_ToInt(FLOAT_Add(SoftFloat{3, 0, 0, 20}, SoftFloat{5, 1, 0, 20})), 13);
}

TEST(SoftFloatCompare, EqualityAndOrdering) {
    EXPECT_TRUE(FLOAT_Equal(Int(7), FLOAT_FromInt(7)));  // class does not matter
    EXPECT_FALSE(FLOAT_Equal(Int(7), Int(-7)));
    EXPECT_FALSE(FLOAT_Equal(FLOAT_ZERO, FLOAT_INFINITY));
    // The sign of a zero plays no part in equality.
    EXPECT_TRUE(FLOAT_Equal(FLOAT_ZERO, SoftFloat{0, 0, 1, FLOAT_CLASS_ZERO}));
    EXPECT_TRUE(FLOAT_Less(Int(-1), FLOAT_ZERO));
    EXPECT_TRUE(FLOAT_Less(FLOAT_ZERO, Int(1)));
    EXPECT_FALSE(FLOAT_Less(FLOAT_ZERO, FLOAT_ZERO));
    EXPECT_FALSE(FLOAT_Less(Int(1), FLOAT_ZERO));
    EXPECT_TRUE(FLOAT_Less(Int(-5), Int(-3)));
    EXPECT_TRUE(FLOAT_Less(FLOAT_LARGEST, FLOAT_INFINITY) == 0);  // same magnitude
    EXPECT_TRUE(FLOAT_Less(Int(1000000), FLOAT_INFINITY));
    EXPECT_TRUE(FLOAT_Less(FLOAT_MINUS_INFINITY, Int(-1000000)));
    SoftFloat tol = FLOAT_ScalePower2(-20, FLOAT_ONE);
    // The difference of 2^-30 is within the tolerance of 2^-20; in the next line it is 1 and is
    // not.
    EXPECT_TRUE(FLOAT_NearlyEqual(FLOAT_ONE, FLOAT_Add(FLOAT_ONE, FLOAT_ScalePower2(-30, FLOAT_ONE)), tol));
    EXPECT_FALSE(FLOAT_NearlyEqual(FLOAT_ONE, FLOAT_TWO, tol));
}

TEST(SoftFloatConvert, FromIntegers) {
    // The smallest integers have no positive counterpart in their own type, so they test how the
    // magnitude is formed.
    EXPECT_EQ(SoftToLong(FLOAT_FromInt(INT32_MIN)), -2147483648.0L);
    EXPECT_EQ(SoftToLong(FLOAT_FromUnsigned(0xFFFFFFFFu)), 4294967295.0L);
    EXPECT_EQ(SoftToLong(FLOAT_FromInt64(INT64_MIN)), -9223372036854775808.0L);
    EXPECT_EQ(SoftToLong(FLOAT_FromUnsigned64(~0ull)), 18446744073709551615.0L);
    EXPECT_EQ(FLOAT_FromInt(-3).cls, 10);
    EXPECT_EQ(FLOAT_FromUnsigned(3).cls, 10);
    EXPECT_EQ(FLOAT_FromInt64(3).cls, 20);
    EXPECT_EQ(FLOAT_FromUnsigned64(3).cls, 20);
    EXPECT_TRUE(FLOAT_IsZero(FLOAT_FromInt(0)));
    std::mt19937_64 gen(7);
    for (int i = 0; i < 2000; ++i) {
        // The random shift spreads the values over all bit lengths, so small numbers are tested as
        // often as large ones.
        const std::int64_t v = static_cast<std::int64_t>(gen()) >> (gen() % 64);
        // The round trip must be exact, because a 64-bit magnitude fits the mantissa completely.
        EXPECT_EQ(FLOAT_ToInt64(FLOAT_FromInt64(v)), v);
        EXPECT_EQ(SoftToLong(FLOAT_FromInt64(v)), static_cast<long double>(v));
    }
}

TEST(SoftFloatConvert, ToIntegersTruncateAndSaturate) {
    auto f = [](long double v) { return LongToSoft(v); };
    struct Case {
        long double v;
        std::int32_t i32;
        std::int64_t i64;
        // Rounds to nearest with halves away from zero: 2.5 gives 3, -2.5 gives -3, 2.4999 gives
        // 2. The other columns truncate.
        std::int64_t rounded;
        // Values of -1 and below give all ones, but -0.75 truncates to 0 first and gives 0.
        std::uint64_t u64;
    };
    const Case cases[] = {
        {3e9L, INT32_MAX, 3000000000LL, 3000000000LL, 3000000000ull},
        {-3e9L, INT32_MIN, -3000000000LL, -3000000000LL, ~0ull},
        {-2.5L, -2, -2, -3, ~0ull},
        {2.5L, 2, 2, 3, 2},
        {2.4999L, 2, 2, 2, 2},
        {-1.0L, -1, -1, -1, ~0ull},
        {0.75L, 0, 0, 1, 0},
        {-0.75L, 0, 0, -1, 0},
        {-2147483648.0L, INT32_MIN, INT32_MIN, INT32_MIN, ~0ull},
        {2147483647.9L, INT32_MAX, INT32_MAX, 2147483648LL, INT32_MAX},
        {1e19L, INT32_MAX, INT64_MAX, INT64_MAX, 10000000000000000000ull},
        {-1e19L, INT32_MIN, INT64_MIN, INT64_MIN, ~0ull},
        {9.3e18L, INT32_MAX, INT64_MAX, INT64_MAX, 9300000000000000000ull},
        {-9223372036854775808.0L, INT32_MIN, INT64_MIN, INT64_MIN, ~0ull},
        {1.9e19L, INT32_MAX, INT64_MAX, INT64_MAX, ~0ull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<double>(c.v));
        EXPECT_EQ(FLOAT_ToInt(f(c.v)), c.i32);
        EXPECT_EQ(FLOAT_ToInt64(f(c.v)), c.i64);
        EXPECT_EQ(FLOAT_ToInt64Saturated(f(c.v)), c.rounded);
        EXPECT_EQ(FLOAT_ToUnsigned64(f(c.v)), c.u64);
    }
    // Zero, both NaNs and an unknown special class convert to 0, whereas the infinities below go
    // to the limits of the type.
    const SoftFloat specials[] = {FLOAT_ZERO, FLOAT_NAN, SoftFloat{0, 0, 0, FLOAT_CLASS_SNAN},
                                  SoftFloat{0, 0, 0, 200}};
    for (const SoftFloat& s : specials) {
        EXPECT_EQ(FLOAT_ToInt(s), 0);
        EXPECT_EQ(FLOAT_ToInt64(s), 0);
        EXPECT_EQ(FLOAT_ToUnsigned64(s), 0u);
    }
    EXPECT_EQ(FLOAT_ToInt(FLOAT_INFINITY), INT32_MAX);
    EXPECT_EQ(FLOAT_ToInt(FLOAT_MINUS_INFINITY), INT32_MIN);
    EXPECT_EQ(FLOAT_ToInt64(FLOAT_MINUS_INFINITY), INT64_MIN);
    EXPECT_EQ(FLOAT_ToInt64Saturated(FLOAT_INFINITY), INT64_MAX);
    EXPECT_EQ(FLOAT_ToUnsigned64(FLOAT_INFINITY), ~0ull);
    // Negative infinity also gives all ones, like the finite negative values in the table.
    EXPECT_EQ(FLOAT_ToUnsigned64(FLOAT_MINUS_INFINITY), ~0ull);
}

TEST(SoftFloatFunctions, RandomArgumentsMatchLongDouble) {
    SoftRandom rnd;
    // Largest error seen for each function, in the order sqrt, log, log10, exp, exp10.
    long double worst[5] = {};
    for (int i = 0; i < 3000; ++i) {
        const SoftFloat a = rnd.NextPositive(300);
        const long double la = SoftToLong(a);
        auto rel = [](long double got, long double want) { return std::fabs(got - want) / std::fabs(want); };
        worst[0] = std::fmax(worst[0], rel(SoftToLong(FLOAT_Sqrt(a)), std::sqrt(la)));
        // Logarithms near 1 are judged against their absolute size there.
        const long double lnRef = std::log(la);
        // Dividing by at least 1 keeps a logarithm close to 0 from blowing up the relative error:
        // a reference of 0.001 is divided by 1, one of 200 by 200.
        worst[1] = std::fmax(worst[1], std::fabs(SoftToLong(FLOAT_Log(a)) - lnRef) / std::fmax(1.0L, std::fabs(lnRef)));
        const long double lgRef = std::log10(la);
        worst[2] = std::fmax(worst[2], std::fabs(SoftToLong(FLOAT_Log10(a)) - lgRef) / std::fmax(1.0L, std::fabs(lgRef)));
        // Uses only the mantissa of a, with exponent 0, so the argument does not depend on the
        // random exponent. The 500 is the subtrahend.
        const SoftFloat x = FLOAT_Subtract(LongToSoft(500.0L), FLOAT_Multiply(LongToSoft(1000.0L), FLOAT_ScalePower2(-64, SoftFloat{a.mantissa, 0, 0, 20})));
        const long double lx = SoftToLong(x);  // in [-500, 500)
        worst[3] = std::fmax(worst[3], rel(SoftToLong(FLOAT_Exp(x)), std::exp(lx)));
        const SoftFloat x10 = FLOAT_ScalePower2(-2, x);  // in [-125, 125)
        worst[4] = std::fmax(worst[4], rel(SoftToLong(FLOAT_Exp10(x10)), std::pow(10.0L, SoftToLong(x10))));
    }
    // Three Newton steps from the linear start leave up to 5e-17; the exponentials lose the bits
    // of the power of two that the integer part takes from the product x log2 e.
    EXPECT_LT(worst[0], 5e-17L) << "sqrt";
    // One mantissa unit is 2^-63, about 1.1e-19, so this bound allows roughly 900 units.
    EXPECT_LT(worst[1], 1e-16L) << "log";
    EXPECT_LT(worst[2], 1e-16L) << "log10";
    EXPECT_LT(worst[3], 3e-16L) << "exp";
    EXPECT_LT(worst[4], 3e-16L) << "exp10";
}

TEST(SoftFloatFunctions, SpecialArguments) {
    // A negative argument gives zero, not NaN; the logarithms below do the same.
    EXPECT_TRUE(FLOAT_IsZero(FLOAT_Sqrt(FLOAT_FromInt(-4))));
    EXPECT_TRUE(FLOAT_IsZero(FLOAT_Sqrt(FLOAT_ZERO)));
    EXPECT_EQ(FLOAT_ToInt(FLOAT_Sqrt(FLOAT_FromInt(144))), 12);
    // The root is 2, and scaling it by 2^40 gives 2^41.
    EXPECT_EQ(FLOAT_ToInt64Saturated(FLOAT_ScalePower2(40, FLOAT_Sqrt(Int(4)))), 2LL << 40);
    SoftFloat ln0 = FLOAT_Log(FLOAT_ZERO);
    EXPECT_TRUE(FLOAT_IsInfinite(ln0));
    EXPECT_EQ(ln0.sign, 1);
    EXPECT_TRUE(FLOAT_IsInfinite(FLOAT_Log10(FLOAT_ZERO)));
    EXPECT_TRUE(FLOAT_IsZero(FLOAT_Log(Int(-3))));
    EXPECT_TRUE(FLOAT_IsZero(FLOAT_Log10(Int(-3))));
    EXPECT_TRUE(FLOAT_IsZero(FLOAT_Log(FLOAT_ONE)));
    EXPECT_TRUE(FLOAT_Equal(FLOAT_Exp(FLOAT_ZERO), FLOAT_ONE));
    // e^600 is about 2^866 and would fit the exponent, so the limit lies in the argument. It is
    // reached after 512, which is still finite below.
    EXPECT_TRUE(FLOAT_IsInfinite(FLOAT_Exp(Int(600))));
    EXPECT_TRUE(FLOAT_IsZero(FLOAT_Exp(Int(-600))));
    EXPECT_FALSE(FLOAT_IsInfinite(FLOAT_Exp(Int(512))));
    EXPECT_FALSE(FLOAT_IsZero(FLOAT_Exp(Int(-512))));
    EXPECT_TRUE(FLOAT_IsInfinite(FLOAT_Exp(FLOAT_INFINITY)));
    EXPECT_TRUE(FLOAT_IsZero(FLOAT_Exp(FLOAT_MINUS_INFINITY)));
    // The rounding conversion is needed because a result a few bits under 1000 would truncate to
    // 999.
    EXPECT_EQ(FLOAT_ToInt64Saturated(FLOAT_Exp10(Int(3))), 1000);
    EXPECT_EQ(FLOAT_ToInt64Saturated(FLOAT_Exp(FLOAT_LN2)), 2);
}

TEST(SoftFloatIntegerRoutines, DivideAndMultiply) {
    std::mt19937_64 gen(11);
    for (int i = 0; i < 5000; ++i) {
        const std::uint64_t x = gen(), y = gen() >> (gen() % 64);
        // Setting the low bit keeps the divisor from being zero.
        const std::uint32_t d = static_cast<std::uint32_t>(gen() >> (gen() % 32)) | 1;
        std::uint32_t rem = 0;
        EXPECT_EQ(WIN_DivideU64(d, x, &rem), x / d);
        EXPECT_EQ(rem, x % d);
        // The 128-bit product gives the exact upper half to compare with.
        const unsigned __int128 exact = static_cast<unsigned __int128>(x) * y;
        const std::uint64_t high = static_cast<std::uint64_t>(exact >> 64);
        const std::uint64_t got = WIN_MultiplyU64(x, y);
        // The routine may fall short of the true upper half by up to 2, but must not exceed it.
        EXPECT_LE(got, high);
        EXPECT_LE(high - got, 2u);
        const std::uint64_t dm = gen() | 0x8000000000000000ull;
        // The top bit of the dividend is clear while the divisor's is set, so the quotient stays
        // below 1 and fits a 64-bit fraction.
        const std::uint64_t xm = (gen() | 0x8000000000000000ull) >> 1;
        // The reference scales the quotient by 2^64, split into 63 places on the dividend and one
        // on the divisor. The divisor's lowest bit is dropped by this, and the routine has to
        // match exactly.
        const unsigned __int128 want = (static_cast<unsigned __int128>(xm) << 63) / (dm >> 1);
        EXPECT_EQ(FLOAT_DivideFraction(dm, xm), static_cast<std::uint64_t>(want));
        if (HasFailure()) return;
    }
    EXPECT_EQ(WIN_DivideU64(10, 1234), 123u);  // the remainder is optional
}

TEST(SoftFloatIntegerRoutines, RemaindersAndWords) {
    EXPECT_EQ(INT64_UnsignedRemainder(7, 100), 2u);
    // The remainder takes the sign of the dividend: -100 = -14 * 7 - 2.
    EXPECT_EQ(INT64_SignedRemainder(7, -100), -2);
    EXPECT_EQ(INT64_SignedRemainder(-7, 100), 2);
    // The plain % operator is undefined for this pair because the quotient overflows; the routine
    // returns 0.
    EXPECT_EQ(INT64_SignedRemainder(-1, INT64_MIN), 0);
    // A divisor of zero returns the dividend unchanged.
    EXPECT_EQ(INT64_SignedRemainder(0, 42), 42);
    EXPECT_EQ(INT64_UnsignedRemainder(0, 42), 42u);
    std::uint32_t w[2];
    INT64_Store(w, 0x0123456789ABCDEFull);
    // The low word is stored first.
    EXPECT_EQ(w[0], 0x89ABCDEFu);
    EXPECT_EQ(w[1], 0x01234567u);
    EXPECT_EQ(INT64_Load(w), 0x0123456789ABCDEFull);
    std::uint64_t m = 0x8000000000000001ull;
    // The top bit is lost, so only the low bit remains and moves to 2.
    FLOAT_ShiftLeft1(m);
    EXPECT_EQ(m, 2u);
    FLOAT_ShiftRight1(m);
    EXPECT_EQ(m, 1u);
    std::uint32_t rem = 99;
    // Division by zero gives all ones; the remainder is not checked here.
    EXPECT_EQ(WIN_DivideU64(0, 5, &rem), ~0ull);
}

}  // namespace
