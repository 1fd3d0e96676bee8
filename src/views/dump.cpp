// The Data.dump window: command, layout, redraw, check and scroll procedures.
#include "views/dump.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include "core/args.h"
#include "core/cmd.h"
#include "core/error.h"
#include "debug/access.h"
#include "debug/device.h"
#include "expr/expr.h"
#include "hll/hll_format.h"
#include "link/backend.h"
#include "link/emu_state.h"
#include "link/message.h"
#include "sym/sym.h"
#include "views/data_dialogs.h"
#include "views/data_marks.h"
#include "views/dump_internal.h"
#include "win/form.h"
#include "win/marks.h"
#include "win/output.h"
#include "win/refresh.h"
#include "win/scroll_lines.h"
#include "win/window.h"
#include "win/window_draw.h"
#include "win/winmgr.h"

namespace {

// Each row gives the first byte index, the index to stop at, the step and the cell size. Rows 1 to
// 6 print bytes upwards; rows 7 to 11 are widths 2 to 6 printed downwards, so row 8 prints a
// 4-byte cell as bytes 3, 2, 1, 0. Row 0 prints no digits but still has size 1, which the layout
// needs for a text-only dump.
constexpr DumpCellKind kCellKinds[12] = {
    {0, 0, 0, 1}, {0, 1, 1, 1}, {0, 2, 1, 2}, {0, 4, 1, 4}, {0, 8, 1, 8}, {0, 3, 1, 3},
    {0, 6, 1, 6}, {1, -1, -1, 2}, {3, -1, -1, 4}, {7, -1, -1, 8}, {2, -1, -1, 3}, {5, -1, -1, 6},
};
constexpr int kAddressWidth = 10;
constexpr int kFixedWithMarks = kAddressWidth + 12, kFixedPlain = kAddressWidth + 1;
constexpr int kMaxScreenBytes = 8192, kReadPiece = 4096;
constexpr std::uint32_t kAddressAttribute = 0xC4, kSeparatorColours[4] = {0xC6, 0xC8, 0xCA, 0xCC};

// Holds the options of the command being parsed; OptionDefaults refills it at each start and the
// window gets its own copy. A width of 0 or less leaves the choice to the layout.
struct DumpOptions {
    int widthKind = 1, byteOrder = 0, ascii = 1, orient = 1, width = -1;
    int track = 0, pc8 = 0, dialog = 0, spot = 0;
};

// setup holds the defaults DATA_SetupDump changes. The map owns the window data, and its nodes
// don't move when others are added, so references into it hold until their own entry is erased.
struct DumpState {
    DumpOptions options;
    struct {
        int widthKind = 1, ascii = 1, orient = 1;
    } setup;
    std::map<const WindowRecord*, DumpWindow> windows;
    // The redraw's buffers: one window draws at a time, so one set serves all of them.
    std::uint8_t data[kMaxScreenBytes] = {}, status[kMaxScreenBytes] = {};
    // All three buffers use the same index: entry i belongs to the byte at the window's top
    // address plus i.
    std::uint32_t marks[kMaxScreenBytes] = {};
};
DumpState g_dump;

DumpOptions& O() { return g_dump.options; }

// ---- Options -----------------------------------------------------------------------------

int SetWidthKind(CommandValue v) {
    O().widthKind = static_cast<int>(v);
    return 1;
}
int SetOrder(CommandValue v) {
    O().byteOrder = static_cast<int>(v);
    return 1;
}
int SetAscii(CommandValue v) {
    O().ascii = static_cast<int>(v);
    return 1;
}
int SetOrient(CommandValue v) {
    O().orient = static_cast<int>(v);
    return 1;
}
int SetSpot(CommandValue v) {
    O().spot = static_cast<int>(v);
    return 1;
}
int SetTrack(CommandValue) {
    O().track = 1;
    return 1;
}
int SetPc8(CommandValue) {
    O().pc8 = 1;
    return 1;
}
int SetDialog(CommandValue) {
    O().dialog = 1;
    return 1;
}
constexpr CommandEntry kEnd{0, nullptr, nullptr, nullptr, 0, nullptr, nullptr};
const CommandEntry kWidthPrompt[] = {{CMD_REMEMBER, nullptr, nullptr, " <width> ", 0, nullptr, nullptr}, kEnd};
int SetWidth(CommandValue) {
    const std::uint32_t t = CBF_ReadOptionalValue(PAR_BITS_INTCLASS, kWidthPrompt);
    // WIDTH without a number stores 0, the automatic layout. The clamp keeps the number within
    // int; whether such a line can be shown is decided later in DATA_DumpLayout.
    O().width = (t & PAR_BIT_EMPTY) ? 0 : static_cast<int>(std::clamp<std::int64_t>(PAR_Result().value.i, -1, 0x10000));
    return 1;
}

constexpr std::uint32_t K = CMD_KEYWORD;
const CommandEntry kFormats[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "NH", "NOHEX", "  NoHex  ", 0, SetWidthKind, nullptr},
    {K, "B", "BYTE", "  Byte   ", 1, SetWidthKind, nullptr},
    {K, "W", "WORD", "  Word   ", 2, SetWidthKind, nullptr},
    {K, "L", "LONG", "  Long   ", 3, SetWidthKind, nullptr},
    {K, "Q", "QUAD", "  Quad   ", 4, SetWidthKind, nullptr},
    {K, "TB", "TBYTE", "  TByte  ", 5, SetWidthKind, nullptr},
    {K, "TW", "TWORD", "  TWord  ", 6, SetWidthKind, nullptr},
    {K, "BE", nullptr, "   BE    ", 0, SetOrder, nullptr},
    {K, "LE", nullptr, "   LE    ", 1, SetOrder, nullptr},
    {K, "A", "ASCII", "  Ascii  ", 1, SetAscii, nullptr},
    {K, "NA", "NOASCII", " NoAscii ", 0, SetAscii, nullptr},
    kEnd,
};
// The format keywords come in through the include entry. UP and DOWN are further spellings of the
// BE and LE settings and use the same handler.
const CommandEntry kDumpOptions[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {CMD_INCLUDE, nullptr, nullptr, " formats ", CBF_TableValue(kFormats), nullptr, nullptr},
    {K, "DIALOG", nullptr, " DIALOG  ", 0, SetDialog, nullptr},
    {K, "U", "UP", nullptr, 0, SetOrder, nullptr},
    {K, "D", "DOWN", nullptr, 1, SetOrder, nullptr},
    {K, "SL", "SPOTLIGHT", "SpotLight", 1, SetSpot, nullptr},
    {K, "NSL", "NOSPOTLIGHT", "NoSpotLight", 0, SetSpot, nullptr},
    {K, "M", "MARK", "  Mark   ", 0, DATA_OptionMark, nullptr},
    {K, "T", "TRACK", "  Track  ", 0, SetTrack, nullptr},
    {K, "WIDTH", nullptr, "  WIDTH  ", 0, SetWidth, nullptr},
    {K, "O", "ORIENT", " Orient  ", 1, SetOrient, nullptr},
    {K, "NO", "NOORIENT", "NoOrient ", 0, SetOrient, nullptr},
    {K, "PC8", nullptr, "   PC8   ", 0, SetPc8, nullptr},
    {K, "F", "FLAG", "  Flag   ", 0, DATA_OptionFlag, nullptr},
    kEnd,
};

