// The value printer on builder-made types in host memory: what the attributes of the cells say
// (errors, SpotLight levels, tree markers), the cases no C compiler makes (a member of the
// structure's own type, 3-byte numbers), the number formatters, and the "%" switches as the
// format reader leaves them.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/cmd.h"
#include "core/error.h"
#include "hll/hll_format.h"
#include "hll/hll_frame.h"
#include "hll/hll_print.h"
#include "hll/hll_typeprint.h"
#include "hll/hll_value.h"
#include "sym/sym_fixture.h"
#include "win/output.h"

namespace {

// Renders hand-built type descriptions over a small host memory and compares the text and cell
// attributes that come out. Reads of the target go through ReadHost into g_mem, and Print carries
// a type, an address and switches through the current format, a temporary output device and a cell
// buffer back to plain text. The current format, the owning format and the printer's own state are
// global, so SetUp resets them before each fixture test. The plain tests at the end call the
// number formatters, the switch reader and writer and the pointer ranges directly, and reset the
// formats themselves where they use them.
std::vector<std::uint8_t> g_mem;
SymRegisterBlock g_regs;
std::uint32_t g_highestRead = 0;   // the last byte any read reached

// Answers 1 for a read inside g_mem and status 16 for one that passes its end, which the printer
// shows as BUSERR. The high mark is raised before the bounds check, so a refused read counts too.
int ReadHost(std::uint32_t a, std::uint32_t, std::uint8_t* b, int n) {
    g_highestRead = std::max(g_highestRead, a + static_cast<std::uint32_t>(n) - 1);
    if (a + static_cast<std::uint32_t>(n) > g_mem.size()) return 16;
    std::memcpy(b, g_mem.data() + a, static_cast<std::size_t>(n));
    return 1;
}
SymRegisterBlock* Regs() { return &g_regs; }

// The meaning of data and count depends on the kind: constants and their number for an enum,
// members and their number for a structure, the element type for a set, the target type for a
// pointer. kindData keeps the bare pointer, so the caller's arrays have to outlive every print of
// the type.
HllType Named(const char* name, std::uint8_t kind, std::uint32_t size, void* data = nullptr, std::uint32_t count = 0) {
    HllType t{};
    t.name = name;
    t.nameLength = static_cast<std::uint16_t>(std::strlen(name));
    t.typeKind = kind;
    t.size = size;
    t.kindData = data;
    t.count = count;
    return t;
}

// The rows lie one after another in cells, 120 to a row; text has the trailing blanks of each row
// cut off.
struct Printed {
    std::string text;
    std::vector<std::uint32_t> cells;
};

class HllPrint : public SymTest {
  public:
    void SetUp() override {
        SymTest::SetUp();
        HLL_ResetFrame();
        HLL_ResetValueState();
        HLL_ResetFormats();
        HLL_ResetPrinter();
        // 0x400 bytes, zeroed for each test, so target addresses are plain offsets and unwritten
        // values read as 0.
        g_mem.assign(0x400, 0);
        g_regs = SymRegisterBlock{};
        g_regs.valid = 1;
        SYM_TargetAccess().readMemory = ReadHost;
        SYM_TargetAccess().currentRegisters = Regs;
        record_ = std::make_unique<HllExpression>();
        HLL_SetCurrent(record_.get());
        // Scratch comes last because the expression record has to be the current one first. A
        // failed ASSERT here keeps the test body from running.
        ASSERT_EQ(HLL_InitScratch(), 1);
    }
    // Undoes SetUp in reverse: scratch goes while its record is still current, and the record is
    // unhooked before the fixture's destructor frees it. The line arrays hang on entry_, so they
    // are released here while it still exists.
    void TearDown() override {
        HLL_ResetScratch();
        HLL_SetCurrent(nullptr);
        HLL_FreeFormatArrays(&entry_);
        HLL_ResetFormats();
        SymTest::TearDown();
    }

