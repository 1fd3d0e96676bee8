// The line names on the simulator: the NAME commands, their refusals, the STOre lines replayed,
// and the name list window.
#include <string>
#include <vector>

#include "trace_fixture.h"
#include "trace/names.h"

namespace {

class Names : public TraceViews {
protected:
    void SetUp() override {
        TraceViews::SetUp();
        ASSERT_EQ(Run("NAME.RESet"), "");
    }
    // The STOre lines of the names without blanks and device prefixes.
    std::vector<std::string> StoredNames() {
        std::vector<std::string> out;
        for (std::string l : Stored("NAME")) {
            while (!l.empty() && l.front() == ' ') l.erase(l.begin());
            if (!l.empty() && l != "B::") out.push_back(l);
        }
        return out;
    }
};

TEST_F(Names, ANameWithATrailingMinusIsStoredUpperCaseAndInvertsTheLine) {
    ASSERT_EQ(Run("NAME.Set P.3 clk-"), "");
    EXPECT_EQ(NAME_Line(3).name, "CLK");
    EXPECT_TRUE(NAME_Line(3).inverted);
    EXPECT_EQ(NAME_LineName(3), "p.CLK");
    // The line is found by its new name too; "," keeps the name and takes the options.
    ASSERT_EQ(Run("NAME.Set p.clk , + NT MARK"), "");
    EXPECT_EQ(NAME_Line(3).name, "CLK");
    EXPECT_FALSE(NAME_Line(3).inverted);
    EXPECT_EQ(NAME_Line(3).configuration, NAME_NOTRANSIENT);
    EXPECT_EQ(NAME_Line(3).colour, NAME_MARK);
    ASSERT_EQ(Run("NAME.RESet P.3"), "");
    EXPECT_EQ(NAME_LineName(3), "p.3");
    EXPECT_EQ(NAME_Line(3).configuration, NAME_TRANSIENT);
}

TEST_F(Names, BadNamesLinesAndOptionsAreRefusedAndChangeNothing) {
    ASSERT_EQ(Run("NAME.Set P.5 keep"), "");
    const char* const bad[] = {
        "NAME.Set P.5 abcdefghijk",    // 11 characters behind the prefix
        "NAME.Set P.5 p.",             // nothing behind it
        "NAME.Set P.5 a.b",            // a '.' behind the prefix
        "NAME.Set P.5 a/b",
        "NAME.Set P.512 x",            // no such line
        "NAME.Set Q.1 x",              // no such class
        "NAME.Set P.5 x SYNC",         // configurations of other classes
        "NAME.Set P.5 x FT",
        "NAME.Set P.5 x + T BLUE",
        "NAME.Word w.W P.0 P.600",
        "NAME.Word w.W W.NONE",
        "NAME.Delete w.NONE",
    };
    for (const char* line : bad) EXPECT_EQ(Run(line), "##cbf_serror") << line;
    EXPECT_EQ(NAME_LineName(5), "p.KEEP");
    EXPECT_TRUE(NAME_Words().empty());
    // Ten characters without the prefix and twelve with it are the longest names.
    EXPECT_EQ(Run("NAME.Set P.6 abcdefghij"), "");
    EXPECT_EQ(Run("NAME.Set P.7 p.abcdefghij"), "");
    EXPECT_EQ(NAME_LineName(7), "p.ABCDEFGHIJ");
}

TEST_F(Names, WordsTakeTheirMembersLinesInOrderAndGiveTheirValue) {
    ASSERT_EQ(Run("NAME.Set P.3 clk-"), "");
    ASSERT_EQ(Run("NAME.Word w.LOW P.0 P.1 P.2 p.clk"), "");
    ASSERT_EQ(Run("NAME.Word HIGH P.260 w.low"), "");   // "w." put in front, a word's lines taken
    const NameWord* high = NAME_FindWord("w.high");
    ASSERT_NE(high, nullptr);
    EXPECT_EQ(high->name, "w.HIGH");
    EXPECT_EQ(high->lines, (std::vector<int>{260, 0, 1, 2, 3}));
    std::uint8_t ports[2][32] = {};
    ports[0][0] = 0x09;   // lines 0 and 3
    ports[1][0] = 0x10;   // line 260
    EXPECT_EQ(NAME_WordValue(*high, ports), 0x19u);
    ASSERT_EQ(Run("NAME.Group g.BUS w.LOW P.8"), "");
    ASSERT_EQ(NAME_Groups().size(), 1u);
    ASSERT_EQ(Run("NAME.Delete w.HIGH"), "");
    EXPECT_EQ(NAME_FindWord("HIGH"), nullptr);
    EXPECT_NE(NAME_FindWord("LOW"), nullptr);
}

TEST_F(Names, StoreWritesResetLinesWordsAndGroupsAndDoReplaysThem) {
    EXPECT_EQ(StoredNames(), std::vector<std::string>{"NAME.RESET"});
    ASSERT_EQ(Run("NAME.Set P.3 clk-"), "");
    ASSERT_EQ(Run("NAME.Set P.4 , NT RED"), "");
    ASSERT_EQ(Run("NAME.Word w.LOW P.0 P.1 P.2 P.3"), "");
    ASSERT_EQ(Run("NAME.Group g.BUS w.LOW P.4"), "");
    const std::vector<std::string> want = {"NAME.RESET", "NAME.SET P.3 p.CLK -", "NAME.SET P.4 , NOTRANSIENT RED",
                                           "NAME.WORD w.LOW p.0 p.1 p.2 p.CLK", "NAME.GROUP g.BUS w.LOW p.4"};
    EXPECT_EQ(StoredNames(), want);
    ASSERT_EQ(Run("NAME.RESet"), "");
    EXPECT_TRUE(NAME_Words().empty());
    for (const std::string& l : want) ASSERT_EQ(Run(l), "") << l;
    EXPECT_EQ(StoredNames(), want);
}

TEST_F(Names, TheListWindowShowsWordsGroupsAndLines) {
    ASSERT_EQ(Run("NAME.Set P.1 clk-"), "");
    ASSERT_EQ(Run("NAME.Word w.LOW P.0 P.1"), "");
    WindowRecord* w = Open("NAME", 10);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(HeaderLine(w, 0).substr(0, 12), "         pin");
    EXPECT_NE(HeaderLine(w, 0).find("name"), std::string::npos);
    EXPECT_NE(HeaderLine(w, 0).find("configuration"), std::string::npos);
    const std::string word = Line(w, 0, true), line0 = Line(w, 1, true), line1 = Line(w, 2, true);
    EXPECT_EQ(word.substr(0, 12), "        word");
    // The label centred in 12 columns between the separators, then the member lines.
    EXPECT_NE(word.find("\x10   w.LOW    \x10 p.0 p.CLK"), std::string::npos) << word;
    EXPECT_EQ(line0.substr(0, 12), "         p.0");
    EXPECT_NE(line0.find(" +  Transient"), std::string::npos) << line0;
    EXPECT_NE(line1.find("p.CLK"), std::string::npos) << line1;
    EXPECT_NE(line1.find(" -  Transient"), std::string::npos) << line1;
    // A change redraws it.
    ASSERT_EQ(Run("NAME.RESet"), "");
    Draw(w);
    EXPECT_EQ(Line(w, 0, true).substr(0, 12), "         p.0");
}

}  // namespace
