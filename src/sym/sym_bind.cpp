// Typeless global labels of a loader take the type of the variable description of the same name.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/error.h"
#include "sym/sym_internal.h"

// --- Pending items and the binding passes -------------------------------------------------------

namespace {

// Only the slot array belongs to this table; the records come from SYM_ArenaCopyRecord and are not
// released with it.
SymbolItem** g_itemSlots = nullptr;
std::uint32_t g_itemSlotCount = 0;
int g_itemProbe = 30;

int ByName(const void* a, const void* b) {
    auto* x = static_cast<const SymbolItem*>(a);
    auto* y = static_cast<const SymbolItem*>(b);
    return SYM_CompareNames(x->name, x->nameLength, y->name, y->nameLength, nullptr);
}

std::vector<SymbolItem*> Sorted(SymbolItem* head, bool globalsOnly) {
    std::vector<SymbolItem*> v;
    for (SymbolItem* it = head; it; it = it->next)
        if (!globalsOnly || it->itemClass == 0x41) v.push_back(it);
    if (!v.empty()) SYM_QuickSort(reinterpret_cast<void**>(v.data()), static_cast<std::uint32_t>(v.size()), ByName);
    return v;
}

// Labels carry no type: a label that becomes a VARIABLE is replaced in the statics list by a copy
// with room for it.
SymbolTyped* AsVariable(SymbolItem* label, std::vector<std::pair<SymbolItem*, SymbolTyped*>>& replaced) {
    if (label->kind == SYM_KIND_VARIABLE) return static_cast<SymbolTyped*>(label);
    // The copy starts zeroed, so its type is null and GiveType accepts the first type offered.
    // Name, range and list link then come from the label, while the list still points at the label
    // until Relink runs.
    auto* v = static_cast<SymbolTyped*>(SYM_Alloc(sizeof(SymbolTyped)));
    std::memset(static_cast<void*>(v), 0, sizeof(SymbolTyped));
    static_cast<SymbolItem&>(*v) = *label;
    v->kind = SYM_KIND_VARIABLE;
    replaced.push_back({label, v});
    return v;
}

// Puts each copy in its label's place in one walk of the statics list, mending head and tail. The
// pairs are sorted by label address so that a binary search finds them.
void Relink(std::vector<std::pair<SymbolItem*, SymbolTyped*>>& replaced) {
    if (replaced.empty()) return;
    SymList& l = SYM_State().current->lists[SYM_LIST_STATICS];
    std::sort(replaced.begin(), replaced.end());
    SymbolItem* prev = nullptr;
    for (SymbolItem* it = static_cast<SymbolItem*>(l.head); it; it = it->next) {
        // A null second member sorts before any real copy, so lower_bound lands on this label's
        // own pair if there is one.
        auto at = std::lower_bound(replaced.begin(), replaced.end(), std::make_pair(it, static_cast<SymbolTyped*>(nullptr)));
        if (at == replaced.end() || at->first != it) {
            prev = it;
            continue;
        }
        SymbolTyped* v = at->second;
        v->next = it->next;
        if (prev) prev->next = v; else l.head = v;
        if (l.tail == it) l.tail = v;
        prev = v;
        it = v;
    }
}

// The larger type wins and a tie keeps the present one. The end is inclusive: a start of 0x1000
// and a size of 4 give 0x1003. A size of 0 leaves the end alone, since the result would fall
// before the start.
void GiveType(SymbolTyped* v, HllType* type) {
    if (!type) return;
    if (!v->type || v->type->size < type->size) v->type = type;
    if (v->type->size) v->end = v->start + v->type->size - 1;
}

}  // namespace

void SYM_CreateItemHash(int expected, int probeLimit) {
    SYM_FreeItemHash();
    // The table never grows: a name that finds no room within the probe limit is copied without
    // being shared.
    g_itemSlotCount = expected <= 2000000 ? 32779u : 100003u;
    g_itemSlots = static_cast<SymbolItem**>(std::calloc(g_itemSlotCount, sizeof(SymbolItem*)));
    if (!g_itemSlots) CBF_RaiseError("#load_memov");
    g_itemProbe = probeLimit;
}

void SYM_FreeItemHash() {
    std::free(g_itemSlots);
    g_itemSlots = nullptr;
    g_itemSlotCount = 0;
}

SymbolItem* SYM_HashFindOrCopyItem(const SymbolItem* item, const char* name, int length) {
    if (!g_itemSlots || length <= 0) return SYM_ArenaCopyRecord(item, name, length);
    std::uint32_t slot = SYM_NameHashKey(name, length) % g_itemSlotCount;
    for (int probe = 0; probe < g_itemProbe; ++probe, slot = (slot + SYM_HASH_STEP) % g_itemSlotCount) {
        SymbolItem* s = g_itemSlots[slot];
        // Slots are not emptied one by one, so an empty one shows that the table does not hold the
        // name, and the new record takes the slot.
        if (!s) return g_itemSlots[slot] = SYM_ArenaCopyRecord(item, name, length);
        // The name alone decides, byte for byte: a hit returns the earlier record and ignores the
        // content of the item passed in.
        if (s->nameLength == length && std::memcmp(s->name, name, static_cast<std::size_t>(length)) == 0) return s;
    }
    SYM_CountHashOverflow();
    return SYM_ArenaCopyRecord(item, name, length);
}

