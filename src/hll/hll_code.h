// Expression code: the 16-byte cells the grammars emit in postfix order, the rewrite into the
// prefix order the evaluator walks, the small parse stacks, and the macro expansion of the text.
#pragma once
#include <cstddef>
#include <cstdint>

// One cell: four words, a host pointer (in words 0 and 1), or 16 bytes of inline text.
union HllCell {
    std::uint32_t w[4];
    const void* p;
    char text[16];
};
struct HllCode {
    std::int32_t count;
    std::uint32_t second;
    HllCell cells[1];  // count cells (and one spare) follow
};

// Opcodes.
enum HllOp : std::uint32_t {
    HOP_ADD = 1, HOP_SUB, HOP_MUL, HOP_DIV, HOP_MOD, HOP_SHL, HOP_SHR, HOP_ANDAND, HOP_OROR, HOP_LXOR,
    HOP_AND, HOP_OR, HOP_XOR, HOP_EQ, HOP_NE, HOP_LT, HOP_GT, HOP_LE, HOP_GE, HOP_ASSIGN, HOP_COMMA,
    HOP_INDEX, HOP_MINDEX, HOP_DOTSTAR = 28, HOP_ARROWSTAR, HOP_DIVKW, HOP_OPASSIGN, HOP_IN = 35,
    HOP_RANGE, HOP_COND = 38, HOP_INT, HOP_INT64, HOP_FLOAT, HOP_SYMBOL, HOP_DEBUGVAR, HOP_UNTYPED,
    HOP_LINE, HOP_CALL, HOP_CALLINDEX, HOP_STRING, HOP_UNRESOLVED, HOP_SET, HOP_CAST = 52, HOP_NEG,
    HOP_NOT, HOP_COMPL, HOP_DEREF, HOP_ADDR, HOP_PREINC, HOP_POSTINC, HOP_PREDEC, HOP_POSTDEC,
    HOP_SIZEOF, HOP_UPLUS, HOP_DYNDEREF = 74, HOP_DYNOBJ, HOP_DOT = 77, HOP_ARROW, HOP_THIS,
    HOP_QUALNAME, HOP_QUALIFIER, HOP_GLOBAL, HOP_TYPE
};

// Emission into the code of the parse that is running.
void HLL_BeginCode();
HllCode* HLL_CurrentCode();
void HLL_EmitCell(std::uint32_t w0, std::uint32_t w1, std::uint32_t w2, std::uint32_t w3);
void HLL_EmitWord(std::uint32_t w);
void HLL_EmitPointer(const void* p);
void HLL_EmitTwoWords(std::uint32_t lo, std::uint32_t hi);
void HLL_EmitFourWords(const std::uint32_t w[4]);
void HLL_EmitText(const char* bytes, int n);
void HLL_EmitString(const char* text);

// Parse stacks.
void HLL_ResetParseStacks(std::size_t textLength);
char* HLL_TokenText(const char* text, int n);
void HLL_PushArgCount();
int HLL_PopArgCount();
void HLL_CountArg();
void HLL_PushDeclarator(std::int32_t word);
void HLL_PushPointerKind(int kind);
std::int32_t HLL_PopDeclarator();
std::int32_t HLL_PopDeclaratorOrZero();

// Postfix to prefix.
HllCode* HLL_ReorderCode(HllCode* code);
int HLL_NodeLength(const HllCode* code, int end);
// Cells of the prefix node at `pc` (its own cells and all children).
int HLL_PrefixNodeLength(const HllCode* code, int pc);

// The text with the symbol database's macros expanded (the same text when none applies).
const char* HLL_ExpandMacros(const char* text);
