// The inspection windows: PDIAG the interpreter's argument stack, XDIAG the window manager's
// state, WDIAG the top window's record, COLOR the attributes 0x00..0xEF as their own numbers drawn
// in them, CHSET every character in every attribute. They show the live state.
#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "commands/diag/diag_commands.h"
#include "core/args.h"
#include "core/argstack.h"
#include "core/cmd.h"
#include "core/timing.h"
#include "win/input_queue.h"
#include "win/msgline.h"
#include "win/output.h"
#include "win/window.h"
#include "win/window_system.h"
#include "win/winmgr.h"

namespace {

// COLOR asks for this many lines plus a header. CHSET takes sixteen lines for each attribute, so
// its list is 240 * 16 = 3840 lines long, and the line number alone gives attribute and character
// code.
constexpr int kColorRows = 15;   // attributes 0x00..0xEF
constexpr int kAttributes = 240;
constexpr int kPerRow = 16;
constexpr int kCharsetLines = kAttributes * kPerRow;
constexpr int kColorLabel = 3;     // "E0" and the separator
constexpr int kCharsetLabel = 6;   // "EF/F0" and the separator

// Draws a row's label and its separator. Areas 1, 2 and 3 serve here for the header, the labels
// and the data; this returns with area 2 selected, so the caller must select area 3 and set a
// position before it writes the row's data.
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
            // The attribute sits above the character byte: 0x2F is passed as 0x2F00. It goes back
            // to 0 after the two digits, so that the gap between the numbers stays plain.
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

// ---- Windows of labelled rows ----------------------------------------------------------------------

constexpr int kRowLabel = 10;      // nine characters and the separator
constexpr int kRecordLabel = 16;   // WDIAG's fifteen
using Rows = std::vector<std::pair<std::string, std::string>>;

// The separator goes right after the label's last character, so the labels carry blanks at their
// end to keep the separators in one column.
void DrawRows(WindowRecord* w, const Rows& rows) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int line = static_cast<int>(i);
        Label(rows[i].first.c_str(), line, static_cast<int>(rows[i].first.size()));
        WIN_SelectOutputArea(3);
        WIN_SetAttribute(0);
        WIN_SetPosition(0, line);
        WIN_PutString(rows[i].second.c_str());
        WIN_FillToEndOfLine(WIN_BlankCell());
    }
    // The number of rows can differ from one redraw to the next: what a longer list left below is
    // cleared, and contentHeight follows the new count. WIN_CH_REDRAW is set again each time to
    // keep the display live.
    WIN_SelectOutputArea(3);
    WIN_SetPosition(0, static_cast<int>(rows.size()));
    WIN_ClearToBottom();
    w->contentHeight = static_cast<int>(rows.size());
    w->changeFlags |= WIN_CH_REDRAW;
}

// Gives at least `digits` hex digits, and a value that needs more is not cut: Hex(0x2A, 4) is
// 002A, Hex(0x12345, 4) is 12345.
std::string Hex(std::uint32_t v, int digits) {
    char text[12];
    std::snprintf(text, sizeof text, "%0*X", digits, v);
    return text;
}

// A row with a letter at each column, blanks elsewhere.
void Mark(std::string& row, int column, char c) {
    // A negative column is ignored. A later mark in the same column replaces the earlier one,
    // which ArgumentRows uses for nested items.
    if (column < 0) return;
    if (static_cast<int>(row.size()) <= column) row.resize(static_cast<std::size_t>(column) + 1, ' ');
    row[static_cast<std::size_t>(column)] = c;
}

// Dashes stand for a record whose label is null, empty or blank, so that it still shows in a list
// of labels.
std::string RecordLabel(const CommandEntry* e) {
    if (!e->label || !*e->label) return "---------";
    std::string l = e->label;
    return l.find_first_not_of(' ') == std::string::npos ? "---------" : l;
}

