// Loader-time type merging: the temporary type table of one compilation unit, the open-addressing
// type hash that finds an equal permanent type, and canonical names for unnamed types.
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/error.h"
#include "sym/sym_internal.h"

namespace {

struct TypeState {
    HllType** slots = nullptr;
    std::uint32_t slotCount = 0;
    int probeLimit = 30;
    bool names = true;
    bool shortKeys = false;
    bool byName = false;
    int overflow = 0;
    std::uint32_t lastFreeSlot = 0;
    bool haveFreeSlot = false;
    const HllType* lastEqual = nullptr;
    // Temporary table.
    HllType* records = nullptr;
    HllType** results = nullptr;
    int capacity = 0;
    int count = 0;
    Arena arena = nullptr;
    // Static name hash.
    SymbolItem** nameSlots = nullptr;
    std::uint32_t nameSlotCount = 0;
    int nameProbe = 30;
};
TypeState g_ts;

constexpr std::uint32_t kStep = 9337;

std::uint32_t Word(const char* s) {
    std::uint32_t w;
    std::memcpy(&w, s, 4);
    return w;  // little-endian host
}

bool PointerLike(int k) { return k == HK_POINTER || k == HK_FUNCTION || k == HK_TYPEDEF || k == HK_FILE || k == HK_SET || k == HK_REFERENCE || k == HK_MODIFIER || k == HK_BITFIELD; }

std::uint32_t NameKey(const char* n, int len) {
    std::uint32_t h = 683u * static_cast<unsigned char>(n[len - 1]) + 31u * static_cast<std::uint32_t>(len);
    if (len < 4) h += static_cast<unsigned char>(n[0]);
    else h += Word(n);
    if (len >= 8) h += Word(n + 4) + Word(n + len - 4);
    if (len >= 12) h += Word(n + (len / 8) * 4);
    return h;
}

HllMember* Members(const HllType* t) { return static_cast<HllMember*>(t->kindData); }

}  // namespace

std::uint32_t SYM_TypeHash(const HllType* t, int d) {
    if (!t) return 0;
    std::uint32_t h = 0;
    if (g_ts.names && (t->typeFlags & 0x04) && t->nameLength > 0) {
        h = NameKey(t->name, t->nameLength);
        if (g_ts.byName) return h;
    }
    h += 1277u * t->typeKind + 653u * t->size;
    if (d - 1 < 0) return h;
    d -= 2;
    const int k = t->typeKind;
    if (PointerLike(k)) {
        h += 17u * t->count;
        if (t->kindData) h += 1531u * SYM_TypeHash(static_cast<const HllType*>(t->kindData), d);
    } else if ((k == HK_ARRAY || k == HK_PACKED) && t->kindData) {
        auto* b = static_cast<const HllArrayBounds*>(t->kindData);
        h += 953u * static_cast<std::uint32_t>(b->upper) + 7u * SYM_TypeHash(b->element, d);
    } else if (k == HK_STRUCT || k == HK_UNION) {
        h += 17u * t->count;
        if (g_ts.names && t->nameLength >= 12) h += Word(t->name + 8);
        const int dm = d < 2 ? d : 2;
        const HllMember* m = Members(t);
        const std::uint32_t n = t->count;
        for (std::uint32_t i = 0; m && i < n; ++i) {
            if (g_ts.shortKeys && n > 2 && i != 0 && i != n - 1) continue;
            h += 1847u * static_cast<std::uint32_t>(m[i].bitSize);
            if (m[i].nameLength < 3) h += m[i].nameLength ? static_cast<unsigned char>(m[i].name[0]) : 0;
            else h += Word(m[i].name);
            h += 4133u * SYM_TypeHash(m[i].type, dm);
        }
    } else if (k == HK_ENUM) {
        h += 17u * t->count;
        const std::uint32_t n = t->count & 0xFFFF;
        auto* c = static_cast<const HllEnumConstant*>(t->kindData);
        if (n > 0 && c) {
            h += c[n - 1].nameLength + 683u * static_cast<std::uint32_t>(c[n - 1].value);
            if (c[0].nameLength >= 3) h += Word(c[0].name);
            if (c[n - 1].nameLength >= 3) h += Word(c[n - 1].name);
        }
    } else if (k == HK_METHOD || k == HK_MEMBERPTR || k == HK_METHODPTR) {
        h += 1531u * SYM_TypeHash(static_cast<const HllType*>(t->kindData), d);
    }
    return h;
}

