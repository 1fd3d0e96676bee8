// The operator and keyword tables of the Pascal/Modula-2 and PL/M expression grammars: which
// keyword a name is, which opcode and precedence level a binary operator has, what a number's
// suffix says about its base. The grammars' lexers and parsers read them; the expression code
// they stand for is the C grammar's.
#pragma once
#include <cstdint>

enum HllGrammar { HLL_GRAMMAR_PASCAL, HLL_GRAMMAR_PLM };

// Tokens beyond the single characters: the two-character operators, then the keywords.
enum HllPascalToken : int {
    HPT_ASSIGN = 256,  // :=
    HPT_NE,            // <>
    HPT_LE,            // <=
    HPT_GE,            // >=
    HPT_RANGE,         // ..
    HPT_AND,
    HPT_OR,
    HPT_XOR,
    HPT_NOT,
    HPT_DIV,
    HPT_MOD,
    HPT_IN,
    HPT_INC,
    HPT_DEC,
    HPT_SIZE,
    HPT_PLUS,
    HPT_MINUS,
    HPT_RESERVED,  // a reserved word that no production accepts
};

// The keyword token of the name (compared exactly, upper case only; names of 6 characters and
// more are never keywords), or 0.
int HLL_FindKeyword(HllGrammar grammar, const char* name, int length);

// A binary operator: its opcode and its precedence level (1 binds tightest; every level is
// left-associative but the assignment's, which does not associate).
struct HllBinaryOperator {
    int token;
    std::uint32_t opcode;
    int level;
};
// The binary operator the token is in the grammar, or null.
const HllBinaryOperator* HLL_FindBinaryOperator(HllGrammar grammar, int token);
// The opcode a prefix operator token emits, or 0 (SIZE's is sizeof; PL/M's '@' and '.' take
// the address).
std::uint32_t HLL_PrefixOpcode(HllGrammar grammar, int token);

// The base a number's last character gives (upper-cased; 0: no suffix, decimal), and whether it
// makes a character constant (Pascal's 'C').
struct HllNumberSuffix {
    int base;
    bool character;
};
HllNumberSuffix HLL_NumberSuffix(HllGrammar grammar, char last);
