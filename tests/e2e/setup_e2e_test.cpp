// SETUP commands as a user's scripts meet them: what they change shows in the files the program
// reads and writes afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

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

// The editor's saves keep the old file as a backup whatever SETUP.BAKfile says (a save by name and
// EDIT.CLOSE of every buffer); the other writers keep one only with the switch on.
TEST(SetupE2e, TheEditorsSavesKeepABackupWithoutTheBackupSwitch) {
    Dir dir;
    dir.Write("c.zq7", "SCREEN=\n\n");
    for (const char* name : {"one", "two", "three"}) dir.Write(std::string(name) + ".txt", std::string(name) + "\n");
    dir.Write("five.log", "log\n");
    Result r = RunZq7(dir, {"-c", "c.zq7"},
                      "EDIT one.txt\nEDIT.SAVE one.txt\nEDIT two.txt\nEDIT three.txt\nEDIT.CLOSE\n"
                      "LOG.OPEN five\nLOG.CLOSE\nQUIT\n");
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    for (const char* name : {"one", "two", "three"}) {
        EXPECT_EQ(Read(dir.path / (std::string(name) + ".bak")), std::string(name) + "\n") << name;
        EXPECT_EQ(Read(dir.path / (std::string(name) + ".txt")), std::string(name) + "\n") << name;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.path / "five.bak"));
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

namespace {

// A headless run whose screen model is written to screen.txt; RXN=SIM gives the debugger's device.
Result RunWithScreen(const Dir& dir, const std::string& input) {
    dir.Write("c.zq7", "SCREEN=\nTEXT=screen.txt\n\nKEY=\n\nRXN=SIM\n\n");
    return RunZq7(dir, {"-c", "c.zq7"}, input);
}

}  // namespace

// Each screen and flag setting as its row says: what it shows, or its error; none is an unknown
// command. The hidden ReSize and RESTARTDO and the unlabelled PULLDOWN are taken too.
TEST(SetupE2e, TheScreenAndFlagSettingsShowWhatTheySet) {
    struct Case {
        const char* command;
        const char* shown;   // the whole output of the command
    };
    const Case cases[] = {
        {"SETUP.ReSize", "columns: 80., lines: 25."},
        {"SETUP.RS 60. 20.", "columns: 60., lines: 20."},
        {"SETUP.RS 60.", "columns: 60., lines: 20."},
        {"SETUP.RS 39.", "value too small"},
        {"SETUP.RS 60. 9.", "value too small"},
        {"SETUP.RS 81.", "value too large"},
        {"SETUP.SOFTKEY B 4.", ""},
        {"SETUP.SOFTKEY BOTH 3.", "value too small"},
        {"SETUP.SOFTKEY", ""},
        {"SETUP.SOFTNAME", "softkey names: ON"},
        {"SETUP.SOFTNAME OFF", "softkey names: OFF"},
        {"SETUP.ScrMode Line Mouse", ""},
        {"SETUP.SM OFF", ""},
        {"SETUP.SM OFF A", "no more arguments expected"},   // a sub-mode only after Line or Soft
        {"SETUP.BM OFF", "no more arguments expected"},     // this display reports no bar modes
        {"SETUP.BarMode", ""},
        {"SETUP.ASCIITEXT PART7 BLANK", ""},
        {"SETUP.ASCIITEXT FULL9", "unknown command"},
        {"SETUP.HOLDDIR", "hold directory: ON"},
        {"SETUP.WARNSTOP ON", "warning stop: ON"},
        {"SETUP.WARNSTOP", "warning stop: OFF"},
        {"SETUP.TRACKMODE ON", "track mode: ON"},
        {"SETUP.RESTARTDO start.cmm", ""},
        {"SETUP.RESTARTDO", ""},
        {"SETUP.PULLDOWN ON", "pulldown: ON"},
        {"SETUP.PULLDOWN", "pulldown: OFF"},
        // With a window open the layout waits.
        {"Register.view\nSETUP.SOFTKEY R", "softkey layout stored: it takes effect when no window is open"},
    };
    std::string input;
    for (std::size_t i = 0; i < std::size(cases); ++i) input += std::string(cases[i].command) + "\nPRINT \"#" + std::to_string(i) + "\"\n";
    Dir dir;
    Result r = RunWithScreen(dir, input + "QUIT\n");
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    std::size_t from = r.out.find('\n') + 1;   // behind the banner
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const std::string mark = "#" + std::to_string(i) + "\n";
        const std::size_t end = r.out.find(mark, from);
        ASSERT_NE(end, std::string::npos) << cases[i].command << "\n" << r.out;
        std::string shown = r.out.substr(from, end - from);
        if (!shown.empty() && shown.back() == '\n') shown.pop_back();
        EXPECT_EQ(shown, cases[i].shown) << cases[i].command;
        from = end + mark.size();
    }
}

