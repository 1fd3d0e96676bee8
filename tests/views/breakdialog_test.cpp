// The breakpoint dialog: the command lines its buttons build, and the form changing, replacing and
// keeping breakpoints on the simulator.
#include <cstring>

#include "data_fixture.h"
#include "core/cmdline.h"
#include "core/history.h"
#include "debug/breakpoints.h"
#include "debug/task_hooks.h"
#include "views/breakdialog.h"
#include "views/register.h"
#include "win/form.h"

namespace {

// Checks the breakpoint dialog at two levels. A table of hand-built states goes through
// EMU_BreakDialogText, so the command text is tested without a window. The fixture tests then open
// the live form with Break.Set and /DIALOG, activate its fields through Press, and look at the
// dialog state, the breakpoint list or the screen model. That state is shared and reached through
// EMU_BreakDialogState, so a field activated in one step shows up in the command a later button
// runs. Plain fills in address and type and leaves the other members at their defaults, which the
// table cases then override one by one.
BreakDialogState Plain(const char* address, std::uint32_t type) {
    BreakDialogState s;
    s.address = address;
    s.type = type;
    return s;
}

TEST(BreakDialogText, ButtonsBuildTheCommandFromTheState) {
    struct Case {
        BreakDialogState state;
        int button;
        std::uint32_t caps;
        const char* text;
    };
    BreakDialogState alpha = Plain("0x1000", BP_READ);
    alpha.action = BREAK_ACTION_MARKER;
    BreakDialogState command = Plain("0x1000", BP_PROGRAM);
    command.advanced = 1;
    // Two lines become two /CMD options in order, the quotes inside a line are doubled, and the
    // final newline adds no empty third /CMD.
    command.command = "PRINT \"hit\"\nGo\n";
    // Setting advanced alone puts nothing in the command: the expected text for this state is the
    // plain /P line.
    BreakDialogState counted = Plain("0x1000", BP_PROGRAM);
    counted.advanced = 1;
    // The radix decides how the count is written: 16 with radix 16 gives 0x10, while 5 with the
    // default radix gives "5." with the dot that marks a decimal number.
    BreakDialogState hex = counted, decimal = counted;
    hex.count = 16;
    hex.countRadix = 16;
    decimal.count = 5;
    BreakDialogState spot = Plain("0x2000", BP_READ | BP_WRITE);
    spot.action = 1;
    spot.disable = 1;
    // With addressHll set the command changes from Break.Set to Var.Break, the address is wrapped
    // as (x); and the data value gets its own closing semicolon. Data width 2 comes out as
    // /DATA.Word.
    BreakDialogState hll = Plain("x", BP_READ | BP_WRITE);
    hll.addressHll = 1;
    hll.data = "5";
    hll.dataWidth = 2;
    hll.temporary = 1;
    // With accessHll 0 the access range is written just as typed. The var state below leaves that
    // member at its default and expects the expression wrapped as (v); instead.
    BreakDialogState memory = Plain("0x100", 0x1000);
    memory.access = "0x2000--0x20FF";
    memory.accessHll = 0;
    BreakDialogState var = Plain("0x100", 0xC00);
    var.access = "v";
    // Type 0 yields no type letters at all, so the options follow the address directly:
    // implementation 2 as /HARD, then the condition in parentheses.
    BreakDialogState cond = Plain("0x100", 0);
    cond.advanced = 1;
    cond.condition = "a==1";
    cond.implementation = 2;
    // The first row has a type but no address, and the result is an empty command rather than a
    // Break.Set without a target.
    const Case cases[] = {
        {Plain("", BP_PROGRAM), BREAK_DIALOG_OK, 0, ""},
        // A marker replaces the type unless the CPU combines them.
        {alpha, BREAK_DIALOG_OK, 0, "Break.Set 0x1000 /A"},
        {alpha, BREAK_DIALOG_OK, 0x200000, "Break.Set 0x1000 /R /A"},
        {command, BREAK_DIALOG_SET, 0, "Break.Set 0x1000 /P /CMD \"PRINT \"\"hit\"\"\" /CMD \"Go\" /RESUME"},
        {counted, BREAK_DIALOG_OK, 0, "Break.Set 0x1000 /P"},
        {hex, BREAK_DIALOG_OK, 0, "Break.Set 0x1000 /P /COUNT 0x10"},
        {decimal, BREAK_DIALOG_OK, 0, "Break.Set 0x1000 /P /COUNT 5."},
        // Delete names the address and the type letters only.
        {spot, BREAK_DIALOG_DELETE, 0, "Break.Delete 0x2000 /R /W"},
        {spot, BREAK_DIALOG_OK, 0, "Break.Set 0x2000 /R /W /Spot /DISable"},
        {hll, BREAK_DIALOG_OK, 0, "Var.Break (x); /R /W /DATA.Word 5;"},
        {memory, BREAK_DIALOG_OK, 0, "Break.Set 0x100 /MemoryRead 0x2000--0x20FF"},
        {var, BREAK_DIALOG_OK, 0, "Break.Set 0x100 /VarReadWrite (v);"},
        {cond, BREAK_DIALOG_OK, 0, "Break.Set 0x100 /HARD /VCOND (a==1)"},
    };
    for (const Case& c : cases) EXPECT_EQ(EMU_BreakDialogText(c.state, c.button, c.caps), c.text);
    char letters[40];
    // 0x219 has four bits set (0x200, 0x10, 0x8 and 0x1), and each gives a three-character piece
    // such as " /P", so the returned length is 4 * 3 = 12. Type 0 returns length 0.
    EXPECT_EQ(EMU_FormatTypeLetters(letters, 0x219), 12);
    EXPECT_STREQ(letters, " /P /R /W /E");
    EXPECT_EQ(EMU_FormatTypeLetters(letters, 0), 0);
}

// Adds the dialog to the memory views' session. The dialog state is not part of the window, so it
// is reset before each test; otherwise the fields left by one test could show up in the next.
class BreakDialog : public DataViews {
protected:
    void SetUp() override {
        DataViews::SetUp();
        VIEWS_Register();
        EMU_ResetBreakDialogForTests();
    }

