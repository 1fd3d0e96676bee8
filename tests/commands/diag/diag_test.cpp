// The DIAG command set: the hook list and its output area, the option word, TDIAG's duration on
// an injected clock, the file-layer test, FLASHPROG's size check and the link's diagnostic hook.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../commands_fixture.h"
#include "core/diag.h"
#include "core/hostcalls.h"
#include "core/services.h"
#include "expr/genfunc.h"
#include "expr/par_diag.h"
#include "platform/clock.h"
#include "win/area.h"
#include "win/guievent.h"
#include "win/input_queue.h"
#include "win/window.h"

namespace {

// Hooks are plain functions without a context argument, so they record their calls in this shared
// list. Its order is the order of the calls, and SetUp empties it for each test.
std::vector<std::string> g_calls;
// Time stands still unless a hook moves it, which makes a measured duration exact.
ManualClock g_clock;

// The four values are joined without separators, so 1, 0, 0, 0 is logged as "first 1000". Only a
// first value of 1 prints the listing line that the area checks look for.
void Lister(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    g_calls.push_back("first " + std::to_string(a) + std::to_string(b) + std::to_string(c) + std::to_string(d));
    if (a == 1) COM_DiagPrintf("0x%04x %s", 0x1100, "Analyzer counter diagnostics ON");
}
void Second(std::uint32_t a, std::uint32_t, std::uint32_t, std::uint32_t) {
    g_calls.push_back("second " + std::to_string(a));
    if (a == 7) g_clock.us += 12345;   // a command of exactly that duration
}
void Never(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) { g_calls.push_back("never"); }

// Hooks, host callbacks and the clock are global. All three are put back before the base fixture
// is torn down, so nothing still calls into this test's functions or reads g_clock.
struct DiagTest : CommandsTest {
    void SetUp() override {
        CommandsTest::SetUp();
        g_calls.clear();
        COM_ResetDiagForTests();
    }
    void TearDown() override {
        COM_ResetDiagForTests();
        HOST_ResetHostCallbacks();
        PLAT_SetClock(nullptr);
        CommandsTest::TearDown();
    }
};

// A plain DIAG hands its hooks 1, 0, 0, 0, which asks for the listing, and the output goes to area
// 0 unless /AREA names another.
TEST_F(DiagTest, HooksRunInOrderAndListTheirCodesInTheChosenArea) {
    ASSERT_EQ(COM_AddDiagHook(Lister), 0);
    ASSERT_EQ(COM_AddDiagHook(Second), 0);
    ASSERT_EQ(Run("DIAG"), 1) << RaisedKey();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"first 1000", "second 1"}));
    EXPECT_EQ(AREA_LineText(0, 0), "0x1100 Analyzer counter diagnostics ON");
    ASSERT_EQ(Run("AREA.Create DLOG"), 1) << RaisedKey();
    ASSERT_EQ(Run("DIAG 1 2 3 4 /AREA DLOG"), 1) << RaisedKey();
    // The first DIAG left two entries, so index 2 is what Lister recorded in the second run.
    EXPECT_EQ(g_calls[2], "first 1234");
    EXPECT_EQ(AREA_LineText(AREA_FindName("DLOG"), 0), "0x1100 Analyzer counter diagnostics ON");
    g_calls.clear();
    // An unknown area has to be refused before the first hook runs; the empty call list proves it.
    EXPECT_EQ(Run("DIAG 0 /AREA NOSUCH"), 0);
    EXPECT_EQ(RaisedKey(), "##com_invarea");
    EXPECT_TRUE(g_calls.empty());
}

// The same function is registered 100 times. Duplicates are not merged, so one DIAG makes 100
// calls, and the refused hook must not be among them.
TEST_F(DiagTest, TheHundredAndFirstHookIsRefusedAndNeverCalled) {
    for (int i = 0; i < COM_DIAG_HOOKS_MAX; ++i) ASSERT_EQ(COM_AddDiagHook(Second), 0);
    EXPECT_EQ(COM_AddDiagHook(Never), -1);
    ASSERT_EQ(Run("DIAG 0"), 1);
    EXPECT_EQ(g_calls.size(), 100u);
    EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "never"), 0);
}

