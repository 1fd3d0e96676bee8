#include "hll/hll_lex.h"

#include "hll/hll_code.h"
#include "hll/hll_frame.h"
#include "sym/sym.h"

int HLL_LexBracket(const char* p, const char** read, int* depth, int rangeToken) {
    switch (*p) {
    case '(':
        ++*depth;
        *read = p + 1;
        return '(';
    case ')':
        if (*depth == 0) return 0;
        --*depth;
        *read = p + 1;
        return ')';
    case '.':
        if (p[1] >= '0' && p[1] <= '9') return HLL_NO_TOKEN;
        if (p[1] == '.') {
            *read = p + 2;
            return rangeToken;
        }
        *read = p + 1;
        return '.';
    default: return HLL_NO_TOKEN;
    }
}

void HllLexCursor::Sync(const char* at) const { HLL_SetLexerPosition(start, at); }

void HllLexCursor::RaiseAt(const char* key, const char* at) const {
    HLL_RaiseErrorAt(key, static_cast<int>(at - start));
}

void HLL_EmitBracketed(std::uint32_t op, const void* p) {
    HLL_EmitWord(op);
    HLL_EmitPointer(p);
    HLL_EmitWord(op);
}

void HLL_EmitBracketedText(std::uint32_t op, const char* text, int n) {
    HLL_EmitWord(op);
    HLL_EmitText(text, n);
    HLL_EmitWord(op);
}

void HLL_EmitIntConstant(const HllType* type, std::uint32_t value) {
    HLL_EmitWord(HOP_INT);
    HLL_EmitPointer(type);
    HLL_EmitWord(value);
    HLL_EmitWord(HOP_INT);
}

void HLL_EmitSymbol(const SymbolItem* item) {
    HLL_EmitBracketed(item->kind == SYM_KIND_VARIABLE || item->kind == SYM_KIND_FUNCTION ? HOP_SYMBOL : HOP_UNTYPED, item);
}

void HLL_EmitDebuggerVariable(std::uint32_t id) {
    HLL_EmitBracketed(HOP_DEBUGVAR, reinterpret_cast<const void*>(static_cast<std::uintptr_t>(id)));
}

void HLL_EmitUnresolved(const char* key, int column, const char* name, int n) {
    HLL_EmitWord(HOP_UNRESOLVED);
    HLL_EmitString(key);
    HLL_EmitWord(static_cast<std::uint32_t>(column));
    HLL_EmitText(name, n);
    HLL_EmitWord(HOP_UNRESOLVED);
}
