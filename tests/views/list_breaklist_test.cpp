#include "views/breaklist.h"

#include <algorithm>

#include "debug/breakpoints.h"
#include "win/guievent.h"
#include "win/input_queue.h"
#include "win/menu.h"
#include "list_fixture.h"
#include "list_program.h"

namespace {

class BreakListWindow : public SimViews {
protected:
    WindowRecord* Open(const std::string& line = "Break.List") {
        WIN_NextWindowPos().width = 150;
        EXPECT_EQ(Run(line), "");
        WindowRecord* w = Newest();
        if (w) Draw(w);
        return w;
    }
    void TearDown() override {
        Run("Break.Delete /ALL");
        SYM_Reset();
        SimViews::TearDown();
    }
};

#ifdef ZQ7_LISTPROG
TEST_F(BreakListWindow, SoftwareOnchipAndDataBreakpointsWithOptionsAndSymbols) {
    LoadProgram();
    const Reference ref = LoadReference();
    BuildSymbols(ref);
    auto at = [&](const char* name, int offset = 0) {
        char text[32];
        std::snprintf(text, sizeof text, "0x%X", ref.symbols.at(name) + static_cast<std::uint32_t>(offset));
        return std::string(text);
    };
    ASSERT_EQ(Run("Break.Set " + at("_run")), "");
    ASSERT_EQ(Run("Break.Set " + at("_next") + " /COUNT 5."), "");
    ASSERT_EQ(Run("Break.Set " + at("_run", 10) + " /DISable /NoMark"), "");
    // On the simulator the on-chip unit serves the data breakpoints ("ACCESS").
    ASSERT_EQ(Run("Break.Set D:" + at("_counter") + " /Read"), "");
    ASSERT_EQ(Run("Break.Set D:" + at("_table") + "--" + at("_table", 0x1F) + " /Write"), "");
    ASSERT_GE(EMU_PlanBreakpoints(0), 0) << WIN_MessageHelpKey();
    WindowRecord* w = Open();
    ASSERT_NE(w, nullptr);
    // The options and count columns appear as breakpoints use them; the address column is right
    // aligned under a range, the symbolic address ends the line.
    EXPECT_EQ(HeaderLine(w, 1), "     address        types       \x10impl    \x10options        \x10" "count     \x10");
    EXPECT_EQ(Lines(w, 6, true),
              "          P:00010E  Program      SOFT                     0./5.       \\\\list_prog\\list_prog\\next\n"
              "          P:000124  Program      SOFT                                 \\\\list_prog\\list_prog\\run\n"
              "          P:00012E  Program      DISABLE  NOMARK                      \\\\list_prog\\list_prog\\run+0x0A\n"
              "          D:000170  Read         ACCESS                               \\\\list_prog\\list_prog\\counter\n"
              "  D:000180--00019F  Write        ACCESS                               \\\\list_prog\\list_prog\\table\n"
              "\n");
    // The types column takes the breakpoint's colour, the others the line's: greyed when disabled.
    // conditional (COUNT), plain, disabled
    EXPECT_NE(Attr(w, 0, 0), Attr(w, 0, 1));
    EXPECT_NE(Attr(w, 0, 2), Attr(w, 0, 1));
    EXPECT_NE(Attr(w, 13, 2), Attr(w, 13, 1));
    EXPECT_EQ(Attr(w, 13, 1), Attr(w, 13, 0));
}
#endif

// The code list and the breakpoint list are titled with the command that opened them, which a
// stored layout replays.
TEST_F(BreakListWindow, AStoredLayoutReopensTheListWindowsByTheirCommands) {
    for (const char* command : {"Data.List", "Break.List"}) {
        WindowRecord* w = Open(command);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->title, std::string("B::") + command);
    }
    const std::vector<std::string> lines = Stored("Win");
    for (const char* command : {"Data.List", "Break.List"}) {
        const auto at = std::find(lines.begin(), lines.end(), command);
        ASSERT_NE(at, lines.end()) << command;
        ASSERT_NE(at, lines.begin());
        EXPECT_EQ(at[-1].rfind("WINPOS ", 0), 0u) << at[-1];
    }
}

// A command typed in the command line whose window is open already brings that window up instead
// of opening a second one; a command with other arguments opens its own.
TEST_F(BreakListWindow, TypingTheCommandOfAnOpenListWindowBringsItUp) {
    auto type = [](const char* line) {
        ASSERT_TRUE(WIN_PostCommandLine(line));
        WIN_DispatchGuiEvent(WIN_GetInputEvent());
    };
    HOST_SetCurrentDevice(EMU_DebuggerDescriptor());
    CBF_SelectModule();
    for (const char* command : {"Data.List", "Break.List"}) {
        const int before = WIN_WindowCount();
        type(command);
        ASSERT_EQ(WIN_WindowCount(), before + 1) << command;
        WindowRecord* first = Newest();
        WIN_BringToFront(WIN_WindowAt(WIN_WindowCount() - 1));
        type(command);
        EXPECT_EQ(WIN_WindowCount(), before + 1) << command;
        EXPECT_EQ(Newest(), first) << command;
    }
    const int before = WIN_WindowCount();
    type("Data.List 0x100");
    EXPECT_EQ(WIN_WindowCount(), before + 1);
}