// Until the HLL layer fills the hooks, Var.DUMP has no expressions.
void* NoHllExpressions(void (*)(), int*, std::uint64_t*) { CBF_RaiseError("!!no HLL expression available"); }
int NoHllEvaluation(void*, int, std::uint32_t*, std::uint64_t*) { CBF_RaiseError("!!no HLL expression available"); }
void NoHllRelease(void*) {}
DumpHllHooks g_hllHooks{NoHllExpressions, NoHllEvaluation, NoHllRelease};

// Must run before the options are read. The plain reset comes first, then the saved setup, the
// target's byte order and the SpotLight setting go on top, and keywords on the command line
// override them afterwards.
void OptionDefaults() {
    g_dump.options = DumpOptions{};
    O().widthKind = g_dump.setup.widthKind;
    O().ascii = g_dump.setup.ascii;
    O().orient = g_dump.setup.orient;
    O().byteOrder = EMU_IsLittleEndian();
    O().spot = HLL_SpotLightSetting() ? 1 : 0;
    DATA_MarkSelection() = MarkSelection{DATA_BreakpointMarkSource(), 0};
}

// ---- Addresses ---------------------------------------------------------------------------

constexpr std::uint32_t kAddressTypes = PAR_BIT_ADDRESS | PAR_BIT_ADDRRANGE | PAR_BIT_RANGE | PAR_BITS_INTCLASS;

// The start and end of the parser's result; false when it was empty.
bool TakeResult(std::uint32_t type, AddressValue* start, AddressValue* end, bool* range) {
    const ExprValue& r = PAR_Result();
    *range = false;
    // The range types are tested before the single values, and of several ranges the first pair
    // counts. Without a range, the end keeps the offset the caller put there.
    if (type & PAR_BIT_ADDRRANGE) {
        *start = AddressValue{static_cast<std::uint32_t>(r.value.adrr.elemente[0].address), r.value.adrr.elemente[0].access};
        *end = AddressValue{static_cast<std::uint32_t>(r.value.adrr.elemente[1].address), start->access};
        *range = true;
    } else if (type & PAR_BIT_RANGE) {
        *start = AddressValue{static_cast<std::uint32_t>(r.value.r.elemente[0]), 0};
        *end = AddressValue{static_cast<std::uint32_t>(r.value.r.elemente[1]), 0};
        *range = true;
    } else if (type & PAR_BIT_ADDRESS) {
        *start = AddressValue{static_cast<std::uint32_t>(r.value.adr.address), r.value.adr.access};
    } else if (type & PAR_BITS_INTCLASS) {
        *start = AddressValue{static_cast<std::uint32_t>(r.value.u), 0};
    } else {
        return false;
    }
    // The class is settled on the start and then copied, so both ends lie in the same address
    // class.
    EMU_ApplyDataClass(start);
    end->access = start->access;
    return true;
}

// Bit 0 of orient rounds the top down to a whole line: base 0x1234 with 16 bytes per line gives
// 0x1230. The lower limit of 1 avoids a division by zero while no layout has been made.
void OrientTop(DumpWindow& d) {
    const std::uint32_t bpl = static_cast<std::uint32_t>(std::max(1, d.bytesPerLine));
    d.top = (d.orient & 1) ? d.base - d.base % bpl : d.base;
}

// A window lower than its header has no body rows rather than a negative number.
int BodyRows(const WindowRecord* w) { return std::max(0, w->geometry.height - w->geometry.headerLines); }

// Puts the address in the middle row: with 20 rows of 16 bytes the base lies 160 bytes before it.
// The top access bit is kept from the window while the other bits come from the new address.
// Clearing brackets lets EvalAddress follow the expression again.
void CentreOn(WindowRecord* w, DumpWindow& d, AddressValue a) {
    d.start = AddressValue{a.offset, (a.access & ~0x80000000u) | (d.start.access & 0x80000000u)};
    d.cursor = d.start;
    d.cursorState = 2;
    d.base = a.offset - static_cast<std::uint32_t>(BodyRows(w) / 2) * static_cast<std::uint32_t>(d.bytesPerLine);
    OrientTop(d);
    d.brackets = false;
}

// Parses the kept address text again: false when it no longer evaluates.
// Var.DUMP: the expressions evaluated again; the first one's value is the start.
bool EvalHllAddress(WindowRecord* w, DumpWindow& d) {
    // 0xFFFFFFFF marks an expression without an address, and HoldsFurtherExpression passes over
    // it. There is room for at least one value even when the count is 0.
    std::vector<std::uint32_t> values(static_cast<std::size_t>(std::max(1, d.hllCount)), 0xFFFFFFFFu);
    std::uint64_t address = 0;
    const int result = DATA_DumpHllHooks().evaluateExpressionList(d.hllEntries, d.hllCount, values.data(), &address);
    d.hllValues = values;
    if (result != 1) {
        // Results above 1 are error numbers and get printed; the others fail without a message.
        // The values were stored before this test, so they are replaced on failure too.
        if (result > 1) {
            EMU_SetError(result);
            EMU_PrintErrorText();
        }
        return false;
    }
    const AddressValue start{static_cast<std::uint32_t>(address), d.start.access};
    if (d.centre) {
        CentreOn(w, d, start);
    } else {
        d.start = start;
        d.base = start.offset;
        OrientTop(d);
    }
    return true;
}

