// Activating form fields: switches, commands through field procedures, edit fields, clicks on a
// field's cells in character mode and GUI control events (message 103).
#include <cstring>

#include "form_support.h"

namespace {

using namespace formsupport;

// What the stub procedures leave behind for the tests: g_calls counts the calls that came with a
// buffer, and g_seen is the field Rewrite was last given. A field procedure has no argument for a
// test's own context, so the results go through globals, and both fixtures zero the count before
// each test.
int g_calls = 0;
const FormField* g_seen = nullptr;

// Rewrites the command it is given.
int Rewrite(const FormField* f, char* buffer, std::uint8_t*) {
    // Without a buffer there is no command to change, so such a call returns before it is counted.
    if (!buffer) return 0;
    ++g_calls;
    g_seen = f;
    // The new text replaces the whole command: a field that holds "GO 1" is expected to run "GO
    // 7".
    std::strcpy(buffer, "GO 7");
    return 1;
}
// Returning 0 with the buffer untouched stops the command. The call is still counted, which shows
// that the procedure was asked.
int Refuse(const FormField*, char* buffer, std::uint8_t*) {
    if (buffer) ++g_calls;
    return 0;
}

class FormActivateTest : public FormTest {
protected:
    void SetUp() override {
        g_calls = 0;
        g_seen = nullptr;
        Begin(false);
    }
};

TEST_F(FormActivateTest, SwitchesRunTheirCommandWithOnOrOff) {
    // A switch that is on runs OFF and one that is off runs ON. The third row has a variable of 4
    // and a value of 1, which share no bit, and still expects OFF.
    struct Case {
        int kind;
        std::uint8_t variable;
        const char* ran;
    } cases[] = {{8, 1, "SW OFF"}, {8, 0, "SW ON"}, {12, 4, "SW OFF"}, {15, 0, "SW ON"}};
    static const CommandEntry kEntry = {CMD_COMMAND, "SW", nullptr, "Sw", 0, nullptr, nullptr};
    for (const Case& c : cases) {
        // The field keeps a pointer to its variable, so each case needs a writable copy that lives
        // as long as its window.
        std::uint8_t variable = c.variable;
        // The type behind the text pointer depends on the kind: kind 15 takes a command entry
        // here, the others a plain string.
        const FormField form[] = {Field(c.kind, 0, 0, 5, c.kind == 15 ? static_cast<const void*>(&kEntry) : "x", "SW",
                                        &variable, 1),
                                  End()};
        Open(form);
        Ran().clear();
        EXPECT_EQ(WIN_ActivateField(w, &form[0]), 1);
        EXPECT_EQ(Ran(), std::vector<std::string>{c.ran}) << c.kind << " " << int(c.variable);
        // The form array ends with this pass of the loop, so the window that points to it has to
        // go first.
        WIN_DestroyWindow(w);
    }
}

TEST_F(FormActivateTest, TheFieldProcedureMayChangeOrStopTheCommand) {
    const FormField form[] = {
        Field(9, 0, 0, 5, "Go", "GO 1", nullptr, 0, Rewrite),
        Field(9, 0, 1, 5, "No", "GO 2", nullptr, 0, Refuse),
        Field(9, 0, 2, 5, "Plain", "GO 3"),
        Field(0, 0, 3, -1, "label", "GO 4"),
        End(),
    };
    Open(form);
    EXPECT_EQ(WIN_ActivateField(w, &form[0]), 1);
    // A refused command still returns 1; only the missing "GO 2" in the list below shows that it
    // was stopped.
    EXPECT_EQ(WIN_ActivateField(w, &form[1]), 1);
    EXPECT_EQ(WIN_ActivateField(w, &form[2]), 1);
    EXPECT_EQ(WIN_ActivateField(w, &form[3]), 0);   // a label does nothing
    EXPECT_EQ(Ran(), (std::vector<std::string>{"GO 7", "GO 3"}));
    // One call each for Rewrite and Refuse; the other two fields have no procedure.
    EXPECT_EQ(g_calls, 2);
}

TEST_F(FormActivateTest, AClickOnAFieldsCellCallsItsProcedure) {
    FormField go = Field(9, 10, 1, 15, "Go", "GO 1", nullptr, 0, Rewrite);
    go.helpTopic = "form.go";
    const FormField form[] = {Field(0, 0, 1, -1, "Label"), go, End()};
    Open(form);
    Draw();
    EXPECT_EQ(ClickAt(2, 1), 0);    // the label's cells carry no item tag
    EXPECT_EQ(g_calls, 0);
    EXPECT_EQ(ClickAt(12, 1), 1);
    EXPECT_EQ(g_calls, 1);
    // Compared by address: the procedure gets the element of the window's own array, not the local
    // go it was copied from.
    EXPECT_EQ(g_seen, &form[1]);
    EXPECT_EQ(Ran(), std::vector<std::string>{"GO 7"});
    EXPECT_STREQ(CBF_HelpTopic(), "form.go");
    EXPECT_EQ(ClickAt(20, 1), 0);   // right of the face
}

TEST_F(FormActivateTest, ACharacterModeEditFieldEditsItsCommand) {
    const FormField form[] = {Field(10, 0, 0, 8, nullptr, "EDIT "), End()};
    Open(form);
    // In character mode the field only puts its command on the command line for editing, so
    // nothing has run yet.
    EXPECT_EQ(WIN_ActivateField(w, &form[0]), 1);
    EXPECT_EQ(WIN_WindowMode(), WIN_MODE_COMMAND_EDIT);
    EXPECT_STREQ(CBF_CommandLineText(), "EDIT ");
    EXPECT_TRUE(Ran().empty());
}

TEST_F(FormActivateTest, ControlIndicesSkipKind6AndNestedRecords) {
    const FormField inner[] = {Field(9, 0, 0, 4, "b"), Field(9, 0, 1, 4, "c"), End()};
    const FormField form[] = {
        Field(0, 0, 0, -1, "a"),                                      // 0
        Field(6, 0, 1, -1, nullptr),                                   // not counted
        Field(0, 0, 2, -1, inner, nullptr, nullptr, 0, nullptr, 0x8001),   // not counted
        Field(9, 0, 5, 4, "d", nullptr, nullptr, 0, nullptr, 2),       // 3
        End(),
    };
    EXPECT_EQ(WIN_FindFieldByIndex(form, 0xFFFF, 0), &form[0]);
    EXPECT_EQ(WIN_FindFieldByIndex(form, 0xFFFF, 1), &inner[0]);
    EXPECT_EQ(WIN_FindFieldByIndex(form, 0xFFFF, 2), &inner[1]);
    // The label is 0, the nested fields take 1 and 2 in the place of their record, and "d" follows
    // with 3. That this equals its array position is chance: two entries are not counted and two
    // nested ones are added.
    EXPECT_EQ(WIN_FindFieldByIndex(form, 0xFFFF, 3), &form[3]);
    EXPECT_EQ(WIN_FindFieldByIndex(form, 0x0001, 3), nullptr);   // outside the mask
    EXPECT_EQ(WIN_FindFieldByIndex(form, 0xFFFF, 4), nullptr);
    EXPECT_EQ(WIN_FieldIndex(form, &form[1]), -1);
    EXPECT_EQ(WIN_FieldIndex(form, &inner[1]), 2);
}

class FormGuiActivateTest : public FormTest {
protected:
    void SetUp() override {
        g_calls = 0;
        Begin(true);
    }
    void Post(std::vector<std::uint16_t> words) { WIN_PostEvent(words.data(), static_cast<int>(words.size())); }
    // Takes one event from the input, so each Post needs its own call.
    int DispatchNext() { return WIN_DispatchGuiEvent(WIN_GetInputEvent()); }
};

TEST_F(FormGuiActivateTest, AControlEventActivatesTheFieldWithItsIndex) {
    std::uint8_t variable = 0;
    const FormField form[] = {
        Field(0, 0, 0, -1, "label"),
        Field(8, 0, 1, 6, "on", "SW", &variable, 1),
        Field(9, 0, 2, 6, "go", "GO 5"),
        End(),
    };
    Open(form);
    const std::uint16_t slot = static_cast<std::uint16_t>(w->slotId);
    // The third word is the control's index. Index 2 is posted before 1, so the order of the
    // commands shows that the index picks the field.
    Post({0x620A, slot, 2});
    DispatchNext();
    Post({0x620A, slot, 1});
    DispatchNext();
    EXPECT_EQ(Ran(), (std::vector<std::string>{"GO 5", "SW ON"}));
}

TEST_F(FormGuiActivateTest, AGuiEditFieldRunsItsCommandWithTheEnteredText) {
    const FormField form[] = {Field(0, 0, 0, -1, "value"), Field(10, 6, 0, 14, nullptr, "EDIT "), End()};
    Open(form);
    // The entered text waits on the command line, and activation appends it to the field's "EDIT
    // ", giving "EDIT 0x40".
    CBF_SetCommandLine("0x40", 4);
    w->windowProc = WIN_HandleFormMessage;
    EXPECT_EQ(WIN_ActivateField(w, &form[1]), 1);
    EXPECT_EQ(Ran(), std::vector<std::string>{"EDIT 0x40"});
}

}  // namespace
