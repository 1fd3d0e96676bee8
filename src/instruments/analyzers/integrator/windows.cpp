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
constexpr int kEdges = 4;
constexpr std::int32_t kWordBit = 0x100;   // parameter of a WORD bit's indicator

IntegSettings& S() { return INTEG_Settings(); }

// An indicator's text: an SCLK line's edge, or a WORD bit (X when masked).
int SyncText(const FormField* f, char* buffer, std::uint8_t* state) {
    if (!buffer) return 0;
    const IntegSettings& s = S();
    std::string text;
    if (f->parameter & kWordBit) {
        const int bit = f->parameter & 3;
        text = (s.syncWordMask >> bit & 1) ? "X" : (s.syncWord >> bit & 1) ? "1" : "0";
    } else {
        text = AMOD_EdgeWord(s.syncEdges[static_cast<std::size_t>(f->parameter)]);
    }
    *state = 3;
    return std::snprintf(buffer, WIN_FORM_TEXT_MAX, "%s", text.c_str());
}

// A click: an SCLK line to its next edge, a WORD bit on (0 -> 1 -> X), the WORD's edge kept.
int SyncClick(const FormField* f, char* buffer, std::uint8_t* state) {
    if (!buffer || *state != 1) return SyncText(f, buffer, state);
    const IntegSettings& s = S();
    std::string command;
    if (f->parameter & kWordBit) {
        std::uint32_t value = s.syncWord, mask = s.syncWordMask;
        const std::uint32_t one = 1u << (f->parameter & 3);
        if (mask & one) mask &= ~one, value &= ~one;
        else if (value & one) mask |= one;
        else value |= one;
        command = std::string("I.SyncClock WORD ") + AMOD_BitMask(value, mask, kEdges) + " " +
                  AMOD_EdgeWord(s.syncEdges[AMOD_SYNC_WORD]);
    } else {
        const auto line = static_cast<std::size_t>(f->parameter);
        command = "I.SyncClock SCLK" + std::to_string(line) + " " + AMOD_EdgeWord(s.syncEdges[line] + 1);
    }
    std::snprintf(buffer, WIN_FORM_TEXT_MAX, "%s", command.c_str());
    return 1;
}

std::int32_t g_rate = 0;
std::uint8_t g_sampling = 0;
char g_clock[16] = {};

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
        TRACE_FormGroup(column, 9, 26, 6, "SyncClock"),
        TRACE_FormField(column + 1, 10, TRACE_FORM_PLAIN, "CSELect"),
        TRACE_FormSized(TRACE_FormField(column + 10, 10, TRACE_FORM_PLAIN, "", nullptr, g_clock, 0, WIN_FieldStringText), 12),
    };
    for (int line = 0; line < kEdges; ++line) {
        FormField b = TRACE_FormField(column + 1 + 6 * line, 11, TRACE_FORM_BUTTON, "", "", nullptr, 0, SyncClick);
        b.parameter = line;
        f.push_back(TRACE_FormSized(b, 6));
    }
    f.push_back(TRACE_FormField(column + 1, 12, TRACE_FORM_PLAIN, "WORD"));
    for (int bit = 0; bit < kEdges; ++bit) {
        FormField b = TRACE_FormField(column + 7 + 2 * (kEdges - 1 - bit), 12, TRACE_FORM_BUTTON, "", "", nullptr, 0, SyncClick);
        b.parameter = bit | kWordBit;
        f.push_back(b);
    }
    return f;
}

void Refresh() {
    const IntegSettings& s = S();
    g_rate = static_cast<std::int32_t>(s.rate);
    g_sampling = static_cast<std::uint8_t>(s.sampling);
    static const char* const kClockWords[] = {"TRIGGER", "ASYNC", "BUSA", "CLOCK"};
    constexpr std::int32_t kClockTrigger = 0x10000;
    const std::string clock = s.clockLine >= kClockTrigger ? kClockWords[(s.clockLine - kClockTrigger) & 3]
                              : s.clockLine >= 0          ? "i." + std::to_string(s.clockLine)
                                                          : "";
    std::snprintf(g_clock, sizeof g_clock, "%s", clock.c_str());
}
const AmodWindow kStateWindow = {"Integrator", kStateWindowId, "I.", MemberFields, Refresh};

AmodTriggerView g_triggerView({"TSYNC", "BusA", "Program"});

// Progress in tens of records: a share of SIZE while the setting is one, else a time.
std::string ProgressText(const AmodDelay& d, std::int32_t tens) {
    if (tens < 0) return "";
    const std::int64_t size = std::max<std::int64_t>(INTEG_Module().size, 1);
    if (d.share >= 0) return std::to_string((size / 2 + std::int64_t{tens} * 1000) / size) + "%";
    return AMOD_DelayText(AmodDelay{AMOD_DELAY_TIME, std::uint64_t{static_cast<std::uint32_t>(tens)} * 10 * S().period});
}

void RefreshTriggerView(std::uint32_t) {
    IntegStateReply r;
    AmodModule& m = INTEG_Module();
    if (!AMOD_Unavailable(m) && !(LINK_SystemKind() & SK_SIMULATOR) && INTEG_ReadState(&r)) AMOD_NoteActivity(m, r.activity);
    const IntegSettings& s = S();
    AMOD_RefreshTriggerView(g_triggerView, m,
                            AmodTriggerState{s.preDelay, s.delay, ProgressText(s.preDelay, r.preDelayProgress),
                                             ProgressText(s.delay, r.delayProgress), s.count, s.width});
}

}  // namespace

int INTEG_StateCommand(CommandValue) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    return AMOD_OpenStateWindow(INTEG_Module(), kStateWindow);
}

int INTEG_TriggerViewCommand(CommandValue) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    return TRACE_OpenStateForm(AMOD_TriggerViewForm(g_triggerView), "Integrator TView", kTViewWindowId, RefreshTriggerView);
}
