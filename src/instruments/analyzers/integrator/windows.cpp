/*
 * Describes the Integrator's state window and trigger view to the shared window code and keeps the
 * values they show up to date. The fields point at file-level variables or at the module record,
 * and the refresh functions copy the current settings into those variables before they are drawn.
 * The trigger view's refresh also polls the hardware, feeding the activity history and the delay
 * progress.
 */
#include "instruments/analyzers/integrator/windows.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core/args.h"
#include "core/numformat.h"
#include "instruments/analyzers/integrator/group.h"
#include "instruments/analyzers/integrator/hardware.h"
#include "instruments/analyzers/integrator/settings.h"
#include "instruments/analyzers/module.h"
#include "instruments/analyzers/setup.h"
#include "instruments/analyzers/views.h"
#include "link/backend.h"
#include "trace/state_window.h"
#include "win/form.h"

namespace {

constexpr std::uint32_t kStateWindowId = 0x7A510C01u;
constexpr std::uint32_t kTViewWindowId = 0x7A510C02u;
IntegSettings& S() { return INTEG_Settings(); }

AmodSyncClockState SyncState() {
    const IntegSettings& s = S();
    return AmodSyncClockState{s.syncEdges, s.syncWord, s.syncWordMask};
}
const AmodSyncView kSyncView{"I.SyncClock", "I.SyncClock WORD ", SyncState};

// Display copies whose addresses are given to the form fields, so they must live as long as the
// window can. Refresh is what fills them; changing them does not change the settings.
std::int32_t g_rate = 0;
std::uint8_t g_sampling = 0;
char g_clock[16] = {};

// Choice fields that share a variable form one group, each marked when the variable equals its own
// value: Fifo and Stack share the module's stack flag, the three sampling modes g_sampling.
std::vector<FormField> MemberFields(int column) {
    std::vector<FormField> f = {
        TRACE_FormGroup(column, 0, 26, 4, "Rate"),
        TRACE_FormSized(TRACE_FormField(column + 1, 1, TRACE_FORM_EDIT, "", "I.Rate ", &g_rate, 0, WIN_FieldDecimalText), 14),
        TRACE_FormSized(TRACE_FormField(column + 1, 2, TRACE_FORM_PLAIN, "", nullptr, &INTEG_Module().period, 0, WIN_FieldTimeText), 14),
        TRACE_FormGroup(column, 4, 26, 5, "Mode"),
        TRACE_FormField(column + 1, 5, TRACE_FORM_CHOICE, "Fifo", "I.Mode Fifo", &INTEG_Module().stack, 0),
        TRACE_FormField(column + 1, 6, TRACE_FORM_CHOICE, "Stack", "I.Mode Stack", &INTEG_Module().stack, 1),
        TRACE_FormField(column + 13, 5, TRACE_FORM_CHOICE, "SYNC", "I.Mode SYNC", &g_sampling, INTEG_SYNC),
        TRACE_FormField(column + 13, 6, TRACE_FORM_CHOICE, "250MHZ", "I.Mode 250MHZ", &g_sampling, INTEG_250MHZ),
        TRACE_FormField(column + 13, 7, TRACE_FORM_CHOICE, "500MHZ", "I.Mode 500MHZ", &g_sampling, INTEG_500MHZ),
        TRACE_FormGroup(column, 9, 32, 8, "SyncClock"),
        TRACE_FormField(column + 1, 10, TRACE_FORM_PLAIN, "CSELect"),
        TRACE_FormSized(TRACE_FormField(column + 10, 10, TRACE_FORM_PLAIN, "", nullptr, g_clock, 0, WIN_FieldStringText), 12),
    };
    AMOD_AddSyncClockFields(&f, kSyncView, column + 1, 11);
    return f;
}

void Refresh() {
    const IntegSettings& s = S();
    g_rate = static_cast<std::int32_t>(s.rate);
    g_sampling = static_cast<std::uint8_t>(s.sampling);
    static const char* const kClockWords[] = {"TRIGGER", "ASYNC", "BUSA", "CLOCK"};
    constexpr std::int32_t kClockTrigger = 0x10000;
    // Values from 0x10000 up name a clock source by their low two bits, so 0x10002 shows BUSA, and
    // the mask keeps the index inside the table. Smaller values are line numbers, 17 showing as
    // i.17, and a negative one shows nothing.
    const std::string clock = s.clockLine >= kClockTrigger ? kClockWords[(s.clockLine - kClockTrigger) & 3]
                              : s.clockLine >= 0          ? "i." + std::to_string(s.clockLine)
                                                          : "";
    // Longer text is cut to the buffer and still ends in a null.
    std::snprintf(g_clock, sizeof g_clock, "%s", clock.c_str());
}
const AmodWindow kStateWindow = {"Integrator", kStateWindowId, "I.", MemberFields, Refresh};

AmodTriggerView g_triggerView({"TSYNC", "BusA", "Program"});

// Progress in tens of records: a share of SIZE while the setting is one, else a time.
std::string ProgressText(const AmodDelay& d, std::int32_t tens) {
    if (tens < 0) return "";
    // At least 1, so the division below holds while SIZE is still 0.
    const std::int64_t size = std::max<std::int64_t>(INTEG_Module().size, 1);
    // Tens of records times 1000 over SIZE is a percentage, and adding half of SIZE rounds it.
    // With SIZE 8192 and tens 5, (4096 + 5000) / 8192 gives 1%. The 64-bit product cannot
    // overflow.
    if (d.share >= 0) return std::to_string((size / 2 + std::int64_t{tens} * 1000) / size) + "%";
    return AMOD_DelayText(AmodDelay{AMOD_DELAY_TIME, std::uint64_t{static_cast<std::uint32_t>(tens)} * 10 * S().period});
}

void RefreshTriggerView(std::uint32_t) {
    IntegStateReply r;
    AmodModule& m = INTEG_Module();
    // The activity is noted before the history advances, so that a column due now already includes
    // this poll. An unavailable module or a simulator is not asked, yet the view is still
    // refreshed.
    if (!AMOD_Unavailable(m) && !(LINK_SystemKind() & SK_SIMULATOR) && INTEG_ReadState(&r)) AMOD_NoteActivity(m, r.activity);
    const IntegSettings& s = S();
    AMOD_AdvanceHistory(m);
    AMOD_RefreshTriggerView(g_triggerView, m.history,
                            AmodTriggerState{s.preDelay, s.delay, ProgressText(s.preDelay, r.preDelayProgress),
                                             ProgressText(s.delay, r.delayProgress), s.count, s.width});
}

}  // namespace

int INTEG_StateCommand(CommandValue) {
    // The argument check stands before the mode test, so it also runs when the command is not
    // executed; the window opens only in execute mode.
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    return AMOD_OpenStateWindow(INTEG_Module(), kStateWindow);
}

int INTEG_TriggerViewCommand(CommandValue) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    // The refresh function goes along with the form, so polling the hardware is tied to this
    // window's refreshes.
    return TRACE_OpenStateForm(AMOD_TriggerViewForm(g_triggerView), "Integrator TView", kTViewWindowId, RefreshTriggerView);
}
