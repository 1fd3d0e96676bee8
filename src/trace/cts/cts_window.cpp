// The CTS window: whether the context is shown, the commands, the options, the progress of a run
// waiting for its next slice with the size of the window processed while it grows, the warnings
// of the processing, and the Mode.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "trace/cts/cts_internal.h"
#include "trace/state_window.h"

namespace cts {

namespace {

constexpr std::uint32_t kWindowId = 0x7A510C75u;
constexpr std::int32_t kUnit = 1024;   // the window sizes are shown in these
std::uint8_t g_shown = 0;

const State* Waiting() {
    const State* bg = BackgroundSlot().get();
    if (bg && bg->progress >= 0) return bg;
    const State* s = Current();
    return s && s->progress >= 0 ? s : nullptr;
}

// 1-200 while a run waits for its next slice; empty and greyed while idle.
int Progress(const FormField*, char* buffer, std::uint8_t* state) {
    if (!buffer) return 0;
    const State* s = Waiting();
    if (!s) *state = 3;
    buffer[0] = 0;
    buffer[1] = static_cast<char>(s ? std::clamp(s->progress, 1, 200) : 0);
    return 2;
}

// "processed k/whole k" while the window grows in the background.
int WindowSize(const FormField*, char* buffer, std::uint8_t* state) {
    if (!buffer) return 0;
    *state = 3;
    const State* s = Current();
    if (!s || !BackgroundSlot()) return 0;
    return std::snprintf(buffer, WIN_FORM_TEXT_MAX, "%dk/%dk", (s->end - s->start + 1) / kUnit, (s->last - s->first + 1) / kUnit);
}

// The reports since the last preparation; greyed without a state or while the window grows.
int Warnings(const FormField*, char* buffer, std::uint8_t* state) {
    if (!buffer) return 0;
    if (!Current() || BackgroundSlot()) *state = 3;
    return std::snprintf(buffer, WIN_FORM_TEXT_MAX, "%u.", ErrorCount());
}

const FormField* Form() {
    static const std::vector<FormField> form = [] {
        Options& o = Opt();
        auto field = [](int column, int line, TraceFormKind kind, const char* label, const char* command = nullptr,
                        void* variable = nullptr, std::uint32_t value = 0, FormFieldProc procedure = nullptr) {
            return TRACE_FormField(column, line, kind, label, command, variable, value, procedure);
        };
        std::vector<FormField> f = {
            TRACE_FormGroup(0, 0, 12, 4, "state"),
            field(1, 1, TRACE_FORM_CHOICE, "OFF", "T.CTS.OFF", &g_shown, 0),
            field(1, 2, TRACE_FORM_CHOICE, "ON", "T.CTS.ON", &g_shown, 1),
            TRACE_FormGroup(0, 4, 12, 6, "commands"),
            field(1, 5, TRACE_FORM_BUTTON, "RESet", "T.CTS.RES"),
            field(1, 6, TRACE_FORM_BUTTON, "Init", "T.CTS.INIT"),
            field(1, 7, TRACE_FORM_BUTTON, "TAKEOVER", "T.CTS.TAKEOVER"),
            field(1, 8, TRACE_FORM_BUTTON, "List", "Trace.CTS.List"),
            TRACE_FormGroup(13, 0, 17, 10, "options"),
            field(14, 1, TRACE_FORM_FLAG, "UseSIM", "T.CTS.USIM", &o.useSim, 1),
            field(14, 2, TRACE_FORM_FLAG, "UseConst", "T.CTS.UC", &o.useConst, 1),
            field(14, 3, TRACE_FORM_FLAG, "UseMemory", "T.CTS.UM", &o.useMemory, 1),
            field(14, 4, TRACE_FORM_FLAG, "UseRegister", "T.CTS.UR", &o.useRegister, 1),
            field(14, 5, TRACE_FORM_FLAG, "UseReadCycle", "T.CTS.URC", &o.useReadCycle, 1),
            field(14, 6, TRACE_FORM_FLAG, "UseWriteCycle", "T.CTS.UWC", &o.useWriteCycle, 1),
            field(14, 7, TRACE_FORM_FLAG, "INCremental", "T.CTS.INC", &o.incremental, 1),
            field(14, 8, TRACE_FORM_FLAG, "DIAG", "T.CTS.DIAG", &o.diag, 1),
            TRACE_FormGroup(31, 0, 26, 5, "progress"),
            field(32, 1, TRACE_FORM_GAUGE, "", nullptr, nullptr, 0, Progress),
            TRACE_FormSized(field(32, 2, TRACE_FORM_PLAIN, "", nullptr, nullptr, 0, WindowSize), 20),
            field(32, 3, TRACE_FORM_PLAIN, "warnings"),
            TRACE_FormSized(field(43, 3, TRACE_FORM_PLAIN, "", nullptr, nullptr, 0, Warnings), 12),
            TRACE_FormGroup(31, 5, 26, 4, "Mode"),
            field(32, 6, TRACE_FORM_CHOICE, "Full", "T.CTS.M F", &o.mode, MODE_FULL),
            field(32, 7, TRACE_FORM_CHOICE, "Memory", "T.CTS.M M", &o.mode, MODE_MEMORY),
        };
        f.push_back(FormField{});
        return f;
    }();
    return form.data();
}

void Refresh(std::uint32_t) { g_shown = Shown() ? 1 : 0; }

}  // namespace

int OpenWindow() { return TRACE_OpenStateForm(Form(), "CTS", kWindowId, Refresh); }

}  // namespace cts
