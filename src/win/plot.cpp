// Graphic window primitives.
#include "win/plot.h"

#include <algorithm>
#include <cstdlib>

#include "core/numformat.h"
#include "win/window.h"

namespace {

// Draws into a window's graphicBuffer and builds the text of its rulers. Pixel drawing goes
// through PixelByte, which turns a coordinate into a byte and a bit and refuses what lies outside
// the buffer; marker drawing goes through CellAt, which does the same for whole cells. Lines are
// clipped before they are stepped, while the straight vertical and horizontal ones rely on
// PixelByte to drop outside pixels. The zoom functions are pure arithmetic, and
// WIN_FormatTimeScale uses them for its record ruler. The only state kept between calls is the
// window's buffer.
constexpr std::int64_t kClamp = 1000000;

int Stride(const WindowRecord* w) { return w->bufferColumns; }
int MaxX(const WindowRecord* w) { return WIN_PixelsPerByte(w) * w->bufferColumns - 1; }
int MaxY(const WindowRecord* w) { return WIN_RowsPerCell(w) * w->bufferLines - 1; }

// Returns null for a pixel outside the buffer and leaves *bit unset then, so callers test the
// pointer before using the bit. With 8 pixels per byte, 16 rows per cell and 80 buffer columns,
// pixel (19, 35) is cell 2 + 2 * 80 = 162, byte 3 + plane of it, bit 0x80 >> 3 = 0x10. The plane
// is thus a byte offset within the cell.
std::uint8_t* PixelByte(WindowRecord* w, int x, int y, int plane, std::uint8_t* bit) {
    const int ppb = WIN_PixelsPerByte(w), rows = WIN_RowsPerCell(w), size = w->graphicCellSize;
    if (x < 0 || y < 0 || x > MaxX(w) || y > MaxY(w) || size <= 0) return nullptr;
    const std::size_t at = static_cast<std::size_t>(size) * static_cast<std::size_t>(x / ppb + (y / rows) * Stride(w)) +
                           static_cast<std::size_t>(y % rows + plane);
    // The buffer can be smaller than the window's dimensions imply, so the computed offset is
    // checked as well as the coordinates.
    if (at >= w->graphicBuffer.size()) return nullptr;
    *bit = static_cast<std::uint8_t>((1u << (ppb - 1)) >> (x % ppb));
    return &w->graphicBuffer[at];
}

// Pixels outside the buffer are dropped silently, which lets the line functions pass coordinates
// unchecked.
void Set(WindowRecord* w, int x, int y, int plane) {
    std::uint8_t bit;
    if (std::uint8_t* b = PixelByte(w, x, y, plane, &bit)) *b |= bit;
}

// The cell's marker byte: 12-byte cells byte 10, larger ones counted from the cell's end.
std::uint8_t* CellAt(WindowRecord* w, int column, int line) {
    const std::size_t at = static_cast<std::size_t>(w->graphicCellSize) * static_cast<std::size_t>(column + line * Stride(w));
    // A negative column or line makes the unsigned offset meaningless, so those tests come first.
    // The whole cell must fit, because callers address bytes backwards from its end.
    if (column < 0 || line < 0 || column >= w->bufferColumns || line >= w->bufferLines || at + static_cast<std::size_t>(w->graphicCellSize) > w->graphicBuffer.size())
        return nullptr;
    return &w->graphicBuffer[at];
}

// The marker bytes of larger cells by index, as distances from the cell's end: the column
// markers, the two horizontal marker rows, the two row-marker bytes.
constexpr int kMarkerFromEnd[] = {3, 5, 4, 2, 1};

// The index matters only for cells that are not 12 bytes; one outside 0..4 is taken as 0. In a
// 28-byte cell index 0 gives byte 25, index 4 byte 27.
std::uint8_t* ColumnMarker(WindowRecord* w, std::uint8_t* cell, int index) {
    if (w->graphicCellSize == 12) return cell + 10;
    const int i = index >= 0 && index < 5 ? index : 0;
    return cell + w->graphicCellSize - kMarkerFromEnd[i];
}

// One bit per limit passed: 1 right, 2 above, 4 left, 8 below, 0 inside. With limits 639 and 399
// the point (700, -5) gives 1 | 2 = 3.
int Outcode(std::int64_t x, std::int64_t y, int maxX, int maxY) {
    int c = 0;
    if (x > maxX) c |= 1;
    else if (x < 0) c |= 4;
    if (y > maxY) c |= 8;
    else if (y < 0) c |= 2;
    return c;
}

// Rounds up for a >= 0 and b > 0 only: CeilDiv(7, 3) is 9 / 3 = 3. Callers with a negative value
// negate it first and negate the result, which rounds towards minus infinity.
std::int64_t CeilDiv(std::int64_t a, std::int64_t b) { return (a + b - 1) / b; }

}  // namespace

