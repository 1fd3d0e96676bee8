// The viewer windows' records, shared by the TYPE and DUMP windows and the PATCH and FIND commands.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/cmd.h"
#include "win/viewers.h"

struct FileObject;
struct FormField;

struct Viewer {
    bool dump = false;
    std::string name;
    FileObject* file = nullptr;      // null while closed
    int track = 0;                   // 0 off, 1 on, 2 until the find dialog closes, 3 not yet synchronised
    std::int64_t marked = -1;        // the clicked position's file offset
    std::int64_t cursorOffset = -1;  // DUMP: the highlighted byte
    int cursorLine = -1, cursorColumn = 0;   // TYPE: the clicked position
    std::int64_t followed = -1;      // the published position last followed
    int followedLine = -1;
    std::uint32_t stamp = 0;
    std::int64_t size = -1;
    int lines = 0;                   // counted so far
    std::int64_t countPosition = 0;  // where counting goes on, -1 when complete
    // TYPE: the first line the last redraw showed and its file position, so that the next one
    // seeks from there instead of from the start (0: none).
    int anchorLine = 0;
    std::int32_t anchorPosition = 0;
    std::uint32_t lastCheck = 0;
    // DUMP's layout.
    int requested = -1;
    bool hex = true, ascii = true;
    int bytesPerLine = 16;
    int layoutWidth = -1;
};

Viewer* WIN_ViewerOf(const WindowRecord* window);
// The viewer's file opened when it is closed (false when it cannot be); closed again.
bool WIN_ViewerOpen(Viewer& viewer);
void WIN_ViewerClose(Viewer& viewer);
// TYPE: counts the open file's lines to their end.
void WIN_ViewerCountAllLines(Viewer& viewer);
// DUMP: the bytes per line for the window's body width, the first shown offset kept.
void WIN_ViewerLayout(WindowRecord* window, Viewer& viewer);
// The header forms of the TYPE and DUMP windows; their fields act on the current window.
const FormField* WIN_TypeHeaderForm();
const FormField* WIN_DumpHeaderForm();

// The FIND state: the file and pattern searched, where the last search stopped and how it runs.
struct FindState {
    std::string file;
    std::vector<std::uint8_t> pattern;
    std::int64_t start = -1;
    std::int64_t rangeStart = -1, rangeEnd = -1;
    bool backward = false, noCase = false;
    // Options of the command being read.
    bool optBack = false, optNoFind = false, optNoCase = false;
};
FindState& WIN_FindState();
// A file name as a command reads it: quoted when it holds a blank.
std::string WIN_QuotedFileName(const std::string& name);
// Opens the command line with "PATCH " for the file at that offset.
void WIN_PromptPatch(const char* file, std::int64_t offset);
int WIN_TypeCommand(CommandValue);
int WIN_DumpCommand(CommandValue);
void WIN_ResetFind();
