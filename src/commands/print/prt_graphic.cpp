/*
 * Turns one cell of a graphic window into printer bytes and turns such bytes back into dots. The
 * form made from a printer entry decides the coding: zero colour dots or no raster gives a single
 * code byte, otherwise a header followed by 32-bit masks in which bit i is dot column i. The text
 * and pixel encoders write behind the header and fill it in last, once it is known which parts are
 * there. The reader takes the parts in the same order, lowest header bit first and the character
 * last, and the dot routine then scales them and draws colours as bars.
 */
#include "commands/print/prt_graphic.h"

#include <algorithm>

#include "commands/print/prt_stream.h"
#include "win/display/graphic.h"

namespace {

constexpr int kMaskBits = 32;
constexpr int kColourBytes = 4;   // bit 0 of bytes 0-3: the colour number
constexpr int kLineByte = 4;      // bytes 4-6: the lines
constexpr int kCharacterByte = 7;
constexpr int kExtendedA = 8, kExtendedB = 9;   // printed as line byte 5

// The printer's colour index (three planes: the bars it prints) of each of the 16 colours.
constexpr std::uint8_t kColourIndex[16] = {0, 1, 2, 3, 4, 5, 6, 7, 7, 1, 2, 3, 4, 5, 6, 7};

// Shifting a 32-bit value by 32 is undefined, so a full-width mask is a case of its own;
// Columns(3) is 0x7.
std::uint32_t Columns(int dots) { return dots >= kMaskBits ? 0xFFFFFFFFu : (1u << dots) - 1; }

// The dot columns pixel column j of `pixels` covers when the cell is `dots` wide.
std::uint32_t PixelDots(int j, int pixels, int dots) {
    // Neighbouring pixels share a rounded boundary, so they leave no gap and no overlap. With 8
    // pixels on 12 dots pixel 0 gets dot 0 and pixel 1 gets dots 1 and 2; with fewer dots than
    // pixels some pixels get none.
    const int from = j * dots / pixels, to = (j + 1) * dots / pixels;
    return Columns(to) & ~Columns(from);
}

// A pixel byte's bits over the dots (the highest of the `pixels` bits is the first pixel).
std::uint32_t Spread(int bits, int pixels, int dots) {
    std::uint32_t m = 0;
    for (int j = 0; j < pixels; ++j)
        if (bits & ((1 << (pixels - 1)) >> j)) m |= PixelDots(j, pixels, dots);
    return m;
}

// Bytes 8 and 9 add their lines to byte 5, so a cell with lines in those alone still prints them.
std::uint8_t LineByte(const std::uint8_t* cell, int k) {
    return k == 5 ? static_cast<std::uint8_t>(cell[5] | cell[kExtendedA] | cell[kExtendedB]) : cell[k];
}

void Put16(std::uint8_t*& p, int v) {
    *p++ = static_cast<std::uint8_t>(v);
    *p++ = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::uint8_t*& p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) *p++ = static_cast<std::uint8_t>(v >> (8 * i));
}
int Get16(const std::uint8_t* p) { return p[0] | (p[1] << 8); }
std::uint32_t Get32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// The class one pixel column of a text-style cell is drawn with.
int ColumnClass(const std::uint8_t* cell, int bit) {
    // Bit k of the class is this column's bit in byte k, so colour number 3 with a line in byte 4
    // gives 0x13.
    int c = 0;
    for (int k = 0; k < 7; ++k) c |= ((cell[k] >> bit) & 1) << k;
    if (((cell[kExtendedA] | cell[kExtendedB]) >> bit) & 1) c |= 0x20;
    return c;
}

