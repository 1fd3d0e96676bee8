// Highlights that views put on their windows without redrawing them: the line mark, the cursor
// range, the user's selection, the clickable item run and tooltips. They are kept beside the cell
// buffers and applied to the cells only around the send, so a redraw never has to know of them.
// Also the window activation (the window the user last selected) and the selection's text.
#pragma once

#include <cstdint>
#include <string>

#include "core/screencell.h"

struct WindowRecord;

constexpr std::int32_t WIN_NO_SELECTION_LINE = 0x10001000;

// The marked form of an attribute byte (the line mark's highlight); applied twice it gives the
// byte back for every pair of the table.
std::uint8_t WIN_MarkedAttribute(std::uint8_t attribute);

// Line mark of the current window, from content coordinates (first -1: into the fixed columns;
// last -1: to the end of the line). A line above the visible body clears it.
void WIN_SetLineMark(int first, int last, int line, int kind, int priority);
// Character mode: the line mark and the cursor range of a composed window go onto the screen image
// (the highlight bit), and a mark whose window the display moves it in is moved by opcode 7
// instead of both lines being painted again.
void WIN_ComposeWindowMarks(WindowRecord* window);
void WIN_PlanLineMarkMove();
void WIN_EmitLineMarkMove();
void WIN_ClearLineMark();

// Cursor range in content coordinates (0x10001000 as last: the body's last column).
WindowRecord* WIN_SetCursorRange(WindowRecord* window, int first, int last, int line);
void WIN_ClearCursorRange(WindowRecord* window);
WindowRecord* WIN_ClearWindowSelection(WindowRecord* window);
int WIN_CursorInRange(WindowRecord* window);

// Activation and the active selection.
void WIN_ActivateWindow(WindowRecord* window);
void WIN_ActivateWindowRange(WindowRecord* window, int first, int last, int line);
void WIN_ActivateWindowNoRange(WindowRecord* window);
void WIN_ActivateWindowRangeReset(WindowRecord* window, int first, int last, int line);
void WIN_NoActivateHook(WindowRecord* window);
void WIN_DeselectAllWindows();
WindowRecord* WIN_ActivatedWindow();
struct WinSelection {
    WindowRecord* window = nullptr;
    std::int32_t first = 0, last = -1, line = WIN_NO_SELECTION_LINE;
    bool bufferCoordinates = false, dragging = false;
};
const WinSelection& WIN_ActiveSelection();
// A mouse drag in a text window: the selection runs from the press to the cursor's column.
void WIN_StartSelectionDrag(WindowRecord* window);
void WIN_ExtendSelectionDrag(WindowRecord* window);

// The run of cells with the tag of the cell under the cursor, activated as the selection; its
// bits 16-31, 0 when the cell has no tag.
std::uint32_t WIN_SelectTaggedRun(WindowRecord* window);
// The selected text of a window: 0 when copied.
int WIN_GetSelectedText(WindowRecord* window, std::string& text);
// SELECTION.STRING(): the front-most selected window's text, when it shows cells.
std::string WIN_SelectionString();

// Applies the line mark and the cursor range to the current cells; the next call takes them off.
void WIN_ApplyPendingMarks(WindowRecord* window);
void WIN_ToggleCursorRangeCells(WindowRecord* window, int first, int last, int line);
void WIN_MarkRangeCells(WindowRecord* window, int first, int last, int line);

// Character-mode mark highlight: the item run under the cursor on the composed screen.
struct WinMarkHighlight {
    int state = 0;   // 0 none, 1 computed
    int first = 0, last = -1, line = -1;
    bool requested = false;
};
using WinItemFinder = bool (*)(ScreenCell cell, int* first, int* last);
void WIN_RequestMarkHighlight();
void WIN_CancelMarkHighlight();
void WIN_SetMarkHighlight(int first, int last, int line);
// From the screen image cells of the cursor's line; nothing in the plain interaction mode.
void WIN_ComputeMarkHighlight(const ScreenCell* lineCells, int columns, int cursorColumn, int cursorLine);
void WIN_SetItemFinder(WinItemFinder finder);
const WinMarkHighlight& WIN_MarkHighlightState();
// Toggles the highlight bit of the computed run in a composed screen line.
void WIN_ComposeMarkHighlight(ScreenCell* lineCells, int columns, int line);
// The command line's marked selection gets the highlight attribute.
void WIN_HighlightSelection(ScreenCell* cells, int first, int last);

// Tooltips, sent by the GUI screen update (the changes go into the list it builds).
void WIN_SetTooltip(WindowRecord* window, const char* text, int kind, int left, int top, int right, int bottom);
void WIN_ClearTooltip();
void WIN_SendTooltipChanges();
// A drag of the text out of a window begins: the front end carries it to where it is dropped.
void WIN_StartDragDrop(const char* text);

void WIN_FillCellsFromText(ScreenCell* cells, const char* text, std::uint32_t attribute, int count);

// A destroyed window leaves no reference behind.
void WIN_ForgetWindowSelection(const WindowRecord* window);
void WIN_ResetMarks();
