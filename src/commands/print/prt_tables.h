// What the printers make of the window system's attribute and character codes: one flag word per
// attribute, and the character folds of the screen's graphic codes 0-31 and the upper half.
#pragma once
#include <cstdint>

// Attribute flags shared by the drivers and the print job's own formats.
enum : std::uint16_t {
    PRT_ATTR_UNDERLINE = 0x01,
    PRT_ATTR_DOUBLE = 0x08,      // double width: one character for two cells
    PRT_ATTR_FURTHER = 0xF0,     // attribute bits beyond underline: their blanks are kept
};
inline constexpr std::uint16_t PRT_ATTR_KEEP_BLANKS = PRT_ATTR_UNDERLINE | PRT_ATTR_FURTHER;

// The printer's flags of a window attribute: the marked and selected codes (odd codes, the marked
// bytes and rows) print underlined, as the display highlights them.
std::uint16_t PRT_AttributeFlags(std::uint8_t attribute);

// The screen's graphic codes 0-31 as plain characters: the first fold and the box-drawing fold.
inline constexpr char PRT_FOLD_FIRST[] = "O>v+<-++^+|+++++||||||. =| =>.^v";
inline constexpr char PRT_FOLD_SECOND[] = "O+ + -    +-+   +-+ | | |X|||  v";

// A code of the screen's character set in plain ASCII (the plain family of the line printers):
// graphic codes folded, accented letters as their base letter, boxes as ASCII shapes, else '*'.
std::uint8_t PRT_FoldPlain(std::uint8_t c);
// The same on a printer with code page 437 (the IBM family): graphic codes as its box characters.
std::uint8_t PRT_FoldIbm(std::uint8_t c);

// The screen's graphic codes 0-31 as drawings into a character cell: polylines through points in
// percent of the cell's width and height (codes 1-19), a filled circle (0), a horizontal (24) and
// a vertical bar (25); the other codes are empty.
struct PrtBoxStroke {
    int points;
    int xy[12];
};
inline constexpr int PRT_BOX_STROKES = 20;
enum : std::uint8_t { PRT_BOX_CIRCLE = 0, PRT_BOX_HORIZONTAL_BAR = 24, PRT_BOX_VERTICAL_BAR = 25 };
extern const PrtBoxStroke PRT_BOX_STROKE[PRT_BOX_STROKES];
// The drawing of a graphic code as an 8 x 16 dot glyph: one byte per dot row, bit 7 the left dot.
void PRT_BoxGlyph(std::uint8_t code, std::uint8_t rows[16]);
