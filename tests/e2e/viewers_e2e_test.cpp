// The file viewers and the screen log in the real program with the headless display: the screen
// model it writes at shut-down and the log file it recorded.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "e2e_support.h"

using namespace e2e;

namespace {

// Runs the typed lines (then QUIT) with the simulator and a display whose model goes to screen.txt.
Result RunLines(const Dir& dir, const std::string& lines) {
    dir.Write("v.zq7", "RXN=SIM\n\nSCREEN=\nTEXT=screen.txt\n");
    return RunZq7(dir, {"-c", "v.zq7"}, lines + "QUIT\n");
}

std::uint32_t U32(const std::string& b, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<std::uint8_t>(b[at + static_cast<std::size_t>(i)]);
    return v;
}

// An S1 record of 16 bytes at the address, with its checksum.
std::string S1Record(unsigned address) {
    char text[64];
    unsigned sum = 0x13 + (address >> 8) + (address & 0xFF);
    int n = std::snprintf(text, sizeof text, "S113%04X", address);
    for (unsigned i = 0; i < 16; ++i) {
        n += std::snprintf(text + n, sizeof text - static_cast<std::size_t>(n), "%02X", i);
        sum += i;
    }
    std::snprintf(text + n, sizeof text - static_cast<std::size_t>(n), "%02X\n", ~sum & 0xFF);
    return text;
}

}  // namespace

// The log's file is written in blocks through the same request area that holds the list being
// sent: every record past a block boundary keeps the list it was given.
TEST(ViewersE2e, EveryScreenLogRecordKeepsItsWholeList) {
    Dir dir;
    std::string lines = "::\nSLOG.OPEN s.log\n";
    for (int i = 1; i <= 1500; ++i) lines += "PRINT " + std::to_string(i) + ".\n";
    lines += "SLOG.CLOSE\n";
    const Result r = RunLines(dir, lines);
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    const std::string log = Read(dir.path / "s.log");
    ASSERT_GT(log.size(), 2u * 16384u);   // across two of the file layer's block boundaries
    int records = 0;
    std::size_t at = 16;
    while (at + 16 <= log.size()) {
        if (U32(log, at + 12) == 2) {   // a state record: 16 bytes behind its head
            at += 32;
            continue;
        }
        const std::size_t length = static_cast<std::uint8_t>(log[at + 16]) | static_cast<std::uint8_t>(log[at + 17]) << 8;
        ASSERT_LE(at + 18 + length, log.size());
        const std::string body = log.substr(at + 18, length);
        ASSERT_GE(body.size(), 3u) << "record at " << at;
        EXPECT_EQ(body.substr(0, 2), std::string("\x00\x23", 2)) << "record at " << at;
        EXPECT_EQ(body.back(), '\x0d') << "record at " << at;
        ++records;
        at += 18 + length;
    }
    EXPECT_EQ(at, log.size());
    EXPECT_GE(records, 1500);
}

// A first line behind the end of the file shows the file from its first line.
TEST(ViewersE2e, TypeFromALineBehindTheEndShowsTheFileFromItsStart) {
    Dir dir;
    std::string text;
    for (int i = 1; i <= 100; ++i) text += "L" + std::to_string(i) + "\n";
    dir.Write("t100.txt", text);
    struct Case {
        const char* line;
        const char* first;
    } cases[] = {{"100.", "L100"}, {"101.", "L1"}, {"200.", "L1"}};
    std::string lines = "::\n";
    int up = 0;
    for (const Case& c : cases) {
        lines += "WinPOS 0. " + std::to_string(up) + ". 40. 5.\nTYPE t100.txt " + c.line + "\n";
        up += 7;
    }
    const Result r = RunLines(dir, lines);
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    const std::string screen = Read(dir.path / "screen.txt");
    for (const Case& c : cases) {
        const std::vector<std::string> rows = WindowRows(screen, std::string("TYPE t100.txt ") + c.line);
        ASSERT_GE(rows.size(), 2u) << c.line << "\n" << screen;
        EXPECT_EQ(rows[1], c.first) << c.line << "\n" << screen;   // behind the header form's line
    }
}

// DUMP without a file shows the file of the last load error from 128 bytes before its position.
TEST(ViewersE2e, DumpWithoutAFileShowsTheLastLoadError) {
    Dir dir;
    std::string records;
    for (unsigned a = 0x1000; records.size() + 43 <= 989; a += 16) records += S1Record(a);
    ASSERT_EQ(records.size(), 989u);
    std::string bad = S1Record(0x1170);
    bad[1000 - 989] = 'a';   // a lower-case digit at file offset 1000
    dir.Write("bad.s1", records + bad);
    const Result r = RunLines(dir, "B::\nSYStem.CPU H8S2377\nSYStem.Up\nData.LOAD.S1record bad.s1\n"
                                   "WinPOS 0. 0. 80. 6. 21.\nDUMP /WIDTH 8.\n");
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    const std::string screen = Read(dir.path / "screen.txt");
    const std::vector<std::string> rows = WindowRows(screen, "DUMP /WIDTH 8.");
    ASSERT_GE(rows.size(), 3u) << screen;
    EXPECT_EQ(rows[2].substr(0, 21), "       872./00000368 ") << screen;
    EXPECT_EQ(rows[1].substr(0, 21), "            position ") << screen;
}
