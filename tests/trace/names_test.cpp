// The line names on the simulator: the NAME commands, their refusals, the STOre lines replayed,
// and the name list window.
#include <string>
#include <vector>

#include "trace_fixture.h"
#include "trace/names.h"
#include "../win/form_fields.h"
#include "win/form.h"
#include "win/guievent.h"
#include "win/input_queue.h"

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
    // The labels stand on the second header line, which the GUI shows below the window's bar.
    EXPECT_EQ(HeaderLine(w, 1).substr(0, 12), "         pin");
    EXPECT_NE(HeaderLine(w, 1).find("name"), std::string::npos);
    EXPECT_NE(HeaderLine(w, 1).find("configuration"), std::string::npos);
    const std::string word = Line(w, 0, true), line0 = Line(w, 1, true), line1 = Line(w, 2, true);
    EXPECT_EQ(word.substr(0, 12), "        word");
    // The label centred in 12 columns between the separators, then the member lines.
    EXPECT_NE(word.find("\x10   w.LOW    \x10 p.0 p.CLK"), std::string::npos) << word;
    EXPECT_EQ(line0.substr(0, 12), "         p.0");
    EXPECT_NE(line0.find(" +  Transient"), std::string::npos) << line0;
    EXPECT_NE(line1.find("p.CLK"), std::string::npos) << line1;
    EXPECT_NE(line1.find(" -  Transient"), std::string::npos) << line1;
    // Scrolled by a line, the window starts at the following row.
    ScrollBy(w, 1);
    Draw(w);
    EXPECT_EQ(Line(w, 0, true), line0);
    EXPECT_EQ(Line(w, 1, true), line1);
    ScrollBy(w, -1);
    // A change redraws it.
    ASSERT_EQ(Run("NAME.RESet"), "");
    Draw(w);
    EXPECT_EQ(Line(w, 0, true).substr(0, 12), "         p.0");
}

// The bar as the front end runs it: each button its command, in the window's device.
TEST_F(Names, TheListWindowsBarRunsItsCommands) {
    ASSERT_EQ(Run("NAME.Set P.1 clk-"), "");
    WindowRecord* w = Open("NAME", 10);
    ASSERT_NE(w, nullptr);
    auto click = [w](int button) {
        const std::uint16_t event[] = {0x620A, static_cast<std::uint16_t>(w->slotId), static_cast<std::uint16_t>(button)};
        WIN_PostEvent(event, 3);
        return WIN_DispatchGuiEvent(WIN_GetInputEvent());
    };
    // Word... and Pods... open the word dialog and the pod window.
    for (int button : {2, 4}) {
        const int windows = WIN_WindowCount();
        EXPECT_EQ(click(button), 1);
        EXPECT_EQ(WIN_WindowCount(), windows + 1) << button;
    }
    EXPECT_EQ(NAME_LineName(1), "p.CLK");
    EXPECT_EQ(click(0), 1);   // Delete
    EXPECT_EQ(NAME_LineName(1), "p.1");
}

TEST_F(Names, TheOtherClassesNameTheLinesOfTheirInstruments) {
    // The simulator has its port lines only.
    for (const char* line : {"NAME.Set x.0 trig", "NAME.Set s.5 data", "NAME.Set i.A3 clkin"})
        EXPECT_EQ(Run(line), "##cbf_serror") << line;
    NAME_SetInstruments(NameInstruments{false, true, true});
    ASSERT_EQ(Run("NAME.Set s.5 data"), "");
    ASSERT_EQ(Run("NAME.Set x.3 trig - S"), "");            // Sync: extension lines only
    ASSERT_EQ(Run("NAME.Set i.A3 clkin FT RED"), "");       // falling edges: integrator lines only
    ASSERT_EQ(Run("NAME.Set i.CLKB , RT"), "");
    EXPECT_EQ(Run("NAME.Set s.6 x S"), "##cbf_serror");
    EXPECT_EQ(Run("NAME.Set x.6 x FT"), "##cbf_serror");
    EXPECT_EQ(Run("NAME.Set s.1024 x"), "##cbf_serror");
    EXPECT_EQ(Run("NAME.Set i.G0 x"), "##cbf_serror");      // no pod G
    EXPECT_EQ(Run("NAME.Set s.data , NT"), "");             // by its new name
    const std::vector<std::string> want = {"NAME.RESET", "NAME.SET X.3 x.TRIG - SYNC", "NAME.SET S.5 s.DATA NOTRANSIENT",
                                           "NAME.SET I.A3 i.CLKIN FALLINGTRANSIENT RED", "NAME.SET I.CLKB , RISINGTRANSIENT"};
    EXPECT_EQ(StoredNames(), want);
    ASSERT_EQ(Run("NAME.RESet"), "");
    EXPECT_EQ(StoredNames(), std::vector<std::string>{"NAME.RESET"});
    for (const std::string& l : want) ASSERT_EQ(Run(l), "") << l;
    EXPECT_EQ(StoredNames(), want);
}

