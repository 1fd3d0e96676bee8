// Larger graphic cells: planes coded as runs of row bytes behind a flags byte, the marker bytes,
// the one-byte form for displays that take no pixel data, and the window procedures that send
// such cells (runs, changed stretches, vertical runs) or print them.
#include <algorithm>
#include <bit>
#include <cstring>

#include "core/driver.h"
#include "win/display/dlist.h"
#include "win/display/graphic.h"
#include "win/display/protocol.h"
#include "win/display/screen_state.h"
#include "win/display/startup.h"
#include "win/print_hooks.h"

namespace {

constexpr int kPlaneBytes = 16;
constexpr int kPlaneEnd = DL_PLANE_END;

int RowsPerCell(const WindowRecord* w) {
    const int rows = w ? w->halfCellHeight : kPlaneBytes;
    return std::clamp(rows, 1, kPlaneBytes);
}

int PixelsPerRowByte(const WindowRecord* w) { return std::clamp(w ? w->halfCellWidth : 8, 1, 8); }

// Planes present: bits 0x01..0x80 when the mask has 0x40, else bits 0x01..0x08.
int PlaneBits(int mask) { return (mask & 0x40) ? (mask & 0xFF) : (mask & 0x0F); }

bool HasMarkers(int mask) { return (mask & 0x80) && !(mask & 0x40); }

int MarkerOffset(int mask) { return kPlaneBytes * std::popcount(static_cast<unsigned>(mask & 0x0F)); }

// One plane's rows as runs: {start row x 16 + literal count, literals}, a byte repeated n more
// times (n >= 2) taken back into 0xF0 + n, a zero row ending the run. Returns the bytes written
// (0 for an empty plane); a plane with data ends with 0xF0.
std::size_t EncodePlane(const std::uint8_t* rows, int count, std::uint8_t* out) {
    std::size_t n = 0;
    std::size_t header = 0;
    bool open = false;
    int start = 0, literals = 0, last = -1, repeat = 0;
    auto closeHeader = [&](int c) {
        out[header] = static_cast<std::uint8_t>(start * 16 + c);
        open = false;
    };
    // A byte repeated two or more times becomes one repeat code, and its run ends there.
    auto foldRepeat = [&] {
        if (open && repeat >= 2) {
            n -= static_cast<std::size_t>(repeat);
            literals -= repeat;
            out[n++] = static_cast<std::uint8_t>(kPlaneEnd + repeat);
            closeHeader(literals);
        }
        repeat = 0;
    };
    for (int r = 0; r < count; ++r) {
        const int b = rows[r];
        if (b == 0) {
            foldRepeat();
            if (open) closeHeader(literals);
            last = -1;
            continue;
        }
        if (open && b == last) {
            out[n++] = static_cast<std::uint8_t>(b);
            ++literals;
            ++repeat;
            continue;
        }
        foldRepeat();
        if (!open) {
            header = n++;
            open = true;
            start = r;
            literals = 0;
        }
        out[n++] = static_cast<std::uint8_t>(b);
        ++literals;
        last = b;
    }
    foldRepeat();
    if (open) closeHeader(literals % 16);   // 16 literals from row 0 take the header 0
    if (n) out[n++] = kPlaneEnd;
    return n;
}

std::size_t EncodeOneByte(const std::uint8_t* cell, int mask, const WindowRecord* w, std::uint8_t* out) {
    if (mask & 0x80) {
        const std::uint8_t b = cell[kPlaneBytes * std::popcount(static_cast<unsigned>(mask & 0x3F))];
        if (b) {
            out[0] = static_cast<std::uint8_t>(b & 0x7F);
            return 1;
        }
    }
    int value = 0;
    const int present = mask & 0x3F;
    if (present) {
        const int k = std::bit_width(static_cast<unsigned>(present)) - 1;
        const std::uint8_t* plane = cell + kPlaneBytes * k;
        const int n = std::min(PixelsPerRowByte(w), RowsPerCell(w));
        for (int r = 0; r < n; ++r) value = (value << 1) | (plane[r] & 1);
    }
    out[0] = static_cast<std::uint8_t>(value | 0x80);
    return 1;
}

void SendAttribute(ScreenCell cell) {
    const std::uint16_t attribute = WIN_CellAttribute16(cell);
    if (attribute != WIN_StreamAttribute()) WIN_EmitAttributeChange(attribute);
}

int CellSize(const WindowRecord* w, int fallback) { return w && w->graphicCellSize > 0 ? w->graphicCellSize : fallback; }

using Encoder = std::size_t (*)(const std::uint8_t* cell, WindowRecord* w, std::uint8_t* out);

std::size_t EncodeWideForList(const std::uint8_t* cell, WindowRecord* w, std::uint8_t* out) {
    return WIN_EncodeGraphicCellWide(cell, WIN_GraphicPlaneMask(w), w, out);
}

std::size_t Encode12ForList(const std::uint8_t* cell, WindowRecord*, std::uint8_t* out) {
    return WIN_EncodeGraphicCell12(cell, out);
}

// A line of larger cells can outgrow the head-room the screen update keeps per line: in GUI mode
// the window's contents go on in the next list, behind a new position code and the attribute.
// (In character mode the update owns the list's continuation and its changed rectangle.)
void ContinueWhenFull(int column, int line, ScreenCell cell) {
    if (!WIN_DisplayGui() || !WIN_ListNearlyFull(WIN_WIDE_CELL_MAX + 16)) return;
    WIN_SendUpdate(0);
    WIN_EmitPosition(column, line);
    SendAttribute(cell);
    WIN_FlushRunLength();
}

// How many cells from column c on (at most 255, up to last) hold the same data as cell c.
int IdenticalCells(const std::uint8_t* source, int first, int last, int c, int step, int size) {
    const std::uint8_t* s = source + static_cast<long>(c - first) * step;
    int count = 1;
    while (c + count <= last && count < 255 &&
           std::memcmp(s, source + static_cast<long>(c + count - first) * step, static_cast<std::size_t>(size)) == 0) {
        ++count;
    }
    return count;
}

// Cells first..last one after the other into the list, runs of three or more identical cells
// behind the repeat code; the previous copy takes the new data.
void SendRun(int first, int last, int line, ScreenCell cell, const std::uint8_t* source, std::uint8_t* previous,
             int sourceStep, int previousStep, int size, WindowRecord* w) {
    std::uint8_t out[WIN_WIDE_CELL_MAX];
    for (int c = first; c <= last;) {
        const std::uint8_t* s = source + static_cast<long>(c - first) * sourceStep;
        const int count = IdenticalCells(source, first, last, c, sourceStep, size);
        ContinueWhenFull(c, line, cell);
        const std::size_t at = WIN_ListLength();
        const std::size_t n = EncodeWideForList(s, w, out);
        WIN_ListPutBytes(out, n);
        if (count >= 3) WIN_InsertRepeatCode(at, count);
        for (int k = 1; k < count && count < 3; ++k) {
            ContinueWhenFull(c + k, line, cell);
            WIN_ListPutBytes(out, n);
        }
        for (int k = 0; k < count; ++k) {
            std::memcpy(previous + static_cast<long>(c + k - first) * previousStep,
                        source + static_cast<long>(c + k - first) * sourceStep, static_cast<std::size_t>(size));
        }
        c += count;
    }
}

void SendColumn(int firstLine, int lastLine, int column, ScreenCell cell, const std::uint8_t* source,
                std::uint8_t* previous, int sourceStep, int previousStep, int size, Encoder encode,
                WindowRecord* w) {
    std::uint8_t out[WIN_WIDE_CELL_MAX];
    for (int l = firstLine; l <= lastLine; ++l) {
        const std::uint8_t* s = source + static_cast<long>(l - firstLine) * sourceStep;
        ContinueWhenFull(column, l, cell);
        WIN_EmitPosition(column, l);
        SendAttribute(cell);
        WIN_FlushRunLength();
        WIN_ListPutBytes(out, encode(s, w, out));
        if (previous) {
            std::memcpy(previous + static_cast<long>(l - firstLine) * previousStep, s,
                        static_cast<std::size_t>(size));
        }
        WIN_NoteEmittedCell(column, l);
    }
}

// A run's cells handed to the print job one by one, runs of three or more identical cells as one
// cell behind their count.
void PrintRun(int first, int last, const std::uint8_t* source, int sourceStep, int size,
              void (*emit)(const std::uint8_t*, WindowRecord*), WindowRecord* w) {
    for (int c = first; c <= last;) {
        const std::uint8_t* s = source + static_cast<long>(c - first) * sourceStep;
        const int count = IdenticalCells(source, first, last, c, sourceStep, size);
        if (count >= 3) PRT_EmitRepeat(count);
        for (int k = 0; k < (count >= 3 ? 1 : count); ++k) emit(s, w);
        c += count;
    }
}

// The stretches of a run whose cells differ from the previous copy, each behind a position code
// (the first at the run's start needs none), the previous copy brought up to date.
void SendChanged(int first, int last, int line, ScreenCell cell, const std::uint8_t* source, std::uint8_t* previous,
                 int sourceStep, int previousStep, std::size_t size,
                 void (*emit)(const std::uint8_t*, WindowRecord*), WindowRecord* w) {
    bool open = false;
    for (int c = first; c <= last; ++c) {
        const std::uint8_t* s = source + static_cast<long>(c - first) * sourceStep;
        std::uint8_t* p = previous + static_cast<long>(c - first) * previousStep;
        if (std::memcmp(s, p, size) == 0) {
            open = false;
            continue;
        }
        if (!open && c != first) WIN_EmitPosition(c, line);
        if (!open) {
            SendAttribute(cell);
            WIN_FlushRunLength();
        }
        open = true;
        ContinueWhenFull(c, line, cell);
        emit(s, w);
        std::memcpy(p, s, size);
        WIN_NoteEmittedCell(c, line);
    }
}

}  // namespace

