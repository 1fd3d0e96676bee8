// Trace items on the simulator: the keyword forms of the tree, the trims of the hardware the
// simulator lacks, the formats of the copies, the search operands and their matches.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "trace_fixture.h"
#include "trace/item_fields.h"
#include "trace/item_ops.h"
#include "trace/items.h"
#include "trace/names.h"
#include "trace/search/search.h"
#include "core/error.h"
#include "core/general.h"

namespace {

class TraceItems : public TraceViews {
protected:
    void SetUp() override {
        TraceViews::SetUp();
        ASSERT_EQ(Run("Trace.RESet"), "");
    }
    // The identity of the single item a text names.
    static const TraceItem* Identity(const char* text) {
        const std::vector<TraceItem> items = TRACE_ItemsOf(text);
        return items.size() == 1 ? items[0].identity : nullptr;
    }
    static std::string Label(const TraceItem& i) { return std::string(i.label, strnlen(i.label, TI_LABEL_SIZE)); }
};

TraceRecord Record(std::uint32_t address, std::uint32_t cycle, std::uint8_t hi, std::uint8_t lo) {
    TraceRecord r{};
    r.address.offset = address;
    r.cycleClass = cycle;
    r.width = 2;
    r.laneMask = 0x3;
    r.data[0] = hi, r.data[1] = lo;
    return r;
}

TEST_F(TraceItems, EveryFormOfAnItemNameIsTheSameItem) {
    struct Case {
        const char* forms[4];
    };
    const Case cases[] = {
        {{"ti.Back", "TIme.Back", "ti.B", "TI.BACK"}},
        {{"Data", "d.w", "Data.W", "D.W"}},   // a group alone stands for its first item
        {{"Address", "A", "address", "ADDRESS"}},
        {{"d.7", "Data.7", "D.7", "d.7"}},
        {{"p.10", "Port.10", "P.10", "port.10"}},
        {{"sYmbolN", "YN", "symboln", "SYMBOLN"}},
    };
    for (const Case& c : cases) {
        const TraceItem* first = Identity(c.forms[0]);
        ASSERT_NE(first, nullptr) << c.forms[0];
        for (const char* f : c.forms) EXPECT_EQ(Identity(f), first) << f;
    }
    EXPECT_NE(Identity("ti.Back"), Identity("ti.Fore"));
    EXPECT_NE(Identity("d.7"), Identity("d.8"));
}

TEST_F(TraceItems, TheSimulatorHasNoTriggerFlagOrExtensionLines) {
    for (const char* item : {"Trigger", "t.A", "FLAGs", "flag.all", "eXt"})
        EXPECT_EQ(Run(std::string("Trace.List ") + item), "##cbf_lockcomm") << item;
    for (const char* dump : {"X/EXT", "T/TRIGGER", "FLAG/FLAGS"}) {
        const std::vector<std::string> d = TRACE_ItemTableDump();
        const auto below = std::count_if(d.begin(), d.end(), [&](const std::string& e) { return e.rfind(std::string(dump) + ".", 0) == 0; });
        EXPECT_EQ(below, 0) << dump;
    }
    EXPECT_EQ(Run("Trace.List Address Purple"), "##cbf_invcomm");
    EXPECT_EQ(Run("Trace.List Address.Purple"), "##cbf_serror");
    // After an item no record range may follow; before one it may.
    EXPECT_EQ(Run("Trace.List Address -3."), "##cbf_invcomm");
    // Rebuilding gives the same tables: the trims are made once.
    const std::vector<std::string> before = TRACE_ItemTableDump();
    TRACE_BuildItemTables();
    TRACE_BuildItemTables();
    const std::vector<std::string> after = TRACE_ItemTableDump();
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) ASSERT_EQ(after[i], before[i]) << i;
    EXPECT_GT(before.size(), 500u);   // the 512 port lines among them
}

TEST_F(TraceItems, DefaultSetsOffAndTheSlotLimit) {
    const std::vector<TraceItem> defaults = TRACE_ItemsOf("DEFault");
    std::vector<std::string> labels;
    for (const TraceItem& i : defaults) labels.push_back(TRACE_ItemKeywordLabel(i));
    EXPECT_EQ(labels, (std::vector<std::string>{"address", "cycle", "d.w", "symbol", "ti.back"}));
    EXPECT_EQ(TRACE_ItemsOf("DEFault Address.OFF").size(), defaults.size() - 1);
    EXPECT_EQ(TRACE_ItemsOf("DEFault sYmbolN.OFF").size(), defaults.size());   // not in the list: no change
    EXPECT_GT(TRACE_ItemsOf("ALL").size(), defaults.size());
    // 600 slots, of which an append leaves four free.
    std::string many;
    for (int i = 0; i < 119; ++i) many += " DEFault";
    EXPECT_EQ(TRACE_ItemsOf(many.c_str()).size(), 595u);
    EXPECT_EQ(Run("Trace.List" + many + " DEFault"), "##cbf_nomorearg");
}

