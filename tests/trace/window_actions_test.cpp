// The actions of the trace windows: the command texts their buttons and menu entries build, the
// list detail's More/Less steps, the List window running them on the simulator's trace, and the
// Expert Find and Goto dialogs composing their commands.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/numformat.h"
#include "core/timing.h"
#include "test_source.h"
#include "trace_fixture.h"
#include "../win/form_fields.h"
#include "debug/access.h"
#include "debug/address.h"
#include "debug/breakpoints.h"
#include "debug/popup.h"
#include "trace/coverage/coverage.h"
#include "trace/coverage/coverage_map.h"
#include "debug/popup.h"
#include "expr/genfunc_neighbours.h"
#include "trace/analysis/duration.h"
#include "trace/analysis/stat_context.h"
#include "trace/analyzer.h"
#include "trace/analysis/statistic.h"
#include "trace/display/actions.h"
#include "trace/display/view.h"
#include "trace/module_hooks.h"
#include "win/wincmd_internal.h"
#include "trace/list.h"
#include "trace/perf/perf.h"
#include "trace/search/dialogs.h"
#include "trace/search/search.h"
#include "trace/timing/timing_window.h"
#include "views/disasm.h"
#include "views/list.h"
#include "win/form_builder.h"
#include "win/guievent.h"
#include "win/msgline.h"
#include "win/winmgr.h"
#include "win/window.h"

