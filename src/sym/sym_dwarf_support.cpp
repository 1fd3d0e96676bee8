// Builder services for the object loaders with debug information: program range, load-offset
// relocation and list-tail repair.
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

namespace {
void Move(SymbolItem* i, std::uint32_t offset) {
    if (i->start == 0xFFFFFFFFu && i->end == 0) return;  // no range yet
    i->start += offset;
    i->end += offset;
}
}  // namespace

void SYM_RelocateProgram(std::uint32_t, int, std::uint32_t offset) {
    SymbolProgram* p = SYM_CurrentProgram();
    if (!p || !offset) return;
    for (auto* s = static_cast<SymbolItem*>(p->lists[SYM_LIST_STATICS].head); s; s = s->next)
        if (s->kind != SYM_KIND_VARIABLE || (s->itemClass & SYM_CLASS_STATIC) || !(s->itemClass & 0x30)) Move(s, offset);
    for (auto* f = static_cast<SymbolItem*>(p->lists[SYM_LIST_FUNCTIONS].head); f; f = f->next) Move(f, offset);
    for (auto* m = static_cast<SymbolItem*>(p->lists[SYM_LIST_MODULES].head); m; m = m->next) Move(m, offset);
    for (auto* s = static_cast<SymbolItem*>(p->lists[SYM_LIST_SECTIONS].head); s; s = s->next) Move(s, offset);
    for (auto* l = static_cast<SymbolItem*>(p->lists[SYM_LIST_LOCALS].head); l; l = l->next) {
        if (l->kind == SYM_KIND_BLOCK) {
            Move(l, offset);
        } else if (l->kind == SYM_KIND_VARIABLE) {
            auto* v = static_cast<SymbolLocal*>(l);
            if (l->itemClass & SYM_CLASS_STATIC) Move(l, offset);
            if (v->liveStart <= v->liveEnd) v->liveStart += offset, v->liveEnd += offset;
        }
    }
    for (std::uint32_t i = 0; i < p->lists[SYM_LIST_LINES].count; ++i) {
        p->lineArray[i]->start += offset;
        p->lineArray[i]->end += offset;
    }
    for (auto* r = static_cast<StackRecord*>(p->lists[SYM_LIST_STACKS].head); r; r = r->next) r->address += offset;
    if (p->start <= p->end) Move(p, offset);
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
