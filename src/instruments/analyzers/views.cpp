#include "instruments/analyzers/views.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "trace/state_window.h"

namespace {

constexpr std::int32_t kClockBit = 0x100;
constexpr std::int32_t kBitMask = 0xFF;

// A click: the row's command with the bit moved on (0 -> 1 -> X -> 0).
int AsyncBit(const FormField* f, char* buffer, std::uint8_t* state) {
    if (!buffer || *state != 1) return 0;
    const auto* view = static_cast<const AmodAsyncView*>(f->variable);
    const bool clock = (f->parameter & kClockBit) != 0;
    AmodValueMask v = view->setting(clock);
    const std::uint32_t one = 1u << (f->parameter & kBitMask);
    if (v.mask & one) {
        v.mask &= ~one;
        v.value &= ~one;
    } else if (v.value & one) {
        v.mask |= one;
    } else {
        v.value |= one;
    }
    const std::string command = std::string(f->command) + " " + AMOD_BitMask(v.value, v.mask, view->bits);
    std::snprintf(buffer, WIN_FORM_TEXT_MAX, "%s", command.c_str());
    return 1;
}

constexpr int kSyncLines = 4, kWordBits = 4;
constexpr std::int32_t kWordBit = 0x100;   // parameter of a WORD bit's indicator

// An indicator's text: a clock's edge, or a WORD bit (X when masked).
int SyncText(const FormField* f, char* buffer, std::uint8_t* state) {
    if (!buffer) return 0;
    const AmodSyncClockState s = static_cast<const AmodSyncView*>(f->variable)->state();
    std::string text;
    if (f->parameter & kWordBit) {
        const int bit = f->parameter & (kWordBits - 1);
        text = (s.mask >> bit & 1) ? "X" : (s.word >> bit & 1) ? "1" : "0";
    } else {
        text = AMOD_EdgeWord(s.edges[static_cast<std::size_t>(f->parameter)]);
    }
    *state = 3;
    return std::snprintf(buffer, WIN_FORM_TEXT_MAX, "%s", text.c_str());
}

int SyncClick(const FormField* f, char* buffer, std::uint8_t* state) {
    if (!buffer || *state != 1) return SyncText(f, buffer, state);
    const auto* view = static_cast<const AmodSyncView*>(f->variable);
    const AmodSyncClockState s = view->state();
    std::string command;
    if (f->parameter & kWordBit) {
        std::uint32_t value = s.word, mask = s.mask;
        const std::uint32_t one = 1u << (f->parameter & (kWordBits - 1));
        if (mask & one) mask &= ~one, value &= ~one;
        else if (value & one) mask |= one;
        else value |= one;
        command = std::string(view->command) + " WORD " + AMOD_BitMask(value, mask, kWordBits) + " " +
                  AMOD_EdgeWord(s.edges[AMOD_SYNC_WORD]);
    } else {
        const auto line = static_cast<std::size_t>(f->parameter);
        command = std::string(view->command) + " SCLK" + std::to_string(line) + " " + AMOD_EdgeWord(s.edges[line] + 1);
    }
    std::snprintf(buffer, WIN_FORM_TEXT_MAX, "%s", command.c_str());
    return 1;
}

}  // namespace

void AMOD_AddSyncClockFields(std::vector<FormField>* fields, const AmodSyncView& view, int column, int line) {
    auto* v = const_cast<AmodSyncView*>(&view);
    for (int clock = 0; clock < kSyncLines; ++clock) {
        FormField b = TRACE_FormField(column + 6 * clock, line, TRACE_FORM_BUTTON, "", "", v, 0, SyncClick);
        b.parameter = clock;
        fields->push_back(TRACE_FormSized(b, 6));
    }
    fields->push_back(TRACE_FormField(column, line + 1, TRACE_FORM_PLAIN, "WORD"));
    for (int bit = 0; bit < kWordBits; ++bit) {
        FormField b = TRACE_FormField(column + 6 + 2 * (kWordBits - 1 - bit), line + 1, TRACE_FORM_BUTTON, "", "", v, 0, SyncClick);
        b.parameter = bit | kWordBit;
        fields->push_back(b);
    }
}

