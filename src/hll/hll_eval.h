// The evaluator: walks prefix expression code and produces value objects.
#pragma once
#include "hll/hll_code.h"
#include "hll/hll_value.h"

enum HllMode { HLL_EVALUATE = 0, HLL_SKIP = 1, HLL_TYPE_ONLY = 2 };

HllValue* HLL_EvalCode(const HllCode* code);
HllValue* HLL_EvalCodeToValue(const HllCode* code);
HllValue* HLL_EvalCodeTypeOnly(const HllCode* code);
HllValue* HLL_EvalTree(HllType* expected, const HllCode* code, int* pc, int mode);
HllValue* HLL_EvalOperand(HllType* expected, const HllCode* code, int* pc, int mode);
HllValue* HLL_EvalAddressOperand(const HllCode* code, int* pc, int mode);
HllValue* HLL_EvalSizeof(const HllCode* code, int* pc);
// A string literal of the code: operation 0 makes it (at address a, or as a host string at 0),
// 1 and 5 compare it with target memory at a (== and !=).
HllValue* HLL_StringLiteral(const char* text, int length, std::uint32_t address, int operation);
