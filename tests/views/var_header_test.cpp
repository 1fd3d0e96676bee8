// The watch window's header form: the typed expression added as an entry or opened in a view,
// an assignment run instead of watched, and every entry removed.
#include <algorithm>
#include <cstring>

#include "data_fixture.h"
#include "core/cmdline.h"
#include "debug/breakpoints.h"
#include "debug/popup.h"
#include "core/history.h"
#include "hll/hll_popup.h"
#include "hll/hll_varcmds.h"
#include "sym/sym.h"
#include "views/data_search.h"
#include "win/form.h"
#include "front/headless/menu_model.h"
#include "win/menu.h"
#include "win/mouse_event.h"
#include "win/window.h"
#include "win/winmgr.h"

namespace {

constexpr std::uint32_t kPascalFlag = 0x08;

const FormField* Field(WindowRecord* w, const char* label) {
    for (const FormField* f = static_cast<const FormField*>(w->form); f && f->mask; ++f)
        if (f->text && std::strcmp(static_cast<const char*>(f->text), label) == 0) return f;
    return nullptr;
}

// The field as the form activates it, with the typed text on the command line.
void Activate(WindowRecord* w, const char* label, const char* typed = "") {
    CBF_SetCommandLine(typed, static_cast<int>(std::strlen(typed)));
    const FormField* f = Field(w, label);
    ASSERT_NE(f, nullptr) << label;
    WIN_SetCurrentWindow(w);
    WIN_ActivateField(w, f);
}

// A press and release of the mouse on a cell of the window's body.
void Press(WindowRecord* w, int row, int column) {
    const int x = (w->geometry.fixedColumns + column) * w->cellWidth + 1;
    const int y = (w->geometry.headerLines + row) * w->cellHeight + 1;
    WIN_HandleMouseEvent(w->slotId, 2, x, y);
    WIN_HandleMouseEvent(w->slotId, 3, x, y);
}

class VarHeader : public DataViews {
protected:
    // The item of a local menu whose label holds the text, in its sub-menus too.
    static const LocalMenuEntry* MenuItem(const LocalMenuEntry* menu, const char* text) {
        for (const LocalMenuEntry* e = menu; e && e->flags; ++e) {
            if ((e->flags & 0x1F) == CMD_INCLUDE) {
                if (const LocalMenuEntry* inner = MenuItem(reinterpret_cast<const LocalMenuEntry*>(e->value), text)) return inner;
                continue;
            }
            if (e->help && std::strstr(e->help, text)) return e;
        }
        return nullptr;
    }
    // The message line as the display shows it.
    static std::string ModelMessage() {
        const std::string text = GUI_ModelText();
        const std::size_t at = text.find("message: ");
        return at == std::string::npos ? "" : text.substr(at + 9, text.find('\n', at) - at - 9);
    }
    // The index column of a body row, without its blanks and separator.
    std::string FixedText(WindowRecord* w, int line) {
        const ScreenModelWindow* m = GUI_ModelWindow(w->slotId);
        std::string r = Row(m, line + w->geometry.headerLines);
        r = r.substr(0, std::min<std::size_t>(r.size(), static_cast<std::size_t>(w->geometry.fixedColumns) - 1));
        r.erase(0, r.find_first_not_of(' '));
        return r;
    }
    // The rows of the watch window's body that hold text.
    std::vector<std::string> Rows(WindowRecord* w) {
        Refresh();
        std::vector<std::string> out;
        const ScreenModelWindow* m = GUI_ModelWindow(w->slotId);
        for (int line = 0; m && line < static_cast<int>(m->rows.size()); ++line) {
            std::string r = Row(m, line);
            r.erase(r.find_last_not_of(' ') + 1);
            if (!r.empty()) out.push_back(r);
        }
        return out;
    }
};

TEST_F(VarHeader, WatchViewAssignmentAndRemoveAll) {
    ASSERT_EQ(Run("Var.Watch"), "");
    WindowRecord* w = WIN_WindowAt(0);
    ASSERT_NE(w->form, nullptr);
    Refresh();
    ASSERT_NE(Model(), nullptr);
    EXPECT_EQ(Model()->headerFormLines, 1);

    // Typed, then Watch: a new entry (no program: its value is unknown); the field is emptied.
    Activate(w, "", "a+1");
    Activate(w, "[:varwatchex]Watch");
    Activate(w, "", "b");
    Activate(w, "[:varwatchex]Watch");
    EXPECT_EQ(Rows(w), (std::vector<std::string>{"  b = ?", "  a+1 = ?"}));
    char recalled[257] = {};
    COM_GetHllRecall(0, recalled);
    EXPECT_STREQ(recalled, "b");

    // An assignment is run as a Var command, not watched.
    Activate(w, "", "x=5");
    Activate(w, "[:varwatchex]Watch");
    EXPECT_EQ(Rows(w).size(), 2u);

    // View opens a view window of the text.
    Activate(w, "", "c");
    Activate(w, "[:varviewex]View");
    ASSERT_EQ(WIN_WindowCount(), 2);
    EXPECT_NE(WIN_WindowAt(0)->title.find("Var.View"), std::string::npos) << WIN_WindowAt(0)->title;

    Activate(w, "[:removeall]");
    EXPECT_TRUE(Rows(w).empty());
}

#ifdef ZQ7_E2E_PROGRAMS
// Compress merges the runs of equal elements into one row each; the search for them takes 50 ms
// a drawing and goes on at the next one, a row of "..." standing for what is not searched yet.
TEST_F(VarHeader, CompressMergesEqualElementsAndResumes) {
    ASSERT_EQ(Run(std::string("Data.LOAD.COFF ") + ZQ7_E2E_PROGRAMS + "/varprint.coff /INT16"), "");
    ASSERT_EQ(Run("Var.TABle many"), "");
    WindowRecord* w = WIN_WindowAt(0);
    Refresh();
    EXPECT_EQ(FixedText(w, 1), "0x1 (1)");
    stepping.stepUs = 0;
    Activate(w, "Compress");
    Refresh();
    EXPECT_EQ(FixedText(w, 0), "0x0..0x270F (0..9999)");
    EXPECT_EQ(Rows(w).size(), 1u);

    // A millisecond a look at the clock: the first drawing gets through part of the array only.
    stepping.stepUs = 1000;
    Activate(w, "Compress");
    Activate(w, "Compress");
    Refresh();
    EXPECT_NE(Rows(w).back().find("..."), std::string::npos);
    EXPECT_NE(FixedText(w, 0), "0x0..0x270F (0..9999)");
    for (int pass = 0; pass < 400 && FixedText(w, 0) != "0x0..0x270F (0..9999)"; ++pass) Refresh();
    EXPECT_EQ(FixedText(w, 0), "0x0..0x270F (0..9999)");

    // The index field goes to an element; the up and down buttons to the first and the last.
    // A press on a row selects its element.
    Press(w, 0, 2);
    EXPECT_EQ(HLL_SelectedExpression(), "many[0]");
    Activate(w, "Compress");
    Activate(w, "", "0x100");
    EXPECT_EQ(w->scrollLine, 0x100);
    Activate(w, "[:FULLDOWN3D]");
    EXPECT_EQ(w->scrollLine, 9999);
    Activate(w, "[:FULLUP3D]");
    EXPECT_EQ(w->scrollLine, 0);
    Activate(w, "", "twelve");
    EXPECT_EQ(w->scrollLine, 0);
}



// A chain that loops back to its head: Auto walks 50 ms a drawing and goes on where the last one
// stopped, rows not reached yet standing as "..."; Full walks far enough at once; Partial starts
// at the element on top and brackets the title. A press selects the element under it; Find puts
// the chain search into the command line.
TEST_F(VarHeader, ChainScanModesSelectionAndFind) {
    ASSERT_EQ(Run(std::string("Data.LOAD.COFF ") + ZQ7_E2E_PROGRAMS + "/varprint.coff /INT16"), "");
    ASSERT_EQ(Run("Var.Assign n2.next = &n1"), "");
    ASSERT_EQ(Run("Var.CHAIN n1 n1.next"), "");
    WindowRecord* w = WIN_WindowAt(0);
    auto resume = [&] {
        const FormField* f = static_cast<const FormField*>(w->form);
        while (f->mask && f[1].mask) ++f;   // the last field
        WIN_SetCurrentWindow(w);
        char text[WIN_FORM_TEXT_MAX + 1] = {};
        std::uint8_t state = 0;
        f->procedure(f, text, &state);
        return std::string(text);
    };
    // The body of the first row shown, behind the index column.
    auto top = [&] {
        const std::string r = Rows(w).front();
        return r.substr(r.find('\x1D') + 1);
    };
    stepping.stepUs = 1000;   // a millisecond a look at the clock
    w->scrollLine = 200;
    EXPECT_EQ(top(), "...") << "the first drawing does not get that far";
    EXPECT_EQ(FixedText(w, 0), "0x0C8 (200)");
    const std::string stopped = resume();
    EXPECT_NE(stopped, "");
    for (int pass = 0; pass < 10 && top() == "..."; ++pass) {
    }
    EXPECT_EQ(top(), "+ (val = 11, next = 0x010C)") << "later drawings go on from " << stopped;

    WIN_ResetWindowRecords();
    ASSERT_EQ(Run("Var.CHAIN n1 n1.next"), "");
    w = WIN_WindowAt(0);
    Activate(w, "Full,Partial,Auto", "Full");
    w->scrollLine = 201;
    EXPECT_EQ(top(), "+ (val = 22, next = 0x0114)") << "Full reaches the rows in one drawing";
    Activate(w, "Full,Partial,Auto", "Partial");
    EXPECT_TRUE(WIN_TitleBracketsShown(w));
    w->scrollLine = 199;
    Refresh();
    EXPECT_EQ(FixedText(w, 0), "") << "Partial starts at element 201";
    EXPECT_EQ(FixedText(w, 2), "0x0C9 (201)");
    Activate(w, "Full,Partial,Auto", "Auto");
    EXPECT_FALSE(WIN_TitleBracketsShown(w));

    // A press on the element of row 2 selects it; on its member the member.
    w->scrollLine = 0;
    Refresh();
    const std::string row = Row(GUI_ModelWindow(w->slotId), w->geometry.headerLines + 1);
    Press(w, 1, 1);
    EXPECT_EQ(HLL_SelectedExpression(), "(*(_node*)0x10C)");
    Refresh();
    EXPECT_EQ(ModelMessage(), "(*(_node*)0x10C) = (val = 22, next = 0x0114)");
    Press(w, 1, static_cast<int>(row.find("22") - w->geometry.fixedColumns));
    EXPECT_EQ(HLL_SelectedExpression(), "(*(_node*)0x10C).val") << row;
    ProgramFormat* f = SYM_Format(SYM_CurrentFormatIndex());
    ASSERT_NE(f, nullptr);
    f->languageFlags |= kPascalFlag;
    Press(w, 1, 1);
    EXPECT_EQ(HLL_SelectedExpression(), "(^_node(10CH)^)");
    f->languageFlags &= ~kPascalFlag;
    Activate(w, "[:FIND]Find...");
    EXPECT_STREQ(CBF_CommandLineText(), "D.CHAINFIND D:0x114 0x4 ");
}

// The symbol button opens the browser on the typed pattern; the symbol chosen there comes back
// as the watch header's input.
TEST_F(VarHeader, TheBrowsedSymbolBecomesTheInput) {
    ASSERT_EQ(Run(std::string("Data.LOAD.COFF ") + ZQ7_E2E_PROGRAMS + "/varprint.coff /INT16"), "");
    ASSERT_EQ(Run("Var.Watch"), "");
    WindowRecord* w = WIN_WindowAt(0);
    Activate(w, "", "tot*");
    Activate(w, "[:symbols]");
    ASSERT_EQ(WIN_WindowCount(), 2);
    WindowRecord* browser = WIN_WindowAt(0);
    Refresh();
    browser->cursorLine = 0;
    WIN_SetCurrentWindow(browser);
    browser->windowProc(browser, 2);
    browser->windowProc(browser, 4);
    EXPECT_EQ(WIN_WindowCount(), 1) << "the choice closes the browser";
    Activate(w, "[:varwatchex]Watch");
    EXPECT_EQ(Rows(w), (std::vector<std::string>{"( \\Global\\_total = 14"}));
}

// The actions on a selection build their commands from its expression, its entry's switches and
// what its evaluation found: an array is shown whole, a pointer by its first elements, a member
// as a chain from its object.
TEST_F(VarHeader, PopupActionsBuildTheirCommands) {
    ASSERT_EQ(Run(std::string("Data.LOAD.COFF ") + ZQ7_E2E_PROGRAMS + "/varprint.coff /INT16"), "");
    VarFormat typed = HLL_DefaultFormat();   // an entry that shows its type
    typed.sw[VF_TYPE] = 1;
    struct Case {
        const char* expr;
        bool typed;
        int code;
        PopupMode mode;
        const char* text;
    };
    const Case cases[] = {
        {"total", false, 1, PopupMode::kRun, "V total"},
        {"total", true, 3, PopupMode::kRun, "Var.View %t %open total"},
        {"total", false, 2, PopupMode::kEdit, "total = "},
        {"total", false, 50, PopupMode::kEdit, "total = 14"},
        {"total", false, 5, PopupMode::kEcho, "V.B.S total; /R"},
        {"total", false, 8, PopupMode::kEcho, "V.B.D total"},
        {"total", false, 44, PopupMode::kNone, ""},
        {"total", false, 43, PopupMode::kRun, "Var.TAB total[0..10000]"},
        {"values", false, 43, PopupMode::kRun, "Var.TAB values"},
        {"values", false, 45, PopupMode::kRun, "V.DRAW values"},
        {"values", false, 47, PopupMode::kRun, "Var.DUMP values; /DIALOG /Word"},
        {"values", false, 50, PopupMode::kEdit, "values[0..4] = (3, 1, 4, 1, 5)"},
        {"values[2]", false, 51, PopupMode::kRun, "Var.View %open values"},
        {"pv", false, 43, PopupMode::kRun, "Var.TAB pv[0..10000]"},
        {"pv", false, 33, PopupMode::kRun, "Data.dump v.address(\"*pv\") /DIALOG"},
        {"pv", false, 32, PopupMode::kRun, "Data.List v.address(\"pv\")"},
        {"head->next", false, 44, PopupMode::kRun, "Var.CHAIN *(head) ;head->next"},
        {"n1.next", false, 52, PopupMode::kRun, "Var.FCHAIN n1 ;n1.next"},
        {"n1.next", false, 51, PopupMode::kRun, "Var.View %open n1"},
        {"n1", false, 41, PopupMode::kRun, "Data.GREP \"n1\" \"\" /Word /Case"},
        {"n1", false, 53, PopupMode::kNone, ""},   // no program address: no line to break at
        {"n1", false, 58, PopupMode::kRun, "Var.Break.Set n1; /W /VCOND n1; /DIALOG"},
        {"n1", false, 99, PopupMode::kNone, ""},
    };
    for (const Case& c : cases) {
        HLL_ShowExpressionValue(c.expr, c.typed ? typed : HLL_DefaultFormat());
        const PopupAction a = HLL_PopupAction(c.code);
        EXPECT_EQ(a.mode, c.mode) << c.expr << " " << c.code;
        EXPECT_EQ(a.text, c.text) << c.expr << " " << c.code;
    }
    // The watch action opens the watch window first.
    HLL_ShowExpressionValue("total", HLL_DefaultFormat());
    EXPECT_TRUE(HLL_PopupAction(10).watchFirst);
    HLL_PopupCommand(10);
    ASSERT_EQ(WIN_WindowCount(), 1);
    EXPECT_EQ(Rows(WIN_WindowAt(0)), (std::vector<std::string>{"( total = 14"}));
    // In a Pascal-like language values are assigned with ":=" and targets read "^".
    ProgramFormat* f = SYM_Format(SYM_CurrentFormatIndex());
    ASSERT_NE(f, nullptr);
    f->languageFlags |= kPascalFlag;
    HLL_ShowExpressionValue("pv", HLL_DefaultFormat());
    EXPECT_EQ(HLL_PopupAction(2).text, "pv := ");
    EXPECT_EQ(HLL_PopupAction(34).text, "Data.View %var v.address(\"pv^\")");
    f->languageFlags &= ~kPascalFlag;
}

// The edit an assignment action starts waits for the value behind its " = " or " := " without an
// error, while the line is only checked; a word left over behind a value is still one.
TEST_F(VarHeader, TheEditOfAnAssignmentWaitsSilentlyForItsValue) {
    ASSERT_EQ(Run(std::string("Data.LOAD.COFF ") + ZQ7_E2E_PROGRAMS + "/varprint.coff /INT16"), "");
    // The watch window's double click: the edit action on the entry's expression.
    HLL_ShowExpressionValue("total", HLL_DefaultFormat());
    WIN_ResetMessageLine();
    HLL_PopupCommand(2);
    EXPECT_STREQ(CBF_CommandLineText(), "total = ");
    EXPECT_EQ(WIN_MessageHelpKey(), "");
    struct Case {
        const char* text;
        const char* key;   // the error the check shows, "" none
    };
    const Case cases[] = {
        {"total = ", ""},
        {"total := ", ""},
        {"total = 5", ""},
        {"total = 5 6", "##cbf_nomorearg"},
    };
    for (const Case& c : cases) {
        WIN_ResetMessageLine();
        WIN_EditCommandText("V ", c.text, -1);
        EXPECT_EQ(WIN_MessageHelpKey(), c.key) << c.text;
    }
}

// A selection taken in a source line: a call is not run, its function gets the actions on
// functions; a variable those on variables, with the line's program address for its breakpoints.
TEST_F(VarHeader, TheSourceMenuFitsTheSelection) {
    ASSERT_EQ(Run(std::string("Data.LOAD.COFF ") + ZQ7_E2E_PROGRAMS + "/varprint.coff /INT16"), "");
    auto items = [](const CommandEntry* menu) {
        std::string out;
        for (const CommandEntry* e = menu; e && e->flags; ++e) out += std::string(e->help) + "|";
        return out;
    };
    HLL_SelectExpression("_start()");
    const CommandEntry* menu = HLL_PrepareSourceMenu(0x100);
    EXPECT_EQ(items(menu), "[:gotill]&Go Till|[:breaknew]Breakpoint...|[:break]&Breakpoints|[:ilist]&List|"
                           "[:edit]&Edit Source|[:symbols]View &Info|[:find]Grep in Sourcefiles|");
    EXPECT_EQ(HLL_SelectedExpression(), "_start");
    // The debugger's breakpoints act on the function's entry.
    ASSERT_TRUE(HLL_SelectionFacts().memory);
    EXPECT_EQ(EMU_PopupSelection().address.offset, HLL_SelectionFacts().start.offset);
    const auto* breaks = reinterpret_cast<const CommandEntry*>(menu[2].value);
    ASSERT_STREQ(breaks[0].help, "&Program");
    breaks[0].handler(breaks[0].value);
    EXPECT_NE(EMU_FindBreakpointOfType(EMU_PopupSelection().address, BP_PROGRAM), nullptr);
    HLL_SelectExpression("total");
    EXPECT_NE(items(HLL_PrepareSourceMenu(0x100)).find("[:varwatch]&Add to Watch Window|"), std::string::npos);
    // The address pop-up's View Info on a variable's address shows the variable.
    ASSERT_TRUE(HLL_SelectionFacts().memory);
    EMU_SelectPopupAddress(HLL_SelectionFacts().start);
    EMU_OpenAddressPopup();
    const int windows = WIN_WindowCount();
    for (const CommandEntry* e = EMU_AddressPopupMenu(); e->flags; ++e)
        if (std::strcmp(e->help, "[:symbols]View &Info") == 0) e->handler(e->value);
    ASSERT_EQ(WIN_WindowCount(), windows + 1);
    EXPECT_NE(WIN_WindowAt(0)->title.find("total"), std::string::npos) << WIN_WindowAt(0)->title;
    EMU_ClearPopupSelection();
    EXPECT_TRUE(HLL_SelectionFacts().hasProgramAddress);
    EXPECT_EQ(HLL_SelectionFacts().programAddress, 0x100u);
    EXPECT_EQ(HLL_PopupAction(57).text, "Var.Break.Set total; /R /VCOND total; /DIALOG");
}

// The object around an access expression: the array of an element, the structure of a member,
// the pointer of a target; a plain name has none.
TEST(BaseExpression, EnclosingObjects) {
    const std::pair<const char*, const char*> cases[] = {
        {"a[3]", "a"}, {"a[i][j]", "a[i]"}, {"s.b", "s"}, {"p->x", "p"}, {"*p", "p"},
        {"(*p)", "p"}, {"*s.t.b", "s.t"}, {"s.b ", "s"}, {"x", nullptr}, {"", nullptr}, {"(x)", nullptr},
    };
    for (const auto& [text, base] : cases) {
        std::string out;
        EXPECT_EQ(HLL_BaseExpression(text, &out), base != nullptr) << text;
        if (base) {
            EXPECT_EQ(out, base) << text;
        }
    }
}

// Find opens the memory find dialog over the table's array.
TEST_F(VarHeader, TableFindSearchesTheArray) {
    ASSERT_EQ(Run(std::string("Data.LOAD.COFF ") + ZQ7_E2E_PROGRAMS + "/varprint.coff /INT16"), "");
    ASSERT_EQ(Run("Var.TABle values"), "");
    WindowRecord* w = WIN_WindowAt(0);
    Refresh();
    Activate(w, "[:FIND]Find...");
    ASSERT_EQ(WIN_WindowCount(), 2);
    EXPECT_EQ(WIN_WindowAt(0)->title, "Find in Memory");
    EXPECT_EQ(DATA_FindRangeText(), "D:0x12A--0x133") << "the array of five 2-byte elements";
}

// A press on an element of a printed value selects its access expression and shows its value.
TEST_F(VarHeader, APressSelectsTheElementUnderIt) {
    ASSERT_EQ(Run(std::string("Data.LOAD.COFF ") + ZQ7_E2E_PROGRAMS + "/varprint.coff /INT16"), "");
    struct Case {
        const char* command;
        const char* at;    // the text pressed (its first occurrence behind " = ")
        const char* selected;
    };
    const Case cases[] = {
        {"Var.View %R.1 head", "0x010C", "(*(head)).next = 0x010C .. (val = 22, next = 0x0)"},
        {"Var.View %R.1 head", "val = 11", "(*(head)).val = 11"},
        {"Var.View values", "5", "values[4] = 5"},
        {"Var.View *&values", "4", "(*&values)[2] = 4"},
        {"Var.View fl", "-1", "fl.b = -1"},
        {"Var.View total", "14", "total = 14"},
    };
    for (const Case& c : cases) {
        WIN_ResetWindowRecords();
        ASSERT_EQ(Run(c.command), "");
        WindowRecord* w = WIN_WindowAt(0);
        Refresh();
        const std::string row = Row(GUI_ModelWindow(w->slotId), w->geometry.headerLines);
        const std::size_t at = row.find(c.at, row.find(" = ") + 3);
        ASSERT_NE(at, std::string::npos) << row;
        Press(w, 0, static_cast<int>(at));
        Refresh();
        EXPECT_EQ(ModelMessage(), c.selected) << c.command << " at " << c.at << ": " << row;
    }
    // In a Pascal-like language the pointer's target reads "(p)^".
    ProgramFormat* f = SYM_Format(SYM_CurrentFormatIndex());
    ASSERT_NE(f, nullptr);
    f->languageFlags |= kPascalFlag;
    WIN_ResetWindowRecords();
    ASSERT_EQ(Run("Var.View %R.1 head"), "");
    WindowRecord* w = WIN_WindowAt(0);
    Refresh();
    const std::string row = Row(GUI_ModelWindow(w->slotId), w->geometry.headerLines);
    Press(w, 0, static_cast<int>(row.find("= 11") + 2));
    EXPECT_EQ(HLL_SelectedExpression(), "(head)^.val") << row;
    f->languageFlags &= ~kPascalFlag;
    // The selection's value as one plain line (the tooltip of a source window).
    HLL_SelectExpression("values");
    std::string value;
    ASSERT_TRUE(HLL_SelectionValueText(&value));
    EXPECT_EQ(value, "values = (3, 1, 4, 1, 5)");
    HLL_SelectExpression("nosuch");
    EXPECT_FALSE(HLL_SelectionValueText(&value));
}

// The tree markers of a node close and open it; the lines below follow.
TEST_F(VarHeader, APressOnTheMarkersClosesAndOpensANode) {
    ASSERT_EQ(Run(std::string("Data.LOAD.COFF ") + ZQ7_E2E_PROGRAMS + "/varprint.coff /INT16"), "");
    ASSERT_EQ(Run("Var.View %Open values total"), "");
    WindowRecord* w = WIN_WindowAt(0);
    auto rows = [&] {
        Refresh();
        std::vector<std::string> out;
        const ScreenModelWindow* m = GUI_ModelWindow(w->slotId);
        for (int line = w->geometry.headerLines; line < static_cast<int>(m->rows.size()); ++line) {
            std::string r = Row(m, line);
            r.erase(r.find_last_not_of(' ') + 1);
            if (!r.empty()) out.push_back(r);
        }
        return out;
    };
    ASSERT_EQ(rows().size(), 7u);
    Press(w, 0, 0);
    EXPECT_EQ(rows(), (std::vector<std::string>{"+ values = (3, 1, 4, 1, 5)", "( total = 14"}));
    Press(w, 0, 1);
    EXPECT_EQ(rows().size(), 7u);
    EXPECT_EQ(rows()[0], "- values = (");
}

// The format dialog of the pressed entry: a switch applied redraws the entry and keeps its opened
// lines; a changed Open level drops them; Cancel leaves the entry as it is.
TEST_F(VarHeader, TheFormatDialogChangesTheSelectedEntry) {
    ASSERT_EQ(Run(std::string("Data.LOAD.COFF ") + ZQ7_E2E_PROGRAMS + "/varprint.coff /INT16"), "");
    ASSERT_EQ(Run("Var.View %Open values total"), "");
    WindowRecord* w = WIN_WindowAt(0);
    auto rows = [&] {
        Refresh();
        std::vector<std::string> out;
        const ScreenModelWindow* m = GUI_ModelWindow(w->slotId);
        for (int line = w->geometry.headerLines; line < static_cast<int>(m->rows.size()); ++line) {
            std::string r = Row(m, line);
            r.erase(r.find_last_not_of(' ') + 1);
            if (!r.empty()) out.push_back(r);
        }
        return out;
    };
    ASSERT_EQ(rows().size(), 7u);
    Press(w, 0, 0);   // the node closes and its entry is selected
    ASSERT_EQ(rows().size(), 2u);
    WIN_SetCurrentWindow(w);
    w->windowProc(w, 20);
    ASSERT_EQ(WIN_WindowCount(), 2);
    WindowRecord* dialog = WIN_WindowAt(0);
    EXPECT_EQ(dialog->title, "Change Variable Format");
    Activate(dialog, "   Hex   ");
    Activate(dialog, "  Apply  ");
    EXPECT_EQ(rows(), (std::vector<std::string>{"+ values = (0x3, 0x1, 0x4, 0x1, 0x5)", "( total = 14"}));
    // A level: the line the press closed is forgotten, the level decides again.
    Activate(dialog, "OFF,1,2,3,4,5", "2");
    Activate(dialog, "   Ok    ");
    EXPECT_EQ(WIN_WindowCount(), 1);
    EXPECT_EQ(rows().size(), 7u);
    w->windowProc(w, 20);
    Activate(WIN_WindowAt(0), "   Hex   ");
    Activate(WIN_WindowAt(0), " Cancel  ");
    EXPECT_EQ(WIN_WindowCount(), 1);
    EXPECT_EQ(rows()[1], "  ( 0x3,");
}

// SETUP.Var alone opens the dialog on the default format: its Ok makes the switches the default
// that every later Var command starts from.
TEST_F(VarHeader, SetupVarsDialogChangesTheDefaultFormat) {
    ASSERT_EQ(Run(std::string("Data.LOAD.COFF ") + ZQ7_E2E_PROGRAMS + "/varprint.coff /INT16"), "");
    ASSERT_EQ(Run("SETUP.Var"), "");
    ASSERT_EQ(WIN_WindowCount(), 1);
    WindowRecord* dialog = WIN_WindowAt(0);
    EXPECT_EQ(dialog->title, "Change Variable Format");
    Activate(dialog, "   Hex   ");
    Activate(dialog, "   Ok    ");
    EXPECT_EQ(WIN_WindowCount(), 0);
    ASSERT_EQ(Run("Var.View total"), "");
    WindowRecord* w = WIN_WindowAt(0);
    Refresh();
    std::string r = Row(GUI_ModelWindow(w->slotId), w->geometry.headerLines);
    r.erase(r.find_last_not_of(' ') + 1);
    EXPECT_EQ(r, "( total = 0x0E");
    ASSERT_EQ(Run("SETUP.Var %Hex.OFF"), "");
}

// The local menu on a node line's markers is the format menu: the views the line offers, String
// twice back to what it was; a leaf takes a radix.
TEST_F(VarHeader, TheFormatMenuChangesTheNodeLine) {
    ASSERT_EQ(Run(std::string("Data.LOAD.COFF ") + ZQ7_E2E_PROGRAMS + "/varprint.coff /INT16"), "");
    ASSERT_EQ(Run("Var.View values total"), "");
    WindowRecord* w = WIN_WindowAt(0);
    auto row = [&](int line) {
        Refresh();
        std::string r = Row(GUI_ModelWindow(w->slotId), w->geometry.headerLines + line);
        return r.erase(r.find_last_not_of(' ') + 1);
    };
    auto menuOn = [&](int line) {
        WIN_HandleMouseEvent(w->slotId, 1, w->geometry.fixedColumns * w->cellWidth + 1, (w->geometry.headerLines + line) * w->cellHeight + 1);
        Refresh();
        return GUI_MenuText(GUI_MenuModel().popup);
    };
    auto choose = [&](const char* label) {
        for (const LocalMenuEntry* e = w->localMenu; e && e->flags; ++e)
            if (std::strcmp(e->help, label) == 0) return e->handler(e->value);
        ADD_FAILURE() << "no item " << label;
        return 0;
    };
    const std::string plain = row(0);
    const std::string menu = menuOn(0);
    EXPECT_NE(menu.find("String"), std::string::npos) << menu;
    EXPECT_EQ(menu.find("Add to Watch"), std::string::npos) << "the format menu, not the Variable menu";
    choose("String");
    EXPECT_NE(row(0), plain);
    menuOn(0);
    choose("String");
    EXPECT_EQ(row(0), plain);
    menuOn(1);
    choose("Hex");
    EXPECT_EQ(row(1), "[ total = 0x0E") << "the marker shows the line's own radix";
    choose("Hex");
    EXPECT_EQ(row(1), "( total = 14");
    // Content steps a leaf's radix past what the format shows anyway: its automatic radix is
    // decimal, so Hex comes first, then Ascii, then the format's own; a double click steps too.
    choose("Content");
    EXPECT_EQ(row(1), "[ total = 0x0E");
    choose("Content");
    const std::string ascii = row(1);
    EXPECT_NE(ascii, "[ total = 0x0E");
    EXPECT_EQ(ascii.rfind("[ total = ", 0), 0u) << ascii;
    WIN_HandleMouseEvent(w->slotId, 4, w->geometry.fixedColumns * w->cellWidth + 1, (w->geometry.headerLines + 1) * w->cellHeight + 1);
    EXPECT_EQ(row(1), "( total = 14");
    // Under %Hex the steps begin with Decimal and pass over Hex.
    ASSERT_EQ(Run("Var.View %Hex total"), "");
    WindowRecord* const first = w;
    w = WIN_WindowAt(0);
    ASSERT_NE(w, first);
    const std::string hex = row(0);
    menuOn(0);
    choose("Content");
    const std::string decimal = row(0);
    EXPECT_EQ(decimal.rfind("[ total = 14", 0), 0u) << hex;
    choose("Content");
    EXPECT_NE(row(0), "[ total = 0x0E") << "Hex passed over";
    EXPECT_NE(row(0), decimal);
    EXPECT_EQ(row(0).rfind("[ total = ", 0), 0u) << row(0);
    choose("Content");
    EXPECT_EQ(row(0), hex);
    // Elsewhere the Variable menu.
    WIN_HandleMouseEvent(w->slotId, 1, (w->geometry.fixedColumns + 4) * w->cellWidth + 1, (w->geometry.headerLines + 1) * w->cellHeight + 1);
    Refresh();
    EXPECT_NE(GUI_MenuText(GUI_MenuModel().popup).find("Add to Watch"), std::string::npos);
}

// The Variable menu's breakpoint items set the kind's breakpoint on the selected object, tick it
// and delete it again; the items on memory are greyed for a value that is no object in memory,
// the chain views for an expression without a member.
TEST_F(VarHeader, TheVariableMenuSetsBreakpointsOnTheObject) {
    ASSERT_EQ(Run(std::string("Data.LOAD.COFF ") + ZQ7_E2E_PROGRAMS + "/varprint.coff /INT16"), "");
    ASSERT_EQ(Run("Var.View total total+1"), "");
    WindowRecord* w = WIN_WindowAt(0);
    auto menuOn = [&](int line) {
        Refresh();
        const std::string row = Row(GUI_ModelWindow(w->slotId), w->geometry.headerLines + line);
        const int x = static_cast<int>(row.find("= ") + 2) * w->cellWidth + 1;
        WIN_HandleMouseEvent(w->slotId, 1, x, (w->geometry.headerLines + line) * w->cellHeight + 1);
        Refresh();
    };
    menuOn(0);
    ASSERT_EQ(HLL_SelectedExpression(), "total");
    const LocalMenuEntry* write = MenuItem(w->localMenu, "&Write");
    ASSERT_NE(write, nullptr);
    EXPECT_EQ(write->flags & CMD_DISABLED, 0u);
    ASSERT_TRUE(HLL_SelectionFacts().memory);
    const AddressValue at = HLL_SelectionFacts().start;
    WIN_SetCurrentWindow(w);
    // The Breakpoints sub-menu's Write (the Go Till sub-menu has one too, first).
    auto top = [&](const char* label) -> const LocalMenuEntry* {
        for (const LocalMenuEntry* e = w->localMenu; e->flags; ++e)
            if (e->help && std::string(e->help) == label) return e;
        return nullptr;
    };
    ASSERT_NE(top("[:break]&Breakpoints"), nullptr);
    write = MenuItem(reinterpret_cast<const LocalMenuEntry*>(top("[:break]&Breakpoints")->value), "&Write");
    ASSERT_NE(write, nullptr);
    write->handler(write->value);
    EXPECT_NE(EMU_FindBreakpointOfType(at, BP_WRITE), nullptr);
    menuOn(0);
    EXPECT_NE(write->flags & WIN_MENU_ENTRY_CHECKED, 0u) << "the object has it";
    WIN_SetCurrentWindow(w);
    write->handler(write->value);
    EXPECT_EQ(EMU_FindBreakpointOfType(at, BP_WRITE), nullptr);
    // total+1 is a value, no object.
    menuOn(1);
    ASSERT_FALSE(HLL_SelectionFacts().memory);
    EXPECT_NE(top("[:break]&Breakpoints")->flags & CMD_DISABLED, 0u);
    EXPECT_NE(top("[:gotill]Go &Till")->flags & CMD_DISABLED, 0u);
    EXPECT_NE(top("[:listordump]Display &Memory")->flags & CMD_DISABLED, 0u);
    ASSERT_NE(MenuItem(w->localMenu, "View &Chain"), nullptr);
    EXPECT_NE(MenuItem(w->localMenu, "View &Chain")->flags & CMD_DISABLED, 0u);
}

// A pointer to a class with bases offers the most derived object: the class's name, its base
// parts and its own members, also by a double click on the markers; a pointer to a class without
// bases offers no such view. The node line is the selection then, which only the actions on any
// selection take.
TEST_F(VarHeader, TheDerivedViewShowsTheMostDerivedObject) {
    ASSERT_EQ(Run(std::string("Data.LOAD.Elf ") + ZQ7_E2E_PROGRAMS + "/classes.elf /GCC3"), "");
    ASSERT_EQ(Run("Var.View sq shape"), "");
    WindowRecord* w = WIN_WindowAt(0);
    auto text = [&] {
        Refresh();
        std::string all;
        const ScreenModelWindow* m = GUI_ModelWindow(w->slotId);
        for (int line = w->geometry.headerLines; line < static_cast<int>(m->rows.size()); ++line) {
            std::string r = Row(m, line);
            r.erase(r.find_last_not_of(' ') + 1);
            if (!r.empty()) all += r + "\n";
        }
        return all;
    };
    auto menuOn = [&](int line) {
        WIN_HandleMouseEvent(w->slotId, 1, w->geometry.fixedColumns * w->cellWidth + 1, (w->geometry.headerLines + line) * w->cellHeight + 1);
        Refresh();
        return GUI_MenuText(GUI_MenuModel().popup);
    };
    const std::string plain = text();
    ASSERT_EQ(plain.find("Cube"), std::string::npos) << plain;
    EXPECT_NE(menuOn(1).find("~Derived"), std::string::npos) << "Shape has no bases";
    const std::string menu = menuOn(0);
    EXPECT_NE(menu.find("Derived"), std::string::npos) << menu;
    EXPECT_EQ(menu.find("~Derived"), std::string::npos) << menu;
    EXPECT_EQ(HLL_SelectionFacts().kind, HLL_SELECTION_NODE);
    EXPECT_EQ(HLL_SelectedExpression(), "sq");
    EXPECT_EQ(HLL_PopupAction(3).mode, PopupMode::kNone) << "a node line is no plain expression";
    EXPECT_EQ(HLL_PopupAction(2).text, "Data.List sq");
    EXPECT_EQ(HLL_PopupAction(11).text, "Data.List sq");
    WIN_HandleMouseEvent(w->slotId, 4, w->geometry.fixedColumns * w->cellWidth + 1, w->geometry.headerLines * w->cellHeight + 1);
    const std::string derived = text();
    EXPECT_EQ(derived.rfind("- sq = ", 0), 0u) << derived;
    EXPECT_NE(derived.find("Cube::"), std::string::npos) << derived;
    EXPECT_NE(derived.find("depth = 8"), std::string::npos) << derived;
    EXPECT_NE(derived.find("side = 7"), std::string::npos) << "the base parts show" << derived;
    EXPECT_NE(derived.find("shape = "), std::string::npos) << "the next entry moves down" << derived;
    // The view goes off again.
    menuOn(0);
    for (const LocalMenuEntry* e = w->localMenu; e && e->flags; ++e)
        if (std::strcmp(e->help, "Derived") == 0) e->handler(e->value);
    EXPECT_EQ(text(), plain);

    // A press on a method of a class value selects the method by its qualified name; the actions
    // on a plain expression leave it alone, Set Value lists it.
    ASSERT_EQ(Run("Var.View %MEthods square"), "");
    w = WIN_WindowAt(0);
    const std::string row = text();
    const std::size_t area = row.find("id()");
    ASSERT_NE(area, std::string::npos) << row;
    const std::size_t lineStart = row.rfind('\n', area) == std::string::npos ? 0 : row.rfind('\n', area) + 1;
    const int areaLine = static_cast<int>(std::count(row.begin(), row.begin() + static_cast<long>(area), '\n'));
    Press(w, areaLine, static_cast<int>(area - lineStart + 1) - w->geometry.fixedColumns);
    EXPECT_EQ(HLL_SelectedExpression(), "Tag::id") << row;
    EXPECT_EQ(HLL_SelectionFacts().kind, HLL_SELECTION_METHOD);
    EXPECT_EQ(HLL_PopupAction(10).mode, PopupMode::kNone);
    EXPECT_EQ(HLL_PopupAction(2).text, "Data.List `Tag::id`");
}

// The local menu of a Var window acts on what the press under it selected.
TEST_F(VarHeader, TheVariableMenuActsOnTheSelection) {
    ASSERT_EQ(Run(std::string("Data.LOAD.COFF ") + ZQ7_E2E_PROGRAMS + "/varprint.coff /INT16"), "");
    ASSERT_EQ(Run("Var.View %R.1 head pv"), "");
    WindowRecord* w = WIN_WindowAt(0);
    Refresh();
    const std::string row = Row(GUI_ModelWindow(w->slotId), w->geometry.headerLines);
    const int x = (w->geometry.fixedColumns + static_cast<int>(row.find("= 11") + 2)) * w->cellWidth + 1;
    WIN_HandleMouseEvent(w->slotId, 1, x, w->geometry.headerLines * w->cellHeight + 1);
    Refresh();
    const std::string popup = GUI_MenuText(GUI_MenuModel().popup);
    EXPECT_NE(popup.find("View in Window"), std::string::npos) << popup;
    EXPECT_EQ(HLL_SelectedExpression(), "(*(head)).val");
    // An item runs as the window system runs it: its handler with its value.
    auto choose = [&](const char* text) {
        if (const LocalMenuEntry* e = MenuItem(w->localMenu, text)) return e->handler(e->value);
        ADD_FAILURE() << "no item " << text;
        return 0;
    };
    WIN_SetCurrentWindow(w);
    choose("View in Window");
    ASSERT_EQ(WIN_WindowCount(), 2);
    EXPECT_NE(WIN_WindowAt(0)->title.find("Var.View %o (*(head)).val"), std::string::npos) << WIN_WindowAt(0)->title;
    WIN_SetCurrentWindow(w);
    choose("Add to Watch");
    ASSERT_NE(WIN_FindWindowOfKind(42), nullptr);
    // A pointer's table shows what it points to.
    WIN_SetCurrentWindow(w);
    Press(w, 1, static_cast<int>(Row(GUI_ModelWindow(w->slotId), w->geometry.headerLines + 1).find("pv")));
    EXPECT_EQ(HLL_SelectedExpression(), "pv");
    choose("View &Table");
    EXPECT_NE(WIN_WindowAt(0)->title.find("Var.TABle pv[0..10000]"), std::string::npos) << WIN_WindowAt(0)->title;
}
#endif

}  // namespace
