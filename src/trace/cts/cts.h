// The trace context (CTS): the processor state behind a recorded trace, rebuilt by re-executing
// the program over the trace, so that the debugger's windows and run control work on the past as
// on a stopped target. The trace layer's groups include its command group.
#pragma once
#include "core/cmd.h"

int CTS_Group(CommandValue);
// Fills the debugger's hooks of the shown context.
void CTS_Register();
// Hides the context and forgets everything; the options return to their defaults.
void CTS_Reset();