namespace {

TEST(TraceActions, EachActionBuildsTheCommandOfItsSource) {
    TestSource src({{0x100, 0}});
    TraceSource* s = src.source();
    const char* const prefixes[] = {"Analyzer", "Port", "DORORUR", "Logger", "Onchip", "Integrator", "Probe", "Port"};
    for (std::uint32_t kind = 0; kind < 8; ++kind) {
        s->kind = kind == 7 ? 42 : kind;
        EXPECT_EQ(TRACE_SourceCommandPrefix(s), prefixes[kind]) << kind;
    }
    struct Case {
        std::uint32_t kind, origin, viewFlags;
        int action;
        std::int32_t record;
        const char* command;
    } cases[] = {
        {TRACE_KIND_ANALYZER, 0, 0, TA_SET_REF, -5, "Analyzer.REF -5. /FILE"},
        {TRACE_KIND_PORT, 1, 0, TA_LIST, 100, "Port.L 100. ALL"},
        {TRACE_KIND_ANALYZER, 1, 1, TA_VIEW, 3, "Analyzer.V 3. /HT"},
        {TRACE_KIND_ANALYZER, 0, 1, TA_TIMING, -7, "Analyzer.T -7. ALL /FILE /HT"},
        {TRACE_KIND_LOGGER, 0, 1, TA_IGNORE, 4, "Logger.STAT.I 4. /FILE"},   // no /HT on the statistic marks
        {TRACE_KIND_ANALYZER, 1, 0, TA_USE, 4, "Analyzer.STAT.U 4."},
        {TRACE_KIND_ANALYZER, 0, 0, TA_SET_CTS, 9, "Analyzer.CTS.GOTO 9. /FILE"},
        {TRACE_KIND_ANALYZER, 0, 0, TA_TREE, 0, "Analyzer.STAT.TREE /CTS /FILE"},
        {TRACE_KIND_PROBE, 1, 0, TA_CHART, 0, "Probe.Chart.sYmbol"},
        {TRACE_KIND_ANALYZER, 0, 0, TA_CPU_CHART, 0, "Analyzer.Chart /CTS /FILE"},
        {TRACE_KIND_LOGGER, 1, 0, TA_SETUP, 0, "Logger"},
        {TRACE_KIND_INTEGRATOR, 1, 0, TA_ARM, 0, "Integrator.ARM"},
        {TRACE_KIND_ANALYZER, 1, 0, TA_CTS, 0, "Analyzer.CTS"},
        {TRACE_KIND_ANALYZER, 1, 0, TA_NAME, 0, "NAME"},
        {TRACE_KIND_ANALYZER, 1, 0, TA_GOTO, 0, ""},   // a dialog, no command
    };
    for (const Case& c : cases) {
        s->kind = c.kind, s->origin = c.origin, s->viewFlags = c.viewFlags;
        EXPECT_EQ(TRACE_ActionCommand(c.action, s, c.record), c.command) << c.command;
    }
    s->kind = TRACE_KIND_ANALYZER, s->origin = 0, s->viewFlags = 0;
    EXPECT_EQ(TRACE_ActionFindAddress(s, "counter"), "Analyzer.F , Y V.RANGE(\"counter\") /NF /FILE");
    EXPECT_EQ(TRACE_ActionFindAddress(s, ":A0x1234"), "Analyzer.F , Y :A0x1234 /NF /FILE");
    EXPECT_EQ(TRACE_ActionFindAddress(s, "P:A0x1234"), "Analyzer.F , Y V.RANGE(\"P:A0x1234\") /NF /FILE");
    EXPECT_EQ(TRACE_ProtocolChartCommand(s, "Analyzer.PROtocol.List CAN p.0 500000.   /FILE"),
              "Analyzer.PROtocol.Chart CAN p.0 500000.");
}

TEST(TraceActions, SetZeroTakesTheRecordsTimeFromTheZeroAndNeedsATimeStamp) {
    // 12,800 units are a microsecond.
    TestSource src({{0x100, 12800}, {0x102, 38400}, {0x104, TRACE_NO_TIME}, {0x106, 6400}});
    TraceSource* s = src.source();
    *s->zeroTime = 12800;
    EXPECT_EQ(TRACE_ActionCommand(TA_SET_ZERO, s, 2), "ZERO 2000.ns");
    EXPECT_EQ(TRACE_ActionCommand(TA_SET_ZERO, s, 4), "ZERO -500.ns");
    EXPECT_EQ(TRACE_ActionCommand(TA_SET_ZERO, s, 3), "");   // no time stamp
    EXPECT_EQ(TRACE_ActionCommand(TA_SET_ZERO, s, 5), "");   // outside the records
}

TEST(TraceActions, LessStepsTheDetailDownAndMoreBackUp) {
    constexpr std::uint32_t kAsm = 0x2, kHll = 0x4, kNoFetch = 0x40, kRight = 0x200, kNoDummy = 0x400,
                            kHide = 0x10000, kTime = 0x100000;
    const std::uint32_t less[] = {
        kAsm | kRight,
        kAsm | kRight | kNoDummy,
        kAsm | kRight | kNoDummy | kNoFetch,
        kHll | kTime | kRight | kNoDummy | kNoFetch,
        kHll | kTime | kHide | kNoDummy | kNoFetch,
    };
    std::uint32_t m = less[0];
    for (std::size_t i = 1; i < std::size(less); ++i) EXPECT_EQ(m = TRACE_StepListDetail(m, true), less[i]) << i;
    EXPECT_EQ(TRACE_StepListDetail(m, true), m);   // a fifth Less changes nothing
    // More takes the steps back; Hll, set on the way down, stays.
    const std::uint32_t more[] = {
        kHll | kTime | kRight | kNoDummy | kNoFetch,
        kHll | kAsm | kRight | kNoDummy | kNoFetch,
        kHll | kAsm | kRight | kNoDummy,
        kHll | kAsm | kRight,
    };
    for (std::uint32_t want : more) EXPECT_EQ(m = TRACE_StepListDetail(m, false), want);
    EXPECT_EQ(TRACE_StepListDetail(m, false), m);
}

TEST(FindDialog, TheExpressionsPartsComposeAndReadBack) {
    struct Case {
        FindExpressionParts parts;
        const char* expression;
    } cases[] = {
        {{"main", false, "", "", ""}, "Y main"},
        {{"counter", true, "", "", ""}, "Y V.RANGE(\"counter\")"},
        {{"", false, "0x12", "B", ""}, "D.B 0x12"},
        {{"", false, "", "W", ""}, "D.W 0"},   // a width without data compares with 0
        {{"", false, "5", "", "Write"}, "D 5 WR on"},
        {{"0x100--0x1ff", false, "", "", "Read"}, "Y 0x100--0x1ff WR off"},
        {{"a b", true, "7", "T1", "Write"}, "Y V.RANGE(\"a b\") D.T1 7 WR on"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TRACE_ComposeFindExpression(c.parts), c.expression);
        FindExpressionParts back;
        EXPECT_TRUE(TRACE_ParseFindExpression(c.expression, &back)) << c.expression;
        FindExpressionParts want = c.parts;
        if (want.data.empty() && !want.width.empty()) want.data = "0";
        EXPECT_EQ(back, want) << c.expression;
    }
    // Keywords in any case; an expression of another form leaves every field empty.
    FindExpressionParts p;
    EXPECT_TRUE(TRACE_ParseFindExpression("y main wr OFF", &p));
    EXPECT_EQ(p, (FindExpressionParts{"main", false, "", "", "Read"}));
    EXPECT_FALSE(TRACE_ParseFindExpression("Address main OR Data 5", &p));
    EXPECT_EQ(p, FindExpressionParts{});
}

#ifdef ZQ7_E2E_PROGRAMS
using formfields::FieldOf;
using formfields::Operate;
using formfields::Shown;

class TraceWindowActions : public TraceViews {
protected:
    void SetUp() override {
        TraceViews::SetUp();
        TRACE_ResetDialogsForTests();
        ASSERT_EQ(Run("Trace.RESet"), "");
        ASSERT_EQ(Run("Data.LOAD.COFF " + std::string(ZQ7_E2E_PROGRAMS) + "/runctl-h8300s.coff /INT16"), "");
        ASSERT_EQ(Run("Break.Set _start_stop"), "");
        ASSERT_EQ(Run("Register.Set PC _start"), "");
        ASSERT_EQ(Run("Go"), "");
        for (int polls = 0; EMU_WaitForStop(5) != 0; ++polls) ASSERT_LT(polls, 100000);
        ANA_LiveSource()->queryState(0);
    }
    static TraceSource* Live() { return ANA_LiveSource(); }
    // The entry of a menu by its label.
    static const CommandEntry* Entry(const CommandEntry* menu, const std::string& label) {
        for (const CommandEntry* e = menu; e->flags; ++e)
            if (e->help && label == e->help) return e;
        return nullptr;
    }
    static void Press(WindowRecord* w, const CommandEntry* e) {
        ASSERT_NE(e, nullptr);
        WIN_SetCurrentWindow(w);
        e->handler(e->value);
    }
};

TEST_F(TraceWindowActions, TheListsMenuEndsWithTheAddressPopupOfTheClickedRecord) {
    ASSERT_EQ(Run("Trace.List Address CYcle"), "");
    WindowRecord* w = Newest();
    ASSERT_NE(w, nullptr);
    Draw(w);
    // The first program fetch and the first data access shown, each clicked in turn.
    bool fetchSeen = false, dataSeen = false;
    for (int line = 1; line < 30 && !(fetchSeen && dataSeen); ++line) {
        const std::int32_t record = *Live()->firstRecord + w->scrollLine + line - 1;
        TraceRecord r;
        Live()->readRecord(record, &r);
        const bool fetch = TRACE_IsFetch(r);
        if (fetch ? fetchSeen : dataSeen) continue;
        (fetch ? fetchSeen : dataSeen) = true;
        SCOPED_TRACE(record);
        w->cursorLine = static_cast<std::int16_t>(w->scrollLine + line);
        WIN_SetCurrentWindow(w);
        ASSERT_EQ(w->windowProc(w, 2), 1);
        // The list's own entries first, then the pop-up titled by the record's access class.
        ASSERT_NE(Entry(w->localMenu, "[:setref]Set Ref"), nullptr);
        ASSERT_NE(Entry(w->localMenu, "[:here]Set PC &Here"), nullptr);
        EXPECT_NE(Entry(w->localMenu, fetch ? "Program Address" : "Data Address"), nullptr);
        EXPECT_EQ(EMU_PopupSelection().address.offset, r.address.offset);
        if (!fetch) continue;
        // Set PC Here puts the PC (stopped elsewhere) on the fetched instruction.
        ASSERT_EQ(Run("PRINT Register(PC)"), "");
        EXPECT_NE(std::stoul(WIN_MessageLineText(), nullptr, 16), r.address.offset);
        Press(w, Entry(w->localMenu, "[:here]Set PC &Here"));
        ASSERT_EQ(Run("PRINT Register(PC)"), "");
        EXPECT_EQ(std::stoul(WIN_MessageLineText(), nullptr, 16), r.address.offset);
    }
    EXPECT_TRUE(fetchSeen && dataSeen);
}

TEST_F(TraceWindowActions, ViewListAndTimingOpenOnTheRecordTheyAreGiven) {
    const std::int32_t record = (*Live()->firstRecord + *Live()->lastRecord) / 2;
    for (char letter : {'V', 'L', 'T'}) {
        SCOPED_TRACE(letter);
        const int windows = WIN_WindowCount();
        ASSERT_EQ(Run(TRACE_ActionOpenView(Live(), record, letter)), "");
        EXPECT_EQ(WIN_WindowCount(), windows + 1);
    }
    // Timing ALL: the address and data fields and every port line of the records.
    const TimingView* v = TRACE_TimingViewOf(Newest());
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(v->lines.size(), 2u + 8 * sizeof(TraceRecord::raw));
    EXPECT_EQ(v->lines[0].name, "Address");
    EXPECT_EQ(v->lines[2].kind, TL_PORT);
    EXPECT_EQ(v->lines.back().index, static_cast<int>(8 * sizeof(TraceRecord::raw)) - 1);
    TRACE_ResetTimingForTests();
}

TEST_F(TraceWindowActions, TheCpuStateListHasItsOwnBarWhoseButtonsRunTheContextsCommands) {
    ASSERT_EQ(Run("Analyzer.ListCts"), "");
    WindowRecord* w = Newest();
    ASSERT_NE(w, nullptr);
    Draw(w);
    EXPECT_EQ(w->buttonMenu, TRACE_ButtonBar(TRACE_BAR_CPU_STATE));
    EXPECT_FALSE(Line(w, 1).empty());
    // [TREE] opens the call tree of the trace context, [Chart] its chart.
    int windows = WIN_WindowCount();
    Press(w, Entry(w->buttonMenu, "[:perf]TREE"));
    EXPECT_EQ(WIN_WindowCount(), ++windows);
    ASSERT_NE(TRACE_LastStatView(), nullptr);
    EXPECT_TRUE(TRACE_LastStatView()->ctx.cts);
    Press(w, Entry(w->buttonMenu, "[:achart]Chart"));
    EXPECT_EQ(WIN_WindowCount(), ++windows);
    EXPECT_EQ(TRACE_StatChartMode(Newest()), STATCHART_SYMBOL);
    TRACE_ResetTimingForTests();
}

TEST_F(TraceWindowActions, TheCpuStateListNestsTheCallsAndFoldsThemByItsMarksMenusAndButtons) {
    ASSERT_EQ(Run("sYmbol.SourcePATH.SetDir " + std::string(ZQ7_SOURCE_DIR) + "/tests/e2e/programs"), "");
    WindowRecord* w = Open("Analyzer.ListCts", 30);
    ASSERT_NE(w, nullptr);
    auto draw = [&] {
        for (int i = 0; i < 5 && w->redraw(w) == 3; ++i) {}
        return Lines(w, 30);
    };
    auto row = [&](const std::string& text) {
        const std::string lines = draw();
        int n = 0;
        for (std::size_t at = 0, end; (end = lines.find('\n', at)) != std::string::npos; at = end + 1, ++n)
            if (lines.substr(at, end - at).find(text) != std::string::npos) return n;
        return -1;
    };
    // The records before the first call, then main's entry with its marks, its source lines
    // indented one level in, the call of loop a level deeper with its parameter and its lines
    // with the values they use and change.
    const int main = row("-|   _main");
    ASSERT_GT(main, 0) << draw();
    EXPECT_EQ(Line(w, main - 1).rfind("-00000", 0), 0u) << draw();
    EXPECT_NE(Line(w, main + 1).find(" ()     {"), std::string::npos) << draw();
    const int loop = row("-|     _loop");
    ASSERT_GT(loop, main) << draw();
    EXPECT_NE(Line(w, loop + 1).find("                     n="), std::string::npos) << draw();
    EXPECT_GT(row("-> s=0"), loop) << draw();
    // Scrolled by a line, the list moves one display line.
    const std::string second = Line(w, 1);
    ScrollBy(w, 1);
    draw();
    EXPECT_EQ(Line(w, 0), second);
    ScrollBy(w, -1);
    // A line's end carries its source line's marks 8 columns before the line's right end, the
    // cells behind its record number left blank; a press there folds the line as on the line.
    const std::size_t right = static_cast<std::size_t>(w->geometry.width - 8);
    ASSERT_GT(right, TRACE_RECORD_COLUMNS + 5u);
    auto lineEnd = [&] {
        draw();
        for (int n = 0; n < 30; ++n)
            if (const std::string l = Line(w, n); l.size() > right + 1 && l[0] == '-' && l.substr(right, 2) == "()") return n;
        return -1;
    };
    const int end = lineEnd();
    ASSERT_GT(end, 0) << draw();
    EXPECT_EQ(Line(w, end).substr(TRACE_RECORD_COLUMNS, 6), "      ") << draw();
    EXPECT_NE(Line(w, end - 1).find(" ()     "), std::string::npos) << draw();   // its source line
    const std::string unfolded = draw();
    w->cursorLine = static_cast<std::int16_t>(end);
    w->cursorColumn = static_cast<std::int16_t>(right + 1);
    EXPECT_EQ(w->windowProc(w, WIN_MSG_PRESS), 1);
    draw();
    EXPECT_NE(Line(w, end - 1).find(" []     "), std::string::npos) << draw();
    EXPECT_NE(Line(w, end + 1).find("fetch"), std::string::npos) << draw();
    const int shown = row("[]");
    ASSERT_GE(shown, 0);
    w->cursorLine = static_cast<std::int16_t>(shown);
    w->cursorColumn = static_cast<std::int16_t>(TRACE_RECORD_COLUMNS + 1);
    EXPECT_EQ(w->windowProc(w, WIN_MSG_PRESS), 1);
    EXPECT_EQ(draw(), unfolded);
    // Hide all on main: its entry alone, folded; More opens the calls again, and then their lines.
    w->cursorLine = static_cast<std::int16_t>(row("-|   _main"));
    ASSERT_EQ(w->windowProc(w, WIN_MSG_CONTEXT), 0);
    Press(w, Entry(w->localMenu, "Hide all"));
    EXPECT_GE(row("+'+' _main"), 0) << draw();
    EXPECT_EQ(row("_loop"), -1) << draw();
    TRACE_ListMoreLess(false);
    EXPECT_GT(row("_loop"), 0) << draw();
    EXPECT_EQ(row(" ()"), -1) << draw();
    TRACE_ListMoreLess(false);
    // A press on a source line's marks shows its instructions below it.
    const int line = row(" ()     int r = loop(4);");
    ASSERT_GT(line, 0) << draw();
    EXPECT_EQ(Line(w, line + 1).find(" ()"), std::string::npos);
    w->cursorLine = static_cast<std::int16_t>(line);
    w->cursorColumn = static_cast<std::int16_t>(TRACE_RECORD_COLUMNS + 1);
    EXPECT_EQ(w->windowProc(w, WIN_MSG_PRESS), 1);
    draw();
    EXPECT_NE(Line(w, line).find("[]"), std::string::npos) << draw();
    EXPECT_NE(Line(w, line + 1).find("fetch"), std::string::npos) << draw();
    // The thumb held at its top places the trace's first record on the top line.
    const std::string top = Line(w, 0);
    ScrollBy(w, 5);
    draw();
    ASSERT_NE(Line(w, 0), top);
    w->thumbPosition[1] = 0;
    ScrollBy(w, 0);
    w->thumbPosition[1] = -1;
    draw();
    EXPECT_EQ(Line(w, 0), top);
}

TEST_F(TraceWindowActions, TheListsMenuActsOnTheClickedRecordAndMoreLessStepsItsDetail) {
    ASSERT_EQ(Run("Trace.List Address CYcle"), "");
    WindowRecord* w = Newest();
    ASSERT_NE(w, nullptr);
    Draw(w);
    EXPECT_EQ(w->buttonMenu, TRACE_ButtonBar(TRACE_BAR_LIST));
    // A click on the fourth line (a record a line): Set Ref makes its record the reference.
    w->cursorLine = static_cast<std::int16_t>(3);
    ASSERT_EQ(w->windowProc(w, 2), 1);
    const std::int32_t record = *Live()->firstRecord + 3 - 1;   // below the line that marks the start
    Press(w, Entry(w->localMenu, "[:setref]Set Ref"));
    EXPECT_EQ(*Live()->refRecord, record);
    EXPECT_EQ(Entry(w->localMenu, "Use in Statistic"), nullptr);   // a used record can only be ignored
    Press(w, Entry(w->localMenu, "Ignore in Statistic"));
    EXPECT_EQ(TRACE_IsRecordMarked(Live(), record), 1);
    EXPECT_EQ(TRACE_IsRecordMarked(Live(), record + 1), 0);
    // The IGNORE column shows it, and Find IGNORE finds it.
    EXPECT_EQ(TRACE_ListLines(TRACE_ItemsOf("IGNORE"), record, record).at(0).substr(TRACE_RECORD_COLUMNS), " I");
    EXPECT_EQ(TRACE_ListLines(TRACE_ItemsOf("IGNORE"), record + 1, record + 1).at(0).substr(TRACE_RECORD_COLUMNS), "");
    *Live()->currentRecord = TRACE_NOT_GIVEN;
    ASSERT_EQ(Run("Trace.Find IGNORE"), "");
    EXPECT_EQ(*Live()->currentRecord, record);
    ASSERT_EQ(Run("Trace.Find"), "");
    EXPECT_EQ(PAR_Neighbours().found, 0) << *Live()->currentRecord << " " << record;
    // A trigger level by number: the simulator records every cycle in level 0; a name the trigger
    // program does not have is refused.
    ASSERT_EQ(Run("Trace.Find LeVel 1"), "");
    EXPECT_EQ(PAR_Neighbours().found, 0);
    *Live()->currentRecord = TRACE_NOT_GIVEN;
    ASSERT_EQ(Run("Trace.Find LeVel 0"), "");
    EXPECT_EQ(PAR_Neighbours().found, 1);
    EXPECT_EQ(*Live()->currentRecord, *Live()->firstRecord);
    EXPECT_EQ(Run("Trace.Find LeVel nosuchlevel"), "##ana_lvlnfd");
    // As a mark term IGNORE takes no operand: it marks the ignored record alone, and an OR
    // group after it still marks its own records.
    auto address = [](std::int32_t n) {
        TraceRecord r;
        Live()->readRecord(n, &r);
        return r.address.offset;
    };
    char marks[96];
    std::snprintf(marks, sizeof marks, "Trace.List (%d.)--(%d.) Address /Mark IGNORE OR Address 0x%X", record - 1,
                  record + 1, address(record + 1));
    WindowRecord* list = Open(marks, 10);
    ASSERT_NE(list, nullptr);
    for (int line = 0; line < 3; ++line) {
        const std::int32_t n = record - 1 + line;
        const bool want = n == record || address(n) == address(record + 1);
        EXPECT_EQ(Attr(list, 0, line) == (LIST_MarkedAttribute() & 0xFFFFFF00u), want) << Line(list, line);
    }
    EXPECT_NE(address(record - 1), address(record + 1));   // so that the first line shows an unmarked record
    EXPECT_EQ(Run("Trace.List /Mark IGNORE 1"), "##cbf_invcomm");
    WIN_SetCurrentWindow(w);
    ASSERT_EQ(w->windowProc(w, 1), 0);   // the menu opens on an ignored record
    EXPECT_EQ(Entry(w->localMenu, "Ignore in Statistic"), nullptr);
    Press(w, Entry(w->localMenu, "Use in Statistic"));
    EXPECT_EQ(TRACE_IsRecordMarked(Live(), record), 0);
    // Less: first NoDummy, then NoFetch; More on a list without Asm first turns Asm on.
    const std::uint32_t modes = TRACE_ListWindowModes(w);
    Press(w, Entry(w->buttonMenu, "[:zoomoutx]Less"));
    EXPECT_EQ(TRACE_ListWindowModes(w), modes | 0x400);
    Press(w, Entry(w->buttonMenu, "[:zoomoutx]Less"));
    EXPECT_EQ(TRACE_ListWindowModes(w), modes | 0x440);
    Press(w, Entry(w->buttonMenu, "[:zoominx]More"));
    EXPECT_EQ(TRACE_ListWindowModes(w), modes | 0x442);
    Draw(w);   // and the list shows the disassembly
    bool disassembled = false;
    for (int line = 0; line < 10; ++line) disassembled = disassembled || Line(w, line).find("mov") != std::string::npos;
    EXPECT_TRUE(disassembled);
    // Goto opens its dialog, whose Last button goes to the last record.
    Press(w, Entry(w->buttonMenu, "[:jumpto]Goto..."));
    WindowRecord* dialog = Newest();
    ASSERT_NE(dialog, w);
    EXPECT_EQ(dialog->title, "Analyzer Goto");
    Operate(dialog, "  Last   ");
    EXPECT_EQ(*Live()->currentRecord, *Live()->lastRecord);
    Operate(dialog, "", "-2.");
    EXPECT_EQ(*Live()->currentRecord, -2);
    const int before = WIN_WindowCount();
    Operate(dialog, " Cancel  ");
    EXPECT_EQ(WIN_WindowCount(), before - 1);
}

// The live source's state operation, reporting what the test sets in the decode word besides.
TraceQueryState g_liveQuery = nullptr;
std::uint32_t g_reported = 0;
int ReportingQuery(int mode) {
    const int state = g_liveQuery(mode);
    TRACE_DecodeMask() |= g_reported;
    return state;
}

TEST_F(TraceWindowActions, TheListsCornerSaysWhyNothingIsShownAndTheReferenceLineMarksItsColumnEnds) {
    g_liveQuery = Live()->queryState;
    Live()->queryState = ReportingQuery;
    struct Restore {
        ~Restore() { Live()->queryState = g_liveQuery, g_reported = 0; }
    } restore;
    struct Case {
        std::uint32_t reported;
        const char* corner;
        bool records;
    } cases[] = {
        {TRACE_DECODE_TRACKING, "TRACKING", false},
        {TRACE_DECODE_TRACKING | TRACE_DECODE_NOACCESS, "NOACCESS", false},
        {0, "record", true},   // readable again: the next redraw shows the records
    };
    WindowRecord* w = Open("Trace.List Address", 10);
    ASSERT_NE(w, nullptr);
    for (const Case& c : cases) {
        g_reported = c.reported;
        Draw(w);
        const std::string header = HeaderLine(w, 1);
        EXPECT_EQ(header.substr(header.size() - std::strlen(c.corner)), c.corner) << header;
        EXPECT_EQ(Line(w, 1).empty(), !c.records) << c.corner;
        // A redraw is asked for while the source cannot be read.
        w->changeFlags = 0;
        w->checkProc(w);
        EXPECT_EQ((w->changeFlags & WIN_CH_REDRAW) != 0, !c.records) << c.corner;
    }
    // While the performance analysis holds the bus trace the corner says so over the records.
    PERF_Settings().traceInUse = true;
    Draw(w);
    PERF_Settings().traceInUse = false;
    EXPECT_EQ(HeaderLine(w, 1).substr(HeaderLine(w, 1).size() - 11), "performance");
    EXPECT_FALSE(Line(w, 1).empty());
    // The reference record's line carries marks at its column ends, in the same text.
    const std::string plain = Line(w, 2);
    *Live()->refRecord = std::stoi(plain.substr(0, TRACE_RECORD_COLUMNS));
    Draw(w);
    EXPECT_EQ(Line(w, 2), plain);
    const int record = static_cast<int>(TRACE_RECORD_COLUMNS), address = record + 1 + TRACE_ItemsOf("Address")[0].width;
    for (int line = 1; line <= 3; ++line)
        for (int column = 0; column <= address + 1; ++column) {
            const bool end = line == 2 && (column == record || column == address);
            EXPECT_EQ(Attr(w, column, line) != Attr(w, 0, line), end) << line << " " << column;
        }
}

TEST_F(TraceWindowActions, AListReCreatedFromItsEditedCommandKeepsItsPlace) {
    // The top line: a record well inside the trace, or the line that marks the start.
    for (const int scrollLine : {40, 0}) {
        WindowRecord* w = Open("Trace.List Address", 10);
        ASSERT_NE(w, nullptr);
        ScrollBy(w, scrollLine);
        Draw(w);
        const std::string top = Line(w, 0).substr(0, TRACE_RECORD_COLUMNS);
        w->scrollColumn = 3;
        Draw(w);
        WIN_SetCurrentWindow(w);
        ASSERT_EQ(WIN_StartCommandEdit(-1, nullptr), 1);
        const char* edited = "Trace.List Address CYcle ";
        CBF_SetCommandLine(edited, static_cast<int>(std::strlen(edited)));
        ASSERT_EQ(WIN_EnterCommandEdit(), 1);
        WindowRecord* now = Newest();
        ASSERT_NE(now, nullptr);
        EXPECT_EQ(now->scrollColumn, 3);
        now->scrollColumn = 0;
        Draw(now);
        EXPECT_EQ(Line(now, 0).substr(0, TRACE_RECORD_COLUMNS), top) << scrollLine;
        if (scrollLine) {
            EXPECT_EQ(std::stoi(top), *Live()->firstRecord + scrollLine - 1);
        }
        EXPECT_NE(HeaderLine(now, 1).find("cycle"), std::string::npos);   // the edited command's columns
    }
}

TEST_F(TraceWindowActions, SetRefOnAFileTraceSetsTheFilesReference) {
    const std::string file = ::testing::TempDir() + "zq7_actions.ad";
    ASSERT_EQ(Run("Analyzer.SAVE " + file), "");
    ASSERT_EQ(Run("Analyzer.LOAD " + file), "");
    ASSERT_EQ(Run("Trace.List Address /FILE"), "");
    WindowRecord* w = Newest();
    TraceSource* f = TRACE_MethodFileSource();
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->origin, 0u);
    ScrollBy(w, -100 - *f->firstRecord + 1);   // record -100 on the top line, below the start line
    Draw(w);
    w->cursorLine = 0;
    ASSERT_EQ(w->windowProc(w, 2), 1);
    EXPECT_EQ(TRACE_ActionCommand(TA_SET_REF, f, -100), "Analyzer.REF -100. /FILE");
    const std::int32_t liveRef = *Live()->refRecord;
    Press(w, Entry(w->localMenu, "[:setref]Set Ref"));
    EXPECT_EQ(*f->refRecord, -100);
    EXPECT_EQ(*Live()->refRecord, liveRef);   // the live recording keeps its own
    std::remove(file.c_str());
}

