// Window records: the WindowRecord of every character-cell view, the window list in z-order, the
// slot-id table, creation, sizing and placement, and destruction.
//
// A window's cell buffer holds its visible part only: header lines above, fixed columns to the
// left, body below and right of them. The body origin is the cell at (maximum fixed columns,
// header lines) of the buffer; a view shown with fewer fixed parts starts that much further in.
#pragma once

#include <climits>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/cmd.h"
#include "win/output.h"

struct ModuleDescriptor;
struct WindowRecord;
using LocalMenuEntry = CommandEntry;

constexpr int WIN_MAX_WINDOWS = 127;
constexpr int WIN_TITLE_MAX = 4199;
constexpr int WIN_NAME_MAX = 9;
constexpr std::int32_t WIN_UNKNOWN_SIZE = 0x10001000;
// The first display option of a window: texts dropped on it come as message 106.
constexpr std::int32_t WIN_OPTION_ACCEPTS_DROPS = 1;

// Creation flags.
enum : std::uint32_t {
    WIN_CF_STORE_PAN = 0x1,
    WIN_CF_SCROLLBARS_AS_NEEDED = 0x2,
    WIN_CF_FORM = 0x4,
    WIN_CF_HEADER_FORM = 0x8,
    WIN_CF_EDITOR = 0x10,
    WIN_CF_GRAPHIC28 = 0x20,
    WIN_CF_GRAPHIC12 = 0x40,
    WIN_CF_TEMPORARY = 0x80,
    WIN_CF_TYPED_CHARS = 0x100,
    WIN_CF_EXTENDED_ATTRIBUTES = 0x400,
    WIN_CF_FINE_GRID = 0x10000,
    WIN_CF_GRAPHIC60 = 0x20000,
    WIN_CF_RAW_MOUSE = 0x40000,
    WIN_CF_REUSE = 0x80000,
    WIN_CF_SCROLLBAR_OPT1 = 0x100000,
    WIN_CF_SCROLLBAR_OPT2 = 0x200000,
    WIN_CF_GRAPHIC76 = 0x400000,
    WIN_CF_GRAPHIC128 = 0x800000,
};

// Change flags.
enum : std::uint32_t {
    WIN_CH_REDRAW = 0x2,
    WIN_CH_VISIBILITY = 0x4,
    WIN_CH_CURSOR = 0x8,
    WIN_CH_LOW_PRIORITY = 0x10,
    WIN_CH_SYMBOLS = 0x20,   // the symbol database changed
    WIN_CH_TITLE = 0x200,
    WIN_CH_STATE1 = 0x800,
    WIN_CH_STATE2 = 0x1000,
    WIN_CH_NEW = 0x2000,
    WIN_CH_FIXED_PARTS = 0x10000,
    WIN_CH_COLUMN_LAYOUT = 0x20000,
    WIN_CH_LOCAL_MENU = 0x40000,
    WIN_CH_PALETTE = 0x80000,
};

// Global redraw flags.
enum : std::uint32_t { WIN_RF_LIST = 0x100, WIN_RF_FRAMES = 0x800, WIN_RF_RESORT = 0x4000 };

struct WindowGeometry {
    std::int16_t column = 0, line = 0;        // screen position of the body's top-left corner
    std::int16_t width = 0, height = 0;       // visible size, fixed parts included
    std::int16_t fixedColumns = 0, headerLines = 0;
};

// Geometry with scroll and creator positions: what zoom, [store]/[recall] and re-use keep.
struct WindowSavedGeometry {
    WindowGeometry geometry;
    std::int32_t scrollColumn = 0, scrollLine = 0;
    std::int32_t creatorPosition[2] = {0, 0};
    std::int32_t creatorWords[9] = {};
};
// The view that [store] and [recall] keep: geometry, scroll position and the creator's words.
void WIN_SaveWindowView(const WindowRecord* window, WindowSavedGeometry& to);
// Restores it and asks for the contents, the fixed parts and the frames to be redrawn.
void WIN_RestoreWindowView(WindowRecord* window, const WindowSavedGeometry& from);