void SYM_BindGlobalsToTypes() {
    SymState& s = SYM_State();
    SymbolProgram* p = s.current;
    if (!p) return;
    SymSettings& st = SYM_Settings();
    const char prefix = st.prefix, prefix2 = st.prefix2, postfix = st.postfix;
    // The sorts and the seeks below must compare names under the same settings, so the three
    // characters stay off until the restore at the end.
    st.prefix = st.prefix2 = st.postfix = 0;
    std::vector<SymbolItem*> statics = Sorted(static_cast<SymbolItem*>(p->lists[SYM_LIST_STATICS].head), true);
    std::vector<SymbolItem*> pending = Sorted(s.pendingHead, false);
    std::vector<std::pair<SymbolItem*, SymbolTyped*>> replaced;
    const std::uint8_t dot = SYM_FoldRanks()[static_cast<std::uint8_t>('.')];
    std::size_t plainAt = 0, labelAt = 0;
    for (std::size_t g = 0; g < pending.size();) {
        std::size_t e = g;
        HllType* largest = nullptr;
        // Neighbours with identical names are handled as one group. Sizes 0, 40 and 16 under one
        // name give the type of size 40; items that are not variables add no type.
        while (e < pending.size() && pending[e]->nameLength == pending[g]->nameLength &&
               std::memcmp(pending[e]->name, pending[g]->name, pending[g]->nameLength) == 0) {
            HllType* t = pending[e]->kind == SYM_KIND_VARIABLE ? static_cast<SymbolTyped*>(pending[e])->type : nullptr;
            if (t && (!largest || t->size > largest->size)) largest = t;
            ++e;
        }
        SymbolItem* item = pending[e - 1];
        std::string name(item->name, item->nameLength);
        if (!name.empty() && name[0] == '.') name.erase(0, 1);
        const std::string labelName = std::string(1, prefix) + name;
        // A forward merge: the cursor passes smaller names and stays on a match or on the first
        // larger name, where the next call resumes. Prefixed and plain names sort to different
        // places, so each has its own cursor.
        auto seek = [&](std::size_t& at, const std::string& want) -> SymbolItem* {
            while (at < statics.size()) {
                SymbolItem* c = statics[at];
                if (c->nameLength > 0 && SYM_FoldRanks()[static_cast<std::uint8_t>(c->name[0])] < dot) {
                    ++at;
                    continue;
                }
                const int cmp = SYM_CompareNames(c->name, c->nameLength, want.c_str(), static_cast<int>(want.size()), nullptr);
                if (cmp < 0) {
                    ++at;
                    continue;
                }
                return cmp == 0 ? c : nullptr;
            }
            return nullptr;
        };
        SymbolItem* label = prefix ? seek(labelAt, labelName) : nullptr;
        SymbolItem* plain = seek(plainAt, name);
        if (plain && plain->kind == SYM_KIND_VARIABLE) {
            GiveType(static_cast<SymbolTyped*>(plain), largest);
        } else if (item->kind == SYM_KIND_VARIABLE && (label || plain)) {
            // The prefixed label is preferred to the plain one. It becomes a variable even when
            // the group has no type to give.
            SymbolItem* target = label ? label : plain;
            SymbolTyped* v = AsVariable(target, replaced);
            if (target == label) {
                // Drops the prefix by moving the pointer: with prefix '_', "_counter" of length 8
                // becomes "counter" of length 7 in the same storage.
                ++v->name;
                --v->nameLength;
            }
            GiveType(v, largest);
        }
        g = e;
    }
    Relink(replaced);
    st.prefix = prefix;
    st.prefix2 = prefix2;
    st.postfix = postfix;
}

void SYM_BindDeclarationsToDefinitions() {
    SymState& s = SYM_State();
    SymbolProgram* p = s.current;
    if (!p) return;
    std::vector<SymbolItem*> statics = Sorted(static_cast<SymbolItem*>(p->lists[SYM_LIST_STATICS].head), false);
    std::vector<SymbolItem*> pending = Sorted(s.pendingHead, false);
    std::vector<std::pair<SymbolItem*, SymbolTyped*>> replaced;
    for (SymbolItem* c : statics) {
        if (c->kind != SYM_KIND_LABEL && c->kind != SYM_KIND_VARIABLE) continue;
        const std::string n(c->name, c->nameLength);
        // The first "__" splits the name: "mod__count" looks for "count", "a__b__c" for "b__c". A
        // digit right after it, as in "x__2", rules the name out.
        const std::size_t at = n.find("__");
        if (at == std::string::npos || (at + 2 < n.size() && n[at + 2] >= '0' && n[at + 2] <= '9')) continue;
        const std::string want = n.substr(at + 2);
        // The first match in sort order ends the search, so its type is taken even if a later one
        // is larger. The static keeps its whole name.
        for (SymbolItem* it : pending) {
            if (it->kind != SYM_KIND_VARIABLE || static_cast<std::size_t>(it->nameLength) != want.size() ||
                std::memcmp(it->name, want.c_str(), want.size()) != 0)
                continue;
            GiveType(AsVariable(c, replaced), static_cast<SymbolTyped*>(it)->type);
            break;
        }
    }
    Relink(replaced);
}