bool EvalAddress(WindowRecord* w, DumpWindow& d) {
    // reevaluate is 0 for a fixed address, 1 for one evaluated at each redraw and 2 for a single
    // new evaluation after the symbols changed. brackets is set by Scroll and blocks all of it, as
    // otherwise the next redraw would pull a scrolled window back.
    if (d.reevaluate == 0 || d.brackets) return true;
    if (d.hll) return EvalHllAddress(w, d);
    const std::uint32_t type = EMU_ParseValueString(d.addressText.c_str(), kAddressTypes | CBF_ARG_SIMPLE);
    AddressValue start{}, end{};
    bool range = false;
    if (type == PAR_BIT_ERROR || !TakeResult(type, &start, &end, &range)) return false;
    d.start = start;
    if (range) d.rangeEnd = end;
    if (d.centre) {
        CentreOn(w, d, start);
    } else {
        d.base = start.offset;
        OrientTop(d);
    }
    // The single evaluation counts as done after success alone; a failed one has returned above
    // and is tried again at the next redraw.
    if (d.reevaluate == 2) d.reevaluate = 0;
    return true;
}

// ---- Drawing -------------------------------------------------------------------------------

void PutHexPair(std::uint8_t b) {
    static const char kHex[] = "0123456789ABCDEF";
    WIN_PutChar(kHex[b >> 4]);
    WIN_PutChar(kHex[b & 15]);
}


void DrawColumnHeader(WindowRecord* w, const DumpWindow& d) {
    WIN_SelectOutputArea(1);
    WIN_SetPosition(0, w->maxHeaderLines - 1);
    WIN_SetAttribute(0xCC00);
    static const char kHex[] = "0123456789ABCDEF";
    // Each heading takes as many columns as its cell: a blank, one digit and padding, which makes
    // 9 for a 4-byte cell. The digit is the low hex digit of the cell's offset in the line, so
    // such cells read 0, 4, 8, C.
    for (int i = 0; i < d.hexCells; ++i) {
        WIN_PutChar(' ');
        WIN_PutChar(kHex[(i * d.bytesPerCell) & 15]);
        for (int k = 1; k < 2 * d.bytesPerCell; ++k) WIN_PutChar(' ');   // padded to the cell's digits
    }
    if (d.ascii) {
        if (d.hexCells) WIN_PutChar(' ');
        for (int i = 0; i < d.bytesPerLine; ++i) WIN_PutChar(kHex[i & 15]);
    }
    WIN_FillToEndOfLine(WIN_BlankCell());
}

// The fixed part of one body row: mark text, address and separator.
void DrawFixedRow(WindowRecord* w, const DumpWindow& d, int row, std::uint32_t lineAddress, int first, int n) {
    WIN_SelectOutputArea(2);
    WIN_SetPosition(0, row);
    WIN_SetAttribute(0);
    // The address begins at column 11 without marks, fills columns 11 to 20 and leaves 21 to the
    // separator. DATA_DrawAddressHeader counts on the same columns.
    const bool column = w->geometry.fixedColumns > kFixedPlain || d.markMask != 0;
    AddressValue a{lineAddress, d.start.access};
    if (column && n > 0) {
        d.marks->format(a, n, g_dump.marks + first, d.markMask);
        WIN_PutChar(' ');
    } else {
        WIN_SetPosition(11, row);
    }
    char text[12];
    EMU_FormatAddressFixed(text, a);
    WIN_SetAttribute(kAddressAttribute << 8);
    WIN_PutChars(text, kAddressWidth);
    // The separator takes its colour from the marks of the whole line combined, so one marked byte
    // is enough to colour it.
    WIN_PutCell((DATA_SeparatorColour(n > 0 ? DATA_OrWords(g_dump.marks + first, n) : 0) << 8) | 0x10u);
}

struct LineSpan {
    std::uint32_t lineAddress;
    int firstIndex;          // index of the line's first byte in the read buffers (may be < 0)
    std::int64_t readFrom, readTo;   // buffer indices read (inclusive)
};

// Var.DUMP marks the cells at the addresses of its further expressions.
bool HoldsFurtherExpression(const DumpWindow& d, std::uint32_t address, int size) {
    // Entry 0 is the window's own start and is left out. The unsigned difference tests both ends
    // at once: 0x1003 - 0x1000 is 3 and lies in a 4-byte cell, while 0x0FFF - 0x1000 wraps to a
    // huge number and doesn't.
    for (std::size_t k = 1; k < d.hllValues.size(); ++k)
        if (d.hllValues[k] != 0xFFFFFFFFu && d.hllValues[k] - address < static_cast<std::uint32_t>(size)) return true;
    return false;
}

// The order of the tests is the priority: an unreadable byte first, then a recent change, then a
// mark. Ages 1 to 4 map to 0x58, 0x5A, 0x5C and 0x5E, so a fresh change with age 4 gets 0x5E.
std::uint32_t HexAttribute(const DumpWindow& d, int i) {
    if (g_dump.status[i] != 1) return 0x7E;
    if (d.ages) {
        const std::uint32_t at = static_cast<std::uint32_t>(i);
        if (at < DATA_SPOTLIGHT_SIZE && d.ages[at] >= 1 && d.ages[at] <= 4)
            return 0x58u + 2u * (d.ages[at] - 1u);
    }
    return DATA_MarkColoured(d.markMask, g_dump.marks[i]) ? 0x02 : 0x00;
}

