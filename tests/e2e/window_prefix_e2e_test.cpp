// Typed window commands through the real program and the headless display: the creation prefixes
// that a window's title carries, the script list that STOre writes and replays, and the results
// that reach message area 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_support.h"

using namespace e2e;

namespace {

Result RunTyped(const Dir& dir, const std::string& lines) {
    dir.Write("c.zq7", "SCREEN=\nTEXT=screen.txt\n\nRXN=SIM\n\n");
    return RunZq7(dir, {"-c", "c.zq7"}, lines + "QUIT\n");
}

// The title of each window in the screen model, in the order the model lists them.
std::vector<std::string> Titles(const std::string& screen) {
    std::vector<std::string> titles;
    std::size_t at = 0;
    while ((at = screen.find("window ", at)) != std::string::npos) {
        const std::size_t head = screen.find(": ", at), end = screen.find('\n', at);
        if (head < end) titles.push_back(screen.substr(head + 2, end - head - 2));
        at = end;
    }
    return titles;
}

// The lines of a text without their leading and trailing blanks.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) {
        const std::size_t first = l.find_first_not_of(' '), last = l.find_last_not_of(' ');
        lines.push_back(first == std::string::npos ? std::string() : l.substr(first, last - first + 1));
    }
    return lines;
}

// A row that holds the text.
bool Contains(const std::vector<std::string>& rows, const std::string& text) {
    for (const std::string& r : rows)
        if (r.find(text) != std::string::npos) return true;
    return false;
}

}  // namespace

// Prefixes in a row add up: the title names each one (as the command that opens the window again).
TEST(WindowPrefixE2e, CombinedPrefixesAllReachTheTitle) {
    struct Case {
        const char* typed;
        const char* title;
    };
    const Case cases[] = {
        {"WinResist.WinBack.PMACRO", "B::wb.wr.PMACRO"},
        {"WB.WF.PLIST", "B::wf.wb.PLIST"},
        {"WinBack.WinResist.AREA", "B::wb.wr.AREA"},
    };
    for (const Case& c : cases) {
        Dir dir;
        const Result r = RunTyped(dir, std::string(c.typed) + "\n");
        ASSERT_EQ(r.code, 0) << r.out << r.err;
        const std::vector<std::string> titles = Titles(Read(dir.path / "screen.txt"));
        EXPECT_EQ(titles, std::vector<std::string>{c.title}) << c.typed;
    }
}

// The resist flag given behind another prefix is kept: the window survives WinCLEAR.
TEST(WindowPrefixE2e, AResistWindowOpenedUnderTwoPrefixesSurvivesWinClear) {
    Dir dir;
    const Result r = RunTyped(dir, "WinResist.WinBack.PMACRO\nWinCLEAR\nPRINT WINDOW.NAME(W000)\n");
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("TRUE"), std::string::npos) << r.out;
    EXPECT_EQ(Titles(Read(dir.path / "screen.txt")), std::vector<std::string>{"B::wb.wr.PMACRO"});
}

// A stored script list opens again when the settings are replayed; its file and cursor line show
// on its footer.
TEST(WindowPrefixE2e, AStoredScriptListIsOpenedAgainByTheReplay) {
    Dir dir;
    dir.Write("lp.cmm", "&i=0\nagain:\n&i=&i+1\nIF &i<3\n  GOTO again\nPRINT \"done\"\n");
    const std::string lp = (dir.path / "lp.cmm").string();
    Result r = RunTyped(dir, "PSTEP\nDO lp.cmm\nPLIST\nSTOre st.cmm WIN\n");
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    const std::vector<std::string> rows = WindowRows(Read(dir.path / "screen.txt"), "B::PLIST");
    EXPECT_TRUE(Contains(rows, "file: " + lp + " line: 1.")) << Read(dir.path / "screen.txt");
    const std::string stored = Read(dir.path / "st.cmm");
    const std::vector<std::string> lines = Lines(stored);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "PLIST"), lines.end()) << stored;

    r = RunTyped(dir, "PLIST\nSTOre st.cmm WIN\nWinCLEAR\nDO st.cmm\nPRINT WINDOW.NAME(W000)\n");
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_EQ(r.out.find("unknown command"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("TRUE"), std::string::npos) << r.out;
}

// PBREAK's result is a command's result: message area 0 keeps it.
TEST(WindowPrefixE2e, PbreakResultsReachMessageAreaZero) {
    Dir dir;
    const Result r = RunTyped(dir, "PBREAK\nPBREAK 5.\nAREA\n");
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    const std::vector<std::string> area = WindowRows(Read(dir.path / "screen.txt"), "B::AREA");
    EXPECT_TRUE(Contains(area, "no breakpoint")) << Read(dir.path / "screen.txt");
    EXPECT_TRUE(Contains(area, "breakpoint at line 5. in all files")) << Read(dir.path / "screen.txt");
}
