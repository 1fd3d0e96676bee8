// What the Data commands share in reading their arguments.
#pragma once
#include <cstdint>

#include "debug/address.h"

// An argument read from `from` up to the cursor that names an access class without an offset
// ("D:", "E:") leaves an empty result: its class then, else 0.
std::uint32_t DATA_ClassOnlyArgument(std::uint32_t type, const char* from);

// An address range or numeric range argument (the data class when it names none); given is false
// when the argument was empty.
struct DataRange {
    bool given = false;
    AddressValue start{0, 0};
    std::uint32_t end = 0;
};
DataRange DATA_ReadRange();