    // Records with state 0 are skipped, so the size counts breakpoints in use and not list slots.
    // The pointers lead into the list's own records, which is why the tests call this again after
    // an action instead of keeping an earlier result.
    static std::vector<const BreakpointRecord*> Breakpoints() {
        std::vector<const BreakpointRecord*> out;
        for (const BreakpointRecord& r : EMU_MainBreakpointList().records)
            if (r.state) out.push_back(&r);
        return out;
    }
    // Returns the first window that carries a form. Null therefore means the dialog has closed,
    // and that is how the tests tell Ok and Cancel from Set.
    static WindowRecord* Dialog() {
        for (int i = 0; i < WIN_WindowCount(); ++i)
            if (WIN_WindowAt(i)->form) return WIN_WindowAt(i);
        return nullptr;
    }
    // Activates the first field whose text equals the label or, when kind is not 0, the first
    // field of that kind; the address combo box has no fixed label and is found as kind 38.
    // Entries of kind 4 are headings and are passed over in a label search, as one may carry the
    // same text as a control. A zero mask ends the field table.
    static void Press(WindowRecord* w, const char* label, const char* typed = "", int kind = 0) {
        const FormField* found = nullptr;
        for (const FormField* f = static_cast<const FormField*>(w->form); f->mask && !found; ++f)
            if (f->kind != 4 && (kind ? f->kind == kind : f->text && std::strcmp(static_cast<const char*>(f->text), label) == 0))
                found = f;
        // A fatal assertion in a helper leaves just the helper, so after a missing label the
        // calling test goes on with its next step.
        ASSERT_NE(found, nullptr) << label;
        // A field takes its typed text from the command line, so the text must be there before the
        // activation. Buttons pass an empty string, which also clears what the previous field left
        // behind.
        CBF_SetCommandLine(typed, static_cast<int>(std::strlen(typed)));
        WIN_SetCurrentWindow(w);
        WIN_ActivateField(w, found);
    }
};

TEST_F(BreakDialog, OpeningOnABreakpointEditsItAndOkReplacesIt) {
    ASSERT_EQ(Run("Break.Set 0x1000 /Write /COUNT 3 /DISable"), "");
    ASSERT_EQ(Run("Break.Set 0x1000 /DIALOG"), "");
    WindowRecord* w = Dialog();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->title, "Change Breakpoint");
    const BreakDialogState& s = EMU_BreakDialogState();
    EXPECT_EQ(s.type, BP_WRITE);
    EXPECT_EQ(s.count, 3u);
    EXPECT_EQ(s.disable, 1);
    EXPECT_EQ(s.advanced, 1);
    // The count and the disable option switch the advanced part on, and the form grows to 22
    // lines; a new dialog without them has 11, as NewBreakpointsSetAndDelete checks.
    EXPECT_EQ(w->contentHeight, 22);

