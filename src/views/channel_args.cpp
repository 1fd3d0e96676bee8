/*
 * Reads optional numeric operands within bounds; the rate reader calls the number reader twice,
 * rate first and buffer second, and works on local copies so that a raised error leaves the
 * caller's values alone.
 */
#include "views/channel_args.h"

#include "core/args.h"
#include "core/cmd.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "expr/expr.h"

bool VIEWS_OptionalNumber(const CommandEntry* prompt, std::int64_t low, std::int64_t high, std::int64_t* out) {
    const std::uint32_t t = CBF_ReadOptionalValue(PAR_BITS_INTCLASS, prompt);
    if (t & PAR_BIT_EMPTY) return false;
    const std::int64_t v = PAR_Result().value.i;
    if (v < low) CBF_RaiseValueTooSmall();
    if (v > high) CBF_RaiseValueTooLarge();
    *out = v;
    return true;
}

bool VIEWS_RateCommand(const CommandEntry* ratePrompt, const CommandEntry* bufferPrompt, int* rate, int* buffer) {
    constexpr int kMaxRate = 50000, kMinBuffer = 256, kMaxBuffer = 10000000, kSmallBuffer = 4096;
    std::int64_t r = *rate, b = 0;
    VIEWS_OptionalNumber(ratePrompt, 0, kMaxRate, &r);
    const bool sized = VIEWS_OptionalNumber(bufferPrompt, kMinBuffer, kMaxBuffer, &b);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return false;
    // Runs before the buffer default is chosen: with no buffer given, rate 9600 yields a 9600-byte
    // buffer, while rate 1 becomes 0 and yields 4096.
    if (r == 1) r = 0;
    *rate = static_cast<int>(r);
    *buffer = sized ? static_cast<int>(b) : r >= kSmallBuffer ? static_cast<int>(r) : kSmallBuffer;
    return true;
}