// The limits keep a pixel's bit within one byte and make the result usable as a divisor even when
// halfCellWidth is 0.
int WIN_PixelsPerByte(const WindowRecord* w) { return std::clamp(w->halfCellWidth, 1, 8); }
// At most 16 rows, so that a cell's row markers fit the 16 bits WIN_PlotMarkerRange collects them
// in.
int WIN_RowsPerCell(const WindowRecord* w) { return std::clamp(w->halfCellHeight, 1, 16); }

// Both ends are included; lastY below firstY draws nothing.
void WIN_PlotVLine(WindowRecord* w, int x, int firstY, int lastY, int plane) {
    for (int y = firstY; y <= lastY; ++y) Set(w, x, y, plane);
}

void WIN_PlotHLine(WindowRecord* w, int y, int firstX, int lastX, int plane) {
    for (int x = firstX; x <= lastX; ++x) Set(w, x, y, plane);
}

// Exclusive-or in plane 0: a second call with the same arguments restores the pixels, so a line
// can be taken away without redrawing what lies under it.
void WIN_ToggleVLine(WindowRecord* w, int x, int firstY, int lastY) {
    for (int y = firstY; y <= lastY; ++y) {
        std::uint8_t bit;
        if (std::uint8_t* b = PixelByte(w, x, y, 0, &bit)) *b ^= bit;
    }
}

bool WIN_PixelSet(const WindowRecord* w, int x, int y, int plane) {
    std::uint8_t bit;
    // The cast only lets PixelByte be shared; nothing is written here. A pixel outside the buffer
    // counts as not set.
    const std::uint8_t* b = PixelByte(const_cast<WindowRecord*>(w), x, y, plane, &bit);
    return b && (*b & bit);
}

void WIN_PlotLine(WindowRecord* w, std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1, int plane) {
    const int maxX = MaxX(w), maxY = MaxY(w);
    // With every coordinate within a million, the products in the clipping below stay near 4 *
    // 10^12, far inside 64 bits.
    x0 = std::clamp(x0, -kClamp, kClamp);
    y0 = std::clamp(y0, -kClamp, kClamp);
    x1 = std::clamp(x1, -kClamp, kClamp);
    y1 = std::clamp(y1, -kClamp, kClamp);
    int c0 = Outcode(x0, y0, maxX, maxY), c1 = Outcode(x1, y1, maxX, maxY);
    // Cohen-Sutherland clipping: each pass moves one outside end onto a limit it passes and
    // computes its outcode again, until both ends are inside or share an outside region.
    while (c0 | c1) {
        if (c0 & c1) return;   // both ends beyond the same limit
        const int c = c0 ? c0 : c1;
        std::int64_t x, y;
        // The divisor cannot be 0: this end is beyond maxY and the other is not, or the shared bit
        // would have returned above. The same holds for the other three limits. With maxY 399, the
        // line (0, 0) to (100, 799) gets its second end at x = 100 * 399 / 799 = 49, y = 399.
        if (c & 8) {
            y = maxY;
            x = x0 + (x1 - x0) * (y - y0) / (y1 - y0);
        } else if (c & 2) {
            y = 0;
            x = x0 + (x1 - x0) * (y - y0) / (y1 - y0);
        } else if (c & 1) {
            x = maxX;
            y = y0 + (y1 - y0) * (x - x0) / (x1 - x0);
        } else {
            x = 0;
            y = y0 + (y1 - y0) * (x - x0) / (x1 - x0);
        }
        // If c0 is 0, c is the nonzero c1, so this comparison tells reliably which end was moved.
        if (c == c0) {
            x0 = x;
            y0 = y;
            c0 = Outcode(x0, y0, maxX, maxY);
        } else {
            x1 = x;
            y1 = y;
            c1 = Outcode(x1, y1, maxX, maxY);
        }
    }
    // Midpoint stepping along the major axis.
    const std::int64_t dx = std::llabs(x1 - x0), dy = std::llabs(y1 - y0);
    // When both coordinates are equal the sign is -1, but that axis is never stepped.
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    std::int64_t err = dx - dy;
    std::int64_t x = x0, y = y0;
    // The pixel is set before the end test, so both ends are drawn and a line of zero length gives
    // one pixel. From (0, 0) to (3, 1), err starts at 2 and the pixels are (0, 0), (1, 0), (2, 1),
    // (3, 1).
    for (;;) {
        Set(w, static_cast<int>(x), static_cast<int>(y), plane);
        if (x == x1 && y == y1) break;
        // Taken once, before err changes: both tests must see the same error, and when both hold
        // the step is diagonal.
        const std::int64_t e2 = 2 * err;
        if (e2 > -dy) {
            err -= dy;
            x += sx;
        }
        if (e2 < dx) {
            err += dx;
            y += sy;
        }
    }
}