    // Read takes the place of Write instead of joining it. After Ok the list must hold one
    // breakpoint of type BP_READ, which shows that the old one was removed, while its count and
    // disabled state were carried over.
    Press(w, "Read");
    Press(w, "Ok");
    EXPECT_EQ(Dialog(), nullptr);
    const auto after = Breakpoints();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0]->types & BP_ALL, BP_READ);
    EXPECT_TRUE(after[0]->options & BPO_DISABLED);
    // The count member is a key for EMU_BreakCountEntry and not the count itself, so the option
    // bit is asserted before the entry is looked up.
    ASSERT_TRUE(after[0]->options & BPO_COUNT);
    EXPECT_EQ(EMU_BreakCountEntry(after[0]->count)->value, 3u);
}

// The task field follows the task awareness: disabled while it does not know the running task,
// else a choice of the task names; a breakpoint's task comes back by name.
TEST_F(BreakDialog, TheTaskFieldTakesTheTaskAwarenessNames) {
    // Finds the "TASK" heading and returns the entry after it, so it depends on the field standing
    // directly behind its heading in the form table.
    auto taskField = [](WindowRecord* w) -> const FormField* {
        const FormField* f = static_cast<const FormField*>(w->form);
        for (; f->mask; ++f)
            if (f->kind == 4 && f->text && std::strcmp(static_cast<const char*>(f->text), "TASK") == 0) return f + 1;
        return nullptr;
    };
    // Without task awareness a task is a number.
    EMU_ResetTaskHooks();
    ASSERT_EQ(Run("Break.Set 0x1000 /TASK 5."), "");
    ASSERT_EQ(Run("Break.Set 0x1000 /DIALOG"), "");
    WindowRecord* w = Dialog();
    ASSERT_NE(w, nullptr);
    const FormField* task = taskField(w);
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(EMU_BreakDialogState().task, "0x5");   // a number stays unquoted
    EXPECT_EQ(EMU_BreakDialogState().advanced, 1);
    // Either sign of a disabled field is accepted: the field's own flag, or its procedure
    // returning 2.
    EXPECT_TRUE(WIN_FieldDisabled(task) || task->procedure(task, nullptr, nullptr) == 2);
    Press(w, "Cancel");

    EMU_TaskHooks().getMagic = [](AddressValue* a) {
        *a = AddressValue{0x1000, ACCESS_D};
        return 2;
    };
    // Byte 1 separates the names here, and the dialog turns them into a comma list behind a blank
    // first choice. The literal is split because a hex escape takes in every hex digit that
    // follows: "\x015." would be byte 0x15 and a dot.
    EMU_TaskHooks().listTaskNames = [](char* buffer, int size) {
        std::snprintf(buffer, static_cast<std::size_t>(size), "\"idle\"\x01" "5.");
    };
    // Whatever the number, this hook answers worker, so the breakpoint set for task 5 comes back
    // under that name. The state holds it in quotes, unlike the number 0x5 before.
    EMU_TaskHooks().taskName = [](std::uint32_t, char* buffer, int size) {
        std::snprintf(buffer, static_cast<std::size_t>(size), "worker");
    };
    // The dialog was cancelled above and is opened afresh, so that its state and its choices are
    // built with the hooks in place.
    ASSERT_EQ(Run("Break.Set 0x1000 /DIALOG"), "");
    w = Dialog();
    ASSERT_NE(w, nullptr);
    task = taskField(w);
    ASSERT_NE(task, nullptr);
    EXPECT_STREQ(static_cast<const char*>(task->text), " ,\"idle\",5.");
    EXPECT_EQ(EMU_BreakDialogState().task, "\"worker\"");
    EXPECT_NE(task->procedure(task, nullptr, nullptr), 2);
    CBF_SetCommandLine("5.", 2);
    WIN_SetCurrentWindow(w);
    WIN_ActivateField(w, task);
    EXPECT_EQ(EMU_BreakDialogState().task, "5.");
    EXPECT_NE(EMU_BreakDialogText(EMU_BreakDialogState(), BREAK_DIALOG_OK, 0).find(" /TASK 5."), std::string::npos);
    // The hooks are global and would otherwise stay installed for the tests that run later.
    EMU_ResetTaskHooks();
}