TEST_F(TraceWindowActions, ViewShowsTheItemsOfItsRecordAndItsMenuStepsAndOpensAtIt) {
    const std::int32_t first = *Live()->firstRecord;
    ASSERT_EQ(Run("Analyzer.View " + std::to_string(first + 1) + ". Address CYcle List.Asm"), "");
    WindowRecord* w = Newest();
    ASSERT_NE(w, nullptr);
    // The items chosen without the list modes, each value under its label, as the list prints them.
    std::vector<std::string> lines = TRACE_ViewLines(w);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("record  address", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("cycle"), std::string::npos) << lines[0];
    const std::vector<std::string> listed = TRACE_ListLines(TRACE_ItemsOf("Address CYcle"), first + 1, first + 1);
    ASSERT_FALSE(listed.empty());
    char number[16];
    std::snprintf(number, sizeof number, "-0%05d", -(first + 1));
    EXPECT_EQ(lines[1], number + listed.back().substr(TRACE_RECORD_COLUMNS));
    // Prev twice: the record before the first shows stars alone; Next comes back.
    WIN_SetCurrentWindow(w);
    ASSERT_EQ(w->windowProc(w, WIN_MSG_CONTEXT), 0);
    Press(w, Entry(w->buttonMenu, "[:up3d]Prev"));
    Press(w, Entry(w->buttonMenu, "[:up3d]Prev"));
    EXPECT_EQ(TRACE_ViewRecord(w), first - 1);
    EXPECT_EQ(TRACE_ViewLines(w).back(), "-******");
    Press(w, Entry(w->buttonMenu, "[:down3d]Next"));
    std::snprintf(number, sizeof number, "-0%05d", -first);
    EXPECT_EQ(TRACE_ViewLines(w).back().substr(0, 8), number + std::string(" "));
    // The status line tells where the shown record stands.
    WIN_RedrawWindowNow(w);
    const int status = w->geometry.height - w->geometry.headerLines - 1;
    EXPECT_EQ(Line(w, status).substr(0, 16), "C-T: " + TRACE_PrintRecordNumber(first, 11)) << Line(w, status);
    // List and Timing open at the record shown.
    for (const char* entry : {"[:alist]List", "[:atiming]Timing"}) {
        const int windows = WIN_WindowCount();
        Press(w, Entry(w->buttonMenu, entry));
        EXPECT_EQ(WIN_WindowCount(), windows + 1) << entry;
    }
    TRACE_ResetTimingForTests();
    EXPECT_NE(Entry(TRACE_ViewButtons(), "[:jumpto]Goto..."), nullptr);
    EXPECT_NE(Entry(TRACE_ViewButtons(), "[:find]Find..."), nullptr);
}

