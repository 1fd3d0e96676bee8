// The graph window: creation from the draw parameter block, the check procedure's tracking, and
// the drawing of a pass (the frame, the cached columns, the runs of columns still to plot).
#include "views/graph/graph.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "core/floatformat.h"
#include "core/numformat.h"
#include "core/timing.h"
#include "debug/access.h"
#include "link/emu_state.h"
#include "views/data/draw.h"
#include "views/graph/value_axis.h"
#include "win/numprint.h"
#include "win/output.h"
#include "win/plot.h"
#include "win/refresh.h"
#include "win/window.h"
#include "win/window_draw.h"

namespace {

// These columns hold the value ruler's text; DrawFrame sizes the label buffer from the same
// number, so the two must change together.
constexpr int kFixedColumns = 8;    // the value ruler
constexpr int kHeaderLines = 3;     // the title, then the element ruler: labels and marks
constexpr int kContentPixels = 256;
// The toggle bit is flipped after each finished pass in DATA_DrawDraw, so two successive passes
// fill the chart area with different cell words.
constexpr std::uint32_t kOneChannelCells = 0xF800, kChannelCells = 0xFC00, kCellWordToggle = 0x80;
constexpr std::uint32_t kPassMilliseconds = 60;
constexpr int kElementsPerTimeCheck = 100;
constexpr int kChunkBytesPerSize = 128;
constexpr int kPlaneBytes = 16;
constexpr int kLabelWidth = 10;
constexpr ScreenCell kLabelledMark = 0xCA40, kMinorMark = 0xCA60;
// Bounds pixel coordinates far outside any chart, so that extreme values or distant elements still
// give numbers that can be subtracted and handed to the line plotter.
constexpr std::int64_t kPixelClamp = 1000000;
// A change of the value scale or offset moves the vertical position this far: everything redraws.
constexpr std::int64_t kValueJump = 0x2000;

std::map<const WindowRecord*, GraphWindow> g_graphs;

// Division rounding towards minus infinity. Plain division would turn -256 / 65536 into 0 and
// place an element left of the view on pixel 0; this gives -1.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// The pixel column of an element (whole elements) in the current view.
std::int64_t ColumnOf(const GraphWindow& d, std::int64_t element) {
    // The position counts 1/256 elements and xScale 1/65,536 elements per pixel, hence the factor
    // 256. With xScale 65,536 and xPosition 512 (element 2), element 10 gives 2048 * 256 / 65536 =
    // pixel 8.
    return FloorDiv((element * GRAPH_ELEMENT_UNIT - d.xPosition) * 256, d.xScale);
}

// An element's value, or false when it has none to plot (a NaN, an infinity, the log of zero).
bool ElementValue(GraphWindow& d, const std::uint8_t* b, SoftFloat* out) {
    // Besides converting, this widens the graph's minimum and maximum, so every element that is
    // plotted also counts for the value range; rejected ones leave it alone.
    SoftFloat v;
    if (d.bits == 0) {
        // The target keeps the most significant byte first; the converter takes the format's
        // bits as a little-endian integer.
        std::uint8_t bits[FLOATFMT_MAX_WIDTH] = {};
        // The width is limited by the format, the element and the local buffer, so neither the
        // source element nor bits is overrun when they disagree.
        const int width = std::min(FLOAT_FormatWidth(d.format & 0xFF), std::min(d.size, FLOATFMT_MAX_WIDTH));
        std::reverse_copy(b, b + width, bits);
        v = HLL_FloatFromTarget(d.format & 0xFF, bits);
    } else {
        // Integers of a size other than 2, 4 or 8 are taken from their first byte alone.
        const int n = d.size == 2 || d.size == 4 || d.size == 8 ? d.size : 1;
        std::uint64_t u = 0;
        for (int i = 0; i < n; ++i) u = (u << 8) | b[i];
        if (d.isSigned && n < 8) {
            // Sign extension without a branch: for two bytes 0xFFFE, the xor gives 0x7FFE and
            // subtracting 0x8000 leaves -2. Eight-byte values need none, the cast below
            // reinterprets them.
            const std::uint64_t sign = 1ull << (8 * n - 1);
            u = (u ^ sign) - sign;
        }
        v = d.isSigned ? FLOAT_FromInt64(static_cast<std::int64_t>(u)) : FLOAT_FromUnsigned64(u);
    }
    // The logarithm comes before the range update, so in a logarithmic graph minimum, maximum and
    // offset are all exponents of ten, not raw values.
    if (d.log) v = FLOAT_Log10(v);
    if (FLOAT_IsNaN(v) || FLOAT_IsInfinite(v)) return false;
    // Both tests run, with no else between them: after ResetRange the first value has to set the
    // minimum and the maximum alike.
    if (FLOAT_Less(v, d.minimum)) d.minimum = v;
    if (FLOAT_Less(d.maximum, v)) d.maximum = v;
    *out = v;
    return true;
}

// (H - 1) - (value - offset) x 2^-e, the rows above the bottom cut to an integer (so that a
// computed value a hair above a whole row, log10(100) say, stays on that row).
std::int64_t RowOf(const GraphWindow& d, SoftFloat value, int height) {
    const SoftFloat above = FLOAT_ScalePower2(-d.exponent, FLOAT_Subtract(d.offset, value));
    // The row may lie outside the chart, above (negative) or below; Plot has to cope with that in
    // each of its modes.
    return height - 1 - std::clamp<std::int64_t>(FLOAT_ToInt64(above), -kPixelClamp, kPixelClamp);
}

using Point = GraphPoint;

// Adds one point of a channel in the graph's style. previous is updated even when the point is out
// of sight, because the next segment has to start from there; an unset previous makes the line
// styles draw a single dot.
void Plot(WindowRecord* w, const GraphWindow& d, Point& previous, std::int64_t x, std::int64_t y, int height, int width,
          int plane) {
    switch (d.mode) {
        case DRAW_POINTS:
            if (x >= 0 && x < width && y >= 0 && y < height)
                WIN_PlotVLine(w, static_cast<int>(x), static_cast<int>(y), static_cast<int>(y), plane);
            break;
        case DRAW_STEPS:
            // The old value is held up to the new column, then the curve jumps: from (3,10) to
            // (5,20) it runs along row 10 to column 5 and then down to row 20.
            if (previous.set) {
                WIN_PlotLine(w, previous.x, previous.y, x, previous.y, plane);
                WIN_PlotLine(w, x, previous.y, x, y, plane);
            } else {
                WIN_PlotLine(w, x, y, x, y, plane);
            }
            break;
        case DRAW_IMPULSES:
            if (x >= 0 && x < width) {
                // The bar's foot is the row of value zero, pulled to the nearest edge when zero is
                // out of view, so a bar still reaches in from that edge.
                const std::int64_t zero = std::clamp<std::int64_t>(RowOf(d, FLOAT_ZERO, height), 0, height - 1);
                const std::int64_t to = std::clamp<std::int64_t>(y, 0, height - 1);
                WIN_PlotVLine(w, static_cast<int>(x), static_cast<int>(std::min(zero, to)), static_cast<int>(std::max(zero, to)), plane);
            }
            break;
        default:
            if (previous.set) WIN_PlotLine(w, previous.x, previous.y, x, y, plane);
            else WIN_PlotLine(w, x, y, x, y, plane);
            break;
    }
    previous = Point{x, y, true};
}

void ClearCellColumns(WindowRecord* w, int first, int last) {
    const std::size_t size = static_cast<std::size_t>(w->graphicCellSize), stride = static_cast<std::size_t>(w->bufferColumns) * size;
    // A cell size of zero would make the stride zero and the loop below endless. An empty column
    // range also ends here.
    if (size == 0 || first > last) return;
    for (std::size_t row = 0; (row + 1) * stride <= w->graphicBuffer.size(); ++row)
        std::memset(w->graphicBuffer.data() + row * stride + static_cast<std::size_t>(first) * size, 0,
                    static_cast<std::size_t>(last - first + 1) * size);
}

// Moves the drawn cell columns by `by` (positive: to the right), with their flags; the columns
// uncovered are cleared.
void ShiftCellColumns(WindowRecord* w, GraphWindow& d, int by, int columns) {
    // Needs 0 < |by| < columns, which CompareView ensures. With 40 columns and by = 3, kept is 37:
    // columns 0..36 land on 3..39, and 0..2 are cleared and flagged as undrawn.
    const std::size_t size = static_cast<std::size_t>(w->graphicCellSize), stride = static_cast<std::size_t>(w->bufferColumns) * size;
    const int kept = columns - std::abs(by);
    for (std::size_t row = 0; (row + 1) * stride <= w->graphicBuffer.size(); ++row) {
        std::uint8_t* line = w->graphicBuffer.data() + row * stride;
        // Source and target overlap within the line, so this has to be memmove.
        if (by > 0) std::memmove(line + static_cast<std::size_t>(by) * size, line, static_cast<std::size_t>(kept) * size);
        else std::memmove(line, line - static_cast<std::ptrdiff_t>(by) * static_cast<std::ptrdiff_t>(size), static_cast<std::size_t>(kept) * size);
    }
    auto& f = d.columnFlags;
    // The half-drawn column has moved or gone, and its saved points hold pixel positions of the
    // old view, so it cannot be resumed.
    d.resumeColumn = -1;
    if (by > 0) {
        // Copying to the right within the same vector must run from the end, or flags would be
        // overwritten before they are read; the move to the left below runs forwards for the same
        // reason.
        std::copy_backward(f.begin(), f.begin() + kept, f.begin() + columns);
        std::fill(f.begin(), f.begin() + by, 0);
        ClearCellColumns(w, 0, by - 1);
    } else {
        std::copy(f.begin() - by, f.begin() + columns, f.begin());
        std::fill(f.begin() + kept, f.begin() + columns, 0);
        ClearCellColumns(w, kept, columns - 1);
    }
}

// Pixels and flags are reset together: a flag left set over erased pixels would leave a blank
// column that the pass skips.
void ClearEverything(WindowRecord* w, GraphWindow& d) {
    std::fill(w->graphicBuffer.begin(), w->graphicBuffer.end(), 0);
    std::fill(d.columnFlags.begin(), d.columnFlags.end(), 0);
    d.resumeColumn = -1;
}

void ResetRange(GraphWindow& d) {
    // The extremes are swapped on purpose, so that any value plotted next replaces both.
    d.minimum = FLOAT_LARGEST;
    d.maximum = FLOAT_LARGEST_NEGATIVE;
}

// Step 3 of a pass: what of the drawn columns still belongs to the view.
void CompareView(WindowRecord* w, GraphWindow& d, int columns, int rows) {
    // A flag of 1 means the column is drawn. The vector covers the buffer's width as well as the
    // visible one, and new entries start as undrawn.
    d.columnFlags.resize(static_cast<std::size_t>(std::max<int>(columns, w->bufferColumns)), 0);
    bool cleared = false;
    if (d.fullDue) {
        ResetRange(d);
        ClearEverything(w, d);
        cleared = true;
    } else if (d.completion == 1 && !w->mouseState) {
        // A completed view is read again from the target: the data may have changed.
        std::fill(d.columnFlags.begin(), d.columnFlags.end(), 0);
        // Only the flags are dropped here, not the pixels: the old curve stays on screen until
        // DATA_DrawColumns clears and redraws each run.
        d.resumeColumn = -1;
        ResetRange(d);
    }
    const int cw = WIN_PixelsPerByte(w);
    if (!cleared) {
        // Row count and zoom affect the place of every pixel, so nothing drawn before can be kept.
        if (rows != d.cachedRows || d.zoom != d.cachedZoom) {
            ClearEverything(w, d);
        } else {
            if (columns != d.cachedColumns) {
                // Columns beyond the visible ones lose their flags, so they are drawn afresh if
                // the window widens again.
                std::fill(d.columnFlags.begin() + columns, d.columnFlags.end(), 0);
                d.resumeColumn = -1;
                if (columns > d.cachedColumns && d.cachedColumns >= 0) ClearCellColumns(w, d.cachedColumns, columns - 1);
            }
            if (d.xPosition != d.cachedX) {
                // Whole cell columns move with their drawn pixels; any other move redraws.
                const std::int64_t span = d.xScale * cw, moved = (d.cachedX - d.xPosition) * 256;
                // With 8 pixels per cell and xScale 65,536 the span is 524,288. Scrolling on by 16
                // elements gives moved = -4096 * 256 = -1,048,576, so by = -2 and the picture
                // moves two columns left. A remainder selects by = columns, which falls through to
                // the full clear.
                const std::int64_t by = moved % span == 0 ? moved / span : columns;
                if (std::llabs(by) < columns) ShiftCellColumns(w, d, static_cast<int>(by), columns);
                else ClearEverything(w, d);
            }
            if (d.valuePosition != d.cachedValue) ClearEverything(w, d);
        }
    }
    // The view is recorded only after all comparisons above have used the old one; from here on
    // the flags describe this view.
    d.cachedX = d.xPosition;
    d.cachedZoom = d.zoom;
    d.cachedColumns = columns;
    d.cachedRows = rows;
    d.cachedValue = d.valuePosition;
    d.fullDue = false;
}

// The element ruler: marks every m elements more than one cell apart, labels every M elements
// more than eight cells apart, both from the series 1, 5, 10, 50, ...
void DrawElementRuler(WindowRecord* w, const GraphWindow& d, int columns) {
    const int cw = WIN_PixelsPerByte(w);
    // Compares pixels without dividing: a step spans step * 65536 / xScale pixels. With 8 pixels
    // per cell and xScale 65,536, marks need more than 8 elements (10) and labels more than 64
    // (100).
    auto apart = [&](std::int64_t step, int cells) { return step * 65536 > static_cast<std::int64_t>(cells) * cw * d.xScale; };
    std::int64_t steps[8];
    int count = 0;
    // Fills the eight steps 1, 5, 10, 50, up to 5000. When even 5000 is too narrow, the searches
    // below stop at it.
    for (std::int64_t s = 1; s <= 9999 && count < 8; s *= 10) {
        steps[count++] = s;
        if (5 * s <= 9999) steps[count++] = 5 * s;
    }
    int m = 0;
    while (m < count - 1 && !apart(steps[m], 1)) ++m;
    // The search starts at the mark step, and each step of the series divides the later ones, so
    // every labelled element also falls on a mark.
    int label = m;
    while (label < count - 1 && !apart(steps[label], 8)) ++label;
    const std::int64_t minor = steps[m], major = steps[label];
    WIN_SelectOutputArea(1);
    WIN_SetAttribute(0);
    const int marks = kHeaderLines - 1, labels = marks - 1;
    WIN_FillRect(columns - 1, marks, 0, labels, WIN_BlankCell());
    // Rounded down to a multiple of the mark step, so marks stay on the same elements while
    // scrolling: from element 25 with step 10 it starts at 20, which is skipped below if it lies
    // left of the view.
    const std::int64_t first = std::max<std::int64_t>(0, d.xPosition / GRAPH_ELEMENT_UNIT / minor * minor);
    const std::int64_t lastElement = d.xExtent / GRAPH_ELEMENT_UNIT;
    for (std::int64_t e = first; e <= lastElement; e += minor) {
        const std::int64_t pixel = ColumnOf(d, e);
        if (pixel < 0) continue;
        const std::int64_t cell = pixel / cw;
        if (cell >= columns) break;
        const bool labelled = e % major == 0;
        WIN_SetPosition(static_cast<int>(cell), marks);
        // The mark codes are consecutive by pixel offset, so adding the remainder places the mark
        // within its cell.
        WIN_PutCell((labelled ? kLabelledMark : kMinorMark) + static_cast<ScreenCell>(pixel % cw));
        if (!labelled) continue;
        // The label field starts four cells left of the mark. For a mark in cell 2 that would be
        // -2, so a '<' stands at the edge instead of a number cut short.
        const std::int64_t at = cell - kLabelWidth / 2 + 1;
        WIN_SetPosition(static_cast<int>(std::max<std::int64_t>(0, at)), labels);
        if (at < 0) WIN_PutChar('<');
        else WIN_PrintDecimalDotCentered(static_cast<std::uint32_t>(e));
    }
}

void DrawFrame(WindowRecord* w, GraphWindow& d, int columns) {
    WIN_ClearWindowBody();
    ChartValueAxisHooks& axis = DATA_ChartValueAxis();
    axis.updateScrollBar(w, d.bits, d.isSigned, d.log, d.scale, d.offset);
    // The buffer must have its full size before paintScale receives the raw pointer.
    d.labels.resize(static_cast<std::size_t>(w->bufferLines) * kFixedColumns + 1, '\0');
    axis.paintScale(w, d.bits, d.isSigned, d.signedDisplay, 0, d.log, d.scale, d.offset, d.labels.data());
    // The scroll bar counts in 1/256 elements, cut down to the bar's 31 bits.
    std::int64_t total = d.xExtent + 1, position = d.xPosition, visible = static_cast<std::int64_t>(DATA_GraphWidth(w)) * d.xScale / 256;
    while (total > INT32_MAX || visible > INT32_MAX) total >>= 1, position >>= 1, visible >>= 1;
    // All three numbers were halved together, so the thumb keeps its proportion; it is never less
    // than 1 however far the view is zoomed in.
    WIN_SetHScrollRange(static_cast<std::int32_t>(total), static_cast<std::int32_t>(position), static_cast<std::int32_t>(std::max<std::int64_t>(1, visible)));
    DrawElementRuler(w, d, columns);
    d.frameDue = false;
}

void DrawMarkers(WindowRecord* w, const GraphWindow& d, int columns, int rows) {
    WIN_ClearMarkers(w);
    const int width = DATA_GraphWidth(w), height = DATA_GraphHeight(w);
    if (d.cursorColumn >= 0) {
        WIN_PlotMarkerColumn(w, d.cursorColumn, rows, 0, true);
        WIN_PlotMarkerRow(w, d.cursorRow, columns, true);
    }
    // A selection may be dragged either way, so start and end are put in order before marking.
    if (d.xSelecting)
        WIN_PlotMarkerRange(w, std::min(d.xSelectStart, d.xSelectEnd), 0, std::max(d.xSelectStart, d.xSelectEnd), height - 1);
    if (d.ySelecting)
        WIN_PlotMarkerRange(w, 0, std::min(d.ySelectStart, d.ySelectEnd), width - 1, std::max(d.ySelectStart, d.ySelectEnd));
}

// Does no drawing itself: it keeps an unfinished graph being redrawn and turns a newly tracked
// address into a request that DATA_DrawDraw carries out.
int Check(WindowRecord* w) {
    GraphWindow* d = DATA_GraphOf(w);
    if (!d) return 0;
    w->changeFlags |= WIN_CH_LOW_PRIORITY;
    // This is what continues a drawing cut off by the time limit, and also what retries after a
    // failed read.
    if (d->completion == 255) w->changeFlags |= WIN_CH_REDRAW;
    if (d->trackState == GRAPH_TRACK_NONE) return 1;
    AddressValue t{};
    if (!EMU_TrackDataAddress(&t) && !EMU_TrackProgramAddress(&t)) return 1;
    // An address this window published itself, or one it followed already, moves nothing.
    if (d->ownTrackSet && t.offset == d->ownTrack.offset) return 1;
    // Remembered before the range checks, so an address outside the array is looked at once and
    // not again on each check.
    d->ownTrack = t;
    d->ownTrackSet = true;
    // Positions are measured in the first channel only; an address inside another channel's array
    // is not matched to that channel.
    const std::int64_t byte = static_cast<std::int64_t>(t.offset) - static_cast<std::int64_t>(d->starts[0].offset);
    if (byte < 0) return 1;
    // The division drops the offset within an element: byte 10 with a stride of 4 belongs to
    // element 2, position 512.
    const std::int64_t position = byte / d->stride * GRAPH_ELEMENT_UNIT;
    if (position > d->xExtent) return 1;
    d->trackedAddress = t;
    d->trackedPosition = position;
    d->cursorColumn = static_cast<int>(std::clamp<std::int64_t>(ColumnOf(*d, position / GRAPH_ELEMENT_UNIT), -1, INT32_MAX));
    // The view is moved by the next pass, which knows the chart's width. The frame is due too,
    // since ruler and scroll bar follow the position.
    d->recentre = true;
    d->frameDue = true;
    w->changeFlags |= WIN_CH_REDRAW;
    return 1;
}

// The map is keyed by the record's address, so the entry must go with the window, or a later
// record at that address would find the old graph.
void Destroyed(WindowRecord* w) { g_graphs.erase(w); }

int InitialExponent(const DrawParameters& p, int bits) {
    if (p.scaleGiven) {
        // Finds the smallest power of two not below the given scale: 10 gives exponent 4 (16 per
        // pixel), 0.3 gives -1 (0.5). The limits bound the result to -56..56.
        int e = -GRAPH_EXPONENT_LIMIT;
        while (e < GRAPH_EXPONENT_LIMIT && FLOAT_Less(FLOAT_ScalePower2(e, FLOAT_ONE), p.scale)) ++e;
        return e;
    }
    // An exponent of -4 makes 16 pixels per decade. Integers get bits - 8, so 256 pixels span the
    // whole type: for 16 bits, 256 values per pixel.
    if (p.log) return -4;
    return bits ? bits - 8 : 0;
}

}  // namespace

