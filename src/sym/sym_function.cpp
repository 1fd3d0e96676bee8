// The debugger's symbol reader of the expression parser: every symbol path in a command argument
// (a function, a variable, a module's line) becomes a target address here.
#include "sym/sym_function.h"

#include <cstdint>
#include <cstring>

#include "core/exprvalue.h"
#include "expr/access_h8.h"
#include "expr/expr.h"
#include "sym/sym.h"
#include "sym/sym_frame.h"

namespace {

void Put(void* result, std::int64_t value) { std::memcpy(result, &value, sizeof value); }

void Fail(void* result, const char* key) {
    PAR_SetRoutineKey(key);
    Put(result, -1);
}

void Found(void* result, std::uint32_t offset, std::uint32_t access) {
    PAR_SetSymbolAddress(ParAddress{PAR_H8_Descriptor.type, access, offset, 0});
    Put(result, 0);
}

}  // namespace

void SYM_SymbolFunction(void* result, void* const*) {
    SymbolItem* item = SYM_ResolvePath(PAR_SymbolPath());
    if (!item) {
        if (const LineRecord* line = SYM_PathLineResult()) return Found(result, line->start, SYM_PROGRAM_CLASS);
        const char* key = SYM_PendingErrorKey();
        return Fail(result, key ? key : "##sym_notfnd");
    }
    const bool local = !(item->itemClass & SYM_CLASS_STATIC);
    if (local && (item->itemClass & SYM_CLASS_REGISTER)) return Fail(result, "##sym_nolvalue");
    if (local && (item->itemClass & SYM_CLASS_FRAME)) {
        // A frame variable lives only while its function runs: its address is an offset from the
        // frame register of the current registers.
        const SymRegisterBlock* b = SYM_TargetAccess().currentRegisters();
        const auto* v = static_cast<const SymbolLocal*>(item);
        const std::uint32_t pc = SYM_CurrentPC();
        if (!b || !b->valid || item->location >= SYM_REG_WORDS || pc < v->liveStart || pc > v->liveEnd)
            return Fail(result, "##sym_noaccess");
        return Found(result, item->start + b->r[item->location], b->dataClass);
    }
    Found(result, item->start, item->location);
}

void SYM_SegmentFunction(void* result, void* const*) {
    SymbolItem* section = SYM_ResolveSectionPath(PAR_AddressText());
    if (!section) {
        const char* key = SYM_PendingErrorKey();
        return Fail(result, key ? key : "##sym_notfnd");
    }
    Found(result, section->start, section->location);
}
