// The probe device's line names and display items: NAME.Set and its refusals, the "Change Name"
// dialog, words and groups with their slot limit, the STOre lines replayed, and the items the
// List reads (formats, widths, the layout's unavailable lines, HighLow).
#include "probe_fixture.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "../win/form_fields.h"
#include "../win/win_support.h"
#include "core/screencell.h"
#include "instruments/probe/items.h"
#include "trace/names.h"
#include "win/form.h"
#include "win/window.h"

namespace {

using formfields::FieldOf;
using formfields::Operate;

class ProbeNames : public ProbeFixture {
protected:
    void SetUp() override {
        ProbeFixture::SetUp();
        winsupport::FreshDisplay(true, 160, 40);
        StartRecording();
    }
    void TearDown() override {
        WIN_ResetWindowRecords();
        ProbeFixture::TearDown();
    }
    static const NameLine& LineOf(int ref) { return *NAME_LineOf(ZB_Names(), ref); }
    static WindowRecord* Newest() { return WIN_WindowCount() ? WIN_WindowAt(0) : nullptr; }
    static std::string Proposed(WindowRecord* w) { return formfields::Shown(w, ""); }
    // The rows of a List of the items given: its header, then one line per record.
    static std::vector<std::string> List(const std::string& args) {
        const std::string error = Run("Analyzer.List " + args);
        EXPECT_EQ(error, "") << args;
        std::vector<std::string> rows;
        if (!error.empty()) return rows;
        WindowRecord* w = Newest();
        WIN_SetCurrentWindow(w);
        w->redraw(w);
        for (int n = 0; n < w->bufferLines; ++n) {
            std::string s;
            for (int c = 0; c < w->bufferColumns; ++c) s += static_cast<char>(WIN_CellChar(w->bodyOrigin[n * w->bufferColumns + c]));
            rows.push_back(s.substr(0, s.find_last_not_of(' ') + 1));
        }
        WIN_ResetWindowRecords();
        return rows;
    }
};

TEST_F(ProbeNames, ANameWithATrailingMinusNamesAndInvertsTheLine) {
    ASSERT_EQ(Run("NAME.Set x.3 CLK-"), "");
    EXPECT_EQ(ZB_LineName(3), "x.CLK");
    EXPECT_TRUE(LineOf(3).inverted);
    // The line answers to its name, and a column of it shows its name while the line is low.
    Record(10, {{0, 0x0}, {5, 0x8}});
    const std::vector<std::string> rows = List("x.CLK (-10.)--(-1.)");
    EXPECT_EQ(rows[0], "   record x.clk");
    EXPECT_EQ(rows[1], "-00000010 x.clk");
    EXPECT_EQ(rows[6], "-00000005");
}

TEST_F(ProbeNames, TheLineAloneOpensTheChangeNameDialog) {
    const int before = WIN_WindowCount();
    ASSERT_EQ(Run("NAME.Set x.3"), "");
    ASSERT_EQ(WIN_WindowCount(), before + 1);
    EXPECT_EQ(std::string(Newest()->title), "Change Name");
    EXPECT_NE(FieldOf(Newest(), "Sync"), nullptr);   // a probe line offers Sync
}

TEST_F(ProbeNames, OptionsAreRefusedWhereTheClassHasNone) {
    const char* const bad[] = {
        "NAME.Set s.5 data S",     // Sync: probe lines only
        "NAME.Set p.1 go NT",      // pattern lines take a polarity only
        "NAME.Set x.3 a.b",
        "NAME.Set x.64 a",
        "NAME.Set x.3 abcdefghijk",
    };
    for (const char* line : bad) EXPECT_EQ(Run(line), "##cbf_serror") << line;
    EXPECT_EQ(ZB_LineName(3), "x.3");
    EXPECT_EQ(Run("NAME.Set x.5 data S"), "");
    EXPECT_EQ(LineOf(5).configuration, NAME_SYNC);
    EXPECT_EQ(Run("NAME.Set p.1 go -"), "");
    EXPECT_TRUE(LineOf(ZB_PatternRef(1)).inverted);
}

TEST_F(ProbeNames, SetInTheChangeNameDialogGoesOnWithTheNameCountedUp) {
    ASSERT_EQ(Run("NAME.Set x.3"), "");
    WindowRecord* w = Newest();
    struct Step {
        const char *name, *line, *proposed;   // the name set, the line it names, the next proposal
    };
    const Step steps[] = {{"D9", "x.D9", "D10"}, {"D19", "x.D19", "D20"}, {"A", "x.A", ""}, {"D8", "x.D8", "D9"}};
    int line = 3;
    for (const Step& s : steps) {
        Operate(w, "", s.name);
        Operate(w, "Set");
        EXPECT_EQ(ZB_LineName(line), s.line) << s.name;
        EXPECT_EQ(Proposed(w), s.proposed) << s.name;
        ++line;
    }
    // Clear resets the line it shows and moves on; the last line of the table stays put.
    Operate(w, "[:ups]");
    Operate(w, "Clear");
    EXPECT_EQ(ZB_LineName(6), "x.6");
    ASSERT_EQ(Run("NAME.Set x.63"), "");
    w = Newest();
    Operate(w, "", "LAST1");
    Operate(w, "Set");
    EXPECT_EQ(ZB_LineName(63), "x.LAST1");
    EXPECT_EQ(Proposed(w), "LAST1");
    EXPECT_EQ(ZB_Names().selected, 63);
}

TEST_F(ProbeNames, StoreWritesNamesWordsAndGroupsThatDoRebuilds) {
    ASSERT_EQ(Run("NAME.Set x.3 CLK-"), "");
    ASSERT_EQ(Run("NAME.Set x.4 , NT RED"), "");
    ASSERT_EQ(Run("NAME.Set p.2 , -"), "");
    ASSERT_EQ(Run("NAME.Word w.ADDR x.0 x.1 x.2 x.CLK"), "");
    ASSERT_EQ(Run("NAME.Group g.BUS w.ADDR x.4 s.7"), "");
    ASSERT_EQ(Run("NAME.Group g.ALL g.BUS x.9"), "");   // a group gives its members
    const std::vector<std::string> want = {
        "NAME.RESET",
        "NAME.SET X.3 X.CLK  -",
        "NAME.SET X.4 ,  NOTRANSIENT RED",
        "NAME.SET P.2 ,  -",
        "NAME.WORD w.ADDR x.0 x.1 x.2 x.CLK",
        "NAME.GROUP g.BUS w.ADDR x.4 s.7",
        "NAME.GROUP g.ALL w.ADDR x.4 s.7 x.9",
    };
    EXPECT_EQ(Stored("NAME"), want);
    ASSERT_EQ(Run("NAME.RESet"), "");
    EXPECT_EQ(Stored("NAME"), std::vector<std::string>{"NAME.RESET"});
    for (const std::string& l : want) ASSERT_EQ(Run(l), "") << l;
    EXPECT_EQ(Stored("NAME"), want);
    EXPECT_TRUE(LineOf(3).inverted);
    EXPECT_EQ(LineOf(4).colour, NAME_RED);
}

TEST_F(ProbeNames, TheAnalyzerTakesLinesByTheirNamesAndStoresThemSo) {
    ASSERT_EQ(Run("NAME.Set x.3 CLK"), "");
    ASSERT_EQ(Run("NAME.Word w.W x.0 x.1"), "");
    ASSERT_EQ(Run("Analyzer.TSYNC.SIMPLE x.CLK Falling"), "");
    EXPECT_EQ(ZB().s.tsync[0].line, 3);
    EXPECT_EQ(Run("Analyzer.TSYNC.SIMPLE w.W Falling"), "##cbf_serror");   // one line stands there
    EXPECT_EQ(Run("Analyzer.TSYNC.SIMPLE x.NONE Falling"), "##cbf_serror");
    const std::vector<std::string> lines = Stored("Analyzer");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "A.TSYNC.SELECT x.CLK FALLING"), lines.end());
    // A word or group selects its lines on a multiplexed probe.
    ZB_ResetForTests();
    Start("80:256K:LARGE:SOC");
    ASSERT_EQ(Run("NAME.Word w.S s.1 s.2"), "");
    ASSERT_EQ(Run("NAME.Group g.G w.S x.40"), "");
    ASSERT_EQ(Run("Analyzer.SELect g.G s.9"), "");
    EXPECT_EQ(std::vector<std::int32_t>(ZB().s.select.begin(), ZB().s.select.begin() + 5),
              (std::vector<std::int32_t>{33, 34, 40, 41, -1}));
}

