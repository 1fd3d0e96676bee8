// Fuzz smoke test of the expression scanner, syntax check and evaluation: mutated expressions, in
// both passes and both radix modes, never crash, read out of bounds or hang.
#include "fuzz_support.h"
#include "genfunc_fixture.h"

namespace {

class ExpressionFuzz : public GenFuncTest {};

const std::vector<std::string> kSeeds = {
    "0x1000+4*2", "(1--5)&&(3--7)", "(1--5)||0x10", "~(2--4)", "!(P:0x100--0x1FF)", "P:0x100++0x20",
    "D:0x20:0x100", "1.5ms+2.us", "(1.ms--2.ms)", "0y1X0X==0y1101", "0x1X&0x0F", "'a'<<3", "\"ab\"<<2",
    "\"abc\"+'d'", "STRING.LEN(\"abc\")", "STRING.MID(\"abcdef\",1.,2.)", "FORMAT.HEX(8.,0x1F)",
    "CONV.CHAR(0x41)", "1.5e3*2.0", "-8>>100.", "1<<64.", "3<(5--9)", "(1==1)^^(2==3)", "10./3.",
    "10.%3.", "`text`", "\\main\\func", "P:0x100", "D:0x100+0x10", "((((1))))", "{1,2}", "0x12345678ABCDEF",
    "E:P:0x100", "VM:0x10", "1.--2.", "2.5--3.5", "-0x8000000000000000/-1", "OS.PWD()", "STRING.UPR(\"x\")",
};
const std::vector<std::string> kDictionary = {
    "0x", "0y", "--", "++", "..", "::", "||", "&&", "^^", "<<", ">>", "==", "!=", "<=", ">=", "ms", "us", "ns",
    "s", "P:", "D:", "E:", "(", ")", "\"", "'", "STRING.", "FORMAT.", "CONV.", "OS.", "X", "e+", "\\\\", ",", " ",
};

TEST_F(ExpressionFuzz, MutatedExpressionsNeverCrashOrHang) {
    fuzz::Mutator mutator(0x5EED0001u, kSeeds, kDictionary);
    int ran = fuzz::Run(mutator, kSeeds, {60000, std::chrono::seconds(8)}, [&](const std::string& text) {
        for (std::uint8_t radix : {16, 10}) {
            PAR_SetRadixMode(radix);
            InterpretRaise(text, 0, true);
            InterpretRaise(text);
            // The argument readers' way: at a cursor, any type accepted.
            Evaluate(text, 0xFFFFFFFFu, 0);
        }
    });
    EXPECT_GT(ran, 1000);
}

}  // namespace
