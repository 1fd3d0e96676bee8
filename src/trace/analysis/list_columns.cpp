// The trace list's columns of the function nesting: the call structure at a record, the depth
// change and the times since and of a call, from the entries and exits the engine noted.
#include <algorithm>

#include "trace/analysis/stat_context.h"
#include "core/numformat.h"

namespace {

const StatContext* g_listed = nullptr;

std::string Bar(int levels) {
    std::string s;
    for (int k = 0; k < levels; ++k) s += "| ";
    return s;
}

std::string Time(std::uint64_t t) {
    char buf[64] = {};
    WIN_FormatTimeTrimmed(buf, static_cast<std::int64_t>(t));
    return buf;
}

// The first event at or after the record.
std::vector<NestingEvent>::const_iterator FirstEventFrom(const StatContext& c, std::int32_t record) {
    return std::lower_bound(c.events.begin(), c.events.end(), record,
                            [](const NestingEvent& e, std::int32_t n) { return e.record < n; });
}

}  // namespace

const StatContext*& TRACE_ListedStatistic() { return g_listed; }

int TRACE_NestingDepth(const StatContext& c, std::int32_t record) {
    // After the last entry or exit before the record.
    const auto at = FirstEventFrom(c, record);
    if (at == c.events.begin()) return 1;
    const NestingEvent& before = *(at - 1);
    return before.exit ? before.depth - 1 : before.depth;
}

namespace {
// The event at the record, or null.
const NestingEvent* EventAt(const StatContext& c, std::int32_t record) {
    const auto at = FirstEventFrom(c, record);
    return at != c.events.end() && at->record == record ? &*at : nullptr;
}
}  // namespace

std::uint64_t TRACE_PartnerTime(const StatContext& c, std::int32_t record) {
    const NestingEvent* e = c.status >= STAT_MEMORY_OVERFLOW ? nullptr : EventAt(c, record);
    return e ? e->partnerTime : TRACE_NO_TIME;
}

std::string TRACE_FunctionColumn(const StatContext& c, std::int32_t record, std::uint64_t time, int which) {
    // FUNCVar draws the call structure as FUNC does; its caller adds the variable.
    if (which == TRACE_FUNCVAR) which = TRACE_FUNC;
    if (c.status >= STAT_MEMORY_OVERFLOW) return which == TRACE_FUNC ? "memory overflow" : "";
    if (which == TRACE_FUNC && c.status == STAT_STACK_OVERFLOW && c.statusRecord == record) return "overflow at " + std::to_string(record) + ".";
    const auto at = FirstEventFrom(c, record);
    const bool event = at != c.events.end() && at->record == record;
    const NestingEvent* before = at == c.events.begin() ? nullptr : &*(at - 1);
    const bool timed = TRACE_HasTime(time);
    if (event) {
        const NestingEvent& e = *at;
        const std::string& name = c.entries[static_cast<std::size_t>(e.entry)].name;
        switch (which) {
            case TRACE_FUNC: return Bar(e.depth - 2) + (e.exit ? "- " : "+ ") + name;
            case TRACE_FUNCR: return e.exit ? "-1" : "+1";
            case TRACE_TI_FUNC: return timed ? Time(e.exit ? time - std::min(time, e.entryTime) : 0) : "";
            default: return e.exit && timed ? Time(time - std::min(time, e.entryTime)) : "";
        }
    }
    switch (which) {
        case TRACE_FUNC: return Bar(TRACE_NestingDepth(c, record) - 1);
        case TRACE_TI_FUNC:
            return timed && before ? Time(time - std::min(time, before->openSince)) : "";
        default: return "";
    }
}