void WIN_PlotMarkerColumn(WindowRecord* w, int x, int cellRows, int markerByte, bool on) {
    const int ppb = WIN_PixelsPerByte(w);
    if (x < 0 || x > MaxX(w)) return;
    const std::uint8_t bit = static_cast<std::uint8_t>((1u << (ppb - 1)) >> (x % ppb));
    for (int line = 0; line < cellRows; ++line) {
        std::uint8_t* cell = CellAt(w, x / ppb, line);
        if (!cell) break;
        std::uint8_t* m = ColumnMarker(w, cell, markerByte);
        *m = on ? (*m | bit) : (*m & ~bit);
    }
}

void WIN_PlotMarkerRow(WindowRecord* w, int y, int count, bool on) {
    // Row markers live in bytes that are addressed for larger cells only, so 12-byte cells are
    // left alone.
    if (w->graphicCellSize == 12 || y < 0 || y > MaxY(w)) return;
    const int rows = WIN_RowsPerCell(w), r = y % rows;
    for (int column = 0; column < count; ++column) {
        std::uint8_t* cell = CellAt(w, column, y / rows);
        if (!cell) break;
        std::uint8_t* m = cell + w->graphicCellSize - (r < 8 ? 5 : 4);
        const std::uint8_t bit = static_cast<std::uint8_t>(1u << (r & 7));
        *m = on ? (*m | bit) : (*m & ~bit);
    }
}

// Adds a rectangle, ends included, to the marks already there; existing marks are never removed.
void WIN_PlotMarkerRange(WindowRecord* w, int firstX, int firstY, int lastX, int lastY) {
    const int ppb = WIN_PixelsPerByte(w), rows = WIN_RowsPerCell(w);
    firstX = std::max(firstX, 0);
    firstY = std::max(firstY, 0);
    lastX = std::min(lastX, MaxX(w));
    lastY = std::min(lastY, MaxY(w));
    for (int line = firstY / rows; line <= lastY / rows; ++line) {
        for (int column = firstX / ppb; column <= lastX / ppb; ++column) {
            std::uint8_t* cell = CellAt(w, column, line);
            if (!cell) continue;
            // Column bits run from the highest used bit at the left, row bits from bit 0 at the
            // top. With 8 pixels per byte and x from 4 to 15, cell 0 gets 0x0F and cell 1 gets
            // 0xFF.
            std::uint8_t columns = 0;
            for (int p = 0; p < ppb; ++p)
                if (column * ppb + p >= firstX && column * ppb + p <= lastX) columns |= static_cast<std::uint8_t>((1u << (ppb - 1)) >> p);
            std::uint16_t rowBits = 0;
            for (int r = 0; r < rows; ++r)
                if (line * rows + r >= firstY && line * rows + r <= lastY) rowBits |= static_cast<std::uint16_t>(1u << r);
            // A fully covered cell gets 255 in its marker bytes, which also sets the bits that
            // narrower or lower cells don't use for pixels.
            const bool whole = columns == static_cast<std::uint8_t>((1u << ppb) - 1) && rowBits == static_cast<std::uint16_t>((1u << rows) - 1);
            if (w->graphicCellSize == 12) {
                // There is one marker byte and no row information here, so a cell covered over
                // part of its height is marked over its columns alone.
                cell[10] = whole ? 255 : static_cast<std::uint8_t>(cell[10] | columns);
                continue;
            }
            std::uint8_t* end = cell + w->graphicCellSize;
            end[-3] = whole ? 255 : static_cast<std::uint8_t>(end[-3] | columns);
            end[-2] = whole ? 255 : static_cast<std::uint8_t>(end[-2] | (rowBits & 0xFF));
            end[-1] = whole ? 255 : static_cast<std::uint8_t>(end[-1] | (rowBits >> 8));
        }
    }
}