TEST_F(TraceWindowActions, ATrackingViewFollowsTheCurrentRecordAndGetReadsTheLiveInputsOrStaysGrey) {
    ASSERT_EQ(Run("Analyzer.View /Track"), "");
    WindowRecord* view = Newest();
    ASSERT_EQ(Run("Trace.List"), "");
    WindowRecord* list = Newest();
    const std::int32_t record = *Live()->firstRecord + 7;
    TRACE_SetCurrentRecord(Live(), record);
    WIN_SetCurrentWindow(list);
    view->checkProc(view);
    EXPECT_EQ(TRACE_ViewRecord(view), record);
    EXPECT_NE(view->changeFlags & WIN_CH_REDRAW, 0u);
    // The Analyzer and DORORur have no live inputs: Get's window has nothing to show.
    for (const char* get : {"Analyzer.Get", "DORORur.Get"}) {
        ASSERT_EQ(Run(get), "") << get;
        EXPECT_TRUE(TRACE_ViewLines(Newest()).empty()) << get;
    }
    // The probe's live inputs: "direct" and the record's columns, read anew each update.
    static int s_reads = 0;
    const TraceModuleEntry kept = TRACE_ModuleHooks().probe;
    TRACE_ModuleHooks().probe.liveInputs = [](TraceRecord* out) {
        *out = TraceRecord{};
        out->address.offset = 0x1234;
        ++s_reads;
        return 1;
    };
    ASSERT_EQ(CBF_RunOverText("Address", [](void*) { TRACE_GetCommand(TRACE_LIVE_PROBE); }, nullptr), 1);
    WindowRecord* get = Newest();
    const std::vector<std::string> lines = TRACE_ViewLines(get);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("direct  address", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind("direct ", 0), 0u) << lines[1];
    EXPECT_NE(lines[1].find("1234"), std::string::npos) << lines[1];
    get->changeFlags = 0;
    get->checkProc(get);
    EXPECT_NE(get->changeFlags & WIN_CH_REDRAW, 0u);
    EXPECT_EQ(s_reads, 1);
    TRACE_ModuleHooks().probe = kept;
}

TEST_F(TraceWindowActions, CoverageAddWithAlphaMarksTheCodeItCoversFirst) {
    const auto alphaMarks = [] {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
        for (const BreakpointRecord& b : EMU_MainBreakpointList().records)
            if (b.types & 0x20) out.push_back({b.start.offset, b.end.offset});
        return out;
    };
    ASSERT_TRUE(alphaMarks().empty());
    HOST_ShowBusyMessage(0, "");
    ASSERT_EQ(Run("Trace.COVerage.ADD /Alpha"), "");
    EXPECT_STREQ(HOST_BusyText(), "Processing Coverage...");
    const auto marks = alphaMarks();
    ASSERT_FALSE(marks.empty());
    // Every fetch of the trace that the map took lies in a mark: all its code was new to the map.
    TraceRecord r;
    int covered = 0;
    for (std::int32_t n = *Live()->firstRecord; n <= *Live()->lastRecord; ++n) {
        Live()->readRecord(n, &r);
        const std::uint32_t a = r.address.offset;
        if (!TRACE_IsFetch(r) || !(TRACE_CoverageMap()->Read(a) & COV_EXECUTED)) continue;
        ++covered;
        EXPECT_TRUE(std::any_of(marks.begin(), marks.end(), [a](const auto& m) { return m.first <= a && a <= m.second; })) << n;
    }
    EXPECT_GT(covered, 10);
    // The same trace again covers nothing new; without the option nothing is marked.
    ASSERT_EQ(Run("Trace.COVerage.ADD /Alpha"), "");
    EXPECT_EQ(alphaMarks(), marks);
    ASSERT_EQ(Run("Break.Delete /ALL"), "");
    ASSERT_EQ(Run("Trace.COVerage.RESet"), "");
    ASSERT_EQ(Run("Trace.COVerage.ADD"), "");
    EXPECT_TRUE(alphaMarks().empty());
    ASSERT_EQ(Run("Trace.COVerage.RESet"), "");
}

TEST_F(TraceWindowActions, CoverageAddWithDiagTellsTheFetchesThatBrokeOffAnInstruction) {
    // The simulator's trace fetches every instruction whole.
    WIN_ShowMessageText("");
    ASSERT_EQ(Run("Trace.COVerage.ADD /DIAG"), "");
    EXPECT_EQ(WIN_MessageLineText(), "0.");
    WIN_ShowMessageText("");
    ASSERT_EQ(Run("Trace.COVerage.ADD"), "");
    EXPECT_EQ(WIN_MessageLineText(), "");
    ASSERT_EQ(Run("Trace.COVerage.RESet"), "");
    // A four-byte instruction of the program whose second word is missing, once and twice.
    std::uint32_t wide = 0;
    TraceRecord r;
    for (std::int32_t n = *Live()->firstRecord; n <= *Live()->lastRecord && !wide; ++n) {
        Live()->readRecord(n, &r);
        std::uint8_t code[16] = {};
        const AddressValue at{r.address.offset, TRACE_ACCESS_P};
        if (TRACE_IsFetch(r) && EMU_ReadMemoryAnyWidth(at, code, sizeof code) == 1 &&
            DIS_Disassemble(at, code, 10, DIS_ANALYSIS).length == 4)
            wide = r.address.offset;
    }
    ASSERT_NE(wide, 0u);
    const struct {
        std::vector<TestRecord> records;
        std::int64_t doubts;
    } cases[] = {
        {{{wide, 0}, {wide + 2, 1}, {wide + 4, 2}}, 0},
        {{{wide, 0}, {wide + 8, 1}}, COV_BROKEN_INSTRUCTION},
        {{{wide, 0}, {wide, 1}, {wide, 2}, {wide + 2, 3}}, 2 * COV_BROKEN_INSTRUCTION},
        // A trace that starts inside an instruction doubts nothing.
        {{{wide + 2, 0}}, 0},
    };
    for (const auto& c : cases) {
        TestSource src(c.records);
        CoverageMap map;
        EXPECT_EQ(COV_AddTrace(src.source(), map), c.doubts) << c.records.size();
    }
}