int WIN_GraphicPlaneMask(const WindowRecord* w) {
    if (w && w->graphicFormat) return w->graphicFormat;
    switch (w ? w->graphicCellSize : 0) {
        case 28: return 0x81;
        case 60: return 0x87;
        case 76: return 0x8F;
        case 128: return 0xFF;
        default: return 0;
    }
}

std::size_t WIN_EncodeGraphicCellWideAs(const std::uint8_t* cell, int mask, const WindowRecord* w, bool oneByte,
                                        std::uint8_t* out) {
    if (oneByte) return EncodeOneByte(cell, mask, w, out);
    const int version = WIN_DisplayVersion();
    const bool markers = HasMarkers(mask);
    const std::uint8_t* m = cell + MarkerOffset(mask);
    // Displays before version 56 take no marker bytes: they show them in the first plane.
    std::uint8_t copy[8 * kPlaneBytes + 12];
    const std::uint8_t* source = cell;
    if (version < 56 && !(mask & 0x40) && markers) {
        const std::size_t size = static_cast<std::size_t>(MarkerOffset(mask)) + 12;
        std::memcpy(copy, cell, size);
        const std::uint8_t extra = static_cast<std::uint8_t>(m[2] | m[3] | m[4] | m[5] | m[6]);
        for (int r = 0; r < kPlaneBytes; ++r) copy[r] = static_cast<std::uint8_t>(copy[r] | extra);
        source = copy;
    }
    int flags = (mask & 0x40) ? 0 : 0x40;
    std::size_t n = 1;
    const int planes = PlaneBits(mask);
    const int rows = RowsPerCell(w);
    for (int k = 0; k < 8; ++k) {
        const int d = 1 << k;
        if (!(planes & d)) continue;
        const std::size_t written = EncodePlane(source + kPlaneBytes * k, rows, out + n);
        if (written) flags |= d;
        n += written;
    }
    if (flags <= 4) {
        out[n++] = kPlaneEnd;
        flags |= 8;
    }
    bool anyMarker = false;
    for (int i = 0; markers && i < 12; ++i) anyMarker = anyMarker || m[i] != 0;
    if (version >= 56 && markers && anyMarker) {
        if ((flags & ~0x40) <= 4) {
            out[n++] = kPlaneEnd;
            flags |= 8;
        }
        auto take = [&](int& f, int byte, int bit) {
            if (!byte) return;
            out[n++] = static_cast<std::uint8_t>(byte);
            f |= bit;
        };
        take(flags, m[0], 0x80);
        take(flags, m[1], 0x10);
        take(flags, m[2], 0x20);
        bool rest = false;
        for (int i = 3; i < 12; ++i) rest = rest || m[i] != 0;
        if (rest) {
            flags &= ~0x40;
            const std::size_t at = n++;
            int second = 0;
            take(second, m[3], 1);
            take(second, m[4], 2);
            take(second, m[5], 4);
            if (m[6] || m[7] || m[8]) {
                for (int i = 6; i <= 8; ++i) out[n++] = m[i];
                second |= 8;
            }
            // m11 alone (a row marker of rows 8-15) still needs its group, or it would be lost.
            if (m[9] || m[10] || m[11]) {
                for (int i = 9; i <= 11; ++i) out[n++] = m[i];
                second |= 0x10;
            }
            out[at] = static_cast<std::uint8_t>(second);
        }
    }
    out[0] = static_cast<std::uint8_t>(flags);
    return n;
}

