// The actions of the trace windows. Their buttons and menu entries do not act themselves: each
// builds the text of a command of the window's source and runs it in the window's device, so that
// every action can be typed, logged and scripted the same way.
#pragma once
#include <cstdint>
#include <string>

#include "core/cmd.h"

struct TraceSource;
struct WindowRecord;

// The word of the source's command group ("Analyzer", "Port", ...).
std::string TRACE_SourceCommandPrefix(const TraceSource* source);
// " /FILE" for the file variant of a source, else empty.
std::string TRACE_FileSuffix(const TraceSource* source);
// The options every action appends: " /FILE" and " /HT" as the source is one.
std::string TRACE_SourceSuffixes(const TraceSource* source);

enum TraceAction : int {
    TA_SETUP, TA_OFF, TA_ARM, TA_TEST, TA_NAME, TA_CTS, TA_SET_REF, TA_SET_ZERO, TA_SET_CTS, TA_VIEW, TA_LIST,
    TA_TIMING, TA_IGNORE, TA_USE, TA_TREE, TA_CHART, TA_CPU_CHART, TA_GOTO, TA_FIND, TA_PREV, TA_NEXT,
};
// The command an action runs on a record of the source; empty where it has none (Set Zero on a
// record without a time stamp or outside the records, and the dialog actions).
std::string TRACE_ActionCommand(int action, const TraceSource* source, std::int32_t record);
// View, List or Timing (letter V, L or T) from a record.
std::string TRACE_ActionOpenView(const TraceSource* source, std::int32_t record, char letter);
// The search set up for a symbol or address dropped on a list.
std::string TRACE_ActionFindAddress(const TraceSource* source, const std::string& dropped);
// A protocol list's Chart: the arguments of the list's own command behind the chart's command.
std::string TRACE_ProtocolChartCommand(const TraceSource* source, const std::string& listCommand);

// The list detail a step less or more: each step the first of the list's that applies.
std::uint32_t TRACE_StepListDetail(std::uint32_t modes, bool less);

// What the actions of a window act on: its source and the record clicked there.
void TRACE_SelectActionRecord(const WindowRecord* window, TraceSource* source, std::int32_t record);
// A symbol or address dropped on a list: its search set up, then the Expert Find dialog on it.
int TRACE_DropOnList(TraceSource* source, const std::string& dropped);
// Runs an action on the record selected last, in the current window's device.
int TRACE_RunAction(int action);

enum TraceButtonBar : int { TRACE_BAR_LIST, TRACE_BAR_SHORT, TRACE_BAR_PORT, TRACE_BAR_CPU_STATE };
const CommandEntry* TRACE_ButtonBar(int bar);
// The bar of a list of the source: the port bar for the Port and DORORur sources.
const CommandEntry* TRACE_ListButtonBar(const TraceSource* source);
// The button bar of the View window: the setup, goto and find dialogs, the record before or after
// the shown one, and the List and Timing displays at it.
const CommandEntry* TRACE_ViewButtons();
// The local menu of a list's record lines: for a record the statistics use or ignore, then the
// debugger's address pop-up on the address of the record selected for the actions.
const CommandEntry* TRACE_ListLocalMenu(bool ignored);