using WinGraphicProc = void (*)(int firstColumn, int lastColumn, int line, ScreenCell cell, const std::uint8_t* source,
                                std::uint8_t* previous, int sourceStep, int previousStep, WindowRecord* window);

struct WindowRecord {
    WinGraphicProc graphicProcs[4] = {};
    std::uint32_t visibility = 0;     // bit 0 on a page not shown, bit 1 hidden (iconic)
    std::uint8_t freeze = 0;          // bit 0 frozen, 1 temporarily, 2 freeze after next redraw, 3 one-shot
    std::uint8_t kind = 1;            // 1 ordinary, 3 temporary, 4 printer
    std::uint8_t coverage = 0;
    std::uint8_t trans = 0;
    std::uint32_t windowId = 0;
    std::uint32_t activity = 0;
    std::uint32_t changeFlags = 0;
    WindowGeometry geometry;
    std::int32_t scrollColumn = 0, scrollLine = 0;
    std::int32_t creatorPosition[2] = {0, 0};
    std::int32_t creatorWords[9] = {};
    std::string helpKey;              // at most 31 characters
    std::int32_t page = 0;
    std::int32_t slotId = -1;
    std::int32_t listPosition = -1;
    int (*checkProc)(WindowRecord*) = nullptr;
    // A key of everything the redraw shows (none: no key). While it equals the key of the last draw
    // and the window asks for nothing of its own, the pending refresh bits pass it by: it is neither
    // redrawn nor repainted. drawnKey is the key after the last draw (keyDrawn: there is one).
    std::uint64_t (*contentKey)(WindowRecord*) = nullptr;
    std::uint64_t drawnKey = 0;
    bool keyDrawn = false;
    ModuleDescriptor* device = nullptr;
    std::int32_t graphicCellSize = 0;
    std::vector<std::uint8_t> graphicBuffer, previousGraphic;
    int (*closeQuery)(WindowRecord*) = nullptr;
    int (*redraw)(WindowRecord*) = nullptr;
    // A redraw that raised shows its message in the window, which the refreshes then pass by until
    // a command changes what windows show (the refresh epoch moves on) or the window asks for a
    // redraw of its own: a redraw that fails for good is run once per change, not on every pass.
    bool redrawFailed = false;
    std::uint32_t failedEpoch = 0;
    void (*headerProc)(WindowRecord*) = nullptr;
    // Writes a status text on the window's last visible line after every redraw (the window
    // system clears the line and positions the output at its start); none by default.
    void (*footerProc)(WindowRecord*) = nullptr;
    int (*rawInput)(WindowRecord*, std::uint16_t event) = nullptr;
    void (*enterEdit)(WindowRecord*) = nullptr;
    int (*leaveEdit)(WindowRecord*) = nullptr;
    void (*destroyNotify)(WindowRecord*) = nullptr;
    void (*scrollProc)(WindowRecord*, int relative) = nullptr;
    void (*infoPrinter)(WindowRecord*) = nullptr;
    void (*valuePrinter)(WindowRecord*) = nullptr;
    const LocalMenuEntry* (*itemAtCursor)(WindowRecord*) = nullptr;
    std::uint8_t backFlag = 0, resistFlag = 0, maximised = 0;
    void (*storeWriter)(WindowRecord*) = nullptr;
    const LocalMenuEntry* windowSoftkeys = nullptr;
    const LocalMenuEntry* secondSoftkeys = nullptr;
    std::int32_t inputFlags = 4;
    std::int32_t thumbPosition[2] = {-1, -1};
    std::int32_t thumbMove[2] = {333, 333};
    std::int32_t thumbProportion[2] = {-3, -3};
    WindowSavedGeometry zoomCopy, storeCopy, shownCopy;
    std::int16_t bufferColumns = 0, bufferLines = 0;
    std::int32_t contentWidth = 0, contentHeight = 0;
    std::int16_t maxFixedColumns = 0, maxHeaderLines = 0;
    std::int16_t maxWidth = 0, maxHeight = 0;
    std::int16_t creatorValue1 = 0, creatorValue2 = 0;
    std::int16_t cursorColumn = 0, cursorLine = 0;
    std::int32_t stage = 0;
    std::uint32_t creationFlags = 0;
    int (*windowProc)(WindowRecord*, int message) = nullptr;
    std::int32_t cursorRange[3] = {-1, -1, -1};
    // Highlights applied to the cells only while they are sent: the line mark (first column, last
    // column, line in buffer coordinates, kind; first -1 none), the selected flag (1 activated, 3
    // edited in window mode 3) and the cells the applied marks replaced.
    std::int32_t lineMark[4] = {-1, -1, -1, 0};
    // Character mode: where the line mark was last composed (first and last screen column, screen
    // line; -1 none).
    std::int32_t lineMarkScreen[3] = {-1, -1, -1};
    std::uint8_t selected = 0;
    std::vector<std::pair<std::int32_t, ScreenCell>> markedCells;
    bool marksApplied = false;
    std::int32_t mouseState = 0;
    const LocalMenuEntry* localMenu = nullptr;
    const LocalMenuEntry* buttonMenu = nullptr;
    std::int16_t pixelX = 0, pixelY = 0;
    std::uint32_t displayState = 0xFFFFFFFFu;
    std::int32_t needsFullSend = 1;
    std::int32_t fullExtent = 0;
    std::int32_t stripPrint = 0;
    std::int32_t kindNumber = 0;
    std::int32_t fontClass = 0;
    std::int32_t cellWidth = 8, cellHeight = 16, halfCellWidth = 8, halfCellHeight = 16;
    std::int32_t graphicFormat = 0;
    void (*editFinished)(WindowRecord* created, WindowRecord* old) = nullptr;
    std::int32_t displayOption = 0;   // WIN_OPTION_ACCEPTS_DROPS: the front end delivers texts dropped on it
    void* inputRecord = nullptr;
    WindowRecord* next = nullptr;
    WindowRecord* previous = nullptr;
    std::string layoutText;
    std::vector<std::int32_t> columnLayout;   // widths ending with -1; empty when none
    void* form = nullptr;
    std::int32_t formParameter = 0;
    std::vector<std::uint8_t> controlState;
    std::int32_t reservedLines = 0;
    std::int32_t requestedWidth = 0, requestedHeight = 0;
    // Scroll bars as the display shows them: range, position and visible size per direction
    // (0 horizontal, 1 vertical; range -1 off, -2 disabled), set by the refresh scheduler; the
    // values last sent (reset by invalidation); the scroll zoom step (-1 none) and the last sent;
    // and the echo flag set when the display moved a bar itself.
    std::int32_t scrollBar[2][3] = {{-1, 0, 0}, {-1, 0, 0}};
    std::int32_t scrollBarSent[2][3] = {{INT32_MIN, 0, 0}, {INT32_MIN, 0, 0}};
    std::int32_t zoomStep = -1, zoomStepSent = -1;
    bool scrollEcho = false;
    std::string title;
    std::string name;
    std::vector<ScreenCell> cellStore;         // current cells, then (GUI mode) previous cells
    ScreenCell* cells = nullptr;               // current cells: line 0, column 0 of the buffer
    ScreenCell* bodyOrigin = nullptr;
    ScreenCell* previousCells = nullptr;       // null in character mode
    std::vector<std::uint8_t> extension;       // the creator's extension, zero-filled
};

