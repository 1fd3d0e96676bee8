// The PROtocol group of the trace command groups.
#pragma once
#include <string>

#include "core/cmd.h"
#include "trace/protocol/engine.h"

struct WindowRecord;

int PROTO_Group(CommandValue);
// PROtocol.Chart: the chart of the decoded items' texts over time, one line per text.
int PROTO_ChartCommand(CommandValue);
// Decodes the context over records first..last of the current source and margin more records
// (for the items the last ones open); a decoder that fails stops the command quietly.
void PROTO_DecodeCurrentSource(ProtocolContext* c, std::int32_t first, std::int32_t last, std::int64_t margin);
// A PROtocol command's set-up and options over the current source, decoded over its whole range
// (first and last): null in check mode.
std::unique_ptr<ProtocolContext> PROTO_SetupAndDecode(int mode, std::int32_t* first, std::int32_t* last);
// The readers of the lines and samples that the PROtocol commands decode: the trace's outside a
// scope, those of an instrument that reads lines of its own within one.
struct ProtoReadersScope {
    ProtoReadersScope(ProtoLineReader lines, ProtoSampleReader samples);
    ~ProtoReadersScope();
    ProtoReadersScope(const ProtoReadersScope&) = delete;
    ProtoReadersScope& operator=(const ProtoReadersScope&) = delete;
    ProtoLineReader lines;
    ProtoSampleReader samples;
};
// More or Less on the current window when it is a protocol list: its decoding level; false for
// another window.
bool PROTO_ListMoreLess(bool less);
// A protocol list's own command line and context (null for another window).
const std::string* PROTO_ListCommandText(const WindowRecord* w);
const ProtocolContext* PROTO_ListContext(const WindowRecord* w);
// Tests: the windows' states forgotten (their windows destroyed without notification).
void PROTO_ResetWindowsForTests();
