// The global sorted indexes over all loaded programs and their build after each load.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <vector>

#include "core/error.h"
#include "sym/sym_internal.h"
#include "win/refresh.h"
#include "win/window.h"

namespace {

void* g_empty[1] = {nullptr};

// Index arrays of large programs are searched at random: they go on huge pages where the system
// offers them, which saves the page-table walks of most lookups. Freed with std::free.
void* BigAlloc(std::size_t bytes) {
    constexpr std::size_t kHuge = 2u << 20;
    if (bytes < kHuge) return std::malloc(bytes);
    void* p = std::aligned_alloc(kHuge, (bytes + kHuge - 1) & ~(kHuge - 1));
    if (p) ::madvise(p, (bytes + kHuge - 1) & ~(kHuge - 1), MADV_HUGEPAGE);
    return p;
}

bool AddressOrdered(int kind) {
    switch (kind) {
    case SYM_IX_SECTIONS: case SYM_IX_MODULES: case SYM_IX_LINES: case SYM_IX_STACKS:
    case SYM_IX_FRAMEOFFSETS: case SYM_IX_RANGES: case SYM_IX_STATICS: case SYM_IX_FUNCTIONS: return true;
    default: return false;
    }
}

inline std::uint32_t Start(const void* item) {
    std::uint32_t v;
    std::memcpy(&v, item, sizeof v);
    return v;
}

void FreeIndex(SymIndex& ix) {
    if (ix.items != g_empty) std::free(ix.items);
    std::free(ix.keys);
    std::free(ix.top);
    std::free(ix.lineFlags);
    std::free(ix.radix);
    ix = SymIndex{g_empty, 0, nullptr, nullptr, 0, nullptr};
}

// Appends `extra` items after the present ones; the array stays null-terminated.
void Append(SymIndexKind kind, const std::vector<void*>& extra) {
    SymIndex& ix = SYM_State().index[kind];
    if (extra.empty()) return;
    const std::uint32_t total = ix.count + static_cast<std::uint32_t>(extra.size());
    auto** fresh = static_cast<void**>(BigAlloc(sizeof(void*) * (total + 1)));
    if (!fresh) MEM_FailOutOfMemory();
    if (ix.count) std::memcpy(fresh, ix.items, sizeof(void*) * ix.count);
    std::memcpy(fresh + ix.count, extra.data(), sizeof(void*) * extra.size());
    fresh[total] = nullptr;
    if (ix.items != g_empty) std::free(ix.items);
    ix.items = fresh;
    ix.count = total;
}

template <class T, class F>
std::vector<void*> Collect(void* head, F nextOf) {
    std::vector<void*> v;
    for (auto* p = static_cast<T*>(head); p; p = nextOf(p)) v.push_back(p);
    return v;
}

// The records of a list whose link word then points at their program (the list is used up).
template <class T>
std::vector<void*> TakeToProgram(SymbolProgram* p, SymListIndex list) {
    std::vector<void*> v;
    for (auto* r = static_cast<T*>(p->lists[list].head); r;) {
        T* next = r->next;
        v.push_back(r);
        r->next = reinterpret_cast<T*>(p);
        r = next;
    }
    p->lists[list].head = nullptr;
    return v;
}

std::vector<void*> CollectItems(const SymList& l) {
    std::vector<void*> v;
    v.reserve(l.count);
    for (auto* p = static_cast<SymbolItem*>(l.head); p; p = p->next) v.push_back(p);
    return v;
}

void RelinkItems(SymIndex& ix) {
    for (std::uint32_t i = 0; i < ix.count; ++i)
        static_cast<SymbolItem*>(ix.items[i])->next = i + 1 < ix.count ? static_cast<SymbolItem*>(ix.items[i + 1]) : nullptr;
}

void SortAddress(SymIndexKind kind, SymTieBreak tie, bool runs) {
    SymIndex& ix = SYM_State().index[kind];
    if (!SYM_Settings().sorting || ix.count < 2) return;
    if (runs) {
        SYM_SortAddressArray(ix.items, ix.count, tie, 2000);
    } else if (SYM_IsUnsortedByAddress(ix.items, ix.count, tie)) {
        SYM_SortArrayByAddress(ix.items, ix.count, tie);
    }
}

int ModuleTie(const void* a, const void* b) {
    auto* x = static_cast<const SymbolItem*>(a);
    auto* y = static_cast<const SymbolItem*>(b);
    const int n = x->nameLength < y->nameLength ? x->nameLength : y->nameLength;
    for (int i = 0; i < n; ++i) {
        const int d = SYM_ExactRanks()[static_cast<std::uint8_t>(x->name[i])] -
                      SYM_ExactRanks()[static_cast<std::uint8_t>(y->name[i])];
        if (d) return d;
    }
    return x->nameLength - y->nameLength;
}

int TypeNameCompare(const void* a, const void* b) {
    auto* x = static_cast<const HllType*>(a);
    auto* y = static_cast<const HllType*>(b);
    return SYM_CompareNames(x->name, x->nameLength, y->name, y->nameLength, nullptr);
}

int MacroNameCompare(const void* a, const void* b) {
    auto* x = static_cast<const MacroRecord*>(a);
    auto* y = static_cast<const MacroRecord*>(b);
    return SYM_CompareNames(x->name, x->nameLength, y->name, y->nameLength, nullptr);
}

struct KeyedName {
    std::uint64_t hi;
    std::uint32_t lo;
    std::uint32_t whole;   // nonzero when the key holds the whole name (see SortKey)
    std::uint64_t tie;     // the order of records of the same name
    std::uint32_t at;      // the record's place before the sort
};

// A run of the name index whose effective names fold equal: its first place and the folded hash
// of the name, what the name hash holds.
struct NameRun {
    std::uint32_t start;
    std::uint64_t hash;
};

constexpr std::uint32_t kWholeName = 0x80000000u;

// The first twelve folded characters of the name as the index orders it, for the sort: the name
// index and the sources without the PREFIX or POSTFIX character (`effective`), the types and
// macros as stored, as their lookups compare them. A name of at most twelve characters is wholly
// in the key together with its length, which of its letters are capitals and which prefix or
// postfix was taken off: two such names of equal keys and equal whole words are the same name.
// name and length are left at the name the key was made of.
void SortKey(const char*& name, int& length, KeyedName& k, bool effective) {
    int rank = 0;
    if (effective) SYM_EffectiveName(name, length, rank);
    const std::uint8_t* fold = SYM_FoldRanks();
    const auto folded = [&](int i) -> std::uint64_t { return i < length ? fold[static_cast<std::uint8_t>(name[i])] : 0; };
    k.hi = 0;
    for (int i = 0; i < 8; ++i) k.hi = (k.hi << 8) | folded(i);
    k.lo = 0;
    for (int i = 8; i < 12; ++i) k.lo = (k.lo << 8) | static_cast<std::uint32_t>(folded(i));
    k.whole = 0;
    if (length > 12) return;
    std::uint32_t capitals = 0;
    for (int i = 0; i < length; ++i) {
        const auto c = static_cast<std::uint8_t>(name[i]);
        capitals = capitals << 1 | (SYM_ExactRanks()[c] != SYM_FoldRanks()[c] ? 1u : 0u);
    }
    k.whole = kWholeName | static_cast<std::uint32_t>(length) << 16 | capitals << 2 | static_cast<std::uint32_t>(rank);
}

// Whether two neighbours of the sorted name index fold equal, from their keys where they tell it:
// a name of at most twelve characters is wholly in its key, and names of other hashes differ.
bool SameFoldedName(const KeyedName& a, const KeyedName& b, const std::vector<std::uint64_t>& hashes,
                    void* const* items) {
    if (a.hi != b.hi || a.lo != b.lo) return false;
    constexpr std::uint32_t kLength = 0x7FFF0000u;
    if (a.whole || b.whole) return a.whole && b.whole && (a.whole & kLength) == (b.whole & kLength);
    if (hashes[a.at] != hashes[b.at]) return false;
    const char* na = static_cast<SymbolItem*>(items[a.at])->name;
    const char* nb = static_cast<SymbolItem*>(items[b.at])->name;
    int la = static_cast<SymbolItem*>(items[a.at])->nameLength, lb = static_cast<SymbolItem*>(items[b.at])->nameLength, rank;
    SYM_EffectiveName(na, la, rank);
    SYM_EffectiveName(nb, lb, rank);
    return SYM_FoldedEqual(na, la, nb, lb);
}

// Sorts a name-ordered array: pre-folded keys first, then for records of the very same name their
// tie word (what full compares after the name; many locals share a name), the full comparison for
// the other equal keys. For the name index `runs` receives the runs of the name hash: the names'
// hashes are taken in the records' first order, which is mostly their order in memory, and the
// runs found from the sorted keys, so that the sorted order does not visit the records again.
template <class NameOf, class TieOf>
void SortByName(void** items, std::uint32_t count, SymCompare full, NameOf nameOf, TieOf tieOf,
                std::vector<NameRun>* runs = nullptr) {
    if (count < 2 && !runs) return;
    const bool effective = full == SYM_NameIndexCompare;
    std::vector<KeyedName> keys(count);
    std::vector<std::uint64_t> hashes(runs ? count : 0);
    for (std::uint32_t i = 0; i < count; ++i) {
        KeyedName& k = keys[i];
        const char* name;
        int length;
        nameOf(items[i], name, length);
        SortKey(name, length, k, effective);
        if (runs) hashes[i] = SYM_FoldedNameHash(name, length);
        k.tie = tieOf(items[i]);
        k.at = i;
    }
    std::sort(keys.begin(), keys.end(), [full, items](const KeyedName& a, const KeyedName& b) {
        if (a.hi != b.hi) return a.hi < b.hi;
        if (a.lo != b.lo) return a.lo < b.lo;
        if (a.whole && a.whole == b.whole) return a.tie < b.tie;
        return full(items[a.at], items[b.at]) < 0;
    });
    if (runs) {
        runs->clear();
        for (std::uint32_t i = 0; i < count; ++i)
            if (i == 0 || !SameFoldedName(keys[i - 1], keys[i], hashes, items)) runs->push_back({i, hashes[keys[i].at]});
    }
    // The sorted keys, their tie words spent, carry the records into their new places.
    for (KeyedName& k : keys) k.tie = reinterpret_cast<std::uintptr_t>(items[k.at]);
    for (std::uint32_t i = 0; i < count; ++i) items[i] = reinterpret_cast<void*>(keys[i].tie);
}

void ItemName(void* p, const char*& n, int& len) {
    n = static_cast<SymbolItem*>(p)->name;
    len = static_cast<SymbolItem*>(p)->nameLength;
}

// What the name index compares after equal names: the kind, then the address.
std::uint64_t ItemTie(void* p) {
    const auto* item = static_cast<SymbolItem*>(p);
    return std::uint64_t{item->kind} << 32 | item->start;
}

// Records of types and macros of one name have no order among them.
std::uint64_t NoTie(void*) { return 0; }

// Chunks of an arena, for telling which program a record belongs to.
struct ArenaRanges {
    std::vector<std::pair<const std::uint8_t*, const std::uint8_t*>> r;
    explicit ArenaRanges(Arena a) {
        for (ArenaChunk* c = a; c; c = c->older) r.push_back({c->data(), c->end});
        std::sort(r.begin(), r.end());
    }
    bool Has(const void* p) const {
        auto* b = static_cast<const std::uint8_t*>(p);
        auto it = std::upper_bound(r.begin(), r.end(), std::make_pair(b, static_cast<const std::uint8_t*>(nullptr)),
                                   [](const auto& x, const auto& y) { return x.first < y.first; });
        if (it == r.begin()) return false;
        --it;
        return b >= it->first && b < it->second;
    }
};

// The bucket table of an address-ordered index: about one bucket for every SYM_RADIX_SPREAD keys
// when the addresses spread evenly; an uneven spread only makes some buckets hold more keys.
void BuildRadix(SymIndex& ix) {
    std::free(ix.radix);
    ix.radix = nullptr;
    ix.radixBase = ix.radixShift = ix.radixCount = 0;
    if (ix.count < SYM_RADIX_MINIMUM) return;
    const std::uint32_t base = ix.keys[0];
    if (ix.keys[ix.count - 1] < base) return;  // not sorted
    const std::uint32_t range = ix.keys[ix.count - 1] - base;
    std::uint32_t wanted = 1;
    while (wanted < ix.count / SYM_RADIX_SPREAD) wanted *= 2;
    std::uint32_t shift = 0;
    while (shift < 32 && (range >> shift) >= wanted) ++shift;
    const std::uint32_t buckets = (shift < 32 ? range >> shift : 0) + 1;
    ix.radix = static_cast<std::uint32_t*>(BigAlloc(sizeof(std::uint32_t) * (buckets + 1)));
    if (!ix.radix) MEM_FailOutOfMemory();
    std::uint32_t j = 0;
    for (std::uint32_t b = 0; b < buckets; ++b) {
        while (j < ix.count && (ix.keys[j] < base || ((ix.keys[j] - base) >> shift) < b)) ++j;
        ix.radix[b] = j;
    }
    ix.radix[buckets] = ix.count;
    ix.radixBase = base;
    ix.radixShift = shift;
    ix.radixCount = buckets;
}

// The runs of the name index as it stands.
std::vector<NameRun> NameRuns(const SymIndex& ix) {
    std::vector<NameRun> runs;
    runs.reserve(ix.count);
    const char* prev = nullptr;
    int prevLength = 0;
    for (std::uint32_t i = 0; i < ix.count; ++i) {
        auto* it = static_cast<SymbolItem*>(ix.items[i]);
        const char* n = it->name;
        int len = it->nameLength, rank;
        SYM_EffectiveName(n, len, rank);
        if (prev && SYM_FoldedEqual(prev, prevLength, n, len)) continue;
        prev = n;
        prevLength = len;
        runs.push_back({i, SYM_FoldedNameHash(n, len)});
    }
    return runs;
}

// The hash of the name index: one entry per run of names whose effective names fold equal, at about
// three quarters load; none for an index too large for the entry's slot bits.
void BuildNameHash(SymState& s, const std::vector<NameRun>& runList) {
    const SymIndex& ix = s.index[SYM_IX_NAMES];
    std::free(s.nameHash);
    s.nameHash = nullptr;
    s.nameHashSize = 0;
    s.nameSlotBits = 0;
    if (ix.count == 0 || ix.count >= (1u << 28)) return;
    const auto runs = static_cast<std::uint32_t>(runList.size());
    std::uint32_t bits = 1;
    while ((1ull << bits) <= ix.count) ++bits;  // slot + 1 up to count fits
    const std::uint32_t size = (runs + runs / 3 + 2 * SYM_NAME_HASH_GROUP) / SYM_NAME_HASH_GROUP * SYM_NAME_HASH_GROUP;
    s.nameHash = static_cast<std::uint32_t*>(BigAlloc(sizeof(std::uint32_t) * size));
    if (!s.nameHash) MEM_FailOutOfMemory();
    std::memset(s.nameHash, 0, sizeof(std::uint32_t) * size);
    s.nameHashSize = size;
    s.nameSlotBits = bits;
    for (const NameRun& r : runList) {
        std::uint32_t at = SYM_NameHashHome(r.hash, size);
        while (s.nameHash[at]) at = at + 1 == size ? 0 : at + 1;
        s.nameHash[at] = SYM_NameHashTag(r.hash, bits) | (r.start + 1);
    }
}

}  // namespace

