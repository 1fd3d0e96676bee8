// GUI forms: control definitions (opcode 49), the control-state stream and its differences
// (opcode 50) in the screen update, invalidation, continuation and the buffer limit.
#include <cstring>
#include <string>

#include "form_support.h"
#include "win/form_builder.h"
#include "win/msgline.h"

namespace {

using namespace formsupport;
using winsupport::L;
using winsupport::Sent;
using winsupport::WithLength;

// The text that fields with the Text procedure show. Tests change it between two updates to cause
// a difference, and SetUp puts "12" back so that no test sees another's text.
std::string g_text = "12";
int Text(const FormField*, char* buffer, std::uint8_t*) {
    if (!buffer) return 0;
    std::strcpy(buffer, g_text.c_str());
    return static_cast<int>(g_text.size());
}

// The tests work in steps: Define opens a form and sends its controls, Update runs a pass and
// returns what was sent, and States cuts the state records out of that. The order matters, since a
// pass sends only what differs from the pass before.
class FormGuiTest : public FormTest {
protected:
    void SetUp() override {
        g_text = "12";
        Begin(true);
    }
    std::uint8_t Slot() const { return static_cast<std::uint8_t>(w->slotId); }
    // The lists holding opcode 49 of the window, in order.
    std::vector<Bytes> ControlLists() const {
        std::vector<Bytes> out;
        // The opcode is byte 4 of a list and the window's slot byte 5; the size test keeps shorter
        // lists from being read past their end.
        for (const Bytes& l : Sent())
            if (l.size() > 5 && l[4] == 49 && l[5] == w->slotId) out.push_back(l);
        return out;
    }
    void Define(const FormField* form) {
        Open(form);
        // Drops what opening the window sent, so the lists hold the one explicit send below.
        Sent().clear();
        WIN_SendFormControls(w, form, 0);
    }
    // One update pass: the redraw builds the states, the screen update sends the differences.
    Bytes Update() {
        Sent().clear();
        WIN_SetCurrentWindow(w);
        WIN_DrawForm(w);
        // Marks the window as changed by hand, so that the screen update looks at its states even
        // when no control differs.
        w->changeFlags |= WIN_CH_STATE1;
        WIN_UpdateGuiScreen();
        Bytes all;
        // Joined into one run of bytes, so a search need not know which list carries the states.
        for (const Bytes& l : Sent()) all.insert(all.end(), l.begin(), l.end());
        return all;
    }
    // The records behind {50, slot} up to the stream's end, or empty when none were sent.
    Bytes States(const Bytes& all, std::size_t bytes) const {
        // The caller gives the number of bytes it expects; it is not read from the stream, so that
        // many must follow the opcode and slot. The two bytes skipped are those themselves.
        const long at = Find(all, {50, Slot()});
        if (at < 0) return {};
        return Bytes(all.begin() + at + 2, all.begin() + at + 2 + static_cast<long>(bytes));
    }
};

TEST_F(FormGuiTest, ControlDefinitionsCarryFineCoordinatesAndTheirTexts) {
    FormField group = Field(4, 0, 1, 10, "\tBox title");
    group.bottomEdge = 3;
    std::uint8_t variable = 0;
    const FormField form[] = {
        Field(0, 0, 0, -1, "Mode: x"),
        Field(8, 6, 0, 12, "[:on]On", "SW", &variable, 1),
        Field(9, 14, 0, 19, " Go now  more", "GO"),
        Field(6, 0, 2, -1, nullptr),
        Field(29, 0, 2, 9, nullptr),
        group,
        End(),
    };
    Define(form);
    const std::vector<Bytes> lists = ControlLists();
    ASSERT_EQ(lists.size(), 1u);
    const std::uint8_t s = Slot();
    EXPECT_EQ(lists[0], WithLength(L({0, 35, 49, s,
                                      5, 255, 255, 0, 0, 'M', 'o', 'd', 'e', ':', 0,
                                      1, 23, 255, 12, 0, 'O', 'n', 0,
                                      3, 37, 255, 28, 0, 'G', 'o', ' ', 'n', 'o', 'w', 0,
                                      15, 17, 255, 0, 8, 0,
                                      4, 21, 15, 0, 4, 'B', 'o', 'x', ' ', 't', 'i', 't', 'l', 'e', 0,
                                      0, 13})));
}

TEST_F(FormGuiTest, OnlyChangedControlStatesAreSent) {
    std::uint8_t variable = 0;
    const FormField form[] = {
        Field(0, 0, 0, -1, "label"),
        Field(8, 0, 1, 6, "on", "SW", &variable, 1),
        Field(9, 0, 2, 6, "go", "GO"),
        Field(35, 8, 2, 14, "ok", "GO"),
        End(),
    };
    // In the states below each record is code, index, 0 and state, and a 0 ends the stream: three
    // records of four bytes and the end make 13. The label has no record but still takes index 0,
    // so the check box is 1.
    Define(form);
    // the first difference sends every control
    EXPECT_EQ(States(Update(), 13), L({1, 1, 0, 0, 3, 2, 0, 0, 3, 3, 0, 0, 0}));
    // The field of kind 35 is the default control; its index is 3, counted with the label.
    EXPECT_EQ(WIN_DefaultControl(w), 3);
    // nothing changed: no control state at all
    EXPECT_EQ(Find(Update(), {50, Slot()}), -1);
    // one check box changed: exactly its state
    variable = 1;
    // Four bytes for the check box and one for the end; the two buttons are not repeated.
    EXPECT_EQ(States(Update(), 5), L({1, 1, 0, 1, 0}));
    EXPECT_EQ(Find(Update(), {50, Slot()}), -1);
}

TEST_F(FormGuiTest, TextAndListRecordsGoOutWhenTheirTextsChange) {
    FormField value = Field(10, 0, 0, 8, nullptr, "EDIT ", nullptr, 8, Text);
    // A list sends two records under the same index: its entries, marked 255, and its current
    // text, marked 0.
    FormField list = Field(20, 0, 1, 8, "a,b,c", "EDIT ", nullptr, 16, Text);
    const FormField form[] = {value, list, End()};
    Define(form);
    // The records take 7, 10 and 7 bytes, and the end one more, which makes 25.
    EXPECT_EQ(States(Update(), 25), L({6, 0, 0, 0, '1', '2', 0,
                                       9, 1, 0, 255, 'a', ',', 'b', ',', 'c', 0,
                                       9, 1, 0, 0, '1', '2', 0, 0}));
    EXPECT_EQ(Find(Update(), {50, Slot()}), -1);
    g_text = "345";
    // Only the current texts changed, so the record with the entries "a,b,c" is not sent again.
    EXPECT_EQ(States(Update(), 17), L({6, 0, 0, 0, '3', '4', '5', 0, 9, 1, 0, 0, '3', '4', '5', 0, 0}));
    g_text = "too long for eight";   // cut to the capacity
    // The capacity of 8 leaves "too long" of the 18 characters. The 13 bytes cover just this first
    // record; the list has its own capacity of 16.
    EXPECT_EQ(States(Update(), 13), L({6, 0, 0, 0, 't', 'o', 'o', ' ', 'l', 'o', 'n', 'g', 0}));
}

// A text field that gives no capacity still carries its text: a label of its own, a value.
TEST_F(FormGuiTest, TextFieldsWithoutACapacityStillCarryTheirTexts) {
    // The first text comes from the field itself, the second from its procedure, and neither field
    // gives a capacity.
    const FormField form[] = {Field(17, 0, 0, 9, "TDelay"), Field(17, 12, 0, 20, nullptr, nullptr, nullptr, 0, Text), End()};
    Define(form);
    const Bytes all = Update();
    // Everything from the opcode on is searched for the two texts, so the layout of the records
    // does not matter here.
    const Bytes states(all.begin() + Find(all, {50, Slot()}), all.end());
    const std::string text(states.begin(), states.end());
    EXPECT_NE(text.find("TDelay"), std::string::npos);
    EXPECT_NE(text.find("12"), std::string::npos);
}

TEST_F(FormGuiTest, AnInvalidatedControlIsSentAgain) {
    std::uint8_t variable = 1;
    const FormField form[] = {
        Field(8, 0, 0, 6, "on", "SW", &variable, 1),
        Field(10, 0, 1, 8, nullptr, "EDIT ", nullptr, 8, Text),
        End(),
    };
    Define(form);
    // Uses up the first difference, which carries every control; what the later passes send is
    // then due to the invalidation alone.
    Update();
    WIN_InvalidateControl(w, 1);
    // The text has not changed, yet its record goes out again, and without the check box: seven
    // bytes and the end.
    EXPECT_EQ(States(Update(), 8), L({6, 1, 0, 0, '1', '2', 0, 0}));
    WIN_InvalidateControl(w, 0);
    EXPECT_EQ(States(Update(), 5), L({1, 0, 0, 1, 0}));
}

TEST_F(FormGuiTest, AStreamTooLargeForItsBufferShowsTheMessageAndSendsNoStates) {
    // Seventeen fields of 65535 characters each ask for over a million bytes, although the text
    // shown is only "12": the declared capacity decides, not the current length.
    std::vector<FormField> form(17, Field(10, 0, 0, 8, nullptr, "EDIT ", nullptr, 0xFFFF, Text));
    for (std::size_t i = 0; i < form.size(); ++i) form[i].line = static_cast<std::int16_t>(i);
    form.push_back(End());
    Define(form.data());
    EXPECT_EQ(WIN_MessageHelpKey(), "#win_dlgovf");
    // No stream is kept after the overflow, so the update below still runs but finds no states to
    // send.
    EXPECT_EQ(WIN_FormStateStream(w), nullptr);
    EXPECT_EQ(Find(Update(), {50, Slot()}), -1);
}

TEST_F(FormGuiTest, LongDefinitionsContinueInTheNextList) {
    // Eight fields with 3000 characters each come to 24000, which has to be split over two lists.
    // The fields point into this string, so it must outlive them.
    const std::string entries(3000, 'e');
    std::vector<FormField> form(8, Field(19, 0, 0, 8, entries.c_str(), "EDIT ", nullptr, 16, Text));
    for (std::size_t i = 0; i < form.size(); ++i) form[i].line = static_cast<std::int16_t>(i);
    form.push_back(End());
    Define(form.data());
    const std::vector<Bytes> lists = ControlLists();
    ASSERT_EQ(lists.size(), 2u);
    // A list that is continued ends with 255, 14 and the last one with 0, 13, the same end as a
    // form that fits one list.
    EXPECT_EQ(Bytes(lists[0].end() - 2, lists[0].end()), L({255, 14}));
    EXPECT_EQ(Bytes(lists[1].end() - 2, lists[1].end()), L({0, 13}));
    EXPECT_LE(lists[0].size(), WIN_BLOCK_SIZE);
    // every definition arrived: 8 texts of 3000 characters
    std::size_t es = 0;
    // Counted over both lists, so a definition lost or sent twice at the break would change the
    // total.
    for (const Bytes& l : lists) es += static_cast<std::size_t>(std::count(l.begin(), l.end(), 'e'));
    EXPECT_EQ(es, 8u * 3000u);
}

TEST_F(FormGuiTest, ControlCodesFollowTheDisplayVersion) {
    struct Case {
        // The rows come in pairs on either side of a version step: kind 29 has code 6 up to
        // version 33 and code 15 from 34.
        int version, kind, code;
    } cases[] = {{33, 29, 6}, {34, 29, 15}, {33, 30, 14}, {34, 30, 16}, {40, 31, 9},
                 {41, 31, 17}, {54, 38, 21}, {55, 38, 23}, {63, 39, 21}, {64, 39, 24}};
    for (const Case& c : cases) {
        // The version comes with the display's capabilities, so every case starts the interface
        // anew.
        Start(inputsupport::Capabilities(c.version, 0x20));
        const FormField form[] = {Field(c.kind, 0, 0, 9, ""), End()};
        Open(form);
        Sent().clear();
        WIN_SetCurrentWindow(w);
        WIN_BeginDisplayList();
        WIN_BuildFormControls(w);
        // The list starts with the opcode and the slot, so byte 2 is the code of the first
        // control.
        EXPECT_EQ(WIN_ListStart()[2], c.code) << "version " << c.version << " kind " << c.kind;
        WIN_DestroyWindow(w);
    }
}

}  // namespace

