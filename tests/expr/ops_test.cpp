#include <string>

#include "expr_fixture.h"

namespace {

#define RUN(cases, ...) RunCases(cases, sizeof(cases) / sizeof(cases[0]), ##__VA_ARGS__)

TEST_F(ExprTest, IntegerTypingAndArithmetic) {
    const EvalCase hex[] = {
        {"0y1+0x1", "Hex:2"},              // the higher type wins
        {"0y1+0y1", "Bin:2"},
        {"0x1+1.", "Int:2"},
        {"'a'+'b'", "Int:195"},            // two characters added give Integer
        {"'a'&'b'", "Asc:60"},             // combined bitwise they stay Ascii
        {"0y11&'a'", "Bin:1"},
        {"'a'+0y1", "Bin:62"},
        {"0x10-0x20", "Hex:FFFFFFFFFFFFFFF0"},
        {"0x7FFFFFFFFFFFFFFF+1", "Hex:8000000000000000"},  // wraps
        {"3*4", "Hex:C"},
        {"0xFFFFFFFFFFFFFFFF*0xFFFFFFFFFFFFFFFF", "Hex:1"},
        {"-7./2.", "Int:-3"},
        {"-7.%2.", "Int:-1"},              // the sign of the dividend
        {"0x8000000000000000/-1", "Hex:8000000000000000"},
        {"0x8000000000000000%-1", "Hex:0"},
        {"5/0", "##PAR_233@1"},
        {"5%0", "##PAR_233@1"},
        {"~0", "Hex:FFFFFFFFFFFFFFFF"},
        {"-'a'", "Asc:FFFFFFFFFFFFFF9F"},
        {"+5", "Hex:5"},
        {"0x0F|0x30", "Hex:3F"},
        {"0x0F^0x3C", "Hex:33"},
        {"1.5^1", "##PAR_213@3"},
        {"1^1.5", "##PAR_212@1"},
    };
    RUN(hex);
    const EvalCase dec[] = {
        {"3+'a'", "Int:100"},
        {"2*-3", "Int:-6"},
        {"1+-2", "Int:-1"},
        {"-~0", "Int:1"},
    };
    RUN(dec, 10);
}

TEST_F(ExprTest, ClassicForms) {
    const EvalCase classic[] = {
        {"5=<6", "B:1"},
        {"6=>5", "B:1"},
        {"5<>6", "B:1"},
        {"5><5", "B:0"},
        {"N:(1==2)", "B:1"},
        {"N#0", "Hex:FFFFFFFFFFFFFFFF"},
        {"3#A#1", "Hex:1"},
        {"1#O#2", "Hex:3"},
        {"(1==1):A:(2==2)", "B:1"},
        {"(1==2):O:(2==2)", "B:1"},
        {"101!+0y1", "Bin:6"},
        {"101!+1", "Hex:6"},
        {"1X!", "M:2/1"},
        {"1X0", "M:100/F0"},
    };
    RUN(classic, 0);
    const EvalCase hex[] = {
        {"5=<6", "##PAR_385@1"},
        {"N:(1==2)", "##PAR_385@0"},
        {"3#A#1", "##PAR_385@1"},
    };
    RUN(hex);
}

TEST_F(ExprTest, Shifts) {
    const EvalCase cases[] = {
        {"1<<64", "Hex:8000000000000000"},
        {"1<<63", "Hex:8000000000000000"},
        {"1<<-1", "Hex:0"},
        {"-8>>100", "Hex:FFFFFFFFFFFFFFFF"},
        {"-8>>-1", "Hex:FFFFFFFFFFFFFFFF"},
        {"8>>-1", "Hex:0"},
        {"0x10>>1.5", "Hex:8"},
        {"'a'<<1", "Int:194"},
        {"1<<3000000000.0", "##PAR_304@1"},
        {"1<<\"a\"", "##PAR_236@1"},
        {"(1==1)<<1", "##PAR_237@6"},
        {"\"ab\"<<3", "Str:abbbb"},
        {"\"ab\">>2", "Str:aaab"},
        {"\"ab\"<<-2", "Str:aaab"},
        {"\"ab\"<<0", "Str:ab"},
        {"\"\"<<2", "Str:  "},
        {"(1--5)<<2", "R:3-7"},
        {"(3--7)>>2", "R:1-5"},
        {"(0xFFFFFFFFFFFFFFFE--0xFFFFFFFFFFFFFFFF)<<1", "R:0-0,FFFFFFFFFFFFFFFF-FFFFFFFFFFFFFFFF"},
        {"(1--5)>>2", "R:0-3,FFFFFFFFFFFFFFFF-FFFFFFFFFFFFFFFF"},
    };
    RUN(cases);
}

TEST_F(ExprTest, StringShiftStopsAtTheTextLimit) {
    std::string text = "\"" + std::string(4000, 'x') + "y\"<<200";
    ASSERT_EQ(Outcome(text).substr(0, 4), "Str:");
    const ExprValue& r = PAR_Result();
    EXPECT_EQ(r.length, 4096u);
    EXPECT_EQ(std::string(r.value.s).size(), 4095u);
    EXPECT_EQ(r.value.s[4094], 'y');
    EXPECT_EQ(r.value.s[0], 'x');
    // a count with its upper word set counts as 4,096: text cut at its end when prepending
    ASSERT_EQ(Outcome("\"ab\">>0x100000000").substr(0, 4), "Str:");
    EXPECT_EQ(std::string(r.value.s), std::string(4094, 'a') + "a");
}

TEST_F(ExprTest, Strings) {
    const EvalCase cases[] = {
        {"\"a\"+'b'", "Str:ab"},
        {"'x'+\"ab\"", "Str:xab"},
        {"\"ab\"+\"cd\"", "Str:abcd"},
        {"\"a\"+''", "Str:a"},           // character code 0 leaves the text
        {"\"a\"-\"b\"", "##PAR_230@3"},
        {"'a'-\"b\"", "##PAR_227@3"},
        {"\"a\"+1.5", "##PAR_231@3"},
        {"1+\"a\"", "##PAR_226@1"},
        {"\"z\"<\"aa\"", "B:1"},         // a shorter text is smaller
        {"\"ab\"<\"ac\"", "B:1"},
        {"\"\xE9\">\"a\"", "B:1"},       // unsigned bytes
        {"\"ab\"==\"ab\"", "B:1"},
        {"\"ab\"!=\"ab\"", "B:0"},
        {"\"a\"==1", "##PAR_218@3"},
    };
    RUN(cases);
    std::string full = "\"" + std::string(4095, 'q') + "\"";
    EXPECT_EQ(Outcome(full + "+'a'"), "##PAR_266@4097");
    EXPECT_EQ(Outcome(full + "+''").size(), 4099u);
    EXPECT_EQ(Outcome("\"" + std::string(3000, 'q') + "\"+\"" + std::string(1096, 'r') + "\"").substr(0, 9),
              "##PAR_266");
}

TEST_F(ExprTest, Comparisons) {
    const EvalCase cases[] = {
        {"3<(5--9)", "B:1"},
        {"6<=(5--9)", "B:0"},   // a value is compared with the first bound
        {"6==(5--9)", "B:1"},
        {"9>=(5--9)", "B:1"},
        {"4!=(5--9)", "B:1"},
        {"(5--9)>4", "B:1"},
        {"(1--3)<(4--5)", "B:1"},
        {"(1--3)==(1--3)", "B:1"},
        {"-1<0", "B:1"},                // signed
        {"1.5<2", "B:1"},
        {"2<=1.5", "B:0"},
        {"1.5==1.5", "B:1"},
        {"1.0<(2--5)", "B:1"},
        {"1.9<(1--5)", "B:0"},            // truncated to 1
        {"0x3X==0x3A", "B:1"},
        {"0x3X==0x35", "B:1"},
        {"0x3X==0x45", "B:0"},
        {"0x35!=0x3X", "B:0"},
        {"0x3X<0x35", "##PAR_388@4"},
        {"0x3X==0x3X", "##PAR_390@4"},
        {"(1==1)<(1==1)", "##PAR_225@6"},
        {"(1==1)==(1==1)", "##PAR_225@6"},
        {"1==\"a\"", "##PAR_389@1"},
        {"1.5==\"a\"", "##PAR_217@3"},
        {"P:0x10==D:0x10", "B:1"},         // classes agree without bits 28, 29
        {"P:0x10==B:0x10", "B:0"},
        {"P:0x10!=B:0x10", "B:1"},
        {"P:0x10<B:0x10", "##PAR_295@6"},
        {"P:0x10<P:0x20", "B:1"},
        {"P:0x15==(P:0x10--0x20)", "B:1"},
        {"P:0x10==1", "##PAR_307@6"},
        {"1s<2s", "B:1"},
        {"1s==(0s--2s)", "B:1"},
        {"3s>(0s--2s)", "B:1"},
        {"(0s--2s)<3s", "B:1"},
        {"1s==1", "##PAR_216@2"},
    };
    RUN(cases);
}

TEST_F(ExprTest, BitmaskOperators) {
    const EvalCase cases[] = {
        {"0y1X&0y11", "M:2/1"},
        {"0y1X|0y01", "M:3/0"},
        {"0y1X|0y00", "M:2/1"},
        {"0y1X&0y0X", "M:0/1"},
        {"0y1X^1", "##PAR_213@4"},
        {"0y1X&\"a\"", "##PAR_214@4"},
    };
    RUN(cases);
}

TEST_F(ExprTest, FloatsAndTimes) {
    const EvalCase cases[] = {
        {"1.5*2", "Float:3.0"},
        {"1.5+1.5", "Float:3.0"},
        {"3-1.5", "Float:1.5"},
        {"1.5-3", "Float:-1.5"},
        {"-1.5", "Float:-1.5"},
        {"3/2.", "Int:1"},
        {"3./2.0", "Float:1.5"},
        {"7%2.5", "Int:1"},
        {"2.0/0", "##PAR_233@3"},
        {"2.0/0.0", "##PAR_233@3"},
        {"7%0.5", "##PAR_233@1"},
        {"!1.5", "##PAR_240@0"},
        {"1s+2s", "T:38400000000"},
        {"1s-2s", "T:-12800000000"},
        {"-1s", "T:-12800000000"},
        {"1s+1", "##PAR_370@2"},
        {"~1s", "##PAR_338@0"},
        {"720000000s+720000000s", "##PAR_372@10"},
    };
    RUN(cases);
}

TEST_F(ExprTest, UnaryAndLogical) {
    const EvalCase cases[] = {
        {"!(1==2)", "B:1"},
        {"(1==1)&&(2==2)", "B:1"},
        {"(1==1)^^(2==2)", "B:0"},
        {"(1==2)||(2==2)", "B:1"},
        {"(1==1)&&1", "##PAR_207@6"},
        {"(1==1)||1", "##PAR_201@6"},
        {"1&&(1==1)", "##PAR_208@1"},
        {"1||1.5", "##PAR_202@1"},
        {"1.5||1", "##PAR_203@3"},
        {"P:1&&1", "##PAR_337@3"},
        {"\"a\"^^1", "##PAR_206@3"},
        {"!5", "R:0-4,6-FFFFFFFFFFFFFFFF"},
        {"-(1==1)", "##PAR_238@0"},
        {"~\"a\"", "##PAR_242@0"},
        {"-(1--5)", "##PAR_241@0"},
        {"-1--5", "##PAR_241@0"},
        {"~P:1", "##PAR_317@0"},
        {"-(P:1--2)", "##PAR_322@0"},
    };
    RUN(cases);
}

TEST_F(ExprTest, RangeAlgebra) {
    const EvalCase dec[] = {
        {"1--0", "R:0-7FFFFFFFFFFFFFFF"},
        {"10--5", "R:0-5,A-FFFFFFFFFFFFFFFF"},
        {"5++3", "R:5-8"},
        {"5--5", "R:5-5"},
        {"(1--5)||(6--9)", "R:1-9"},     // adjacent ranges join
        {"(6--9)||(1--3)", "R:1-3,6-9"},
        {"(1--5)&&(7--9)", "##PAR_283@6"},
        {"(1--5)&&(3--9)", "R:3-5"},
        {"(1--5)^^(3--9)", "R:1-2,6-9"},
        {"(1--5)^^(1--5)", "##PAR_283@6"},
        {"3||5", "R:3-3,5-5"},
        {"3&&(1--5)", "R:3-3"},
        {"!(0--0xFFFFFFFFFFFFFFFF)", "##PAR_283@0"},
        {"!(1--0xFFFFFFFFFFFFFFFF)", "R:0-0"},
        {"!(0--0xFFFFFFFFFFFFFFFE)", "R:FFFFFFFFFFFFFFFF-FFFFFFFFFFFFFFFF"},
        // bounds at the top of the value range
        {"(0xFFFFFFFFFFFFFFFE--0xFFFFFFFFFFFFFFFF)||(0--1)", "R:0-1,FFFFFFFFFFFFFFFE-FFFFFFFFFFFFFFFF"},
        {"(5--0xFFFFFFFFFFFFFFFF)||(0xFFFFFFFFFFFFFFFF--0xFFFFFFFFFFFFFFFF)", "R:5-FFFFFFFFFFFFFFFF"},
        {"1++0xFFFFFFFFFFFFFFFF", "R:0-FFFFFFFFFFFFFFFF"},
        {"0xFFFFFFFFFFFFFFF0++32", "R:0-10,FFFFFFFFFFFFFFF0-FFFFFFFFFFFFFFFF"},
        {"1.9--3", "R:1-3"},
        {"3000000000.0--1", "##PAR_304@12"},
        {"1--\"a\"", "##PAR_243@1"},
        {"\"a\"--1", "##PAR_244@3"},
        {"1s--2s", "TR:12800000000-25600000000"},
        {"1s++2s", "TR:12800000000-38400000000"},
        {"2s--1s", "##PAR_313@2"},
        {"1s--1", "##PAR_292@2"},
        {"(0s-1s)--1s", "##PAR_311@7"},
    };
    RUN(dec, 10);
    // a set result holds at most 40 ranges
    std::string many = "1";
    for (int i = 1; i < 41; ++i) many += "||" + std::to_string(2 * i + 1);
    EXPECT_EQ(Outcome(many).substr(0, 9), "##PAR_313");
    many = "1";
    for (int i = 1; i < 40; ++i) many += "||" + std::to_string(2 * i + 1);
    EXPECT_EQ(Outcome(many).substr(0, 2), "R:");
    EXPECT_EQ(PAR_Result().value.r.elnumber, 80u);
}

TEST_F(ExprTest, AddressArithmeticAndRanges) {
    const EvalCase cases[] = {
        {"P:0x100+0x10", "A11:11000000:110"},
        {"0x10+P:0x100", "A11:11000000:110"},
        {"P:0x100-P:0x80", "Hex:80"},
        {"P:0x100-B:0x80", "##PAR_295@7"},
        {"P:0x100+1.9", "A11:11000000:101"},
        {"P:0x10-0x20", "A11:11000000:FFFFFFF0"},   // the offset wraps at 32 bits
        {"P:0x100/0", "##PAR_233@7"},
        {"P:0x100/0x100000000", "##PAR_233@7"},      // the divisor's low word is zero
        {"P:0x100*2", "A11:11000000:200"},
        {"P:0x100+\"a\"", "##PAR_303@7"},
        {"P:0x100--0x1FF", "AR:11000000:100-1FF"},
        {"D:(0x100--0x1FF)", "AR:21000000:100-1FF"},
        {"P:0x100++0xFF", "AR:11000000:100-1FF"},
        {"P:0xFFFFFFFF++1", "##PAR_251@12"},
        {"P:0x100--0xFF", "##PAR_255@7"},
        {"P:0x100--P:0x200", "AR:11000000:100-200"},
        {"P:0x100--B:0x200", "##PAR_250@7"},
        {"P:0x100++P:0x200", "##PAR_254@7"},
        {"P:0x100--\"a\"", "##PAR_249@7"},
        {"(P:0x100--0x1FF)||(P:0x200--0x2FF)", "AR:11000000:100-2FF"},
        {"(P:0x100--0x1FF)||(B:0x200--0x2FF)", "##PAR_295@16"},
        {"(P:0x100--0x1FF)&&(P:0x180--0x2FF)", "AR:11000000:180-1FF"},
        {"(P:0x100--0x1FF)&&(P:0x280--0x2FF)", "##PAR_318@16"},
        {"(P:0x100--0x1FF)^^(P:0x180--0x2FF)", "AR:11000000:100-17F,11000000:200-2FF"},
        {"P:0x10||P:0x11", "AR:11000000:10-11"},
        {"!P:0x10", "AR:11000000:0-F,11000000:11-FFFFFF"},
        {"!P:0", "AR:11000000:1-FFFFFF"},
        {"!P:0xFFFFFF", "AR:11000000:0-FFFFFE"},
        {"!P:0x1000000", "AR:11000000:0-FFFFFF"},
        {"!(P:0--0xFFFFFF)", "##PAR_318@0"},
        {"!(P:0x10--0x20)", "AR:11000000:0-F,11000000:21-FFFFFF"},
    };
    RUN(cases);
}

}  // namespace
