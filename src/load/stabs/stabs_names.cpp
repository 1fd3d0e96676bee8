// The option flags the stabs loaders share, and the name filters of plain symbols.
#include <cstring>

#include "load/stabs/stabs.h"

namespace {
// Holds the one set of option flags behind STABS_Options, and judges plain symbol names by their
// last few characters.
StabsOptionFlags g_flags;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

StabsOptionFlags& STABS_Options() { return g_flags; }

bool STABS_SkipPlainName(const char* name, int length) {
    StabsOptionFlags& f = g_flags;
    const bool gcc2 = length > 2 && name[length - 1] == '.' && std::strncmp(name, "gcc2", 4) == 0;
    if (gcc2) f.gnuC2 = true;
    if (f.anySym || length <= 2) return false;
    if (f.ghills && name[0] == '.') return true;
    const char last = name[length - 1];
    if (last == '.') return true;
    if (last == 'o') return name[length - 2] == '.';
    // A dot four or five places from the end marks a file name: "ab.cpp" has it at length - 4.
    // Names ending in a digit go on to the numbered-label test, which catches "L.12".
    if (!IsDigit(last)) return length > 4 && (name[length - 4] == '.' || name[length - 5] == '.');
    return name[length - 2] == '.' || name[length - 3] == '.';
}
