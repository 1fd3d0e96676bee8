// The character-mode screen update: every shown window, its frame and the bottom lines (state
// line, command line, message line, softkeys) are composed into the screen image, which is
// compared with the shadow of what the display last received; only the differences are sent.
#pragma once

#include "win/output.h"
#include "win/window.h"

// The character-mode part of the screen refresh: display damage and size requests, composition,
// bottom lines, the update list.
void WIN_RefreshCharScreen();
// The frame (title, both scroll bars with their buttons and thumbs) and the visible body of a
// window into the screen image at the window's position.
void WIN_ComposeWindow(WindowRecord* window);
// State line, prompt and command line, message line and softkeys into the screen image.
void WIN_DrawBottomLines();
// Compares columns first..last of one screen line with the shadow and sends the changed cells.
void WIN_DiffScreenLine(int line, int firstColumn, int lastColumn);
// The update list: screen changes (opcode 5) inside the changed rectangle (opcode 12), the
// pointer range (11) once, and the cursor state.
void WIN_UpdateCharScreen();
// The cursor and the input mode (opcodes 9 or 10, then 8) into the list being built.
void WIN_SendCursorState();
// True when the cursor cell or the input mode differ from what the display last received.
bool WIN_CursorStateChanged();
void WIN_ResetCharUpdate();   // tests: nothing counts as sent

// Screen rows of the bottom lines (bottom softkeys, no key-name row, no menu bar).
int WIN_StateLineRow();
int WIN_CommandLineRow();
int WIN_MessageLineRow();
int WIN_SoftkeyRow();
// The softkey fields of the softkey line: the first column of softkey i's 9-cell label field.
struct WinSoftkeyLayout {
    int count = 0;
    int column[50] = {};
    bool leftEdge = false, rightEdge = false;   // the first softkey's left, the last one's right edge
};
WinSoftkeyLayout WIN_SoftkeyFields(int columns);

// Frame glyph sets, chosen by the pointer mode: plain characters (modes 0 and 1), the display
// font's frame codes (2 and 3), its pointer-frame codes (4 and above).
struct WinFrameGlyphs {
    std::uint8_t topLeft, topRight, bottomLeft, bottomRight, horizontal, vertical;
    std::uint8_t titleLeft, titleRight;
    std::uint8_t back, forward, up, down, endButton, track, thumb;
};
const WinFrameGlyphs& WIN_FrameGlyphs(int pointerMode);
// The frame attribute base of a window: frozen, active (being edited), or other.
std::uint32_t WIN_FrameAttribute(const WindowRecord* window);