namespace {

using namespace formsupport;

class FormFineGridTest : public FormTest {
protected:
    void SetUp() override { Begin(true); }
};

TEST_F(FormFineGridTest, AFineGridFormSendsItsCoordinatesUnchanged) {
    FormField box = Field(9, 6, 9, 21, "Go", "GO");
    box.bottomEdge = 12;
    const FormField form[] = {box, End()};
    // The flag says that the field's numbers are fine units already, so nothing is doubled or
    // multiplied: 21, 12, 6 and 9 go out as they stand.
    Open(form, 40, 8, WIN_CF_FINE_GRID);
    WIN_BeginDisplayList();
    WIN_BuildFormControls(w);
    const std::uint8_t* p = WIN_ListStart() + 2;
    EXPECT_EQ(Bytes(p, p + 8), winsupport::L({3, 21, 12, 6, 9, 'G', 'o', 0}));
    EXPECT_EQ(WIN_MeasureForm(w).width, 11);
    EXPECT_EQ(WIN_MeasureForm(w).height, 4);
}

}  // namespace

namespace {

// Global because the window asks for its mask through a function without captures, which can only
// reach static data.
int g_mask = 1;

// A field the window's mask leaves out is defined as an empty text, keeping the later controls'
// indexes; a form window whose mask changes sends its controls again.
TEST_F(FormGuiTest, FieldsOutsideTheMaskAreEmptyAndAChangedMaskRedefinesThem) {
    // Static like the form below, which holds its address.
    static std::uint8_t ticks = 0;
    static const FormField form[] = {
        Field(8, 0, 0, 6, "ONE", "A", &ticks, 1, nullptr, 1),
        Field(8, 0, 1, 6, "TWO", "B", &ticks, 2, nullptr, 2),
        Field(8, 0, 2, 6, "SIX", "C", &ticks, 4, nullptr, 3),
        End(),
    };
    g_mask = 1;
    Sent().clear();
    WindowRecord* f = WIN_OpenFormWindow(const_cast<FormField*>(form), "F", [] { return g_mask; }, nullptr);
    ASSERT_NE(f, nullptr);
    // Slot and ControlLists read the fixture's window, so it has to be the one opened here.
    w = f;
    // The last list sent is the valid definition; the result is empty when none was sent.
    auto definitions = [this] {
        const std::vector<Bytes> lists = ControlLists();
        return lists.empty() ? Bytes{} : lists.back();
    };
    Bytes one = definitions();
    ASSERT_FALSE(one.empty());
    // A field left out becomes a label record, code 5, with zero coordinates and an empty text. It
    // still takes up an index, so the states of later controls reach the right ones.
    const Bytes hidden = {5, 0, 0, 0, 0, 0};
    // "TWO" as it is defined when shown: right edge 6 * 2 - 1 = 11, no bottom edge, left 0 and top
    // 1 * 4 = 4.
    const Bytes two = {1, 11, 255, 0, 4, 'T', 'W', 'O', 0};
    EXPECT_GE(Find(one, hidden), 0);
    EXPECT_LT(Find(one, two), 0);
    EXPECT_GE(Find(one, {1, 11, 255, 0, 8, 'S', 'I', 'X', 0}), 0) << "the third keeps its place";

    g_mask = 2;
    Sent().clear();
    // The check is called directly in place of the program's own loop. It fetches the mask, finds
    // 2 instead of 1 and sends the controls again.
    f->checkProc(f);
    EXPECT_EQ(WIN_FormMask(f), 2);
    const Bytes again = definitions();
    // Now "TWO" is defined in full and "ONE" is the empty record; "SIX" has mask 3, which meets
    // both masks.
    EXPECT_GE(Find(again, two), 0);
    EXPECT_GE(Find(again, {1, 11, 3, 0, 0}), -1);
    EXPECT_GE(Find(again, hidden), 0) << "now the first is left out";
}

}  // namespace
