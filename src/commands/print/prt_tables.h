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