std::size_t WIN_EncodeGraphicCellWide(const std::uint8_t* cell, int mask, const WindowRecord* w, std::uint8_t* out) {
    return WIN_EncodeGraphicCellWideAs(cell, mask, w, WIN_Screen().graphicCellOption == 0, out);
}

void WIN_EmitGraphicCellWide(const std::uint8_t* cell, WindowRecord* w) {
    std::uint8_t out[WIN_WIDE_CELL_MAX];
    WIN_ListPutBytes(out, EncodeWideForList(cell, w, out));
}

void WIN_InsertRepeatCode(std::size_t at, int count) {
    const std::size_t end = WIN_ListLength();
    // The list area ends a little behind the block size; never move bytes past it.
    if (at > end || end + 2 + 2 > HOST_TRANSFER_AREA) return;
    WIN_ListPut8(DL_REPEAT);   // grows the list by the two bytes the code takes
    WIN_ListPut8(count);
    std::uint8_t* p = WIN_ListStart();
    std::memmove(p + at + 2, p + at, end - at);
    p[at] = DL_REPEAT;
    p[at + 1] = static_cast<std::uint8_t>(count);
}

void WIN_GraphicSendRunWide(int firstColumn, int lastColumn, int line, ScreenCell cell, const std::uint8_t* source,
                            std::uint8_t* previous, int sourceStep, int previousStep, WindowRecord* w) {
    SendAttribute(cell);
    WIN_FlushRunLength();
    SendRun(firstColumn, lastColumn, line, cell, source, previous, sourceStep, previousStep, CellSize(w, 28), w);
}

