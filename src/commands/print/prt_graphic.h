// The printer form of the cells of embedded graphic windows (charts, waveforms, pictures): how the
// print job codes them into the text sub-stream, and how a driver reads them back as dots.
//
// A printer without dot graphics for a kind of cell gets each such cell as one byte: a character
// alone with bit 7 clear, else 0x80 + the class of its drawing. A printer with them gets every
// cell under an attribute of 0xF0 or above as the header of a dot form:
// - a pixel cell: bit 6 set, bits 0-5 the planes that follow (the job sends their union as plane
//   0, none for a cell without pixels), bit 7 a character byte at the end; each plane's dot rows as 16-bit words: a
//   word below 0xFF00 is {first row, count k} followed by k 32-bit row masks (bit i = dot column
//   i), 0xFF00 + r repeats the last mask r more rows, 0xFF00 ends the rows;
// - a text-style cell: bit 3 set, bits 0-2 for up to three 32-bit colour masks, bits 4-6 for the
//   32-bit masks of line bytes 4-6, bit 7 for the character byte at the end.
// Every word and mask is little-endian. No driver prints a pixel cell's planes apart, so the job
// sends one, and a pixel header never has bit 3 set: it cannot be taken for a text one.
#pragma once
#include <cstddef>
#include <cstdint>

struct PrinterEntry;
struct WinPixelCell;

// What an entry's bytes 6-9 ask for.
struct PrtGraphicForm {
    int colourDots = 0;    // 0: text-style cells as one code byte
    bool raster = false;   // false: pixel cells as one code byte
    int rasterWidth = 1, rasterHeight = 1;
};
PrtGraphicForm PRT_GraphicFormOf(const PrinterEntry& entry);

inline constexpr std::uint8_t PRT_GRAPHIC_PIXEL = 0x41;
inline constexpr std::uint8_t PRT_GRAPHIC_TEXT = 0x08;
inline constexpr std::uint8_t PRT_GRAPHIC_CHARACTER = 0x80;
inline constexpr std::uint16_t PRT_GRAPHIC_ROWS_END = 0xFF00;
inline constexpr int PRT_GRAPHIC_MAX_ROWS = 255;
// Room for the longest coded cell.
inline constexpr std::size_t PRT_GRAPHIC_CELL_MAX = 1 + PRT_GRAPHIC_MAX_ROWS * 6 + 2 + 1;

// Codes one 12-byte text-style cell of `pixelColumns` pixel columns; returns the bytes written.
std::size_t PRT_EncodeTextCell(const std::uint8_t* cell, int pixelColumns, const PrtGraphicForm& form,
                               std::uint8_t* out);
// A cell that only carries a character (0: none) in the form for pixel cells.
std::size_t PRT_EncodeCharacterCell(std::uint8_t character, const PrtGraphicForm& form, std::uint8_t* out);
// Codes one pixel cell; returns the bytes written.
std::size_t PRT_EncodePixelCell(const WinPixelCell& cell, const PrtGraphicForm& form, std::uint8_t* out);

// A dot-form cell as a driver reads it.
struct PrtGraphicCell {
    bool pixel = false;
    std::uint8_t character = 0;
    std::uint32_t rows[PRT_GRAPHIC_MAX_ROWS] = {};   // pixel cells: the dot rows
    int colourMasks = 0;                             // text cells: header bits 0-2 and 4-6
    std::uint32_t masks[7] = {};                     // by header bit
};
// Reads one dot-form cell from *p (its header first); false when the data end inside it.
bool PRT_ReadGraphicCell(const std::uint8_t** p, const std::uint8_t* end, PrtGraphicCell* cell);
// What a text cell sets in dot column d: bits 0-2 its colour index, 0x10-0x40 its lines.
int PRT_TextColumnSet(const PrtGraphicCell& cell, int column);
inline constexpr int PRT_FRAME_BITS = 0x370;
// A cell as `height` dot rows of `width` dots (bit i = dot column i): pixel rows as they came, their
// `nativeWidth` dots spread over the width; text cells drawn as the bars of their colour index,
// grey as every other dot, lines as full-height bars.
void PRT_GraphicCellDots(const PrtGraphicCell& cell, int nativeWidth, int width, int height, std::uint32_t* rows);
// The bars of a colour index: black and grey spans in 24ths of the cell height (end exclusive).
struct PrtColourBars {
    int black[2][2];
    int grey[2];
};
const PrtColourBars& PRT_ColourBars(int colourIndex);
