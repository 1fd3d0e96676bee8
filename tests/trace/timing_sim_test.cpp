// Trace.Timing on the simulator: the timer model toggles port line 8 at each period while the
// models' program runs, and the window draws the pin from the recorded bus cycles' port states.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "debug/go.h"
#include "expr/genfunc_neighbours.h"
#include "trace/cts/cts.h"
#include "trace/cts/cts_internal.h"
#include "trace/names.h"
#include "link/emu_state.h"
#include "sim/commands.h"
#include "trace/analyzer.h"
#include "trace/timing/timing_window.h"
#include "trace_fixture.h"
#include "win/plot.h"

namespace {

class TimingOnSim : public TraceViews {
protected:
    void SetUp() override {
        TraceViews::SetUp();
        ASSERT_EQ(Run("Trace.RESet"), "");
    }
    void TearDown() override {
        Run("SIM.RESet");
        SIM_ResetCommandsForTests();
        TRACE_ResetTimingForTests();
        TraceViews::TearDown();
    }
    static std::int32_t First() { return *ANA_LiveSource()->firstRecord; }
    static std::int32_t Last() { return *ANA_LiveSource()->lastRecord; }
};

TEST_F(TimingOnSim, OptionsOutsideTimingsOwnAreLocked) {
    struct Case {
        const char* options;
        const char* error;
    } cases[] = {{"/CTS", "##cbf_lockcomm"}, {"/FILL", "##cbf_lockcomm"},  {"/Points", "##cbf_lockcomm"},
                 {"/ATOB", "##cbf_lockcomm"}, {"/Track", ""},              {"/TimeZero", ""},
                 {"/RecScale /TimeREF", ""}};
    for (const Case& c : cases) EXPECT_EQ(Run(std::string("Trace.Timing ") + c.options), c.error) << c.options;
}

TEST_F(TimingOnSim, TimingAloneShowsTheDefaultLinesInTimeScale) {
    WindowRecord* w = Open("Analyzer.Timing", 20);
    ASSERT_NE(w, nullptr);
    const TimingView* v = TRACE_TimingViewOf(w);
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(v->lines.size(), 2u);
    EXPECT_EQ(v->lines[0].name, "Address");
    EXPECT_EQ(v->lines[1].name, "Data");
    EXPECT_EQ(v->scale, TS_TIME);
}

TEST_F(TimingOnSim, ChartModesTakeTheirOwnOptionsAndScales) {
    struct Case {
        const char* command;
        const char* error;
        int kind, style, exponent;
    } cases[] = {
        {"Analyzer.Chart.Draw /Steps", "", CHART_DRAW, 0xA, 24},
        {"Trace.Chart.Draw Data 1.us 3.", "", CHART_DRAW, 2, 2},
        {"Analyzer.Chart.Draw Data 1.us 1.0e20 /Points", "", CHART_DRAW, 0, 56},
        {"Analyzer.Chart.DURation /ATOA", "", CHART_DURATION, 2, 8},
        {"Analyzer.Chart.Rate /ATOA", "##cbf_lockcomm", 0, 0, 0},
        {"Analyzer.Chart.Rate /Steps", "##cbf_lockcomm", 0, 0, 0},
        {"Analyzer.Chart.DIStance /CTS /Track", "", CHART_DISTANCE, 2, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const int before = WIN_WindowCount();
        ASSERT_EQ(Run(c.command), c.error);
        if (*c.error) {
            EXPECT_EQ(WIN_WindowCount(), before);
            continue;
        }
        const TimingView* v = TRACE_TimingViewOf(WIN_WindowAt(0));
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->chartKind, c.kind);
        EXPECT_EQ(v->drawStyle, c.style);
        EXPECT_EQ(v->valueExponent, c.exponent);
    }
    // A time per column makes the first view that long per pixel column, records or not.
    WindowRecord* w = Open("Analyzer.Chart.Rate 1ms", 20);
    ASSERT_NE(w, nullptr);
    const TimingView& v = *TRACE_TimingViewOf(w);
    constexpr std::int64_t kMs = 12800000;
    EXPECT_GE(v.timePerPixel, kMs);
    EXPECT_LT(static_cast<std::int64_t>(WIN_ZoomScale(v.zoom - 1, 1)), kMs);
}

#ifdef ZQ7_E2E_PROGRAMS
TEST_F(TimingOnSim, TheTimersPinIsLowAndHighBetweenItsChangeRecords) {
    SIM_Reset();   // as the system reset does: the group is shown
    ASSERT_EQ(Run("Data.LOAD.COFF " ZQ7_E2E_PROGRAMS "/models-h8300s.coff"), "");
    ASSERT_EQ(Run("Register.Set PC 0x100"), "");
    ASSERT_EQ(Run("Register.Set SP 0xEFF0"), "");
    ASSERT_EQ(Run("SIM.LOAD " ZQ7_BINARY_DIR "/simmodels/timer.so 0x400000 1000. 8."), "");
    // The program writes the count it saw once the timer expired ten times.
    ASSERT_EQ(Run("Break.Set 0xF000--0xF003 /Write"), "");
    ASSERT_EQ(Run("Go"), "");
    for (int polls = 0; EMU_WaitForStop(5) != 0; ++polls) ASSERT_LT(polls, 100000);
    ASSERT_EQ(EMU_State().runState, 0);
    ANA_LiveSource()->queryState(0);
    ASSERT_LT(First(), Last());
    WindowRecord* w = Open("Trace.Timing P.8 P.9 Address", 12);
    ASSERT_NE(w, nullptr);
    TimingView& v = *TRACE_TimingViewOf(w);
    for (int i = 0; i < 1000 && TRACE_RedrawTimingWindow(w) == 3; ++i) {
    }
    ASSERT_EQ(v.completion, 1);
    ASSERT_EQ(v.lines.size(), 3u);
    // The change records of line 8 and the pixels the axis gives them.
    TraceSource* s = ANA_LiveSource();
    std::vector<std::pair<std::int64_t, int>> changes;   // pixel, level after
    TraceRecord r;
    s->readRecord(First(), &r);
    int level = TRACE_TimingLineValue(v.lines[0], r);
    const int initial = level;
    for (std::int32_t n = First() + 1; n <= Last(); ++n) {
        s->readRecord(n, &r);
        const int now = static_cast<int>(TRACE_TimingLineValue(v.lines[0], r));
        if (now != level) changes.emplace_back(TRACE_RecordPixel(v, n, r), now);
        level = now;
    }
    ASSERT_GE(changes.size(), 4u);
    const int h = TRACE_CellPixels(w);
    auto plane = [&](std::int64_t x, int p) {
        const std::uint8_t* c = TRACE_TimingCell(w, 0, static_cast<int>(x / h));
        return c && (c[p] & ((1u << (h - 1)) >> (x % h))) != 0;
    };
    int before = initial;
    std::int64_t from = TRACE_RecordPixel(v, First(), (s->readRecord(First(), &r), r)) + 1;
    for (const auto& [x, after] : changes) {
        SCOPED_TRACE(x);
        // Between two changes the level's plane alone; a change pixel shows the edge.
        for (std::int64_t p = from; p < x; ++p) {
            EXPECT_EQ(plane(p, before ? 1 : 0), true) << p;
            EXPECT_EQ(plane(p, before ? 0 : 1), false) << p;
        }
        if (x > from) {
            EXPECT_TRUE(plane(x, 0) && plane(x, 1));
            EXPECT_EQ(plane(x, 3), after == 0);
        }
        before = after;
        from = x + 1;
    }
    // Line 9 never moves: its level's plane over the whole recording.
    const std::uint8_t* c = TRACE_TimingCell(w, 1, 1);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c[0], 0xFF);
    EXPECT_EQ(c[1], 0);
}