int SYM_TypeEqual(const HllType* a, const HllType* b, int depth) {
    for (;;) {
        if (a == b) return 0;
        if (!a || !b) return 1;
        if (depth < 0) return 0;
        if (g_ts.names && (a->typeFlags & 0x04)) {
            if (a->nameLength != b->nameLength || std::memcmp(a->name, b->name, a->nameLength) != 0) return 1;
            if (g_ts.byName) return 0;
        }
        if (a->typeKind != b->typeKind || a->size != b->size) return 1;
        const int k = a->typeKind;
        if (PointerLike(k)) {
            if (a->count != b->count) return 1;
            if (!a->kindData || !b->kindData) return a->kindData == b->kindData ? 0 : 1;
            a = static_cast<const HllType*>(a->kindData);
            b = static_cast<const HllType*>(b->kindData);
            depth -= 2;
            continue;
        }
        if (k == HK_ARRAY || k == HK_PACKED) {
            auto* x = static_cast<const HllArrayBounds*>(a->kindData);
            auto* y = static_cast<const HllArrayBounds*>(b->kindData);
            if (!x || !y) return x == y ? 0 : 1;
            if (x->lower != y->lower || x->upper != y->upper) return 1;
            if (k == HK_PACKED && static_cast<const HllPackedBounds*>(x)->bitsPerElement !=
                               static_cast<const HllPackedBounds*>(y)->bitsPerElement)
                return 1;
            a = x->element;
            b = y->element;
            depth -= 2;
            continue;
        }
        if (k == HK_STRUCT || k == HK_UNION || k == HK_ENUM) {
            if (a == g_ts.lastEqual) return 0;
            if (a->count != b->count) return 1;
            if (k == HK_ENUM) {
                auto* x = static_cast<const HllEnumConstant*>(a->kindData);
                auto* y = static_cast<const HllEnumConstant*>(b->kindData);
                const std::uint32_t n = a->count & 0xFFFF;
                for (std::uint32_t i = 0; x && y && i < n; ++i) {
                    if (g_ts.shortKeys && n > 2 && i != 0 && i != n - 1) continue;
                    if (x[i].value != y[i].value || x[i].nameLength != y[i].nameLength ||
                        std::memcmp(x[i].name, y[i].name, x[i].nameLength) != 0)
                        return 1;
                }
            } else {
                const HllMember* x = Members(a);
                const HllMember* y = Members(b);
                const std::uint32_t n = a->count;
                const int dm = depth - 1 < 2 ? depth - 1 : 2;
                for (std::uint32_t i = 0; x && y && i < n; ++i) {
                    if (g_ts.shortKeys && n > 2 && i != 0 && i != n - 1) continue;
                    if (x[i].bitSize != y[i].bitSize || x[i].nameLength != y[i].nameLength ||
                        x[i].bitOffset != y[i].bitOffset || std::memcmp(x[i].name, y[i].name, x[i].nameLength) != 0)
                        return 1;
                    if (SYM_TypeEqual(x[i].type, y[i].type, dm)) return 1;
                }
            }
            g_ts.lastEqual = a;
            return 0;
        }
        if (k == HK_METHOD || k == HK_MEMBERPTR || k == HK_METHODPTR) {
            if (a->count != b->count) return 1;
            a = static_cast<const HllType*>(a->kindData);
            b = static_cast<const HllType*>(b->kindData);
            depth -= 2;
            continue;
        }
        return 0;
    }
}

void SYM_TypeHashOpen(int expected, int probeLimit, int mode) {
    SYM_TypeHashClose();
    g_ts.slotCount = expected <= 2000000 ? 32779u : 100003u;
    g_ts.slots = static_cast<HllType**>(std::calloc(g_ts.slotCount, sizeof(HllType*)));
    if (!g_ts.slots) CBF_RaiseError("#load_memov");
    g_ts.probeLimit = probeLimit;
    g_ts.names = mode != 1;
    g_ts.shortKeys = mode == 2 || mode == 3;
    g_ts.byName = mode == 3;
    g_ts.overflow = 0;
}

void SYM_TypeHashClose() {
    std::free(g_ts.slots);
    g_ts.slots = nullptr;
    g_ts.slotCount = 0;
    if (g_ts.overflow) {
        g_ts.overflow = 0;
        CBF_ShowErrorMessage("#load_hashovr");
    }
}

