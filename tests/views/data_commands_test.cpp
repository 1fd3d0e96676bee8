// Data.Set, Out, In, STRING, COPY, Find, ComPare, GOTO, the memory functions and EVAL, run as
// command lines on the simulator.
#include "data_fixture.h"
#include "expr/genfunc.h"
#include "expr/genfunc_neighbours.h"
#include "views/data_funcs.h"
#include "views/data_marks.h"
#include "views/data_set.h"
#include "win/area.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Runs the memory commands as typed lines and checks what they leave in target memory, on the
// message line and in the tracked address. Run returns an empty string on success and an error key
// such as ##cbf_valtoolarge on failure, so refused input is tested in the same way as accepted
// input. Data.Set, Data.Find and Data.ComPare remember where they stopped, which makes the order
// of the lines within a test matter. Many checks also read just past the written bytes and count
// on untouched memory being 0. MemoryFunctions adds the evaluation of expressions that read the
// same memory.
TEST_F(DataViews, SetWritesListsAndContinuesBehindTheLastWrite) {
    ASSERT_EQ(Run("Data.Set 0x1000 0x12 0x34"), "");
    EXPECT_EQ(Read(0x1000, 2), (Bytes{0x12, 0x34}));
    // The comma stands for the address behind the last write: two bytes went to 0x1000, so these
    // land at 0x1002.
    ASSERT_EQ(Run("Data.Set , 0x56 0x78"), "");
    EXPECT_EQ(Read(0x1000, 4), (Bytes{0x12, 0x34, 0x56, 0x78}));
    // A format switch holds for the values after it. The word is stored in the target's big-endian
    // order as 12 34, and after %LE the long is stored as 44 33 22 11.
    ASSERT_EQ(Run("Data.Set 0x1010 %Word 0x1234 %LE %Long 0x11223344"), "");
    EXPECT_EQ(Read(0x1010, 6), (Bytes{0x12, 0x34, 0x44, 0x33, 0x22, 0x11}));
    ASSERT_EQ(Run("Data.Set 0x1020 \"AB\" 0"), "");
    EXPECT_EQ(Run("Data.Set D: 0x12"), "##cbf_serror");
    EXPECT_EQ(Read(0x1020, 3), (Bytes{'A', 'B', 0}));
}

TEST_F(DataViews, SetFillsRangesWithTheRepeatedList) {
    // The end of a range is part of it, so 0x1000--0x100A is 11 bytes: the list fits three times
    // and is cut after 1 2. The twelfth byte must stay 0.
    ASSERT_EQ(Run("Data.Set 0x1000--0x100A 1 2 3"), "");
    EXPECT_EQ(Read(0x1000, 12), (Bytes{1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 0}));
    // 10,000 bytes of a 3-byte list: the blocks keep the list whole across their borders.
    ASSERT_EQ(Run("Data.Set 0x2000++0x270F 0xA 0xB 0xC"), "");
    // The number behind ++ is the distance to the last byte: 0x270F is 9,999, hence 10,000 bytes.
    const Bytes all = Read(0x2000, 10000);
    // A fatal check stops at the first wrong byte; otherwise a single shift could print thousands
    // of failures.
    for (std::size_t i = 0; i < all.size(); ++i) ASSERT_EQ(all[i], 0xA + i % 3) << i;
    EXPECT_EQ(Read(0x2000 + 10000, 1), (Bytes{0}));
    ASSERT_EQ(Run("Data.Set 0x3000--0x3003 0x12 0x34 /VERIFY"), "");
    EXPECT_EQ(Read(0x3000, 4), (Bytes{0x12, 0x34, 0x12, 0x34}));
}

