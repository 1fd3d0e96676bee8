// Data.COPY, Data.Find, Data.ComPare and Data.GOTO.
#pragma once
#include <cstdint>
#include <string>

int DATA_CopyCommand(std::intptr_t);
int DATA_FindCommand(std::intptr_t);
int DATA_CompareCommand(std::intptr_t);
int DATA_GotoCommand(std::intptr_t);
// The find state as the "Find in Memory" dialog shows it.
std::string DATA_FindPatternText();   // "%Word " / "%Long " for those widths, then 0x values
std::string DATA_FindRangeText();
int DATA_FindBackward();
bool DATA_FindHasPattern();
void DATA_ClearFind();
void DATA_ResetSearchForTests();
