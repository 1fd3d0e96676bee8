// Data.COPY, Data.Find, Data.ComPare and Data.GOTO.
#pragma once
#include <cstdint>

int DATA_CopyCommand(std::intptr_t);
int DATA_FindCommand(std::intptr_t);
int DATA_CompareCommand(std::intptr_t);
int DATA_GotoCommand(std::intptr_t);
void DATA_ResetSearchForTests();