TEST_F(TraceItems, FormatsGiveTheCopiesTheirWidthsAndLabels) {
    struct Case {
        const char* text;
        int width;
        const char* label;
    };
    const Case cases[] = {
        {"Data", 4, "d.w "},
        {"%Hex Data", 4, "d.w "},
        {"%Decimal %Signed Data", 7, "d.w    "},
        {"%Signed %Decimal Data", 7, "d.w    "},
        {"%BINary Data", 16, "d.w"},   // wider than 12: no blank fill
        {"%Ascii Data", 4, "d.w "},
        {"%Ascii % Data", 4, "d.w "},
        {"%Ascii %DEFault Data", 4, "d.w "},
        {"d.B0", 2, "b0"},            // a label longer than the column loses its left
        {"%Decimal d.B0", 3, ".b0"},
        {"ti.Back", 10, "ti.back   "},
        {"%TimeFixed ti.Back", 20, "ti.back"},   // wider than 12: no blank fill
        {"%TimeFixed %TimeAuto ti.Back", 10, "ti.back   "},
        {"p.3", 3, "p.3"},            // a single line as wide as its label
        {"%HighLow p.3", 4, "p.3 "},
        {"%Timing p.3", 2, ".3"},
    };
    for (const Case& c : cases) {
        const std::vector<TraceItem> items = TRACE_ItemsOf(c.text);
        ASSERT_EQ(items.size(), 1u) << c.text;
        EXPECT_EQ(items[0].width, c.width) << c.text;
        EXPECT_EQ(Label(items[0]), c.label) << c.text;
    }
    EXPECT_EQ(Run("Trace.List %LEN 3. Data"), "##cbf_valtoosmall");
    EXPECT_EQ(Run("Trace.List %LEN 121. Data"), "##cbf_valtoolarge");
    EXPECT_EQ(Run("Trace.List %Purple Data"), "##cbf_serror");
}

TEST_F(TraceItems, BusRecordOperations) {
    // 11.135's cases of a record without data and of the line items.
    TraceRecord none = Record(0x100, TRACE_CYCLE_DATA, 0, 0);
    none.laneMask = -1;
    const std::vector<TraceItem> data = TRACE_ItemsOf("Data d.B0 p.9 d.8 d.0", TIP_LIST);
    ASSERT_EQ(data.size(), 5u);
    const ItemRow row{TRACE_CurrentSource(), 0, &none, nullptr, nullptr};
    EXPECT_EQ(data[0].print(data[0], row), "XXXX");
    EXPECT_EQ(data[0].value(data[0], none), 0xFFFFFFFFu);
    EXPECT_EQ(data[1].print(data[1], row), "XX");
    EXPECT_EQ(data[1].value(data[1], none), 256u);
    TraceRecord r = Record(0x100, TRACE_CYCLE_DATA, 0x01, 0x80);
    r.raw[1] = 0x02;   // port line 9
    const ItemRow on{TRACE_CurrentSource(), 0, &r, nullptr, nullptr};
    EXPECT_EQ(data[2].print(data[2], on), "p.9");   // the label form: the label while the line is high
    EXPECT_EQ(data[2].print(data[2], row), "");
    EXPECT_EQ(TRACE_ItemLevel(data[3], r), 1);      // d.8: bit 0 of the high lane
    EXPECT_EQ(TRACE_ItemLevel(data[4], r), 0);
    // A name that inverts the line makes low its active level.
    ASSERT_EQ(Run("NAME.Set P.9 clk-"), "");
    const std::vector<TraceItem> named = TRACE_ItemsOf("p.CLK");
    ASSERT_EQ(named.size(), 1u);
    EXPECT_EQ(named[0].identity, data[2].identity);
    EXPECT_EQ(named[0].print(named[0], on), "");
    EXPECT_EQ(named[0].print(named[0], row), "p.CLK");
}

