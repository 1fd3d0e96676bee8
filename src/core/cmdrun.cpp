// Running lines: nested execution, typed lines, script lines, repeats and end-of-command processing.
#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/services.h"
#include "core/argstack.h"
#include "core/cmd_state.h"
#include "core/cmdline.h"
#include "core/error.h"
#include "core/cmdend.h"
#include "core/module.h"
#include "core/history.h"
#include "core/log.h"

namespace {

InterpState g_cbf;

InterpState& S() { return g_cbf; }

int Len(const char* t) { return static_cast<int>(std::strlen(t)); }

// Puts prompt and text into the execution buffer; false (and "#cbf_linetoolong") when too long.
// A line handed over must fit with its terminator; a typed one may use the whole buffer (the
// buffer has room for the terminator behind it).
bool FillExecution(const char* prompt, const char* text, bool typed = false) {
    int p = Len(prompt), t = Len(text);
    if (p + t + (typed ? 0 : 1) >= CBF_LINE_SIZE) {
        CBF_ShowLineTooLong();
        return false;
    }
    std::memcpy(S().exec, prompt, p);
    std::memcpy(S().exec + p, text, t + 1);
    S().promptEnd = p;
    return true;
}

// What a nested run must give back to the command that called it: the shared execution buffer and
// the parse state. The caller may still read and log its own line afterwards.
struct ParseSnapshot {
    char exec[CBF_LINE_SIZE + 8];
    const char* cursor;
    const char* lineStart;
    int promptEnd;
    int executeMode;
    int stringExec;
    char word[CBF_WORD_MAX + 1];
    int wordEnd;
    const char* wordStart;
    bool lockedSeen;
    int commandStart;
    const char* commandPrompt;
    int repeatCount;
    int inputContext;
    bool suppressLog;
    bool failed;
};

// Copies the parse state between the interpreter and a snapshot (the fields have the same names).
template <class To, class From>
void CopyParseState(To& to, const From& from) {
    std::memcpy(to.exec, from.exec, sizeof to.exec);
    to.cursor = from.cursor;
    to.lineStart = from.lineStart;
    to.promptEnd = from.promptEnd;
    to.executeMode = from.executeMode;
    to.stringExec = from.stringExec;
    std::memcpy(to.word, from.word, sizeof to.word);
    to.wordEnd = from.wordEnd;
    to.wordStart = from.wordStart;
    to.lockedSeen = from.lockedSeen;
    to.commandStart = from.commandStart;
    to.commandPrompt = from.commandPrompt;
    to.repeatCount = from.repeatCount;
    to.inputContext = from.inputContext;
    to.suppressLog = from.suppressLog;
}

void Save(ParseSnapshot& p) {
    CopyParseState(p, S());
    p.failed = CBF_Failed();
}

void Restore(const ParseSnapshot& p) {
    CopyParseState(S(), p);
    CBF_SetFailed(p.failed);
}

int RunOnce() {
    InterpState& s = S();
    s.cursor = s.lineStart;
    CBF_SetErrorColumn(-1);
    CBF_ClearFailed();
    s.commandStart = -1;
    s.commandPrompt = nullptr;
    s.helpTopic = nullptr;
    COM_ResetLogComment();
    CBF_RunCatching([] { CBF_DispatchCommand(nullptr); });
    return CBF_Failed() ? 0 : 1;
}

void AddRecall(CommandValue list, const char* text) {
    if (list == 1) COM_AddHllRecall(text);
    if (list == 2) COM_AddAddressRecall(text);
    if (list == 3) COM_AddRangeRecall(text);
}

// After a completed command: remembered arguments go to their buffers and recall lists.
const char* LoggedLine(const InterpState& s) {
    const char* own = s.exec + s.promptEnd;
    const char* p = own;
    while (std::isalnum(static_cast<unsigned char>(*p))) ++p;
    return p != own && p[0] == ':' && p[1] == ':' ? own : s.exec;
}

int KeepRememberedArguments() {
    InterpState& s = S();
    ArgumentStack* st = CBF_ArgumentStack();
    int first = -1;
    for (int i = 1; i <= st->top; ++i) {
        const ArgumentContext& e = st->entries[i];
        if (first < 0 && e.start >= s.promptEnd) first = i;
        if (e.end <= 0 || !e.record || CBF_Kind(e.record) != CMD_REMEMBER || !e.record->alias ||
            s.stringExec)
            continue;
        int len = e.end - e.start;
        if (len < 0 || e.start < 0) continue;
        if (len > CBF_REMEMBER_TEXT - 1) len = CBF_REMEMBER_TEXT - 1;
        std::string text(s.lineStart + e.start, static_cast<std::size_t>(len));
        AddRecall(e.record->value, text.c_str());
        char* buffer = const_cast<char*>(e.record->alias);
        std::memcpy(buffer, text.c_str(), text.size() + 1);
    }
    return first;
}

}  // namespace