// The bytes of a range being selected: marked on the side the cursor is on.
struct Selection {
    bool on = false, hex = true;
    std::uint32_t first = 0, last = 0;
    // The subtraction wraps for addresses before first, so one comparison covers both ends; last
    // is included. A selection made on the hex side doesn't show on the character side, and the
    // reverse.
    bool Holds(std::uint32_t a, bool onHex) const { return on && hex == onHex && a - first <= last - first; }
};

void DrawBodyRow(const DumpWindow& d, int row, const LineSpan& s, const Selection& sel) {
    WIN_SelectOutputArea(3);
    WIN_SetPosition(0, row);
    const int c = d.bytesPerCell;
    const int kind = DATA_CellKindOf(d.widthKind, d.byteOrder);
    const DumpCellKind& k = kCellKinds[kind];
    const std::uint32_t startOffset = d.start.offset;
    // Every cell and then every character gets its own number in the top byte of the attribute.
    // Counting goes on from the hex cells into the text, so the two parts can be told apart.
    int tag = 1;
    auto inRead = [&](int i) { return i >= s.readFrom && i <= s.readTo; };
    for (int cell = 0; cell < d.hexCells; ++cell, ++tag) {
        const int first = s.firstIndex + cell * c;
        const std::uint32_t cellAddress = s.lineAddress + static_cast<std::uint32_t>(cell * c);
        // The wrapping difference finds the cell that contains the start address, even when it
        // isn't the cell's first byte. That cell gets character 0x01 in place of the leading
        // blank.
        const bool holdsStart = startOffset - cellAddress < static_cast<std::uint32_t>(c);
        WIN_SetAttribute(static_cast<std::uint32_t>(tag) << 24);
        WIN_PutChar(holdsStart ? 0x01 : ' ');
        // Follows the cell kind's direction, so the digits of a little-endian cell come out with
        // the highest address first.
        for (int j = k.first; j != k.end; j += k.step) {
            const int i = first + j;
            // Bytes outside the given range were not read, so blanks are drawn and the shared
            // buffers, which may hold older contents, are not consulted.
            if (!inRead(i)) {
                WIN_SetAttribute(static_cast<std::uint32_t>(tag) << 24);
                WIN_PutString("  ");
                continue;
            }
            const std::uint32_t selected = sel.Holds(cellAddress, true) ? 0x100u : 0u;
            std::uint32_t attribute = HexAttribute(d, i);
            // A further expression colours the byte when nothing else does; unreadable, changed
            // and marked bytes keep their own attribute.
            if (attribute == 0 && HoldsFurtherExpression(d, cellAddress, c)) attribute = 0x02;
            WIN_SetAttribute((static_cast<std::uint32_t>(tag) << 24) | (attribute << 8) | selected);
            if (g_dump.status[i] != 1) WIN_PutString("??");
            else PutHexPair(g_dump.data[i]);
        }
    }
    if (d.ascii) {
        WIN_SetAttribute(0);
        if (d.hexCells) WIN_PutChar(' ');
        for (int j = 0; j < d.bytesPerLine; ++j, ++tag) {
            const int i = s.firstIndex + j;
            // Long lines can count past 255, so the number is cut to the 8 bits that fit above the
            // attribute.
            const std::uint32_t t = static_cast<std::uint32_t>(tag & 0xFF) << 24;
            if (!inRead(i)) {
                WIN_SetAttribute(t | 0x7000);
                WIN_PutChar(' ');
                continue;
            }
            if (g_dump.status[i] != 1) {
                WIN_SetAttribute(t | 0x7400);
                WIN_PutChar('?');
                continue;
            }
            const std::uint32_t address = s.lineAddress + static_cast<std::uint32_t>(j);
            const bool marked = DATA_MarkColoured(d.markMask, g_dump.marks[i]) || HoldsFurtherExpression(d, address, 1);
            const std::uint32_t selected = sel.Holds(address, false) ? 0x100u : 0u;
            WIN_SetAttribute(t | (marked ? 0x7200u : 0x7000u) | selected);
            const std::uint8_t b = g_dump.data[i];
            WIN_PutChar(d.pc8 ? b : WIN_PrintableChar(b));
        }
    }
    WIN_SetAttribute(0);
    WIN_FillToEndOfLine(WIN_BlankCell());
}

void UpdateSpotLight(WindowRecord* w, DumpWindow& d, std::uint32_t firstAddress, int n) {
    if (!d.ages || d.spotState == 0) return;
    // The first draw and a moved top give nothing to compare with, so this contents becomes the
    // baseline and no byte shows as changed.
    if (d.spotState == 1 || firstAddress != d.spotBase) {
        d.spotBase = firstAddress;
        std::memcpy(d.previous, g_dump.data, static_cast<std::size_t>(n));
        std::memset(d.ages, 0, DATA_SPOTLIGHT_SIZE);
        d.spotState = 2;
        d.spotStep = 0;
        return;
    }
    const bool step = d.spotStep != 0;
    d.spotStep = 0;
    // A changed byte gets age 4 at any redraw, but it fades by one only when Check has seen a new
    // run. Left unchanged it passes 3, 2 and 1 and is plain again after the fourth run. Unreadable
    // bytes keep their age and their last known value.
    for (int i = 0; i < n; ++i) {
        if (g_dump.status[i] != 1) continue;
        if (g_dump.data[i] != d.previous[i]) d.ages[i] = 4;
        else if (d.ages[i] && step) --d.ages[i];
        d.previous[i] = g_dump.data[i];
    }
    (void)w;
}

// Reads [from, from + n) into the buffers at index offset; 1 or the error status.
int ReadScreen(const DumpWindow& d, AddressValue from, int offset, int n) {
    const int c = d.bytesPerCell;
    // The cell width is used for the access when both the start and the length are multiples of
    // it. A Word dump that starts at 0x1001 is read bytewise instead.
    const int width = (from.offset % static_cast<std::uint32_t>(c) == 0 && n % c == 0) ? c : 1;
    // A full screen of 8192 bytes takes two pieces. Single unreadable bytes are recorded in the
    // status buffer and don't stop the loop; a result other than 1 does.
    for (int done = 0; done < n;) {
        const int piece = std::min(kReadPiece, n - done);
        AddressValue a{from.offset + static_cast<std::uint32_t>(done), from.access};
        LinkMessage* m = EMU_ReadMemory(a, static_cast<std::uint32_t>(piece), width, 0);
        const int s = EMU_ReadMemoryWithStatus(a, static_cast<std::uint32_t>(piece), m, g_dump.data + offset + done,
                                               g_dump.status + offset + done);
        if (s != 1) {
            EMU_SetError(s);
            return s;
        }
        done += piece;
    }
    return 1;
}

