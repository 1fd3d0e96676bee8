// Moving the symbols of the program being built by an offset: the loaders that place a program at
// another address than it was linked for call it after the load.
#include "sym/sym_relocate.h"

#include "sym/sym.h"

namespace {

constexpr std::uint32_t kEveryClass = 3;

// An item's class matches when its class kind (top nibble) and its low 16 bits are the asked ones.
bool Matches(std::uint32_t location, std::uint32_t classWord) {
    if ((classWord >> 28) == kEveryClass) return true;
    return (location >> 28) == (classWord >> 28) && (location & 0xFFFFu) == (classWord & 0xFFFFu);
}

void Shift(SymbolItem* item, std::uint32_t offset) {
    if (item->start == 0xFFFFFFFFu && item->end == 0) return;  // no range yet
    item->start += offset;
    item->end += offset;
}

// Register and frame variables have no address to move.
bool HasAddress(const SymbolItem* i) {
    return i->kind != SYM_KIND_VARIABLE || (i->itemClass & SYM_CLASS_STATIC) ||
           !(i->itemClass & (SYM_CLASS_REGISTER | SYM_CLASS_FRAME));
}

void ShiftList(SymbolProgram* p, SymListIndex list, std::uint32_t classWord, std::uint32_t offset) {
    for (auto* i = static_cast<SymbolItem*>(p->lists[list].head); i; i = i->next)
        if (HasAddress(i) && Matches(i->location, classWord)) Shift(i, offset);
}

}  // namespace

void SYM_RelocateProgram(std::uint32_t classWord, std::uint32_t offset) {
    SymbolProgram* p = SYM_CurrentProgram();
    if (!p || offset == 0) return;
    ShiftList(p, SYM_LIST_STATICS, classWord, offset);
    ShiftList(p, SYM_LIST_FUNCTIONS, classWord, offset);
    ShiftList(p, SYM_LIST_MODULES, classWord, offset);
    ShiftList(p, SYM_LIST_SECTIONS, classWord, offset);
    ShiftList(p, SYM_LIST_LOCALS, classWord, offset);
    const std::uint32_t kind = classWord >> 28;
    if (kind != SYM_PROGRAM_CLASS >> 28 && kind != kEveryClass) return;
    // What belongs to the code.
    for (auto* l = static_cast<SymbolItem*>(p->lists[SYM_LIST_LOCALS].head); l; l = l->next) {
        if (l->kind != SYM_KIND_VARIABLE) continue;
        auto* v = static_cast<SymbolLocal*>(l);
        if (v->liveStart <= v->liveEnd) v->liveStart += offset, v->liveEnd += offset;
    }
    for (std::uint32_t i = 0; i < p->lists[SYM_LIST_LINES].count; ++i) {
        LineRecord* r = p->lineArray[i];
        r->start += offset;
        r->end += offset;
    }
    for (auto* r = static_cast<StackRecord*>(p->lists[SYM_LIST_STACKS].head); r; r = r->next) r->address += offset;
    if (p->start <= p->end) Shift(p, offset);
}
