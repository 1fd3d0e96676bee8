#include "trace/state_window.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/numformat.h"
#include "core/softfloat.h"
#include "debug/target_groups.h"
#include "trace/access_class.h"
#include "trace/analyzer.h"
#include "trace/analyzer_inputs.h"
#include "trace/sources/upload.h"
#include "trace/trigger_ram.h"
#include "trace/trace_group.h"
#include "win/form.h"
#include "win/form_builder.h"
#include "win/window.h"

namespace {

constexpr std::uint16_t kAll = 1;
// The trigger unit's fields show where the emulator reports the analyzer's status.
constexpr std::uint16_t kTriggerUnit = 4, kPlainMask = 0x03, kStatusMask = 0x0F;
// The trigger delay and the input lines' threshold and termination belong to the emulator's trace
// hardware, not to the simulator's ring.
constexpr std::uint16_t kTraceHardware = 8;
constexpr std::uint32_t kStateWindowId = 0x7A510001u, kTraceWindowId = 0x7A510002u;
constexpr int kGaugeSteps = 200;
constexpr std::uint32_t kChoicesCapacity = 64;   // the room of a choice list's texts
constexpr TraceFormKind kGroup = TRACE_FORM_GROUP, kFlag = TRACE_FORM_FLAG, kChoice = TRACE_FORM_CHOICE,
                        kButton = TRACE_FORM_BUTTON, kEdit = TRACE_FORM_EDIT, kPlain = TRACE_FORM_PLAIN,
                        kGauge = TRACE_FORM_GAUGE;

// The recorded records the window shows, taken over at every update, and whether they are the
// count so far of a recording whose data is not yet taken over.
std::int32_t g_records = 0;
bool g_recording = false;

FormField Field(int column, int line, TraceFormKind kind, const char* label, const char* command = nullptr,
                void* variable = nullptr, std::uint32_t value = 0, FormFieldProc procedure = nullptr) {
    return TRACE_FormField(column, line, kind, label, command, variable, value, procedure);
}
FormField Group(int column, int line, int width, int height, const char* label) {
    return TRACE_FormGroup(column, line, width, height, label);
}
FormField Sized(FormField f, int width) { return TRACE_FormSized(f, width); }

// trigger and break are states the recording reaches, not ones to choose.
int DisplayOnly(const FormField* f, char* buffer, std::uint8_t* state) {
    if (!buffer) return *static_cast<const std::uint8_t*>(f->variable) == f->value ? 1 : 0;
    if (*state == 1) return 0;
    *state = 3;
    return std::snprintf(buffer, WIN_FORM_TEXT_MAX, "%s", static_cast<const char*>(f->text));
}

// The used part of SIZE in 200 steps: at least one step once anything is recorded, never the last
// before SIZE is reached.
int Used(const FormField*, char* buffer, std::uint8_t*) {
    if (!buffer) return 0;
    return TRACE_GaugeText(buffer, g_records, ANA_Settings().size);
}

// The records in the second style while the recording goes on.
int RecordsText(const FormField*, char* buffer, std::uint8_t* state) {
    if (!buffer) return 0;
    *state = g_recording ? 2 : 3;
    return WIN_FormatDecimalDot(buffer, g_records);
}

// The class addresses taken from the trace get ("A.ACCESS " with the text typed).
int AccessText(const FormField*, char* buffer, std::uint8_t* state) {
    return WIN_FormFieldText(buffer, state, ANA_AccessClassText());
}

// The trigger level by its name in the trigger program, else its number in parentheses.
int LevelText(const FormField*, char* buffer, std::uint8_t* state) {
    if (!buffer) return 0;
    const int level = ANA_Status().level;
    const std::string name = ANA_ProgramInfoReaders().levelName(level);
    return WIN_FormFieldText(buffer, state, name.empty() ? "(" + std::to_string(level) + ")" : name);
}

// A named counter of the trigger program and its value as the status read it.
int CounterText(const FormField* f, char* buffer, std::uint8_t* state) {
    if (!buffer) return 0;
    const int index = static_cast<int>(f->value);
    const std::string name = ANA_ProgramInfoReaders().counterName(index);
    std::uint64_t value = 0;
    ANA_ReadCounter(index, &value);
    char line[64] = {};
    if (!name.empty()) std::snprintf(line, sizeof line, "%-12s %llu", name.c_str(), static_cast<unsigned long long>(value));
    return WIN_FormFieldText(buffer, state, line);
}

// The file the trigger program came from ("A.RP " with the text typed).
int ProgramFileText(const FormField*, char* buffer, std::uint8_t* state) {
    return WIN_FormFieldText(buffer, state, ANA_TriggerHooks().fileName());
}

FormField OfTriggerUnit(FormField f) {
    f.mask = kTriggerUnit;
    return f;
}

// An edit field's number with a decimal point; an edit runs the text typed.
int DecimalEditText(char* buffer, std::uint8_t* state, std::uint32_t value) {
    char text[32] = {};
    WIN_FormatDecimalDot(text, static_cast<std::int32_t>(value));
    return WIN_FormFieldText(buffer, state, text);
}
int SizeText(const FormField*, char* buffer, std::uint8_t* state) {
    return DecimalEditText(buffer, state, ANA_Settings().size);
}

// The trigger delay in records, and as the nearest percentage of SIZE.
int DelayText(const FormField*, char* buffer, std::uint8_t* state) {
    return DecimalEditText(buffer, state, EMU_TriggerDelay());
}
int DelayPercentText(const FormField*, char* buffer, std::uint8_t* state) {
    if (!buffer) return 0;
    const std::uint64_t size = std::max<std::uint32_t>(ANA_Settings().size, 1);
    const std::uint64_t percent = (std::uint64_t{EMU_TriggerDelay()} * 200 + size) / (2 * size);
    return WIN_FormFieldText(buffer, state, std::to_string(percent) + "%");
}

// The threshold voltage with two decimals, empty while unset.
int ThresholdText(const FormField*, char* buffer, std::uint8_t* state) {
    if (!buffer) return 0;
    const AnalyzerInputs& in = ANA_Inputs();
    char text[FLOAT_FORMAT_MAX + 1] = {};
    if (in.thresholdSet) FLOAT_Format(text, in.threshold, FLOAT_DIGITS_TEXT, 2);
    const char* shown = text;
    while (*shown == ' ') ++shown;
    return WIN_FormFieldText(buffer, state, shown);
}

FormField OfTraceHardware(FormField f) {
    f.mask = kTraceHardware;
    return f;
}

std::vector<FormField> AnalyzerFields(int top) {
    AnalyzerSettings& s = ANA_Settings();
    std::vector<FormField> f = {
        Group(0, top, 13, 7, "state"),
        Field(1, top + 1, kChoice, "DISable", "A.DIS", &s.state, ANA_DISABLE),
        Field(1, top + 2, kChoice, "OFF", "A.OFF", &s.state, ANA_OFF),
        Field(1, top + 3, kChoice, "Arm", "A.A", &s.state, ANA_ARM),
        Field(1, top + 4, kChoice, "trigger", nullptr, &s.state, ANA_TRIGGER, DisplayOnly),
        Field(1, top + 5, kChoice, "break", nullptr, &s.state, ANA_BREAK, DisplayOnly),
        Group(0, top + 7, 13, 3, "ACCESS"),
        Sized(Field(1, top + 8, TRACE_FORM_EDIT_CHOICES, ",C:,E:,VM:", "A.ACCESS ", nullptr, kChoicesCapacity, AccessText), 11),
        Group(14, top, 14, 10, "commands"),
        Field(15, top + 1, kButton, "RESet", "A.RES"),
        Field(15, top + 2, kButton, "Init", "A.I"),
        Field(15, top + 3, kButton, "TEST", "A.TEST"),
        Field(15, top + 4, kButton, "List", "A.List"),
        Field(15, top + 5, kFlag, "AutoArm", "A.AA", &s.autoArm, 1),
        Field(15, top + 6, kFlag, "AutoInit", "A.AI", &s.autoInit, 1),
        Field(15, top + 7, kFlag, "AutoTEST", "A.ATEST", &s.autoTest, 1),
        Field(15, top + 8, kFlag, "PC", "A.PC", &s.pcSampling, 1),
        Group(29, top, 26, 4, "used"),
        Field(30, top + 1, kGauge, "", nullptr, nullptr, 0, Used),
        Sized(Field(42, top + 1, kPlain, "", nullptr, nullptr, 0, RecordsText), 12),
        Field(30, top + 2, kPlain, "SIZE"),
        Sized(Field(36, top + 2, kEdit, "", "A.SIZE ", nullptr, 0, SizeText), 12),
        Group(29, top + 4, 26, 7, "Mode"),
        Field(30, top + 5, kChoice, "Fifo", "A.M.F", &s.fifoMode, ANA_FIFO),
        Field(30, top + 6, kChoice, "Stack", "A.M.S", &s.fifoMode, ANA_STACK),
        Field(30, top + 7, kChoice, "Leach", "A.M.L", &s.fifoMode, ANA_LEACH),
        Field(42, top + 5, kChoice, "BusTrace", "A.M.B", &s.traceKind, 0),
        Field(42, top + 6, kChoice, "ClockTrace", "A.M.C", &s.traceKind, 1),
        Field(42, top + 7, kChoice, "FlowTrace", "A.M.FT", &s.traceKind, 2),
        Field(30, top + 8, kFlag, "Poststore", "A.M.P", &s.poststore, 1),
        Field(42, top + 8, kFlag, "PostTrace", "A.M.PT", &s.posttrace, 1),
        Field(30, top + 9, kFlag, "SLAVE", "A.M.SLAVE", &s.slave, 1),
    };
    const int below = top + 11;
    std::vector<FormField> unit = {
        Group(0, below, 28, 3, "level"),
        Sized(Field(1, below + 1, kPlain, "", "A.LV ", nullptr, 0, LevelText), 26),
        Group(29, below, 26, 3 + ANA_STATUS_COUNTERS, ""),
        Field(30, below + 1, kPlain, "symbol"),
        Field(43, below + 1, kPlain, "value"),
        Group(0, below + 7, 55, 3, "analyzer program file"),
        Sized(Field(1, below + 8, kEdit, "", "A.RP ", nullptr, 0, ProgramFileText), 30),
        Field(33, below + 8, kButton, "edit", "A.P"),
        Field(41, below + 8, kButton, "browse...", "A.P *"),
    };
    for (int c = 0; c < ANA_STATUS_COUNTERS; ++c)
        unit.push_back(Sized(Field(30, below + 2 + c, kPlain, "", nullptr, nullptr, static_cast<std::uint32_t>(c), CounterText), 24));
    for (FormField& u : unit) f.push_back(OfTriggerUnit(u));
    AnalyzerInputs& in = ANA_Inputs();
    const std::vector<FormField> hardware = {
        Group(0, below + 3, 28, 3, "TDelay"),
        Sized(Field(1, below + 4, kEdit, "", "A.TD ", nullptr, 0, DelayText), 12),
        Sized(Field(14, below + 4, kPlain, "", nullptr, nullptr, 0, DelayPercentText), 6),
        Group(0, below + 10, 55, 3, "THreshold"),
        Field(1, below + 11, kChoice, "VCC", "A.TH VCC", &in.thresholdMode, ANA_THRESHOLD_VCC),
        Field(8, below + 11, kChoice, "CLOCK", "A.TH CLOCK", &in.thresholdMode, ANA_THRESHOLD_CLOCK),
        Sized(Field(17, below + 11, kEdit, "", "A.TH ", nullptr, 0, ThresholdText), 8),
        Field(26, below + 11, kPlain, "probe"),
        Field(34, below + 11, kFlag, "TERMination", "A.TERM", &in.termination, 1),
    };
    for (const FormField& h : hardware) f.push_back(OfTraceHardware(h));
    return f;
}

std::vector<FormField> Ended(std::vector<FormField> f) {
    f.push_back(FormField{});
    return f;
}

const FormField* AnalyzerForm() {
    static const std::vector<FormField> form = Ended(AnalyzerFields(0));
    return form.data();
}

// The METHOD row on the method byte, then the Analyzer's form: the only method of the simulator.
const FormField* TraceForm() {
    static std::uint8_t method = 0;
    static const std::vector<FormField> form = [] {
        std::vector<FormField> f = {
            Field(0, 0, kPlain, "METHOD"),
            Field(8, 0, kChoice, "Analyzer", "T.METHOD A", &method, TRACE_METHOD_ANALYZER),
            Field(20, 0, kChoice, "Logger", "T.METHOD L", &method, TRACE_METHOD_LOGGER),
            Field(30, 0, kChoice, "DORORur", "T.METHOD SNOOP", &method, 2),
            Field(40, 0, kChoice, "Onchip", "T.METHOD O", &method, 3),
            Field(50, 0, kChoice, "Integrator", "T.METHOD I", &method, 4),
            Field(63, 0, kChoice, "Probe", "T.METHOD P", &method, 5),
        };
        const std::vector<FormField> a = AnalyzerFields(2);
        f.insert(f.end(), a.begin(), a.end());
        return Ended(f);
    }();
    method = TRACE_Method();
    return form.data();
}

int (*g_formCheck)(WindowRecord*) = nullptr;   // the form's own check procedure
std::map<std::uint32_t, void (*)(std::uint32_t)> g_refresh;   // by window id

// Every update takes over new data, as the state window polls the recording.
int Update(WindowRecord* w) {
    if (auto it = g_refresh.find(w->windowId); it != g_refresh.end()) it->second(w->windowId);
    if (w->windowId == kStateWindowId || w->windowId == kTraceWindowId)
        WIN_SetFormMask(w, ANA_StatusFromEmulator() ? kStatusMask : kPlainMask);
    w->changeFlags |= WIN_CH_REDRAW;
    return g_formCheck ? g_formCheck(w) : 0;
}

void RefreshAnalyzer(std::uint32_t) {
    TraceSource* s = ANA_LiveSource();
    g_recording = s->queryState(1) == -1;
    g_records = std::max(0, *s->lastRecord - *s->firstRecord + 1);
    if (ANA_StatusFromEmulator()) ANA_ReadAnalyzerStatus(nullptr);
}
void RefreshTrace(std::uint32_t id) {
    RefreshAnalyzer(id);
    TraceForm();
}

}  // namespace

