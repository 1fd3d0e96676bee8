// Symbol texts: item paths with offsets, line forms, fields cut with the cut marker, labels, quoting.
#include <string>

#include "sym_fixture.h"
#include "win/output.h"

namespace {

// Checks the texts made from addresses, names and types against one small program, p with module
// m. SetUp places its items at addresses chosen for single cases and ends the load, so the tests
// only look things up. Format runs the functions that write into a buffer, while Printed captures
// those that write to the output device.
class Text : public SymTest {
  public:
    void SetUp() override {
        SymTest::SetUp();
        Program("p");
        m = Module("m", 0x1000, 0x1FFF);
        SourceRecord* src = Source("m.c", m);
        main = Function("main", 0x1000, 0x10FF, m);
        v = Static("v", SYM_KIND_VARIABLE, 0x41, 0x8002, 0x8005, m);
        // Ends at 0x7F0F, so it is the nearest static below 0x8000 without covering it; the access
        // test must not name it.
        Static("before", SYM_KIND_VARIABLE, 0x41, 0x7F00, 0x7F0F, m);
        Label("a_label_of_12", 0x9000, m);
        Function("a_long_function_name_of_thirty", 0x3000, 0x30FF, m);
        Static("_under", SYM_KIND_VARIABLE, 0x41, 0xA000, 0xA003, m);
        Static("__double", SYM_KIND_VARIABLE, 0x41, 0xA004, 0xA007, m);
        Static("operator+", SYM_KIND_FUNCTION, 0x41, 0xB000, 0xB0FF, m);
        // Lies just below main, so main's first line is 2, and line numbers relative to the
        // function differ from those in the source.
        Line(0x0FF0, 0x0FFF, 1, 1, src);
        Line(0x1000, 0x100F, 2, 2, src);
        Line(0x1010, 0x101F, 3, 3, src);
        Line(0x1020, 0x10FF, 4, 4, src);
        Finish();
    }
    // What a print call writes into a field.
    template <class F>
    static std::string Printed(F f, int* result = nullptr) {
        char text[256];
        std::memset(text, 0, sizeof text);
        WIN_OutputToText(text, 200);
        const int r = f();
        if (result) *result = r;
        // Read before the reset, while the device still writes to text. Taking the length from the
        // column keeps the trailing blanks of padded fields.
        const int n = WIN_Output().column;
        WIN_ResetOutputDevice();
        return std::string(text, static_cast<std::size_t>(n));
    }
    static std::string Format(int (*fn)(char*, std::uint32_t), std::uint32_t a) {
        char buf[4096];
        const int n = fn(buf, a);
        // Each function passed in must return the length of its text without the terminator, 0 for
        // an empty one.
        EXPECT_EQ(n, static_cast<int>(std::strlen(buf)));
        return buf;
    }
    SymbolModule* m = nullptr;
    FunctionRecord* main = nullptr;
    SymbolItem* v = nullptr;
};

TEST_F(Text, SymbolPlusOffsetWithAndWithoutTheProgramLevel) {
    EXPECT_EQ(Format(SYM_FormatAddressSymbol, 0x101A), "\\\\p\\m\\main+0x1A");
    // Refers to the text formatted just before, so it has to come ahead of the next Format call.
    EXPECT_EQ(SYM_NamePartLength(), static_cast<int>(std::strlen("main+0x1A")));
    SYM_Settings().leadingBackslash = false;
    EXPECT_EQ(Format(SYM_FormatAddressSymbol, 0x101A), "\\m\\main+0x1A");
    EXPECT_EQ(Format(SYM_FormatAddressFunction, 0x1009), "\\m\\main+0x9");
    // An offset that begins with a letter digit gets a leading zero: 0x100A - 0x1000 prints as
    // 0x0A, while 0x9 and 0x12C stay as they are.
    EXPECT_EQ(Format(SYM_FormatAddressFunction, 0x100A), "\\m\\main+0x0A");
    // A label has no extent, yet it names the addresses behind it; main stops naming them at its
    // end, 0x10FF.
    EXPECT_EQ(Format(SYM_FormatAddressSymbol, 0x912C), "\\m\\a_label_of_12+0x12C");
    EXPECT_EQ(Format(SYM_FormatAddressSymbol, 0x1100), "");  // the nearest static ends below
    EXPECT_EQ(Format(SYM_FormatAddressSymbol, 0x1000), "\\m\\main");
    EXPECT_EQ(Format(SYM_FormatAddressSymbol, 0x10), "");
}

TEST_F(Text, LineFormsNameTheFunctionLine) {
    SYM_Settings().leadingBackslash = false;
    EXPECT_EQ(Format(SYM_FormatAddressLine, 0x1000), "main");
    EXPECT_EQ(Format(SYM_FormatAddressLine, 0x1020), "main\\2");
    EXPECT_EQ(Format(SYM_FormatAddressLine, 0x1024), "main\\2+0x4");
    EXPECT_EQ(Format(SYM_FormatLineReference, 0x1012), "\\m.c\\3--3+0x2");
    EXPECT_EQ(Format(SYM_FormatLineReference, 0x9000), "");
}

TEST_F(Text, AccessThatStartsBeforeAVariable) {
    char buf[256];
    // A 4-byte access two bytes before v: v starts inside it.
    SYM_FormatAccessSymbol(buf, 0x8000, 4, 0);
    EXPECT_STREQ(buf, "v-0x2");
    SYM_FormatAccessSymbol(buf, 0x8003, 2, 0);
    EXPECT_STREQ(buf, "v+0x1");
}

TEST_F(Text, FieldsAreCutAtTheFrontOrPadded) {
    SYM_Settings().leadingBackslash = false;
    int r = 0;
    // "\m\a_long_function_name_of_thirty" is longer than the field.
    const std::string cut = Printed([] { return SYM_PrintAddressSymbolPadded(0x3000, 10); }, &r);
    EXPECT_EQ(r, 10);
    // The marker takes one of the 10 columns and the last 9 characters of the name fill the rest.
    EXPECT_EQ(cut, std::string(1, SYM_CUT_MARKER) + "of_thirty");
    const std::string padded = Printed([] { return SYM_PrintAddressSymbolPadded(0x1000, 12); }, &r);
    EXPECT_EQ(padded, "\\m\\main     ");
    EXPECT_EQ(Printed([] { return SYM_PrintAddressSymbol(0x1000, 12); }, &r), "\\m\\main");
    // Without padding the result is the text's own length, 7, not the field's 12.
    EXPECT_EQ(r, 7);
    EXPECT_EQ(Printed([] { return SYM_PrintAddressSymbolPadded(0x1000, 0); }, &r), "");
    EXPECT_EQ(r, 0);
}

TEST_F(Text, LabelField) {
    EXPECT_EQ(Printed([] { return SYM_PrintLabelAt(0x9000, 10); }),
              std::string("a_label_") + SYM_CUT_MARKER + ":");
    EXPECT_EQ(Printed([] { return SYM_PrintLabelAt(0x1000, 10); }), "main:     ");
    // Only an exact start counts here: 0x1001 lies inside main, but the field stays blank.
    EXPECT_EQ(Printed([] { return SYM_PrintLabelAt(0x1001, 4); }), "    ");
}

TEST_F(Text, DisplayNamesAndQuoting) {
    char buf[256];
    SYM_SetPrefix('_', 0);
    SYM_DisplayName(buf, "_main");
    EXPECT_STREQ(buf, "main");
    SYM_DisplayName(buf, "__main");
    // A name with two leading underscores keeps both, even though the prefix is one underscore.
    EXPECT_STREQ(buf, "__main");
    SYM_SetPrefix(0, 0);
    SYM_QuoteNameIfNeeded(buf, "operator+");
    EXPECT_STREQ(buf, "`operator+`");
    SYM_QuoteNameIfNeeded(buf, "\\m\\12");
    EXPECT_STREQ(buf, "`\\m\\12`");
    SYM_QuoteNameIfNeeded(buf, "plain_name$1");
    EXPECT_STREQ(buf, "plain_name$1");
    char path[4096];
    SYM_QuotedName(path, SYM_StaticAt(0xB000));
    EXPECT_STREQ(path, "`operator+`");
    // The offset goes behind the closing quote, so the quoted part is still the plain name.
    EXPECT_EQ(Format(SYM_FormatAddressQuoted, 0xB010), "`operator+`+0x10");
}

TEST_F(Text, StorageNotes) {
    HllType intType{};
    intType.name = "int";
    intType.nameLength = 3;
    intType.typeKind = 2;
    intType.size = 4;
    char buf[256];
    SymbolTyped item{};
    item.kind = SYM_KIND_VARIABLE;
    item.type = &intType;
    struct Case {
        std::uint8_t cls;
        const char* note;
    } cases[] = {{0x12, "(register int)"}, {0x24, "(auto int)"}, {0x41, "(int)"}, {0x44, "(static int)"},
                 {0xE4, "(pstatic int)"}, {0x08, "(const int)"}};
    for (const Case& c : cases) {
        item.itemClass = c.cls;
        SYM_StorageNote(buf, &item);
        EXPECT_STREQ(buf, c.note);
    }
    item.type = nullptr;
    // The class is still 0x08 from the last case, so the missing type alone makes the note empty.
    EXPECT_EQ(SYM_StorageNote(buf, &item), 0);
}

TEST_F(Text, RegisterLocationsPrintTheirNames) {
    EXPECT_EQ(Printed([] { SYM_PrintRegisterLocation(6); return 0; }), "ER6");
    EXPECT_EQ(Printed([] { SYM_PrintRegisterLocation(48); return 0; }), "R4L");
    EXPECT_EQ(Printed([] { SYM_PrintRegisterLocation(-1); return 0; }), "none");
}

}  // namespace
