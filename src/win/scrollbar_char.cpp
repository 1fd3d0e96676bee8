/*
 * Turns a window's content size, scroll position and visible part into thumb cells on its
 * character frame, and keeps the result per window. An update computes both directions and stores
 * them in g_bars; the lookup only reads what the last update left, so a window has to be updated
 * again after its geometry, content size or scroll position changes. The style picks one of three
 * layouts: two share the scale helpers, the proportional one scales by itself. The scaling runs in
 * 64 bits, since a 32-bit size times 256 would overflow.
 */
#include "win/scrollbar_char.h"

#include <algorithm>
#include <array>
#include <map>

#include "win/display/screen_state.h"
#include "win/window.h"

namespace {

using Bars = std::array<WinCharScrollBar, 2>;
// The key is only an address, so the entry of a destroyed window would be found by a new one at
// the same address until its first update.
std::map<const WindowRecord*, Bars> g_bars;

struct Scale {
    std::int64_t step = 0;
    int mode = 0;
};

// How a distance of `span` content units maps onto `track` cells: fine steps (1/256) while the
// track is shorter than the distance but not by a factor of 256, coarse steps beyond, and the
// inverse scale (cells per unit, in 1/256) when the track is the longer one.
Scale ChooseScale(std::int64_t span, std::int64_t track) {
    if (track < span) {
        // A distance of 1000 on 20 cells is below 20 * 256 = 5120 and gives step 12800, that is 50
        // units a cell; 10000 gives the coarse step 500.
        if (span < track * 256) return {span * 256 / track, 1};
        return {span / track, 2};
    }
    return {track * 256 / span, 0};
}

// The added 1 makes up for the truncated step: 3 units on 10 cells give step 853, and position 3
// yields 2560 / 256 = 10, where 2559 would stop at cell 9.
std::int64_t CellOf(const Scale& s, std::int64_t p) {
    switch (s.mode) {
        case 1: return (p * 256 + 1) / s.step;
        case 2: return (p + 1) / s.step;
        default: return (p * s.step + 1) / 256;
    }
}

std::int32_t DragFactor(const Scale& s, std::int64_t extent, std::int64_t visible) {
    std::int64_t f;
    if (s.mode == 0) f = extent > 0 ? visible * s.step / extent : 0;
    else f = visible > 0 ? (visible / 2 + extent * s.step) / visible : s.step;
    return static_cast<std::int32_t>(std::min<std::int64_t>(f, INT32_MAX));
}

// Style 1: a one-cell thumb on a track of positions 0..track; the last position means the end.
WinCharScrollBar SingleThumb(bool horizontal, int extent, int origin, std::int64_t total, std::int64_t p,
                             std::int64_t v) {
    WinCharScrollBar r;
    if (extent <= (horizontal ? 6 : 4)) return r;
    // The smallest sizes let through, width 7 and height 5, still get a track of 1, so ChooseScale
    // never divides by zero.
    const int track = horizontal ? extent - 8 + (extent < 10 ? 2 : 0) : extent - 5 + (extent < 7 ? 1 : 0);
    r.trackStart = origin + 2;
    r.trackLength = track + 1;
    const std::int64_t span = total - v;
    if (span <= 0) {
        r.range = -2;
        return r;
    }
    const Scale s = ChooseScale(span, track);
    std::int64_t cell = std::min<std::int64_t>(CellOf(s, p), track - 1);
    // The first and last cells are kept for the exact ends. With a span of 100 on a track of 20,
    // position 1 already shows cell 1 and position 99 still shows cell 19.
    if (p <= 0) cell = 0;
    else if (cell < 1) cell = 1;
    if (p >= span) cell = track;
    r.range = 0;
    r.scaleMode = s.mode;
    r.dragFactor = DragFactor(s, extent, v);
    r.start = r.end = origin + 2 + static_cast<int>(cell);
    return r;
}

// Styles 2 and 3: a thumb spanning the visible part on a track of extent - 4 cells.
WinCharScrollBar SpanThumb(int extent, int origin, std::int64_t total, std::int64_t p, std::int64_t v) {
    WinCharScrollBar r;
    const int track = extent - 4;
    if (track < 1 || total <= 0) return r;
    r.trackStart = origin + 3;
    r.trackLength = track;
    const Scale s = ChooseScale(total, track);
    std::int64_t first = std::min<std::int64_t>(CellOf(s, p), track - 1);
    // last is exclusive. With total 100, 20 visible and a track of 20, position 40 gives first 8
    // and last 12, so the thumb covers the four cells origin + 11 to origin + 14.
    std::int64_t last = std::min<std::int64_t>(CellOf(s, p + v), track);
    if (p <= 0) first = 0;
    else if (first < 1 && track > 1) first = 1;
    if (p + v >= total) last = track;
    if (v > 0 && last <= first) last = first + 1;   // a visible part never vanishes
    r.range = p <= 0 && v >= total ? -2 : 0;
    r.scaleMode = s.mode;
    r.dragFactor = DragFactor(s, extent, v);
    r.start = origin + 3 + static_cast<int>(first);
    r.end = origin + 2 + static_cast<int>(last);
    return r;
}

// Every other style: a proportional thumb on a track as long as the visible part, under it.
WinCharScrollBar ProportionalThumb(int extent, int origin, std::int64_t total, std::int64_t p, std::int64_t v) {
    WinCharScrollBar r;
    const std::int64_t e = v;
    if (e <= 0 || total <= 0) return r;
    std::int64_t step, length, first;
    if (e < total) {
        if (total < e * 256) {
            step = total * 256 / e;
            length = (v * 256 + step - 1) / step;
            first = (p * 256 + 1) / step;
        } else {
            // The coarse length can come out as 0: 20 visible of 10000 give step 500 and 21 / 500.
            // The check of last against first below then makes it one cell.
            step = total / e;
            length = (v + 1) / step;
            first = (p + 1) / step;
        }
        r.scaleMode = total < e * 256 ? 1 : 2;
    } else {
        step = e * 256 / total;
        length = (v * step + 255) / 256;
        first = (p * step + 1) / 256;
        r.scaleMode = 0;
    }
    if (p <= 0) first = 0;
    else if (first < 1) first = 1;
    first = std::min(first, e);
    std::int64_t last;
    // Only the exact end reaches the last cell; with 20 of 100 visible, position 79 ends one cell
    // short of it and position 80 touches it.
    if (p + v == total) {
        last = e;
    } else {
        last = first + length;
        if (last >= e) last = e - 1;
    }
    if (last <= first) {
        if (first < e) last = first + 1;
        else first = e - 1, last = e;
    }
    r.range = p <= 0 && v >= total ? -2 : 0;
    // The track is shifted by the cells that do not scroll, which WIN_UpdateCharScrollBars leaves
    // out of the visible part: fixed columns or header lines.
    r.trackStart = origin + 1 + (extent - static_cast<int>(e));
    r.trackLength = static_cast<int>(e);
    r.dragFactor = static_cast<std::int32_t>(std::min<std::int64_t>(step, INT32_MAX));
    r.start = r.trackStart + static_cast<int>(first);
    r.end = r.trackStart + static_cast<int>(last) - 1;
    return r;
}

bool KnownSize(std::int32_t size) { return size > 0 && size != WIN_UNKNOWN_SIZE; }

}  // namespace

