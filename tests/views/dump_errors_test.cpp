// Read failures in the dump window, from the scripted controller: a read that fails as a whole
// shows the emulator's error text, single bad bytes of a good read show "??".
#include <gtest/gtest.h>

#include "../win/win_support.h"
#include "debug/debug_fixture.h"
#include "front/headless/screen_model.h"
#include "views/dump.h"
#include "win/refresh.h"

namespace {

// Runs the dump against a scripted controller whose read status a test sets through statusFor[10].
class DumpErrors : public DebugFixture {
protected:
    void SetUp() override {
        DebugFixture::SetUp();
        winsupport::FreshDisplay(true, 132, 40);
        GUI_ModelReset();
        DATA_ResetDumpForTests();
        Up();
        // Each byte holds the low half of its address, so the expected cells can be read off the
        // addresses.
        for (std::uint32_t a = 0x1000; a < 0x1400; ++a) emu.memory[a] = static_cast<std::uint8_t>(a);
    }
    void TearDown() override {
        winsupport::FreshDisplay();
        DebugFixture::TearDown();
    }
    // A read (command 10) that covers a bad byte fails with the unit error 16.
    void BadByte(std::uint32_t bad) {
        // Captures the address by value, because the handler runs long after this call has
        // returned.
        emu.onMessage = [this, bad](LinkMessage* m) {
            if (m->bytes[LM_COMMAND] != 10) return;
            const std::uint32_t a = LINK_Get32(m, LM_ADDRESS), n = LINK_Get32(m, LM_LENGTH);
            // One unsigned comparison tests both ends: for 0x1005, a read of 16 at 0x1000 gives 5
            // < 16 and fails, while one at 0x1006 wraps to a huge number and succeeds. The 1 must
            // be set again, or later reads would keep failing.
            emu.statusFor[10] = bad - a < n ? 16 : 1;
        };
    }
    std::string Show(const std::string& command) {
        EXPECT_EQ(DebugCommand(command), "");
        WIN_WindowAt(0)->changeFlags |= WIN_CH_REDRAW;
        WIN_RefreshAllWindows();
        WIN_UpdateGuiScreen();
        for (const winsupport::Bytes& l : winsupport::Sent()) GUI_ModelApplyList(l.data(), l.size());
        // Emptied so that the next call does not apply these lists again.
        winsupport::Sent().clear();
        return GUI_ModelText();
    }
    const ScreenModelWindow* M() { return GUI_ModelWindow(WIN_WindowAt(0)->slotId); }
};

TEST_F(DumpErrors, UnreadableBytesOfAGoodReadShowQuestionMarks) {
    BadByte(0x1005);
    const std::string text = Show("Data.dump 0x1000 /WIDTH 16.");
    const ScreenModelWindow* m = M();
    int row = -1;
    std::string line;
    for (int l = 0; l < static_cast<int>(m->rows.size()) && row < 0; ++l) {
        std::string s;
        for (std::uint32_t c : m->rows[static_cast<std::size_t>(l)]) s += static_cast<char>(c & 0xFF);
        if (s.find("D:001000") != std::string::npos) row = l, line = s;
    }
    ASSERT_GE(row, 0) << text;
    // The address takes 8 columns and its separator one.
    const int body = static_cast<int>(line.find("D:001000")) + 9;
    // The literal is split because the digits after \x01 would otherwise extend the escape. A cell
    // is a blank and two digits, so 8 cells fill 24 columns.
    EXPECT_EQ(line.substr(static_cast<std::size_t>(body), 24), "\x01" "00 01 02 03 04 ?? 06 07");
    // Column 16 is 3 * 5 + 1, the first digit of the bad byte; column 13 belongs to its good
    // neighbour.
    EXPECT_EQ((m->Cell(body + 16, row) >> 8) & 0xFF, 0x7Eu);
    EXPECT_EQ((m->Cell(body + 13, row) >> 8) & 0xFF, 0x00u);
    // The characters start behind 16 cells of 3 columns and one separator.
    EXPECT_EQ(line[static_cast<std::size_t>(body + 48 + 1 + 5)], '?');
    EXPECT_EQ((m->Cell(body + 48 + 1 + 5, row) >> 8) & 0xFF, 0x74u);
}

TEST_F(DumpErrors, AReadThatFailsAsAWholeShowsTheEmulatorsText) {
    // The index is the read command, the value the status; with no message handler installed it
    // applies to every read.
    emu.statusFor[10] = 10;
    const std::string text = Show("Data.dump 0x1000");
    EXPECT_NE(text.find("emulator error not implemented"), std::string::npos) << text;
    EXPECT_EQ(text.find("D:001000"), std::string::npos) << text;
}

}  // namespace
