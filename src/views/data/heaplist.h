// Data.AllocList: the blocks of a target heap kept as a linked list of nodes with guard bytes.
#pragma once
#include <cstdint>
#include <string>

struct WindowRecord;

int DATA_AllocListCommand(std::intptr_t);
// The guard errors of the last complete scan (D.AL.ERRORS).
std::uint32_t DATA_HeapErrorCount();
// The window's status text: "Scan:" and the node reached, "ALLOC ERRORS" or the totals.
std::string DATA_HeapStatusText(const WindowRecord* window);
void DATA_ResetHeapListsForTests();
