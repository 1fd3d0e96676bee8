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

// ---- Larger graphic cells (28, 60, 76 and 128 bytes), vertical runs and printing -------------
// A larger cell holds 16-byte planes (one byte per pixel row) selected by its plane mask and, in
// 28-, 60- and 76-byte cells (mask bit 0x80 without 0x40), 12 marker bytes m0..m11 behind them.
constexpr std::size_t WIN_WIDE_CELL_MAX = 320;   // room for the longest encoded larger cell

// The plane mask of a window's cells: its graphic format, else the one its cell size implies.
int WIN_GraphicPlaneMask(const WindowRecord* window);
// Encodes one larger cell into out (WIN_WIDE_CELL_MAX bytes); returns the bytes written. The
// display's graphic cell encoding option 0 selects the one-byte form.
std::size_t WIN_EncodeGraphicCellWide(const std::uint8_t* cell, int planeMask, const WindowRecord* window,
                                      std::uint8_t* out);
// The same with the form chosen by the caller (printing never uses the one-byte form).
std::size_t WIN_EncodeGraphicCellWideAs(const std::uint8_t* cell, int planeMask, const WindowRecord* window,
                                        bool oneByte, std::uint8_t* out);
void WIN_EmitGraphicCellWide(const std::uint8_t* cell, WindowRecord* window);
// Inserts the repeat code {3, count} at list offset `at` (a WIN_ListLength value: the first byte
// of the encoded cell that repeats), moving what follows two bytes on.
void WIN_InsertRepeatCode(std::size_t at, int count);

// Procedures 1 and 0 of larger cells, as the 12-byte ones.
void WIN_GraphicSendRunWide(int firstColumn, int lastColumn, int line, ScreenCell cell, const std::uint8_t* source,
                            std::uint8_t* previous, int sourceStep, int previousStep, WindowRecord* window);
void WIN_GraphicSendChangedWide(int firstColumn, int lastColumn, int line, ScreenCell cell,
                                const std::uint8_t* source, std::uint8_t* previous, int sourceStep,
                                int previousStep, WindowRecord* window);
// Procedure 2, a vertical run: the cells of one column over several lines. Its first two
// arguments are the first and last line of the run and the third the column; source and
// previous step from one line's cell to the next. Every cell is sent behind its own position code.
void WIN_GraphicSendColumn12(int firstLine, int lastLine, int column, ScreenCell cell, const std::uint8_t* source,
                             std::uint8_t* previous, int sourceStep, int previousStep, WindowRecord* window);
void WIN_GraphicSendColumnWide(int firstLine, int lastLine, int column, ScreenCell cell,
                               const std::uint8_t* source, std::uint8_t* previous, int sourceStep,
                               int previousStep, WindowRecord* window);
// Procedure 3, printing a run: hands the run's cells to the print job (win/print_hooks.h), runs of
// three or more identical cells as one cell behind their count; the previous copy is left alone.
void WIN_GraphicPrintRun12(int firstColumn, int lastColumn, int line, ScreenCell cell, const std::uint8_t* source,
                           std::uint8_t* previous, int sourceStep, int previousStep, WindowRecord* window);
void WIN_GraphicPrintRunWide(int firstColumn, int lastColumn, int line, ScreenCell cell, const std::uint8_t* source,
                             std::uint8_t* previous, int sourceStep, int previousStep, WindowRecord* window);
// A larger cell as the printer sees it: its pixel rows with every plane (and the marker lines)
// or-ed into one, the pixels per row byte (the highest bit is the first pixel), whether its highest
// plane has a pixel set, and the character it carries (0: none).
struct WinPixelCell {
    int columns = 8, rows = 16;
    std::uint8_t bits[16] = {};
    bool highestPlaneSet = false;
    std::uint8_t character = 0;
};
WinPixelCell WIN_ReadPixelCell(const std::uint8_t* cell, int planeMask, const WindowRecord* window);
// Installs the four procedures of larger cells in a window's graphic slots.
void WIN_InstallGraphicProcsWide(WindowRecord* window);
