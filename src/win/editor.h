// Editor windows: one edit buffer shown and changed in a window. In GUI mode the front end's editor
// control holds the text; it is sent whole and taken back before any operation on the buffer.
#pragma once

#include <cstdint>
#include <string>

#include "core/cmd.h"

struct WindowRecord;
struct EditBuffer;
struct EditorDescriptor;

// The handler body of the editor-opening commands: reads the file name, an optional line number
// and the options AutoSave and NoSave; opens a window on the buffer. Returns the buffer.
EditBuffer* EDIT_OpenEditorWindow(const EditorDescriptor* descriptor);
// The same for a name the caller has (line counted from 1, 0 none).
EditBuffer* EDIT_OpenEditor(const char* name, const EditorDescriptor* descriptor, int line);
// The buffer an editor window shows; null for other windows and stale ones.
EditBuffer* EDIT_WindowBuffer(WindowRecord* window);
void EDIT_NoteWindowVersion(WindowRecord* window, std::uint32_t version);
void EDIT_SendTextToGui(WindowRecord* window);
// Sends the buffer again to every editor window on it.
void EDIT_ResendToWindows(EditBuffer* buffer);
// The editor window that owns the buffer's text opens again under the buffer's (new) name, at
// the line it showed; the old window closes first.
void EDIT_ReopenOwnerWindow(EditBuffer* buffer);
// Compiles the current editor window's text: 1 compiled (or nothing to compile), 0 after an error
// (the caret is put on the error).
int EDIT_CompileBuffer();
// The editor's own button operations, for a kind whose button row (its descriptor's local menu)
// adds buttons of its own: the handler, by these values, acts on the current editor window.
enum : int {
    EDIT_BUTTON_SAVE = 0, EDIT_BUTTON_SAVE_CLOSE = 1, EDIT_BUTTON_QUIT_CLOSE = 2, EDIT_BUTTON_SAVE_COMPILE = 3,
    EDIT_BUTTON_COMPILE = 4, EDIT_BUTTON_SAVE_AS = 8,
};
int EDIT_EditorButton(CommandValue which);
// Compiles the current editor window's text (saved first) and closes the window when it compiled:
// 1 then, 0 after an error (the window stays on it).
int EDIT_SaveCompileAndClose();
int EDIT_CompileAndClose();
// The state line of an editor window ("file: ...  mode: ...").
std::string EDIT_StateLine(WindowRecord* window);
// The last message shown in the window ("compiled successfully." or the error's text).
const std::string& EDIT_WindowMessage(WindowRecord* window);
void EDIT_OpenListWindow();
// PEDIT: the editor on a script (the running script's file when no name is given).
void EDIT_OpenScriptEditor();
extern const EditorDescriptor EDIT_ScriptDescriptor;   // "VELQUIST"
void EDIT_ResetEditors();
// Registration: the GUI's text-transfer events reach the buffers.
void EDIT_InstallHooks();
