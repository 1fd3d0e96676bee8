// The port analyzer's functions for expressions: PORT (present), P.RECORDS, P.STATE, P.REF and
// P.GET (a line's level or a word's value in the current inputs).
#pragma once

struct FunctionEntry;
FunctionEntry* PORT_Functions();
