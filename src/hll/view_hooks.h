// What the Var windows ask of the memory views above them: the find dialog over a table's array.
// The views layer fills this record when it registers; until then no dialog opens.
#pragma once
#include "debug/address.h"

struct WindowRecord;

struct HllViewHooks {
    WindowRecord* (*openFindDialog)(const AddressValue* start, const AddressValue* end);
};

HllViewHooks& HLL_ViewHooks();
