// Name search over the name index (CASE, PREFIX and POSTFIX rules) and the choice among equal names.
#include <cstring>
#include <string>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "sym/sym_internal.h"

namespace {

enum Mode { kPlain, kPrefix, kRaw };

struct Search {
    const char* text;
    int length;
    int rank;         // typed prefix rank: 0 none, 1 P, 2 Q (prefix mode)
    bool postfix;     // the typed name had a trailing POSTFIX character (plain mode)
    Mode mode;
    bool useHash;     // the mode compares the effective names of the index order
};

// The stored name as the mode compares it, with its prefix rank or postfix flag.
void Stored(Mode mode, const SymbolItem* it, const char*& n, int& len, int& rank) {
    n = it->name;
    len = it->nameLength;
    rank = 0;
    if (mode != kRaw) SYM_EffectiveName(n, len, rank);
}

// Sign of stored - typed in the search order; foldEqual: the names are known to fold equal.
int CompareItem(const Search& q, const SymbolItem* it, bool foldEqual) {
    const char* n;
    int len, rank;
    Stored(q.mode, it, n, len, rank);
    if (!foldEqual) {
        const std::uint8_t* f = SYM_FoldRanks();
        const int m = len < q.length ? len : q.length;
        for (int i = 0; i < m; ++i) {
            const int d = f[static_cast<std::uint8_t>(n[i])] - f[static_cast<std::uint8_t>(q.text[i])];
            if (d) return d;
        }
        if (len != q.length) return len - q.length;
    }
    if (SYM_Settings().caseSensitive && std::memcmp(n, q.text, static_cast<std::size_t>(len)) != 0) {
        const std::uint8_t* e = SYM_ExactRanks();
        for (int i = 0; i < len; ++i) {
            const int d = e[static_cast<std::uint8_t>(n[i])] - e[static_cast<std::uint8_t>(q.text[i])];
            if (d) return d;
        }
    }
    if (q.mode == kPlain) return (rank ? 1 : 0) - (q.postfix ? 1 : 0);
    if (q.mode == kPrefix) return rank < q.rank ? -1 : 0;
    return 0;
}

int CompareSlot(const Search& q, std::uint32_t slot) {
    return CompareItem(q, static_cast<const SymbolItem*>(SYM_State().index[SYM_IX_NAMES].items[slot]), false);
}

// The hash's entries for the hash, group by group, until accept answers true for a slot (that slot)
// or a group has a free entry (count). An entry lies at the first free place from its group's start
// on when it is made, so a group with a free place ends the search.
template <class Accept>
std::uint32_t ProbeNameHash(std::uint64_t hash, Accept accept) {
    const SymState& s = SYM_State();
    const std::uint32_t* table = s.nameHash;
    const std::uint32_t size = s.nameHashSize, bits = s.nameSlotBits;
    const std::uint32_t slotMask = (1u << bits) - 1;  // bits < 29
    const std::uint32_t tag = SYM_NameHashTag(hash, bits);
    for (std::uint32_t g = SYM_NameHashHome(hash, size);; g = g + SYM_NAME_HASH_GROUP == size ? 0 : g + SYM_NAME_HASH_GROUP) {
        unsigned match = 0, empty = 0;
#if defined(__SSE2__)
        const __m128i a = _mm_load_si128(reinterpret_cast<const __m128i*>(table + g));
        const __m128i b = _mm_load_si128(reinterpret_cast<const __m128i*>(table + g + 4));
        const __m128i high = _mm_set1_epi32(static_cast<int>(~slotMask)), want = _mm_set1_epi32(static_cast<int>(tag));
        const __m128i zero = _mm_setzero_si128();
        match = static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(a, high), want)))) |
                static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(b, high), want)))) << 4;
        empty = static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(a, zero)))) |
                static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(b, zero)))) << 4;
#else
        for (std::uint32_t k = 0; k < SYM_NAME_HASH_GROUP; ++k) {
            if ((table[g + k] & ~slotMask) == tag) match |= 1u << k;
            if (table[g + k] == 0) empty |= 1u << k;
        }
#endif
        match &= ~empty;  // a zero tag matches free entries
        for (; match; match &= match - 1) {
            const std::uint32_t slot = (table[g + static_cast<std::uint32_t>(__builtin_ctz(match))] & slotMask) - 1;
            if (accept(slot)) return slot;
        }
        if (empty) return s.index[SYM_IX_NAMES].count;
    }
}

