/*
 * Gives the expression parser a small function table whose symbol lookup searches a list that
 * tests fill, while its segment lookup always fails. The parser calls the table's routines, which
 * report through a 64-bit status in `result`, 0 for success and -1 for failure, and pass the
 * address or the error key through PAR_ calls. Symbols and the chained table are global and last
 * until they are cleared or replaced, so one test's definitions are seen by the next.
 */
#include "support/symbol_table.h"

#include <cstring>
#include <string>
#include <vector>

#include "expr/access_h8.h"

namespace {

struct SymbolEntry {
    std::string path;
    ParAddress adr;
};

struct StandinState {
    std::vector<SymbolEntry> symbols;
    const FunctionEntry* extra = nullptr;
};
StandinState g_standin;

// Compares the first n characters, folding ASCII letters only; `b` must hold at least n. A longer
// `a` still matches, which lets the caller detect prefixes.
bool EqualNoCase(const std::string& a, const char* b, std::size_t n) {
    if (a.size() < n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x -= 32;
        if (y >= 'a' && y <= 'z') y -= 32;
        if (x != y) return false;
    }
    return true;
}

void Fail(void* result, const char* key) {
    PAR_SetRoutineKey(key);
    std::int64_t fail = -1;
    std::memcpy(result, &fail, sizeof fail);
}

// Called after every part: a prefix of a defined path resolves to nothing yet, a whole path to
// its address.
void StandinSymbol(void* result, void* const*) {
    const char* path = PAR_SymbolPath();
    std::size_t n = std::strlen(path);
    bool prefix = false;
    // A whole match returns at once, so of two equal paths the one defined first wins. A prefix is
    // only remembered, since a later entry may still match whole.
    for (const SymbolEntry& e : g_standin.symbols) {
        if (!EqualNoCase(e.path, path, n)) continue;
        if (e.path.size() == n) {
            PAR_SetSymbolAddress(e.adr);
            std::int64_t ok = 0;
            std::memcpy(result, &ok, sizeof ok);
            return;
        }
        // The entry is longer than n here, so the index is valid. Requiring a backslash accepts
        // only whole parts: for \prog\mod\x the path \prog\mod is a prefix, \prog\mo is not.
        if (e.path[n] == '\\') prefix = true;
    }
    // Reports success without setting an address, so that the parser can go on to the next part.
    if (prefix) {
        std::int64_t ok = 0;
        std::memcpy(result, &ok, sizeof ok);
        return;
    }
    Fail(result, "##sym_notfnd");
}

void StandinSegment(void* result, void* const*) { Fail(result, "##sym_notfnd"); }

FunctionEntry g_table[] = {
    {0, "_SYMBOL", StandinSymbol, nullptr, PAR_ADDRESS, 1, 1, {PAR_STRING}},
    {0, "_ACCESS", nullptr, &PAR_H8_Descriptor, 0, 0, 0, {}},
    {0, "_SEGMENT", StandinSegment, nullptr, PAR_ADDRESS, 1, 1, {PAR_STRING}},
    {0, "", nullptr, nullptr, 0, 0, 0, {}},
};

}  // namespace

const FunctionEntry* TEST_DebuggerFunctionTable() { return g_table; }

void TEST_DefineSymbol(const char* path, const ParAddress& adr) {
    g_standin.symbols.push_back({path, adr});
}

void TEST_ClearSymbols() { g_standin.symbols.clear(); }

void TEST_SetExtraFunctions(const FunctionEntry* table) {
    g_standin.extra = table;
    // Index 3 is the last row of g_table and must follow it when rows are added. Only the pointer
    // is kept, so `table` has to outlive its use; null ends the chain again.
    g_table[3].link = table;
}
