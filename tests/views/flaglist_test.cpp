// The range lists: the flag memory's runs on the simulated VOTH emulator (Flag.List) and the
// memory test's (Data.TestList).
#include <cstring>
#include <string>

#include "../debug/voth_fixture.h"
#include "../win/win_support.h"
#include "sym/sym.h"
#include "views/data_marks.h"
#include "win/window.h"

namespace {

// Runs range-list commands on the simulated emulator and compares the text of the drawn rows. Open
// issues the command and draws the window at once, Line reads the rows back from its cell buffer,
// and clicks are sent straight to windowProc after cursorLine is set.
class RangeLists : public RunControl {
protected:
    // The display is made fresh and the window position reset before a test opens anything, so
    // sizes and window counts do not depend on the test before.
    void SetUp() override {
        RunControl::SetUp();
        winsupport::FreshDisplay(true, 160, 80);
        WIN_ResetNextWindowPos();
        VOTH_AttachSimulated();
    }
    void TearDown() override {
        WIN_ResetWindowRecords();
        RunControl::TearDown();
    }
    static WindowRecord* Newest() { return WIN_WindowCount() ? WIN_WindowAt(0) : nullptr; }
    // The size has to be set before the command runs, because the new window takes it from
    // WIN_NextWindowPos. Twelve rows leave room for the blank row that the tests check behind the
    // last run.
    WindowRecord* Open(const std::string& line) {
        WIN_NextWindowPos().height = 12;
        WIN_NextWindowPos().width = 100;
        EXPECT_EQ(Run(line), "");
        WindowRecord* w = Newest();
        if (w) Draw(w);
        return w;
    }
    // The redraw runs with the window current; the previous current window is put back, so drawing
    // does not change which window a test has selected.
    static void Draw(WindowRecord* w) {
        WindowRecord* saved = WIN_CurrentWindow();
        WIN_SetCurrentWindow(w);
        w->redraw(w);
        WIN_SetCurrentWindow(saved);
    }
    // The body origin lies behind the fixed columns, so the address part has negative indexes:
    // with 18 fixed columns of 100, c runs from -18 to 81. Trailing blanks are cut, leading ones
    // stay and count in the comparisons.
    static std::string Line(const WindowRecord* w, int line) {
        std::string s;
        for (int c = -w->maxFixedColumns; c < w->bufferColumns - w->maxFixedColumns; ++c)
            s += static_cast<char>(WIN_CellChar(w->bodyOrigin[line * w->bufferColumns + c]));
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }
};

TEST_F(RangeLists, FlagRunsByOptionAndDoubleClickListsTheRun) {
    ASSERT_EQ(Run("MAP.Flag 0x1000--0x1FFF"), "");
    ASSERT_EQ(Run("Flag.Set 0x1100--0x11FF /FLAG READ"), "");
    // Overlaps the READ range from 0x1180 to 0x11FF, so the two commands give three flagged runs:
    // READ alone, both, WRITE alone.
    ASSERT_EQ(Run("Flag.Set 0x1180--0x123F /FLAG WRITE"), "");
    WindowRecord* w = Open("Flag.List 0x0F00--0x1FFF");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Line(w, 0), "  D:000F00--000FFF ----- ----");   // no flag memory
    EXPECT_EQ(Line(w, 1), "  D:001000--0010FF");
    EXPECT_EQ(Line(w, 2), "  D:001100--00117F       READ");
    EXPECT_EQ(Line(w, 3), "  D:001180--0011FF WRITE READ");
    EXPECT_EQ(Line(w, 4), "  D:001200--00123F WRITE");
    EXPECT_EQ(Line(w, 5), "  D:001240--001FFF");
    EXPECT_EQ(Line(w, 6), "");
    // With NOWRITE only the write flag parts the runs.
    w = Open("Flag.List 0x1000--0x1FFF /FLAG NOWRITE");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Line(w, 0), "  D:001000--00117F");
    EXPECT_EQ(Line(w, 1), "  D:001180--00123F WRITE");
    EXPECT_EQ(Line(w, 2), "  D:001240--001FFF");
    // Row 1 is the run at 0x1180. The window count is taken before the double click, to show that
    // exactly one window was added.
    w->cursorLine = 1;
    WIN_SetCurrentWindow(w);
    const int windows = WIN_WindowCount();
    ASSERT_EQ(w->windowProc(w, 4), 1);
    ASSERT_EQ(WIN_WindowCount(), windows + 1);
    // Data.List at the run's start, with the list's option.
    EXPECT_EQ(Newest()->title, "B::Data.List D:0x1180 /FLAG NOWRITE");
    EXPECT_EQ(DATA_MarkSelection().source, DATA_FlagMarkSource());
    EXPECT_EQ(DATA_MarkSelection().mask, 0x2000200u);
}

