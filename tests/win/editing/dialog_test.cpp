// The dialog language, its controls and the DIALOG commands.
#include <gtest/gtest.h>

#include "fuzz_support.h"
#include "win/editing/edit_fixture.h"
#include "win/compile_entry.h"
#include "win/dialog.h"
#include "win/form.h"

namespace {

using Dialog = EditTest;

// Returns the first field whose control bears the name, or null if there is none. Entries with a
// zero mask carry no control and are skipped. The cast is unchecked, so the fields must belong to
// a dialog, where variable points to a DialogControl. The result points into d->fields and holds
// only while that vector is left alone.
const FormField* FieldOf(const DialogDefinition* d, const char* name) {
    for (const FormField& f : d->fields) {
        const auto* c = static_cast<const DialogControl*>(f.variable);
        if (f.mask && c && c->name == name) return &f;
    }
    return nullptr;
}

// Operates a control as the form does when the user changes it: the entered text (edit controls)
// goes through the command line in GUI mode.
void Operate(const DialogDefinition* d, const char* name, const char* entered = nullptr) {
    const FormField* f = FieldOf(d, name);
    // A fatal assertion leaves only this helper: the calling test goes on, with the failure
    // recorded under the control's name.
    ASSERT_NE(f, nullptr) << name;
    // Has to precede the activation, which picks the text up from the command line. Without
    // entered text the command line is left as it is.
    if (entered) CBF_SetCommandLine(entered, static_cast<int>(std::strlen(entered)));
    WIN_ActivateField(d->window, f);
}

TEST_F(Dialog, ControlsDefaultsAndResults) {
    Write("d.dlg",
          "HEADER \"demo\"\n"
          "E1: EDIT \"abc\" \"PRINT \"\"e=*\"\"\"\n"
          "C1: CHECKBOX \"check\" \"PRINT \"\"c=*\"\"\"\n"
          "P1: PULLDOWN \"red,green,blue\" \"\"\n"
          "L1: LISTBOX \"a,b,c\" \"PRINT \"\"l=*\"\"\"\n"
          "B1: BUTTON \"go\"\n"
          "(\n"
          "  PRINT \"pressed\"\n"
          ")\n"
          "TEXT \"static\"\n");
    ASSERT_TRUE(Cmd("DIALOG " + Path("d.dlg")));
    DialogDefinition* d = DIALOG_Active();
    // A failed compile still lets the DIALOG command succeed, so the null check here is what
    // catches it; the message therefore prints the compile error's line too.
    ASSERT_NE(d, nullptr) << Key() << " " << WIN_MessageLineText() << " line " << EDIT_LastCompileError().line;
    ASSERT_NE(d->window, nullptr);
    EXPECT_EQ(d->window->title, "demo");
    // Defaults.
    Cmd("PRINT DIALOG.STRING(E1)");
    Cmd("PRINT DIALOG.STRING(P1)");
    Cmd("PRINT DIALOG.BOOLEAN(C1)");
    // DIALOG.Set changes values without running actions.
    Cmd("DIALOG.Set E1 \"xyz\"");
    Cmd("DIALOG.Set C1 ON");
    Cmd("DIALOG.Set L1 \"b\" \"a,b,c,d\"");
    Cmd("PRINT DIALOG.STRING(E1)+\"/\"+DIALOG.STRING(L1)");
    Cmd("PRINT DIALOG.BOOLEAN(C1)");
    // Operating the controls runs their actions: '*' is the value, ON/OFF for a check box.
    Operate(d, "E1", "typed");
    Operate(d, "C1");
    Operate(d, "L1", ",");
    Operate(d, "B1");
    Run();
    // Three defaults, two values after DIALOG.Set, then four action outputs. Had DIALOG.Set run an
    // action, extra entries would stand before "xyz/b". C1 was set ON, so operating it toggles it
    // to OFF.
    EXPECT_EQ(Printed(), (std::vector<std::string>{"abc", "red", "FALSE", "xyz/b", "TRUE ", "e=typed", "c=OFF", "l=b",
                                                   "pressed"}));
    // The typed text must be stored in the control as well as handed to its action.
    Cmd("PRINT DIALOG.STRING(E1)");
    EXPECT_EQ(Printed().back(), "typed");
}

TEST_F(Dialog, BlockActionsReadTheValueWithEntry) {
    // The inner brackets test that a nested block does not end the action early: "nested" must
    // print, and E1 behind it must still be found.
    Write("b.dlg",
          "C1: CHECKBOX \"c\"\n"
          "(\n"
          "  ENTRY &v\n"
          "  PRINT \"v=\" \"&v\"\n"
          "  IF 1==1\n"
          "  (\n"
          "    PRINT \"nested\"\n"
          "  )\n"
          ")\n"
          "E1: EDIT \"\"\n"
          "(\n"
          "  ENTRY &t\n"
          "  PRINT \"t=&t\"\n"
          ")\n");
    ASSERT_TRUE(Cmd("DIALOG " + Path("b.dlg")));
    DialogDefinition* d = DIALOG_Active();
    Operate(d, "C1");
    // Each action runs to its end before the next control is operated, which fixes the order of
    // the output. C1 starts off, so this first operation hands ENTRY a 1, where '*' would give ON.
    Run();
    Operate(d, "E1", "hello");
    Run();
    EXPECT_EQ(Printed(), (std::vector<std::string>{"v=1", "nested", "t=hello"}));
}

TEST_F(Dialog, LayoutInHalfColumnsAndQuarterLines) {
    Write("p.dlg",
          "A: BUTTON \"a\" \"\"\n"
          "POS 1.5 0.25 5. 1.\n"
          "B: BUTTON \"b\" \"\"\n"
          "POSX 1. 3.\n"
          "C: BUTTON \"c\" \"\"\n"
          "POSY\n"
          "D: BUTTON \"d\" \"\"\n"
          "SPACE\n"
          "E: BUTTON \"e\" \"\"\n");
    ASSERT_TRUE(Cmd("DIALOG " + Path("p.dlg")));
    DialogDefinition* d = DIALOG_Active();
    // Columns count in halves, lines in quarters, and both edges are inclusive. B starts at 1.5 *
    // 2 = 3 and is 5 * 2 = 10 wide, so it ends at 3 + 10 - 1 = 12. C starts one column behind that
    // edge: 12 + 1 + 2 = 15, and ends at 15 + 6 - 1 = 20. D starts at 4 + 1 + 1 = 6 and keeps C's
    // column and size.
    struct Place {
        const char* name;
        int column, line, right, bottom;
    } places[] = {
        {"A", 0, 0, 21, 3},     // start: 11 columns, one line
        {"B", 3, 1, 12, 4},     // 1.5 columns, 0.25 lines, 5 columns wide
        {"C", 15, 1, 20, 4},    // beside B: its width plus 1 column
        {"D", 15, 6, 20, 9},    // below C: its height plus one quarter line
        {"E", 15, 11, 20, 14},  // D's line advanced by its height, then one quarter line
    };
    for (const Place& p : places) {
        const FormField* f = FieldOf(d, p.name);
        ASSERT_NE(f, nullptr) << p.name;
        EXPECT_EQ(f->column, p.column) << p.name;
        EXPECT_EQ(f->line, p.line) << p.name;
        EXPECT_EQ(f->rightEdge, p.right) << p.name;
        EXPECT_EQ(f->bottomEdge, p.bottom) << p.name;
    }
}

TEST_F(Dialog, ChooseBoxGroupsByNameUpToTheFirstDot) {
    Write("c.dlg",
          "GRP.A: CHOOSEBOX \"a\" \"\"\n"
          "GRP.B: CHOOSEBOX \"b\" \"\"\n"
          "OTHER: CHOOSEBOX \"o\" \"\"\n");
    ASSERT_TRUE(Cmd("DIALOG " + Path("c.dlg")));
    DialogDefinition* d = DIALOG_Active();
    // Chosen first on purpose: if OTHER shared a group with the GRP boxes, the later choices would
    // clear it. Having no dot, its whole name is its group.
    Operate(d, "OTHER");
    Operate(d, "GRP.A");
    Operate(d, "GRP.B");
    Cmd("PRINT DIALOG.BOOLEAN(GRP.A)");
    Cmd("PRINT DIALOG.BOOLEAN(GRP.B)");
    Cmd("PRINT DIALOG.BOOLEAN(OTHER)");
    EXPECT_EQ(Printed(), (std::vector<std::string>{"FALSE", "TRUE ", "TRUE "}));
}

TEST_F(Dialog, ErrorsOfTheLanguageAndTheControls) {
    struct Case {
        const char* text;
        const char* key;
        // Counts from zero: in the first case, 1 is the TEXT line, found where the opening bracket
        // was due.
        int line;
    } cases[] = {
        {"BUTTON \"x\"\nTEXT \"y\"\n", "#openmissing", 1},
        {"BUTTON \"x\"\n(\n  PRINT 1\n  (\n  )\n", "#closemissing", 4},
        {"SPACE 3\n", "##cbf_nomorearg", 0},
        {"EDIT \"a\" \"b\" \"c\"\n", "##cbf_nomorearg", 0},
        // A name with no statement behind it, with or without blanks.
        {"TEXT \"t\"\nA: \n", "##cbf_invcomm", 1},
        {"A:\n", "##cbf_invcomm", 0},
        // Places and sizes beyond the form's 16-bit grid, read or reached.
        {"POS 40000000\n", "##cbf_valtoolarge", 0},
        {"POS -40000000\n", "##cbf_valtoosmall", 0},
        {"POS 1 1 0x3FFFFFFF\n", "##cbf_valtoolarge", 0},
        {"POS 40000000.5\n", "##cbf_valtoolarge", 0},
        {"POS 16000\nPOSX 1000\n", "##cbf_valtoolarge", 1},
        {"POS 0 8191\nTEXT \"a\"\nTEXT \"b\"\n", "##cbf_valtoolarge", 2},
    };
    for (const Case& c : cases) {
        Write("e.dlg", c.text);
        EXPECT_TRUE(Cmd("DIALOG " + Path("e.dlg"))) << c.text;   // the compile's error is its own
        EXPECT_STREQ(EDIT_LastCompileError().key, c.key) << c.text;
        EXPECT_EQ(EDIT_LastCompileError().line, c.line) << c.text;
        EXPECT_EQ(DIALOG_Active(), nullptr) << c.text;
    }
    Write("m.dlg", "M1: MEDIT \"m\" \"\"\nE1: EDIT \"e\" \"\"\n");
    ASSERT_TRUE(Cmd("DIALOG " + Path("m.dlg")));
    // The keys tell two failures apart: M1 and E1 exist but do not offer the value asked for,
    // while NONE is not in the dialog at all.
    struct Op {
        const char* command;
        const char* key;
    } ops[] = {
        {"DIALOG.Set M1 \"x\"", "#com_dlglabne"},
        {"PRINT DIALOG.STRING(M1)", "#com_dlglabne"},
        {"PRINT DIALOG.BOOLEAN(E1)", "#com_dlglabne"},
        {"PRINT DIALOG.STRING(NONE)", "#com_dlglabnf"},
        {"DIALOG.SELect nosuch", "#com_notfnd"},
    };
    for (const Op& o : ops) {
        EXPECT_FALSE(Cmd(o.command)) << o.command;
        EXPECT_STREQ(Key(), o.key) << o.command;
    }
    Cmd("DIALOG.END");
    // E1 was a known name a moment ago; with the dialog ended, the missing dialog is reported and
    // not the label.
    EXPECT_FALSE(Cmd("PRINT DIALOG.STRING(E1)"));
    EXPECT_STREQ(Key(), "#com_noadlg");
}

TEST_F(Dialog, CloseActionKeepsTheWindowUntilDialogEnd) {
    Write("x.dlg", "CLOSE \"PRINT \"\"closing\"\"\"\nB: BUTTON \"b\" \"\"\n");
    ASSERT_TRUE(Cmd("DIALOG " + Path("x.dlg")));
    // Fetched while the dialog is active; the pointer must not be used after DIALOG.END, so the
    // checks behind it ask only for the window count and the active dialog.
    WindowRecord* w = DIALOG_Active()->window;
    ASSERT_NE(w, nullptr);
    // The 0 refuses the close: the CLOSE action runs instead, and as it only prints, the window
    // stays.
    EXPECT_EQ(w->closeQuery(w), 0);
    EXPECT_EQ(Printed().back(), "closing");
    ASSERT_TRUE(Cmd("DIALOG.END"));
    EXPECT_EQ(WIN_WindowCount(), 0);
    EXPECT_EQ(DIALOG_Active(), nullptr);
}

TEST_F(Dialog, YesNoAnsweredByTheFrontEnd) {
    for (const char* answer : {"yes", "no"}) {
        // Clears the boxes of the previous round, so that exactly one is expected each time. The
        // printed lines are not cleared and add up to four.
        GUI_ResetAnswers();
        GUI_SetBoxAnswers(answer);
        // ENTRY receives the answer as expression text. Quoted, "&r" prints that text, 1==1;
        // unquoted, it is evaluated and prints TRUE.
        Script("y.cmm", "DIALOG.YESNO \"go?\" \"really\"\nENTRY &r\nPRINT \"&r\"\nPRINT &r\n");
        ASSERT_EQ(GUI_BoxesAnswered().size(), 1u);
        EXPECT_EQ(GUI_BoxesAnswered()[0].text, "go?\nreally");
        EXPECT_EQ(GUI_BoxesAnswered()[0].kind, 6);
    }
    // A Boolean prints as wide as FALSE.
    EXPECT_EQ(Printed(), (std::vector<std::string>{"1==1", "TRUE ", "1==0", "FALSE"}));
}

TEST_F(Dialog, ScriptBlockBehindTheCommandAndTheCachedDefinition) {
    Script("s.cmm",
           "DIALOG\n"
           "(\n"
           "  E1: EDIT \"inline\" \"\"\n"
           ")\n"
           "PRINT DIALOG.STRING(E1)\n");
    ASSERT_EQ(Printed().size(), 1u);
    EXPECT_EQ(Printed()[0], "inline");
    DialogDefinition* cached = DIALOG_Cached();
    ASSERT_NE(cached, nullptr);
    // DIALOG without a name shows the cached definition again.
    ASSERT_TRUE(Cmd("DIALOG"));
    EXPECT_EQ(DIALOG_Current(), cached);
    // The script never ended its dialog, so its showing still counts as one use and the second
    // showing adds another.
    EXPECT_EQ(cached->useCount, 2);
}

TEST_F(Dialog, AreaDialogShowsTheFormInTheAreaWindow) {
    Write("a.dlg", "E1: EDIT \"in area\" \"\"\n");
    ASSERT_TRUE(Cmd("DIALOG.AREA A000 " + Path("a.dlg")));
    DialogDefinition* d = DIALOG_Active();
    ASSERT_NE(d, nullptr);
    ASSERT_NE(d->window, nullptr);
    EXPECT_EQ(AREA_WindowArea(d->window), 0);
    // The window works directly on the vector's storage, so the fields must not be added to or
    // removed while it is open.
    EXPECT_EQ(d->window->form, d->fields.data());
    Cmd("PRINT DIALOG.STRING(E1)");
    EXPECT_EQ(Printed().back(), "in area");
}

}  // namespace

