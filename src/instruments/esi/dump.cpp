// The EPROM simulator's memory window (Data.dump): simulator memory as hexadecimal units and
// characters read through the memory path, the address of each line in the fixed left area, and
// a Data.Set for the unit under the cursor put into the command line.
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "core/args.h"
#include "core/cmd.h"
#include "core/exprvalue.h"
#include "core/screencell.h"
#include "expr/expr.h"
#include "instruments/esi/esi.h"
#include "win/marks.h"
#include "win/output.h"
#include "win/scroll_lines.h"
#include "win/window.h"
#include "win/window_draw.h"
#include "win/winmgr.h"
#include "win/guievent.h"

namespace {

constexpr int kAddressColumns = 13;
constexpr int kMaxLineBytes = 128, kMaxLineWidth = 254;
constexpr std::uint32_t kMaxRead = 4096;
constexpr int kTagBase = 2;
enum : int { kCharacter = 0, kByte = 1, kWord = 5, kLong = 6 };
constexpr std::uint8_t kStatusRunning = 6, kStatusLocked = 13;

struct Settings {
    int width = -1, kind = kByte, size = 1;
    bool ascii = true;
};
Settings g_set;

struct Dump {
    Settings s;
    int units = 16, bytesPerLine = 16, rememberedWidth = 0;
    AddressValue start{}, cursor{};
    std::uint32_t first = 0;
    int cursorKind = -1;   // none
};
std::map<WindowRecord*, Dump> g_windows;

int CellsPerUnit(const Settings& s) { return s.kind ? 2 * s.size + 1 : 0; }
int LineWidth(const Settings& s, int units) { return units * CellsPerUnit(s) + (s.ascii ? units * s.size : 0); }

void Layout(Dump& d, int windowWidth) {
    const Settings& s = d.s;
    d.units = ESI_DumpUnitsPerLine(windowWidth, s.width, s.kind ? s.size : 0, s.size, s.ascii);
    if (s.width <= 0 || s.width * s.size > kMaxLineBytes || LineWidth(s, s.width) > kMaxLineWidth)
        d.rememberedWidth = windowWidth - kAddressColumns;
    d.bytesPerLine = d.units * s.size;
    d.first = d.start.offset - d.start.offset % static_cast<std::uint32_t>(d.bytesPerLine);
}

// The bytes of a unit from its first shown to its last: words and longs from the highest address.
int ByteOfUnit(const Settings& s, int k) { return s.kind == kByte || !s.kind ? k : s.size - 1 - k; }

std::string Hex2(std::uint8_t b) {
    char t[4];
    std::snprintf(t, sizeof t, "%02X", b);
    return t;
}

int Redraw(WindowRecord* w) {
    auto it = g_windows.find(w);
    if (it == g_windows.end()) return 1;
    Dump& d = it->second;
    const int body = w->geometry.width - w->geometry.fixedColumns;
    if (d.s.width == -1 && body != d.rememberedWidth) Layout(d, w->geometry.width);
    const int lines = std::max(0, w->geometry.height - w->geometry.headerLines) + 1;
    const std::uint64_t amount = std::uint64_t(lines) * static_cast<std::uint64_t>(d.bytesPerLine);
    WIN_SelectOutputArea(3);
    if (amount == 0) return 1;
    if (amount > kMaxRead) {
        WIN_ShowTextInWindow("too large");
        return 1;
    }
    std::vector<std::uint8_t> bytes(amount);
    const int status = ESI_ReadMemory({d.first, d.start.access}, bytes.data(), static_cast<std::uint32_t>(amount));
    if (status != 1) {
        WIN_ShowTextInWindow(status == kStatusRunning || status == kStatusLocked ? "inaccessible" : ESI_StateLineText());
        return 1;
    }
    const Settings& s = d.s;
    WIN_SelectOutputArea(0);
    WIN_SetPosition(0, w->maxHeaderLines - 1);
    WIN_PutText("    address");
    WIN_FillToEndOfLine(WIN_BlankCell());
    WIN_SelectOutputArea(1);
    WIN_SetPosition(0, w->maxHeaderLines - 1);
    std::string header;
    static const char kDigits[] = "0123456789ABCDEF";
    if (s.kind)
        for (int u = 0; u < d.units; ++u) {
            for (int k = 0; k < s.size; ++k) header += std::string(" ") + kDigits[(u * s.size + ByteOfUnit(s, k)) & 15];
            header += ' ';
        }
    if (s.ascii)
        for (int i = 0; i < d.bytesPerLine; ++i) header += kDigits[i & 15];
    WIN_PutText(header);
    WIN_FillToEndOfLine(WIN_BlankCell());
    const OutputDevice& out = WIN_Output();
    for (int line = std::max(0, out.clipTop); line <= out.clipBottom && line < lines; ++line) {
        const std::uint64_t at = std::uint64_t{d.first} + static_cast<std::uint64_t>(line) * static_cast<std::uint64_t>(d.bytesPerLine);
        WIN_SelectOutputArea(2);
        WIN_SetPosition(0, line);
        if (at <= 0xFFFFFFFFu) WIN_PutText(ESI_FormatAddress({static_cast<std::uint32_t>(at), d.start.access}));
        WIN_FillToEndOfLine(WIN_BlankCell());
        WIN_SelectOutputArea(3);
        WIN_SetPosition(0, line);
        const std::uint8_t* row = bytes.data() + static_cast<std::size_t>(line) * static_cast<std::size_t>(d.bytesPerLine);
        auto beyond = [&](int i) { return at + static_cast<std::uint64_t>(i) > 0xFFFFFFFFu; };
        if (s.kind)
            for (int u = 0; u < d.units; ++u) {
                for (int k = 0; k < s.size; ++k) {
                    const int i = u * s.size + ByteOfUnit(s, k);
                    WIN_SetAttribute(static_cast<std::uint32_t>(kTagBase + i) << 24);
                    WIN_PutString(beyond(i) ? "  " : Hex2(row[i]).c_str());
                }
                WIN_SetAttribute(0);
                WIN_PutChar(' ');
            }
        if (s.ascii)
            for (int i = 0; i < d.bytesPerLine; ++i) {
                WIN_SetAttribute(static_cast<std::uint32_t>((kTagBase + d.bytesPerLine + i) & 0xFF) << 24);
                WIN_PutChar(beyond(i) ? ' ' : WIN_TranslateChar(row[i]));
            }
        WIN_SetAttribute(0);
        WIN_FillToEndOfLine(WIN_BlankCell());
    }
    return 1;
}

void Scroll(WindowRecord* w, int) {
    auto it = g_windows.find(w);
    if (it == g_windows.end()) return;
    Dump& d = it->second;
    std::int64_t dy = WIN_TakeScrollLines(w);
    const std::int64_t bpl = d.bytesPerLine;
    if (dy < 0 && -dy * bpl > static_cast<std::int64_t>(d.first)) dy = -static_cast<std::int64_t>(d.first) / bpl;
    if (dy == 0) return;
    d.first += static_cast<std::uint32_t>(dy * bpl);
    d.start.offset += static_cast<std::uint32_t>(dy * bpl);
    w->changeFlags |= WIN_CH_REDRAW;
}

// The unit or character under the window's cursor.
bool CursorAt(WindowRecord* w, Dump& d) {
    const int column = w->cursorColumn + w->scrollColumn - w->geometry.fixedColumns;
    const int line = w->cursorLine - w->geometry.headerLines + w->scrollLine;
    if (column < 0 || line < 0) return false;
    const int hex = d.s.kind ? d.units * CellsPerUnit(d.s) : 0;
    const std::uint32_t lineAddress = d.first + static_cast<std::uint32_t>(line * d.bytesPerLine);
    if (column < hex) {
        d.cursor = {lineAddress + static_cast<std::uint32_t>(column / CellsPerUnit(d.s) * d.s.size), d.start.access};
        d.cursorKind = d.s.kind;
    } else if (d.s.ascii && column - hex < d.bytesPerLine) {
        d.cursor = {lineAddress + static_cast<std::uint32_t>(column - hex), d.start.access};
        d.cursorKind = kCharacter;
    } else {
        return false;
    }
    return true;
}

int WindowProc(WindowRecord* w, int message) {
    auto it = g_windows.find(w);
    if (it == g_windows.end()) return 0;
    Dump& d = it->second;
    if (message == WIN_MSG_PRESS) {
        if (!CursorAt(w, d)) return 0;
        WIN_ActivateWindow(w);
        return 1;
    }
    if (message == WIN_MSG_DOUBLE && d.cursorKind >= 0) {
        ESI_DumpEditText(d.cursor, d.cursorKind);
        return 1;
    }
    return 0;
}

void Destroyed(WindowRecord* w) { g_windows.erase(w); }

int UnitOption(CommandValue v) {
    g_set.kind = static_cast<int>(v >> 8);
    g_set.size = static_cast<int>(v & 0xFF);
    return 0;
}
int NoAsciiOption(CommandValue) {
    g_set.ascii = false;
    return 0;
}
const CommandEntry kWidthPrompt[] = {
    {CMD_REMEMBER, nullptr, nullptr, " <value> ", 0, nullptr, nullptr},
    {CMD_KEYWORD, "", nullptr, "  auto   ", 0, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
int WidthOption(CommandValue) {
    g_set.width = CBF_ReadOptionalValue(PAR_BIT_HEX | PAR_BIT_INTEGER, kWidthPrompt) == PAR_BIT_EMPTY
                      ? 0
                      : static_cast<int>(PAR_Result().value.i);
    return 0;
}
const CommandEntry kOptions[] = {
    {CMD_KEYWORD, "NH", "NOHEX", "  NOHEX  ", 0x001, UnitOption, "emu:d.nohex"},
    {CMD_KEYWORD, "B", "BYTE", "  BYTE   ", 0x101, UnitOption, "emu:d.byte"},
    {CMD_KEYWORD, "W", "WORD", "  WORD   ", 0x502, UnitOption, "emu:d.word"},
    {CMD_KEYWORD, "L", "LONG", "  LONG   ", 0x604, UnitOption, "emu:d.long"},
    {CMD_KEYWORD, "NA", "NOASCII", " NOASCII ", 0, NoAsciiOption, "emu:d.noascii"},
    {CMD_KEYWORD, "WIDTH", nullptr, "  WIDTH  ", 0, WidthOption, "emu:d.width"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

}  // namespace

int ESI_DumpUnitsPerLine(int windowWidth, int setting, int hexSize, int size, bool ascii) {
    const Settings s{setting, hexSize ? kByte : 0, size, ascii};
    if (setting > 0 && setting * size <= kMaxLineBytes && LineWidth(s, setting) <= kMaxLineWidth) return setting;
    const int room = windowWidth - kAddressColumns;
    for (int units = kMaxLineBytes; units > 1; units /= 2)
        if (units * size <= kMaxLineBytes && LineWidth(s, units) <= room && LineWidth(s, units) < 255) return units;
    return 1;
}

void ESI_DumpEditText(AddressValue address, int kind) {
    std::string text = ESI_FormatAddress(address);
    text.erase(0, text.find_first_not_of(' '));
    int cursor = -1;
    if (kind == kCharacter) text += " \"\"", cursor = 14;
    else if (kind == kWord) text += " %WORD %LE", cursor = 255;
    else if (kind == kLong) text += " %LONG %LE", cursor = 255;
    WIN_EditCommandText("D.S ", text.c_str(), cursor);
}

int ESI_DumpCommand(std::intptr_t) {
    g_set = Settings{};
    const std::uint32_t type = ESI_ReadAddressArg(CBF_ARG_EMPTY | CBF_ARG_OPTIONS | PAR_BIT_ADDRESS);
    AddressValue start{0, ESI_PLAIN_CLASS};
    if (type == PAR_BIT_ADDRESS)
        start = {static_cast<std::uint32_t>(PAR_Result().value.adr.address), PAR_Result().value.adr.access};
    CBF_ReadOptions(kOptions);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    WindowRecord* w = WIN_CreateWindow(WIN_CF_REUSE, kAddressColumns, 2, 0, 0, 0);
    if (!w) return 1;
    Dump& d = g_windows[w];
    d = Dump{};
    d.s = g_set;
    d.start = start;
    Layout(d, w->geometry.width);
    w->title = "Data.dump";
    w->contentWidth = LineWidth(d.s, d.units);
    w->contentHeight = WIN_UNKNOWN_SIZE;
    w->redraw = Redraw;
    w->scrollProc = Scroll;
    w->windowProc = WindowProc;
    w->destroyNotify = Destroyed;
    WIN_ShowNewWindow();
    return 1;
}

void ESI_ResetDumpForTests() {
    g_windows.clear();
    g_set = Settings{};
}
