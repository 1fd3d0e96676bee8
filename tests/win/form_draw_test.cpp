// Forms in character mode: the faces of the field kinds, the line rule with nested arrays,
// greyed entries, gauges, group frames and measuring.
#include <cstring>

#include "form_support.h"

namespace {

using namespace formsupport;

// Bit 0 is set and the field below tests value 0x01, so its face is drawn ticked.
std::uint8_t g_on = 1;

// Four characters for a field of eight columns, so the rest of the value has to be filled with
// blanks. The result is the length of the text.
int Digits(const FormField*, char* buffer, std::uint8_t*) {
    if (!buffer) return 0;
    std::strcpy(buffer, "1234");
    return 4;
}
// Eight characters for a field with room for four, to show the cut. State 2 asks for the
// emphasised attribute, which the test reads at column 10.
int Long(const FormField*, char* buffer, std::uint8_t* state) {
    if (!buffer) return 0;
    std::strcpy(buffer, "abcdefgh");
    *state = 2;
    return 8;
}

class FormDrawTest : public FormTest {
protected:
    void SetUp() override { Begin(false); }
};

TEST_F(FormDrawTest, AFormDrawsItsFieldsAsCellText) {
    const FormField form[] = {
        Field(0, 0, 0, -1, "Mode:"),
        Field(8, 6, 0, 12, "On", "SW", &g_on, 0x01),
        Field(9, 14, 0, 19, "Go", "GO"),
        Field(10, 0, 1, 8, nullptr, nullptr, nullptr, 0, Digits),
        Field(16, 10, -1, 14, nullptr, nullptr, nullptr, 0, Long),
        End(),
    };
    Open(form);
    Draw();
    // By columns: the label fills 0 to 4, the check box has its edges at 6 and 12 with the face
    // between them, and the button has its edges at 14 and 19.
    EXPECT_EQ(Row(0, 21), "Mode: \x1fOn   \x1c \x08Go  \x1b ");
    EXPECT_EQ(Row(1, 10), "1234    \x1a ");
    // Line -1 means the line after the previous field, here 2. Columns 10 to 13 hold "abcd" and
    // column 14 is the closing cell, so the other four characters are dropped.
    EXPECT_EQ(Row(2, 16), "          abcd  ");

    EXPECT_EQ(WIN_CellAttribute(Cell(0, 0)), 0x6e);      // label
    EXPECT_EQ(WIN_CellTag(Cell(0, 0)), 0);
    EXPECT_EQ(WIN_CellAttribute(Cell(7, 0)), 0x6c);      // ticked face
    EXPECT_EQ(WIN_CellTag(Cell(7, 0)), 2);
    EXPECT_EQ(WIN_CellAttribute(Cell(15, 0)), 0x68);     // button face
    EXPECT_EQ(WIN_CellTag(Cell(15, 0)), 2);
    EXPECT_EQ(WIN_CellAttribute(Cell(19, 0)), 0x6e);     // second-style right edge
    EXPECT_EQ(WIN_CellAttribute(Cell(0, 1)), 0x00);      // value
    EXPECT_EQ(WIN_CellTag(Cell(0, 1)), 2);
    EXPECT_EQ(WIN_CellAttribute(Cell(8, 1)), 0x6e);      // field-end mark
    EXPECT_EQ(WIN_CellAttribute(Cell(10, 2)), 0x7e);     // state 2: emphasised
    EXPECT_EQ(WIN_CellAttribute(Cell(14, 2)), 0x60);     // variant 1: blank closing cell
}

TEST_F(FormDrawTest, LineMinusOneAfterANestedArrayFollowsTheOuterField) {
    const FormField inner[] = {
        Field(0, 0, 0, -1, "x"),
        Field(0, 0, -1, -1, "y"),
        Field(0, 0, -1, -1, "z"),
        End(),
    };
    const FormField form[] = {
        Field(0, 0, 0, -1, "A"),
        Field(0, 4, 1, -1, inner, nullptr, nullptr, 0, nullptr, 0x8001),
        Field(0, 0, -1, -1, "B"),
        End(),
    };
    Open(form);
    Draw();
    EXPECT_EQ(Row(0, 5), "A    ");
    EXPECT_EQ(Row(1, 5), "    x");
    EXPECT_EQ(Row(2, 5), "B   y");
    EXPECT_EQ(Row(3, 5), "    z");
}

TEST_F(FormDrawTest, CheckFacesFollowTheBitAndItsInvertedSense) {
    // The low bits of the value select bits of the variable, and 0x100 turns the sense round:
    // 0x101 is ticked while bit 0 is clear. With 0x006 one of the two bits is enough, as the
    // variable 4 shows.
    struct Case {
        std::uint32_t value;
        std::uint8_t variable;
        bool ticked;
    } cases[] = {
        {0x001, 0x01, true}, {0x001, 0x00, false}, {0x101, 0x00, true}, {0x101, 0x01, false}, {0x006, 0x04, true},
    };
    for (const Case& c : cases) {
        std::uint8_t variable = c.variable;
        const FormField form[] = {Field(12, 0, 0, 5, "x", "SW", &variable, c.value), End()};
        Open(form);
        Draw();
        EXPECT_EQ(WIN_FieldTicked(&form[0]), c.ticked) << c.value << " " << int(c.variable);
        // variant 1 closes with the first-style edges
        EXPECT_EQ(Row(0, 6), c.ticked ? "\x1fx   \x0f" : "\x08x   \x0e") << c.value;
        WIN_DestroyWindow(w);
    }
}

TEST_F(FormDrawTest, ChoicesAndEntriesGreyWhenUnavailable) {
    // The disabled flag of the entry greys the field: its face gets another attribute and no item
    // tag, so its cells belong to no control.
    static const CommandEntry kStop = {CMD_COMMAND | CMD_DISABLED, "STOP", nullptr, "Stop", 0, nullptr, nullptr};
    // A choice is ticked when the variable equals its value: 3 ticks "three" and leaves "four"
    // plain.
    std::uint8_t variable = 3;
    const FormField form[] = {
        Field(3, 0, 0, 6, &kStop, "STOP"),
        Field(7, 0, 1, 6, "three", "SET 3", &variable, 3),
        Field(7, 0, 2, 6, "four", "SET 4", &variable, 4),
        End(),
    };
    Open(form);
    Draw();
    EXPECT_EQ(Row(0, 7), "\x08Stop \x1b");
    EXPECT_EQ(WIN_CellAttribute(Cell(1, 0)), 0x6a);
    EXPECT_EQ(WIN_CellTag(Cell(1, 0)), 0);
    EXPECT_EQ(Row(1, 7), "\x1fthree\x1c");
    // The literal is split because f is a hexadecimal digit and would otherwise be read as part of
    // the escape.
    EXPECT_EQ(Row(2, 7), "\x08" "four \x1b");
    // A choice that is not ticked keeps its tag, unlike the disabled entry above.
    EXPECT_EQ(WIN_CellTag(Cell(1, 2)), 2);
}

std::uint8_t g_gauge[2];
int GaugeProc(const FormField*, char* buffer, std::uint8_t*) {
    if (!buffer) return 0;
    // The two ends of the span go out as raw bytes, not as text. Either may be 0, so the returned
    // length of 2 has to tell how many there are.
    buffer[0] = static_cast<char>(g_gauge[0]);
    buffer[1] = static_cast<char>(g_gauge[1]);
    return 2;
}

TEST_F(FormDrawTest, GaugeSpansCoverTheRange) {
    // The range 0 to 200 is spread over ten cells: 50 to 120 fills cells 2 to 5. Equal ends still
    // light one cell, as 100 does with cell 4 and 200 with cell 9, but 0 to 0 lights none.
    struct Case {
        int a, b;
        const char* cells;
    } cases[] = {
        {0, 0, "          "},
        {0, 200, "\5\5\5\5\5\5\5\5\5\5"},
        {100, 100, "    \5     "},
        {10, 12, " \5        "},
        {200, 200, "         \5"},
        {50, 120, "  \5\5\5\5    "},
    };
    for (const Case& c : cases) {
        g_gauge[0] = static_cast<std::uint8_t>(c.a);
        g_gauge[1] = static_cast<std::uint8_t>(c.b);
        const FormField form[] = {Field(18, 0, 0, 10, nullptr, nullptr, nullptr, 0, GaugeProc), End()};
        Open(form);
        Draw();
        // The eleventh cell is the field-end mark, which stays in place whatever the span.
        EXPECT_EQ(Row(0, 11), std::string(c.cells) + "\x1a") << c.a << ".." << c.b;
        WIN_DestroyWindow(w);
    }
}

TEST_F(FormDrawTest, GroupFrameSpansToItsBottomEdge) {
    FormField group = Field(4, 0, 0, 6, "Grp");
    group.bottomEdge = 3;
    const FormField form[] = {group, End()};
    Open(form);
    Draw();
    EXPECT_EQ(Row(0, 7), "\x01Grp  \x03");
    EXPECT_EQ(Row(1, 2), "\x18 ");
    EXPECT_EQ(Row(2, 2), "\x18 ");
    EXPECT_EQ(Row(3, 7), "\x10\x11\x11\x11\x11\x11\x12");
}

TEST_F(FormDrawTest, LabelsSkipIconsAndALeadingTab) {
    // The bracketed icon name is left out, and so are the tab and the character behind it, so both
    // texts start in column 0.
    const FormField form[] = {Field(0, 0, 0, -1, "[:dump]Dump"), Field(0, 0, 1, -1, "\t\x14Tabbed"), End()};
    Open(form);
    Draw();
    EXPECT_EQ(Row(0, 5), "Dump ");
    EXPECT_EQ(Row(1, 7), "Tabbed ");
}

TEST_F(FormDrawTest, FieldsOutsideTheMaskOrTheClipAreNotDrawn) {
    const FormField form[] = {
        Field(0, 0, 0, -1, "one", nullptr, nullptr, 0, nullptr, 1),
        Field(0, 5, 0, -1, "two", nullptr, nullptr, 0, nullptr, 2),
        Field(0, 0, 20, -1, "far"),
        End(),
    };
    Open(form, 40, 4);
    WIN_SetFormMask(w, 2);
    Draw();
    EXPECT_EQ(Row(0, 8), "     two");
}

TEST_F(FormDrawTest, AHeaderFormIsNotDrawnInCharacterMode) {
    const FormField form[] = {Field(0, 0, 0, -1, "head"), End()};
    Open(form, 40, 4, WIN_CF_HEADER_FORM);
    // The row is compared with itself because its content before drawing is not the point, only
    // that drawing leaves it alone. The check against "head" rules out that the text was there
    // already.
    const std::string before = Row(0, 4);
    Draw();
    EXPECT_EQ(Row(0, 4), before);
    EXPECT_NE(before, "head");
    EXPECT_EQ(WIN_HandleFormMessage(w, WIN_MSG_PRESS), 0);
}

TEST_F(FormDrawTest, MeasuringTakesTheLargestEdgeAndTheLastLine) {
    const FormField empty[] = {End()};
    Open(empty);
    // A form without fields still measures 13 columns.
    EXPECT_EQ(WIN_MeasureForm(w).width, 13);

    const FormField form[] = {
        Field(0, 0, 0, -1, "Mode:"),
        Field(9, 14, 0, 19, "Go", "GO"),
        Field(10, 0, 2, 8, nullptr),
        End(),
    };
    const WinFormSize size = WIN_MeasureFormArray(form, false);
    EXPECT_EQ(size.width, 20);
    EXPECT_EQ(size.height, 4);

    const FormField fine[] = {Field(9, 0, 8, 39, "Go"), End()};
    const WinFormSize f = WIN_MeasureFormArray(fine, true);
    EXPECT_EQ(f.width, 20);
    EXPECT_EQ(f.height, 3);
}

}  // namespace
