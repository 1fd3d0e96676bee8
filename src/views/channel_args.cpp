#include "views/channel_args.h"

#include "core/args.h"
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
