// What the Data commands share in reading their arguments.
#pragma once
#include <cstdint>

// An argument read from `from` up to the cursor that names an access class without an offset
// ("D:", "E:") leaves an empty result: its class then, else 0.
std::uint32_t DATA_ClassOnlyArgument(std::uint32_t type, const char* from);
