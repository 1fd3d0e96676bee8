// The symbol database's registrations: its reset, and the debugger core as its target.
#include "sym/register.h"

#include "core/reset.h"
#include "sym/sym.h"
#include "sym/sym_target.h"

void SYM_Register() {
    SYM_UseDebuggerTarget();
    HOST_RegisterReset(SYM_ResetAll);
}