    // Prints the object of the type at the address with the switches given, in `lines` rows of
    // 120 cells of the window colours; the text of all rows, one per line.
    Printed Print(HllType* type, std::uint32_t address, std::initializer_list<std::pair<int, int>> switches = {},
                  int lines = 1) {
        // A fresh format each time; an entry's own line arrays, or one line as Var.PRINT prints.
        VarFormat& f = HLL_CurrentFormat();
        // f refers to the global current format, so this assignment also drops the line arrays of
        // the previous print. For an entry they are attached again below, which is how open nodes
        // and SpotLight levels survive from one Print to the next.
        f = HLL_DefaultFormat();
        if (HLL_OwningFormat() == &entry_) {
            f.lineStates = entry_.lineStates;
            f.changes = entry_.changes;
            f.derived = entry_.derived;
            f.lineCount = entry_.lineCount;
        } else {
            f.sw[VF_OPEN] = VAR_OPEN_EFFECT;
        }
        // The switches go on after the defaults and before the normalisation, so a test can
        // replace VF_OPEN as set above, and the printer sees only a normalised combination.
        for (auto [s, v] : switches) f.sw[s] = static_cast<std::int8_t>(v);
        HLL_NormaliseFormat(&f);
        Printed p;
        p.cells.assign(static_cast<std::size_t>(120 * lines), WIN_MakeCell(' ', 0x4000));
        const OutputDevice saved = WIN_Output();
        // The device writes straight into p.cells, so the vector must not be resized until the
        // saved device is back.
        WIN_OutputToCellBuffer(p.cells.data(), 120, 0, 119, 0, lines - 1, true);
        WIN_SetPosition(0, 0);
        HLL_SetColours(HLL_WindowColours());
        // Errors raised while printing end inside the catcher, so the output device is restored
        // below in that case too, and the failure shows as a result other than 1.
        EXPECT_EQ(HLL_RunCatching([&] {
                      HllValue* v = HLL_NewMemoryValue(type, address, 0);
                      // With the tree switch on and an open level of 0 or more the value gets a
                      // whole entry line, marker and "x = " included; otherwise only the bare
                      // value is printed.
                      if (f.sw[VF_TREE] && f.sw[VF_OPEN] >= 0) HLL_PrintEntryLine("x", v);
                      else {
                          HLL_BeginValueLine();
                          HLL_PrintFormattedValue(v);
                      }
                  }),
                  1);
        WIN_Output() = saved;
        for (int l = 0; l < lines; ++l) {
            // 120 characters and the terminator.
            char text[121];
            HLL_CellsToText(p.cells.data() + 120 * l, 120, text, sizeof text);
            std::string s = text;
            while (!s.empty() && s.back() == ' ') s.pop_back();
            p.text += (l ? "\n" : "") + s;
        }
        return p;
    }
    // The attribute byte of the first cell that shows `c`.
    static std::uint32_t AttributeOf(const Printed& p, char c) {
        for (std::uint32_t cell : p.cells)
            if (static_cast<char>(WIN_CellChar(cell)) == c) return WIN_CellAttribute(cell);
        // No expected attribute has this value, so a character that was not printed fails the
        // comparison.
        return 0xFFFF;
    }
    // High byte first, the order in which the tests expect 2-byte values to be read: Put16(0x20,
    // 6) stores 00 06.
    void Put16(std::uint32_t at, std::uint32_t v) {
        g_mem[at] = static_cast<std::uint8_t>(v >> 8);
        g_mem[at + 1] = static_cast<std::uint8_t>(v);
    }
    // Owning entry format with its own line arrays, as a Var window entry has.
    void UseEntryFormat() {
        // Has to run before HLL_GrowLineState and Print: the first needs the owner in place, and
        // the second picks the entry's arrays only when entry_ is the owning format.
        entry_ = HLL_DefaultFormat();
        HLL_SetOwningFormat(&entry_);
        HLL_CurrentFormat() = entry_;
    }