TEST_F(ProbeNames, AFullWordTableRefusesANewWordAndKeepsItsWords) {
    for (int n = 0; n < ZB_NAME_SLOTS; ++n) ASSERT_EQ(Run("NAME.Word w.W" + std::to_string(n) + " x.0"), "") << n;
    EXPECT_EQ(Run("NAME.Word w.MORE x.1"), "##name_slotsfull");
    EXPECT_EQ(Run("NAME.Group g.MORE x.1"), "");   // the groups have slots of their own
    EXPECT_EQ(ZB_Names().words.size(), static_cast<std::size_t>(ZB_NAME_SLOTS));
    EXPECT_EQ(NAME_FindWordIn(ZB_Names(), "w.MORE"), nullptr);
    // A word of a name in use takes its slot again.
    EXPECT_EQ(Run("NAME.Word w.W7 x.1 x.2"), "");
    EXPECT_EQ(NAME_FindWordIn(ZB_Names(), "w.W7")->lines, (std::vector<int>{1, 2}));
}

TEST_F(ProbeNames, WordsAreAsWideAsTheirFormatGivesForTheirLines) {
    std::string nine = "NAME.Word w.NINE", twelve = "NAME.Word w.TWELVE";
    for (int n = 0; n < 9; ++n) nine += " x." + std::to_string(n);
    for (int n = 0; n < 12; ++n) twelve += " x." + std::to_string(n);
    ASSERT_EQ(Run(nine), "");
    ASSERT_EQ(Run(twelve), "");
    Record(10, {{0, 0x0}, {5, 0x003}});   // x.0 and x.1 high: the first members are the top bits
    struct Case {
        const char* args;
        const char* row;   // record -1
    };
    const Case cases[] = {
        {"w.NINE", "-00000001 0180"},                        // 9 lines: 16 bits in hex
        {"%Decimal w.TWELVE", "-00000001   3072"},           // 12 lines: 6 columns in decimal
        {"%BINary w.TWELVE", "-00000001 0000110000000000"},  // and 16 in binary
    };
    for (const Case& c : cases) EXPECT_EQ(List(std::string(c.args) + " (-1.)--(-1.)")[1], c.row) << c.args;
}

