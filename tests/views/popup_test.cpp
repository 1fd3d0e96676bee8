// The debugger's address pop-up on the simulator: its title and sub-menus by the address class,
// the check marks of the breakpoints set at the address, and the commands its entries run.
#include "debug/popup.h"

#include <string>

#include "debug/breakpoints.h"
#include "debug/trace_hooks.h"
#include "link/target.h"
#include "list_fixture.h"
#include "win/menu.h"
#include "win/winmgr.h"

namespace {

class AddressPopup : public SimViews {
protected:
    void TearDown() override {
        EMU_ClearPopupSelection();
        EXPECT_EQ(Run("Break.Delete"), "");   // the simulator forgets the access ranges
        SimViews::TearDown();
    }
    // The entries shown, a sub-menu's in parentheses; "~" marks a locked one, "*" a checked one.
    static std::string Shown(const CommandEntry* table) {
        std::string out;
        for (const CommandEntry* e = table; e && e->flags; ++e) {
            if (e->flags & CMD_DISABLED) continue;
            if (!out.empty()) out += ",";
            if (e->flags & CMD_LOCKED) out += "~";
            if (e->flags & WIN_MENU_ENTRY_CHECKED) out += "*";
            out += e->help;
            if ((e->flags & CMD_KIND_MASK) == CMD_INCLUDE)
                out += "(" + Shown(reinterpret_cast<const CommandEntry*>(e->value)) + ")";
        }
        return out;
    }
    // Runs the entry of that label (a path "sub-menu/entry" into a sub-menu).
    static void Choose(const std::string& path, const CommandEntry* table = EMU_AddressPopupMenu()) {
        const std::size_t slash = path.find('/');
        const std::string head = path.substr(0, slash);
        for (const CommandEntry* e = table; e && e->flags; ++e) {
            if ((e->flags & CMD_DISABLED) || head != e->help) continue;
            if (slash != std::string::npos) return Choose(path.substr(slash + 1), reinterpret_cast<const CommandEntry*>(e->value));
            e->handler(e->value);
            return;
        }
        ADD_FAILURE() << "no entry " << path;
    }
    static bool ProgramBreakAt(std::uint32_t offset) {
        return EMU_FindBreakpointOfType(AddressValue{offset, ACCESS_P}, BP_PROGRAM) != nullptr;
    }
};

TEST_F(AddressPopup, TheClassChoosesTitleAndSubMenus) {
    EMU_SelectPopupAddress(AddressValue{0x100, ACCESS_P});
    EMU_OpenAddressPopup();
    const std::string program = Shown(EMU_AddressPopupMenu());
    EXPECT_EQ(program.rfind("~Program Address,[:gotill]Go &Till,[:breaknew]Breakpoint...,[:break]&Breakpoints(&Program,&Hll,&Spot)", 0), 0u)
        << program;
    // The data class: data breakpoints (the simulator breaks on accesses) and Go Till by access.
    EMU_SelectPopupAddress(AddressValue{0x2000, ACCESS_D});
    EMU_OpenAddressPopup();
    const std::string data = Shown(EMU_AddressPopupMenu());
    EXPECT_EQ(data.rfind("~Data Address,[:gotill]Go &Till(ReadWrite,&Read,&Write),[:breaknew]Breakpoint...,"
                         "[:break]&Breakpoints(ReadWrite,&Read,&Write,&Spot,&Alpha,&Beta,&Charly,&Delta,&Echo)", 0),
              0u)
        << data;
    // A range has no indirect displays; a class of neither kind the general menus.
    EMU_SelectPopupRange(AddressValue{0x2000, 0}, AddressValue{0x20FF, 0});
    EMU_OpenAddressPopup();
    const std::string range = Shown(EMU_AddressPopupMenu());
    EXPECT_NE(range.find("~Address,[:gotill]Go &Till(&Program,ReadWrite,&Read,&Write)"), std::string::npos) << range;
    EXPECT_NE(range.find("Display &Memory([:list]&List,[:view]&View Detailed,[:dump]&Dump)"), std::string::npos) << range;
    // Nothing selected: every entry locked, and the actions do nothing.
    EMU_ClearPopupSelection();
    EXPECT_EQ(EMU_OpenAddressPopup(), 0u);
    for (const CommandEntry* e = EMU_AddressPopupMenu(); e->flags; ++e) EXPECT_TRUE(e->flags & CMD_LOCKED) << e->help;
    EXPECT_EQ(EMU_PopupAddressCommand("Data.dump ", ""), 0);
    EXPECT_EQ(EMU_PopupBreakDialog(), 0);
}

TEST_F(AddressPopup, BreakpointEntriesSetCheckAndDelete) {
    EMU_SelectPopupAddress(AddressValue{0x100, ACCESS_P});
    EMU_OpenAddressPopup();
    Choose("[:break]&Breakpoints/&Program");
    ASSERT_TRUE(ProgramBreakAt(0x100));
    // Reopened, the kind set there is checked, and so is the Breakpoints entry; choosing it deletes.
    EXPECT_EQ(EMU_OpenAddressPopup() & BP_PROGRAM, BP_PROGRAM);
    EXPECT_NE(Shown(EMU_AddressPopupMenu()).find("*[:break]&Breakpoints(*&Program,&Hll"), std::string::npos)
        << Shown(EMU_AddressPopupMenu());
    Choose("[:break]&Breakpoints/&Program");
    EXPECT_FALSE(ProgramBreakAt(0x100));
    // A read breakpoint on a data address; Read alone is checked, not ReadWrite.
    EMU_SelectPopupAddress(AddressValue{0x2000, ACCESS_D});
    EMU_OpenAddressPopup();
    Choose("[:break]&Breakpoints/&Read");
    ASSERT_NE(EMU_FindBreakpointOfType(AddressValue{0x2000, ACCESS_D}, BP_READ), nullptr);
    EMU_OpenAddressPopup();
    EXPECT_NE(Shown(EMU_AddressPopupMenu()).find("(ReadWrite,*&Read,&Write,"), std::string::npos) << Shown(EMU_AddressPopupMenu());
    std::string text;
    EXPECT_TRUE(EMU_PopupBreakOptionState(3, BP_READ, false, &text));
    EXPECT_FALSE(EMU_PopupBreakOptionState(3, BP_READ | BP_WRITE, false, &text));
    EXPECT_TRUE(EMU_PopupBreakOptionState(15, BP_READ | BP_WRITE, false, &text));
    EXPECT_EQ(text, " /R /W");
    EXPECT_TRUE(EMU_PopupBreakOptionState(2, BPO_SPOT, true, &text));
    EXPECT_EQ(text, " /S /P");
}

TEST_F(AddressPopup, ColumnsCycleTheirKindsAndTheActionsRunTheirCommands) {
    EMU_SelectPopupAddress(AddressValue{0x120, ACCESS_P});
    // Column 9 is the program breakpoint: set, then deleted; 5 and 6 are nobody's.
    EXPECT_EQ(EMU_PopupToggleBreakpoint(6), 0);
    EMU_PopupToggleBreakpoint(9);
    ASSERT_TRUE(ProgramBreakAt(0x120));
    EMU_PopupToggleBreakpoint(9);
    EXPECT_FALSE(ProgramBreakAt(0x120));
    // Cycling by disabling: set, disabled, enabled again.
    EMU_PopupCycleBreakDisable();
    ASSERT_TRUE(ProgramBreakAt(0x120));
    EMU_PopupCycleBreakDisable();
    EXPECT_TRUE(EMU_FindBreakpointOfType(AddressValue{0x120, ACCESS_P}, BP_PROGRAM)->options & BPO_DISABLED);
    EMU_PopupCycleBreakDelete();
    EXPECT_FALSE(EMU_FindBreakpointOfType(AddressValue{0x120, ACCESS_P}, BP_PROGRAM)->options & BPO_DISABLED);
    EMU_PopupSetOrDeleteBreak();
    EXPECT_FALSE(ProgramBreakAt(0x120));
    // Set PC Here and a memory display.
    EMU_OpenAddressPopup();
    Choose("[:here]Set PC &Here");
    EXPECT_EQ(LINK_Registers(0).w[REG_PC], 0x120u);
    const int windows = WIN_WindowCount();
    Choose("[:listordump]Display &Memory/[:dump]&Dump");
    ASSERT_EQ(WIN_WindowCount(), windows + 1);
    EXPECT_NE(WIN_WindowAt(0)->title.find("0x120"), std::string::npos) << WIN_WindowAt(0)->title;
}

// A variable held in a register has no address: only the displays through the register's value
// are offered, and an address selected afterwards gets the whole menu back.
TEST_F(AddressPopup, ARegisterReachesMemoryOnlyThroughItsValue) {
    ASSERT_EQ(Run("R.S ER1 0x1234"), "");
    EMU_SelectPopupRegister("ER1");
    EMU_OpenAddressPopup();
    EXPECT_EQ(Shown(EMU_AddressPopupMenu()),
              "~Variable,[:listordump]Display &Memory([:ilist]Indirect List,[:iview]Indirect View,"
              "[:idump]&Indirect Dump)");
    const int windows = WIN_WindowCount();
    Choose("[:listordump]Display &Memory/[:idump]&Indirect Dump");
    ASSERT_EQ(WIN_WindowCount(), windows + 1);
    const std::string e = LINK_Registers(0).w[REG_VALID] == 0 ? "e:" : "";
    EXPECT_EQ(WIN_WindowAt(0)->title, "B::Data.dump " + e + "r(ER1) /DIALOG");
    EMU_SelectPopupAddress(AddressValue{0x1234, ACCESS_D});
    EMU_OpenAddressPopup();
    const std::string shown = Shown(EMU_AddressPopupMenu());
    EXPECT_NE(shown.find("Display &Memory([:list]&List,[:view]&View Detailed,[:dump]&Dump,[:ilist]"), std::string::npos)
        << shown;
    EXPECT_NE(shown.find("[:here]Set PC &Here,"), std::string::npos) << shown;
}

// The commands on a selection give its address, and both ends of a range, the class by which the
// analyzer reaches memory.
TEST_F(AddressPopup, TheCommandsTakeTheAnalyzersAccessClass) {
    EMU_TraceHooks().applyAccessClass = [](AddressValue* a) { a->access |= 0x80000000u; };
    EMU_SelectPopupRange(AddressValue{0x100, ACCESS_D}, AddressValue{0x1FF, ACCESS_D});
    EMU_OpenAddressPopup();
    Choose("[:listordump]Display &Memory/[:dump]&Dump");
    EXPECT_EQ(WIN_WindowAt(0)->title, "B::Data.dump ED:0x100--0x1FF /DIALOG");
    EMU_SelectPopupAddress(AddressValue{0x180, ACCESS_D});
    EMU_OpenAddressPopup();
    Choose("[:listordump]Display &Memory/[:dump]&Dump");
    EXPECT_EQ(WIN_WindowAt(0)->title, "B::Data.dump ED:0x180 /DIALOG");
    EMU_ResetTraceHooks();
    EXPECT_EQ(EMU_PopupSelection().address.access, ACCESS_D);   // the selection itself keeps its class
}

}  // namespace
