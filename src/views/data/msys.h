// Data.MSYS: a memory-system job of an external formatter library on target memory, whose word
// writes the debugger gathers into blocks.
#pragma once
#include <cstdint>

int DATA_MsysCommand(std::intptr_t);