// ---- Global window state -------------------------------------------------------------------
// Window-system part of the start-up: default size 80 x 25, the screen area from the display,
// empty slot table and list, pending placement reset. Also resets the output device.
void WIN_InitWindowRecords();
void WIN_ResetWindowRecords();   // tests: destroys every window without notifications, then init

int WIN_WindowCount();
WindowRecord* WIN_WindowAt(int listPosition);   // z-order, front first
WindowRecord* WIN_WindowBySlot(int slot);
WindowRecord* WIN_CurrentWindow();
void WIN_SetCurrentWindow(WindowRecord* window);
WindowRecord* WIN_ActiveWindow();
void WIN_SetActiveWindow(WindowRecord* window);
std::uint32_t WIN_RedrawFlags();
void WIN_SetRedrawFlags(std::uint32_t flags);   // ORs
void WIN_ClearRedrawFlags(std::uint32_t flags);

// The page windows belong to. Window pages are not built yet: there is one page, 0, and every
// window is on it. The page list and page switching attach here.
int WIN_CurrentPage();

struct WinScreenArea {
    int column = 0, line = 0, columns = 80, lines = 25;
    int usableColumns = 80, usableLines = 25;
};
const WinScreenArea& WIN_ScreenArea();
void WIN_SetScreenArea(const WinScreenArea& area);
void WIN_SetDefaultWindowSize(int columns, int lines);

