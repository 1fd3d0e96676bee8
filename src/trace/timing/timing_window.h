// The Timing window: the records of a trace source drawn over a horizontal time axis, one row of
// graphic cells per line (a port line as a level with edges, a word or bus field as a band with
// its value inside). The body is painted span by span, each call bounded in time, and the window
// system calls the redraw again until every column is done.
//
// An axis position is a signed count of 1/12,800,000,000 s; in record scale it is 1/256 of a
// record instead, record n standing at (n - first) x 256.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/cmd.h"
#include "trace/source.h"

struct WindowRecord;
struct TraceItem;
// The search terms of a chart's Filter (FilterA) and FilterB (timing_options.h).
struct TimingFilters;
struct TimingLineHooks;
struct ProtocolContext;
struct StatChart;
struct StatContext;
struct SearchTerm;

// What a line shows: a port line (one bit), a named word of port lines, a record field, or a
// display item of another instrument's set (its value: a level, or a word's value).
enum TimingLineKind : int { TL_PORT, TL_WORD, TL_ADDRESS, TL_DATA, TL_ITEM };

struct TimingLine {
    TimingLineKind kind = TL_PORT;
    int index = 0;    // port line number, or the word's place among the names' words
    int bytes = 0;    // 0 for a single-bit line
    int format = 0;   // low four bits 1 decimal (bit 4 signed), 3 characters, else hexadecimal
    std::string name;
    std::shared_ptr<const TraceItem> item;   // TL_ITEM
};
// The line's value in a record: 0 or 1 for a bit line, the field for a word line.
std::uint32_t TRACE_TimingLineValue(const TimingLine& line, const TraceRecord& r);

enum TimingScale : int { TS_RECORDS = 0, TS_TIME = 1, TS_ZERO = 2, TS_REF = 3 };

// The planes of a waveform cell (byte index in the 12-byte cell).
inline constexpr int TIMING_LOW = 0, TIMING_HIGH = 1, TIMING_BODY = 2, TIMING_FALL = 3, TIMING_TEXT = 7;
inline constexpr int TIMING_CELL = 12;
inline constexpr int TIMING_MAX_COLUMNS = 255;
inline constexpr int TIMING_ZOOM_MIN = 32, TIMING_ZOOM_MAX = 640;
inline constexpr std::int64_t TIMING_PIXEL_CLAMP = 16777215;
inline constexpr std::uint32_t TIMING_PASS_MS = 100;

