/*
 * Checks the argument readers on short command texts: typed values, data lists, frequencies,
 * on/off words, keywords, words, file names and options. Most cases go through Run, which puts a
 * text in the execution buffer, runs a reader on it and turns the outcome into a string to
 * compare. What was read is then taken from the PAR result, an output variable or the data buffer.
 * Cursor, error state, execute mode and result are shared by the whole program, so SetUp puts them
 * in a known state before a test and a later Run overwrites what an earlier one left. The number
 * and softkey tests call their functions directly.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/args.h"
#include "core/cmd.h"
#include "core/error.h"
#include "core/files/file.h"
#include "core/files/hostconv.h"
#include "core/help/help.h"
#include "expr/expr.h"
#include "expr/par_host.h"
#include "support/symbol_table.h"

namespace {

// Radix mode 16 makes plain digits hexadecimal in these tests, so "10" is 0x10 and a trailing
// point is needed for decimal ten. The directories set here show up again in the full file names
// that WordsAndFiles expects.
class ArgsTest : public ::testing::Test {
protected:
    void SetUp() override {
        CBF_ResetInterpreter();
        CBF_ResetArgumentStacks();
        CBF_ResetErrorState();
        CBF_ResetArgumentReaders();
        PAR_Reset();
        PAR_HostReset();
        PAR_SetDeviceFunctionTable(TEST_DebuggerFunctionTable());
        PAR_SetRadixMode(16);
        FILE_SetDirectories("/work/proj", "/home/u", "/opt/zq7", "/tmp");
        CBF_SetExecuteMode(1);
        CBF_SetStringExecution(0);  // typed: errors carry their column
    }

    // Puts text on the line and runs reader under a recovery point; the raised key or "".
    template <class F>
    std::string Run(const char* text, F&& reader) {
        // The copy is unbounded, so a text must fit the execution buffer with its terminator.
        std::strcpy(CBF_ExecutionBuffer(), text);
        CBF_SetCursor(CBF_ExecutionBuffer());
        CBF_ClearFailed();
        // Three outcomes must stay apart: "" when the reader ran to its end, the raised key when
        // it failed, and "(quiet)" when it was left early with no error raised. The failed flag is
        // cleared beforehand so that an earlier case cannot turn a quiet stop into an error.
        if (CBF_RunCatching(reader)) return "";
        const char* key = CBF_Failed() ? CBF_LastRaisedKey() : nullptr;
        return key ? key : "(quiet)";
    }
    // Offset from the start of the text, counted from 0. It stays readable after a raise, which
    // lets tests check where a refused argument left the cursor.
    long Cursor() const { return CBF_Cursor() - CBF_ExecutionBuffer(); }
    const ExprValue& R() const { return PAR_Result(); }
};

TEST_F(ArgsTest, TypedValuesAndConversions) {
    struct Case {
        const char* text;
        std::uint32_t flags;
        // A case with a key checks only that key; type and value are then ignored. Otherwise value
        // is compared for times, addresses and simple ranges, while an address range is checked
        // against fixed numbers below and an empty argument by its type alone.
        std::uint32_t type;
        std::int64_t value;
        const char* key;
    };
    const std::uint32_t kTime = PAR_BIT_TIME;
    // Times count 12,800,000,000 units per second: "1.5" gives 19,200,000,000 and "2ms" gives
    // 25,600,000. The notation matters for the limit, since "30000." is accepted while "30000.0"
    // overflows in the conversion.
    const Case cases[] = {
        {"10.", kTime, PAR_BIT_TIME, 128000000000LL, nullptr},       // ten seconds
        {"1.5", kTime, PAR_BIT_TIME, 19200000000LL, nullptr},
        {"-1.5", kTime, PAR_BIT_TIME, -19200000000LL, nullptr},
        {"30000.", kTime, PAR_BIT_TIME, 384000000000000LL, nullptr},
        {"30000.0", kTime, 0, 0, "##conv_ovf"},
        {"0.0", kTime, PAR_BIT_TIME, 0, nullptr},
        {"1000000000.", kTime, 0, 0, "##conv_ovf"},                 // would not fit 64 bits
        {"2ms", kTime, PAR_BIT_TIME, 25600000, nullptr},
        {"0x100", PAR_BIT_ADDRESS, PAR_BIT_ADDRESS, 0x100, nullptr},
        {"\"x\"", PAR_BIT_HEX, 0, 0, "##STDPAR_101"},
        {"", PAR_BIT_HEX, 0, 0, "##STDPAR_100"},
        {"", PAR_BIT_HEX | CBF_ARG_EMPTY, PAR_BIT_EMPTY, 0, nullptr},
        {"/Long", PAR_BIT_HEX | CBF_ARG_EMPTY | CBF_ARG_OPTIONS, PAR_BIT_EMPTY, 0, nullptr},
        {"%d", PAR_BIT_HEX | CBF_ARG_EMPTY | CBF_ARG_FORMAT, PAR_BIT_EMPTY, 0, nullptr},
        {"(1--5)||(8--9)", PAR_BIT_RANGE | CBF_ARG_SIMPLE, 0, 0, "##cbf_simplerange"},
        {"1--5", PAR_BIT_RANGE | CBF_ARG_SIMPLE, PAR_BIT_RANGE, 1, nullptr},
        {"1--5", PAR_BIT_ADDRRANGE, PAR_BIT_ADDRRANGE, 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::uint32_t type = 0;
        std::string key = Run(c.text, [&] { type = CBF_ReadArgument(c.flags); });
        // After a raise the lambda never assigned type and the PAR result does not belong to this
        // text, so nothing further may be compared.
        if (c.key) {
            EXPECT_EQ(key, c.key);
            continue;
        }
        ASSERT_EQ(key, "");
        EXPECT_EQ(type, c.type);
        // The returned type bit tells which member of value the reader filled; reading another
        // member would compare unrelated data.
        if (type == PAR_BIT_TIME) {
            EXPECT_EQ(R().value.t.time, c.value);
        } else if (type == PAR_BIT_ADDRESS) {
            EXPECT_EQ(static_cast<std::int64_t>(R().value.adr.address), c.value);
            EXPECT_EQ(R().value.adr.access, 0u);
        } else if (type == PAR_BIT_RANGE) {
            EXPECT_EQ(static_cast<std::int64_t>(R().value.r.elemente[0]), c.value);
        } else if (type == PAR_BIT_ADDRRANGE) {
            // "1--5" yields two elements, the first and last address, so element 1 holds 5.
            EXPECT_EQ(R().value.adrr.elnumber, 2u);
            EXPECT_EQ(R().value.adrr.elemente[1].address, 5u);
        }
    }
    // a wrapping range given as its complement is one range from b to a
    std::uint32_t type = 0;
    // Both numbers are hexadecimal here, so the range starts at 0x10 and ends at the smaller 5.
    // CBF_ARG_WRAPPED lets this pass as a simple range, and the elements keep the order in which
    // they were typed.
    ASSERT_EQ(Run("10--5", [&] {
                  type = CBF_ReadArgument(PAR_BIT_RANGE | CBF_ARG_SIMPLE | CBF_ARG_WRAPPED);
              }),
              "");
    EXPECT_EQ(R().value.r.elnumber, 2u);
    EXPECT_EQ(R().value.r.elemente[0], 0x10u);
    EXPECT_EQ(R().value.r.elemente[1], 5u);
}

TEST_F(ArgsTest, ErrorsCarryTheColumnAndTheCursorMovesOn) {
    // The first read consumes "1" and the comma, which leaves the second one to start at offset 2
    // and fail on a string where a number is accepted.
    ASSERT_EQ(Run("1,\"x\"", [] {
                  CBF_ReadArgument(PAR_BIT_HEX);
                  CBF_ReadArgument(PAR_BIT_HEX);
              }),
              "##STDPAR_101");
    EXPECT_EQ(CBF_ErrorColumn(), 2);  // the second argument's start
    // Within an expression the column is that of the offending character, here the '*' at offset
    // 2, not the start of the argument.
    ASSERT_EQ(Run("1+*2", [] { CBF_ReadArgument(PAR_BIT_HEX); }), "##PAR_253");
    EXPECT_EQ(CBF_ErrorColumn(), 2);
    // A plain read also skips the blank behind the value and stops on the '6' at offset 2. With
    // CBF_ARG_KEEPEND the cursor stays directly behind the '5', at offset 1.
    ASSERT_EQ(Run("5 6", [] { CBF_ReadArgument(PAR_BIT_HEX); }), "");
    EXPECT_EQ(Cursor(), 2);
    ASSERT_EQ(Run("5 6", [] { CBF_ReadArgument(PAR_BIT_HEX | CBF_ARG_KEEPEND); }), "");
    EXPECT_EQ(Cursor(), 1);
    // The value itself is fine; the error is raised for the text behind it, and its column points
    // to the '6'.
    ASSERT_EQ(Run("5 6", [] { CBF_ReadLastNumberArg(); }), "##cbf_nomorearg");
    EXPECT_EQ(CBF_ErrorColumn(), 2);
    std::uint64_t v = 0;
    ASSERT_EQ(Run("0x42", [&] { CBF_ReadValueInto(&v); }), "");
    EXPECT_EQ(v, 0x42u);
}

// With execute mode 0 a line may still be incomplete, so running out of text leaves the reader
// without an error. That holds before the argument, in the middle of an expression and behind a
// finished argument.
TEST_F(ArgsTest, CheckModeStopsQuietlyAtTheEnd) {
    CBF_SetExecuteMode(0);
    EXPECT_EQ(Run("", [] { CBF_ReadArgument(PAR_BIT_HEX); }), "(quiet)");
    EXPECT_EQ(Run("1+", [] { CBF_ReadArgument(PAR_BIT_HEX); }), "(quiet)");
    EXPECT_EQ(Run("1 ", [] {
                  CBF_ReadArgument(PAR_BIT_HEX);
                  CBF_EndOfArguments();
              }),
              "(quiet)");
}

TEST_F(ArgsTest, DataLists) {
    int n = 0;
    // The width set by %W stays in force after %BE, which changes only the byte order: 1 and 2 are
    // stored as 1,0 and 2,0, and 3 as 0,3. That makes six bytes with a common width of 2.
    ASSERT_EQ(Run("%W 1 2 %BE 3", [&] { n = CBF_ReadDataValues(0); }), "");
    ASSERT_EQ(n, 6);
    const std::uint8_t want[] = {1, 0, 2, 0, 0, 3};
    EXPECT_EQ(std::memcmp(CBF_DataBuffer(), want, 6), 0);
    EXPECT_EQ(CBF_DataCommonWidth(), 2);
    // The string adds one byte per character and %L four bytes, lowest first. As the widths
    // differ, the common width is 0.
    ASSERT_EQ(Run("\"ab\" %L 0x11223344", [&] { n = CBF_ReadDataValues(0); }), "");
    ASSERT_EQ(n, 6);
    const std::uint8_t want2[] = {'a', 'b', 0x44, 0x33, 0x22, 0x11};
    EXPECT_EQ(std::memcmp(CBF_DataBuffer(), want2, 6), 0);
    EXPECT_EQ(CBF_DataCommonWidth(), 0);
    // With 1 passed, the list ends before an option and the cursor stays on its '/', ready for an
    // option reader. Without a width, each number takes one byte.
    ASSERT_EQ(Run("1 2 /Verify", [&] { n = CBF_ReadDataValues(1); }), "");
    EXPECT_EQ(n, 2);
    EXPECT_EQ(*CBF_Cursor(), '/');
    // With 4 passed, values are stored highest byte first although the text has no %BE.
    ASSERT_EQ(Run("%L 1 2", [&] { n = CBF_ReadDataValues(4); }), "");
    const std::uint8_t want3[] = {0, 0, 0, 1, 0, 0, 0, 2};
    EXPECT_EQ(std::memcmp(CBF_DataBuffer(), want3, 8), 0);
    // The limit is 256 bytes. The string fills it exactly and the extra 1 would be byte 257;
    // without that number the same string is accepted.
    std::string big = "\"" + std::string(256, 'x') + "\" 1";
    EXPECT_EQ(Run(big.c_str(), [&] { n = CBF_ReadDataValues(0); }), "##cbf_toolongspec");
    std::string fits = "\"" + std::string(256, 'x') + "\"";
    EXPECT_EQ(Run(fits.c_str(), [&] { n = CBF_ReadDataValues(0); }), "");
    EXPECT_EQ(n, 256);
}

// The result tells how the number was written: 1 with a unit, 2 as a whole number with a trailing
// point, 3 with a fraction, and 0 for no argument. Units are matched in either case, but "H" alone
// is refused.
TEST_F(ArgsTest, Frequencies) {
    struct Case {
        const char* text;
        int result;
        std::uint64_t hz;
        const char* key;
    };
    // Without a unit, "20." is handed over unscaled, while a fraction is scaled to a whole number
    // by a factor that varies: "2.5" becomes 2500, a thousandfold, and "4.9152" becomes 4915200, a
    // millionfold.
    const Case cases[] = {
        {"4.9152MHZ", 1, 4915200, nullptr}, {"4915.2K", 1, 4915200, nullptr},
        {"32khz", 1, 32000, nullptr},       {"100Hz", 1, 100, nullptr},
        {"100H", 0, 0, "##cbf_serror"},
        {"99999999999999999999MHZ", 0, 0, "##cbf_valtoolarge"},
        {"1.2.3M", 0, 0, "##cbf_serror"},   {"4MX", 0, 0, "##cbf_serror"},
        {"20.", 2, 20, nullptr},            {"4.9152", 3, 4915200, nullptr},
        {"2.5", 3, 2500, nullptr},          {"", 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::uint64_t hz = 0;
        // Starts at -1, which no case expects, so a reader that returned nothing would be noticed.
        int result = -1;
        std::string key = Run(c.text, [&] { result = CBF_ReadFrequencyArg(&hz); });
        if (c.key) {
            EXPECT_EQ(key, c.key);
            continue;
        }
        ASSERT_EQ(key, "");
        EXPECT_EQ(result, c.result);
        if (c.result) {
            EXPECT_EQ(hz, c.hz);
        }
    }
    std::uint64_t hz = 0;
    // A number without a unit is scaled by the power of 1000 that brings it between the limits: 4
    // needs a million, 8000 only a thousand. A number with a unit is taken as written, so "100K"
    // and "60MHZ" are refused instead of being scaled.
    ASSERT_EQ(Run("4.", [&] { CBF_ReadFrequencyInRange(&hz, 1000000, 50000000); }), "");
    EXPECT_EQ(hz, 4000000u);
    ASSERT_EQ(Run("8000.", [&] { CBF_ReadFrequencyInRange(&hz, 1000000, 50000000); }), "");
    EXPECT_EQ(hz, 8000000u);
    EXPECT_EQ(Run("100K", [&] { CBF_ReadFrequencyInRange(&hz, 1000000, 50000000); }),
              "##cbf_valtoosmall");
    EXPECT_EQ(Run("60MHZ", [&] { CBF_ReadFrequencyInRange(&hz, 1000000, 50000000); }),
              "##cbf_valtoolarge");
}

TEST_F(ArgsTest, OnOffAndKeywords) {
    std::uint8_t flag = 0;
    // The return value tells whether a word was given, separately from the state stored in flag.
    // The cases below build on each other, because flag keeps its value from one Run to the next.
    EXPECT_EQ(Run("on", [&] { EXPECT_EQ(CBF_ReadOnOff(&flag), 1); }), "");
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(Run("OFF", [&] { CBF_ReadOnOff(&flag); }), "");
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(Run("", [&] { EXPECT_EQ(CBF_ReadOnOff(&flag), 0); }), "");
    EXPECT_EQ(flag, 1);  // nothing given toggles at the command line
    EXPECT_EQ(Run("maybe", [&] { CBF_ReadOnOff(&flag); }), "##cbf_onlyonoff");
    CBF_SetExecuteMode(2);  // a script line
    EXPECT_EQ(Run("", [&] { CBF_ReadOnOff(&flag); }), "#cbf_onlyonoffr");
    // Neither the refused word nor the missing one touched the flag, which still holds the 1 from
    // the toggle.
    EXPECT_EQ(flag, 1);
    CBF_SetExecuteMode(0);  // only checked: nothing changes
    EXPECT_EQ(Run("OFF", [&] { CBF_ReadOnOff(&flag); }), "");
    EXPECT_EQ(flag, 1);
    CBF_SetExecuteMode(1);
    EXPECT_EQ(Run("on 1", [&] { CBF_ReadLastOnOff(&flag); }), "##cbf_nomorearg");

    // The record of zeros ends the table. The value fields, 1 and 2, differ from the record
    // positions, 0 and 1, so the index check below cannot pass by mistaking one for the other.
    static const CommandEntry table[] = {
        {CMD_KEYWORD, "B", "BYTE", "  Byte   ", 1, nullptr, nullptr},
        {CMD_KEYWORD, "W", "WORD", "  Word   ", 2, nullptr, nullptr},
        {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
    };
    // Matching ignores case and takes the long form too. A match consumes the word and the blank
    // behind it, which puts the cursor at 5.
    EXPECT_EQ(Run("word rest", [&] { EXPECT_EQ(CBF_TryKeyword(table), 1); }), "");
    EXPECT_EQ(CBF_LastKeywordIndex(), 1);
    EXPECT_EQ(Cursor(), 5);
    // Without a match the cursor goes back to the start, so another reader can try the same word.
    // CBF_ReadKeywordArg raises an error in this case.
    EXPECT_EQ(Run("long", [&] { EXPECT_EQ(CBF_TryKeyword(table), 0); }), "");
    EXPECT_EQ(Cursor(), 0);
    EXPECT_EQ(Run("long", [&] { CBF_ReadKeywordArg(table); }), "##cbf_invkeyw");
    // A word of 300 characters raises even from CBF_TryKeyword, which otherwise answers an unknown
    // word with 0.
    std::string huge(300, 'A');
    EXPECT_EQ(Run(huge.c_str(), [&] { CBF_TryKeyword(table); }), "##cbf_toolongspec");
}

TEST_F(ArgsTest, WordsAndFiles) {
    char word[16];
    // The limit of 8 counts characters without the terminator, so the buffer needs at least 9
    // bytes. The result is the first character of the word, or 0 for an empty argument such as the
    // one before a comma.
    EXPECT_EQ(Run("abc def", [&] { EXPECT_EQ(CBF_ReadWordArg(8, nullptr, word), 'a'); }), "");
    EXPECT_STREQ(word, "abc");
    EXPECT_EQ(Cursor(), 4);
    EXPECT_EQ(Run(", x", [&] { EXPECT_EQ(CBF_ReadWordArg(8, nullptr, word), 0); }), "");
    // A word of 11 characters is refused as a whole, and the cursor stays at its start.
    EXPECT_EQ(Run("toolongword", [&] { CBF_ReadWordArg(8, nullptr, word); }), "##cbf_toolongspec");
    EXPECT_EQ(Cursor(), 0);
    // The quotes are dropped and the blank between them belongs to the name.
    EXPECT_EQ(Run("\"a b\" c", [&] { CBF_ReadNameArg(8, word); }), "");
    EXPECT_STREQ(word, "a b");

    char name[256];
    // The number 4 selects the extension ".cmm", which is added only to a name without one.
    // Relative names are placed in the working directory from SetUp, while "(pipe)" passes through
    // unchanged.
    EXPECT_EQ(Run("start", [&] { CBF_ReadFileArg(name, 4); }), "");
    EXPECT_STREQ(name, "/work/proj/start.cmm");
    EXPECT_EQ(Run("run.txt", [&] { CBF_ReadFileArg(name, 4); }), "");
    EXPECT_STREQ(name, "/work/proj/run.txt");
    EXPECT_EQ(Run("(pipe)", [&] { CBF_ReadFileArg(name, 4); }), "");
    EXPECT_STREQ(name, "(pipe)");
    // A refused name is the file error's name, which its message shows as inserted string 48.
    FILE_SetError(FILE_ERR_NOT_FOUND, 0, "/work/proj/earlier.txt");
    // The cursor is left on the second '/', at offset 2. An earlier file error was set first to
    // prove that the refusal replaces both the error code and the stored name.
    EXPECT_EQ(Run("a//b.txt", [&] { CBF_ReadFileArg(name, 4); }), "##FILE_ERRSYNTAX");
    EXPECT_EQ(Cursor(), 2);
    EXPECT_EQ(FILE_LastError(), FILE_ERR_SYNTAX);
    EXPECT_STREQ(HELP_InsertedString(HELP_FILE_NAME_STRING), "a//b.txt");
    // A missing name is an error unless a flag allows it: 0x200 gives an empty name, 0x100 the
    // default name. With both set, the default name wins.
    EXPECT_EQ(Run("", [&] { CBF_ReadFileArg(name, 4); }), "##cbf_morearg");
    EXPECT_EQ(Run(",", [&] { EXPECT_EQ(CBF_ReadFileArg(name, 0x200 | 2), 0); }), "");
    EXPECT_STREQ(name, "");
    EXPECT_EQ(Run("", [&] { CBF_ReadFileArg(name, 0x100 | 21); }), "");
    EXPECT_STREQ(name, "/work/proj/zq7.zq7");
    EXPECT_EQ(Run("", [&] { CBF_ReadFileArg(name, 0x300); }), "");
    EXPECT_STREQ(name, "/work/proj/zq7.zq7");
    char ext[10];
    CBF_GetDefaultExtension(4, ext);
    EXPECT_STREQ(ext, ".cmm");
    CBF_GetDefaultExtension(13, ext);
    EXPECT_STREQ(ext, ".per");
    CBF_GetDefaultExtension(1, ext);
    EXPECT_STREQ(ext, "");
    // "--" is kept as typed and not joined to the working directory.
    EXPECT_EQ(Run("--", [&] { CBF_ReadDirectoryArg(name); }), "");
    EXPECT_STREQ(name, "--");
}

TEST_F(ArgsTest, NumberText) {
    struct Case {
        const char* text;
        int radix;
        std::uint64_t value;
        int used;
        const char* rest;
    };
    // A trailing point means decimal and a 0x prefix hexadecimal, whatever radix is passed.
    // Leading blanks are skipped, those behind the number stay in the rest, and reading stops at
    // the first character that is no digit of the radix: "19" in radix 8 gives 1 and leaves "9".
    const Case cases[] = {
        {"1F", 0, 31, 16, ""},    {"10.", 0, 10, 10, ""},  {"0x10", 10, 16, 16, ""},
        {" 12 x", 10, 12, 10, " x"}, {"10. x", 16, 10, 10, " x"}, {"777", 8, 511, 8, ""},
        {"19", 8, 1, 8, "9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The parser advances this copy, so the rest can be compared without changing the case.
        const char* p = c.text;
        int used = 0;
        EXPECT_EQ(CBF_ParseNumberText(&p, c.radix, &used), c.value);
        EXPECT_EQ(used, c.used);
        EXPECT_STREQ(p, c.rest);
    }
}

TEST_F(ArgsTest, Softkeys) {
    static const CommandEntry more[] = {
        {CMD_KEYWORD, "E", nullptr, "   E     ", 0, nullptr, nullptr},
        {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
    };
    // The disabled record B and C with its empty label must not appear as softkeys. The closing
    // record carries the address of a further table, so it ends this one without ending the walk.
    static const CommandEntry table[] = {
        {CMD_KEYWORD, "A", nullptr, "   A     ", 0, nullptr, nullptr},
        {CMD_KEYWORD | CMD_DISABLED, "B", nullptr, "   B     ", 0, nullptr, nullptr},
        {CMD_KEYWORD, "C", nullptr, "", 0, nullptr, nullptr},
        {CMD_KEYWORD, "D", nullptr, "   D     ", 0, nullptr, nullptr},
        {0, nullptr, nullptr, nullptr, CBF_TableValue(more), nullptr, nullptr},
    };
    ArgumentContext entry{table, nullptr, 0, -1};
    const CommandEntry* keys[4];
    // The last slot is kept for "previous". The three usable records A, D and E fill the others
    // exactly, so no "other" softkey is needed.
    CBF_FillSoftkeys(&entry, keys, 4, false);
    EXPECT_STREQ(keys[0]->label, "   A     ");
    EXPECT_STREQ(keys[1]->label, "   D     ");
    EXPECT_STREQ(keys[2]->label, "   E     ");  // the walk continues in the named table
    EXPECT_EQ(keys[3], &CBF_PreviousSoftkey);
    const CommandEntry* three[3];
    // Two slots remain for three records, so the second one becomes "other" and only A is shown.
    // Passing true selects the locked form of "previous".
    CBF_FillSoftkeys(&entry, three, 3, true);
    EXPECT_STREQ(three[0]->label, "   A     ");
    EXPECT_EQ(three[1], &CBF_OtherSoftkey);      // records left over
    EXPECT_EQ(three[2], &CBF_PreviousSoftkeyLocked);
    const CommandEntry* six[6];
    CBF_FillSoftkeys(&entry, six, 6, false);
    EXPECT_EQ(six[3], &CBF_EmptySoftkey);
    EXPECT_EQ(six[4], &CBF_EmptySoftkey);
}

}  // namespace

namespace {

// Handlers are plain functions that cannot capture a local variable, so the tally lives here. It
// adds up across runs until a test clears it.
int g_option_hits = 0;
// Adds the value of the record that was matched. With 1 for BYTE and 10 for WORD the sum shows
// which handlers ran: 11 means one of each.
int CountOption(CommandValue v) {
    g_option_hits += static_cast<int>(v);
    return 1;
}

TEST_F(ArgsTest, OptionsAndTheRecordsOfTheArgument) {
    static const CommandEntry options[] = {
        {CMD_KEYWORD, "B", "BYTE", "  Byte   ", 1, CountOption, nullptr},
        {CMD_KEYWORD, "W", "WORD", "  Word   ", 10, CountOption, nullptr},
        {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
    };
    g_option_hits = 0;
    EXPECT_EQ(Run("/Byte /W", [&] { CBF_ReadOptions(options); }), "");
    EXPECT_EQ(g_option_hits, 11);
    EXPECT_EQ(Run("/Long", [&] { CBF_ReadOptions(options); }), "##cbf_invcomm");
    g_option_hits = 0;
    // CBF_ReadOption handles a single option and returns 1 when it ran one. The tally is not
    // cleared before the next case, which matches the bare word without a '/' and brings it from
    // 10 to 20.
    EXPECT_EQ(Run("/w", [&] { EXPECT_EQ(CBF_ReadOption(options), 1); }), "");
    EXPECT_EQ(g_option_hits, 10);
    EXPECT_EQ(Run("word", [&] { CBF_TryKeywordAndRun(options); }), "");
    EXPECT_EQ(g_option_hits, 20);

    // the record of the argument tells what was read; the prompt follows the accepted types
    ASSERT_EQ(Run("P:0x10", [] { CBF_ReadArgument(PAR_BIT_ADDRESS); }), "");
    EXPECT_STREQ(CBF_TopArgument()->record->label, "<address>");
    ASSERT_EQ(Run("", [] { CBF_ReadArgument(PAR_BIT_HEX | CBF_ARG_EMPTY); }), "");
    EXPECT_STREQ(CBF_TopArgument()->record->label, "  [ok]   ");
    ASSERT_EQ(Run("/x", [] { CBF_ReadArgument(PAR_BIT_HEX | CBF_ARG_EMPTY | CBF_ARG_OPTIONS); }), "");
    EXPECT_STREQ(CBF_TopArgument()->record->label, " options ");
    const CommandEntry* keys[8];
    // The three accepted forms give one record each: empty, option and value. They come first, and
    // the slots behind them are filled with the empty softkey.
    CBF_FillSoftkeys(CBF_TopArgument(), keys, 8, false);
    EXPECT_STREQ(keys[0]->label, "  [ok]   ");  // only the records that fit are offered
    EXPECT_STREQ(keys[1]->label, " options ");
    EXPECT_STREQ(keys[2]->label, " <value> ");
    EXPECT_EQ(keys[3], &CBF_EmptySoftkey);
}

}  // namespace
