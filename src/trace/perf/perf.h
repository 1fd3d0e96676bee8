// The performance analysis: where the running program spends its time. The address space (or the
// values of one memory location) is cut into ranges, samples of what the target does are counted
// per range over gates of a settable length, and the counts become times and ratios.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/cmd.h"
#include "sym/sym_tree.h"

struct FormField;
struct WindowRecord;

// Modes: bit 0x10 the ranges of the symbol database or of address segments, bit 0x20 the values
// of a memory location.
enum : int {
    PERF_OFF = 0, PERF_PROGRAM = 1, PERF_LEVEL = 2, PERF_FLAGS = 3, PERF_MODULE = 17, PERF_FUNCTION = 18,
    PERF_LINE = 19, PERF_LABEL = 20, PERF_FUNCMOD = 21, PERF_S10 = 22, PERF_S100 = 23, PERF_S1000 = 24,
    PERF_TREE = 28, PERF_DISTRIBUTION = 41, PERF_TASK = 42, PERF_VARSTATE = 43,
};
inline constexpr int PERF_RANGE_MODES = 0x10, PERF_VALUE_MODES = 0x20;
enum : int {
    PERF_HARDWARE = 0, PERF_BUSSNOOP = 1, PERF_STOPANDGO = 2, PERF_ANALYZER = 3, PERF_SNOOP = 4, PERF_DCC = 5,
};
enum : int { PERF_SORT_OFF = 0, PERF_SORT_SYMBOL = 1, PERF_SORT_ADDRESS = 2, PERF_SORT_RATIO = 4 };

struct PerfSettings {
    int mode = PERF_OFF, method = PERF_STOPANDGO, kind = 0, savedMode = PERF_OFF, sort = PERF_SORT_OFF;
    bool scan = false, anyAccess = false, prefetch = true;
    std::uint32_t entrySize = 12;
    std::uint32_t gate = 1000;   // milliseconds
    std::uint32_t windowStart = 0, windowEnd = 0xFFFFFFFFu;
    std::uint32_t snoopAddress = 0, snoopSize = 1;
    // The location the value modes sample: the snoop location, or the current task's; in VarState
    // the type of the variable there (null none).
    std::uint32_t valueAddress = 0, valueSize = 1;
    struct HllType* valueType = nullptr;
    std::uint32_t segmentSize = 1;
    bool traceInUse = false;
};

inline constexpr std::uint32_t PERF_NOT_MEASURED = 0xFFFFFFFFu;
inline constexpr int PERF_MAX_RANGES = 16384;
inline constexpr int PERF_FIRST_RANGES = 64;

// A range and what the gates gave it.
struct PerfRange {
    std::string name, path;
    bool measured = false;   // a start class: the range takes samples
    std::uint32_t start = 0, end = 0;
    std::uint32_t measuredStart = PERF_NOT_MEASURED, measuredEnd = 0;
    std::int32_t gateTime = 0;   // microseconds given in the last gate
    std::int64_t accumulated = 0, time = 0, average = 0, passes = 0, watch = 0;
    std::int32_t gateAverage = 0, gatePasses = 0, gateRatio = 0, ratio = 0;
    int state = 1;   // 0 measured, 1 counters reset (joins at the next gate), 2 pending
    // State 2: the entry loaded into the slot, taken over by PERF_ApplyPending.
    std::uint32_t pendingStart = 0, pendingEnd = 0;
    bool pendingMeasured = false;
};

// An entry of the list or segment mode in force: the table holds a part of them when they are
// more than it can hold.
struct PerfSource {
    std::uint32_t start = 0, end = 0;
    std::string name, path;
    bool measured = false;
};

struct PerfTable {
    std::uint32_t nextUpdate = 0;
    int capacity = 0, count = 0;
    std::vector<PerfRange> ranges;    // allocated slots
    std::vector<std::int32_t> samples, order, lookup;
    int lookupCount = 0;
    // The part of the source list inside the address window: its first entry, its count, the
    // entry the first loaded slot holds (sliding with the list's view), the next entry SCAN takes
    // and its completed passes. `windowed`: the ranges are this list's (not FuncMod's two).
    bool windowed = false;
    std::int64_t windowFirst = 0, windowCount = 0, windowTop = 0, nextSource = 0;
    int scanPasses = 0;
    std::int64_t totalTime = 0, totalPasses = 0;
    std::int32_t gateSamples = 0, gatePasses = 0;
    // TREE mode: the function tree, whether its ranges are loaded, and per entry the range it
    // shows in a byte (0 none), so that only the first entries can show theirs.
    SymbolTree tree;
    bool treeBuilt = false;
    std::vector<std::uint8_t> treeRange;
};