struct TimingView {
    TraceSource* source = nullptr;
    const char* (*waitTag)() = nullptr;   // the instrument's status tag while the source is unreadable
    const TimingLineHooks* lineHooks = nullptr;   // what the instrument tells of its lines
    bool instrumentScope = false;                 // the hooks are a device's own, given at creation
    bool followDefaults = false;                  // the lines are the instrument's default lines
    std::vector<TimingLine> lines;
    std::uint32_t decodeRequest = 14;
    int cursorRequest = 0;   // 0 none, 2 centre on the requested time, 3 also select its record
    std::int64_t requestedTime = 0;
    std::int32_t requestedRecord = 0;
    std::int64_t rulerZero = 0, origin = 0, lastBase = 0;
    int scale = TS_TIME;
    int zoom = TIMING_ZOOM_MIN;
    std::int64_t timePerPixel = 0, rulerStep = 0;
    int tracking = 0;
    bool recompute = true;
    int pendingZoom = 2;   // 0 none, 1 the requested range, 2 the whole recording
    std::int64_t requestedStart = 0, requestedEnd = 0;
    std::int64_t requestedScale = 0;   // a time per pixel column given at creation; 0 none
    int completion = 0;    // 0 nothing painted, 255 partly, 1 complete
    std::array<std::uint8_t, TIMING_MAX_COLUMNS> done{};
    std::array<std::uint8_t, TIMING_MAX_COLUMNS> columnGrid{};
    // What the body showed when last painted.
    int paintedColumns = 0, paintedLines = -1, paintedLine = -1, paintedZoom = -1;
    std::int64_t paintedOrigin = 0;
    bool horizontalReuse = true;
    int cursorX = -1;
    std::int32_t cursorRecord = 0;
    std::int64_t cursorTime = 0;
    bool timeRange = false;
    std::int64_t anchorTime = 0;
    int selectedLine = -1;
    // The pointer: the message that began the current press (-1 released), its row, and the
    // value range selected on a value chart from its anchor row.
    int pointerState = -1, cursorY = -1;
    bool valueRange = false;
    int anchorRow = 0;
    std::uint32_t bodyAttribute = 0;
    int bodyColumnsOverride = 0;   // tests: a body narrower than the window
    // Value charts: what is drawn (0 the waveforms), how, and the value axis.
    int chartKind = 0;
    int drawStyle = 0;
    int valueBits = 0, valueExponent = 0;
    bool valueSigned = false, valueDecimal = false, valueLog = false;
    double valueBase = 0, valueScale = 1;
    double valueMinimum = 1e300, valueMaximum = -1e300;   // met while painting; minimum > maximum: none
    int startMask = 0, endMask = 0;   // the record classes that open and close an interval
    // The records a chart takes (Filter, FilterA) and its second event class (FilterB); empty
    // lists take every record and leave the classes to the records' own marks.
    std::shared_ptr<const TimingFilters> filters;
    // Variable-state charts: how a band shows its value (TIMING_FILL ...) and, with TIMING_DECODE,
    // the values that stand for the states none, low, high, low and high, middle, low and middle,
    // high and middle (the rest unset).
    int fill = 0;
    std::array<std::uint32_t, 8> cycles{};
    // The other windows' cursor this one follows: the last time and record it went to.
    std::int64_t followedTime = 0;
    std::int32_t followedRecord = TRACE_NOT_GIVEN;
    bool ctsOption = false;
    // Statistic charts: the analysis whose entries are the lines, the name column and the title.
    std::shared_ptr<StatChart> statChart;
    int nameEnd = 0;                  // the column a line's name ends in; 0 the waveforms'
    const char* title = nullptr;      // the title row's text; null the chart kind's
    // The record popup as last offered: its title, the source's group word, and its entries.
    std::string popupTitle;
    std::vector<CommandEntry> popup;
};

// How a variable-state chart shows values: FILL repeats the value text along its band, FillFirst
// also writes it into a band of one cell (and a single character without a blank between the
// repetitions), DECODE draws the values the chart was given as states.
enum : int { TIMING_FILL = 1, TIMING_FILL_FIRST = 2, TIMING_DECODE = 4 };
inline constexpr int TIMING_DECODE_STATES = 7;

// Chart kinds of a value chart.
enum : int { CHART_TIMING = 0, CHART_DRAW = 1, CHART_RATE = 4, CHART_DISTANCE = 5, CHART_DURATION = 6 };
// The arguments a statistic chart reads: a record range and a time per column, no items.
inline constexpr int CHART_STATISTIC = 8;

// Statistic modes of a chart (the activity of functions, tasks, classes of a distribution).
enum : int {
    STATCHART_FUNC = 4, STATCHART_TASKFUNC = 0x104, STATCHART_TASK = 0x204, STATCHART_TASKSRV = 0x304,
    STATCHART_TASKSTATE = 0x206, STATCHART_VARSTATE = 9, STATCHART_DISTRIB = 8, STATCHART_DISTRIB_ADDRESS = 0x18, STATCHART_LINE = 0x38,
    STATCHART_SYMBOL = 0x78, STATCHART_PROTOCOL = 0x88,
};

// What a window shows besides its lines: the chart kind and its value axis request.
struct ChartRequest {
    int kind = CHART_TIMING;
    int drawStyle = 0;
    int format = 0;            // low byte 2 signed decimal, 5 decimal
    bool log = false;
    bool scaleGiven = false;   // a value per pixel row was asked for
    double valueScale = 0, valueBase = 0;
    int interval = -1;         // -1 none, 0 ATOA, 1 ATOB, 2 BTOA, 3 BTOB
    std::shared_ptr<const TimingFilters> filters;   // null: none
    int fill = 0;
    std::array<std::uint32_t, 8> cycles{};
    bool cts = false;          // a function chart of the calls the trace context found
    int statMode = 0;          // a statistic chart's mode, 0 none
    std::shared_ptr<ProtocolContext> protocol;   // the decoded protocol of a protocol chart
};

// Whether a chart takes the record: every record without a Filter, else those the filter matches.
bool TRACE_TimingFilterTakes(const TimingView& v, std::int32_t n, const TraceRecord& r);
// The event class of a record for the interval charts: its own flag byte with 0x100 added, the
// A and B bits replaced by what FilterA and FilterB say of it where they are given.
int TRACE_TimingRecordClass(const TimingView& v, std::int32_t n, const TraceRecord& r);