TEST_F(TraceItems, SearchOperandsMatchTheirRecords) {
    const TraceRecord write = Record(0x180, TRACE_CYCLE_DATA | TRACE_CYCLE_WRITE, 0x12, 0x34);
    const TraceRecord read = Record(0x280, TRACE_CYCLE_DATA, 0x12, 0x35);
    const TraceRecord fetch = Record(0x100, TRACE_CYCLE_PROGRAM, 0x6D, 0xF6);
    struct Case {
        const char* text;
        bool write, read, fetch;
    };
    const Case cases[] = {
        {"Address 0x100--0x1FF", true, false, true},
        {"Address 0x280", false, true, false},
        {"Data 0x1234", true, false, false},
        {"Data 0x1230--0x1235", true, true, false},
        {"CYcle wr-word", true, false, false},
        {"CYcle FETCH", false, false, true},
        {"Address 0x100--0x1FF CYcle fetch", false, false, true},
        {"Data 0x1234 OR CYcle fetch", true, false, true},
        {"d.B1 0x35", false, true, false},
        {"d.0 1", false, true, false},
    };
    for (const Case& c : cases) {
        const std::vector<TraceItem> items = TRACE_ItemsOf(c.text, TIP_SEARCH);
        ASSERT_FALSE(items.empty()) << c.text;
        EXPECT_EQ(TRACE_ItemsMatch(items, write), c.write) << c.text;
        EXPECT_EQ(TRACE_ItemsMatch(items, read), c.read) << c.text;
        EXPECT_EQ(TRACE_ItemsMatch(items, fetch), c.fetch) << c.text;
    }
    // Items without a search operation are not offered for a search.
    EXPECT_TRUE(TRACE_ItemsOf("sYmbolN", TIP_SEARCH).empty());
    // A comparison tells the records apart by the item.
    const std::vector<TraceItem> compare = TRACE_ItemsOf("Address Data CYcle", TIP_COMPARE);
    ASSERT_EQ(compare.size(), 3u);
    EXPECT_NE(compare[0].compare(compare[0], write, read), 0);
    EXPECT_EQ(compare[1].compare(compare[1], write, write), 0);
    EXPECT_NE(compare[2].compare(compare[2], write, read), 0);
}

TEST_F(TraceItems, TheSearchCommandsTakeEveryItemWithItsOperand) {
    ASSERT_EQ(Run("NAME.Word w.LOW P.0 P.1 P.2 P.3"), "");
    static std::vector<SearchTerm> s_terms;
    const auto read = [](const char* text) {
        s_terms.clear();
        const int ok = CBF_RunOverText(text, [](void*) { s_terms = TRACE_ReadSearchItems(true); }, nullptr);
        return ok ? s_terms : std::vector<SearchTerm>{};
    };
    TraceRecord r = Record(0x180, TRACE_CYCLE_DATA | TRACE_CYCLE_WRITE, 0x12, 0x34);
    r.raw[0] = 0x05;   // lines 0 and 2: the word reads 1010
    TraceRecord other = r;
    other.raw[0] = 0;
    struct Case {
        const char* text;
        bool r, other;
    };
    const Case cases[] = {
        {"w.LOW 0xA", true, false},
        {"p.2 1", true, false},
        {"p.2 0", false, true},
        {"d.B1 0x34 Address 0x180", true, true},   // the search's own items beside the others
        {"w.LOW 0xA OR p.1 0", true, true},
    };
    for (const Case& c : cases) {
        const std::vector<SearchTerm> terms = read(c.text);
        ASSERT_FALSE(terms.empty()) << c.text;
        EXPECT_EQ(TRACE_MatchTerms(terms, TRACE_CurrentSource(), 0, r), c.r) << c.text;
        EXPECT_EQ(TRACE_MatchTerms(terms, TRACE_CurrentSource(), 0, other), c.other) << c.text;
    }
    EXPECT_TRUE(read("Purple 3").empty());
}

