// Settings that outlive the program: an AutoSTOre armed in one run is written when the program
// ends and replayed by the same AutoSTOre in the next run; STOre and LOG files as written by the
// real program.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "e2e_support.h"

using namespace e2e;

namespace {

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

TEST(StoreE2e, AutoStoreIsWrittenAtQuitAndReplayedAtTheNextStart) {
    Dir dir;
    dir.Write("c.zq7", "");
    std::vector<std::string> env = {"ZQ7TMP=" + dir.path.string()};
    Result first = RunZq7(dir, {"-c", "c.zq7"}, "HIST.SET CMD \"Data.dump 0x100\"\nASTO HIST\nQUIT\n", env);
    ASSERT_EQ(first.code, 0) << first.out << first.err;
    std::string stored = Read(dir.path / "zq7store.cmm");
    EXPECT_EQ(stored.rfind("// zq7 ", 0), 0u) << stored;
    EXPECT_TRUE(Has(stored, "\n HISTORY.SET CMD \"Data.dump 0x100\"\n")) << stored;
    EXPECT_EQ(stored.substr(stored.size() - 7), " ENDDO\n") << stored;

    // The second run arms the same file: what the first run stored comes back at once.
    Result second = RunZq7(dir, {"-c", "c.zq7"}, "LOG.OPEN session\nASTO HIST\nHIST.SAVE replay\nQUIT\n", env);
    ASSERT_EQ(second.code, 0) << second.out << second.err;
    std::string saved = Read(dir.path / "replay.log");
    EXPECT_TRUE(Has(saved, "\n Data.dump 0x100\n")) << saved << second.out;
    // The log holds the AutoSTOre (a comment) and the replayed lines, but no DO of its own: a
    // replayed log does not run the stored file twice.
    const std::string log = Read(dir.path / "session.log");
    EXPECT_TRUE(Has(log, "\n// B::ASTO HIST\n")) << log;
    EXPECT_FALSE(Has(log, "DO ")) << log;
}

TEST(StoreE2e, WithoutATemporaryDirectoryAutoStoreUsesAPrivateOne) {
    Dir dir;
    dir.Write("c.zq7", "");
    std::vector<std::string> env = {"TEMP=", "TMP=", "TMPDIR=" + dir.path.string()};
    Result r = RunZq7(dir, {"-c", "c.zq7"}, "ASTO HIST\nQUIT\n", env);
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    std::filesystem::path own = dir.path / ("zq7-" + std::to_string(getuid()));
    EXPECT_TRUE(Has(Read(own / "zq7store.cmm"), " ENDDO")) << r.out;
    EXPECT_EQ(std::filesystem::status(own).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
}

TEST(StoreE2e, StoreAndLogFilesOfARun) {
    Dir dir;
    dir.Write("c.zq7", "");
    Result r = RunZq7(dir, {"-c", "c.zq7"},
                      "LOG.OPEN session\nRADIX D\nSTO settings HIST\nCSTO HIST\nLOG.CLOSE\nQUIT\n");
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_TRUE(Has(r.out, "radixmode: Decimal")) << r.out;
    EXPECT_TRUE(Has(r.out, "log closed.")) << r.out;
    std::string log = Read(dir.path / "session.log");
    std::istringstream lines(log);
    std::string header, empty, radix;
    std::getline(lines, header);
    std::getline(lines, empty);
    std::getline(lines, radix);
    EXPECT_EQ(header.rfind("// zq7 ", 0), 0u) << log;
    EXPECT_EQ(header.size(), 7u + 24u) << log;
    EXPECT_EQ(empty, "");
    EXPECT_EQ(radix, " B::RADIX D");   // the command line starts on the debugger device
    std::string settings = Read(dir.path / "settings.cmm");
    EXPECT_TRUE(Has(settings, "\n B::\n \n HISTORY.SIZE 10.\n")) << settings;
    EXPECT_EQ(settings.substr(settings.size() - 7), " ENDDO\n");
    // ClipSTOre leaves no file behind.
    EXPECT_FALSE(std::filesystem::exists(dir.path / "zq7.cmm"));
}

// The file history labels each entry with the help key of the command family that opened the file.
TEST(StoreE2e, TheFileHistoryNamesTheFamilyOfEachCommand) {
    Dir dir;
    dir.Write("c.zq7", "OS=\nSYS=${ZQ7SYS}\nID=hist\n\nSCREEN=\n\nKEY=\n\nRXN=SIM\n\n");
    dir.Write("x.cmm", "PRINT \"ran\"\nENDDO\n");
    dir.Write("b.bin", "\x01\x02\x03\x04");
    Result r = RunZq7(dir, {"-c", "c.zq7"},
                      "SYStem.CPU H8S2377\nSYStem.Up\nDO x.cmm\nData.LOAD.Binary b.bin 0x1000\nTYPE x.cmm\n"
                      "STOre h.cmm HISTory\nQUIT\n",
                      {"ZQ7SYS=" + std::string(ZQ7_BINARY_DIR)});
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    const std::string stored = Read(dir.path / "h.cmm");
    EXPECT_TRUE(Has(stored, "HISTORY.SET FILE \":velquist\" \"B::DO x.cmm\"")) << stored;
    EXPECT_TRUE(Has(stored, "HISTORY.SET FILE \"emu:d.load\" \"B::Data.LOAD.Binary b.bin 0x1000\"")) << stored;
    EXPECT_TRUE(Has(stored, "HISTORY.SET FILE \":type\" \"B::TYPE x.cmm\"")) << stored;
}

// The command log reaches its file with every command: the LOG window shows what was logged while
// the log is still open, and a program that is killed loses nothing of it.
TEST(StoreE2e, TheLogWindowShowsTheCommandsLoggedSoFar) {
    Dir dir;
    dir.Write("c.zq7", "SCREEN=\nTEXT=screen.txt\n\n");
    Result r = RunZq7(dir, {"-c", "c.zq7"}, "LOG.OPEN session\nPRINT 1\nPRINT 2\nLOG\nQUIT\n");
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    const std::vector<std::string> rows = WindowRows(Read(dir.path / "screen.txt"), "B::LOG");
    ASSERT_GE(rows.size(), 5u) << Read(dir.path / "screen.txt");
    // The text window's header form, then the log's lines.
    EXPECT_EQ(rows[0].rfind("form: <1.> of ", 0), 0u) << rows[0];
    EXPECT_EQ(rows[1].rfind("// zq7 ", 0), 0u) << rows[1];
    EXPECT_EQ(rows[3], " B::PRINT 1");
    EXPECT_EQ(rows[4], " B::PRINT 2");
}

// While no log is open, LOG and LOG.TYPE open the text window all the same, with nothing in it.
TEST(StoreE2e, TheLogWindowIsEmptyWhileNoLogIsOpen) {
    Dir dir;
    dir.Write("c.zq7", "SCREEN=\nTEXT=screen.txt\n\n");
    Result r = RunZq7(dir, {"-c", "c.zq7"}, "LOG\nLOG.TYPE\nQUIT\n");
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    const std::string screen = Read(dir.path / "screen.txt");
    for (const char* title : {"B::LOG", "B::LOG.TYPE"}) {
        const std::vector<std::string> rows = WindowRows(screen, title);
        ASSERT_EQ(rows.size(), 1u) << title << "\n" << screen;
        EXPECT_EQ(rows[0].rfind("form: <1.> of 0. ", 0), 0u) << rows[0];
    }
}

// The log keeps each line once, as it was run: LOG.TYPE as itself, and a script line that names its
// device without the prompt put before it.
TEST(StoreE2e, TheLogKeepsEachLineOnceAsItWasRun) {
    Dir dir;
    dir.Write("c.zq7", "");
    dir.Write("rep.cmm", "B::\nB::PRINT 2\nENDDO\n");
    Result r = RunZq7(dir, {"-c", "c.zq7"}, "LOG.OPEN session\nLOG.TYPE\nPRINT 1\nDO rep.cmm\nLOG.CLOSE\nQUIT\n");
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    std::istringstream in(Read(dir.path / "session.log"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_GE(lines.size(), 2u);
    const std::vector<std::string> logged(lines.begin() + 2, lines.end());
    EXPECT_EQ(logged, (std::vector<std::string>{" B::LOG.TYPE", " B::PRINT 1", " B::DO rep.cmm", " B::", " B::PRINT 2",
                                                " B::ENDDO"}));
}

// Every item STOre can write replays without an error, and the replay stores the same lines again.
TEST(StoreE2e, EveryStoreItemReplaysWithoutAnError) {
    Dir dir;
    dir.Write("c.zq7", "");
    Result r = RunZq7(dir, {"-c", "c.zq7"},
                      "AREA.CREATE LOGS\nAREA LOGS\nWF.AREA\nWINPAGE.LIST\nCLOCK\nHIST\nSTO st1 WIN WINPAGE HIST\n"
                      "DO st1\nDO st1\nSTO st2 WIN WINPAGE\nQUIT\n");
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_FALSE(Has(r.out, "#")) << r.out;   // no message key: no error at all
    std::string first = Read(dir.path / "st1.cmm");
    for (const char* line : {"\n WINPAGE.RESET\n", "\n WINCLEAR\n", "\n WINPOS ", "\n AREA LOGS\n", "\n wf.AREA\n",
                             "\n WINPAGE.LIST\n",
                             "\n WINPAGE.SELECT P000\n", "\n HISTORY.SIZE "})
        EXPECT_TRUE(Has(first, line)) << line << "\n" << first;
    // The windows of the replay are those stored: the window lines come back unchanged.
    auto windowLines = [](const std::string& text) {
        std::string from = text.substr(text.find(" WINPAGE.RESET"));
        return from.substr(0, from.find(" WINPAGE.SELECT"));
    };
    EXPECT_EQ(windowLines(Read(dir.path / "st2.cmm")), windowLines(first));
}

// The debugger's settings stored on the simulator replay there: no stored line names a command
// that the simulator locks (the port analyzer's mode, rate and trigger set-up among them).
TEST(StoreE2e, TheDebuggersSettingsReplayOnTheSimulator) {
    Dir dir;
    dir.Write("c.zq7", "RXN=SIM\n\n");
    dir.Write("job.cmm",
              "SYStem.Up\nSTOre d.cmm\nSTOre a.cmm ALL\nDO d.cmm\nDO a.cmm\nPRINT \"replayed\"\n");
    Result r = RunZq7(dir, {"-c", "c.zq7,job.cmm"}, "");
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_TRUE(Has(r.out, "replayed")) << r.out;
    EXPECT_TRUE(Has(Read(dir.path / "d.cmm"), "\n PORT.RESET\n")) << Read(dir.path / "d.cmm");
}

// Text windows stored and replayed start where they were: at the line their command gave, moved
// on by what was scrolled since, each once.
TEST(StoreE2e, StoredTextWindowsComeBackAtTheLinesTheyShowed) {
    Dir dir;
    dir.Write("c.zq7", "SCREEN=\nTEXT=screen.txt\n\n");
    dir.Write("t.txt", "one\ntwo\nthree\nfour\nfive\nsix\nseven\n");
    const std::string input =
        "WinPOS 0. 0. 30. 3.\nTYPE t.txt 2.\n"
        "WinPOS 0. 5. 30. 3.\nTYPE t.txt\nWinPAN 0. 1.\n"
        "WinPOS 0. 10. 30. 3.\nTYPE t.txt 2.\nWinPAN 0. 2.\n"
        "STOre w.cmm WIN\nWinCLEAR\nDO w.cmm\nQUIT\n";
    Result r = RunZq7(dir, {"-c", "c.zq7"}, input);
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    const std::string screen = Read(dir.path / "screen.txt");
    // Each window's header form names the first line it shows.
    const std::string form = " of 7. [[:FULLUP3D]] [[:FULLDOWN3D]] [Find...] [ ] Track\n";
    EXPECT_TRUE(Has(screen, "window 0 30x3: B::TYPE t.txt 2.\nform: <2.>" + form + "two\n")) << screen;
    EXPECT_TRUE(Has(screen, "window 1 30x3: B::TYPE t.txt\nform: <2.>" + form + "two\n")) << screen;
    EXPECT_TRUE(Has(screen, "window 2 30x3: B::TYPE t.txt 2.\nform: <4.>" + form + "four\n")) << screen;
}