FormField TRACE_FormField(int column, int line, TraceFormKind kind, const char* label, const char* command,
                          void* variable, std::uint32_t value, FormFieldProc procedure) {
    FormField f{kAll, -1, -1, static_cast<std::int16_t>(column), static_cast<std::int16_t>(line), kind,
                procedure, 0, value, label, command, variable, nullptr};
    // A plain label gets room for its text, so that a control of its own can show it (two cells
    // more for the proportional font of the GUI's controls).
    constexpr int kLabelMargin = 2;
    if (kind == TRACE_FORM_PLAIN && !procedure && label && *label)
        f = TRACE_FormSized(f, static_cast<int>(std::strlen(label)) + kLabelMargin);
    return f;
}
FormField TRACE_FormGroup(int column, int line, int width, int height, const char* label) {
    return FormField{kAll, static_cast<std::int16_t>(column + width - 1), static_cast<std::int16_t>(line + height - 1),
                     static_cast<std::int16_t>(column), static_cast<std::int16_t>(line), kGroup, nullptr, 0, 0, label,
                     nullptr, nullptr, nullptr};
}
FormField TRACE_FormSized(FormField f, int width) {
    f.rightEdge = static_cast<std::int16_t>(f.column + width - 1);
    return f;
}

int TRACE_GaugeText(char* buffer, std::int64_t records, std::int64_t size) {
    if (size <= 0) size = 1;
    if (records < 0) records = 0;
    std::int64_t steps = records * kGaugeSteps / size;
    if (records && steps == 0) steps = 1;
    if (records < size && steps >= kGaugeSteps) steps = kGaugeSteps - 1;
    buffer[0] = 0;
    buffer[1] = static_cast<char>(steps > kGaugeSteps ? kGaugeSteps : steps);
    return 2;
}

