// The general device's small commands: the VERSION windows of the lines every device contributes,
// the switches of the tool bar, the status bar and the softkey line, and the text-file windows that
// page through a file on disk.
#pragma once
#include <string>

struct CommandEntry;
struct WindowRecord;

// VERSION, TOOLBAR, STATUSBAR, SOFTKEYS; the bar switches are the STOre's (core/store.h).
const CommandEntry* COM_VersionCommandTable();
bool COM_SoftkeysShown();
void COM_ResetBars();

// A window on the text file (null when it cannot be opened: the file error is set). Its draw
// procedure answers 1 when it reached the end of the file, else 2; its scroll procedure answers 2
// while lines remain, 1 at an end.
WindowRecord* COM_OpenFileTextWindow(const char* path);
int COM_DrawFileText(WindowRecord* window);
int COM_ScrollFileText(WindowRecord* window);
