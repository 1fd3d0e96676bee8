// The dump window's interactive side: the memory cursor, its keys and clicks, the value it
// stands on, the status-line text and the Data.Set texts of "Set here" and "Modify here".
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/cmd.h"
#include "core/cmdline.h"
#include "debug/access.h"
#include "debug/popup.h"
#include "sym/sym.h"
#include "views/dump.h"
#include "views/dump_internal.h"
#include "win/guievent.h"
#include "win/marks.h"
#include "win/output.h"
#include "win/window.h"
#include "win/winmgr.h"

namespace {

// Turns pointer and key messages of the dump windows into one shared memory cursor, g_cur, and
// turns that cursor into tooltips, status text, pop-up selections and D.S command lines.
// DATA_DumpWindowProc receives the messages; CellAt maps a screen position to an address and cell
// kind, and SetCursor stores the result and reads the value there. The cursor state is 0 for none,
// 1 for a single cell and 2 for a range, which Drag makes out of an anchor and the cell under the
// pointer. Users of the cursor must check both its state and its window, because one cursor serves
// several windows.
struct CursorState {
    MemoryCursor cursor;
    // A drag over cells: where it started, and the address an address drag carries.
    bool dragging = false;
    const WindowRecord* dragWindow = nullptr;
    AddressValue anchor{0, 0};
    int anchorKind = 0, anchorSize = 0;
    bool dragAddressValid = false;
    AddressValue dragAddress{0, 0};
};
CursorState g_cur;

int KindOfWindow(const DumpWindow& d) { return DATA_CellKindOf(d.widthKind, d.byteOrder); }

// Reads the value under the cursor, assembled in the window's byte order.
void ReadValue(const DumpWindow& d) {
    MemoryCursor& c = g_cur.cursor;
    // Character cells carry size 0 and are read as one byte.
    const int n = c.size ? c.size : 1;
    std::uint8_t bytes[8] = {};
    // The value below is assembled even after a failed read, so a reader has to test valueValid
    // first, as Tooltip does.
    c.valueValid = EMU_ReadBlockWrapper(c.address, bytes, static_cast<std::uint32_t>(n), n) == 1;
    c.value = 0;
    for (int i = 0; i < n; ++i) {
        // The loop shifts in the most significant byte first, so a window with byteOrder set is
        // walked from the last byte down. Bytes 12 34 give 0x1234 without byteOrder and 0x3412
        // with it.
        const int at = (d.byteOrder && c.kind > 1) ? n - 1 - i : i;
        c.value = (c.value << 8) | bytes[at];
    }
}

// Places a single-cell cursor and mirrors it into the dump window. State 1 replaces a selected
// range, so Drag has to set state 2 again after each call that ends up here.
void SetCursor(WindowRecord* w, DumpWindow& d, AddressValue a, int kind) {
    MemoryCursor& c = g_cur.cursor;
    c.state = 1;
    c.address = a;
    c.kind = kind;
    c.size = kind ? d.bytesPerCell : 0;
    c.window = w;
    d.cursorOnHex = kind != 0;
    d.cursor = a;
    d.cursorState = 2;
    // The subtraction is unsigned, so the address must not lie before d.top; Move shifts top
    // before it calls this function for that reason.
    const std::uint32_t off = a.offset - d.top, bpl = static_cast<std::uint32_t>(d.bytesPerLine);
    c.line = static_cast<int>(off / bpl);
    const int inLine = static_cast<int>(off % bpl), cb = d.bytesPerCell;
    if (kind) {
        // A hex cell takes one blank and two digits per byte. With two-byte cells, byte 6 of a
        // line is in cell 3: first column 3 * 5 + 1 = 16, last column 19.
        c.firstColumn = (inLine / cb) * (2 * cb + 1) + 1;
        c.lastColumn = c.firstColumn + 2 * cb - 1;
    } else {
        // The character column starts one column after the hex cells. Eight two-byte cells take 40
        // columns, so the first character stands in column 41.
        c.firstColumn = c.lastColumn = inLine + (d.hexCells ? (2 * cb + 1) * d.hexCells + 1 : 0);
    }
    ReadValue(d);
    w->changeFlags |= WIN_CH_REDRAW;
}

// Steps a single-cell cursor for the key messages: 513 and 516 go one cell forward and back, 514
// and 520 one line. The caller has checked that the cursor has state 1 and belongs to this window.
void Move(WindowRecord* w, DumpWindow& d, int message) {
    MemoryCursor& c = g_cur.cursor;
    // In the character column a step is one byte, whatever the cell size of the hex part.
    const std::uint32_t step = c.kind ? static_cast<std::uint32_t>(d.bytesPerCell) : 1;
    const std::uint32_t line = static_cast<std::uint32_t>(d.bytesPerLine);
    AddressValue a = c.address;
    switch (message) {
        case 513: a.offset += step; break;
        case 516: a.offset -= step; break;
        case 514: a.offset += line; break;
        case 520: a.offset -= line; break;
        default: return;
    }
    // Off the screen: the window follows the cursor by one line.
    const std::uint32_t visible = line * static_cast<std::uint32_t>(std::max(1, w->geometry.height - w->geometry.headerLines));
    // One unsigned comparison catches both ends of the screen. With top 0x1000, a step back to
    // 0xFF0 gives a difference of 0xFFFFFFF0, which is beyond the visible size just like a step
    // past the last line.
    if (a.offset - d.top >= visible) {
        const std::uint32_t delta = (message == 514 || message == 513) ? line : 0u - line;
        // Top and base move together and before SetCursor, which derives the cursor's screen line
        // from top.
        d.top += delta;
        d.base += delta;
    }
    SetCursor(w, d, a, c.kind);
    EMU_SetTrackProgramAddress(a);
    EMU_SetTrackDataAddress(a);
}

// Message 8: the selection runs from the anchor to the cell under the pointer, over cells of the
// anchor's kind only.
void Drag(WindowRecord* w, DumpWindow& d) {
    MemoryCursor& c = g_cur.cursor;
    if (!g_cur.dragging || g_cur.dragWindow != w) {
        // The first move message after a press starts the drag, which needs a cursor already
        // standing in this window; without one there is no anchor.
        if (c.state == 0 || c.window != w) return;
        g_cur.dragging = true;
        g_cur.dragWindow = w;
        g_cur.anchor = c.state == 2 ? c.rangeStart : c.address;
        g_cur.anchorKind = c.kind;
        g_cur.anchorSize = c.size;
    }
    // DATA_DumpCursorAt clears the state and overwrites the shared cursor even where it finds no
    // cell, so the range reached so far is kept here for restoring.
    const MemoryCursor before = c;
    const bool onCell = DATA_DumpCursorAt(w, w->cursorColumn + w->scrollColumn, w->cursorLine, false);
    if (!onCell || c.kind != g_cur.anchorKind) {
        c = before;   // off the anchor's kind of cells: the range reached stays
        return;
    }
    // Back on the anchor's cell the selection shrinks to that cell, with the state 1 that
    // SetCursor has just stored.
    if (c.address.offset == g_cur.anchor.offset) return;
    const std::uint32_t lo = std::min(c.address.offset, g_cur.anchor.offset);
    std::uint32_t hi = std::max(c.address.offset, g_cur.anchor.offset);
    // The range end is the last byte of the higher cell. An anchor at 0x100 and a four-byte cell
    // at 0x108 select 0x100 to 0x10B; character cells have size 0 and need no extension.
    if (c.size > 0) hi += static_cast<std::uint32_t>(c.size - 1);
    c.state = 2;
    c.rangeStart = AddressValue{lo, c.address.access};
    c.rangeEnd = AddressValue{hi, c.address.access};
    d.cursorState = 3;
}

// Message 106: a dropped address moves the window there.
int Drop(WindowRecord* w, DumpWindow& d) {
    const char* text = WIN_SharedText();
    // The shared text only marks the drop as an address, as in the ":A:" written for
    // WIN_MSG_DRAG_QUERY. The address itself travels in g_cur.dragAddress.
    if (text[0] != ':' || (text[1] != 'A' && text[2] != 'A') || !g_cur.dragAddressValid) return 0;   // HLL texts: no HLL unit
    const AddressValue a = g_cur.dragAddress;
    // The top access bit remains that of the receiving window; the other access bits come with the
    // dropped address.
    d.start = AddressValue{a.offset, (a.access & ~0x80000000u) | (d.start.access & 0x80000000u)};
    d.cursor = d.start;
    d.base = a.offset;
    d.cursorState = 2;
    d.cursorOnHex = 1;
    // With orient bit 0 set, lines start at multiples of the line length: base 0x1234 with 16
    // bytes per line gives top 0x1230. Otherwise the dropped address starts the first line itself.
    d.top = (d.orient & 1) ? d.base - d.base % static_cast<std::uint32_t>(d.bytesPerLine) : d.base;
    d.brackets = true;
    w->changeFlags |= WIN_CH_REDRAW;
    return 1;
}

// The address and cell kind of the body cell at that column and line (with `wholeLine`, the line's
// first address); false where no cell is.
bool CellAt(const DumpWindow& d, int column, int line, bool wholeLine, std::uint32_t* address, int* kind) {
    const std::uint32_t lineAddress = d.top + static_cast<std::uint32_t>(line) * static_cast<std::uint32_t>(d.bytesPerLine);
    const int hexColumns = d.cellColumns * d.hexCells;
    int offset = 0;
    *kind = 0;
    if (column < hexColumns) {
        *kind = KindOfWindow(d);
        // The division makes the blank and the digits of a cell hit the same address. With five
        // columns per two-byte cell, column 17 is in cell 3 and gives offset 6.
        offset = (column / d.cellColumns) * d.bytesPerCell;
    } else {
        // One separating column stands between hex cells and characters. It yields offset -1 and
        // so counts as no cell below.
        offset = column - (d.hexCells ? hexColumns + 1 : 0);
        if (offset < 0 || offset >= d.bytesPerLine || !d.ascii) {
            if (!wholeLine) return false;
            offset = 0;
        }
    }
    if (wholeLine) offset = 0;
    *address = lineAddress + static_cast<std::uint32_t>(offset);
    return true;
}

// Message 5, the second button pressed on the body: the pop-up that follows acts on the cell under
// the pointer, so the cursor moves there, unless the cell lies in the range selected in this
// window, which the pop-up then acts on.
void SecondButtonPress(WindowRecord* w, const DumpWindow& d) {
    const int column = w->cursorColumn + w->scrollColumn, line = w->cursorLine;
    std::uint32_t address = 0;
    int kind = 0;
    // CellAt looks up the address without touching the cursor. Calling DATA_DumpCursorAt first
    // would destroy the range that the next test has to compare with.
    if (column < 0 || line < 0 || !CellAt(d, column, line, false, &address, &kind)) return;
    const MemoryCursor& c = g_cur.cursor;
    if (c.window == w && c.state == 2 && address >= c.rangeStart.offset && address <= c.rangeEnd.offset) return;
    DATA_DumpCursorAt(w, column, line, false);
}

// Shows the value in hex and decimal over the cursor's own columns, for example "0x41 65." for the
// byte 0x41. A range or an unreadable cell gets no tooltip.
void Tooltip(WindowRecord* w) {
    const MemoryCursor& c = g_cur.cursor;
    if (c.state != 1 || c.window != w || !c.valueValid) return;
    char text[96];
    std::snprintf(text, sizeof text, "0x%llX %llu.", static_cast<unsigned long long>(c.value),
                  static_cast<unsigned long long>(c.value));
    WIN_SetTooltip(w, text, 0, c.firstColumn, c.line, c.lastColumn, c.line);
}

// Both menu entries lead to DATA_DumpEditHere; 0 asks for a command without values, 1 for one
// filled with the present memory contents.
int SetHere(CommandValue) {
    DATA_DumpEditHere(0);
    return 1;
}
int ModifyHere(CommandValue) {
    DATA_DumpEditHere(1);
    return 1;
}

const CommandEntry kLocalMenu[] = {
    {CMD_SOFTKEY, "", "", "Set here ", 0, SetHere, "Set here ..."},
    {CMD_SOFTKEY, "", "", "Modify   ", 0, ModifyHere, "Modify here ..."},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

// The dump's own entries, then the debugger's address pop-up on the cursor's address or range
// (without a cursor in the window, on the cell under the pointer).
std::vector<CommandEntry> g_menu;
const CommandEntry* PrepareMenu(WindowRecord* w) {
    const MemoryCursor& c = g_cur.cursor;
    // This attempt can fail where the pointer is on no cell. The state is then 0, and the next
    // test clears the pop-up selection.
    if (c.window != w || c.state == 0) DATA_DumpCursorAt(w, w->cursorColumn + w->scrollColumn, w->cursorLine, false);
    if (c.window != w || c.state == 0) EMU_ClearPopupSelection();
    else if (c.state == 2) EMU_SelectPopupRange(c.rangeStart, c.rangeEnd);
    else EMU_SelectPopupAddress(c.address);
    EMU_OpenAddressPopup();
    return EMU_MenuWithAddressPopup(kLocalMenu, g_menu);
}

// Kinds 0 and 1 need no suffix, 2 to 6 are the big-endian widths and 7 to 11 the little-endian
// ones: 3 gives " %BE %LONG" and 8 gives " %LE %LONG". Kinds outside the table are clamped to its
// ends.
const char* WidthSuffix(int kind) {
    static const char* const kSuffix[12] = {"",          "",          " %BE %WORD", " %BE %LONG",
                                            " %BE %QUAD", " %BE %TBYTE", " %BE %TWORD", " %LE %WORD",
                                            " %LE %LONG", " %LE %QUAD", " %LE %TBYTE", " %LE %TWORD"};
    return kSuffix[std::clamp(kind, 0, 11)];
}

}  // namespace

const MemoryCursor& DATA_MemoryCursor() { return g_cur.cursor; }

bool DATA_DumpCursorAt(WindowRecord* w, int column, int line, bool wholeLine) {
    DumpWindow* dp = DATA_DumpOf(w);
    if (!dp) return false;
    DumpWindow& d = *dp;
    // Cleared before the lookup, so a miss leaves no cursor behind, including one that stood in
    // another dump window.
    g_cur.cursor.state = 0;
    std::uint32_t address = 0;
    int kind = 0;
    if (!CellAt(d, column, line, wholeLine, &address, &kind)) return false;
    const std::uint32_t visible =
        static_cast<std::uint32_t>(d.bytesPerLine) * static_cast<std::uint32_t>(std::max(1, w->geometry.height - w->geometry.headerLines));
    // The last address on screen: top 0x1000 with 10 lines of 16 bytes gives 0x109F. A range given
    // to the window can end earlier and then sets the limit.
    g_cur.cursor.lastVisible = d.top + visible - 1;
    if (d.rangeGiven && d.rangeEnd.offset < g_cur.cursor.lastVisible) g_cur.cursor.lastVisible = d.rangeEnd.offset;
    SetCursor(w, d, AddressValue{address, d.start.access}, kind);
    return true;
}

int DATA_DumpWindowProc(WindowRecord* w, int message) {
    DumpWindow* dp = DATA_DumpOf(w);
    if (!dp) return 0;
    MemoryCursor& c = g_cur.cursor;
    switch (message) {
        case WIN_MSG_CONTEXT:
            // The window has no button bar: its menu is set only as the pop-up opens.
            w->localMenu = PrepareMenu(w);
            return 0;   // the window system opens the pop-up of the local menu
        case WIN_MSG_PRESS:
            // Ends the previous drag, so the next move message takes its anchor from the cell
            // pressed now.
            g_cur.dragging = false;
            if (!DATA_DumpCursorAt(w, w->cursorColumn + w->scrollColumn, w->cursorLine, false)) return 0;
            WIN_ActivateWindow(w);
            return 1;
        case WIN_MSG_RELEASE:
            Tooltip(w);
            return 1;
        case WIN_MSG_SECOND_PRESS:
            SecondButtonPress(w, *dp);
            return 1;
        case WIN_MSG_MOVE:
            Drag(w, *dp);
            return 1;
        case 106:
            return Drop(w, *dp);
        case WIN_MSG_DRAG_QUERY:
            if (c.state == 0) return 0;
            g_cur.dragAddress = c.state == 2 ? c.rangeStart : c.address;
            g_cur.dragAddressValid = true;
            // Size 4 holds the three characters and the terminating zero; Drop looks for this
            // text.
            std::snprintf(WIN_SharedText(), 4, ":A:");
            return 1;
        case WIN_MSG_DOUBLE:
            WIN_ClearTooltip();
            DATA_DumpEditHere(0);
            return 1;
        case WIN_MSG_CLICKED:
            if (c.state == 0 || c.window != w) return 1;
            dp->cursor = c.address;
            EMU_SetTrackProgramAddress(c.address);
            EMU_SetTrackDataAddress(c.address);
            return 1;
        case 513:
        case 514:
        case 516:
        case 520:
            // The keys act on a single cell; with a range, or with the cursor in another window,
            // the message is returned as not handled.
            if (c.state != 1 || c.window != w) return 0;
            Move(w, *dp, message);
            Tooltip(w);
            return 1;
        default:
            return 0;
    }
}

void DATA_DumpCursorInfo(WindowRecord* w) {
    const MemoryCursor& c = g_cur.cursor;
    if (c.state == 0 || c.window != w) return;
    char text[64];
    int n = c.state == 2 ? EMU_FormatRangeFixed(text, c.rangeStart, c.rangeEnd) : EMU_FormatAddressFixed(text, c.address);
    text[n] = 0;
    WIN_PutString(text);
    WIN_PutString("  ");
    char symbol[512] = {};
    if (SYM_Hooks().autoLoadEntriesExist && SYM_FormatAddressLine(symbol, c.address.offset) > 0) {
        // The symbol gets what the address and the two blanks leave: a width of 60 and 19 address
        // characters leave 39. A narrow window leaves 0 instead of a negative count.
        const int room = std::max(0, w->geometry.width - n - 2);
        WIN_PutChars(symbol, std::min(room, static_cast<int>(std::strlen(symbol))));
    }
}

// Cursor and drag hold plain window pointers that are compared by identity, so both must be
// dropped when a window goes away; otherwise a new record at the same address would pass for the
// old one.
void DATA_ForgetCursorWindow(const WindowRecord* w) {
    if (g_cur.cursor.window == w) g_cur.cursor = MemoryCursor{};
    if (g_cur.dragWindow == w) {
        g_cur.dragging = false;
        g_cur.dragWindow = nullptr;
    }
}

void DATA_ResetCursorForTests() { g_cur = CursorState{}; }

void DATA_DumpEditHere(int modify) {
    const MemoryCursor& c = g_cur.cursor;
    if (c.state == 0) return;
    if (c.state == 2) {
        // The range end is inclusive, hence the + 1: 0x100 to 0x10B asks for 12 bytes.
        DATA_BuildSetCommand(c.rangeStart, &c.rangeEnd, c.kind, modify ? static_cast<int>(c.rangeEnd.offset - c.rangeStart.offset + 1) : 0);
        return;
    }
    DATA_BuildSetCommand(c.address, nullptr, c.kind, modify && c.address.offset < c.lastVisible + 2 ? 16 : 0);
}

// Builds the D.S line from the address or range, the width suffix and, for a positive count of
// bytes, the current contents, then hands it to the command line for editing.
void DATA_BuildSetCommand(AddressValue address, const AddressValue* end, int kind, int count) {
    char a[64];
    int n = end ? EMU_FormatRange(a, address, *end) : EMU_FormatAddress(a, address);
    std::string text(a, static_cast<std::size_t>(n));
    text += WidthSuffix(kind);
    text += ' ';
    int cursor = -1;
    const int addressWidth = static_cast<int>(text.size());
    if (count > 0 && kind != 0) {
        const int bytes = DATA_CellKind(kind).bytes;
        // Whole cells only: 14 bytes in four-byte cells give 3 values. The second limit bounds the
        // number of values by the room left after the address.
        const int cells = std::min(count / bytes, (4076 - addressWidth) / (4 * bytes));
        std::string values;
        bool ok = true;
        for (int i = 0; i < cells && ok; ++i) {
            std::uint8_t cell[8] = {};
            AddressValue at{address.offset + static_cast<std::uint32_t>(i * bytes), address.access};
            ok = EMU_ReadBlockWrapper(at, cell, static_cast<std::uint32_t>(bytes), bytes) == 1;
            char digits[20];
            DATA_FormatCell(digits, cell, kind);
            values += "0x";
            values += digits;
            values += ' ';
        }
        // The values are collected apart and added only if every cell could be read, so one failed
        // read leaves the command without values.
        if (ok) text += values;
    } else if (count > 0) {
        text += '"';
        cursor = static_cast<int>(text.size());
        const int want = std::min(count, 4076 - addressWidth);
        std::string bytes(static_cast<std::size_t>(want), '\0');
        if (EMU_ReadBlockWrapper(address, reinterpret_cast<std::uint8_t*>(bytes.data()), static_cast<std::uint32_t>(want), 1) == 1) {
            for (char ch : bytes) {
                const unsigned char u = static_cast<unsigned char>(ch);
                // A quote would end the string early and other bytes cannot be typed in it, so the
                // text stops at the first of them: 41 42 00 43 becomes "AB".
                if (u < 0x20 || u > 0x7E || ch == '"') break;
                text += ch;
            }
        }
        text += "\" ";
    } else if (kind == 0) {
        text += "\"\" ";
    }
    const std::string line = "D.S " + text;
    // The position was taken before "D.S " was put in front, hence the + 4; it falls just behind
    // the opening quote. The value -1 is passed on when no position was chosen.
    CBF_EditCommandLine(line.c_str(), cursor < 0 ? -1 : cursor + 4);
}