// DEVNAME renames the current device: its prompt, its prefix command (the old one is gone) and
// what STOre writes for it.
TEST(SetupE2e, DevnameRenamesTheDeviceAndItsPrefixCommand) {
    Dir dir;
    Result r = RunWithScreen(dir, "SETUP.DEVNAME emu\nPRINT \"renamed\"\nB::\nEMU::\nSTOre s.cmm Win\nQUIT\n");
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("renamed\nunknown command\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("unknown command"), r.out.rfind("unknown command")) << r.out;
    const std::string stored = Read(dir.path / "s.cmm");
    EXPECT_NE(stored.find("\n EMU::\n"), std::string::npos) << stored;
    EXPECT_EQ(stored.find("B::"), std::string::npos) << stored;
}

// SETUP.DRiVer without a text lists every started driver's answer to the query; with one it sends
// a configuration line, and the driver's refusal is the command's error.
TEST(SetupE2e, TheDriverWindowListsTheSlotsAndALineGoesToItsDriver) {
    Dir dir;
    Result r = RunWithScreen(dir, "SETUP.DRiVer\nSETUP.DRV 0. NOSUCH LINE\nSETUP.DRV 4. PALETTE 3 = 1 2 3\nSETUP.DRV 16.\nQUIT\n");
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    const std::string screen = Read(dir.path / "screen.txt");
    EXPECT_NE(screen.find("\nwindow 0 64x10:"), std::string::npos) << screen;
    const std::vector<std::string> rows = WindowRows(screen, "");   // the window has no title line
    ASSERT_EQ(rows.size(), 10u) << screen;
    for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ((rows[i] + " ").substr(0, 3), "0" + std::to_string(i) + " ");
    EXPECT_NE(rows[3].find("POSIX FILE SYSTEM"), std::string::npos) << rows[3];
    EXPECT_NE(rows[4].find("WINDOWS"), std::string::npos) << rows[4];
    EXPECT_NE(r.out.find("\nsyntax error\n"), std::string::npos) << r.out;   // the Host driver's
    EXPECT_NE(r.out.find("value too large"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("syntax error", r.out.find("syntax error") + 1), std::string::npos) << r.out;
}

// The colour window lists the usages in its order, each with its buttons, its palette values or
// "--- default ---", a sample and its name; a colour set shows on its line and in the
// configuration file's SCREEN= section.
TEST(SetupE2e, TheColourWindowShowsEachUsagesPaletteEntry) {
    Dir dir;
    Result r = RunWithScreen(dir, "SETUP.COLOR\nSETUP.COLOR 1. 100. 200. 300.\nSETUP.COLOR 48.\nQUIT\n");
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("value too large"), std::string::npos) << r.out;
    const std::string screen = Read(dir.path / "screen.txt");
    const std::vector<std::string> rows = WindowRows(screen, "SETUP.COLOR");
    ASSERT_GE(rows.size(), 5u) << screen;
    // Characters 16 and 10 show as dots in the model's text.
    EXPECT_EQ(rows[0], "01.  default   change  .  100   200   300 . Normal Background");
    EXPECT_EQ(rows[1], "00.  default   change  .  --- default --- . Normal Text");
    EXPECT_EQ(rows[2], "03.  default   change  .  --- default --- . Shadowed Text");
    EXPECT_EQ(rows[4], "41.  default   change  .  --- default --- . Shadowed Disassembler");
    EXPECT_NE(Read(dir.path / "c.zq7").find("SCREEN=\nTEXT=screen.txt\nPALETTE 1 = 100 200 300\n"), std::string::npos)
        << Read(dir.path / "c.zq7");
}
