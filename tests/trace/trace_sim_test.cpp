// The Analyzer on the built-in simulator: its SIZE bounds, its STOre lines replayed, and the
// record-range and time-mark rules of a trace source.
#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "trace_fixture.h"
#include "core/module.h"
#include "debug/device.h"
#include "sim/trace_rings.h"
#include "trace/analyzer.h"
#include "trace/list.h"
#include "trace/list_marks.h"
#include "core/general.h"
#include "trace/source.h"
#include "trace/trace_group.h"
#include "trace/trigger_ram.h"
#include "win/area.h"
#include "win/msgline.h"

namespace {


class AnalyzerOnSim : public TraceViews {
protected:
    void SetUp() override {
        TraceViews::SetUp();
        ASSERT_EQ(Run("Trace.RESet"), "");
    }
};


TEST_F(AnalyzerOnSim, SizeBoundsKeepTheOldSizeAndALargerSizeGrowsTheRing) {
    const std::uint32_t before = ANA_Settings().size;
    EXPECT_EQ(before, ANA_SIM_CAPACITY - 1);
    EXPECT_EQ(Run("Analyzer.SIZE 1"), "##cbf_valtoosmall");
    EXPECT_EQ(Run("Analyzer.SIZE 0x10000000"), "##cbf_valtoolarge");
    EXPECT_EQ(ANA_Settings().size, before);
    ASSERT_EQ(Run("Analyzer.SIZE 200000."), "");
    EXPECT_EQ(ANA_Settings().size, 200000u);
    EXPECT_GE(SIM_TraceRingCapacity(), 200000u);
    EXPECT_EQ(ANA_Capacity(), 200000u);
}

TEST_F(AnalyzerOnSim, ResetPicksTheAnalyzerAndAbsentMethodsAreRefused) {
    ASSERT_EQ(Run("Trace.METHOD Logger"), "");
    EXPECT_EQ(TRACE_Method(), TRACE_METHOD_LOGGER);
    ASSERT_EQ(Run("Analyzer.Mode Stack"), "");
    ASSERT_EQ(Run("Trace.RESet"), "");
    EXPECT_EQ(TRACE_Method(), TRACE_METHOD_ANALYZER);
    EXPECT_EQ(ANA_Settings().fifoMode, ANA_FIFO);   // the Analyzer's reset ran too
    EXPECT_EQ(Run("Trace.METHOD Onchip"), "##cbf_lockcomm");
    EXPECT_EQ(TRACE_Method(), TRACE_METHOD_ANALYZER);
    // The Trace group's recording commands are the Analyzer's.
    ASSERT_EQ(Run("Trace.DISable"), "");
    EXPECT_EQ(ANA_Settings().state, ANA_DISABLE);
}

TEST_F(AnalyzerOnSim, StoreWritesTheSettingsAndDoReplaysThem) {
    ASSERT_EQ(Run("Analyzer.Mode Stack"), "");
    ASSERT_EQ(Run("Analyzer.SIZE 5000."), "");
    ASSERT_EQ(Run("Analyzer.AutoArm OFF"), "");
    const std::vector<std::string> lines = Stored("ANALYZER");
    const std::vector<std::string> want = {
        "IF A.CONFIG()", "(", "ANALYZER.OFF", "ANALYZER.MODE STACK", "ANALYZER.MODE BUSTRACE",
        "ANALYZER.MODE.SLAVE ON", "ANALYZER.MODE.POSTSTORE OFF", "ANALYZER.MODE.POSTTRACE OFF",
        "ANALYZER.SIZE 5000.", "ANALYZER.AUTOARM OFF", "ANALYZER.AUTOTEST OFF", "ANALYZER.AUTOINIT OFF",
        "ANALYZER.AUTOSTART OFF", "ANALYZER.PC OFF", "ANALYZER.STATISTIC.SORT OFF",
        "ANALYZER.STATISTIC.PREFETCH OFF", "ANALYZER.INIT", ")"};
    std::vector<std::string> got;
    for (const std::string& l : lines) {
        std::string t = l;
        while (!t.empty() && t.front() == ' ') t.erase(t.begin());
        if (!t.empty() && t != "B::") got.push_back(t);
    }
    EXPECT_EQ(got, want);
    ASSERT_EQ(Run("Analyzer.RESet"), "");
    EXPECT_EQ(ANA_Settings().fifoMode, ANA_FIFO);
    for (std::size_t i = 2; i + 1 < want.size(); ++i) ASSERT_EQ(Run(want[i]), "") << want[i];
    EXPECT_EQ(ANA_Settings().fifoMode, ANA_STACK);
    EXPECT_EQ(ANA_Settings().size, 5000u);
    EXPECT_EQ(ANA_Settings().autoArm, 0);
}

// Analyzer.PC tells the switch; without ON or OFF it then samples the program counter, which
// A.PC() reads too: the stopped target's, and while the simulator runs the one its poll left.
TEST_F(AnalyzerOnSim, PcTellsTheSwitchAndSamplesTheProgramCounter) {
    Write(0x1000, {0x00, 0x00, 0x40, 0xFC});   // nop; bra back to it
    ASSERT_EQ(Run("sYmbol.NEW.Label spin 0x1000"), "");
    ASSERT_EQ(Run("Register.Set PC 0x1002"), "");
    ASSERT_EQ(Run("Analyzer.PC"), "");
    EXPECT_EQ(AREA_LineText(0, 1), "analyzer PC is off");
    EXPECT_EQ(AREA_LineText(0, 0), R"(  P:001002  \\User\Global\spin+0x2)");
    EXPECT_EQ(ANA_Settings().pcSampling, 0);
    ASSERT_EQ(Run("Analyzer.PC ON"), "");
    EXPECT_EQ(AREA_LineText(0, 0), "analyzer PC is on");
    EXPECT_EQ(ANA_Settings().pcSampling, 1);
    ASSERT_EQ(Run("PRINT A.PC()"), "");
    EXPECT_EQ(std::stoul(WIN_MessageLineText()), 0x1002u);
    ASSERT_EQ(Run("Go"), "");
    std::set<unsigned long> seen;
    for (int polls = 0; polls < 20; ++polls) {
        EMU_WaitForStop(1);
        ASSERT_NE(EMU_State().runState, 0);
        ASSERT_EQ(Run("PRINT A.PC()"), "");
        seen.insert(std::stoul(WIN_MessageLineText()));
    }
    ASSERT_EQ(Run("Break"), "");
    for (unsigned long pc : seen) EXPECT_TRUE(pc == 0x1000 || pc == 0x1002) << std::hex << pc;
    ASSERT_EQ(Run("Analyzer.PC OFF"), "");
    EXPECT_EQ(AREA_LineText(0, 0), "analyzer PC is off");
    // The simulator's records carry its port lines.
    ASSERT_EQ(Run("PRINT PORTANALYZER()"), "");
    EXPECT_EQ(WIN_MessageLineText().rfind("TRUE", 0), 0u) << WIN_MessageLineText();
}

// While the program runs, the state line's printer adds the sampled PC with its function after the
// state line, only while the switch is on; with the switch off the state line is all it gives,
// and once the program stopped the line shows its own PC from the registers.
TEST_F(AnalyzerOnSim, TheStateLineShowsTheSampledPcWhileTheSwitchIsOn) {
    auto stateLine = [] {
        char text[600] = {};
        EMU_DebuggerDescriptor()->formatStateLine(text, sizeof text);
        return std::string(text);
    };
    // The PC line of the two-instruction loop, after the state line and its two blanks.
    auto InSpin = [](const std::string& pc) {
        return pc == R"(    P:001000  \\User\Global\spin)" || pc == R"(    P:001002  \\User\Global\spin+0x2)";
    };
    Write(0x1000, {0x00, 0x00, 0x40, 0xFC});   // nop; bra back to it
    ASSERT_EQ(Run("sYmbol.NEW.Label spin 0x1000"), "");
    ASSERT_EQ(Run("Register.Set PC 0x1000"), "");
    ASSERT_EQ(Run("Go"), "");
    EMU_WaitForStop(1);
    ASSERT_NE(EMU_State().runState, 0);
    const std::string off = stateLine();
    EXPECT_EQ(off.size(), 43u) << off;
    EXPECT_EQ(off.rfind("running", 0), 0u) << off;
    ASSERT_EQ(Run("Analyzer.PC ON"), "");
    std::set<std::string> shown;
    for (int polls = 0; polls < 20; ++polls) {
        EMU_WaitForStop(1);
        ASSERT_NE(EMU_State().runState, 0);
        const std::string on = stateLine();
        ASSERT_GT(on.size(), 43u) << on;
        EXPECT_EQ(on.substr(0, 43), off);
        shown.insert(on.substr(43));
    }
    for (const std::string& pc : shown)
        EXPECT_TRUE(InSpin(pc)) << pc;
    ASSERT_EQ(Run("Analyzer.PC OFF"), "");
    EMU_WaitForStop(1);
    EXPECT_EQ(stateLine(), off);
    ASSERT_EQ(Run("Analyzer.PC ON"), "");
    ASSERT_EQ(Run("Break"), "");
    EMU_WaitForStop(1);
    ASSERT_EQ(EMU_State().runState, 0);
    const std::string stopped = stateLine();
    const std::string pc = stopped.substr(std::min<std::size_t>(stopped.size(), 43));
    EXPECT_TRUE(InSpin(pc)) << stopped;
}

// The trigger program is compiled again only from a file it came from, inside the Analyzer's block
// before its INIT: no file, or a built-in program named in parentheses, writes no line.
TEST_F(AnalyzerOnSim, StoreRecompilesOnlyAProgramThatCameFromAFile) {
    AnaTriggerHooks& trigger = ANA_TriggerHooks();
    const AnaTriggerHooks saved = trigger;
    static const char* g_program;
    trigger.fileName = [] { return g_program; };
    for (const char* program : {"", "(default)", "prog.ts"}) {
        g_program = program;
        std::vector<std::string> lines = Stored("ANALYZER");
        for (std::string& l : lines) l.erase(0, l.find_first_not_of(' '));
        const auto at = [&](const std::string& text) {
            return std::find(lines.begin(), lines.end(), text) - lines.begin();
        };
        const std::ptrdiff_t stu = at("IF A.CONFIG.STU()"), init = at("ANALYZER.INIT");
        ASSERT_LT(init, static_cast<std::ptrdiff_t>(lines.size())) << program;
        if (program == std::string("prog.ts")) {
            EXPECT_EQ(stu + 2, init);
            EXPECT_EQ(at("ANALYZER.REPROGRAM prog.ts"), stu + 1);
        } else {
            EXPECT_EQ(stu, static_cast<std::ptrdiff_t>(lines.size())) << program;
            for (const std::string& l : lines) EXPECT_EQ(l.find("REPROGRAM"), std::string::npos) << program;
        }
    }
    trigger = saved;
}

// A source of records numbered first..last whose time is ten units per record number.
std::int32_t g_first, g_last, g_ref, g_cur, g_set;
std::uint64_t g_zero, g_refT, g_firstT, g_lastT;
std::uint32_t g_cap, g_prep, g_size, g_users;
int g_reads;
void ReadFake(std::int32_t n, TraceRecord* r) {
    ++g_reads;
    *r = TraceRecord{};
    r->time = static_cast<std::uint64_t>(static_cast<std::int64_t>(n) * 10 + 1000);
}
int QueryFake(int) { return 0; }
TraceSource Fake(std::int32_t first, std::int32_t last) {
    g_first = first;
    g_last = last;
    g_ref = 0x7FFFFFFF;
    g_reads = 0;
    return TraceSource{0, TRACE_KIND_ANALYZER, 0, &g_first, &g_last, &g_ref, ReadFake, QueryFake, &g_cur, &g_set,
                       nullptr, &g_zero, &g_refT, &g_firstT, &g_lastT, nullptr, nullptr, &g_users, &g_cap, &g_prep,
                       &g_size};
}

TEST(TraceSourceRanges, DefaultsClampingAndZeroMarks) {
    struct Row {
        std::int32_t first, last, start, end, wantStart, wantEnd;
    };
    const Row rows[] = {
        {-100, -1, TRACE_NOT_GIVEN, TRACE_NOT_GIVEN, -100, -1},
        {-100, -1, -200, -50, -100, -50},
        {-100, -1, 5, 10, 0, -1},          // beyond the last: empty at last + 1
        {-100, -1, -300, -200, -100, -101},  // before the first: end at first - 1
        {1, 50, TRACE_NOT_GIVEN, 60, 1, 50},
    };
    for (const Row& r : rows) {
        TraceSource s = Fake(r.first, r.last);
        std::int32_t a = r.start, b = r.end;
        TRACE_DefaultRecordRange(&s, &a, &b);
        TRACE_ClampRecordRange(&s, &a, &b);
        EXPECT_EQ(a, r.wantStart) << r.first << ".." << r.last << " " << r.start;
        EXPECT_EQ(b, r.wantEnd) << r.first << ".." << r.last << " " << r.start;
    }
    struct Mark {
        std::int32_t first, last;
        std::uint64_t zero;
    };
    for (const Mark& m : {Mark{-100, -1, 990}, Mark{-5, 5, 1000}, Mark{3, 9, 1030}}) {
        TraceSource s = Fake(m.first, m.last);
        TRACE_ResetTimeMarks(&s);
        TRACE_UpdateTimeMarks(&s);
        EXPECT_EQ(g_zero, m.zero) << m.first;
        EXPECT_EQ(g_firstT, static_cast<std::uint64_t>(m.first * 10 + 1000));
        const int reads = g_reads;
        TRACE_UpdateTimeMarks(&s);   // marks already set: nothing read again
        EXPECT_EQ(g_reads, reads);
    }
}

TEST(TraceMarkIndex, IndexesInSlicesAndStartsOverWhenTheRangeMoves) {
    TraceSource s = Fake(1, 2000000);
    s.readRecord = [](std::int32_t n, TraceRecord* r) {
        *r = TraceRecord{};
        r->time = static_cast<std::uint64_t>(n);
        if (n % 500000 == 0) r->status[TRACE_FLAG_BYTE] = TRACE_MARK_B;
    };
    MarkIndex m;
    int slices = 0;
    while (!TRACE_AdvanceMarkIndex(m, &s, 1)) ASSERT_LT(++slices, 100000);
    EXPECT_GT(slices, 0);   // two million records take more than a millisecond
    EXPECT_EQ(m.records[1], (std::vector<std::int32_t>{500000, 1000000, 1500000, 2000000}));
    EXPECT_TRUE(m.records[0].empty());
    struct Case {
        std::int32_t n;
        bool after;
        std::int32_t mark;
    };
    for (const Case& c : {Case{1200000, false, 1000000}, Case{1000000, false, 500000}, Case{1000000, true, 1500000},
                          Case{500000, false, TRACE_NOT_GIVEN}, Case{2000000, true, TRACE_NOT_GIVEN}}) {
        std::uint64_t time = 0;
        EXPECT_EQ(TRACE_NearestMark(m, 1, c.n, c.after, &time), c.mark) << c.n;
        if (c.mark != TRACE_NOT_GIVEN) {
            EXPECT_EQ(time, static_cast<std::uint64_t>(c.mark));
        }
    }
    g_last = 10;   // new data: the index starts over
    EXPECT_TRUE(TRACE_AdvanceMarkIndex(m, &s, 0));
    EXPECT_TRUE(m.records[1].empty());
}

TEST(TraceListStatus, TheCurrentRecordAgainstTheMarksAsTheWidthAllows) {
    // Records -100..-1, ten units apart; the trigger mark is the newest record's time (990).
    TraceSource s = Fake(-100, -1);
    g_ref = -50;   // time 500
    TRACE_ResetTimeMarks(&s);
    const std::int64_t zero = COM_ZeroPoint();
    COM_AddToZeroPoint(-zero);   // the ZERO point at 0
    struct Case {
        std::int32_t n;
        int width;
        const char* text;
    };
    const Case cases[] = {
        {-10, 120, "C-T: -0000000010  -0.007us  |  C-R: +40  +0.031us  |  C-Z: 0.070us"},
        {-60, 120, "C-T: -0000000060  -0.046us  |  C-R: -10  -0.008us  |  C-Z: 0.031us"},
        {-50, 80, "C-T: -0000000050  -0.038us  |  C-R: 0  +0.000us  |  C-Z: 0.039us"},
        {-10, 50, "C-T: -000010  -0.007us  |  C-R: +40  +0.031us"},   // narrow: the short number, no C-Z
        {-10, 30, "C-T: -000010  -0.007us"},
    };
    for (const Case& c : cases) EXPECT_EQ(TRACE_ListStatusText(c.n, &s, c.width), c.text) << c.n << " " << c.width;
    g_ref = 0x7FFFFFFF;   // no reference record: no C-R
    TRACE_ResetTimeMarks(&s);
    EXPECT_EQ(TRACE_ListStatusText(-10, &s, 120), "C-T: -0000000010  -0.007us  |  C-Z: 0.070us");
    COM_AddToZeroPoint(zero);
}

// Records 0..3 of a source of crafted records, for the list's columns.
TraceRecord g_crafted[4];
void ReadCrafted(std::int32_t n, TraceRecord* r) { *r = n >= 0 && n < 4 ? g_crafted[n] : TraceRecord{}; }
// Each a word read of 0x1234, all at the same time.
void Craft() {
    for (TraceRecord& r : g_crafted) {
        r = TraceRecord{};
        r.cycleClass = TRACE_CYCLE_DATA;
        r.width = 2;
        r.laneMask = 0x3;
        r.data[0] = 0x12, r.data[1] = 0x34;
        r.time = 12800;
    }
}

TEST_F(AnalyzerOnSim, ListColumnsOfRecordsWithoutDataBusCycleOrTimeStamp) {
    Craft();
    g_crafted[1].laneMask = -1;                 // no data: a lane shows XX
    g_crafted[1].width = 0;                     // no width: the 16-bit bus
    g_crafted[2].cycleClass = TRACE_CYCLE_NO_BUS | 0x8;
    g_crafted[2].time = TRACE_NO_TIME;          // no time stamp: ERROR, and nothing behind it
    g_first = 0, g_last = 3;
    TraceSource s = Fake(0, 3);
    s.readRecord = ReadCrafted;
    TraceSource* saved = TRACE_CurrentSource();
    TRACE_CurrentSource() = &s;
    const std::vector<std::string> lines = TRACE_ListLines(TRACE_ItemsOf("Data CYcle ti.Back"), 0, 3);
    TRACE_CurrentSource() = saved;
    const std::vector<std::string> want = {
        "T0000000000 1234 rd-word",
        "+0000000001 XXXX rd-long    <0.100us",   // the same time stamp as the record before
        "+0000000002 1234          ERROR",
        "+0000000003 1234 rd-word",
    };
    EXPECT_EQ(lines, want);
    // The simulator's own trace shows its 1 ns time base below the resolution.
    EXPECT_STREQ(ANA_ResolutionText(ANA_LiveSource(), true), "       <0.000000001s");
    EXPECT_STREQ(ANA_ResolutionText(ANA_LiveSource(), false), "  <0.001us");
}

TEST_F(AnalyzerOnSim, ListFormatsGiveTheColumnsTheirWidths) {
    Craft();
    g_crafted[0].time = 0;
    g_crafted[1].time = 128;   // 10 ns later
    g_crafted[1].data[0] = 0xFF, g_crafted[1].data[1] = 0xFE;
    TraceSource s = Fake(0, 1);
    s.readRecord = ReadCrafted;
    TraceSource* saved = TRACE_CurrentSource();
    TRACE_CurrentSource() = &s;
    struct Row {
        const char* items;
        const char* first;   // the column of record 0, as wide as the format makes it
        const char* second;  // and of record 1
    };
    const Row rows[] = {
        {"Data", "1234", "FFFE"},                                        // the item's own width
        {"%Decimal %BINary % Data", "1234", "FFFE"},                     // a lone % restores it
        {"%Hex Data", "1234", "FFFE"},                                   // two per byte
        {"%Decimal Data", "  4660", " 65534"},                           // three per byte
        {"%Decimal %Signed Data", "  +4660", "     -2"},                 // and the sign
        {"%Signed %Decimal Data", "  +4660", "     -2"},                 // in either order
        {"%BINary Data", "0001001000110100", "1111111111111110"},
        {"%Ascii Data", "'.4'", "'..'"},                                 // the bytes and the quotes
        {"%Ascii %DEFault Data", "1234", "FFFE"},
        {"d.B0", "12", "FF"},                                            // one lane
        {"d.B1 %Decimal d.B0", "34  18", "FE 255"},
        {"ti.Back", "          ", "0.010us   "},
        {"%TimeFixed ti.Back", "                    ", "         0.00000001s"},   // 10 columns widen to 20
    };
    for (const Row& r : rows) {
        // A column behind it keeps the width visible.
        const std::vector<std::string> lines = TRACE_ListLines(TRACE_ItemsOf((std::string(r.items) + " CYcle").c_str()), 0, 1);
        ASSERT_EQ(lines.size(), 2u) << r.items;
        EXPECT_EQ(lines[0], std::string("T0000000000 ") + r.first + " rd-word") << r.items;
        EXPECT_EQ(lines[1], std::string("+0000000001 ") + r.second + " rd-word") << r.items;
    }
    TRACE_CurrentSource() = saved;
}

TEST_F(AnalyzerOnSim, IntegratorLinesReadTheDataBitsOfTheirPodsAndTheClocksTheStatusWord) {
    Craft();
    // Record 0: pod A's line 0 (bit 0), pod F's line 15 (bit 95), pod J's line 3 (bit 131) and
    // pod J's clock (status bit 8). Record 1: nothing.
    for (TraceRecord& r : g_crafted) std::memset(r.raw, 0, sizeof r.raw);
    g_crafted[0].raw[0] = 0x01, g_crafted[0].raw[11] = 0x80, g_crafted[0].raw[16] = 0x08, g_crafted[0].raw[33] = 0x01;
    TraceSource s = Fake(0, 1);
    s.kind = TRACE_KIND_INTEGRATOR;
    s.readRecord = ReadCrafted;
    TraceSource* saved = TRACE_CurrentSource();
    TRACE_CurrentSource() = &s;
    const std::vector<std::string> lines = TRACE_ListLines(TRACE_ItemsOf("i.A0 i.A1 i.F15 i.J3 i.CLKA i.CLKJ"), 0, 1);
    // A pod's sub-list names its sixteen lines.
    const std::vector<TraceItem> pod = TRACE_ItemsOf("i.J");
    // The Analyzer records no integrator lines.
    s.kind = TRACE_KIND_ANALYZER;
    const std::vector<TraceItem> onAnalyzer = TRACE_ItemsOf("i.A0");
    // Words and groups take integrator lines while the integrator is attached.
    NameInstruments present;
    present.integrator = true;
    NAME_SetInstruments(present);
    const std::size_t namedWith = TRACE_ItemsOf("i.A0", TIP_LIST | TIP_NAME_DEFINITION).size();
    // A line's name is its keyword and its column's label.
    s.kind = TRACE_KIND_INTEGRATOR;
    EXPECT_EQ(Run("NAME.Set i.A0 strobe"), "");
    const std::vector<std::string> named = TRACE_ListLines(TRACE_ItemsOf("i.strobe i.CLKJ"), 0, 0);
    const std::string header = TRACE_ListHeader(TRACE_ItemsOf("i.strobe"));
    EXPECT_EQ(Run("NAME.RESet"), "");
    NAME_SetInstruments(NameInstruments{});
    const std::size_t namedWithout = TRACE_ItemsOf("i.A0", TIP_LIST | TIP_NAME_DEFINITION).size();
    TRACE_CurrentSource() = saved;
    EXPECT_EQ(namedWith, 1u);
    EXPECT_EQ(named, std::vector<std::string>{"T0000000000 i.STROBE i.CLKJ"});
    EXPECT_EQ(header, "            i.STROBE");
    EXPECT_EQ(namedWithout, 0u);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "T0000000000 i.A0      i.F15 i.J3        i.CLKJ");
    EXPECT_EQ(lines[1], "+0000000001");
    ASSERT_EQ(pod.size(), 16u);
    EXPECT_EQ(TRACE_ItemKeywordLabel(pod.front()), "i.j0");
    EXPECT_EQ(TRACE_ItemKeywordLabel(pod.back()), "i.j15");
    EXPECT_TRUE(onAnalyzer.empty());
}