std::int64_t DATA_ZoomFactor(int code) { return static_cast<std::int64_t>(WIN_ZoomScale(code, 256)); }

// The pointer stays valid while other graphs are added or removed, since map nodes do not move,
// but not after this window is destroyed.
GraphWindow* DATA_GraphOf(const WindowRecord* w) {
    auto it = g_graphs.find(w);
    return it == g_graphs.end() ? nullptr : &it->second;
}

// Limited by both the visible area and the cell buffer, less the fixed ruler columns, so column
// indexes stay inside the graphic buffer.
int DATA_GraphColumns(const WindowRecord* w) {
    return std::clamp(w->geometry.width - w->geometry.fixedColumns, 0, w->bufferColumns - w->maxFixedColumns);
}
int DATA_GraphRows(const WindowRecord* w) {
    return std::clamp(w->geometry.height - w->geometry.headerLines, 0, w->bufferLines - w->maxHeaderLines);
}
int DATA_GraphWidth(const WindowRecord* w) { return DATA_GraphColumns(w) * WIN_PixelsPerByte(w); }
int DATA_GraphHeight(const WindowRecord* w) { return DATA_GraphRows(w) * WIN_RowsPerCell(w); }

int DATA_DrawColumns(WindowRecord* w, GraphWindow& d, int firstColumn, int lastColumn) {
    // The limit holds for one run of columns. A pass that redraws several separate runs starts a
    // new limit for each.
    const std::uint32_t deadline = HOST_GetTickCount() + kPassMilliseconds;
    const int cw = WIN_PixelsPerByte(w), height = DATA_GraphHeight(w), width = DATA_GraphWidth(w);
    const int columns = lastColumn - firstColumn + 1;
    // The saved state is used only if this run begins at the half-drawn column. It is dropped
    // either way, and that column's pixels are spared from the clearing below.
    const bool resumed = d.resumeColumn == firstColumn;
    d.resumeColumn = -1;
    ClearCellColumns(w, resumed ? firstColumn + 1 : firstColumn, lastColumn);
    const std::int64_t lastPixel = static_cast<std::int64_t>(lastColumn + 1) * cw - 1;
    // Converts the run's first pixel to an element: column 2 of 8 pixels at xScale 65,536 is 16 *
    // 65536 / 256 = 4096, element 16, and the line below steps back to 15.
    std::int64_t element = (d.xPosition + static_cast<std::int64_t>(firstColumn) * cw * d.xScale / 256) / GRAPH_ELEMENT_UNIT;
    if (element > 0) --element;   // the curve enters the run from the element before it
    Point previous[GRAPH_MAX_CHANNELS];
    if (resumed) {
        element = d.resumeElement;
        std::copy(std::begin(d.resumePrevious), std::end(d.resumePrevious), previous);
    }
    const std::int64_t lastElement = d.xExtent / GRAPH_ELEMENT_UNIT;
    // Keeps a block near 128 times the element size whatever the stride: size and stride 4 give
    // 128 elements, size 2 with stride 512 gives 0, raised to 1.
    const int chunk = std::max(1, kChunkBytesPerSize * d.size / d.stride);
    std::vector<std::uint8_t> bytes[GRAPH_MAX_CHANNELS];
    int counted = 0;
    while (element <= lastElement) {
        const int n = static_cast<int>(std::min<std::int64_t>(chunk, lastElement - element + 1));
        // The last element counts with its size, not its stride, so the read does not run past it.
        const std::uint32_t length = static_cast<std::uint32_t>((n - 1) * d.stride + d.size);
        for (int c = 0; c < d.channels; ++c) {
            bytes[c].resize(length);
            const AddressValue at{d.starts[c].offset + static_cast<std::uint32_t>(element * d.stride), d.starts[c].access};
            // The run is given up with pixels perhaps partly plotted; DATA_DrawDraw then clears
            // all flags.
            if (EMU_ReadMemoryBlock(at, length, 0, bytes[c].data()) != 1) return -1;
        }
        for (int i = 0; i < n; ++i, ++element) {
            const std::int64_t x = ColumnOf(d, element);
            for (int c = 0; c < d.channels; ++c) {
                SoftFloat v;
                if (!ElementValue(d, bytes[c].data() + static_cast<std::size_t>(i) * static_cast<std::size_t>(d.stride), &v)) {
                    // Breaks the curve: the next valid element starts anew instead of being joined
                    // across the gap.
                    previous[c].set = false;
                    continue;
                }
                Plot(w, d, previous[c], std::clamp(x, -kPixelClamp, kPixelClamp), RowOf(d, v, height), height, width,
                     c * kPlaneBytes);
            }
            // Tested after plotting, so the segment leading out of the run to the first element
            // beyond it is still drawn.
            if (x > lastPixel) return columns;
            // The clock is read once per 100 elements to keep it cheap, and the signed difference
            // stays right when the tick counter wraps.
            if (++counted % kElementsPerTimeCheck == 0 && static_cast<std::int32_t>(HOST_GetTickCount() - deadline) > 0) {
                // Only columns left of the current one are finished: with x = 83, 8 pixels per
                // cell and a run from column 4, 83 / 8 - 4 = 6 columns are reported, and column 10
                // is cleared and redrawn later.
                const std::int64_t done = x / cw - firstColumn;
                if (done >= 1) return static_cast<int>(std::min<std::int64_t>(done, columns));
                // Not one column done in the time: the next pass goes on with this one.
                d.resumeColumn = firstColumn;
                // This element is already plotted for all channels, so the next pass goes on with
                // the one after it; the saved points let the curves join up.
                d.resumeElement = element + 1;
                std::copy(std::begin(previous), std::end(previous), d.resumePrevious);
                return 0;
            }
        }
    }
    return columns;
}

