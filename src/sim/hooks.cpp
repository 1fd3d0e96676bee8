#include "sim/hooks.h"

namespace {

int BigEndian() { return 0; }

SimHooks g_hooks{BigEndian};

}  // namespace

SimHooks& SIM_Hooks() { return g_hooks; }
