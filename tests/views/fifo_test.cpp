// The FIFO window on the controller-linked emulator: the program addresses the controller's fetch
// FIFO reports, kept in four slots from redraw to redraw, and a click and a double click on them.
#include <cstring>

#include "debug/popup.h"
#include "list_fixture.h"

namespace {

// The H8S/2377 has the FIFO 0x122 below the other CPUs' place.
constexpr std::uint32_t kCount = 0xFFFE53 - 0x122, kValues = 0xFFFE54 - 0x122;

class FifoWindow : public SimViews {
protected:
    void Report(const std::vector<std::uint32_t>& values) {
        emu.memory[kCount] = static_cast<std::uint8_t>(values.size());
        for (std::size_t i = 0; i < values.size(); ++i)
            for (int b = 0; b < 4; ++b) emu.memory[kValues + 4 * static_cast<std::uint32_t>(i) + static_cast<std::uint32_t>(b)] =
                static_cast<std::uint8_t>(values[i] >> (24 - 8 * b));
    }
};

TEST_F(FifoWindow, RowsShowTheNewestAddressesLastAndKeepThemWhenNoneCame) {
    EXPECT_EQ(Run("FIFO"), "##cbf_lockcomm") << "the simulator has no FIFO";
    Up();
    // The code the rows disassemble: nop at 0x1000, rts at 0x3000.
    emu.memory[0x3000] = 0x54;
    emu.memory[0x3001] = 0x70;
    WindowRecord* w = Open("FIFO");
    ASSERT_NE(w, nullptr);
    EXPECT_NE(HeaderLine(w, w->maxHeaderLines - 1).find("address  mnemonic                     symbol"), std::string::npos) << HeaderLine(w, w->maxHeaderLines - 1);
    const struct {
        std::vector<std::uint32_t> reported;   // the FIFO's values, 2 behind their addresses
        std::vector<std::string> rows;         // oldest first
    } cases[] = {
        {{}, {"-    3", "-    2", "-    1", "-    0"}},
        {{0x1002}, {"-    3", "-    2", "-    1 00000000 nop", "-    0 00001000 nop"}},
        {{0x2002, 0x3002, 0x4002, 0x5002},
         {"-    3 00002000 nop", "-    2 00003000 rts", "-    1 00004000 nop", "-    0 00005000 nop"}},
        // A count of 0 leaves the slots as they were.
        {{}, {"-    3 00002000 nop", "-    2 00003000 rts", "-    1 00004000 nop", "-    0 00005000 nop"}},
    };
    for (const auto& c : cases) {
        Report(c.reported);
        Draw(w);
        for (int row = 0; row < 4; ++row) {
            std::string line = Line(w, row, true);
            line.erase(line.find_last_not_of(' ') + 1);
            EXPECT_EQ(line, c.rows[static_cast<std::size_t>(row)]) << c.reported.size() << " values, row " << row;
        }
    }
    // A click selects the row's program address; a double click lists the code there.
    WIN_SetCurrentWindow(w);
    w->cursorLine = 1;
    EXPECT_EQ(w->windowProc(w, 2), 1);
    EXPECT_EQ(EMU_PopupSelection().state, 1);
    EXPECT_EQ(EMU_PopupSelection().address.offset, 0x3000u);
    EXPECT_EQ(EMU_PopupSelection().address.access, ACCESS_P);
    const int windows = WIN_WindowCount();
    w->windowProc(w, 4);
    ASSERT_EQ(WIN_WindowCount(), windows + 1);
    WindowRecord* list = Newest();
    Draw(list);
    EXPECT_NE(Line(list, 0, true).find("P:003000"), std::string::npos) << Lines(list, 4, true);
}

}  // namespace
