#include "debug/standin/voth.h"

#include "core/error.h"

int EMU_VothSystemGroup() { CBF_RaiseNotImplemented(); }
void EMU_VothForceSystemDown() {}
void EMU_SendVothCommand23() {}
