// What the dump's files share: the cursor side's procedures that the command installs.
#pragma once

struct WindowRecord;
struct CommandEntry;

void DATA_DumpCursorInfo(WindowRecord* window);
const CommandEntry* DATA_DumpLocalMenu();
void DATA_ForgetCursorWindow(const WindowRecord* window);
void DATA_ResetCursorForTests();
