// The memory and list windows as a user reads them: the demo program loaded on the simulator,
// windows opened by commands, their rows read from the screen model.
#include <gtest/gtest.h>

#include <iterator>
#include <sstream>
#include <string>

#include "e2e_support.h"

using namespace e2e;

namespace {

#ifdef ZQ7_DEMO_PROGRAM
// The demo loaded, then the commands typed: what they printed, and the screen's text file when
// the screen model writes one.
Result RunOnDemo(Dir& dir, const std::string& screen, const std::string& commands) {
    dir.Write("s.zq7", "SCREEN=\n" + screen + "\nKEY=\n\nRXN=SIM\n\n");
    const Result r = RunZq7(dir, {"-c", "s.zq7"},
                            std::string("B::\nSYStem.CPU H8S2377\nSYStem.Up\nData.LOAD.COFF ") + ZQ7_DEMO_PROGRAM +
                                "\n" + commands + "QUIT\n");
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    return r;
}

// The screen after the commands, typed once the demo is loaded with the PC at its start.
std::string DemoScreen(const std::string& commands) {
    Dir dir;
    RunOnDemo(dir, "TEXT=screen.txt\n", "Register.Set PC _start\n" + commands);
    return Read(dir.path / "screen.txt");
}

// What the commands printed, typed once the demo is loaded.
std::string DemoOutput(const std::string& commands) {
    Dir dir;
    return RunOnDemo(dir, "", commands).out;
}

// The body of the row of an address in the numbered window ("" when it is not there).
std::string Row(const std::string& screen, int window, const std::string& address) {
    std::istringstream in(screen);
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("window ")) inside = line.starts_with("window " + std::to_string(window) + " ");
        const std::size_t at = line.find(address + "|");
        if (inside && at != std::string::npos) return line.substr(at + address.size() + 1);
    }
    return "";
}

// Labels stand in their column, and operands that name a symbol's address show the symbol: as a
// comment behind the absolute operands, or in their place with symbolic operands chosen.
TEST(ListE2e, LabelsAndSymbolicOperands) {
    const std::string screen = DemoScreen(
        "SETUP.DIS 2.\nWinPOS 0. 0. 78. 6.\nData.ListAsm fill\nWinPOS 0. 7. 78. 6.\nData.ListAsm _start\n"
        "SETUP.DIS , , , , , , sYmbol\nWinPOS 0. 14. 78. 6.\nData.ListAsm _start\n");
    // A code column of 6 (two bytes and the cut marker), then the label column of 10.
    EXPECT_EQ(Row(screen, 0, "P:000188").substr(0, 16), "0100. _fill:    ") << screen;
    EXPECT_EQ(Row(screen, 0, "P:00018C").substr(6, 10), std::string(10, ' ')) << screen;
    const std::string absolute = Row(screen, 1, "P:000106");
    EXPECT_NE(absolute.find("jsr     @236"), std::string::npos) << screen;
    EXPECT_NE(absolute.find("; @main"), std::string::npos) << screen;
    const std::string symbolic = Row(screen, 2, "P:000106");
    EXPECT_NE(symbolic.find("jsr     @main"), std::string::npos) << screen;
    EXPECT_NE(symbolic.find("; @236"), std::string::npos) << screen;
    // An immediate that is no symbol's address keeps its number.
    EXPECT_NE(Row(screen, 2, "P:00010C").find("bra     10C"), std::string::npos) << screen;
}

// SETUP.DIS's number formats reach new list windows: the immediate in the chosen base, the other
// base as the comment, the decimal form signed or unsigned; Hex after Unsigned stays unsigned.
TEST(ListE2e, SetupDisNumberFormatsShapeTheImmediates) {
    struct Case {
        const char* keywords;
        const char* row;   // the mnemonic and the comment of cmp.w #0xFFFE,r2
    };
    const Case cases[] = {
        {"Hex Signed", "cmp.w   #0xFFFE,r2       ; #-2,r2"},
        {"Decimal", "cmp.w   #-2,r2           ; #0xFFFE,r2"},
        {"Decimal Unsigned", "cmp.w   #65534,r2        ; #0xFFFE,r2"},
        {"Unsigned Hex", "cmp.w   #0xFFFE,r2       ; #65534,r2"},
    };
    std::string commands = "Data.Set P:0x400000 0x79 0x22 0xFF 0xFE\n";
    for (std::size_t k = 0; k < std::size(cases); ++k)
        commands += std::string("SETUP.DIS 2. , , , , , , ") + cases[k].keywords + "\nWinPOS 0. " + std::to_string(3 * k) +
                    ". 78. 2.\nData.ListAsm P:0x400000--P:0x400003\n";
    const std::string screen = DemoScreen(commands);
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        const std::string row = Row(screen, static_cast<int>(k), "P:400000");
        ASSERT_NE(row.find("cmp.w"), std::string::npos) << screen;
        EXPECT_EQ(row.substr(row.find("cmp.w")), cases[k].row) << cases[k].keywords << "\n" << screen;
    }
}

// An open access log shows the accesses made after it opened.
TEST(AccessLogE2e, AnOpenLogShowsTheLaterAccesses) {
    const std::string screen = DemoScreen(
        "WinPOS 0. 0. 78. 6.\nData.LOG 8.\nData.Set 0x400000 0x11 0x22\nPRINT D.L(0x400000)\n");
    EXPECT_NE(screen.find("WRITE .  D:400000--400001.    1..11 22 "), std::string::npos) << screen;
    EXPECT_NE(screen.find("READ  .  D:400000--400003.    4..11 22 00 00 "), std::string::npos) << screen;
}

// A string in a data list stands for all its characters: a search matches the whole string only,
// and a range is filled with the string over and over.
TEST(DataE2e, AStringInADataListIsAllItsCharacters) {
    const std::string out = DemoOutput(
        "Data.Set 0x400000--0x40001F 0\nData.Set 0x400011 0x41 0x42 0x43\n"
        "Data.Find 0x400000--0x40001F \"BX\"\nPRINT \"@\" FOUND()\n"
        "Data.Find 0x400000--0x40001F \"BC\"\nPRINT \"@\" FOUND() \" \" TRACK.ADDRESS()\n"
        "Data.Set 0x400000--0x400005 \"AB\"\nPRINT \"@\" Data.Long(D:0x400000) \" \" Data.Word(D:0x400004)\n");
    EXPECT_NE(out.find("data 42 58 not found in D:0x400000--0x40001F\n@FALSE\n"), std::string::npos) << out;
    EXPECT_NE(out.find("data 42 43 found in D:0x400000--0x40001F at D:0x400012\n@TRUE  D:0x400012\n"),
              std::string::npos) << out;
    EXPECT_NE(out.find("@41424142 4142\n"), std::string::npos) << out;
}
#endif

}  // namespace
