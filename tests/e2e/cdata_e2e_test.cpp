// C data as a C programmer meets it: one small program (tests/e2e/programs/hl.c) built for each
// CPU class, its values printed, compared, assigned and its frames unwound by zq7 on the simulator.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_support.h"

using namespace e2e;

namespace {

#ifdef ZQ7_E2E_PROGRAMS
struct Cpu {
    const char* name;
    const char* cpu;
};
const Cpu kCpus[] = {{"h8300", "H8300"}, {"h8300h", "H83048"}, {"h8300s", "H8S2377"}};

struct Session {
    std::string out;     // what the commands printed
    std::string screen;  // the windows at the end
};

// The commands typed after the program is loaded with the PC at its start (a failing command does
// not end the session).
Session RunHl(Dir& dir, const Cpu& c, const std::string& commands) {
    dir.Write("s.zq7", "SCREEN=\nTEXT=screen.txt\n\nKEY=\n\nRXN=SIM\n\n");
    Result r = RunZq7(dir, {"-c", "s.zq7"},
                      std::string("SYStem.CPU ") + c.cpu + "\nSYStem.Up\nData.LOAD.COFF " + ZQ7_E2E_PROGRAMS + "/hl-" +
                          c.name + ".coff\nRegister.Set PC _start\n" + commands + "QUIT\n");
    EXPECT_EQ(r.code, 0) << r.err;
    return {r.out, Read(dir.path / "screen.txt")};
}

struct Row {
    const char* command;
    const char* expected;  // the first line the command prints
};

// Each row's command behind a marker line; the line after each marker is that row's output.
void CheckRows(const Cpu& c, const std::string& before, const std::vector<Row>& rows, const std::string& script = "") {
    std::string commands = before;
    for (std::size_t k = 0; k < rows.size(); ++k)
        commands += "PRINT \"@" + std::to_string(k) + "\"\n" + rows[k].command + "\n";
    Dir dir;
    dir.Write("if.cmm", script);
    const Session s = RunHl(dir, c, commands);
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const std::string marker = "@" + std::to_string(k) + "\n";
        const std::size_t at = s.out.find(marker);
        ASSERT_NE(at, std::string::npos) << c.name << " " << rows[k].command << "\n" << s.out;
        const std::size_t from = at + marker.size();
        EXPECT_EQ(s.out.substr(from, s.out.find('\n', from) - from), rows[k].expected) << c.name << " " << rows[k].command;
    }
}

// A character array with a NUL in it prints every cell, and what follows it stays on the line:
// its closing parenthesis, a later member, a later expression.
TEST(CDataE2e, NulCellsInCharArraysEndNothing) {
    for (const Cpu& c : kCpus) {
        CheckRows(c, "", {
            {"Var.PRINT g_out.in.tag g_out.col", "('h', 'e', 'l', 'l', 'o', '.')BLUE"},
            {"Var.PRINT g_out", "(id = 305419896, in = (s = -7, tag = ('h', 'e', 'l', 'l', 'o', '.')), col = BLUE, bytes = (1, 2, 3))"},
            {"Var.PRINT %Ascii g_int g_schar", "'\x83.''\xFB'"},
        });
    }
    // Var.WRITE writes the same whole line.
    Dir dir;
    RunHl(dir, kCpus[2], "OPEN #1 out.txt /Create\nVar.WRITE #1 g_out.in g_col\nCLOSE #1\n");
    const std::string written = Read(dir.path / "out.txt");
    EXPECT_EQ(written.substr(0, written.find('\n')), "(s = -7, tag = ('h', 'e', 'l', 'l', 'o', '.'))BLUE") << written;
}

