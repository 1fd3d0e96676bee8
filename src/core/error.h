// Raising a message key and the recovery points it unwinds to.
//
// A raise never returns: it throws CbfUnwind, which only the recovery points catch
// (CBF_RunCatching around each command line and nested run, and the main loop).
#pragma once

struct CbfUnwind {
    int value = 1;
};

// Records the key (failed flag, error column for "##" keys), beeps and shows it, then unwinds.
// A null key unwinds silently.
[[noreturn]] void CBF_RaiseError(const char* key);
// Unwinds to the innermost recovery point without showing anything.
[[noreturn]] void CBF_Unwind();

// Runs fn(arg) under a recovery point of its own: 1 when it returned, 0 when an error unwound it.
int CBF_RunCatching(void (*fn)(void*), void* arg);
template <class F>
int CBF_RunCatching(F&& f) {
    return CBF_RunCatching([](void* p) { (*static_cast<F*>(p))(); }, &f);
}

bool CBF_Failed();                // set by a raise with a key since the line started
void CBF_ClearFailed();
const char* CBF_LastRaisedKey();  // key of the last raise, or null
