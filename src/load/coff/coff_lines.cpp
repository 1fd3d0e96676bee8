// The COFF line numbers: the line-number tables of the sections become line records; then the
// functions get their records and "return" variables and the locals their validity ranges.
#include <algorithm>
#include <cstring>
#include <vector>

#include "load/coff/coff_internal.h"
#include "load/load.h"
#include "load/stabs/stabs.h"
#include "sym/sym_frame.h"

namespace {

CoffState& S() { return COFF_State(); }
bool IsBlock(const SymbolItem* i) { return i->kind == SYM_KIND_BLOCK; }

}  // namespace

namespace {

void AddLine(std::uint32_t address, std::int32_t line) {
    CoffState& s = S();
    if (!s.lineSource) return;
    if (S().flags & COFF_PUZZLED) {
        s.previousLine = SYM_AppendLine(s.lineSource, address, line, line);
        return;
    }
    LineRecord* p = s.previousLine;
    if (p && line <= p->lastLine) return;
    if (p && p->start == address) {
        p->lastLine = line;
        p->sourceId = s.lineSource->id;
        return;
    }
    if (p) p->end = address - 1;
    s.previousLine = SYM_AppendLine(s.lineSource, address, p ? p->lastLine + 1 : 1, line);
}

void LineEntry(const std::uint8_t* p) {
    CoffState& s = S();
    const std::uint32_t field = COFF_U32(p + L_ADDR);
    const std::uint16_t number = COFF_U16(p + L_LNNO);
    if (number != 0) {
        AddLine(field, s.lineOffset + number);
        return;
    }
    if (field >= s.symbolCount || !s.slots[field].lineBase) {
        LOAD_WarnWrongItem();
        s.lineSource = nullptr;
        return;
    }
    const CoffLineBase* lb = s.slots[field].lineBase;
    if (lb->module) {
        s.lineSource = lb->source;
        s.previousLine = nullptr;
        s.lineOffset = 0;
        return;
    }
    if (lb->source != s.lineSource) s.previousLine = nullptr;
    s.lineSource = lb->source;
    s.lineOffset = lb->lineBase - 1;
    AddLine(lb->firstLine, s.lineOffset + 1);
}

CoffFunction* FunctionOfBlock(const SymbolItem* block) {
    for (CoffFunction* f : S().functions)
        if (f->block == block) return f;
    return nullptr;
}

// Green Hills sizes fall short of the code: a function that ends close to its successor reaches
// it, any other one with a successor grows by 10 bytes. Only this load's functions are moved, so
// that the records of files loaded earlier do not grow again with every load.
std::vector<std::uint32_t> GreenHillsEnds() {
    CoffState& s = S();
    std::vector<std::uint32_t> ends(s.functions.size());
    std::vector<std::size_t> order(s.functions.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i, ends[i] = s.functions[i]->symbol->end;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return s.functions[a]->symbol->start < s.functions[b]->symbol->start; });
    for (std::size_t k = 0; k + 1 < order.size(); ++k) {
        const std::uint32_t end = s.functions[order[k]]->symbol->end;
        const std::uint32_t next = s.functions[order[k + 1]]->symbol->start;
        const std::uint32_t gap = next > end ? next - end : end - next;
        ends[order[k]] = gap < 64 ? next - 1 : end + 10;
    }
    return ends;
}

void Finish() {
    CoffState& s = S();
    const StabsOptionFlags& f = STABS_Options();
    const std::vector<std::uint32_t> ghillsEnds = f.ghills ? GreenHillsEnds() : std::vector<std::uint32_t>{};
    for (std::size_t i = 0; i < s.functions.size(); ++i) {
        CoffFunction* fn = s.functions[i];
        if (f.ghills && fn->block) fn->symbol->end = ghillsEnds[i];
        FunctionRecord r{};
        static_cast<SymbolTyped&>(r) = *fn->symbol;
        if (f.ghills) r.end = ghillsEnds[i];
        r.next = nullptr;
        r.frame = fn->frame;
        r.scope = fn->block;
        SYM_AddFunction(&r);
        HllType* result = fn->symbol->type ? static_cast<HllType*>(fn->symbol->type->kindData) : nullptr;
        if (!fn->block || !result || result->typeKind == HK_VOID13) continue;
        SymbolItem* last = fn->block;
        while (last->next && !IsBlock(last->next) && (last->next->itemClass & SYM_CLASS_PARAMETER)) last = last->next;
        SymbolLocal l{};
        l.kind = SYM_KIND_VARIABLE;
        l.itemClass = 0x14;
        l.location = 0;
        l.start = l.end = 0;
        l.type = result;
        l.parent = fn->block;
        l.liveStart = 1;
        SYM_InsertLocal(&l, "return", 6, last);
    }
    // Validity ranges of the register and frame-relative locals.
    SymbolProgram* p = SYM_CurrentProgram();
    CoffFunction* function = nullptr;
    int parameters = 0;
    for (auto* i = static_cast<SymbolItem*>(p->lists[SYM_LIST_LOCALS].head); i; i = i->next) {
        if (IsBlock(i)) {
            if (CoffFunction* fn = FunctionOfBlock(i)) {
                function = fn;
                parameters = 0;
            }
            continue;
        }
        if (i->kind != SYM_KIND_VARIABLE || !(i->itemClass & (SYM_CLASS_REGISTER | SYM_CLASS_FRAME))) continue;
        if (i->itemClass & SYM_CLASS_STATIC) continue;
        auto* l = static_cast<SymbolLocal*>(i);
        if (i->itemClass & SYM_CLASS_PARAMETER) ++parameters;
        const SymbolItem* block = i->parent && IsBlock(i->parent) ? i->parent : nullptr;
        if (!block) continue;
        const std::uint32_t marker = l->liveStart;
        if (marker == 0) {
            if (s.flags & COFF_ICC) l->liveStart = block->start + 2, l->liveEnd = block->end - 1;
            else l->liveStart = block->start, l->liveEnd = block->end + 1;
        } else if (marker == 1) {
            if (s.flags & COFF_MCS2) {
                l->liveStart = block->start;
                l->liveEnd = block->end + 1;
                l->start += 4u * static_cast<std::uint32_t>(parameters);
            } else if (s.flags & COFF_ICC) {
                l->liveStart = block->end;
                l->liveEnd = block->end + 1;
            } else {
                l->liveStart = block->end + 1;
                l->liveEnd = function ? function->symbol->end : block->end + 1;
            }
        }
    }
    if (f.cfront) {
        SYM_StripLocalPrefixes();
        SYM_TrimEnumNames();
    }
    SYM_NameAndSizeTypes(0);
    if (s.flags & COFF_PUZZLED) LOAD_SortLines(0);
}

}  // namespace

bool COFF_LineStep(std::uint32_t deadline) {
    CoffState& s = S();
    int round = 0;
    while (s.lineSection < s.sections.size()) {
        CoffSection& sec = s.sections[s.lineSection];
        if (!sec.record || !sec.lineCount) {
            ++s.lineSection;
            continue;
        }
        if (!s.linePositioned) {
            COFF_Seek(sec.lineOffset);
            s.lineLeft = sec.lineCount;
            s.previousLine = nullptr;
            s.linePositioned = true;
        }
        while (s.lineLeft) {
            if (++round % 10 == 0 && COFF_TimeUp(deadline)) return false;
            std::uint8_t entry[LINESZ];
            LOAD_ReadExact(entry, LINESZ);
            --s.lineLeft;
            LOAD_Options().symbolsDone += LINESZ;
            LineEntry(entry);
        }
        ++s.lineSection;
        s.linePositioned = false;
    }
    Finish();
    return true;
}
