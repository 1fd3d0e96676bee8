// The Pascal/Modula-2 and PL/M tables of keywords, operators and number suffixes.
#include "hll/hll_optables.h"

#include <cctype>
#include <cstring>

#include "hll/hll_code.h"

namespace {

// Keywords are compared only for names shorter than this.
constexpr int kKeywordLimit = 6;

struct Keyword {
    const char* text;
    int token;
};

constexpr Keyword kPascalKeywords[] = {
    {"AND", HPT_AND},        {"OR", HPT_OR},          {"DIV", HPT_DIV},        {"MOD", HPT_MOD},
    {"NOT", HPT_NOT},        {"IN", HPT_IN},          {"INC", HPT_INC},        {"DEC", HPT_DEC},
    {"SIZE", HPT_SIZE},      {"ABS", HPT_RESERVED},   {"CAP", HPT_RESERVED},   {"CHR", HPT_RESERVED},
    {"EXCL", HPT_RESERVED},  {"FLOAT", HPT_RESERVED}, {"HIGH", HPT_RESERVED},  {"INCL", HPT_RESERVED},
    {"MAX", HPT_RESERVED},   {"MIN", HPT_RESERVED},   {"ODD", HPT_RESERVED},   {"ORD", HPT_RESERVED},
    {"TRUNC", HPT_RESERVED}, {"VAL", HPT_RESERVED},
};
constexpr Keyword kPlmKeywords[] = {
    {"AND", HPT_AND}, {"OR", HPT_OR},     {"XOR", HPT_XOR},     {"NOT", HPT_NOT},
    {"MOD", HPT_MOD}, {"PLUS", HPT_PLUS}, {"MINUS", HPT_MINUS},
};

// Levels: 3 multiplicative, 4 additive, 5 and, 6 or, 7 comparisons, 8 assignment (1 and 2 are
// the postfix and prefix operators).
constexpr HllBinaryOperator kPascalOperators[] = {
    {'*', HOP_MUL, 3},       {'/', HOP_DIV, 3},     {HPT_DIV, HOP_DIVKW, 3}, {HPT_MOD, HOP_MOD, 3},
    {'+', HOP_ADD, 4},       {'-', HOP_SUB, 4},     {HPT_AND, HOP_ANDAND, 5}, {'&', HOP_ANDAND, 5},
    {HPT_OR, HOP_OROR, 6},   {'=', HOP_EQ, 7},      {HPT_NE, HOP_NE, 7},     {'#', HOP_NE, 7},
    {HPT_LE, HOP_LE, 7},     {HPT_GE, HOP_GE, 7},   {'<', HOP_LT, 7},        {'>', HOP_GT, 7},
    {HPT_IN, HOP_IN, 7},     {HPT_ASSIGN, HOP_ASSIGN, 8},
};
constexpr HllBinaryOperator kPlmOperators[] = {
    {'*', HOP_MUL, 3},         {'/', HOP_DIV, 3},       {HPT_MOD, HOP_MOD, 3},   {'+', HOP_ADD, 4},
    {HPT_PLUS, HOP_ADD, 4},    {'-', HOP_SUB, 4},       {HPT_MINUS, HOP_SUB, 4}, {HPT_AND, HOP_ANDAND, 5},
    {HPT_XOR, HOP_LXOR, 6},    {HPT_OR, HOP_OROR, 6},   {'=', HOP_EQ, 7},        {HPT_NE, HOP_NE, 7},
    {HPT_LE, HOP_LE, 7},       {HPT_GE, HOP_GE, 7},     {'<', HOP_LT, 7},        {'>', HOP_GT, 7},
    {HPT_ASSIGN, HOP_ASSIGN, 8},
};

template <std::size_t N>
int Find(const Keyword (&table)[N], const char* name, int length) {
    for (const Keyword& k : table)
        if (static_cast<int>(std::strlen(k.text)) == length && std::memcmp(k.text, name, static_cast<std::size_t>(length)) == 0)
            return k.token;
    return 0;
}

template <std::size_t N>
const HllBinaryOperator* Find(const HllBinaryOperator (&table)[N], int token) {
    for (const HllBinaryOperator& o : table)
        if (o.token == token) return &o;
    return nullptr;
}

}  // namespace

int HLL_FindKeyword(HllGrammar grammar, const char* name, int length) {
    if (length <= 0 || length >= kKeywordLimit) return 0;
    return grammar == HLL_GRAMMAR_PASCAL ? Find(kPascalKeywords, name, length) : Find(kPlmKeywords, name, length);
}

const HllBinaryOperator* HLL_FindBinaryOperator(HllGrammar grammar, int token) {
    return grammar == HLL_GRAMMAR_PASCAL ? Find(kPascalOperators, token) : Find(kPlmOperators, token);
}

std::uint32_t HLL_PrefixOpcode(HllGrammar grammar, int token) {
    const bool pascal = grammar == HLL_GRAMMAR_PASCAL;
    switch (token) {
    case '-': return HOP_NEG;
    case '+': return HOP_UPLUS;
    case HPT_NOT: return HOP_NOT;
    case '~': return pascal ? std::uint32_t{HOP_NOT} : 0u;
    case HPT_SIZE: return pascal ? std::uint32_t{HOP_SIZEOF} : 0u;
    case '@': case '.': return pascal ? 0u : std::uint32_t{HOP_ADDR};
    default: return 0;
    }
}

HllNumberSuffix HLL_NumberSuffix(HllGrammar grammar, char last) {
    const int c = std::toupper(static_cast<unsigned char>(last));
    if (grammar == HLL_GRAMMAR_PASCAL) {
        switch (c) {
        case 'B': return {8, false};
        case 'C': return {8, true};
        case 'H': return {16, false};
        default: return {0, false};
        }
    }
    switch (c) {
    case 'B': return {2, false};
    case 'D': return {10, false};
    case 'H': return {16, false};
    case 'O': case 'Q': return {8, false};
    default: return {0, false};
    }
}
