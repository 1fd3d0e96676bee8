// The file viewers and the screen log in the real program with the headless display: the screen
// model it writes at shut-down and the log file it recorded.
#include <gtest/gtest.h>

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
