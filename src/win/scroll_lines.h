#pragma once
// The pending scroll of a window that keeps no scroll line of its own (its top is an address or
// an element number), as a count of lines.
#include <cstdint>

struct WindowRecord;

// The lines the pending scroll moves such a window by; 0 at either end of the scroll range.
std::int64_t WIN_TakeScrollLines(WindowRecord* w);
