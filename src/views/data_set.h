// Data.Set, Data.Out, Data.In and Data.STRING: the commands that write or probe single target
// locations.
#pragma once
#include <cstdint>

#include "debug/address.h"

int DATA_SetOrOut(std::intptr_t out);   // 0 Set, 1 Out
int DATA_InCommand(std::intptr_t);
int DATA_StringCommand(std::intptr_t);
// Where a Data.Set with an empty address writes.
AddressValue DATA_LastSetAddress();
void DATA_ResetSetForTests();