InterpState& CBF_State() { return g_cbf; }

namespace {

// A run inside a running command: its own argument stack and recovery point; the caller's parse
// state, failed flag, argument stack and current device come back when it ends (also on unwinding).
// The snapshot and argument stack of a nested run, kept per nesting depth for the next run there:
// compilers run one nested run per statement, and allocating and clearing 7 KB for each cost more
// than the statement.
struct NestedBuffers {
    ParseSnapshot snapshot;
    ArgumentStack stack;
};
struct NestedPool {
    std::vector<std::unique_ptr<NestedBuffers>> buffers;
    std::size_t depth = 0;
};
NestedPool g_nested;

class NestedRun {
public:
    NestedRun() {
        if (g_nested.buffers.size() <= g_nested.depth) g_nested.buffers.push_back(std::make_unique<NestedBuffers>());
        buffers_ = g_nested.buffers[g_nested.depth++].get();
        device_ = HOST_CurrentDevice();
        Save(buffers_->snapshot);
        CBF_BeginNestedArguments(&outer_, &buffers_->stack);
    }
    ~NestedRun() {
        CBF_EndNestedArguments(&outer_);
        Restore(buffers_->snapshot);
        --g_nested.depth;
        if (HOST_CurrentDevice() != device_) {
            HOST_SetCurrentDevice(device_);
            CBF_UseModuleFunctions();
        }
    }
    NestedRun(const NestedRun&) = delete;
    NestedRun& operator=(const NestedRun&) = delete;

private:
    NestedBuffers* buffers_ = nullptr;
    OuterArguments outer_;
    ModuleDescriptor* device_ = nullptr;
};

}  // namespace

int CBF_ExecuteCommand(const char* text) {
    ModuleDescriptor* device = HOST_CurrentDevice();
    const char* prompt = device ? device->prompt : "::";
    if (Len(prompt) + Len(text) + 1 >= CBF_LINE_SIZE) {
        CBF_ShowLineTooLong();
        return 0;
    }
    // A line a running command executes is part of that command, which is logged itself: logging
    // it too would run it twice when the log is replayed.
    const bool inside = S().executeMode != 0;
    NestedRun nested;
    S().inputContext = CBF_INPUT_NONE;
    S().suppressLog = inside;
    FillExecution(prompt, text);
    S().stringExec = 1;
    S().executeMode = 1;
    int result = CBF_RunLine();
    CBF_EndCommand(result);
    CBF_RestoreOuterArguments();
    return result;
}

int CBF_RunOverText(const char* text, void (*fn)(void*), void* arg) {
    NestedRun nested;
    InterpState& s = S();
    s.inputContext = CBF_INPUT_NONE;
    if (!FillExecution("", text)) return 0;
    s.stringExec = 1;
    s.executeMode = 1;
    s.cursor = s.lineStart = s.exec;
    CBF_SetErrorColumn(-1);
    CBF_ClearFailed();
    CBF_RunCatching(fn, arg);
    return CBF_Failed() ? 0 : 1;
}

int CBF_ExecuteWithPrompt(const char* text) {
    InterpState& s = S();
    int p = Len(s.prompt);
    if (std::strncmp(text, s.prompt, p) == 0) text += p;
    if (p + Len(text) >= CBF_LINE_SIZE) {
        CBF_ShowLineTooLong();
        return 0;
    }
    // Typed while another command runs (a GUI event dispatched from a wait inside it): that
    // command's state must survive the typed one.
    std::unique_ptr<NestedRun> nested;
    if (s.executeMode) nested = std::make_unique<NestedRun>();
    CBF_SetCommandLine(text, Len(text));
    s.inputContext = CBF_INPUT_COMMANDLINE;
    s.stringExec = 0;
    s.executeMode = 1;
    int result = CBF_ProcessInputLine();
    s.executeMode = 0;
    s.stringExec = 1;
    return result;
}