// The order matters: the layout fixes the bytes per line, the evaluation may then move the top,
// and both must be settled before memory and marks are read for the rows. A failure gives -1, and
// 2 says that the range goes on below the last row.
int Redraw(WindowRecord* w) {
    DumpWindow* dp = DATA_DumpOf(w);
    if (!dp) return 0;
    DumpWindow& d = *dp;
    const bool full = (w->changeFlags & WIN_CH_REDRAW) != 0;
    const int available = w->geometry.width - w->geometry.fixedColumns;
    // A window without a fixed width is laid out again when the room beside the fixed columns has
    // changed. lastAvailable is recorded by DATA_DumpLayout, so an unchanged size skips this.
    if (full && d.width <= 0 && available != d.lastAvailable) DATA_DumpLayout(w, available);
    const int rows = BodyRows(w);
    const int bytes = d.bytesPerLine * rows;
    w->contentHeight = rows;
    if (bytes <= 0) return 1;
    if (bytes > kMaxScreenBytes) {
        WIN_DrawTextIntoWindow(w, "too large", false);
        return -1;
    }
    if (!EvalAddress(w, d)) {
        WIN_SelectOutputArea(3);
        WIN_ClearArea();
        return -1;
    }
    // What is read: the screen, cut to the range.
    std::int64_t from = 0, to = bytes - 1;
    // With the top at 0x1000 and a range from 0x1008 to 0x1013 the indices are 8 to 19. When the
    // window is scrolled past either end, to falls below from and nothing is read.
    if (d.rangeGiven) {
        from = std::max<std::int64_t>(0, static_cast<std::int64_t>(d.start.offset) - d.top);
        to = std::min<std::int64_t>(to, static_cast<std::int64_t>(d.rangeEnd.offset) - d.top);
    }
    std::memset(g_dump.status, 1, static_cast<std::size_t>(bytes));
    if (to >= from) {
        AddressValue a{d.top + static_cast<std::uint32_t>(from), d.start.access};
        if (ReadScreen(d, a, static_cast<int>(from), static_cast<int>(to - from + 1)) != 1) {
            EMU_PrintErrorText();
            return -1;
        }
        if (d.ages) UpdateSpotLight(w, d, d.top, bytes);
    }
    d.marks->query(AddressValue{d.top, d.start.access}, bytes, g_dump.marks, -1);
    if (full) {
        DATA_DrawAddressHeader(w, d.marks->caption);
        DrawColumnHeader(w, d);
    }
    const MemoryCursor& mc = DATA_MemoryCursor();
    Selection sel;
    // The selection is drawn solely while the memory cursor belongs to this window and holds a
    // range.
    if (d.cursorState == 3 && mc.window == w && mc.state == 2) {
        sel.on = true;
        sel.hex = mc.kind != 0;
        sel.first = mc.rangeStart.offset;
        sel.last = mc.rangeEnd.offset;
    }
    for (int row = 0; row < rows; ++row) {
        const int first = row * d.bytesPerLine;
        LineSpan s{d.top + static_cast<std::uint32_t>(first), first, from, to};
        DrawFixedRow(w, d, row, s.lineAddress, first, d.bytesPerLine);
        DrawBodyRow(d, row, s, sel);
    }
    // The cursor: its cell, or its character.
    if (d.cursorState == 2) {
        // A cursor before the top wraps to a large offset, so this one comparison drops cursors
        // above and below the screen.
        const std::uint32_t off = d.cursor.offset - d.top;
        if (off < static_cast<std::uint32_t>(bytes)) {
            const int line = static_cast<int>(off) / d.bytesPerLine, inLine = static_cast<int>(off) % d.bytesPerLine;
            const int c = d.bytesPerCell;
            if (d.cursorOnHex && d.hexCells) {
                // Each cell takes 2 * c digits after one blank. For Word cells, byte 5 of a line
                // lies in cell 2 and the cursor covers columns 11 to 14.
                const int firstCol = (inLine / c) * (2 * c + 1) + 1;
                WIN_SetCursorRange(w, firstCol, firstCol + 2 * c - 1, line);
            } else {
                // The text begins behind all hex cells and one blank: with 8 Word cells that is
                // column 41. Without hex cells it begins at 0.
                const int col = inLine + (d.hexCells ? (2 * c + 1) * d.hexCells + 1 : 0);
                WIN_SetCursorRange(w, col, col, line);
            }
        }
    } else if (d.cursorState == 0 && mc.window != w) {
        WIN_ClearCursorRange(w);
    }
    // The scroll range is the 32-bit address space counted in lines, 0x10000000 of them at 16
    // bytes each, and the position is the line number of the top.
    WIN_SetVScrollRange(static_cast<std::int32_t>(0x100000000ull / static_cast<std::uint64_t>(d.bytesPerLine)),
                        static_cast<std::int32_t>(d.top / static_cast<std::uint32_t>(d.bytesPerLine)), rows);
    if (d.rangeGiven && d.rangeEnd.offset > d.top + static_cast<std::uint32_t>(bytes - 1)) return 2;
    return 1;
}

