// The Var windows: the view window and the watch window with its list commands.
#pragma once
#include "core/cmd.h"

enum : int { HLL_VARWIN_VIEW = 1, HLL_VARWIN_WATCH = 2 };

// Var.View (1) and Var.Watch (2): a window of the expressions.
int HLL_OpenVarWindow(CommandValue kind);
// Var.AddWatch (0) and Var.DelWatch (1).
int HLL_CmdWatchList(CommandValue remove);