// The first slot of the run of names whose effective names (raw: whole names) fold equal to the
// text, through the name hash; count when there is none.
std::uint32_t RunStart(const char* text, int length, bool raw) {
    void** items = SYM_State().index[SYM_IX_NAMES].items;
    return ProbeNameHash(SYM_FoldedNameHash(text, length), [&](std::uint32_t slot) {
        const auto* it = static_cast<const SymbolItem*>(items[slot]);
        const char* n = it->name;
        int len = it->nameLength, rank;
        if (!raw) SYM_EffectiveName(n, len, rank);
        return len == length && (std::memcmp(n, text, static_cast<std::size_t>(len)) == 0 || SYM_FoldedEqual(n, len, text, length));
    });
}

std::uint32_t LowerBound(const Search& q) {
    const SymState& s = SYM_State();
    const std::uint32_t count = s.index[SYM_IX_NAMES].count;
    if (q.useHash) {
        // Names that fold differently compare unequal: the bound lies in the run of the typed name,
        // or no name there can be accepted (count).
        std::uint32_t lo = RunStart(q.text, q.length, q.mode == kRaw);
        if (lo >= count || CompareItem(q, static_cast<const SymbolItem*>(s.index[SYM_IX_NAMES].items[lo]), true) >= 0)
            return lo;
        // Without CASE the run's order (by case, then by the prefix or postfix) does not follow the
        // comparison, which then ranks by the prefix or postfix alone: the first of the run that
        // does not compare below.
        const SymSettings& st = SYM_Settings();
        if (!st.caseSensitive && q.mode != kRaw && (st.prefix || st.postfix)) {
            while (++lo < count && CompareSlot(q, lo) < 0) {
            }
            return lo;
        }
        // Within the run (usually a few names): gallop, then halve.
        std::uint32_t step = 1;
        while (lo + step < count && CompareSlot(q, lo + step) < 0) {
            lo += step;
            step *= 2;
        }
        std::uint32_t hi = lo + step < count ? lo + step : count;
        ++lo;
        while (lo < hi) {
            const std::uint32_t mid = lo + (hi - lo) / 2;
            if (CompareSlot(q, mid) < 0) lo = mid + 1; else hi = mid;
        }
        return lo;
    }
    std::uint32_t lo = 0, hi = count;
    while (lo < hi) {
        const std::uint32_t mid = lo + (hi - lo) / 2;
        if (CompareSlot(q, mid) < 0) lo = mid + 1; else hi = mid;
    }
    return lo;
}

Search MakeSearch(Mode mode, const char* text, int length, int rank, bool postfix) {
    Search q{text, length, rank, postfix, mode, false};
    const SymSettings& st = SYM_Settings();
    // The hash holds the effective names of the index order; usable where the mode strips the same way.
    q.useHash = SYM_State().nameHash != nullptr &&
                ((mode == kPlain && !st.prefix) || (mode == kPrefix && st.prefix) || (mode == kRaw && !st.postfix && !st.prefix));
    return q;
}

SymbolItem* Slot(std::uint32_t i) {
    const SymIndex& ix = SYM_State().index[SYM_IX_NAMES];
    return i < ix.count ? static_cast<SymbolItem*>(ix.items[i]) : nullptr;
}

// Acceptance of a stored name for the typed name.
bool Accept(const SymbolItem* it, const char* typed, int tlen, int applyRules, bool second, bool later) {
    const SymSettings& st = SYM_Settings();
    const char* n = it->name;
    int len = it->nameLength;
    if (st.prefix && applyRules) {
        const bool typedHas = tlen > 0 && (typed[0] == st.prefix || (st.prefix2 && typed[0] == st.prefix2));
        if (second) {
            // Second attempt: the typed name's first character followed by the whole typed name.
            return len == tlen + 1 && n[0] == typed[0] && SYM_EqualUnderCase(n + 1, len - 1, typed, tlen);
        }
        if (typedHas) {
            return len > 0 && n[0] == typed[0] && SYM_EqualUnderCase(n + 1, len - 1, typed + 1, tlen - 1);
        }
        if (len > 0 && (n[0] == st.prefix || (st.prefix2 && n[0] == st.prefix2))) {
            ++n;
            --len;
        }
        return SYM_EqualUnderCase(n, len, typed, tlen);
    }
    if (st.prefix || !applyRules) {
        if (st.prefix && len > 0 && (n[0] == st.prefix || (st.prefix2 && n[0] == st.prefix2)) &&
            SYM_EqualUnderCase(n + 1, len - 1, typed, tlen))
            return true;
        return SYM_EqualUnderCase(n, len, typed, tlen);
    }
    // Plain mode with the POSTFIX rule.
    bool typedPost = false, storedPost = false;
    if (st.postfix && tlen > 0 && typed[tlen - 1] == st.postfix) {
        --tlen;
        typedPost = true;
    }
    if (st.postfix && len > 0 && n[len - 1] == st.postfix) {
        --len;
        storedPost = true;
    }
    if (!SYM_EqualUnderCase(n, len, typed, tlen)) return false;
    return later || !typedPost || storedPost;
}

}  // namespace