void WIN_ClearMarkers(WindowRecord* w) {
    const int size = w->graphicCellSize;
    // A size of 0 would keep the loop below from advancing.
    if (size <= 0) return;
    for (std::size_t at = 0; at + static_cast<std::size_t>(size) <= w->graphicBuffer.size(); at += static_cast<std::size_t>(size)) {
        if (size == 12) {
            w->graphicBuffer[at + 10] = 0;
        } else {
            // These are the three bytes WIN_PlotMarkerRange writes; the two that WIN_PlotMarkerRow
            // writes, 5 and 4 from the end, are kept.
            for (int i = 1; i <= 3; ++i) w->graphicBuffer[at + static_cast<std::size_t>(size - i)] = 0;
        }
    }
}

std::uint64_t WIN_ZoomScale(int code, std::uint64_t value) {
    const int exponent = code >> 4;
    if (code < 0) return 0;
    if ((code & 15) == 0) return code >= 1024 ? 0 : value << exponent;
    // Fractions need an exponent of at least 2, and below 1088 the shift by exponent - 4 stays at
    // 63 or less.
    if (code < 32 || code >= 1088) return 0;
    if (code >= 64) return (value * static_cast<std::uint64_t>(16 + (code & 15))) << (exponent - 4);
    // Exponents 2 and 3 leave no room for sixteenths, so the fraction is cut to quarters: codes 40
    // to 43 all give the factor 6.
    return (value * static_cast<std::uint64_t>(4 + ((code >> 2) & 3))) << (exponent - 2);
}

// Undoes the factor in two steps, fraction first, each rounding down. For code 40, 60 becomes 60 *
// 4 / 6 = 40, then 40 >> 2 = 10.
std::uint64_t WIN_ZoomUnscale(int code, std::uint64_t value) {
    const int exponent = code >> 4;
    if (code < 0 || exponent >= 64) return 0;
    if ((code & 15) == 0) return value >> exponent;
    if (code < 64) return (value * 4 / static_cast<std::uint64_t>(4 + ((code >> 2) & 3))) >> exponent;
    return (value * 16 / static_cast<std::uint64_t>(16 + (code & 15))) >> exponent;
}

