// The range lists of the flag memory (Flag.List) and of the memory test (Data.TestList): runs of
// equal marks over a range, scanned a slice per redraw.
#pragma once
#include <cstdint>

// Reads the range (and with flags the /FLAG option) and opens the list.
int VIEWS_RangeList(bool flags);
// The flag-memory lists by the Flag group's value.
int VIEWS_FlagList(std::intptr_t value);
void VIEWS_ResetRangeListsForTests();