int SYM_TypeHashOverflow() { return g_ts.overflow; }

HllType* SYM_TypeHashFind(const HllType* type) {
    g_ts.haveFreeSlot = false;
    if (!g_ts.slots) return nullptr;
    std::uint32_t slot = SYM_TypeHash(type, 6) % g_ts.slotCount;
    for (int probe = 0; probe < g_ts.probeLimit; ++probe, slot = (slot + kStep) % g_ts.slotCount) {
        HllType* t = g_ts.slots[slot];
        if (!t) {
            g_ts.lastFreeSlot = slot;
            g_ts.haveFreeSlot = true;
            return nullptr;
        }
        if (t->nameLength == type->nameLength && (g_ts.byName || (t->typeKind == type->typeKind && t->size == type->size))) {
            g_ts.lastEqual = nullptr;
            if (SYM_TypeEqual(type, t, 6) == 0) return t;
        }
    }
    return nullptr;
}

HllType* SYM_TypeHashFindOrAdd(HllType* temporary) {
    if (HllType* t = SYM_TypeHashFind(temporary)) return t;
    HllType* copy = SYM_AddNamedType(temporary, temporary->name, temporary->nameLength);
    if (g_ts.haveFreeSlot) g_ts.slots[g_ts.lastFreeSlot] = copy;
    else ++g_ts.overflow;
    return copy;
}

// --- Temporary type table ----------------------------------------------------------------------

void SYM_TypeTableOpen(int capacity) {
    SYM_TypeTableClose();
    g_ts.capacity = capacity;
    g_ts.records = static_cast<HllType*>(std::calloc(static_cast<std::size_t>(capacity), sizeof(HllType)));
    g_ts.results = static_cast<HllType**>(std::calloc(static_cast<std::size_t>(capacity), sizeof(HllType*)));
    if (!g_ts.records || !g_ts.results) MEM_FailOutOfMemory();
    g_ts.arena = MEM_CreateArenaChecked(4 * 16384, 4 * 1024, false);
    g_ts.count = 0;
}

void SYM_TypeTableClose() {
    std::free(g_ts.records);
    std::free(g_ts.results);
    g_ts.records = nullptr;
    g_ts.results = nullptr;
    if (g_ts.arena) MEM_DestroyArena(&g_ts.arena);
    g_ts.arena = nullptr;
    g_ts.count = g_ts.capacity = 0;
}

void SYM_TypeTableReset() {
    if (g_ts.arena) MEM_ResetArena(&g_ts.arena);
    g_ts.count = 0;
}

void* SYM_TypeTableAlloc(std::size_t size) {
    void* p = MEM_ArenaAlloc(&g_ts.arena, (size + 7) & ~std::size_t{7});
    if (!p) MEM_FailOutOfMemory();
    return p;
}

int SYM_TypeTableAllocCopy(void** out, const void* bytes, int length) {
    void* block = SYM_TypeTableAlloc(static_cast<std::size_t>(length > 0 ? length : 0) + 1);
    if (length > 0) std::memcpy(block, bytes, static_cast<std::size_t>(length));
    *out = block;
    return length;
}

HllType* SYM_TypeTableAdd(const HllType* templ, const char* name, int length) {
    if (g_ts.count + 1 >= g_ts.capacity) CBF_RaiseError("#load_mtypeov");
    HllType& r = g_ts.records[g_ts.count++];
    r = *templ;
    char* text = static_cast<char*>(SYM_TypeTableAlloc(static_cast<std::size_t>(length > 0 ? length : 0) + 1));
    if (length > 0) std::memcpy(text, name, static_cast<std::size_t>(length));
    text[length > 0 ? length : 0] = 0;
    r.name = text;
    r.nameLength = static_cast<std::uint16_t>(length > 0 ? length : 0);
    r.typeFlags |= 0x01;
    return &r;
}

HllType* SYM_TypeTableAddReference(const char* name, int length) {
    HllType templ{};
    templ.typeKind = HK_TYPEDEF;
    return SYM_TypeTableAdd(&templ, name, length);
}

HllType* SYM_TypeTableRecord(int i) { return i >= 0 && i < g_ts.count ? &g_ts.records[i] : nullptr; }
int SYM_TypeTableCount() { return g_ts.count; }
HllType* SYM_TypeTableResult(int i) { return i >= 0 && i < g_ts.count ? g_ts.results[i] : nullptr; }