namespace {

// A pattern of the mangler as the name index orders names: without one leading PREFIX character.
std::string PatternKey(const char* pattern) {
    const SymSettings& st = SYM_Settings();
    if (st.prefix && (pattern[0] == st.prefix || (st.prefix2 && pattern[0] == st.prefix2))) ++pattern;
    return pattern;
}

// Positions the scan at the first name not below pattern k; false when an earlier pattern had the
// same key (its names were scanned already).
bool SeekPattern(int k) {
    SymState& s = SYM_State();
    const std::string key = PatternKey(s.demanglePatterns[k]);
    for (int i = 0; i < k; ++i)
        if (PatternKey(s.demanglePatterns[i]) == key) return false;
    Search q = MakeSearch(kPrefix, key.c_str(), static_cast<int>(key.size()), 0, false);
    q.useHash = false;
    s.demangleSlot = LowerBound(q);
    s.demangleLeft = 200;
    return true;
}

// The stored name demangled (without arguments) is the typed name. A stored name that begins with
// the PREFIX character is demangled without it too: COFF targets put '_' in front of every name.
bool DemangledIs(const SymbolItem* it, const char* name, int tlen, bool qualified) {
    char stored[1024];
    const int n = it->nameLength < 1023 ? it->nameLength : 1023;
    std::memcpy(stored, it->name, static_cast<std::size_t>(n));
    stored[n] = 0;
    const SymSettings& st = SYM_Settings();
    const bool prefixed = st.prefix && n > 1 && (stored[0] == st.prefix || (st.prefix2 && stored[0] == st.prefix2));
    const char* forms[2] = {stored, prefixed ? stored + 1 : nullptr};
    for (const char* form : forms) {
        const char* d = form ? SYM_Demangler().demangle(form, -1) : nullptr;
        if (!d || (!qualified && std::strchr(d, ':'))) continue;
        if (SYM_EqualUnderCase(d, static_cast<int>(std::strlen(d)), name, tlen)) return true;
    }
    return false;
}

// The demangled passes: the names that begin with one of the mangler's patterns are demangled and
// compared with the typed name, at most 200 per pattern.
SymbolItem* DemangledScan(const char* name, int tlen) {
    SymState& s = SYM_State();
    const SymIndex& ix = s.index[SYM_IX_NAMES];
    const bool qualified = std::strstr(name, "::") != nullptr;
    const std::uint8_t* f = SYM_FoldRanks();
    while (s.demanglePattern >= 0 && s.demanglePattern < s.demangleCount) {
        const std::string key = PatternKey(s.demanglePatterns[s.demanglePattern]);
        const int klen = static_cast<int>(key.size());
        while (s.demangleLeft > 0 && s.demangleSlot < ix.count) {
            auto* it = static_cast<SymbolItem*>(ix.items[s.demangleSlot]);
            const char* stored;
            int len, rank;
            Stored(kPrefix, it, stored, len, rank);
            bool begins = len >= klen;
            for (int i = 0; begins && i < klen; ++i)
                begins = f[static_cast<std::uint8_t>(stored[i])] == f[static_cast<std::uint8_t>(key[static_cast<std::size_t>(i)])];
            if (!begins) break;
            ++s.demangleSlot;
            --s.demangleLeft;
            if (DemangledIs(it, name, tlen, qualified)) {
                s.nameCursor = s.demangleSlot - 1;
                s.nameCursorValid = true;
                return it;
            }
        }
        s.demangleLeft = 0;
        while (++s.demanglePattern < s.demangleCount && !SeekPattern(s.demanglePattern)) {
        }
    }
    s.demanglePattern = -1;
    return nullptr;
}

SymbolItem* EndOfPlainPasses(const char* name, int tlen) {
    SymState& s = SYM_State();
    if (!SYM_Settings().demangle || s.attempt >= 3) {
        s.attempt = 3;
        return nullptr;
    }
    s.attempt = 3;
    s.demangleCount = SYM_Demangler().mangleName(name, s.demanglePatterns, 11);
    s.demanglePattern = -1;
    s.demangleLeft = 0;
    if (s.demangleCount <= 0) return nullptr;
    s.demanglePattern = 0;
    SeekPattern(0);
    return DemangledScan(name, tlen);
}

}  // namespace

