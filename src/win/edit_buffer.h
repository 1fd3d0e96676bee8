// Edit buffers: the texts the user edits, in a fixed pool of 32 records shared by every editor
// window opened on the same name. Names beginning with "(" are internal and never touch a file.
#pragma once

#include <cstdint>
#include <string>

#include "core/cmd.h"
#include "win/compile_entry.h"

struct WindowRecord;
struct FormField;

inline constexpr int EDIT_BUFFERS = 32;

// Buffer flags.
enum : std::uint32_t {
    EDIT_REDRAW = 1,       // every window on the buffer redraws
    EDIT_EDITED = 2,       // changed since load or save
    EDIT_DRAFT = 4,        // not compiled since load or change
    EDIT_NO_ASK = 8,       // not asked again at exit
};

// Save modes.
enum : int { EDIT_NOSAVE = 0, EDIT_ASK = 1, EDIT_AUTOSAVE = 2 };

struct EditBuffer {
    std::string text;             // lines ended by '\n'
    std::uint32_t flags = 0;
    std::string name;             // empty: free record
    std::int32_t id = 0;          // unique per loading; -1 while loading; 0 freed
    std::int64_t fileTime = 0;    // the file's modification stamp at the last load or save
    int users = 0;                // editor windows open on it
    int saveMode = EDIT_ASK;
    WindowRecord* owner = nullptr;   // the editor window whose GUI copy is the current text
    std::uint32_t version = 1;
    bool readOnly = false;
};

// What a kind of editor is: its name, the file kind of its default extension (bit 0x400: names are
// found through the search path) and the compiler of its Compile button (none for plain texts).
struct EditorDescriptor {
    const char* name;
    std::uint32_t fileKind;
    EditCompiler compile;
    // Called after each change of the current line with the text up to the caret: a language's
    // editor offers the softkeys of what may follow there.
    void (*change)(WindowRecord* window, const std::string& textToCaret) = nullptr;
    // The keywords of the kind's language: the window's softkeys from its opening on (null: none).
    const CommandEntry* language = nullptr;
    // Asked before Enter splits the current line; 0 refuses the Enter.
    int (*enter)(WindowRecord* window) = nullptr;
    // The window's local menu (null: the editor's own).
    const CommandEntry* localMenu = nullptr;
    // Called with the new window before it is shown, so that the kind can finish its slots.
    void (*show)(WindowRecord* window) = nullptr;
    // The window's button row (null: the editor's own for the kind).
    const CommandEntry* buttons = nullptr;
    // The language's check of one line, raising the line's error as a compile would: `checkTyped`
    // gets the caret's line after each change, `checkFinished` the line that Enter just ended.
    void (*checkTyped)(const char* line) = nullptr;
    void (*checkFinished)(const char* line) = nullptr;
};
inline constexpr std::uint32_t EDIT_KIND_SEARCH_PATH = 0x400;
extern const EditorDescriptor EDIT_TextDescriptor;   // "TEXT"

EditBuffer* EDIT_Buffer(int index);   // 0..31
EditBuffer* EDIT_FindBuffer(const char* name);
// The buffer of that name, loaded when needed; "#edit_nmf" when all 32 are in use.
EditBuffer* EDIT_FindOrLoadBuffer(const char* name, const EditorDescriptor* descriptor);
EditBuffer* EDIT_FindOrLoadText(const char* name);
void EDIT_LoadBuffer(EditBuffer* buffer);
// Writes the buffer to its file; false when the write failed (the old file stays whole).
bool EDIT_SaveBuffer(EditBuffer* buffer);
void EDIT_DiscardBuffer(EditBuffer* buffer);
void EDIT_ClearBuffer(EditBuffer* buffer);
void EDIT_SetBufferText(EditBuffer* buffer, const std::string& text);
void EDIT_AppendLine(EditBuffer* buffer, const char* line);
// Asks the GUI for the edited text of the window that owns the buffer's copy.
void EDIT_TakeTextFromGui(EditBuffer* buffer);
// A chunk of the GUI's text at `position`; count 0 ends the transfer.
void EDIT_ReceiveText(WindowRecord* window, const char* chunk, std::uint32_t position, int count);
// 1 when the file changed on disk since the last load or save (the reload question is up).
int EDIT_CheckFileChanged(EditBuffer* buffer);
// Before QUIT (abort false) or ABORT: asks for the first changed buffer and abandons the exit.
void EDIT_QuerySaveOnExit(bool abort);
// The last editor window on the buffer was closed in the normal window mode: in the next idle
// round of the main loop an unchanged buffer of save mode ask is discarded.
void EDIT_CloseWhenUnused(EditBuffer* b);
// The buttons of the group's questions in GUI mode: Yes, No and Cancel (answers 3, 2 and 1).
const FormField* EDIT_GuiQuestionButtons();
// The save mode for buffers the next opening command creates.
void EDIT_SetSaveModeSetting(int mode);
int EDIT_SaveModeSetting();

const CommandEntry* EDIT_GroupTable();
int EDIT_Group(CommandValue value);
void EDIT_ResetBuffers();
// The text of the buffer list window: the line of column titles, then one line per record.
std::string EDIT_ListText();
