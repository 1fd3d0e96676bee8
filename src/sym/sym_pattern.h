// Wildcard patterns over symbol names: "?" one character, "*" any sequence, a part in double or
// back quotes literally. Patterns never distinguish case.
#pragma once

#include <cstdint>
#include <string>

#include "sym/sym.h"

inline constexpr int SYM_PATTERN_LEVELS = 10;
inline constexpr std::size_t SYM_PATTERN_MAX = 4096;

// Level 0 the program, 1 the module, 2 and beyond the item and its enclosing functions; an empty
// level does not restrict.
struct SymPatternPath {
    std::string level[SYM_PATTERN_LEVELS];
    bool wild[SYM_PATTERN_LEVELS] = {};  // the level holds "*" or "?"
    int count = 0;
};

// Search flags.
inline constexpr std::uint32_t SYM_PATTERN_LABELS = 0x02;
inline constexpr std::uint32_t SYM_PATTERN_NO_VARIABLES = 0x08;
inline constexpr std::uint32_t SYM_PATTERN_ALL_KINDS = 0x20;
inline constexpr std::uint32_t SYM_PATTERN_SOURCE_NAME = 0x100;  // level 1 against the module's source file

// 0 when text matches, otherwise the difference of the folding ranks at the first mismatch.
int SYM_MatchWildcard(const char* pattern, const char* text);
// Fills the levels and returns their number, or -1 with the pending symbol error and its column.
int SYM_SplitPatternPath(const char* path, SymPatternPath* out);
// The matching items in name-index order, at most maximum of them; returns their number.
int SYM_FindByPattern(const SymPatternPath& path, SymbolItem** results, const char* typePattern,
                      std::uint32_t flags, int maximum);
