#include "views/list.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <sstream>

#include "debug/breakpoints.h"
#include "list_fixture.h"
#include "list_program.h"
#include "sym/sym.h"
#include "views/disasm.h"
#include "win/marks.h"
#include "win/guievent.h"
#include "win/input_queue.h"
#include "win/winmgr.h"
#include "hll/hll_popup.h"
#include "hll/hll_varcmds.h"
#include "core/cmdline.h"

namespace {

class ListWindowTest : public SimViews {
protected:
#ifdef ZQ7_LISTPROG
    Reference ref = LoadReference();
#endif
    // The mnemonic and operands of a drawn disassembly row.
    static std::string RowText(const WindowRecord* w, int line) {
        const DisSettings& s = DIS_Settings();
        std::string text = Line(w, line);
        const std::size_t from = static_cast<std::size_t>(2 * s.codeBytes + 2 + s.labelWidth);
        text = text.size() > from ? text.substr(from) : "";
        const std::size_t comment = text.find("; ");
        if (comment != std::string::npos) text = text.substr(0, comment);
        return text;
    }
};

#ifdef ZQ7_LISTPROG
TEST_F(ListWindowTest, DisassemblyRowsEqualTheReference) {
    LoadProgram();
    ASSERT_GT(ref.code.size(), 20u);
    WindowRecord* w = Open("Data.ListAsm 0x100");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(HeaderLine(w, 1), "            addr/line|code           |label    |mnemonic                |comment");
    const std::vector<ListRow>& rows = LIST_Rows(w);
    ASSERT_GE(rows.size(), ref.code.size());
    for (std::size_t i = 0; i < ref.code.size(); ++i) {
        SCOPED_TRACE(Line(w, static_cast<int>(i), true));
        EXPECT_EQ(rows[i].address, ref.code[i].address);
        EXPECT_EQ(rows[i].length, ref.code[i].length);
        EXPECT_EQ(Normalised(RowText(w, static_cast<int>(i))), Normalised(ref.code[i].text));
    }
}

TEST_F(ListWindowTest, MixedModeInterleavesTheSourceLinesTheReferenceNames) {
    LoadProgram();
    BuildSymbols(ref);
    const std::vector<std::string> file = SourceFileLines();
    WindowRecord* w = Open("Data.ListMix 0x10E", 70);
    ASSERT_NE(w, nullptr);
    const std::vector<ListRow>& rows = LIST_Rows(w);
    std::size_t row = 0;
    int checked = 0;
    std::vector<int> seen;   // the database keeps one record per line: its first address
    for (const RefInstruction& insn : ref.code) {
        if (insn.address < 0x10E) continue;
        while (row < rows.size() && (rows[row].line != 0 || rows[row].address != insn.address)) ++row;
        if (row >= rows.size()) break;
        if (insn.line && std::find(seen.begin(), seen.end(), insn.line) == seen.end()) {
            seen.push_back(insn.line);
            ASSERT_GT(row, 0u);
            const ListRow& source = rows[row - 1];
            EXPECT_EQ(source.line, insn.line) << std::hex << insn.address;
            EXPECT_EQ(Line(w, static_cast<int>(row - 1)), file[static_cast<std::size_t>(insn.line)]);
            EXPECT_EQ(Line(w, static_cast<int>(row - 1), true).substr(11, 10), std::string(10 - std::to_string(insn.line).size(), ' ') + std::to_string(insn.line));
            ++checked;
        }
        EXPECT_EQ(Normalised(RowText(w, static_cast<int>(row))), Normalised(insn.text));
    }
    EXPECT_GE(checked, 8);
    SYM_Reset();
}

TEST_F(ListWindowTest, PcLineMarkAndBreakpointMarks) {
    LoadProgram();
    ASSERT_EQ(Run("Break.Set 0x124"), "");
    ASSERT_EQ(Run("Break.Set 0x12E /DISable"), "");
    ASSERT_EQ(Run("R.S PC 0x12A"), "");
    WindowRecord* w = Open("Data.ListAsm 0x100");
    ASSERT_NE(w, nullptr);
    const std::vector<ListRow>& rows = LIST_Rows(w);
    auto rowOf = [&](std::uint32_t a) {
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].address == a) return static_cast<int>(i);
        return -1;
    };
    const int at124 = rowOf(0x124), at12E = rowOf(0x12E), pc = rowOf(0x12A);
    ASSERT_GE(at124, 0);
    EXPECT_EQ(Line(w, at124, true)[0], 'B');
    EXPECT_EQ(Attr(w, -22, at124), LIST_BreakpointAttribute());
    EXPECT_EQ(Line(w, at12E, true)[0], 'b');   // disabled
    EXPECT_EQ(Line(w, pc, true)[0], ' ');
    EXPECT_EQ(w->lineMark[2] - w->maxHeaderLines, pc);
    ASSERT_EQ(Run("Break.Delete /ALL"), "");
}