// The one class a cell several pixels wide prints as: the most telling drawing among its columns.
int CellClass(const std::uint8_t* cell, int pixels) {
    int classes[8];
    for (int j = 0; j < pixels; ++j) classes[j] = ColumnClass(cell, pixels - 1 - j);
    if (pixels == 1) return classes[0];
    auto first = [&](std::initializer_list<int> wanted) {
        for (int j = 0; j < pixels; ++j)
            if (std::find(wanted.begin(), wanted.end(), classes[j]) != wanted.end()) return classes[j];
        return -1;
    };
    if (int c = first({4, 12}); c >= 0) return c;
    if (int c = first({3, 11}); c >= 0) {
        // Two or more columns of class 3 or 11 count as the next class up: a single 3 stays 3, two
        // of them give 4.
        const int times = static_cast<int>(std::count(classes, classes + pixels, 3) + std::count(classes, classes + pixels, 11));
        return times >= 2 ? c + 1 : c;
    }
    for (auto set : {std::initializer_list<int>{5, 6}, std::initializer_list<int>{1, 2}, std::initializer_list<int>{7}})
        if (int c = first(set); c >= 0) return c;
    return 0;
}

}  // namespace

PrtGraphicForm PRT_GraphicFormOf(const PrinterEntry& e) {
    PrtGraphicForm f;
    f.colourDots = std::min(e.bytes[PRT_E_COLOUR_DOTS] & 0x1F, kMaskBits);
    f.raster = e.bytes[PRT_E_RASTER] != 0;
    f.rasterWidth = std::clamp<int>(e.bytes[PRT_E_RASTER_WIDTH], 1, kMaskBits);
    // Never 0, since PRT_EncodePixelCell divides by it; the upper bound keeps a group's first row
    // at 254 or less, so its word stays below 0xFF00.
    f.rasterHeight = std::clamp<int>(e.bytes[PRT_E_RASTER_HEIGHT], 1, PRT_GRAPHIC_MAX_ROWS);
    return f;
}

std::size_t PRT_EncodeTextCell(const std::uint8_t* cell, int pixels, const PrtGraphicForm& form, std::uint8_t* out) {
    pixels = std::clamp(pixels, 1, 8);
    if (!form.colourDots) {
        // A line outranks the character, while colour bits do not: character 0x41 without lines
        // goes out as 0x41, with one as 0x80 plus the class.
        const bool lines = cell[4] || LineByte(cell, 5) || cell[6];
        out[0] = static_cast<std::uint8_t>(cell[kCharacterByte] && !lines ? cell[kCharacterByte] & 0x7F
                                                                          : 0x80 | CellClass(cell, pixels));
        return 1;
    }
    const int dots = form.colourDots;
    std::uint32_t colour[3] = {};
    for (int j = 0; j < pixels; ++j) {
        const int bit = pixels - 1 - j;
        int number = 0;
        for (int k = 0; k < kColourBytes; ++k) number |= ((cell[k] >> bit) & 1) << k;
        // Colour number 11 has index 3, so its pixels go into planes 0 and 1.
        for (int plane = 0; plane < 3; ++plane)
            if (kColourIndex[number] & (1 << plane)) colour[plane] |= PixelDots(j, pixels, dots);
    }
    std::uint8_t* p = out + 1;
    int header = PRT_GRAPHIC_TEXT;
    for (int plane = 0; plane < 3; ++plane)
        if (colour[plane]) {
            Put32(p, colour[plane]);
            header |= 1 << plane;
        }
    for (int k = kLineByte; k < kCharacterByte; ++k) {
        const int bits = LineByte(cell, k);
        if (!bits) continue;
        // A line one pixel wide is drawn in the cell's middle dot column.
        Put32(p, pixels == 1 ? 1u << (dots / 2) : Spread(bits, pixels, dots));
        header |= 0x10 << (k - kLineByte);
    }
    if (cell[kCharacterByte]) {
        *p++ = cell[kCharacterByte];
        header |= PRT_GRAPHIC_CHARACTER;
    }
    out[0] = static_cast<std::uint8_t>(header);
    return static_cast<std::size_t>(p - out);
}

