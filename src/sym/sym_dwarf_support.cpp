// Builder services for the object loaders with debug information: program range and list-tail
// repair.
#include "sym/sym_dwarf_support.h"

#include <initializer_list>

#include "sym/sym.h"

void SYM_WidenProgram(std::uint32_t start, std::uint32_t end, std::uint32_t accessClass) {
    SymbolProgram* p = SYM_CurrentProgram();
    if (!p || start > end) return;
    if (p->start > p->end) {
        p->start = start;
        p->end = end;
    } else {
        if (start < p->start) p->start = start;
        if (end > p->end) p->end = end;
    }
    p->location = accessClass;
}

void SYM_RepairListTails() {
    SymbolProgram* p = SYM_CurrentProgram();
    if (!p) return;
    for (SymListIndex which : {SYM_LIST_STATICS, SYM_LIST_MODULES}) {
        SymList& l = p->lists[which];
        auto* last = static_cast<SymbolItem*>(l.head);
        std::uint32_t n = last ? 1 : 0;
        while (last && last->next) last = last->next, ++n;
        l.tail = last;
        l.count = n;
    }
}