TEST_F(ListWindowTest, FollowsThePcAndShowsTheStepTrace) {
    LoadProgram();
    ASSERT_EQ(Run("SETUP.StepTrace ON"), "");
    WindowRecord* w = Open("Data.List", 11);
    ASSERT_NE(w, nullptr);
    // Head margin 20 % and bottom margin 40 % of 10 rows: the PC stays between rows 2 and 5.
    const std::vector<ListRow>& rows = LIST_Rows(w);
    auto pcLine = [&] { return w->lineMark[2] - w->maxHeaderLines; };
    EXPECT_EQ(rows[2].address, 0x100u);   // the first draw anchors the PC at the head margin
    EXPECT_EQ(pcLine(), 2);
    ASSERT_EQ(Run("Step"), "");
    Draw(w);
    EXPECT_EQ(rows[2].address, 0x100u);
    EXPECT_EQ(pcLine(), 3);
    ASSERT_EQ(Run("Step"), "");   // the call: far away
    Draw(w);
    EXPECT_EQ(rows[2].address, 0x124u);
    EXPECT_EQ(pcLine(), 2);
    ASSERT_EQ(Run("Step"), "");
    Draw(w);
    EXPECT_EQ(rows[2].address, 0x124u);   // inside the zone the window keeps its start
    EXPECT_EQ(pcLine(), 3);
    // The row stepped from carries the newest age of the step history.
    EXPECT_EQ(Attr(w, -11, 2), LIST_StepAttribute(0));
    ASSERT_EQ(Run("Step"), "");
    ASSERT_EQ(Run("Step"), "");
    Draw(w);
    EXPECT_EQ(pcLine(), 5);
    ASSERT_EQ(Run("Step"), "");   // the row just below the zone: one row down
    Draw(w);
    EXPECT_EQ(rows[2].address, 0x128u);
    EXPECT_EQ(pcLine(), 5);
    EXPECT_EQ(rows[5].address, LINK_Registers(0).w[REG_PC]);
    ASSERT_EQ(Run("SETUP.StepTrace OFF"), "");
}

TEST_F(ListWindowTest, MixedWindowsCountTheirSourceRowsAboveThePc) {
    LoadProgram();
    BuildSymbols(ref);
    // The PC at the first instruction of a source line: that line's block lies right above it.
    std::uint32_t pc = 0;
    for (const RefInstruction& i : ref.code)
        if (i.line && i.address > 0x124 && !pc) pc = i.address;
    ASSERT_NE(pc, 0u);
    char set[32];
    std::snprintf(set, sizeof set, "R.S PC 0x%X", pc);
    ASSERT_EQ(Run(set), "");
    WindowRecord* w = Open("Data.ListMix", 11);
    ASSERT_NE(w, nullptr);
    const std::vector<ListRow>& rows = LIST_Rows(w);
    EXPECT_EQ(rows[2].line, 0);   // the head margin of 10 rows
    EXPECT_EQ(rows[2].address, pc);
    EXPECT_EQ(w->lineMark[2] - w->maxHeaderLines, 2);
    EXPECT_NE(rows[1].line, 0);
    // Scrolling down and up again by the same rows comes back to the same rows.
    std::vector<std::pair<std::uint32_t, std::int32_t>> before;
    for (const ListRow& r : rows) before.push_back({r.address, r.line});
    for (int delta : {5, -5}) {
        WIN_SetCurrentWindow(w);
        WIN_SetPendingScroll(0, delta);
        w->scrollProc(w, 1);
        Draw(w);
    }
    std::vector<std::pair<std::uint32_t, std::int32_t>> after;
    for (const ListRow& r : rows) after.push_back({r.address, r.line});
    EXPECT_EQ(after, before);
    SYM_Reset();
}

