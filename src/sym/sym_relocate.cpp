// Moving the symbols of one access class of the program being built by an offset: the loaders
// that place a program at another address than it was linked for call it after the load.
#include "sym/sym_relocate.h"

#include "sym/sym.h"

namespace {

// An item's class matches when its class kind (top nibble) and its low 16 bits are the asked ones.
bool Matches(std::uint32_t location, std::uint32_t classWord) {
    return (location >> 28) == (classWord >> 28) && (location & 0xFFFFu) == (classWord & 0xFFFFu);
}

void Shift(SymbolItem* item, std::uint32_t offset) {
    item->start += offset;
    item->end += offset;
}

void ShiftList(SymbolProgram* p, SymListIndex list, std::uint32_t classWord, std::uint32_t offset, bool staticOnly) {
    for (auto* i = static_cast<SymbolItem*>(p->lists[list].head); i; i = i->next) {
        if (staticOnly && (i->itemClass & (SYM_CLASS_REGISTER | SYM_CLASS_FRAME))) continue;
        if (Matches(i->location, classWord)) Shift(i, offset);
    }
}

}  // namespace

void SYM_RelocateProgram(std::uint32_t classWord, std::uint32_t offset) {
    SymbolProgram* p = SYM_CurrentProgram();
    if (!p || offset == 0) return;
    ShiftList(p, SYM_LIST_STATICS, classWord, offset, false);
    ShiftList(p, SYM_LIST_FUNCTIONS, classWord, offset, false);
    ShiftList(p, SYM_LIST_MODULES, classWord, offset, false);
    ShiftList(p, SYM_LIST_SECTIONS, classWord, offset, false);
    ShiftList(p, SYM_LIST_LOCALS, classWord, offset, true);
    // Line records belong to the code.
    if ((classWord >> 28) == (SYM_PROGRAM_CLASS >> 28)) {
        for (std::uint32_t i = 0; i < p->lists[SYM_LIST_LINES].count; ++i) {
            LineRecord* r = p->lineArray[i];
            r->start += offset;
            r->end += offset;
        }
    }
}