// An enum variable equals its own negative constant, in Var.PRINT, Var.IF and a breakpoint's
// condition; the constant compared with a plain number stays an int.
TEST(CDataE2e, AnEnumEqualsItsNegativeConstant) {
    for (const Cpu& c : kCpus) {
        CheckRows(c, "", {
            {"Var.PRINT g_col==BLUE", "1"},
            {"Var.PRINT g_col!=BLUE", "0"},
            {"Var.PRINT g_out.col==BLUE", "1"},
            {"Var.PRINT g_col==GREEN", "0"},
            {"Var.PRINT g_col==-3", "0"},
            {"DO if.cmm", "then else"},
            {"Var.Assign g_col=GREEN\nVar.PRINT g_col", "GREEN"},
            {"Var.Assign g_col=BLUE\nVar.PRINT g_col", "BLUE"},
        }, "Var.IF g_col==BLUE\n  &a=\"then\"\nELSE\n  &a=\"else\"\nVar.IF g_out.col!=BLUE\n  &b=\"then\"\nELSE\n  &b=\"else\"\n"
           "PRINT \"&a &b\"\n");
        Dir dir;
        const Session s = RunHl(dir, c, "Break.Set many /VarCONDition g_col==BLUE\nGo\nWAIT !STATE.RUN() 2.s\n"
                                      "PRINT \"at=\" Register(PC)==ADDRESS.OFFSET(many)\n");
        EXPECT_NE(s.out.find("at=TRUE"), std::string::npos) << c.name << "\n" << s.out;
    }
}

// Decimal constants take the nearest number of the variable's format: the bit patterns written,
// and the constants printed.
TEST(CDataE2e, DecimalFloatConstantsAreRounded) {
    for (const Cpu& c : kCpus) {
        CheckRows(c, "", {
            {"Var.Assign g_float=0.1\nPRINT Data.Long(D:g_float)", "3DCCCCCD"},
            {"Var.Assign g_float=1e30\nPRINT Data.Long(D:g_float)", "7149F2CA"},
            {"Var.Assign g_float=3.3\nPRINT Data.Long(D:g_float)", "40533333"},
            {"Var.Assign g_float=0.375\nPRINT Data.Long(D:g_float)", "3EC00000"},
            {"Var.Assign g_float=0.1\nVar.PRINT g_float", "0.1"},
            {"Var.PRINT 0.1", "0.1"},
            {"Var.PRINT 1e30", "1.0e+30"},
        });
    }
}