// The cursor time the trace windows follow (Timing and charts with /Track): the last one a
// window's cursor was put to, and that window.
void TRACE_SetTrackTime(const WindowRecord* owner, std::int64_t time);
bool TRACE_TrackTime(std::int64_t* time, const WindowRecord** owner);
void TRACE_ClearTrackTime();

// ---- Axis ----------------------------------------------------------------------------------
std::int64_t TRACE_TimeToPixel(const TimingView& v, std::int64_t time);
// The axis position of a record: its stamp, or (n - first) x 256 in record scale.
std::int64_t TRACE_RecordPosition(const TimingView& v, std::int32_t n, const TraceRecord& r);
std::int64_t TRACE_RecordPixel(const TimingView& v, std::int32_t n, const TraceRecord& r);
std::int32_t TRACE_RecordAtViewTime(const TimingView& v, std::int64_t position);
// The record at or before the time whose successor lies after it: first - 1 before the first,
// last + 1 after the last, last + 1 for an empty recording.
std::int32_t TRACE_SearchRecordTime(TraceSource* source, std::int64_t time);
// The axis position at the left edge of a body pixel.
std::int64_t TRACE_PixelTime(const TimingView& v, std::int64_t pixel);
void TRACE_SetCursorPixel(TimingView& v, int x);

// ---- Zoom ----------------------------------------------------------------------------------
void TRACE_ResetZoom(TimingView& v);
void TRACE_ZoomTimeInStep(WindowRecord* w);
void TRACE_ZoomTimeOutStep(WindowRecord* w);
void TRACE_ZoomTimeIn(WindowRecord* w);
void TRACE_ZoomTimeOut(WindowRecord* w);
void TRACE_ZoomTimeFull(WindowRecord* w);
void TRACE_ZoomToRange(TimingView& v, std::int64_t a, std::int64_t b, int pixels);
void TRACE_ZoomWindowSelect(WindowRecord* w);

// ---- Window --------------------------------------------------------------------------------
// A time as the ruler and the status row print it, without leading blanks.
std::string TRACE_TimingTimeText(std::int64_t t);
TimingView* TRACE_TimingViewOf(const WindowRecord* w);
int TRACE_BodyColumns(const WindowRecord* w);
int TRACE_CellPixels(const WindowRecord* w);
std::uint8_t* TRACE_TimingCell(WindowRecord* w, int line, int column);
int TRACE_CheckTimingWindow(WindowRecord* w);
// 2 complete, 3 unfinished, -1 the source cannot be read.
int TRACE_RedrawTimingWindow(WindowRecord* w);
// Moves the view by whole cells (positive: later, never before 0), keeping the painted columns
// that stay; a step over a stretch without records jumps to the next record instead.
void TRACE_ScrollTimingWindow(WindowRecord* w, int cells, bool overGaps = true);
WindowRecord* TRACE_CreateTimingWindow(TraceSource* source, std::int32_t first, std::int32_t last,
                                       std::vector<TimingLine> lines, int tracking, int scale, std::int64_t timePerPixel,
                                       const ChartRequest& chart = {});

// ---- Value charts --------------------------------------------------------------------------
// The painter of a value chart's kind; returns the columns finished from the start column.
int TRACE_PaintChart(WindowRecord* w, int endColumn, int startColumn);
// The value axis: the exponent whose power of two is the first not below the request (-56..56).
int TRACE_ValueExponent(double request);
// The labels of the value scale in the fixed columns, bottom line first.
void TRACE_PaintValueScale(WindowRecord* w);
void TRACE_UpdateValueScrollBar(WindowRecord* w);
// Gives the graph window (Data.DRAW, Var.DRAW) the same value axis.
void TRACE_FillGraphValueAxis();
void TRACE_ZoomValueIn(WindowRecord* w);
void TRACE_ZoomValueOut(WindowRecord* w);
void TRACE_ZoomValueFull(WindowRecord* w);
int TRACE_ChartCommand(CommandValue);
// The value axis a new chart window starts with.
void TRACE_SetUpValueAxis(WindowRecord* w, TimingView& v, const ChartRequest& chart);