HllType* SYM_TypeTableLinkAll() {
    for (int i = 0; i < g_ts.count; ++i) {
        g_ts.records[i].next = i + 1 < g_ts.count ? &g_ts.records[i + 1] : nullptr;
        g_ts.records[i].typeFlags &= static_cast<std::uint8_t>(~0x02);
    }
    return g_ts.count ? &g_ts.records[0] : nullptr;
}

void SYM_ResolveTypeReferences() {
    for (int i = 0; i < g_ts.count; ++i) {
        HllType& r = g_ts.records[i];
        if (r.typeKind != HK_TYPEDEF || !r.kindData || (r.typeFlags & 0x02)) continue;
        auto* t = static_cast<HllType*>(r.kindData);
        int steps = 0;
        while (t->typeKind == HK_TYPEDEF && t->kindData && steps < 29) {
            t = static_cast<HllType*>(t->kindData);
            ++steps;
        }
        if (t->typeKind == HK_TYPEDEF) continue;
        r.typeKind = t->typeKind;
        r.size = t->size;
        r.count = t->count;
        r.kindData = t->kindData;
        r.spare = t->spare;
        r.next = t;
        r.typeFlags = static_cast<std::uint8_t>((r.typeFlags & 0x05) | 0x02 | (t->typeFlags & ~0x05));
        if (r.nameLength == 0) {
            r.name = t->name;
            r.nameLength = t->nameLength;
        }
    }
}

namespace {

bool IsTemporary(const HllType* t) {
    return t && g_ts.records && t >= g_ts.records && t < g_ts.records + g_ts.count;
}
HllType* Permanent(HllType* t) { return IsTemporary(t) ? g_ts.results[t - g_ts.records] : t; }

const char* CopyText(const char* s, int n) {
    char* p = static_cast<char*>(SYM_Alloc(static_cast<std::size_t>(n) + 1));
    std::memcpy(p, s, static_cast<std::size_t>(n));
    p[n] = 0;
    return p;
}

void MoveOut(HllType* t) {
    const int k = t->typeKind;
    if (PointerLike(k) || k == HK_BIT) {
        t->kindData = Permanent(static_cast<HllType*>(t->kindData));
    } else if ((k == HK_ARRAY || k == HK_PACKED) && t->kindData) {
        const std::size_t size = k == HK_PACKED ? sizeof(HllPackedBounds) : sizeof(HllArrayBounds);
        void* copy = SYM_Alloc(size);
        std::memcpy(copy, t->kindData, size);
        auto* b = static_cast<HllArrayBounds*>(copy);
        b->element = Permanent(b->element);
        b->index = Permanent(b->index);
        t->kindData = copy;
    } else if ((k == HK_STRUCT || k == HK_UNION) && t->kindData) {
        auto* m = SYM_CopyClassMembers(t, SYM_Alloc);  // with its class header and spare entries
        for (std::uint32_t i = 0; i < t->count; ++i) {
            m[i].type = Permanent(m[i].type);
            m[i].name = CopyText(m[i].name, m[i].nameLength);
        }
        t->kindData = m;
        if (HllClassHeader* h = SYM_ClassHeader(t); h && h->methods) {
            auto* methods = static_cast<HllMethod*>(SYM_Alloc(sizeof(HllMethod) * h->methodCount));
            for (std::uint32_t i = 0; i < h->methodCount; ++i) {
                methods[i] = h->methods[i];
                methods[i].type = Permanent(methods[i].type);
                methods[i].owner = Permanent(methods[i].owner);
                methods[i].name = CopyText(methods[i].name, methods[i].nameLength);
                methods[i].linkageName = CopyText(methods[i].linkageName, methods[i].linkageLength);
            }
            h->methods = methods;
        }
    } else if (k == HK_ENUM && t->kindData) {
        const std::uint32_t n = t->count & 0xFFFF;
        auto* c = static_cast<HllEnumConstant*>(SYM_Alloc(sizeof(HllEnumConstant) * (n ? n : 1)));
        std::memcpy(c, t->kindData, sizeof(HllEnumConstant) * n);
        for (std::uint32_t i = 0; i < n; ++i) c[i].name = CopyText(c[i].name, c[i].nameLength);
        t->kindData = c;
    } else if ((k == HK_RANGE || k == HK_RANGEVALUE) && t->kindData) {
        auto* r = static_cast<HllRangeBounds*>(SYM_Alloc(sizeof(HllRangeBounds)));
        std::memcpy(r, t->kindData, sizeof(HllRangeBounds));
        r->base = Permanent(r->base);
        t->kindData = r;
    } else if (k == HK_METHOD || k == HK_MEMBERPTR || k == HK_METHODPTR) {
        t->kindData = Permanent(static_cast<HllType*>(t->kindData));
    }
    t->typeFlags &= static_cast<std::uint8_t>(~0x03);
}

}  // namespace

