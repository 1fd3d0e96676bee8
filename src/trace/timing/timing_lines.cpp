// The instruments' lines in the Timing window: the trigger condition drawn before a line's name
// and the popup of a selected line (rename, remove, select for recording, clock, trigger
// condition), from the hooks of the instrument whose recording the window shows.
#include <algorithm>
#include <array>
#include <string>

#include "trace/items.h"
#include "trace/timing/timing_window.h"
#include "trace/timing/timing_options.h"
#include "win/marks.h"
#include "win/menu.h"
#include "win/window.h"
#include "win/winmgr.h"

namespace {

// Finds the instrument hooks for a Timing view and turns them into trigger marks and a popup on
// the selected line. Hooks lie in a table indexed by recording kind, and a view keeps a pointer to
// its set; hooks from an instrument scope win over the table. The popup is one static array whose
// flags are set afresh for the line it opens on, while its handlers look up the current window's
// selected line again when they run. Mark values index both the marker text and the trigger
// entries, so their order ties the two together.
constexpr std::size_t kKinds = 8;
std::array<TimingLineHooks, kKinds> g_hooks{};

const TimingLine* SelectedLine(const TimingView& v) {
    if (v.selectedLine < 0 || v.selectedLine >= static_cast<int>(v.lines.size())) return nullptr;
    return &v.lines[static_cast<std::size_t>(v.selectedLine)];
}

// The popup's entries run on the current window's selected line.
const TimingLine* CurrentLine(const TimingLineHooks** h) {
    // A line returned means h was set too, so the handlers test the line and then use h without a
    // null check. The line points into v.lines and holds until that vector changes.
    const TimingView* v = TRACE_TimingViewOf(WIN_CurrentWindow());
    if (!v || !v->lineHooks) return nullptr;
    *h = v->lineHooks;
    return SelectedLine(*v);
}

int Rename(CommandValue) {
    const TimingLineHooks* h = nullptr;
    const TimingLine* l = CurrentLine(&h);
    if (!l) return 1;
    std::string name = l->item ? l->item->label : l->name;
    // A name of nothing but blanks becomes empty: find_first_not_of returns npos and erase then
    // takes the whole string.
    name.erase(0, name.find_first_not_of(' '));
    WIN_DeselectAllWindows();
    WIN_RunWindowCommand(("NAME.S " + name).c_str());
    return 1;
}
int Remove(CommandValue) {
    TRACE_RemoveTimingLine(WIN_CurrentWindow());
    return 1;
}
int Select(CommandValue) {
    const TimingLineHooks* h = nullptr;
    // A line recorded already stays as it is.
    if (const TimingLine* l = CurrentLine(&h); l && h->selectLine && h->lineState && h->lineState(*l) == 0) h->selectLine(*l);
    return 1;
}
int Count(CommandValue) {
    const TimingLineHooks* h = nullptr;
    if (const TimingLine* l = CurrentLine(&h); l && h->selectClock) h->selectClock(*l);
    return 1;
}
int Trigger(CommandValue condition) {
    const TimingLineHooks* h = nullptr;
    if (const TimingLine* l = CurrentLine(&h); l && h->setTrigger) h->setTrigger(*l, static_cast<int>(condition));
    return 1;
}

enum : std::size_t { kRename, kRemove, kSelect, kCount, kFirstTrigger };
constexpr std::uint32_t S = CMD_SOFTKEY;
std::array<CommandEntry, kFirstTrigger + 6> g_popup{{
    {S, "", "", " Rename  ", 0, Rename, "[:namenew]Change Name"},
    {S, "", "", " Remove  ", 0, Remove, "[:remove]Remove Channel"},
    {S, "", "", " Select  ", 0, Select, "Select"},
    {S, "", "", "  Count  ", 0, Count, "[:compound]Count"},
    {S, "", "", "   Low   ", TIMING_MARK_LOW, Trigger, "[:STATICLOW]Low"},
    {S, "", "", "  High   ", TIMING_MARK_HIGH, Trigger, "[:STATICHIGH]High"},
    {S, "", "", " Falling ", TIMING_MARK_FALLING, Trigger, "[:FALLINGEDGE]Falling"},
    {S, "", "", " Rising  ", TIMING_MARK_RISING, Trigger, "[:RISINGEDGE]Rising"},
    {S, "", "", "NoTrigger", TIMING_MARK_EDGE, Trigger, "No Trigger"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
}};

bool SameLines(const std::vector<TimingLine>& a, const std::vector<TimingLine>& b) {
    // Given both ends of both ranges, std::equal also reports lists of different length as
    // unequal.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const TimingLine& x, const TimingLine& y) {
        return x.kind == y.kind && x.index == y.index && x.bytes == y.bytes && x.name == y.name;
    });
}