void WIN_GraphicSendChanged12(int firstColumn, int lastColumn, int line, ScreenCell cell, const std::uint8_t* source,
                              std::uint8_t* previous, int sourceStep, int previousStep, WindowRecord* w) {
    SendChanged(firstColumn, lastColumn, line, cell, source, previous, sourceStep, previousStep, 12,
                WIN_EmitGraphicCell12, w);
}

void WIN_GraphicSendChangedWide(int firstColumn, int lastColumn, int line, ScreenCell cell,
                                const std::uint8_t* source, std::uint8_t* previous, int sourceStep,
                                int previousStep, WindowRecord* w) {
    SendChanged(firstColumn, lastColumn, line, cell, source, previous, sourceStep, previousStep,
                static_cast<std::size_t>(CellSize(w, 28)), WIN_EmitGraphicCellWide, w);
}

void WIN_GraphicSendColumn12(int firstLine, int lastLine, int column, ScreenCell cell, const std::uint8_t* source,
                             std::uint8_t* previous, int sourceStep, int previousStep, WindowRecord* w) {
    SendColumn(firstLine, lastLine, column, cell, source, previous, sourceStep, previousStep, 12, Encode12ForList,
               w);
}

void WIN_GraphicSendColumnWide(int firstLine, int lastLine, int column, ScreenCell cell,
                               const std::uint8_t* source, std::uint8_t* previous, int sourceStep,
                               int previousStep, WindowRecord* w) {
    SendColumn(firstLine, lastLine, column, cell, source, previous, sourceStep, previousStep, CellSize(w, 28),
               EncodeWideForList, w);
}

void WIN_GraphicPrintRun12(int firstColumn, int lastColumn, int, ScreenCell, const std::uint8_t* source,
                           std::uint8_t*, int sourceStep, int, WindowRecord* w) {
    PrintRun(firstColumn, lastColumn, source, sourceStep, 12, PRT_EmitTextLine, w);
}

void WIN_GraphicPrintRunWide(int firstColumn, int lastColumn, int, ScreenCell, const std::uint8_t* source,
                             std::uint8_t*, int sourceStep, int, WindowRecord* w) {
    auto emit = [](const std::uint8_t* cell, WindowRecord* window) {
        PRT_EmitGraphicLine(cell, WIN_GraphicPlaneMask(window), window);
    };
    PrintRun(firstColumn, lastColumn, source, sourceStep, CellSize(w, 28), emit, w);
}

WinPixelCell WIN_ReadPixelCell(const std::uint8_t* cell, int mask, const WindowRecord* w) {
    WinPixelCell out;
    out.columns = PixelsPerRowByte(w);
    out.rows = RowsPerCell(w);
    const int planes = PlaneBits(mask);
    const int highest = planes ? std::bit_width(static_cast<unsigned>(planes)) - 1 : -1;
    const std::uint8_t* m = cell + MarkerOffset(mask);
    // The marker rows and columns print as dots of the cell, as displays without markers show them.
    const std::uint8_t extra = HasMarkers(mask) ? static_cast<std::uint8_t>(m[2] | m[3] | m[4] | m[5] | m[6]) : 0;
    for (int r = 0; r < out.rows; ++r) {
        int bits = extra;
        for (int k = 0; k < 8; ++k)
            if (planes & (1 << k)) bits |= cell[kPlaneBytes * k + r];
        out.bits[r] = static_cast<std::uint8_t>(bits);
        if (highest >= 0 && cell[kPlaneBytes * highest + r]) out.highestPlaneSet = true;
    }
    if (mask & 0x80) out.character = cell[kPlaneBytes * std::popcount(static_cast<unsigned>(mask & 0x3F))];
    return out;
}

void WIN_InstallGraphicProcsWide(WindowRecord* w) {
    w->graphicProcs[0] = WIN_GraphicSendChangedWide;
    w->graphicProcs[1] = WIN_GraphicSendRunWide;
    w->graphicProcs[2] = WIN_GraphicSendColumnWide;
    w->graphicProcs[3] = WIN_GraphicPrintRunWide;
}
