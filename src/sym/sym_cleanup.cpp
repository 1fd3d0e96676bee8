// sYmbol.CLEANUP: named types completed from their complete namesakes and merged, and modules loaded
// twice dropped with their sources, lines and symbols.
#include <algorithm>
#include <cstring>
#include <vector>

#include "sym/sym_internal.h"

// --- sYmbol.CLEANUP ----------------------------------------------------------------------------

void SYM_CleanupTypes() {
    // Just neighbours are compared, so this relies on namesakes lying next to each other within
    // the first namedTypes entries; the remaining entries of the index follow behind them.
    SymState& s = SYM_State();
    SymIndex& ix = s.index[SYM_IX_TYPES];
    auto type = [&](std::uint32_t i) { return static_cast<HllType*>(ix.items[i]); };
    auto sameNamed = [&](HllType* a, HllType* b) {
        return a->next == b->next && a->nameLength == b->nameLength && std::memcmp(a->name, b->name, a->nameLength) == 0;
    };
    // Dropping an entry brings new neighbours together, so the passes repeat until one drops
    // nothing.
    for (bool dropped = true; dropped;) {
        dropped = false;
        // Incomplete types take the record of a complete neighbour of the same name and program.
        for (std::uint32_t i = 0; i < s.namedTypes; ++i) {
            HllType* t = type(i);
            // Size 0 marks a type as incomplete. Unnamed types are left out, as their empty names
            // would match one another.
            if (t->size != 0 || t->nameLength == 0) continue;
            HllType* full = nullptr;
            if (i > 0 && type(i - 1)->size && sameNamed(type(i - 1), t)) full = type(i - 1);
            else if (i + 1 < s.namedTypes && type(i + 1)->size && sameNamed(type(i + 1), t)) full = type(i + 1);
            // The record is overwritten in place, so pointers to t now see the complete type;
            // kindData is shared with the source, not duplicated. With sizes 8, 0, 0 under one
            // name, the second takes from the first and the third from the second in the same
            // pass.
            if (full) *t = *full;
        }
        // Of two equal neighbours the earlier goes.
        std::uint32_t kept = 0;
        for (std::uint32_t i = 0; i < s.namedTypes; ++i) {
            HllType* t = type(i);
            if (i + 1 < s.namedTypes && sameNamed(t, type(i + 1)) && SYM_TypeEqual(t, type(i + 1), 6) == 0) {
                dropped = true;
                continue;
            }
            // kept never runs ahead of i, so the neighbour at i + 1 is still unmodified when it is
            // compared.
            ix.items[kept++] = t;
        }
        const std::uint32_t removed = s.namedTypes - kept;
        if (removed) {
            // Closes the gap before the entries behind the named ones, and needs the old counts.
            // With count 10, namedTypes 6 and kept 4, four entries move from slot 6 to slot 4, and
            // count becomes 8.
            std::memmove(ix.items + kept, ix.items + s.namedTypes, sizeof(void*) * (ix.count - s.namedTypes));
            ix.count -= removed;
            s.namedTypes = kept;
            ix.items[ix.count] = nullptr;
        }
    }
    SYM_InvalidateCaches();
}

void SYM_CleanupModules() {
    SymState& s = SYM_State();
    bool any = false;
    for (bool limited = true; limited;) {
        limited = false;
        SymIndex& mods = s.index[SYM_IX_MODULES];
        std::vector<SymbolItem*> gone;
        std::uint32_t kept = 0;
        for (std::uint32_t i = 0; i < mods.count; ++i) {
            auto* m = static_cast<SymbolItem*>(mods.items[i]);
            auto* n = i + 1 < mods.count ? static_cast<SymbolItem*>(mods.items[i + 1]) : nullptr;
            // The later of two equal neighbours stays. The name lengths are compared before
            // memcmp, which keeps it within both names.
            if (n && gone.size() < 1000 && m->start == n->start && m->end == n->end && m->nameLength == n->nameLength &&
                std::memcmp(m->name, n->name, m->nameLength) == 0) {
                gone.push_back(m);
                continue;
            }
            mods.items[kept++] = m;
        }
        if (gone.empty()) break;
        any = true;
        // A full batch calls for another round: 2500 duplicates go as 1000, 1000 and 500.
        limited = gone.size() >= 1000;
        mods.count = kept;
        mods.items[kept] = nullptr;
        std::sort(gone.begin(), gone.end());
        // The binary search needs the sort above. An item without a module is not taken for a
        // dropped one.
        auto isGone = [&](const SymbolItem* m) { return m && std::binary_search(gone.begin(), gone.end(), m); };
        // Their sources, lines and items go with them.
        SymIndex& srcs = s.index[SYM_IX_SOURCES];
        std::vector<std::uint32_t> goneSources;
        kept = 0;
        for (std::uint32_t i = 0; i < srcs.count; ++i) {
            auto* src = static_cast<SourceRecord*>(srcs.items[i]);
            if (goneSources.size() < 10000 && isGone(SYM_ModuleOf(src))) {
                goneSources.push_back(src->id);
                continue;
            }
            srcs.items[kept++] = src;
        }
        if (goneSources.size() >= 10000) limited = true;
        srcs.count = kept;
        srcs.items[kept] = nullptr;
        // Line records know their source just by its id, so the sources are filtered first and
        // their ids sorted for the lookup below.
        std::sort(goneSources.begin(), goneSources.end());
        SymIndex& lines = s.index[SYM_IX_LINES];
        kept = 0;
        for (std::uint32_t i = 0; i < lines.count; ++i) {
            auto* r = static_cast<LineRecord*>(lines.items[i]);
            if (std::binary_search(goneSources.begin(), goneSources.end(), r->sourceId)) continue;
            lines.items[kept++] = r;
        }
        lines.count = kept;
        lines.items[kept] = nullptr;
        for (SymIndexKind k : {SYM_IX_STATICS, SYM_IX_FUNCTIONS}) {
            SymIndex& ix = s.index[k];
            kept = 0;
            for (std::uint32_t i = 0; i < ix.count; ++i) {
                auto* it = static_cast<SymbolItem*>(ix.items[i]);
                if (isGone(SYM_ModuleOf(it))) continue;
                ix.items[kept++] = it;
            }
            ix.count = kept;
            ix.items[kept] = nullptr;
        }
        // The dropped module records have left the index but are not freed here, so SYM_ModuleOf
        // can still lead to them.
        SYM_DropLocals([&](const SymbolItem* l) { return isGone(SYM_ModuleOf(l)); });
    }
    if (any) {
        SYM_Settings().sorting = true;
        s.indexNotReady = false;
        SYM_SortModules();
        SYM_SortLineIndex();
        SYM_SortStatics();
        SYM_LinkStatics();
        SYM_SortFunctions();
        // The keys and the name index come after the sorting, so they are built on the final order
        // of the entries.
        SYM_IndexRebuildKeys(SYM_IX_LINES);
        SYM_BuildNameIndex();
    }
    SYM_InvalidateCaches();
}