std::size_t PRT_EncodePixelCell(const WinPixelCell& cell, const PrtGraphicForm& form, std::uint8_t* out) {
    bool any = false;
    for (int r = 0; r < cell.rows; ++r) any = any || cell.bits[r];
    if (!form.raster) {
        // A set pixel hides the character; the code then tells just whether the highest plane is
        // set, 0x81 or 0x80. A cell with neither pixels nor character takes this code too.
        out[0] = static_cast<std::uint8_t>(cell.character && !any ? cell.character & 0x7F
                                                                  : 0x80 | (cell.highestPlaneSet ? 1 : 0));
        return 1;
    }
    if (!any) return PRT_EncodeCharacterCell(cell.character, form, out);
    // Each screen row and column spread over the whole dots it covers.
    const int height = form.rasterHeight, rows = std::max(1, cell.rows);
    std::uint32_t masks[PRT_GRAPHIC_MAX_ROWS];
    // With 16 screen rows on 24 dot rows, dot rows 0 and 1 repeat screen row 0 and dot row 2 takes
    // screen row 1.
    for (int d = 0; d < height; ++d) masks[d] = Spread(cell.bits[d * rows / height], cell.columns, form.rasterWidth);
    std::uint8_t* p = out + 1;
    for (int d = 0; d < height;) {
        if (!masks[d]) {
            ++d;
            continue;
        }
        // A group of literal rows, closed by the first row that repeats, which becomes a count.
        std::uint8_t* group = p;
        // Room for the group's word, filled in when its length is known: count in the low byte,
        // first row in the high byte.
        Put16(p, 0);
        int start = d, count = 0, repeat = 0;
        while (d < height && masks[d] && count < PRT_GRAPHIC_MAX_ROWS) {
            Put32(p, masks[d]);
            ++count;
            while (d + 1 + repeat < height && masks[d + 1 + repeat] == masks[d] && repeat < 0xFF) ++repeat;
            // Rows A A A B give a group at row 0 with count 1 and mask A, then 0xFF02, and a new
            // group at row 3 with B.
            d += 1 + repeat;
            if (repeat) break;
        }
        group[0] = static_cast<std::uint8_t>(count);
        group[1] = static_cast<std::uint8_t>(start);
        // A repeat of 0 would come out as 0xFF00 and end the rows early.
        if (repeat) Put16(p, PRT_GRAPHIC_ROWS_END + repeat);
    }
    Put16(p, PRT_GRAPHIC_ROWS_END);
    int header = PRT_GRAPHIC_PIXEL;
    if (cell.character) {
        *p++ = cell.character;
        header |= PRT_GRAPHIC_CHARACTER;
    }
    out[0] = static_cast<std::uint8_t>(header);
    return static_cast<std::size_t>(p - out);
}

std::size_t PRT_EncodeCharacterCell(std::uint8_t character, const PrtGraphicForm& form, std::uint8_t* out) {
    if (!form.raster) {
        out[0] = static_cast<std::uint8_t>(character & 0x7F);
        return 1;
    }
    // A pixel cell of no planes.
    out[0] = static_cast<std::uint8_t>(PRT_GRAPHIC_PIXEL & ~1);
    if (!character) return 1;
    out[0] |= PRT_GRAPHIC_CHARACTER;
    out[1] = character;
    return 2;
}

