// The debugger's symbol reader of the expression parser: every symbol path in a command argument
// (a function, a variable, a module's line) becomes a target address here.
#include "sym/sym_function.h"

#include <cstdint>
#include <cstring>

#include "core/error.h"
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

namespace {

// Where an item is now: its start, end and access class, or the key of why it has no address.
// A frame variable lives only while its function runs: its address is an offset from the frame
// register of the current registers.
const char* Placement(const SymbolItem* item, std::uint32_t* start, std::uint32_t* end, std::uint32_t* access) {
    *start = item->start;
    *end = item->end;
    *access = item->location;
    const bool local = !(item->itemClass & SYM_CLASS_STATIC);
    if (local && (item->itemClass & SYM_CLASS_REGISTER)) return "##sym_nolvalue";
    if (local && (item->itemClass & SYM_CLASS_FRAME)) {
        const SymRegisterBlock* b = SYM_TargetAccess().currentRegisters();
        const auto* v = static_cast<const SymbolLocal*>(item);
        const std::uint32_t pc = SYM_CurrentPC();
        if (!b || !b->valid || item->location >= SYM_REG_WORDS || pc < v->liveStart || pc > v->liveEnd)
            return "##sym_noaccess";
        *start += b->r[item->location];
        *end += b->r[item->location];
        *access = b->dataClass;
    }
    return nullptr;
}

const char* ResolverKey() {
    const char* key = SYM_PendingErrorKey();
    return key ? key : "##sym_notfnd";
}

}  // namespace

void SYM_SymbolFunction(void* result, void* const*) {
    SymbolItem* item = SYM_ResolvePath(PAR_SymbolPath());
    if (!item) {
        if (const LineRecord* line = SYM_PathLineResult()) return Found(result, line->start, SYM_PROGRAM_CLASS);
        if (SYM_PathChoiceFlag()) {
            // An ambiguous name under MATCH Choose: the browser may take over (the result is an
            // empty address) or the user may cancel the command.
            const int browsed = SYM_Hooks().browseWildcard(PAR_SymbolPath());
            if (browsed == SYM_BROWSE_TAKEN) return Found(result, 0, 0);
            if (browsed == SYM_BROWSE_CANCELLED) CBF_StopQuietly();
        }
        return Fail(result, ResolverKey());
    }
    std::uint32_t start, end, access;
    if (const char* key = Placement(item, &start, &end, &access)) return Fail(result, key);
    Found(result, start, access);
}

bool SYM_ItemRange(const char* path, std::uint32_t* start, std::uint32_t* end, std::uint32_t* access,
                   const char** key) {
    *key = nullptr;
    SymbolItem* item = SYM_ResolvePath(path);
    if (!item) {
        const LineRecord* line = SYM_PathLineResult();
        if (!line) {
            *key = ResolverKey();
            return false;
        }
        *start = line->start;
        *end = line->end;
        *access = SYM_PROGRAM_CLASS;
    } else if ((*key = Placement(item, start, end, access))) {
        return false;
    }
    if (*end == *start - 1) *end = *start;  // no extent: the one address
    return true;
}

void SYM_SegmentFunction(void* result, void* const*) {
    SymbolItem* section = SYM_ResolveSectionPath(PAR_AddressText());
    if (!section) return Fail(result, ResolverKey());
    Found(result, section->start, section->location);
}
