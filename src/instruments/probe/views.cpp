#include "instruments/probe/views.h"

#include <algorithm>
#include <map>

#include "core/args.h"
#include "core/numformat.h"
#include "instruments/analyzers/views.h"
#include "instruments/probe/probe.h"
#include "trace/state_window.h"

namespace {

constexpr int kAsyncBits = 16;

struct Views {
    AmodTriggerView trigger{{"TSYNC", "ASYNC", "BusA", "Program", "PATTERN"}};
    AmodAsyncView async;
};
std::map<int, Views> g_views;   // by user
std::map<std::uint32_t, const ZbViewUser*> g_users;   // by window id

// Progress in tens of records: a share of SIZE while the setting is one, else a time; nothing
// before it started.
std::string ProgressText(const AmodDelay& d, std::int32_t tens) {
    const ZbProbe& p = ZB();
    if (tens < 0) return "";
    const std::int64_t size = std::max<std::int64_t>(p.s.size, 1);
    if (d.share >= 0) return std::to_string((size / 2 + std::int64_t{tens} * 1000) / size) + "%";
    char text[32];
    text[WIN_FormatTimeTrimmed(text, static_cast<std::int64_t>(std::uint64_t{static_cast<std::uint32_t>(tens)} * p.d.tick * 10))] = 0;
    return text;
}

void RefreshTrigger(std::uint32_t id) {
    const ZbViewUser& u = *g_users.at(id);
    ZbUserScope user(u.user);
    const ZbProbe& p = ZB();
    AMOD_RefreshTriggerView(g_views[u.user].trigger, u.history(),
                            AmodTriggerState{p.s.preDelay, p.s.delay, ProgressText(p.s.preDelay, p.preDelayProgress),
                                             ProgressText(p.s.delay, p.delayProgress), p.s.count, p.s.width});
}

template <int User>
AmodValueMask AsyncSetting(bool clock) {
    ZbUserScope user(User);
    return clock ? ZB().s.asyncClock : ZB().s.asyncData;
}

}  // namespace

int ZB_OpenTriggerView(const ZbViewUser& u) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    g_users[u.triggerId] = &u;
    return TRACE_OpenStateForm(AMOD_TriggerViewForm(g_views[u.user].trigger), u.triggerTitle, u.triggerId, RefreshTrigger);
}

int ZB_OpenAsyncView(const ZbViewUser& u) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    AmodAsyncView& v = g_views[u.user].async;
    if (v.form.empty())
        v = AmodAsyncView{kAsyncBits, u.asyncData, u.asyncClock,
                          u.user == ZB_USER_DEVICE ? AsyncSetting<ZB_USER_DEVICE> : AsyncSetting<ZB_USER_METHOD>, {}};
    g_users[u.asyncId] = &u;
    return TRACE_OpenStateForm(AMOD_AsyncViewForm(v), u.asyncTitle, u.asyncId, [](std::uint32_t) {});
}