void SYM_IndexReset() {
    SymState& s = SYM_State();
    for (SymIndex& ix : s.index) {
        if (ix.items && ix.items != g_empty) std::free(ix.items);
        std::free(ix.keys);
        std::free(ix.top);
        std::free(ix.lineFlags);
        std::free(ix.radix);
        ix = SymIndex{g_empty, 0, nullptr, nullptr, 0, nullptr};
    }
    std::free(s.nameHash);
    s.nameHash = nullptr;
    s.nameHashSize = 0;
    s.nameSlotBits = 0;
    s.namedTypes = 0;
    s.firstLocal = s.lastLocal = nullptr;
    s.indexNotReady = false;
}

const SymIndex& SYM_GetIndex(SymIndexKind kind) { return SYM_State().index[kind]; }
std::size_t SYM_IndexBytes(SymIndexKind kind) {
    const SymState& s = SYM_State();
    const SymIndex& ix = s.index[kind];
    std::size_t n = ix.items == g_empty ? 0 : sizeof(void*) * (ix.count + 1);
    if (ix.keys) n += sizeof(std::uint32_t) * (ix.count + 1);
    if (ix.top) n += sizeof(std::uint32_t) * (ix.topCount + 1);
    if (ix.radix) n += sizeof(std::uint32_t) * (ix.radixCount + 1);
    if (ix.lineFlags) n += ix.count + 1;
    if (kind == SYM_IX_NAMES && s.nameHash) n += sizeof(std::uint32_t) * s.nameHashSize;
    return n;
}
std::uint32_t SYM_NamedTypeCount() { return SYM_State().namedTypes; }
SymbolItem* SYM_FirstLocal() { return SYM_State().firstLocal; }
bool SYM_IndexNotReady() { return SYM_State().indexNotReady; }

