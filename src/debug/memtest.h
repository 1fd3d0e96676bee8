// The options of the memory test of the Data group: the pattern, the passes, read or write only,
// going on after an error, and the access width. The test sets the defaults, reads its options
// through this table and then reads the settings.
#pragma once
#include <cstdint>

struct CommandEntry;

struct MemoryTestOptions {
    std::int32_t testPattern = 0;   // 0 toggle, 1 prime, 2 random, 3 pseudo-random
    std::int32_t testRepeat = 1;    // passes; -1 endless
    std::int32_t testReadOnly = 0;
    std::int32_t testWriteOnly = 0;
    std::int32_t testNoBreak = 0;
    std::int32_t testWidth = 1;
};
MemoryTestOptions& EMU_MemoryTestOptions();
const CommandEntry* EMU_MemoryTestOptionTable();
