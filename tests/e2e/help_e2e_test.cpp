// The online manual the build makes, read by the real program with the headless display: HELP of
// a command, the command tree, the searches by word and by text and the directory each open a
// window that shows a topic.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e_support.h"

using namespace e2e;

namespace {

// The rows of the window the command opened, as the screen model holds them.
std::vector<std::string> HelpWindow(const std::string& command, const std::string& title, std::string* screen) {
    Dir dir;
    dir.Write("h.zq7", "SCREEN=\nTEXT=screen.txt\nLINES=60\n\nKEY=\n\n");
    const Result r = RunZq7(dir, {"-c", "h.zq7"}, "B::\nWinPOS 0. 0. 80. 50.\n" + command + "\nQUIT\n");
    EXPECT_EQ(r.code, 0) << command << r.out << r.err;
    *screen = Read(dir.path / "screen.txt");
    // The words found, on the message line (echoed to standard output: QUIT clears the line).
    if (command.rfind("HELP.About", 0) == 0) {
        EXPECT_NE(r.out.find("about:  " + command.substr(11)), std::string::npos) << r.out;
    }
    return WindowRows(*screen, title);
}

bool Holds(const std::vector<std::string>& rows, const std::string& text) {
    for (const std::string& row : rows)
        if (row.find(text) != std::string::npos) return true;
    return false;
}

}  // namespace

TEST(HelpE2e, CommandsOpenTheirTopics) {
    struct Case {
        const char* command;
        const char* title;
        std::vector<const char*> shown;   // texts some row of the window holds
    } cases[] = {
        {"HELP Break.Set", "HELP", {"Break.Set", "Break.Set <address>"}},
        {"HELP B.S", "HELP", {"Break.Set <address>"}},
        {"HELP Data.dump", "HELP", {"Data.dump", "Data.dump <address>"}},
        {"HELP.TREE", "HELP.TREE", {"SYSTEM", "                         SYSTEM.CPU"}},
        {"HELP.About breakpoint", "HELP", {"breakpoint"}},
        {"HELP.APropos trace", "HELP.APropos", {" - ", "Trace"}},
        {"HELP _GLOBALDIR", "HELP", {"Directory", "  HELP.About, Finds the topic"}},
    };
    for (const Case& c : cases) {
        std::string screen;
        const std::vector<std::string> rows = HelpWindow(c.command, c.title, &screen);
        ASSERT_FALSE(rows.empty()) << c.command << "\n" << screen;
        for (const char* text : c.shown) EXPECT_TRUE(Holds(rows, text)) << c.command << ": " << text << "\n" << screen;
        EXPECT_EQ(screen.find("not in help database"), std::string::npos) << c.command << "\n" << screen;
        // The control bytes of the links and their lists are not drawn.
        EXPECT_FALSE(Holds(rows, "\xC3\xBF")) << c.command << "\n" << screen;
        EXPECT_FALSE(Holds(rows, ";emu:")) << c.command << "\n" << screen;
    }
}
