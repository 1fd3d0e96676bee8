// The time axis of Timing windows: time and pixel columns, the record at a time, and the zoom.
#include <algorithm>

#include "trace/timing/timing_window.h"
#include "win/marks.h"
#include "win/plot.h"
#include "win/window.h"

namespace {

// Converts between positions on a view's axis and pixels, finds the record at a position, and
// changes the zoom. A position is a time, or in record mode 256 units per record counted from the
// first one, so both modes share the same pixel arithmetic. The view holds origin, the position of
// pixel 0, and timePerPixel, which is derived from zoom and has to be renewed with it. The zoom
// functions change these fields and request a redraw, apart from the two that take just a view and
// leave that to their caller.
constexpr std::int64_t kRecordUnits = 256;

std::int64_t Scaled(int zoom, std::int64_t value) {
    // The zoom functions take unsigned values, so the magnitude is converted and the sign put
    // back. Both directions are thus symmetric about zero.
    return value < 0 ? -static_cast<std::int64_t>(WIN_ZoomScale(zoom, static_cast<std::uint64_t>(-value)))
                     : static_cast<std::int64_t>(WIN_ZoomScale(zoom, static_cast<std::uint64_t>(value)));
}

std::int64_t Unscaled(int zoom, std::int64_t value) {
    // Subtracting in unsigned arithmetic gives the magnitude of the most negative value too, where
    // negating the signed value would overflow.
    return value < 0 ? -static_cast<std::int64_t>(WIN_ZoomUnscale(zoom, 0 - static_cast<std::uint64_t>(value)))
                     : static_cast<std::int64_t>(WIN_ZoomUnscale(zoom, static_cast<std::uint64_t>(value)));
}

TraceRecord ReadAt(TraceSource* s, std::int32_t n) {
    TraceRecord r;
    // The bit is added to the mask rather than replacing it, so the parts the caller asked for are
    // still read; it stays set afterwards.
    TRACE_DecodeMask() |= 2;
    s->readRecord(n, &r);
    return r;
}

std::int64_t BodyPixels(const WindowRecord* w) {
    return static_cast<std::int64_t>(TRACE_BodyColumns(w)) * TRACE_CellPixels(w);
}

void RequestFullRepaint(WindowRecord* w) { w->changeFlags |= WIN_CH_REDRAW | 0x8000; }

// A time zoom step keeps the cursor's time at the cursor's pixel; an unselected window zooms
// around the middle of the body.
void Centre(WindowRecord* w, TimingView& v) {
    if (!w->selected) TRACE_SetCursorPixel(v, static_cast<int>(BodyPixels(w) / 2));
    v.timeRange = false;
}

void KeepCursor(TimingView& v) {
    v.timePerPixel = static_cast<std::int64_t>(WIN_ZoomScale(v.zoom, 1));
    // Cursor time 1000 at pixel 10 with 20 per pixel gives an origin of 800. A cursor outside the
    // body has a negative pixel, and its time then moves to the left edge.
    v.origin = v.cursorTime - static_cast<std::int64_t>(v.cursorX < 0 ? 0 : v.cursorX) * v.timePerPixel;
}

}  // namespace

std::int64_t TRACE_TimeToPixel(const TimingView& v, std::int64_t time) {
    // A time far off either end (the no-time mark among them) lies beyond the clamp.
    std::int64_t delta = 0;
    // When the subtraction overflows, the difference is useless but the comparison still tells on
    // which side the time lies.
    if (__builtin_sub_overflow(time, v.origin, &delta)) return time < v.origin ? -TIMING_PIXEL_CLAMP : TIMING_PIXEL_CLAMP;
    return std::clamp(Unscaled(v.zoom, delta), -TIMING_PIXEL_CLAMP, TIMING_PIXEL_CLAMP);
}

std::int64_t TRACE_PixelTime(const TimingView& v, std::int64_t pixel) { return v.origin + Scaled(v.zoom, pixel); }

