// Character-mode composition: window frames and bodies, and the bottom lines, into the screen
// image.
#include <algorithm>
#include <cstring>

#include "core/cmd.h"
#include "core/cmdline.h"
#include "core/module.h"
#include "win/display/screen_state.h"
#include "win/display/startup.h"
#include "win/display/update_char.h"
#include "win/msgline.h"
#include "win/scrollbar_char.h"
#include "win/winmgr.h"

namespace {

// Every write into the image goes through here: parts of a window or a text beyond the screen
// are dropped.
void Put(int column, int line, ScreenCell cell) {
    WinScreenState& s = WIN_Screen();
    if (column < 0 || line < 0 || column >= s.columns || line >= s.lines) return;
    const std::size_t at = static_cast<std::size_t>(line) * static_cast<std::size_t>(s.columns) +
                           static_cast<std::size_t>(column);
    if (at < s.image.size()) s.image[at] = cell;
}

// Characters of a text from a column on, at most n of them; returns the column behind them.
int PutText(int column, int line, const char* text, int n, std::uint32_t attribute) {
    for (int i = 0; text && text[i] && i < n; ++i) {
        Put(column++, line, WIN_MakeCell(static_cast<std::uint8_t>(text[i]), attribute));
    }
    return column;
}

void FillRow(int line, int from, std::uint32_t attribute) {
    for (int c = from; c < WIN_Screen().columns; ++c) Put(c, line, attribute + 32);
}

const WinFrameGlyphs kGlyphs[3] = {
    {'+', '+', '+', '+', '-', '|', '[', ']', '<', '>', '^', 'v', '*', ':', '#'},
    {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E},
    {0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8A, 0x8B, 0x8C, 0x8D, 0x8E},
};

// One scroll bar along a frame line (horizontal) or column: track, step arrows and end button
// (styles with their own layout), and the thumb.
void DrawScrollBar(const WinCharScrollBar& b, bool horizontal, int fixed, int first, int last, std::uint32_t base,
                   const WinFrameGlyphs& g) {
    if (b.trackLength <= 0) return;
    auto at = [&](int p, std::uint8_t glyph) {
        if (p <= first || p >= last) return;   // the corners stay
        if (horizontal) Put(p, fixed, base + glyph);
        else Put(fixed, p, base + glyph);
    };
    for (int p = b.trackStart; p < b.trackStart + b.trackLength; ++p) at(p, g.track);
    const int style = WIN_DisplayInfo().frameStyle;
    if (style >= 1 && style <= 3) {
        at(b.trackStart - 1, horizontal ? g.back : g.up);
        at(b.trackStart + b.trackLength, horizontal ? g.forward : g.down);
        at(b.trackStart + b.trackLength + 1, g.endButton);
    }
    if (b.range != 0) return;
    for (int p = b.start; p <= b.end; ++p) at(p, g.thumb);
}

void DrawFrame(WindowRecord* w) {
    const WindowGeometry& geo = w->geometry;
    const WinFrameGlyphs& g = WIN_FrameGlyphs(WIN_Screen().pointerMode);
    const std::uint32_t base = WIN_FrameAttribute(w);
    const int x0 = geo.column - 1, y0 = geo.line - 1, x1 = geo.column + geo.width, y1 = geo.line + geo.height;
    for (int x = x0 + 1; x < x1; ++x) {
        Put(x, y0, base + g.horizontal);
        Put(x, y1, base + g.horizontal);
    }
    for (int y = y0 + 1; y < y1; ++y) {
        Put(x0, y, base + g.vertical);
        Put(x1, y, base + g.vertical);
    }
    Put(x0, y0, base + g.topLeft);
    Put(x1, y0, base + g.topRight);
    Put(x0, y1, base + g.bottomLeft);
    Put(x1, y1, base + g.bottomRight);
    // The title between brackets, as much of it as the top line holds.
    const int room = x1 - x0 - 5;
    if (room > 0 && !w->title.empty()) {
        Put(x0 + 1, y0, base + g.titleLeft);
        const int end = PutText(x0 + 2, y0, w->title.c_str(), room, base);
        Put(end, y0, base + g.titleRight);
    }
    DrawScrollBar(WIN_CharScrollBar(w, 0), true, y1, x0, x1, base, g);
    DrawScrollBar(WIN_CharScrollBar(w, 1), false, x1, y0, y1, base, g);
}

void DrawBody(WindowRecord* w) {
    if (!w->cells) return;
    const WindowGeometry& g = w->geometry;
    const int bufferLine0 = w->maxHeaderLines - g.headerLines;
    const int bufferColumn = w->maxFixedColumns - g.fixedColumns;
    if (bufferLine0 < 0 || bufferColumn < 0) return;   // more fixed parts shown than the buffer holds
    const int height = std::min<int>(g.height, w->bufferLines - bufferLine0);
    const int width = std::min<int>(g.width, w->bufferColumns - bufferColumn);
    for (int l = 0; l < height; ++l) {
        const ScreenCell* row = w->cells + static_cast<long>(bufferLine0 + l) * w->bufferColumns + bufferColumn;
        for (int c = 0; c < width; ++c) {
            ScreenCell cell = row[c];
            // In the image a graphic cell names its window, whose graphic data it shows.
            if (WIN_IsGraphicCell(cell)) cell = (cell & ~0x7Fu) | static_cast<ScreenCell>(w->slotId & 0x7F);
            Put(g.column + c, g.line + l, cell);
        }
    }
}

// A softkey's label without a leading part in square brackets.
const char* SoftkeyLabel(const CommandEntry* e) {
    const char* t = e && e->label ? e->label : "";
    if (*t == '[') {
        if (const char* close = std::strchr(t, ']')) t = close + 1;
    }
    return t;
}

constexpr std::uint32_t kSoftkeyAttribute = 0x0100, kDisabledAttribute = 0x0200;
constexpr std::uint32_t kEdgeAttribute = 0x6000;

void DrawSoftkeys() {
    const WinScreenState& s = WIN_Screen();
    const int row = WIN_SoftkeyRow();
    const WinSoftkeyLayout layout = WIN_SoftkeyFields(s.columns);
    FillRow(row, 0, kEdgeAttribute);
    const CommandEntry* keys[CBF_SOFTKEY_MAX] = {};
    const int count = layout.count > 0 ? CBF_FillSoftkeyLine(keys, layout.count) : 0;
    for (int i = 0; i < count; ++i) {
        const CommandEntry* e = keys[i];
        // A softkey that would be refused is shown disabled and cannot be clicked.
        const bool disabled = !e || (e->flags & (CMD_DISABLED | CMD_LOCKED));
        std::uint32_t word = kDisabledAttribute;
        if (!disabled) word = kSoftkeyAttribute | 0x01000000u | (static_cast<std::uint32_t>(i) << 16);   // tag 1, index
        const int at = layout.column[i];
        const int end = PutText(at, row, SoftkeyLabel(e), 9, word);
        for (int c = end; c < at + 9; ++c) Put(c, row, word + 32);
        if (i + 1 < count) {
            if (layout.column[i + 1] == at + 10) {
                Put(at + 9, row, kEdgeAttribute + static_cast<std::uint32_t>(s.softkeySeparator));
            } else {
                Put(at + 9, row, kEdgeAttribute + static_cast<std::uint32_t>(s.softkeyRight));
                Put(layout.column[i + 1] - 1, row, kEdgeAttribute + static_cast<std::uint32_t>(s.softkeyLeft));
            }
        }
    }
    if (count > 0 && layout.leftEdge) Put(layout.column[0] - 1, row, kEdgeAttribute + s.softkeyLeft);
    if (count > 0 && layout.rightEdge) Put(layout.column[count - 1] + 9, row, kEdgeAttribute + s.softkeyRight);
}

void DrawCommandLine() {
    const int row = WIN_CommandLineRow();
    const bool plain = WIN_WindowMode() == WIN_MODE_NONE;
    const std::uint32_t prompt = plain ? 0xA800 : 0xAA00;
    const std::uint32_t text = plain ? 0xA400 : 0x200A600;
    const int columns = WIN_Screen().columns;
    int c = PutText(0, row, CBF_PromptBuffer(), columns, prompt);
    c = PutText(c, row, CBF_CommandLineText(), columns, text);
    FillRow(row, c, text);
}

void DrawMessageLine() {
    WinScreenState& s = WIN_Screen();
    const int row = WIN_MessageLineRow();
    if (row < 0 || row >= s.lines) return;
    WIN_DrawMessageLineInto(s.image.data() + static_cast<long>(row) * s.columns, s.columns);
}

void DrawStateLine() {
    const int row = WIN_StateLineRow();
    FillRow(row, 0, 0xD000);
    const ModuleDescriptor* device = HOST_CurrentDevice();
    if (!device || !device->formatStateLine) return;
    char text[512] = {};
    device->formatStateLine(text, static_cast<int>(sizeof text));
    text[sizeof text - 1] = 0;
    PutText(0, row, text, WIN_Screen().columns, 0xD000);
}

}  // namespace