// The marker rows hold a letter in the column of the character they refer to, so Pointer and Items
// read against the CBF-Line row. After them come two rows for each argument context, the bottom of
// the stack first. Without a stack `top` is -1 and both loops are skipped.
Rows ArgumentRows() {
    Rows rows;
    const char* line = CBF_LineStart();
    std::string pointer, items;
    Mark(pointer, static_cast<int>(CBF_Cursor() - line), 'P');
    std::string cursors;
    if (WIN_WindowMode() == 16) Mark(cursors, CBF_CommandLineCursor(), 'C');
    rows.push_back({"WIN-Line ", WIN_MessageLineText() + "  " + CBF_CommandLineText()});
    rows.push_back({"Cursors  ", cursors});
    rows.push_back({"CBF-Line ", line});
    rows.push_back({"Pointer  ", pointer});
    const ArgumentStack* stack = CBF_ArgumentStack();
    const int top = stack ? stack->top : -1;
    for (int i = 0; i <= top; ++i) {
        const ArgumentContext& a = stack->entries[i];
        // A negative end means that the item runs to the end of the line. Higher entries are
        // marked later and overwrite lower ones: A over columns 0 to 11 and B over 6 to 9 give
        // AAAAAABBBBAA.
        const int end = a.end < 0 ? static_cast<int>(std::char_traits<char>::length(line)) : a.end;
        for (int c = a.start; c < end; ++c) Mark(items, c, static_cast<char>('A' + i));
    }
    rows.push_back({"Items    ", items});
    for (int i = 0; i <= top; ++i) {
        const ArgumentContext& a = stack->entries[i];
        std::string labels;
        int n = 0;
        // A description is an array of records ended by one with flags 0. The list stops after
        // eight labels to keep the row short.
        for (const CommandEntry* e = a.description; e && e->flags && n < 8; ++e, ++n) labels += (n ? ", " : "") + RecordLabel(e);
        char span[48];
        std::snprintf(span, sizeof span, "        from: %03d-", a.start);
        std::string from = span;
        if (a.end < 0) {
            from += "END";
        } else {
            std::snprintf(span, sizeof span, "%03d", a.end);
            from += span;
        }
        from += "  last: " + std::string(a.record ? RecordLabel(a.record) : "nothing");
        rows.push_back({std::string("Item ") + static_cast<char>('A' + i) + "   ", labels});
        // The top is tested first, so a single item is marked Top and not Bottom.
        rows.push_back({i == top ? " Top     " : i == 0 ? " Bottom  " : "         ", from});
    }
    return rows;
}

const char* ModeName(int mode) {
    switch (mode) {
        case 0: return "TOPLEVEL";
        case 1: case 2: return "MOVE/CHANGE";
        case 3: return "SOURCE";
        case 4: return "HEAD";
        case 16: return "BUFFER";
        default: return "undefined";
    }
}

// Rows of state this system does not keep (the data and source cursors while inactive, a token
// list, a hardware table, the loaders' overflow words) stay empty.
Rows ManagerRows() {
    std::string queue;
    for (int i = 0; i < WIN_QueueLength(); ++i) queue += Hex(WIN_PeekQueue(i), 4) + " ";
    const WinCursorPosition& c = WIN_CursorPosition();
    const char* topic = CBF_HelpTopic();
    // Rows without a value are still listed, so that a row keeps its place from one redraw to the
    // next. The Character row is filled outside GUI mode only.
    return Rows{
        {"Queue    ", queue},
        {"Screen C.", std::to_string(c.column) + "," + std::to_string(c.line)},
        {"Data C.  ", ""},
        {"Source C.", ""},
        {"Character", !WIN_GuiMode() ? Hex(static_cast<std::uint32_t>(c.cell), 8) : ""},
        {"Token    ", ""},
        {"Win-State", ModeName(WIN_WindowMode())},
        {"Help-S   ", topic && *topic ? topic : "undef."},
        {"Message-S", WIN_MessageLineText()},
        {"Timer    ", std::to_string(HOST_GetTickCount()) + " ms"},
        {"HsTimer  ", std::to_string(HOST_GetMicroseconds()) + " us"},
        {"Hardware ", ""},
        {"_Value1  ", ""},
        {"_Value2  ", ""},
    };
}

