// The debugger's pulse groups PULSE, PULSE2 and PULSEP join its command table and STOre.
#pragma once

void PULSE_RegisterDebuggerGroups();
void PULSE_ResetDebuggerForTests();