void SYM_IndexRebuildKeys(SymIndexKind kind) {
    SymState& s = SYM_State();
    SymIndex& ix = s.index[kind];
    if (kind == SYM_IX_NAMES) {
        BuildNameHash(s, NameRuns(ix));
        return;
    }
    if (!AddressOrdered(kind)) return;
    std::free(ix.keys);
    std::free(ix.top);
    ix.topCount = (ix.count + SYM_TOP_STRIDE - 1) / SYM_TOP_STRIDE;
    ix.keys = static_cast<std::uint32_t*>(BigAlloc(sizeof(std::uint32_t) * (ix.count + 1)));
    ix.top = static_cast<std::uint32_t*>(std::malloc(sizeof(std::uint32_t) * (ix.topCount + 1)));
    if (!ix.keys || !ix.top) MEM_FailOutOfMemory();
    for (std::uint32_t i = 0; i < ix.count; ++i) ix.keys[i] = Start(ix.items[i]);
    for (std::uint32_t b = 0; b < ix.topCount; ++b) ix.top[b] = ix.keys[b * SYM_TOP_STRIDE];
    BuildRadix(ix);
    if (kind == SYM_IX_LINES) {
        std::free(ix.lineFlags);
        ix.lineFlags = static_cast<std::uint8_t*>(BigAlloc(ix.count + 1));
        if (!ix.lineFlags) MEM_FailOutOfMemory();
        for (std::uint32_t i = 0; i < ix.count; ++i) {
            auto* r = static_cast<LineRecord*>(ix.items[i]);
            std::uint8_t f = 0;
            if (i + 1 < ix.count && ix.keys[i + 1] != ix.keys[i] && r->end + 1 == ix.keys[i + 1]) f |= SYM_LINE_UNTIL_NEXT;
            SourceRecord* src = SYM_LineSource(r);
            if (src && !src->reader) f |= SYM_LINE_READY;
            ix.lineFlags[i] = f;
        }
    }
}