bool PRT_ReadGraphicCell(const std::uint8_t** pp, const std::uint8_t* end, PrtGraphicCell* cell) {
    const std::uint8_t*& p = *pp;
    *cell = PrtGraphicCell{};
    // The cell is cleared before this test, so a failed read leaves it empty or partly filled, and
    // the caller's pointer wherever reading stopped.
    if (p >= end) return false;
    const int header = *p++;
    if (header & PRT_GRAPHIC_TEXT) {
        cell->colourMasks = header & 0x77;
        for (int bit = 0; bit < 7; ++bit) {
            if (!(header & (1 << bit)) || bit == 3) continue;
            if (end - p < 4) return false;
            cell->masks[bit] = Get32(p);
            p += 4;
        }
    } else {
        // Each plane's rows, or-ed into one.
        cell->pixel = true;
        for (int plane = 0; plane < 6; ++plane) {
            if (!(header & (1 << plane))) continue;
            int row = 0;
            // Kept across groups, as a repeat word carries no mask of its own. A repeat ahead of
            // the plane's first mask just moves down without setting dots.
            std::uint32_t last = 0;
            for (;;) {
                if (end - p < 2) return false;
                const int word = Get16(p);
                p += 2;
                if (word == PRT_GRAPHIC_ROWS_END) break;
                if (word > PRT_GRAPHIC_ROWS_END) {
                    for (int r = 0; r < word - PRT_GRAPHIC_ROWS_END && row < PRT_GRAPHIC_MAX_ROWS; ++r) cell->rows[row++] |= last;
                    continue;
                }
                row = word >> 8;
                for (int k = word & 0xFF; k > 0; --k) {
                    if (end - p < 4) return false;
                    last = Get32(p);
                    p += 4;
                    // Masks for rows past the last are read and dropped, so p still lands on the
                    // next word.
                    if (row < PRT_GRAPHIC_MAX_ROWS) cell->rows[row++] |= last;
                }
            }
        }
    }
    if (header & PRT_GRAPHIC_CHARACTER) {
        if (p >= end) return false;
        cell->character = *p++;
    }
    return true;
}

int PRT_TextColumnSet(const PrtGraphicCell& cell, int column) {
    int set = 0;
    for (int bit = 0; bit < 7; ++bit)
        if (bit != 3 && (cell.masks[bit] >> column) & 1) set |= 1 << bit;
    return set;
}

const PrtColourBars& PRT_ColourBars(int index) {
    static const PrtColourBars kBars[8] = {
        {{{0, 0}, {0, 0}}, {0, 0}},     {{{18, 20}, {0, 0}}, {0, 0}},  {{{4, 6}, {0, 0}}, {0, 0}},
        {{{4, 20}, {0, 0}}, {0, 0}},    {{{18, 20}, {4, 6}}, {6, 18}}, {{{0, 0}, {0, 0}}, {12, 18}},
        {{{4, 6}, {0, 0}}, {6, 12}},    {{{4, 6}, {0, 0}}, {0, 0}},
    };
    return kBars[index & 7];
}

void PRT_GraphicCellDots(const PrtGraphicCell& cell, int nativeWidth, int width, int height, std::uint32_t* rows) {
    nativeWidth = std::clamp(nativeWidth, 1, kMaskBits);
    width = std::clamp(width, 1, kMaskBits);
    for (int r = 0; r < height; ++r) rows[r] = 0;
    for (int d = 0; d < width; ++d) {
        // Each output dot looks up the native dot it falls on: with 8 dots spread over 12, dot 2
        // shows native dot 1.
        const int source = d * nativeWidth / width;
        const std::uint32_t bit = 1u << d;
        if (cell.pixel) {
            // Rows are not scaled in height; those past the 255 a cell can hold stay blank.
            for (int r = 0; r < height && r < PRT_GRAPHIC_MAX_ROWS; ++r)
                if ((cell.rows[r] >> source) & 1) rows[r] |= bit;
            continue;
        }
        const int set = PRT_TextColumnSet(cell, source);
        const PrtColourBars& bars = PRT_ColourBars(set & 7);
        for (int r = 0; r < height; ++r) {
            // At a height of 16, row 3 is at 24th 4 and row 4 at 6, so the span {4, 6} colours row
            // 3 alone.
            const int at = r * 24 / height;
            const bool grey = (r + d) % 2 == 0;
            // Line byte 6 is solid black; bytes 4 and 5 give a chequered grey, which a black bar
            // may cover.
            bool on = set & 0x40 || (set & 0x30 && grey);
            for (const auto& b : bars.black) on = on || (at >= b[0] && at < b[1]);
            on = on || (grey && at >= bars.grey[0] && at < bars.grey[1]);
            if (on) rows[r] |= bit;
        }
    }
}
