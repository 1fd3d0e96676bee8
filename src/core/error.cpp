#include "core/services.h"
#include "core/error.h"

#include <cstring>
#include <set>
#include <string>

#include "core/argstack.h"
#include "core/cmd.h"

namespace {

struct ErrorState {
    bool failed = false;
    const char* lastKey = nullptr;
    int errorColumn = -1;
    int commandLineErrorColumn = -1;
    int windowErrorColumn = -1;
    std::string shownKey;
    bool keyShown = false;
    int shownPosition = -1;
    int catching = 0;
    int outsideScript = 0;   // depth of the runs outside the script
};
ErrorState g_err;

// The keys remembered as raised outlive the text they came from: a key composed in a buffer of the
// raiser is gone once the unwind leaves its frame. Each distinct key is kept once.
const char* Kept(const char* key) {
    static auto* kept = new std::set<std::string, std::less<>>;   // lives to the very end
    return kept->emplace(key).first->c_str();
}

bool SameKey(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }
const char* Shown() { return g_err.keyShown ? g_err.shownKey.c_str() : nullptr; }

int ColumnOfCursor() {
    if (CBF_StringExecution() != 0) return -1;
    const char* start = CBF_LineStart();
    const char* cur = CBF_Cursor();
    if (!start || !cur || cur < start || cur >= start + CBF_LINE_SIZE) return -1;
    return static_cast<int>(cur - start);
}

void MoveToArgumentStart() {
    if (ArgumentContext* top = CBF_TopArgument())
        if (CBF_LineStart()) CBF_SetCursor(CBF_LineStart() + top->start);
}

}  // namespace

void CBF_RaiseError(const char* key) {
    if (key) {
        g_err.failed = true;
        key = Kept(key);
        g_err.lastKey = key;
        if (CBF_StringExecution() != 2) {
            bool again = CBF_StringExecution() == 0 && SameKey(Shown(), key) &&
                         g_err.shownPosition == ColumnOfCursor();
            if (!again) HOST_Display().beep();
            CBF_ShowErrorMessage(key);
        }
    }
    CBF_Unwind();
}

void CBF_Unwind() {
    CBF_HandOverArguments();
    throw CbfUnwind{1};
}

void CBF_RaiseAtArgument(const char* key) {
    MoveToArgumentStart();
    CBF_RaiseError(key);
}

void CBF_ShowAtArgument(const char* key) {
    const char* saved = CBF_Cursor();
    MoveToArgumentStart();
    CBF_ShowErrorMessage(key);
    CBF_SetCursor(saved);
}

void CBF_ShowErrorMessage(const char* key) {
    g_err.errorColumn = ColumnOfCursor();
    key = Kept(key);
    g_err.lastKey = key;
    if (SameKey(Shown(), key) && g_err.shownPosition == g_err.errorColumn) return;
    bool marks = key[0] == '#' && key[1] == '#';
    if (CBF_InputContextKind() == CBF_INPUT_WINDOW) {
        g_err.commandLineErrorColumn = -1;
        g_err.windowErrorColumn = marks ? g_err.errorColumn : -1;
    } else {
        g_err.commandLineErrorColumn = g_err.errorColumn;
    }
    HOST_Display().showMessageKey(CBF_StringExecution() ? 16 : 2, key);
    // The message line draws at once here, recording what it shows.
    CBF_NoteShownMessage(key, g_err.errorColumn);
}

void CBF_HandOverArguments() {
    if (CBF_InputContextKind() == CBF_INPUT_COMMANDLINE) {
        ArgumentStack* s = CBF_ArgumentStack();
        CBF_NoteHandOver(s, s ? s->top : 0);
    }
}

void CBF_ShowLineTooLong() { HOST_Display().showMessageKey(2, "#cbf_linetoolong"); }

void WIN_RaiseError(const char* key) {
    if (key) {
        HOST_Display().showMessageKey(2, key);
        CBF_NoteShownMessage(key, -1);
    }
    WIN_AbortToCommandLoop();
}

void WIN_AbortToCommandLoop() {
    CBF_RestoreOuterArguments();
    if (!CBF_OutsideScript()) HOST_Script().onError();
    // Innermost recovery point: the running command's, or the main loop's outside any command.
    CBF_Unwind();
}

void CBF_RaiseSyntaxError() { CBF_RaiseError("##cbf_serror"); }
void CBF_RaiseSyntaxErrorAtArgument() { CBF_RaiseAtArgument("##cbf_serror"); }
void CBF_RaiseNotImplemented() { CBF_RaiseError("##notimp"); }
void CBF_RaiseSpecTooLong() { CBF_RaiseError("##cbf_toolongspec"); }
void CBF_RaiseSpecTooLongAtArgument() { CBF_RaiseAtArgument("##cbf_toolongspec"); }
void CBF_RaiseInvalidCommand() {
    CBF_RaiseError(CBF_LockedMatchSeen() ? "##cbf_lockcomm" : "##cbf_invcomm");
}
void CBF_RaiseValueTooSmallPlain() { CBF_RaiseError("##cbf_valtoosmall"); }
void CBF_RaiseValueTooSmall() { CBF_RaiseAtArgument("##cbf_valtoosmall"); }
void CBF_RaiseValueTooLargePlain() { CBF_RaiseError("##cbf_valtoolarge"); }
void CBF_RaiseValueTooLarge() { CBF_RaiseAtArgument("##cbf_valtoolarge"); }
void CBF_RaiseLockedAtArgument() { CBF_RaiseAtArgument("##cbf_lockcomm"); }
void CBF_RaiseNeedKeyword() { CBF_RaiseError("##cbf_needkeyword"); }

int CBF_RunCatching(void (*fn)(void*), void* arg) {
    // A depth count rather than a flag, so that a nested run returning does not leave an outer
    // recovery point looking inactive.
    ++g_err.catching;
    try {
        fn(arg);
    } catch (const CbfUnwind&) {
        --g_err.catching;
        return 0;
    } catch (...) {
        --g_err.catching;
        throw;
    }
    --g_err.catching;
    return 1;
}

bool CBF_CatchingActive() { return g_err.catching > 0; }
void CBF_EnterOutsideScript() { ++g_err.outsideScript; }
void CBF_LeaveOutsideScript() { --g_err.outsideScript; }
bool CBF_OutsideScript() { return g_err.outsideScript > 0; }
bool CBF_Failed() { return g_err.failed; }
void CBF_ClearFailed() { g_err.failed = false; }
void CBF_SetFailed(bool on) { g_err.failed = on; }
const char* CBF_LastRaisedKey() { return g_err.lastKey; }
const char* CBF_KeepKey(const char* key) { return key ? Kept(key) : nullptr; }
int CBF_ErrorColumn() { return g_err.errorColumn; }
void CBF_SetErrorColumn(int column) { g_err.errorColumn = column; }
int CBF_CommandLineErrorColumn() { return g_err.commandLineErrorColumn; }
int CBF_WindowErrorColumn() { return g_err.windowErrorColumn; }
const char* CBF_ShownKey() { return Shown(); }
int CBF_ShownPosition() { return g_err.shownPosition; }

void CBF_NoteShownMessage(const char* key, int position) {
    g_err.shownKey = key ? key : "";
    g_err.keyShown = key != nullptr;
    g_err.shownPosition = position;
}

void CBF_ClearShownMessage() {
    g_err.shownKey.clear();
    g_err.keyShown = false;
    g_err.shownPosition = -1;
}

void CBF_ResetErrorState() { g_err = ErrorState{}; }
