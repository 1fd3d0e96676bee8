// The lines of the trace list around its position. Each record's own line is an anchor; the lines
// behind it (the instructions its fetches complete, with their source lines) belong to it, and the
// lines that mark the source's start and end are anchors of their own. The list is positioned by
// its bottom line: an anchor and how many of its lines stand above and on the window's last line,
// and it is laid out upwards from there, so a scroll by one line moves one display line whatever
// the records hold, and only the records around the window are ever prepared.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "trace/list_flow.h"

// The bottom line of a list: its anchor (a record; one before the first for the start line, one
// behind the last for the end line) and its line among the anchor's (0 the anchor's own).
struct ListPosition {
    std::int32_t anchor = TRACE_NOT_GIVEN;
    int below = 0;
};

// The records a list shows, and whether it shows the lines that mark the source's start and end.
struct ListExtent {
    std::int32_t first = 0, last = -1;
    bool start = false, end = false;
    std::int32_t Top() const { return first - (start ? 1 : 0); }
    std::int32_t Bottom() const { return last + (end ? 1 : 0); }
};

// A line shown: its anchor, its place among the anchor's lines, and for a line behind the anchor
// what it shows (null for the anchor's own line).
struct ListLine {
    std::int32_t anchor = 0;
    int sub = 0;
    const FlowLine* flow = nullptr;
};

// A window of `rows` lines whose last line lies `move` lines below the line of position `at`
// (above it when negative): the lines that window shows, top first, and its bottom position. The window keeps within the list: it is filled from the start line down when the
// lines above do not fill it, and its last line is never beyond the list's. A move farther than a
// few windows goes by whole records instead. The lines hold on to the layout, which owns them.
class ListLayout {
public:
    ListLayout(std::uint32_t modes, const ListExtent& extent, ListPosition at, int move, int rows);
    ListLayout(const ListLayout&) = delete;
    ListLayout& operator=(const ListLayout&) = delete;

    const std::vector<ListLine>& Shown() const { return shown_; }
    ListPosition Bottom() const { return bottom_; }
    // The line below the window's last, null at the list's end.
    const ListLine* Next() const { return next_; }
    // How many lines the bottom moved from `at` (negative up), the window's placement at the
    // list's start and end included; after a move by whole records, from the record reached.
    int Moved() const { return moved_; }

private:
    void Prepare(std::uint32_t modes, const ListExtent& extent, std::int32_t from, std::int32_t to);

    FlowLines flow_;
    std::vector<ListLine> lines_, shown_;
    ListPosition bottom_;
    const ListLine* next_ = nullptr;
    int moved_ = 0;
};
