// The file viewers: TYPE shows a text file, DUMP any file as bytes, PATCH writes bytes into a file
// and FIND searches a pattern in one. Viewer windows open their file on demand and close it again
// after each use, so other programs may change it; a changed file is read again.
#pragma once

#include <cstdint>
#include <string>

#include "core/cmd.h"

struct WindowRecord;

// The general commands TYPE, DUMP, PATCH and FIND.
const CommandEntry* WIN_ViewerCommandTable();

// A TYPE window on the file, its first line `line` (from 1); an empty name gives an empty window
// (the LOG window while no log is open). Null when no new window was made.
WindowRecord* WIN_OpenTextViewer(const char* name, int line, bool track);

// The position the viewers publish (a clicked byte or line, FIND's match) and follow in track mode.
struct ViewerPosition {
    bool offsetValid = false, lineValid = false;
    std::int64_t offset = -1;
    int line = 0, column = 0;   // from 0
    const WindowRecord* publisher = nullptr;
};
const ViewerPosition& WIN_PublishedPosition();
// Publishes a position: every other window in track mode follows it (null: no window's own).
void WIN_PublishPosition(const WindowRecord* window, bool offsetValid, std::int64_t offset, bool lineValid, int line, int column);

// The find dialog of a viewer (or another window that shows the file and follows the published
// position): an open one goes first. Its controls run FIND commands on the file.
WindowRecord* WIN_OpenFindDialog(WindowRecord* owner, const std::string& file);
// The find dialog lets go of its owner (which is being destroyed).
void WIN_ForgetFindDialogOwner(const WindowRecord* owner);

// The file and read position of the last load error, which DUMP without a file shows (the loader
// sets it).
void WIN_SetLoadErrorContext(const char* file, std::int64_t position);

// DUMP's bytes per line for a body width: the requested count when it fits, else the largest of
// 128, 64, ..., 2 whose line fits (at least 2).
int DUMP_BytesPerLine(int requested, bool hex, bool ascii, int bodyWidth);
int DUMP_LineWidth(int bytes, bool hex, bool ascii);

// A line with its tabs expanded to blanks up to the next multiple of the tab width.
std::string WIN_ExpandTabs(const std::string& line, int tabWidth);

// The text viewer's Edit entry hands the file and the clicked line (from 1) to the editor, which
// fills this hook when it exists.
using WinViewerEditHook = void (*)(const char* file, int line);
void WIN_SetViewerEditHook(WinViewerEditHook hook);

void WIN_ResetViewers();