// A string literal assigned to a char array is copied into it with its zero; one longer than the
// array is cut at the array's end and leaves the variable behind it alone.
TEST(CDataE2e, AStringLiteralIsCopiedIntoACharArray) {
    for (const Cpu& c : kCpus) {
        CheckRows(c, "", {
            {"Var.Assign g_str=\"abc\"\nVar.PRINT g_str", "('a', 'b', 'c', '.', 'o', 'r', 'l', 'd', '.', '.', '.', '.')"},
            {"Var.Assign g_str=\"x\\ty\"\nVar.PRINT %Decimal g_str[1] g_str[3]", "90"},
            {"Var.Assign g_str=\"0123456789abcdef\"\nVar.PRINT g_str[11] g_schar", "'b''\xFB'"},
        });
    }
}
// Var.Call sets the call up and leaves the target at the function's entry with its arguments in
// place, without a message; running to the return gives the function's result.
TEST(CDataE2e, VarCallLeavesTheTargetAtTheFunctionsEntry) {
    for (const Cpu& c : kCpus) {
        Dir dir;
        dir.Write("call.cmm", "Break.Set many\nGo\nWAIT !STATE.RUN() 2.s\nVar.Call add(2,3)\n"
                              "PRINT \"at=\" Register(PC)==ADDRESS.OFFSET(add) \" \" Register(R0) \" \" Register(R1)\n"
                              "Go.Return\nWAIT !STATE.RUN() 2.s\nPRINT \"result=\" Register(R0)\n");
        const Session s = RunHl(dir, c, "DO call.cmm\n");
        EXPECT_NE(s.out.find("at=TRUE  2 3"), std::string::npos) << c.name << "\n" << s.out;
        EXPECT_NE(s.out.find("result=5"), std::string::npos) << c.name << "\n" << s.out;
        EXPECT_EQ(s.out.find("inconsistent"), std::string::npos) << c.name << "\n" << s.out;
    }
}
// The frames where the frame pointer does not yet (or no longer) point into the function's own
// frame: at its entry and on the return instruction after Go.Return; and the register view moved
// into the callers, with their frame and stack pointers. Parameters read in the frame they belong
// to and the chain ends at the start-up code.
TEST(CDataE2e, FramesAtEntryAtTheReturnAndUpTheChain) {
    struct Case {
        const char* commands;  // after stopping at the line of the innermost recursion's return
        const char* values;    // n and acc there, one a line
        std::vector<std::string> frames;
    };
    const std::string tail[] = {"-005.recurse(n=5, acc=1)", "-006.main()", "-007.start_stop(asm)", "---- end of frame"};
    const Case cases[] = {
        {"", "0\n16\n", {"-000 recurse(n=0, acc=16)", "-001 recurse(n=1, acc=15)"}},
        {"Go.Return\nWAIT !STATE.RUN() 2.s\n", "0\n16\n", {"-000 recurse(n=0, acc=16)", "-001 recurse(n=1, acc=15)"}},
        {"Register.Up\n", "1\n15\n", {"-001 recurse(n=1, acc=15)", "-002 recurse(n=2, acc=13)"}},
        {"Register.Up\nRegister.Up\n", "2\n13\n", {"-002 recurse(n=2, acc=13)", "-003 recurse(n=3, acc=10)"}},
        {"Register.Up\nRegister.Up\nRegister.Down\n", "1\n15\n", {"-001 recurse(n=1, acc=15)", "-002 recurse(n=2, acc=13)"}},
    };
    for (const Cpu& c : kCpus) {
        for (const Case& k : cases) {
            Dir dir;
            const Session s = RunHl(dir, c, std::string("Break.Set \\hl\\27\nGo\nWAIT !STATE.RUN() 2.s\n") + k.commands +
                                                "PRINT \"@n\"\nVar.PRINT n\nVar.PRINT acc\nVar.Frame\n");
            EXPECT_NE(s.out.find(std::string("@n\n") + k.values), std::string::npos) << c.name << " " << k.commands << "\n" << s.out;
            std::vector<std::string> rows = WindowRows(s.screen, "Var.Frame");
            ASSERT_GE(rows.size(), 3u) << s.screen;
            EXPECT_EQ(std::vector<std::string>(rows.begin() + 1, rows.begin() + 3), k.frames) << c.name << " " << k.commands;
            const auto end = std::find(rows.begin(), rows.end(), "---- end of frame");
            ASSERT_NE(end, rows.end()) << c.name << " " << k.commands << "\n" << s.screen;
            ASSERT_GE(end - rows.begin(), 4) << s.screen;
            EXPECT_EQ(std::vector<std::string>(end - 3, end + 1), std::vector<std::string>(tail, tail + 4))
                << c.name << " " << k.commands << "\n" << s.screen;
        }
        // At a function's first instruction the parameters lie in the frame its entry code is
        // about to build (below the return address and the saved frame pointer), and the caller's
        // frame follows directly.
        Dir dir;
        const int fp = std::string(c.name) == "h8300" ? 2 : 4;
        const Session s = RunHl(dir, c, "Break.Set many\nGo\nWAIT !STATE.RUN() 2.s\nPRINT \"p1at=\" V.VALUE(&p1)+" +
                                            std::to_string(fp + 2) + "==Register(SP)\nVar.Frame\n");
        EXPECT_NE(s.out.find("p1at=TRUE"), std::string::npos) << c.name << "\n" << s.out;
        const std::vector<std::string> rows = WindowRows(s.screen, "Var.Frame");
        ASSERT_GE(rows.size(), 5u) << s.screen;
        EXPECT_EQ(rows[1].rfind("-000 many(p1=", 0), 0u) << c.name << "\n" << s.screen;
        EXPECT_EQ(std::vector<std::string>(rows.begin() + 2, rows.begin() + 5),
                  (std::vector<std::string>{"-001 main()", "-002 start_stop(asm)", "---- end of frame"}))
            << c.name << "\n" << s.screen;
    }
}
// Two information windows open: each keeps showing the symbol it was opened for after a redraw.
TEST(CDataE2e, EachSymbolInfoWindowKeepsItsSymbol) {
    Dir dir;
    const Session s = RunHl(dir, kCpus[2], "sYmbol.INFO g_col\nsYmbol.INFO n1\nStep\n");
    const std::vector<std::string> first = WindowRows(s.screen, "sYmbol.INFO g_col");
    const std::vector<std::string> second = WindowRows(s.screen, "sYmbol.INFO n1");
    ASSERT_GE(first.size(), 3u) << s.screen;
    ASSERT_GE(second.size(), 3u) << s.screen;
    EXPECT_EQ(first[0], "\\\\hl-h8300s\\Global\\g_col") << s.screen;
    EXPECT_EQ(first[2], "  D:000226--000227     global static") << s.screen;
    EXPECT_EQ(second[0], "\\\\hl-h8300s\\Global\\n1") << s.screen;
}

