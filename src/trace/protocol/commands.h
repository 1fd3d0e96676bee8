// The PROtocol group of the trace command groups.
#pragma once
#include <string>

#include "core/cmd.h"

struct ProtocolContext;
struct WindowRecord;

int PROTO_Group(CommandValue);
// More or Less on the current window when it is a protocol list: its decoding level; false for
// another window.
bool PROTO_ListMoreLess(bool less);
// A protocol list's own command line and context (null for another window).
const std::string* PROTO_ListCommandText(const WindowRecord* w);
const ProtocolContext* PROTO_ListContext(const WindowRecord* w);
// Tests: the windows' states forgotten (their windows destroyed without notification).
void PROTO_ResetWindowsForTests();
