// The general device's commands: RADIX, PATH and the search path, ZERO, QUIT with a quit script,
// ABORT, and the date and time texts.
#include <unistd.h>

#include <string>
#include <vector>

#include "core/driver.h"
#include "core/general.h"
#include "core/general_version.h"
#include "win/general_windows.h"
#include "platform/clock.h"
#include "win/numprint.h"
#include "win/output.h"
#include "win/window.h"
#include "expr/expr.h"
#include "front/headless/gui.h"
#include "script/vlq.h"
#include "log_fixture.h"

namespace {


// A device with one command, DO, handled by a recorder. Starting a script therefore leaves an
// entry in DoRuns instead of running anything. The zero record ends the table.
const CommandEntry kDoTable[] = {
    {CMD_COMMAND, "DO", nullptr, "   DO    ", 0, RecordDo, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
ModuleDescriptor g_doDevice = MakeTestDevice("T", kDoTable);

// Puts the general device and the recording device into a small table, collects the messages
// shown, and gives the user interface a pipe as input. Device table, radix mode, sink and input
// descriptor are global, so TearDown puts back what would outlive the fixture's members.
struct General : FileCoreTest {
    // Only two of the three entries are filled; the last stays null and ends the list. It is a
    // member because the host gets a pointer to it that must hold for the whole test.
    ModuleDescriptor* table[3] = {};
    std::vector<std::string> shown;
    int fds[2] = {-1, -1};
    void SetUp() override {
        FileCoreTest::SetUp();
        // The record of DO commands outlasts a test, so entries of an earlier one are dropped.
        DoRuns().clear();
        table[0] = HOST_GeneralDevice();
        table[1] = &g_doDevice;
        // The table has to be in place before its devices are numbered and one of them is made
        // current.
        HOST_SetDeviceTable(table);
        HOST_NumberDevices();
        HOST_SetCurrentDevice(HOST_GeneralDevice());
        CBF_SelectModule();
        // The lambda captures nothing and reaches the fixture through this static pointer. It is
        // assigned and not initialised, since an initialiser would run only for the first test and
        // leave the pointer on a dead fixture.
        static std::vector<std::string>* sink;
        sink = &shown;
        WIN_SetMessageSink([](const char* t) { sink->push_back(t); });
        PAR_SetRadixMode(16);
        // The write end stays open until TearDown, so the input looks idle rather than ended.
        ASSERT_EQ(pipe(fds), 0);
        GUI_SetInputFd(fds[0]);
    }
    void TearDown() override {
        // The descriptor is withdrawn before it is closed, as the system may hand out its number
        // again.
        GUI_SetInputFd(-1);
        close(fds[0]);
        close(fds[1]);
        PAR_SetRadixMode(16);
        // Takes out the pointer to table before the fixture is destroyed.
        HOST_SetDeviceTable(nullptr);
        FileCoreTest::TearDown();
    }
    // Runs a command and tells whether it ended the program.
    bool Ends(const char* text) {
        // Under test the end of the program arrives as a ProcessExit exception. The code must be 0
        // in every use of this helper, including "ABORT 3" below.
        try {
            CBF_ExecuteCommand(text);
        } catch (const ProcessExit& e) {
            EXPECT_EQ(e.code, 0);
            return true;
        }
        return false;
    }
};

TEST_F(General, RadixShowsTheModeBeforeAndAfterSettingIt) {
    EXPECT_EQ(CBF_ExecuteCommand("RADIX"), 1);
    EXPECT_EQ(shown, std::vector<std::string>{"radixmode: Hex"});
    struct Case {
        const char* command;
        int mode;
        const char* after;
    } cases[] = {
        {"RADIX D", 10, "radixmode: Decimal"},
        {"RADIX classic", 0, "radixmode: Classic"},
        {"RADIX HEX", 16, "radixmode: Hex"},
    };
    // Each case starts from the mode the one before it left: Hex, Decimal, Classic and back to
    // Hex. The command shows the old mode first and then the new one.
    for (const Case& c : cases) {
        shown.clear();
        std::string before = PAR_RadixMode() == 16 ? "radixmode: Hex"
                             : PAR_RadixMode() == 10 ? "radixmode: Decimal" : "radixmode: Classic";
        EXPECT_EQ(CBF_ExecuteCommand(c.command), 1) << c.command;
        EXPECT_EQ(PAR_RadixMode(), c.mode) << c.command;
        EXPECT_EQ(shown, (std::vector<std::string>{before, c.after})) << c.command;
    }
    // An unknown word makes the command return 0, leaves its error key behind and keeps the mode
    // at 16.
    EXPECT_EQ(CBF_ExecuteCommand("RADIX OCTAL"), 0);
    EXPECT_STREQ(CBF_LastRaisedKey(), "##cbf_invkeyw");
    EXPECT_EQ(PAR_RadixMode(), 16);
}

TEST_F(General, PathReplacesAddsAndShows) {
    // The test creates none of these directories, so PATH has to accept names with nothing behind
    // them. The names are stored as full paths below dir.
    EXPECT_EQ(CBF_ExecuteCommand("PATH a b"), 1);
    ASSERT_EQ(COM_SearchPathCount(), 2);
    EXPECT_EQ(std::string(COM_SearchPathEntry(0)), dir / "a");
    // A blank follows each entry, the last one too.
    EXPECT_EQ(shown.back(), (dir / "a") + " " + (dir / "b") + " ");
    // The plus sign appends; without it the list is replaced, as "PATH d" shows further down.
    EXPECT_EQ(CBF_ExecuteCommand("PATH + c"), 1);
    ASSERT_EQ(COM_SearchPathCount(), 3);
    EXPECT_EQ(std::string(COM_SearchPathEntry(2)), dir / "c");
    EXPECT_EQ(CBF_ExecuteCommand("PATH d"), 1);
    ASSERT_EQ(COM_SearchPathCount(), 1);
    EXPECT_EQ(std::string(COM_SearchPathEntry(0)), dir / "d");
    shown.clear();
    EXPECT_EQ(CBF_ExecuteCommand("PATH"), 1);
    EXPECT_EQ(COM_SearchPathCount(), 1);
    // Without arguments the list stays as it is and the same line is shown twice.
    EXPECT_EQ(shown, (std::vector<std::string>{(dir / "d") + " ", (dir / "d") + " "}));
}

TEST_F(General, TheEleventhDirectoryIsRefused) {
    EXPECT_EQ(CBF_ExecuteCommand("PATH d1 d2 d3 d4 d5 d6 d7 d8 d9 d10"), 1);
    EXPECT_EQ(COM_SearchPathCount(), 10);
    // The list is full with ten entries. The refused eleventh must leave them as they were.
    EXPECT_EQ(CBF_ExecuteCommand("PATH + d11"), 0);
    EXPECT_STREQ(CBF_LastRaisedKey(), "#com_tmspath");
    EXPECT_EQ(COM_SearchPathCount(), 10);
}

TEST_F(General, OpenOnSearchPathFindsTheFileInALaterDirectory) {
    ASSERT_EQ(::mkdir((dir / "one").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((dir / "two").c_str(), 0700), 0);
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // it is searched for.
    std::ofstream(dir / "two/data.txt") << "x\n";
    EXPECT_EQ(CBF_ExecuteCommand("PATH one two"), 1);
    // Only the last part of the name is looked up: "sub/data.txt" is found as data.txt in the
    // second directory. The buffer is overwritten with the path found, so it needs room for
    // FILE_PATH_MAX characters; when nothing is found it stays unchanged.
    char name[FILE_PATH_MAX] = "sub/data.txt";
    FileObject* f = COM_OpenOnSearchPath(name, FILE_FLAG_READ);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::string(name), dir / "two/data.txt");
    FILE_Close(f);
    char missing[FILE_PATH_MAX] = "nothing.txt";
    EXPECT_EQ(COM_OpenOnSearchPath(missing, FILE_FLAG_READ), nullptr);
    EXPECT_STREQ(missing, "nothing.txt");
}

TEST_F(General, ZeroMovesTheZeroPointByTheTimeGiven) {
    // Static because the hook has no captures, and set to 0 separately because a static keeps its
    // value.
    static int changed;
    changed = 0;
    COM_SetZeroChangedHook([] { ++changed; });
    EXPECT_EQ(CBF_ExecuteCommand("ZERO 1.5"), 1) << CBF_LastRaisedKey();
    // One second is 12800000000 units, so 1.5 s gives 19200000000. The next command adds 2 s to
    // that instead of replacing it, which makes 3.5 s or 44800000000.
    EXPECT_EQ(COM_ZeroPoint(), 19200000000LL);
    EXPECT_EQ(CBF_ExecuteCommand("ZERO 2."), 1);
    EXPECT_EQ(COM_ZeroPoint(), 19200000000LL + 25600000000LL);
    EXPECT_EQ(changed, 2);
    EXPECT_EQ(CBF_ExecuteCommand("ZERO 1 2"), 0);
    EXPECT_EQ(COM_ZeroPoint(), 44800000000LL);
}

TEST_F(General, QuitWithAQuitScriptRunsItOnce) {
    std::ofstream(dir / "bye.cmm") << "QUIT\n";
    COM_SetQuitScript("bye.cmm");
    // The quit script is started with a DO command on the current device, so the recording device
    // has to be current for the run to show.
    HOST_SetCurrentDevice(&g_doDevice);
    // Typed QUIT: the script runs instead of the program ending.
    EXPECT_FALSE(Ends("QUIT"));
    EXPECT_EQ(DoRuns(), std::vector<std::string>{"DO bye.cmm"});
    EXPECT_TRUE(COM_QuitScriptHasRun());
    // QUIT inside that script finds it marked and ends the program.
    VLQ_RunText("", 1, 0);
    // The count of DO runs stays at one, which proves that the second QUIT did not start the
    // script again.
    EXPECT_TRUE(Ends("QUIT"));
    EXPECT_EQ(DoRuns().size(), 1u);
    // A quit script that cannot be opened does not keep the program from ending.
    VLQ_Reset();
    COM_SetQuitScript("gone.cmm");
    EXPECT_TRUE(Ends("QUIT"));
    EXPECT_EQ(DoRuns().size(), 1u);
}

TEST_F(General, QuitAndAbortTakeOnlyAReturnCode) {
    EXPECT_EQ(CBF_ExecuteCommand("QUIT 1 2"), 0);
    EXPECT_STREQ(CBF_LastRaisedKey(), "##cbf_nomorearg");
    EXPECT_EQ(CBF_ExecuteCommand("ABORT 1 2"), 0);
    EXPECT_STREQ(CBF_LastRaisedKey(), "##cbf_nomorearg");
    // ABORT ends at once: no quit script, the exit hooks do not run.
    std::ofstream(dir / "bye.cmm") << "QUIT\n";
    // A quit script is set on purpose: without one, an empty record would not show that ABORT
    // passes it by.
    COM_SetQuitScript("bye.cmm");
    EXPECT_TRUE(Ends("ABORT 3"));
    EXPECT_TRUE(DoRuns().empty());
}

TEST_F(General, ClockCarriesSecondsIntoTheDay) {
    // Months count from 0, so 11 is December. The last field is a running count of seconds that
    // advances along with the clock.
    DateTimeRecord t{59, 59, 23, 31, 11, 2026, 1000};
    COM_AdvanceClock(t, 1);
    char text[32];
    COM_FormatTimeText(text, t);
    EXPECT_STREQ(text, "00:00:00");
    EXPECT_EQ(t.day, 32);   // no month or year carry
    EXPECT_EQ(t.month, 11);
    EXPECT_EQ(t.seconds, 1001u);
    // 86461 seconds are one day, one minute and one second: from 00:00:00 on day 32 to 00:01:01 on
    // day 33.
    COM_AdvanceClock(t, 3600 * 24 + 61);
    COM_FormatTimeText(text, t);
    EXPECT_STREQ(text, "00:01:01");
    EXPECT_EQ(t.day, 33);
}

TEST_F(General, ClockWindowTicksAWholeSecondAtATime) {
    ManualClock clock;
    clock.us = 5000000;
    // The clock has to be replaced before the window is created, because its first tick is counted
    // from that moment.
    PLAT_SetClock(&clock);
    WIN_ResetWindowRecords();
    int before = WIN_WindowCount();
    ASSERT_EQ(CBF_ExecuteCommand("CLOCK"), 1) << CBF_LastRaisedKey();
    ASSERT_EQ(WIN_WindowCount(), before + 1);
    WindowRecord* w = WIN_WindowAt(0);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->geometry.width, 15);
    EXPECT_EQ(w->geometry.height, 2);
    // A copy, since the updates change the record behind the pointer.
    DateTimeRecord start = *COM_ClockTime(w);
    clock.AdvanceMs(499);
    EXPECT_EQ(COM_ClockUpdate(w), 0);
    clock.AdvanceMs(1);   // the creation counted as half a second old
    EXPECT_EQ(COM_ClockUpdate(w), 1);
    EXPECT_EQ(COM_ClockTime(w)->seconds, start.seconds + 1);
    clock.AdvanceMs(2999);
    EXPECT_EQ(COM_ClockUpdate(w), 1);
    // The first tick came at 500 ms and the next are due at 1500, 2500 and 3500 ms. At 3499 ms two
    // of them have passed, and a single update catches up on both, for three in all.
    EXPECT_EQ(COM_ClockTime(w)->seconds, start.seconds + 3);
    EXPECT_EQ(COM_ClockUpdate(w), 0);
    WIN_ResetWindowRecords();
    // The manual clock is a local variable, so the pointer to it must not outlive the test.
    PLAT_SetClock(nullptr);
}

TEST_F(General, ZeroWindowShowsTheCountersTimeRelativeToTheZeroPoint) {
    ManualClock clock;
    clock.us = 7000000;
    PLAT_SetClock(&clock);
    WIN_ResetWindowRecords();
    // The base is in milliseconds and equals the manual clock's 7000000 microseconds, so the
    // counters start at zero now.
    COM_SetCounterTimeBase(true, 7000);
    ASSERT_EQ(CBF_ExecuteCommand("ZERO 1."), 1);
    ASSERT_EQ(CBF_ExecuteCommand("ZERO"), 1) << CBF_LastRaisedKey();
    WindowRecord* w = WIN_WindowAt(0);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->geometry.width, 20);
    clock.AdvanceMs(99);
    EXPECT_EQ(COM_ZeroUpdate(w), 0);
    clock.AdvanceMs(2901);   // 3 s since the counters started
    EXPECT_EQ(COM_ZeroUpdate(w), 1);
    DrawnWindow drawn(w, 2);
    char relative[64] = {}, plain[64] = {};
    // 3 s have passed and the zero point lies at 1 s, so the first line shows 2 s and the second
    // the full 3 s.
    WIN_FormatTime(relative, 2 * 12800000000LL);
    WIN_FormatTime(plain, 3 * 12800000000LL);
    // Trailing blanks are cut from the formatted time, as the drawn line comes without them.
    EXPECT_EQ(drawn.Line(0), std::string(relative).substr(0, std::string(relative).find_last_not_of(' ') + 1));
    EXPECT_EQ(drawn.Line(1), std::string(plain).substr(0, std::string(plain).find_last_not_of(' ') + 1));
    // The elapsed time itself stands in the highlight attribute.
    EXPECT_EQ(WIN_CellAttribute16(drawn.At(0, 0)), 0u);
    EXPECT_NE(WIN_CellAttribute16(drawn.At(1, 0)), 0u);
    WIN_ResetWindowRecords();
    PLAT_SetClock(nullptr);
}

TEST_F(General, VersionLinesOfTheGeneralDevice) {
    GEN_GeneralDescriptor()->eventHook(-4);
    const std::vector<std::string>& lines = COM_VersionLines();
    ASSERT_GE(lines.size(), 3u);
    // The program path, the Host banner below it, and the device's own banner last, indented.
    EXPECT_EQ(lines.back(), "   Operation System");
    EXPECT_NE(lines[lines.size() - 2].find("Host"), std::string::npos) << lines[lines.size() - 2];
    // rfind with start 0 can match only at the beginning, so this is a test for a leading indent.
    // The line above it must not begin with four blanks.
    EXPECT_EQ(lines[lines.size() - 2].rfind("   ", 0), 0u);
    EXPECT_NE(lines[lines.size() - 3].rfind("    ", 0), 0u);
    EXPECT_EQ(GEN_GeneralDescriptor()->eventHook(5), 0);
}

TEST_F(General, DateAndTimeTexts) {
    char text[32];
    COM_FormatTime(text, 9, 5, 3);
    EXPECT_STREQ(text, "09:05:03");
    // The month counts from 0, so 0 is Jan and 11 is Dec, while the day is printed as given.
    COM_FormatDate(text, 5, 0, 2026);
    EXPECT_STREQ(text, "5. Jan 2026");
    COM_FormatDate(text, 31, 11, 1999);
    EXPECT_STREQ(text, "31. Dec 1999");
    DateTimeRecord t;
    COM_ReadDateTime(&t);
    // The real clock is read here, so only ranges can be checked.
    EXPECT_GE(t.year, 2020);
    EXPECT_LT(t.month, 12);
    EXPECT_EQ(COM_ReadTimeOfDay() / 3600 < 24, true);
}

}  // namespace
