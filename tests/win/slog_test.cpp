// The screen log: its file, its commands, REVIEW's replay and the viewer's decoder.
#include <gtest/gtest.h>

#include <string>

#include "front/headless/screen_model.h"
#include "viewer_support.h"
#include "win/display/startup.h"
#include "win/display/update.h"
#include "win/refresh.h"
#include "win/slog.h"

namespace {

using winsupport::Bytes;
using winsupport::Sent;

class ScreenLog : public FileWindowTest {
protected:
    void SetUp() override {
        FileWindowTest::SetUp();
        WIN_Screen().caps[84] = 0x42;
        GUI_ModelReset();
    }
    void TearDown() override {
        COM_ResetSlog();
        FileWindowTest::TearDown();
    }
    // Draws and sends the screen; the lists go to the front end's model.
    std::string Update() {
        WIN_RefreshWindows(1);
        WIN_UpdateGuiScreen();
        return Apply();
    }
    std::string Apply() {
        for (const Bytes& l : Sent()) GUI_ModelApplyList(l.data(), l.size());
        Sent().clear();
        const std::string text = GUI_ModelText();
        const std::size_t at = text.find("window ");
        return at == std::string::npos ? "" : text.substr(at);
    }
    // A recorded log: a TYPE window opened and drawn while recording.
    std::string Record(const std::string& log) {
        WriteFile(Path("shown.txt"), "recorded text\nsecond line\n");
        EXPECT_EQ(Run("SLOG.OPEN " + Path(log)), "");
        EXPECT_EQ(Run("TYPE " + Path("shown.txt")), "");
        const std::string model = Update();
        EXPECT_EQ(Run("SLOG.CLOSE"), "");
        return model;
    }
};

TEST_F(ScreenLog, TheFileStartsWithItsHeader) {
    ASSERT_EQ(Run("SLOG.OPEN " + Path("s")), "");   // the default extension
    ASSERT_EQ(Run("SLOG.CLOSE"), "");
    const std::string dump = TEST_ToolOutput("xxd -p -l 16 " + Path("s.log"));
    EXPECT_EQ(dump, "7a71371a010100005019420000000000\n");   // 80 columns, 25 lines, capability 0x42
}

TEST_F(ScreenLog, CommandsWithoutALogAreRefused) {
    EXPECT_EQ(Run("SLOG.CLOSE"), "#com_nolog");
    EXPECT_EQ(Run("SLOG.ON"), "#com_nolog");
    EXPECT_EQ(Run("SLOG.OFF"), "#com_nolog");
    EXPECT_FALSE(COM_SlogIsOpen());
}

TEST_F(ScreenLog, RecordsCarryTheUpdatesAndTheFirstIsAKeyFrame) {
    Record("r.log");
    const std::string bytes = ReadFile(Path("r.log"));
    ASSERT_GT(bytes.size(), 16u + 18u);
    auto u32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at])) |
               static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + 1])) << 8 |
               static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + 2])) << 16 |
               static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + 3])) << 24;
    };
    std::size_t at = 16;
    bool sawKey = false;
    std::uint32_t lastUpdate = 0;
    int records = 0;
    while (at + 18 <= bytes.size()) {
        const std::uint32_t update = u32(at), kind = u32(at + 12);
        const std::size_t length = static_cast<std::uint8_t>(bytes[at + 16]) | static_cast<std::uint8_t>(bytes[at + 17]) << 8;
        ASSERT_GE(length, 1u);
        ASSERT_LE(at + 18 + length, bytes.size());
        const std::uint8_t last = static_cast<std::uint8_t>(bytes[at + 18 + length - 1]);
        if (last == 13) {
            EXPECT_EQ(update, lastUpdate + 1);   // complete updates are numbered from 1
            lastUpdate = update;
            if (!sawKey) {
                EXPECT_EQ(kind, 1u);   // the first complete update redraws the whole screen
                EXPECT_EQ(u32(at + 8), at);
                sawKey = true;
            }
        } else {
            EXPECT_EQ(update, 0u);
        }
        at += 18 + length;
        ++records;
    }
    EXPECT_EQ(at, bytes.size());
    EXPECT_TRUE(sawKey);
    EXPECT_GT(records, 0);
}

TEST_F(ScreenLog, ReviewShowsWhatWasRecorded) {
    const std::string recorded = Record("play.log");
    ASSERT_NE(recorded.find("recorded text"), std::string::npos);
    GUI_ModelReset();
    Sent().clear();
    ASSERT_EQ(Run("SLOG.REVIEW " + Path("play.log")), "");
    EXPECT_EQ(Apply(), recorded);
}

