// Data.LOG: the events the debugger core logs on the simulator, the ring's limits, the freeze at
// an emulator error and the window's lines.
#include "data_fixture.h"
#include "link/emu_state.h"
#include "views/data/accesslog.h"
#include "win/winmgr.h"

namespace {

// Starts each test with a reset log, so that entries and stop state of an earlier test do not
// count.
class AccessLog : public DataViews {
protected:
    void SetUp() override {
        DataViews::SetUp();
        DATA_ResetLogForTests();
    }
    static std::vector<int> Kinds() {
        std::vector<int> out;
        // Stored kinds are one higher than the numbers used in these tests: 0 read, 1 write, 2 go,
        // 3 reset, 4 break. The list runs from the oldest entry to the newest.
        for (const AccessLogEntry& e : DATA_LogEntries()) out.push_back(static_cast<int>(e.kind) - 1);
        return out;
    }
    static const AccessLogEntry* Last(int kind) {
        static std::vector<AccessLogEntry> entries;
        // The static copy keeps the returned pointer valid after the function ends, but the next
        // call replaces it. A result must therefore be checked before Last is called again.
        entries = DATA_LogEntries();
        for (auto it = entries.rbegin(); it != entries.rend(); ++it)
            if (static_cast<int>(it->kind) - 1 == kind) return &*it;
        return nullptr;
    }
};

TEST_F(AccessLog, WritesReadsGoAndBreakAreLoggedWithTheirData) {
    // The instruction branches to itself, so after Go the target keeps running until the Break
    // command stops it.
    Write(0x1000, {0x40, 0xFE});   // bra .
    ASSERT_EQ(Run("Register.Set PC 0x1000"), "");
    // Drops the entries made while the program and PC were set up.
    DATA_LogReset();
    ASSERT_EQ(Run("Data.Set 0x2000 0x12 0x34"), "");
    const AccessLogEntry* w = Last(1);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->address, 0x2000u);
    EXPECT_EQ(w->length, 2u);
    EXPECT_EQ(w->dataValid, 1u);
    EXPECT_EQ(w->data[1], 0x34);
    Read(0x2000, 16);
    const AccessLogEntry* r = Last(0);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->length, 16u);
    EXPECT_EQ(r->data[0], 0x12);
    // The window: a 16-byte read shows 8 bytes and the marker behind them.
    DATA_LogReset();
    Read(0x2000, 16);
    ASSERT_EQ(Run("Data.LOG"), "");
    Refresh();
    const ScreenModelWindow* m = Model();
    const int row = FindRow(m, "READ");
    ASSERT_GE(row, 0) << GUI_ModelText();
    // Two written bytes and six zeros make up the eight shown; the \x1D behind them marks that the
    // entry holds more.
    EXPECT_NE(Row(m, row).find("12 34 00 00 00 00 00 00 \x1D"), std::string::npos) << Row(m, row);
    ASSERT_EQ(Run("Go"), "");
    ASSERT_EQ(Run("Break"), "");
    const std::vector<int> kinds = Kinds();
    const auto go = std::find(kinds.begin(), kinds.end(), 2);
    ASSERT_NE(go, kinds.end());
    // The search starts at the go entry, so a break logged before it would not satisfy the test.
    EXPECT_NE(std::find(go, kinds.end(), 4), kinds.end()) << "a break after the go";
    // A mode change resets the target: a RESET event, shown by its name.
    DATA_LogReset();
    ASSERT_EQ(Run("SYStem.Up"), "");
    ASSERT_NE(Last(3), nullptr) << "reset";
    Refresh();
    EXPECT_GE(FindRow(Model(), "RESET"), 0) << GUI_ModelText();
}

TEST_F(AccessLog, TheRingKeepsTheNewestAndResizes) {
    // One write more than the 64 entries the ring holds: the entry for 0x3000 is lost, 0x3001
    // becomes the oldest and 0x3040 (0x3000 + 64) the newest.
    for (std::uint32_t i = 0; i < 65; ++i) Write(0x3000 + i, {static_cast<std::uint8_t>(i)});
    std::vector<AccessLogEntry> entries = DATA_LogEntries();
    ASSERT_EQ(entries.size(), 64u);
    EXPECT_EQ(entries.front().address, 0x3001u);
    EXPECT_EQ(entries.back().address, 0x3040u);
    ASSERT_EQ(Run("Data.LOG 0x40"), "");   // the same size keeps the entries
    EXPECT_FALSE(DATA_LogEntries().empty());
    WIN_ResetWindowRecords();
    ASSERT_EQ(Run("Data.LOG 128."), "");
    entries = DATA_LogEntries();
    // A new size discards the old entries, yet opening the window may already have logged some.
    // The count below is therefore relative to what is there now.
    EXPECT_TRUE(entries.empty() || entries.front().address != 0x3001u);
    for (std::uint32_t i = 0; i < 100; ++i) Write(0x3000 + i, {0});
    EXPECT_EQ(DATA_LogEntries().size(), 100u + entries.size());
    EXPECT_EQ(Run("Data.LOG 0"), "##cbf_valtoosmall");
}

TEST_F(AccessLog, AnEmulatorErrorFreezesTheRingUntilStart) {
    Write(0x3000, {1});
    EMU_SetError(22);
    // Taken after the error, so the size includes whatever was logged before the ring froze.
    const std::size_t frozen = DATA_LogEntries().size();
    Write(0x3001, {2});
    EXPECT_EQ(DATA_LogEntries().size(), frozen);
    // The stop word holds the number of the error that froze the ring.
    EXPECT_EQ(DATA_LogStopWord(), 22u);
    ASSERT_EQ(Run("Data.LOG"), "");
    Refresh();
    WindowRecord* w = WIN_WindowAt(0);
    const ScreenModelWindow* m = Model();
    EXPECT_GE(FindRow(m, EMU_ErrorInfo(22).text), 0) << GUI_ModelText();
    // The button bar: Start resumes, Clear empties.
    ASSERT_NE(w->buttonMenu, nullptr);
    w->buttonMenu[0].handler(0);
    Write(0x3002, {3});
    // Start keeps the frozen entries and appends to them; the write to 0x3001 made in between
    // stays lost.
    EXPECT_EQ(DATA_LogEntries().size(), frozen + 1);
    w->buttonMenu[1].handler(0);
    // Stopping by button gives the stop word 1, where an error leaves its own number.
    EXPECT_EQ(DATA_LogStopWord(), 1u);
    w->buttonMenu[2].handler(0);
    EXPECT_TRUE(DATA_LogEntries().empty());
    // Clear also takes back the stop from the button before, so the ring is running again.
    EXPECT_EQ(DATA_LogStopWord(), 0u);
    // A user break and a running target leave it running.
    EMU_SetError(4);
    EMU_SetError(6);
    EXPECT_EQ(DATA_LogStopWord(), 0u);
}

}  // namespace