// Timing and the charts over the trace of a program with symbols: the loop writes counter on
// each pass, main writes last once.
class TimingOnProgram : public TimingOnSim {
protected:
    void SetUp() override {
        TimingOnSim::SetUp();
        CTS_Reset();
        ASSERT_EQ(Run("Data.LOAD.COFF " ZQ7_E2E_PROGRAMS "/runctl-h8300s.coff /INT16"), "");
        ASSERT_EQ(Run("Break.Set _start_stop"), "");
        ASSERT_EQ(Run("Register.Set PC _start"), "");
        ASSERT_EQ(Run("Go"), "");
        for (int polls = 0; EMU_WaitForStop(5) != 0; ++polls) ASSERT_LT(polls, 100000);
        ANA_LiveSource()->queryState(0);
    }
    void TearDown() override {
        cts::EngineBusy() = false;
        CTS_Reset();
        TimingOnSim::TearDown();
    }
    static WindowRecord* Painted(WindowRecord* w) {
        if (w) {
            for (int i = 0; i < 1000 && TRACE_RedrawTimingWindow(w) == 3; ++i) {
            }
        }
        return w;
    }
    // The record the search finds first.
    std::int32_t Found(const std::string& terms) {
        *ANA_LiveSource()->currentRecord = TRACE_NOT_GIVEN;
        EXPECT_EQ(Run("Trace.Find " + terms), "");
        return *ANA_LiveSource()->currentRecord;
    }
    static TraceRecord Read(std::int32_t n) {
        TraceRecord r;
        ANA_LiveSource()->readRecord(n, &r);
        return r;
    }
};

