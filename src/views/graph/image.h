// Data.IMAGE: a block of target memory shown as a picture (a frame buffer, a bitmap, a camera
// image) in a graphic window that re-reads it at every update, so the picture follows the target
// while it runs. Four pixel formats: one bit per pixel, three colour bits per byte, two 4-bit
// pixels per byte and one palette index per byte, the palette listed or read from target memory.
#pragma once

#include <array>
#include <cstdint>

#include "core/cmd.h"

struct WindowRecord;

enum ImageFormat : std::int32_t { IMAGE_MONO = 0, IMAGE_RGB = 1, IMAGE_CGA = 2, IMAGE_PALETTE256 = 3 };

constexpr int IMAGE_MAX_SIZE = 2048;          // pixels per line and lines
constexpr int IMAGE_PALETTE_VALUES = 768;     // 256 entries of red, green, blue
constexpr int IMAGE_READ_BLOCK = 4096;        // bytes of one memory read

int DATA_ImageCommand(CommandValue);

// Bytes one memory line of the picture takes.
int DATA_ImageLineBytes(int format, int width);
// The 256 entries of a palette table of source kind 1, 2 or 4 (bytes per entry) as red, green,
// blue values 0..255.
std::array<std::int32_t, IMAGE_PALETTE_VALUES> DATA_ImageConvertPalette(const std::uint8_t* table, int source);

// Tests: the colour index of a picture pixel as the window's cells hold it (-1 outside), the
// window's palette, and its next pass's first cell row.
int DATA_ImagePixel(const WindowRecord* window, int x, int y);
const std::int32_t* DATA_ImagePalette(const WindowRecord* window);
int DATA_ImageResumeRow(const WindowRecord* window);
void DATA_ResetImagesForTests();