TEST_F(TraceItems, PositionalArgumentsByKind) {
    struct Case {
        int kind;
        const char* text;
        std::int32_t first, last, reference;
        std::uint64_t scale;
        std::size_t items;
    };
    constexpr std::int32_t N = TRACE_NOT_GIVEN;
    const Case cases[] = {
        {1, "-30.--1. Address", -30, -1, N, 0, 1},   // the leading sign is both bounds'
        {1, "-5. Data CYcle", -5, N, N, 0, 2},
        {2, "-30.--1. 1.us Address", -30, -1, N, 12800, 1},   // a time behind the range: the scale
        {2, "10.ns", N, N, N, 128, 0},
        {5, "(-9.)--(-2.) 1.ms", -9, -2, N, 12800000, 0},
        {3, "-30.--1. -50.", -30, -1, -50, 0, 0},              // then the reference record
        {4, "-7.", -7, N, N, 0, 0},
    };
    static int s_kind = 0;
    static TraceItemList s_list;
    for (const Case& c : cases) {
        s_kind = c.kind;
        const int ok = CBF_RunOverText(c.text, [](void*) {
            s_list = TraceItemList{};
            TRACE_DisplayArgs().items = &s_list;
            TRACE_DisplayArgs().mode = TIP_LIST;
            TRACE_ParseDisplayArgs(s_kind);
        }, nullptr);
        ASSERT_EQ(ok, 1) << c.text << " " << (CBF_LastRaisedKey() ? CBF_LastRaisedKey() : "");
        const TraceDisplayArgs& a = TRACE_DisplayArgs();
        EXPECT_EQ(a.first, c.first) << c.text;
        EXPECT_EQ(a.last, c.last) << c.text;
        EXPECT_EQ(a.reference, c.reference) << c.text;
        EXPECT_EQ(a.scale, c.scale) << c.text;
        EXPECT_EQ(s_list.slots.size(), c.items) << c.text;
    }
}

TEST_F(TraceItems, NamedWordsAndGroupsAreItems) {
    ASSERT_EQ(Run("NAME.Word w.LOW P.0 P.1 P.2 P.3"), "");
    ASSERT_EQ(Run("NAME.Group g.BUS w.LOW P.7"), "");
    const std::vector<TraceItem> word = TRACE_ItemsOf("w.LOW");
    ASSERT_EQ(word.size(), 1u);
    EXPECT_EQ(word[0].bytes, 1);
    TraceRecord r{};
    r.raw[0] = 0x0A;   // lines 1 and 3 high: the word reads 0101 from line 0 down
    EXPECT_EQ(word[0].value(word[0], r), 0x5u);
    EXPECT_EQ(TRACE_ItemsOf("g.BUS").size(), 2u);
    EXPECT_EQ(TRACE_ItemsOf("Group.BUS").size(), 2u);
    EXPECT_EQ(Run("Trace.List w.NONE"), "##cbf_serror");
    ASSERT_EQ(Run("NAME.Delete w.LOW"), "");
    EXPECT_EQ(Run("Trace.List w.LOW"), "##cbf_lockcomm");   // no word left to name
}

// The definition of that keyword label anywhere in the tree ("d.B0", "STATE").
const TraceItem* Definition(const TraceItem* table, const std::string& name) {
    for (const TraceItem* d = table; d && d->flags; ++d) {
        if (d->flags == TIK_GROUP || d->flags == TIK_INCLUDE) {
            if (const TraceItem* f = Definition(d->sub, name)) return f;
        } else if (!TRACE_IsSpecialItem(*d) && TRACE_ItemKeywordLabel(*d) == name) {
            return d;
        }
    }
    return nullptr;
}
std::string Print(const TraceItem& i, const TraceRecord& r, std::int32_t n = 0) {
    return i.print(i, ItemRow{TRACE_CurrentSource(), n, &r, nullptr, nullptr});
}

TEST_F(TraceItems, RunStateFromTheRunControlBits) {
    const TraceItem* run = Definition(TRACE_ItemRoot(), "run");
    ASSERT_NE(run, nullptr);
    struct Case {
        std::uint8_t s0, s1;
        const char* text;
    };
    const Case cases[] = {
        {0x00, 0x00, "GO\x03"}, {0x00, 0x05, "GO\x0A"}, {0x04, 0x01, "GO\x07"}, {0x00, 0x02, " t\x03"},
        {0x00, 0x03, "  \x03"}, {0x02, 0x02, "bt\x03"}, {0x02, 0x03, "b \x03"}, {0x02, 0x00, "   "},
        {0x08, 0x00, "   "},    {0x0A, 0x01, "BRK"},    {0x0A, 0x02, "   "},
    };
    for (const Case& c : cases) {
        TraceRecord r{};
        r.status[0] = c.s0, r.status[1] = c.s1;
        EXPECT_EQ(Print(*run, r), c.text) << int(c.s0) << " " << int(c.s1);
    }
    EXPECT_EQ(TRACE_ItemsOf("Run").size(), 1u);
}