TEST_F(DataViews, OutInAndTheirLimits) {
    ASSERT_EQ(Run("Data.Out 0x1000 1 2 3 4"), "");
    EXPECT_EQ(Read(0x1000, 2), (Bytes{4, 0}));   // every value to the same port address
    Write(0x1100, {0xAB, 0xCD, 0xEF, 0x01});
    // The count repeats the read at one address, as for a port. Four reads give AB four times, not
    // AB CD EF 01.
    ASSERT_EQ(Run("Data.In 0x1100 4"), "");
    EXPECT_EQ(Message(), "  D:001100 = AB AB AB AB");
    ASSERT_EQ(Run("Data.In 0x1100 /WORD /LE"), "");
    EXPECT_EQ(Message(), "  D:001100 = CDAB");
    ASSERT_EQ(Run("Data.In 0x1100 2 /LONG"), "");
    EXPECT_EQ(Message(), "  D:001100 = ABCDEF01 ABCDEF01");
    // The trailing dot makes this decimal 21, one of the two counts refused here; 0 is the other.
    EXPECT_EQ(Run("Data.In 0x1100 21."), "##cbf_valtoolarge");
    EXPECT_EQ(Run("Data.In 0x1100 0"), "##cbf_valtoosmall");
}

TEST_F(DataViews, StringPrintsUpToTheFirstZeroByte) {
    // The two characters behind the zero byte must not be printed.
    Write(0x1000, {'h', 'e', 'l', 'l', 'o', 0, 'x', 'y'});
    AREA_ResetForTests();
    ASSERT_EQ(Run("Data.STRING 0x1000--0x1010"), "");
    EXPECT_EQ(AREA_LineText(0, 0), "hello");
    // With both ends included this range is 0x1002 or 4,098 bytes long, and the command refuses
    // it.
    EXPECT_EQ(Run("Data.STRING 0x1000--0x2001"), "##cbf_valtoolarge");
}

// A bare Data.Find goes on from the last match with the stored pattern and range. The matches lie
// at 0x1001 and 0x1800; the third search reports none, and the one after it begins at the start of
// the range again.
TEST_F(DataViews, FindReportsMatchesFindsTheNextAndStartsAgain) {
    Write(0x1000, {0x00, 0x34, 0x00, 0x00});
    Write(0x1800, {0x34});
    ASSERT_EQ(Run("Data.Find 0x1000--0x1FFF 0x34"), "");
    EXPECT_EQ(Message(), "data 34 found in D:0x1000--0x1FFF at D:0x1001");
    EXPECT_EQ(PAR_Neighbours().found, 1);
    AddressValue t{};
    ASSERT_TRUE(EMU_TrackDataAddress(&t));
    EXPECT_EQ(t.offset, 0x1001u);
    ASSERT_EQ(Run("Data.Find"), "");
    EXPECT_EQ(Message(), "data 34 found in D:0x1000--0x1FFF at D:0x1800");
    ASSERT_EQ(Run("Data.Find"), "");
    EXPECT_EQ(Message(), "data 34 not found in D:0x1000--0x1FFF");
    EXPECT_EQ(PAR_Neighbours().found, 0);
    ASSERT_EQ(Run("Data.Find"), "");
    EXPECT_EQ(Message(), "data 34 found in D:0x1000--0x1FFF at D:0x1001");
    // Backwards from the range end; a pattern across a chunk border is found.
    ASSERT_EQ(Run("Data.Find /Back"), "");
    // The search runs down from the last match at 0x1001, and nothing lies below it in the range.
    // Had it begun at the range end, it would have met the byte at 0x1800.
    EXPECT_EQ(Message(), "data 34 not found in D:0x1000--0x1FFF");
    // 3,840 is 0xF00, so 0x55 is the last byte of the first chunk, at 0x1EFF, and 0x66 is the
    // first byte of the next.
    Write(0x1000 + 3840 - 1, {0x55, 0x66});
    ASSERT_EQ(Run("Data.Find 0x1000--0x1FFF 0x55 0x66"), "");
    EXPECT_EQ(Message(), "data 55 66 found in D:0x1000--0x1FFF at D:0x1EFF");
}