PerfSettings& PERF_Settings();
PerfTable* PERF_Table();   // null while the mode is OFF

// ---- Settings ------------------------------------------------------------------------------
int PERF_Group(CommandValue);
void PERF_SetMode(int mode, int method);
void PERF_Refresh();
void PERF_UpdateCommandLocks();
void PERF_ResetSettings();
int PERF_StoreSettings(CommandValue);
// The keyword of a group entry is locked (tests).
bool PERF_Locked(const char* table, const char* keyword);

// ---- Ranges --------------------------------------------------------------------------------
bool PERF_GrowTable(PerfTable& t, int n);
void PERF_ClearRanges(PerfTable& t);
void PERF_AddRange(PerfTable& t, int i, std::uint32_t start, std::uint32_t end, const std::string& name,
                   const std::string& path, bool measured = true);
void PERF_BuildRanges();
void PERF_BuildLookup(PerfTable& t);
int PERF_FindRange(const PerfTable& t, std::uint32_t address);
int PERF_AddValueRange(PerfTable& t, std::uint32_t value);
// LeVel: a range for each of the analyzer's named levels. The names come with the trigger
// program, so the list loads them again (and starts over) when they are no longer the ranges'.
inline constexpr int PERF_LEVEL_SLOTS = 8;
void PERF_UpdateLevels(PerfTable& t);
// The range of an analyzer level; -1 none.
int PERF_LevelRange(const PerfTable& t, int level);
void PERF_SortRanges(PerfTable& t);
// The source list of the mode in force.
std::int64_t PERF_SourceCount();
PerfSource PERF_SourceAt(std::int64_t k);
// The sliding window over a source list longer than the table (sort OFF): the ranges follow
// the rows in view, loaded as pending (state 2) and then taken over.
void PERF_ShiftWindow(PerfTable& t, std::int64_t rows);
void PERF_ApplyPending(PerfTable& t);
// SCAN (a sort key, a full table): the ranges of the lower half of the display order that were
// measured make room for the next source entries, for at most 100 ms.
void PERF_ScanStep(PerfTable& t);
// The list row (from 0, "(other)" first) of the source entry holding the address; -1 none.
std::int64_t PERF_SourceRowOfAddress(const PerfTable& t, std::uint32_t address);
// How far the measurement got, as the list's status row and the setup window show it: SCAN's
// passes and the current pass's progress (range modes with a sort key), the share of the run
// time the ranges covered and the share of host time the target ran (StopAndGo), and the samples
// the trace could not give. Ratios in 1/100,000; -1 where a figure does not apply.
struct PerfStatus {
    bool scanning = false, full = false;   // range modes with a sort key; the table full
    int passes = 0;
    std::int32_t progress = -1, coverage = -1, runTime = -1;
    std::int32_t fails = 0;
};
PerfStatus PERF_Status();
// TREE mode: the tree built over the address window, its ranges loaded when it changed or was
// never loaded; each entry a range ("(other)" first), the modules unmeasured.
void PERF_UpdateTree(PerfTable& t);
// The range a tree entry shows; -1 for none.
int PERF_TreeRange(const PerfTable& t, int entry);