TEST_F(TimingOnProgram, ASymbolDroppedOnTheWindowBringsTheCursorToItsFirstAccess) {
    const std::int32_t first = Found("Address _counter");
    ASSERT_NE(first, TRACE_NOT_GIVEN);
    *ANA_LiveSource()->currentRecord = TRACE_NOT_GIVEN;
    WindowRecord* w = Painted(Open("Trace.Timing Address", 12));
    ASSERT_NE(w, nullptr);
    std::snprintf(WIN_SharedText(), 16, "%s", "counter");
    ASSERT_EQ(w->windowProc(w, 106), 1);
    EXPECT_EQ(*ANA_LiveSource()->currentRecord, first);
    w->checkProc(w);
    Painted(w);
    const TimingView& v = *TRACE_TimingViewOf(w);
    EXPECT_EQ(v.cursorRecord, first);
    EXPECT_EQ(v.cursorTime, static_cast<std::int64_t>(Read(first).time));
    EXPECT_EQ(v.tracking, 0);   // it went there once, it does not follow from now on
}

TEST_F(TimingOnProgram, WithTrackTheWindowGoesToTheRecordClickedInAList) {
    WindowRecord* timing = Painted(Open("Trace.Timing Address /Track", 12));
    WindowRecord* plain = Painted(Open("Trace.Timing Address", 12));
    WindowRecord* list = Open("Trace.List Address", 20);
    ASSERT_TRUE(timing && plain && list);
    list->cursorLine = static_cast<std::int16_t>(list->scrollLine + 5);
    ASSERT_EQ(list->windowProc(list, WIN_MSG_PRESS), 1);
    const std::int32_t clicked = *ANA_LiveSource()->currentRecord;
    ASSERT_NE(clicked, TRACE_NOT_GIVEN);
    for (WindowRecord* w : {timing, plain}) {
        w->checkProc(w);
        Painted(w);
    }
    const TimingView& t = *TRACE_TimingViewOf(timing);
    EXPECT_EQ(t.cursorRecord, clicked);
    EXPECT_EQ(t.cursorTime, static_cast<std::int64_t>(Read(clicked).time));
    EXPECT_NE(TRACE_TimingViewOf(plain)->cursorRecord, clicked);
    // Clicking in the tracking window itself does not send it back to the list's record.
    const std::int64_t origin = t.origin;
    timing->cursorColumn = 2;
    timing->cursorLine = 0;
    ASSERT_EQ(timing->windowProc(timing, WIN_MSG_PRESS), 1);
    timing->windowProc(timing, WIN_MSG_CLICKED);
    timing->checkProc(timing);
    Painted(timing);
    EXPECT_EQ(t.origin, origin);
    EXPECT_NE(t.cursorRecord, clicked);
}

