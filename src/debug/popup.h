// The address pop-up menu that list, dump, register and variable windows open on an address: the
// selection it acts on, its entries (go till, breakpoints of each kind, memory displays, set PC,
// edit source, symbol information) and the breakpoint actions of the list window's columns.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/cmd.h"
#include "debug/address.h"

// What the window that opens the pop-up selected: nothing (0), an address (1) or a range (2).
// A variable held in a register has no address: its register's name stands for it (state 1).
struct PopupSelection {
    int state = 0;
    AddressValue address{};
    AddressValue rangeStart{};
    AddressValue rangeEnd{};
    std::string reg;
};
PopupSelection& EMU_PopupSelection();
void EMU_SelectPopupAddress(AddressValue address);
void EMU_SelectPopupRange(AddressValue start, AddressValue end);
// A register (its name as R() takes it): only the indirect memory displays reach through it.
void EMU_SelectPopupRegister(const char* name);
void EMU_ClearPopupSelection();

// Prepares the menu for the selection (everything locked without one); the breakpoint marks of
// the selected address (its types and action options).
std::uint32_t EMU_OpenAddressPopup();
// The menu as prepared last.
const CommandEntry* EMU_AddressPopupMenu();
// The breakpoint sub-menu of program addresses, as prepared last (for the menus of other layers
// that offer the debugger's breakpoints on a function).
const CommandEntry* EMU_ProgramBreakMenu();
// A source line exists at the selected address (as found by the last preparation).
bool EMU_PopupHasSourceLine();
// The local menu of a window with entries of its own: `own` (up to its end record), then the
// address pop-up as prepared last, built in `menu`.
const CommandEntry* EMU_MenuWithAddressPopup(const CommandEntry* own, std::vector<CommandEntry>& menu);

// The kinds of the breakpoint entries by menu index: checked when the marks hold the kind; the
// option text its commands append.
bool EMU_PopupBreakOptionState(int index, std::uint32_t marks, bool programMenu, std::string* text);

// prefix, the selected address or range, suffix, run in the window's device; 0 without a selection.
int EMU_PopupAddressCommand(const char* prefix, const char* suffix);
// A click on breakpoint column 0..9 of a list window at the selected address.
int EMU_PopupToggleBreakpoint(int column);
int EMU_PopupGoOrBreak();
int EMU_PopupBreakDialog();
int EMU_PopupSetOrDeleteBreak();
int EMU_PopupCycleBreakDelete();
int EMU_PopupCycleBreakDisable();
int EMU_PopupEditSource();

// Menu entry handlers for the menus of other windows (the value is not used).
int EMU_PopupGoTillEntry(CommandValue);
int EMU_PopupBreakDialogEntry(CommandValue);
int EMU_PopupEditSourceEntry(CommandValue);
