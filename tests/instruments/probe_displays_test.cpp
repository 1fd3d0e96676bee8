// The trace layer's displays over the probe's recording: Timing, the value charts, FindAll and
// ComPare read the probe's items from its live recording or, with FILE, from its loaded file.
#include "probe_fixture.h"
#include "timing_popup.h"

#include <algorithm>
#include <map>

#include "../win/win_support.h"
#include "front/headless/menu_model.h"
#include "front/headless/screen_model.h"
#include "core/general.h"
#include "instruments/probe/items.h"
#include "trace/analysis/duration.h"
#include "trace/analysis/nesting.h"
#include "trace/analysis/statistic.h"
#include "trace/display/view.h"
#include "trace/search/search.h"
#include "trace/timing/timing_window.h"
#include "win/guievent.h"
#include "win/input_queue.h"
#include "win/menu.h"
#include "win/mouse_event.h"
#include "win/winmgr.h"
#include "win/window.h"

namespace {

class ProbeDisplays : public ProbeFixture {
protected:
    void SetUp() override {
        ProbeFixture::SetUp();
        winsupport::FreshDisplay(true, 160, 40);
        StartRecording();
        Record(100, {{0, 0x0}, {30, 0x3}, {60, 0x2}});
    }
    void TearDown() override {
        // Destroyed one by one, so that the displays forget their windows before the records go.
        while (WIN_WindowCount()) WIN_DestroyWindow(WIN_WindowAt(0));
        WIN_ResetWindowRecords();
        ProbeFixture::TearDown();
    }
    static TimingView& View() { return *TRACE_TimingViewOf(WIN_WindowAt(0)); }
    // The values of the view's lines at a record of its source.
    static std::vector<std::uint32_t> Values(std::int32_t n) {
        TraceRecord r{};
        View().source->readRecord(n, &r);
        std::vector<std::uint32_t> out;
        for (const TimingLine& l : View().lines) out.push_back(TRACE_TimingLineValue(l, r));
        return out;
    }
};

TEST_F(ProbeDisplays, TimingDrawsTheItemsOfTheRecordingAndOfTheFile) {
    ASSERT_EQ(Run("NAME.Set x.1 EN-"), "");
    ASSERT_EQ(Run("NAME.Word w.W x.0 x.1"), "");
    ASSERT_EQ(Run("Analyzer.Timing x.0 x.EN w.W"), "");
    ASSERT_EQ(View().lines.size(), 3u);
    EXPECT_EQ(View().lines[1].name, "x.en-");
    EXPECT_EQ(View().lines[2].bytes, 1);
    // Samples 30 and 60 (records -70 and -40): an inverted line draws its active level high;
    // a word's first line is its most significant bit.
    EXPECT_EQ(Values(-80), (std::vector<std::uint32_t>{0, 1, 0}));
    EXPECT_EQ(Values(-70), (std::vector<std::uint32_t>{1, 0, 3}));
    EXPECT_EQ(Values(-40), (std::vector<std::uint32_t>{0, 0, 1}));
    const TraceSource* live = View().source;
    // The options of other sources and of the trace context are refused.
    for (const char* option : {" /CTS", " /HT"}) EXPECT_EQ(Run(std::string("Analyzer.Timing x.0") + option), "##cbf_lockcomm") << option;
    // FILE shows the loaded file, whatever the probe records since.
    ASSERT_EQ(Run("Analyzer.SAVE " + dir + "a.ad"), "");
    ASSERT_EQ(Run("Analyzer.LOAD " + dir + "a.ad"), "");
    Record(100);
    ASSERT_EQ(Run("Analyzer.Timing x.0 /FILE"), "");
    EXPECT_NE(View().source, live);
    EXPECT_EQ(Values(-70), std::vector<std::uint32_t>{1});
}

TEST_F(ProbeDisplays, AWordOfTheTimingWindowShowsItsValueInHexadecimal) {
    std::string lines;
    for (int l = 0; l < 32; ++l) lines += " x." + std::to_string(l);
    ASSERT_EQ(Run("NAME.Word w.BUS" + lines), "");
    ASSERT_EQ(Run("Analyzer.Timing %Decimal w.BUS"), "");
    ASSERT_EQ(View().lines.size(), 1u);
    const TimingLine& bus = View().lines[0];
    EXPECT_EQ(bus.bytes, 4);
    // x.0 and x.1, the word's two top bits, are high at record -70; %Decimal does not change the
    // bus text.
    EXPECT_EQ(TRACE_FormatBusValue(Values(-70)[0], bus.bytes, bus.format), "C0000000");
}

TEST_F(ProbeDisplays, TimingLinesShowTheirTriggerConditionAndTheirPopupSetsIt) {
    ASSERT_EQ(Run("NAME.Word w.W x.0 x.1"), "");
    ASSERT_EQ(Run("Analyzer.TSYNC.SELect x.1 Falling"), "");
    ASSERT_EQ(Run("Analyzer.CSELect x.2"), "");
    ASSERT_EQ(Run("Analyzer.Timing x.0 x.1 x.2 w.W"), "");
    WindowRecord* w = WIN_WindowAt(0);
    EXPECT_EQ(NameRow(w, 0).substr(0, 2), "  ");
    EXPECT_EQ(NameRow(w, 1).substr(0, 2), "\\_");
    EXPECT_EQ(NameRow(w, 3).substr(0, 2), "  ");
    EXPECT_EQ(LinePopup(w, 1), (std::vector<std::string>{"[:namenew]Change Name", "[:remove]Remove Channel", "Select-",
                                                          "[:compound]Count", "[:STATICLOW]Low", "[:STATICHIGH]High",
                                                          "[:FALLINGEDGE]Falling+", "[:RISINGEDGE]Rising", "No Trigger"}));
    EXPECT_EQ(LinePopup(w, 2)[3], "[:compound]Count+");
    EXPECT_EQ(LinePopup(w, 0).back(), "No Trigger+");
    // A word can only be renamed or removed.
    EXPECT_EQ(LinePopup(w, 3), (std::vector<std::string>{"[:namenew]Change Name", "[:remove]Remove Channel", "Select-",
                                                          "[:compound]Count-", "[:STATICLOW]Low-", "[:STATICHIGH]High-",
                                                          "[:FALLINGEDGE]Falling-", "[:RISINGEDGE]Rising-", "No Trigger-"}));
    // Rising on x.0 runs the device's TSYNC.SIMPLE: x.0 alone triggers, rising.
    LinePopup(w, 0);
    ASSERT_EQ(RunEntry(w, "[:RISINGEDGE]Rising"), 1);
    ASSERT_EQ(ZB().s.tsync[0].line, 0);
    EXPECT_EQ(ZB().s.tsync[0].condition, AMOD_COND_RISING);
    EXPECT_EQ(ZB().s.tsync[1].line, -1);
    EXPECT_EQ(NameRow(w, 0).substr(0, 2), "/^");
    EXPECT_EQ(NameRow(w, 1).substr(0, 2), "  ");
    LinePopup(w, 1);
    ASSERT_EQ(RunEntry(w, "[:compound]Count"), 1);
    EXPECT_EQ(ZB().s.clockLine, 1);
    LinePopup(w, 0);
    ASSERT_EQ(RunEntry(w, "No Trigger"), 1);
    EXPECT_EQ(ZB().s.tsync[0].line, -1);
    // The record popup's commands are the device's analyzer's.
    TRACE_TimingViewOf(w)->scale = TS_RECORDS;
    TRACE_TimingViewOf(w)->cursorRecord = -7;
    EXPECT_EQ(TRACE_TimingRefCommand(w, false), "A.REF -7.");
    EXPECT_EQ(TRACE_TimingOpenCommand(w, 1), "A.L -7.");
    // The probe records no trace context: its record popup has no Set CTS.
    w->cursorColumn = 10;
    EXPECT_EQ(LinePopup(w, -1), (std::vector<std::string>{"Zoom Window-", "[:setref]Set Ref", "[:setzero]Set Zero",
                                                           "[:aview]View", "[:alist]List", "[:atiming]Timing"}));
    ASSERT_NE(w->buttonMenu, nullptr);
    EXPECT_STREQ(w->buttonMenu[1].help, "[:atrigger]Trigger...");
}

TEST_F(ProbeDisplays, TimingWithoutItemsFollowsTheDefaultLinesUntilALineIsRemoved) {
    ASSERT_EQ(Run("Analyzer.Timing"), "");
    WindowRecord* w = WIN_WindowAt(0);
    w->redraw(w);
    const std::size_t lines = View().lines.size();
    ASSERT_GT(lines, 2u);
    EXPECT_EQ(View().lines[1].name, "x.1");
    // A new name shows at the next recording.
    ASSERT_EQ(Run("NAME.Set x.1 EN"), "");
    Record(100);
    w->redraw(w);
    EXPECT_EQ(View().lines[1].name, "x.en");
    // A removed line stays removed: the window keeps its own lines from then on.
    LinePopup(w, 0);
    ASSERT_EQ(RunEntry(w, "[:remove]Remove Channel"), 1);
    ASSERT_EQ(Run("NAME.Set x.2 CLK"), "");
    Record(100);
    w->redraw(w);
    ASSERT_EQ(View().lines.size(), lines - 1);
    EXPECT_EQ(View().lines[1].name, "x.2");
    // Lines given are the window's own.
    ASSERT_EQ(Run("Analyzer.Timing x.0 x.1"), "");
    EXPECT_FALSE(View().followDefaults);
}

TEST_F(ProbeDisplays, AValueChartDrawsAWordAndNoLine) {
    ASSERT_EQ(Run("NAME.Word w.W x.0 x.1"), "");
    EXPECT_EQ(Run("Analyzer.CHART.Draw x.0 w.W"), "##cbf_serror");
    ASSERT_EQ(Run("Analyzer.CHART.Draw w.W"), "");
    EXPECT_EQ(View().chartKind, CHART_DRAW);
    ASSERT_EQ(View().lines.size(), 1u);
    EXPECT_EQ(Values(-70), std::vector<std::uint32_t>{3});
}

TEST_F(ProbeDisplays, AStatisticChartClassesTheRecordingByItsItems) {
    // Chart alone is DistriB, which needs an item; the probe has no program flow to chart.
    EXPECT_EQ(Run("Analyzer.CHART"), "##cbf_serror");
    EXPECT_EQ(Run("Analyzer.CHART.DistriB /Track"), "##cbf_serror");
    EXPECT_EQ(Run("Analyzer.CHART.Func"), "##cbf_invcomm");
    EXPECT_EQ(WIN_WindowCount(), 0);
    ASSERT_EQ(Run("Analyzer.CHART.DistriB x.0 x.1"), "");
    WindowRecord* w = WIN_WindowAt(0);
    for (int i = 0; i < 1000 && TRACE_RedrawTimingWindow(w) == 3; ++i) {
    }
    ASSERT_EQ(View().completion, 1);
    EXPECT_EQ(TRACE_StatChartMode(w), STATCHART_DISTRIB);
    std::vector<std::string> names;
    for (const TimingLine& l : View().lines) names.push_back(l.name);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"x.0=0x0 x.1=0x0", "x.0=0x0 x.1=0x1", "x.0=0x1 x.1=0x1"}));
}