int CBF_CheckCommandLine(const char* text) {
    if (!FillExecution(S().prompt, text)) return 0;
    S().stringExec = 1;
    S().executeMode = 2;
    int result = CBF_RunLine();
    S().executeMode = 0;
    return result;
}

int CBF_ProcessInputLine() {
    InterpState& s = S();
    if (!FillExecution(s.prompt, s.cmdline, true)) return 0;
    if (!s.executeMode && s.inputContext == CBF_INPUT_COMMANDLINE) {
        int len = Len(s.cmdline);
        int cut = s.cmdlineCursor;
        if (cut > len) {
            s.exec[s.promptEnd + len] = ' ';
            cut = len + 1;
        }
        s.exec[s.promptEnd + cut] = 0;
    }
    if (!s.stringExec) {
        s.helpTopic = nullptr;
        if (s.executeMode) COM_AddCommandHistory(s.cmdline);
    }
    return CBF_RunLine();
}

int CBF_RunLine() {
    InterpState& s = S();
    int mode = s.executeMode;
    s.repeatCount = 0;
    s.lineStart = s.exec;
    CBF_ResetArguments();
    int messages = HOST_Display().messageCount();
    int result = RunOnce();
    CBF_EndCommand(result);
    while (result == 1 && mode && s.repeatCount > 1 &&
           !(HOST_Display().messageCount() != messages && s.stopRepeatOnMessage)) {
        --s.repeatCount;
        s.executeMode = 1;
        HOST_AbortCommandCleanup();
        CBF_ResetArguments();
        result = RunOnce();
        CBF_EndCommand(result);
    }
    return result;
}

void CBF_EndCommand(int result) {
    InterpState& s = S();
    if (!s.executeMode) return;
    s.executeMode = 0;
    bool typed = s.stringExec == 0;
    if (result) {
        int first = KeepRememberedArguments();
        if (!s.suppressLog) COM_LogCommand(LoggedLine(s));
        if (typed) {
            COM_RecordFileOfCommand(s.exec);
            s.cmdline[0] = 0;
            s.cmdlineCursor = 0;
            CBF_ClearHelpTopics();
            if (s.lineShownWhileRunning) CBF_RedrawInput();
        }
        if (!CBF_OuterArgumentsSaved()) {
            if (first >= 0 && result != 2) {
                CBF_ResetArgumentsTo(first);
                HOST_SetCurrentDevice(HOST_CommandLineDevice());
                CBF_UseModuleFunctions();
            } else {
                // Parse the (now empty) command line once more so prompt and softkeys describe it.
                int repeat = s.repeatCount;
                int context = s.inputContext;
                s.inputContext = CBF_INPUT_COMMANDLINE;
                CBF_ProcessInputLine();
                s.inputContext = context;
                s.repeatCount = repeat;
            }
        }
        CBF_HandOverArguments();
    } else if (typed && s.inputContext == CBF_INPUT_COMMANDLINE) {
        int len = Len(s.cmdline);
        int col = CBF_CommandLineErrorColumn() - s.promptEnd;
        const char* key = CBF_LastRaisedKey();
        bool marks = key && key[0] == '#' && key[1] == '#';
        s.cmdlineCursor = (marks && CBF_CommandLineErrorColumn() >= 0 && col >= 0 && col <= len) ? col : len;
        CBF_HandOverArguments();
        // The front end's edit field emptied itself when it handed the line over: the text comes
        // back with the cursor on the failing argument.
        CBF_RedrawInput();
    } else if (!typed && !CBF_OutsideScript()) {
        HOST_Script().onCommandFailed();
    }
    if (typed) s.lineShownWhileRunning = false;
    s.stringExec = 1;
    s.suppressLog = false;
}

