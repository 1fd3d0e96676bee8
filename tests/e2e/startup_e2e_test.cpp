/*
 * Runs the program as a separate process, mostly through RunZq7, and checks how it starts and
 * ends. The usual path is to write a configuration into a Dir, run with arguments, typed input and
 * environment, then compare the exit code and the captured output. Code 2 stands for a start that
 * failed and 0 for an orderly end. Configuration errors and driver traces are looked for in err,
 * the answers to commands in out. The prompt test instead holds a TerminalSession open, because it
 * has to react to output while the program runs.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "e2e_support.h"

using namespace e2e;

namespace {

// The front end's stand-in drivers of slots 4-7, each reporting its init and shut-down.
const char kTracedDrivers[] = "SCREEN=\nTRACE\n\nMOUSE=\nTRACE\n\nKEY=\nTRACE\n\nSOUND=\nTRACE\n\n";

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

TEST(Startup, MissingConfigurationFile) {
    Dir dir;
    Result r = RunZq7(dir, {"-c", "missing.zq7"}, "");
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(Has(r.err, "missing.zq7 not found")) << r.err;
}

TEST(Startup, NoNameAndNoDefaultFile) {
    Dir dir;
    // With neither -c nor ZQ7CONFIG passed, the name in the message can only be the program's
    // default, config.zq7.
    Result r = RunZq7(dir, {}, "");
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(Has(r.err, "config.zq7 not found")) << r.err;
}

TEST(Startup, FatalConfigurationErrors) {
    // One row per failing start: the configuration text, extra environment entries, and a part of
    // the expected message. The two environment rows leave the configuration empty so that the
    // variable alone causes the failure; they show that 80 characters are too many, not where the
    // limit lies.
    struct Case {
        std::string config;
        std::vector<std::string> env;
        std::string message;
    } cases[] = {
        {"PRINTER=XYZ\n", {}, "FATAL ERROR selecting device-driver XYZ"},
        {"FOO=1\n", {}, "FOO=1 (illegal command)"},
        {"MOUSE=REMOTE\n", {}, "redirection of i/o not possible"},
        {"MOUSE=\nWHEEL=3\n", {}, "WHEEL=3 (error:syntax error)"},
        {"OS=\nBOGUS\n", {}, "BOGUS (error:syntax error)"},
        {"$INCLUDE nowhere.zq7\n", {}, "nowhere.zq7 not found"},
        {"PRINTER=PS\n\nPRINTER=PS\n\nPRINTER=PS\n\nPRINTER=PS\n\nPRINTER=PS\n\nPRINTER=PS\n\nPRINTER=PS\n", {},
         "PRINTER=PS (no such driver)"},
        {"", {"ZQ7SYS=" + std::string(80, 's')}, "ZQ7SYS too long"},
        {"", {"ZQ7TMP=" + std::string(80, 't')}, "ZQ7TMP too long"},
    };
    for (const auto& c : cases) {
        Dir dir;
        dir.Write("c.zq7", c.config);
        // QUIT gives a run that wrongly accepts its configuration an orderly end with code 0,
        // which the check for 2 then catches.
        Result r = RunZq7(dir, {"-c", "c.zq7"}, "QUIT\n", c.env);
        EXPECT_EQ(r.code, 2) << c.message;
        EXPECT_TRUE(Has(r.err, c.message)) << c.message << " / " << r.err;
    }
}

TEST(Startup, DriverFailingInitStopsTheStartFromTheTop) {
    Dir dir;
    dir.Write("c.zq7", "SCREEN=\nTRACE\n\nMOUSE=\nTRACE\n\nKEY=\nTRACE\n\nSOUND=\nFAILINIT=no sound card\n");
    Result r = RunZq7(dir, {"-c", "c.zq7"}, "");
    EXPECT_EQ(r.code, 2);
    // The whole of err is compared, so order and completeness both count: the three drivers
    // already started are shut down in reverse with the exit code 2, and SOUND, whose init failed,
    // gets no shutdown.
    EXPECT_EQ(r.err,
              "SCREEN: init\nMOUSE: init\nKEY: init\n"
              "KEY: shutdown 2\nMOUSE: shutdown 2\nSCREEN: shutdown 2\n"
              "FATAL ERROR from device-driver: no sound card\n");
}

TEST(Startup, QuitShutsEveryDriverDown) {
    Dir dir;
    dir.Write("c.zq7", kTracedDrivers);
    Result r = RunZq7(dir, {"-c", "c.zq7"}, "QUIT\n");
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    // One joined string rather than four searches, so the reverse order of the configuration is
    // checked too.
    EXPECT_TRUE(Has(r.err, "SOUND: shutdown 0\nKEY: shutdown 0\nMOUSE: shutdown 0\nSCREEN: shutdown 0\n")) << r.err;
}

TEST(Startup, EndOfInputEndsAsQuitDoes) {
    Dir dir;
    dir.Write("c.zq7", kTracedDrivers);
    Result r = RunZq7(dir, {"-c", "c.zq7"}, "");
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_TRUE(Has(r.err, "SCREEN: shutdown 0\n")) << r.err;
}

TEST(Startup, UnknownCommandIsReportedAndTheProgramGoesOn) {
    Dir dir;
    dir.Write("c.zq7", kTracedDrivers);
    Result r = RunZq7(dir, {"-c", "c.zq7"}, "XYZ\nQUIT\n");
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_TRUE(Has(r.out, "unknown command")) << r.out;
    EXPECT_TRUE(Has(r.err, "SCREEN: shutdown 0\n")) << r.err;
}

// A command word holds at most 19 characters: a word of 19 is looked up, a 20th character makes
// it too long, for a command as for a sub-command behind its group.
TEST(Startup, ACommandWordHoldsAtMostNineteenCharacters) {
    Dir dir;
    dir.Write("c.zq7", "");
    // The words end at S, the 19th letter, or T, the 20th. HIST. does not count towards the limit:
    // HIST.ABCDEFGHIJKLMNOPQRS has 24 characters and is still looked up.
    const std::string words[] = {"ABCDEFGHIJKLMNOPQRS", "ABCDEFGHIJKLMNOPQRST", "HIST.ABCDEFGHIJKLMNOPQRS",
                                 "HIST.ABCDEFGHIJKLMNOPQRST"};
    std::string input;
    for (const std::string& w : words) input += w + "\n";
    Result r = RunZq7(dir, {"-c", "c.zq7"}, input + "QUIT\n");
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    std::vector<std::string> answers;
    std::istringstream out(r.out);
    // Only lines that are exactly one of the two answers are kept, so other output does not
    // matter, while the order still ties each answer to its word.
    for (std::string line; std::getline(out, line);)
        if (line == "unknown command" || line == "specification too long") answers.push_back(line);
    EXPECT_EQ(answers, (std::vector<std::string>{"unknown command", "specification too long", "unknown command",
                                                 "specification too long"}))
        << r.out;
}

TEST(Startup, DevicePrefixSwitchesThePrompt) {
    Dir dir;
    dir.Write("c.zq7", "OS=\n");
    TerminalSession t(dir, {"-c", "c.zq7"});
    ASSERT_TRUE(t.WaitFor("::")) << t.seen;
    // Taken before typing, so that the wait for the new prompt starts behind what was already
    // seen.
    std::size_t mark = t.seen.size();
    t.Type("B::\n");
    ASSERT_TRUE(t.WaitFor("B::", mark)) << t.seen;
    t.Type("QUIT\n");
    EXPECT_EQ(t.Wait(), 0) << t.seen;
}

// What the command line and the environment put into configuration lines shows in the stand-in
// SOUND driver's refusal of the line.
TEST(Startup, CommandLineAndEnvironmentReachTheConfiguration) {
    Dir dir;
    dir.Write("my config.zq7", "SOUND=\n${1}-${2}-${ZQ7_E2E_WORD}\n");
    // The file name contains a blank and must arrive as a single argument. The arguments after it
    // count from 1, so ${1} becomes alpha and ${2} beta.
    Result r = RunZq7(dir, {"-c", "my config.zq7", "alpha", "beta"}, "", {"ZQ7_E2E_WORD=gamma"});
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(Has(r.err, "alpha-beta-gamma (error:syntax error)")) << r.err;

    std::filesystem::create_directory(dir.path / "sys");
    // The include file exists only in sys, not beside c.zq7, so the error about its FOO=1 line
    // proves that it was found through ZQ7SYS.
    dir.Write("sys/inc.zq7", "FOO=1\n");
    dir.Write("c.zq7", "$INCLUDE inc.zq7\n");
    r = RunZq7(dir, {"-c", "c.zq7,start.cmm"}, "", {"ZQ7SYS=" + (dir.path / "sys").string()});
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(Has(r.err, "FOO=1 (illegal command)")) << r.err;
}

TEST(Startup, ConfigurationNamedByTheEnvironment) {
    Dir dir;
    dir.Write("env.zq7", std::string(kTracedDrivers));
    Result r = RunZq7(dir, {}, "QUIT\n", {"ZQ7CONFIG=env.zq7,none.cmm"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(Has(r.err, "SCREEN: init\n")) << r.err;
}

// A batch run opens no window, so the program maps no Qt library: it loads its Qt front end only
// to start the GUI. Its memory map, copied by a host command it runs, shows it.
TEST(Startup, AHeadlessRunMapsNoQtLibrary) {
    Dir dir;
    dir.Write("config.zq7", "OS=\n\n");
    // The shell replaces $PPID with the process that started it, so the copied map is the
    // program's and not that of cat.
    Result r = RunZq7(dir, {}, "OS.Hidden cat /proc/$PPID/maps > maps.txt\nQUIT\n");
    EXPECT_EQ(r.code, 0) << r.err;
    const std::string maps = Read(dir.path / "maps.txt");
    // Guards the next check: an empty or foreign map would also lack libQt6 and pass unnoticed.
    EXPECT_TRUE(Has(maps, "/zq7\n")) << maps;   // the program's own map
    EXPECT_FALSE(Has(maps, "libQt6")) << maps;
}