TEST_F(BreakListWindow, AnEmptyListShowsFiveLinesOfHeaderOnly) {
    WindowRecord* w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->geometry.height - w->geometry.headerLines, 5);
    // Each column's caption is closed by the separator bar, in the caption's plain colours: no
    // header cell looks selected.
    EXPECT_EQ(HeaderLine(w, 1), "     address        types       \x10impl    \x10");
    for (int c = 0; c < w->bufferColumns; ++c) EXPECT_EQ((w->cells[w->bufferColumns + c] >> 8) & 0xFFu, 0u) << c;
    EXPECT_EQ(Lines(w, 2, true), "\n\n");
}

TEST_F(BreakListWindow, AConditionColumnStaysAfterItsBreakpointGoes) {
    WindowRecord* w = Open();
    ASSERT_EQ(EMU_BreakListColumnWidth(w, 7), 0);
    ASSERT_EQ(Run("Break.Set 0x1000 /CONDition Register(ER1)==0x10"), "");
    Draw(w);
    EXPECT_EQ(EMU_BreakListColumnWidth(w, 7), 20);
    EXPECT_NE(Line(w, 0).find("Register(ER1)==0x10"), std::string::npos);
    ASSERT_EQ(Run("Break.Delete 0x1000"), "");
    Draw(w);
    EXPECT_EQ(EMU_BreakListColumnWidth(w, 7), 20);
    EXPECT_EQ(Line(w, 0, true), "");
}

TEST_F(BreakListWindow, DropsSelectionAndMenuActions) {
    WindowRecord* w = Open();
    ASSERT_NE(w, nullptr);
    auto send = [&](int line, int message) {
        w->cursorLine = static_cast<std::int16_t>(line);
        WIN_SetCurrentWindow(w);
        return w->windowProc(w, message);
    };
    auto drop = [&](const char* text) {
        std::snprintf(WIN_SharedText(), 64, "%s", text);
        send(0, 106);
    };
    // A text that is no HLL expression becomes the address of a program breakpoint.
    drop("0x1000");
    ASSERT_EQ(EMU_MainBreakpointList().sorted.size(), 1u);
    // An item dragged from another window: the tracked data address as a read/write breakpoint.
    EMU_SetTrackDataAddress(AddressValue{0x2000, ACCESS_D});
    drop(":A:");
    ASSERT_EQ(EMU_MainBreakpointList().sorted.size(), 2u);
    EXPECT_EQ(EMU_MainBreakpointList().sorted[1]->types, BP_READ | BP_WRITE);
    drop(":X:");   // not an address: ignored
    EXPECT_EQ(EMU_MainBreakpointList().sorted.size(), 2u);
    Draw(w);
    // Selecting a line makes its breakpoint the current one for the menu.
    send(0, 2);
    ASSERT_NE(EMU_CurrentListBreakpoint(), nullptr);
    EXPECT_EQ(EMU_CurrentListBreakpoint()->start.offset, 0x1000u);
    // Its pop-up: the breakpoint's entries, Enable checked, then the address pop-up on its address.
    send(0, 1);
    std::string menu;
    for (const LocalMenuEntry* e = w->localMenu; e && e->flags; ++e)
        menu += std::string((e->flags & WIN_MENU_ENTRY_CHECKED) ? "*" : "") + e->help + "|";
    EXPECT_EQ(menu.rfind("[:breaknew]Change...|[:remove]Delete|*Enable|Program Address|[:gotill]Go &Till|", 0), 0u) << menu;
    EXPECT_NE(menu.find("*[:break]&Breakpoints|"), std::string::npos) << menu;
    EMU_BreakListMenu()[2].handler(0);   // Enable toggles: disables it
    EXPECT_TRUE(EMU_MainBreakpointList().sorted[0]->options & BPO_DISABLED);
    EMU_BreakListMenu()[1].handler(0);   // Delete
    EXPECT_EQ(EMU_MainBreakpointList().sorted.size(), 1u);
    EXPECT_EQ(EMU_CurrentListBreakpoint(), nullptr);
    send(4, 2);   // a line below the last breakpoint selects nothing
    EXPECT_EQ(EMU_CurrentListBreakpoint(), nullptr);
}

TEST_F(BreakListWindow, HardNumbersOutsideTheirRangeAreRefused) {
    EXPECT_EQ(Run("Break.List /HARD 32."), "##cbf_valtoolarge");
    EXPECT_EQ(Run("Break.List /HARD -1"), "##cbf_valtoosmall");
    EXPECT_EQ(WIN_WindowCount(), 0);
    EXPECT_EQ(Run("Break.List /HARD 2"), "");
    EXPECT_EQ(WIN_WindowCount(), 1);
}

}  // namespace