// Mutated definitions compile into fields that stand inside the form's grid, or stop with the
// compiler's own error; the program goes on either way.
TEST_F(Dialog, FuzzedDefinitionsCompileOnTheGridOrStopWithAnError) {
    const std::vector<std::string> seeds = {
        "HEADER \"h\"\nA: BUTTON \"a\" \"PRINT 1\"\nPOS 1.5 0.25 5. 1.\nB: EDIT \"e\" \"PRINT *\"\nPOSX 1. 3.\n"
        "C: CHECKBOX \"c\" \"\"\nPOSY\nD: PULLDOWN \"x,y\" \"\"\nSPACE\nE: TEXT \"t\"\n",
        "F: BUTTON \"f\"\n(\n  PRINT 1\n  (\n  )\n)\nCLOSE \"DIALOG.END\"\nG.A: CHOOSEBOX \"a\" \"\"\nBOX \"b\"\n",
    };
    // Fragments chosen around the grid's limits: 8191.75 lines are 32767 quarters, the largest
    // value 16 bits hold, while 40000000 lies far beyond.
    const std::vector<std::string> dictionary = {"POS ", "POSX ", "POSY ", "SPACE\n", "A: ", "X:", " 40000000", " 0x3FFFFFFF",
                                                 " -32768", " 8191.75", "(\n", ")\n", "BUTTON \"b\" \"\"\n", "TEXT \"t\"\n"};
    fuzz::Mutator mutator(0xD1A106u, seeds, dictionary);
    int compiled = 0;
    const int ran = fuzz::Run(mutator, seeds, {600, std::chrono::seconds(5)}, [&](const std::string& text) {
        Write("z.dlg", std::string(text.c_str()));   // a file's text ends at its first zero byte
        // Without this, the error of an earlier input would remain and a later good definition
        // would count as failed.
        EDIT_ClearCompileError();
        Cmd("DIALOG " + Path("z.dlg"));
        const char* key = EDIT_LastCompileError().key;
        EXPECT_TRUE(!key || key[0] == '#') << fuzz::Escaped(text);
        if (DialogDefinition* d = DIALOG_Active(); d && !key) {
            ++compiled;
            for (const FormField& f : d->fields) {
                // A zero mask ends the list, and entries from there on have no place to check.
                if (!f.mask) break;
                // Edges are inclusive, so a field one unit wide has equal values; a coordinate
                // that wrapped around would show up as an edge before its start.
                EXPECT_GE(f.rightEdge, f.column) << fuzz::Escaped(text);
                EXPECT_GE(f.bottomEdge, f.line) << fuzz::Escaped(text);
            }
        }
        // Ends whatever dialog the input opened, so that the next one starts without it. The
        // result is ignored because there may be none.
        Cmd("DIALOG.END");
    });
    // Lower bounds keep the test from passing emptily, with hardly any input run or nearly all of
    // it rejected before the grid checks.
    EXPECT_GT(ran, 100);
    EXPECT_GT(compiled, 20);
}