const FormField* AMOD_TriggerViewForm(AmodTriggerView& view) {
    if (!view.form.empty()) return view.form.data();
    const int rows = static_cast<int>(view.sources.size());
    view.history.assign(view.sources.size(), std::string(AMOD_HISTORY_GROUP, ' '));
    std::vector<FormField>& f = view.form;
    f = {
        TRACE_FormGroup(0, 0, 36, 6, "trigger"),
        TRACE_FormField(1, 1, TRACE_FORM_PLAIN, "TPreDelay"),
        TRACE_FormSized(TRACE_FormField(12, 1, TRACE_FORM_PLAIN, "", nullptr, view.preDelay, 0, WIN_FieldStringText), 11),
        TRACE_FormSized(TRACE_FormField(24, 1, TRACE_FORM_PLAIN, "", nullptr, view.preDelayDone, 0, WIN_FieldStringText), 11),
        TRACE_FormField(1, 2, TRACE_FORM_PLAIN, "TDelay"),
        TRACE_FormSized(TRACE_FormField(12, 2, TRACE_FORM_PLAIN, "", nullptr, view.delay, 0, WIN_FieldStringText), 11),
        TRACE_FormSized(TRACE_FormField(24, 2, TRACE_FORM_PLAIN, "", nullptr, view.delayDone, 0, WIN_FieldStringText), 11),
        TRACE_FormField(1, 3, TRACE_FORM_PLAIN, "TCount"),
        TRACE_FormSized(TRACE_FormField(12, 3, TRACE_FORM_PLAIN, "", nullptr, &view.count, 0, WIN_FieldDecimalText), 11),
        TRACE_FormField(1, 4, TRACE_FORM_PLAIN, "TWidth"),
        TRACE_FormSized(TRACE_FormField(12, 4, TRACE_FORM_PLAIN, "", nullptr, &view.width, 0, WIN_FieldTimeText), 11),
        TRACE_FormGroup(37, 0, 24, rows + 2, "activity"),
    };
    for (int k = 0; k < rows; ++k) {
        const auto row = static_cast<std::size_t>(k);
        f.push_back(TRACE_FormField(38, 1 + k, TRACE_FORM_PLAIN, view.sources[row]));
        f.push_back(TRACE_FormSized(
            TRACE_FormField(48, 1 + k, TRACE_FORM_PLAIN, "", nullptr, view.history[row].data(), 0, WIN_FieldStringText),
            AMOD_HISTORY_GROUP));
    }
    f.push_back(FormField{});
    return f.data();
}

void AMOD_RefreshTriggerView(AmodTriggerView& view, const std::string& history, const AmodTriggerState& s) {
    auto put = [](char* out, const std::string& text) { std::snprintf(out, AmodTriggerView::kText, "%s", text.c_str()); };
    put(view.preDelay, AMOD_DelayText(s.preDelay));
    put(view.delay, AMOD_DelayText(s.delay));
    put(view.preDelayDone, s.preDelayDone);
    put(view.delayDone, s.delayDone);
    view.count = s.count;
    view.width = static_cast<std::int64_t>(s.width);
    for (std::size_t k = 0; k < view.history.size() && (k + 1) * AMOD_HISTORY_GROUP <= history.size(); ++k)
        std::memcpy(view.history[k].data(), history.data() + k * AMOD_HISTORY_GROUP, AMOD_HISTORY_GROUP);
}

const FormField* AMOD_AsyncViewForm(AmodAsyncView& view) {
    if (!view.form.empty()) return view.form.data();
    const int width = 2 * view.bits + 2;
    view.form = {TRACE_FormGroup(0, 0, width, 3, "DATA"), TRACE_FormGroup(0, 3, width, 3, "CLOCK")};
    for (int row = 0; row < 2; ++row)
        for (int bit = 0; bit < view.bits; ++bit) {
            FormField b = TRACE_FormField(1 + 2 * (view.bits - 1 - bit), 1 + 3 * row, TRACE_FORM_BUTTON, "",
                                          row ? view.clockCommand : view.dataCommand, &view, 0, AsyncBit);
            b.parameter = bit | (row ? kClockBit : 0);
            view.form.push_back(b);
        }
    view.form.push_back(FormField{});
    return view.form.data();
}

void AMOD_RefreshAsyncView(AmodAsyncView& view) {
    const AmodValueMask rows[] = {view.setting(false), view.setting(true)};
    for (FormField& f : view.form) {
        if (f.procedure != AsyncBit) continue;
        const AmodValueMask& v = rows[(f.parameter & kClockBit) ? 1 : 0];
        const std::uint32_t one = 1u << (f.parameter & kBitMask);
        f.text = (v.mask & one) ? "X" : (v.value & one) ? "1" : "0";
    }
}