// What the draw shows: the memory on the screen with the status of its reads and its marks, the
// window's shape, layout, position, cursor and selection, and the symbols; with SpotLight the ages
// of the screen's bytes, and while any fades, every run. A window that follows an expression or a
// tracked address, or is too large to read, has no key that holds.
std::uint64_t ContentKey(WindowRecord* w) {
    const DumpWindow* dp = DATA_DumpOf(w);
    if (!dp) return 0;
    const DumpWindow& d = *dp;
    const int rows = BodyRows(w), bytes = d.bytesPerLine * rows;
    // The complement of the drawn key can't equal it, so these windows count as changed at each
    // comparison. A failed read further down uses the same answer.
    if (d.hll || d.track || d.reevaluate || bytes <= 0 || bytes > kMaxScreenBytes) return ~w->drawnKey;
    const MemoryCursor& mc = DATA_MemoryCursor();
    // Widening everything to one type leaves no padding bytes in the array that could change the
    // key by chance. The pointers go in for their identity, not for what they point at.
    const std::int64_t shape[] = {
        w->geometry.width, w->geometry.height, w->geometry.headerLines, w->geometry.fixedColumns,
        d.width, d.ascii, d.byteOrder, d.widthKind, d.hexCells, d.cellColumns, d.bytesPerCell, d.bytesPerLine,
        d.markMask, d.orient, d.rangeGiven, d.start.offset, d.start.access, d.rangeEnd.offset, d.rangeEnd.access,
        d.centre, d.pc8, d.spotState, d.spotBase, d.cursorOnHex, d.top, d.base, d.cursorState, d.lineWidth,
        d.brackets, d.cursor.offset, d.cursor.access, SYM_Generation(), reinterpret_cast<std::intptr_t>(d.marks),
        reinterpret_cast<std::intptr_t>(mc.window), mc.state, mc.kind, mc.rangeStart.offset, mc.rangeEnd.offset};
    std::uint64_t key = WIN_KeyBytes(WIN_KEY_SEED, shape, sizeof shape);
    std::int64_t from = 0, to = bytes - 1;
    if (d.rangeGiven) {
        from = std::max<std::int64_t>(0, static_cast<std::int64_t>(d.start.offset) - d.top);
        to = std::min<std::int64_t>(to, static_cast<std::int64_t>(d.rangeEnd.offset) - d.top);
    }
    if (to >= from) {
        const int first = static_cast<int>(from), n = static_cast<int>(to - from + 1);
        // This uses the buffers Redraw draws from, with the same index rule. That does no harm, as
        // Redraw fills them again before it draws.
        if (ReadScreen(d, AddressValue{d.top + static_cast<std::uint32_t>(from), d.start.access}, first, n) != 1)
            return ~w->drawnKey;
        key = WIN_KeyBytes(key, g_dump.data + first, static_cast<std::size_t>(n));
        key = WIN_KeyBytes(key, g_dump.status + first, static_cast<std::size_t>(n));
    }
    d.marks->query(AddressValue{d.top, d.start.access}, bytes, g_dump.marks, -1);
    key = WIN_KeyBytes(key, g_dump.marks, sizeof g_dump.marks[0] * static_cast<std::size_t>(bytes));
    if (d.ages && d.spotState) {
        key = WIN_KeyBytes(key, d.ages, static_cast<std::size_t>(bytes));
        // While a byte is fading, the run count goes into the key. Otherwise unchanged memory
        // would give the same key and the colour would stay where it was.
        if (std::any_of(d.ages, d.ages + bytes, [](std::uint8_t a) { return a != 0; })) {
            const std::uint32_t runs = EMU_TargetChangeCount();
            key = WIN_KeyBytes(key, &runs, sizeof runs);
        }
    }
    return key;
}

// Turns outside events into work for the next redraw: a new run lets the SpotLight fade by one
// step, new symbols ask for one evaluation, and a tracked address moves the window. No memory is
// read for drawing here.
int Check(WindowRecord* w) {
    DumpWindow* d = DATA_DumpOf(w);
    if (!d) return 0;
    w->changeFlags |= WIN_CH_LOW_PRIORITY;
    if (EMU_TargetChangeCount() != d->runs) {
        d->runs = EMU_TargetChangeCount();
        d->spotStep = 1;
        if (d->hll) d->hllFollow = true;
    }
    // Var.DUMP follows its expressions: once the run has stopped they may name another address.
    if (d->hllFollow && EMU_State().runState == 0) {
        d->hllFollow = false;
        w->changeFlags |= WIN_CH_REDRAW;
    }
    if (SYM_Generation() != d->symbols) {
        d->symbols = SYM_Generation();
        // Just a fixed address is switched to the single evaluation; a window that evaluates at
        // each redraw keeps its 1.
        if (d->reevaluate == 0) d->reevaluate = 2;
    }
    // Tracking pauses while the memory cursor is in this window, so the contents don't move away
    // under it. The data address is asked for first and the program address when that gives none.
    // A redraw is requested if the top really moved.
    if (d->track && DATA_MemoryCursor().window != w) {
        AddressValue t{};
        if (EMU_TrackDataAddress(&t) || EMU_TrackProgramAddress(&t)) {
            const std::uint32_t before = d->top;
            d->start = AddressValue{t.offset, (t.access & ~0x80000000u) | (d->start.access & 0x80000000u)};
            d->cursor = d->start;
            d->cursorState = 2;
            d->base = t.offset - static_cast<std::uint32_t>((w->geometry.height - w->geometry.headerLines) / 2) *
                                     static_cast<std::uint32_t>(d->bytesPerLine);
            OrientTop(*d);
            d->brackets = false;
            if (d->top != before) w->changeFlags |= WIN_CH_REDRAW;
        }
    }
    return 1;
}

void Scroll(WindowRecord* w, int) {
    DumpWindow* d = DATA_DumpOf(w);
    if (!d) return;
    // The window keeps no scroll line of its own: the delta moves the top address.
    std::int64_t dy = WIN_TakeScrollLines(w);
    const std::int64_t bpl = d->bytesPerLine;
    // An upward scroll stops at address 0. With the top at 0x25, 16 bytes per line and 5 lines up,
    // 80 exceeds 37, so 2 lines remain and the top becomes 5.
    if (dy < 0 && -dy * bpl > static_cast<std::int64_t>(d->top)) dy = -static_cast<std::int64_t>(d->top) / bpl;
    if (dy == 0) return;
    d->top += static_cast<std::uint32_t>(dy * bpl);
    d->base += static_cast<std::uint32_t>(dy * bpl);
    // From here on EvalAddress leaves the window where the user put it, until a centring or
    // tracking step clears the flag.
    d->brackets = true;
    w->changeFlags |= WIN_CH_REDRAW;
}