TEST_F(TraceWindowActions, TheCoverageWindowsRunTheirMenusCommandsAndListTheCodeOfALine) {
    ASSERT_EQ(Run("Trace.COVerage.ADD"), "");
    ASSERT_EQ(Run("Trace.COVerage.List"), "");
    WindowRecord* runs = Newest();
    Draw(runs);
    ASSERT_EQ(Run("Trace.COVerage.ListFunc"), "");
    WindowRecord* funcs = Newest();
    const struct {
        int action;
        const char* runs;
        const char* funcs;
    } cases[] = {
        {0, "Analyzer", "Analyzer"}, {2, "Analyzer.COV.LIST", "Analyzer.COV.LISTFUNC"}, {3, "Analyzer.COV.ADD", "Analyzer.COV.ADD"},
        {4, "Analyzer.COV.LOAD *", "Analyzer.COV.LOAD *"}, {5, "Analyzer.COV.SAVE *", "Analyzer.COV.SAVE *"}, {6, "Analyzer.COV.I", "Analyzer.COV.I"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TRACE_CoverageMenuCommand(runs, c.action), c.runs) << c.action;
        EXPECT_EQ(TRACE_CoverageMenuCommand(funcs, c.action), c.funcs) << c.action;
    }
    for (const char* label : {"[:aconfig]Setup...", "[:jumpto]Goto...", "[:coverage]List", "[:coveragenew]Add", "[:load]Load...",
                              "[:save]Save...", "[:init]Init"})
        EXPECT_NE(Entry(runs->buttonMenu, label), nullptr) << label;
    // The first run that was executed: a click tracks its start, a double click lists it rated.
    const std::vector<std::string> lines = TRACE_CoverageLines(runs);
    int line = 1;
    while (line < static_cast<int>(lines.size()) && lines[static_cast<std::size_t>(line)].find("never") != std::string::npos) ++line;
    ASSERT_LT(line, static_cast<int>(lines.size()));
    const std::uint32_t start = static_cast<std::uint32_t>(std::stoul(lines[static_cast<std::size_t>(line)].substr(2, 8), nullptr, 16));
    runs->cursorLine = static_cast<std::int16_t>(line);
    WIN_SetCurrentWindow(runs);
    ASSERT_EQ(runs->windowProc(runs, WIN_MSG_PRESS), 1);
    // The pop-up is the line's address pop-up; the bar stays the window's commands.
    EXPECT_EQ(runs->windowProc(runs, WIN_MSG_CONTEXT), 0);
    EXPECT_EQ(runs->localMenu, EMU_AddressPopupMenu());
    AddressValue tracked{};
    ASSERT_TRUE(EMU_TrackProgramAddress(&tracked));
    EXPECT_EQ(tracked.offset, start);
    const int windows = WIN_WindowCount();
    ASSERT_EQ(runs->windowProc(runs, WIN_MSG_DOUBLE), 1);
    EXPECT_EQ(WIN_WindowCount(), windows + 1);
    WindowRecord* code = Newest();
    Draw(code);
    char at[16];
    std::snprintf(at, sizeof at, "P:%06X|", start);
    EXPECT_EQ(Line(code, 0, true).substr(0, 22), "        ok   " + std::string(at)) << Line(code, 0, true);
    // The header line has no address: nothing happens there.
    runs->cursorLine = 0;
    EXPECT_EQ(runs->windowProc(runs, WIN_MSG_DOUBLE), 0);
    ASSERT_EQ(Run("Trace.COVerage.RESet"), "");
}

TEST_F(TraceWindowActions, AVariableDroppedOnTheListSetsUpItsSearchInTheFindDialog) {
    ASSERT_EQ(Run("Trace.List"), "");
    WindowRecord* list = Newest();
    std::snprintf(WIN_SharedText(), 64, "%s", "counter");
    ASSERT_EQ(list->windowProc(list, 106), 1);
    WindowRecord* d = Newest();
    ASSERT_NE(d, list);
    EXPECT_EQ(d->title, "Analyzer Find");
    EXPECT_EQ(Shown(d, ""), "Y V.RANGE(\"counter\")");
    // Set up, not searched: Find Next finds the first access of the variable.
    *Live()->currentRecord = TRACE_NOT_GIVEN;
    Operate(d, "Find Next");
    ASSERT_EQ(PAR_Neighbours().found, 1);
    const std::int32_t found = *Live()->currentRecord;
    *Live()->currentRecord = TRACE_NOT_GIVEN;
    ASSERT_EQ(Run("Trace.Find Address _counter"), "");
    EXPECT_EQ(*Live()->currentRecord, found);
}

TEST_F(TraceWindowActions, TheExpertFindDialogComposesItsSearchAndRunsIt) {
    WindowRecord* w = TRACE_OpenFindDialog(nullptr, Live());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->title, "Analyzer Find");
    // The fields by their order: expression, address, data.
    std::vector<const FormField*> texts;
    for (const FormField* f = static_cast<const FormField*>(w->form); f->mask; ++f)
        if (f->kind == 16) texts.push_back(f);
    ASSERT_EQ(texts.size(), 3u);
    auto edit = [&](const FormField* f, const std::string& text) {
        char buffer[WIN_FORM_TEXT_MAX + 1] = {};
        std::snprintf(buffer, sizeof buffer, "%s", text.c_str());
        std::uint8_t state = 1;
        WIN_SetCurrentWindow(w);
        f->procedure(f, buffer, &state);
    };
    auto shown = [](const FormField* f) {
        char buffer[WIN_FORM_TEXT_MAX + 1] = {};
        std::uint8_t state = 0;
        f->procedure(f, buffer, &state);
        return std::string(buffer);
    };
    // Find Next is greyed until there is a search.
    {
        const FormField* next = FieldOf(w, "Find Next");
        char buffer[WIN_FORM_TEXT_MAX + 1] = {};
        std::uint8_t state = 0;
        next->procedure(next, buffer, &state);
        EXPECT_EQ(state, 3);
    }
    // The address of the program's counter, as a write.
    edit(texts[1], "_counter");
    EXPECT_EQ(shown(texts[0]), "Y _counter");
    const FormField* cycle = nullptr;
    for (const FormField* f = static_cast<const FormField*>(w->form); f->mask; ++f)
        if (f->kind == FORM_PULL_DOWN && std::string(static_cast<const char*>(f->text)) == ",Write,Read") cycle = f;
    ASSERT_NE(cycle, nullptr);
    edit(cycle, "Write");
    EXPECT_EQ(shown(texts[0]), "Y _counter WR on");
    *Live()->currentRecord = TRACE_NOT_GIVEN;
    Operate(w, "Find First");
    ASSERT_EQ(PAR_Neighbours().found, 1);
    const std::int32_t found = *Live()->currentRecord;
    TraceRecord r{};
    Live()->readRecord(found, &r);
    EXPECT_NE(r.cycleClass & TRACE_CYCLE_WRITE, 0u);
    // The same search typed with the words Find always had finds the same record.
    *Live()->currentRecord = TRACE_NOT_GIVEN;
    ASSERT_EQ(Run("Trace.Find Address _counter CYcle Write"), "");
    EXPECT_EQ(*Live()->currentRecord, found);
    // A data width with its lane: the first lane of the write's data.
    int lane = 0;
    while (lane < 8 && !(r.laneMask & (1 << lane))) ++lane;
    ASSERT_LT(lane, 4);
    *Live()->currentRecord = TRACE_NOT_GIVEN;
    ASSERT_EQ(Run("Trace.Find , Y _counter D.B" + std::to_string(lane) + " " + std::to_string(r.data[lane]) + ". WR on"), "");
    EXPECT_EQ(*Live()->currentRecord, found);
    ASSERT_EQ(Run("Trace.Find , Y _counter D.B" + std::to_string(lane) + " " + std::to_string((r.data[lane] + 1) & 0xFF) + ". WR on"), "");
    EXPECT_EQ(PAR_Neighbours().found, 0);
    // Find All closes the dialog and lists the writes.
    const int windows = WIN_WindowCount();
    Operate(w, "Find All ");
    EXPECT_EQ(WIN_WindowCount(), windows);   // the dialog went, the list came
    ASSERT_NE(TRACE_LastFindAll(), nullptr);
    Draw(Newest());
    ASSERT_FALSE(TRACE_LastFindAll()->empty());
    EXPECT_EQ(TRACE_LastFindAll()->front(), found);
    // Clear forgets the search: the fields show nothing.
    w = TRACE_OpenFindDialog(nullptr, Live());
    EXPECT_EQ(Shown(w, ""), "Y _counter WR on");
    Operate(w, "  Clear  ");
    EXPECT_EQ(Shown(w, ""), "");
}
#endif

}  // namespace

