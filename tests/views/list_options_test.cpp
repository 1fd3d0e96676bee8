// The list window's options (mark sources and mask, tracking, source order), the CUTLINE limit of
// its source blocks and its scrolling, against the cross tools' listings of the fixture programs.
#include <algorithm>
#include <set>

#include "core/cmd.h"
#include "debug/breakpoints.h"
#include "list_fixture.h"
#include "list_program.h"
#include "sym/sym.h"
#include "views/list.h"
#include "win/winmgr.h"

namespace {

class ListOptions : public SimViews {
protected:
    void TearDown() override {
        Run("Break.Delete /ALL");
        SYM_SetCutLine(0);
        SYM_Reset();
        LIST_ResetForTests();
        SimViews::TearDown();
    }
    static int RowOf(const WindowRecord* w, std::uint32_t address) {
        const std::vector<ListRow>& rows = LIST_Rows(w);
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].line == 0 && rows[i].address == address) return static_cast<int>(i);
        return -1;
    }
};

#ifdef ZQ7_LISTPROG
TEST_F(ListOptions, TheMarkSourceOptionsChooseTheMarkColumn) {
    LoadProgram();
    ASSERT_EQ(Run("Break.Set 0x124"), "");
    struct Case {
        const char* options;
        const char* caption;
        char firstMark;   // the mark column of the breakpoint's row
    };
    const Case cases[] = {
        {"", "          ", 'B'},
        {" /COVerage", "  coverage", ' '},   // the coverage commands are absent: no marks
        {" /Flag", "write read", '?'},       // the simulator keeps no flag memory
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        WindowRecord* w = Open(std::string("Data.ListAsm 0x100") + c.options);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(HeaderLine(w, 1).substr(0, 22), std::string(c.caption) + "  addr/line|");
        const int row = RowOf(w, 0x124);
        ASSERT_GE(row, 0);
        EXPECT_EQ(Line(w, row, true)[0], c.firstMark);
        if (c.firstMark == '?') {
            EXPECT_EQ(Line(w, row, true).substr(0, 10), "????? ????");
        }
        EXPECT_EQ(Line(w, row, true).substr(11, 10), "  P:000124");
    }
}

TEST_F(ListOptions, AMarkMaskHighlightsTheRowsWhoseMarkWordFits) {
    LoadProgram();
    ASSERT_EQ(Run("Break.Set 0x124"), "");
    struct Case {
        const char* mark;
        bool breakRow, otherRow;
    };
    // The upper half of the mask inverts the sense of the lower half's bits.
    const Case cases[] = {{"PROGRAM", true, false}, {"READ", false, false}, {"PROGRAM WRITE", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mark);
        WindowRecord* w = Open(std::string("Data.ListAsm 0x100 /Mark ") + c.mark);
        ASSERT_NE(w, nullptr);
        const int row = RowOf(w, 0x124), other = RowOf(w, 0x128);
        ASSERT_GE(row, 0);
        ASSERT_GE(other, 0);
        EXPECT_EQ(Attr(w, 0, row) == LIST_MarkedAttribute(), c.breakRow);
        EXPECT_EQ(Attr(w, -11, row) == LIST_MarkedAttribute(), c.breakRow);   // the address cells
        EXPECT_NE(Attr(w, -1, row), LIST_MarkedAttribute());                  // the separator stays
        EXPECT_EQ(Attr(w, 0, other) == LIST_MarkedAttribute(), c.otherRow);
    }
}
#endif

