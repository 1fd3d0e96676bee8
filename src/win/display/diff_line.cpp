#include "win/display/diff_line.h"

#include <algorithm>
#include <cstring>

#include "win/display/dlist.h"

namespace {

// Re-sending the unchanged cells of a gap keeps the stream going only when they carry the
// stream's text attribute: otherwise they would need attribute changes of their own.
bool GapBridgeable(const ScreenCell* previous, int from, int to) {
    const int attribute = WIN_StreamAttribute();
    if (attribute < 0 || (attribute & 0xFF) >= 0xF0) return false;
    for (int c = from; c < to; ++c) {
        if (WIN_CellAttribute16(previous[c]) != attribute) return false;
    }
    return true;
}

}  // namespace

void WIN_EmitTextCell(ScreenCell cell) { WIN_EmitTextCells(&cell, 1); }

void WIN_DiffCellLine(ScreenCell* cur, ScreenCell* prev, int first, int last, int line,
                      WinGraphicRunSender graphicRun, void* context) {
    // Most lines of an update did not change: one comparison of the whole line passes them, and
    // a changed one is walked from its first changed cell.
    if (first > last) return;
    const std::size_t cells = static_cast<std::size_t>(last - first + 1);
    if (std::memcmp(cur + first, prev + first, cells * sizeof(ScreenCell)) == 0) return;
    first = static_cast<int>(std::mismatch(cur + first, cur + last + 1, prev + first).first - cur);
    for (int c = first; c <= last; ++c) {
        if (cur[c] == prev[c]) continue;
        const bool sameLine = WIN_StreamLastLine() == line;
        const int lastSent = WIN_StreamLastColumn();
        std::size_t positionAt = WIN_NO_POSITION;
        if (!(sameLine && lastSent == c - 1)) {
            // Columns since the last emitted cell: up to 3 (two unchanged cells between) are
            // cheaper re-sent than a three-byte position code.
            const int gap = c - lastSent;
            if (sameLine && gap >= 2 && gap <= 3 && GapBridgeable(prev, lastSent + 1, c)) {
                for (int g = lastSent + 1; g < c; ++g) WIN_EmitUpdateValue(WIN_CellChar(prev[g]));
            } else {
                WIN_FlushRunLength();
                positionAt = WIN_ListLength();
                WIN_EmitPosition(c, line);
            }
        }
        if (graphicRun && WIN_IsGraphicCell(cur[c])) {
            const int e = graphicRun(context, cur, prev, c, positionAt);
            if (e >= 0) {
                c = e;
                continue;
            }
        }
        // The changed text cells right behind it follow in the stream without positions.
        int e = c;
        while (e < last && cur[e + 1] != prev[e + 1] && !(graphicRun && WIN_IsGraphicCell(cur[e + 1]))) ++e;
        WIN_EmitTextCells(cur + c, e - c + 1);
        std::copy(cur + c, cur + e + 1, prev + c);
        WIN_NoteEmittedCell(e, line);
        c = e;
    }
}