int TRACE_OpenStateForm(const FormField* form, const char* title, std::uint32_t id, void (*refresh)(std::uint32_t id)) {
    for (int i = WIN_WindowCount() - 1; i >= 0; --i)
        if (WindowRecord* o = WIN_WindowAt(i); o && o->windowId == id) WIN_DestroyWindow(o);
    WindowRecord* w = WIN_CreateWindow(WIN_CF_FORM, 0, 0, 0, 0, 0);
    if (!w) return 1;
    w->windowId = id;
    w->form = const_cast<FormField*>(form);
    g_refresh[id] = refresh;
    WIN_InstallFormProcedures(w);
    g_formCheck = w->checkProc;
    w->checkProc = Update;
    Update(w);
    const WinFormSize size = WIN_MeasureForm(w);
    w->contentWidth = size.width;
    w->contentHeight = size.height;
    w->title = title;
    w->changeFlags |= WIN_CH_TITLE;
    WIN_ShowNewWindow();
    return 1;
}

int ANA_StateWindow() { return TRACE_OpenStateForm(AnalyzerForm(), "Analyzer", kStateWindowId, RefreshAnalyzer); }
int TRACE_StateWindow() { return TRACE_OpenStateForm(TraceForm(), "Trace", kTraceWindowId, RefreshTrace); }
