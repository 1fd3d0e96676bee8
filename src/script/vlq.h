// The script interpreter: frames and lines of loaded scripts, the runner the main loop calls, macros,
// ON events, break and error hooks, and the script's input and output commands.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct CommandEntry;
struct ModuleDescriptor;
struct ScriptFrame;
struct WindowRecord;

inline constexpr int VLQ_FRAMES = 50;          // bottom frame included
inline constexpr int VLQ_TEXT_SIZE = 4200;     // parameter, macro value and expansion buffers
inline constexpr int VLQ_FILE_NUMBERS = 20;
inline constexpr int VLQ_MAX_BLOCK_LEVEL = 49; // nesting level limit: 48 open blocks

// Line kinds.
enum : std::int32_t {
    VLQ_LINE_END = 0, VLQ_LINE_COMMAND = 1, VLQ_LINE_EMPTY = 2, VLQ_LINE_GOTO = 3,
    VLQ_LINE_GOSUB_ARGS = 4, VLQ_LINE_GOSUB = 5, VLQ_LINE_RETURN = 6, VLQ_LINE_BEGIN = 7,
    VLQ_LINE_CLOSE = 8, VLQ_LINE_ELSE = 9,
};

// Frame kinds.
enum : std::int32_t {
    VLQ_FRAME_BOTTOM = 0, VLQ_FRAME_FILE = 1, VLQ_FRAME_SUB = 2, VLQ_FRAME_BLOCK = 3,
    VLQ_FRAME_WHILE = 5, VLQ_FRAME_REPEAT = 7, VLQ_FRAME_REPEAT_WHILE = 8,
};

struct ScriptLines;

struct ScriptLine {
    std::int32_t kind = VLQ_LINE_COMMAND;
    std::int16_t commandOffset = 0;
    std::uint8_t hasAmpersand = 0;
    std::uint8_t depth = 1;
    ScriptLine* blockEnd = nullptr;      // kind 7: its ")"; kinds 3-5: the resolved target line
    ScriptLine* blockBegin = nullptr;    // kind 8: its "("
    const ScriptLines* targetLines = nullptr;  // kinds 3-5: the script whose lines hold the target
    char* text = nullptr;                // null in the end marker
    std::int32_t commentOffset = -1;
};

// One split script text: the characters (lines separated by NUL) and the line records, end marker
// last. Shared by every frame pushed on top of the file frame that loaded it.
struct ScriptLines {
    std::vector<char> text;
    std::vector<ScriptLine> lines;
    int Number(const ScriptLine* line) const { return static_cast<int>(line - lines.data()) + 1; }
};

struct ScriptMacro {
    void (*release)(ScriptMacro*) = nullptr;
    void (*print)(ScriptMacro*, std::string& out) = nullptr;
    char name[64] = {};                  // "&" and 1..62 name characters
    std::string value;                   // at most VLQ_TEXT_SIZE - 1 characters
};

struct ScriptEvent {
    std::int32_t action = 0;             // 0 NOTHING, 1 GOTO, 2 JUMPTO, 3 GOSUB
    char name[20] = {};
    const ScriptLines* targetLines = nullptr;  // the script of the handler's target line
    ScriptLine* line = nullptr;
};

struct ScriptFrame {
    std::int32_t kind = VLQ_FRAME_BOTTOM;
    std::string fileName;
    std::string directory;
    std::shared_ptr<std::string> parameters;   // null: the frame has no buffer
    std::shared_ptr<ScriptLines> lines;
    ScriptLine* current = nullptr;
    std::vector<std::unique_ptr<ScriptMacro>> macros;   // newest last
    std::vector<std::unique_ptr<ScriptEvent>> events;   // newest last
    std::uint32_t eventMask = 0;
    std::int32_t lineCount = 0;
    std::int32_t repeatCount = -1;
    std::int32_t macroLock = 0;
    std::int32_t running = 0;
    std::int32_t noReturn = 1;
    ModuleDescriptor* device = nullptr;
    int callingLine = 0;                 // line number of the DO or GOSUB that pushed it (PMACRO)
};

// ---- Frames, lines and loading ---------------------------------------------------------------
void VLQ_Init();
void VLQ_LoadScriptFile(const char* fileName, const char* parameters, int noReturn);
// Runs a text whose lines are separated by NUL bytes (dialog and menu actions).
void VLQ_RunText(const char* text, int lineCount, int length);
// As VLQ_RunText for an editor buffer: '\n' separates the lines.
void VLQ_RunEditText(const char* text, int length, const char* fileName);
void VLQ_SetEntryText(const char* text);
ScriptFrame* VLQ_PushFrame(const ScriptFrame& templ);
void VLQ_PopFrame();
void VLQ_EndScript(const char* returnText);
void VLQ_Reset();
void VLQ_SplitLines(int noReturn);
[[noreturn]] void VLQ_RaiseLineError(const char* key, int lineNumber);

ScriptFrame* VLQ_CurrentFrame();
ScriptFrame* VLQ_Frame(int index);           // 0 bottom
int VLQ_FrameIndex(const ScriptFrame* frame);
bool VLQ_ScriptLoaded();                     // a frame above the bottom frame
const char* VLQ_ScriptDirectory();
const char* VLQ_CurrentFileName();           // the innermost file frame's name, "" without script

