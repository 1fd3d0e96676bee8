// The display's file and directory dialogs for a name the user chooses: for a wildcard name in a
// command (the command runs again with the chosen name) and for the dialog commands of scripts.
#pragma once

// Dialog kinds of the display: 1 open, 2 save (plus 16: the second form of either), 8 directory.
inline constexpr int WIN_DIALOG_OPEN = 1;
inline constexpr int WIN_DIALOG_SAVE = 2;
inline constexpr int WIN_DIALOG_DIRECTORY = 8;

// The name chosen, empty when the dialog was cancelled.
using WinNameChosen = void (*)(const char* name);

// Opens the dialog on the pattern (a path whose last part may hold wildcards); a running script
// waits until the answer has been handed to `chosen`. False outside GUI mode (nothing opens).
bool WIN_ChooseName(const char* pattern, const char* extension, int dialogKind, WinNameChosen chosen);

// The browse of a wildcard argument: the chosen name replaces the `length` characters at `column`
// of the line, which then runs as typed; a cancelled dialog runs nothing.
bool WIN_BrowseForName(const char* line, int column, int length, const char* pattern, const char* extension,
                       int dialogKind);

// Tests: no browse pending.
void WIN_ResetFileBrowse();
