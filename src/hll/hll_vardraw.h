// Var.DRAW: graphs of arrays.
#pragma once
#include "core/cmd.h"

int HLL_CmdDraw(CommandValue);