// ---- Runner and control flow ------------------------------------------------------------------
bool VLQ_ScriptRunning();
void VLQ_ExecuteStep();
void VLQ_Halt();
int VLQ_SetRunning();
void VLQ_ExecuteLine(ScriptLine* line, const char* text);
void VLQ_ExecuteIf(bool condition);
void VLQ_ExecuteWhile(bool condition);
ScriptLine* VLQ_ResolveTarget();
ScriptFrame* VLQ_LabelFrame();
void VLQ_GotoLine(ScriptLine* line);
void VLQ_JumpToLine(ScriptFrame* frame, ScriptLine* line);
void VLQ_PushSubroutine(ScriptFrame* frame, ScriptLine* line, const char* parameters, int noReturn);
void VLQ_Return(const char* text);
void VLQ_SkipNext();
bool VLQ_StartWord(const char* text, const char* keyword);
void VLQ_SetControlLine(bool on);
bool VLQ_ControlLine();
int VLQ_SingleStepRequest();
void VLQ_SetSingleStepRequest(int value);
// The innermost frame, at or below `from`, whose lines are `lines`; null when none.
ScriptFrame* VLQ_FrameOfLines(const ScriptLines* lines, ScriptFrame* from);
// Inline definition blocks: when a script runs and its next line is a "(", the lines up to its ")"
// (macro-expanded when `expand` is set or an '&' stands behind the "(") are handed back, one per
// '\n'-ended line, and the script continues behind the ")". False, and nothing moves, otherwise.
// The definition commands put the text into their editor buffer "(" file ")" + extension.
bool VLQ_CopyInlineProgram(bool expand, std::string& text);
// The rest of the command line, macro-expanded when executing (parameter and return texts).
std::string VLQ_ReadRestOfLine();

// ---- Macros ------------------------------------------------------------------------------------
bool VLQ_IsNameChar(char c);
ScriptMacro* VLQ_FindMacro(const char* name);
ScriptMacro* VLQ_FindMacroInFrame(ScriptFrame* frame, const char* name);
ScriptMacro* VLQ_NewMacro(ScriptFrame* frame, const char* name);
void VLQ_AssignMacro(const char* name, const char* text);
// A macro of another subsystem (Var.NEW) in the current frame: no release and no print procedure
// until the caller sets them.
ScriptMacro* VLQ_AddCallbackMacro(const char* name);
int VLQ_ExpandMacro(const char* name, char* destination, int room, bool inString);
// Expands a line in place in a buffer of VLQ_TEXT_SIZE characters; 0 for lines never expanded.
int VLQ_ExpandMacros(char* line);
void VLQ_ReadMacroTargets(const char* text);
// The assignment command: `line` is at the first '&'.
void VLQ_AssignMacroExpression(const char* line);
void VLQ_ReleaseMacros(ScriptFrame* frame);
// The PMACRO window's text (one line per entry).
std::string VLQ_MacroListing();

// ---- Events, break, errors and stepping ---------------------------------------------------------
int VLQ_TriggerEvent(const char* name);
int VLQ_DispatchEvent(const char* name, const char* parameters);
ScriptEvent* VLQ_FindOnEvent(const char* name, ScriptFrame** frameOut = nullptr);
ScriptEvent* VLQ_AddEvent(ScriptFrame* frame, const char* name);
int VLQ_RemoveOnEvent(const char* name);
void VLQ_ReleaseEvents(ScriptFrame* frame);
void VLQ_RemoveTimeEvent();
int VLQ_Break();
void VLQ_OnError();
// True once a script has stopped on an error that no ON ERROR handler took (since the reset).
bool VLQ_StoppedOnError();
// The interpreter's hook for a failed command of a text run or script line.
void VLQ_OnCommandFailed();
void VLQ_Continue();
void VLQ_SingleStep();
void VLQ_UpdateBreakPointer();
ScriptLine* VLQ_BreakPointer();
bool VLQ_BreakTemporary();
void VLQ_ClearBreakpoint();
void VLQ_ResetEvents();
// The ON keywords of the script (ERROR ... TIME), for the debugger's ON table to include, and the
// shared handler: `name` becomes the event name, then the action is read.
const CommandEntry* VLQ_OnKeywordTable();
int VLQ_OnKeywordEvent(const char* name);
// ON's keyword: one of `table` (its keyword becomes the event name), else of the script's own.
int VLQ_ReadOnKeyword(const CommandEntry* table);
// The command table of ON CMD commands (its include record is hidden while it is empty).
const CommandEntry* VLQ_DynamicCommandTable();
int VLQ_DynamicCommandCount();

// ---- Input and output --------------------------------------------------------------------------
void VLQ_ClearWait();                // WAIT deadline and ENTER state
int VLQ_ScreenMode();
void VLQ_SetInkeyKey(int code);
void VLQ_SetEnterAnswer(const char* text);
void VLQ_CloseAllFiles();
void VLQ_CloseFileNumber(int number);
bool VLQ_FileNumberOpen(int number);
const char* VLQ_FileNumberName(int number);
void VLQ_ResetIo();

// ---- The script command table ------------------------------------------------------------------
const CommandEntry* VLQ_CommandTable();