void SYM_IndexSetArray(SymIndexKind kind, void** items, std::uint32_t count) {
    SymIndex& ix = SYM_State().index[kind];
    if (ix.items != g_empty && ix.items != items) std::free(ix.items);
    ix.items = items;
    ix.count = count;
    SYM_IndexRebuildKeys(kind);
}

void SYM_BuildNameIndex() {
    SymState& s = SYM_State();
    std::vector<void*> v;
    if (SYM_Settings().sorting) {
        for (int i = 0; i < s.programCount; ++i) v.push_back(s.programs[i]);
        const SymIndex& mods = s.index[SYM_IX_MODULES];
        for (std::uint32_t i = 0; i < mods.count; ++i)
            if (static_cast<SymbolItem*>(mods.items[i])->kind == SYM_KIND_MODULE) v.push_back(mods.items[i]);
        const SymIndex& st = s.index[SYM_IX_STATICS];
        for (std::uint32_t i = 0; i < st.count; ++i) {
            auto* it = static_cast<SymbolItem*>(st.items[i]);
            if (!(it->kind == SYM_KIND_VARIABLE && (it->itemClass & SYM_CLASS_BLOCK_LOCAL))) v.push_back(it);
        }
        for (SymbolItem* l = s.firstLocal; l; l = l->next)
            if (l->kind != SYM_KIND_BLOCK) v.push_back(l);
    }
    FreeIndex(s.index[SYM_IX_NAMES]);
    Append(SYM_IX_NAMES, v);
    SYM_SortNameIndex();
    // GCC 2 names with '.' joiners are not what a program whose first name begins with "_$" has.
    const SymIndex& ix = s.index[SYM_IX_NAMES];
    if ((SYM_Settings().demangleStyle & 0x40) && ix.count) {
        auto* first = static_cast<SymbolItem*>(ix.items[0]);
        if (first->nameLength >= 2 && first->name[0] == '_' && first->name[1] == '$') SYM_Settings().demangleStyle &= ~0x40u;
    }
}