using formfields::FieldOf;
using formfields::Operate;
using formfields::Shown;

TEST_F(Names, TheChangeNameDialogNamesLineAfterLineWithTheNumberCountedUp) {
    const int before = WIN_WindowCount();
    ASSERT_EQ(Run("NAME.Set P.3"), "");   // the line alone: the dialog
    ASSERT_EQ(WIN_WindowCount(), before + 1);
    WindowRecord* w = Newest();
    EXPECT_EQ(std::string(w->title), "Change Name");
    Operate(w, "", "d9");
    Operate(w, "[:pulselow]-");
    Operate(w, "NoTransient");
    Operate(w, "Ok");
    EXPECT_EQ(NAME_LineName(3), "p.D9");
    EXPECT_TRUE(NAME_Line(3).inverted);
    EXPECT_EQ(NAME_Line(3).configuration, NAME_NOTRANSIENT);
    EXPECT_EQ(Shown(w, ""), "d10");        // proposed for the next line
    Operate(w, "[:downs]");
    Operate(w, "Ok");
    EXPECT_EQ(NAME_LineName(4), "p.D10");
    Operate(w, "[:ups]");
    EXPECT_EQ(Shown(w, ""), "D9");         // the line's own name again
    Operate(w, "Clear");                   // resets line 3 and moves on to 4
    EXPECT_EQ(NAME_LineName(3), "p.3");
    EXPECT_EQ(NAME_Selected().id, "4");
    // The Sync and edge configurations are not offered for port lines.
    EXPECT_EQ(FieldOf(w, "Sync"), nullptr);
    EXPECT_EQ(FieldOf(w, "FallingTransient"), nullptr);
    Operate(w, "Cancel");
    EXPECT_EQ(WIN_WindowCount(), before);

    struct Case {
        const char *name, *next;
    };
    const Case cases[] = {{"D0", "D1"}, {"D8", "D9"}, {"D9", "D10"}, {"D19", "D20"}, {"D99", "D910"}, {"9", "10"}, {"CLK", "CLK"}, {"", ""}};
    for (const Case& c : cases) EXPECT_EQ(NAME_ProposeNextName(c.name), c.next) << c.name;
}

TEST_F(Names, TheWordDialogCreatesTheWordOfTheMembersGiven) {
    const int before = WIN_WindowCount();
    ASSERT_EQ(Run("NAME.Word w.BUS"), "");   // no members: the dialog
    WindowRecord* w = Newest();
    ASSERT_EQ(WIN_WindowCount(), before + 1);
    EXPECT_EQ(Shown(w, ""), "w.BUS");
    Operate(w, "", "BUS");                   // no class prefix: Create does nothing
    const FormField* members = FieldOf(w, "") + 1;
    while (members->kind != 16) ++members;
    char buffer[64] = "p.0 p.1";
    std::uint8_t state = 1;
    members->procedure(members, buffer, &state);
    Operate(w, "Create");
    EXPECT_TRUE(NAME_Words().empty());
    ASSERT_EQ(WIN_WindowCount(), before + 1);
    Operate(w, "", "w.BUS");
    Operate(w, "Create");
    ASSERT_NE(NAME_FindWord("BUS"), nullptr);
    EXPECT_EQ(NAME_FindWord("BUS")->lines, (std::vector<int>{0, 1}));
    EXPECT_EQ(WIN_WindowCount(), before);
    EXPECT_EQ(NAME_WordDialogCommand(true, "g.ALL", "w.BUS p.7"), "NAME.GROUP g.ALL w.BUS p.7");
    EXPECT_EQ(NAME_WordDialogCommand(true, "w.ALL", "p.7"), "");
}

}  // namespace