// ---- Statistic charts ----------------------------------------------------------------------
// A statistic chart's analysis over the window's source, set up from its mode (its lines, for a
// distribution by items, are the items).
void TRACE_SetUpStatChart(WindowRecord* w, TimingView& v, const ChartRequest& chart);
// Runs the analysis a slice at a time, then paints the activity of the lines first..last over
// the columns start..end - 1; returns the columns finished (0 while the analysis runs).
int TRACE_PaintStatChart(WindowRecord* w, int endColumn, int lastLine, int startColumn, int firstLine);
// The width of a statistic chart's name area: the symbol name column's setting.
int TRACE_StatChartColumns();
// What a statistic chart's line shows at a record, for the change search: whether its entry is the
// active one, or its variable's value or its task's state then (STAT_NO_VALUE none yet).
std::uint64_t TRACE_StatLineValue(const WindowRecord* w, int line, std::int32_t record);
// The statistic chart's analysis (null for other windows) and its mode (0 for other windows).
const StatContext* TRACE_StatChartContext(const WindowRecord* w);
int TRACE_StatChartMode(const WindowRecord* w);
// A statistic chart of the current source with the default options (the decoded protocol of a
// protocol chart given).
void TRACE_OpenStatChart(int mode, std::shared_ptr<ProtocolContext> protocol = nullptr);
void TRACE_ResetChartModesForTests();

// New data or settings of the sources: every Timing window is drawn again.
void TRACE_MarkTimingForUpdate();

// Moves the cursor to the record at which the line's value changes next (backwards: the record
// after the previous change); the record, or TRACE_NOT_GIVEN with "no more changes" shown.
std::int32_t TRACE_SearchChange(WindowRecord* w, int line, bool backwards);
// The window procedure of Timing and Chart windows: 1 handled, 0 the window system's handling;
// the query whether the pointer is on the cursor answers 1 or -1.
int TRACE_TimingWindowProc(WindowRecord* w, int message);
// A value range selection begins at the cursor row; the second call zooms the value axis to it.
void TRACE_ToggleValueRange(WindowRecord* w);
void TRACE_ZoomValueRange(WindowRecord* w, int topRow, int bottomRow);
// The selected line leaves the window: 1 when one was selected.
int TRACE_RemoveTimingLine(WindowRecord* w);
// A step of the time axis over a stretch without records: the view jumps so that the next record
// (the previous, stepping back) sits in the middle; 1 when it moved, 0 when a record is in view.
int TRACE_JumpToNextRecord(WindowRecord* w, int delta);
// Set Ref and Set Zero of the record popup: the REF command of the window's source (or ZERO) at
// the cursor, the record number in record scale, else the time from the zero mark.
std::string TRACE_TimingRefCommand(const WindowRecord* w, bool zero);
void TRACE_TimingSetRefOrZero(WindowRecord* w, bool zero);
// Set CTS of the record popup: the trace context goes to the cursor record after a click on the
// window, else it is switched on.
std::string TRACE_TimingCtsCommand(const WindowRecord* w);
// The cursor's distances shown beside it: to the range anchor while a time range is selected,
// else to the reference, the ZERO time and the recording's zero, and the ruler step; empty in
// record scale or when the source cannot be read.
std::string TRACE_CursorTooltipText(WindowRecord* w);
// The cursor moved by a zoom drag: the source's current record, the tracking time and, while the
// trace context is shown, the context go with it.
void TRACE_FollowTimingCursor(WindowRecord* w);
// Change Name of a selected line: the name dialog of the line's label.
void TRACE_RenameTimingLine(WindowRecord* w);
// The popup of the selected line of an instrument's recording; 1 when it became the window's.
int TRACE_PrepareLinePopup(WindowRecord* w);
// View (0), List (1) or Timing (2) of the window's source at the cursor record: the action of
// the trace windows (List and Timing of the whole recording), or a device's own form.
std::string TRACE_TimingOpenCommand(const WindowRecord* w, int what);
// The window's menu bar: a value chart's (with the value zoom), an instrument's, else the plain
// one (Setup, Goto, Find and the time zoom).
const CommandEntry* TRACE_TimingMenu(const TimingView& v);
// The record popup, titled with the source's group word; Zoom Window only while a time range is
// selected.
const CommandEntry* TRACE_TimingRecordPopup(TimingView& v);
// Ends an interaction with the window: a follow-once tracking ends and the range selections are
// cancelled; always 1.
int TRACE_TimingLeaveMode(WindowRecord* w);
// The status text of the window's cursor: the cursor record as the List prints it (the width of
// a time range while one is selected) and the ruler step in a time scale; empty while the source
// records or cannot be read.
std::string TRACE_TimingStatusText(WindowRecord* w);
// The scroll procedure: the time axis by cells, to either end, or stepping over stretches
// without records; the lines, or on a value chart the value axis within its range.
void TRACE_TimingScroll(WindowRecord* w, int step);
// The pixel rows of a value chart's body.
int TRACE_ChartRows(const WindowRecord* w);

