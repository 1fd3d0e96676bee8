// The PROtocol commands of the Analyzer on a loaded file: their windows, search and export.
#include <gtest/gtest.h>

#include "proto_encoders.h"
#include "proto_fixture.h"
#include "trace/display/actions.h"
#include "trace/trace_file.h"
#include "trace/analysis/stat_context.h"
#include "trace/timing/timing_window.h"
#include "trace/trace_group.h"
#include "win/window.h"

using namespace proto;

namespace {

class ProtoCommands : public ProtoTest {
protected:
    // A JTAG session of an IR and a DR scan, loaded from its file.
    void LoadJtag() {
        Wave w(0);
        Jtag port{w, 4, kUnitsPerSecond / 2000000};
        w.Mark();
        port.Reset();
        port.Scan(true, {1, 0, 1, 1, 0});
        port.Scan(false, {1, 1, 0, 0});
        port.Clock(0, 0);
        w.WriteDataFile(Path("jtag.ad"));
        ASSERT_EQ(Run("Analyzer.LOAD " + Path("jtag.ad")), "");
    }
};

TEST_F(ProtoCommands, ExportWritesTheScansOfTheFile) {
    LoadJtag();
    const std::string out = Path("scans.txt");
    ASSERT_EQ(Run("Analyzer.PROtocol.EXPORT JTAG P.4 P.5 P.6 P.7 " + out + " /FILE"), "");
    EXPECT_EQ(ReadText(out), "\t { 1, 5, { 0x0d, 0x00 }, {0x00, 0x00 } },\n\t { 0, 4, { 0x03, 0x00 }, {0x00, 0x00 } },\n");
    // The Trace group's PROtocol is the method's, the Analyzer after a reset.
    ASSERT_EQ(Run("Trace.RESet"), "");
    ASSERT_EQ(TRACE_Method(), TRACE_METHOD_ANALYZER);
    const std::string again = Path("again.txt");
    ASSERT_EQ(Run("Trace.PROtocol.EXPORT JTAG P.4 P.5 P.6 P.7 " + again + " /FILE"), "");
    EXPECT_EQ(ReadText(again), ReadText(out));
    // A refused argument leaves the file that was there.
    EXPECT_EQ(Run("Analyzer.PROtocol.EXPORT JTAG P.4 P.5 P.6 " + out + " /FILE"), "##cbf_serror");
    EXPECT_NE(ReadText(out), "");
}

TEST_F(ProtoCommands, ListAndStatisticWindows) {
    LoadJtag();
    WindowRecord* list = Open("Analyzer.PROtocol.List JTAG P.4 P.5 P.6 P.7 /FILE");
    ASSERT_NE(list, nullptr);
    const std::string text = Lines(list, 3);
    EXPECT_NE(text.find("TMS=1 TDI=0 TDO=0      Test-Logic-Reset"), std::string::npos) << text;
    // Its bar: Less and More step the decoding level, Chart charts the same protocol.
    EXPECT_EQ(list->buttonMenu, TRACE_ButtonBar(TRACE_BAR_LIST));
    const ProtocolContext* c = PROTO_ListContext(list);
    ASSERT_NE(c, nullptr);
    const int level = c->displayLevel;
    auto press = [&](const char* label) {
        for (const CommandEntry* e = list->buttonMenu; e->flags; ++e)
            if (e->help && std::string(e->help) == label) {
                WIN_SetCurrentWindow(list);
                e->handler(e->value);
                return;
            }
        FAIL() << label;
    };
    press("[:zoomoutx]Less");
    EXPECT_EQ(c->displayLevel, level - 1);
    Draw(list);
    EXPECT_NE(Lines(list, 3), text);   // the record lines come in
    press("[:zoominx]More");
    EXPECT_EQ(c->displayLevel, level);
    EXPECT_EQ(TRACE_ProtocolChartCommand(ANA_FileSource(), *PROTO_ListCommandText(list)),
              "Analyzer.PROtocol.Chart JTAG P.4 P.5 P.6 P.7");
    WindowRecord* stat = Open("Analyzer.PROtocol.STATistic JTAG P.4 P.5 P.6 P.7 /FILE");
    ASSERT_NE(stat, list);
    const std::string counts = Lines(stat, 14);
    // The distribution of the states: per state its name and the count column.
    std::map<std::string, std::string> count;
    std::istringstream rows(counts);
    for (std::string row; std::getline(rows, row);) {
        std::istringstream words(row);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        if (w.size() > 5) count[w[0]] = w[5];
    }
    EXPECT_EQ(count["protocol"], "count") << counts;
    // Five reset edges; a shift state on the edge that enters it and on each that stays.
    EXPECT_EQ(count["Test-Logic-Reset"], "5.") << counts;
    EXPECT_EQ(count["Capture-IR"], "1.") << counts;
    EXPECT_EQ(count["Shift-DR"], "4.") << counts;
    // The time before the first item is the catch-all class's.
    EXPECT_EQ(count["(other)"], "1.(-1)") << counts;
    // A refused argument opens no window.
    const int windows = WIN_WindowCount();
    EXPECT_EQ(Run("Analyzer.PROtocol.List JTAG P.4 P.5 P.6 P.7 NoState /FILE"), "##cbf_nomorearg");
    EXPECT_EQ(Run("Analyzer.PROtocol.List ASYNC P.4 9600. + MARK /FILE"), "##cbf_nomorearg");
    EXPECT_EQ(Run("Analyzer.PROtocol.Find JTAG P.4 P.5 P.6 P.7 , , NoState /FILE"), "##cbf_serror");
    EXPECT_EQ(WIN_WindowCount(), windows);
}

TEST_F(ProtoCommands, ChartDrawsALinePerItemTextOverItsVisits) {
    struct Views {
        ~Views() { TRACE_ResetTimingForTests(); }   // the chart's decoded protocol goes with it
    } views;
    LoadJtag();
    ASSERT_EQ(Run("Analyzer.PROtocol.Chart JTAG P.4 P.5 P.6 P.7 /FILE"), "");
    WindowRecord* w = WIN_WindowAt(0);
    for (int i = 0; i < 1000 && TRACE_RedrawTimingWindow(w) == 3; ++i) {
    }
    const TimingView& v = *TRACE_TimingViewOf(w);
    ASSERT_EQ(v.completion, 1);
    EXPECT_EQ(TRACE_StatChartMode(w), STATCHART_PROTOCOL);
    EXPECT_EQ(v.title, std::string("protocol"));
    // The same classes as the statistic, each the line of its text, drawn where it was visited.
    const StatContext& c = *TRACE_StatChartContext(w);
    std::map<std::string, std::uint32_t> count;
    for (const StatEntry& e : c.entries) count[e.name] = e.count;
    EXPECT_EQ(count["Shift-DR"], 4u);
    EXPECT_EQ(count["Capture-IR"], 1u);
    const int h = TRACE_CellPixels(w);
    for (const char* name : {"Test-Logic-Reset", "Shift-DR", "Capture-IR"}) {
        const auto at = std::find_if(v.lines.begin(), v.lines.end(), [&](const TimingLine& l) { return l.name == name; });
        ASSERT_NE(at, v.lines.end()) << name;
        int painted = 0;
        for (int x = 0; x < TRACE_BodyColumns(w) * h; ++x) {
            const std::uint8_t* cell = TRACE_TimingCell(w, static_cast<int>(at - v.lines.begin()), x / h);
            if (cell && (cell[0] | cell[1] | cell[2]) & ((1u << (h - 1)) >> (x % h))) ++painted;
        }
        EXPECT_GT(painted, 0) << name;
    }
}

TEST_F(ProtoCommands, ListLinesAreFramedByTheEventsThatEncloseThem) {
    LoadJtag();
    WindowRecord* list = Open("Analyzer.PROtocol.List JTAG P.4 P.5 P.6 P.7 /FILE", 12);
    ASSERT_NE(list, nullptr);
    // The scans are the higher level, each at the record of its first shift; the edges below.
    const struct {
        int level, top;
        std::vector<std::string> first, last;   // the texts the first and the last lines begin with
    } cases[] = {
        // Above the rows the scan before them, far back, and the edge just before them; below,
        // the next edge and the scan that follows.
        {1, 30, {"43 DR_IN (004)=0x3", "DR_OUT(004)=0x0", "53   TMS=0", "55   TMS=0"}, {}},
        {0, 40, {"23 IR_IN (005)=0x0d", "IR_OUT(005)=0x00", "25   TMS=0 TDI=0 TDO=0      Shift-IR", "27   TMS"},
         {"31   TMS=1 TDI=0 TDO=0      Exit1-IR", "43 DR_IN (004)=0x3", "DR_OUT(004)=0x0"}},
        // At level 2 only scans: no records and no edges, above the rows or among them.
        {2, 2, {"23 IR_IN (005)=0x0d", "IR_OUT(005)=0x00", "43 DR_IN (004)=0x3", "DR_OUT(004)=0x0", ""}, {}},
        // The first line of the list has nothing above it.
        {1, 0, {"3   TMS=1 TDI=0 TDO=0      Test-Logic-Reset"}, {}},
    };
    WIN_SetCurrentWindow(list);
    ProtocolContext* c = const_cast<ProtocolContext*>(PROTO_ListContext(list));
    for (const auto& k : cases) {
        SCOPED_TRACE(k.top);
        while (c->displayLevel > k.level) ASSERT_TRUE(PROTO_ListMoreLess(true));
        while (c->displayLevel < k.level) ASSERT_TRUE(PROTO_ListMoreLess(false));
        list->scrollLine = k.top;
        Draw(list);
        auto text = [&](int line) {
            std::string t = Line(list, line);
            t.erase(0, std::min(t.find_first_not_of(' '), t.size()));
            return t;
        };
        for (std::size_t i = 0; i < k.first.size(); ++i)
            EXPECT_EQ(text(static_cast<int>(i)).substr(0, k.first[i].size()), k.first[i]) << i;
        for (std::size_t i = 0; i < k.last.size(); ++i) {
            const int line = 12 - static_cast<int>(k.last.size() - i);
            EXPECT_EQ(text(line).substr(0, k.last[i].size()), k.last[i]) << line;
        }
    }
}

TEST_F(ProtoCommands, FindStepsFromHitToHit) {
    LoadJtag();
    const std::string find = "Analyzer.PROtocol.Find JTAG P.4 P.5 P.6 P.7 , , Shift-DR /FILE";
    ASSERT_EQ(Run(find), "");
    const std::int32_t first = *ANA_FileSource()->currentRecord;
    // A bare Find goes on from the hit; the protocol find itself searches the whole source again.
    ASSERT_EQ(Run("Analyzer.Find /FILE"), "");
    const std::int32_t second = *ANA_FileSource()->currentRecord;
    EXPECT_GT(second, first);
    ASSERT_EQ(Run(find), "");
    EXPECT_EQ(*ANA_FileSource()->currentRecord, first);
    // The records found are rising edges entering Shift-DR: TMS low there.
    TraceRecord r;
    ANA_FileSource()->readRecord(first, &r);
    EXPECT_EQ(r.raw[0] >> 4 & 3, 1);   // TCK high, TMS low
}

TEST_F(ProtoCommands, SixtyFifthLineIsRefused) {
    Wave w(0);
    w.Mark();
    Load(w);
    std::string lines;
    for (int i = 0; i < PROTO_MAX_LINES + 1; ++i) lines += "P." + std::to_string(i) + " ";
    struct Job {
        std::string text;
        std::size_t count = 0;
    } job{lines};
    EXPECT_EQ(CBF_RunOverText(job.text.c_str(), [](void* p) {
        auto* j = static_cast<Job*>(p);
        auto c = PROTO_NewContext(PROTO_ReadTraceLine, PROTO_ReadTraceSample, 0);
        struct Count {
            ProtocolContext* c;
            std::size_t* n;
            ~Count() { *n = c->lines.size(); }
        } count{c.get(), &j->count};
        for (int i = 0; i < PROTO_MAX_LINES + 1; ++i) PROTO_ReadArg(&c->head, nullptr, "<line>", PROTO_ARG_LINE);
    }, &job), 0);
    EXPECT_STREQ(CBF_LastRaisedKey(), "##cbf_nomorearg");
    EXPECT_EQ(job.count, static_cast<std::size_t>(PROTO_MAX_LINES));
}

}  // namespace
