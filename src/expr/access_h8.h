// The address descriptors of this program: the H8 one of the debugger device (flat address
// type 11, 24-bit address space, no segments, banks or bit addresses) and the empty one that
// every other device carries.
#pragma once

#include "expr/expr.h"

extern const AccessClassEntry PAR_H8_AccessClasses[];
extern const AddressDescriptor PAR_H8_Descriptor;
extern const AddressDescriptor PAR_Empty_Descriptor;
