// The shared compile entry of the definition languages (dialogs, menus, assembler sources): where
// the text comes from (a named file, the default file, a block written inline behind the command in
// a script, an edit buffer), and the per-statement reader the compilers use.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct EditorDescriptor;

// A compiler: gets the source's name and text (lines ended by '\n'); reports errors by raising.
using EditCompiler = void (*)(const char* fileName, const char* text);
// Returns the text to compile instead of a file (the name buffer holds FILE_PATH_MAX bytes).
using EditTextHook = std::string (*)(char* name);
using EditNameHook = void (*)(const char* name);

// Modes: 0 an optional file name, else the default file; 1 an optional file name, else nothing;
// 2 no argument, the default file; 3 no argument, the default file when it exists.
// Inline: 0 none, 1 a block behind the command in a script, 2 the same with macros expanded.
// Result: 0 nothing compiled, 1 the named file, 2 the default file, 3 the inline block, 4 the
// compiler raised an error (its message is shown; the input text and help topic are as before);
// -1 in mode 3 when the default file does not exist.
int EDIT_CompileSource(int mode, const char* defaultName, const EditorDescriptor* descriptor, EditCompiler compiler,
                       EditTextHook textHook, int inlineMode, EditNameHook nameHook);
int EDIT_ProgramCommand(int mode, const char* defaultName, const EditorDescriptor* descriptor, EditCompiler compiler,
                        int inlineMode);
// Runs fn as a nested command with the error flag cleared; nonzero after an error.
int EDIT_RunNestedCommand(void (*fn)());

// The text of a source: an edit buffer of that name first (internal "(...)" names only there),
// else the file. False when neither exists (the file error is recorded, not raised).
bool EDIT_ReadSource(const char* name, bool searchPath, bool systemDirectory, std::string* text);

// ---- Statements ------------------------------------------------------------------------------
// Where the last compile error stood: its key, line (0-based) and column in that line.
struct EditCompileError {
    const char* key = nullptr;
    int line = -1, column = 0;
};
const EditCompileError& EDIT_LastCompileError();
// A compiler that keeps its own positions reports the error's line (0-based) and column.
void EDIT_SetCompileError(const char* key, int line, int column);
void EDIT_ClearCompileError();
// Runs `statement` with the argument readers on `text` (one line); on an error records it with
// the line number and the column the reader stood at, and stops the compile quietly.
// `column` is where the text starts in its line.
void EDIT_RunStatement(const char* text, int lineNumber, int column, void (*statement)(void*), void* arg);
// Raises `key` for line `lineNumber` (errors of the block structure), recorded as above.
[[noreturn]] void EDIT_RaiseAtLine(const char* key, int lineNumber);
// The lines of a text ('\n' separated, a '\r' before it removed).
std::vector<std::string> EDIT_SplitLines(const char* text);
