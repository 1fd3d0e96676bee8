/*
 * Calls small handlers from expressions to check function lookup, argument parsing and the
 * validation of results. A handler gets untyped pointers: it copies its arguments out of args and
 * writes its result as bytes in the layout of the result type declared in its table entry. Some
 * handlers write malformed results that the parser must refuse. FuncTest installs a device table
 * and a general table, and two globals record what the handlers did.
 */
#include <cstring>
#include <string>

#include "expr/par_internal.h"
#include "expr_fixture.h"

namespace {

#define RUN(cases, ...) RunCases(cases, sizeof(cases) / sizeof(cases[0]), ##__VA_ARGS__)

// Counts the calls of SIDE, because an evaluation that raises has no result to show whether the
// handler ran.
int g_side_effects = 0;
std::string g_raw_seen;

// Copying the bytes needs no particular alignment or type behind the pointer. Other integer
// classes arrive in the same form: 'a' is read as 97, so ADD(0x2,'a') gives 99.
std::int64_t Int(void* arg) {
    std::int64_t v;
    std::memcpy(&v, arg, sizeof v);
    return v;
}
void PutInt(void* result, std::int64_t v) { std::memcpy(result, &v, sizeof v); }

void Add(void* result, void* const* args) { PutInt(result, Int(args[0]) + Int(args[1])); }
void Add1(void* result, void* const* args) { PutInt(result, Int(args[0]) + 1); }
void Seven(void* result, void* const*) { PutInt(result, 7); }
void Eight(void* result, void* const*) { PutInt(result, 8); }
void Side(void* result, void* const*) {
    ++g_side_effects;
    PutInt(result, 1);
}
// The first argument is the raw text, ended by a zero. It is copied into a string so that the test
// can compare it after the call.
void RawThenValue(void* result, void* const* args) {
    g_raw_seen = static_cast<const char*>(args[0]);
    PutInt(result, Int(args[1]));
}
void Half(void* result, void* const* args) {
    SoftFloat f;
    std::memcpy(&f, args[0], sizeof f);
    // The divisor comes first: HALF(3.0) is expected to give 1.5, which is 3 divided by 2.
    f = FLOAT_Divide(FLOAT_TWO, f);
    std::memcpy(result, &f, sizeof f);
}
void Text(void* result, void* const*) { std::strcpy(static_cast<char*>(result), "hello"); }
void OddRange(void* result, void* const*) {
    ParRange r{};
    // Range elements come in pairs of start and end, so an odd count is invalid whatever the
    // elements hold.
    r.elnumber = 3;
    std::memcpy(result, &r, sizeof r);
}
void BackwardsRange(void* result, void* const*) {
    ParRange r{};
    r.elnumber = 2;
    // A start of 9 behind an end of 3 must be refused; GOOD returns the same numbers in order and
    // passes.
    r.elemente[0] = 9;
    r.elemente[1] = 3;
    std::memcpy(result, &r, sizeof r);
}
void GoodRange(void* result, void* const*) {
    ParRange r{};
    r.elnumber = 2;
    r.elemente[0] = 3;
    r.elemente[1] = 9;
    std::memcpy(result, &r, sizeof r);
}
void MixedClasses(void* result, void* const*) {
    ParAddrRange r{};
    r.elnumber = 2;
    // Both bounds of an address range must share one access class; these two differ.
    r.elemente[0] = ParAddress{11, 0x11000000, 0x10, 0};
    r.elemente[1] = ParAddress{11, 0x21000000, 0x20, 0};
    std::memcpy(result, &r, sizeof r);
}
void NegativeTimes(void* result, void* const*) {
    // A time range is two 64-bit values, start then end, and the negative start makes this one
    // invalid.
    std::int64_t tr[2] = {-1, 5};
    std::memcpy(result, tr, sizeof tr);
}
void LongText(void* result, void* const*) {
    // The result area must hold at least 4096 bytes, and the search for the end of the text has to
    // stop at its limit, since no zero follows.
    std::memset(result, 'x', 4096);  // no terminator within the text limit
}
void Addr2(void* result, void* const*) {
    // The type is 2, whereas a parsed P: address has 11, which is what the mixed operations in
    // AddressResultsAndTheirRules rely on.
    ParAddress a{2, 0x11000000, 0x40, 0};
    std::memcpy(result, &a, sizeof a);
}

// A nonzero first field makes a function known but refused, so OFF raises another key than NOSUCH.
// The number after the argument count says how many leading arguments are passed raw. SIX is
// refused at its name for its argument count, BADARG only at column 7, when its argument is
// reached. The entry with the empty name ends the table, and in kGeneral that entry also links to
// the next table.
const FunctionEntry kDevice[] = {
    {0, "ADD", Add, nullptr, PAR_INTEGER, 2, 0, {PAR_INTEGER, PAR_INTEGER}},
    {0, "ADD1", Add1, nullptr, PAR_INTEGER, 1, 0, {PAR_INTEGER}},
    {0, "WHO", Seven, nullptr, PAR_INTEGER, 0, 0, {}},
    {0, "SIDE", Side, nullptr, PAR_INTEGER, 0, 0, {}},
    {0, "RAWV", RawThenValue, nullptr, PAR_INTEGER, 2, 1, {PAR_STRING, PAR_INTEGER}},
    {0, "HALF", Half, nullptr, PAR_FLOAT, 1, 0, {PAR_FLOAT}},
    {0, "TEXT", Text, nullptr, PAR_STRING, 0, 0, {}},
    {0, "ODD", OddRange, nullptr, PAR_RANGE, 0, 0, {}},
    {0, "BACK", BackwardsRange, nullptr, PAR_RANGE, 0, 0, {}},
    {0, "GOOD", GoodRange, nullptr, PAR_RANGE, 0, 0, {}},
    {0, "ADDR2", Addr2, nullptr, PAR_ADDRESS, 0, 0, {}},
    {0, "MIXED", MixedClasses, nullptr, PAR_ADDRRANGE, 0, 0, {}},
    {0, "NEGTR", NegativeTimes, nullptr, PAR_TIMERANGE, 0, 0, {}},
    {0, "LONGTEXT", LongText, nullptr, PAR_STRING, 0, 0, {}},
    {1, "OFF", Seven, nullptr, PAR_INTEGER, 0, 0, {}},
    {0, "SIX", Seven, nullptr, PAR_INTEGER, 6, 0, {}},
    {0, "NOHANDLER", nullptr, nullptr, PAR_INTEGER, 0, 0, {}},
    {0, "BADARG", Seven, nullptr, PAR_INTEGER, 1, 0, {14}},
    {0, "", nullptr, nullptr, 0, 0, 0, {}},
};

// The general table: a function of the same name as the device's, then the base records.
const FunctionEntry kGeneral[] = {
    {0, "WHO", Eight, nullptr, PAR_INTEGER, 0, 0, {}},
    {0, "GENERAL", Eight, nullptr, PAR_INTEGER, 0, 0, {}},
    {0, "", nullptr, PAR_GeneralBaseTable(), 0, 0, 0, {}},
};

class FuncTest : public ExprTest {
protected:
    void SetUp() override {
        // The base set-up has to come first, because it removes both tables that are installed
        // next.
        ExprTest::SetUp();
        TEST_SetExtraFunctions(kDevice);
        PAR_SetGeneralFunctionTable(kGeneral);
        g_side_effects = 0;
        g_raw_seen.clear();
    }
};

TEST_F(FuncTest, CallsArgumentsAndErrors) {
    // The column tells what was refused: the surplus 3 in ADD(1,2,3) stands at 8, the closing
    // parenthesis of ADD(1) at 5. Blanks around a comma are accepted, but not directly after the
    // opening parenthesis.
    const EvalCase cases[] = {
        {"ADD(2,3)", "Int:5"},
        {"add(2 , 3)", "Int:5"},
        {"ADD(0x2,'a')", "Int:99"},           // any integer class for an integer argument
        {"ADD(ADD1(1),ADD1(ADD(2,3)))", "Int:8"},  // nested calls keep their own arguments
        {"1+ADD(2,3)*2", "Int:11"},
        {"WHO()", "Int:7"},                  // the device's function shadows the general one
        {"GENERAL()", "Int:8"},
        {"HALF(3.0)", "Float:1.5"},
        {"HALF(3)", "##PAR_273@5"},
        {"TEXT()+\"!\"", "Str:hello!"},
        {"GOOD()", "R:3-9"},
        {"ODD()", "##PAR_256@0"},
        {"BACK()", "##PAR_256@0"},
        {"MIXED()", "##PAR_256@0"},
        {"NEGTR()", "##PAR_256@0"},
        {"LONGTEXT()", "##PAR_398@0"},
        {"ADD(1)", "##PAR_275@5"},
        {"ADD(1,2,3)", "##PAR_274@8"},
        {"ADD()", "##PAR_276@4"},
        {"WHO(1)", "##PAR_272@4"},
        {"ADD( 1,2)", "##PAR_268@4"},
        {"ADD(1,2", "##PAR_246@7"},
        {"NOSUCH()", "##PAR_265@0"},
        {"OFF()", "##PAR_264@0"},
        {"SIX()", "##PAR_260@0"},
        {"NOHANDLER()", "##PAR_261@0"},
        {"BADARG(1)", "##PAR_262@7"},
        {"ADD(\"a\",1)", "##PAR_273@4"},
    };
    // Radix 10 makes plain digits integers, hence Int and not Hex results. The mode stays set for
    // the checks below.
    RUN(cases, 10);
    EXPECT_EQ(Outcome("HALF(3)"), "##PAR_273@5");
    EXPECT_STREQ(PAR_MessageParameter(), "FLOAT");
    EXPECT_EQ(Outcome("NOSUCH()"), "##PAR_265@0");
    EXPECT_STREQ(PAR_MessageParameter(), "NOSUCH");
    // Calls that failed halfway, nested ones included, must not leave entries on the stack.
    EXPECT_EQ(g_par.stack_count, 0u);
}

TEST_F(FuncTest, RawArgumentIsDeliveredUnevaluated) {
    PAR_SetRadixMode(10);
    // Only a comma outside parentheses ends a raw argument, and the blank before it is kept. The
    // name x is never looked up. A quoted argument loses its quotes, and its inner comma does not
    // split it.
    EXPECT_EQ(Outcome("RAWV(x+(1,2) ,4+1)"), "Int:5");
    EXPECT_EQ(g_raw_seen, "x+(1,2) ");
    EXPECT_EQ(Outcome("RAWV(\"quoted, text\",1)"), "Int:1");
    EXPECT_EQ(g_raw_seen, "quoted, text");
    EXPECT_EQ(Outcome("RAWV( ,1)"), "##PAR_253@5");
}

TEST_F(FuncTest, AddressResultsAndTheirRules) {
    EXPECT_EQ(Outcome("ADDR2()"), "A2:11000000:40");
    EXPECT_EQ(PAR_Result().scaninfo.s_segment_scanned, 1u);
    // Addresses of type 2 and type 11 do not combine. ADDR2() fills columns 0 to 6, so column 7 is
    // the operator.
    EXPECT_EQ(Outcome("ADDR2()==P:0x40"), "##PAR_278@7");
    EXPECT_EQ(Outcome("ADDR2()||P:0x40"), "##PAR_301@7");
    EXPECT_EQ(Outcome("ADDR2()-P:0x40"), "##PAR_278@7");
}

// An argument that can only be a String is refused before a function with a side effect runs.
TEST_F(FuncTest, TypeRefusedBeforeSideEffects) {
    Raised r = Evaluate("\"a\"+SIDE()", PAR_BIT_HEX | PAR_BIT_INTEGER, 0);
    EXPECT_EQ(r.key, "##STDPAR_101");
    EXPECT_EQ(r.column, 0);
    EXPECT_EQ(g_side_effects, 0);
    std::uint32_t type = 0;
    // The syntax check and the evaluation both pass over SIDE(), yet the count of 1 shows that the
    // handler runs only once.
    r = Evaluate("SIDE()+1", PAR_BIT_HEX | PAR_BIT_INTEGER, 0, &type);
    EXPECT_FALSE(r.raised);
    EXPECT_EQ(type, PAR_BIT_INTEGER);
    EXPECT_EQ(g_side_effects, 1);
}

}  // namespace