#ifdef ZQ7_E2E_PROGRAMS
namespace {

// The function statistics of the analysis program, each function marked for the run.
class StatisticWindowMenus : public TraceViews {
protected:
    void SetUp() override {
        TraceViews::SetUp();
        ASSERT_EQ(Run("Trace.RESet"), "");
        RunAnalysisProgram();
    }
    // The window line whose first word is the name, -1 when none.
    static int LineOf(WindowRecord* w, const std::string& name) {
        for (int line = 0; line < w->bufferLines; ++line) {
            std::istringstream words(Line(w, line));
            std::string first;
            if (words >> first && (first == name || first == "+" + name || first == "-" + name)) return line;
            if (first == "-" || first == "+") {
                words >> first;
                if (first == name) return line;
            }
        }
        return -1;
    }
    static void Pick(WindowRecord* w, const std::string& name, int message = 2) {
        const int line = LineOf(w, name);
        ASSERT_GE(line, 0) << name;
        w->cursorLine = static_cast<std::int16_t>(line);
        WIN_SetCurrentWindow(w);
        w->windowProc(w, message);
    }
    static void Press(WindowRecord* w, const CommandEntry* menu, const std::string& label) {
        for (const CommandEntry* e = menu; e->flags; ++e)
            if (e->help && label == e->help) {
                WIN_SetCurrentWindow(w);
                e->handler(e->value);
                return;
            }
        FAIL() << label;
    }
};

TEST_F(StatisticWindowMenus, TheMenusRunTheCommandsOfTheWindowAndItsPickedFunction) {
    ASSERT_EQ(Run("Trace.STATistic.Func"), "");
    WindowRecord* w = Newest();
    Draw(w);
    StatView* v = TRACE_LastStatView();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(TRACE_StatMenuCommand(*v, SM_LIST_ALL), "Analyzer.STAT.FUNC ALL");
    EXPECT_EQ(TRACE_StatMenuCommand(*v, SM_CHART), "Analyzer.Chart.FUNC");
    EXPECT_EQ(TRACE_StatMenuCommand(*v, SM_NESTING), "Analyzer.List FUNC DEF");
    EXPECT_EQ(TRACE_StatMenuCommand(*v, SM_SETUP), "Analyzer");
    EXPECT_EQ(TRACE_StatMenuCommand(*v, SM_LINKAGE), "");   // nothing picked yet
    // The leaf picked: its first call listed, its durations between its marks.
    Pick(w, "leaf");
    ASSERT_GE(v->picked, 0);
    const StatEntry& leaf = v->ctx.entries[static_cast<std::size_t>(v->picked)];
    EXPECT_EQ(leaf.name, "leaf");
    const std::uint32_t leafAddress = leaf.address;
    EXPECT_EQ(TRACE_StatMenuCommand(*v, SM_LIST_FIRST), "Analyzer.List " + std::to_string(leaf.firstRecord) + ".");
    char range[64];
    std::snprintf(range, sizeof range, "0x%X--0x%X", leaf.symStart, leaf.symEnd);
    EXPECT_EQ(TRACE_StatMenuCommand(*v, SM_DURATION),
              std::string("Analyzer.STAT.DUR /FA MARK.A ON A ") + range + " /FB MARK.B ON A " + range);
    const int windows = WIN_WindowCount();
    Press(w, w->localMenu, "[:perf]Duration Analysis");
    ASSERT_EQ(WIN_WindowCount(), windows + 1);
    Draw(Newest());
    EXPECT_NE(Lines(Newest(), 40).find("samples: 10."), std::string::npos) << Lines(Newest(), 40);
    // The status line names the picked function.
    WIN_RedrawWindowNow(w);
    const std::string status = Line(w, w->geometry.height - w->geometry.headerLines - 1);
    char address[16];
    std::snprintf(address, sizeof address, "P:%06X  ", leafAddress);
    EXPECT_EQ(status.find(address), 10u - std::strlen(address) + 2) << status;   // ten cells, right-aligned
    EXPECT_NE(status.find("_leaf+0x2"), std::string::npos) << status;            // the entry mark behind the start
    // Linkage of fact: its callers main and fact itself.
    Pick(w, "fact");
    Press(w, w->localMenu, "[:perf]Linkage Analysis");
    StatView* link = TRACE_LastStatView();
    ASSERT_NE(link, v);
    Draw(Newest());
    EXPECT_TRUE(link->ctx.linkage);
    EXPECT_GE(LineOf(Newest(), "main"), 0);
    EXPECT_GE(LineOf(Newest(), "fact"), 0);
    // List all: the same statistic with every column.
    Press(w, w->buttonMenu, "[:perf]List all");
    EXPECT_EQ(TRACE_LastStatView()->columns.size(), 15u);
    // Tracking follows the picked function.
    Pick(w, "leaf", 100);
    AddressValue tracked{};
    ASSERT_TRUE(EMU_TrackProgramAddress(&tracked));
    EXPECT_EQ(tracked.offset, leafAddress);
    // A double click lists the code of the function.
    const int before = WIN_WindowCount();
    Pick(w, "leaf", 4);
    EXPECT_EQ(WIN_WindowCount(), before + 1);
    Draw(Newest());
    char at[16];
    std::snprintf(at, sizeof at, "P:%06X", leafAddress);
    EXPECT_NE(Lines(Newest(), 5, true).find(at), std::string::npos) << Lines(Newest(), 5, true);
}

TEST_F(StatisticWindowMenus, TheDistributionAndTaskStateMenusRebuildTheirCommands) {
    const struct {
        const char* command;
        const char* listAll;
        const char* chart;
    } cases[] = {
        {"Trace.STATistic.sYmbol", "Analyzer.STAT.sYmbol /List ALL", "Analyzer.Chart.sYmbol"},
        {"Trace.STATistic.Line /BEFORE /Accumulate", "Analyzer.STAT.Line /BEFORE /List ALL /Accumulate", "Analyzer.Chart.Line"},
        {"Trace.STATistic.DistriB Address CYcle /Filter Address leaf", "Analyzer.STAT.DistriB Address CYcle /Filter Address leaf /List ALL",
         "Analyzer.Chart.DistriB Address CYcle /Filter Address leaf"},
        {"Trace.STATistic.TASKState", "Analyzer.STAT.TASKSTATE ALL", "Analyzer.Chart.TASKSTATE"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(Run(c.command), "") << c.command;
        WindowRecord* w = Newest();
        StatView* v = TRACE_LastStatView();
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(TRACE_StatMenuCommand(*v, SM_LIST_ALL), c.listAll) << c.command;
        EXPECT_EQ(TRACE_StatMenuCommand(*v, SM_CHART), c.chart) << c.command;
        EXPECT_EQ(TRACE_StatMenuCommand(*v, SM_SETUP), "Analyzer") << c.command;
        ASSERT_NE(w->buttonMenu, nullptr) << c.command;
        for (const char* label : {"[:aconfig]Setup...", "[:wconfig]Config...", "[:jumpto]Goto...", "[:perf]List all", "[:achart]Chart", "[:init]Init"}) {
            bool found = false;
            for (const CommandEntry* e = w->buttonMenu; e->flags; ++e) found = found || (e->help && std::string(e->help) == label);
            EXPECT_TRUE(found) << c.command << " " << label;
        }
        // List all opens the same statistic again, with every column.
        const int windows = WIN_WindowCount();
        Press(w, w->buttonMenu, "[:perf]List all");
        EXPECT_EQ(WIN_WindowCount(), windows + 1) << c.command;
    }
}

TEST_F(StatisticWindowMenus, TheHistogramsMenusZoomMoveChartAndListItsBins) {
    ASSERT_EQ(Run("Trace.STATistic.DURation 0. 1.us /FilterA Address leaf /FilterB Address _leaf+2"), "");
    WindowRecord* w = Newest();
    Draw(w);
    Histogram* h = TRACE_LastHistogram();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(TRACE_HistogramCommand(*h, HA_CHART), "Analyzer.Chart.DURation /FilterA Address leaf /FilterB Address _leaf+2");
    EXPECT_EQ(TRACE_HistogramCommand(*h, HA_SETUP), "Analyzer");
    // The busiest bin picked: List first and List max go to records that end an interval.
    int busiest = 1;
    for (int k = 1; k <= h->bins + 1; ++k)
        if (h->bin[static_cast<std::size_t>(k)].count > h->bin[static_cast<std::size_t>(busiest)].count) busiest = k;
    ASSERT_GT(h->bin[static_cast<std::size_t>(busiest)].count, 0u);
    w->cursorLine = static_cast<std::int16_t>(busiest + 1);
    WIN_SetCurrentWindow(w);
    ASSERT_EQ(w->windowProc(w, WIN_MSG_CONTEXT), 0);
    const HistogramBin& b = h->bin[static_cast<std::size_t>(busiest)];
    EXPECT_EQ(TRACE_HistogramCommand(*h, HA_LIST_FIRST), "Analyzer.List " + std::to_string(b.first) + ".");
    EXPECT_EQ(TRACE_HistogramCommand(*h, HA_LIST_MAX), "Analyzer.List " + std::to_string(b.longestRecord) + ".");
    for (const CommandEntry* e = w->localMenu; e->flags; ++e) EXPECT_EQ(e->flags & CMD_DISABLED, 0u) << e->help;
    // The status line gives the bin's range of times.
    WIN_RedrawWindowNow(w);
    const std::string status = Line(w, w->geometry.height - w->geometry.headerLines - 1);
    char from[32] = {}, to[32] = {};
    WIN_FormatTime(from, static_cast<std::int64_t>(h->origin + static_cast<std::uint64_t>(busiest - 1) * h->width));
    WIN_FormatTime(to, static_cast<std::int64_t>(h->origin + static_cast<std::uint64_t>(busiest) * h->width));
    const std::string range = std::string(from) + "--" + to;
    EXPECT_EQ(status.substr(0, range.size() + 1), range + " ") << status;
    // An empty bin has nothing to list: its entries are disabled.
    int empty = 1;
    while (empty <= h->bins && h->bin[static_cast<std::size_t>(empty)].count) ++empty;
    ASSERT_LE(empty, h->bins);
    w->cursorLine = static_cast<std::int16_t>(empty + 1);
    w->windowProc(w, WIN_MSG_CONTEXT);
    for (const CommandEntry* e = w->localMenu; e->flags; ++e) EXPECT_NE(e->flags & CMD_DISABLED, 0u) << e->help;
    // Zoom out doubles the width and counts anew, every interval still counted; a page down moves
    // the origin by four bins; zooming in below one unit stops at the smallest width.
    const std::uint32_t samples = h->samples;
    Press(w, w->buttonMenu, "[:zoomoutx]Zoom out");
    Draw(w);
    EXPECT_EQ(h->width, 2 * 12800u);
    EXPECT_EQ(h->samples, samples);
    Press(w, w->buttonMenu, "[:down3d]Move down a page");
    EXPECT_EQ(h->origin, 4 * 2 * 12800u);
    Press(w, w->buttonMenu, "[:up3d]Move up a page");
    Press(w, w->buttonMenu, "[:up3d]Move up a page");
    EXPECT_EQ(h->origin, 0u);
    for (const std::uint64_t from : {1u, 20u}) {   // below the smallest width, and half of it below
        h->width = from;
        Press(w, w->buttonMenu, "[:zoominx]Zoom in");
        EXPECT_EQ(h->width, 12u) << from;
    }
    // A double click on the busiest bin lists the trace from its first record.
    Press(w, w->buttonMenu, "[:init]Init");
    h->width = 12800;
    h->Reset(true);
    Draw(w);
    w->cursorLine = static_cast<std::int16_t>(busiest + 1);
    const int windows = WIN_WindowCount();
    ASSERT_EQ(w->windowProc(w, WIN_MSG_DOUBLE), 1);
    EXPECT_EQ(WIN_WindowCount(), windows + 1);
}

TEST(HistogramText, LogIsTheDefaultBarAndAccumulateIsShown) {
    TestSource src({{0x100, 0, TRACE_MARK_A}, {0x110, 5, TRACE_MARK_B}, {0x100, 10, TRACE_MARK_A}, {0x110, 20, TRACE_MARK_B},
                    {0x100, 30, TRACE_MARK_A}, {0x110, 35, TRACE_MARK_B}, {0x100, 40, TRACE_MARK_A}, {0x110, 45, TRACE_MARK_B}});
    Histogram h;
    h.source = src.source();
    h.autoScale = false;
    h.width = 10;
    h.Reset(true);
    const auto barOf = [](const std::vector<std::string>& lines, std::size_t line) {
        const std::string& l = lines[line];
        return l.size() - l.find_last_not_of('#') - 1;
    };
    // Three of four intervals in bin 1: 75 percent, a longer bar on the logarithmic scale.
    const std::vector<std::string> log = TRACE_HistogramLines(h);
    h.linear = true;
    const std::vector<std::string> linear = TRACE_HistogramLines(h);
    EXPECT_EQ(barOf(linear, 2), 37u);
    EXPECT_GT(barOf(log, 2), barOf(linear, 2));
    EXPECT_EQ(log.back().find("ACCUMULATE"), std::string::npos);
    h.accumulate = true;
    EXPECT_NE(TRACE_HistogramLines(h).back().find("  ACCUMULATE"), std::string::npos);
}

TEST_F(StatisticWindowMenus, TheListConfigDialogSetsTheColumnsOfItsWindow) {
    ASSERT_EQ(Run("Trace.STATistic.Func"), "");
    WindowRecord* w = Newest();
    Draw(w);
    StatView* v = TRACE_LastStatView();
    Press(w, w->buttonMenu, "[:wconfig]Config...");
    WindowRecord* d = Newest();
    ASSERT_NE(d, w);
    EXPECT_EQ(d->title, "Statistic List Config");
    // The pull-downs by their roles: the available columns, then the selected ones.
    std::vector<const FormField*> lists;
    for (const FormField* f = static_cast<const FormField*>(d->form); f->mask; ++f)
        if (f->kind == FORM_PULL_DOWN) lists.push_back(f);
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_EQ(std::string(static_cast<const char*>(lists[1]->text)), ",TIme,MIN,MAX,AVeRage,Count,Ratio,BAR.LOG");
    EXPECT_NE(std::string(static_cast<const char*>(lists[0]->text)).find(",Internal,"), std::string::npos);
    EXPECT_EQ(std::string(static_cast<const char*>(lists[0]->text)).find(",MIN,"), std::string::npos);
    auto choose = [&](const FormField* f, const char* text) {
        char buffer[WIN_FORM_TEXT_MAX + 1] = {};
        std::snprintf(buffer, sizeof buffer, "%s", text);
        std::uint8_t state = 1;
        f->procedure(f, buffer, &state);
    };
    // Internal in front of Count, then MIN out.
    choose(lists[0], "Internal");
    choose(lists[1], "Count");
    Operate(d, "  ->  ");
    EXPECT_EQ(v->columns, (std::vector<int>{SC_TIME, SC_MIN, SC_MAX, SC_AVR, SC_INTERNAL, SC_COUNT, SC_RATIO, SC_BAR_LOG}));
    choose(lists[1], "MIN");
    Operate(d, "  <-  ");
    EXPECT_EQ(v->columns, (std::vector<int>{SC_TIME, SC_MAX, SC_AVR, SC_INTERNAL, SC_COUNT, SC_RATIO, SC_BAR_LOG}));
    EXPECT_EQ(Shown(d, ""), "TIme,MAX,AVeRage,Internal,Count,Ratio,BAR.LOG");
    // The selected list edited as text replaces them all; the window shows them.
    Operate(d, "", "Count, TBAR.LIN");
    EXPECT_EQ(v->columns, (std::vector<int>{SC_COUNT, SC_TBAR_LIN}));
    Draw(w);
    EXPECT_EQ(Line(w, 0).find("time"), std::string::npos) << Line(w, 0);
    // Without the dialog the command has no window to configure.
    WIN_DestroyWindow(d);
    ASSERT_EQ(Run("Trace.STATistic.LISTCONFIG TIme"), "");
    EXPECT_EQ(v->columns, (std::vector<int>{SC_COUNT, SC_TBAR_LIN}));
}

TEST_F(StatisticWindowMenus, ATreeLineTogglesAndInitComputesAnew) {
    ASSERT_EQ(Run("Trace.STATistic.TREE"), "");
    WindowRecord* w = Newest();
    Draw(w);
    StatView* v = TRACE_LastStatView();
    EXPECT_EQ(TRACE_StatMenuCommand(*v, SM_LIST_ALL), "Analyzer.STAT.TREE ALL");
    const std::string expanded = Lines(w, 30);
    const std::size_t shown = v->ctx.order.size();
    Pick(w, "main", 102);   // collapsed: main's callees go
    Draw(w);
    EXPECT_LT(v->ctx.order.size(), shown);
    Pick(w, "main", 102);
    Draw(w);
    EXPECT_EQ(Lines(w, 30), expanded);
    Press(w, w->buttonMenu, "[:init]Init");
    Draw(w);
    EXPECT_EQ(Lines(w, 30), expanded);
}

}  // namespace
#endif

#ifdef ZQ7_E2E_PROGRAMS
namespace {

TEST_F(StatisticWindowMenus, WinPrintPrintsEveryLineOfATextWindowPageByPage) {
    const std::string file = ::testing::TempDir() + "zq7_winprint_tree.lst";
    ASSERT_EQ(Run("PRinTer.FileType ASCIIE"), "");
    ASSERT_EQ(Run("PRinTer.FILE " + file), "");
    ASSERT_EQ(Run("WinPOS 0. 0. 120. 5."), "");   // fewer lines than the tree has
    ASSERT_EQ(Run("WinPrint.Trace.STATistic.TREE"), "");
    std::ifstream in(file);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // main, fact six deep and the leaf, then the status line, each once.
    std::size_t facts = 0;
    for (std::size_t at = text.find("fact"); at != std::string::npos; at = text.find("fact", at + 1)) ++facts;
    EXPECT_EQ(facts, 6u) << text;
    EXPECT_NE(text.find("funcs:"), std::string::npos) << text;
    // The trace list: every record once, in order.
    const std::string list = ::testing::TempDir() + "zq7_winprint_list.lst";
    ASSERT_EQ(Run("PRinTer.FILE " + list), "");
    ASSERT_EQ(Run("WinPOS 0. 0. 200. 7."), "");   // as wide as the columns: one strip
    ASSERT_EQ(Run("WinPrint.Trace.List Address CYcle"), "");
    std::ifstream lines(list);
    std::vector<std::int32_t> records;
    for (std::string line; std::getline(lines, line);)
        if (line.size() > 11 && (line[0] == '-' || line[0] == '+' || line[0] == 'T') && std::isdigit(static_cast<unsigned char>(line[1])))
            records.push_back(line[0] == 'T' ? 0 : std::stoi(line.substr(0, 11)));
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.front(), *ANA_LiveSource()->firstRecord);
    EXPECT_EQ(records.size(), static_cast<std::size_t>(*ANA_LiveSource()->lastRecord - *ANA_LiveSource()->firstRecord + 1));
    for (std::size_t i = 1; i < records.size(); ++i) ASSERT_EQ(records[i], records[i - 1] + 1) << i;
    // The FindAll list: the count, then every record found once.
    const std::string found = ::testing::TempDir() + "zq7_winprint_findall.lst";
    ASSERT_EQ(Run("PRinTer.FILE " + found), "");
    ASSERT_EQ(Run("WinPOS 0. 0. 200. 4."), "");
    ASSERT_EQ(Run("Trace.FindAll Address _counter"), "");
    Draw(Newest());
    ASSERT_NE(TRACE_LastFindAll(), nullptr);
    const std::vector<std::int32_t> all = *TRACE_LastFindAll();
    ASSERT_EQ(Run("WinPrint.Trace.FindAll Address _counter"), "");
    std::ifstream foundLines(found);
    std::vector<std::int32_t> listed;
    for (std::string line; std::getline(foundLines, line);)
        if (line.size() > 11 && (line[0] == '-' || line[0] == '+') && std::isdigit(static_cast<unsigned char>(line[1])))
            listed.push_back(std::stoi(line.substr(0, 11)));
    EXPECT_GT(listed.size(), 4u);
    EXPECT_EQ(listed, all);
    std::remove(file.c_str());
    std::remove(list.c_str());
    std::remove(found.c_str());
}

}  // namespace
#endif