void Mark(CommandEntry& e, bool ticked, bool greyed) {
    if (ticked) e.flags |= WIN_MENU_ENTRY_CHECKED;
    if (greyed) e.flags |= CMD_LOCKED;
}

}  // namespace

void TRACE_SetTimingLineHooks(const TimingLineHooks& hooks, std::uint32_t kind) {
    // The slot is overwritten in place, so an open view that points to it works with the new hooks
    // from then on. A kind of 8 or more is ignored.
    if (kind < kKinds) g_hooks[kind] = hooks;
}

void TRACE_TakeLineHooks(TimingView& v) {
    const TimingLineHooks* h = TRACE_InstrumentLineHooks();
    v.instrumentScope = h != nullptr;
    if (!h && v.source && v.source->kind < kKinds) h = &g_hooks[v.source->kind];
    v.lineHooks = h;
    // Opened with the default lines (given or left out) on the live recording: it follows them.
    v.followDefaults = h && h->defaultLines && v.source->origin != 0 && SameLines(v.lines, h->defaultLines());
}

void TRACE_FollowDefaultLines(TimingView& v) {
    // followDefaults is set only with hooks that have defaultLines, so neither is tested again
    // here.
    if (v.followDefaults) v.lines = v.lineHooks->defaultLines();
}

// The instrument's number for a one-signal line, or -1 for a bus, a word or an item not shown as a
// single line. The marker and the popup both use -1 to mean that no trigger condition applies.
int TRACE_TimingLineNumber(const TimingLine& l) {
    if (l.bytes) return -1;
    if (l.kind == TL_PORT) return l.index;
    if (l.kind == TL_ITEM && l.item && (l.item->flags & TI_SINGLE_LINE)) return l.item->line;
    return -1;
}

int TRACE_TimingLineMarker(const TimingView& v, const TimingLine& l) {
    if (!v.lineHooks || !v.lineHooks->triggerMarker || TRACE_TimingLineNumber(l) < 0) return TIMING_MARK_NONE;
    const int m = v.lineHooks->triggerMarker(l);
    // An answer outside low to edge counts as no mark, which keeps the offset taken from it inside
    // the marker text.
    return m >= TIMING_MARK_LOW && m <= TIMING_MARK_EDGE ? m : TIMING_MARK_NONE;
}

std::string TRACE_TimingMarkerText(const TimingView& v, const TimingLine& l) {
    // Two characters per mark, in the order of the mark values: a mark of 2 starts at character 4
    // and gives the backslash and underscore, and 5 gives the two blanks.
    static constexpr char kPairs[] = "0011\\_/^xX  ";
    return std::string(kPairs + 2 * TRACE_TimingLineMarker(v, l), 2);
}

const CommandEntry* TRACE_TimingLinePopup(WindowRecord* w) {
    const TimingView* v = TRACE_TimingViewOf(w);
    const TimingLine* l = v ? SelectedLine(*v) : nullptr;
    const TimingLineHooks* h = v ? v->lineHooks : nullptr;
    if (!l || !h || !h->setTrigger || v->source->origin == 0) return nullptr;
    // The array is shared by all Timing windows, so flags left from the line it last opened on are
    // cleared first.
    for (CommandEntry& e : g_popup) e.flags &= ~(CMD_LOCKED | CMD_DISABLED | WIN_MENU_ENTRY_CHECKED);
    g_popup[kSelect].flags |= h->selectLine ? 0 : CMD_DISABLED;
    g_popup[kCount].flags |= h->selectClock ? 0 : CMD_DISABLED;
    // A bus greys every entry; a word (or an item without a line) can still be renamed and removed.
    if (TRACE_TimingLineNumber(*l) < 0) {
        const bool word = !l->bytes || l->kind == TL_WORD || (l->item && (l->item->flags & TI_WORD));
        // The bound leaves out the terminator. For a word the entries after Remove are greyed, for
        // a bus Rename and Remove as well.
        for (std::size_t i = 0; i + 1 < g_popup.size(); ++i) Mark(g_popup[i], false, !word || i > kRemove);
        return g_popup.data();
    }
    if (h->lineState) {
        const int state = h->lineState(*l);
        Mark(g_popup[kSelect], state == 1, state == 2);
    }
    if (h->isClockLine) Mark(g_popup[kCount], h->isClockLine(*l) == 1, false);
    // No marker ticks No Trigger, as an edge either way does.
    const int marker = std::min(TRACE_TimingLineMarker(*v, *l), static_cast<int>(TIMING_MARK_EDGE));
    // Marks 0 to 4 tick entries 4 to 8. A none mark of 5, if not lowered to 4 above, would reach
    // the terminator at 9.
    g_popup[kFirstTrigger + static_cast<std::size_t>(marker)].flags |= WIN_MENU_ENTRY_CHECKED;
    return g_popup.data();
}