// The Soc group holds the probe's 1,024 SOC lines while its SOC line set is there: the
// Analyzer records none, words and groups take them, and they go by their NAME names.
TEST_F(AnalyzerOnSim, SocLinesComeWithTheProbesLineSetAndGoByTheirNames) {
    Craft();
    TraceSource s = Fake(0, 1);
    s.readRecord = ReadCrafted;
    TraceSource* saved = TRACE_CurrentSource();
    TRACE_CurrentSource() = &s;
    const std::size_t before = TRACE_ItemsOf("s.3", TIP_LIST | TIP_NAME_DEFINITION).size();
    NameInstruments present;
    present.socLines = true;
    NAME_SetInstruments(present);
    const std::size_t onAnalyzer = TRACE_ItemsOf("s.3").size();
    const std::size_t named = TRACE_ItemsOf("s.1023", TIP_LIST | TIP_NAME_DEFINITION).size();
    // On a source that records them: each line a column, by its name once it has one.
    s.kind = TRACE_KIND_PROBE;
    const std::vector<TraceItem> lines = TRACE_ItemsOf("s.0 s.1023");
    EXPECT_EQ(Run("NAME.Set s.7 strobe"), "");
    const std::string header = TRACE_ListHeader(TRACE_ItemsOf("s.strobe"));
    EXPECT_EQ(Run("NAME.RESet"), "");
    NAME_SetInstruments(NameInstruments{});
    const std::size_t after = TRACE_ItemsOf("s.3", TIP_LIST | TIP_NAME_DEFINITION).size();
    TRACE_CurrentSource() = saved;
    EXPECT_EQ(before, 0u);
    EXPECT_EQ(onAnalyzer, 0u);
    EXPECT_EQ(named, 1u);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(TRACE_ItemKeywordLabel(lines[1]), "s.1023");
    EXPECT_EQ(header, "            s.STROBE");
    EXPECT_EQ(after, 0u);
}

TEST(TraceListNumbers, RecordNumbersAreSignedTenDigitsCutFromTheLeft) {
    struct Case {
        std::int32_t n;
        int width;
        const char* text;
    };
    const Case cases[] = {
        {0, 11, "T0000000000"}, {0, 7, "T000000"}, {1, 11, "+0000000001"}, {-30, 11, "-0000000030"},
        {-2147483647 - 1, 11, "-2147483648"}, {123456789, 7, "+456789"},
    };
    for (const Case& c : cases) EXPECT_EQ(TRACE_PrintRecordNumber(c.n, c.width), c.text) << c.n;
}

}  // namespace
