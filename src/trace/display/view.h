// The View window: one record of the current source, its number and the values of the list's
// items, following the current record when it tracks; and Get, the live levels of an
// instrument's inputs, which the simulator's Analyzer has none of.
#pragma once
#include <string>
#include <vector>

#include "core/cmd.h"

struct WindowRecord;

int TRACE_ViewCommand(CommandValue);
int TRACE_GetCommand(CommandValue liveKind);
// The header and value lines of a View window (empty while its source cannot be read).
std::vector<std::string> TRACE_ViewLines(const WindowRecord* w);
void TRACE_ResetViewsForTests();
