// The HLL engine's registrations: the symbol database's demangled names, the expression engine
// and its resets.
#include "hll/register.h"

#include "core/reset.h"
#include "hll/hll_demangle.h"
#include "hll/hll_entries.h"
#include "hll/hll_frame.h"
#include "hll/hll_value.h"

namespace {
void ResetEngine() {
    HLL_ResetFrame();
    HLL_ResetValueState();
    HLL_InstallEngine();
}
}  // namespace

void HLL_Register() {
    HLL_InstallSymbolHooks();
    HLL_InstallEngine();
    HOST_RegisterReset(ResetEngine);
}