TEST_F(RangeLists, TestListTakesTheTestSourceAndRefusesAReversedRange) {
    WindowRecord* w = Open("Data.TestList 0x1000--0x1FFF");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->title, "Data.TestList");
    // The first 18 characters are the address range; the rest of the row is left unchecked.
    EXPECT_EQ(Line(w, 0).substr(0, 18), "  D:001000--001FFF");
    EXPECT_EQ(Run("Data.TestList 0x1FFF--0x1000"), "##cbf_simplerange");
}

// A module at 0x1000 with a function that reads and a variable that is written.
void BuildFlagSymbols() {
    SYM_NewProgram();
    SymbolProgram* p = SYM_CurrentProgram();
    std::strcpy(p->nameBuffer, "flagprog");
    p->nameLength = 8;
    SymbolModule m{};
    m.kind = SYM_KIND_MODULE;
    m.itemClass = 0x41;
    m.start = 0x1000;
    m.end = 0x1FFF;
    m.location = SYM_PROGRAM_CLASS;
    m.parent = p;
    p->start = m.start;
    p->end = m.end;
    SymbolModule* module = SYM_AddModule(&m, "flags", 5);
    auto add = [&](std::uint8_t kind, std::uint32_t start, std::uint32_t end, const char* name) {
        SymbolFunctionStatic t{};
        t.kind = kind;
        t.itemClass = 0x41;
        t.start = start;
        t.end = end;
        t.location = SYM_PROGRAM_CLASS;
        t.parent = module;
        return SYM_AddStatic(&t, name, static_cast<int>(std::strlen(name)));
    };
    SymbolItem* work = add(SYM_KIND_FUNCTION, 0x1000, 0x10FF, "work");
    FunctionRecord f{};
    // Copies just the SymbolTyped part of the stored function; the fields FunctionRecord adds keep
    // their zeros from the initialiser.
    static_cast<SymbolTyped&>(f) = *static_cast<SymbolTyped*>(work);
    f.next = nullptr;
    SYM_AddFunction(&f);
    add(SYM_KIND_VARIABLE, 0x1800, 0x1801, "counter");
    SYM_FinishProgramArena();
    SYM_BuildProgramIndexes();
    SYM_SetCurrentProgram(nullptr);
}

TEST_F(RangeLists, SymbolListsShowTheFlagSummaryOfEachSymbol) {
    BuildFlagSymbols();
    ASSERT_EQ(Run("MAP.Flag 0x1000--0x1FFF"), "");
    ASSERT_EQ(Run("Flag.Set 0x1010--0x1011 /FLAG READ"), "");
    // Hits the second byte of counter alone, which is enough to flag the whole variable.
    ASSERT_EQ(Run("Flag.Set 0x1801 /FLAG WRITE"), "");
    // The function's summary is its read flags; its module's covers the variable's write too.
    WindowRecord* w = Open("Flag.ListFunc");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->title, "Flag.ListFunc");
    EXPECT_EQ(Line(w, 0), "  P:001000--001FFF WRITE READ - flags");
    EXPECT_EQ(Line(w, 1), "  P:001000--0010FF       READ   + work");
    EXPECT_EQ(Line(w, 2), "");
    // A double click lists the function with the list's option.
    w->cursorLine = 1;
    WIN_SetCurrentWindow(w);
    const int windows = WIN_WindowCount();
    ASSERT_EQ(w->windowProc(w, 4), 1);
    ASSERT_EQ(WIN_WindowCount(), windows + 1);
    // The list was opened without an option, yet the listing gets NOREAD.
    EXPECT_EQ(Newest()->title, "B::Data.List P:0x1000 /FLAG NOREAD");
    EXPECT_EQ(DATA_MarkSelection().source, DATA_FlagMarkSource());
    // A click on the module's marker closes it.
    w = Open("Flag.ListFunc");
    w->cursorLine = 0;
    // The marker is character 30 of the row text, which is column 12 behind the 18 characters of
    // the address range.
    w->cursorColumn = 12;
    WIN_SetCurrentWindow(w);
    ASSERT_EQ(w->windowProc(w, 2), 1);
    Draw(w);
    EXPECT_EQ(Line(w, 1), "");
    w = Open("Flag.ListVar");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Line(w, 1), "  P:001800--001801 WRITE          counter");
    // The module list with an option: only its flag counts; the range limits the symbols.
    w = Open("Flag.ListModule 0x1000--0x1FFF /FLAG WRITE");
    ASSERT_NE(w, nullptr);
    // The read at 0x1010 lies in the module too, but its column stays blank under this option.
    EXPECT_EQ(Line(w, 0), "  P:001000--001FFF WRITE      + flags");
    w = Open("Flag.ListModule 0x3000--0x3FFF");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Line(w, 0), "");
    EXPECT_EQ(Run("Flag.ListFunc 0x1FFF--0x1000"), "##cbf_simplerange");
    SYM_Reset();
}

}  // namespace
