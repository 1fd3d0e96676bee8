// What a window shows besides its cells that the GUI update sends on change: the 256-colour
// palette of a graphic window (opcode 67) and the text of its input field (opcode 39, one entry).
// Both are kept per window here until the window forgets them.
#pragma once

#include <cstdint>

#include "win/window.h"

constexpr std::uint32_t WIN_CH_INPUT_FIELD = 0x200000;   // change flag: the input-field text changed
constexpr int WIN_PALETTE_ENTRIES = 256;

struct WinPaletteEntry {
    std::uint32_t word[3] = {0, 0, 0};   // the display takes the low byte of each word
};

// Gives the window a palette (count entries, the rest black) and marks it changed.
void WIN_SetWindowPalette(WindowRecord* window, const WinPaletteEntry* entries, int count);
bool WIN_WindowHasPalette(const WindowRecord* window);
// Opcode 67 into the update list when the window has a palette.
void WIN_SendPalette(WindowRecord* window);

// Sets the input-field text (data: the text carries data, entry kind 5) and marks it changed.
void WIN_SetInputFieldText(WindowRecord* window, const char* text, bool data);
// The window's input-field text, null when it has none.
const char* WIN_InputFieldText(const WindowRecord* window, bool* data = nullptr);
// Opcode 39 with the single entry {4 or 5 with data, 0, 0, text} (display version 57 and above).
void WIN_SendInputFieldText(WindowRecord* window, const char* text, bool data);

// Drops what is kept for a window (its destruction); the reset drops everything.
void WIN_ForgetWindowExtras(const WindowRecord* window);
void WIN_ResetWindowExtras();
