#include <cstdlib>
#include <cstring>

#include "win/msgline.h"
#include "expr/access_h8.h"
#include "expr/par_internal.h"
#include "genfunc_fixture.h"
#include "platform/clock.h"

namespace {

TEST_F(GenFuncTest, StringFunctions) {
    const EvalCase cases[] = {
        {"STRING.CUT(\"abcdef\",2)", "Str:cdef"},
        {"STRING.CUT(\"abcdef\",-2)", "Str:abcd"},
        {"STRING.CUT(\"abcdef\",0)", "Str:abcdef"},
        {"STRING.CUT(\"ab\",5)", "Str:"},
        {"STRING.CUT(\"ab\",2)", "Str:"},
        {"STRING.CUT(\"ab\",-5)", "Str:"},
        {"STRING.CUT(\"ab\",0x8000000000000000)", "Str:"},  // most negative count
        {"STRING.MID(\"abcdef\",4,10)", "Str:ef"},
        {"STRING.MID(\"abcdef\",1,3)", "Str:bcd"},
        {"STRING.MID(\"abcdef\",6,1)", "Str:"},
        {"STRING.MID(\"abcdef\",1,0)", "Str:"},
        {"STRING.SCAN(\"abcabc\",\"bc\",2)", "Hex:4"},
        {"STRING.SCAN(\"abcabc\",\"bc\",0)", "Hex:1"},
        {"STRING.SCAN(\"abcabc\",\"abc\",3)", "Hex:3"},
        {"STRING.SCAN(\"abcabc\",\"x\",0)", "Hex:FFFFFFFFFFFFFFFF"},
        {"STRING.SCAN(\"abc\",\"\",0)", "Hex:FFFFFFFFFFFFFFFF"},
        {"STRING.SCAN(\"abc\",\"c\",3)", "Hex:FFFFFFFFFFFFFFFF"},
        {"STRING.CHAR(\"a\",1)", "Hex:FFFFFFFFFFFFFFFF"},
        {"STRING.CHAR(\"az\",1)", "Hex:7A"},
        {"STRING.FIND(\"hello\",\"xyl\")", "B:1"},
        {"STRING.FIND(\"hello\",\"xyz\")", "B:0"},
        {"STRING.FIND(\"hello\",\"\")", "B:0"},
        {"STRING.FIND(\"\",\"a\")", "B:0"},
        {"STRING.LEN(\"abc\")", "Int:3"},
        {"STRING.LEN(\"\")", "Int:0"},
        {"STRING.UPR(\"aZ1{\")", "Str:AZ1{"},
        {"STRING.LWR(\"AbZ@[\")", "Str:abz@["},
        {"CONV.TOUPPER(\"mixed Case\")", "Str:MIXED CASE"},
        {"STRING.LEN(STRING.CUT(\"abcdef\",1))+1", "Int:6"},
    };
    GENF_RUN(cases);
}

// Negative or huge indexes and counts give the empty answer and never read outside the text
// (the sanitizer build checks the reads).
TEST_F(GenFuncTest, IndexesOutsideTheTextGiveEmptyAnswers) {
    const EvalCase cases[] = {
        {"STRING.CHAR(\"abc\",-1)", "Hex:FFFFFFFFFFFFFFFF"},
        {"STRING.CHAR(\"abc\",0x8000000000000000)", "Hex:FFFFFFFFFFFFFFFF"},
        {"STRING.CHAR(\"abc\",0x7FFFFFFFFFFFFFFF)", "Hex:FFFFFFFFFFFFFFFF"},
        {"STRING.MID(\"abc\",-1,2)", "Str:"},
        {"STRING.MID(\"abc\",1,-1)", "Str:"},
        {"STRING.MID(\"abc\",0x7FFFFFFFFFFFFFFF,2)", "Str:"},
        {"STRING.MID(\"abc\",1,0x7FFFFFFFFFFFFFFF)", "Str:bc"},
        {"STRING.SCAN(\"abc\",\"a\",-1)", "Hex:FFFFFFFFFFFFFFFF"},
        {"STRING.SCAN(\"abc\",\"a\",0x7FFFFFFFFFFFFFFF)", "Hex:FFFFFFFFFFFFFFFF"},
        {"STRING.SCAN(\"ab\",\"abc\",0)", "Hex:FFFFFFFFFFFFFFFF"},
    };
    GENF_RUN(cases);
}

TEST_F(GenFuncTest, ConversionsAndFloats) {
    const EvalCase cases[] = {
        {"CONV.TIMESTOINT(1.5s)", "Int:1"},
        {"CONV.TIMEMSTOINT(1.5s)", "Int:1500"},
        {"CONV.TIMEUSTOINT(1.5s)", "Int:1500000"},
        {"CONV.TIMESTOINT(-1.5s)", "Int:-1"},  // truncated toward zero
        {"CONV.SB(0x80)", "Hex:FFFFFFFFFFFFFF80"},
        {"CONV.SIGNEDBYTE(0x17F)", "Hex:7F"},
        {"CONV.SW(0x18000)", "Hex:FFFFFFFFFFFF8000"},
        {"CONV.SIGNEDWORD(0x7FFF)", "Hex:7FFF"},
        {"CONV.SL(0x180000000)", "Hex:FFFFFFFF80000000"},
        {"CONV.SIGNEDLONG(0x12345678)", "Hex:12345678"},
        {"CONV.SB(0x80)==-128.", "B:1"},
        {"CONV.CHAR(0x41)", "Asc:41"},
        {"CONV.INTTOMASK(0x5,0x3)", "M:5/3"},
        {"CONV.MASKTOINT(CONV.INTTOMASK(0x5,0x3))", "Hex:5"},
        {"CONV.MASKMTOINT(CONV.INTTOMASK(0x5,0x3))", "Hex:3"},
        {"CONV.FLOATTOINT(2.7)", "Int:2"},
        {"CONV.FLOATTOINT(-2.7)", "Int:-2"},
        {"FSQRT(16.0)", "Float:4.0"},
        {"FSQRT(-4.0)", "Float:0.0"},
        {"FLOG(0.0)", "Float:-INF"},
        {"FEXP(0.0)", "Float:1.0"},
        {"FEXP10(2.0)", "Float:100.0"},
        {"FLOG10(1000.0)", "Float:3.0"},
        {"CONV.FLOATTOINT(FLOG(FEXP(5.0))+0.5)", "Int:5"},
    };
    GENF_RUN(cases);
}

TEST_F(GenFuncTest, NumberFormats) {
    const EvalCase cases[] = {
        {"FORMAT.HEX(4,0x12)", "Str:0012"},
        {"FORMAT.HEX(0,0)", "Str:"},
        {"FORMAT.HEX(0,0x1A)", "Str:1A"},
        {"FORMAT.HEX(2,0x12345)", "Str:12345"},
        {"FORMAT.HEX(-1,0x12)", "Str:0000000000000012"},
        {"FORMAT.HEX(17,0xFFFFFFFFFFFFFFFF)", "Str:FFFFFFFFFFFFFFFF"},
        {"FORMAT.DECIMAL(5,-3)", "Str:   -3"},
        {"FORMAT.DECIMAL(0,-3)", "Str:-3"},
        {"FORMAT.DECIMAL(1,12345.)", "Str:12345"},
        {"FORMAT.DECIMAL(-1,7)", "Str:                    7"},
        {"FORMAT.DECIMAL(0,0x8000000000000000)", "Str:-9223372036854775808"},
        {"FORMAT.UDECIMAL(3,-1)", "Str:18446744073709551615"},
        {"FORMAT.UDECIMAL(4,7)", "Str:   7"},
        {"FORMAT.UDECIMAL(30,0)", "Str:                   0"},
        {"FORMAT.BINARY(4,5)", "Str:0101"},
        {"FORMAT.BINARY(0,0)", "Str:"},
        {"FORMAT.BINARY(1,0x100)", "Str:100000000"},
        {"STRING.LEN(FORMAT.BINARY(65,1))", "Int:64"},
        {"FORMAT.FLOAT(10.,3,2.5)", "Str:       2.500"},
        {"FORMAT.FLOAT(10.,0,1500.0)", "Str:1500.0"},
    };
    GENF_RUN(cases);
}

TEST_F(GenFuncTest, FixedAnswersAndCallErrors) {
    const EvalCase cases[] = {
        {"RADIX()", "Hex:10"},
        {"VERSION.BUILD()", "Int:1084"},
        {"ICE()||SIMULATOR()||ESI()||MORVA()", "B:0"},
        {"CPU()", "Str:"},
        {"CPUFAMILY()", "Str:"},
        {"CPUHELP()", "Str:"},
        {"ZEMBRIX()||STG()", "B:0"},
        {"WINDOW.NAME(nosuchwin)", "B:0"},
        {"STRING.LEN(1)", "##PAR_273"},
        {"FSQRT(4)", "##PAR_273"},
        {"STRING.MID(\"a\",1)", "##PAR_275"},
        {"STRING.CUT(\"a\",1,2)", "##PAR_274"},
        {"STRING.LEN()", "##PAR_276"},
        {"EVAL(1)", "##PAR_272"},
        {"NOSUCH.FUNCTION(1)", "##PAR_265"},
        {"DIALOG.STRING(label)", "#com_noadlg"},
        {"DIALOG.BOOLEAN(label)", "#com_noadlg"},
    };
    GENF_RUN(cases);
    PAR_SetRadixMode(10);
    EXPECT_EQ(Outcome("RADIX()"), "Hex:A");
    PAR_SetRadixMode(0);
    EXPECT_EQ(Outcome("RADIX()"), "Hex:0");
}

// The generator is the 48-bit rand48 generator seeded from the tick count: its draws equal the
// C library's mrand48 from the same 48-bit state.
TEST_F(GenFuncTest, RandomFollowsRand48FromTheTick) {
    ManualClock clock;
    PLAT_SetClock(&clock);
    for (std::uint32_t tick : {1u, 123456789u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(tick);
        clock.us = std::uint64_t{tick} * 1000;
        PAR_ResetGeneralFunctions();
        unsigned short seed[3] = {0, static_cast<unsigned short>(tick),
                                  static_cast<unsigned short>(tick >> 16)};
        seed48(seed);
        for (int i = 0; i < 6; ++i) EXPECT_EQ(PAR_RandomNext(), mrand48()) << "draw " << i;
        // RANDOM(): the next draw is the high word, the one after it the low word.
        std::uint64_t high = static_cast<std::uint32_t>(mrand48());
        std::uint64_t low = static_cast<std::uint32_t>(mrand48());
        char want[40];
        std::snprintf(want, sizeof want, "Hex:%llX",
                      static_cast<unsigned long long>((high << 32) | low));
        EXPECT_EQ(Outcome("RANDOM()"), want);
        EXPECT_NE(Outcome("RANDOM()"), Outcome("RANDOM()"));
    }
    // The first draw depends on the tick at which it is made.
    clock.us = 1000;
    PAR_ResetGeneralFunctions();
    std::int64_t first = PAR_RandomNext();
    clock.us = 2000;
    PAR_ResetGeneralFunctions();
    EXPECT_NE(PAR_RandomNext(), first);
    PLAT_SetClock(nullptr);
}

TEST_F(GenFuncTest, EvalStoreKeepsValueAndTypeOfTheLastEval) {
    EXPECT_EQ(Outcome("EVAL()"), "Hex:0");
    PAR_SetEvalValue(-5, PAR_BIT_INTEGER);
    EXPECT_EQ(PAR_GetEvalValue(), -5);
    EXPECT_EQ(Outcome("EVAL()"), "Hex:FFFFFFFFFFFFFFFB");
    EXPECT_EQ(Outcome("EVAL.TYPE()"), "Hex:8");

    struct Case {
        const char* argument;
        const char* value;
        const char* type;
    } cases[] = {
        {"1.5", "Hex:0", "Hex:10"},             // a Float stores 0 and its type bit
        {"0x12", "Hex:12", "Hex:4"},
        {"'a'", "Hex:61", "Hex:20"},
        {"1==1", "Hex:1", "Hex:1"},
        {"\"text\"", "Hex:0", "Hex:40"},
        {"", "Hex:0", "Hex:40"},                 // Empty stores nothing
        {"2.5s", "Hex:0", "Hex:400"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        std::string line = c.argument;
        PAR_HostSetCursor(line.c_str());
        ASSERT_EQ(CBF_RunCatching([] { PAR_EvaluateIntoEvalStore(); }), 1);
        EXPECT_EQ(Outcome("EVAL()"), c.value);
        EXPECT_EQ(Outcome("EVAL.TYPE()"), c.type);
    }
}

// While the general device is current its table is the device table: symbol and segment
// lookups fail with "#sym_notavail", and its descriptor is the empty one.
TEST_F(GenFuncTest, GeneralDeviceReservedRecords) {
    PAR_SetDeviceFunctionTable(PAR_GeneralFunctions());
    EXPECT_EQ(PAR_CurrentDescriptor(), &PAR_Empty_Descriptor);

    std::snprintf(g_par.sympath, sizeof g_par.sympath, "main");
    g_par.sympath_len = 4;
    g_par.routine_key[0] = 0;
    EXPECT_EQ(PAR_CallSymbolFunction(), -1);
    EXPECT_STREQ(g_par.routine_key, "#sym_notavail");
    EXPECT_STREQ(PAR_SymbolPath(), "");
    std::snprintf(g_par.adrtext, sizeof g_par.adrtext, "seg");
    g_par.adrtext_len = 3;
    EXPECT_EQ(PAR_CallSegmentFunction(), -1);
    EXPECT_STREQ(PAR_AddressText(), "");

    char text[16];
    std::memset(text, 'x', sizeof text);
    EXPECT_EQ(PAR_CallCpuHelp(text, sizeof text), 0);
    EXPECT_STREQ(text, "");
    std::memset(text, 'x', sizeof text);
    EXPECT_EQ(PAR_CallCpuDerivate(text, sizeof text), 0);
    EXPECT_STREQ(text, "");

    // A symbol in an expression reports the general device's key.
    Raised r = InterpretRaise("main+1");
    EXPECT_TRUE(r.raised);
    EXPECT_EQ(r.key, "#sym_notavail");

    // The general functions are found once, through the device table.
    EXPECT_EQ(Outcome("STRING.LEN(\"ab\")"), "Int:2");
}

TEST_F(GenFuncTest, ReservedRecordCallsWithoutATable) {
    char text[8] = "keep";
    PAR_SetDeviceFunctionTable(nullptr);
    EXPECT_EQ(PAR_CallSymbolFunction(), -1);
    EXPECT_EQ(PAR_CallCpuHelp(text, sizeof text), -1);
    // The debugger stand-in has only the first three records.
    PAR_SetDeviceFunctionTable(TEST_DebuggerFunctionTable());
    EXPECT_EQ(PAR_CallCpuDerivate(text, sizeof text), -1);
    EXPECT_STREQ(text, "keep");
}

TEST_F(GenFuncTest, RaiseWrappersRaiseTheKey) {
    for (auto raise : {&PAR_RaiseError, &PAR_RaiseErrorKey}) {
        CBF_ClearFailed();
        int returned = CBF_RunCatching([&] { raise("#test_key"); });
        EXPECT_EQ(returned, 0);
        EXPECT_TRUE(CBF_Failed());
        EXPECT_STREQ(CBF_LastRaisedKey(), "#test_key");
    }
    CBF_ClearFailed();
}

TEST_F(GenFuncTest, MessageLineAndNeighbourValues) {
    WIN_ResetMessageLine();
    EXPECT_EQ(Outcome("WARNINGS()"), "B:0");
    WIN_ShowMessageKey(2, "#test_warn");
    EXPECT_EQ(Outcome("WARNINGS()"), "B:1");
    EXPECT_EQ(Str("HELP.MESSAGE()"), WIN_MessageLineText());
    EXPECT_FALSE(WIN_MessageLineText().empty());
    WIN_ClearMessageLine();
    EXPECT_EQ(Outcome("WARNINGS()"), "B:0");
    WIN_ResetMessageLine();

    const EvalCase neutral[] = {
        {"FOUND()", "B:0"},         {"OS.RETURN()", "Hex:0"},      {"TRACK.TIME()", "T:0"},
        {"JAM_EXIT_CODE()", "Hex:0"}, {"JAM_EXPORT_VALUE(0)", "Hex:0"},
        {"JAM_EXPORT_STRING(0)", "Str:"}, {"BUS_DATA(0,0)", "Hex:FFFFFFFFFFFFFFFF"},
        {"DIAG.TDIAG()", "Int:0"},  {"SELECTION.STRING()", "Str:"},
    };
    GENF_RUN(neutral);

    GeneralNeighbourValues& v = PAR_Neighbours();
    v.found = 1;
    v.osReturn = -2;
    v.trackTime = 300;
    v.referenceTime = 500;
    v.probePresent = 4;
    v.jamExitCode = -1;
    v.jamExports = {{7, "seven"}, {9, "nine"}};
    v.busData = {{1, 2}, {3}};
    v.tdiagMs = 42;
    const EvalCase set[] = {
        {"FOUND()", "B:1"},
        {"OS.RETURN()", "Hex:FFFFFFFFFFFFFFFE"},
        {"TRACK.TIME()", "T:-200"},
        {"ZEMBRIX()", "B:1"},
        {"STG()", "B:0"},
        {"JAM_EXIT_CODE()", "Hex:FFFFFFFFFFFFFFFF"},
        {"JAM_EXPORT_VALUE(1)", "Hex:9"},
        {"JAM_EXPORT_STRING(0)", "Str:seven"},
        {"JAM_EXPORT_STRING(2)", "Str:"},
        {"JAM_EXPORT_VALUE(-1)", "Hex:0"},
        {"BUS_DATA(0,1)", "Hex:2"},
        {"BUS_DATA(1,1)", "Hex:FFFFFFFFFFFFFFFF"},
        {"BUS_DATA(-1,0)", "Hex:FFFFFFFFFFFFFFFF"},
        {"DIAG.TDIAG()", "Int:42"},
    };
    GENF_RUN(set);
}

}  // namespace