int SYM_TypeTableCommit(SymCommitCallback callback) {
    std::vector<bool> fresh(static_cast<std::size_t>(g_ts.count), false);
    for (int i = 0; i < g_ts.count; ++i) {
        HllType& r = g_ts.records[i];
        if (g_ts.shortKeys && (r.typeFlags & 0x02) && IsTemporary(r.next) && !(r.next->typeFlags & 0x04)) {
            r.next->name = r.name;
            r.next->nameLength = r.nameLength;
            r.next->typeFlags |= 0x04;
        }
        HllType* found = SYM_TypeHashFind(&r);
        if (!found) {
            found = SYM_AddNamedType(&r, r.name, r.nameLength);
            found->typeFlags |= 0x01;
            if (g_ts.haveFreeSlot) g_ts.slots[g_ts.lastFreeSlot] = found;
            else if (g_ts.slots) ++g_ts.overflow;
            fresh[static_cast<std::size_t>(i)] = true;
        }
        g_ts.results[i] = found;
    }
    for (int i = 0; i < g_ts.count; ++i)
        if (fresh[static_cast<std::size_t>(i)]) MoveOut(g_ts.results[i]);
    return callback ? callback(g_ts.records, g_ts.results, g_ts.count) : 0;
}

void SYM_RedirectMergedTypes(SymbolItem* list) {
    for (SymbolItem* it = list; it; it = it->next) {
        if (it->kind != SYM_KIND_VARIABLE && it->kind != SYM_KIND_FUNCTION) continue;
        auto* t = static_cast<SymbolTyped*>(it);
        t->type = Permanent(t->type);
    }
}

// --- Static name hash -------------------------------------------------------------------------

void SYM_CreateNameHash(int expected, int probeLimit) {
    SYM_FreeNameHash();
    g_ts.nameSlotCount = expected <= 2000000 ? 32779u : 100003u;
    g_ts.nameSlots = static_cast<SymbolItem**>(std::calloc(g_ts.nameSlotCount, sizeof(SymbolItem*)));
    if (!g_ts.nameSlots) CBF_RaiseError("#load_memov");
    g_ts.nameProbe = probeLimit;
}

void SYM_FreeNameHash() {
    std::free(g_ts.nameSlots);
    g_ts.nameSlots = nullptr;
}

SymbolItem* SYM_HashFindOrAddStatic(const SymbolItem* templ, const char* name, int length) {
    if (!g_ts.nameSlots || length <= 0) return SYM_AddStatic(templ, name, length);
    std::uint32_t slot = (NameKey(name, length) + 1277u * templ->start) % g_ts.nameSlotCount;
    for (int probe = 0; probe < g_ts.nameProbe; ++probe, slot = (slot + kStep) % g_ts.nameSlotCount) {
        SymbolItem* s = g_ts.nameSlots[slot];
        if (!s) {
            SymbolItem* added = SYM_AddStatic(templ, name, length);
            g_ts.nameSlots[slot] = added;
            return added;
        }
        if (s->nameLength == length && s->start == templ->start && s->end == templ->end && s->kind == templ->kind &&
            std::memcmp(s->name, name, static_cast<std::size_t>(length)) == 0)
            return s;
    }
    ++g_ts.overflow;
    return SYM_AddStatic(templ, name, length);
}

std::uint32_t SYM_NameHashKey(const char* name, int length) { return NameKey(name, length); }
void SYM_CountHashOverflow() { ++g_ts.overflow; }
const char* SYM_ArenaText(const char* text, int length) { return CopyText(text, length); }

void SYM_ResetTypeState() {
    SYM_TypeHashClose();
    SYM_TypeTableClose();
    SYM_FreeNameHash();
}

