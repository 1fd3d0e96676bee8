// The parser's view of the command interpreter: execute mode and cursor are the interpreter's own;
// the error position is kept here as a pointer as well (the interpreter records it as a column).
#include "expr/par_host.h"

#include <cstring>

#include "core/cmd.h"
#include "core/error.h"
#include "core/help/help.h"
#include "expr/expr.h"

namespace {

struct HostState {
    std::uint32_t consumed_lf = 0;
    const char* error_position = nullptr;
    char last_warning[64] = {};
};
HostState g_host;

}  // namespace

int PAR_HostExecuteMode() { return CBF_ExecuteMode(); }
void PAR_HostSetExecuteMode(int mode) { CBF_SetExecuteMode(mode); }
const char* PAR_HostCursor() { return CBF_Cursor(); }
void PAR_HostSetCursor(const char* cursor) { CBF_SetCursor(cursor); }
std::uint32_t PAR_HostConsumedLineEnds() { return g_host.consumed_lf; }
void PAR_HostAddConsumedLineEnds(std::uint32_t n) { g_host.consumed_lf += n; }
const char* PAR_HostErrorPosition() { return g_host.error_position; }
void PAR_HostSetErrorPosition(const char* position) { g_host.error_position = position; }

void PAR_HostRaise(const char* key, const char* position) {
    g_host.error_position = position;
    // The interpreter takes the error column from the cursor.
    if (key && position) CBF_SetCursor(position);
    // Some parse errors name what they are about (the expected type, a function): the text shows it.
    if (key) HELP_SetInsertedString(HELP_PARAMETER_STRING, PAR_MessageParameter());
    CBF_RaiseError(key);
}

void PAR_HostShowWarning(const char* key, const char* position) {
    std::strncpy(g_host.last_warning, key, sizeof g_host.last_warning - 1);
    g_host.last_warning[sizeof g_host.last_warning - 1] = 0;
    const char* saved = CBF_Cursor();
    if (position) CBF_SetCursor(position);
    CBF_ShowErrorMessage(key);
    CBF_SetCursor(saved);
}

const char* PAR_HostLastWarning() { return g_host.last_warning; }

void PAR_HostReset() {
    g_host = HostState{};
    CBF_SetExecuteMode(1);
}