int DATA_DrawDraw(WindowRecord* w) {
    GraphWindow* dp = DATA_GraphOf(w);
    if (!dp) return 0;
    GraphWindow& d = *dp;
    const int columns = DATA_GraphColumns(w), rows = DATA_GraphRows(w);
    const int cw = WIN_PixelsPerByte(w);
    // The view must be settled first: DrawFrame and CompareView both work from xPosition.
    if (d.recentre) {
        d.recentre = false;
        const std::int64_t half = static_cast<std::int64_t>(DATA_GraphWidth(w) / 2) * d.xScale / 256;
        const std::int64_t to = std::max<std::int64_t>(0, d.trackedPosition - half);
        // Far moves redraw everything; near ones keep the columns they shift by.
        if (std::llabs(to - d.xPosition) * 256 / d.xScale > 255 * cw) d.fullDue = true;
        d.xPosition = to;
        // Check computed the cursor for the old view; after the move it has to be derived again.
        d.cursorColumn = static_cast<int>(std::clamp<std::int64_t>(ColumnOf(d, d.trackedPosition / GRAPH_ELEMENT_UNIT), -1, INT32_MAX));
    }
    if (d.frameDue) DrawFrame(w, d, columns);
    CompareView(w, d, columns, rows);
    WIN_SelectOutputArea(3);
    for (int c = 0; c < columns;) {
        if (d.columnFlags[static_cast<std::size_t>(c)]) {
            ++c;
            continue;
        }
        int last = c;
        while (last + 1 < columns && !d.columnFlags[static_cast<std::size_t>(last + 1)]) ++last;
        const int done = DATA_DrawColumns(w, d, c, last);
        if (done < 0) {
            ResetRange(d);
            // The error text replaces the chart, so no column counts as drawn, and the frame is
            // painted again on the retry.
            std::fill(d.columnFlags.begin(), d.columnFlags.end(), 0);
            d.completion = 255;
            d.frameDue = true;
            WIN_SelectOutputArea(3);
            WIN_SetAttribute(WIN_PLAIN_TEXT);
            WIN_FillRect(columns - 1, rows - 1, 0, 0, WIN_PLAIN_TEXT + ' ');
            WIN_SetPosition(0, 0);
            EMU_PrintErrorText();
            return -1;
        }
        // Flags are set only for finished columns, so the next pass picks up exactly where this
        // one stopped.
        std::fill(d.columnFlags.begin() + c, d.columnFlags.begin() + c + done, 1);
        if (done < last - c + 1) break;   // the time ran out
        c = last + 1;
    }
    const bool complete = std::all_of(d.columnFlags.begin(), d.columnFlags.begin() + columns, [](std::uint8_t f) { return f != 0; });
    d.completion = complete ? 1 : 255;
    WIN_SelectOutputArea(3);
    // Puts the cells that show the graphic buffer back over the whole area, which also removes the
    // error text of an earlier failed pass.
    if (columns > 0 && rows > 0) WIN_FillRect(columns - 1, rows - 1, 0, 0, d.cellWord);
    d.cellWord ^= kCellWordToggle;
    DrawMarkers(w, d, columns, rows);
    return complete ? 2 : 3;
}