void SYM_SortNameIndex() {
    SymState& s = SYM_State();
    SymIndex& ix = s.index[SYM_IX_NAMES];
    std::vector<NameRun> runs;
    SortByName(ix.items, ix.count, SYM_NameIndexCompare, ItemName, ItemTie, &runs);
    BuildNameHash(s, runs);
    // Sources follow the same order.
    SymIndex& src = s.index[SYM_IX_SOURCES];
    SortByName(src.items, src.count, SYM_NameIndexCompare, ItemName, ItemTie);
}

namespace {
// The program's new sources, sections, modules and lines joined to their indexes.
void IndexSourcesModulesLines(SymbolProgram* p, bool sorting) {
    SymState& s = SYM_State();
    Append(SYM_IX_SOURCES, CollectItems(p->lists[SYM_LIST_SOURCES]));
    if (sorting) {
        SymIndex& ix = s.index[SYM_IX_SOURCES];
        SortByName(ix.items, ix.count, SYM_NameIndexCompare, ItemName, ItemTie);
    }
    Append(SYM_IX_SECTIONS, CollectItems(p->lists[SYM_LIST_SECTIONS]));
    SortAddress(SYM_IX_SECTIONS, nullptr, false);
    RelinkItems(s.index[SYM_IX_SECTIONS]);
    Append(SYM_IX_MODULES, CollectItems(p->lists[SYM_LIST_MODULES]));
    SortAddress(SYM_IX_MODULES, ModuleTie, false);
    RelinkItems(s.index[SYM_IX_MODULES]);
    // Lines.
    if (p->lineArray) {
        std::vector<void*> v(p->lineArray, p->lineArray + p->lists[SYM_LIST_LINES].count);
        Append(SYM_IX_LINES, v);
        std::free(p->lineArray);
        p->lineArray = nullptr;
        p->lineArrayCapacity = 0;
    }
    SortAddress(SYM_IX_LINES, SYM_LineTieBreak, true);
    {
        // Records of one source stay together at one address.
        SymIndex& ix = s.index[SYM_IX_LINES];
        for (std::uint32_t i = 1; i + 1 < ix.count; ++i) {
            auto* prev = static_cast<LineRecord*>(ix.items[i - 1]);
            auto* cur = static_cast<LineRecord*>(ix.items[i]);
            auto* nxt = static_cast<LineRecord*>(ix.items[i + 1]);
            if (nxt->start == cur->start && nxt->sourceId != cur->sourceId && prev->sourceId == nxt->sourceId)
                std::swap(ix.items[i], ix.items[i + 1]);
        }
    }
}
}  // namespace

void SYM_IndexProgramAdditions() {
    SymState& s = SYM_State();
    SYM_InvalidateCaches();
    ++s.generation;
    if (!s.current) return;
    WIN_GatherRefreshBits(WIN_CH_SYMBOLS);
    IndexSourcesModulesLines(s.current, true);
    for (SymIndexKind k : {SYM_IX_SECTIONS, SYM_IX_MODULES, SYM_IX_LINES}) SYM_IndexRebuildKeys(k);
    SYM_BuildNameIndex();
    SYM_InvalidateCaches();
}

