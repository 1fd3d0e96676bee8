// Script frames: the stack of 50 frames, loading a file or a text into a new frame, splitting it into
// line records, and ending scripts.
#include <cstdio>
#include <cstring>

#include "core/services.h"
#include "core/error.h"
#include "core/files/file.h"
#include "core/files/hostconv.h"
#include "core/general.h"
#include "script/vlq_internal.h"

namespace {

// Frame 0 is the base and is never popped, so top 0 means that no script is loaded. The array is
// fixed, which keeps frame pointers valid and lets VLQ_FrameIndex work by subtraction.
struct FrameState {
    ScriptFrame frames[VLQ_FRAMES];
    int top = 0;
    std::string directory;   // the current script directory, "" for none
};
FrameState g_fr;

const char* ScriptDirectory() { return g_fr.directory.c_str(); }

// The file layer expands "~~~~" against the running script's directory from the start on, also
// before the command line's start-up has run VLQ_Init.
const bool g_providerInstalled = (FILE_SetScriptDirectoryProvider(ScriptDirectory), true);

// Events and macros are released before the frame is overwritten: a plain assignment would free
// the events but leave their commands in the table and the ON TIME deadline set.
void ClearFrame(ScriptFrame& f) {
    VLQ_ReleaseEvents(&f);
    VLQ_ReleaseMacros(&f);
    f = ScriptFrame{};
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool CommentStart(const char* p) { return *p == ';' || (p[0] == '/' && p[1] == '/'); }
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// A Var command: the command word holds "v." or "var." somewhere; its ';' are command text.
bool IsVarWord(const char* p) {
    // The search covers the whole word up to the first blank, so "v.f", "var.f" and a word with a
    // prefix in front of them all count.
    const char* end = p;
    while (*end && !IsBlank(*end)) ++end;
    for (const char* q = p; q < end; ++q) {
        if (Lower(q[0]) == 'v' && q + 1 < end && q[1] == '.') return true;
        if (Lower(q[0]) == 'v' && q + 3 < end && Lower(q[1]) == 'a' && Lower(q[2]) == 'r' && q[3] == '.')
            return true;
    }
    return false;
}

// Only a comment or the end may follow a "(" or ")".
void CheckBlockTail(ScriptLine& ln, const char* p, int number) {
    while (IsBlank(*p)) ++p;
    if (*p == 0) return;
    if (!CommentStart(p)) VLQ_RaiseLineError("#vlq_errsyntax", number);
    // Offsets are counted from the start of the line's text, not from the parenthesis.
    ln.commentOffset = static_cast<std::int32_t>(p - ln.text);
}

// Marks '&', the comment start and string state in the command part of a line.
void ScanCommand(ScriptLine& ln, const char* from) {
    bool var = IsVarWord(ln.text + ln.commandOffset);
    bool inString = false;
    for (const char* p = from; *p; ++p) {
        if (*p == '&') ln.hasAmpersand = 1;
        // Once the comment start is known, the loop goes on just to look for '&', which counts in
        // comments and strings too.
        if (ln.commentOffset >= 0) continue;
        if (*p == '"') {
            inString = !inString;
            continue;
        }
        if (inString) continue;
        // A character in single quotes is stepped over, so the ';' in ';' starts no comment and a
        // quoted '"' opens no string. The test of p[1] keeps the loop from running past the end of
        // the line.
        if (*p == '\'') {
            if (p[1]) {
                ++p;
                if (*p == '&') ln.hasAmpersand = 1;
                if (p[1] == '\'') ++p;
            }
            continue;
        }
        if (!var && CommentStart(p)) ln.commentOffset = static_cast<std::int32_t>(p - ln.text);
    }
}

// Reads a whole script file into lines separated by NUL bytes; a line of 4,197 bytes or more
// (terminator included), or one holding a NUL, is refused with its line number before any frame
// is pushed.
int ReadScriptFile(FileObject* file, std::vector<char>& text) {
    std::vector<char> buffer(4200);
    int count = 0;
    for (;;) {
        int r = FILE_ReadText(file, buffer.data(), 4198);
        if (r < 0) {
            // The error key is fetched before the file is closed, so that closing cannot replace
            // it.
            const char* key = FILE_LastErrorKey();
            FILE_Close(file);
            WIN_RaiseError(key);
        }
        if (r == 0) break;
        // The count r includes the NUL of a complete line: "ab" gives r = 3 and length 2. Without
        // a NUL at the end, this was the last line of the file.
        int length = (buffer[static_cast<std::size_t>(r) - 1] == 0) ? r - 1 : r;
        bool terminated = length != r;
        ++count;
        // Lines are kept NUL-terminated: a NUL inside one would end it early and let the rest run
        // as a line of its own (out of a comment, say), so such a line is refused.
        if (length + 1 >= 4197 || std::memchr(buffer.data(), 0, static_cast<std::size_t>(length))) {
            FILE_Close(file);
            VLQ_RaiseLineError("#vlq_errsyntax", count);
        }
        text.insert(text.end(), buffer.begin(), buffer.begin() + length);
        text.push_back(0);
        if (!terminated) break;
    }
    // The extra NULs give the splitter an empty last line, which the result counts: a file with
    // the lines "a" and "b" returns 3.
    text.insert(text.end(), 3, 0);
    return count + 1;
}

void SetDirectoryFromFrame() { g_fr.directory = g_fr.frames[g_fr.top].directory; }

}  // namespace

// Brings everything back to the state without a script. The frames go first, since clearing them
// still releases events, and VLQ_ResetEvents then drops whatever commands remain.
void VLQ_Init() {
    while (g_fr.top > 0) ClearFrame(g_fr.frames[g_fr.top--]);
    ClearFrame(g_fr.frames[0]);
    g_fr.frames[0].noReturn = 1;
    g_fr.directory.clear();
    FILE_SetScriptDirectoryProvider(ScriptDirectory);
    VLQ_ResetIo();
    VLQ_ResetEvents();
    VLQ_SetSingleStepRequest(0);
    VLQ_Halt();
}

ScriptFrame* VLQ_CurrentFrame() { return &g_fr.frames[g_fr.top]; }
// Frames above top give null as well, so a stale index cannot reach a slot that is not in use.
ScriptFrame* VLQ_Frame(int index) {
    return (index >= 0 && index <= g_fr.top) ? &g_fr.frames[index] : nullptr;
}
// The pointer must refer to an element of the frame array.
int VLQ_FrameIndex(const ScriptFrame* frame) { return static_cast<int>(frame - g_fr.frames); }
bool VLQ_ScriptLoaded() { return g_fr.top > 0; }
const char* VLQ_ScriptDirectory() { return g_fr.directory.c_str(); }
const char* VLQ_CurrentFileName() { return g_fr.frames[g_fr.top].fileName.c_str(); }

// Copies at most VLQ_TEXT_SIZE - 1 characters and cuts the rest. The text must not be null.
std::string VLQ_Bounded(const char* text) {
    std::size_t n = strnlen(text, VLQ_TEXT_SIZE - 1);
    return std::string(text, n);
}

// Takes script, position and parameters from the template, while macros, events, lock and device
// start out empty. Lines and parameters are shared pointers, so frames of one script work on the
// same records.
ScriptFrame* VLQ_PushFrame(const ScriptFrame& templ) {
    if (g_fr.top >= VLQ_FRAMES - 1) WIN_RaiseError("#vlq_stackov");
    // The new frame inherits the mask so that the quick test in VLQ_DispatchEvent, which looks at
    // the current frame alone, still lets events of outer frames through.
    std::uint32_t mask = g_fr.frames[g_fr.top].eventMask;
    ScriptFrame& f = g_fr.frames[g_fr.top + 1];
    f.kind = templ.kind;
    f.fileName = templ.fileName;
    f.directory = templ.directory;
    f.parameters = templ.parameters;
    f.lines = templ.lines;
    f.current = templ.current;
    f.lineCount = templ.lineCount;
    f.repeatCount = templ.repeatCount;
    f.callingLine = templ.callingLine;
    f.macros.clear();
    f.events.clear();
    f.macroLock = 0;
    f.device = nullptr;
    f.noReturn = 0;
    f.eventMask = mask;
    f.running = VLQ_ScriptRunning() ? 1 : 0;
    ++g_fr.top;
    return &f;
}

void VLQ_PopFrame() {
    if (g_fr.top == 0) return;
    ScriptFrame& f = g_fr.frames[g_fr.top];
    // Read before ClearFrame, which resets the kind.
    bool file = f.kind == VLQ_FRAME_FILE;
    ClearFrame(f);
    --g_fr.top;
    SetDirectoryFromFrame();
    if (!g_fr.frames[g_fr.top].running) VLQ_Halt();
    if (file) VLQ_UpdateBreakPointer();
}

// Writes through the shared string, so other frames holding the same parameters see the new text.
// Without a script, or in a frame without parameters, nothing happens.
void VLQ_SetEntryText(const char* text) {
    ScriptFrame& f = g_fr.frames[g_fr.top];
    if (g_fr.top == 0 || !f.parameters) return;
    *f.parameters = VLQ_Bounded(text);
}

// Ends the innermost file together with the frames above it: with a subroutine on top of a file,
// both are popped. The text then goes to the caller's frame, unless the script was started with
// noReturn.
void VLQ_EndScript(const char* returnText) {
    // Copied first, because the text passed in may belong to a frame that is popped below.
    std::string text = VLQ_Bounded(returnText);
    while (g_fr.top > 0 && g_fr.frames[g_fr.top].kind > VLQ_FRAME_FILE) VLQ_PopFrame();
    if (g_fr.top == 0) {
        VLQ_Reset();
        return;
    }
    int noReturn = g_fr.frames[g_fr.top].noReturn;
    VLQ_PopFrame();
    if (g_fr.top == 0) VLQ_Reset();
    if (!noReturn) VLQ_SetEntryText(text.c_str());
    VLQ_UpdateBreakPointer();
}

void VLQ_Reset() {
    while (g_fr.top > 0) VLQ_PopFrame();
    SetDirectoryFromFrame();
    VLQ_Halt();
    VLQ_CloseAllFiles();
}

void VLQ_RaiseLineError(const char* key, int lineNumber) {
    char number[16];
    std::snprintf(number, sizeof number, "%d", lineNumber);
    // The number has to be set before the error is raised, as the message uses it as its
    // parameter.
    HOST_Display().setMessageParameter(number);
    WIN_RaiseError(key);
}

// Works on the top frame, which must already hold the text and the line count. It classifies each
// line, links the block ends to each other, and leaves the script running or halted at its first
// line.
void VLQ_SplitLines(int noReturn) {
    ScriptFrame& f = g_fr.frames[g_fr.top];
    SetDirectoryFromFrame();
    f.noReturn = noReturn;
    ScriptLines& sl = *f.lines;
    int count = f.lineCount;
    // Sized once, with one more record for the end: block links, the open list and f.current point
    // into this vector, and growing it later would break them.
    sl.lines.assign(static_cast<std::size_t>(count) + 1, ScriptLine{});
    char* p = sl.text.data();
    char* const textEnd = sl.text.data() + sl.text.size() - 1;   // the last NUL
    std::vector<ScriptLine*> open;
    int level = 1;
    for (int i = 0; i < count; ++i) {
        ScriptLine& ln = sl.lines[static_cast<std::size_t>(i)];
        const int number = i + 1;
        ln.kind = VLQ_LINE_COMMAND;
        ln.commandOffset = 1;
        // Stored before the level changes: an outermost "(" gets depth 1, the lines inside it 2,
        // and its ")" also 2.
        ln.depth = static_cast<std::uint8_t>(level);
        ln.text = p;
        char first = p[0];
        bool label = false;
        if (!IsBlank(first) && first != ';' && first != '/') {
            const char* q = p;
            while (*q && !IsBlank(*q) && *q != '"' && *q != '=' && *q != ':') ++q;
            // A single ':' ends a label, while "::" does not: "loop: x" has a label and command
            // offset 5, "a::b" is a command at offset 0.
            label = *q == ':' && q[1] != ':';
            ln.commandOffset = static_cast<std::int16_t>(label ? q - p + 1 : 0);
        }
        const char* q = p + (label ? ln.commandOffset : 0);
        while (IsBlank(*q)) ++q;
        if (*q == 0 || CommentStart(q)) {
            ln.kind = VLQ_LINE_EMPTY;
            ln.commentOffset = 0;
            for (const char* a = q; *a; ++a)
                if (*a == '&') ln.hasAmpersand = 1;
        } else if (*q == '(') {
            const char* r = q + 1;
            if (*r == '&') ++r;
            CheckBlockTail(ln, r, number);
            ln.kind = VLQ_LINE_BEGIN;
            open.push_back(&ln);
            if (++level > VLQ_MAX_BLOCK_LEVEL) {
                // The frame is already pushed, so the script is ended before the error is raised;
                // otherwise a half-split script would stay loaded.
                VLQ_EndScript("");
                VLQ_RaiseLineError("#vlq_nesting", number);
            }
        } else if (*q == ')') {
            CheckBlockTail(ln, q + 1, number);
            ln.kind = VLQ_LINE_CLOSE;
            // The level is one more than the number of open blocks, so this test must come before
            // open.back(), which needs a non-empty list.
            if (--level < 1) {
                VLQ_EndScript("");
                VLQ_RaiseLineError("#vlq_nesting", number);
            }
            ScriptLine* begin = open.back();
            open.pop_back();
            begin->blockEnd = &ln;
            ln.blockBegin = begin;
        } else {
            ScanCommand(ln, q);
        }
        while (*p) ++p;
        // Stops at the last NUL, so a line count larger than the text holds yields empty lines
        // instead of reading beyond it.
        if (p < textEnd) ++p;
    }
    if (level > 1) {
        // The innermost open block is reported. Its number is taken before VLQ_EndScript, which
        // releases the line records.
        int number = sl.Number(open.back());
        VLQ_EndScript("");
        VLQ_RaiseLineError("#vlq_nesting", number);
    }
    ScriptLine& end = sl.lines.back();
    end = ScriptLine{};
    end.kind = VLQ_LINE_END;
    end.text = nullptr;
    f.current = sl.lines.data();
    VLQ_UpdateBreakPointer();
    // A pending single step request is used up here and halts the script before its first line.
    if (VLQ_SingleStepRequest()) {
        VLQ_SetSingleStepRequest(0);
        VLQ_Halt();
    } else {
        VLQ_SetRunning();
    }
}

namespace {

// Pushes a file frame (kind 1) holding `text` and splits it.
void StartText(std::vector<char>&& text, int lineCount, const char* fileName, bool withDirectory,
               const char* parameters, int noReturn, int callingLine) {
    auto lines = std::make_shared<ScriptLines>();
    lines->text = std::move(text);
    ScriptFrame templ;
    templ.kind = VLQ_FRAME_FILE;
    templ.fileName = fileName;
    if (withDirectory) {
        char directory[256], name[256];
        FILE_SplitPath(fileName, directory, name);
        templ.directory = directory;
    }
    templ.parameters = std::make_shared<std::string>(VLQ_Bounded(parameters));
    templ.lines = lines;
    templ.lineCount = lineCount;
    templ.callingLine = callingLine;
    VLQ_PushFrame(templ);
    VLQ_SplitLines(noReturn);
}

// Gives the line being executed in the current frame, or 0 when there is none. It has to be called
// before the new frame is pushed, since afterwards the current frame is no longer the caller's.
int CallingLine() {
    ScriptLine* line = VLQ_ExecutingLine();
    ScriptFrame* f = VLQ_CurrentFrame();
    return (line && f->lines) ? f->lines->Number(line) : 0;
}

}  // namespace

void VLQ_LoadScriptFile(const char* fileName, const char* parameters, int noReturn) {
    // The file is read completely before a frame is pushed, so a failed read leaves no frame. A
    // name not found as given is looked for in the PATH directories; the frame keeps the name found.
    char found[FILE_PATH_MAX];
    std::snprintf(found, sizeof found, "%s", fileName);
    FileObject* file = COM_OpenOnSearchPath(found, FILE_FLAG_READ | FILE_FLAG_TEXT);
    if (!file) WIN_RaiseError(FILE_LastErrorKey());
    fileName = found;
    std::vector<char> text;
    text.reserve(FILE_GetSize(file) + 5);
    int lineCount = ReadScriptFile(file, text);
    if (FILE_Close(file) < 0) WIN_RaiseError(FILE_LastErrorKey());
    StartText(std::move(text), lineCount, fileName, true, parameters, noReturn, CallingLine());
}

// The text must already have its lines separated by NUL bytes, and the caller supplies their
// count. The frame has no directory and returns no text to its caller; a negative length counts as
// empty.
void VLQ_RunText(const char* text, int lineCount, int length) {
    std::vector<char> copy(text, text + (length > 0 ? length : 0));
    copy.insert(copy.end(), 3, 0);
    StartText(std::move(copy), lineCount, "()", false, "", 1, 0);
}

void VLQ_RunEditText(const char* text, int length, const char* fileName) {
    std::vector<char> copy(text, text + (length > 0 ? length : 0));
    // Starts at 1 because the text behind the last newline is a line too: "a\nb" has one newline
    // and two lines.
    int lines = 1;
    for (char& c : copy) {
        if (c == '\n') {
            c = 0;
            ++lines;
        }
    }
    copy.insert(copy.end(), 3, 0);
    StartText(std::move(copy), lines, fileName, true, "", 1, 0);
}
