// Drawing into graphic windows: lines and clipped lines in a plane of the graphic cells, marker
// bits over the chart, the time and record-number rulers and the zoom codes that scale chart
// coordinates.
//
// Pixel (x, y) of a plane lives in the cell x / pixels-per-byte, y / rows-per-cell of the graphic
// buffer (rows of buffer-width cells), in that cell's byte y mod rows-per-cell behind the plane's
// offset, the leftmost pixel in the highest used bit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/screencell.h"

struct WindowRecord;

int WIN_PixelsPerByte(const WindowRecord* window);
int WIN_RowsPerCell(const WindowRecord* window);

void WIN_PlotVLine(WindowRecord* window, int x, int firstY, int lastY, int plane);
void WIN_PlotHLine(WindowRecord* window, int y, int firstX, int lastX, int plane);
void WIN_ToggleVLine(WindowRecord* window, int x, int firstY, int lastY);
// A line clipped to the buffer (coordinates beyond +-1,000,000 are clamped first).
void WIN_PlotLine(WindowRecord* window, std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1, int plane);
bool WIN_PixelSet(const WindowRecord* window, int x, int y, int plane);

// Marker bits: the column markers (12-byte cells: byte 10; larger cells: the byte the index picks
// from the cell's end), the row markers of larger cells, rectangles and clearing.
void WIN_PlotMarkerColumn(WindowRecord* window, int x, int cellRows, int markerByte, bool on);
void WIN_PlotMarkerRow(WindowRecord* window, int y, int count, bool on);
void WIN_PlotMarkerRange(WindowRecord* window, int firstX, int firstY, int lastX, int lastY);
void WIN_ClearMarkers(WindowRecord* window);

// value x the zoom code's factor (0 for codes out of range), and value / factor.
std::uint64_t WIN_ZoomScale(int code, std::uint64_t value);
std::uint64_t WIN_ZoomUnscale(int code, std::uint64_t value);

// Rulers: the ruler text (columns + 1 bytes: a tick's cell holds its pixel position, as a bit in
// windows with one-bit pixels, else offset + 8), the ruler cells (columns + 1: 0xCA40 + offset at
// a major tick, 0xCA60 + offset at a minor one) and the label line (columns characters).
struct WinRuler {
    std::string text;
    std::vector<ScreenCell> cells;
    std::string labels;
    std::int64_t majorStep = 0, minorStep = 0;
};
void WIN_FormatTimeScale(WindowRecord* window, std::int64_t recordOffset, std::int64_t firstTime, std::int64_t timePerPixel,
                         int zoom, std::int64_t recordBase, WinRuler& ruler, bool timeFlag);