TEST_F(ProbeDisplays, ViewShowsARecordWithTheDefaultItems) {
    ASSERT_EQ(Run("Analyzer.View -70."), "");
    const std::vector<std::string> lines = TRACE_ViewLines(WIN_WindowAt(0));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].substr(0, 20), "record   x.0 x.1 x.2");
    EXPECT_EQ(lines[0].substr(lines[0].size() - 16), " ti.back trigger");
    EXPECT_EQ(lines[1].substr(0, 16), "-000070 x.0 x.1 ");
}

TEST_F(ProbeDisplays, FindAllListsTheMatchingRecordsAsTheListShowsThem) {
    ASSERT_EQ(Run("Analyzer.FindAll x.0 HIGH x.1 HIGH"), "");
    const std::vector<std::int32_t>* found = TRACE_LastFindAll();
    ASSERT_NE(found, nullptr);
    WindowRecord* w = WIN_WindowAt(0);
    WIN_SetCurrentWindow(w);
    w->redraw(w);
    ASSERT_EQ(found->size(), 30u);
    EXPECT_EQ(found->front(), -70);
    EXPECT_EQ(found->back(), -41);
    std::string row;
    for (int c = 0; c < w->bufferColumns; ++c) row += static_cast<char>(WIN_CellChar(w->bodyOrigin[w->bufferColumns + c]));
    EXPECT_EQ(row.substr(0, 17), "-00000070 x.0 x.1") << row;
}