// ---- Waveforms -----------------------------------------------------------------------------
// Paints body columns start..end - 1 of the lines first..last; returns the columns finished from
// the start column.
int TRACE_PaintTimingLines(WindowRecord* w, int endColumn, int lastLine, int startColumn, int firstLine);
void TRACE_PlaceBusText(std::uint8_t* cell, int fullMask, std::uint32_t before, std::uint32_t after, bool steady,
                        const TimingLine& line, int cellsBefore, int cellsAfter);
std::string TRACE_FormatBusValue(std::uint32_t value, int bytes, int format);

// ---- Command -------------------------------------------------------------------------------
int TRACE_TimingCommand(CommandValue);
void TRACE_ResetTimingForTests();

// ---- The instruments' lines ----------------------------------------------------------------
// What the instrument whose recording a window shows tells it about a single line (a port line's
// number, or the line of a display item): the trigger condition drawn before the line's name and
// the entries of the line's popup. The port analyzer, the integrator and the probe trace method
// fill the record of their sources' kind; the probe device hands its own to its Timing scope. An
// entry left null: no marker, or no such popup entry.
enum : int { TIMING_MARK_LOW, TIMING_MARK_HIGH, TIMING_MARK_FALLING, TIMING_MARK_RISING, TIMING_MARK_EDGE,
             TIMING_MARK_NONE };
struct TimingLineHooks {
    int (*triggerMarker)(const TimingLine& line);                 // a TIMING_MARK_ value
    int (*lineState)(const TimingLine& line);                     // 0 not recorded, 1 by choice, 2 always
    void (*selectLine)(const TimingLine& line);                   // Select: the line is recorded from now on
    int (*isClockLine)(const TimingLine& line);                   // 1 the clock line
    void (*selectClock)(const TimingLine& line);                  // Count: the line becomes the clock line
    void (*setTrigger)(const TimingLine& line, int condition);    // TIMING_MARK_LOW..RISING; EDGE: none
    const char* commandPrefix;   // the group of the record popup's commands; null: by the source's kind
    const CommandEntry* localMenu;   // the window's menu bar; null: the Timing window's own
    // The instrument's default lines: a window of its live recording opened with them follows
    // their changes whenever it recomputes, until a line is removed; null: windows keep their lines.
    std::vector<TimingLine> (*defaultLines)();
    bool withoutCts;   // the recording has no trace context: the record popup offers no Set CTS
};
// The line of a single-line entry (a port line's number, a line item's line); -1 for words,
// buses and record fields.
int TRACE_TimingLineNumber(const TimingLine& line);
// The record of the sources of that kind (kinds 0-7).
void TRACE_SetTimingLineHooks(const TimingLineHooks& hooks, std::uint32_t sourceKind);
// The window takes the hooks of the instrument scope, else those of its source's kind.
void TRACE_TakeLineHooks(TimingView& v);
// A recomputation: a window that follows its instrument's default lines takes them anew.
void TRACE_FollowDefaultLines(TimingView& v);
// The line's trigger-condition marker; TIMING_MARK_NONE for a word or bus, a line without one, or
// a window whose instrument gives none.
int TRACE_TimingLineMarker(const TimingView& v, const TimingLine& line);
// Its two cells: "00" low, "11" high, "\\_" falling, "/^" rising, "xX" either edge, else blanks.
std::string TRACE_TimingMarkerText(const TimingView& v, const TimingLine& line);
// The popup of the window's selected line, its entries ticked and greyed for that line; null when
// no line is selected, the source is a loaded file or the instrument gives no line popup.
const CommandEntry* TRACE_TimingLinePopup(WindowRecord* w);