SymbolItem* SYM_FirstByName(const char* name, int applyRules) {
    SymState& s = SYM_State();
    s.nameCursorValid = false;
    s.attempt = -1;
    const SymSettings& st = SYM_Settings();
    if (s.nameHash && !s.indexNotReady && !st.prefix && !st.postfix && st.caseSensitive) {
        // The usual case, which the first attempt answers the same way: without PREFIX and POSTFIX
        // rules the stored names are compared whole, and the first of the typed name's run is the
        // name as typed.
        const int tlen = static_cast<int>(std::strlen(name));
        void** items = s.index[SYM_IX_NAMES].items;
        SymbolItem* exact = nullptr;
        const std::uint32_t slot = ProbeNameHash(SYM_FoldedNameHash(name, tlen), [&](std::uint32_t at) {
            auto* it = static_cast<SymbolItem*>(items[at]);
            if (it->nameLength != tlen) return false;
            if (std::memcmp(it->name, name, static_cast<std::size_t>(tlen)) == 0) {
                exact = it;
                return true;
            }
            return SYM_FoldedEqual(it->name, tlen, name, tlen);  // the run of the name, led by another case
        });
        if (exact) {
            s.attempt = 0;
            s.nameCursor = slot;
            s.nameCursorValid = true;
            return exact;
        }
    }
    return SYM_NextByName(name, applyRules);
}

SymbolItem* SYM_NextByName(const char* name, int applyRules) {
    SymState& s = SYM_State();
    const SymSettings& st = SYM_Settings();
    const int tlen = static_cast<int>(std::strlen(name));
    if (s.indexNotReady || s.index[SYM_IX_NAMES].count == 0) return nullptr;
    // Equal names one after the other without a new comparison.
    if (s.nameCursorValid) {
        SymbolItem* cur = Slot(s.nameCursor);
        SymbolItem* nxt = Slot(s.nameCursor + 1);
        if (cur && nxt && (nxt->name == cur->name ||
                           (nxt->nameLength == cur->nameLength &&
                            std::memcmp(nxt->name, cur->name, cur->nameLength) == 0))) {
            ++s.nameCursor;
            return nxt;
        }
    }
    if (s.attempt >= 3) return s.demanglePattern >= 0 ? DemangledScan(name, tlen) : nullptr;
    const bool prefixMode = st.prefix || !applyRules;
    for (;;) {
        if (s.attempt < 0) {
            s.attempt = 0;
            Search q;
            if (prefixMode) {
                int rank = 0;
                const char* t = name;
                int len = tlen;
                if (st.prefix && applyRules && len > 0 && (t[0] == st.prefix || (st.prefix2 && t[0] == st.prefix2))) {
                    rank = t[0] == st.prefix ? 1 : 2;
                    ++t;
                    --len;
                }
                q = MakeSearch(st.prefix ? kPrefix : kRaw, t, len, rank, false);
                // Without the rules a name is also accepted whole, prefix and all, which the hash of
                // the names without their prefixes does not find.
                if (st.prefix && !applyRules) q.useHash = false;
            } else {
                int len = tlen;
                bool post = false;
                if (st.postfix && len > 0 && name[len - 1] == st.postfix) {
                    --len;
                    post = true;
                }
                q = MakeSearch(kPlain, name, len, 0, post);
            }
            const std::uint32_t slot = LowerBound(q);
            SymbolItem* it = Slot(slot);
            if (it && Accept(it, name, tlen, applyRules, false, false)) {
                s.nameCursor = slot;
                s.nameCursorValid = true;
                return it;
            }
            s.nameCursorValid = false;
        } else if (s.nameCursorValid) {
            SymbolItem* it = Slot(s.nameCursor + 1);
            if (it && Accept(it, name, tlen, applyRules, s.attempt == 1, true)) {
                ++s.nameCursor;
                return it;
            }
            s.nameCursorValid = false;
        }
        // Second attempt: "_x" also finds "__x".
        const bool typedHas = st.prefix && applyRules && tlen > 0 &&
                              (name[0] == st.prefix || (st.prefix2 && name[0] == st.prefix2));
        if (s.attempt == 0 && typedHas) {
            s.attempt = 1;
            char buf[1024];
            if (tlen + 1 >= static_cast<int>(sizeof buf)) return nullptr;
            buf[0] = name[0];
            std::memcpy(buf + 1, name, static_cast<std::size_t>(tlen));
            // The stored name loses one prefix character in the index order.
            Search q = MakeSearch(kPrefix, buf + 1, tlen, name[0] == st.prefix ? 1 : 2, false);
            std::uint32_t slot = LowerBound(q);
            for (SymbolItem* it = Slot(slot); it; it = Slot(++slot)) {
                if (Accept(it, name, tlen, applyRules, true, false)) {
                    s.nameCursor = slot;
                    s.nameCursorValid = true;
                    return it;
                }
                if (CompareSlot(q, slot) > 0) break;
            }
            return EndOfPlainPasses(name, tlen);
        }
        return EndOfPlainPasses(name, tlen);
    }
}