void WIN_FormatTimeScale(WindowRecord* w, std::int64_t recordOffset, std::int64_t firstTime, std::int64_t timePerPixel, int zoom,
                         std::int64_t recordBase, WinRuler& ruler, bool timeFlag) {
    const int ppb = WIN_PixelsPerByte(w);
    const int columns = std::max(1, w->geometry.width - w->geometry.fixedColumns);
    ruler.text.assign(static_cast<std::size_t>(columns + 1), '\0');
    ruler.cells.assign(static_cast<std::size_t>(columns + 1), 0x20);
    ruler.labels.assign(static_cast<std::size_t>(columns), ' ');
    const bool bits = (w->creationFlags & WIN_CF_GRAPHIC12) != 0;
    const std::int64_t limit = static_cast<std::int64_t>(columns + 1) * ppb;
    // Puts a tick into its cell and returns the cell, or -1 outside the ruler. A cell holds one
    // tick, the last one written. With 8 pixels per byte, pixel 21 is cell 2, offset 5: text 0x04
    // or 13, cell 0xCA45 or 0xCA65.
    auto mark = [&](std::int64_t pixel, bool major) {
        if (pixel < 0 || pixel >= limit) return -1;
        const int cell = static_cast<int>(pixel / ppb), offset = static_cast<int>(pixel % ppb);
        ruler.text[static_cast<std::size_t>(cell)] = static_cast<char>(bits ? (1 << (ppb - 1)) >> offset : offset + 8);
        ruler.cells[static_cast<std::size_t>(cell)] = static_cast<ScreenCell>((major ? 0xCA40 : 0xCA60) + offset);
        return cell;
    };
    // Characters left or right of the label line are dropped one by one, so a label may start at a
    // negative column.
    auto label = [&](int column, const std::string& text) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            const int c = column + static_cast<int>(i);
            if (c >= 0 && c < columns) ruler.labels[static_cast<std::size_t>(c)] = text[i];
        }
    };
    if (timeFlag) {
        if (timePerPixel <= 0) return;
        // The time one column covers; the major step is chosen so that a label has about eleven
        // columns.
        const std::int64_t t = ppb * timePerPixel;
        int unit;
        std::int64_t v;
        // Successive units differ by a factor of 1000, and v is t in the chosen one. With 8 pixels
        // per byte and 100 per pixel, t is 800, unit 1, v 62500.
        if (t <= 12) unit = 0, v = 78125 * t;
        else if (t <= 12800) unit = 1, v = 78125 * t / 1000;
        else if (t < 12800000) unit = 2, v = 79 * t / 1000;
        else if (t < 12800000000LL) unit = 3, v = t / 12800;
        else if (t < 12800000000000LL) unit = 4, v = t / 12800000;
        else unit = 5, v = t / 12800000000LL;
        // Eleven columns, in the next larger unit. In the example above d is 688, then 7 with
        // multiplier 100; the digit becomes 10, major 12800 (16 columns) and minor 1280.
        std::int64_t d = CeilDiv(11 * v, 1000);
        int labelUnit = unit + 1;
        if (d > 1000) {
            d = CeilDiv(d, 1000);
            ++labelUnit;
        }
        std::int64_t multiplier = 1;
        if (d > 100) d = CeilDiv(d, 100), multiplier = 100;
        else if (d > 10) d = CeilDiv(d, 10), multiplier = 10;
        const int digit = d <= 2 ? 2 : d <= 5 ? 5 : 10;
        const std::int64_t units = digit * multiplier;
        std::int64_t major;
        switch (labelUnit) {
            case 1: major = units * 1000 / 78125; break;
            case 2: major = units * 1000000 / 78125; break;
            case 3: major = units * 12800; break;
            case 4: major = units * 12800000; break;
            case 5: major = units * 12800000000LL; break;
            case 6: major = units * 12800000000000LL; break;
            default: major = timePerPixel; break;
        }
        // Keeps the major step from becoming 0, since it is a divisor below.
        major = std::max<std::int64_t>(major, digit);
        const std::int64_t minor = std::max<std::int64_t>(1, major / digit);
        ruler.majorStep = major;
        ruler.minorStep = minor;
        // Starts at the multiple of major at or before firstTime. Plain division rounds towards
        // zero, so negative times are handled separately: -100 with major 12800 starts at -12800.
        std::int64_t tick = firstTime >= 0 ? firstTime / major * major : -CeilDiv(-firstTime, major) * major;
        const std::int64_t end = firstTime + limit * timePerPixel;
        // The count limit ends the loop even where the steps are tiny against the span.
        for (int i = 0; tick < end && i < 100000; tick += minor, ++i) {
            const bool isMajor = tick % major == 0;
            const int cell = mark((tick - firstTime) / timePerPixel, isMajor);
            if (isMajor && cell >= 0) {
                char text[32];
                const int n = WIN_FormatTimeTrimmed(text, tick);
                label(cell - 4, std::string(text, static_cast<std::size_t>(std::max(n, 0))));
            }
        }
        return;
    }
    // Record numbers.
    const std::int64_t e = static_cast<std::int64_t>(1048576 / std::max<std::uint64_t>(1, WIN_ZoomScale(zoom, 1))) / ppb;
    static const std::int64_t kSteps[] = {1, 5, 10, 50, 100, 500, 1000, 5000};
    std::int64_t minor = 10000, labelStep = 10000;
    std::size_t m = 0;
    for (; m < 8; ++m)
        if (4096 / kSteps[m] < e) {
            minor = kSteps[m];
            break;
        }
    // Starting at m keeps the label step from being smaller than the tick step; each step in the
    // table divides the next.
    for (std::size_t k = m; k < 8; ++k)
        if (32768 / kSteps[k] < e) {
            labelStep = kSteps[k];
            break;
        }
    ruler.minorStep = minor;
    ruler.majorStep = labelStep;
    // e is the count of records per pixel: a record lies (record - offset) / e pixels on.
    const std::int64_t factor = std::max<std::int64_t>(1, static_cast<std::int64_t>(WIN_ZoomScale(zoom, 1)));
    auto pixelOf = [&](std::int64_t record) { return (record - recordOffset) * factor * ppb / 1048576; };
    std::int64_t r = recordOffset >= 0 ? recordOffset / minor * minor : -CeilDiv(-recordOffset, minor) * minor;
    for (int i = 0; i < 100000; r += minor, ++i) {
        const std::int64_t pixel = pixelOf(r);
        if (pixel >= limit) break;
        // Labels count from recordBase, not from record 0: the base itself reads " T", others the
        // signed distance, such as +5000.
        const bool isLabel = (r - recordBase) % labelStep == 0;
        const int cell = mark(pixel, isLabel);
        if (isLabel && cell >= 0) {
            const std::int64_t rel = r - recordBase;
            label(cell - 1, rel == 0 ? " T" : (rel > 0 ? "+" : "-") + std::to_string(std::llabs(rel)));
        }
    }
}