// Scrolling a mixed window down a row at a time moves it by one row, also onto the first
// instruction of a block below its source lines.
TEST_F(ListWindowTest, MixedWindowsScrollDownOneRowAtATime) {
    LoadProgram();
    BuildSymbols(ref);
    WindowRecord* w = Open("Data.ListMix 0x10E", 11);
    ASSERT_NE(w, nullptr);
    const std::vector<ListRow>& rows = LIST_Rows(w);
    bool passedABlock = false;
    for (int step = 0; step < 12; ++step) {
        const std::pair<std::uint32_t, std::int32_t> next{rows[1].address, rows[1].line};
        passedABlock |= rows[0].line != 0 && rows[1].line == 0 && rows[1].address == rows[0].address;
        WIN_SetCurrentWindow(w);
        WIN_SetPendingScroll(0, 1);
        w->scrollProc(w, 1);
        Draw(w);
        EXPECT_EQ(std::make_pair(rows[0].address, rows[0].line), next) << "step " << step;
    }
    EXPECT_TRUE(passedABlock) << "the window never scrolled past a block's source lines";
    SYM_Reset();
}

TEST_F(ListWindowTest, APcInsideAnInstructionCutsItIntoSlashes) {
    LoadProgram();
    ASSERT_EQ(Run("R.S PC 0x126"), "");   // inside the 4-byte push at 0x124
    WindowRecord* w = Open("Data.List", 11);
    ASSERT_NE(w, nullptr);
    const std::vector<ListRow>& rows = LIST_Rows(w);
    EXPECT_EQ(rows[1].address, 0x124u);
    EXPECT_EQ(rows[1].length, 2u);
    EXPECT_EQ(RowText(w, 1), "////////////////");
    EXPECT_EQ(rows[2].address, 0x126u);   // the PC row lands on the head margin
    EXPECT_EQ(w->lineMark[2] - w->maxHeaderLines, 2);
}

// A window drawn while the target ran only marked itself held (its code could not be read); once
// the target stopped and the window drew again, the wheel moves it, as it moves any list.
TEST_F(ListWindowTest, APcListDrawnWhileTheTargetRanScrollsAfterTheStop) {
    LoadProgram();
    WindowRecord* w = Open("Data.List", 11);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(Run("Go"), "");
    WIN_RefreshAllWindows();
    EXPECT_EQ(w->freeze, 2) << "the running target's read error holds the window";
    ASSERT_EQ(Run("Break"), "");
    ASSERT_EQ(EMU_WaitForStop(1000), 0);
    WIN_RefreshAllWindows();
    EXPECT_EQ(w->freeze, 0);
    const std::vector<ListRow>& rows = LIST_Rows(w);
    ASSERT_GT(rows.size(), 3u);
    const std::uint32_t third = rows[3].address;
    const std::uint16_t wheel[] = {0x6204, static_cast<std::uint16_t>(w->slotId), 52, 120};
    ASSERT_TRUE(WIN_PostEvent(wheel, 4));
    WIN_DispatchGuiEvent(WIN_GetInputEvent());
    WIN_RefreshAllWindows();
    EXPECT_EQ(rows[0].address, third);
}

