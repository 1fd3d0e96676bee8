// The line comparison shared by the GUI window update and the character-mode screen update: the
// changed cells of one line go into the paint stream, gaps of unchanged cells are bridged where
// that is shorter than a position code, and the previous-cells line takes what was sent.
#pragma once

#include <cstddef>

#include "win/output.h"

constexpr std::size_t WIN_NO_POSITION = static_cast<std::size_t>(-1);

// Sends the run of graphic cells that starts at `column` (whose position code, when one was
// written for it, starts at list offset `positionAt`, else WIN_NO_POSITION) and copies it into
// `previous`; returns the run's last column, or -1 to have the cell sent as a text cell.
using WinGraphicRunSender = int (*)(void* context, ScreenCell* current, ScreenCell* previous, int column,
                                    std::size_t positionAt);

// Compares columns first..last of one line; `current` and `previous` address column 0 of the
// line, and `line` is the line number the position codes carry.
void WIN_DiffCellLine(ScreenCell* current, ScreenCell* previous, int first, int last, int line,
                      WinGraphicRunSender graphicRun, void* context);
// A text cell: its attribute (bits 8-23) when it differs from the stream's, then the character.
void WIN_EmitTextCell(ScreenCell cell);