void DATA_DrawRequestFull(WindowRecord* w, GraphWindow& d) {
    d.fullDue = d.frameDue = true;
    // The changed value position differs from the cached one, which makes CompareView drop the
    // drawn columns.
    d.valuePosition += kValueJump;
    w->changeFlags |= WIN_CH_REDRAW;
}

void DATA_OpenDrawWindow(const DrawParameters& p) {
    const int channels = std::clamp(p.count, 1, GRAPH_MAX_CHANNELS);
    const std::uint32_t flags = WIN_CF_GRAPHIC28 | WIN_CF_REUSE | WIN_CF_SCROLLBAR_OPT1 | WIN_CF_SCROLLBAR_OPT2 |
                                (channels > 1 ? WIN_CF_GRAPHIC60 : 0u);
    WindowRecord* w = WIN_CreateWindow(flags, kFixedColumns, kHeaderLines, 0, 0, 0);
    if (!w) return;
    // Assigning a fresh graph matters when the record already has an entry: no cached view or
    // flags of the earlier graph survive.
    GraphWindow& d = g_graphs[w] = GraphWindow{};
    d.format = p.format & 0xFFF;
    d.size = std::max(1, p.elementSize);
    d.stride = std::max(1, p.step);
    // Zero bits is the mark for floating point that ElementValue, the value axis and
    // InitialExponent go by.
    d.bits = d.format & DRAW_FORMAT_FLOAT ? 0 : d.size * 8;
    d.isSigned = d.bits && (d.format & 0xFF) == DRAW_FORMAT_SIGNED;
    d.signedDisplay = d.format == DRAW_FORMAT_SIGNED || d.format == DRAW_FORMAT_UNSIGNED;
    d.log = p.log;
    d.mode = p.style;
    d.trackState = p.track ? GRAPH_TRACK_FOLLOW : GRAPH_TRACK_NONE;
    d.channels = channels;
    for (int c = 0; c < channels; ++c) d.starts[c] = p.ranges[c].start;
    const std::int64_t span = static_cast<std::int64_t>(p.ranges[0].end) - static_cast<std::int64_t>(p.ranges[0].start.offset);
    // This is the position of the last element, not a count: a range 0x100..0x10F of 4-byte
    // elements gives 15 / 4 = 3, stored as 768. A reversed range gives 0, a single element.
    d.xExtent = std::max<std::int64_t>(0, span / d.size) * GRAPH_ELEMENT_UNIT;
    d.exponent = InitialExponent(p, d.bits);
    d.scale = FLOAT_ScalePower2(d.exponent, FLOAT_ONE);
    d.offset = p.scaleGiven ? p.offset : FLOAT_ZERO;
    d.cellWord = static_cast<std::uint32_t>(w->slotId) + (channels > 1 ? kChannelCells : kOneChannelCells);
    w->helpKey = p.variable ? "emu:v.draw-W" : "emu:d.draw-W";
    // Rounded up to whole cell rows, so that the 256 pixels of an integer type's full range fit.
    // It serves only while the window is shown and is reset afterwards.
    w->contentHeight = d.bits && !p.scaleGiven ? (kContentPixels + WIN_RowsPerCell(w) - 1) / WIN_RowsPerCell(w) : 0;
    w->redraw = DATA_DrawDraw;
    w->checkProc = Check;
    w->windowProc = DATA_DrawWindowProc;
    w->scrollProc = DATA_DrawScroll;
    w->infoPrinter = DATA_DrawStatus;
    w->destroyNotify = Destroyed;
    // The bar carries the window's menu; the pop-up adds Zoom Window above it.
    w->buttonMenu = DATA_DrawLocalMenu();
    w->localMenu = DATA_DrawPopupMenu(false);
    std::fill(w->graphicBuffer.begin(), w->graphicBuffer.end(), 0);
    WIN_ShowNewWindow();
    // The window scrolls its chart itself: the window system keeps no scroll position of it.
    w->contentHeight = 0;
    // The zoom commands act on the current window and an existing zoom, so both are set before the
    // full zoom is asked for.
    d.zoom = GRAPH_ZOOM_MIN;
    d.xScale = DATA_ZoomFactor(d.zoom);
    WIN_SetCurrentWindow(w);
    DATA_DrawZoomFullX(0);
}

void DATA_ResetGraphsForTests() { g_graphs.clear(); }
