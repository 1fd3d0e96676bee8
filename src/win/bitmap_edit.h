// BITMAPEDIT: finds the icons of a text file, lets them be painted and writes them back in a
// chosen encoding.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/cmd.h"
#include "win/icon_text.h"

struct WindowRecord;

struct BitmapEditState {
    std::string fileName;
    IconPixels pixels = ICON_Blank();
    int cursorColumn = 0, cursorRow = 0;
    char pen = 0;
    int icon = 0;                      // 0: none loaded
    IconEncoding encoding = ICON_NATIVE;
    bool block = false;
    std::size_t start = 0, end = 0;
    bool modified = false;
    bool backflip = false;
    std::array<std::string, 3> context;   // the file's lines at the icon, tabs expanded
    std::int64_t pending = -1;            // a file offset whose icon the next redraw loads
    std::int64_t followed = -1;           // the shared position last taken
};

WindowRecord* BMP_OpenEditor(const char* fileName);
BitmapEditState* BMP_State(WindowRecord* window);
// Loads icon n (from 1) of the file; false when the file has fewer or cannot be read.
bool BMP_LoadIcon(WindowRecord* window, int n);
// Writes the icon back in its encoding (a temporary file takes the old one's place; the backup
// step keeps the old file) and reads it again; raises the file errors.
void BMP_SaveIcon(WindowRecord* window);
void BMP_SetEncoding(WindowRecord* window, IconEncoding encoding);
// A typed pixel character at the cursor (the cursor moves on); other characters are ignored.
void BMP_TypePixel(WindowRecord* window, char c);
// Rotations: dx -1 left, 1 right; dy -1 up, 1 down.
void BMP_Rotate(WindowRecord* window, int dx, int dy);
// Moves the cursor by one pixel (dx, dy of -1, 0 or 1), wrapping at the edges.
void BMP_MoveCursor(WindowRecord* window, int dx, int dy);
// The preview's button text: "[", the 16 rows joined by ",", "]Test".
std::string BMP_PreviewText(const IconPixels& pixels);
// Opens the preview: a small window whose button shows the icon.
WindowRecord* BMP_ShowPreview(WindowRecord* window);

int BMP_Command(CommandValue value);
void BMP_Reset();
