// Data.GREP: a window that searches the text of the loaded program's source files and lists the
// hits as source rows (a file row before the first hit of each file).
#pragma once
#include <cstdint>
#include <string>

struct WindowRecord;

int GREP_Command(std::intptr_t value);
// 0 done, 1 loading sources, 2 searching.
int GREP_SearchState(const WindowRecord* window);
int GREP_HitCount(const WindowRecord* window);
// The address of the line of a body row (0 for a file row or none).
std::uint32_t GREP_RowAddress(const WindowRecord* window, int row);

void GREP_ResetForTests();