TEST_F(ListOptions, TrackWithAnAddressFollowsTheExpressionWithHalfMargins) {
    std::vector<std::uint8_t> nops(0x400, 0);   // 0000: nop, one row per word
    Write(0x3000, nops);
    ASSERT_EQ(Run("Register.Set ER1 0x3100"), "");
    WindowRecord* w = Open("Data.ListAsm R(ER1) /Track", 11);
    ASSERT_NE(w, nullptr);
    // Ten rows, 50 % each: the head margin gives way first, to 4 rows; the zone is row 4 alone.
    const std::vector<ListRow>& rows = LIST_Rows(w);
    EXPECT_EQ(rows[4].address, 0x3100u);
    ASSERT_EQ(Run("Register.Set ER1 0x3102"), "");   // the row just below the zone: one row down
    Draw(w);
    EXPECT_EQ(rows[0].address, 0x30FAu);
    EXPECT_EQ(rows[4].address, 0x3102u);
    ASSERT_EQ(Run("Register.Set ER1 0x3200"), "");   // far away: re-anchored on the head margin
    Draw(w);
    EXPECT_EQ(rows[4].address, 0x3200u);
    // Without /Track the window starts at the expression's new value.
    WindowRecord* plain = Open("Data.ListAsm R(ER1)", 11);
    EXPECT_EQ(LIST_Rows(plain)[0].address, 0x3200u);
    ASSERT_EQ(Run("Register.Set ER1 0x3010"), "");
    Draw(plain);
    EXPECT_EQ(LIST_Rows(plain)[0].address, 0x3010u);
    // An argument that no longer evaluates shows its error in the window.
    ASSERT_EQ(Run("Register.Set ER2 1"), "");
    WindowRecord* failing = Open("Data.ListAsm R(ER1)/R(ER2) /Track", 11);
    ASSERT_FALSE(LIST_Rows(failing).empty());
    ASSERT_EQ(Run("Register.Set ER2 0"), "");
    EXPECT_EQ(failing->redraw(failing), -1);
    EXPECT_TRUE(LIST_Rows(failing).empty());
    EXPECT_NE(Line(failing, 0), "");   // the error text
    // Track without an address follows the tracked program address, with the same margins.
    EMU_SetTrackProgramAddress(AddressValue{0x3300, ACCESS_P});
    WindowRecord* tracking = Open("Data.ListAsm /Track", 11);
    EXPECT_EQ(LIST_Rows(tracking)[4].address, 0x3300u);
}

#ifdef ZQ7_LISTO2
// The optimised program runs through line 21 before line 20: target order shows the line
// records by address, source order the file's lines one after the other.
class ListOrder : public ListOptions {
protected:
    Reference ref = LoadReference(ZQ7_LISTO2, "list_o2.c");
    std::vector<std::string> file = SourceFileLines("list_o2.c");

    void SetUp() override {
        ListOptions::SetUp();
        std::ifstream in(std::string(ZQ7_LISTO2) + ".bin", std::ios::binary);
        std::vector<std::uint8_t> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(image.empty());
        Write(0x100, image);
        BuildSymbols(ref, "list_o2.c");
    }
    // The line markers of objdump -l in address order, with the address that follows each.
    std::vector<std::pair<int, std::uint32_t>> Markers() const {
        std::vector<std::pair<int, std::uint32_t>> m;
        for (const RefInstruction& i : ref.code)
            if (i.line) m.push_back({i.line, i.address});
        return m;
    }
    // The lines a marker's record shows: those after the previous marked line of the file.
    std::pair<int, int> Range(int line) const {
        int previous = 0;
        for (const auto& [l, a] : Markers())
            if (l < line) previous = std::max(previous, l);
        return {previous + 1, line};
    }
    void ExpectRows(const WindowRecord* w, const std::vector<std::pair<int, std::uint32_t>>& expected) {
        const std::vector<ListRow>& rows = LIST_Rows(w);
        ASSERT_GE(rows.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(rows[i].line, expected[i].first);
            EXPECT_EQ(rows[i].address, expected[i].second);
            EXPECT_EQ(Line(w, static_cast<int>(i)), file[static_cast<std::size_t>(expected[i].first)]);
        }
        EXPECT_EQ(Line(w, static_cast<int>(expected.size())), "");
    }
};

TEST_F(ListOrder, TargetOrderFollowsTheAddressesSourceOrderTheFile) {
    const auto markers = Markers();
    ASSERT_TRUE(std::is_sorted(markers.begin(), markers.begin() + 2));
    ASSERT_FALSE(std::is_sorted(markers.begin(), markers.end()));   // the fixture is out of order
    std::vector<std::pair<int, std::uint32_t>> target, source;
    for (const auto& [line, address] : markers) {
        const auto [from, to] = Range(line);
        for (int l = from; l <= to; ++l) target.push_back({l, address});
    }
    source = target;
    std::stable_sort(source.begin(), source.end());
    // The PC in line 21's code: the last row of that block carries the PC mark.
    std::uint32_t line21 = 0;
    for (const auto& [line, address] : markers)
        if (line == 21) line21 = address;
    ASSERT_NE(line21, 0u);
    char pc[32];
    std::snprintf(pc, sizeof pc, "R.S PC 0x%X", line21 + 4);
    ASSERT_EQ(Run(pc), "");
    WindowRecord* w = Open("Data.ListHll 0x10E /TOrder", 40);
    ASSERT_NE(w, nullptr);
    ExpectRows(w, target);
    int row21 = -1;
    for (std::size_t i = 0; i < LIST_Rows(w).size(); ++i)
        if (LIST_Rows(w)[i].line == 21) row21 = static_cast<int>(i);
    EXPECT_EQ(w->lineMark[2] - w->maxHeaderLines, row21);
    // HLL windows take source order without the option.
    for (const char* line : {"Data.ListHll 0x10E", "Data.ListHll 0x10E /SOrder"}) {
        SCOPED_TRACE(line);
        ExpectRows(Open(line, 40), source);
    }
}

