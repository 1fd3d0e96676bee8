// The syntax-check pass and the evaluation agree on result types: for every binary operator and
// every pair of operand types, a value the evaluation produces has a type that the check allowed
// (and the check does not refuse a pair the evaluation accepts).
#include <string>

#include "expr_fixture.h"

namespace {

class ResultTypes : public ExprTest {};

struct Operand {
    const char* name;
    const char* text;
};

const Operand kOperands[] = {
    {"Binary", "0y101"},       {"Hex", "0x10"},          {"Integer", "10."},
    {"Ascii", "'a'"},          {"Float", "1.5"},         {"String", "\"ab\""},
    {"Boolean", "(1==1)"},     {"Range", "(1--5)"},      {"Address", "P:0x100"},
    {"Addressrange", "(P:0x100--0x200)"}, {"Time", "1.ms"}, {"Timerange", "(1.ms--2.ms)"},
    {"Bitmask", "0x1X"},
};

const char* const kOperators[] = {"||", "^^", "&&", "|", "^", "&", "<", "<=", "==", "!=",
                                  ">=", ">", "+", "-", "*", "/", "%", "<<", ">>"};

TEST_F(ResultTypes, CheckAndEvaluationAgreeForEveryOperatorAndOperandPair) {
    int evaluated = 0;
    for (const char* op : kOperators) {
        for (const Operand& l : kOperands) {
            for (const Operand& r : kOperands) {
                std::string text = std::string(l.text) + op + r.text;
                SCOPED_TRACE(text + "  (" + l.name + " " + op + " " + r.name + ")");
                Raised checked = InterpretRaise(text, 0, true);
                std::uint32_t allowed = checked.raised ? 0 : PAR_Result().f_types;
                Raised run = InterpretRaise(text);
                if (run.raised) continue;   // division by zero and the like: the check cannot know
                ++evaluated;
                std::uint32_t bit = PAR_Result().type;   // the result-type bit
                EXPECT_FALSE(checked.raised) << "the check refused it: " << checked.key;
                EXPECT_NE(allowed & bit, 0u) << "evaluated to " << Render(PAR_Result()) << ", the check allowed 0x"
                                             << std::hex << allowed;
            }
        }
    }
    EXPECT_GT(evaluated, 200);
}

TEST_F(ResultTypes, CheckAndEvaluationAgreeForEveryUnaryOperator) {
    for (const char* op : {"-", "+", "~", "!"}) {
        for (const Operand& o : kOperands) {
            std::string text = std::string(op) + o.text;
            SCOPED_TRACE(text);
            Raised checked = InterpretRaise(text, 0, true);
            std::uint32_t allowed = checked.raised ? 0 : PAR_Result().f_types;
            if (InterpretRaise(text).raised) continue;
            EXPECT_FALSE(checked.raised) << "the check refused it: " << checked.key;
            EXPECT_NE(allowed & PAR_Result().type, 0u) << "evaluated to " << Render(PAR_Result());
        }
    }
}

// Operations on characters whose value can leave the character range give Integer.
TEST_F(ResultTypes, CharacterArithmeticGivesInteger) {
    const EvalCase cases[] = {
        {"'a'*'b'", "Int:9506"}, {"'b'/'a'", "Int:1"}, {"'b'%'a'", "Int:1"},
        {"'a'<<1", "Int:194"},   {"'a'>>1", "Int:48"}, {"'a'+'b'", "Int:195"},
        {"'a'&'b'", "Asc:60"},   {"'a'|'b'", "Asc:63"},
    };
    RunCases(cases, std::size(cases), 10);
}

}  // namespace
