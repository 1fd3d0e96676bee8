// A one-line stand-in for the window system's text output device, until that device exists.
//
// The number printers send their characters here: a line of 32-bit cells (character in the low
// byte, the current attribute word ORed on top), a write column that advances with every
// character, and the device's tab width. When the real device arrives, these functions forward
// to its put_chars, put_cell, tab and attribute primitives and the line buffer goes away.
#pragma once

#include <cstdint>
#include <string>

constexpr int WIN_STANDIN_CELLS = 512;

void WIN_StandinReset();  // empty line, column 0, attribute 0, tab width 8

// Characters (zeros included) as cells with the current attribute; the column advances by count.
// Cells left of 0 or beyond the line are dropped, as a clipped device would.
void WIN_StandinPutChars(const char* text, int count);
void WIN_StandinPutCell(std::uint32_t cell);
// Gap 1 or more: blanks of the current attribute up to the target; otherwise the column moves back.
void WIN_StandinTabToColumn(int target);
// put_chars with the attribute word set for the call only.
void WIN_StandinPrintWithAttribute(const char* text, int count, std::uint32_t attribute);

int WIN_StandinColumn();
void WIN_StandinSetColumn(int column);
std::uint32_t WIN_StandinAttribute();
void WIN_StandinSetAttribute(std::uint32_t attribute);
int WIN_StandinTabWidth();
void WIN_StandinSetTabWidth(int width);

// What the line holds: the cell at a column (0 when never written) and the characters from
// column 0 up to the last written one.
std::uint32_t WIN_StandinCell(int column);
std::string WIN_StandinText();
