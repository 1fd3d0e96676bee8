// The three procedure sets of the output device and its plain targets.
//
// The clipped set tests the line once, in set_position, and then only compares columns with the
// two precomputed bounds; a line outside the clip rectangle gets the bounds (1, 0) so that nothing
// is written while the column still advances.
#include "win/output.h"

#include <algorithm>
#include <cstring>

namespace {

OutputDevice g_out;
extern const OutputProcedures kClipped;

inline ScreenCell Char(int c) { return (g_out.attribute & 0xFFFFFF00u) | static_cast<std::uint8_t>(c); }

// ---- clipped cells ------------------------------------------------------------------------
void ClipPutCell(ScreenCell cell) {
    const int c = g_out.column++;
    if (c >= g_out.lineFirst && c <= g_out.lineLast) g_out.linePointer[c - g_out.clipLeft] = cell;
}
void ClipPutChar(int ch) { ClipPutCell(Char(ch)); }
void ClipPutChars(const char* text, int count) {
    if (count <= 0) return;
    int from = g_out.column, to = g_out.column + count - 1;
    const int skip = from < g_out.lineFirst ? g_out.lineFirst - from : 0;
    if (to > g_out.lineLast) to = g_out.lineLast;
    for (int c = from + skip; c <= to; ++c) g_out.linePointer[c - g_out.clipLeft] = Char(text[c - from]);
    g_out.column += count;
}
void ClipPutString(const char* text) { ClipPutChars(text, static_cast<int>(std::strlen(text))); }
void ClipPutCells(const ScreenCell* cells, int count) {
    if (count <= 0) return;
    int from = g_out.column, to = g_out.column + count - 1;
    const int skip = from < g_out.lineFirst ? g_out.lineFirst - from : 0;
    if (to > g_out.lineLast) to = g_out.lineLast;
    for (int c = from + skip; c <= to; ++c) g_out.linePointer[c - g_out.clipLeft] = cells[c - from];
    g_out.column += count;
}
void ClipSetPosition(int column, int line) {
    g_out.column = column;
    g_out.line = line;
    if (line >= g_out.clipTop && line <= g_out.clipBottom) {
        g_out.linePointer = g_out.cellBuffer + static_cast<long>(line - g_out.clipTop) * g_out.lineWidth;
        g_out.lineFirst = g_out.clipLeft;
        g_out.lineLast = g_out.clipRight;
    } else {
        g_out.lineFirst = 1;
        g_out.lineLast = 0;
    }
}
void ClipFillRect(int right, int bottom, int left, int top, ScreenCell cell) {
    if (left < g_out.clipLeft) left = g_out.clipLeft;
    if (right > g_out.clipRight) right = g_out.clipRight;
    if (top < g_out.clipTop) top = g_out.clipTop;
    if (bottom > g_out.clipBottom) bottom = g_out.clipBottom;
    if (left > right || top > bottom) return;
    // The first row is filled cell by cell, the others copied from it: a redraw fills the unused
    // part of a large buffer this way every time.
    const auto row = [](int l) { return g_out.cellBuffer + static_cast<long>(l - g_out.clipTop) * g_out.lineWidth - g_out.clipLeft; };
    ScreenCell* first = row(top) + left;
    const std::size_t cells = static_cast<std::size_t>(right - left + 1);
    std::fill_n(first, cells, cell);
    for (int l = top + 1; l <= bottom; ++l) std::memcpy(row(l) + left, first, cells * sizeof(ScreenCell));
}

// ---- unclipped cells (the composed screen image) -----------------------------------------
void RawPutCell(ScreenCell cell) { g_out.linePointer[g_out.column++] = cell; }
void RawPutChar(int ch) { RawPutCell(Char(ch)); }
void RawPutChars(const char* text, int count) {
    for (int i = 0; i < count; ++i) g_out.linePointer[g_out.column + i] = Char(text[i]);
    if (count > 0) g_out.column += count;
}
void RawPutString(const char* text) { RawPutChars(text, static_cast<int>(std::strlen(text))); }
void RawPutCells(const ScreenCell* cells, int count) {
    for (int i = 0; i < count; ++i) g_out.linePointer[g_out.column + i] = cells[i];
    if (count > 0) g_out.column += count;
}
void RawSetPosition(int column, int line) {
    g_out.column = column;
    g_out.line = line;
    g_out.linePointer = g_out.cellBuffer + static_cast<long>(line) * g_out.lineWidth;
}
void RawFillRect(int right, int bottom, int left, int top, ScreenCell cell) {
    for (int l = top; l <= bottom; ++l) {
        ScreenCell* row = g_out.cellBuffer + static_cast<long>(l) * g_out.lineWidth;
        for (int c = left; c <= right; ++c) row[c] = cell;
    }
}

// ---- plain text ---------------------------------------------------------------------------
void TextPutChar(int ch) {
    const int c = g_out.column++;
    if (c >= g_out.clipLeft && c <= g_out.clipRight) g_out.textBuffer[c - g_out.clipLeft] = static_cast<char>(ch);
}
void TextPutCell(ScreenCell cell) { TextPutChar(static_cast<std::uint8_t>(cell)); }
void TextPutChars(const char* text, int count) {
    for (int i = 0; i < count; ++i) TextPutChar(static_cast<std::uint8_t>(text[i]));
}
void TextPutString(const char* text) { TextPutChars(text, static_cast<int>(std::strlen(text))); }
void TextPutCells(const ScreenCell* cells, int count) {
    for (int i = 0; i < count; ++i) TextPutCell(cells[i]);
}
void TextSetPosition(int column, int line) {
    g_out.column = column;   // a text target has one line
    g_out.line = line;
}
void TextFillRect(int right, int, int left, int, ScreenCell cell) {
    if (left < g_out.clipLeft) left = g_out.clipLeft;
    if (right > g_out.clipRight) right = g_out.clipRight;
    for (int c = left; c <= right; ++c) g_out.textBuffer[c - g_out.clipLeft] = static_cast<char>(cell);
}

// Until a target is selected the clipped set with an empty clip rectangle writes nothing.
const OutputProcedures kClipped = {ClipPutChar, ClipPutCell, ClipPutString, ClipPutChars,
                                   ClipPutCells, ClipSetPosition, ClipFillRect};
const OutputProcedures kUnclipped = {RawPutChar, RawPutCell, RawPutString, RawPutChars,
                                     RawPutCells, RawSetPosition, RawFillRect};
const OutputProcedures kText = {TextPutChar, TextPutCell, TextPutString, TextPutChars,
                                TextPutCells, TextSetPosition, TextFillRect};

struct InitialSet {
    InitialSet() {
        g_out.procedures = kClipped;
        g_out.mode = WIN_OUT_CLIPPED;
    }
};
const InitialSet g_initialSet;

}  // namespace