// --- Choice by scope ---------------------------------------------------------------------------

namespace {

bool Holds(const SymbolItem* it, std::uint32_t pc) { return it && it->start <= pc && pc <= it->end; }
bool IsAuto(const SymbolItem* it) {
    return (it->itemClass & (SYM_CLASS_REGISTER | SYM_CLASS_FRAME)) && !(it->itemClass & SYM_CLASS_STATIC);
}
bool Inner(const SymbolItem* a, const SymbolItem* b) {  // a's range lies inside b's by the scope rule
    return a->start > b->start || (a->start <= b->start && a->end < b->end);
}

}  // namespace

int SYM_ChooseInScope(const char* name, int applyRules, std::uint32_t pc, std::uint32_t, SymbolItem** holder) {
    const bool check = holder != nullptr;
    SymbolItem* choice = nullptr;
    SymbolItem* staticCand = nullptr;
    bool staticAmbiguous = false;
    bool more = false;
    bool any = false;
    for (SymbolItem* it = SYM_FirstByName(name, applyRules); it; it = SYM_NextByName(name, applyRules)) {
        if (it->kind == SYM_KIND_MODULE || it->kind == SYM_KIND_PROGRAM) continue;
        any = true;
        const std::uint8_t c = it->itemClass;
        if (c & SYM_CLASS_STATIC) {
            if (staticCand && staticCand->start != it->start) staticAmbiguous = true;
            if (!staticCand) staticCand = it;
        }
        auto sameLocation = [&](const SymbolItem* x) {
            return x && x->start == it->start && (x->location & 0xFFFF) == (it->location & 0xFFFF);
        };
        if (IsAuto(it)) {
            if (it->kind != SYM_KIND_VARIABLE) continue;
            auto* v = static_cast<SymbolLocal*>(it);
            if (!(v->liveStart <= pc && pc <= v->liveEnd)) continue;
            if (!choice || !IsAuto(choice)) {
                choice = it;
            } else {
                auto* cv = static_cast<SymbolLocal*>(choice);
                if (v->liveStart > cv->liveStart || v->liveEnd < cv->liveEnd) choice = it;
            }
        } else if (c & SYM_CLASS_BLOCK_LOCAL) {
            if (check && !Holds(it->parent, pc)) continue;
            if (!choice) {
                choice = it;
            } else {
                more = true;
                if (IsAuto(choice)) continue;
                if (choice->itemClass & SYM_CLASS_BLOCK_LOCAL) {
                    if (it->parent && choice->parent && Inner(it->parent, choice->parent)) choice = it;
                } else {
                    choice = it;
                }
            }
        } else if (c & SYM_CLASS_MODULE_LOCAL) {
            if (check && !Holds(SYM_ModuleOf(it), pc)) continue;
            if (!choice) {
                choice = it;
            } else if (sameLocation(choice)) {
                if (choice->kind == SYM_KIND_LABEL && it->kind != SYM_KIND_LABEL) choice = it;
            } else {
                more = true;
                if (IsAuto(choice) || (choice->itemClass & SYM_CLASS_BLOCK_LOCAL)) continue;
                if (choice->itemClass & SYM_CLASS_MODULE_LOCAL) {
                    SymbolItem* a = SYM_ModuleOf(it);
                    SymbolItem* b = SYM_ModuleOf(choice);
                    if (a && b && Inner(a, b)) choice = it;
                } else {
                    choice = it;
                }
            }
        } else if (c & SYM_CLASS_GLOBAL) {
            if (!choice) {
                choice = it;
            } else if (sameLocation(choice)) {
                if (choice->kind == SYM_KIND_LABEL && it->kind != SYM_KIND_LABEL) choice = it;
            } else {
                more = true;
                if (!(choice->itemClass & 0x36) && (!check || Holds(it->parent, pc)) && choice->kind >= it->kind)
                    choice = it;
            }
        }
    }
    if (!any) return -1;
    if (!choice) {
        if (!staticCand) return -2;
        if (staticAmbiguous) return -3;
        choice = staticCand;
    } else if (staticCand && !staticAmbiguous && staticCand->start == choice->start &&
               staticCand->location == choice->location && staticCand->kind != SYM_KIND_LABEL &&
               choice->kind == SYM_KIND_LABEL) {
        choice = staticCand;
    }
    if (holder) *holder = choice;
    return more ? 1 : 0;
}