// The value has bits set in both halves of the word and its lowest bit, so a cut to 16 bits or a
// reduction to on/off would show. Both accessors must agree on it.
TEST_F(DiagTest, TheOptionWordKeepsAllItsBits) {
    ASSERT_EQ(Run("DIAGOPT 0x12345679"), 1) << RaisedKey();
    EXPECT_EQ(COM_DiagOption(), 0x12345679);
    EXPECT_EQ(PAR_DiagOption(), 0x12345679u);
    ASSERT_EQ(Run("DIAGOPT 0"), 1);
    EXPECT_EQ(PAR_DiagOption(), 0u);
}

// TDIAG without a command succeeds and runs nothing. With one, it takes the rest of the line as
// the command: hook value 7 moves the clock by 12345 us, shown as 12.345 msec., while DIAG.TDIAG()
// returns the plain microseconds.
TEST_F(DiagTest, TdiagShowsTheDurationOfTheCommandItRuns) {
    PLAT_SetClock(&g_clock);
    ASSERT_EQ(COM_AddDiagHook(Second), 0);
    ASSERT_EQ(Run("TDIAG"), 1);
    EXPECT_TRUE(g_calls.empty());
    ASSERT_EQ(Run("TDIAG DIAG 7"), 1) << RaisedKey();
    EXPECT_EQ(g_calls, std::vector<std::string>{"second 7"});
    EXPECT_EQ(WIN_MessageLineText(), "        12.345 msec.");
    ASSERT_EQ(Run("Eval DIAG.TDIAG()"), 1);
    EXPECT_EQ(PAR_GetEvalValue(), 12345);
    EXPECT_EQ(Run("UDIAG"), 0);
    EXPECT_EQ(RaisedKey(), "diag.nowindow");
}

// Each 16384-byte block is filled with its own number as eight digits. Block 1 is looked at in its
// first and its last eight bytes, to see that the pattern runs to the end.
TEST_F(DiagTest, TheFileLayerTestVerifiesEveryBlock) {
    ASSERT_EQ(Run("FDIAGW t.bin 3"), 1) << RaisedKey();
    std::string data = ReadFile(Path("t.bin"));
    ASSERT_EQ(data.size(), 3u * 16384);
    EXPECT_EQ(data.substr(16384, 8), "00000001");
    EXPECT_EQ(data.substr(2 * 16384 - 8, 8), "00000001");
    ASSERT_EQ(Run("FDIAGR t.bin"), 1) << RaisedKey();
    // The changed byte lies behind the first eight of block 1, so a check of block starts alone
    // would miss it. The value 9 is not a digit character and therefore always differs from the
    // pattern.
    data[16384 + 8] = 9;
    WriteFile(Path("t.bin"), data);
    EXPECT_EQ(Run("FDIAGR t.bin"), 0);
    EXPECT_EQ(RaisedKey(), "!!verify error");
    EXPECT_EQ(Run("FDIAGR missing.bin"), 0);
    EXPECT_NE(RaisedKey(), "");
}

