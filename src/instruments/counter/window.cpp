// The counter window: a form that measures at each check and shows the value with its unit, the
// input, the factor and the level, with the mode, gate, init and output choices running the
// copy's commands.
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/module.h"
#include "core/numformat.h"
#include "core/timing.h"
#include "instruments/counter/counter.h"
#include "win/form_builder.h"

namespace {

constexpr std::uint32_t kMarkerMs = 200;

// The owner's label without its leading blanks.
std::string Trimmed(const char* label) {
    std::string s = label;
    // For a label of nothing but blanks the search gives npos, which erases the whole string.
    s.erase(0, s.find_first_not_of(' '));
    return s;
}

bool MarkerRuns(const CounterState& s) {
    // A time of 0 means no marker; the signed difference keeps the test right when the tick
    // counter wraps.
    return s.markerTime != 0 && static_cast<std::int32_t>(HOST_GetTickCount() - static_cast<std::uint32_t>(s.markerTime)) < 0;
}

}  // namespace

// The draw step: the marker of a new value, a changed input, the value's digits and exponent.
std::string CNT_DisplayLine(CounterInstance& c) {
    CounterState& s = c.s;
    // CNT_NEW becomes CNT_DRAWN at the end of this function, so a result starts the 200 ms marker
    // once and later redraws let it run out. Clearing an expired time keeps it from looking like a
    // future one after the tick counter has moved on by half its range.
    if (s.result == CNT_NEW) s.markerTime = static_cast<std::int32_t>(HOST_GetTickCount() + kMarkerMs);
    else if (s.markerTime != 0 && !MarkerRuns(s)) s.markerTime = 0;
    // A new owner is taken over before the value and factor are fetched, because the factor
    // depends on the owner's prescale.
    if (std::strcmp(s.source, HOST_ModuleBusLabel()) != 0) {
        std::snprintf(s.source, sizeof s.source, "%s", HOST_ModuleBusLabel());
        CNT_Reconfigure(c);
    }
    char value[17];
    CNT_FormatValue(c, value);
    bool inexact = false;
    const std::int32_t factor = CNT_Factor(c, &inexact);
    const bool noValue = s.result == CNT_NONE;
    // The level is shown when the count tells little about the input: no result, a frequency count
    // of 0, or an event count unchanged since the last draw. lastDrawn must therefore be updated
    // after this test.
    const bool showLevel = noValue || (s.mode == CNT_FREQUENCY && s.count == 0) ||
                           (CNT_IsEventMode(s.mode) && s.count == c.lastDrawn);
    std::string line = MarkerRuns(s) ? "O " : "  ";
    // Sixteen blanks take the place of the 16 characters of a value, so the unit keeps its column.
    line += noValue ? std::string(16, ' ') : std::string(value);
    line += " ";
    line += CNT_Unit(s);
    line += " " + Trimmed(s.source);
    line += " (*" + std::to_string(factor) + (inexact ? "?" : "") + ")";
    if (showLevel) line += s.level ? " HIGH" : " LOW  ";
    c.lastDrawn = s.count;
    if (s.result == CNT_NEW) s.result = CNT_DRAWN;
    return line;
}