#ifdef ZQ7_E2E_PROGRAMS
namespace {

class ListNesting : public StatisticWindowMenus {
protected:
    // A file of its own for each list a test prints: the tests run side by side.
    std::string NextFile() {
        return ::testing::TempDir() + "zq7_nesting_" + ::testing::UnitTest::GetInstance()->current_test_info()->name() +
               std::to_string(++printed) + ".lst";
    }
    // The lines of a trace list printed whole that a test keeps: by default its record lines.
    std::vector<std::string> PrintedList(const std::string& items, bool (*keep)(const std::string&) = RecordLine) {
        const std::string file = NextFile();
        EXPECT_EQ(Run("PRinTer.FILE " + file), "");
        EXPECT_EQ(Run("WinPOS 0. 0. 250. 40."), "");
        EXPECT_EQ(Run("WinPrint.Trace.List " + items), "");
        std::ifstream in(file);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            if (keep(line)) lines.push_back(line);
        files.push_back(file);
        return lines;
    }
    static bool RecordLine(const std::string& line) {
        return line.size() > 11 && (line[0] == '-' || line[0] == '+') && std::isdigit(static_cast<unsigned char>(line[1]));
    }
    static bool InstructionLine(const std::string& line) {
        return line.size() > TRACE_RECORD_COLUMNS && line.compare(TRACE_RECORD_COLUMNS, 4, "  > ") == 0;
    }
    void TearDown() override {
        for (const std::string& f : files) std::remove(f.c_str());
        StatisticWindowMenus::TearDown();
    }
    int printed = 0;
    std::vector<std::string> files;
};

TEST_F(ListNesting, TheListsNestingColumnsShowEachCallAndItsTime) {
    ASSERT_EQ(Run("PRinTer.FileType ASCIIE"), "");
    const std::vector<std::string> lines = PrintedList("Address FUNC FUNCR ti.FUNCIN");
    ASSERT_FALSE(lines.empty());
    int factEntries = 0, factExits = 0, deepest = 0, leafExits = 0;
    for (const std::string& l : lines) {
        const std::size_t entry = l.find("+ fact"), exit = l.find("- fact");
        if (entry != std::string::npos) {
            ++factEntries;
            // The bar in front: two cells an open call, main's the first.
            const int bars = static_cast<int>(std::count(l.begin(), l.begin() + static_cast<std::ptrdiff_t>(entry), '|'));
            deepest = std::max(deepest, bars);
            EXPECT_NE(l.find("+1"), std::string::npos) << l;
        }
        if (exit != std::string::npos) {
            ++factExits;
            EXPECT_NE(l.find("-1"), std::string::npos) << l;
        }
        if (l.find("- leaf") != std::string::npos) {
            ++leafExits;
            // Each call of the leaf takes the same time, which the function statistic shows.
            EXPECT_NE(l.find("2.500u"), std::string::npos) << l;
        }
    }
    EXPECT_EQ(factEntries, 12);
    EXPECT_EQ(factExits, 12);
    EXPECT_EQ(deepest, 6);   // main and five calls of fact around the sixth
    EXPECT_EQ(leafExits, 10);
    // The mark columns: at a leaf's exit the time since its entry mark, at its entry the time to
    // its exit mark; both the leaf's call time.
    int leafCalls = 0;
    for (const std::string& l : PrintedList("Address FUNC ti.MARKAB ti.MARKBF")) {
        if (const std::size_t at = l.find("- leaf "); at != std::string::npos) {
            ++leafCalls;
            std::istringstream times(l.substr(at + 7));
            std::string sinceA;
            times >> sinceA;
            EXPECT_EQ(sinceA, "2.500us") << l;
        }
        if (l.find("+ leaf") != std::string::npos) {
            EXPECT_NE(l.find("2.500u"), std::string::npos) << l;
        }
    }
    EXPECT_EQ(leafCalls, 10);
    // The instruction lines are indented by the nesting depth: fact's returns from calls of
    // different depths stand in columns two apart.
    std::set<std::size_t> returnAt;
    for (const std::string& l : PrintedList("Address FUNC List.Asm", InstructionLine))
        if (l.find("rts") != std::string::npos && l.find("fact") == std::string::npos) returnAt.insert(l.find("rts"));
    ASSERT_GE(returnAt.size(), 3u);
    for (auto at = std::next(returnAt.begin()); at != returnAt.end(); ++at) EXPECT_EQ((*at - *std::prev(at)) % 2, 0u);
    // Without nesting columns nothing is analysed for the list.
    for (const std::string& l : PrintedList("Address")) ASSERT_EQ(l.find('|'), std::string::npos) << l;
}

TEST_F(ListNesting, TheExitsTimeStandsAtTheEntryAndTheEntrysAtTheExitAndFuncVarShowsTheVariables) {
    ASSERT_EQ(Run("PRinTer.FileType ASCIIE"), "");
    // Each leaf call: its entry line's ti.FUNCEX is its exit line's ti.Zero, and the reverse.
    struct Times {
        std::string zero, partner;
    };
    std::vector<Times> entries, exits;
    for (const std::string& l : PrintedList("FUNC ti.Zero ti.FUNCEX")) {
        const bool entry = l.find("+ leaf") != std::string::npos, exit = l.find("- leaf") != std::string::npos;
        if (!entry && !exit) continue;
        std::istringstream in(l.substr(l.find("leaf") + 4));
        Times t;
        in >> t.zero >> t.partner;
        (entry ? entries : exits).push_back(t);
    }
    ASSERT_EQ(entries.size(), 10u);
    ASSERT_EQ(exits.size(), 10u);
    for (std::size_t k = 0; k < entries.size(); ++k) {
        EXPECT_EQ(entries[k].partner, exits[k].zero) << k;
        EXPECT_EQ(exits[k].partner, entries[k].zero) << k;
        EXPECT_NE(entries[k].zero, exits[k].zero) << k;
    }
    // FUNCVar: the lines of FUNC, with the variable an access touches behind the bar; the
    // counter's inside the leaf, behind the bars of main and the leaf.
    int writes = 0;
    const std::vector<std::string> plain = PrintedList("Address CYcle FUNC");
    const std::vector<std::string> withVar = PrintedList("Address CYcle FUNCVar");
    ASSERT_EQ(plain.size(), withVar.size());
    for (std::size_t k = 0; k < plain.size(); ++k) {
        // The same line, a variable's name behind the bar of an access to one.
        const std::string& l = withVar[k];
        ASSERT_EQ(l.substr(0, plain[k].size()), plain[k]);
        const std::string variable = l.substr(plain[k].size());
        EXPECT_TRUE(variable.empty() || variable.rfind(" _", 0) == 0) << l;
        if (variable != " _counter" || l.find("wr-") == std::string::npos) continue;
        EXPECT_NE(l.find("| | _counter"), std::string::npos) << l;
        ++writes;
    }
    EXPECT_EQ(writes, 10);
}

// A record range as typed: a negative start's sign is the range's, so "-20.--15." is -20 to -15.
std::string Range(std::int32_t from, std::int32_t to) {
    if (from < 0 && to <= 0) return std::to_string(from) + ".--" + std::to_string(-to) + ".";
    return "(" + std::to_string(from) + ".)--(" + std::to_string(to) + ".)";
}

TEST_F(ListNesting, APrintedRangeListsExactlyItsRecords) {
    ASSERT_EQ(Run("PRinTer.FileType ASCIIE"), "");
    const std::int32_t last = *ANA_LiveSource()->lastRecord;
    struct Case {
        std::int32_t from, to;
    };
    // In the middle, up to the trace's end, a single record; on a page that holds them and on
    // pages of a few lines.
    for (const Case c : {Case{-20, -15}, Case{last - 3, last}, Case{-10, -10}}) {
        for (const int height : {40, 6}) {
            const std::string file = NextFile();
            ASSERT_EQ(Run("PRinTer.FILE " + file), "");
            ASSERT_EQ(Run("WinPOS 0. 0. 200. " + std::to_string(height) + "."), "");
            const std::string command = "WinPrint.Trace.List " + Range(c.from, c.to) + " Address CYcle";
            ASSERT_EQ(Run(command), "") << command;
            files.push_back(file);
            std::ifstream in(file);
            std::vector<std::int32_t> records;
            for (std::string line; std::getline(in, line);)
                if (line.size() > 11 && (line[0] == '-' || line[0] == '+' || line[0] == 'T') && std::isdigit(static_cast<unsigned char>(line[1])))
                    records.push_back(line[0] == 'T' ? 0 : std::stoi(line.substr(0, 11)));
            std::vector<std::int32_t> expected;
            for (std::int32_t n = c.from; n <= c.to; ++n) expected.push_back(n);
            EXPECT_EQ(records, expected) << c.from << ".." << c.to << " in " << height << " lines";
        }
    }
}

}  // namespace
#endif
