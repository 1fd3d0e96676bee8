// The attribute table's start contents: each attribute code the window system paints with gets
// a word of its own, its colours taken from the palette entries named after that use (the colour
// usages the SETUP.COLOR window lists), so that changing a usage's colour changes what shows it.
// docs/colours.md lists the table. An ATTR line of the SCREEN= section still replaces any entry.
#include "front/qt/settings.h"

namespace qtfe {
namespace {

// Palette entries by their use.
enum Pal : int {
    TEXT = 0, BACK = 1, SCALE = 2, SHADOWED = 3, DISASM = 4, ERROR_TEXT = 5, MARKED_ERROR = 6, MARKED_BACK = 7,
    SOURCE = 8, MARKED_SOURCE = 9, SHADOWED_ASCII = 10, ASCII = 11, MARKED_ASCII = 12, COMMENT = 13,
    MARKED_TEXT = 14, MESSAGE_TEXT = 15, SHADOWED_SCALE = 16, FROZEN = 17, BAR_SCALE = 18,
    SEL_MARKED_ASCII = 19, SEL_ASCII = 20, SEL_SHADOWED_ASCII = 21, SEL_MARKED_SOURCE = 22, SEL_SOURCE = 23,
    MESSAGE_BACK = 24, SEL_MARKED_ERROR = 25, SEL_ERROR = 26, BAR = 27, SEL_SHADOWED = 28, SEL_SCALE = 29,
    SEL_BACK = 30, SEL_TEXT = 31, SPOT1 = 32, SPOT2 = 33, SPOT3 = 34, SPOT4 = 35, BRACKETS = 36,
    KEYWORDS = 37, KEYWORDS2 = 38, KEYWORDS3 = 39, STATUS_HIGHLIGHT = 40, SHADOWED_DISASM = 41,
    LIGHT = 47, DARK_RED = 49, KHAKI = 17, GREEN = 58, CYAN = 62, WHITE = 63,
};

struct Entry {
    int code, text, back;
    std::uint32_t flags;   // decoration bits of the word
};

constexpr std::uint32_t kGlyphCells = 0x24;   // decorated cells drawn as glyphs
// The bitmap modes of graphic cells.
constexpr std::uint32_t kLineCells = 0x80;
constexpr std::uint32_t kMonoCells = 0xC0, kEightColourCells = 0xE0, kSixteenColourCells = 0xE8, kPaletteCells = 0xE4;

// Even codes; an odd code (the same cell under the cursor or the selection) that is not listed
// shows the selection colours.
constexpr Entry kEntries[] = {
    {0x00, TEXT, BACK, 0},                  // normal text
    {0x02, MARKED_TEXT, MARKED_BACK, 0},    // marked bytes and values
    {0x10, DISASM, BACK, 0},                // disassembled code
    {0x14, COMMENT, BACK, 0},               // source comments
    {0x18, SHADOWED_DISASM, BACK, 0},
    {0x1C, SOURCE, BACK, 0},                // source lines
    {0x1D, SEL_SOURCE, SEL_BACK, 0},
    {0x1E, MARKED_SOURCE, MARKED_BACK, 0},
    {0x1F, SEL_MARKED_SOURCE, SEL_BACK, 0},
    {0x20, BRACKETS, BACK, 0},
    {0x24, KEYWORDS, BACK, 0},
    {0x28, KEYWORDS2, BACK, 0},
    {0x2C, KEYWORDS3, BACK, 0},
    // Values of the variable printer by their flags (marked, error, string); plain and string
    // values are normal text.
    {0x42, MARKED_TEXT, MARKED_BACK, 0},
    {0x44, ERROR_TEXT, BACK, 0},            // error texts
    {0x45, SEL_ERROR, SEL_BACK, 0},
    {0x46, MARKED_ERROR, MARKED_BACK, 0},
    {0x47, SEL_MARKED_ERROR, SEL_BACK, 0},
    {0x4A, MARKED_TEXT, MARKED_BACK, 0},
    {0x4C, ERROR_TEXT, BACK, 0},
    {0x4E, MARKED_ERROR, MARKED_BACK, 0},
    // The break list's conditional and event breakpoints.
    {0x68, TEXT, CYAN, 0},
    {0x6A, TEXT, SHADOWED_DISASM, 0},
    // Breakpoints in the margin of the code list: set, and set but disabled.
    {0xA0, WHITE, DARK_RED, 0},
    {0xA2, DARK_RED, SCALE, 0},
    // Addresses of the code list in the step history, newest first.
    {0xB0, TEXT, GREEN, 0},
    {0xB2, TEXT, CYAN, 0},
    {0xB8, TEXT, SHADOWED_DISASM, 0},
    {0xBA, TEXT, KHAKI, 0},
    {0xBC, TEXT, LIGHT, 0},
    {0x56, TEXT, BACK, kGlyphCells},        // bars and tree markers
    // SpotLight: values changed 1 to 4 steps ago (4 the newest).
    {0x58, TEXT, SPOT1, 0},
    {0x5A, TEXT, SPOT2, 0},
    {0x5C, TEXT, SPOT3, 0},
    {0x5E, TEXT, SPOT4, 0},
    {0x62, MARKED_TEXT, MARKED_BACK, 0},    // code-list rows a mark mask picks
    {0x6F, FROZEN, BACK, 0},
    {0x70, ASCII, BACK, 0},
    {0x71, SEL_ASCII, SEL_BACK, 0},
    {0x72, MARKED_ASCII, MARKED_BACK, 0},
    {0x73, SEL_MARKED_ASCII, SEL_BACK, 0},
    {0x74, SHADOWED_ASCII, BACK, 0},
    {0x75, SEL_SHADOWED_ASCII, SEL_BACK, 0},
    {0x78, ERROR_TEXT, BACK, 0},            // a text shown in place of a window's contents
    {0x7E, SHADOWED, BACK, 0},              // unreadable bytes, highlighted labels
    {0x7F, SEL_SHADOWED, SEL_BACK, 0},
    {0x80, TEXT, SCALE, 0},                 // the message line and AREA texts
    {0x85, MESSAGE_TEXT, MESSAGE_BACK, 0},  // error messages
    {0x89, STATUS_HIGHLIGHT, SCALE, 0},
    {0xC4, TEXT, SCALE, 0},                 // addresses
    {0xC5, SEL_TEXT, SEL_SCALE, 0},
    // The separator beside the addresses of a dump by the class of the line's marks.
    {0xC6, 57, SCALE, 0},
    {0xC8, 60, SCALE, 0},
    {0xCA, 50, SCALE, 0},
    {0xCC, TEXT, SHADOWED_SCALE, 0},        // window headers
    {0xCE, SHADOWED, SCALE, 0},
    {0xD0, TEXT, SCALE, 0},
    // Waveform cells of the Timing window: a code per pixel column (low, high, edge, band).
    {0xF0, TEXT, BACK, kLineCells},
    // Picture cells of graphic windows: one bit per pixel in the window's colours, the 8-colour
    // kind (indexes 0 and 7 in the window's colours), the 16-colour kind and the window's palette.
    {0xF8, TEXT, BACK, kMonoCells},
    {0xFC, TEXT, BACK, kEightColourCells},
    {0xFE, TEXT, BACK, kSixteenColourCells},
    {0xFF, TEXT, BACK, kPaletteCells},
};

std::uint32_t Word(int text, int back, std::uint32_t flags) {
    return static_cast<std::uint32_t>(back) << 24 | static_cast<std::uint32_t>(text) << 16 | flags;
}

// The line mark (the PC row) turns a code into its marked form; the marked forms show the text
// colour of their code on the bar colours, with the cursor on the row too (the code list keeps
// its cursor on the PC row).
struct MarkedRange {
    int first, last, offset, back;   // marked codes first..last come from code - offset
};
constexpr MarkedRange kMarked[] = {
    {0xB4, 0xB7, 0xB0, BAR}, {0xD8, 0xDD, 0xD0, BAR}, {0xE0, 0xEF, 0xD0, BAR},
    {0x30, 0x3F, 0x10, BAR}, {0xD4, 0xD7, 0x10, BAR_SCALE}, {0xDE, 0xDF, 0x10, BAR_SCALE},
};

}  // namespace

void GUI_LoadDefaultAttributes(std::uint32_t* table) {
    const std::uint32_t normal = Word(TEXT, BACK, 0);
    for (int i = 0; i < kAttributeSettable; ++i) table[i] = normal;
    bool listed[kAttributeSettable] = {};
    for (const Entry& e : kEntries) {
        table[e.code] = Word(e.text, e.back, e.flags);
        listed[e.code] = true;
    }
    for (const Entry& e : kEntries)
        if (!(e.code & 1) && !listed[e.code + 1]) table[e.code + 1] = Word(SEL_TEXT, SEL_BACK, e.flags);
    for (const MarkedRange& m : kMarked)
        for (int code = m.first; code <= m.last; ++code)
            table[code] = (table[(code - m.offset) & ~1] & ~0xFF000000u) | static_cast<std::uint32_t>(m.back) << 24;
    // Codes with bit 8 set (cell flags above the attribute byte) look like the code below.
    for (int i = kAttributeSettable; i < kAttributeEntries; ++i) table[i] = table[i - kAttributeSettable];
}

}  // namespace qtfe