// The names the symbol browser window lists.
std::vector<std::string> BrowsedNames(const std::string& screen) {
    std::vector<std::string> names;
    for (const std::string& row : WindowRows(screen, "sYmbol.Browse")) {
        const std::size_t at = row.find("\\ ");
        if (row.rfind("form:", 0) == 0 || at == std::string::npos) continue;
        std::istringstream rest(row.substr(at + 2));
        std::string name;
        rest >> name;
        names.push_back(name);
    }
    return names;
}

// A symbol browser pattern matches each level from the deepest up; a lone '*' at the deepest
// level takes any name, but only below the levels above it.
TEST(CDataE2e, BrowsePatternsMatchEveryLevel) {
    struct Case {
        const char* pattern;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"\\Global\\recurse\\*", {"acc", "n", "return"}},
        {"\\hl\\*", {".bss", ".data", ".text"}},
        {"\\Global\\rec*", {"_recurse"}},
        {"\\Global\\many\\p?", {"p1", "p2", "p3"}},
        {"n?", {"_n1", "_n2"}},
    };
    for (const Case& k : cases) {
        Dir dir;
        const Session s = RunHl(dir, kCpus[2], std::string("sYmbol.Browse ") + k.pattern + "\n");
        EXPECT_EQ(BrowsedNames(s.screen), k.names) << k.pattern << "\n" << s.screen;
    }
}

// A browse refused for its pattern (a line path) leaves the browser window opened before it as it
// was: its pattern and its matches.
TEST(CDataE2e, ARefusedBrowseLeavesTheOpenBrowser) {
    Dir dir;
    const Session s = RunHl(dir, kCpus[2], "sYmbol.Browse \\hl\\*\nsYmbol.Browse \\\\hl-h8300s\\hl\\1\n");
    EXPECT_NE(s.out.find("the path names a source line"), std::string::npos) << s.out;
    EXPECT_EQ(BrowsedNames(s.screen), (std::vector<std::string>{".bss", ".data", ".text"})) << s.screen;
}

// Var.INFO of a symbol shows its path, range, storage class and type, the type with its members,
// then the structures it refers to with theirs.
TEST(CDataE2e, VarInfoShowsTheSymbolsInformation) {
    Dir dir;
    const Session s = RunHl(dir, kCpus[2], "Var.INFO g_out\n");
    const std::vector<std::string> rows = WindowRows(s.screen, "Var.INFO g_out");
    ASSERT_GE(rows.size(), 7u) << s.screen;
    EXPECT_EQ(rows[0], "\\\\hl-h8300s\\Global\\g_out") << s.screen;
    EXPECT_EQ(rows[2], "  D:000212--000225     global static") << s.screen;
    EXPECT_EQ(rows[4].rfind("_outer struct(long id, _inner in, _color col, ", 0), 0u) << s.screen;
    EXPECT_EQ(rows[6], "(_inner) struct(short s, char [6] tag)") << s.screen;
}

// The type list shows each named type with its definition.
TEST(CDataE2e, TypeListShowsTheDefinitions) {
    Dir dir;
    const Session s = RunHl(dir, kCpus[2], "WinPOS 0. 0. 78. 20.\nsYmbol.List.Type\n");
    bool found = false;
    for (const std::string& row : WindowRows(s.screen, "sYmbol.List.Type"))
        found = found || row == "_inner                   . struct(short s, char [6] tag)";
    EXPECT_TRUE(found) << s.screen;
}
#endif

}  // namespace