TEST_F(ProbeNames, TheDefaultListTakesGroupsThenWordsThenTheLinesNoGroupHolds) {
    ASSERT_EQ(Run("NAME.Group g.G x.4 x.2"), "");
    ASSERT_EQ(Run("NAME.Word w.W x.0 x.1"), "");
    Record(10);
    // A word's title is cut from the front to its two hex digits.
    EXPECT_EQ(List("(-1.)--(-1.)")[0].substr(0, 40), "   record x.4 x.2 .w x.0 x.1 x.3 x.5 x.6");
}

TEST_F(ProbeNames, LenTakesFourToOneHundredAndTwentyColumns) {
    EXPECT_EQ(Run("Analyzer.List %LEN 3 SPARE"), "##cbf_valtoosmall");
    EXPECT_EQ(Run("Analyzer.List %LEN 121 SPARE"), "##cbf_valtoolarge");
    Record(10);
    EXPECT_EQ(List("%LEN 4 SPARE ti.Back (-1.)--(-1.)")[1], "-00000001         0.100us");
}

TEST_F(ProbeNames, AnEightLineProbeHidesTheLinesItDoesNotRecord) {
    ZB_ResetForTests();
    Start("80:256K:LARGE:SOC");
    ASSERT_EQ(Run("Analyzer.Rate TRANSIENT"), "");
    ASSERT_EQ(Run("Analyzer.MODE 400MHZ"), "");   // eight lines of the 32 a SOC probe records directly
    ASSERT_EQ(Run("Analyzer.SELect x.40"), "");   // one SOC line recorded
    EXPECT_EQ(Run("Analyzer.List x.8"), "##cbf_lockcomm");
    EXPECT_EQ(Run("Analyzer.List x.7 s.8"), "");
    EXPECT_EQ(List("ALL")[0], "   record x.0 x.1 x.2 x.3 x.4 x.5 x.6 x.7 s.8    ti.back    trigger");
}

// HighLow shows a line that toggled within a transient sample as "HILO".
void ReadHighLow(void* out) { *static_cast<std::vector<TraceItem>*>(out) = ZB_ReadItemList(0, TIP_LIST).items; }

TEST_F(ProbeNames, HighLowShowsALineThatToggledWithinTheSample) {
    Record(10);   // the line map of a recording
    ZB_LiveSource()->state(0);
    std::vector<TraceItem> items;
    ASSERT_TRUE(CBF_RunOverText("%HighLow x.2", ReadHighLow, &items));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].width, 4);
    ProbeRecord p{};
    p.flags = ZB_REC_SAMPLE;
    p.time = 0;
    TraceRecord r{};
    ZbItemScope scope;
    const auto text = [&](std::uint32_t data, std::uint64_t toggled) {
        p.data[0] = data;
        p.activity = toggled;
        ZB_ToTraceRecord(p, 0, ZB_LiveSource(), &r);
        const ItemRow row{scope.source, 0, &r, nullptr, nullptr};
        return items[0].print(items[0], row);
    };
    EXPECT_EQ(text(0x0, 0x0), "LOW ");
    EXPECT_EQ(text(0x4, 0x0), "HIGH");
    EXPECT_EQ(text(0x0, 0x4), "HILO");
    EXPECT_EQ(text(0x4, 0x2), "HIGH");
}

}  // namespace
