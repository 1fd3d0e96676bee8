#pragma once

// Joins the trigger-program commands to the Analyzer group, the reset entry to the analyzer's
// reset and the recompilation to the breakpoint planner.
void TRIG_Register();