TEST_F(TraceItems, StatusLaneItemsReadMasterAndAreaButTheSimulatorHasNone) {
    TraceRecord r = Record(0x100, TRACE_CYCLE_PROGRAM, 0, 0);
    r.data[TRACE_STATE_LANE] = 0x63;
    const TraceItem* state = Definition(TRACE_ItemRoot(), "state");
    const TraceItem* area = Definition(TRACE_ItemRoot(), "area");
    ASSERT_TRUE(state && area);
    EXPECT_EQ(Print(*state, r), "OPFETCH ");
    EXPECT_EQ(Print(*area, r), "ram   ");
    TraceRecord dtc = r;
    dtc.data[TRACE_STATE_LANE] = 0x1A;
    EXPECT_EQ(Print(*state, dtc), "DTC     ");
    EXPECT_EQ(Print(*area, dtc), "ext8  ");
    EXPECT_NE(state->compare(*state, r, dtc), 0);
    EXPECT_EQ(state->compare(*state, r, r), 0);
    ItemPattern p{};
    std::memcpy(p.text, "OPFETCH ", 8);
    EXPECT_EQ(state->match(*state, p, r), 0);
    EXPECT_EQ(state->match(*state, p, dtc), 1);
    for (const char* item : {"STATE", "AREA"}) EXPECT_EQ(Run(std::string("Trace.List ") + item), "##cbf_lockcomm") << item;
}

TEST_F(TraceItems, RawDataAddressVariantsLevelsAndTheDump) {
    TraceRecord r = Record(0x1234A0, TRACE_CYCLE_DATA | TRACE_CYCLE_WRITE, 0xAB, 0xCD);
    r.rawData[0] = 0x55, r.rawData[1] = 0x66;
    r.rawAddress = 0x1234A0;
    r.status[6] = 0x60;   // trigger level 3
    r.time = 0x0102030405060708ull;
    r.secondAddress = AddressValue{0x400, 0xFFFFFFFFu};
    r.status[TRACE_FLAG_BYTE] = TRACE_MARK_A;
    struct Case {
        const char* item;
        std::string text;
        std::uint32_t value;   // 0xDEAD: the item has no value
    };
    const Case cases[] = {
        {"BData", "5566", 0x5566},                  // the raw lanes, not the decoded ones
        {"AAddress", "001234A0", 0x1234A0},
        {"AAddress.5", "aa.5", 1},                   // bit 5 of 0xA0
        {"AAddress.6", "", 0},
        {"PAddress", "00000400", 0xDEAD},           // no class: the offset alone
        {"LeVel", "(3)", 3},
        {"MARK", "A---", 0xDEAD},                   // the marks the marker breakpoints set
        {"MARK.b", "", 0},
        {"DIAG", "A:001234A0 B:55660000 C:00000000 D:000000000010 TSU:0102030405060708", 0xDEAD},
    };
    for (const Case& c : cases) {
        const std::vector<TraceItem> items = TRACE_ItemsOf(c.item);
        ASSERT_EQ(items.size(), 1u) << c.item;
        std::string text = Print(items[0], r);
        text.erase(text.find_last_not_of(' ') + 1);
        EXPECT_EQ(text, c.text) << c.item;
        if (c.value != 0xDEAD) {
            EXPECT_EQ(items[0].value(items[0], r), c.value) << c.item;
        }
    }
    struct Search {
        const char* text;
        bool matches;
    };
    const Search searches[] = {
        {"LeVel 3", true}, {"LeVel 2", false}, {"BData 0x5566", true}, {"AAddress 0x1234A0", true},
        {"AAddress.5 1", true}, {"AAddress.5 0", false},
    };
    for (const Search& s : searches) {
        const std::vector<TraceItem> items = TRACE_ItemsOf(s.text, TIP_SEARCH);
        ASSERT_FALSE(items.empty()) << s.text;
        EXPECT_EQ(TRACE_ItemsMatch(items, r), s.matches) << s.text;
    }
    // ti.Zero counts from the ZERO point.
    const std::vector<TraceItem> zero = TRACE_ItemsOf("ti.Zero");
    ASSERT_EQ(zero.size(), 1u);
    TraceRecord t = r;
    t.time = 5 * 12800 + COM_ZeroPoint();   // 5 us after it
    EXPECT_EQ(Print(zero[0], t), "5.000us");
    COM_AddToZeroPoint(12800);
    EXPECT_EQ(Print(zero[0], t), "4.000us");
    COM_AddToZeroPoint(-12800);
    t.time = TRACE_NO_TIME;
    EXPECT_EQ(Print(zero[0], t), "ERROR");
    // A level name the trigger program does not know.
    EXPECT_TRUE(TRACE_ItemsOf("LeVel purple", TIP_SEARCH).empty());
    ASSERT_NE(CBF_LastRaisedKey(), nullptr);
    EXPECT_STREQ(CBF_LastRaisedKey(), "##ana_lvlnfd");
}