const WinFrameGlyphs& WIN_FrameGlyphs(int pointerMode) {
    if (pointerMode <= 1) return kGlyphs[0];
    return pointerMode <= 3 ? kGlyphs[1] : kGlyphs[2];
}

std::uint32_t WIN_FrameAttribute(const WindowRecord* w) {
    if (w->freeze & 1) return 0xC100;
    if (w == WIN_ActiveWindow()) return w->activity == 2 ? 0xC300 : 0xC000;
    return 0xC200;
}

void WIN_ComposeWindow(WindowRecord* w) {
    if (WIN_Screen().image.empty()) return;
    DrawBody(w);
    if (!WIN_WindowHasFrame(w)) return;
    WIN_UpdateCharScrollBars(w);
    DrawFrame(w);
}

int WIN_StateLineRow() { return 0; }
int WIN_CommandLineRow() { return WIN_Screen().lines - 3; }
int WIN_MessageLineRow() { return WIN_Screen().lines - 2; }
int WIN_SoftkeyRow() { return WIN_Screen().lines - 1; }

WinSoftkeyLayout WIN_SoftkeyFields(int columns) {
    WinSoftkeyLayout r;
    r.count = std::min({WIN_SoftkeyCount(), columns / 10, CBF_SOFTKEY_MAX});
    if (r.count <= 0) return r;
    for (int i = 0; i < r.count; ++i) r.column[i] = 10 * i;
    int left = columns - 10 * r.count + 1;
    if (left >= 2) {
        for (int i = 0; i < r.count; ++i) ++r.column[i];
        r.leftEdge = true;
        --left;
    }
    if (left >= 1) {
        r.rightEdge = true;
        --left;
    }
    // What remains opens gaps in front of the softkeys whose key asks for one.
    const std::vector<WinKeyRecord>& keys = WIN_Screen().keys;
    for (int i = 1; i < r.count && left > 0; ++i) {
        if (static_cast<std::size_t>(i) >= keys.size() || !(keys[static_cast<std::size_t>(i)].key & 0x40)) continue;
        for (int k = i; k < r.count; ++k) ++r.column[k];
        --left;
    }
    return r;
}

void WIN_DrawBottomLines() {
    if (WIN_Screen().image.empty() || WIN_Screen().lines < 4) return;
    DrawStateLine();
    DrawCommandLine();
    DrawMessageLine();
    DrawSoftkeys();
}
