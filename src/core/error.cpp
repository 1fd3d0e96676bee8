#include "core/error.h"

namespace {

struct ErrorState {
    bool failed = false;
    const char* last_key = nullptr;
    int catching = 0;
};
ErrorState g_err;

}  // namespace

void CBF_RaiseError(const char* key) {
    if (key) {
        g_err.failed = true;
        g_err.last_key = key;
    }
    CBF_Unwind();
}

void CBF_Unwind() { throw CbfUnwind{1}; }

int CBF_RunCatching(void (*fn)(void*), void* arg) {
    ++g_err.catching;
    try {
        fn(arg);
    } catch (const CbfUnwind&) {
        --g_err.catching;
        return 0;
    }
    --g_err.catching;
    return 1;
}

bool CBF_Failed() { return g_err.failed; }
void CBF_ClearFailed() { g_err.failed = false; }
const char* CBF_LastRaisedKey() { return g_err.last_key; }
