// Data.Test: the toggle test and the pattern tests of target memory.
#pragma once
#include <cstdint>

int DATA_TestCommand(std::intptr_t);
