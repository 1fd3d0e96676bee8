// The Pascal/Modula-2 and PL/M tables: each operator's opcode and level, the keywords of each
// grammar, the bases of the number suffixes and the prefix operators.
#include <gtest/gtest.h>

#include "hll/hll_code.h"
#include "hll/hll_optables.h"

namespace {

TEST(HllOperatorTables, BinaryOperatorsByGrammar) {
    struct Row {
        int token;
        std::uint32_t pascal;  // 0: not an operator there
        std::uint32_t plm;
        int level;
    } rows[] = {
        {'*', HOP_MUL, HOP_MUL, 3},      {'/', HOP_DIV, HOP_DIV, 3},         {HPT_DIV, HOP_DIVKW, 0, 3},
        {HPT_MOD, HOP_MOD, HOP_MOD, 3},  {'+', HOP_ADD, HOP_ADD, 4},         {HPT_PLUS, 0, HOP_ADD, 4},
        {'-', HOP_SUB, HOP_SUB, 4},      {HPT_MINUS, 0, HOP_SUB, 4},         {HPT_AND, HOP_ANDAND, HOP_ANDAND, 5},
        {'&', HOP_ANDAND, 0, 5},         {HPT_OR, HOP_OROR, HOP_OROR, 6},    {HPT_XOR, 0, HOP_LXOR, 6},
        {'=', HOP_EQ, HOP_EQ, 7},        {HPT_NE, HOP_NE, HOP_NE, 7},        {'#', HOP_NE, 0, 7},
        {HPT_LE, HOP_LE, HOP_LE, 7},     {HPT_GE, HOP_GE, HOP_GE, 7},        {'<', HOP_LT, HOP_LT, 7},
        {'>', HOP_GT, HOP_GT, 7},        {HPT_IN, HOP_IN, 0, 7},             {HPT_ASSIGN, HOP_ASSIGN, HOP_ASSIGN, 8},
        {'%', 0, 0, 0},                  {HPT_NOT, 0, 0, 0},
    };
    for (const Row& r : rows) {
        for (HllGrammar g : {HLL_GRAMMAR_PASCAL, HLL_GRAMMAR_PLM}) {
            const std::uint32_t want = g == HLL_GRAMMAR_PASCAL ? r.pascal : r.plm;
            const HllBinaryOperator* o = HLL_FindBinaryOperator(g, r.token);
            if (!want) {
                EXPECT_EQ(o, nullptr) << r.token << " grammar " << g;
                continue;
            }
            ASSERT_NE(o, nullptr) << r.token << " grammar " << g;
            EXPECT_EQ(o->opcode, want) << r.token << " grammar " << g;
            EXPECT_EQ(o->level, r.level) << r.token << " grammar " << g;
        }
    }
}

TEST(HllOperatorTables, KeywordsAreUpperCaseAndShort) {
    struct Row {
        const char* name;
        int pascal;
        int plm;
    } rows[] = {
        {"AND", HPT_AND, HPT_AND}, {"and", 0, 0},           {"XOR", 0, HPT_XOR},          {"DIV", HPT_DIV, 0},
        {"IN", HPT_IN, 0},         {"INC", HPT_INC, 0},     {"SIZE", HPT_SIZE, 0},        {"PLUS", 0, HPT_PLUS},
        {"MINUS", 0, HPT_MINUS},   {"ABS", HPT_RESERVED, 0}, {"TRUNC", HPT_RESERVED, 0},  {"ANDX", 0, 0},
        {"ANDANDX", 0, 0},         {"", 0, 0},
    };
    for (const Row& r : rows) {
        const int n = static_cast<int>(std::char_traits<char>::length(r.name));
        EXPECT_EQ(HLL_FindKeyword(HLL_GRAMMAR_PASCAL, r.name, n), r.pascal) << r.name;
        EXPECT_EQ(HLL_FindKeyword(HLL_GRAMMAR_PLM, r.name, n), r.plm) << r.name;
    }
    // Only the name's own characters count: "AND" at the start of a longer text is no keyword.
    EXPECT_EQ(HLL_FindKeyword(HLL_GRAMMAR_PASCAL, "ANDY", 3), HPT_AND);
    EXPECT_EQ(HLL_FindKeyword(HLL_GRAMMAR_PASCAL, "ANDY", 4), 0);
}

TEST(HllOperatorTables, NumberSuffixesAndPrefixOperators) {
    struct Row {
        char last;
        int pascal;
        bool character;
        int plm;
    } rows[] = {{'B', 8, false, 2}, {'b', 8, false, 2}, {'C', 8, true, 0}, {'H', 16, false, 16}, {'h', 16, false, 16},
                {'D', 0, false, 10}, {'O', 0, false, 8}, {'Q', 0, false, 8}, {'q', 0, false, 8}, {'7', 0, false, 0}};
    for (const Row& r : rows) {
        const HllNumberSuffix p = HLL_NumberSuffix(HLL_GRAMMAR_PASCAL, r.last), m = HLL_NumberSuffix(HLL_GRAMMAR_PLM, r.last);
        EXPECT_EQ(p.base, r.pascal) << r.last;
        EXPECT_EQ(p.character, r.character) << r.last;
        EXPECT_EQ(m.base, r.plm) << r.last;
        EXPECT_FALSE(m.character) << r.last;
    }
    EXPECT_EQ(HLL_PrefixOpcode(HLL_GRAMMAR_PASCAL, '+'), HOP_UPLUS);
    EXPECT_EQ(HLL_PrefixOpcode(HLL_GRAMMAR_PASCAL, '~'), HOP_NOT);
    EXPECT_EQ(HLL_PrefixOpcode(HLL_GRAMMAR_PLM, '~'), 0u);
    EXPECT_EQ(HLL_PrefixOpcode(HLL_GRAMMAR_PASCAL, HPT_SIZE), HOP_SIZEOF);
    EXPECT_EQ(HLL_PrefixOpcode(HLL_GRAMMAR_PLM, HPT_SIZE), 0u);
    EXPECT_EQ(HLL_PrefixOpcode(HLL_GRAMMAR_PLM, '@'), HOP_ADDR);
    EXPECT_EQ(HLL_PrefixOpcode(HLL_GRAMMAR_PLM, '.'), HOP_ADDR);
    EXPECT_EQ(HLL_PrefixOpcode(HLL_GRAMMAR_PASCAL, '@'), 0u);
    EXPECT_EQ(HLL_PrefixOpcode(HLL_GRAMMAR_PLM, HPT_NOT), HOP_NOT);
}

}  // namespace