TEST_F(DataViews, FindSetupLimitsAndBackwardsFromZero) {
    // Without a stored search the command still succeeds and says so on the message line, so this
    // test needs a session that starts with none.
    EXPECT_EQ(Run("Data.Find"), "");
    EXPECT_EQ(Message(), "not setup");
    std::string list;
    for (int i = 0; i < 31; ++i) list += " 1";
    EXPECT_EQ(Run("Data.Find 0x1000--0x1FFF" + list), "##cbf_nomorearg");
    // With /NoFind the pattern and range are stored and nothing is searched, which leaves the
    // message line empty.
    ASSERT_EQ(Run("Data.Find 0--0xFF 0x77 /NoFind"), "");
    EXPECT_EQ(Message(), "");
    ASSERT_EQ(Run("Data.Find /Back"), "");
    EXPECT_EQ(Message(), "data 77 not found in D:0x0--0xFF");
    // A match at address 0 has no address below it. The next backward search must end there, since
    // stepping down from 0 in an unsigned offset would wrap to the top of the address space.
    Write(0, {0x77});
    ASSERT_EQ(Run("Data.Find /Back"), "");
    EXPECT_EQ(Message(), "data 77 found in D:0x0--0xFF at D:0x0");
    ASSERT_EQ(Run("Data.Find /Back"), "");
    EXPECT_EQ(Message(), "data 77 not found in D:0x0--0xFF");
}

TEST_F(DataViews, CompareReportsTheNextDifference) {
    EXPECT_EQ(Run("Data.ComPare"), "");
    EXPECT_EQ(Message(), "not setup");
    ASSERT_EQ(Run("Data.ComPare 0x1000--0x10FF 0x2000"), "");
    EXPECT_EQ(Message(), "no difference found in D:0x1000--0x10FF/D:0x2000");
    EXPECT_EQ(PAR_Neighbours().found, 0);
    Write(0x1010, {0x12});
    Write(0x2020, {0x34});
    // Both addresses move together, so offset 0x10 is reported as 0x1010 and 0x2010, with the
    // bytes in the order first area, second area. The bare command then goes on behind that place
    // and finds offset 0x20.
    ASSERT_EQ(Run("Data.ComPare 0x1000--0x10FF 0x2000"), "");
    EXPECT_EQ(Message(), "difference 12/00 found in D:0x1000--0x10FF/D:0x2000 at D:0x1010/D:0x2010");
    EXPECT_EQ(PAR_Neighbours().found, 1);
    ASSERT_EQ(Run("Data.ComPare"), "");
    EXPECT_EQ(Message(), "difference 00/34 found in D:0x1000--0x10FF/D:0x2000 at D:0x1020/D:0x2020");
    ASSERT_EQ(Run("Data.ComPare"), "");
    EXPECT_EQ(Message(), "no difference found in D:0x1000--0x10FF/D:0x2000");
}

TEST_F(DataViews, CopyMovesOverlappingAreasWithoutSmearing) {
    Bytes source;
    // The values run from 1 to 255 and then wrap to 0, so neighbouring bytes differ and a byte
    // copied twice is noticed.
    for (int i = 0; i < 0x100; ++i) source.push_back(static_cast<std::uint8_t>(i + 1));
    Write(0x1000, source);
    // The target starts one byte above the source. Copied from the low end, the first byte would
    // overwrite the second before that was read, and 1 would spread over the whole area. The copy
    // back down needs the opposite order.
    ASSERT_EQ(Run("Data.COPY 0x1000--0x10FF 0x1001"), "");
    Bytes up = Read(0x1000, 0x101);
    EXPECT_EQ(up[0], 1);
    EXPECT_TRUE(std::equal(source.begin(), source.end(), up.begin() + 1));
    ASSERT_EQ(Run("Data.COPY 0x1001--0x1100 0x1000"), "");
    EXPECT_EQ(Read(0x1000, 0x100), source);
    // Blocks of 4,096 bytes: a copy over several of them, upwards.
    Bytes big(10000);
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 13);
    Write(0x4000, big);
    // 0x270F is the distance to the last byte again, so 10,000 bytes are moved: two full blocks
    // and one of 1,808.
    ASSERT_EQ(Run("Data.COPY 0x4000++0x270F 0x4100"), "");
    EXPECT_EQ(Read(0x4100, 10000), big);
    // A width writes whole units: the partial first and last units keep their other bytes.
    Write(0x6000, {0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8});
    Write(0x7000, {0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xB8});
    // Four bytes from 0x7001 touch the longs at 0x7000 and 0x7004. The byte at 0x7000 and the
    // three from 0x7005 on belong to those units but not to the copy, and must keep their B
    // values.
    ASSERT_EQ(Run("Data.COPY 0x6000--0x6003 0x7001 /Long"), "");
    EXPECT_EQ(Read(0x7000, 8), (Bytes{0xB1, 0xA1, 0xA2, 0xA3, 0xA4, 0xB6, 0xB7, 0xB8}));
}