void SYM_BuildProgramIndexes() {
    SymState& s = SYM_State();
    SymbolProgram* p = s.current;
    WIN_GatherRefreshBits(WIN_CH_SYMBOLS);
    SYM_InvalidateCaches();
    const bool sorting = SYM_Settings().sorting;
    s.indexNotReady = !sorting;
    ++s.generation;
    if (!p) return;
    p->codeBase = p->start;
    // Types: named ones form the front part.
    {
        SymIndex& ix = s.index[SYM_IX_TYPES];
        std::vector<void*> named, unnamed;
        for (auto* t = static_cast<HllType*>(p->lists[SYM_LIST_TYPES].head); t;) {
            HllType* next = t->next;
            (t->typeFlags & 0x04 ? named : unnamed).push_back(t);
            t->next = reinterpret_cast<HllType*>(p);
            t = next;
        }
        p->lists[SYM_LIST_TYPES].head = nullptr;
        std::vector<void*> all(ix.items, ix.items + s.namedTypes);
        all.insert(all.end(), named.begin(), named.end());
        all.insert(all.end(), ix.items + s.namedTypes, ix.items + ix.count);
        all.insert(all.end(), unnamed.begin(), unnamed.end());
        const std::uint32_t namedCount = s.namedTypes + static_cast<std::uint32_t>(named.size());
        FreeIndex(ix);
        Append(SYM_IX_TYPES, all);
        s.namedTypes = namedCount;
        if (sorting) SortByName(ix.items, s.namedTypes, TypeNameCompare, [](void* q, const char*& n, int& len) {
            n = static_cast<HllType*>(q)->name;
            len = static_cast<HllType*>(q)->nameLength;
        }, NoTie);
    }
    // Macros.
    {
        Append(SYM_IX_MACROS, TakeToProgram<MacroRecord>(p, SYM_LIST_MACROS));
        SymIndex& ix = s.index[SYM_IX_MACROS];
        if (sorting) SortByName(ix.items, ix.count, MacroNameCompare, [](void* q, const char*& n, int& len) {
            n = static_cast<MacroRecord*>(q)->name;
            len = static_cast<MacroRecord*>(q)->nameLength;
        }, NoTie);
    }
    IndexSourcesModulesLines(p, sorting);
    // Stacks and frame offsets.
    if (p->stackArray) {
        Append(SYM_IX_STACKS, std::vector<void*>(p->stackArray, p->stackArray + p->lists[SYM_LIST_STACKS].count));
        std::free(p->stackArray);
        p->stackArray = nullptr;
        p->stackArrayCapacity = 0;
    }
    SortAddress(SYM_IX_STACKS, nullptr, true);
    {
        SymIndex& ix = s.index[SYM_IX_STACKS];
        for (std::uint32_t i = 0; i < ix.count; ++i)
            static_cast<StackRecord*>(ix.items[i])->next = i + 1 < ix.count ? static_cast<StackRecord*>(ix.items[i + 1]) : nullptr;
    }
    Append(SYM_IX_FRAMEOFFSETS, Collect<StackRecord>(p->lists[SYM_LIST_FRAMEOFFSETS].head, [](StackRecord* r) { return r->next; }));
    SortAddress(SYM_IX_FRAMEOFFSETS, nullptr, true);
    {
        SymIndex& ix = s.index[SYM_IX_FRAMEOFFSETS];
        std::uint32_t k = 0;
        for (std::uint32_t i = 0; i < ix.count; ++i) {
            auto* r = static_cast<StackRecord*>(ix.items[i]);
            if (k > 0 && static_cast<StackRecord*>(ix.items[k - 1])->address == r->address) {
                r->value |= static_cast<StackRecord*>(ix.items[k - 1])->value;
                ix.items[k - 1] = r;
                continue;
            }
            ix.items[k++] = r;
        }
        ix.count = k;
        ix.items[k] = nullptr;
    }
    // Imports and loaded ranges point at the program.
    {
        Append(SYM_IX_IMPORTS, TakeToProgram<ImportRecord>(p, SYM_LIST_IMPORTS));
        Append(SYM_IX_RANGES, TakeToProgram<LoadedRange>(p, SYM_LIST_RANGES));
        SortAddress(SYM_IX_RANGES, [](const void* a, const void* b) {
            const auto* x = static_cast<const LoadedRange*>(a);
            const auto* y = static_cast<const LoadedRange*>(b);
            return x->order == y->order ? 0 : (x->order < y->order ? -1 : 1);
        }, true);
        // The first pair of overlapping ranges (both numbered: 0 marks an incomplete map) is reported.
        const SymIndex& rx = s.index[SYM_IX_RANGES];
        for (std::uint32_t i = 1; i < rx.count; ++i) {
            auto* a = static_cast<LoadedRange*>(rx.items[i - 1]);
            auto* b = static_cast<LoadedRange*>(rx.items[i]);
            if (a->order && b->order && a->end >= b->start) {
                SYM_Hooks().warnOverlap(b->start, p->nameBuffer);
                break;
            }
        }
    }
    // Statics.
    {
        std::vector<void*> v = CollectItems(p->lists[SYM_LIST_STATICS]);
        if (v.size() != p->lists[SYM_LIST_STATICS].count) CBF_RaiseError("#load_inconsp");
        Append(SYM_IX_STATICS, v);
        SortAddress(SYM_IX_STATICS, SYM_StaticAddressTieBreak, false);
        RelinkItems(s.index[SYM_IX_STATICS]);
    }
    // Functions and the local chain.
    Append(SYM_IX_FUNCTIONS, CollectItems(p->lists[SYM_LIST_FUNCTIONS]));
    SortAddress(SYM_IX_FUNCTIONS, SYM_StaticAddressTieBreak, false);
    RelinkItems(s.index[SYM_IX_FUNCTIONS]);
    if (p->lists[SYM_LIST_LOCALS].head) {
        auto* first = static_cast<SymbolItem*>(p->lists[SYM_LIST_LOCALS].head);
        if (s.lastLocal) s.lastLocal->next = first; else s.firstLocal = first;
        s.lastLocal = static_cast<SymbolItem*>(p->lists[SYM_LIST_LOCALS].tail);
        p->lists[SYM_LIST_LOCALS].head = nullptr;
    }
    for (int k : {SYM_IX_SECTIONS, SYM_IX_MODULES, SYM_IX_LINES, SYM_IX_STACKS, SYM_IX_FRAMEOFFSETS, SYM_IX_RANGES,
                  SYM_IX_STATICS, SYM_IX_FUNCTIONS})
        SYM_IndexRebuildKeys(static_cast<SymIndexKind>(k));
    SYM_BuildNameIndex();
    // Programs linked in table order.
    for (int i = 0; i < s.programCount; ++i) s.programs[i]->next = s.programs[i + 1];
    SYM_InvalidateCaches();
}

