// The task configuration's relocation programs, which tell the symbols where the programs the
// target's operating system placed run: program slot 3 is the query, and the entry its run
// returned is the relocation program, which fills the relocation list on its frame.
#pragma once
#include "osaware/machine.h"

// Runs the query and keeps the entry it returned; 0 when the configuration has no query.
int TASK_RunRelocQuery(TaskFrame frame);
// Runs the relocation program on the list; 0 when there is none (or it failed).
int TASK_RunRelocProgram(TaskFrame frame);
