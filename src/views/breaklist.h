// The breakpoint list window: one line per breakpoint with its types, the implementation the
// planner chose, action, options, task, count, DATA values, condition and command, and its address
// in symbolic form; or one of the planner's derived lists.
#pragma once
#include <cstdint>

struct BreakpointList;
struct BreakpointRecord;
struct WindowRecord;

// Break.List [/Onchip | /Physical | /HARD [n]]
int EMU_BreakListCommand(std::intptr_t value);
// The list the window shows.
BreakpointList& EMU_BreakListSource(const WindowRecord* window);
// The width of a column (0 types .. 8 cmd) in the window, 0 while hidden.
int EMU_BreakListColumnWidth(const WindowRecord* window, int column);
// The breakpoint last selected in a list window (null when none or deleted since).
BreakpointRecord* EMU_CurrentListBreakpoint();

// The local menu: Change..., Delete, Enable (on the current breakpoint).
const struct CommandEntry* EMU_BreakListMenu();

void EMU_ResetBreakListForTests();
