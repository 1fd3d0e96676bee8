// The icon forms of buttons, menus and windows: the picture form (rows of colour letters with
// repeat counts), the packed form ("=" and a 6-bit stream) and the names of the built-in icons
// (":" and a name). Everything that shows a 16 x 16 icon from a text goes through here.
#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <array>
#include <cstdint>
#include <string>

namespace qtfe {

constexpr int kIconSize = 16;
// Palette indexes of the 16 x 16 pixels, row by row from the top.
using IconIndices = std::array<std::uint8_t, kIconSize * kIconSize>;
constexpr int kIconBackground = 7;   // the palette entry shown as the button face

// The built-in icons: their number, the name and picture of entry i, the entry of a name (compared
// in upper case, at most 39 characters; -1 when there is none) and the position of STOP.
int GUI_BuiltinIconCount();
const char* GUI_BuiltinIconName(int i);
const char* GUI_BuiltinIconPicture(int i);
int GUI_FindBuiltinIcon(const std::string& name);
int GUI_StopIconIndex();

// The palette index of a colour letter, -1 for a character that is none.
int GUI_IconColourLetter(char c);
// The packed form (the text behind "=") as the picture it stands for: 16 rows joined by commas.
std::string GUI_UnpackPicture(const std::string& packed);
// Draws a picture text. All pixels start as the background (colour 0 with `mask`); characters that
// are no colour letter give the background too (colour 0 with `mask`).
void GUI_DrawPicture(const std::string& picture, IconIndices& out, bool mask);
// The picture an icon text stands for: "=" unpacked, ":" the built-in icon of that name, anything
// else the text itself. False for an unknown name (the picture is then empty).
bool GUI_IconPictureText(const std::string& iconText, std::string* picture);
// Draws an icon text of any form; false (an empty picture) for an unknown built-in name.
bool GUI_DrawIconText(const std::string& iconText, IconIndices& out, bool mask);
// The mask of a picture: bit 1 transparent (blank), rows top first, column 0 in the top bit.
std::array<std::uint16_t, kIconSize> GUI_PictureMask(const std::string& picture);

// The icon palette: the standard 16 colours with entry 7 the given background.
QColor GUI_IconPalette(int index, QColor background);
QImage GUI_IconImage(const IconIndices& pixels, QColor background);
// The colour image with the mask's transparent pixels cleared (alpha 0).
QImage GUI_MaskedIconImage(const QImage& colour, const std::array<std::uint16_t, kIconSize>& mask);
// A window's icon from its icon text: null when bitmaps are off, the text is empty or names no
// built-in icon.
QIcon GUI_MakeWindowIcon(const std::string& iconText);
// The program's icon: the frame's, and that of every window that has none of its own.
QIcon GUI_ProgramIcon();

}  // namespace qtfe
