// The inspection windows of the display's attributes and characters: COLOR shows the attributes
// 0x00..0xEF as their own numbers drawn in them, CHSET every character in every attribute.
#include <algorithm>
#include <cstdio>

#include "commands/diag/diag.h"
#include "core/args.h"
#include "core/cmd.h"
#include "win/output.h"
#include "win/window.h"
#include "win/winmgr.h"

namespace {

constexpr int kColorRows = 15;   // attributes 0x00..0xEF
constexpr int kAttributes = 240;
constexpr int kPerRow = 16;
constexpr int kCharsetLines = kAttributes * kPerRow;
constexpr int kColorLabel = 3;     // "E0" and the separator
constexpr int kCharsetLabel = 6;   // "EF/F0" and the separator

void Label(const char* text, int row, int column) {
    WIN_SelectOutputArea(2);
    WIN_SetAttribute(0);
    WIN_SetPosition(0, row);
    WIN_PutString(text);
    WIN_SetPosition(column, row);
    WIN_PutChar(WIN_GLYPH_SEPARATOR);
}

int ColorRedraw(WindowRecord* w) {
    WIN_SelectOutputArea(1);
    WIN_SetAttribute(0);
    WIN_SetPosition(0, 0);
    WIN_PutString("00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F");
    WIN_FillToEndOfLine(WIN_BlankCell());
    for (int row = 0; row < kColorRows; ++row) {
        char text[4];
        std::snprintf(text, sizeof text, "%02X", row * kPerRow);
        Label(text, row, kColorLabel - 1);
        WIN_SelectOutputArea(3);
        WIN_SetPosition(0, row);
        for (int i = 0; i < kPerRow; ++i) {
            const int attribute = row * kPerRow + i;
            std::snprintf(text, sizeof text, "%02X", attribute);
            WIN_SetAttribute(static_cast<std::uint32_t>(attribute) << 8);
            WIN_PutString(text);
            WIN_SetAttribute(0);
            WIN_PutChar(' ');
        }
        WIN_FillToEndOfLine(WIN_BlankCell());
    }
    // The attributes may change with the display's settings: shown live.
    w->changeFlags |= WIN_CH_REDRAW;
    return 1;
}

int CharsetRedraw(WindowRecord* w) {
    const int first = std::max(0, w->scrollLine);
    const int last = std::min(kCharsetLines, first + w->geometry.height - w->maxHeaderLines);
    for (int k = first; k < last; ++k) {
        const int attribute = k / kPerRow, code = (k % kPerRow) * kPerRow;
        char text[8];
        std::snprintf(text, sizeof text, "%02X/%02X", attribute, code);
        Label(text, k, kCharsetLabel - 1);
        WIN_SelectOutputArea(3);
        WIN_SetPosition(0, k);
        WIN_SetAttribute(static_cast<std::uint32_t>(attribute) << 8);
        for (int c = 0; c < kPerRow; ++c) WIN_PutCell(static_cast<ScreenCell>(code + c) | static_cast<ScreenCell>(attribute) << 8);
        WIN_SetAttribute(0);
        WIN_FillToEndOfLine(WIN_BlankCell());
    }
    return 1;
}

WindowRecord* Open(int labelColumns, int headerLines, int width, int height, const char* title) {
    WindowRecord* w = WIN_CreateWindow(0, labelColumns, headerLines, 0, 0, 0);
    if (!w) return nullptr;
    w->requestedWidth = width;
    w->requestedHeight = std::min(height, 25);
    w->contentHeight = height;
    w->title = title;
    return w;
}

int Color(CommandValue) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    WindowRecord* w = Open(kColorLabel, 1, kColorLabel + 3 * kPerRow, kColorRows, "COLOR");
    if (!w) return 1;
    w->redraw = ColorRedraw;
    WIN_ShowNewWindow();
    return 1;
}

int Charset(CommandValue) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    WindowRecord* w = Open(kCharsetLabel, 0, kCharsetLabel + kPerRow, kCharsetLines, "CHSET");
    if (!w) return 1;
    w->redraw = CharsetRedraw;
    w->scrollProc = [](WindowRecord* win, int) { WIN_ScrollWindowBy(win); };
    WIN_ShowNewWindow();
    return 1;
}

const CommandEntry kTable[] = {
    {CMD_COMMAND, "COLOR", nullptr, "  COLOR  ", 0, Color, nullptr},
    {CMD_COMMAND, "CHSET", nullptr, "  CHSET  ", 0, Charset, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

}  // namespace

const CommandEntry* DIAG_InspectionWindowTable() { return kTable; }