TEST_F(ListOrder, AnHllWindowPutsThePcLineOnItsHeadMargin) {
    std::uint32_t line21 = 0;
    for (const auto& [line, address] : Markers())
        if (line == 21) line21 = address;
    char pc[32];
    std::snprintf(pc, sizeof pc, "R.S PC 0x%X", line21 + 4);
    ASSERT_EQ(Run(pc), "");
    WindowRecord* w = Open("Data.ListHll", 11);   // ten rows, two of them above the head margin
    ASSERT_NE(w, nullptr);
    const std::vector<ListRow>& rows = LIST_Rows(w);
    EXPECT_EQ(rows[0].line, 19);
    EXPECT_EQ(rows[1].line, 20);
    EXPECT_EQ(rows[2].line, 21);
    EXPECT_EQ(w->lineMark[2] - w->maxHeaderLines, 2);
}

TEST_F(ListOrder, ANewWindowShowsTheEndOfALongFirstBlock) {
    // Five rows, one of them the head margin, and a first block of seven lines: the window starts
    // with the block's last line, the code (or the next line) behind it.
    const auto [from, to] = Range(Markers()[0].first);
    ASSERT_GE(to - from + 1, 5);
    struct Case {
        const char* line;
        int second;
    };
    for (const Case& c : {Case{"Data.ListMix 0x10E", 0}, Case{"Data.ListHll 0x10E", to + 1}}) {
        SCOPED_TRACE(c.line);
        WindowRecord* w = Open(c.line, 6);
        ASSERT_NE(w, nullptr);
        ASSERT_EQ(LIST_Rows(w).size(), 5u);
        EXPECT_EQ(LIST_Rows(w)[0].line, to);
        EXPECT_EQ(LIST_Rows(w)[1].line, c.second);
    }
}

TEST_F(ListOrder, CutLineShowsOnlyTheLastLinesOfEachBlock) {
    SYM_SetCutLine(1);
    WindowRecord* w = Open("Data.ListHll 0x10E /TOrder", 40);
    ASSERT_NE(w, nullptr);
    const auto markers = Markers();
    const std::vector<ListRow>& rows = LIST_Rows(w);
    ASSERT_GE(rows.size(), markers.size());
    for (std::size_t i = 0; i < markers.size(); ++i) {
        SCOPED_TRACE(markers[i].first);
        EXPECT_EQ(rows[i].line, markers[i].first);
        EXPECT_EQ(rows[i].address, markers[i].second);
        // A block cut short shows that lines are missing above the one shown.
        const bool cut = Range(markers[i].first).first < markers[i].first;
        EXPECT_EQ(Line(w, static_cast<int>(i)), cut ? "..." : file[static_cast<std::size_t>(markers[i].first)]);
    }
    // Mixed mode cuts its blocks the same way.
    WindowRecord* mix = Open("Data.ListMix 0x10E", 40);
    EXPECT_EQ(LIST_Rows(mix)[0].line, markers[0].first);
    EXPECT_EQ(LIST_Rows(mix)[1].line, 0);
}

TEST_F(ListOrder, ScrollingMovesByRowsAndTheThumbBySourceLines) {
    WindowRecord* w = Open("Data.ListHll 0x10E", 11);
    ASSERT_NE(w, nullptr);
    const std::vector<ListRow>& rows = LIST_Rows(w);
    ASSERT_EQ(rows[0].line, 1);
    WIN_SetCurrentWindow(w);
    WIN_SetPendingScroll(0, 3);
    w->scrollProc(w, 1);
    Draw(w);
    EXPECT_EQ(rows[0].line, 4);   // inside the first block
    WIN_SetPendingScroll(0, -2);
    w->scrollProc(w, 1);
    Draw(w);
    EXPECT_EQ(rows[0].line, 2);
    // A thumb position of 20 units per line, relative to the first shown line.
    w->thumbPosition[1] = 20 * 15;
    WIN_SetPendingScroll(0, 1);
    w->scrollProc(w, 1);
    w->thumbPosition[1] = -1;
    Draw(w);
    EXPECT_EQ(rows[0].line, 16);
    // The end keys go to the last and first line of the file.
    WIN_SetPendingScroll(0, -WIN_SCROLL_END);
    w->scrollProc(w, 1);
    Draw(w);
    EXPECT_EQ(rows[0].line, 1);
}
#endif

}  // namespace