// ---- Sampling ------------------------------------------------------------------------------
void PERF_ResetMeasurement();
// Since the measurement's start: StopAndGo's target run time and the host time of the gates in
// which the target ran (microseconds), and the Analyzer's samples the trace could not give.
struct PerfRunTotals {
    std::int64_t run = 0, host = 0;
    std::int32_t fails = 0;
};
const PerfRunTotals& PERF_RunTotals();
// The counters of a gate of `elapsed` ms settled into the ranges and the results recomputed.
void PERF_SettleGate(PerfTable& t, std::int64_t elapsedMicroseconds);
void PERF_Accumulate(PerfTable& t);
void PERF_ComputeRatios(PerfTable& t);
// 1 when a gate was closed.
int PERF_Update();
// The next sampling interval after a slice: twice the mean cost of a sample, at least 10 us,
// 40,000 us with fewer than two samples.
std::int32_t PERF_NextInterval(int samples, std::int64_t cost);
// The time from one sample to the next: the interval and a jitter of up to a quarter of it.
std::int64_t PERF_Jittered(std::int32_t interval, std::int64_t random);
// Decodes a run-length coded counter reply into at most `count` counters; the bytes produced.
int PERF_DecodeCounterBlock(const std::uint32_t* words, int length, std::uint32_t* out, int count);
// The accumulated time of the range shown that holds each address, and the last one's watch time;
// -1 when an address has no measured range.
int PERF_ReadRangeValues(const std::uint32_t* addresses, int n, std::int64_t* values, std::int64_t* watch);

// ---- The VOTH emulator's program-counter hit counters ---------------------------------------
// BusSnoop on the VOTH emulator in a mode of addresses: the emulator counts, nothing is sampled.
bool PERF_CountsOnEmulator();
void PERF_DownloadSnoopCounters(const PerfTable& t);
void PERF_DisableSnoopCounters();
// Settles a gate from the emulator's counters, read in lookup order.
void PERF_ReadSnoopCounters(PerfTable& t, std::int64_t elapsedMicroseconds);

// ---- Program -------------------------------------------------------------------------------
// Compiles a performance program (one address range or symbol per line, ";" and "//" comments)
// into the ranges of Program mode; pass-1 errors leave the table as it was.
void PERF_CompileProgram(const std::string& text, std::string file);
// The ranges shown, one path (or name) a line, as a program.
std::string PERF_RangesAsProgram();
const std::string& PERF_ProgramFile();
void PERF_ForgetProgram();
// Program mode selected again (a new method, say): the stored program gives the ranges again.
void PERF_RecompileStored();
int PERF_CompileCommand(CommandValue toProgram);
// PERF.Program: the program editor, on the program measured now when there is one.
int PERF_OpenProgram(CommandValue);
const struct EditorDescriptor* PERF_ProgramEditor();

// ---- Windows -------------------------------------------------------------------------------
int PERF_ListCommand(CommandValue);
// PERF.LISTCONFIG: the columns of the list the list-config dialog configures.
int PERF_ListConfigCommand(CommandValue);
void PERF_OpenListConfig(WindowRecord* list);
// The goto dialog of a list: an address run as D.GOTO, which the list then shows in its middle.
void PERF_OpenGotoDialog(WindowRecord* list);
bool PERF_GotoDialogOpen();
void PERF_ListGotoDialogOpened(const WindowRecord* list);
// A ratio in 1/100,000 as a percentage with three decimals.
std::string PERF_PercentText(std::int32_t ratio);
// The list's footer: the selected range's start, a program address with its symbol.
std::string PERF_ListFooterText();
// The list's rows: row 0 "(other)", then a range per row (a tree entry per row in TREE mode).
// A row's measured range is its left part, its columns the rest; the status row and the column
// header head the list.
int PERF_ListLineCount();
std::string PERF_ListLine(int row);
std::string PERF_ListAddressText(int row);
std::string PERF_ListHeaderText();
std::string PERF_ListStatusText();
// The column header, then every row's columns (tests).
std::vector<std::string> PERF_ListLines();
// The list's column codes (1 name ... 16 break), at most 120.
const std::vector<int>& PERF_ListColumns();
// The setup window (PERF alone), and its form with the current settings (tests).
int PERF_OpenSetup();
const FormField* PERF_SetupForm();
// The range of the list's selected row (-1 none), which a tracking view shows.
void PERF_SelectRange(int range);
int PERF_SelectedRange();
int PERF_ViewCommand(CommandValue);
// The view's lines for an address, or tracking the selected range.
std::vector<std::string> PERF_ViewLines(std::uint32_t address, bool track);
void PERF_ResetViewsForTests();
void PERF_ResetListForTests();
void PERF_ResetForTests();