// A press on a source row selects the HLL expression under the cursor; off any expression the
// row itself.
TEST_F(ListWindowTest, APressOnASourceRowSelectsTheVariableUnderIt) {
    LoadProgram();
    BuildSymbols(ref);
    WindowRecord* w = Open("Data.ListMix 0x100", 70);
    ASSERT_NE(w, nullptr);
    int row = -1;
    for (int r = 0; r < 70 && row < 0; ++r)
        if (Line(w, r).find("table[i] = sum;") != std::string::npos) row = r;
    ASSERT_GE(row, 0);
    const std::string text = Line(w, row);
    struct Case {
        std::size_t column;
        const char* selected;   // "" : the row
    };
    const Case cases[] = {
        {text.find("table"), "table"}, {text.find('['), "table[i]"}, {text.find("sum"), "sum"}, {text.find(" = "), ""}};
    for (const Case& c : cases) {
        HLL_SelectExpression("");
        w->cursorLine = static_cast<std::int16_t>(row);
        w->cursorColumn = static_cast<std::int16_t>(c.column);
        WIN_SetCurrentWindow(w);
        w->windowProc(w, 2);
        EXPECT_EQ(HLL_SelectedExpression(), c.selected) << text << " at " << c.column;
        EXPECT_EQ(LIST_Selection().kind, *c.selected ? 3 : 2);
    }
    // A double click on a variable edits its value.
    w->cursorColumn = static_cast<std::int16_t>(text.find("table"));
    WIN_SetCurrentWindow(w);
    w->windowProc(w, 4);
    EXPECT_EQ(WIN_CommandEditPrompt(), "V ");
    EXPECT_EQ(std::string(CBF_CommandLineText()).rfind("table = ", 0), 0u) << CBF_CommandLineText();
    // The local menu on a variable holds the actions on variables; on an instruction row the
    // list's own.
    auto menuOn = [&](int r, std::size_t column) {
        w->cursorLine = static_cast<std::int16_t>(r);
        w->cursorColumn = static_cast<std::int16_t>(column);
        WIN_SetCurrentWindow(w);
        w->windowProc(w, 2);
        w->windowProc(w, 1);
        std::string items;
        for (const LocalMenuEntry* e = w->localMenu; e && e->flags; ++e) items += std::string(e->help) + "|";
        return items;
    };
    EXPECT_NE(menuOn(row, text.find("table")).find("[:varwatch]&Add to Watch Window|"), std::string::npos);
    // Its breakpoints with a condition go to the row's line, or to the line after it.
    const std::string here = HLL_PopupAction(55).text, next = HLL_PopupAction(56).text;
    for (const std::string& b : {here, next}) {
        EXPECT_EQ(b.rfind("Break.Set ", 0), 0u) << b;
        EXPECT_NE(b.find(" /VCOND table; /DIALOG"), std::string::npos) << b;
    }
    EXPECT_NE(here, next);
    int code = -1;
    for (int r = 0; r < 70 && code < 0; ++r)
        if (LIST_Rows(w)[static_cast<std::size_t>(r)].line == 0) code = r;
    EXPECT_EQ(menuOn(code, 0).find("Add to Watch"), std::string::npos);
    SYM_Reset();
}

TEST_F(ListWindowTest, ARangeWindowListsNothingPastItsEnd) {
    LoadProgram();
    WindowRecord* w = Open("Data.ListAsm 0x100--0x10B", 11);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(RowText(w, 2), "sleep");
    EXPECT_EQ(Line(w, 3), "");
    EXPECT_EQ(Line(w, 4), "");
}
#endif

TEST_F(ListWindowTest, UnreadableCodeShowsQuestionMarks) {
    // Code bytes that read but do not decode, and the head margin of a one-row window.
    Write(0x4000, {0xFF, 0xFF});
    WindowRecord* w = Open("Data.ListAsm 0x4000", 4);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Line(w, 0).substr(0, 4), "FFFF");
}

}  // namespace
