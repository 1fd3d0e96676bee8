// Arrays of records (Data.TABle) and buffer-descriptor rings (Data.BDTAB); linked lists
// (Data.CHAIN, Data.CHAINFIND).
#pragma once
#include <cstdint>

struct FormField;

// The value 1 gives Data.BDTAB.
int DATA_TableCommand(std::intptr_t descriptors);
const FormField* DATA_TableHeaderForm();

int DATA_ChainCommand(std::intptr_t);
int DATA_ChainFindCommand(std::intptr_t);
