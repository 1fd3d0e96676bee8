// What the C and the Pascal/PL/M grammars read and emit alike: the bracket tokens and the nodes
// that carry one operand between two copies of their opcode.
#pragma once
#include <cstdint>

struct HllType;
struct SymbolItem;

// No bracket token at the place.
inline constexpr int HLL_NO_TOKEN = -1;

// The token at p when it is '(' or ')' (counted on depth), '.' or ".." (the grammar's range token);
// read moves behind it. A ')' that closes no '(' ends the expression: the end token 0, read left on
// it. A '.' before a digit starts a number and is left to the caller, as is any other character
// (HLL_NO_TOKEN).
int HLL_LexBracket(const char* p, const char** read, int* depth, int rangeToken);

// Where a grammar's lexer stands in the expression: its text, the next character to read, the
// bracket depth, the current token and how deep the descent is nested.
struct HllLexCursor {
    const char* start = nullptr;
    const char* read = nullptr;
    int depth = 0;
    int token = 0;
    int nesting = 0;
    // The error position at a place of the text, and an error raised there.
    void Sync(const char* at) const;
    [[noreturn]] void RaiseAt(const char* key, const char* at) const;
    // The next token the grammar's lexer reads, the error position behind it.
    void Next(int (*lex)()) {
        token = lex();
        Sync(read);
    }
    int Bracket(const char* p, int rangeToken) { return HLL_LexBracket(p, &read, &depth, rangeToken); }
};

// One level deeper in a grammar's descent while it lives; past the grammar's limit its syntax error.
class HllNesting {
public:
    HllNesting(HllLexCursor& cursor, int limit, void (*syntax)()) : cursor_(cursor) {
        if (++cursor_.nesting > limit) syntax();
    }
    ~HllNesting() { --cursor_.nesting; }
    HllNesting(const HllNesting&) = delete;
    HllNesting& operator=(const HllNesting&) = delete;

private:
    HllLexCursor& cursor_;
};

void HLL_EmitBracketed(std::uint32_t op, const void* p);
void HLL_EmitBracketedText(std::uint32_t op, const char* text, int n);
void HLL_EmitIntConstant(const HllType* type, std::uint32_t value);
// A symbol: typed where it is a variable or function, untyped otherwise.
void HLL_EmitSymbol(const SymbolItem* item);
void HLL_EmitDebuggerVariable(std::uint32_t id);
// A name no symbol answers: the resolver's key and column go with it, for resolution by the type
// the expression expects.
void HLL_EmitUnresolved(const char* key, int column, const char* name, int n);