TEST_F(ScreenLog, BrokenLogsAreRefusedOrEndTheReplay) {
    Record("good.log");
    const std::string good = ReadFile(Path("good.log"));
    // Another magic: both players refuse it.
    std::string bad = good;
    bad[0] = 'X';
    WriteFile(Path("magic.log"), bad);
    EXPECT_EQ(Run("SLOG.REVIEW " + Path("magic.log")), "#review_incomp");
    EXPECT_EQ(Run("SLOG " + Path("magic.log")), "#review_incomp");
    // Another display capability.
    WIN_Screen().caps[84] = 0x43;
    EXPECT_EQ(Run("SLOG.REVIEW " + Path("good.log")), "#review_incomp");
    WIN_Screen().caps[84] = 0x42;
    // A record length of 0.
    std::string zero = good;
    zero[16 + 16] = 0;
    zero[16 + 17] = 0;
    WriteFile(Path("zero.log"), zero);
    EXPECT_EQ(Run("SLOG.REVIEW " + Path("zero.log")), "#review_error");
    // Cut inside the second record: the first is replayed, then the replay ends quietly.
    const std::size_t first = 16 + 18 + (static_cast<std::uint8_t>(good[32]) | static_cast<std::uint8_t>(good[33]) << 8);
    WriteFile(Path("cut.log"), good.substr(0, first + 10));
    Sent().clear();
    EXPECT_EQ(Run("SLOG.REVIEW " + Path("cut.log")), "");
    EXPECT_EQ(Sent().size(), 1u);
}

TEST_F(ScreenLog, TheViewerDecodesCharacterModeLists) {
    Fresh(false);
    // A character screen that answered the capability query.
    HOST_SetSlot(HOST_SLOT_SCREEN, [](std::uint8_t*, std::uint8_t* reply, std::uint32_t*) { HOST_PutU16(reply, 0); });
    std::uint8_t caps[WIN_CAPABILITY_BYTES] = {};
    caps[0] = ' ';
    caps[1] = 66;
    caps[64] = 80;
    caps[65] = 25;
    caps[66] = 8;
    caps[67] = 16;
    caps[84] = 0x42;
    ASSERT_TRUE(WIN_ApplyCapabilities(caps, WIN_CAPABILITY_BYTES));
    WIN_ResetWindowRecords();
    WriteFile(Path("c.txt"), "char mode text\n");
    ASSERT_EQ(Run("SLOG.OPEN " + Path("c.log")), "");
    ASSERT_EQ(Run("TYPE " + Path("c.txt")), "");
    WIN_RefreshWindows(1);
    WIN_RefreshScreen();
    ASSERT_EQ(Run("SLOG.CLOSE"), "");
    WIN_ResetWindowRecords();
    ASSERT_EQ(Run("SLOG " + Path("c.log")), "");
    WindowRecord* w = WIN_CurrentWindow();
    ASSERT_NE(w, nullptr);
    // Every record decoded: the screen as it was sent.
    for (int i = 0; i < 100; ++i) w->windowSoftkeys[4].handler(w->windowSoftkeys[4].value);
    Draw(w);
    bool found = false;
    for (int l = 0; l < 25 && !found; ++l) found = BodyLine(w, l).find("char mode text") != std::string::npos;
    EXPECT_TRUE(found);
}

TEST(ScreenLogDecoder, CellRunsScrollsAndUnknownOpcodes) {
    SlogScreen s;
    s.columns = 10;
    s.lines = 3;
    // slot, list start, run: attribute 0x12, position (2, 1), "ab", 3 x 'z', end; the update's end.
    const std::uint8_t list[] = {6, 15, 5, 1, 0x12, 2, 2, 1, 'a', 'b', 3, 3, 'z', 4, 13};
    ASSERT_TRUE(SLOG_DecodeBody(s, list, sizeof list));
    EXPECT_EQ(s.cells[1 * 10 + 2], 0x1200u | 'a');
    EXPECT_EQ(s.cells[1 * 10 + 6], 0x1200u | 'z');
    EXPECT_EQ(s.cells[1 * 10 + 7], 0x20u);
    // A scroll up by one line of the whole screen, with one exposed line.
    const std::uint8_t scroll[] = {6, 6, 8, 9, 2, 0, 0, 1, 0, 0, 0, 15, 2, 0, 2, 'n', 4, 13};
    ASSERT_TRUE(SLOG_DecodeBody(s, scroll, sizeof scroll));
    EXPECT_EQ(s.cells[0 * 10 + 2], 0x1200u | 'a');
    EXPECT_EQ(s.cells[2 * 10 + 0] & 0xFF, static_cast<unsigned>('n'));
    // Operands that run past the list, and opcodes the viewer does not know.
    const std::uint8_t cut[] = {6, 11, 1, 2};
    EXPECT_FALSE(SLOG_DecodeBody(s, cut, sizeof cut));
    const std::uint8_t unknown[] = {6, 99};
    EXPECT_FALSE(SLOG_DecodeBody(s, unknown, sizeof unknown));
}

}  // namespace
