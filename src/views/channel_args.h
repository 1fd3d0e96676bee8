// Argument readers the terminal and FDX commands share.
#pragma once
#include <cstdint>

struct CommandEntry;

// An optional number within [low, high] ("##cbf_valtoosmall", "##cbf_valtoolarge" outside);
// false when the argument is absent, *out unchanged.
bool VIEWS_OptionalNumber(const CommandEntry* prompt, std::int64_t low, std::int64_t high, std::int64_t* out);
