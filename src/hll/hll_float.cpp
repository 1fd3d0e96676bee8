// Target reals of the evaluator by their size: single, double and the 12-byte extended layout, in
// the target format converters beside the float record. The evaluator keeps a real's bytes most
// significant first; the converters take the format's bits as a little-endian integer.
#include <algorithm>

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

SoftFloat HLL_FloatFromTarget(const std::uint8_t* bytes, int size) {
    const int code = FormatOfSize(size);
    std::uint8_t bits[FLOATFMT_MAX_WIDTH];
    std::reverse_copy(bytes, bytes + size, bits);
    return HLL_FloatFromTarget(code, bits);
}

void HLL_FloatToTarget(SoftFloat f, std::uint8_t* bytes, int size) {
    const int code = FormatOfSize(size);
    std::uint8_t bits[FLOATFMT_MAX_WIDTH];
    HLL_ConvertFloatFormat(code, bits, f);
    std::reverse_copy(bits, bits + size, bytes);
}
