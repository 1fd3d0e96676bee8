// The PERF setup window: the mode, the method, the sort key and the options as radio buttons and
// check boxes that run the PERF commands, the gate and the windows' commands; every update of the
// window drives the measurement, as the list does.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "trace/perf/perf.h"
#include "trace/state_window.h"
#include "win/form.h"

namespace {

// Mirrors the PERF settings and the measurement's status into one static record, g_shown, whose
// members the fields of the form point at. SetupForm builds the field list once and hands out the
// same array afterwards. Refresh first runs PERF_Update and then copies settings and status into
// the record, so the fields read values of that same update. The window gets Refresh as its
// callback, while PERF_SetupForm calls it directly before returning the fields. No setting is
// changed here; the fields carry command texts for that.
constexpr std::uint32_t kSetupWindowId = 0x7A510010u;
// Scales the gate from the settings to the unit the time field shows. The product needs 64 bits: a
// gate of 168 already gives 2150400000, more than a signed 32-bit number holds.
constexpr std::int64_t kUnitsPerMs = 12800000;
constexpr TraceFormKind kFlag = TRACE_FORM_FLAG, kChoice = TRACE_FORM_CHOICE, kButton = TRACE_FORM_BUTTON,
                        kEdit = TRACE_FORM_EDIT;

// Size of each text buffer in Shown, terminator included. The editable string fields also pass it
// as their value, so buffer and field have to keep the same size.
constexpr std::uint32_t kTextSize = 256;


// The settings as the form's fields read them.
struct Shown {
    // One byte each, because the choice and flag fields point straight at them. Refresh casts the
    // enumerations down to this width and the form casts its choice values up from the same
    // constants.
    std::uint8_t mode = 0, method = 0, sort = 0, anyAccess = 0, prefetch = 0, entry = 0, scan = 0;
    std::int64_t gate = 0;
    char file[kTextSize] = {}, window[kTextSize] = {}, snoop[kTextSize] = {};
    char scans[kTextSize] = {}, scanned[kTextSize] = {}, coverage[kTextSize] = {}, runTime[kTextSize] = {}, fails[kTextSize] = {};
    std::int32_t snoopSize = 0;   // 0 Byte, 1 Word, 2 Long
};
// Has to be static: the form keeps raw pointers into it for as long as the program runs.
Shown g_shown;

bool ValueMode() { return (PERF_Settings().mode & PERF_VALUE_MODES) != 0; }
// PERF_PROGRAM is compared on its own, in addition to the modes the range mask covers.
bool AddressMode() { return PERF_Settings().mode == PERF_PROGRAM || (PERF_Settings().mode & PERF_RANGE_MODES); }

// The address window does not apply to values, the snoop location not to addresses.
int WindowText(const FormField* f, char* buffer, std::uint8_t* state) {
    // A call without a buffer asks for the field's state alone: 2 where the field does not apply
    // in the present mode, 0 where it does. With a buffer the text is produced whatever the mode.
    if (!buffer) return ValueMode() ? 2 : 0;
    return WIN_FieldStringText(f, buffer, state);
}
int SnoopText(const FormField* f, char* buffer, std::uint8_t* state) {
    if (!buffer) return AddressMode() ? 2 : 0;
    return WIN_FieldStringText(f, buffer, state);
}
int SnoopSizeText(const FormField* f, char* buffer, std::uint8_t* state) {
    if (!buffer) return AddressMode() ? 2 : 0;
    return WIN_FieldListEntryText(f, buffer, state);
}

FormField Field(int column, int line, TraceFormKind kind, const char* label, const char* command = nullptr,
                void* variable = nullptr, std::uint32_t value = 0, FormFieldProc procedure = nullptr) {
    return TRACE_FormField(column, line, kind, label, command, variable, value, procedure);
}

// The form is built on the first call, in a function-local static, so the returned pointer stays
// valid and later calls cost nothing. The labels and commands are therefore fixed; what changes
// between updates has to go through g_shown or a field procedure.
const FormField* SetupForm() {
    static const std::vector<FormField> form = [] {
        struct Choice {
            const char* label;
            const char* command;
            int value;
        };
        static const Choice kModes[] = {
            {"OFF", "PERF.M OFF", PERF_OFF}, {"Program", "PERF.M P", PERF_PROGRAM}, {"TREE", "PERF.M TREE", PERF_TREE},
            {"LINE", "PERF.M LINE", PERF_LINE}, {"Function", "PERF.M F", PERF_FUNCTION}, {"Module", "PERF.M M", PERF_MODULE},
            {"FuncMod", "PERF.M FM", PERF_FUNCMOD}, {"LABEL", "PERF.M LABEL", PERF_LABEL}, {"S10", "PERF.M S10", PERF_S10},
            {"S100", "PERF.M S100", PERF_S100}, {"S1000", "PERF.M S1000", PERF_S1000},
            {"DistriBution", "PERF.M DB", PERF_DISTRIBUTION}, {"VarState", "PERF.M VS", PERF_VARSTATE},
            {"TASK", "PERF.M TASK", PERF_TASK}, {"LeVel", "PERF.M LV", PERF_LEVEL},
        };
        static const Choice kMethods[] = {
            {"Hardware", "PERF.METHOD H", PERF_HARDWARE}, {"BusSnoop", "PERF.METHOD BS", PERF_BUSSNOOP},
            {"StopAndGo", "PERF.METHOD SAG", PERF_STOPANDGO}, {"Analyzer", "PERF.METHOD A", PERF_ANALYZER},
            {"Snoop", "PERF.METHOD S", PERF_SNOOP}, {"DCC", "PERF.METHOD COMM", PERF_DCC},
        };
        static const Choice kSorts[] = {
            {"OFF", "PERF.S OFF", PERF_SORT_OFF}, {"Address", "PERF.S A", PERF_SORT_ADDRESS},
            {"sYmbol", "PERF.S Y", PERF_SORT_SYMBOL}, {"Ratio", "PERF.S R", PERF_SORT_RATIO},
        };
        const int modes = static_cast<int>(std::size(kModes));
        std::vector<FormField> f = {TRACE_FormGroup(0, 0, 16, modes + 2, "   Mode")};
        for (int i = 0; i < modes; ++i)
            f.push_back(Field(1, 1 + i, kChoice, kModes[i].label, kModes[i].command, &g_shown.mode,
                              static_cast<std::uint32_t>(kModes[i].value)));
        f.push_back(TRACE_FormGroup(17, 0, 14, 7, " commands"));
        const char* const buttons[][2] = {{"[:program]Program", "PERF.P"}, {"ToProgram", "PERF.TP"}, {"[:pperf]List", "PERF.L"},
                                          {"[:init]Init", "PERF.I"}, {"  RESet  ", "PERF.RES"}};
        for (int i = 0; i < 5; ++i) f.push_back(Field(18, 1 + i, kButton, buttons[i][0], buttons[i][1]));
        f.push_back(TRACE_FormGroup(17, 7, 14, 6, "  options"));
        f.push_back(Field(18, 8, kFlag, "AnyAccess", "PERF.AA", &g_shown.anyAccess, 1));
        f.push_back(Field(18, 9, kFlag, "PreFetch", "PERF.PF", &g_shown.prefetch, 1));
        // Entries are not counted on these systems: the box stays clear.
        f.push_back(Field(18, 10, kFlag, "Entry", "PERF.E", &g_shown.entry, 1));
        f.push_back(Field(18, 11, kFlag, "SCAN", "PERF.SCAN", &g_shown.scan, 1));
        f.push_back(TRACE_FormGroup(17, 13, 14, 3, "   Gate"));
        // The edit commands end in a blank, which keeps the command apart from the text that
        // follows it; the button commands take none.
        f.push_back(TRACE_FormSized(Field(18, 14, kEdit, "", "PERF.G ", &g_shown.gate, 0, WIN_FieldTimeText), 12));
        f.push_back(TRACE_FormGroup(32, 0, 14, 6, "   Sort"));
        for (int i = 0; i < 4; ++i)
            f.push_back(Field(33, 1 + i, kChoice, kSorts[i].label, kSorts[i].command, &g_shown.sort,
                              static_cast<std::uint32_t>(kSorts[i].value)));
        f.push_back(TRACE_FormGroup(32, 6, 14, 8, "  METHOD"));
        for (int i = 0; i < 6; ++i)
            f.push_back(Field(33, 7 + i, kChoice, kMethods[i].label, kMethods[i].command, &g_shown.method,
                              static_cast<std::uint32_t>(kMethods[i].value)));
        f.push_back(TRACE_FormGroup(47, 0, 30, 3, "performance program file"));
        f.push_back(TRACE_FormSized(Field(48, 1, kEdit, "", "PERF.RP ", g_shown.file, kTextSize, WIN_FieldStringText), 28));
        f.push_back(Field(48, 2, kButton, " edit ", "PERF.P"));
        f.push_back(Field(56, 2, kButton, "browse", "PERF.P *"));
        f.push_back(TRACE_FormGroup(47, 4, 30, 2, "        Address"));
        f.push_back(TRACE_FormSized(Field(48, 5, kEdit, "", "PERF.A ", g_shown.window, kTextSize, WindowText), 28));
        f.push_back(TRACE_FormGroup(47, 7, 30, 2, "SnoopAddress"));
        f.push_back(TRACE_FormSized(Field(48, 8, kEdit, "", "PERF.SA ", g_shown.snoop, kTextSize, SnoopText), 28));
        f.push_back(TRACE_FormGroup(47, 10, 30, 2, "SnoopSize"));
        // The variable is the position in the list "Byte,Word,Long", not the size in bytes;
        // Refresh does the conversion.
        f.push_back(TRACE_FormSized(Field(48, 11, TRACE_FORM_EDIT_CHOICES, "Byte,Word,Long", "PERF.SS ", &g_shown.snoopSize, 0, SnoopSizeText), 8));
        f.push_back(TRACE_FormGroup(47, 13, 30, 6, "scans done"));
        // The order here is the order of the lines in the window. These fields have no command and
        // show whatever text Refresh left, an empty one included.
        char* const status[] = {g_shown.scans, g_shown.scanned, g_shown.coverage, g_shown.runTime, g_shown.fails};
        for (int i = 0; i < 5; ++i)
            f.push_back(TRACE_FormSized(Field(48, 14 + i, TRACE_FORM_PLAIN, "", nullptr, status[i], 0, WIN_FieldStringText), 28));
        // An empty field ends the list, since callers receive a bare pointer without a count. It
        // has to stay the last one added.
        f.push_back(FormField{});
        return f;
    }();
    return form.data();
}

// The window id is not used, so the callback and the direct call from PERF_SetupForm behave alike.
void Refresh(std::uint32_t) {
    // Comes before anything is read, otherwise the window would show the state of the previous
    // update.
    PERF_Update();
    const PerfSettings& p = PERF_Settings();
    g_shown.mode = static_cast<std::uint8_t>(p.mode);
    g_shown.method = static_cast<std::uint8_t>(p.method);
    g_shown.sort = static_cast<std::uint8_t>(p.sort);
    g_shown.anyAccess = p.anyAccess, g_shown.prefetch = p.prefetch, g_shown.scan = p.scan;
    g_shown.gate = std::int64_t{p.gate} * kUnitsPerMs;
    // A longer name is cut to 255 characters; snprintf still ends the text with a zero.
    std::snprintf(g_shown.file, sizeof g_shown.file, "%s", PERF_ProgramFile().c_str());
    std::snprintf(g_shown.window, sizeof g_shown.window, "0x%X--0x%X", p.windowStart, p.windowEnd);
    std::snprintf(g_shown.snoop, sizeof g_shown.snoop, "D:0x%X", p.snoopAddress);
    // Bytes to list position: 4 becomes 2 (Long), 2 becomes 1 (Word), and any other size shows as
    // Byte.
    g_shown.snoopSize = p.snoopSize == 4 ? 2 : p.snoopSize == 2 ? 1 : 0;
    // SCAN's passes over the source list and how far the current one got, how much of the run
    // the samples covered, how long the target ran of the time measured, and the samples the
    // trace could not give.
    const PerfStatus status = PERF_Status();
    // Each line below is written on a condition, so all are emptied first; otherwise a text from
    // an earlier update would stay after its condition has ended.
    g_shown.scans[0] = g_shown.scanned[0] = g_shown.coverage[0] = g_shown.runTime[0] = g_shown.fails[0] = 0;
    if (status.scanning) {
        // Until status.full is set there is no pass count to show, and the line says so instead of
        // giving a number.
        if (!status.full) std::snprintf(g_shown.scans, kTextSize, "no scan");
        else std::snprintf(g_shown.scans, kTextSize, "%d.", status.passes);
    }
    // A negative figure means that there is none and leaves its line empty; 0 is a real result and
    // is shown.
    if (status.progress >= 0) std::snprintf(g_shown.scanned, kTextSize, "curr.scan  %s", PERF_PercentText(status.progress).c_str());
    if (status.coverage >= 0) std::snprintf(g_shown.coverage, kTextSize, "cov.time  %s", PERF_PercentText(status.coverage).c_str());
    if (status.runTime >= 0) std::snprintf(g_shown.runTime, kTextSize, "run.time  %s", PERF_PercentText(status.runTime).c_str());
    // With the analyzer the count is shown even at 0; with the other methods the line appears once
    // there is a failure.
    if (p.method == PERF_ANALYZER || status.fails) std::snprintf(g_shown.fails, kTextSize, "snoop.fails  %d.", status.fails);
}

}  // namespace

int PERF_OpenSetup() { return TRACE_OpenStateForm(SetupForm(), "PERF", kSetupWindowId, Refresh); }

// Gives the fields with fresh contents but opens no window. The array belongs to SetupForm and
// must not be freed.
const FormField* PERF_SetupForm() {
    Refresh(kSetupWindowId);
    return SetupForm();
}
