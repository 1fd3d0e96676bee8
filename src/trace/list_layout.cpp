#include "trace/list_layout.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Moves farther than this many windows go by whole records: walking their lines would prepare
// records the window never shows.
constexpr int kWalkWindows = 4;

std::int32_t Clamp(std::int64_t v, std::int32_t low, std::int32_t high) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, low, high));
}

}  // namespace

void ListLayout::Prepare(std::uint32_t modes, const ListExtent& e, std::int32_t from, std::int32_t to) {
    // The lines behind anchor a stand in front of record a + 1; those behind the last record come
    // after it.
    std::int32_t flowFrom = 0, flowTo = -1;
    if (e.last >= e.first) {
        flowFrom = Clamp(std::int64_t{from} + 1, e.first, e.last);
        flowTo = Clamp(std::int64_t{to} + 1, e.first, e.last);
        flow_ = TRACE_FlowLines(modes, flowFrom, flowTo);
    }
    auto behind = [&](std::int32_t a) -> const std::vector<FlowLine>* {
        if (a < e.Top() || a > e.last || e.last < e.first) return nullptr;
        if (a == e.last) return flowTo == e.last ? &flow_.after : nullptr;
        if (a + 1 < flowFrom || a + 1 > flowTo) return nullptr;
        return &flow_.before[static_cast<std::size_t>(a + 1 - flowFrom)];
    };
    for (std::int32_t a = from; a <= to; ++a) {
        lines_.push_back(ListLine{a, 0, nullptr});
        if (const std::vector<FlowLine>* b = behind(a))
            for (std::size_t k = 0; k < b->size(); ++k) lines_.push_back(ListLine{a, static_cast<int>(k) + 1, &(*b)[k]});
    }
}

ListLayout::ListLayout(std::uint32_t modes, const ListExtent& e, ListPosition at, int move, int rows) {
    const std::int32_t top = e.Top(), bottom = e.Bottom();
    bottom_ = ListPosition{top, 0};
    if (bottom < top) return;
    rows = std::max(1, rows);
    at.anchor = Clamp(at.anchor, top, bottom);
    if (std::abs(move) > kWalkWindows * rows) {
        at = ListPosition{Clamp(std::int64_t{at.anchor} + move, top, bottom), 0};
        move = 0;
    }
    // Enough anchors for the move, a window above where it ends and the line below: each anchor
    // has a line at least. At the list's start a window's worth below it fills the window.
    const std::int32_t from = Clamp(std::int64_t{at.anchor} - rows - std::max(0, -move) - 1, top, bottom);
    const std::int64_t below = std::int64_t{at.anchor} + std::max(0, move) + 1;
    const std::int32_t to = Clamp(from == top ? std::max<std::int64_t>(below, std::int64_t{top} + rows) : below, top, bottom);
    Prepare(modes, e, from, to);
    const auto own = std::find_if(lines_.begin(), lines_.end(), [&](const ListLine& l) { return l.anchor == at.anchor; });
    const std::int64_t start = own - lines_.begin();
    std::int64_t lines = 1;   // the anchor's, of which its position may name one no longer there
    while (start + lines < static_cast<std::int64_t>(lines_.size()) && lines_[static_cast<std::size_t>(start + lines)].anchor == at.anchor) ++lines;
    const std::int64_t size = static_cast<std::int64_t>(lines_.size());
    const std::int64_t origin = start + std::min<std::int64_t>(std::max(0, at.below), lines - 1);
    std::int64_t index = std::min(origin + move, size - 1);
    // At the list's start the window is filled from its first line down.
    index = std::max(index, from == top ? std::min<std::int64_t>(rows - 1, size - 1) : 0);
    moved_ = static_cast<int>(index - origin);
    const ListLine& last = lines_[static_cast<std::size_t>(index)];
    bottom_ = ListPosition{last.anchor, last.sub};
    shown_.assign(lines_.begin() + std::max<std::int64_t>(0, index - rows + 1), lines_.begin() + index + 1);
    if (index + 1 < size) next_ = &lines_[static_cast<std::size_t>(index + 1)];
}
