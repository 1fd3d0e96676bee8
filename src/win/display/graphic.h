// Graphic cells in the paint stream: the 12-byte cell encoder and the window graphic procedures
// of 12-byte cells that the screen update calls for runs of graphic cells.
#pragma once

#include <cstddef>
#include <cstdint>

#include "win/window.h"

// Encodes one 12-byte cell g0..g11 into out (at most 14 bytes); returns the bytes written.
std::size_t WIN_EncodeGraphicCell12(const std::uint8_t* cell, std::uint8_t* out);
// Writes the encoded cell into the list being built.
void WIN_EmitGraphicCell12(const std::uint8_t* cell, WindowRecord* window);

// Procedure 1: every cell of the run. Runs of identical cells take the repeat code 3, count.
void WIN_GraphicSendRun12(int firstColumn, int lastColumn, int line, ScreenCell cell, const std::uint8_t* source,
                          std::uint8_t* previous, int sourceStep, int previousStep, WindowRecord* window);
// Procedure 0: only the cells whose graphic data differ from the previous copy, each changed
// stretch behind a position code; the previous copy takes the new data.
void WIN_GraphicSendChanged12(int firstColumn, int lastColumn, int line, ScreenCell cell, const std::uint8_t* source,
                              std::uint8_t* previous, int sourceStep, int previousStep, WindowRecord* window);
// Installs the 12-byte procedures in a window's graphic slots 0 and 1.
void WIN_InstallGraphicProcs12(WindowRecord* window);
