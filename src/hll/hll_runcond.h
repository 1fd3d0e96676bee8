// Run conditions on program data: the Var.Step, Var.Go and Var.Break.Pass forms on HLL
// expressions and the debugger's own Till, Change and Pass forms in the command language.
#pragma once
#include "core/cmd.h"

// Var.Break.Pass 0, Var.Go.Till 1, Var.Step.Till 2, Var.Step.BackTill 3.
int HLL_ArmVarTill(CommandValue kind);
// Var.Go.Change 0, Var.Step.Change 1, Var.Step.BackChange 2.
int HLL_ArmVarChange(CommandValue kind);
// At a stop: 0 the stop stands, 1 the target goes on, 2 a step was made.
int HLL_PollRunCondition(int stepOverRun);
// Ends the condition: 0 when there was none or the target still runs.
int HLL_CancelRunCondition();

void HLL_InstallRunConditions();
void HLL_ResetRunConditions();