TEST_F(ProbeDisplays, ComPareFindsWhereTheRecordingDiffersFromTheFile) {
    ASSERT_EQ(Run("Analyzer.SAVE " + dir + "a.ad"), "");
    ASSERT_EQ(Run("Analyzer.LOAD " + dir + "a.ad"), "");
    ASSERT_EQ(Run("Analyzer.ComPare x.0 /FILE"), "");
    EXPECT_EQ(Shown().rfind("no difference", 0), 0u) << Shown();
    Record(100, {{0, 0x0}, {35, 0x1}});   // x.0 rises five samples later, x.1 stays low
    ASSERT_EQ(Run("Analyzer.ComPare x.0 /FILE"), "");
    EXPECT_NE(Shown().find("difference  x.0  found"), std::string::npos) << Shown();
    EXPECT_NE(Shown().find(" at -70./-70."), std::string::npos) << Shown();
    // Without items the default items are compared; over records -60 to -1 x.1 differs first.
    ASSERT_EQ(Run("Analyzer.ComPare (-60.)--(-1.) -60. /FILE"), "");
    EXPECT_NE(Shown().find("difference  x.1  found"), std::string::npos) << Shown();
    EXPECT_NE(Shown().find(" at -60./-60."), std::string::npos) << Shown();
}

TEST_F(ProbeDisplays, StatisticsAnalyseTheRecordingByItsItems) {
    // STATistic alone is the duration histogram over the probe's records.
    ASSERT_EQ(Run("Analyzer.STATistic"), "");
    ASSERT_NE(TRACE_LastHistogram(), nullptr);
    EXPECT_EQ(TRACE_LastHistogram()->source, ZB_TraceSourceOf(ZB_LiveSource()));
    EXPECT_EQ(WIN_CurrentWindow()->title, "ZB::Analyzer.STATistic.DURation");
    // DistriB needs an item; the classes are the values of the items given.
    EXPECT_EQ(Run("Analyzer.STATistic.DistriB"), "##cbf_serror");
    ASSERT_EQ(Run("Analyzer.STATistic.DistriB x.0 x.1"), "");
    ASSERT_NE(TRACE_LastStatView(), nullptr);
    const std::vector<std::string> lines = TRACE_StatViewLines(*TRACE_LastStatView());
    std::string all;
    for (const std::string& l : lines) all += l + "\n";
    EXPECT_NE(all.find("x.0=0x0 x.1=0x0"), std::string::npos) << all;
    EXPECT_NE(all.find("x.0=0x1 x.1=0x1"), std::string::npos) << all;
    EXPECT_NE(all.find("x.0=0x0 x.1=0x1"), std::string::npos) << all;
    EXPECT_EQ(TRACE_LastStatView()->ctx.entries.size(), 3u) << all;
    // The device sorts by a setting of its own, which its STOre writes and the trace's keeps apart.
    ASSERT_EQ(Run("Analyzer.STATistic.Sort Ratio"), "");
    const StatContext& sorted = TRACE_LastStatView()->ctx;
    ASSERT_FALSE(sorted.order.empty());
    EXPECT_EQ(sorted.entries[static_cast<std::size_t>(sorted.order.front())].name, "x.0=0x0 x.1=0x1");
    EXPECT_EQ(TRACE_StatSettings().sortMode, 0);
    const std::vector<std::string> stored = Stored("Analyzer");
    EXPECT_NE(std::find(stored.begin(), stored.end(), "A.STATISTIC.SORT RATIO"), stored.end());
    // A one-byte word shows 16 and more as out of its range: x.0 is its bit 4.
    ASSERT_EQ(Run("NAME.Word w.W x.0 x.1 x.2 x.3 x.4"), "");
    Record(100, {{0, 0x0}, {50, 0x01}});
    ASSERT_EQ(Run("Analyzer.STATistic.DistriB w.W"), "");
    TRACE_StatViewLines(*TRACE_LastStatView());
    std::string names;
    for (const StatEntry& e : TRACE_LastStatView()->ctx.entries) names += e.name + ";";
    EXPECT_EQ(names, "w.w=0x0;w.w=??;") << names;
}