OutputDevice& WIN_Output() { return g_out; }

void WIN_ResetOutputDevice() {
    g_out = OutputDevice{};
    WIN_InstallOutputMode(WIN_OUT_CLIPPED);
}

void WIN_InstallOutputMode(std::int32_t mode) {
    if (g_out.mode == mode) return;
    g_out.mode = mode;
    g_out.procedures = mode == WIN_OUT_TEXT ? kText : mode == WIN_OUT_UNCLIPPED ? kUnclipped : kClipped;
}

void WIN_OutputToCellBuffer(ScreenCell* origin, int lineWidth, int clipLeft, int clipRight, int clipTop,
                            int clipBottom, bool clipped) {
    WIN_InstallOutputMode(clipped ? WIN_OUT_CLIPPED : WIN_OUT_UNCLIPPED);
    g_out.cellBuffer = origin;
    g_out.lineWidth = lineWidth;
    g_out.clipLeft = clipLeft;
    g_out.clipRight = clipRight;
    g_out.clipTop = clipTop;
    g_out.clipBottom = clipBottom;
    // The position is kept; only the current line's pointer and bounds follow the new target.
    g_out.procedures.set_position(g_out.column, g_out.line);
}

void WIN_OutputToCells(ScreenCell* cells, int width) {
    g_out.column = 0;
    g_out.line = 0;
    WIN_OutputToCellBuffer(cells, width, 0, width - 1, 0, 0, true);
}

void WIN_OutputToText(char* text, int width) {
    WIN_InstallOutputMode(WIN_OUT_TEXT);
    g_out.textBuffer = text;
    g_out.clipLeft = 0;
    g_out.clipRight = width - 1;
    g_out.clipTop = 0;
    g_out.clipBottom = 0;
    g_out.lineWidth = width;
    g_out.column = 0;
    g_out.line = 0;
}

void WIN_SetAttribute(std::uint32_t attribute) { g_out.attribute = attribute; }

void WIN_PutText(std::string_view text, std::uint32_t attribute) {
    WIN_SetAttribute(attribute);
    WIN_PutChars(text.data(), static_cast<int>(text.size()));
}

void WIN_SetTabWidth(int width) { g_out.tabWidth = width < 1 ? 1 : width > 20 ? 20 : width; }