TEST_F(TimingOnProgram, AChartWithCtsWaitsForTheContextToGoThroughTheRecording) {
    WIN_NextWindowPos().height = 12;
    WIN_NextWindowPos().width = 100;
    ASSERT_EQ(Run("Trace.Chart.Rate /CTS"), "");
    WindowRecord* w = WIN_WindowAt(0);
    ASSERT_NE(TRACE_TimingViewOf(w), nullptr);
    auto tag = [w] {
        const int x = w->maxFixedColumns;
        std::string text;
        for (int c = x - 13; c < x - 1; ++c) text += static_cast<char>(WIN_CellChar(w->cells[2 * w->bufferColumns + c]));
        return text;
    };
    // While the target runs the context cannot go through the recording: the chart waits.
    EMU_State().runState = 1;
    EXPECT_EQ(TRACE_RedrawTimingWindow(w), 3);
    EMU_State().runState = 0;
    EXPECT_EQ(tag(), " WORKING    ");
    EXPECT_EQ(cts::Current(), nullptr);
    // While a run of the context is under way the chart is painted without it, tagged.
    cts::EngineBusy() = true;
    Painted(w);
    EXPECT_EQ(TRACE_TimingViewOf(w)->completion, 1);
    EXPECT_EQ(tag(), "  CTS BUSY  ");
    EXPECT_EQ(cts::Current(), nullptr);
    // Once it can, the context goes through the recording first, then the chart is painted.
    cts::EngineBusy() = false;
    w->changeFlags |= 0x8000;
    Painted(w);
    EXPECT_EQ(tag().find("CTS BUSY"), std::string::npos);
    EXPECT_EQ(TRACE_TimingViewOf(w)->completion, 1);
    ASSERT_NE(cts::Current(), nullptr);
    EXPECT_EQ(cts::Current()->source, ANA_LiveSource());
    EXPECT_FALSE(cts::Shown());   // processed, not shown
}

TEST_F(TimingOnProgram, FiltersChooseTheRecordsAChartTakes) {
    const std::int32_t counter = Found("Address _counter"), last = Found("Address _last");
    ASSERT_NE(counter, TRACE_NOT_GIVEN);
    ASSERT_NE(last, TRACE_NOT_GIVEN);
    const std::uint32_t counterAddress = Read(counter).address.offset;
    // Draw plots only the accesses of counter.
    WindowRecord* draw = Painted(Open("Trace.Chart.Draw Address /Filter Address _counter", 12));
    ASSERT_NE(draw, nullptr);
    const TimingView& d = *TRACE_TimingViewOf(draw);
    EXPECT_EQ(d.decodeRequest, 15u);
    EXPECT_EQ(d.valueMinimum, counterAddress);
    EXPECT_EQ(d.valueMaximum, counterAddress);
    // DURation from event A to event B: from the last write of counter to the write of last.
    std::int32_t before = last;
    while (before > counter && Read(before).address.offset != counterAddress) --before;
    const double expected = static_cast<double>(Read(last).time - Read(before).time) / 256;
    WindowRecord* dur = Painted(Open("Trace.Chart.DURation /FilterA Address _counter /FilterB Address _last", 12));
    ASSERT_NE(dur, nullptr);
    const TimingView& u = *TRACE_TimingViewOf(dur);
    EXPECT_DOUBLE_EQ(u.valueMinimum, expected);
    EXPECT_DOUBLE_EQ(u.valueMaximum, expected);
    // Without the filters the records carry no marks: no interval.
    const TimingView& plain = *TRACE_TimingViewOf(Painted(Open("Trace.Chart.DURation", 12)));
    EXPECT_GT(plain.valueMinimum, plain.valueMaximum);
    // Filter is a chart's: Timing and DURation refuse it, and Rate refuses FilterB.
    for (const char* c : {"Trace.Timing /Filter Address _counter", "Trace.Chart.DURation /Filter Address _counter",
                          "Trace.Chart.Rate /FilterB Address _counter"})
        EXPECT_EQ(Run(c), "##cbf_lockcomm") << c;
}

TEST_F(TimingOnProgram, ChangeNameOpensTheNameDialogOfTheSelectedLine) {
    WindowRecord* w = Painted(Open("Trace.Timing P.8 P.9", 12));
    ASSERT_NE(w, nullptr);
    w->cursorColumn = -10;
    w->cursorLine = 1;
    ASSERT_EQ(w->windowProc(w, WIN_MSG_HEADER_PRESS), 1);
    const int before = WIN_WindowCount();
    TRACE_RenameTimingLine(w);
    EXPECT_EQ(NAME_Selected().letter, 'p');
    EXPECT_EQ(NAME_Selected().id, "9");
    EXPECT_EQ(WIN_WindowCount(), before + 1);   // the dialog
}

