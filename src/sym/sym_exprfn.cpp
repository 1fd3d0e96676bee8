// The debugger's symbol and segment readers: every symbol name in a command argument or an
// expression becomes an address through them.
#include "sym/sym_exprfn.h"

#include <cstdint>
#include <cstring>

#include "debug/device.h"
#include "expr/access_h8.h"
#include "expr/expr.h"
#include "sym/sym.h"

namespace {

void Answer(void* result, std::int64_t value) { std::memcpy(result, &value, sizeof value); }

void Found(void* result, std::uint32_t address, std::uint32_t accessClass) {
    PAR_SetSymbolAddress(ParAddress{PAR_H8_Descriptor.type, accessClass, address, 0});
    Answer(result, 0);
}

void Failed(void* result, const char* key) {
    PAR_SetRoutineKey(key && key[0] ? key : "##sym_notfnd");
    Answer(result, -1);
}

void SymbolAddress(void* result, void* const*) {
    SymbolItem* item = SYM_ResolvePath(PAR_SymbolPath());
    if (!item) {
        if (LineRecord* line = SYM_PathLineResult()) return Found(result, line->start, SYM_PROGRAM_CLASS);
        return Failed(result, SYM_PendingErrorKey());
    }
    const bool local = !(item->itemClass & SYM_CLASS_STATIC);
    if (local && (item->itemClass & SYM_CLASS_REGISTER)) return Failed(result, "##sym_nolvalue");
    // A frame variable's address needs its function's live frame, which the HLL evaluator owns.
    if (local && (item->itemClass & SYM_CLASS_FRAME)) return Failed(result, "##sym_noaccess");
    Found(result, item->start, item->location);
}

void SegmentAddress(void* result, void* const*) {
    SymbolItem* section = SYM_ResolveSectionPath(PAR_AddressText());
    if (!section) return Failed(result, SYM_PendingErrorKey());
    Found(result, section->start, section->location);
}

}  // namespace

void SYM_InstallExpressionReaders() { EMU_SetSymbolFunctions(SymbolAddress, SegmentAddress); }