std::int64_t TRACE_RecordPosition(const TimingView& v, std::int32_t n, const TraceRecord& r) {
    // With first record -100, record -98 lies at 2 * 256 = 512. Widening before the subtraction
    // keeps a long recording from overflowing.
    if (v.scale == TS_RECORDS) return (static_cast<std::int64_t>(n) - *v.source->firstRecord) * kRecordUnits;
    return static_cast<std::int64_t>(r.time);
}

std::int64_t TRACE_RecordPixel(const TimingView& v, std::int32_t n, const TraceRecord& r) {
    return TRACE_TimeToPixel(v, TRACE_RecordPosition(v, n, r));
}

// Gives the last record at or before the time by halving, which needs times that do not fall. It
// returns first - 1 for a time before the recording and last + 1 for one after it or for an empty
// recording.
std::int32_t TRACE_SearchRecordTime(TraceSource* s, std::int64_t time) {
    const std::int32_t first = *s->firstRecord, last = *s->lastRecord;
    std::int64_t n = static_cast<std::int64_t>(last) - first + 1;
    if (n <= 0) return last + 1;
    std::int32_t lo = first;
    while (n > 1) {
        const std::int64_t half = n / 2;
        // The record sought stays within the n records from lo. With times 10, 20, 30, 40 and 25
        // wanted, the 30 halves n to 2, then the 20 moves lo to the second record. Of equal times
        // the last one wins.
        if (static_cast<std::int64_t>(ReadAt(s, lo + static_cast<std::int32_t>(half)).time) <= time) {
            lo += static_cast<std::int32_t>(half);
            n -= half;
        } else {
            n = half;
        }
    }
    const std::int64_t t = static_cast<std::int64_t>(ReadAt(s, lo).time);
    if (lo == first && t > time) return first - 1;
    if (lo == last && t < time) return last + 1;
    return lo;
}

std::int32_t TRACE_RecordAtViewTime(const TimingView& v, std::int64_t position) {
    if (v.scale != TS_RECORDS) return TRACE_SearchRecordTime(v.source, position);
    const std::int32_t first = *v.source->firstRecord;
    if (position < 0) return first - 1;
    if ((position >> 32) > 16384) return *v.source->lastRecord + 1;
    return first + static_cast<std::int32_t>(position / kRecordUnits);
}

void TRACE_SetCursorPixel(TimingView& v, int x) {
    // The mask is set first because the record lookup below reads records; the time comes before
    // the record, which is found from it.
    TRACE_DecodeMask() = v.decodeRequest;
    v.cursorX = x;
    v.cursorTime = TRACE_PixelTime(v, x);
    v.cursorRecord = TRACE_RecordAtViewTime(v, v.cursorTime);
}

void TRACE_ResetZoom(TimingView& v) {
    v.zoom = TIMING_ZOOM_MIN;
    v.timePerPixel = static_cast<std::int64_t>(WIN_ZoomScale(v.zoom, 1));
}

void TRACE_ZoomTimeInStep(WindowRecord* w) {
    TimingView* v = TRACE_TimingViewOf(w);
    if (!v) return;
    Centre(w, *v);
    // At the finest zoom the view stays as it is, but the range is still dropped and the window
    // repainted.
    if (v->zoom > TIMING_ZOOM_MIN) {
        --v->zoom;
        KeepCursor(*v);
    }
    RequestFullRepaint(w);
}

void TRACE_ZoomTimeOutStep(WindowRecord* w) {
    TimingView* v = TRACE_TimingViewOf(w);
    if (!v) return;
    Centre(w, *v);
    if (v->zoom < TIMING_ZOOM_MAX) {
        ++v->zoom;
        KeepCursor(*v);
        // The axis shows nothing before 0. Time 1000 at pixel 10 with 200 per pixel would start at
        // -1000 and starts at 0 instead.
        v->origin = std::max<std::int64_t>(v->origin, 0);
    }
    RequestFullRepaint(w);
}

