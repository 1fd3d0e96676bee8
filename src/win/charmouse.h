// Character mode's own mouse handling: the input filters that interpret button sequences, the
// move and change modes on window frames (with [AUTO] neighbours), and the marking of screen text
// with the mouse. In GUI mode the front end does all of this and reports the results.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct WindowRecord;

// The first step of the character-mode dispatch: presses reinstall the default filter and pass,
// a marking started by WIN_StartMarking takes its release, everything else goes through the
// current filter (which may rewrite the code). 1 when consumed.
int WIN_HandleMarkModeKeys(std::uint16_t& code);
using WinInputFilter = int (*)(std::uint16_t& code);
void WIN_SetInputFilter(WinInputFilter filter);
int WIN_DefaultInputFilter(std::uint16_t& code);

// The cursor follows the mouse movement the last event brought, inside the screen.
void WIN_MoveCursorToMouse();

// Frames without frame style: a first-button press on a frame enters mode 2 (change), a second
// mode 1 (move); in those modes pending movement moves the window or the edge under the cursor.
// 1 when the event was taken.
int WIN_HandleFrameEvent(std::uint16_t code);

// Modes 3 and 4 without frames: the cursor moves with the mouse inside the body (mode 3; past an
// edge the window scrolls by the overflow, with [pan] the view pans instead) or the whole window
// (mode 4, where the fixed columns and header lines follow it). 1 when it took the movement.
int WIN_TrackMoveResize(std::uint16_t code);

// The frame elements of a window along its bottom and right frame lines (frame style).
struct WinFrameBar {
    bool pageAreas = false, arrows = false, thumb = false;
    int thumbPosition = 0, thumbExtent = 0;   // in cells along the bar
};
struct WinFrameElements {
    WinFrameBar horizontal, vertical;
    bool splitColumns = false, splitLines = false, endButtons = false;
};
WinFrameElements WIN_ComputeFrameElements(const WindowRecord* window);

// Frame style: the element of a window's frame at a screen cell (1-4 corners top-right,
// bottom-right, bottom-left, top-left; 5 the frame line; 7/11 the page areas before and after
// the horizontal thumb, 8/10 its step arrows, 9 the thumb, 12 its end button; 14-19 the same
// of the vertical bar), 0 when the cell is no frame cell of the window.
int WIN_FrameHit(const WindowRecord* window, int column, int line);

// [AUTO]: which edges of the other shown windows touch the current window's (top 8, left 4,
// bottom 2, right 1), moved along with every move or resize.
struct WinNeighbour {
    WindowRecord* window = nullptr;
    int edges = 0;
};
void WIN_FindNeighbours();
void WIN_ClearNeighbours();
const std::vector<WinNeighbour>& WIN_Neighbours();
void WIN_MoveNeighbourEdges(WindowRecord* moved, int dLeft, int dTop, int dRight, int dBottom);

// Marking (mode 32): the mark follows the cursor; its text goes into the command line.
void WIN_EnterMarkMode(const char* prompt);
void WIN_StartMarking();
void WIN_CancelMarking();
void WIN_EndMarking();
int WIN_HandleModeMouseEvent(std::uint16_t code);
void WIN_MarkToggleEnlarge();
void WIN_MarkToggleResize();
int WIN_MarkOk();
struct WinMark {
    bool marking = false;   // a marking started outside mode 32
    int first = -1, last = -1, line = -1;
    int resize = 0;         // 1 the end follows the cursor, 2 the start
    bool enlarge = false;
};
const WinMark& WIN_CurrentMark();
// The mark from the cursor's place on the composed screen (mode 32, every refresh).
void WIN_UpdateMark();
// Toggles the highlight of the mark and of the item under the cursor on the composed screen; the
// screen update calls it before and after sending.
void WIN_ToggleScreenMarks();
// The item tag of the screen cell under the cursor, 0 for none.
int WIN_GetCellTagAtCursor();

void WIN_ResetCharMouse();