    HllType intT = Named("int", HK_SIGNED, 2);
    HllType boolT = Named("bool", HK_BOOL, 1);
    HllType u24 = Named("u24", HK_UNSIGNED, 3);
    std::unique_ptr<HllExpression> record_;
    VarFormat entry_{};
};

TEST_F(HllPrint, ScalarsAndTheErrorAttribute) {
    // A bool byte of 2 is neither FALSE nor TRUE, so the number itself is printed and marked as an
    // error.
    g_mem[0x10] = 2;
    g_mem[0x11] = 1;
    Printed two = Print(&boolT, 0x10);
    EXPECT_EQ(two.text, "2");
    EXPECT_EQ(AttributeOf(two, '2'), 0x44u);  // window set: error attribute
    Printed one = Print(&boolT, 0x11, {{VF_HEX, 1}});
    EXPECT_EQ(one.text, "TRUE");  // five cells, never followed by other forms
    EXPECT_EQ(AttributeOf(one, 'T'), 0x40u);

    // The third field is the length of the name. Value 6 occurs twice to show that the search goes
    // on after the first match; 3 has no constant and falls back to the marked number.
    HllEnumConstant constants[] = {{6, "AZURE", 5}, {0, "RED", 3}, {6, "BLUE", 4}};
    HllType color = Named("enum color", HK_ENUM, 2, constants, 3);
    Put16(0x20, 6);
    Put16(0x22, 3);
    EXPECT_EQ(Print(&color, 0x20).text, "AZURE = BLUE");  // both names, in declaration order
    Printed missing = Print(&color, 0x22);
    EXPECT_EQ(missing.text, "3");
    EXPECT_EQ(AttributeOf(missing, '3'), 0x44u);

    g_mem[0x30] = 0x12;
    g_mem[0x31] = 0x34;
    g_mem[0x32] = 0x56;
    EXPECT_EQ(Print(&u24, 0x30, {{VF_HEX, 1}}).text, "0x123456");
    // 0x123456 is 1193046, seven digits. The fixed form of a 3-byte number is as wide as 16777215,
    // eight digits, hence the one leading blank.
    EXPECT_EQ(Print(&u24, 0x30, {{VF_HEX, 0}, {VF_FIXED, 1}}).text, " 1193046");
    // Outside the memory: the read status, not an error.
    EXPECT_EQ(Print(&intT, 0x3FF).text, "BUSERR");
}

// A set prints its members in runs as values of the element type; whole bytes of members join
// a run; DUMP adds the set's own bytes; a narrow line ends before a run it cannot start.
TEST_F(HllPrint, SetsInRunsOfTheirMembers) {
    HllType set = Named("set", HK_SET, 4, &intT);
    // Member n is bit n % 8 of byte n / 8, lowest bit first. 0x3A has bits 1, 3, 4 and 5, and 0x02
    // in the next byte is member 8 + 1 = 9, which gives [1,3..5,9]. In the third case the run
    // starts at bit 7 of byte 0, takes all of byte 1 and ends with bit 0 of byte 2, so it is
    // 7..16.
    const struct {
        std::uint8_t bytes[4];
        const char* text;
    } cases[] = {
        {{0x3A, 0x02, 0, 0}, "[1,3..5,9]"},
        {{0, 0, 0, 0}, "[]"},
        {{0x80, 0xFF, 0x01, 0}, "[7..16]"},
        {{0, 0, 0, 0x80}, "[31]"},
        {{0xFF, 0xFF, 0xFF, 0xFF}, "[0..31]"},
    };
    for (const auto& c : cases) {
        std::memcpy(&g_mem[0x40], c.bytes, 4);
        EXPECT_EQ(Print(&set, 0x40).text, c.text);
    }
    HllEnumConstant constants[] = {{0, "RED", 3}, {1, "GREEN", 5}, {2, "BLUE", 4}};
    HllType color = Named("enum color", HK_ENUM, 2, constants, 3);
    HllType colors = Named("colors", HK_SET, 1, &color);
    // Bits 0 and 2 without bit 1 make two separate members; 0x07 below closes the gap and turns
    // them into one run.
    g_mem[0x50] = 0x05;
    EXPECT_EQ(Print(&colors, 0x50).text, "[RED,BLUE]");
    EXPECT_EQ(Print(&colors, 0x50, {{VF_DUMP, 1}}).text, "[RED,BLUE] = <05>");
    g_mem[0x50] = 0x07;
    EXPECT_EQ(Print(&colors, 0x50).text, "[RED..BLUE]");
}

TEST_F(HllPrint, MembersOfTheStructuresOwnTypeAndPointersOfItsType) {
    // struct s { int id; struct s self; struct s *next; } as builders can make it.
    HllType s = Named("struct s", HK_STRUCT, 6);
    HllType ps = Named("struct s *", HK_POINTER, 2, &s);
    // The first field is the offset in bits, so "self" and "next" both start at byte 2 and
    // overlap.
    HllMember m[] = {{0, "id", 2, 0, 0, &intT}, {16, "self", 4, 0, 0, &s}, {16, "next", 4, 0, 0, &ps}};
    s.kindData = m;
    s.count = 3;
    Put16(0x40, 7);
    // "next" points back to the structure that holds it, so following it without a stop would
    // never end.
    Put16(0x42, 0x40);
    EXPECT_EQ(Print(&s, 0x40).text, "(id = 7, self = SELF, next = 0x40)");
    // The pointer is followed once. Inside that copy 0x40 is already being shown, so "next" stays
    // a bare address there.
    EXPECT_EQ(Print(&s, 0x40, {{VF_RECURSIVE, 1}, {VF_NAME, 0}}).text,
              "(7, SELF, 0x40 -> (7, SELF, 0x40))");
}

TEST_F(HllPrint, FirstFiveOfAnIntPointerIsAnOpenNodeOfFiveLines) {
    HllType pint = Named("int *", HK_POINTER, 2, &intT);
    Put16(0x50, 0x60);
    // Six values are stored, 10 to 15, so that a sixth line would show up if the node did not stop
    // at five.
    for (int i = 0; i < 6; ++i) Put16(0x60 + 2 * static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(10 + i));
    UseEntryFormat();
    // The next line writes through the array this call provides, so the test must not go on
    // without it.
    ASSERT_EQ(HLL_GrowLineState(0), 1);
    HLL_CurrentFormat().lineStates[0] = VL_FIRST5;
    // One line for the pointer itself and one for each of the five elements. The print below gets
    // seven rows, and the unused last one leaves the final line break in the text.
    EXPECT_EQ(HLL_ValueLineCount(&pint, 0), 6);
    Printed p = Print(&pint, 0x50, {}, 7);
    EXPECT_EQ(p.text, "- x = 0x60 -> (\n  ( 10,\n  ( 11,\n  ( 12,\n  ( 13,\n  ( 14)\n");
    EXPECT_EQ(WIN_CellTag(p.cells[0]), HLL_TREE_TAG);
    // Closed again: one line.
    HLL_CurrentFormat().lineStates[0] = 0;
    EXPECT_EQ(Print(&pint, 0x50, {}, 2).text, "+ x = 0x60\n");
}

TEST_F(HllPrint, ElementsBelowTheVisibleRowsAreNotRead) {
    HllArrayBounds b{0, 199, &intT, nullptr};
    HllType arr = Named("int[200]", HK_ARRAY, 400, &b);
    // SetUp does not touch this mark, so it would still hold the reads of earlier tests.
    g_highestRead = 0;
    const Printed p = Print(&arr, 0x100, {{VF_OPEN, 1}}, 4);
    EXPECT_EQ(p.text, "- x = (\n  ( 0,\n  ( 0,\n  ( 0,");
    // Four rows hold the header and three elements of 2 bytes, so the last byte needed is 0x100 +
    // 6 - 1 = 0x105. The whole array would reach up to 0x28F.
    EXPECT_GE(g_highestRead, 0x105u);
    EXPECT_LT(g_highestRead, 0x180u);  // one cache window holds every visible element
}

TEST_F(HllPrint, SpotLightFadesALevelPerStopAndSkipsTheSeventeenthValue) {
    HllArrayBounds b{0, 16, &intT, nullptr};
    HllType arr = Named("int[17]", HK_ARRAY, 34, &b);
    // Gives the low attribute byte of the first digit cell that belongs to the element, or 0xFFFF
    // when the element shows no digit.
    auto level = [&](const Printed& p, int element) {
        // The element's digit cell: "+ x = (" then two cells per "n, " ... find the element's slot.
        for (std::uint32_t cell : p.cells)
            if (HLL_CellSlot(cell) == element && WIN_CellChar(cell) >= '0' && WIN_CellChar(cell) <= '9')
                return WIN_CellAttribute16(cell) & 0xFFu;
        return 0xFFFFu;
    };
    UseEntryFormat();
    const std::initializer_list<std::pair<int, int>> sl = {{VF_SPOTLIGHT, 1}};
    // Stores the zeros as the values to compare with; a change can only be seen against an earlier
    // print.
    Print(&arr, 0x100, sl);  // first sight
    for (int i = 0; i < 17; ++i) Put16(0x100 + 2 * static_cast<std::uint32_t>(i), 1);
    // While this is set each Print counts as a new stop, so every call below lowers the level by
    // one: 0x5E, 0x5C, 0x5A, 0x58, then the normal 0x40. One more Print in between would shift all
    // later expectations.
    HLL_SetRunStateChanged(true);
    Printed changed = Print(&arr, 0x100, sl);
    EXPECT_EQ(level(changed, 0), 0x5Eu);
    EXPECT_EQ(level(changed, 15), 0x5Eu);
    EXPECT_EQ(level(changed, 16), 0x40u);  // the 17th value of the line
    EXPECT_EQ(level(Print(&arr, 0x100, sl), 0), 0x5Cu);
    EXPECT_EQ(level(Print(&arr, 0x100, sl), 0), 0x5Au);
    EXPECT_EQ(level(Print(&arr, 0x100, sl), 0), 0x58u);
    EXPECT_EQ(level(Print(&arr, 0x100, sl), 0), 0x40u);  // level 1: no highlight
    // The flag is global and would make prints of later tests count as stops.
    HLL_SetRunStateChanged(false);
}

TEST_F(HllPrint, TypeDescriptionsFollowTheCountWordAndTheAccessOfTheMembers) {
    // Prints the description into a text buffer instead of cells. The end of the text is taken
    // from the output column, so the terminator has to be set before the saved device is put back;
    // 199 characters leave room for it.
    auto described = [](HllType* t, bool typeSwitch) {
        HLL_ResetFormat();
        HLL_CurrentFormat().sw[VF_TYPE] = typeSwitch ? 1 : 0;
        char text[200] = {};
        const OutputDevice saved = WIN_Output();
        WIN_OutputToText(text, 199);
        HLL_PrintType(t, 199, -1);
        text[WIN_Output().column] = 0;
        WIN_Output() = saved;
        return std::string(text);
    };
    HllType odd = Named("odd", HK_REAL, 4, nullptr, 2);  // 4 bytes, but the count word says double
    EXPECT_EQ(described(&odd, true), " (real 32 bits,ieee-double)");
    EXPECT_EQ(described(&odd, false), "");
    // Flag 0x02 makes "b" private. The access is written only where it changes, so "a" has no
    // label and "c" needs "public:" again. The structure is described even with the type switch
    // off, unlike the real above.
    HllMember m[] = {{0, "a", 1, 0, 0, &intT}, {16, "b", 1, 0x02, 0, &intT}, {32, "c", 1, 0, 0, &intT}};
    HllType s = Named("struct s", HK_STRUCT, 6, m, 3);
    EXPECT_EQ(described(&s, false), " struct(int a, private: int b, public: int c)");
    // For an integer a count word of 1 means swapped byte order.
    HllType sw = Named("short", HK_SIGNED, 2, nullptr, 1);
    EXPECT_EQ(described(&sw, true), " (signed 16 bits,swapped)");
}

TEST(HllNumberFormats, CompactAndFixedForms) {
    struct Case {
        int (*format)(char*, std::uint32_t, int, bool);
        std::uint32_t value;
        int size;
        bool fixed;
        const char* text;
    };
    // Compact hex drops leading zeros for small values, but a value above 16 bits is padded to its
    // size: 0x10000 takes six digits in 3 bytes and eight in 4. Fixed decimals are as wide as the
    // largest value of the size: 255, 65535 and 16777215 give 3, 5 and 8 columns.
    const Case cases[] = {
        {HLL_FormatHex32, 7, 1, false, "0x7"},          {HLL_FormatHex32, 0x7F, 2, false, "0x7F"},
        {HLL_FormatHex32, 0xFFFF, 2, false, "0xFFFF"},  {HLL_FormatHex32, 0x10000, 3, false, "0x010000"},
        {HLL_FormatHex32, 0x10000, 4, false, "0x00010000"}, {HLL_FormatHex32, 7, 1, true, "0x07"},
        {HLL_FormatHex32, 7, 3, true, "0x000007"},      {HLL_FormatUnsigned32, 7, 1, true, "  7"},
        {HLL_FormatUnsigned32, 7, 2, true, "    7"},    {HLL_FormatUnsigned32, 7, 3, true, "       7"},
        {HLL_FormatUnsigned32, 7, 4, false, "7"},
    };
    char b[32];
    for (const Case& c : cases) {
        c.format(b, c.value, c.size, c.fixed);
        EXPECT_STREQ(b, c.text) << c.value << " " << c.size << " " << c.fixed;
    }
    HLL_FormatSigned32(b, -5, 1, true);
    // Fixed signed numbers have one more column for the sign: -128 needs four.
    EXPECT_STREQ(b, "  -5");
    HLL_FormatSigned64(b, -5, 6, true);
    EXPECT_STREQ(b, "              -5");
    // The low word comes first in the arguments and the high word second; six bytes make twelve
    // digits.
    HLL_FormatHex64(b, 0x89ABCDEF, 0x1234, 6, false);
    EXPECT_STREQ(b, "0x123489ABCDEF");
    HLL_FormatHex64(b, 5, 0, 8, true);
    EXPECT_STREQ(b, "0x0000000000000005");
}

// The format the reader leaves after the switches of a command text.
struct Read {
    VarFormat format;
    // Empty when the text was read without an error, "?" when reading failed but no key was
    // raised.
    std::string key;
};
Read ReadSwitches(const char* text) {
    // Format and error state are both global; without the two resets the switches or the key of
    // the previous text would show up in this result.
    HLL_ResetFormat();
    CBF_ResetErrorState();
    const int ok = CBF_RunOverText(text, [](void*) { HLL_ReadFormatArgs(0); }, nullptr);
    const char* key = CBF_LastRaisedKey();
    return Read{HLL_CurrentFormat(), ok ? "" : key ? key : "?"};
}

TEST(HllFormatSwitches, ReaderAndNormalisation) {
    HLL_ResetFormats();
    Read r = ReadSwitches("%H %D x");
    // Both bases stay on together, and naming one is what turns the automatic choice off.
    EXPECT_EQ(r.format.sw[VF_HEX], 1);
    EXPECT_EQ(r.format.sw[VF_DECIMAL], 1);
    EXPECT_EQ(r.format.sw[VF_AUTO], 0);
    EXPECT_EQ(ReadSwitches("x").format.sw[VF_AUTO], 1);
    {
        // The default gets tree and compact switched off, so that the ones seen after %SL can only
        // come from %SL itself.
        VarFormat d = HLL_StandardFormat();
        d.sw[VF_TREE] = 0;
        d.sw[VF_COMPACT] = 0;
        HLL_SetDefaultFormat(d);
    }
    r = ReadSwitches("%SL x");
    EXPECT_EQ(r.format.sw[VF_TREE], 1);
    EXPECT_EQ(r.format.sw[VF_COMPACT], 1);
    EXPECT_EQ(ReadSwitches("%O.ALL x").format.sw[VF_OPEN], 5);
    EXPECT_EQ(ReadSwitches("%TREE.OPEN x").format.sw[VF_OPEN], 1);
    EXPECT_EQ(ReadSwitches("%O.7 x").key, "##cbf_invcomm");
    EXPECT_EQ(ReadSwitches("%NOSUCH x").key, "##cbf_invcomm");
    r = ReadSwitches("%");
    EXPECT_EQ(r.format.sw[VF_HEX], 1);
    EXPECT_EQ(r.format.sw[VF_METHODS], 1);
    // The default still has the tree off here, so %STD must take the standard format and not the
    // default one.
    EXPECT_EQ(ReadSwitches("%STD x").format.sw[VF_TREE], 1);
    EXPECT_EQ(ReadSwitches("%E.ON %E.OFF x").format.sw[VF_E], 0);
    // Also drops the default format set above, which would otherwise reach the following tests.
    HLL_ResetFormats();
}

TEST(HllFormatSwitches, WrittenBackForAnExpression) {
    HLL_ResetFormats();
    VarFormat f = HLL_DefaultFormat();
    std::string out;
    HLL_AppendFormatSwitches(out, &f, "a + b");
    // %sp is written because the expression contains a blank; the tab at the end of this test has
    // the same effect, even without a format.
    EXPECT_EQ(out, "%sp ");
    f.sw[VF_TREE] = 0;
    // Levels 0 and 5 add nothing, and level 1 is the plain %o without a number.
    for (auto [open, text] : {std::pair{2, "%o.2 "}, {1, "%o "}, {5, ""}, {0, ""}}) {
        f.sw[VF_OPEN] = static_cast<std::int8_t>(open);
        out.clear();
        HLL_AppendFormatSwitches(out, &f, "a");
        EXPECT_EQ(out, text) << open;
    }
    f.sw[VF_TYPE] = 1;
    f.sw[VF_STRING] = 1;
    f.sw[VF_E] = 1;
    out.clear();
    HLL_AppendFormatSwitches(out, &f, "a");
    // The switches come out in the writer's own order, not in the order they were set. VF_OPEN is
    // still 0 from the last round of the loop and adds nothing.
    EXPECT_EQ(out, "%e %t %s ");
    out.clear();
    HLL_AppendFormatSwitches(out, nullptr, "a\tb");
    EXPECT_EQ(out, "%sp ");
}

TEST(HllPointerRanges, FollowedOnlyInsideTheRanges) {
    HLL_ResetFormats();
    // As long as no range is set, pointers are followed without a limit.
    EXPECT_TRUE(HLL_IsPointerAllowed(0x2000));
    // A pair is the first and the last address, both inside the range.
    const std::uint32_t one[] = {0x1000, 0x1FFF};
    ASSERT_EQ(HLL_SetPointerRanges(one, 1), 1);
    EXPECT_TRUE(HLL_IsPointerAllowed(0x1FFF));
    EXPECT_TRUE(HLL_IsPointerAllowed(0x1000));
    EXPECT_FALSE(HLL_IsPointerAllowed(0x2000));
    EXPECT_FALSE(HLL_IsPointerAllowed(0xFFF));
    const std::uint32_t eleven[22] = {};
    EXPECT_EQ(HLL_SetPointerRanges(eleven, 11), 0);
    // A refused list leaves the ranges set before in force.
    EXPECT_EQ(HLL_PointerRangeCount(), 1);
    HLL_ResetFormats();
}

}  // namespace
