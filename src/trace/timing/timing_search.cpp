// The change search of a Timing window: the cursor moves to the next record, or back to the
// record after the previous one, at which a line's value changes.
#include <algorithm>

#include "core/timing.h"
#include "trace/search/search.h"
#include "trace/timing/timing_window.h"
#include "win/msgline.h"
#include "win/window.h"

namespace {

constexpr std::int32_t kProgressEvery = 256;

TraceRecord Read(TraceSource* s, std::int32_t n) {
    TraceRecord r;
    s->readRecord(n, &r);
    return r;
}

}  // namespace

std::int32_t TRACE_SearchChange(WindowRecord* w, int line, bool backwards) {
    TimingView* v = TRACE_TimingViewOf(w);
    if (!v || line < 0 || line >= static_cast<int>(v->lines.size())) return TRACE_NOT_GIVEN;
    TraceSource* s = v->source;
    if (s->queryState(0) == -1 || *s->lastRecord < *s->firstRecord) return TRACE_NOT_GIVEN;
    const std::int32_t first = *s->firstRecord, last = *s->lastRecord;
    TRACE_DecodeMask() = v->decodeRequest;
    std::int32_t r = std::clamp(v->cursorRecord, first, last);
    // The record the cursor stands on exactly: the next one when it lies right of the cursor's pixel.
    if (!backwards) {
        if (TRACE_RecordPixel(*v, r, Read(s, r)) < v->cursorX && r < last && TRACE_RecordPixel(*v, r + 1, Read(s, r + 1)) <= v->cursorX) ++r;
    } else if (r > first) {
        --r;
    }
    const TimingLine& l = v->lines[static_cast<std::size_t>(line)];
    // A statistic chart's line changes with the activity of its entry, variable or task.
    auto value = [&](std::int32_t n) -> std::uint64_t {
        return v->statChart ? TRACE_StatLineValue(w, line, n) : TRACE_TimingLineValue(l, Read(s, n));
    };
    const std::uint64_t start = value(r);
    const std::int32_t range = backwards ? r - first : last - r;
    for (std::int32_t n = r, done = 0; backwards ? n > first : n < last; ++done) {
        n += backwards ? -1 : 1;
        if (value(n) != start) {
            const std::int32_t found = backwards ? n + 1 : n;
            if (v->tracking == 0) v->tracking = 4;
            TRACE_SetCurrentRecord(s, found);
            v->cursorRecord = found;
            v->cursorTime = TRACE_RecordPosition(*v, found, Read(s, found));
            v->cursorX = static_cast<int>(TRACE_TimeToPixel(*v, v->cursorTime));
            v->cursorRequest = 3;
            v->requestedTime = v->cursorTime;
            v->requestedRecord = found;
            w->changeFlags |= WIN_CH_REDRAW;
            return found;
        }
        if (range >= kProgressEvery && done % kProgressEvery == 0 && HOST_CheckBreak(0)) {
            WIN_ShowMessageText("interrupted");
            return TRACE_NOT_GIVEN;
        }
    }
    WIN_ShowMessageText("no more changes");
    return TRACE_NOT_GIVEN;
}
