// The FIFO command of the debugger: a window of the last program addresses the controller-linked
// emulator's fetch FIFO holds.
#pragma once
#include <cstdint>

int EMU_FifoCommand(std::intptr_t value);
