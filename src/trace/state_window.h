// The state windows: the Analyzer's form of its recording state, commands, used records, SIZE and
// modes, and the Trace window, the METHOD choice above the current method's form.
#pragma once

int ANA_StateWindow();
int TRACE_StateWindow();
