// The command log: file layout, suspension, comments and the status texts.
#include <string>
#include <vector>

#include "log_fixture.h"

namespace {

// Keeps the message texts a command displays, in order, so a test can check them beside the lines
// in the log file.
struct Log : FileCoreTest {
    std::vector<std::string> shown;
    void SetUp() override {
        FileCoreTest::SetUp();
        // The lambda captures nothing, so it reaches the vector through this static pointer. Each
        // test runs on a new fixture object, so SetUp has to point it at the current one before a
        // message arrives.
        static std::vector<std::string>* sink;
        sink = &shown;
        WIN_SetMessageSink([](const char* t) { sink->push_back(t); });
    }
    int Typed(const char* text) { return CBF_ExecuteWithPrompt(text); }
};

TEST_F(Log, FileStartsWithTheHeaderAndHoldsEveryCommandBehindItsPrompt) {
    ASSERT_EQ(Typed(("LOG.OPEN " + (dir / "session")).c_str()), 1);
    EXPECT_EQ(std::string(COM_LogFileName()), dir / "session.log");
    Typed("RADIX");
    Typed("RADIX D");
    Typed("NOSUCH");   // failed: not logged
    std::vector<std::string> lines = LoggedLines("session.log");
    // Header, empty line and the two accepted commands: LOG.OPEN itself adds no line.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].rfind("// zq7 ", 0), 0u) << lines[0];
    // Seven characters of prefix plus 24 more make 31.
    EXPECT_EQ(lines[0].size(), std::string("// zq7 ").size() + 24) << lines[0];
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], " ::RADIX");
    EXPECT_EQ(lines[3], " ::RADIX D");
}

TEST_F(Log, DefaultNameAndSecondOpen) {
    EXPECT_EQ(CBF_ExecuteCommand("LOG.OPEN"), 1);
    EXPECT_EQ(std::string(COM_LogFileName()), dir / "zq7.log");
    // Opening while a log is open is refused: the current name stays and no second file is made.
    EXPECT_EQ(CBF_ExecuteCommand(("LOG.OPEN " + (dir / "other")).c_str()), 0);
    EXPECT_STREQ(CBF_LastRaisedKey(), "#com_logdef");
    EXPECT_EQ(std::string(COM_LogFileName()), dir / "zq7.log");
    EXPECT_FALSE(FileExists(dir / "other.log"));
    // A file that cannot be made gives the file layer's message and leaves no log.
    COM_CloseLog();
    EXPECT_EQ(CBF_ExecuteCommand(("LOG.OPEN " + (dir / "no/such/dir/x")).c_str()), 0);
    EXPECT_EQ(std::string(CBF_LastRaisedKey()).rfind("#FILE_", 0), 0u) << CBF_LastRaisedKey();
    EXPECT_FALSE(COM_LogIsOpen());
}

TEST_F(Log, OffAndOnNestAndTheStatusShowsEachLevel) {
    OpenLog();
    Typed("LOG.OFF");
    Typed("LOG.OFF");
    Typed("RADIX");   // not logged while suspended
    shown.clear();
    Typed("LOG.ON");
    EXPECT_EQ(COM_LogSuspension(), 1);
    // One LOG.ON displays two texts, the level before it (two OFFs) and the level after it (one).
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], "log to " + (dir / "cmd.log") + " OFF OFF");
    EXPECT_EQ(shown[1], "log to " + (dir / "cmd.log") + " OFF");
    Typed("LOG.ON");   // back to 0: this one is logged, as a comment
    Typed("RADIX H");
    std::vector<std::string> lines = LoggedLines();
    // Header, empty line, the LOG.ON that reached level 0, and RADIX H. The RADIX typed at level 2
    // left no trace.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2], "// ::LOG.ON");
    EXPECT_EQ(lines[3], " ::RADIX H");
    shown.clear();
    Typed("LOG.CLOSE");
    EXPECT_EQ(shown.back(), "log closed.");
}

TEST_F(Log, StatusTextStopsAtTenLevels) {
    OpenLog();
    // Twelve levels, two more than the text has room to show.
    for (int i = 0; i < 12; ++i) Typed("LOG.OFF");
    char text[400];
    COM_LogStatusText(text);
    std::string s = text;
    int offs = 0;
    for (std::size_t at = s.find(" OFF"); at != std::string::npos; at = s.find(" OFF", at + 1)) ++offs;
    EXPECT_EQ(offs, 10);
    COM_CloseLog();
    COM_LogStatusText(text);
    EXPECT_STREQ(text, "log closed.");
}

TEST_F(Log, ExitHookClosesTheLog) {
    OpenLog();
    // No LOG.CLOSE is typed: the exit broadcast alone has to close the log, and the header must be
    // in the file afterwards.
    HOST_BroadcastExit();
    EXPECT_FALSE(COM_LogIsOpen());
    EXPECT_EQ(ReadWhole(dir / "cmd.log").rfind("// zq7 ", 0), 0u);
}

}  // namespace
