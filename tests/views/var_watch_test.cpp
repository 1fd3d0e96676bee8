// The watch window after a command: passed by while nothing its entries show changed, drawn again
// when a step, Data.Set, a register or the entry's format changes what one of them shows.
#include <cstring>
#include <string>

#include "data_fixture.h"
#include "win/mouse_event.h"
#include "win/window.h"

namespace {

#ifdef ZQ7_E2E_PROGRAMS
class VarWatch : public DataViews {
protected:
    // The refresh after a command as the debugger runs it (its pending bits, no redraw forced), the
    // screen model updated; the number of times it drew the window.
    int AfterCommand(WindowRecord* w, const std::string& command) {
        EXPECT_EQ(Run(command), "") << command;
        winsupport::CountedRedraws counted(w);
        const int n = counted.AfterStepRefresh();
        WIN_UpdateGuiScreen();
        for (const winsupport::Bytes& l : winsupport::Sent()) GUI_ModelApplyList(l.data(), l.size());
        winsupport::Sent().clear();
        return n;
    }
    // The body row of the model that holds the text, without its trailing blanks ("" none).
    static std::string RowWith(WindowRecord* w, const std::string& text) {
        const ScreenModelWindow* m = GUI_ModelWindow(w->slotId);
        for (int line = 0; m && line < static_cast<int>(m->rows.size()); ++line) {
            std::string r = Row(m, line);
            if (r.find(text) == std::string::npos) continue;
            return r.erase(r.find_last_not_of(' ') + 1);
        }
        return "";
    }
};

TEST_F(VarWatch, DrawnAgainOnlyWhenWhatItShowsChanges) {
    ASSERT_EQ(Run(std::string("Data.LOAD.COFF ") + ZQ7_E2E_PROGRAMS + "/varprint.coff /INT16"), "");
    // inc.l #1,er1 ; mov.l er1,@0xEE00:32 ; bra back to the inc
    Write(0x1000, {0x0B, 0x71, 0x01, 0x00, 0x6B, 0xA1, 0x00, 0x00, 0xEE, 0x00, 0x40, 0xF4});
    Write(0xEE00, {0, 0, 0, 0});
    ASSERT_EQ(Run("Register.Set PC 0x1000"), "");
    ASSERT_EQ(Run("Register.Set ER1 0"), "");
    ASSERT_EQ(Run("WinPOS 0. 0. 60. 10."), "");
    ASSERT_EQ(Run("Var.Watch total (*(long*)0xEE00) head->next->val"), "");
    WindowRecord* w = WIN_WindowAt(0);
    EXPECT_EQ(AfterCommand(w, "PRINT 1"), 1);   // the first drawing
    EXPECT_EQ(RowWith(w, "total"), "( total = 14");
    EXPECT_EQ(RowWith(w, "0xEE00"), "( (*(long*)0xEE00) = 0");
    EXPECT_EQ(RowWith(w, "head"), "( head->next->val = 22");

    EXPECT_EQ(AfterCommand(w, "PRINT 1"), 0);
    EXPECT_EQ(AfterCommand(w, "Step"), 1);   // the increment: a register changed
    EXPECT_EQ(AfterCommand(w, "Step"), 1);   // the store
    EXPECT_EQ(RowWith(w, "0xEE00"), "( (*(long*)0xEE00) = 1");
    EXPECT_EQ(AfterCommand(w, "Data.Set 0xEE08 0x55"), 0);   // memory no entry reads
    EXPECT_EQ(AfterCommand(w, "Data.Set 0xEE03 0x07"), 1);
    EXPECT_EQ(RowWith(w, "0xEE00"), "( (*(long*)0xEE00) = 7");
    // A pointer the path goes through: the old element's value is no longer what it shows.
    EXPECT_EQ(AfterCommand(w, "Var.Assign n1.next = &pairs[2]"), 1);
    EXPECT_EQ(RowWith(w, "head"), "( head->next->val = 300");
    EXPECT_EQ(AfterCommand(w, "PRINT 1"), 0);

    // The format menu of the entry's line: its radix.
    const int line = w->geometry.headerLines;
    WIN_HandleMouseEvent(w->slotId, 1, w->geometry.fixedColumns * w->cellWidth + 1, line * w->cellHeight + 1);
    bool chosen = false;
    for (const LocalMenuEntry* e = w->localMenu; e && e->flags && !chosen; ++e)
        if (std::strcmp(e->help, "Hex") == 0) chosen = e->handler(e->value) != 0;
    ASSERT_TRUE(chosen);
    EXPECT_EQ(AfterCommand(w, "PRINT 1"), 1);
    EXPECT_EQ(RowWith(w, "total"), "[ total = 0x0E");
}

// A register parameter: the entry reads the register, and the window follows it.
TEST_F(VarWatch, FollowsARegisterItsEntryReads) {
    ASSERT_EQ(Run(std::string("Data.LOAD.COFF ") + ZQ7_E2E_PROGRAMS + "/regvar-h8300h.coff"), "");
    ASSERT_EQ(Run("Register.Set PC done"), "");
    ASSERT_EQ(Run("Register.Set R0 5"), "");
    ASSERT_EQ(Run("Var.Watch v"), "");
    WindowRecord* w = WIN_WindowAt(0);
    EXPECT_EQ(AfterCommand(w, "PRINT 1"), 1);
    EXPECT_EQ(RowWith(w, "v ="), "( v = 5");
    EXPECT_EQ(AfterCommand(w, "PRINT 1"), 0);
    EXPECT_EQ(AfterCommand(w, "Register.Set R0 11."), 1);
    EXPECT_EQ(RowWith(w, "v ="), "( v = 11");
}
#endif

}  // namespace
