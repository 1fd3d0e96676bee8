// The run control's hooks into the HLL layer and their answers while it is absent.
#include "debug/runcond_hooks.h"

#include "core/error.h"

namespace {

int NoCondition(CommandValue) { CBF_RaiseError("!!no HLL expression available"); }
int StopStands(int) { return 0; }
int NothingToCancel() { return 0; }
void NoLog(int) {}

EmuRunConditionHooks g_hooks{NoCondition, NoCondition, StopStands, NothingToCancel, NoLog};

}  // namespace

EmuRunConditionHooks& EMU_RunConditionHooks() { return g_hooks; }
