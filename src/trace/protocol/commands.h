// The PROtocol group of the trace command groups.
#pragma once
#include "core/cmd.h"

int PROTO_Group(CommandValue);
// Tests: the windows' states forgotten (their windows destroyed without notification).
void PROTO_ResetWindowsForTests();