// Two fields as 32-bit hex words; a wider or negative value keeps its low 32 bits, so -1 reads
// FFFFFFFF.
std::string Pair(std::int64_t x, std::int64_t y) {
    char text[40];
    std::snprintf(text, sizeof text, "%08X  %08X", static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
    return text;
}
std::string DecimalPair(int x, int y) {
    char text[24];
    std::snprintf(text, sizeof text, "%05d     %05d", x, y);
    return text;
}

// The pairs of the top window's record under the row labels; then its cells as a hex dump, as far
// as this window is high.
Rows RecordRows(const WindowRecord* self) {
    // The inspection window is skipped if it heads the list, so that the first other window is
    // shown instead. A null from WIN_WindowAt ends the search and means that there is none.
    const WindowRecord* t = nullptr;
    for (int i = 0; (t = WIN_WindowAt(i)) && t == self; ++i) {
    }
    if (!t) return Rows{{"item     ", "no window"}};
    const WindowGeometry& g = t->geometry;
    Rows rows{
        {"mode    overlap", Pair(t->kind, t->coverage)},
        {"hidden  lockupd", Pair(t->visibility, t->freeze)},
        {"signal  magic  ", Pair(t->changeFlags, t->windowId)},
        {"para.dest      ", DecimalPair(g.column, g.line)},
        {"para.size      ", DecimalPair(g.width, g.height)},
        {"para.source    ", DecimalPair(t->scrollColumn, t->scrollLine)},
        {"para.address   ", Pair(t->creatorPosition[0], t->creatorPosition[1])},
        {"para.ext       ", DecimalPair(t->contentWidth, t->contentHeight)},
        {"para.head      ", DecimalPair(g.fixedColumns, g.headerLines)},
        {"limit.source   ", DecimalPair(t->cursorColumn, t->cursorLine)},
        {"limit.size     ", DecimalPair(t->maxWidth, t->maxHeight)},
        {"limit.head     ", DecimalPair(t->maxFixedColumns, t->maxHeaderLines)},
        {"limit.scale    ", DecimalPair(t->cellWidth, t->cellHeight)},
        {"x              ", DecimalPair(t->bufferColumns, t->bufferLines)},
    };
    // The dump fills what the fourteen rows leave: a height of 20 gives 6 lines, that is 96 bytes
    // or 24 cells. A record without cells gets no dump.
    const int room = std::max(0, self->geometry.height - static_cast<int>(rows.size()));
    const int cells = t->cells ? t->bufferColumns * t->bufferLines : 0;
    for (int line = 0; line < room && line * 16 < cells * 4; ++line) {
        std::string dump;
        for (int b = 0; b < 16 && line * 16 + b < cells * 4; ++b) {
            const int byte = line * 16 + b;
            // Bytes are taken from the cell by shifting, low byte first, whatever the byte order
            // of the host: byte 5 is bits 8 to 15 of cell 1, and a cell 0x2F41 reads 41 2F 00 00.
            dump += Hex(static_cast<std::uint32_t>(t->cells[byte / 4] >> (8 * (byte % 4))) & 0xFF, 2) + " ";
        }
        rows.push_back({"               ", dump});
    }
    return rows;
}

// Creates a window and fills in its size and title; the caller then sets redraw and calls
// WIN_ShowNewWindow. The requested height is held to 25 lines while contentHeight keeps the full
// count, so CHSET asks for 25 lines of its 3840. Returns null if there is no window to fill.
WindowRecord* Open(int labelColumns, int headerLines, int width, int height, const char* title) {
    WindowRecord* w = WIN_CreateWindow(0, labelColumns, headerLines, 0, 0, 0);
    if (!w) return nullptr;
    w->requestedWidth = width;
    w->requestedHeight = std::min(height, 25);
    w->contentHeight = height;
    w->title = title;
    return w;
}

// A live window of labelled rows.
template <Rows (*Make)(const WindowRecord*)>
int RowsWindow(const char* title, int labelColumns) {
    // The argument check comes before the mode check, so that the line is also checked when the
    // command is not to be executed. Make is a template argument, so the redraw lambda needs no
    // capture.
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    WindowRecord* w = Open(labelColumns, 0, 80, 20, title);
    if (!w) return 1;
    w->redraw = [](WindowRecord* win) {
        DrawRows(win, Make(win));
        return 1;
    };
    WIN_ShowNewWindow();
    return 1;
}
// These wrappers give the row makers that need no window the signature that RowsWindow expects.
Rows ArgumentRowsOf(const WindowRecord*) { return ArgumentRows(); }
Rows ManagerRowsOf(const WindowRecord*) { return ManagerRows(); }

int Color(CommandValue) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    // An attribute takes three columns, two digits and a blank: with the label the width is 3 + 3
    // * 16 = 51.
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

// None of these commands takes arguments. The last entry, with flags 0, ends the table.
const CommandEntry kTable[] = {
    {CMD_COMMAND, "PDIAG", nullptr, "  PDIAG  ", 0, [](CommandValue) { return RowsWindow<ArgumentRowsOf>("PDIAG", kRowLabel); }, nullptr},
    {CMD_COMMAND, "XDIAG", nullptr, "  XDIAG  ", 0, [](CommandValue) { return RowsWindow<ManagerRowsOf>("XDIAG", kRowLabel); }, nullptr},
    {CMD_COMMAND, "WDIAG", nullptr, "  WDIAG  ", 0, [](CommandValue) { return RowsWindow<RecordRows>("WDIAG", kRecordLabel); }, nullptr},
    {CMD_COMMAND, "COLOR", nullptr, "  COLOR  ", 0, Color, nullptr},
    {CMD_COMMAND, "CHSET", nullptr, "  CHSET  ", 0, Charset, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

}  // namespace

const CommandEntry* DIAG_InspectionWindowTable() { return kTable; }
