// Display settings of the Qt front end: the SCREEN= configuration keys, the cell-font table with
// its translation tables, the 64-entry palette, the attribute table and the capability record.
#pragma once

#include <QColor>
#include <QFont>
#include <cstdint>
#include <string>

namespace qtfe {

constexpr int kPaletteEntries = 64;
constexpr int kPaletteSettable = 48;     // PALETTE n accepts 0..47
// The attribute table keeps 512 entries: paint lists select entries up to 0x1FF with the long
// attribute form, while an ATTR line sets only the first 256.
constexpr int kAttributeEntries = 512;
constexpr int kAttributeSettable = 256;
constexpr int kFontEntries = 21;
constexpr int kCapabilityBytes = 369;

enum class FontFamily : std::uint8_t { Other = 0, Graphics = 1, Printable = 2 };
enum class Translation : std::uint8_t { Identity, Printable, Plain, Graphics };

struct CellFontEntry {
    std::string face;        // empty: entry 0's font
    Translation normal = Translation::Identity, family = Translation::Graphics, small = Translation::Identity;
    bool bold = false, textFont = false;
};

struct PaletteEntry {
    int system = -1;         // a system colour index, or -1 for the fixed colour
    QColor colour;
    bool derived = false;
};

struct DisplaySettings {
    int columns = 0, lines = 0;            // 0: from the full-screen size
    int frameColumns = 0, frameLines = 0;
    int frameState = 0;                    // bit 0 start minimised, bit 1 maximised
    std::string caption = "QUARNEX";
    int normalWidth = 8, normalHeight = 16;
    int smallWidth = 6, smallHeight = 9;
    int largeWidth = 8, largeHeight = 16;
    int textCharset = 0, dialogCharset = 0;
    bool mdi = true, richEdit = true, gradient = true, bitmap = true, noEscape = false, ncPaintFix = true;
    CellFontEntry fonts[kFontEntries];
    PaletteEntry palette[kPaletteEntries];
    std::uint32_t attributes[kAttributeEntries];
    bool objectsCreated = false;           // fonts and palette objects exist (the frame was created)
};

DisplaySettings& GUI_Settings();
void GUI_ResetSettings();
void GUI_LoadDefaultPalette();
// The attribute table's start contents: an entry of its own for each code the window system uses.
void GUI_LoadDefaultAttributes(std::uint32_t* table);
void GUI_UpdatePalette();                  // system and derived colours
const std::uint8_t* GUI_TranslationTable(Translation t);
// The QFont of a cell-font entry at a cell size (fixed metrics: the font fits the cell).
const QFont& GUI_CellFont(int entry, int cellWidth, int cellHeight);
int GUI_CellFontBaseline(int entry, int cellWidth, int cellHeight);   // text base line from the cell top
QColor GUI_PaletteColour(int index);

// One SCREEN= line; writes the reply (count 0, or the 32-byte syntax error with the column).
void GUI_ParseScreenConfig(const char* line, std::uint8_t* reply);
void GUI_AnswerCapabilities(std::uint8_t* reply);   // count 369 and the record

}  // namespace qtfe