void TRACE_ZoomTimeIn(WindowRecord* w) {
    TimingView* v = TRACE_TimingViewOf(w);
    if (!v) return;
    // At least one step is made, then more up to the next multiple of 16 or the limit: from 35 the
    // zoom goes to 32, and from 32 on to 16.
    do TRACE_ZoomTimeInStep(w);
    while (v->zoom % 16 != 0 && v->zoom > TIMING_ZOOM_MIN);
}

void TRACE_ZoomTimeOut(WindowRecord* w) {
    TimingView* v = TRACE_TimingViewOf(w);
    if (!v) return;
    do TRACE_ZoomTimeOutStep(w);
    while (v->zoom % 16 != 0 && v->zoom < TIMING_ZOOM_MAX);
}

void TRACE_ZoomTimeFull(WindowRecord* w) {
    TimingView* v = TRACE_TimingViewOf(w);
    if (!v) return;
    v->timeRange = false;
    TraceSource* s = v->source;
    TRACE_UpdateTimeMarks(s);
    const std::int32_t first = *s->firstRecord, last = *s->lastRecord;
    std::int64_t span = 0;
    if (v->scale == TS_RECORDS) {
        v->origin = 0;
        // lastBase is set along with the origin, as the next redraw moves the origin by any
        // difference between it and the current base.
        v->lastBase = -static_cast<std::int64_t>(first) * kRecordUnits;
        span = (static_cast<std::int64_t>(last) - first) * kRecordUnits;
    } else {
        v->origin = static_cast<std::int64_t>(*s->firstTime);
        v->lastBase = static_cast<std::int64_t>(*s->zeroTime);
        if (last >= first) span = static_cast<std::int64_t>(*s->lastTime) - static_cast<std::int64_t>(*s->firstTime);
    }
    TRACE_ResetZoom(*v);
    // Takes the finest zoom at which the body holds the whole span. An empty recording has a span
    // of zero or less and stays at the finest.
    while (v->zoom < TIMING_ZOOM_MAX && BodyPixels(w) * v->timePerPixel < span) {
        ++v->zoom;
        v->timePerPixel = static_cast<std::int64_t>(WIN_ZoomScale(v->zoom, 1));
    }
    WIN_DeselectAllWindows();
    RequestFullRepaint(w);
}

void TRACE_ZoomToRange(TimingView& v, std::int64_t a, std::int64_t b, int pixels) {
    const std::int64_t start = std::min(a, b), span = std::max(a, b) - start;
    TRACE_ResetZoom(v);
    while (v.zoom < TIMING_ZOOM_MAX && pixels * v.timePerPixel < span) {
        ++v.zoom;
        v.timePerPixel = static_cast<std::int64_t>(WIN_ZoomScale(v.zoom, 1));
    }
    const std::int64_t covered = pixels * v.timePerPixel;
    // The spare room is split evenly: 100 pixels at 50 cover 5000, so a range from 1000 to 5000
    // starts at 500. Near 0 the view starts at 0 and the room goes to the right.
    v.origin = std::max<std::int64_t>(0, start - (covered - span) / 2);
}

void TRACE_ZoomWindowSelect(WindowRecord* w) {
    TimingView* v = TRACE_TimingViewOf(w);
    if (!v) return;
    // The first call drops the anchor at the cursor and waits; the second zooms to the span
    // between anchor and cursor, in whichever order they lie.
    if (!v->timeRange) {
        v->timeRange = true;
        v->anchorTime = v->cursorTime;
        RequestFullRepaint(w);
        return;
    }
    v->timeRange = false;
    TRACE_ZoomToRange(*v, v->anchorTime, v->cursorTime, static_cast<int>(BodyPixels(w)));
    WIN_DeselectAllWindows();
    RequestFullRepaint(w);
}
