// Data.DRAW on the tables of a program run on the built-in simulator, through the real program
// with the headless display: the graph window's ruler and chart as the screen model received them.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "e2e_support.h"

using namespace e2e;

#ifdef ZQ7_E2E_PROGRAMS
constexpr bool kHavePrograms = true;
#else
constexpr bool kHavePrograms = false;
#define ZQ7_E2E_PROGRAMS ""
#endif

namespace {

const std::string kProgram = std::string(ZQ7_E2E_PROGRAMS) + "/draw-h8300s";

// A symbol's address from the cross tools' symbol table.
std::uint32_t Symbol(const std::string& name) {
    std::istringstream in(Read(kProgram + ".nm"));
    std::string value, type, symbol;
    while (in >> value >> type >> symbol)
        if (symbol == name) return static_cast<std::uint32_t>(std::stoul(value, nullptr, 16));
    return 0;
}

std::string Hex(std::uint32_t v) {
    char b[16];
    std::snprintf(b, sizeof b, "0x%X", v);
    return b;
}

// The lines of the screen text from the first one that starts with `title` on, `count` of them.
std::vector<std::string> WindowLines(const std::string& screen, const std::string& title, int count) {
    std::istringstream in(screen);
    std::vector<std::string> lines;
    std::string line;
    bool inside = false;
    while (std::getline(in, line) && static_cast<int>(lines.size()) < count) {
        if (!inside && line.rfind("window ", 0) == 0 && line.find(title) != std::string::npos) inside = true;
        else if (inside) lines.push_back(line);
    }
    return lines;
}

// Runs the program to its end, then the typed lines; the screen model is written at the end.
std::string RunDrawn(const Dir& dir, const std::string& lines) {
    dir.Write("draw.zq7", "OS=\nSYS=${ZQ7SYS}\nID=draw\n\nSCREEN=\nTEXT=screen.txt\n\nKEY=\n\nRXN=SIM\n\n");
    dir.Write("job.cmm", "PRINT \"drawn\"\nQUIT\n");
    const std::string start = "B::\nSYStem.CPU H8S2377\nSYStem.Up\nData.LOAD.COFF " + kProgram + ".coff\n" +
                              "Register.Set PC 0x100\nGo\nWAIT !STATE.RUN() 30.s\n";
    const Result r = RunZq7(dir, {"-c", "draw.zq7"}, start + lines + "DO job.cmm\n", {"ZQ7SYS=" + std::string(ZQ7_BINARY_DIR)}, 60);
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    return Read(dir.path / "screen.txt");
}

struct Chart {
    std::string command, labels, marks;
    std::vector<std::pair<int, std::string>> values;   // body line, the value ruler's label there
};
// Both tables span 256 pixels: the ramp one element a pixel (marks every 10, labels every 100),
// the wave two pixels an element (marks every 5, labels every 50), so their marks fall alike.
const char* const kRampLabels = "        <          100.         200.";
const char* const kWaveLabels = "        <           50.         100.";
const char* const kRulerMarks = "        @bdf `bdf `bDf `bdf `bdf @bdf `b";
// The bytes take a pixel row per unit (labels every 0x40), the words 256 units a row (every 10000.).
const std::vector<std::pair<int, std::string>> kRampValues = {{15, "0x0"}, {11, "0x40"}, {7, "0x80"}, {3, "0xC0"}, {2, ""}};
// Var.DRAW shows the unsigned char table in decimal: every 50.
const std::vector<std::pair<int, std::string>> kRampDecimalValues = {{15, "0."}, {12, "50."}, {0, "250."}};
const std::vector<std::pair<int, std::string>> kWaveValues = {{15, "0."}, {13, "10000."}, {1, "60000."}, {0, ""}};
// The tick right of a label is the glyph of a line at the label's pixel row in its cell (0x68 + the
// row from the cell's top): 0. on the bottom row, 10000. 39 rows up.
const std::vector<std::pair<int, char>> kWaveTicks = {{15, 0x77}, {13, 0x70}};

// Each chart's window shows its element ruler, its value ruler (the labels right-aligned left of the
// tick column, the bottom line the value 0) and a body of graphic cells read from the program's
// memory (no emulator error in their place).
void CheckCharts(const std::string& screen, const std::vector<Chart>& charts) {
    for (const Chart& c : charts) {
        SCOPED_TRACE(c.command);
        const std::vector<std::string> w = WindowLines(screen, c.command, 18);
        ASSERT_EQ(w.size(), 18u) << screen;
        EXPECT_EQ(w[0], c.labels) << screen;
        EXPECT_EQ(w[1], c.marks) << screen;
        for (int row = 2; row < 18; ++row) EXPECT_EQ(w[static_cast<std::size_t>(row)].substr(8), std::string(32, '.')) << row;
        for (const auto& [line, label] : c.values)
            EXPECT_EQ(w[static_cast<std::size_t>(2 + line)].substr(0, 7), std::string(7 - label.size(), ' ') + label) << line << "\n" << screen;
    }
}

}  // namespace

// Two charts: 256 bytes at one element a pixel, 128 words at two pixels an element.
TEST(DrawE2e, TheProgramsTablesDrawIntoGraphWindows) {
    if (!kHavePrograms) GTEST_SKIP() << "the H8 cross tools were not found";
    const std::uint32_t ramp = Symbol("_ramp"), wave = Symbol("_wave");
    ASSERT_NE(ramp, 0u);
    ASSERT_NE(wave, 0u);
    Dir dir;
    const std::string rampDraw = "Data.DRAW %Byte D:" + Hex(ramp) + "++0xFF /Points";
    const std::string waveDraw = "Data.DRAW %Decimal %Word D:" + Hex(wave) + "++0xFF /Steps";
    const std::string screen =
        RunDrawn(dir, "WinPOS 0. 0. 40. 18.\n" + rampDraw + "\nWinPOS 50. 0. 40. 18.\n" + waveDraw + "\n");
    CheckCharts(screen, {{rampDraw, kRampLabels, kRulerMarks, kRampValues}, {waveDraw, kWaveLabels, kRulerMarks, kWaveValues}});
    const std::vector<std::string> waveRows = WindowLines(screen, waveDraw, 18);
    for (const auto& [line, glyph] : kWaveTicks) EXPECT_EQ(waveRows[static_cast<std::size_t>(2 + line)][7], glyph) << line;
}

// Var.DRAW takes the same tables by their names: the same charts.
TEST(DrawE2e, VarDrawTakesTheTablesByTheirNames) {
    if (!kHavePrograms) GTEST_SKIP() << "the H8 cross tools were not found";
    Dir dir;
    const std::string screen = RunDrawn(dir, "WinPOS 0. 0. 40. 18.\nVar.DRAW ramp /Points\nWinPOS 50. 0. 40. 18.\nVar.DRAW wave /Steps\n");
    CheckCharts(screen, {{"Var.DRAW ramp", kRampLabels, kRulerMarks, kRampDecimalValues}, {"Var.DRAW wave", kWaveLabels, kRulerMarks, kWaveValues}});
}
