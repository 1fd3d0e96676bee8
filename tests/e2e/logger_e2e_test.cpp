// The Logger through the program itself on the simulator: logdemo's logging routine fills the ring
// its control block describes, and the records come back in the program's order with its
// addresses, data and time stamps, through the list, the functions and the data files.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_support.h"

using namespace e2e;

namespace {

#ifdef ZQ7_E2E_PROGRAMS
std::string Start() {
    return "SYStem.CPU H8S2377\nSYStem.Up\nData.LOAD.COFF " + std::string(ZQ7_E2E_PROGRAMS) +
           "/logdemo-h8300s.coff /INT16\nRegister.Set PC _start\n";
}
const char* kSetUp =
    "Logger.ADDRESS _logctl\nLogger.SIZE 256.\nLogger.Mode Create ON\nLogger.TimeStamp Up\n"
    "Logger.TimeStamp Rate 1000000.\nLogger.Arm\n";
const char* kRun = "Break.Set _start_stop\nGo\nWAIT !STATE.RUN() 5.s\n";

Result LoggerRun(const Dir& dir, const std::string& commands) {
    dir.Write("c.zq7", "SCREEN=\n\nKEY=\n\nRXN=SIM\n\n");
    return RunZq7(dir, {"-c", "c.zq7"}, Start() + commands + "QUIT\n");
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.find("sample") != std::string::npos) lines.push_back(line);
    return lines;
}

std::uint32_t Le32(const std::string& b, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<std::uint8_t>(b[at + static_cast<std::size_t>(i)]);
    return v;
}
std::uint64_t Le64(const std::string& b, std::size_t at) { return Le32(b, at) | static_cast<std::uint64_t>(Le32(b, at + 4)) << 32; }

TEST(LoggerE2e, TheProgramsRecordsListInItsOrderAroundTheTrigger) {
    Dir dir;
    Result r = LoggerRun(dir, std::string(kSetUp) + kRun +
                            "PRINT \"n=\" L.RECORDS() \" state=\" L.STATE()\nPRinTer.FILE live.lst\nLogger.List\nWinPRT\n"
                            "Logger.SAVE log.ad\nLogger.SAVE packed.ad /PACK\nLogger.EXPORT log.ax\n"
                            "Logger.LOAD packed.ad\nPRinTer.FILE file.lst\nLogger.List /FILE\nWinPRT\n"
                            "Logger.LOAD log.ax\n");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("logger triggered"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("logger stopped"), std::string::npos) << r.out;
    // 41 records up to the trigger at value 40 and ten after it; the trigger record is record 0.
    EXPECT_NE(r.out.find("n=51 state=0"), std::string::npos) << r.out;
    const std::vector<std::string> live = Lines(Read(dir.path / "live.lst"));
    ASSERT_GE(live.size(), 10u) << Read(dir.path / "live.lst");
    EXPECT_EQ(live[0].substr(0, 11), "-0000000040");
    for (std::size_t i = 0; i < live.size(); ++i) {
        char data[8];
        std::snprintf(data, sizeof data, "%04X", static_cast<unsigned>(i));
        EXPECT_NE(live[i].find(std::string("wr-word  ") + data), std::string::npos) << live[i];
    }
    // The saved file read back lists the same records; an export is no data file.
    EXPECT_EQ(Lines(Read(dir.path / "file.lst")), live);
    EXPECT_NE(r.out.find("no analyzer data file"), std::string::npos) << r.out;
    // The file: magic, information block, 32 bytes per record with the time of 100 ticks each at
    // 12,800 time units a tick.
    const std::string f = Read(dir.path / "log.ad");
    ASSERT_EQ(f.size(), 64u + 51u * 32u);
    EXPECT_EQ(f.substr(0, 30), "quarnex logger data           ");
    EXPECT_EQ(f[30], '\x1A');
    EXPECT_EQ(f[31], '\0');
    EXPECT_EQ(f.substr(32, 8), std::string("\0\0\1\0\0\0\6\0", 8));
    EXPECT_EQ(Le32(f, 40), 32u);
    EXPECT_EQ(Le32(f, 44), 51u);
    EXPECT_EQ(Le32(f, 48), 10u);
    for (std::uint32_t i = 0; i < 51; ++i) {
        const std::size_t at = 64 + 32 * i;
        EXPECT_EQ(Le32(f, at + 8), 0x21000000u);
        EXPECT_EQ(f[at + 13], 2);
        EXPECT_EQ(static_cast<std::uint8_t>(f[at + 19]), i);
        EXPECT_EQ(Le64(f, at + 24), (i + 1) * 100ull * 12800ull);
    }
    // The export's times are nanoseconds: 100 ticks of 1 us.
    const std::string x = Read(dir.path / "log.ax");
    EXPECT_EQ(x.substr(0, 26), "quarnex logger export data");
    EXPECT_EQ(Le64(x, 64 + 32 + 20) - Le64(x, 64 + 20), 100000u);
    EXPECT_GT(Read(dir.path / "log.ad").size(), Read(dir.path / "packed.ad").size());
}

TEST(LoggerE2e, StatesRatesAndFilesRefuseWhatTheyCannotDo) {
    Dir dir;
    Result r = LoggerRun(dir,
                   "Logger.RESet\nPRINT \"reset=\" L.STATE()\nLogger.Arm\nPRINT \"noaddr=\" L.STATE()\n"
                   "Logger.ADDRESS _logctl\nPRINT \"addr=\" L.STATE()\nLogger.SIZE 16777217.\nLogger.SIZE 256.\n"
                   "Logger.Mode Create ON\nLogger.TimeStamp Down\nLogger.TimeStamp Rate 0.\n"
                   "Logger.TimeStamp Rate 0x100000000\nLogger.TimeStamp Rate 1000000.\nLogger.Arm\n"
                   "PRINT \"armed=\" L.STATE()\nLogger.SAVE armed.ad\n" +
                       std::string(kRun) + "Logger.SAVE down.ad\n");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("reset=4"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("noaddr=4"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("addr=0"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("armed=1"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("syntax error"), std::string::npos) << r.out;       // Rate 0
    EXPECT_NE(r.out.find("value too large"), std::string::npos) << r.out;    // SIZE and Rate
    EXPECT_NE(r.out.find("analyzer is armed"), std::string::npos) << r.out;
    EXPECT_FALSE(std::filesystem::exists(dir.path / "armed.ad"));
    // Counting down: the counter taken negative.
    const std::string f = Read(dir.path / "down.ad");
    ASSERT_GE(f.size(), 64u + 32u);
    EXPECT_EQ(static_cast<std::int64_t>(Le64(f, 64 + 24)), -100ll * 12800ll);
}

// The on-chip trace exists on no H8: after the reset its group is hidden; neither it nor the
// Logger stores anything.
TEST(LoggerE2e, TheOnchipTraceIsHiddenAndNeitherStoresSettings) {
    Dir dir;
    Result r = LoggerRun(dir, std::string(kSetUp) + "Onchip.SIZE 10.\nSTOre s.cmm LOGGER ONCHIP\nPRINT \"done\"\n");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("command locked\ndone"), std::string::npos) << r.out;
    const std::string stored = Read(dir.path / "s.cmm");
    EXPECT_EQ(stored.find("LOGGER."), std::string::npos) << stored;
    EXPECT_EQ(stored.find("ONCHIP."), std::string::npos) << stored;
}
#endif

}  // namespace
