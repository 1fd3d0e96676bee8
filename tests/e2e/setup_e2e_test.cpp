// SETUP commands as a user's scripts meet them: what they change shows in the files the program
// reads and writes afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "e2e_support.h"

using namespace e2e;

// SETUP.EXTension BAK names the backup files' extension (empty: no backups at all); DO finds a
// script by the extension set for its kind.
TEST(SetupE2e, ExtensionsOfBackupsAndScripts) {
    Dir dir;
    dir.Write("c.zq7", "");
    dir.Write("one.log", "first\n");
    dir.Write("two.log", "second\n");
    dir.Write("run.job", "PRINT \"job ran\"\n");
    Result r = RunZq7(dir, {"-c", "c.zq7"},
                      "SETUP.BAK ON\nSETUP.EXT BAK .old\nLOG.OPEN one\nLOG.CLOSE\n"
                      "SETUP.EXTension BAK\nLOG.OPEN two\nLOG.CLOSE\n"
                      "SETUP.EXT DO .job\nDO run\nSETUP.EXT\nQUIT\n");
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_EQ(Read(dir.path / "one.old"), "first\n");
    EXPECT_FALSE(std::filesystem::exists(dir.path / "one.bak"));
    EXPECT_FALSE(std::filesystem::exists(dir.path / "two.old"));
    EXPECT_FALSE(std::filesystem::exists(dir.path / "two.bak"));
    EXPECT_NE(r.out.find("job ran"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("unknown command"), std::string::npos) << r.out;
    // The kind is required.
    EXPECT_NE(r.out.find("more arguments expected"), std::string::npos) << r.out;
}

// AREA 0 keeps every message: the errors of commands as well as what they print, so that its log
// file (and its window) show why a script stopped.
TEST(SetupE2e, TheMessageAreaKeepsTheErrorsOfCommands) {
    Dir dir;
    dir.Write("c.zq7", "");
    dir.Write("job.cmm", "PRINT \"job starts\"\nDEL missing.txt\nPRINT \"not reached\"\n");
    Result r = RunZq7(dir, {"-c", "c.zq7"},
                      "AREA.OPEN A000 messages.txt\nPRINT 1/0\nDO job.cmm\nAREA.CLOSE\nQUIT\n");
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_EQ(Read(dir.path / "messages.txt"), "division by zero\njob starts\nfile not found\n");
    // Each error is still echoed once.
    EXPECT_EQ(r.out.find("division by zero"), r.out.rfind("division by zero")) << r.out;
}

// The SETUP settings scripts set at their start: each is taken (none is an unknown command), and
// SETUP.RADIX changes how numbers are read.
TEST(SetupE2e, RadixTimeFormSoundAndRedrawAreSettings) {
    Dir dir;
    dir.Write("c.zq7", "");
    Result r = RunZq7(dir, {"-c", "c.zq7"},
                      "PRINT 10==0x0A\nSETUP.RADIX D\nPRINT 10==0x0A\n"
                      "SETUP.TIMEFORM ON\nSETUP.SOUND OFF\nSETUP.ReDraw\n"
                      "SETUP.CC\nSETUP.MEMory\nSETUP.STAT\nQUIT\n");
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_EQ(r.out.find("unknown command"), std::string::npos) << r.out;
    const std::size_t decimal = r.out.find("radixmode: Decimal");
    ASSERT_NE(decimal, std::string::npos) << r.out;
    EXPECT_NE(r.out.rfind("FALSE", decimal), std::string::npos) << r.out;   // 10 read as hex
    EXPECT_NE(r.out.find("TRUE", decimal), std::string::npos) << r.out;     // 10 read as decimal
}
