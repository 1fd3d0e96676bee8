// BUS: a dump window on a bus. The fixed part holds the bus address of each line, the body its
// bytes as units of one, two or four bytes and as characters; activating a byte composes the
// BUSSET command that changes it.
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "commands/diag/bus.h"
#include "core/args.h"
#include "core/cmd.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "core/services.h"
#include "win/header_lines.h"
#include "win/marks.h"
#include "win/output.h"
#include "win/scroll_lines.h"
#include "win/window.h"
#include "win/winmgr.h"
#include "win/guievent.h"

namespace {

constexpr int kFixedColumns = 24;   // 11 blanks, the 12-character bus address, the separator
constexpr int kAddressColumn = 11;
constexpr int kHeaderLines = WIN_HeaderLinesShowing(1);
// Bounds the bytes of a line as well as the units. A drawn byte's tag is then at most 2 + 127 =
// 129 and fits the eight bits it has in a cell.
constexpr int kMaxUnits = 128;
constexpr int kMaxLine = 254;
// The most bytes one redraw reads from the bus; a larger window body shows a message instead.
constexpr int kMaxRead = 4096;
// Byte k of a line is drawn with tag kFirstTag + k. Text drawn with attribute 0 therefore never
// counts as a byte.
constexpr int kFirstTag = 2;
constexpr int kAutomatic = -1;

// unit is the bytes per hex group and also the access width of the bus reads. top is the address
// of the first line shown; start stays as the command gave it.
struct BusWindow {
    int requestedUnits = kAutomatic;   // 0: chosen once, then kept
    bool ascii = true;
    int hexMode = 1;                   // 0 none, 1 bytes, 2 words, 3 longs
    int unit = 1;
    bool bigEndian = false;
    BusAddress start;
    int units = 1, bytesPerLine = 1, layoutWidth = -1;
    std::uint32_t top = 0;
};
// An entry is made when BUS creates its window and erased by the window's destroyNotify.
// References into a map stay valid while other windows come and go.
std::map<const WindowRecord*, BusWindow> g_windows;
// Needed because the options are read before there is a window to hold them.
BusWindow g_options;   // what the options of the BUS command being read give

// A hex unit takes a blank and two digits per byte, the character column a blank and one cell per
// byte: 16 single bytes need 16 * 3 + 17 = 65 columns.
int LineWidth(const BusWindow& b, int units) {
    return (b.hexMode ? units * (2 * b.unit + 1) : 0) + (b.ascii ? units * b.unit + 1 : 0);
}

void Layout(BusWindow& b, int width) {
    b.layoutWidth = width;
    int u = b.requestedUnits;
    // A requested count is taken even if it is wider than the window, as long as it keeps the two
    // limits. Otherwise the largest power of two that fits is used, or 1: in 80 columns, bytes
    // with characters give 16, since 32 would need 129.
    if (u <= 0 || u * b.unit > kMaxUnits || LineWidth(b, u) > kMaxLine) {
        u = 1;
        for (int p = kMaxUnits; p > 1; p /= 2)
            if (LineWidth(b, p) <= width && LineWidth(b, p) <= kMaxLine) {
                u = p;
                break;
            }
        // Storing the choice makes the request a fixed one, so Redraw no longer adapts it to the
        // window.
        if (b.requestedUnits == 0) b.requestedUnits = u;   // chosen once
    }
    b.units = u;
    b.bytesPerLine = u * b.unit;
    // The first line begins at a multiple of its length, so with 16 bytes a start of 0x1234 shows
    // from 0x1230. A new layout thus also returns the window to its start address.
    b.top = b.start.address - b.start.address % static_cast<std::uint32_t>(b.bytesPerLine);
}

// The byte shown at display position i of a unit: big-endian in memory order, little-endian from
// the highest-addressed byte down.
int ByteOfPosition(const BusWindow& b, int i) { return b.bigEndian ? i : b.unit - 1 - i; }

void PutHex(std::uint8_t v) {
    static const char kHex[] = "0123456789ABCDEF";
    WIN_PutChar(kHex[v >> 4]);
    WIN_PutChar(kHex[v & 15]);
}

int Redraw(WindowRecord* w) {
    BusWindow& b = g_windows[w];
    const int width = w->geometry.width - w->maxFixedColumns;
    // Only automatic windows follow a change of width; the others keep the layout made when they
    // were created.
    if (b.layoutWidth != width && b.requestedUnits == kAutomatic) Layout(b, width);
    static const char kHex[] = "0123456789ABCDEF";
    const int heading = w->maxHeaderLines - 1;
    WIN_SelectOutputArea(0);
    WIN_SetPosition(0, heading);
    WIN_SetAttribute(0);
    WIN_PutString("              address  ");
    WIN_SetPosition(kFixedColumns - 1, heading);
    WIN_PutChar(WIN_GLYPH_SEPARATOR);
    WIN_SelectOutputArea(1);
    WIN_SetPosition(0, heading);
    if (b.hexMode)
        for (int u = 0; u < b.units; ++u) {
            WIN_PutChar(' ');
            for (int i = 0; i < b.unit; ++i) {
                // The heading follows the byte order of the digits below it: a little-endian long
                // is headed 3 2 1 0. Each digit and its blank take the two columns of one byte.
                WIN_PutChar(kHex[(u * b.unit + ByteOfPosition(b, i)) & 15]);
                WIN_PutChar(' ');
            }
        }
    if (b.ascii) {
        WIN_PutChar(' ');
        for (int i = 0; i < b.bytesPerLine; ++i) WIN_PutChar(kHex[i & 15]);
    }
    WIN_FillToEndOfLine(WIN_BlankCell());

    const int lines = w->geometry.height - w->geometry.headerLines;
    const std::int64_t n = static_cast<std::int64_t>(lines) * b.bytesPerLine;
    // No body line is visible, so there is nothing to read.
    if (n <= 0) return 1;
    WIN_SelectOutputArea(3);
    // Checked before the buffer is allocated and before the bus is touched.
    if (n > kMaxRead) {
        WIN_SetPosition(0, w->scrollLine);
        WIN_PutString("too large");
        WIN_FillToEndOfLine(WIN_BlankCell());
        WIN_ClearToBottom();
        return 1;
    }
    std::vector<std::uint8_t> data(static_cast<std::size_t>(n));
    // One read serves all lines, and its access width is the unit shown, not single bytes.
    DIAG_ReadBus(BusAddress{b.top, b.start.kind}, data.data(), static_cast<int>(n), b.unit);
    for (int row = 0; row < lines; ++row) {
        // The 32-bit address wraps, so lines past 0xFFFFFFFF go on at 0.
        const std::uint32_t address = b.top + static_cast<std::uint32_t>(row * b.bytesPerLine);
        const std::uint8_t* bytes = data.data() + static_cast<std::ptrdiff_t>(row) * b.bytesPerLine;
        WIN_SelectOutputArea(2);
        WIN_SetAttribute(0);
        WIN_SetPosition(kAddressColumn, w->scrollLine + row);
        char text[16];
        BUS_FormatAddress(BusAddress{address, b.start.kind}, text);
        WIN_PutString(text);
        WIN_PutChar(WIN_GLYPH_SEPARATOR);
        WIN_SelectOutputArea(3);
        WIN_SetPosition(0, w->scrollLine + row);
        if (b.hexMode)
            for (int u = 0; u < b.units; ++u) {
                WIN_SetAttribute(0);
                WIN_PutChar(' ');
                for (int i = 0; i < b.unit; ++i) {
                    const int offset = u * b.unit + ByteOfPosition(b, i);
                    // The tag goes into the top eight bits, where CursorByte finds it again. It is
                    // the offset in memory, not the place on the screen, so a byte has the same
                    // tag in the hex and the character column.
                    WIN_SetAttribute(static_cast<std::uint32_t>(kFirstTag + offset) << 24);
                    PutHex(bytes[offset]);
                }
            }
        if (b.ascii) {
            WIN_SetAttribute(0);
            WIN_PutChar(' ');
            for (int i = 0; i < b.bytesPerLine; ++i) {
                WIN_SetAttribute(static_cast<std::uint32_t>(kFirstTag + i) << 24);
                WIN_PutChar(bytes[i] >= 32 && bytes[i] < 127 ? bytes[i] : '.');
            }
        }
        WIN_SetAttribute(0);
        WIN_FillToEndOfLine(WIN_BlankCell());
    }
    return 1;
}

// The window keeps no scroll line of its own: a delta moves the top address by whole lines.
void Scroll(WindowRecord* w, int) {
    BusWindow& b = g_windows[w];
    std::int64_t dy = WIN_TakeScrollLines(w);
    // A scroll up stops at address 0: with top at 0x20 and 16 bytes a line, a delta of -5 becomes
    // -2.
    if (dy < 0 && -dy * b.bytesPerLine > static_cast<std::int64_t>(b.top)) dy = -static_cast<std::int64_t>(b.top) / b.bytesPerLine;
    if (dy == 0) return;
    // The cast turns a negative distance into its 32-bit complement, so the addition moves top
    // down.
    b.top += static_cast<std::uint32_t>(dy * b.bytesPerLine);
    w->changeFlags |= WIN_CH_REDRAW;
}

// The byte offset in its line of the cell under the window's cursor, -1 for none; `ascii` tells
// which column it is in.
int CursorByte(const WindowRecord* w, bool* ascii) {
    // at() requires that the window is still registered; only windows made by BUS are.
    const BusWindow& b = g_windows.at(w);
    // The cursor may lie outside the cell buffer, or there may be no buffer yet; both count as no
    // byte.
    if (!w->cells || w->cursorColumn < 0 || w->cursorLine < 0 || w->cursorColumn >= w->bufferColumns ||
        w->cursorLine >= w->bufferLines)
        return -1;
    const ScreenCell cell = w->cells[w->cursorLine * w->bufferColumns + w->cursorColumn];
    const int tag = static_cast<int>(cell >> 24);
    if (tag < kFirstTag || tag >= kFirstTag + b.bytesPerLine) return -1;
    // The tag alone cannot tell the two columns apart, so the position in the body decides, with
    // sideways scrolling added back. With 16 single bytes the hex part is 48 columns wide and the
    // characters begin at column 49.
    const int hexWidth = b.hexMode ? b.units * (2 * b.unit + 1) : 0;
    *ascii = w->cursorColumn - w->maxFixedColumns + w->scrollColumn >= hexWidth;
    return tag - kFirstTag;
}

void ComposeSet(WindowRecord* w) {
    const BusWindow& b = g_windows.at(w);
    bool ascii = false;
    const int offset = CursorByte(w, &ascii);
    if (offset < 0) return;
    const int row = w->cursorLine - w->maxHeaderLines;
    std::uint32_t address = b.top + static_cast<std::uint32_t>(row * b.bytesPerLine + offset);
    // A hex cell stands for its whole unit: in longs, a click on offset 6 gives the address of
    // offset 4. A character cell keeps its own byte.
    if (!ascii) address -= address % static_cast<std::uint32_t>(b.unit);
    char text[16];
    BUS_FormatAddress(BusAddress{address, b.start.kind}, text);
    std::string line = std::string("BUSSET ") + text;
    if (ascii || !b.hexMode) {
        line += " \"";
        // The cursor is placed after the opening quote, so what is typed lands between the quotes.
        const int cursor = static_cast<int>(line.size());
        CBF_SetCommandLine((line + "\" ").c_str(), cursor);
        return;
    }
    // The value has to be written in the size and byte order shown, such as " %BE %LONG"; single
    // bytes need neither.
    if (b.unit > 1) line += std::string(b.bigEndian ? " %BE" : "") + (b.unit == 2 ? " %WORD" : " %LONG");
    line += ' ';
    CBF_SetCommandLine(line.c_str(), static_cast<int>(line.size()));
}

int WindowProc(WindowRecord* w, int message) {
    bool ascii = false;
    switch (message) {
    case WIN_MSG_PRESS:
        // A press beside the bytes is left unhandled, and the window is not activated.
        if (CursorByte(w, &ascii) < 0) return 0;
        WIN_ActivateWindow(w);
        return 1;
    case WIN_MSG_DOUBLE: ComposeSet(w); return 1;
    default: return 0;
    }
}

int Option(CommandValue v) {
    switch (v) {
    case 0: g_options.hexMode = 0; break;
    case 1: case 2: case 3:
        // The value is the hex mode itself, and the unit follows as 1, 2 or 4 bytes. NoHex changes
        // only the mode, so a unit given with it still sets the access width.
        g_options.hexMode = static_cast<int>(v);
        g_options.unit = v == 3 ? 4 : static_cast<int>(v);
        break;
    case 4: g_options.bigEndian = true; break;
    case 5: g_options.bigEndian = false; break;
    case 6: g_options.ascii = false; break;
    default: {
        static const CommandEntry kWidth[] = {{CMD_REMEMBER, nullptr, nullptr, "  <n>    ", 0, nullptr, nullptr},
                                              {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr}};
        const std::uint32_t type = CBF_ReadOptionalValue(PAR_BITS_INTCLASS, kWidth);
        // WIDTH without a number gives 0, which Layout replaces by its first choice; without the
        // option the count stays automatic.
        g_options.requestedUnits = type & PAR_BITS_INTCLASS ? static_cast<int>(CBF_Result().value.i) : 0;
        break;
    }
    }
    return 1;
}

const CommandEntry kOptions[] = {
    {CMD_KEYWORD, "NH", "NOHEX", "  NoHex  ", 0, Option, nullptr},
    {CMD_KEYWORD, "B", "BYTE", "  Byte   ", 1, Option, nullptr},
    {CMD_KEYWORD, "W", "WORD", "  Word   ", 2, Option, nullptr},
    {CMD_KEYWORD, "L", "LONG", "  Long   ", 3, Option, nullptr},
    {CMD_KEYWORD, "BE", nullptr, "   BE    ", 4, Option, nullptr},
    {CMD_KEYWORD, "LE", nullptr, "   LE    ", 5, Option, nullptr},
    {CMD_KEYWORD, "NA", "NOASCII", " NoAscii ", 6, Option, nullptr},
    {CMD_KEYWORD, "WIDTH", nullptr, "  WIDTH  ", 7, Option, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

}  // namespace

int DIAG_BusWindow(CommandValue) {
    // Clears what the last BUS command, or one that failed halfway, left behind.
    g_options = BusWindow{};
    const BusArgument a = DIAG_ReadBusArgument(DIAG_ARG_ADDRESS | DIAG_ARG_OPTIONS);
    CBF_ReadOptions(kOptions);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    WindowRecord* w = WIN_CreateWindow(0, kFixedColumns, kHeaderLines, 0, 0, 0);
    if (!w) return 1;
    BusWindow& b = g_windows[w];
    b = g_options;
    // BUS without an argument starts from a default address.
    b.start = a.present ? a.start : BusAddress{};
    // Must be done here, since Redraw never lays out a window with a fixed count. The lower bound
    // of 1 covers a window no wider than its fixed part.
    Layout(b, std::max(1, w->geometry.width - w->geometry.fixedColumns));
    w->contentHeight = WIN_UNKNOWN_SIZE;
    w->title = "BUS";
    w->redraw = Redraw;
    w->scrollProc = Scroll;
    w->windowProc = WindowProc;
    // Without this the map would keep the entry under a pointer to a window that is gone.
    w->destroyNotify = [](WindowRecord* win) { g_windows.erase(win); };
    WIN_ShowNewWindow();
    return 1;
}
