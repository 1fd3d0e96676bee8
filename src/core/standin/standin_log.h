// A shared record of the calls the stand-ins received, in order, so tests can check sequences
// that cross several stand-ins (for example the steps of the per-command clean-up).
#pragma once
#include <string>
#include <vector>

void STANDIN_Note(const std::string& what);
const std::vector<std::string>& STANDIN_Calls();
// Index of the first call equal to `what` at or after `from`, or -1.
int STANDIN_Find(const std::string& what, int from = 0);
void STANDIN_ResetCalls();
