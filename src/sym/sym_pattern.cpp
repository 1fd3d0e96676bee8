// Wildcard patterns over symbol names: the matcher, pattern paths (program, module, item and its
// enclosing functions) and the search of the name index with them.
#include "sym/sym_pattern.h"

#include <cstring>

#include "sym/sym_internal.h"

namespace {

int Rank(char c) { return SYM_FoldRanks()[static_cast<unsigned char>(c)]; }
bool IsQuote(char c) { return c == '"' || c == '`'; }

bool AllStar(const std::string& s) { return s == "*"; }

const SymbolItem* SkipBlocks(const SymbolItem* it) {
    while (it && it->kind == SYM_KIND_BLOCK) it = it->parent;
    return it;
}

// The name the pattern of a level is compared with.
bool NameMatches(const SymbolItem* it, const std::string& pattern, int level, std::uint32_t flags) {
    if (AllStar(pattern)) return true;
    char name[SYM_PATTERN_MAX + 1];
    if (level == 1 && (flags & SYM_PATTERN_SOURCE_NAME)) {
        const SourceRecord* source = static_cast<const SymbolModule*>(it)->source;
        if (!source) return false;
        std::strncpy(name, source->path, sizeof name - 1);
        name[sizeof name - 1] = 0;
    } else {
        const int n = it->nameLength < SYM_PATTERN_MAX ? it->nameLength : SYM_PATTERN_MAX;
        std::memcpy(name, it->name, static_cast<std::size_t>(n));
        name[n] = 0;
        const SymSettings& st = SYM_Settings();
        // A POSTFIX character the compiler added is not part of the name unless the pattern asks.
        if (st.postfix && n > 0 && name[n - 1] == st.postfix && (pattern.empty() || pattern.back() != st.postfix))
            name[n - 1] = 0;
        const bool prefixed = name[0] && (name[0] == st.prefix || (st.prefix2 && name[0] == st.prefix2));
        if (st.prefix && prefixed && pattern[0] != name[0]) return SYM_MatchWildcard(pattern.c_str(), name + 1) == 0;
    }
    return SYM_MatchWildcard(pattern.c_str(), name) == 0;
}

bool KindFits(const SymbolItem* it, int level, std::uint32_t flags) {
    if (level == 0) return it->kind == SYM_KIND_PROGRAM;
    if (level == 1)
        return it->kind == SYM_KIND_MODULE &&
               (!(flags & SYM_PATTERN_SOURCE_NAME) || static_cast<const SymbolModule*>(it)->source);
    return it->kind != SYM_KIND_MODULE && it->kind != SYM_KIND_PROGRAM;
}

bool Selected(const SymbolItem* it, std::uint32_t flags) {
    if (flags & SYM_PATTERN_ALL_KINDS) return true;
    if (it->kind == SYM_KIND_LABEL) return (flags & SYM_PATTERN_LABELS) != 0;
    if (it->kind == SYM_KIND_VARIABLE) return !(flags & SYM_PATTERN_NO_VARIABLES);
    return true;
}

}  // namespace

int SYM_MatchWildcard(const char* pattern, const char* text) {
    const char* p = pattern;
    const char* t = text;
    while (*p) {
        if (*p == '?') {
            if (!*t) return -Rank('?');
            ++p;
            ++t;
            continue;
        }
        if (*p == '*') {
            const char* rest = p + 1;
            if (!*rest) return 0;
            // The character the rest starts with (inside a quoted part, its first literal one);
            // the text is tried from each place that holds it.
            const char c = IsQuote(*rest) ? rest[1] : *rest;
            const bool any = c == '?' || c == '*' || c == 0;
            for (;; ++t) {
                if (!any)
                    while (*t && Rank(*t) != Rank(c)) ++t;
                if (!*t && !any) return -Rank(c);
                if (SYM_MatchWildcard(rest, t) == 0) return 0;
                if (!*t) return 1;
            }
        }
        if (IsQuote(*p)) {
            const char quote = *p++;
            for (; *p && *p != quote; ++p, ++t)
                if (Rank(*t) != Rank(*p)) return Rank(*t) - Rank(*p);
            if (!*p) return 1;  // no closing quote: the part never matches
            ++p;
            continue;
        }
        if (Rank(*t) != Rank(*p)) return Rank(*t) - Rank(*p);
        ++p;
        ++t;
    }
    return *t ? Rank(*t) : 0;
}

int SYM_SplitPatternPath(const char* path, SymPatternPath* out) {
    *out = SymPatternPath{};
    int pos = 0;
    int leading = 0;
    while (path[pos] == '\\' && leading < 2) {
        ++pos;
        ++leading;
    }
    int level = leading == 2 ? 0 : leading == 1 ? 1 : 2;
    const int strip = SYM_Settings().strip;
    for (;;) {
        const int start = pos;
        std::string component;
        char quote = 0;
        for (; path[pos] && (quote || path[pos] != '\\'); ++pos) {
            if (IsQuote(path[pos])) quote = quote == path[pos] ? 0 : quote ? quote : path[pos];
            component += path[pos];
        }
        if (component.empty() || level >= SYM_PATTERN_LEVELS || component.size() > SYM_PATTERN_MAX) {
            SYM_SetPending("##sym_syntax", start);
            return -1;
        }
        if (level == 2 && component[0] >= '0' && component[0] <= '9') {
            SYM_SetPending("##sym_isline", start);
            return -1;
        }
        if (strip > 0 && static_cast<int>(component.size()) > strip) component.resize(static_cast<std::size_t>(strip));
        out->wild[level] = component.find_first_of("*?") != std::string::npos;
        out->level[level++] = component;
        if (!path[pos]) break;
        ++pos;
    }
    out->count = level;
    return level;
}

int SYM_FindByPattern(const SymPatternPath& path, SymbolItem** results, const char* typePattern,
                      std::uint32_t flags, int maximum) {
    const SymIndex& ix = SYM_GetIndex(SYM_IX_NAMES);
    // Levels above the highest one that names something constrain nothing; an empty level below
    // it matches any name, but only of an item at that depth.
    int named = 0;
    while (named < path.count && path.level[named].empty()) ++named;
    int found = 0;
    for (std::uint32_t i = 0; i < ix.count && found < maximum; ++i) {
        auto* item = static_cast<SymbolItem*>(ix.items[i]);
        if (!Selected(item, flags)) continue;
        const SymbolItem* at = item;
        bool ok = true;
        for (int level = path.count - 1; level >= named && ok; --level) {
            if (!at) {
                ok = false;
                break;
            }
            ok = KindFits(at, level, flags) && (path.level[level].empty() || NameMatches(at, path.level[level], level, flags));
            at = SkipBlocks(at->parent);
        }
        if (!ok) continue;
        if (typePattern && *typePattern && item->kind != SYM_KIND_MODULE && item->kind != SYM_KIND_PROGRAM) {
            if (item->kind != SYM_KIND_FUNCTION && item->kind != SYM_KIND_VARIABLE) continue;
            const HllType* type = static_cast<const SymbolTyped*>(item)->type;
            if (!type || !type->name) continue;
            const std::string name(type->name, type->nameLength);
            if (SYM_MatchWildcard(typePattern, name.c_str()) != 0) continue;
        }
        results[found++] = item;
    }
    return found;
}