TEST_F(DiagTest, FlashProgSendsAnImageOfItsSizeAndSaysWhenNothingWasSent) {
    // The link callback below has no captures, so it reaches these through static storage. They
    // outlive the test body, which is why the list is cleared first.
    static std::vector<int> sentLengths;
    static int answer = 0;
    sentLengths.clear();
    // One byte short of the required 49152, so the size check has to fail before the missing link
    // matters.
    WriteFile(Path("fw.bin"), std::string(49151, 'x'));
    EXPECT_EQ(Run("FLASHPROG 1 0 fw.bin"), 0);
    EXPECT_EQ(RaisedKey(), "!!Filesize Failed");
    WriteFile(Path("fw.bin"), std::string(49152, 'x'));
    EXPECT_EQ(Run("FLASHPROG 1 fw.bin"), 0);
    // Without a link there is no debug interface: the update fails and says so.
    EXPECT_EQ(Run("FLASHPROG 1 0 fw.bin"), 0);
    EXPECT_EQ(RaisedKey(), "!!no debug interface is connected: the firmware was not sent");
    // The link services are shared by the whole process and are copied back after the loop. The
    // loop uses EXPECT, since a failing ASSERT would return and skip that step.
    const HostLinkServices saved = HOST_Link();
    HOST_Link().sendInterfaceFirmware = [](const std::uint8_t* data, int length) {
        // The sign carries the verdict on the content: a length turns negative when the first or
        // last byte is not from the image, which the final comparison would show.
        sentLengths.push_back(data[0] == 'x' && data[length - 1] == 'x' ? length : -length);
        return answer;
    };
    const struct {
        int answer;
        int result;
        const char* key;
    } cases[] = {{0, 1, ""}, {1, 0, "!!Flash Update failed"}};
    for (const auto& c : cases) {
        answer = c.answer;
        EXPECT_EQ(Run("FLASHPROG 1 0 fw.bin"), c.result) << c.answer;
        // The key is read only after a failure; a successful run is compared with the empty
        // string.
        EXPECT_EQ(c.result ? std::string() : RaisedKey(), c.key);
    }
    HOST_Link() = saved;
    EXPECT_EQ(sentLengths, (std::vector<int>{49152, 49152}));
}

// The callback has a byte pointer between the second and third value, so the four numbers must be
// passed around it in the right order.
TEST_F(DiagTest, TheLinksDiagnosticHookGetsTheFourValues) {
    static std::vector<std::uint32_t> got;
    got.clear();
    HOST_SetHostCallback(4, [](std::uint32_t a, std::uint32_t b, std::uint8_t*, std::uint32_t c, std::uint32_t d) {
        got = {a, b, c, d};
        return 1;
    });
    ASSERT_EQ(Run("DIAG 5 6 7 8"), 1) << RaisedKey();
    EXPECT_EQ(got, (std::vector<std::uint32_t>{5, 6, 7, 8}));
}

// Each trace line shows the queue as it was when an event was taken, padded with zeros to eight
// words. The first line therefore starts with the key 0041 and already holds the event behind it;
// the second starts with 2011.
TEST_F(DiagTest, QdiagTracesEveryEventTakenButNone) {
    ASSERT_EQ(Run("QDIAG q.log"), 1) << RaisedKey();
    WIN_PostKey(0x41);
    const std::uint16_t words[3] = {0x2011, 5, 6};
    WIN_PostEvent(words, 3);
    EXPECT_EQ(WIN_GetInputEvent(), 0x41);
    EXPECT_EQ(WIN_GetInputEvent(), 0x2011);
    // The event's two further words, 5 and 6, are still queued and have to be removed, or the next
    // read would not find the queue empty.
    WIN_ConsumeGuiEvent(2);
    EXPECT_EQ(WIN_GetInputEvent(), WIN_EV_NONE);
    // QDIAG without a file name ends the trace before the log is read. Two lines are expected, as
    // the third read returned no event.
    ASSERT_EQ(Run("QDIAG"), 1);
    const std::string log = ReadFile(Path("q.log"));
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2) << log;
    EXPECT_NE(log.find(" 0041 2011 0005 0006 0000 0000 0000 0000\n"), std::string::npos) << log;
    EXPECT_NE(log.find(" 2011 0005 0006 0000 0000 0000 0000 0000\n"), std::string::npos) << log;
    EXPECT_EQ(log.rfind("time: ", 0), 0u);
}

// Stops at the right edge of the buffer, so the result can be shorter than count.
std::string Row(const WindowRecord* w, int row, int from, int count) {
    std::string s;
    for (int c = from; c < from + count && c < w->bufferColumns; ++c) s += static_cast<char>(w->cells[row * w->bufferColumns + c] & 0xFF);
    return s;
}
// The attribute is in bits 8 to 15 of a cell, just above the character.
int AttributeAt(const WindowRecord* w, int row, int column) {
    return static_cast<int>((w->cells[row * w->bufferColumns + column] >> 8) & 0xFF);
}

