// The STATistic group of the trace sources: function statistics (flat, call tree, callers of one
// function), the shared column table and its printers, the sort and prefetch settings, the
// ignore marks of records, and the STOre lines of the settings.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/cmd.h"
#include "trace/analysis/stat_context.h"

inline constexpr int STAT_MAX_COLUMNS = 40;
inline constexpr int STAT_NAME_WIDTH = 31;

// Column items by their index in the column table.
enum StatColumn : int {
    SC_TIME = 0, SC_MIN = 1, SC_MAX = 2, SC_AVR = 3, SC_INTERNAL = 4, SC_IAVR = 5, SC_EXTERNAL = 6,
    SC_EAVR = 7, SC_MAXINTR = 8, SC_COUNT = 9, SC_RATIO = 10, SC_BAR_LOG = 11, SC_BAR_LIN = 12,
    SC_CRATIO = 33, SC_CBAR_LOG = 34, SC_CBAR_LIN = 35, SC_TREE = 36, SC_TBAR_LOG = 37, SC_TBAR_LIN = 38,
    SC_TRATIO = 39, SC_MAXTASK = 40, SC_IMIN = 41, SC_IMAX = 42, SC_EMIN = 43, SC_EMAX = 44, SC_NAME = 45,
    SC_COUNT_OF_ITEMS = 46,
};

// What a statistic window shows: its context, the columns and their format.
struct StatView {
    StatContext ctx;
    std::vector<int> columns;
    int len = 0;             // LEN width of the columns that take it, 0 for their own
    bool timeFixed = false;
    bool accumulate = false;
    std::uint32_t samples = 0;   // the count ratio's whole (distributions)
    SourceStamp stamp;           // the data the results are of
    bool cts = false;            // computed over the trace context
    int picked = -1;             // the entry of the line clicked last, -1 none
    bool unreadable = false;     // the source could not be read (it was recording) when last shown
    std::string itemText, filterText;   // a distribution's items and filter as typed
};

// The commands of a function statistic window's menus (on its picked entry where they need one);
// empty where there is none (no picked entry, or no such record).
enum StatMenuAction : int {
    SM_SETUP, SM_CONFIG, SM_LIST_ALL, SM_NESTING, SM_CHART, SM_INIT, SM_LIST_FIRST, SM_LIST_MAX, SM_LINKAGE, SM_DURATION,
    SM_DATA_LIST, SM_GOTO,
};
std::string TRACE_StatMenuCommand(const StatView& v, int action);

int TRACE_StatisticGroup(CommandValue);
// The statistic of a decoded protocol over the current source: the distribution of its items'
// texts, in a window that keeps the context.
void TRACE_OpenProtocolStatistic(std::unique_ptr<ProtocolContext> protocol);
// The lines of a view as its window shows them: the title line, one line per shown entry and the
// status line; the analysis is run to its end first. None while the source cannot be read.
std::vector<std::string> TRACE_StatViewLines(StatView& v);
// The view of the statistic window opened last (null when none is open).
StatView* TRACE_LastStatView();
// Whether a source carries time stamps.
bool TRACE_HasTimeStamps(const TraceSource* s);
// The STOre lines of the sort and prefetch settings.
void ANA_StoreStatisticSettings();
void TRACE_ResetStatisticSettings();
void TRACE_ResetStatisticsForTests();
