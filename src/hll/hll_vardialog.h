// The "Change Variable Format" dialog: the switches and levels of one display format, applied to
// the entry of a Var window it was opened for, or to the default format (SETUP.Var).
#pragma once

struct VarEntry;
struct WindowRecord;

// Opens the dialog for the entry of the window, or for the default format without an entry (an open
// one closes first).
void HLL_FormatDialog(VarEntry* entry, WindowRecord* owner);
// Closes the dialog when it belongs to the window (the window goes).
void HLL_ForgetFormatDialogOwner(const WindowRecord* owner);
