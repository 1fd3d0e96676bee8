/*
 * Turns 12-byte graphic cells into display list bytes and supplies the window procedure that sends
 * a whole run of them. The run procedure first brings the stream attribute up to date, then
 * encodes each cell into a local buffer, appends it to the list and records the source data in the
 * previous copy. The encoder itself touches no list, so other senders can reuse it with their own
 * buffer.
 */
#include "win/display/graphic.h"

#include <cstring>

#include "win/display/dlist.h"
#include "win/display/screen_state.h"

namespace {

void SendAttribute(ScreenCell cell) {
    const std::uint16_t attribute = WIN_CellAttribute16(cell);
    if (attribute != WIN_StreamAttribute()) WIN_EmitAttributeChange(attribute);
}

}  // namespace

std::size_t WIN_EncodeGraphicCell12(const std::uint8_t* g, std::uint8_t* out) {
    if ((WIN_DisplayInfo().graphicRowOption & 0x1F) == 0) {
        // A lone g7 goes out with its top bit clear; otherwise the top bit is set and bit i is the
        // low bit of g[i], so g0 = 1 and g2 = 1 give 0x85.
        if (g[7] && !g[4] && !g[5] && !g[6]) {
            out[0] = static_cast<std::uint8_t>(g[7] & 0x7F);
        } else {
            int v = 0x80;
            for (int i = 0; i < 7; ++i) v |= (g[i] & 1) << i;
            out[0] = static_cast<std::uint8_t>(v);
        }
        return 1;
    }
    const int version = WIN_DisplayVersion();
    std::size_t n = 1;
    int header = 8;
    // Zero bytes are left out and flagged by a clear bit, so the order of the calls fixes the byte
    // order. An all-zero cell is the single byte 8.
    auto take = [&](int& h, int byte, int bit) {
        if (!byte) return;
        out[n++] = static_cast<std::uint8_t>(byte);
        h |= bit;
    };
    take(header, g[0], 1);
    take(header, g[1], 2);
    take(header, g[2], 4);
    const bool extended = version >= 49 && (g[8] || g[9] || g[10] || g[11]);
    if (extended) {
        // Bit 8 stays set in the short form and is cleared here, so g8 = 5 alone encodes as 0x20,
        // 0x05.
        header &= ~8;
        take(header, g[8], 0x20);
        take(header, g[9], 0x40);
        take(header, g[11], 0x80);
        if (g[4] || g[5] || g[6] || g[7] || g[10]) {
            header |= 0x10;
            // The second flags byte precedes its data but is known only afterwards, so its place
            // is reserved.
            const std::size_t at = n++;
            int second = 8;
            if (version >= 52) take(second, g[10], 4);
            take(second, g[4], 0x10);
            take(second, g[5], 0x20);
            take(second, g[6], 0x40);
            take(second, g[7], 0x80);
            out[at] = static_cast<std::uint8_t>(second);
        }
    } else {
        take(header, g[4], 0x10);
        if (g[5]) take(header, g[5] | g[8] | g[9], 0x20);
        take(header, g[6], 0x40);
        take(header, g[7], 0x80);
    }
    out[0] = static_cast<std::uint8_t>(header);
    return n;
}

void WIN_EmitGraphicCell12(const std::uint8_t* cell, WindowRecord*) {
    std::uint8_t out[16];
    WIN_ListPutBytes(out, WIN_EncodeGraphicCell12(cell, out));
}

void WIN_GraphicSendRun12(int firstColumn, int lastColumn, int, ScreenCell cell, const std::uint8_t* source,
                          std::uint8_t* previous, int sourceStep, int previousStep, WindowRecord* w) {
    SendAttribute(cell);
    WIN_FlushRunLength();
    for (int c = firstColumn; c <= lastColumn;) {
        const std::uint8_t* s = source + static_cast<long>(c - firstColumn) * sourceStep;
        int count = 1;
        // The count must fit one byte: 300 identical cells go out as 255, then 45.
        while (c + count <= lastColumn && count < 255 &&
               std::memcmp(s, source + static_cast<long>(c + count - firstColumn) * sourceStep, 12) == 0) {
            ++count;
        }
        if (count >= 3) {
            WIN_ListPut8(DL_REPEAT);
            WIN_ListPut8(count);
            WIN_EmitGraphicCell12(s, w);
        } else {
            for (int k = 0; k < count; ++k) WIN_EmitGraphicCell12(s, w);
        }
        // Repeated cells are copied too, or WIN_GraphicSendChanged12 would later see them as
        // changed.
        for (int k = 0; k < count; ++k) {
            std::memcpy(previous + static_cast<long>(c + k - firstColumn) * previousStep,
                        source + static_cast<long>(c + k - firstColumn) * sourceStep, 12);
        }
        c += count;
    }
}


void WIN_InstallGraphicProcs12(WindowRecord* w) {
    w->graphicProcs[0] = WIN_GraphicSendChanged12;
    w->graphicProcs[1] = WIN_GraphicSendRun12;
    w->graphicProcs[2] = WIN_GraphicSendColumn12;
    w->graphicProcs[3] = WIN_GraphicPrintRun12;
}