void SYM_IndexRemoveProgram(SymbolProgram* program) {
    SymState& s = SYM_State();
    Arena arena = program->arena ? program->arena : (s.current == program ? s.buildArena : nullptr);
    if (!arena) return;
    ArenaRanges mine(arena);
    for (int k = 0; k < SYM_IX_COUNT; ++k) {
        SymIndex& ix = s.index[k];
        if (ix.items == g_empty) continue;
        std::uint32_t kept = 0, namedKept = 0;
        for (std::uint32_t i = 0; i < ix.count; ++i) {
            if (mine.Has(ix.items[i]) || ix.items[i] == program) continue;
            if (k == SYM_IX_TYPES && i < s.namedTypes) ++namedKept;
            ix.items[kept++] = ix.items[i];
        }
        if (k == SYM_IX_TYPES) s.namedTypes = namedKept;
        ix.count = kept;
        ix.items[kept] = nullptr;
        SYM_IndexRebuildKeys(static_cast<SymIndexKind>(k));
    }
    RelinkItems(s.index[SYM_IX_SECTIONS]);
    RelinkItems(s.index[SYM_IX_MODULES]);
    RelinkItems(s.index[SYM_IX_STATICS]);
    RelinkItems(s.index[SYM_IX_FUNCTIONS]);
    // The local chain without the program's locals.
    SYM_DropLocals([&](const SymbolItem* l) { return mine.Has(l); });
    for (int i = 0; i < s.programCount; ++i)
        s.programs[i]->next = s.programs[i + 1] == program ? (i + 2 <= s.programCount ? s.programs[i + 2] : nullptr)
                                                          : s.programs[i + 1];
}

void SYM_DropLocals(const std::function<bool(const SymbolItem*)>& drop) {
    SymState& s = SYM_State();
    SymbolItem* head = nullptr;
    SymbolItem* tail = nullptr;
    for (SymbolItem* l = s.firstLocal; l;) {
        SymbolItem* next = l->next;
        if (!drop(l)) {
            if (tail) tail->next = l; else head = l;
            tail = l;
        }
        l = next;
    }
    if (tail) tail->next = nullptr;
    s.firstLocal = head;
    s.lastLocal = tail;
}