TEST_F(DataViews, GotoPublishesTheTrackedAddress) {
    ASSERT_EQ(Run("Data.GOTO 0x1234"), "");
    AddressValue p{}, d{};
    ASSERT_TRUE(EMU_TrackProgramAddress(&p));
    ASSERT_TRUE(EMU_TrackDataAddress(&d));
    EXPECT_EQ(p.offset, 0x1234u);
    EXPECT_EQ(d.offset, 0x1234u);
    // A window in track mode follows it.
    ASSERT_EQ(Run("Data.dump /TRACK"), "");
    ASSERT_EQ(Run("Data.GOTO 0x2000"), "");
    Refresh();
    EXPECT_GE(FindRow(Model(), "D:002000"), 0) << GUI_ModelText();
}

class MemoryFunctions : public DataViews {
protected:
    // Evaluates the text and returns the error key, empty on success. The integer is read from the
    // result in any case, so it has a meaning just for a numeric result without an error. Text is
    // copied to str for a string result alone; after other results str still holds the previous
    // string.
    std::string Eval(const std::string& text, std::uint64_t* value) {
        std::uint32_t type = 0;
        const std::string key = Over(text.c_str(), [&] { type = PAR_Evaluate(0xFFFF, PAR_SW_NOSYNTAX); });
        *value = PAR_Result().value.u;
        if (type == PAR_BIT_STRING) str = PAR_Result().value.s;
        return key;
    }
    std::string str;
};

TEST_F(MemoryFunctions, ReadTheTargetInEachWidthAndOrder) {
    Write(0x1000, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0});
    Write(0x1010, {0xFF, 0xFF, 0xFF, 0xFE});
    struct Case {
        const char* text;
        std::uint64_t value;
    };
    // Functions without an order suffix agree with the .BE ones, as the target is big-endian. D.SL
    // extends the sign, so FF FF FF FE becomes -2 over 64 bits where DATA.LONG gives 0xFFFFFFFE.
    const Case cases[] = {
        {"D.B(0x1000)", 0x12},
        {"DATA.BYTE(D:0x1001)", 0x34},
        {"D.W(0x1000)", 0x1234},
        {"D.W.LE(0x1000)", 0x3412},
        {"D.W.BE(0x1000)", 0x1234},
        {"D.L(0x1000)", 0x12345678},
        {"D.L.LE(0x1000)", 0x78563412},
        {"DATA.LONG(0x1010)", 0xFFFFFFFE},
        {"D.SL(0x1010)", static_cast<std::uint64_t>(-2)},
        {"D.TB(0x1000)", 0x123456},
        {"D.Q(0x1000)", 0x123456789ABCDEF0ull},
        {"D.Q.LE(0x1000)", 0xF0DEBC9A78563412ull},
        {"D.Q.BE(0x1000)", 0x123456789ABCDEF0ull},
        {"D.L(0x1000)+1", 0x12345679},
    };
    for (const Case& c : cases) {
        std::uint64_t v = 0;
        EXPECT_EQ(Eval(c.text, &v), "") << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
}

TEST_F(MemoryFunctions, StringsAndFlags) {
    Write(0x1000, {'a', 'b', 'c', 0});
    std::uint64_t v = 0;
    EXPECT_EQ(Eval("D.S(0x1000)", &v), "");
    EXPECT_EQ(str, "abc");
    // These 200 bytes have no zero byte in them, so the read ends at its limit of 128 characters.
    Write(0x2000, Bytes(200, 'x'));
    EXPECT_EQ(Eval("DATA.STRING(0x2000)", &v), "");
    EXPECT_EQ(str, std::string(128, 'x'));
    EXPECT_EQ(Eval("FLAG()", &v), "");
    EXPECT_EQ(v, 0u);   // the simulator has no flag memory
}

