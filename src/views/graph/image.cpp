/*
 * Parses the picture command, opens its window and, at every update, decodes pixels from target
 * memory into the bit planes of the window's graphic cells. DATA_ImageCommand gathers the options
 * in g_img.options and copies them to a per-window record in g_img.windows, which is dropped when
 * the window is destroyed. Check requests the redraw, Draw reloads a table palette and calls
 * DrawLines, and DrawLine stores the pixels in the layout that DATA_ImagePixel reads back. A slow
 * picture is spread over several passes through resumeRow.
 */
#include "views/graph/image.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "core/args.h"
#include "core/argstack.h"
#include "core/cmd.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "core/timing.h"
#include "debug/access.h"
#include "debug/address.h"
#include "expr/expr.h"
#include "link/emu_state.h"
#include "win/display/palette_field.h"
#include "win/output.h"
#include "win/plot.h"
#include "win/refresh.h"
#include "win/window.h"

namespace {

// The picture cells' attribute codes (bits 8-15 of the cell word): graphic cells of each kind.
constexpr std::uint32_t kKindCode[] = {0xF800, 0xFC00, 0xFE00, 0xFF00};
// The creation flags of each format's cell size, and its bit planes.
constexpr std::uint32_t kFormatFlag[] = {0, WIN_CF_GRAPHIC60, WIN_CF_GRAPHIC76, WIN_CF_GRAPHIC128};
// Indexed by format like the two tables above, so all three must follow the order of the IMAGE_
// format values.
constexpr int kPlanes[] = {1, 3, 4, 8};
// The planes of a cell lie 16 bytes apart with one byte per pixel row, so a cell can be at most 16
// rows high.
constexpr int kPlaneBytes = 16;
// Flipped after each successful pass, so the next pass writes a different word into the same
// cells.
constexpr std::uint32_t kCellWordToggle = 0x80;
constexpr std::uint32_t kPassMilliseconds = 100;

struct ImageWindow {
    AddressValue address{0, 0};
    int width = 0, height = 0;
    int format = IMAGE_MONO;
    bool fullUpdate = false, bottomUp = false;
    // Counted in cell rows, not pixel lines; 0 starts the next pass at the top.
    int resumeRow = 0;
    std::uint32_t cellWord = 0;
    AddressValue paletteAddress{0, 0};
    int paletteSource = 0;   // 0 none, else bytes per palette entry in target memory
    int listedCount = 0;
    std::array<std::int32_t, IMAGE_PALETTE_VALUES> palette{};
};

// What the options collect before the window exists.
struct ImageOptions {
    // The option handlers receive nothing but a CommandValue, so they leave their results here for
    // DATA_ImageCommand.
    int format = IMAGE_MONO;
    bool fullUpdate = false, bottomUp = false;
    int paletteSource = 0;
    AddressValue paletteAddress{0, 0};
    int listedCount = 0;
    std::array<std::int32_t, IMAGE_PALETTE_VALUES> listed{};
};

struct ImageState {
    ImageOptions options;
    std::map<const WindowRecord*, ImageWindow> windows;
};
ImageState g_img;

ImageWindow* WindowOf(const WindowRecord* w) {
    auto it = g_img.windows.find(w);
    return it == g_img.windows.end() ? nullptr : &it->second;
}

// A slash counts as the end because it begins the next option.
bool AtArgumentEnd() {
    CBF_SkipBlanks();
    const char c = *CBF_Cursor();
    return c == 0 || c == '\n' || c == '/';
}

AddressValue ReadAddress() {
    // An address result keeps its own access class; a plain number starts with class 0 before
    // EMU_ApplyDataClass is applied.
    const std::uint32_t type = EMU_ParseArg(PAR_BIT_ADDRESS | PAR_BITS_INTCLASS | CBF_ARG_OPTIONS);
    const ExprValue& r = PAR_Result();
    AddressValue a = type & PAR_BIT_ADDRESS
                         ? AddressValue{static_cast<std::uint32_t>(r.value.adr.address), r.value.adr.access}
                         : AddressValue{static_cast<std::uint32_t>(r.value.u), 0};
    EMU_ApplyDataClass(&a);
    return a;
}

int ReadSize() {
    EMU_ParseArg(PAR_BITS_INTCLASS | CBF_ARG_OPTIONS);
    const std::int64_t v = PAR_Result().value.i;
    // The lower limit also guarantees at least one byte per line, which DrawLines divides by.
    if (v < 1) CBF_RaiseValueTooSmall();
    if (v > IMAGE_MAX_SIZE) CBF_RaiseValueTooLarge();
    return static_cast<int>(v);
}

int Format(CommandValue value) {
    g_img.options.format = static_cast<int>(value);
    return 1;
}
int ListedPalette(CommandValue) {
    ImageOptions& o = g_img.options;
    o.format = IMAGE_PALETTE256;
    // Up to 768 values: each drops the argument entry of the one before, or the stack would overflow.
    const int base = CBF_ArgumentTop();
    while (!AtArgumentEnd()) {
        // Popped before each parse, so at most one value is on the stack at a time.
        CBF_PopArgumentsTo(base);
        EMU_ParseArg(PAR_BITS_INTCLASS | CBF_ARG_OPTIONS);
        if (o.listedCount >= IMAGE_PALETTE_VALUES) break;   // the 769th value ends the list
        // Three values make one colour: six values set the first two, and the remaining entries
        // stay 0.
        o.listed[static_cast<std::size_t>(o.listedCount++)] = static_cast<std::int32_t>(PAR_Result().value.i);
    }
    return 1;
}
int PaletteTable(CommandValue value) {
    g_img.options.format = IMAGE_PALETTE256;
    // The value from the option table is the number of bytes per palette entry: 1, 2 or 4.
    g_img.options.paletteSource = static_cast<int>(value);
    g_img.options.paletteAddress = ReadAddress();
    return 1;
}
int BottomUp(CommandValue) {
    g_img.options.bottomUp = true;
    return 1;
}
int FullUpdate(CommandValue) {
    g_img.options.fullUpdate = true;
    return 1;
}

constexpr std::uint32_t K = CMD_KEYWORD;
const CommandEntry kOptions[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "MONO", nullptr, "  MONO   ", IMAGE_MONO, Format, nullptr},
    {K, "RGB", nullptr, "  RGB    ", IMAGE_RGB, Format, nullptr},
    {K, "CGA", nullptr, "  CGA    ", IMAGE_CGA, Format, nullptr},
    {K, "P256", "PALETTE256", "Palette256", 0, ListedPalette, nullptr},
    {K, "P256X6", "PALETTE256X6", " Palette256X6 ", 1, PaletteTable, nullptr},
    {K, "P256X12", "PALETTE256X12", "Palette256X12", 2, PaletteTable, nullptr},
    {K, "P256X24", "PALETTE256X24", "Palette256X24", 4, PaletteTable, nullptr},
    {K, "BU", "BOTTOMUP", "BottomUp ", 0, BottomUp, nullptr},
    {K, "FA", "FULLUPDATE", "FullUpdate", 0, FullUpdate, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

// Rounds up for positive sizes: 17 pixels in cells of 8 need 3 cells.
int CeilDiv(int a, int b) { return (a + b - 1) / b; }

void SendPalette(WindowRecord* w, const ImageWindow& d) {
    WinPaletteEntry entries[WIN_PALETTE_ENTRIES];
    // Colour i takes the three values from 3 * i on.
    for (int i = 0; i < WIN_PALETTE_ENTRIES; ++i)
        for (int k = 0; k < 3; ++k) entries[i].word[k] = static_cast<std::uint32_t>(d.palette[static_cast<std::size_t>(3 * i + k)]);
    WIN_SetWindowPalette(w, entries, WIN_PALETTE_ENTRIES);
}

// Re-reads the palette table; a changed one goes to the display again with every cell.
bool LoadPalette(WindowRecord* w, ImageWindow& d) {
    // One entry for each of the 256 colours, so a source of 4 reads 1024 bytes.
    std::vector<std::uint8_t> table(static_cast<std::size_t>(d.paletteSource) * WIN_PALETTE_ENTRIES);
    if (EMU_ReadMemoryBlock(d.paletteAddress, static_cast<std::uint32_t>(table.size()), 0, table.data()) != 1) return false;
    const auto converted = DATA_ImageConvertPalette(table.data(), d.paletteSource);
    // The comparison spares the display a new palette at every update. The first table that is all
    // zero is not sent again either, as the command has already sent the zero palette.
    if (converted != d.palette) {
        d.palette = converted;
        SendPalette(w, d);
        WIN_InvalidateWindowCells(w);
    }
    return true;
}

// The colour index of pixel x of a memory line.
int PixelIndex(int format, const std::uint8_t* line, int x) {
    switch (format) {
        // The leftmost pixel is the top bit: pixel 10 is bit 5 of byte 1.
        case IMAGE_MONO: return (line[x >> 3] >> (7 - (x & 7))) & 1;
        case IMAGE_RGB: return line[x] & 7;
        // Even pixels use the high half of the byte: pixel 4 is the high half of byte 2, pixel 5
        // the low half.
        case IMAGE_CGA: return x & 1 ? line[x >> 1] & 0xF : line[x >> 1] >> 4;
        default: return line[x];
    }
}

// Where a picture pixel row lies in the window's graphic buffer, which holds the visible part only.
struct BufferGeometry {
    int cellWidth, cellHeight, size, firstX, firstY, pixelsWide, pixelsHigh;
};
BufferGeometry Geometry(const WindowRecord* w) {
    const int cw = WIN_PixelsPerByte(w), ch = WIN_RowsPerCell(w);
    // The scroll position turns into the first visible pixel, and the fixed columns and header
    // lines are taken off the visible size.
    return {cw, ch, w->graphicCellSize, w->scrollColumn * cw, w->scrollLine * ch,
            (w->bufferColumns - w->maxFixedColumns) * cw, (w->bufferLines - w->maxHeaderLines) * ch};
}

std::uint8_t* CellRow(WindowRecord* w, const BufferGeometry& g, int by) {
    return w->graphicBuffer.data() + static_cast<std::size_t>(by / g.cellHeight) * static_cast<std::size_t>(w->bufferColumns) *
                                         static_cast<std::size_t>(g.size);
}

void DrawLine(WindowRecord* w, const ImageWindow& d, const BufferGeometry& g, const std::uint8_t* line, int row) {
    const int by = row - g.firstY;
    if (by < 0 || by >= g.pixelsHigh) return;
    // Pixels are only ever added to a cell row, so it must be cleared when its first line arrives.
    // Top down that is the upper pixel row, bottom up the lowest one. This relies on a pass
    // starting at a cell row boundary.
    const bool firstOfCell = d.bottomUp ? by % g.cellHeight == g.cellHeight - 1 : by % g.cellHeight == 0;
    std::uint8_t* cells = CellRow(w, g, by);
    if (firstOfCell) std::memset(cells, 0, static_cast<std::size_t>(w->bufferColumns) * static_cast<std::size_t>(g.size));
    const int planes = kPlanes[d.format];
    // Every pixel of the line's bytes is drawn (a MONO width of 12 shows 16); those beyond the
    // buffer's width are cut off.
    const int lineBytes = DATA_ImageLineBytes(d.format, d.width);
    const int pixels = d.format == IMAGE_MONO ? 8 * lineBytes : d.format == IMAGE_CGA ? 2 * lineBytes : lineBytes;
    const int last = std::min(pixels, g.firstX + g.pixelsWide);
    for (int x = std::max(0, g.firstX); x < last; ++x) {
        const int index = PixelIndex(d.format, line, x);
        // Index 0 sets no plane, and the clearing above has already produced it.
        if (!index) continue;
        const int bx = x - g.firstX;
        std::uint8_t* cell = cells + static_cast<std::size_t>(bx / g.cellWidth) * static_cast<std::size_t>(g.size) +
                             static_cast<std::size_t>(by % g.cellHeight);
        // The highest bit is the leftmost pixel: with cells 8 wide, pixel 10 goes to cell 1 as
        // 0x80 >> 2 = 0x20.
        const auto bit = static_cast<std::uint8_t>((1u << (g.cellWidth - 1)) >> (bx % g.cellWidth));
        // Bit k of the index goes to plane k, so index 5 sets the pixel in planes 0 and 2, at
        // bytes 0 and 32 plus the pixel row.
        for (int k = 0; k < planes; ++k)
            if (index & (1 << k)) cell[k * kPlaneBytes] |= bit;
    }
}

// Decodes the picture from the resume row down to the given cell rows: 0 when done, the cell row
// to go on from when the time ran out, -1 on a failed read.
int DrawLines(WindowRecord* w, ImageWindow& d, int rows) {
    const BufferGeometry g = Geometry(w);
    const std::uint32_t deadline = HOST_GetTickCount() + kPassMilliseconds;
    const int limit = rows * g.cellHeight, end = std::min(limit, d.height);
    const int lineBytes = DATA_ImageLineBytes(d.format, d.width);
    // IMAGE_READ_BLOCK must hold at least one line of the widest picture; with 0 lines per read
    // the loop below would not advance.
    const int perRead = IMAGE_READ_BLOCK / lineBytes;
    std::vector<std::uint8_t> block(static_cast<std::size_t>(perRead) * static_cast<std::size_t>(lineBytes));
    bool firstRead = true;
    for (int line = d.resumeRow * g.cellHeight; line < end;) {
        // Passes break off only between cell rows, and not before the first read. Each pass
        // therefore makes progress, and the row returned is at least 1, so it cannot be mistaken
        // for the 0 that means done.
        if (line % g.cellHeight == 0 && !firstRead) {
            // FULLUPDATE ignores the time limit and shows the picture growing instead. The signed
            // difference below still works when the tick counter wraps.
            if (d.fullUpdate) HOST_RefreshDisplay();
            else if (static_cast<std::int32_t>(HOST_GetTickCount() - deadline) > 0) return line / g.cellHeight;
        }
        firstRead = false;
        const int n = std::min(perRead, end - line);
        const AddressValue at{d.address.offset + static_cast<std::uint32_t>(line * lineBytes), d.address.access};
        if (EMU_ReadMemoryBlock(at, static_cast<std::uint32_t>(n * lineBytes), 0, block.data()) != 1) return -1;
        for (int i = 0; i < n; ++i, ++line)
            DrawLine(w, d, g, block.data() + static_cast<std::size_t>(i * lineBytes), d.bottomUp ? limit - 1 - line : line);
    }
    return 0;
}

int Draw(WindowRecord* w) {
    ImageWindow* d = WindowOf(w);
    if (!d) return 0;
    if (w->creationFlags & WIN_CF_SCROLLBARS_AS_NEEDED) {
        WIN_UpdateScrollBar();
        WIN_UpdateVScroll();
    }
    WIN_SelectOutputArea(3);
    const OutputDevice& out = WIN_Output();
    const int firstColumn = out.clipLeft, lastColumn = out.clipRight, firstLine = out.clipTop, lastLine = out.clipBottom;
    if (lastColumn < firstColumn || lastLine < firstLine) return 1;
    // Columns and rows are exclusive ends, cut to the picture when the visible area is larger.
    const int columns = std::min(lastColumn + 1, CeilDiv(d->width, WIN_PixelsPerByte(w)));
    const int rows = std::min(lastLine + 1, CeilDiv(d->height, WIN_RowsPerCell(w)));
    // A palette that cannot be read is treated like a failed picture read, and no lines are
    // decoded.
    const int result = d->paletteSource && !LoadPalette(w, *d) ? -1 : DrawLines(w, *d, rows);
    if (result < 0) {
        // After an error the next pass starts from the top, since the text overwrites the
        // picture's cells.
        d->resumeRow = 0;
        WIN_FillRect(lastColumn, lastLine, firstColumn, firstLine, WIN_PLAIN_TEXT + ' ');
        WIN_SetPosition(firstColumn, firstLine);
        WIN_SetAttribute(WIN_PLAIN_TEXT);
        EMU_PrintErrorText();
        return 1;
    }
    d->resumeRow = result;
    if (columns > firstColumn && rows > firstLine) WIN_FillRect(columns - 1, rows - 1, firstColumn, firstLine, d->cellWord);
    d->cellWord ^= kCellWordToggle;
    return 1;
}

// The picture is live data: it is redrawn, and re-read, at every update.
int Check(WindowRecord* w) {
    w->changeFlags |= WIN_CH_REDRAW;
    return 1;
}

int WindowProc(WindowRecord*, int) { return 0; }

// Without this a later window at the same address would find the old picture's record.
void Destroyed(WindowRecord* w) { g_img.windows.erase(w); }

}  // namespace

int DATA_ImageLineBytes(int format, int width) {
    switch (format) {
        // Partly used bytes count in full: a MONO width of 12 takes 2 bytes, a CGA width of 5
        // takes 3.
        case IMAGE_MONO: return (width + 7) / 8;
        case IMAGE_CGA: return (width + 1) / 2;
        default: return width;
    }
}

std::array<std::int32_t, IMAGE_PALETTE_VALUES> DATA_ImageConvertPalette(const std::uint8_t* t, int source) {
    std::array<std::int32_t, IMAGE_PALETTE_VALUES> p{};
    for (std::size_t n = 0; n < WIN_PALETTE_ENTRIES; ++n) {
        std::int32_t* rgb = &p[3 * n];
        // Two bits per component, times 85 so that 3 becomes 255: 0x36 gives 255, 85, 170.
        if (source == 1) {
            const int b = t[n];
            rgb[0] = ((b >> 4) & 3) * 85, rgb[1] = ((b >> 2) & 3) * 85, rgb[2] = (b & 3) * 85;
        } else if (source == 2) {
            // The high byte comes first. Four bits per component, times 17 so that 15 becomes 255:
            // bytes 0x0F 0x80 give 255, 136, 0.
            const int v = t[2 * n] << 8 | t[2 * n + 1];
            rgb[0] = ((v >> 8) & 0xF) * 17, rgb[1] = ((v >> 4) & 0xF) * 17, rgb[2] = (v & 0xF) * 17;
        } else if (source == 4) {
            // The first byte of each entry is skipped; the other three are used unscaled.
            rgb[0] = t[4 * n + 1], rgb[1] = t[4 * n + 2], rgb[2] = t[4 * n + 3];
        }
    }
    return p;
}

int DATA_ImageCommand(CommandValue) {
    // Options of an earlier command would otherwise carry over, as the handlers set only what is
    // named.
    g_img.options = ImageOptions{};
    const AddressValue address = ReadAddress();
    const int width = ReadSize();
    const int height = ReadSize();
    CBF_SkipBlanks();
    CBF_ReadOptions(kOptions);
    CBF_EndOfArguments();
    // Outside execute mode the arguments are still parsed in full, but no window is created.
    if (!CBF_ExecuteMode()) return 0;
    const ImageOptions& o = g_img.options;
    WindowRecord* w = WIN_CreateWindow(WIN_CF_GRAPHIC28 | WIN_CF_SCROLLBARS_AS_NEEDED | WIN_CF_REUSE |
                                           kFormatFlag[o.format],
                                       0, 0, 0, 0, 0);
    if (!w) return 1;
    // The fresh record also resets the resume row and palette if this window already had a
    // picture.
    ImageWindow& d = g_img.windows[w] = ImageWindow{};
    d.address = address;
    d.width = width;
    d.height = height;
    d.format = o.format;
    d.fullUpdate = o.fullUpdate;
    d.bottomUp = o.bottomUp;
    d.paletteSource = o.paletteSource;
    d.paletteAddress = o.paletteAddress;
    d.listedCount = o.listedCount;
    std::copy_n(o.listed.begin(), o.listedCount, d.palette.begin());
    // The slot is added to the kind code: MONO in slot 3 gives 0xF803 in the first pass and 0xF883
    // in the second.
    d.cellWord = static_cast<std::uint32_t>(w->slotId) + kKindCode[o.format];
    w->title = "Data.IMAGE";
    w->helpKey = "emu:d.image-W";
    w->contentWidth = CeilDiv(width, WIN_PixelsPerByte(w));
    w->contentHeight = CeilDiv(height, WIN_RowsPerCell(w));
    w->redraw = Draw;
    w->checkProc = Check;
    w->windowProc = WindowProc;
    w->destroyNotify = Destroyed;
    // A listed palette is sent only here, because Draw reloads just those that come from a memory
    // table.
    SendPalette(w, d);
    // DrawLine clears a cell row only when it reaches it, so rows left for a later pass would show
    // old contents.
    std::fill(w->graphicBuffer.begin(), w->graphicBuffer.end(), 0);
    WIN_ShowNewWindow();
    return 1;
}

// Reverses DrawLine's layout to rebuild the colour index. It reports what was last drawn, not what
// memory holds now, and gives -1 outside the visible part or for a window without a picture.
int DATA_ImagePixel(const WindowRecord* w, int x, int y) {
    const ImageWindow* d = WindowOf(w);
    if (!d) return -1;
    const BufferGeometry g = Geometry(w);
    const int bx = x - g.firstX, by = y - g.firstY;
    if (bx < 0 || by < 0 || bx >= g.pixelsWide || by >= g.pixelsHigh) return -1;
    const std::size_t at = (static_cast<std::size_t>(by / g.cellHeight) * static_cast<std::size_t>(w->bufferColumns) +
                            static_cast<std::size_t>(bx / g.cellWidth)) * static_cast<std::size_t>(g.size) +
                           static_cast<std::size_t>(by % g.cellHeight);
    const int bit = (1 << (g.cellWidth - 1)) >> (bx % g.cellWidth);
    int index = 0;
    for (int k = 0; k < kPlanes[d->format]; ++k)
        if (w->graphicBuffer[at + static_cast<std::size_t>(k * kPlaneBytes)] & bit) index |= 1 << k;
    return index;
}
// The pointer leads into the window's record and is valid until that window is destroyed or the
// state is reset.
const std::int32_t* DATA_ImagePalette(const WindowRecord* w) {
    const ImageWindow* d = WindowOf(w);
    return d ? d->palette.data() : nullptr;
}
int DATA_ImageResumeRow(const WindowRecord* w) {
    const ImageWindow* d = WindowOf(w);
    return d ? d->resumeRow : -1;
}
void DATA_ResetImagesForTests() { g_img = ImageState{}; }
