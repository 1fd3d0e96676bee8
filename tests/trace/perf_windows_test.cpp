// The PERF.List window as a user works it: its list-config dialog, its goto dialog and /Track, and
// its menus, over the 0x1000-byte segments of a small address window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "../win/form_fields.h"
#include "debug/popup.h"
#include "trace/perf/perf.h"
#include "trace_fixture.h"
#include "win/form.h"
#include "win/form_builder.h"
#include "win/guievent.h"
#include "win/window.h"

using namespace formfields;

namespace {

class PerfWindows : public TraceViews {
protected:
    void SetUp() override {
        TraceViews::SetUp();
        ASSERT_EQ(Run("PERF.RESet"), "");
        ASSERT_EQ(Run("PERF.Address 0x0--0x3FFF"), "");
        ASSERT_EQ(Run("PERF.Mode S1000"), "");
    }
    void TearDown() override {
        PERF_ResetForTests();
        TraceViews::TearDown();
    }
    static void Press(WindowRecord* w, const CommandEntry* menu, const std::string& label) {
        for (const CommandEntry* e = menu; e && e->flags; ++e)
            if (e->help && label == e->help && e->handler) {
                WIN_SetCurrentWindow(w);
                e->handler(e->value);
                return;
            }
        FAIL() << label;
    }
    // The window's check and redraw, as a refresh pass runs them.
    static void Refresh(WindowRecord* w) {
        w->checkProc(w);
        Draw(w);
    }
};

TEST_F(PerfWindows, TheListConfigDialogSetsTheColumnsOfTheList) {
    ASSERT_EQ(Run("PERF.List"), "");
    WindowRecord* w = Newest();
    Press(w, w->buttonMenu, "[:wconfig]Config...");
    WindowRecord* d = Newest();
    ASSERT_NE(d, w);
    EXPECT_EQ(d->title, "Perf List Config");
    std::vector<const FormField*> lists;
    for (const FormField* f = static_cast<const FormField*>(d->form); f->mask; ++f)
        if (f->kind == FORM_PULL_DOWN) lists.push_back(f);
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_EQ(std::string(static_cast<const char*>(lists[1]->text)), ",Name,Ratio,BAR.LOG");
    const std::string available = static_cast<const char*>(lists[0]->text);
    EXPECT_EQ(available.substr(0, 16), ",TIme,WatchTIme,");
    EXPECT_EQ(available.find(",Ratio,"), std::string::npos);
    auto choose = [](const FormField* f, const char* text) {
        char buffer[WIN_FORM_TEXT_MAX + 1] = {};
        std::snprintf(buffer, sizeof buffer, "%s", text);
        std::uint8_t state = 1;
        f->procedure(f, buffer, &state);
    };
    // Hits in front of the bar, then Ratio out.
    choose(lists[0], "Hits");
    choose(lists[1], "BAR.LOG");
    Operate(d, "  ->  ");
    EXPECT_EQ(PERF_ListColumns(), (std::vector<int>{1, 6, 14, 8}));
    choose(lists[1], "Ratio");
    Operate(d, "  <-  ");
    EXPECT_EQ(PERF_ListColumns(), (std::vector<int>{1, 14, 8}));
    EXPECT_EQ(Shown(d, ""), "Name,Hits,BAR.LOG");
    // The list edited as text: a linear bar; the list shows it in its header.
    Operate(d, "", "Name,BAR.LIN");
    EXPECT_EQ(PERF_ListColumns(), (std::vector<int>{1, 9}));
    Draw(w);
    EXPECT_NE(HeaderLine(w, 1).find("linear scale"), std::string::npos) << HeaderLine(w, 1);
    // A locked column changes nothing.
    EXPECT_EQ(Run("PERF.LISTCONFIG Name AVeRage"), "##cbf_lockcomm");
    EXPECT_EQ(PERF_ListColumns(), (std::vector<int>{1, 9}));
}

// Each row's measured range stands left of it, "(other)" apart with none; the header holds the
// status row over the columns' headers.
TEST_F(PerfWindows, TheListShowsEachRowsRangeLeftUnderItsStatusRow) {
    WindowRecord* w = Open("PERF.List", 20);
    EXPECT_EQ(HeaderLine(w, 0), "");
    EXPECT_EQ(HeaderLine(w, 1).substr(0, 23), "     address       name");
    EXPECT_EQ(Line(w, 0, true), std::string(19, ' ') + "(other)");
    EXPECT_EQ(Line(w, 2, true).substr(0, 29), "  P:001000--001FFF 0x1000--0x");
    EXPECT_NE(Attr(w, 19, 0), Attr(w, 19, 1));
    EXPECT_EQ(Line(w, 5, true), "");
}

// The name and the bar can be resized by their column borders, the ratio cannot; a column the
// user narrowed to nothing is gone from the header and the rows.
TEST_F(PerfWindows, TheColumnsTakeTheWidthsTheUserGaveThem) {
    WindowRecord* w = Open("PERF.List", 20);
    const std::int32_t fixed = static_cast<std::int32_t>(0x80000000u);
    ASSERT_EQ(w->columnLayout, (std::vector<std::int32_t>{41, 9 | fixed, 52, -1}));
    EXPECT_TRUE(w->changeFlags & WIN_CH_COLUMN_LAYOUT);
    w->columnLayout[0] = 12;
    Draw(w);
    EXPECT_EQ(Line(w, 2), "0x1000--0x1");
    EXPECT_EQ(HeaderLine(w, 1).substr(19, 18), "name        ratio ");
    w->columnLayout[0] = 0;
    Draw(w);
    EXPECT_EQ(HeaderLine(w, 1).substr(19, 7), "ratio  ");
    // New columns lay the window out anew.
    ASSERT_EQ(Run("PERF.LISTCONFIG Name Hits"), "");
    Draw(w);
    EXPECT_EQ(w->columnLayout, (std::vector<std::int32_t>{41, 11 | fixed, -1}));
}

// Rows: "(other)", then the segments from 0x0000 on.
TEST_F(PerfWindows, TrackAndTheGotoDialogShowTheRowOfTheAddress) {
    ASSERT_EQ(Run("PERF.List /Track"), "");
    WindowRecord* tracking = Newest();
    ASSERT_EQ(Run("PERF.List"), "");
    WindowRecord* plain = Newest();
    ASSERT_EQ(Run("Data.GOTO P:0x2345"), "");
    Refresh(tracking);
    Refresh(plain);
    EXPECT_EQ(tracking->cursorLine, 3);
    EXPECT_EQ(plain->cursorLine, 0);
    // Without /Track the goto dialog's address moves the list, while the dialog is open.
    Press(plain, plain->buttonMenu, "[:jumpto]Goto...");
    WindowRecord* d = Newest();
    EXPECT_EQ(d->title, "Perf Goto");
    Operate(d, "", "P:0x1010");
    Refresh(plain);
    EXPECT_EQ(plain->cursorLine, 2);
    Operate(d, " Cancel  ");
    EXPECT_FALSE(PERF_GotoDialogOpen());
    ASSERT_EQ(Run("Data.GOTO P:0x3000"), "");
    Refresh(plain);
    Refresh(tracking);
    EXPECT_EQ(plain->cursorLine, 2);
    EXPECT_EQ(tracking->cursorLine, 4);
    // The list may close before its dialog does.
    Press(plain, plain->buttonMenu, "[:jumpto]Goto...");
    d = Newest();
    WIN_DestroyWindow(plain);
    Operate(d, " Cancel  ");
    EXPECT_FALSE(PERF_GotoDialogOpen());
}

// Scrolled down, the list shows the rows in view: 256 segments, row 100 the one from 0x6300.
TEST_F(PerfWindows, AScrolledListShowsTheRowsInView) {
    ASSERT_EQ(Run("PERF.Address 0x0--0xFFFF"), "");
    ASSERT_EQ(Run("PERF.Mode S100"), "");
    WindowRecord* w = Open("PERF.List", 20);
    EXPECT_EQ(w->contentHeight, 257);
    w->scrollLine = 100;
    Draw(w);
    EXPECT_EQ(Line(w, 0).substr(0, 14), "0x6300--0x63FF");
    EXPECT_EQ(Line(w, 1).substr(0, 14), "0x6400--0x64FF");
}

// 32,768 segments, a table of 16,384 ranges: without a sort key the ranges slide with the rows
// in view; with one, SCAN gives the measured half of the table the entries not loaded yet.
TEST_F(PerfWindows, MoreEntriesThanTheTableSlideWithTheViewOrAreScanned) {
    ASSERT_EQ(Run("PERF.Address 0x0--0x7FFFF"), "");
    ASSERT_EQ(Run("PERF.Mode S10"), "");
    PerfTable& t = *PERF_Table();
    ASSERT_EQ(t.count, PERF_MAX_RANGES);
    EXPECT_EQ(PERF_FindRange(t, 0x7FFF5), -1);
    WindowRecord* w = Open("PERF.List /Track", 20);
    EXPECT_EQ(w->contentHeight, 1 + 32768);
    // Row n shows segment n - 1.
    auto segment = [](int row) {
        char text[40];
        std::snprintf(text, sizeof text, "0x%X--0x%X", (row - 1) * 0x10, (row - 1) * 0x10 + 0xF);
        return std::string(text);
    };
    auto shows = [&](int row) { return Line(w, row - w->scrollLine).substr(0, segment(row).size()); };
    for (int scroll : {30000, 30007, 29990, 0}) {
        SCOPED_TRACE(scroll);
        w->scrollLine = scroll;
        Draw(w);
        for (int row : {std::max(scroll, 1), scroll + 10}) EXPECT_EQ(shows(row), segment(row)) << row;
        EXPECT_GT(PERF_FindRange(t, static_cast<std::uint32_t>((scroll + 3) * 0x10)), 0);
    }
    EXPECT_EQ(PERF_FindRange(t, 0x4FFF5), -1);
    // The track address brings its row into view, loaded.
    ASSERT_EQ(Run("Data.GOTO P:0x4FFF5"), "");
    w->checkProc(w);
    Draw(w);
    EXPECT_EQ(w->cursorLine, 1 + 0x4FFF);
    EXPECT_EQ(shows(w->cursorLine), segment(w->cursorLine));
    EXPECT_GT(PERF_FindRange(t, 0x4FFF5), 0);
    // Sorted by ratio: the lower half of the measured ranges takes the next entries.
    ASSERT_EQ(Run("PERF.Sort Ratio"), "");
    EXPECT_TRUE(PERF_Settings().scan);
    PerfTable& sorted = *PERF_Table();
    for (int i = 1; i < sorted.count; ++i) sorted.ranges[static_cast<std::size_t>(i)].state = 0, sorted.ranges[static_cast<std::size_t>(i)].watch = 1;
    const std::int64_t next = sorted.nextSource;
    EXPECT_EQ(PERF_FindRange(sorted, static_cast<std::uint32_t>(next * 0x10)), -1);
    Draw(w);
    EXPECT_EQ(sorted.nextSource, next + PERF_MAX_RANGES / 2);
    EXPECT_GT(PERF_FindRange(sorted, static_cast<std::uint32_t>(next * 0x10)), 0);
    // The setup window tells the passes and how far this one got.
    std::vector<std::string> status;
    for (const FormField* f = PERF_SetupForm(); f->mask; ++f) {
        char text[WIN_FORM_TEXT_MAX + 1] = {};
        std::uint8_t state = 0;
        if (f->variable && f->procedure == WIN_FieldStringText && f->procedure(f, text, &state) > 0) status.push_back(text);
    }
    EXPECT_NE(std::find(status.begin(), status.end(), "0."), status.end());
    EXPECT_NE(std::find(status.begin(), status.end(), "curr.scan   74.996%"), status.end()) << ::testing::PrintToString(status);
    // So does the list's status row; without SCAN the entries not loaded stay out.
    EXPECT_EQ(HeaderLine(w, 0), std::string(19, ' ') + "scan:    0.  74.996%");
    ASSERT_EQ(Run("PERF.SCAN OFF"), "");
    Draw(w);
    EXPECT_EQ(HeaderLine(w, 0), std::string(19, ' ') + "scan: stop");
}

// A row whose range is still being loaded already names its new entry: a press acts on that
// entry's address, not on what the slot measured before.
TEST_F(PerfWindows, APressOnARowStillLoadingActsOnItsNewEntry) {
    ASSERT_EQ(Run("PERF.Address 0x0--0x7FFFF"), "");
    ASSERT_EQ(Run("PERF.Mode S10"), "");
    WindowRecord* w = Open("PERF.List", 20);
    PerfTable& t = *PERF_Table();
    PERF_ShiftWindow(t, 100);
    // Row n shows the segment from (n - 1) x 0x10; the last rows of the window came in pending.
    const int row = 16400;
    const int slot = t.order[static_cast<std::size_t>(row - 100)];
    ASSERT_EQ(t.ranges[static_cast<std::size_t>(slot)].state, 2);
    ASSERT_NE(t.ranges[static_cast<std::size_t>(slot)].start, (row - 1) * 0x10u);
    w->cursorLine = row;
    ASSERT_EQ(w->windowProc(w, WIN_MSG_PRESS), 1);
    EXPECT_EQ(PERF_SelectedRange(), slot);
    EXPECT_EQ(EMU_PopupSelection().state, 1);
    EXPECT_EQ(EMU_PopupSelection().address.offset, (row - 1) * 0x10u);
    EXPECT_NE(PERF_ListFooterText().find("400F0"), std::string::npos) << PERF_ListFooterText();
}

TEST_F(PerfWindows, TheMenusRunTheirCommandsOnTheListAndItsRow) {
    ASSERT_EQ(Run("PERF.List"), "");
    WindowRecord* w = Newest();
    Draw(w);
    // Row 2 is the segment from 0x1000.
    w->cursorLine = 2;
    ASSERT_EQ(w->windowProc(w, WIN_MSG_PRESS), 1);
    EXPECT_EQ(PERF_SelectedRange(), 2);
    Press(w, w->localMenu, "[:aview]View");
    EXPECT_EQ(Newest()->title, "VIEW");
    Press(w, w->buttonMenu, "[:pperf]List all");
    EXPECT_EQ(PERF_ListColumns(), (std::vector<int>{1, 2, 3, 6, 7, 15, 14}));
    Press(w, w->buttonMenu, "[:off]Off");
    EXPECT_EQ(PERF_Settings().mode, PERF_OFF);
    Press(w, w->buttonMenu, "[:init]Init");
    EXPECT_EQ(PERF_Settings().mode, PERF_S1000);
}

}  // namespace
