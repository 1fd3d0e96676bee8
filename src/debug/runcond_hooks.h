// What the debugger's run control asks of the HLL layer above it: the run conditions (Go.Till,
// Step.Change, Break.Pass and their kin) judged at each stop, and the variable log written at the
// starts and stops of the target. Until the HLL layer fills the record the condition commands
// answer "no HLL expression available", every stop stands and nothing is logged.
#pragma once
#include "core/cmd.h"

struct EmuRunConditionHooks {
    int (*armTill)(CommandValue kind);     // 0 Break.Pass, 1 Go.Till, 2 Step.Till, 3 Step.BackTill
    int (*armChange)(CommandValue kind);   // 0 Go.Change, 1 Step.Change, 2 Step.BackChange
    // At a stop: 0 the stop stands, 1 the target goes on, 2 a step was made; `stepOverRun` is set
    // for the stops of a step over a call or a go to the return.
    int (*poll)(int stepOverRun);
    int (*cancel)();                       // ends the condition
    void (*log)(int reason);               // 1 after a stop, 3 at a start, 4 a stop seen while polling
};

EmuRunConditionHooks& EMU_RunConditionHooks();
// The kind of the run that starts next: 2 for a step over a call or a go to the return.
void EMU_SetNextRunKind(int kind);
int EMU_RunKind();