// The window data owns raw buffers and the HLL entries, which erasing the map node doesn't free,
// so they are released first. An unknown window is ignored.
void Destroyed(WindowRecord* w) {
    auto it = g_dump.windows.find(w);
    if (it == g_dump.windows.end()) return;
    delete[] it->second.previous;
    delete[] it->second.ages;
    if (it->second.hllEntries) DATA_DumpHllHooks().release(it->second.hllEntries);
    g_dump.windows.erase(it);
    DATA_ForgetCursorWindow(w);
}

}  // namespace

// The first matching group decides, so with bits of several groups set the earlier colour wins:
// 0x090000 matches 0x880000 before 0x110000. No match gives the address colour.
std::uint32_t DATA_SeparatorColour(std::uint32_t o) {
    if (LINK_SystemKind() & 0x400) o &= 0xFF00FDu;
    if (o & 0x880000u) return kSeparatorColours[0];
    if (o & 0x110000u) return kSeparatorColours[1];
    if (o & 0x440000u) return kSeparatorColours[2];
    if (o & 0x220000u) return kSeparatorColours[3];
    return kAddressAttribute;
}

const DumpCellKind& DATA_CellKind(int kind) { return kCellKinds[std::clamp(kind, 0, 11)]; }
// Adding 5 leads from the upward rows of kCellKinds to the downward ones: Long is 3 and becomes 8.
// Bytes and the text-only kind have no order and stay as they are.
int DATA_CellKindOf(int widthKind, int littleEndian) {
    return widthKind + (littleEndian && widthKind > 1 ? 5 : 0);
}

void DATA_DrawAddressHeader(WindowRecord* w, const char* caption) {
    WIN_SelectOutputArea(0);
    const int line = w->maxHeaderLines - 1;
    WIN_SetPosition(0, line);
    WIN_SetAttribute(0xCC00);
    WIN_PutChars(caption, 10);
    WIN_PutString("    address");
    WIN_SetPosition(w->maxFixedColumns - 1, line);
    WIN_PutCell(0xC400u | 0x10u);
}

// out needs two characters per byte and one for the terminator, 17 for the widest kind. The bytes
// 12 34 give 3412 with kind 7, and kind 0 gives an empty text.
void DATA_FormatCell(char* out, const std::uint8_t* bytes, int kind) {
    static const char kHex[] = "0123456789ABCDEF";
    const DumpCellKind& k = DATA_CellKind(kind);
    int n = 0;
    for (int j = k.first; j != k.end; j += k.step) {
        out[n++] = kHex[bytes[j] >> 4];
        out[n++] = kHex[bytes[j] & 15];
    }
    out[n] = 0;
}

void DATA_ParseDumpOptions() {
    CBF_SkipBlanks();
    CBF_ReadOptions(kDumpOptions);
}

DumpHllHooks& DATA_DumpHllHooks() { return g_hllHooks; }

// Accepts a range too, but hands back its start and drops the end.
bool DATA_DumpParseAddress(const char* text, AddressValue* address) {
    const std::uint32_t type = EMU_ParseValueString(text, kAddressTypes | CBF_ARG_SIMPLE);
    AddressValue end{};
    bool range = false;
    return type != PAR_BIT_ERROR && TakeResult(type, address, &end, &range);
}

DumpWindow* DATA_DumpOf(const WindowRecord* w) {
    auto it = g_dump.windows.find(w);
    return it == g_dump.windows.end() ? nullptr : &it->second;
}

void DATA_DumpLayout(WindowRecord* w, int available) {
    DumpWindow* dp = DATA_DumpOf(w);
    if (!dp) return;
    DumpWindow& d = *dp;
    const int c = kCellKinds[d.widthKind].bytes;
    const int kind = d.widthKind;
    // Counts the columns of n cells. Four Long cells with text take 4 * 9 + 1 + 16 = 53.
    auto columns = [&](int n) { return (kind ? n * (2 * c + 1) : 0) + (d.ascii ? (kind ? 1 : 0) + n * c : 0); };
    int n = d.width;
    // A requested width is taken if the line has at most 256 bytes and fewer than 255 columns,
    // even when it is wider than the window. Otherwise the automatic search takes over.
    if (!(n > 0 && c * n <= 256 && columns(n) < 255)) {
        d.lastAvailable = available;
        n = 512;
        // With orient set the count halves, otherwise it drops by one. For 80 columns of Long
        // cells with text that gives 4 cells in the first case and 6, using 79 columns, in the
        // second. It ends at 1 cell even if that doesn't fit.
        do {
            n = d.orient ? n / 2 : n - 1;
        } while (n > 1 && !(columns(n) <= available && columns(n) < 255));
    }
    d.bytesPerCell = c;
    d.cellColumns = kind ? 2 * c + 1 : 0;
    d.lineWidth = columns(n);
    d.hexCells = kind ? n : 0;
    d.bytesPerLine = c * n;
    // The bytes per line may have changed, so the top has to be aligned again.
    OrientTop(d);
    w->contentWidth = d.lineWidth;
    w->changeFlags |= WIN_CH_REDRAW;
}

