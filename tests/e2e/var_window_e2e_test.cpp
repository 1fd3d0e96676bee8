// The Var windows in the headless screen model: the view and watch windows of the value printer's
// program (loaded, not run), the watch list's commands and its stored form replayed by DO.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_support.h"

using namespace e2e;

namespace {

#ifdef ZQ7_E2E_PROGRAMS
const std::string kLoad = std::string("SYStem.CPU H8S2377\nSYStem.Up\nData.LOAD.COFF ") + ZQ7_E2E_PROGRAMS +
                          "/varprint.coff /INT16\n";

// The rows below the window's header form.
std::vector<std::string> BodyRows(const std::string& screen, const std::string& title) {
    std::vector<std::string> rows = WindowRows(screen, title);
    if (!rows.empty() && rows[0].rfind("form: ", 0) == 0) rows.erase(rows.begin());
    return rows;
}

std::string RunScreen(Dir& dir, const std::string& commands) {
    dir.Write("s.zq7", "SCREEN=\nTEXT=screen.txt\n\nKEY=\n\nRXN=SIM\n\n");
    Result r = RunZq7(dir, {"-c", "s.zq7"}, kLoad + commands + "QUIT\n");
    EXPECT_EQ(r.code, 0) << r.err;
    return Read(dir.path / "screen.txt");
}

TEST(VarWindowE2e, ViewLinesAndTheTree) {
    Dir dir;
    const std::string screen = RunScreen(dir, "Var.View %Hex total fl nosuch\nVar.View %Open values\n");
    EXPECT_EQ(WindowRows(screen, "Var.View total fl nosuch"),
              (std::vector<std::string>{"( total = 0x0E", "+ fl = (a = 0x5, b = 0xFFFF)", "  nosuch = ?"}))
        << screen;
    EXPECT_EQ(WindowRows(screen, "Var.View %o values"),  // the title re-creates the Open level
              (std::vector<std::string>{"- values = (", "  ( 3,", "  ( 1,", "  ( 4,", "  ( 1,", "  ( 5)"}))
        << screen;
}

// SETUP.Var without switches opens the format dialog on the default format.
TEST(VarWindowE2e, SetupVarAloneOpensTheFormatDialogOnTheDefault) {
    Dir dir;
    const std::string screen = RunScreen(dir, "SETUP.Var %Hex\nSETUP.Var\n");
    const std::vector<std::string> rows = WindowRows(screen, "Change Variable Format");
    ASSERT_GE(rows.size(), 2u) << screen;
    EXPECT_EQ(rows[0].rfind("form: [ ] Decimal [x] Compact", 0), 0u) << screen;
    EXPECT_EQ(rows[1].rfind("form: [x] Hex", 0), 0u) << screen;
}

// One row per element with its index before the separator cell; the marker cells and the text of
// a pointer that designates the element behind it.
TEST(VarWindowE2e, TableAndChainRows) {
    Dir dir;
    const std::string screen =
        RunScreen(dir, "Var.TABle values pv\nVar.CHAIN n1 n1.next head\nVar.CHAIN n1\nVar.CHAIN n1 total\n");
    const std::string pad(22, ' ');
    // The headers: the top index, the first and the last element (icon buttons), and Compress or
    // the scan mode.
    EXPECT_EQ(WindowRows(screen, "Var.TABle values pv")[0], "form: <0> [[:FULLUP3D]] [[:FULLDOWN3D]] [Find...] [ ] Compress <>");
    EXPECT_EQ(WindowRows(screen, "Var.CHAIN n1 n1.next head")[0], "form: <0> [[:FULLUP3D]] [[:FULLDOWN3D]] [Find...] Scan: <Auto> <>");
    EXPECT_EQ(BodyRows(screen, "Var.TABle values pv"),
              (std::vector<std::string>{pad + "0x0 (0).( 3", pad + "0x1 (1).( 1 .. pv", pad + "0x2 (2).( 4",
                                        pad + "0x3 (3).( 1", pad + "0x4 (4).( 5"}))
        << screen;
    const std::vector<std::string> chain = BodyRows(screen, "Var.CHAIN n1 n1.next head");
    ASSERT_EQ(chain.size(), 2u) << screen;
    EXPECT_EQ(chain[0].rfind(pad + "0x0 (0).+ (val = 11, next = 0x010C)", 0), 0u) << screen;
    EXPECT_EQ(chain[0].substr(chain[0].size() - 8), " .. head") << screen;
    EXPECT_EQ(chain[1], pad + "0x1 (1).+ (val = 22, next = 0x0)") << screen;
    EXPECT_EQ(BodyRows(screen, "Var.CHAIN n1"), (std::vector<std::string>{std::string(30, ' ') + "?too few arguments?"}));
    EXPECT_EQ(BodyRows(screen, "Var.CHAIN n1 total"),
              (std::vector<std::string>{std::string(30, ' ') + "?second not member of first?"}));
}

// The type's name, the text and the description; with %Open one member a line under the first.
TEST(VarWindowE2e, TypeLines) {
    Dir dir;
    const std::string screen = RunScreen(dir, "Var.TYPE %Type values half fl nosuch\nVar.TYPE %Open fl\n");
    EXPECT_EQ(WindowRows(screen, "Var.TYPE %t values %t half %t fl %t nosuch"),
              (std::vector<std::string>{"int [5] values (array of int, 10 bytes, 0..4)", "float half (real 32 bits,ieee)",
                                        "_flags fl struct(1 bytes, unsigned int a:3, int b:2)", "  nosuch = ?"}))
        << screen;
    EXPECT_EQ(WindowRows(screen, "Var.TYPE %o fl"),
              (std::vector<std::string>{"_flags fl struct(unsigned int a:3,", "                 int b:2)"}))
        << screen;
}

TEST(VarWindowE2e, WatchListKeepsFortyAndStoresWhatWasAdded) {
    std::string adds;
    for (int i = 0; i <= 40; ++i) adds += "Var.AddWatch values[2]+" + std::to_string(i) + "\n";
    Dir dir;
    const std::string screen = RunScreen(dir, "Var.Watch\n" + adds +
                                                  "Var.DelWatch values[2]\nVar.DelWatch values[2]+39\n"
                                                  "Var.AddWatch %Hex total nosuch\nSTOre w.cmm Win\n");
    // The header: the input field and the buttons (the symbols and remove-all ones are their icons).
    EXPECT_EQ(WindowRows(screen, "Var.Watch")[0], "form: <> [[:symbols]] [Watch] [View] [[:removeall]]") << screen;
    const std::vector<std::string> rows = BodyRows(screen, "Var.Watch");
    ASSERT_GE(rows.size(), 4u) << screen;
    // The newest first; a 41st entry dropped the oldest, the prefix removed nothing.
    EXPECT_EQ(rows[0], "  nosuch = ?") << screen;
    EXPECT_EQ(rows[1], "( total = 0x0E") << screen;
    EXPECT_EQ(rows[2], "( values[2]+40 = 44") << screen;
    EXPECT_EQ(rows[3], "( values[2]+38 = 42") << screen;
    const std::string stored = Read(dir.path / "w.cmm");
    // The two added last pushed out the oldest one left (+1) as well.
    for (const char* gone : {"values[2]+0\n", "values[2]+1\n", "values[2]+39\n"})
        EXPECT_EQ(stored.find(std::string("VAR.ADDWATCH ") + gone), std::string::npos) << gone << stored;
    EXPECT_LT(stored.find("VAR.ADDWATCH values[2]+2\n"), stored.find("VAR.ADDWATCH total\n")) << stored;

    // Replayed, the list comes back in its order (the lines hold the texts, not the switches).
    Dir again;
    again.Write("w.cmm", stored);
    const std::string replayed = RunScreen(again, "DO w.cmm\n");
    auto texts = [](const std::vector<std::string>& lines) {
        std::vector<std::string> out;
        for (const std::string& l : lines) out.push_back(l.substr(0, l.find(" = ")));
        return out;
    };
    EXPECT_EQ(texts(BodyRows(replayed, "Var.Watch")), texts(rows)) << replayed;
}

// Var.Ref at the loop's write to counter: the variables of the source from that line on, the one
// found last at the front; "return" is no variable of the program.
TEST(VarWindowE2e, RefShowsTheVariablesOfTheSourceFromThePcOn) {
    Dir dir;
    dir.Write("s.zq7", "SCREEN=\nTEXT=screen.txt\n\nKEY=\n\nRXN=SIM\n\n");
    const std::string base = std::string(ZQ7_E2E_PROGRAMS) + "/runctl-h8300s";
    std::string store;
    std::ifstream lines(base + ".lines");
    for (std::string line; std::getline(lines, line) && store.empty();)
        if (line.find("r2,@0x1e8:32") != std::string::npos) {
            const std::size_t first = line.find_first_not_of(' ');
            store = line.substr(first, line.find(':') - first);
        }
    ASSERT_FALSE(store.empty());
    Result r = RunZq7(dir, {"-c", "s.zq7"},
                      "SYStem.CPU H8S2377\nSYStem.Up\nsYmbol.SourcePATH.Set " + std::string(ZQ7_E2E_SOURCES) +
                          "\nData.LOAD.COFF " + base + ".coff /INT16\nRegister.Set PC _start\nBreak.Set 0x" + store +
                          "\nGo\nWAIT !STATE.RUN() 2.s\nVar.Ref\nQUIT\n");
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string screen = Read(dir.path / "screen.txt");
    EXPECT_EQ(WindowRows(screen, "Var.Ref"),
              (std::vector<std::string>{"( last = 0", "( s = 1", "  return = ?", "( i = 0", "( counter = 0"}))
        << screen;
}

// A debugger variable in the macro listing, out of date once the program is loaded again.
TEST(VarWindowE2e, NewVariablesAreListedAndGoOutOfDateWithTheProgram) {
    Dir dir;
    const std::string screen =
        RunScreen(dir, "Var.NEW unsigned char \\flag\n" + kLoad + "Var.NEW \\count\nPMACRO\n");
    const std::vector<std::string> rows = WindowRows(screen, "PMACRO");
    ASSERT_FALSE(rows.empty()) << screen;
    const std::string text = [&] {
        std::string all;
        for (const std::string& l : rows) all += l + "\n";
        return all;
    }();
    EXPECT_NE(text.find("(unsigned char) \\flag (out of date)"), std::string::npos) << screen;
    EXPECT_NE(text.find("(int) \\count\n"), std::string::npos) << screen;
}

// The fixed table: the members in columns behind separator cells under a header line of their
// names, "index" over the index column.
TEST(VarWindowE2e, FixedTableAndChainColumns) {
    Dir dir;
    const std::string screen = RunScreen(dir, "Var.FixedTABle pairs\nVar.FixedCHAIN n1 n1.next\n");
    const std::string pad(22, ' ');
    // Each member behind its separator (the cell after the index's), numbers at their fixed widths.
    EXPECT_EQ(BodyRows(screen, "Var.FixedTABle pairs"),
              (std::vector<std::string>{pad + "  index.. val   . next", pad + "0x0 (0)..     1 .0x00000000", pad + "0x1 (1)..    20 .0x0000010C",
                                        pad + "0x2 (2)..   300 .0x00000000"}))
        << screen;
    EXPECT_EQ(BodyRows(screen, "Var.FixedCHAIN n1 n1.next"),
              (std::vector<std::string>{pad + "  index.. val   . next", pad + "0x0 (0)..    11 .0x0000010C", pad + "0x1 (1)..    22 .0x00000000"}))
        << screen;
}
#endif

}  // namespace
