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
        // Each entry centred in its field between the frame cells (not printable: '.'), the
        // group's entries one level further right.
        {"HELP.TREE", "HELP.TREE", {".        SYSTEM        .", "                         .      SYSTEM.CPU      ."}},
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

// HELP.REFERENCE writes a key of the CPU's own topics with the CPU's help name in place of its '+'.
TEST(HelpE2e, TheReferenceWritesTheCpuKeysExpanded) {
    Dir dir;
    dir.Write("h.zq7", "SCREEN=\n\nRXN=SIM\n\n");
    const Result r = RunZq7(dir, {"-c", "h.zq7"},
                            "B::\nSYStem.CPU H8S2377\nPRINT \"cpu=\" CPUHELP()\nHELP.REFERENCE ref.txt\nQUIT\n",
                            {"ZQ7SYS=" + std::string(ZQ7_BINARY_DIR)});
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    const std::size_t at = r.out.find("cpu=");
    ASSERT_NE(at, std::string::npos) << r.out;
    const std::string cpu = r.out.substr(at + 4, r.out.find('\n', at) - at - 4);
    ASSERT_FALSE(cpu.empty()) << r.out;
    const std::string ref = Read(dir.path / "ref.txt");
    EXPECT_EQ(ref.find("\n+"), std::string::npos) << ref;
    EXPECT_NE(ref.find("\n__em" + cpu + "__"), std::string::npos) << ref;
}

// With the manual's help file beside it, HELP sends the jump to the external viewer and opens
// no window of its own.
TEST(HelpE2e, WithTheHelpFileFoundHelpJumpsInTheExternalViewer) {
    Dir dir;
    std::filesystem::copy_file(std::filesystem::path(ZQ7_BINARY_DIR) / "man.zq7", dir.path / "man.zq7");
    for (const char* name : {"simman.hlp", "man.hlp", "manhh.hlp"}) dir.Write(name, "help");
    dir.Write("h.zq7", "SCREEN=\nTEXT=screen.txt\n\n");
    const Result r = RunZq7(dir, {"-c", "h.zq7"}, "HELP.DIAG ON\nHELP #FILE_ERRNFD\nQUIT\n",
                            {"ZQ7SYS=" + dir.path.string()});
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    const std::string screen = Read(dir.path / "screen.txt");
    // The echo of the jump, in AREA.
    const std::string jump = "JI(\"" + dir.path.string() + "/";
    const std::size_t at = r.out.find(jump);
    ASSERT_NE(at, std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(".hlp\",\".FILE_ERRNFD\")", at), r.out.find('"', at + jump.size()) - 4) << r.out;
    EXPECT_TRUE(WindowRows(screen, ": HELP").empty()) << screen;
}