TEST_F(ProbeDisplays, StatisticProtocolCountsTheStatesTheDecoderFindsOnTheProbesLines) {
    // JTAG on x.4 (TCK) and x.5 (TMS): five clocks with TMS high, then three with it low.
    std::vector<std::pair<int, std::uint64_t>> levels{{0, 0x20}};
    for (int k = 0; k < 8; ++k) {
        const std::uint64_t tms = k < 5 ? 0x20 : 0;
        levels.push_back({10 + 10 * k, tms | 0x10});
        levels.push_back({15 + 10 * k, k < 4 ? 0x20 : 0});
    }
    Record(100, levels);
    ASSERT_EQ(Run("Analyzer.STATistic.Protocol JTAG x.4 x.5 x.6 x.7"), "");
    ASSERT_NE(TRACE_LastStatView(), nullptr);
    EXPECT_EQ(TRACE_LastStatView()->ctx.source, ZB_TraceSourceOf(ZB_LiveSource()));
    TRACE_StatViewLines(*TRACE_LastStatView());   // the analysis runs with the window's drawing
    std::map<std::string, std::uint64_t> counts;
    for (const StatEntry& e : TRACE_LastStatView()->ctx.entries) counts[e.name] = e.count;
    // From Run-Test/Idle the first two clocks pass the two Select states.
    EXPECT_EQ(counts["Test-Logic-Reset"], 3u);
    EXPECT_EQ(counts["Run-Test/Idle"], 3u);
    // The decoder's lines are the probe's; no line is refused, and nothing opens.
    const int windows = WIN_WindowCount();
    EXPECT_EQ(Run("Analyzer.STATistic.Protocol JTAG x.4 x.5 x.6 nosuch"), "##cbf_serror");
    EXPECT_EQ(WIN_WindowCount(), windows);
}