SymbolItem* SYM_ResolveVariable(const char* name) {
    SymbolItem* it = SYM_FirstByName(name, 1);
    return it && it->kind == SYM_KIND_VARIABLE ? it : nullptr;
}

// --- Types and macros ----------------------------------------------------------------------------

HllType* SYM_LookupTypeName(const char* name) {
    SymState& s = SYM_State();
    const SymIndex& ix = s.index[SYM_IX_TYPES];
    const int n = static_cast<int>(std::strlen(name));
    std::uint32_t lo = 0, hi = s.namedTypes;
    while (lo < hi) {
        const std::uint32_t mid = lo + (hi - lo) / 2;
        auto* t = static_cast<HllType*>(ix.items[mid]);
        int c = SYM_CompareNames(t->name, t->nameLength, name, n, nullptr);
        if (!SYM_Settings().caseSensitive) {
            const std::uint8_t* f = SYM_FoldRanks();
            c = 0;
            const int m = t->nameLength < n ? t->nameLength : n;
            for (int i = 0; i < m && !c; ++i)
                c = f[static_cast<std::uint8_t>(t->name[i])] - f[static_cast<std::uint8_t>(name[i])];
            if (!c) c = t->nameLength - n;
        }
        if (c < 0) lo = mid + 1; else hi = mid;
    }
    s.typeCursor = lo;
    if (lo < s.namedTypes) {
        auto* t = static_cast<HllType*>(ix.items[lo]);
        if (SYM_EqualUnderCase(t->name, t->nameLength, name, n)) return t;
    }
    return nullptr;
}

HllType* SYM_NextTypeByName() {
    SymState& s = SYM_State();
    const SymIndex& ix = s.index[SYM_IX_TYPES];
    if (s.typeCursor + 1 >= s.namedTypes) return nullptr;
    auto* cur = static_cast<HllType*>(ix.items[s.typeCursor]);
    auto* nxt = static_cast<HllType*>(ix.items[s.typeCursor + 1]);
    if (!SYM_EqualUnderCase(cur->name, cur->nameLength, nxt->name, nxt->nameLength)) return nullptr;
    ++s.typeCursor;
    return nxt;
}

MacroRecord* SYM_FindMacro(const char* name, int length) {
    const SymIndex& ix = SYM_State().index[SYM_IX_MACROS];
    auto nameLen = [](const MacroRecord* m) {
        const char* p = static_cast<const char*>(std::memchr(m->name, '(', m->nameLength));
        return p ? static_cast<int>(p - m->name) : static_cast<int>(m->nameLength);
    };
    std::uint32_t lo = 0, hi = ix.count;
    while (lo < hi) {
        const std::uint32_t mid = lo + (hi - lo) / 2;
        auto* m = static_cast<MacroRecord*>(ix.items[mid]);
        const int c = SYM_CompareNames(m->name, nameLen(m), name, length, nullptr);
        if (c < 0) lo = mid + 1; else hi = mid;
    }
    if (lo >= ix.count) return nullptr;
    auto* m = static_cast<MacroRecord*>(ix.items[lo]);
    return SYM_EqualUnderCase(m->name, nameLen(m), name, length) ? m : nullptr;
}
