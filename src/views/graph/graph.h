// The graph window of Data.DRAW and Var.DRAW: up to three arrays of target memory (the channels)
// plotted as curves against the element index, re-read at every update column by column within a
// time limit, with the drawn columns kept while the view only scrolls. The element axis zooms by
// zoom codes (32: 64 pixels per element, 128: one, 240: 128 elements per pixel); the value axis by
// powers of two (one pixel row spans 2^exponent value units above the offset of the bottom row).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/cmd.h"
#include "core/softfloat.h"
#include "debug/address.h"

struct WindowRecord;
struct DrawParameters;

inline constexpr int GRAPH_MAX_CHANNELS = 3;
inline constexpr int GRAPH_ZOOM_MIN = 32, GRAPH_ZOOM_MAX = 240, GRAPH_ZOOM_FULL_LIMIT = 640;
inline constexpr int GRAPH_EXPONENT_LIMIT = 56;
// The element axis counts in 1/256 elements.
inline constexpr std::int64_t GRAPH_ELEMENT_UNIT = 256;

enum GraphTrack : int { GRAPH_TRACK_NONE = 0, GRAPH_TRACK_FOLLOW = 1, GRAPH_TRACK_GOTO = 2 };

// The last point plotted of a channel, where its curve goes on.
struct GraphPoint {
    std::int64_t x = 0, y = 0;
    bool set = false;
};

struct GraphWindow {
    int trackState = GRAPH_TRACK_NONE;
    std::int64_t trackedPosition = 0;   // element position of the tracked address
    bool recentre = false;
    AddressValue trackedAddress{0, 0}, ownTrack{0, 0};
    bool ownTrackSet = false;

    int format = 0, size = 1, stride = 1;
    int exponent = 0;
    SoftFloat scale = FLOAT_ONE, offset = FLOAT_ZERO;
    int bits = 8;   // 0 for floating-point channels
    bool isSigned = false, signedDisplay = false, log = false;
    SoftFloat minimum = FLOAT_LARGEST, maximum = FLOAT_LARGEST_NEGATIVE;
    int channels = 1;
    AddressValue starts[GRAPH_MAX_CHANNELS] = {};
    std::int64_t xExtent = 0, xPosition = 0;
    int zoom = 128;
    std::int64_t xScale = 65536;   // elements per pixel x 65,536
    std::uint32_t cellWord = 0;
    // The view the drawn columns belong to; vertical position counts cell rows of the value axis.
    std::int64_t valuePosition = 0;
    std::int64_t cachedX = -1, cachedValue = 0;
    int cachedZoom = -1, cachedColumns = -1, cachedRows = -1;
    int cursorColumn = -1, cursorRow = -1;
    bool xSelecting = false, ySelecting = false;
    int xSelectStart = 0, xSelectEnd = 0, ySelectStart = 0, ySelectEnd = 0;
    std::int64_t xSelectElement = 0;
    int mode = 1;
    std::string labels;
    int completion = 0;   // 1 every visible column drawn, 255 columns remain
    bool frameDue = true, fullDue = true;
    std::vector<std::uint8_t> columnFlags;
    // A column whose elements outlast a pass (a pixel may stand for millions of them): the pass
    // leaves it half drawn and the next one goes on from the element it reached (-1: none).
    int resumeColumn = -1;
    std::int64_t resumeElement = 0;
    GraphPoint resumePrevious[GRAPH_MAX_CHANNELS];
};

// Elements per pixel x 65,536 of a zoom code.
std::int64_t DATA_ZoomFactor(int code);

GraphWindow* DATA_GraphOf(const WindowRecord* window);
// The chart's size: visible cell columns and rows, and in pixels.
int DATA_GraphColumns(const WindowRecord* window);
int DATA_GraphRows(const WindowRecord* window);
int DATA_GraphWidth(const WindowRecord* window);
int DATA_GraphHeight(const WindowRecord* window);

// The redraw procedure (2 complete, 3 columns remain, -1 a failed read) and the element ruler.
int DATA_DrawDraw(WindowRecord* window);
// Plots the cell columns first..last; the number of columns completed, -1 on a failed read.
int DATA_DrawColumns(WindowRecord* window, GraphWindow& graph, int firstColumn, int lastColumn);

// Interaction, on the current window: zooms, the cursor, selections, scrolling and the status.
void DATA_DrawZoomStep(WindowRecord* window, GraphWindow& graph, int direction);
int DATA_DrawZoomInX(CommandValue);
int DATA_DrawZoomOutX(CommandValue);
int DATA_DrawZoomFullX(CommandValue);
int DATA_DrawZoomInY(CommandValue);
int DATA_DrawZoomOutY(CommandValue);
int DATA_DrawZoomFullY(CommandValue);
int DATA_DrawZoomWindow(CommandValue);
int DATA_DrawGoto(CommandValue);
int DATA_DrawFind(CommandValue);
int DATA_DrawWindowProc(WindowRecord* window, int message);
void DATA_DrawScroll(WindowRecord* window, int relative);
void DATA_DrawStatus(WindowRecord* window);
// Full redraw of the contents and the frame.
void DATA_DrawRequestFull(WindowRecord* window, GraphWindow& graph);
const CommandEntry* DATA_DrawLocalMenu();
const CommandEntry* DATA_DrawPopupMenu(bool checked);

void DATA_ResetGraphsForTests();