// Floats in data lists go through the target float formats in the target's (big-endian) order, and
// D.F reads them back.
TEST_F(MemoryFunctions, FloatsInDataListsAndDataFloat) {
    ASSERT_EQ(Run("Data.Set D:0x2000 %F.ID 3.25"), "");
    // 3.25 is 1.625 * 2, which as an IEEE double is 0x400A000000000000, stored with the high byte
    // first.
    EXPECT_EQ(Read(0x2000, 8), (Bytes{0x40, 0x0A, 0, 0, 0, 0, 0, 0}));
    ASSERT_EQ(Run("PRINT D.F(ID, D:0x2000)"), "");
    EXPECT_EQ(Message(), "3.25");
    // A float in a list without a float format is IEEE single; the switches set the order.
    ASSERT_EQ(Run("Data.Set 0x2010 %Word 7 -1.5 %LE %FLOAT.ieeeext10 1.0"), "");
    // The 16 bytes are the word 7, then -1.5 as the single BFC00000, then 1.0 in the ten-byte
    // format. That last value is 3FFF followed by 80 and seven zero bytes, which %LE stores in
    // reverse.
    EXPECT_EQ(Read(0x2010, 16),
              (Bytes{0, 7, 0xBF, 0xC0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F}));
    // 0x2012 is the place of the single, two bytes behind the start because of the word.
    ASSERT_EQ(Run("PRINT DATA.FLOAT(i, 0x2012)"), "");
    EXPECT_EQ(Message(), "-1.5");
    std::uint64_t v = 0;
    EXPECT_EQ(Eval("D.F(IEEEX, 0x2000)", &v), "##EMU_WRONGREG");
    EXPECT_EQ(Run("Data.Set 0x2000 %F.XX 1.0"), "##cbf_invkeyw");
    // A malformed number writes nothing, also of the values before it.
    for (const char* bad : {"Data.Set 0x3000 %F.I 1.0 2.5e", "Data.Set 0x3000 %F.I 1.5.3", "Data.Set 0x3000 -2.5x"}) {
        EXPECT_EQ(Run(bad), "##emu_floatsy") << bad;
        // A 1.0 stored before the error was found would show here as 3F 80, so the whole list has
        // to be read before the first write.
        EXPECT_EQ(Read(0x3000, 4), (Bytes{0, 0, 0, 0})) << bad;
    }
}

TEST_F(MemoryFunctions, PrintShowsTheValue) {
    Write(0x1000, {0x12, 0x34});
    ASSERT_EQ(Run("PRINT D.W.LE(0x1000)"), "");
    EXPECT_EQ(Message(), "3412");
}

TEST_F(MemoryFunctions, EvalStoresNumbersAddressesAndZeroForTheRest) {
    std::uint64_t v = 0;
    ASSERT_EQ(Run("EVAL 0x1234+1"), "");
    EXPECT_EQ(Eval("EVAL()", &v), "");
    EXPECT_EQ(v, 0x1235u);
    std::uint64_t copy = 0;
    // The stored result can be read in two ways, through the EVAL() function and through this
    // call, and both must agree.
    DATA_GetLastEvalResult(&copy);
    EXPECT_EQ(copy, 0x1235u);
    ASSERT_EQ(Run("EVAL D:0x4000"), "");
    EXPECT_EQ(PAR_GetEvalValue(), 0x4000);
    ASSERT_EQ(Run("E \"text\""), "");
    // A string has no number to store, so the value becomes 0 while the type still records a
    // string.
    EXPECT_EQ(PAR_GetEvalValue(), 0);
    EXPECT_EQ(PAR_GetEvalType(), PAR_BIT_STRING);
    ASSERT_EQ(Run("EVAL"), "");
    EXPECT_EQ(PAR_GetEvalType(), PAR_BIT_STRING);   // an empty argument stores nothing
}

}  // namespace