WinCharScrollBar WIN_ComputeCharScrollBar(int style, int direction, int extent, int origin, std::int32_t total,
                                          std::int32_t position, std::int32_t visible) {
    if (total <= 0) return WinCharScrollBar{};
    switch (style) {
        case 1: return SingleThumb(direction == 0, extent, origin, total, position, visible);
        case 2:
        case 3: return SpanThumb(extent, origin, total, position, visible);
        default: return ProportionalThumb(extent, origin, total, position, visible);
    }
}

bool WIN_WindowHasFrame(const WindowRecord*) { return !WIN_DisplayGui() && WIN_DisplayInfo().frameStyle != 0; }

void WIN_UpdateCharScrollBars(WindowRecord* w) {
    if (!WIN_WindowHasFrame(w)) {
        g_bars.erase(w);
        return;
    }
    const int style = WIN_DisplayInfo().frameStyle;
    const WindowGeometry& g = w->geometry;
    Bars& b = g_bars[w];
    b[0] = KnownSize(w->contentWidth)
               ? WIN_ComputeCharScrollBar(style, 0, g.width, g.column - 1, w->contentWidth, w->scrollColumn,
                                          g.width - g.fixedColumns)
               : WinCharScrollBar{};
    b[1] = KnownSize(w->contentHeight)
               ? WIN_ComputeCharScrollBar(style, 1, g.height, g.line - 1, w->contentHeight, w->scrollLine,
                                          g.height - g.headerLines)
               : WinCharScrollBar{};
}

// The reference points into the stored entry: a later update changes it, and forgetting the window
// ends its life.
const WinCharScrollBar& WIN_CharScrollBar(const WindowRecord* w, int direction) {
    static const WinCharScrollBar none;
    const auto it = g_bars.find(w);
    return it == g_bars.end() ? none : it->second[direction & 1];
}

void WIN_ForgetCharScrollBars(const WindowRecord* w) { g_bars.erase(w); }
void WIN_ResetCharScrollBars() { g_bars.clear(); }