void SYM_IndexRemoveRedefined(SymbolProgram* program) {
    SymState& s = SYM_State();
    Arena arena = program->arena ? program->arena : (s.current == program ? s.buildArena : nullptr);
    if (!arena) return;
    ArenaRanges mine(arena);
    std::vector<std::string> names;
    for (SymListIndex l : {SYM_LIST_STATICS, SYM_LIST_FUNCTIONS})
        for (auto* it = static_cast<SymbolItem*>(program->lists[l].head); it; it = it->next) names.emplace_back(it->name, it->nameLength);
    for (auto* m = static_cast<MacroRecord*>(program->lists[SYM_LIST_MACROS].head); m; m = m->next)
        names.emplace_back(m->name, m->nameLength);
    std::sort(names.begin(), names.end());
    auto redefined = [&](const char* n, int len) { return std::binary_search(names.begin(), names.end(), std::string(n, static_cast<std::size_t>(len))); };
    for (SymIndexKind k : {SYM_IX_STATICS, SYM_IX_FUNCTIONS, SYM_IX_MACROS}) {
        SymIndex& ix = s.index[k];
        if (ix.items == g_empty) continue;
        std::uint32_t kept = 0;
        for (std::uint32_t i = 0; i < ix.count; ++i) {
            void* item = ix.items[i];
            const bool isMacro = k == SYM_IX_MACROS;
            const char* n = isMacro ? static_cast<MacroRecord*>(item)->name : static_cast<SymbolItem*>(item)->name;
            const int len = isMacro ? static_cast<MacroRecord*>(item)->nameLength : static_cast<SymbolItem*>(item)->nameLength;
            if (mine.Has(item) && redefined(n, len)) continue;
            ix.items[kept++] = item;
        }
        ix.count = kept;
        ix.items[kept] = nullptr;
        SYM_IndexRebuildKeys(k);
    }
    RelinkItems(s.index[SYM_IX_STATICS]);
    RelinkItems(s.index[SYM_IX_FUNCTIONS]);
}

int SYM_NumericPrefixLength(const char* n, int length, int trailing) {
    auto digit = [&](int i) { return i < length && n[i] >= '0' && n[i] <= '9'; };
    if (length < 2 || n[0] != '_') return 0;
    int i = n[1] == '_' ? 2 : 1;
    if (!digit(i)) return 0;
    while (digit(i)) ++i;
    if (i + 1 < length && n[i] == '_' && digit(i + 1)) {
        ++i;
        while (digit(i)) ++i;
        for (int k = 0; k < trailing && i < length && n[i] == '_'; ++k) ++i;
    }
    return i;
}

void SYM_StripLocalPrefixes(int trailing) {
    SymbolProgram* p = SYM_State().current;
    if (!p) return;
    for (auto* l = static_cast<SymbolItem*>(p->lists[SYM_LIST_LOCALS].head); l; l = l->next) {
        if (l->kind != SYM_KIND_VARIABLE) continue;
        const int i = SYM_NumericPrefixLength(l->name, l->nameLength, trailing);
        l->name += i;
        l->nameLength = static_cast<std::uint16_t>(l->nameLength - i);
    }
}

void SYM_TrimEnumNames() {
    SymbolProgram* p = SYM_State().current;
    if (!p) return;
    for (auto* t = static_cast<HllType*>(p->lists[SYM_LIST_TYPES].head); t; t = t->next) {
        if (t->typeKind != HK_ENUM || !t->kindData) continue;
        auto* c = static_cast<HllEnumConstant*>(t->kindData);
        for (std::uint32_t i = 0; i < (t->count & 0xFFFF); ++i) {
            const char* at = std::strstr(c[i].name, "__");
            if (!at) continue;
            const_cast<char*>(at)[0] = 0;
            c[i].nameLength = static_cast<std::uint16_t>(at - c[i].name);
        }
    }
}

// --- Re-sorts after tables changed in place ----------------------------------------------------

void SYM_SortSections() {
    SortAddress(SYM_IX_SECTIONS, nullptr, false);
    RelinkItems(SYM_State().index[SYM_IX_SECTIONS]);
    SYM_IndexRebuildKeys(SYM_IX_SECTIONS);
}
void SYM_SortModules() {
    SortAddress(SYM_IX_MODULES, ModuleTie, false);
    RelinkItems(SYM_State().index[SYM_IX_MODULES]);
    SYM_IndexRebuildKeys(SYM_IX_MODULES);
}
void SYM_SortLineIndex() {
    SortAddress(SYM_IX_LINES, SYM_LineTieBreak, true);
    SYM_IndexRebuildKeys(SYM_IX_LINES);
}
void SYM_SortStatics() {
    SortAddress(SYM_IX_STATICS, SYM_StaticAddressTieBreak, false);
    SYM_IndexRebuildKeys(SYM_IX_STATICS);
}
void SYM_LinkStatics() { RelinkItems(SYM_State().index[SYM_IX_STATICS]); }
void SYM_SortFunctions() {
    SortAddress(SYM_IX_FUNCTIONS, SYM_StaticAddressTieBreak, false);
    RelinkItems(SYM_State().index[SYM_IX_FUNCTIONS]);
    SYM_IndexRebuildKeys(SYM_IX_FUNCTIONS);
}
void SYM_LinkPrograms() {
    SymState& s = SYM_State();
    for (int i = 0; i < s.programCount; ++i) s.programs[i]->next = s.programs[i + 1];
}
