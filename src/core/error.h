// Raising a message key and the recovery points it unwinds to.
//
// A raise never returns: it throws CbfUnwind, which only the recovery points catch
// (CBF_RunCatching around each command line and nested run, and the main loop).
// Key conventions: "##" an error that marks the failing argument, "#" a message without position,
// "!!" a literal text, "_" a help topic.
#pragma once
#include <type_traits>

struct CbfUnwind {
    int value = 1;
};

// failed := 1, beep and show (not during a silent run; no beep when a typed line shows the same key
// at the same position again), then unwind. A null key unwinds silently (a quiet stop).
[[noreturn]] void CBF_RaiseError(const char* key);
// Hands the argument stack over and unwinds to the innermost recovery point.
[[noreturn]] void CBF_Unwind();
// The quiet stop of check mode at the end of the typed text.
[[noreturn]] inline void CBF_StopQuietly() { CBF_RaiseError(nullptr); }
// Moves the cursor to the current argument's start, then raises.
[[noreturn]] void CBF_RaiseAtArgument(const char* key);
// Shows the key at the current argument's start without unwinding.
void CBF_ShowAtArgument(const char* key);
// Records the error column and shows the key; does not unwind.
void CBF_ShowErrorMessage(const char* key);
// Keeps the argument stack for the prompt display of the input context in force.
void CBF_HandOverArguments();
// "#cbf_linetoolong", shown without unwinding.
void CBF_ShowLineTooLong();

// The window system's raise: shows the key (when given), restores an outer argument stack, gives the
// script its ON ERROR chance and unwinds to the innermost recovery point, which is the main loop's
// outside any command. Does not set the failed flag.
[[noreturn]] void WIN_RaiseError(const char* key);
// While a command runs outside the script (one another instance sent), its failure does not reach
// the script's error handling. Nested runs count.
void CBF_EnterOutsideScript();
void CBF_LeaveOutsideScript();
bool CBF_OutsideScript();
[[noreturn]] void WIN_AbortToCommandLoop();

// Fixed-key wrappers.
[[noreturn]] void CBF_RaiseSyntaxError();
[[noreturn]] void CBF_RaiseSyntaxErrorAtArgument();
[[noreturn]] void CBF_RaiseNotImplemented();
[[noreturn]] void CBF_RaiseSpecTooLong();
[[noreturn]] void CBF_RaiseSpecTooLongAtArgument();
[[noreturn]] void CBF_RaiseInvalidCommand();
[[noreturn]] void CBF_RaiseValueTooSmallPlain();
[[noreturn]] void CBF_RaiseValueTooSmall();
[[noreturn]] void CBF_RaiseValueTooLargePlain();
[[noreturn]] void CBF_RaiseValueTooLarge();
[[noreturn]] void CBF_RaiseLockedAtArgument();
[[noreturn]] void CBF_RaiseNeedKeyword();

// Runs fn(arg) under a recovery point of its own: 1 when it returned, 0 when an error unwound it.
int CBF_RunCatching(void (*fn)(void*), void* arg);
template <class F>
int CBF_RunCatching(F&& f) {
    return CBF_RunCatching([](void* p) { (*static_cast<std::remove_reference_t<F>*>(p))(); },
                           const_cast<void*>(static_cast<const void*>(&f)));
}
bool CBF_CatchingActive();

// Error state.
bool CBF_Failed();                  // set by a raise with a key since the line started
void CBF_ClearFailed();
void CBF_SetFailed(bool on);
const char* CBF_LastRaisedKey();    // key of the last raise, or null
// A lasting copy of a key (kept once for the program's run), for records that outlive the raiser.
const char* CBF_KeepKey(const char* key);
int CBF_ErrorColumn();              // -1 outside the line or during a text run
void CBF_SetErrorColumn(int column);
int CBF_CommandLineErrorColumn();
int CBF_WindowErrorColumn();
const char* CBF_ShownKey();         // key now on the message line, or null
int CBF_ShownPosition();
// Called by the message line when it draws a key, and when it is cleared.
void CBF_NoteShownMessage(const char* key, int position);
void CBF_ClearShownMessage();

// Tests.
void CBF_ResetErrorState();