// The symbol does not exist, so the Break.Set behind Ok fails. The old breakpoint may go only once
// the new one has been accepted; with the removal first, this failure would leave the user with
// none.
TEST_F(BreakDialog, AChangeTheCommandRefusesKeepsTheOldBreakpoint) {
    ASSERT_EQ(Run("Break.Set 0x1000 /Write /COUNT 3"), "");
    ASSERT_EQ(Run("Break.Set 0x1000 /DIALOG"), "");
    WindowRecord* w = Dialog();
    ASSERT_NE(w, nullptr);
    Press(w, "", "no_such_symbol_here", 38);
    EXPECT_EQ(EMU_BreakDialogState().address, "no_such_symbol_here");
    Press(w, "Ok");
    EXPECT_EQ(Dialog(), w) << "a refused command keeps the dialog for correction";
    const auto after = Breakpoints();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0]->start.offset, 0x1000u);
    EXPECT_EQ(after[0]->types & BP_ALL, BP_WRITE);
    EXPECT_EQ(EMU_BreakCountEntry(after[0]->count)->value, 3u);
}

TEST_F(BreakDialog, NewBreakpointsSetAndDelete) {
    ASSERT_EQ(Run("Break.Set 0x1200 /Read"), "");
    ASSERT_EQ(Run("Break.Set /DIALOG"), "");
    WindowRecord* w = Dialog();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->contentHeight, 11);
    EXPECT_EQ(EMU_BreakDialogState().type, BP_PROGRAM);
    // Set keeps the dialog open; Delete of a new breakpoint removes by address and type.
    Press(w, "", "0x1100", 38);
    Press(w, "Set");
    EXPECT_EQ(Dialog(), w);
    EXPECT_EQ(Breakpoints().size(), 2u);
    Press(w, "", "0x1200", 38);
    // Delete names the type as well as the address. The dialog still stands on Program from the
    // Set before, while the breakpoint at 0x1200 was set with /Read, so the type has to be changed
    // first.
    Press(w, "Read");
    Press(w, "Delete");
    const auto after = Breakpoints();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0]->start.offset, 0x1100u);
    Press(w, "Cancel");
    EXPECT_EQ(Dialog(), nullptr);
    EXPECT_EQ(Breakpoints().size(), 1u);
}

// The form the display gets: the heading lines stand where the layout puts them, and as they count
// among the controls, the states that follow them still reach their own fields.
TEST_F(BreakDialog, TheDisplayedFormHasItsHeadingLinesAndItsStatesInPlace) {
    ASSERT_EQ(Run("Break.Set 0x1000 /Write /COUNT 3 /DISable"), "");
    ASSERT_EQ(Run("Break.Set 0x1000 /DIALOG"), "");
    WindowRecord* w = Dialog();
    ASSERT_NE(w, nullptr);
    Refresh();
    const ScreenModelWindow* m = nullptr;
    for (int i = 0; i < WIN_WindowCount(); ++i)
        if (WIN_WindowAt(i) == w) m = Model(i);
    ASSERT_NE(m, nullptr);
    constexpr int kStaticText = 5;
    auto at = [&](int column, int line) -> const ScreenModelControl* {
        for (const ScreenModelControl& c : m->controls)
            if (c.left == column * 2 && c.top == line * 4) return &c;
        return nullptr;
    };
    struct Heading {
        int column, line;
        const char* text;
    };
    for (const Heading& h : {Heading{13, 7, "DATA"}, Heading{39, 5, "action"}, Heading{39, 7, ""}, Heading{13, 19, "CMD"}}) {
        const ScreenModelControl* c = at(h.column, h.line);
        ASSERT_NE(c, nullptr) << "nothing at column " << h.column << ", line " << h.line;
        EXPECT_EQ(c->kind, kStaticText) << h.text;
        EXPECT_EQ(c->text, h.text);
    }
    // Fields after the headings: the Write type, DISable and the count of 3.
    const ScreenModelControl* write = at(1, 7);
    const ScreenModelControl* disable = at(27, 5);
    const ScreenModelControl* count = at(40, 15);
    ASSERT_TRUE(write && disable && count);
    EXPECT_EQ(write->state & 1, 1);
    EXPECT_EQ(disable->state & 1, 1);
    EXPECT_EQ(at(1, 6)->state & 1, 0) << "Read is not the type";
    EXPECT_EQ(count->value, "3.");
}