// Opens a dump window for an address (kind 0) or for HLL expressions (kind 1). All parsing and
// conflict checks come before the window is created, so an error leaves no half-filled window
// behind.
int DATA_ParseDumpArgs(std::intptr_t kind) {
    OptionDefaults();
    AddressValue start{0, 0}, end{0, 0};
    bool range = false, given = false;
    int reevaluate = 0;
    std::string text;
    void* hllEntries = nullptr;
    int hllCount = 0;
    // The entries stay with the window; a command that ends before it exists releases them.
    struct Release {
        void*& entries;
        ~Release() {
            if (entries) DATA_DumpHllHooks().release(entries);
        }
    } release{hllEntries};
    if (kind == 0) {
        CBF_SkipBlanks();
        const char* from = CBF_Cursor();
        const std::uint32_t type = EMU_ParseArg(kAddressTypes | CBF_ARG_SIMPLE | CBF_ARG_EMPTY | CBF_ARG_OPTIONS);
        given = TakeResult(type, &start, &end, &range);
        if (given) {
            // An address that depends on a variable is evaluated again at each redraw from the
            // text kept below; a constant one stays fixed.
            reevaluate = PAR_Result().s_variable ? 1 : 0;
            const char* to = CBF_Cursor();
            text.assign(from, static_cast<std::size_t>(to - from));
            while (!text.empty() && (text.back() == ' ' || text.back() == '/')) text.pop_back();
        } else {
            EMU_ApplyDataClass(&start);
        }
    } else {
        // Var.DUMP: the HLL evaluator reads its expressions, the options between them and the
        // end of the arguments.
        std::uint64_t address = 0;
        hllEntries = DATA_DumpHllHooks().parseDumpExpressions(DATA_ParseDumpOptions, &hllCount, &address);
        given = hllCount > 0;
        start.offset = static_cast<std::uint32_t>(address);
        EMU_ApplyDataClass(&start);
        reevaluate = given ? 1 : 0;
    }
    if (kind == 0) {
        DATA_ParseDumpOptions();
        CBF_EndOfArguments();
    }
    if (!CBF_ExecuteMode()) return 0;
    if (!given && !O().track) {
        DATA_OpenDumpDialog(static_cast<int>(kind));
        return 1;
    }
    // A range pins down what is shown and TRACK moves it, so the two exclude each other.
    if (range && O().track) CBF_RaiseError("#cbf_optconf");
    const MarkSelection marks = DATA_MarkSelection();
    const int fixed = marks.source->hasColumn ? kFixedWithMarks : kFixedPlain;
    WindowRecord* w = WIN_CreateWindow(WIN_CF_REUSE | WIN_CF_SCROLLBAR_OPT2, kFixedWithMarks, 2, 0, 0, 0);
    if (!w) return 1;
    w->geometry.fixedColumns = static_cast<std::int16_t>(fixed);
    DumpWindow& d = g_dump.windows[w];
    d = DumpWindow{};
    d.width = O().width;
    d.ascii = O().ascii;
    d.byteOrder = O().byteOrder;
    d.widthKind = O().widthKind;
    d.savedHexKind = d.widthKind ? d.widthKind : 1;
    // Without hex cells the text is forced on, as the line would otherwise be empty.
    if (d.widthKind == 0) d.ascii = 1;
    d.markMask = marks.mask;
    d.marks = marks.source;
    d.rangeGiven = range ? 1 : 0;
    d.start = start;
    d.rangeEnd = end;
    d.base = start.offset;
    d.pc8 = O().pc8;
    d.reevaluate = reevaluate;
    d.addressText = text;
    d.hll = kind == 1 ? 1 : 0;
    d.hllEntries = hllEntries;
    d.hllCount = hllCount;
    // The window owns the entries from here on; clearing the local pointer keeps the guard from
    // releasing them a second time.
    hllEntries = nullptr;
    // The buffers exist with SpotLight alone, so a null ages pointer switches the feature off in
    // the drawing code. State 1 makes the first draw take the baseline.
    if (O().spot) {
        d.spotState = 1;
        d.previous = new std::uint8_t[DATA_SPOTLIGHT_SIZE]();
        d.ages = new std::uint8_t[DATA_SPOTLIGHT_SIZE]();
    }
    // TRACK without an address follows the target from now on through Check. TRACK with an address
    // centres on it instead and leaves d.track off.
    if (O().track && !given) {
        d.track = 1;
        AddressValue t{0, start.access};
        EMU_TrackDataAddress(&t);
        d.start = AddressValue{t.offset, (t.access & ~0x80000000u) | (start.access & 0x80000000u)};
        d.cursor = d.start;
        d.base = d.start.offset;
        d.cursorState = 2;
    } else if (O().track) {
        d.centre = 1;
        d.cursor = start;
        d.cursorState = 2;
    }
    d.cursorOnHex = 1;
    d.runs = EMU_TargetChangeCount();
    d.symbols = SYM_Generation();
    w->redraw = Redraw;
    w->checkProc = Check;
    w->contentKey = ContentKey;
    w->scrollProc = Scroll;
    w->destroyNotify = Destroyed;
    w->windowProc = DATA_DumpWindowProc;
    w->infoPrinter = DATA_DumpCursorInfo;
    w->kindNumber = 2;
    if (O().dialog) WIN_AttachHeaderForm(w, DATA_DumpHeaderForm(), 0);
    // The first layout halves from 512, so a new window gets a power of two.
    d.orient = O().orient | 2;
    DATA_DumpLayout(w, w->geometry.width - w->geometry.fixedColumns);
    d.orient = O().orient;
    OrientTop(d);
    WIN_ShowNewWindow();
    // Placement gives the window its height: the centre follows the shown window.
    if (d.centre) CentreOn(w, d, start);
    return 1;
}

// Takes the same options as the dump command but keeps width kind, text and orientation. They
// reach new windows through OptionDefaults; open windows have their own copies and don't change.
int DATA_SetupDump(std::intptr_t) {
    OptionDefaults();
    CBF_SkipBlanks();
    CBF_ReadOptions(kDumpOptions);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    g_dump.setup.widthKind = O().widthKind;
    g_dump.setup.ascii = O().ascii;
    g_dump.setup.orient = O().orient;
    return 1;
}

// Does for all windows what Destroyed does for one: the owned buffers and HLL entries go before
// the map is cleared.
void DATA_ResetDumpForTests() {
    for (auto& [w, d] : g_dump.windows) {
        delete[] d.previous;
        delete[] d.ages;
        if (d.hllEntries) DATA_DumpHllHooks().release(d.hllEntries);
    }
    g_dump.windows.clear();
    DATA_ResetCursorForTests();
    DATA_ResetDialogsForTests();
    g_dump.options = DumpOptions{};
    g_dump.setup = {};
}
