// Data.PATTERN and the pseudo-random generator that the pattern, the memory test and the trace
// sampler share.
#pragma once
#include <cstdint>

// The next value of the 48-bit linear congruential generator (the upper 32 bits of its state),
// sign-extended.
std::int64_t DATA_Random();
// The state becomes the value in its low 32 bits.
void DATA_SeedRandom(std::uint32_t value);

int DATA_PatternCommand(std::intptr_t);

// Interrupts a command that reads or writes memory in blocks: "interrupted", no error raised.
[[noreturn]] void DATA_Interrupted();
