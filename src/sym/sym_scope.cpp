// The scope argument of the commands that work on many symbols at once.
#include <string>

#include "core/args.h"
#include "core/services.h"
#include "debug/address.h"
#include "sym/sym.h"
#include "sym/sym_commands.h"

SymScope SYM_ReadScopeArg() {
    SymScope scope;
    const char* at = CBF_Cursor();
    std::string word;
    for (const char* p = at; *p && *p != ' ' && *p != '\t' && *p != '\n' && *p != '/'; ++p) word += *p;
    if (word.empty()) return scope;
    if (const SymbolItem* item = SYM_ResolvePath(word.c_str()); item && item->end >= item->start) {
        CBF_SetCursor(at + word.size());
        while (*CBF_Cursor() == ' ' || *CBF_Cursor() == '\t') CBF_SetCursor(CBF_Cursor() + 1);
        return SymScope{item->start, item->end, item->location, item};
    }
    const std::uint32_t type = EMU_ParseArg(PAR_BIT_ADDRESS | PAR_BIT_ADDRRANGE | CBF_ARG_OPTIONS | PAR_BIT_EMPTY);
    const ExprValue& v = CBF_Result();
    if (type == PAR_BIT_ADDRRANGE) {
        scope.start = static_cast<std::uint32_t>(v.value.adrr.elemente[0].address);
        scope.end = static_cast<std::uint32_t>(v.value.adrr.elemente[1].address);
        scope.accessClass = v.value.adrr.elemente[0].access;
    } else if (type == PAR_BIT_ADDRESS) {
        scope.start = scope.end = static_cast<std::uint32_t>(v.value.adr.address);
        scope.accessClass = v.value.adr.access;
    }
    return scope;
}

bool SYM_ScopeHolds(const SymScope& scope, std::uint32_t address) { return scope.start <= address && address <= scope.end; }