TEST_F(ProbeDisplays, TheListPopUpRunsItsCommandsOnTheRecordUnderTheCursor) {
    ASSERT_EQ(Run("Analyzer.SAVE " + dir + "a.ad"), "");
    ASSERT_EQ(Run("Analyzer.LOAD " + dir + "a.ad"), "");
    ASSERT_EQ(Run("Analyzer.List -10.--1. /FILE"), "");
    WindowRecord* w = WIN_CurrentWindow();
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->buttonMenu, nullptr);
    EXPECT_STREQ(w->buttonMenu[0].help, "[:aconfig]Setup...");
    auto popup = [w](int line) {
        w->cursorColumn = 3;
        w->cursorLine = static_cast<std::int16_t>(line);
        w->windowProc(w, WIN_MSG_CONTEXT);
        std::vector<std::string> entries;
        for (const CommandEntry* e = w->localMenu; e && e->flags; ++e) entries.push_back(e->help);
        return entries;
    };
    // The header line has no record.
    EXPECT_TRUE(popup(0).empty());
    // Line 8 shows record -3: Set Ref there runs "A.REF -3. /FILE".
    EXPECT_EQ(popup(8), (std::vector<std::string>{"[:setref]Set Ref", "[:setzero]Set Zero", "[:aview]View", "[:alist]List",
                                                  "[:atiming]Timing"}));
    WIN_SetCurrentWindow(w);
    const int windows = WIN_WindowCount();
    ASSERT_EQ(w->localMenu[0].handler(w->localMenu[0].value), 1);
    EXPECT_EQ(*ZB_FileSource()->ref, -3);
    EXPECT_NE(*ZB_LiveSource()->ref, -3);
    // Set Zero puts the zero point on the record's time.
    WIN_SetCurrentWindow(w);
    popup(8);
    ASSERT_EQ(w->localMenu[1].handler(w->localMenu[1].value), 1);
    ProbeRecord r{};
    ZB_FileSource()->read(-3, &r);
    EXPECT_EQ(COM_ZeroPoint(), static_cast<std::int64_t>(r.time));
    // List opens another list at the record.
    WIN_SetCurrentWindow(w);
    popup(8);
    ASSERT_EQ(w->localMenu[3].handler(w->localMenu[3].value), 1);
    EXPECT_EQ(WIN_WindowCount(), windows + 1);
}

// The bar as the front end runs it, before and after a right click on a record: its buttons stay
// Setup, Goto and Find, and the pop-up shows the record's commands above them.
TEST_F(ProbeDisplays, TheListBarRunsItsButtonsAfterThePopUp) {
    ASSERT_EQ(Run("Analyzer.List -10.--1."), "");
    WindowRecord* w = WIN_CurrentWindow();
    ASSERT_NE(w, nullptr);
    auto click = [w](int button) {
        const std::uint16_t event[] = {0x620A, static_cast<std::uint16_t>(w->slotId), static_cast<std::uint16_t>(button)};
        WIN_PostEvent(event, 3);
        WIN_DispatchGuiEvent(WIN_GetInputEvent());
        const std::string line = CBF_CommandLineText();
        WIN_ResetWindowModes();
        WIN_ResetCommandEdit();
        return line;
    };
    EXPECT_EQ(click(1), "A.GOTO ");
    w->redraw(w);
    winsupport::Sent().clear();
    WIN_HandleMouseEvent(w->slotId, 1, 3 * w->cellWidth + 1, 8 * w->cellHeight + 1);
    for (const winsupport::Bytes& l : winsupport::Sent()) GUI_ModelApplyList(l.data(), l.size());
    std::vector<std::string> shown;
    for (const GuiMenuNode& n : GUI_MenuModel().popup)
        shown.push_back((n.kind & 0x7F) == MENU_KIND_SEPARATOR ? "-" : n.label);
    EXPECT_EQ(shown, (std::vector<std::string>{"[:setref]Set Ref", "[:setzero]Set Zero", "[:aview]View", "[:alist]List",
                                               "[:atiming]Timing", "-", "[:aconfig]Setup...", "[:jumpto]Goto...",
                                               "[:find]Find..."}));
    EXPECT_EQ(click(1), "A.GOTO ");
    EXPECT_EQ(click(2), "A.F ");
}

}  // namespace