TEST_F(TimingOnProgram, SetCtsTakesTheContextToTheCursorAndAZoomDragTakesItAlong) {
    WindowRecord* w = Painted(Open("Trace.Timing Address", 12));
    ASSERT_NE(w, nullptr);
    TimingView& v = *TRACE_TimingViewOf(w);
    EXPECT_EQ(TRACE_TimingCtsCommand(w), "Analyzer.CTS.ON");   // no cursor yet
    const std::int32_t counter = Found("Address _counter");
    TRACE_SetCursorPixel(v, static_cast<int>(TRACE_RecordPixel(v, counter, Read(counter))));
    const std::int32_t at = v.cursorRecord;
    ASSERT_EQ(TRACE_TimingCtsCommand(w), "Analyzer.CTS.GOTO " + std::to_string(at) + ".");
    // The record the context shows when it is sent to a record (the instruction there).
    auto shownFor = [&](std::int32_t n) {
        EXPECT_EQ(Run("Trace.CTS.GOTO " + std::to_string(n) + "."), "");
        const std::int32_t shown = cts::Current()->record;
        EXPECT_EQ(Run("Trace.CTS.OFF"), "");
        return shown;
    };
    const std::int32_t expected = shownFor(at);
    WIN_SetCurrentWindow(w);
    ASSERT_EQ(WIN_RunWindowCommand(TRACE_TimingCtsCommand(w).c_str()), 1);
    ASSERT_TRUE(cts::Shown());
    EXPECT_EQ(cts::Current()->record, expected);
    // A zoom press and a drag sideways: the context follows the cursor's record.
    v.pointerState = 13;
    TRACE_SetCursorPixel(v, v.cursorX + 20);
    ASSERT_NE(v.cursorRecord, at);
    TRACE_FollowTimingCursor(w);
    const std::int32_t followed = cts::Current()->record;
    EXPECT_EQ(*ANA_LiveSource()->currentRecord, v.cursorRecord);
    EXPECT_EQ(shownFor(v.cursorRecord), followed);
    EXPECT_NE(followed, expected);
}

// The record popup's View, List and Timing run the Analyzer's commands at the cursor record: each
// opens its window there.
TEST_F(TimingOnProgram, ThePopupOpensViewListAndTimingAtTheCursorRecord) {
    WindowRecord* w = Painted(Open("Trace.Timing Address", 12));
    ASSERT_NE(w, nullptr);
    TimingView& v = *TRACE_TimingViewOf(w);
    const std::int32_t counter = Found("Address _counter");
    TRACE_SetCursorPixel(v, static_cast<int>(TRACE_RecordPixel(v, counter, Read(counter))));
    const std::string record = std::to_string(v.cursorRecord) + ".";
    struct Case {
        int what;
        std::string entry, command, title;
    } cases[] = {{0, "[:aview]View", "Analyzer.V " + record, "Trace.View"},
                 {1, "[:alist]List", "Analyzer.L " + record + " ALL", "Trace.List"},
                 {2, "[:atiming]Timing", "Analyzer.T " + record + " ALL", "Trace.Timing"}};
    for (const Case& c : cases) {
        EXPECT_EQ(TRACE_TimingOpenCommand(w, c.what), c.command);
        w->windowProc(w, WIN_MSG_CONTEXT);
        const CommandEntry* e = w->localMenu;
        while (e && e->flags && !(e->help && c.entry == e->help)) ++e;
        ASSERT_TRUE(e && e->flags) << c.entry;
        const int windows = WIN_WindowCount();
        WIN_SetCurrentWindow(w);
        EXPECT_EQ(e->handler(e->value), 1);
        ASSERT_EQ(WIN_WindowCount(), windows + 1) << c.command;
        EXPECT_EQ(WIN_WindowAt(0)->title.substr(0, c.title.size()), c.title) << c.command;
    }
}
#endif

}  // namespace
