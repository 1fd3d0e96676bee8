// Cell painting: runs a paint list (characters, attribute codes, positions, runs) onto a QPainter
// with the attribute table, palette and cell fonts of the display settings, and keeps what each
// cell holds (character and attribute code) for the window that owns the picture.
#pragma once

#include <QImage>
#include <QPainter>
#include <cstdint>
#include <vector>

#include "win/display/protocol.h"

namespace qtfe {

// What a painted cell holds: the character byte and the 16-bit attribute code it was painted with.
struct CellGrid {
    int columns = 0, lines = 0;
    std::vector<std::uint32_t> cells;   // (code << 8) | character, 0x20 when unpainted
    void Resize(int c, int l);
    std::uint32_t At(int column, int line) const;
    void Put(int column, int line, std::uint32_t cell);
};

class CellPainter {
public:
    // normalHeight: the configured normal cell height (selects the translation table).
    CellPainter(QPainter& painter, int cellWidth, int cellHeight, CellGrid* grid);
    // Runs the paint list at the reader's position to its end code; the reader stands behind it.
    void Run(DlReader& r);
    // Immediate steps (tests and the bench use them through Run).
    void SelectCode(int code);
    // The window's table of 256 brushes for the painted values of graphic mode 5 (null: none).
    void SetBrushes(const QColor* brushes) { brushes_ = brushes; }

private:
    struct GraphicCell;
    void Collect(int ch);
    void Flush();
    void DrawRun(const std::uint8_t* raw, int n);
    bool DrawRulerMarks(const std::uint8_t* raw, int n);
    bool DrawScaleTicks(const std::uint8_t* raw, int n);
    void DrawText(const std::uint8_t* translated, int n, int x, bool transparent);
    void DrawGlyph(int code, int x);
    void DrawSymbols(const std::uint8_t* raw, int n);
    void DrawHexPairs(const std::uint8_t* raw, int n);
    void Edge(int x, int y, int w, int h, bool sunken, bool top, bool left, bool bottom, bool right);
    void Hatch(int x0, int y0, int x1, int y1);
    void MarkerBar(int code, int x);
    void TreeBox(int code, int x);
    void Strip(int code, int x);
    void RunGraphic(DlReader& r, int first, int repeat);
    bool ReadCell(DlReader& r, int header, GraphicCell& cell);
    void PaintBitmapCells(const std::vector<GraphicCell>& cells);
    void PaintLineCells(const std::vector<GraphicCell>& cells);
    void CellCharacter(const GraphicCell& c, int x, int colour);
    void Record(int ch);
    QColor Pal(int i) const;

    QPainter& p_;
    int w_, h_;
    CellGrid* grid_;
    int x_ = 0, y_ = 0;
    std::uint32_t word_ = 0x01000000;
    int code_ = 0, high_ = 0;
    int family_ = 0, mode_ = 0, fontEntry_ = 0;
    int selectedFont_ = -1, baseline_ = 0;
    const std::uint8_t* table_ = nullptr;
    QColor text_, back_;
    QString run_;
    std::uint8_t raw_[256];
    int n_ = 0;
    const QColor* brushes_ = nullptr;
};

// Paints a whole paint list into an image of the given size in cells (the bench and the pixel
// tests use it), with the brushes of a palette window when given; returns the image.
QImage GUI_PaintToImage(const std::vector<std::uint8_t>& paintList, int columns, int lines, int cellWidth,
                        int cellHeight, CellGrid* grid = nullptr, const QColor* brushes = nullptr);

}  // namespace qtfe