// Row labels in COLOR are three columns wide and every attribute takes three more, so attribute
// 0x1F stands in row 2 at column 3 + 3 * 15 = 48, drawn in that same attribute. In CHSET the label
// has six columns and the characters follow one by one.
TEST_F(DiagTest, ColorAndChsetShowAttributesAndCharactersInThemselves) {
    ASSERT_EQ(Run("COLOR"), 1) << RaisedKey();
    WindowRecord* w = WIN_CurrentWindow();
    ASSERT_TRUE(w && w->redraw);
    w->redraw(w);
    EXPECT_EQ(Row(w, 0, 3, 12), "00 01 02 03 ");
    EXPECT_EQ(Row(w, 2, 0, 3), "10\x10");
    EXPECT_EQ(Row(w, 2, 3 + 3 * 0xF, 2), "1F");
    EXPECT_EQ(AttributeAt(w, 2, 3 + 3 * 0xF), 0x1F);
    EXPECT_EQ(w->contentHeight, 15);
    ASSERT_EQ(Run("CHSET"), 1) << RaisedKey();
    w = WIN_CurrentWindow();
    w->redraw(w);
    EXPECT_EQ(w->contentHeight, 3840);
    EXPECT_EQ(Row(w, 1, 0, 6), "00/10\x10");
    EXPECT_EQ(Row(w, 1, 6, 3), "\x10\x11\x12");
}

// The whole text of a row, trailing blanks dropped.
std::string Line(const WindowRecord* w, int row) {
    std::string s = Row(w, row, 0, w->bufferColumns);
    return s.substr(0, s.find_last_not_of(' ') + 1);
}
// The label must start the row and the value may stand anywhere after it. An empty value is always
// found, so such a call checks only that the label is there.
bool HasRow(const WindowRecord* w, const std::string& label, const std::string& value) {
    for (int r = 0; r < w->bufferLines; ++r) {
        const std::string l = Line(w, r);
        if (l.rfind(label, 0) == 0 && l.find(value, label.size()) != std::string::npos) return true;
    }
    return false;
}

TEST_F(DiagTest, InspectionWindowsShowTheInterpreterTheManagerAndTheTopWindow) {
    ASSERT_EQ(Run("COLOR"), 1) << RaisedKey();
    WindowRecord* color = WIN_CurrentWindow();
    ASSERT_EQ(Run("WDIAG"), 1) << RaisedKey();
    WindowRecord* w = WIN_CurrentWindow();
    ASSERT_TRUE(w && w->redraw && w != color);
    w->redraw(w);
    // The window under inspection is the topmost other than WDIAG itself.
    char size[24];
    // Builds the text in the layout the window uses, five digits with leading zeros for each size.
    // The values come from the COLOR window, opened before WDIAG.
    std::snprintf(size, sizeof size, "%05d     %05d", color->geometry.width, color->geometry.height);
    EXPECT_TRUE(HasRow(w, "para.size      \x10", size)) << Line(w, 4);
    // The flag is set again after drawing, so the window asks for another redraw and keeps up with
    // the state it shows.
    EXPECT_TRUE(w->changeFlags & WIN_CH_REDRAW);

    ASSERT_EQ(Run("XDIAG"), 1) << RaisedKey();
    w = WIN_CurrentWindow();
    w->redraw(w);
    EXPECT_TRUE(HasRow(w, "Win-State\x10", "TOPLEVEL")) << Line(w, 6);
    EXPECT_TRUE(HasRow(w, "Timer    \x10", " ms"));
    EXPECT_TRUE(HasRow(w, "Help-S   \x10", ""));

    // The argument stack of the line being parsed: the entries and their spans.
    ASSERT_EQ(Run("PDIAG"), 1) << RaisedKey();
    w = WIN_CurrentWindow();
    w->redraw(w);
    EXPECT_EQ(Line(w, 2).substr(0, 10), "CBF-Line \x10");
    EXPECT_EQ(Line(w, 4).substr(0, 10), "Items    \x10");
    EXPECT_TRUE(HasRow(w, "Item A   \x10", ""));
    EXPECT_TRUE(HasRow(w, " Top     \x10", "from: "));
}

}  // namespace
