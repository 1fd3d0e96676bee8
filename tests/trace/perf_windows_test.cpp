// The PERF.List window as a user works it: its list-config dialog, its goto dialog and /Track, and
// its menus, over the 0x1000-byte segments of a small address window.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../win/form_fields.h"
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
    EXPECT_NE(Line(w, 0).find("linear scale"), std::string::npos) << Line(w, 0);
    // A locked column changes nothing.
    EXPECT_EQ(Run("PERF.LISTCONFIG Name AVeRage"), "##cbf_lockcomm");
    EXPECT_EQ(PERF_ListColumns(), (std::vector<int>{1, 9}));
}

// Rows: the header, "(other)", then the segments from 0x0000 on.
TEST_F(PerfWindows, TrackAndTheGotoDialogShowTheRowOfTheAddress) {
    ASSERT_EQ(Run("PERF.List /Track"), "");
    WindowRecord* tracking = Newest();
    ASSERT_EQ(Run("PERF.List"), "");
    WindowRecord* plain = Newest();
    ASSERT_EQ(Run("Data.GOTO P:0x2345"), "");
    Refresh(tracking);
    Refresh(plain);
    EXPECT_EQ(tracking->cursorLine, 4);
    EXPECT_EQ(plain->cursorLine, 0);
    // Without /Track the goto dialog's address moves the list, while the dialog is open.
    Press(plain, plain->buttonMenu, "[:jumpto]Goto...");
    WindowRecord* d = Newest();
    EXPECT_EQ(d->title, "Perf Goto");
    Operate(d, "", "P:0x1010");
    Refresh(plain);
    EXPECT_EQ(plain->cursorLine, 3);
    Operate(d, " Cancel  ");
    EXPECT_FALSE(PERF_GotoDialogOpen());
    ASSERT_EQ(Run("Data.GOTO P:0x3000"), "");
    Refresh(plain);
    Refresh(tracking);
    EXPECT_EQ(plain->cursorLine, 3);
    EXPECT_EQ(tracking->cursorLine, 5);
    // The list may close before its dialog does.
    Press(plain, plain->buttonMenu, "[:jumpto]Goto...");
    d = Newest();
    WIN_DestroyWindow(plain);
    Operate(d, " Cancel  ");
    EXPECT_FALSE(PERF_GotoDialogOpen());
}

// Scrolled down, the list shows the rows in view: 256 segments, line 100 the 99th range.
TEST_F(PerfWindows, AScrolledListShowsTheRowsInView) {
    ASSERT_EQ(Run("PERF.Address 0x0--0xFFFF"), "");
    ASSERT_EQ(Run("PERF.Mode S100"), "");
    WindowRecord* w = Open("PERF.List", 20);
    EXPECT_EQ(w->contentHeight, 1 + 257);
    w->scrollLine = 100;
    Draw(w);
    EXPECT_EQ(Line(w, 0).substr(0, 14), "0x6200--0x62FF");
    EXPECT_EQ(Line(w, 1).substr(0, 14), "0x6300--0x63FF");
}

TEST_F(PerfWindows, TheMenusRunTheirCommandsOnTheListAndItsRow) {
    ASSERT_EQ(Run("PERF.List"), "");
    WindowRecord* w = Newest();
    Draw(w);
    // Row 3 is the segment from 0x1000.
    w->cursorLine = 3;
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
