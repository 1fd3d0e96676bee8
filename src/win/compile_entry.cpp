// The compile entry of the definition languages and the statement reader of their compilers.
#include "win/compile_entry.h"

#include <algorithm>
#include <cstring>

#include "core/args.h"
#include "core/cmd.h"
#include "core/error.h"
#include "core/files/file.h"
#include "core/files/hostconv.h"
#include "core/general.h"
#include "script/vlq.h"
#include "win/edit_buffer.h"

namespace {

struct CompileState {
    EditCompileError error;
};
CompileState g_compile;

struct Statement {
    void (*fn)(void*);
    void* arg;
    int line, column;
};

// Reads the open file whole: lines, a '\r' before the line end removed, each ended by '\n'.
std::string ReadWhole(FileObject* f) {
    std::string text;
    char line[260];
    for (;;) {
        const int n = FILE_ReadText(f, line, 256);
        if (n <= 0) break;
        // A last line without a line end comes back unterminated.
        line[std::min(n, 256)] = 0;
        std::size_t len = std::strlen(line);
        if (len && line[len - 1] == '\n') --len;
        if (len && line[len - 1] == '\r') --len;
        text.append(line, len);
        text += '\n';
    }
    FILE_Close(f);
    return text;
}

}  // namespace

const EditCompileError& EDIT_LastCompileError() { return g_compile.error; }
void EDIT_ClearCompileError() { g_compile.error = EditCompileError{}; }
void EDIT_SetCompileError(const char* key, int line, int column) { g_compile.error = EditCompileError{CBF_KeepKey(key), line, column}; }

std::vector<std::string> EDIT_SplitLines(const char* text) {
    std::vector<std::string> lines;
    const char* p = text ? text : "";
    while (*p) {
        const char* e = std::strchr(p, '\n');
        std::size_t n = e ? static_cast<std::size_t>(e - p) : std::strlen(p);
        std::string line(p, n);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        if (!e) break;
        p = e + 1;
    }
    return lines;
}

void EDIT_RunStatement(const char* text, int lineNumber, int column, void (*fn)(void*), void* arg) {
    Statement s{fn, arg, lineNumber, column};
    const int ok = CBF_RunOverText(
        text,
        [](void* p) {
            Statement& st = *static_cast<Statement*>(p);
            try {
                st.fn(st.arg);
            } catch (const CbfUnwind&) {
                // The reader's position is the error's column; the recovery point puts it back.
                g_compile.error.line = st.line;
                g_compile.error.column = st.column + static_cast<int>(CBF_Cursor() - CBF_LineStart());
                throw;
            }
        },
        &s);
    if (ok) return;
    g_compile.error.key = CBF_LastRaisedKey();
    // Shown already: the compile stops without a second message.
    CBF_SetFailed(true);
    CBF_RaiseError(nullptr);
}

void EDIT_RaiseAtLine(const char* key, int lineNumber) {
    g_compile.error.key = key;
    g_compile.error.line = lineNumber;
    g_compile.error.column = 0;
    CBF_RaiseError(key);
}

bool EDIT_ReadSource(const char* name, bool searchPath, bool systemDirectory, std::string* text) {
    if (EditBuffer* b = EDIT_FindBuffer(name)) {
        EDIT_TakeTextFromGui(b);
        *text = b->text;
        return true;
    }
    if (*name == '(') return false;
    const std::uint32_t flags = FILE_FLAG_READ | FILE_FLAG_TEXT;
    FileObject* f = nullptr;
    if (systemDirectory) {
        f = FILE_OpenInSystemDir(name, flags);
    } else if (searchPath) {
        char path[FILE_PATH_MAX];
        std::strncpy(path, name, FILE_PATH_MAX - 1);
        path[FILE_PATH_MAX - 1] = 0;
        f = COM_OpenOnSearchPath(path, flags);
    } else {
        f = FILE_Open(name, flags);
    }
    if (!f) return false;
    *text = ReadWhole(f);
    return true;
}

int EDIT_CompileSource(int mode, const char* defaultName, const EditorDescriptor* d, EditCompiler compiler,
                       EditTextHook textHook, int inlineMode, EditNameHook nameHook) {
    const char* savedCursor = CBF_Cursor();
    const char* savedTopic = CBF_HelpTopic();
    char name[FILE_PATH_MAX] = {};
    std::string text;
    int source = 0;
    if (textHook) {
        CBF_EndOfArguments();
        text = textHook(name);
        source = 1;
    } else if (inlineMode && VLQ_CopyInlineProgram(inlineMode == 2, text)) {
        // Kept in an internal buffer as the definition commands do, so that the editor finds it.
        char buffer[FILE_PATH_MAX];
        const char* ext = FILE_FindExtension(defaultName);
        std::snprintf(buffer, sizeof buffer, "(%s)%s", "inline", ext ? ext : "");
        std::snprintf(name, sizeof name, "%s", buffer);
        if (EditBuffer* b = EDIT_FindOrLoadBuffer(name, d)) EDIT_SetBufferText(b, text);
        source = 3;
    } else {
        if (!(mode & 2)) {
            CBF_ReadFileArg(name, (d ? d->fileKind & 0xFF : 0) | CBF_FILE_OPTIONAL);
            if (nameHook) nameHook(name);
            CBF_EndOfArguments();
        }
        if (*name) {
            if (!EDIT_ReadSource(name, true, false, &text)) CBF_RaiseError(FILE_LastErrorKey());
            source = 1;
        } else if (mode == 1) {
            return 0;
        } else {
            std::snprintf(name, sizeof name, "%s", defaultName);
            if (!EDIT_ReadSource(name, false, true, &text)) {
                if (mode == 3) return -1;
                CBF_RaiseError(FILE_LastErrorKey());
            }
            source = 2;
        }
    }
    EDIT_ClearCompileError();
    struct Job {
        EditCompiler compiler;
        const char* name;
        const char* text;
    } job{compiler, name, text.c_str()};
    const bool failedBefore = CBF_Failed();
    CBF_ClearFailed();
    const int ok = CBF_RunCatching(
        [](void* p) {
            Job& j = *static_cast<Job*>(p);
            j.compiler(j.name, j.text);
        },
        &job);
    const bool failed = !ok || CBF_Failed();
    CBF_SetFailed(failedBefore);
    CBF_SetCursor(savedCursor);
    CBF_SetHelpTopic(savedTopic);
    return failed ? 4 : source;
}

int EDIT_ProgramCommand(int mode, const char* defaultName, const EditorDescriptor* d, EditCompiler compiler,
                        int inlineMode) {
    return EDIT_CompileSource(mode, defaultName, d, compiler, nullptr, inlineMode, nullptr);
}

int EDIT_RunNestedCommand(void (*fn)()) {
    const bool failedBefore = CBF_Failed();
    CBF_ClearFailed();
    const int ok = CBF_RunCatching([fn] { fn(); });
    const bool failed = !ok || CBF_Failed();
    CBF_SetFailed(failedBefore);
    return failed ? 1 : 0;
}
