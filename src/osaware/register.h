#pragma once

// Fills the debugger's task hooks and joins the TASK group and the task functions to its tables.
void TASK_Register();