namespace {

CounterInstance& Shown(const FormField* field) { return *static_cast<CounterInstance*>(field->variable); }

int ValueText(const FormField* field, char* buffer, std::uint8_t* state) {
    return WIN_FormFieldText(buffer, state, CNT_DisplayLine(Shown(field)));
}
int GateText(const FormField* field, char* buffer, std::uint8_t* state) {
    const CounterState& s = Shown(field).s;
    char text[16] = "";
    // The listed gates are shown by their radio buttons, so for them the text stays empty.
    if (s.gateClass == CNT_GATE_OTHER) WIN_FormatTime(text, s.gate);
    return WIN_FormFieldText(buffer, state, text);
}

// Each copy's window has a form of its own.
std::map<const CounterInstance*, std::vector<FormField>> g_forms;

// The copy whose form holds a field.
const CounterState& OwnerOf(const FormField* field) {
    // A gate choice's variable is the gateClass byte and not the instance, so the copy is found by
    // the form whose storage contains the field.
    for (const auto& [copy, form] : g_forms)
        if (!form.empty() && field >= form.data() && field < form.data() + form.size()) return copy->s;
    return CNT_DebuggerCounter().s;
}
// An event count has no gate: its choices are greyed and run nothing.
int GateChoice(const FormField* field, char* buffer, std::uint8_t*) {
    const CounterState& s = OwnerOf(field);
    const bool events = CNT_IsEventMode(s.mode);
    // The callback answers two questions: with a buffer, whether the choice is usable (0 in an
    // event mode); without one, its state, where 2 is greyed, 1 the current gate and 0 another
    // gate.
    if (buffer) return events ? 0 : 1;
    if (events) return 2;
    return s.gateClass == (field->value & 0xFF) ? 1 : 0;
}

FormField* CounterForm(CounterInstance& c) {
    std::vector<FormField>& form = g_forms[&c];
    // The form is rebuilt at each opening, and its fields point into c, which must outlive it.
    // Each form.back() below patches the field just added, so it has to follow that call directly.
    form.clear();
    FormBuilder f{form};
    CounterState& s = c.s;
    f.Text(0, 0, 76, nullptr, ValueText, 0);
    form.back().variable = &c;
    f.Frame(0, 2, 12, 10, "   Mode");
    // Parallel to kModes: the same index must give the command and the mode value that marks its
    // button as chosen.
    static const char* const kModeRuns[] = {"C.M.F", "C.M.P", "C.M.PL", "C.M.PH", "C.M.EL", "C.M.EH", "C.M.EHO"};
    static const std::uint8_t kModes[] = {CNT_FREQUENCY, CNT_PERIOD, CNT_PULSLOW, CNT_PULSHIGH,
                                          CNT_EVENTLOW, CNT_EVENTHIGH, CNT_EVENTHOLD};
    for (int i = 0; i < 7; ++i) f.Radio(1, 3 + i, CNT_ModeLabel(kModes[i]), kModeRuns[i], &s.mode, kModes[i]);
    f.Frame(14, 2, 36, 9, "   Gate");
    struct Gate {
        const char* label;
        const char* run;
        std::uint8_t gateClass;
    };
    static const Gate kGates[] = {{"  0.01 s ", "C.G 0.01s", CNT_GATE_10MS}, {"  0.1 s  ", "C.G 0.1s", CNT_GATE_100MS},
                                  {"   1 s   ", "C.G 1.0s", CNT_GATE_1S},    {"   10 s  ", "C.G 10.s", CNT_GATE_10S},
                                  {" endless ", "C.G 0.", CNT_GATE_ENDLESS}};
    for (int i = 0; i < 5; ++i) {
        f.Radio(15, 3 + i, kGates[i].label, kGates[i].run, &s.gateClass, kGates[i].gateClass);
        form.back().procedure = GateChoice;
    }
    f.Text(15, 8, 35, "C.G ", GateText, 0);
    form.back().variable = &c;
    f.Frame(38, 2, 50, 5, "   init");
    f.Button(39, 3, "  Init   ", "C.I");
    f.Check(39, 4, "AutoInit ", "C.AI", &s.autoInit);
    f.Frame(52, 2, 64, 4, "    out");
    f.Check(53, 3, "   OUT   ", "C.OUT", &CNT_BncSwitch());
    if (c.continuous) f.Button(52, 6, "[:profile]PROfile", "Count.PROfile");
    return f.Done();
}

// The check procedure takes no argument, so the copy is bound as a template parameter, one
// function per copy.
template <CounterInstance& (*Copy)()>
void CheckCopy() {
    CNT_PollWindow(Copy());
}
using CheckProc = void (*)();
CheckProc CheckOf(const CounterInstance& c) {
    if (&c == &CNT_ProbeCounter()) return CheckCopy<CNT_ProbeCounter>;
    if (&c == &CNT_EsiCounter()) return CheckCopy<CNT_EsiCounter>;
    if (&c == &CNT_StgCounter()) return CheckCopy<CNT_StgCounter>;
    return CheckCopy<CNT_DebuggerCounter>;
}

}  // namespace

void CNT_PollWindow(CounterInstance& c) {
    CounterState& s = c.s;
    if (s.reconfigured) s.reconfigured = 0;
    // Retired before CNT_Step, so that this touches the result already drawn and not one that the
    // steps below may produce.
    if (s.result == CNT_DRAWN) s.result = CNT_SHOWN;
    CNT_Step(c);
    CNT_CheckDone(c);
    // Once a measurement has ended, the next one is armed and stepped in the same check; in any
    // other phase it is left to go on.
    if (s.phase == CNT_IDLE) {
        CNT_Arm(c);
        CNT_Step(c);
    }
}

int CNT_ViewWindow(CounterInstance& c) {
    CNT_Reconfigure(c);
    WIN_OpenFormWindow(CounterForm(c), "Count", -1, CheckOf(c));
    return 1;
}
