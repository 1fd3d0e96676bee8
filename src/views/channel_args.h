// Argument readers the terminal and FDX commands share.
#pragma once
#include <cstdint>

struct CommandEntry;

// An optional number within [low, high] ("##cbf_valtoosmall", "##cbf_valtoolarge" outside);
// false when the argument is absent, *out unchanged.
bool VIEWS_OptionalNumber(const CommandEntry* prompt, std::int64_t low, std::int64_t high, std::int64_t* out);

// The rate and buffer operands of TERM.Rate and FDX.Rate: a rate 0..50,000 (1 is polling, stored as
// 0; absent keeps *rate) and a buffer of 256..10,000,000 bytes, which when absent becomes the rate
// if that is at least 4,096, else 4,096. Both are stored only in execute mode; the result is
// whether the command goes on.
bool VIEWS_RateCommand(const CommandEntry* ratePrompt, const CommandEntry* bufferPrompt, int* rate, int* buffer);
