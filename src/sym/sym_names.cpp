// Name order: the folding and exact rank tables and the comparisons of the name-sorted indexes.
#include <cstring>

#include "sym/sym_internal.h"

namespace {

struct RankTables {
    std::uint8_t fold[256];
    std::uint8_t exact[256];
    RankTables() {
        for (int c = 0; c < 256; ++c) fold[c] = static_cast<std::uint8_t>(c);
        const char* punct = "[\\]^_`{|}~\x7f";
        for (int i = 0; punct[i]; ++i) fold[static_cast<std::uint8_t>(punct[i])] = static_cast<std::uint8_t>(0x40 + i);
        fold[static_cast<std::uint8_t>('@')] = 0x4B;
        for (int i = 0; i < 26; ++i) {
            fold['A' + i] = fold['a' + i] = static_cast<std::uint8_t>(0x4C + 2 * i);
        }
        std::memcpy(exact, fold, sizeof fold);
        for (int i = 0; i < 26; ++i) exact['A' + i] = static_cast<std::uint8_t>(0x4D + 2 * i);
    }
};
const RankTables g_ranks;

int CompareWith(const std::uint8_t* table, const char* a, int na, const char* b, int nb) {
    const int n = na < nb ? na : nb;
    for (int i = 0; i < n; ++i) {
        const int d = table[static_cast<std::uint8_t>(a[i])] - table[static_cast<std::uint8_t>(b[i])];
        if (d) return d;
    }
    return na - nb;
}

}  // namespace

// The name as the name index orders it: without one leading PREFIX (or second prefix) character,
// or without a trailing POSTFIX character; rank tells which of them it had.
void SYM_EffectiveName(const char*& s, int& n, int& rank) {
    const SymSettings& st = SYM_Settings();
    rank = 0;
    if (st.prefix) {
        if (n > 0 && s[0] == st.prefix) {
            ++s;
            --n;
            rank = 1;
        } else if (n > 0 && st.prefix2 && s[0] == st.prefix2) {
            ++s;
            --n;
            rank = 2;
        }
    } else if (st.postfix) {
        if (n > 0 && s[n - 1] == st.postfix) {
            --n;
            rank = 1;
        }
    }
}

bool SYM_EqualUnderCase(const char* a, int na, const char* b, int nb) {
    if (na != nb) return false;
    if (!SYM_Settings().caseSensitive) {
        for (int i = 0; i < na; ++i)
            if (g_ranks.fold[static_cast<std::uint8_t>(a[i])] != g_ranks.fold[static_cast<std::uint8_t>(b[i])]) return false;
        return true;
    }
    return std::memcmp(a, b, static_cast<std::size_t>(na)) == 0;
}

const std::uint8_t* SYM_FoldRanks() { return g_ranks.fold; }
const std::uint8_t* SYM_ExactRanks() { return g_ranks.exact; }

int SYM_CompareNames(const char* a, int na, const char* b, int nb, bool* identical) {
    const int f = CompareWith(g_ranks.fold, a, na, b, nb);
    if (f) {
        if (identical) *identical = false;
        return f;
    }
    if (na == nb && std::memcmp(a, b, static_cast<std::size_t>(na)) == 0) {
        if (identical) *identical = true;
        return 0;
    }
    if (identical) *identical = false;
    return CompareWith(g_ranks.exact, a, na, b, nb);
}

// Names in the order of the name index (without the kind and address tie-breaks).
static int NameOrderOfTexts(const char* a, int na, const char* b, int nb) {
    int ra, rb;
    SYM_EffectiveName(a, na, ra);
    SYM_EffectiveName(b, nb, rb);
    const int c = SYM_CompareNames(a, na, b, nb, nullptr);
    if (c) return c;
    return ra - rb;
}

int SYM_NameIndexCompare(const void* pa, const void* pb) {
    auto* a = static_cast<const SymbolItem*>(pa);
    auto* b = static_cast<const SymbolItem*>(pb);
    const int c = NameOrderOfTexts(a->name, a->nameLength, b->name, b->nameLength);
    if (c) return c;
    if (a->kind != b->kind) return a->kind < b->kind ? -1 : 1;
    if (a->start != b->start) return a->start < b->start ? -1 : 1;
    return 0;
}

int SYM_StaticAddressTieBreak(const void* pa, const void* pb) {
    auto* a = static_cast<const SymbolItem*>(pa);
    auto* b = static_cast<const SymbolItem*>(pb);
    if (a->kind != b->kind) return a->kind < b->kind ? -1 : 1;
    if (a->end != b->end) return a->end > b->end ? -1 : 1;
    if (a->location != b->location) return a->location < b->location ? -1 : 1;
    const int c = NameOrderOfTexts(a->name, a->nameLength, b->name, b->nameLength);
    if (c) return c;
    if (a->itemClass != b->itemClass) return a->itemClass < b->itemClass ? -1 : 1;
    return 0;
}

namespace {

// Eight characters as the hash takes them: with the 0x20 bit set in each, so that the capital and
// the small form of a letter (the only characters that fold equal) hash alike. A few characters of
// the same bits but another fold (such as '[' and '{') meet too: the hash only places names.
inline std::uint64_t Word(const char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w | 0x2020202020202020ull;
}

inline std::uint64_t Mix(std::uint64_t h, std::uint64_t w) {
    h = (h ^ w) * 0x9FB21C651E98DF25ull;
    return h ^ (h >> 29);
}

}  // namespace

std::uint64_t SYM_FoldedNameHash(const char* name, int length) {
    std::uint64_t h = 0x9E3779B97F4A7C15ull * static_cast<std::uint64_t>(length + 1);
    if (length >= 8) {
        int i = 0;
        for (; i + 8 < length; i += 8) h = Mix(h, Word(name + i));
        h = Mix(h, Word(name + length - 8));  // the last eight, overlapping the word before
    } else if (length >= 4) {
        std::uint32_t a, b;
        std::memcpy(&a, name, 4);
        std::memcpy(&b, name + length - 4, 4);
        h = Mix(h, (static_cast<std::uint64_t>(a) | static_cast<std::uint64_t>(b) << 32) | 0x2020202020202020ull);
    } else if (length > 0) {
        const auto* u = reinterpret_cast<const std::uint8_t*>(name);
        h = Mix(h, (static_cast<std::uint64_t>(u[0]) | static_cast<std::uint64_t>(u[length / 2]) << 8 |
                    static_cast<std::uint64_t>(u[length - 1]) << 16) | 0x202020u);
    }
    // The high half (the tag) and the low (the place) both take every character.
    h *= 0xc4ceb9fe1a85ec53ull;
    return h ^ (h >> 32);
}

bool SYM_FoldedEqual(const char* a, int na, const char* b, int nb) {
    if (na != nb) return false;
    for (int i = 0; i < na; ++i)
        if (g_ranks.fold[static_cast<std::uint8_t>(a[i])] != g_ranks.fold[static_cast<std::uint8_t>(b[i])]) return false;
    return true;
}