TEST_F(TraceItems, TheBusWidthChoosesTheDataTables) {
    struct Case {
        int lanes;
        const char* data;       // what "Data" alone stands for
        const char* raw;        // and "BData"
        const char* missing;    // a data item that bus has not
    };
    const Case cases[] = {{1, "d.b", "d.b", "d.8"}, {2, "d.w", "d.w", "d.16"}, {4, "d.l", "bd.l", "d.32"}};
    for (const Case& c : cases) {
        TRACE_BusLanes() = c.lanes;
        TRACE_BuildItemTables();
        const std::vector<TraceItem> data = TRACE_ItemsOf("Data"), raw = TRACE_ItemsOf("BData");
        ASSERT_EQ(data.size(), 1u) << c.lanes;
        EXPECT_EQ(TRACE_ItemKeywordLabel(*data[0].identity), c.data);
        ASSERT_EQ(raw.size(), 1u) << c.lanes;
        EXPECT_EQ(TRACE_ItemKeywordLabel(*raw[0].identity), c.raw);
        EXPECT_EQ(Run(std::string("Trace.List ") + c.missing), "##cbf_serror") << c.lanes;
    }
    // The 32-bit bus: bit 31 is the top bit of lane 0, and the lane pairs and triples match only
    // a record with exactly their lanes.
    TraceRecord r = Record(0x100, TRACE_CYCLE_DATA, 0x80, 0x34);
    r.data[2] = 0x56, r.data[3] = 0x78;
    r.width = 4;
    r.laneMask = 0x6;
    const std::vector<TraceItem> top = TRACE_ItemsOf("d.31");
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(TRACE_ItemLevel(top[0], r), 1);
    EXPECT_EQ(TRACE_ItemsOf("Data.0--31").size(), 32u);
    EXPECT_TRUE(TRACE_ItemsMatch(TRACE_ItemsOf("d.W1 0x3456", TIP_SEARCH), r));
    EXPECT_FALSE(TRACE_ItemsMatch(TRACE_ItemsOf("d.W0 0x8034", TIP_SEARCH), r));   // lanes 0-1 not both there
    r.laneMask = 0x7;
    EXPECT_TRUE(TRACE_ItemsMatch(TRACE_ItemsOf("d.T0 0x803456", TIP_SEARCH), r));
    EXPECT_FALSE(TRACE_ItemsMatch(TRACE_ItemsOf("d.W1 0x3456", TIP_SEARCH), r));
    TRACE_BusLanes() = 2;
    TRACE_BuildItemTables();
}

TEST_F(TraceItems, SetupAlistChoosesTheAnalyzersDefaultsWithTheirFormats) {
    ASSERT_EQ(Run("SETUP.ALIST %Decimal Data Address"), "");
    std::vector<std::string> labels;
    for (const TraceItem& i : TRACE_ItemsOf("DEFault")) labels.push_back(TRACE_ItemKeywordLabel(*i.identity));
    EXPECT_EQ(labels, (std::vector<std::string>{"d.w", "address"}));
    // The format stays with the item wherever it is chosen.
    const std::vector<TraceItem> data = TRACE_ItemsOf("Data");
    ASSERT_EQ(data.size(), 1u);
    EXPECT_EQ(data[0].width, 6);
    EXPECT_EQ(Print(data[0], Record(0x100, TRACE_CYCLE_DATA, 0x12, 0x34)), "  4660");
    EXPECT_EQ(Run("SETUP.ALIST Data Purple"), "##cbf_invcomm");
    EXPECT_EQ(Run("SETUP.ALIST Data 5."), "##cbf_invcomm");   // items only, no records
    TRACE_ResetItemsForTests();
    EXPECT_EQ(TRACE_ItemsOf("Data")[0].width, 4);
    EXPECT_EQ(TRACE_ItemsOf("DEFault").size(), 5u);
}

}  // namespace
