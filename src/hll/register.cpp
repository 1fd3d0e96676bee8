// The HLL engine's registrations: the symbol database's demangled names and its resets.
#include "hll/register.h"

#include "core/reset.h"
#include "hll/hll_demangle.h"
#include "hll/hll_frame.h"

void HLL_Register() {
    HLL_InstallSymbolHooks();
    HOST_RegisterReset(HLL_ResetFrame);
}
