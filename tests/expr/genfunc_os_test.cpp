// The general functions on host files, directories, environment and clock, against the real
// FILE and Host drivers on a private directory.
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>

#include "core/driver.h"
#include "core/files/file.h"
#include "core/files/hostconv.h"
#include "genfunc_fixture.h"
#include "script/vlq.h"

namespace {

// Returns what the command prints, without trailing line ends so that it compares directly with a
// rendered value. The exit status is ignored, and a pipe that cannot be opened gives an empty
// text.
std::string Shell(const std::string& command) {
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buf[256];
        while (std::fgets(buf, sizeof buf, p)) out += buf;
        ::pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

class GenFuncOsTest : public GenFuncTest {
protected:
    void SetUp() override {
        GenFuncTest::SetUp();
        // mkdtemp writes the final name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/zq7-genfunc-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        char resolved[4096];
        // If /tmp is itself a symbolic link, the resolved name differs from the pattern. The tests
        // compare whole paths with dir_, so it holds the resolved form.
        dir_ = ::realpath(pattern, resolved) ? resolved : pattern;
        ASSERT_EQ(::mkdir((dir_ + "/sub").c_str(), 0755), 0);
        // The size of 1234 is what the OS.FILE.SIZE cases expect. The temporary stream closes at
        // the end of the statement, so the file is complete before a test reads it.
        std::ofstream(dir_ + "/sub/data.bin", std::ios::binary) << std::string(1234, 'x');
        HOST_ResetDrivers();
        FILE_ResetLayer();
        FILE_ResetConventions();
        // The four directories come back as OS.PWD(), OS.PHD(), OS.PSD() and OS.PTD(), in this
        // order. Relative names in the tests start from the first, and ~~ stands for the third.
        FILE_SetDirectories(dir_.c_str(), "/home/someone", "/opt/zq7sys", (dir_ + "/sub").c_str());
        VLQ_Init();
    }
    void TearDown() override {
        // Tests replace the Host driver and load a script. That state lives outside the fixture
        // object, so it is reset here as well as in SetUp.
        FILE_ResetLayer();
        FILE_ResetConventions();
        HOST_ResetDrivers();
        VLQ_Init();
        std::string command = "rm -rf '" + dir_ + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
        GenFuncTest::TearDown();
    }
    std::string dir_;
};

TEST_F(GenFuncOsTest, FileStatusFunctions) {
    std::string file = dir_ + "/sub/data.bin";
    // The size is checked against the host's own stat command, here with an absolute name; the
    // table repeats it with relative ones.
    EXPECT_EQ(Outcome("OS.FILE.SIZE(" + file + ")"), "Int:" + Shell("stat -c %s '" + file + "'"));
    // A missing file is not an error for these functions: they answer 0, false or an empty text
    // and raise nothing.
    const EvalCase cases[] = {
        {"OS.FILE.SIZE(sub/data.bin)", "Int:1234"},  // relative to the current directory
        {"OS.FILE.SIZE(\"sub/data.bin\")", "Int:1234"},
        {"OS.FILE(sub/data.bin)", "B:1"},
        {"OS.DIR(sub/data.bin)", "B:0"},
        {"OS.DIR(sub)", "B:1"},
        {"OS.FILE(sub)", "B:0"},
        {"OS.FILE(missing.txt)", "B:0"},
        {"OS.DIR(missing)", "B:0"},
        {"OS.FILE.SIZE(missing.txt)", "Int:0"},
        {"OS.FILE.TIME(missing.txt)", "Str:"},
        {"OS.FILE.DATE(missing.txt)", "Str:"},
        {"OS.FILE.DATE2(missing.txt)", "Str:"},
        {"OS.FILE(sub//data.bin)", "B:0"},  // a refused name is used as written: no such file
    };
    GENF_RUN(cases);
}

// A name too long for a host path is not cut down to one that names another file.
TEST_F(GenFuncOsTest, OverlongNamesNameNoFile) {
    // An absolute name of exactly 255 characters: the file behind a run of "./" parts.
    std::string head = dir_ + "/sub/";
    // Leaves 10 or 11 characters for the file name, because the division by two may drop one. With
    // a head of 28 characters and a limit of 255, dots is 217 / 2 = 108, the name gets 255 - 28 -
    // 216 = 11 characters, and the total is exactly 255.
    std::size_t dots = (FILE_PATH_MAX - 1 - head.size() - 10) / 2;
    std::string file(FILE_PATH_MAX - 1 - head.size() - 2 * dots, 'n');
    // The file is created under its short path; the ./ parts added below lengthen the name without
    // changing which file it means.
    std::ofstream(head + file) << std::string(1234, 'y');
    std::string fits = head;
    for (std::size_t i = 0; i < dots; ++i) fits += "./";
    fits += file;
    ASSERT_EQ(fits.size(), static_cast<std::size_t>(FILE_PATH_MAX - 1));
    ASSERT_EQ(Outcome("OS.FILE.SIZE(" + fits + ")"), "Int:1234");
    // Cut back to 255 characters, this name would be fits again and report 1234, so a size of 0
    // shows that nothing was cut.
    const std::string longer = fits + "zz";
    EXPECT_EQ(Outcome("OS.FILE.SIZE(" + longer + ")"), "Int:0");
    EXPECT_EQ(Outcome("OS.FILE(" + longer + ")"), "B:0");
    EXPECT_EQ(Str("OS.FILE.NAME(" + longer + ")"), "");
    EXPECT_EQ(Str("OS.FILE.PATH(" + longer + ")"), "");
}

TEST_F(GenFuncOsTest, FileTimeAndDates) {
    std::string file = dir_ + "/sub/data.bin";
    std::tm tm{};
    // tm counts years from 1900 and months from 0, so these fields mean 3 February 2001. The -1 in
    // tm_isdst lets mktime work out daylight saving time itself.
    tm.tm_year = 2001 - 1900;
    tm.tm_mon = 1;
    tm.tm_mday = 3;
    tm.tm_hour = 4;
    tm.tm_min = 5;
    tm.tm_sec = 6;
    tm.tm_isdst = -1;
    utimbuf times{std::mktime(&tm), std::mktime(&tm)};
    ASSERT_EQ(::utime(file.c_str(), &times), 0);
    // mktime took the fields as local time, so the functions must render local time as well to
    // give 04:05:06 back.
    EXPECT_EQ(Str("OS.FILE.TIME(sub/data.bin)"), "04:05:06");
    EXPECT_EQ(Str("OS.FILE.DATE2(sub/data.bin)"), "2001/02/03");
    EXPECT_EQ(Str("OS.FILE.DATE(sub/data.bin)"), "Feb 3 04:05:06 2001");
}

TEST_F(GenFuncOsTest, NameParts) {
    // The expectations contain dir_, which is known only at run time, so this table holds strings
    // and cannot use EvalCase. The test creates none of these files except sub/data.bin: the names
    // are split as text. Only the last dot of the last part starts an extension, so dir.d/noext
    // has none.
    struct {
        std::string text, expect;
    } cases[] = {
        {"OS.FILE.PATH(sub/data.bin)", dir_ + "/sub"},
        {"OS.FILE.PATH(x.txt)", dir_},
        {"OS.FILE.PATH(/x.txt)", "/"},
        {"OS.FILE.NAME(sub/data.bin)", "data.bin"},
        {"OS.FILE.NAME(~~/cfg.zq7)", "cfg.zq7"},
        {"OS.FILE.PATH(~~/cfg.zq7)", "/opt/zq7sys"},
        {"OS.FILE.EXTENSION(sub/a.tar.gz)", ".gz"},
        {"OS.FILE.EXTENSION(dir.d/noext)", ""},
        {"OS.FILE.EXTENSION(noext)", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Str(c.text), c.expect) << c.text;
}

// Symbolic links stand in for shortcuts; while the line is only checked the name comes back.
TEST_F(GenFuncOsTest, LinkTargets) {
    std::string link = dir_ + "/short";
    ASSERT_EQ(::symlink((dir_ + "/sub/data.bin").c_str(), link.c_str()), 0);
    EXPECT_EQ(Str("OS.FILE.LINK(short)"), dir_ + "/sub/data.bin");
    // A name that is no link comes back as written; it is not expanded to an absolute path.
    EXPECT_EQ(Str("OS.FILE.LINK(sub/data.bin)"), "sub/data.bin");
    ASSERT_EQ(::symlink((dir_ + "/sub").c_str(), (dir_ + "/folder.lnk").c_str()), 0);
    EXPECT_EQ(Str("OS.FILE.LINK(folder)"), dir_ + "/sub");  // the shortcut's own extension
    PAR_HostSetExecuteMode(0);
    EXPECT_EQ(CallText("OS.FILE.LINK", "short"), "short");
    PAR_HostSetExecuteMode(1);
}

TEST_F(GenFuncOsTest, DirectoriesAndTemporaryNames) {
    EXPECT_EQ(Str("OS.PWD()"), dir_);
    EXPECT_EQ(Str("OS.PHD()"), "/home/someone");
    EXPECT_EQ(Str("OS.PSD()"), "/opt/zq7sys");
    EXPECT_EQ(Str("OS.PTD()"), dir_ + "/sub");
    EXPECT_EQ(Str("OS.PPD()"), "");  // no script running
    std::ofstream(dir_ + "/sub/job.cmm") << "PRINT \"x\"\nENDDO\n";
    // Loading the script is enough to give OS.PPD() a directory; no line of it has to run.
    // VLQ_Reset takes the directory away again.
    VLQ_LoadScriptFile((dir_ + "/sub/job.cmm").c_str(), "", 1);
    EXPECT_EQ(Str("OS.PPD()"), dir_ + "/sub");
    VLQ_Reset();
    EXPECT_EQ(Str("OS.PPD()"), "");

    std::string id = Str("OS.ID()");
    EXPECT_FALSE(id.empty());
    std::string first = Str("OS.TMPFILE()");
    std::string second = Str("OS.TMPFILE()");
    // A temporary name is the temporary directory, the OS.ID() text and a five-digit number. The
    // first is 00001 because the fixture resets the state of the general functions before each
    // test.
    EXPECT_EQ(first, dir_ + "/sub/" + id + "00001");
    EXPECT_EQ(second, dir_ + "/sub/" + id + "00002");
    PAR_HostSetExecuteMode(0);
    EXPECT_EQ(CallText("OS.TMPFILE"), "");
    PAR_HostSetExecuteMode(1);
    EXPECT_EQ(Str("OS.TMPFILE()"), dir_ + "/sub/" + id + "00003");  // checking used no number
}

TEST_F(GenFuncOsTest, EnvironmentThroughTheHostDriver) {
    ::setenv("ZQ7_GENFUNC_VAR", "some value", 1);
    ::unsetenv("ZQ7_GENFUNC_UNSET");
    EXPECT_EQ(Str("OS.ENV(ZQ7_GENFUNC_VAR)"), "some value");
    // An unset variable gives an empty text and does not raise.
    EXPECT_EQ(Str("OS.ENV(ZQ7_GENFUNC_UNSET)"), "");
    ::unsetenv("ZQ7_GENFUNC_VAR");
}

// A Host driver that answers the node name and records the environment request it received.
std::string g_envRequest;
// A reply starts with a 16-bit length, and its text follows from byte 2. The length is set to 0
// first, so a request that is not handled below counts as answered with nothing. Byte 2 of the
// request selects the service.
void NodeHost(std::uint8_t* request, std::uint8_t* reply, std::uint32_t*) {
    HOST_PutU16(reply, 0);
    if (request[2] == 16) {
        std::memcpy(reply + 2, "node7", 5);  // without its zero
        // Only the length marks the end of the five characters, so the reader of the reply has to
        // terminate the text itself.
        HOST_PutU16(reply, 5);
    } else if (request[2] == 11) {
        g_envRequest = HOST_EntryText(request);
    }
}

TEST_F(GenFuncOsTest, NodeNameAndSilentHost) {
    EXPECT_EQ(Str("NODENAME()"), "");  // the real driver knows no link node here
    // From here on NodeHost stands in for the real driver, also for the environment and the clock.
    HOST_SetSlot(HOST_SLOT_HOST, NodeHost);
    EXPECT_EQ(Str("NODENAME()"), "node7");
    EXPECT_EQ(Str("OS.ENV(PATH)"), "");  // the driver answers nothing
    // The empty result alone could mean that the driver was never asked; the recorded name shows
    // that the request reached it.
    EXPECT_EQ(g_envRequest, "PATH");
    EXPECT_EQ(Outcome("CLOCK.UNIX()"), "Int:0");  // no date and time answered
}

TEST_F(GenFuncOsTest, ClockFunctions) {
    // The two readings enclose the calls, so the clock may advance during the test without making
    // the comparison fail.
    std::time_t before = std::time(nullptr);
    std::string unix = Outcome("CLOCK.UNIX()");
    std::string time = Str("CLOCK.TIME()");
    std::string date = Str("CLOCK.DATE()");
    std::string seconds = Outcome("CLOCK.SECONDS()");
    std::time_t after = std::time(nullptr);

    ASSERT_EQ(unix.rfind("Int:", 0), 0u);
    long long now = std::stoll(unix.substr(4));
    EXPECT_GE(now, before);
    EXPECT_LE(now, after);
    int h = -1, mi = -1, se = -1;
    char end = 0;
    ASSERT_EQ(time.size(), 8u) << time;
    // The fourth conversion matches only if a character follows the seconds, so a count of exactly
    // 3 means the text ends there.
    ASSERT_EQ(std::sscanf(time.c_str(), "%2d:%2d:%2d%c", &h, &mi, &se, &end), 3) << time;
    long long ofDay = h * 3600LL + mi * 60 + se;
    long long secondsValue = std::stoll(seconds.substr(4));
    // CLOCK.SECONDS() counts from midnight, as ofDay does: 04:05:06 is 14706. It is called after
    // CLOCK.TIME(), so it may be up to 2 seconds ahead but not behind.
    EXPECT_LE(secondsValue - ofDay, 2);
    EXPECT_GE(secondsValue - ofDay, 0);

    std::tm tm{};
    localtime_r(&before, &tm);
    char want[32];
    std::strftime(want, sizeof want, "%b %Y", &tm);
    // The day is added separately because it has no leading zero: the third of a month reads 3.
    // and not 03.
    std::string expected = std::to_string(tm.tm_mday) + ". " + want;
    if (date != expected) {
        localtime_r(&after, &tm);  // midnight passed between the calls
        std::strftime(want, sizeof want, "%b %Y", &tm);
        expected = std::to_string(tm.tm_mday) + ". " + want;
    }
    EXPECT_EQ(date, expected);
}

}  // namespace
