// Stand-in for the script runner's services that the core calls: each call is recorded
// (standin_log.h) and does nothing else. Tests set which events have an ON action.
#pragma once
#include <string>

bool VLQ_ScriptRunning();
void VLQ_ExecuteStep();
// Triggers a script event by name; 1 when an ON action ran.
int VLQ_TriggerEvent(const char* name);
void VLQ_RemoveTimeEvent();
void VLQ_Break();
// The running script's chance to take an error (ON ERROR).
void VLQ_OnError();
// The error hook for a failed text run (a script line).
void VLQ_OnCommandFailed();
// Macro assignment: &name = expression.
void VLQ_AssignMacro(const char* name, const char* expression);

// Tests.
void VLQ_StandinSetRunning(bool on);
void VLQ_StandinHandleEvent(const std::string& name);   // events with an ON action
void VLQ_StandinReset();
const std::string& VLQ_StandinLastMacro();             // "name=expression"
