// The selected item of a task or extension window: its local menu and its information line.
// The local menu: the window's own entries, then the defined menu the item names ("EMU:" and the
// name; its command-line entries run in the window), else the debugger's address pop-up on the
// item's address.
#pragma once
#include <deque>
#include <string>
#include <vector>

#include "core/cmd.h"
#include "debug/address.h"

// A window's local menu as its last selection built it.
struct TaskItemMenu {
    std::vector<CommandEntry> table, combined;
    std::deque<std::string> texts;   // labels and commands at stable addresses
};
// Builds the menu in the window's record; the table stays valid until its next build.
const CommandEntry* TASK_ItemMenu(TaskItemMenu& menu, AddressValue address, const std::string& menuName,
                                  const CommandEntry* own);
// The information line of a selected item: its address, two blanks and its symbol in 60 columns.
void TASK_PrintItemInfo(AddressValue address);