// Without an address, the switch also changes the type: Program becomes Read and Write, and
// pressing it again brings Program back.
TEST_F(BreakDialog, TheAddressHllSwitchFollowsAnEmptyAddress) {
    ASSERT_EQ(Run("Break.Set /DIALOG"), "");
    WindowRecord* w = Dialog();
    ASSERT_NE(w, nullptr);
    Press(w, "HLL");
    EXPECT_EQ(EMU_BreakDialogState().type, BP_READ | BP_WRITE);
    Press(w, "HLL");
    EXPECT_EQ(EMU_BreakDialogState().type, BP_PROGRAM);
}

}  // namespace

namespace {

// The symbols button beside the address opens the browser on the typed pattern; the symbol chosen
// there becomes the address.
TEST_F(BreakDialog, TheBrowsedSymbolBecomesTheAddress) {
    ASSERT_EQ(Run(std::string("Data.LOAD.COFF ") + ZQ7_E2E_PROGRAMS + "/varprint.coff /INT16"), "");
    ASSERT_EQ(Run("Break.Set /DIALOG"), "");
    WindowRecord* w = Dialog();
    ASSERT_NE(w, nullptr);
    // The state is handed out as const; the cast writes the pattern straight into it, in place of
    // typing it in the combo box.
    const_cast<BreakDialogState&>(EMU_BreakDialogState()).address = "tot*";
    const int windows = WIN_WindowCount();
    Press(w, "[:symbols]");
    ASSERT_EQ(WIN_WindowCount(), windows + 1);
    // The assertion before has shown that one window was added, and the new one stands at index 0.
    WindowRecord* browser = WIN_WindowAt(0);
    Refresh();
    browser->cursorLine = 0;
    WIN_SetCurrentWindow(browser);
    browser->windowProc(browser, 2);
    browser->windowProc(browser, 4);
    EXPECT_EQ(WIN_WindowCount(), windows) << "the choice closes the browser";
    // The address becomes the symbol's full path and not the typed pattern: tot* turns into
    // \Global\_total.
    EXPECT_EQ(EMU_BreakDialogState().address, "\\Global\\_total");
    EXPECT_EQ(Run("sYmbol.RESet"), "");   // the tests after this one see no program
}

// The address combo box asked for its choices (byte 1) lists the address history and keeps the
// typed text.
TEST_F(BreakDialog, TheAddressComboOffersTheAddressHistory) {
    // The history is added to without being cleared first, so the checks below search for the two
    // entries and compare their order instead of matching the whole text.
    COM_AddAddressRecall("0x1234");
    COM_AddAddressRecall("0x5678");
    ASSERT_EQ(Run("Break.Set /DIALOG"), "");
    WindowRecord* w = Dialog();
    ASSERT_NE(w, nullptr);
    Press(w, "", "0x42", 38);
    Press(w, "", "\x01", 38);
    EXPECT_EQ(EMU_BreakDialogState().address, "0x42");
    const FormField* combo = nullptr;
    for (const FormField* f = static_cast<const FormField*>(w->form); f->mask && !combo; ++f)
        if (f->kind == 38) combo = f;
    ASSERT_NE(combo, nullptr);
    const std::string choices = static_cast<const char*>(combo->text);
    // Byte 1 separates the choices, so finding it behind 0x5678 shows that another entry follows.
    // 0x1234 is looked for without it, as it may be the last.
    EXPECT_NE(choices.find("0x5678\x01"), std::string::npos) << choices;
    EXPECT_NE(choices.find("0x1234"), std::string::npos) << choices;
    EXPECT_LT(choices.find("0x5678"), choices.find("0x1234")) << "newest first";
}

}  // namespace
