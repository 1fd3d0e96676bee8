// Display start-up and the client side of the screen: the capability answer of the SCREEN driver
// and what it selects (GUI or character mode, sizes, glyph codes and style words by display
// version, double-byte lead bytes), key records, the cursor, progress, sound requests, the display
// poll and screen resizing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "win/output.h"

constexpr int WIN_CAPABILITY_BYTES = 369;
constexpr int WIN_CAP_MANUAL_VIEWER = 87;   // nonzero: the display has a viewer for the manual's help file
constexpr int WIN_MAX_KEY_RECORDS = 60;

struct WinKeyRecord {
    std::uint8_t key = 0;
    char label[10] = {};
    std::uint16_t value = 0;
    std::uint16_t eventCode = 0;
};

struct WinScreenState {
    bool answered = false;             // the SCREEN driver answered the capability query
    std::uint8_t caps[WIN_CAPABILITY_BYTES] = {};
    int version = 0;
    int guiMode = 0;                   // 0 character mode, 1 GUI, 2 GUI with extended behaviour
    int pointerMode = 0;               // 0 relative pointer; GUI mode forces 4
    bool absentPointer = true;
    int columns = 80, lines = 24, maxColumns = 80, maxLines = 24;
    int cellWidth = 1, cellHeight = 1;
    int pixelWidth = 80, pixelHeight = 24;
    int pointerRight = 79, pointerBottom = 23;
    bool sendPointerRange = false;
    int classWidth[2] = {1, 1}, classHeight[2] = {1, 1};   // font classes 1 and 2
    std::uint8_t leadBytes[256] = {};
    bool doubleByte = false;
    bool feature49 = false, feature52 = false;
    int graphicRowOption = 0, printerRowOption = 1, graphicCellOption = 0;
    int barMode = 0, soundLevel = 1, screenMode = 2;
    int markSpeed = 5, markMinimum = 64, markAnimation = 2;
    bool mouseAnswered = false;
    // glyph codes and style words
    int softkeySeparator = 4, softkeyLeft = 8, softkeyRight = 14, pressedRight = 15;
    int formMark = 26, buttonRight2 = 27, pressedRight2 = 28;
    int further[4] = {2, 6, 7, 9};
    std::uint16_t styleA = 0x0800, styleB = 0x1000, styleC = 0x0400, styleD = 0x1800, styleE = 0x7E00;
    std::uint16_t sourceStyle[4] = {0x1C00, 0x1C00, 0x1C00, 0x1C00};
    std::uint16_t patternCells[6][5] = {};
    std::uint16_t markerCells[4] = {};
    std::uint16_t kindCells[4] = {};
    std::uint16_t timingPair[2] = {};
    std::uint8_t markerGlyphs[4][5] = {};
    std::vector<WinKeyRecord> keys;
    // cursor and pointer
    int cursorColumn = 0, cursorLine = 0;
    int pointerX = 0, pointerY = 0, cellOffsetX = 0, cellOffsetY = 0;
    std::uint32_t cursorDeadline = 0;
    // character mode: composed screen image and the cells last sent (-1: must be sent)
    std::vector<ScreenCell> image, shadow;
    // GUI mode caches
    std::vector<char> replyText, statusText, segmentText;
    // progress: pending value (-1 none, -2 moving indicator, 0..100), last sent, text, indicator
    int progress = -1, progressSent = -1;
    std::string progressText;
    int indicator = 0, indicatorStep = 5;
    std::uint32_t lastKeepAlive = 0;
    int softkeyLimit = 50;     // the SOFTKEY layout number
    int softkeyPlacement = 1;  // SETUP.SOFTKEY: 1 bottom, 2 right, 3 both
    bool softkeyNames = false; // SETUP.SOFTNAME: the key-name row under the softkeys
    bool trackMode = false;    // SETUP.TRACKMODE
    bool pullDown = false;     // SETUP.PULLDOWN, and the pull-down state it leaves
    bool pullDownState = false;
    int softkeyCapacity = -1;  // GUI: what the main window holds (-1: not reported)
};

WinScreenState& WIN_Screen();
void WIN_ResetScreenState();   // tests: the no-answer defaults, nothing queried

void WIN_StartDisplay();
// Applies a capability answer (payload bytes behind the reply's length word) as start-up does.
// Returns false for a GUI display older than version 33 (the incompatibility screen was sent).
bool WIN_ApplyCapabilities(const std::uint8_t* payload, int length);
void WIN_UpdateScreenPixelSize();
void WIN_ResizeScreen(int columns, int lines);
void WIN_PlaceCursor(int column, int line);
void WIN_SetCursorPos(int column, int line);
void WIN_CenterCursorInCell();
void WIN_InvalidateScreen();
void WIN_InvalidateRect(int right, int bottom, int left, int top);
void WIN_ClearScreenImage();
// Forgets what the display was sent: GUI caches, the shadow, every window's display state.
void WIN_ForceFullRedraw();
int WIN_FindKey(std::uint16_t eventCode);
const char* WIN_KeyLabel(std::uint16_t eventCode);
void WIN_SoundRequest(int code);
void WIN_ShowProgress(int value, const char* text);
void WIN_ClearProgress();
void WIN_DisplayPoll();
bool WIN_AbsolutePointer();
// Softkeys on the softkey line: the layout limit, and at most columns / 10 or (GUI) what the main
// window reported it holds.
int WIN_SoftkeyCount();
void WIN_SetSoftkeyCount(int capacity);
