// The Var windows: the view window and the watch window with its list commands.
#pragma once
#include "core/cmd.h"

enum : int { HLL_VARWIN_VIEW = 1, HLL_VARWIN_WATCH = 2, HLL_VARWIN_REF = 4, HLL_VARWIN_TABLE = 8, HLL_VARWIN_CHAIN = 0x10, HLL_VARWIN_FTABLE = 0x20, HLL_VARWIN_FCHAIN = 0x40, HLL_VARWIN_TYPE = 0x100, HLL_VARWIN_INFO = 0x200 };

// Var.View, Var.Watch, Var.Ref, Var.TABle, Var.CHAIN, Var.TYPE and Var.INFO: a window of the expressions
// (the symbol information of Var.INFO is the type line until the symbol layer describes symbols).
int HLL_OpenVarWindow(CommandValue kind);
// Var.AddWatch (0) and Var.DelWatch (1).
int HLL_CmdWatchList(CommandValue remove);
