// Var.LOG: values of expressions written into a message area as the target runs and stops.
#pragma once
#include "core/cmd.h"

int HLL_CmdLog(CommandValue);
// 0 background poll, 1 after a stop, 2 at the command, 3 the target starts, 4 a stop seen while
// the target is polled.
void HLL_LogVariables(int reason);
void HLL_StopVariableLog();
