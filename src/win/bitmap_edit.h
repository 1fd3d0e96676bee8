// BITMAPEDIT: finds the icons of a text file, lets them be painted and writes them back in a
// chosen encoding.
#pragma once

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

int BMP_Command(CommandValue value);
void BMP_Reset();