// Pending placement for the next window (written by WinPOS; reset by each creation that uses it).
struct WinPendingPlacement {
    int pixelX = -1, pixelY = -1, width = -1, height = -1;
    int fixedColumns = -1, headerLines = -1;
    int state = -1;                 // -1 none, 0 normal, 1 iconic, 2 maximised
    std::string name;               // at most 9 characters
    std::string layoutText;
    bool duplicate = false;
};
WinPendingPlacement& WIN_NextWindowPos();
void WIN_ResetNextWindowPos();
bool WIN_NextWindowPosPending();
// Creation prefixes for the next window: 1 freeze, 2 resist, 4 back, 8 trans.
void WIN_SetCreationPrefix(int flags);
int WIN_CreationPrefix();
// Creation mode: 0 by the program, 1 typed, 2 typed during a command edit, 3 temporary.
void WIN_SetCreationMode(int mode);
int WIN_CreationMode();

// ---- Creation, show, destruction -----------------------------------------------------------
WindowRecord* WIN_CreateWindow(std::uint32_t flags, int fixedColumns, int headerLines, int creatorValue1,
                               int creatorValue2, int extensionSize);
WindowRecord* WIN_CreateWindowOnce(std::uint32_t flags, int fixedColumns, int headerLines, int creatorValue1,
                                   int creatorValue2, int extensionSize, std::uint32_t windowId);
void WIN_ShowNewWindow();
WindowRecord* WIN_DestroyWindow(WindowRecord* window);
void WIN_BuildTitle(WindowRecord* window);
void WIN_SetFontClass(WindowRecord* window, int fontClass);

// ---- Z-order -------------------------------------------------------------------------------
// To the front of the window list only: the display is not asked to raise it.
void WIN_MoveToFront(WindowRecord* window);
void WIN_BringToFront(WindowRecord* window);
void WIN_SendToBack(WindowRecord* window);
void WIN_HideWindow(WindowRecord* window);
void WIN_RestoreWindow(WindowRecord* window);
void WIN_SortWindowList();
void WIN_ComputeCoverage();

int WIN_SelectWindowById(std::uint32_t id);
WindowRecord* WIN_FindWindowOfKind(int kindNumber);
bool WIN_WindowNameExists(const char* name);
void WIN_InvalidateWindowCells(WindowRecord* window);

// ---- Placement -----------------------------------------------------------------------------
struct WinRect {
    int column = 0, line = 0, width = 0, height = 0;
};
void WIN_PlaceWindow(int width, int height, int minWidth, int minHeight, bool search);
// Largest free rectangle search of character mode; returns false when none was found.
bool WIN_FindFreeArea(int width, int height, int minWidth, int minHeight, WinRect* fit, WinRect* fallback);

// ---- Output into the current window --------------------------------------------------------
void WIN_SelectOutputArea(int area);
