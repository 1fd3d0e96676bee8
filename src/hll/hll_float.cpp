// Target reals of the evaluator by their size: single, double and the 12-byte extended layout, in
// the target format converters beside the float record.
#include "core/floatformat.h"
#include "hll/hll_frame.h"
#include "hll/hll_value.h"

namespace {

int FormatOfSize(int size) {
    if (size == 4) return FLOATFMT_IEEE;
    if (size == 8) return FLOATFMT_IEEEDBL;
    if (size == 12) return FLOATFMT_IEEEEXT;
    HLL_RaiseError("#hll_nonumber");
}

}  // namespace

SoftFloat HLL_FloatFromTarget(const std::uint8_t* bytes, int size) { return HLL_FloatFromTarget(FormatOfSize(size), bytes); }

void HLL_FloatToTarget(SoftFloat f, std::uint8_t* bytes, int size) { HLL_ConvertFloatFormat(FormatOfSize(size), bytes, f); }