void CBF_SelectModule() {
    ModuleDescriptor* dev = HOST_CurrentDevice();
    if (!dev) return;
    HOST_SetCommandLineDevice(dev);
    std::snprintf(S().prompt, sizeof S().prompt, "%s", dev->prompt);
    HOST_Display().redrawPrompt();
}

void CBF_UseModuleFunctions() {
    ModuleDescriptor* dev = HOST_CurrentDevice();
    S().functions = dev ? dev->functionTable : nullptr;
}

const void* CBF_ModuleFunctions() { return S().functions; }

// ---- Accessors ---------------------------------------------------------------------------
const char* CBF_Cursor() { return S().cursor; }
void CBF_SetCursor(const char* p) { S().cursor = p; }
const char* CBF_LineStart() { return S().lineStart; }
const char* CBF_LoggedLine() {
    const InterpState& s = S();
    return s.lineStart == s.exec ? LoggedLine(s) : s.lineStart;
}
int CBF_CursorColumn() { return static_cast<int>(S().cursor - S().lineStart); }
int CBF_ExecuteMode() { return S().executeMode; }
void CBF_SetExecuteMode(int mode) { S().executeMode = mode; }
int CBF_StringExecution() { return S().stringExec; }
void CBF_SetStringExecution(int mode) { S().stringExec = mode; }
const char* CBF_WordBuffer() { return S().word; }
int CBF_WordEnd() { return S().wordEnd; }
const char* CBF_WordStart() { return S().wordStart; }
bool CBF_LockedMatchSeen() { return S().lockedSeen; }
int CBF_CommandStart() { return S().commandStart; }
const char* CBF_CommandPrompt() { return S().commandPrompt; }
void CBF_NoteCommandStart(const CommandEntry*) {
    if (S().commandStart >= 0) return;
    S().commandStart = static_cast<int>(S().wordStart - S().lineStart);
    ModuleDescriptor* dev = HOST_CurrentDevice();
    S().commandPrompt = dev ? dev->prompt : nullptr;
}
int CBF_RepeatCount() { return S().repeatCount; }
void CBF_SetRepeatCount(int n) { S().repeatCount = n; }
char* CBF_ExecutionBuffer() { return S().exec; }
int CBF_PromptEnd() { return S().promptEnd; }

const char* CBF_HelpTopic() { return S().helpTopic; }
const char* CBF_PendingHelpTopic() { return S().pendingHelp; }
void CBF_SetHelpTopic(const char* topic) { S().helpTopic = S().pendingHelp = topic; }
void CBF_ClearHelpTopics() { S().helpTopic = S().pendingHelp = nullptr; }

const char* CBF_PromptBuffer() { return S().prompt; }
void CBF_SetPrompt(const char* prompt) {
    std::snprintf(S().prompt, sizeof S().prompt, "%s", prompt);
    HOST_Display().redrawPrompt();
}
char* CBF_CommandLineText() { return S().cmdline; }
int CBF_CommandLineCursor() { return S().cmdlineCursor; }
void CBF_SetCommandLine(const char* text, int cursor) {
    std::snprintf(S().cmdline, CBF_LINE_SIZE, "%s", text);
    S().cmdlineCursor = cursor;
}

int CBF_InputContextKind() { return S().inputContext; }
void CBF_SetInputContextKind(int kind) { S().inputContext = kind; }
void CBF_SetStopRepeatOnMessage(bool on) { S().stopRepeatOnMessage = on; }
void CBF_SuppressLogging(bool on) { S().suppressLog = on; }

void CBF_ResetInterpreter() {
    InterpState& s = S();
    s.exec[0] = 0;
    std::snprintf(s.prompt, sizeof s.prompt, "::");
    s.cmdline[0] = 0;
    s.cmdlineCursor = 0;
    s.cursor = s.lineStart = s.wordStart = s.exec;
    s.promptEnd = 0;
    s.executeMode = 0;
    s.stringExec = 1;
    s.word[0] = 0;
    s.wordEnd = 0;
    s.lockedSeen = false;
    s.commandStart = -1;
    s.commandPrompt = nullptr;
    s.repeatCount = 0;
    s.inputContext = CBF_INPUT_COMMANDLINE;
    s.helpTopic = s.pendingHelp = nullptr;
    s.stopRepeatOnMessage = false;
    s.suppressLog = false;
    s.functions = nullptr;
}
