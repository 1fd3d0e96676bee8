// The windows of task awareness: the windows and messages of configuration commands, the MTXTRC
// window of traced program steps and the TASK.NAME window.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/cmd.h"

struct WindowRecord;

// The handler of a configuration's commands: runs the command's program (its value) and opens the
// window or shows the message its descriptor asks for.
int TASK_RunConfigCommand(CommandValue program);
int TASK_MtxTrcCommand(CommandValue);
int TASK_NameViewCommand(CommandValue);

// A configuration window's item under a cell (its tag), -1 when none; and what a double click on it
// runs ("" when nothing).
int TASK_ItemAtCell(WindowRecord* w, int column, int line);
std::string TASK_ItemCommand(WindowRecord* w, int item);

// A window of one header line, redrawn at every refresh (not shown yet: the caller shows it).
WindowRecord* TASK_CreateListWindow(const char* title, int (*redraw)(WindowRecord*), int width);

// A pick list: a window of rows under a header line; a double click on a row runs its command.
void TASK_OpenPickList(const char* title, const std::string& header, std::vector<std::string> rows,
                       std::vector<std::string> commands);

void TASK_ResetWindowsForTests();
