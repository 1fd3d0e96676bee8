// The analyzer's state window: the state, the commands, the recorded share of SIZE, the rate, the
// modes and the clock line, each control running the command it shows.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core/args.h"
#include "core/numformat.h"
#include "instruments/analyzers/views.h"
#include "instruments/probe/probe.h"
#include "win/form_builder.h"

namespace {

// Kept at file level because the open window goes on using the fields after StateForm has
// returned.
std::vector<FormField> g_form;
std::int32_t g_recorded = 0;
std::int8_t g_state = 0;   // the state the radio buttons show

enum : std::int32_t { kUsed, kSize, kPeriod, kFrequency, kClockLine, kSelected, kMux, kLayout, kAvailable, kShown };

// The SELect pane's two lists of SOC lines (those of the layout's slots not recorded, and those
// recorded) and the entry each shows; the arrows move the shown entry across.
struct SocLists {
    std::vector<std::string> available, selected;
    std::string availableChoices, selectedChoices;
    std::string candidate, shown;
};
SocLists g_soc;

// Puts the separator between names and not after the last: two names X and Y with "," give "X,Y",
// and no names give an empty string.
std::string Joined(const std::vector<std::string>& names, const char* separator) {
    std::string out;
    for (const std::string& n : names) out += (out.empty() ? "" : separator) + n;
    return out;
}

// Rebuilds both lists from the settings, so a command typed elsewhere shows up as well as a move
// by the arrows. The choice strings are replaced, so fields that point to them must be given the
// new pointers afterwards.
void FollowSocLists() {
    const ZbProbe& p = ZB();
    SocLists& l = g_soc;
    l.available.clear();
    l.selected.clear();
    for (std::int32_t line : p.s.select)
        if (line >= 0) l.selected.push_back(ZB_LineName(line));
    // Line numbers below ZB_SELECT_SLOTS are left out; each slot of the layout then covers the
    // next ZB_SELECT_SLOTS lines. Two slots give the range from ZB_SELECT_SLOTS up to, but not
    // including, three times that, cut off at ZB_LINES. No slots give an empty range.
    for (std::int32_t line = ZB_SELECT_SLOTS; line < ZB_SELECT_SLOTS * (1 + p.d.slotCount) && line < ZB_LINES; ++line)
        if (std::find(p.s.select.begin(), p.s.select.end(), line) == p.s.select.end()) l.available.push_back(ZB_LineName(line));
    l.availableChoices = Joined(l.available, ",") + ",";
    l.selectedChoices = Joined(l.selected, ",") + ",";
    // Leaves the shown entry while it is still in its list, else falls back to the first one, or
    // to nothing when the list is empty. After a move the arrow is thus ready for the next line.
    auto keep = [](std::string& shown, const std::vector<std::string>& in) {
        if (std::find(in.begin(), in.end(), shown) == in.end()) shown = in.empty() ? "" : in.front();
    };
    keep(l.candidate, l.available);
    keep(l.shown, l.selected);
}

// A pick in either list only changes the entry it shows.
int SocListField(const FormField* f, char* buffer, std::uint8_t* state) {
    // A text that is not in the list lasts until the next Follow, where keep replaces it.
    std::string& shown = f->parameter == kAvailable ? g_soc.candidate : g_soc.shown;
    if (!buffer || *state != 1) return WIN_FormFieldText(buffer, state, shown);
    std::string picked = buffer;
    picked.erase(0, picked.find_first_not_of(' '));
    shown = picked.substr(0, picked.find(' '));
    return 0;
}

// "  ->  " records the available list's entry too, "  <-  " no longer the selected list's.
enum : std::int32_t { kMoveIn, kMoveOut };
// Composes the whole new selection as one A.SEL command in the buffer, and returning 1 has it run.
// The names are a copy: g_soc changes when Follow reads the settings again. With nothing to move
// it returns 0 and no command runs.
int MoveSocLine(const FormField* f, char* buffer, std::uint8_t* state) {
    if (!buffer || *state != 1) return 0;
    std::vector<std::string> names = g_soc.selected;
    if (f->parameter == kMoveIn) {
        if (g_soc.candidate.empty()) return 0;
        names.push_back(g_soc.candidate);
    } else {
        const auto at = std::find(names.begin(), names.end(), g_soc.shown);
        if (at == names.end()) return 0;
        names.erase(at);
    }
    // Taking out the last line leaves A.SEL without names, which records none.
    const std::string text = "A.SEL " + Joined(names, " ");
    std::snprintf(buffer, WIN_FORM_TEXT_MAX, "%s", text.c_str());
    return 1;
}

// Supplies the text for the fields of the state window that aren't list fields. Short values are
// formatted into the local array and share the trimming at the end; texts that may be longer
// return directly.
int Field(const FormField* f, char* buffer, std::uint8_t* state) {
    const ZbSettings& s = ZB().s;
    char text[64] = {};
    switch (f->parameter) {
    case kUsed: return WIN_FormFieldText(buffer, state, ZB_UsedText(g_recorded));
    // The stored size is scaled by the layout's shift before it is shown: 1024 with a shift of 1
    // reads "2048.".
    case kSize: std::snprintf(text, sizeof text, "%d.", s.size << ZB().d.shift); break;
    case kPeriod: WIN_FormatTime(text, static_cast<std::int64_t>(s.period)); break;
    case kFrequency: std::snprintf(text, sizeof text, "%u.", s.rate); break;
    case kSelected: {
        // The SOC lines recorded, by their current names.
        std::string names;
        for (std::int32_t line : s.select)
            if (line >= 0) names += (names.empty() ? "" : " ") + ZB_LineName(line);
        return WIN_FormFieldText(buffer, state, names);
    }
    case kMux: std::snprintf(text, sizeof text, "mux: %zu", ZB().d.slots.size()); break;
    case kLayout: return WIN_FormFieldText(buffer, state, ZB_LayoutWord(s.layout));
    default: {
        static const char* const kClockWords[] = {"TRIGGER", "ASYNC", "BUSA", "CLOCK"};
        // Values from ZB_CLOCK_TRIGGER up stand for the four named clocks, and the mask keeps the
        // index within the table. Values from 0 up to there are ordinary lines shown by name, and
        // a negative one shows an empty field.
        const std::string clock = s.clockLine >= ZB_CLOCK_TRIGGER ? kClockWords[(s.clockLine - ZB_CLOCK_TRIGGER) & 3]
                                  : s.clockLine >= 0             ? ZB_LineName(s.clockLine)
                                                                 : "";
        return WIN_FormFieldText(buffer, state, clock);
    }
    }
    std::string t = text;
    // Leading blanks from the formatting are dropped, so the field's text starts at its left edge.
    t.erase(0, t.find_first_not_of(' '));
    return WIN_FormFieldText(buffer, state, t);
}

// Before each redraw: the state and the count of the records the probe holds.
void Follow() {
    // Also called before the form exists, when the loop below finds no fields or those of an
    // earlier window; StateForm then takes the current list pointers itself.
    ZbProbe& p = ZB();
    FollowSocLists();
    // The lists' fields offer the lists as they are now.
    for (FormField& f : g_form)
        if (f.procedure == SocListField) {
            f.text = (f.parameter == kAvailable ? g_soc.availableChoices : g_soc.selectedChoices).c_str();
            f.value = WIN_FORM_TEXT_MAX;
        }
    g_state = p.id.state;
    // Stays 0 when the probe is not available, so an old count is not shown.
    g_recorded = 0;
    if (ZB_Available()) ZB_PollStatus(&g_recorded);
}

// Called back by the SyncClock fields, so it selects the device's settings itself and does not
// rely on the user selected at that moment.
AmodSyncClockState SyncState() {
    ZbUserScope user(ZB_USER_DEVICE);
    const ZbSettings& s = ZB().s;
    return AmodSyncClockState{s.syncEdges, s.syncWord, s.syncWordMask};
}
const AmodSyncView kSyncView{"A.SyncClock", "A.SyncClock WORD ", SyncState};

FormField* StateForm() {
    // Built anew on each opening, because the Mux button, the layout and the SELect pane depend on
    // whether the probe has the SOC part.
    g_form.clear();
    FormBuilder f{g_form};
    ZbSettings& s = ZB().s;
    f.Frame(0, 0, 11, 6, "  state");
    const struct {
        const char* label;
        const char* run;
        std::int8_t state;
    } kStates[] = {{" DISable ", "A.DIS", ZB_DISABLED}, {"   OFF   ", "A.OFF", ZB_OFF}, {"   Arm   ", "A.A", ZB_ARM},
                   {" TRIGGER ", "A.TRIGGER", ZB_TRIGGER}, {"  Break  ", "A.B", ZB_BREAK}};
    // The buttons compare with g_state, the copy Follow makes, and not with the probe's own state.
    for (int i = 0; i < 5; ++i) f.Radio(1, 1 + i, kStates[i].label, kStates[i].run, &g_state, static_cast<std::uint8_t>(kStates[i].state));
    f.Frame(13, 0, 34, 6, " commands");
    f.Button(14, 1, "  RESet  ", "A.RES");
    f.Button(24, 1, "  Init   ", "A.I");
    f.Button(14, 2, "  TEST   ", "A.TEST");
    f.Button(24, 2, "  List   ", "A.L");
    f.Button(14, 3, " Timing  ", "A.T");
    f.Button(24, 3, "   Get   ", "A.G");
    f.Button(24, 4, "  TView  ", "A.TV");
    f.Check(14, 4, " AutoArm ", "A.AA", &s.autoArm);
    f.Check(14, 5, "AutoTEST ", "A.ATEST", &s.autoTest);
    f.Frame(36, 0, 60, 3, "   used");
    f.Text(37, 1, 59, nullptr, Field, kUsed);
    f.Label(37, 2, "  SIZE   ");
    f.Text(47, 2, 59, "A.SIZE ", Field, kSize);
    f.Frame(0, 7, 34, 12, "   Rate");
    // Period and frequency are two views of the rate, and a text typed in either runs behind the
    // same A.R command.
    f.Text(1, 8, 20, "A.R ", Field, kPeriod);
    f.Text(1, 9, 20, "A.R ", Field, kFrequency);
    f.Radio(22, 8, "   Fix   ", "A.R F", &s.rateMode, ZB_RATE_FIX);
    f.Radio(22, 9, "Transient", "A.R T", &s.rateMode, ZB_RATE_TRANSIENT);
    if (ZB().id.soc) f.Radio(22, 10, "   Mux   ", "A.R M", &s.rateMode, ZB_RATE_MUX);
    f.Frame(36, 4, 60, 12, "   Mode");
    f.Radio(37, 5, "  Fifo   ", "A.M F", &s.memoryMode, ZB_FIFO);
    f.Radio(37, 6, "  Stack  ", "A.M S", &s.memoryMode, ZB_STACK);
    const char* const kClocks[][2] = {{"  50MHZ  ", "A.M 50MHZ"}, {" 100MHZ  ", "A.M 100MHZ"}, {" 200MHZ  ", "A.M 200MHZ"},
                                      {" 400MHZ  ", "A.M 400MHZ"}};
    // The index is the clock mode's value, so the order of the table has to match it.
    for (int i = 0; i < 4; ++i) f.Radio(48, 5 + i, kClocks[i][0], kClocks[i][1], &s.clockMode, static_cast<std::uint8_t>(i));
    // The SOC channel layout, typed as the Mode word ("2X32").
    if (ZB().id.soc) f.Text(37, 10, 47, "A.M ", Field, kLayout);
    f.Frame(0, 13, 34, 15, " CSELect");
    f.Text(1, 14, 22, "A.CSEL ", Field, kClockLine);
    f.Button(24, 14, "  Count  ", "C");
    f.Frame(36, 13, 68, 19, "SyncClock");
    AMOD_AddSyncClockFields(&g_form, kSyncView, 37, 14);
    // The SOC lines to record: typed as a list of names; "<- all" records none.
    if (ZB().id.soc) {
        // Needed before the two list fields below, which take pointers to the choice strings it
        // builds.
        FollowSocLists();
        f.Frame(0, 20, 60, 24, " SELect");
        f.Text(1, 21, 59, "A.SEL ", Field, kSelected);
        f.Text(1, 22, 22, nullptr, SocListField, kAvailable, FORM_ALWAYS, FORM_PULL_DOWN, g_soc.availableChoices.c_str());
        // The null command leaves the work to MoveSocLine, attached to the field just added while
        // it is still the last one.
        f.Button(24, 22, "  ->  ", nullptr);
        g_form.back().procedure = MoveSocLine;
        g_form.back().parameter = kMoveIn;
        f.Button(32, 22, "  <-  ", nullptr);
        g_form.back().procedure = MoveSocLine;
        g_form.back().parameter = kMoveOut;
        f.Text(40, 22, 59, nullptr, SocListField, kShown, FORM_ALWAYS, FORM_PULL_DOWN, g_soc.selectedChoices.c_str());
        f.Text(1, 23, 12, nullptr, Field, kMux);
        f.Button(14, 23, " <- all  ", "A.SEL");
    }
    return f.Done();
}

}  // namespace

// Reads the size of the currently selected user, so callers for another user select it first. The
// count shown is scaled by the shift, while the share compares the unscaled values.
std::string ZB_UsedText(std::int32_t recorded) {
    const std::int32_t size = ZB().s.size;
    // The share in 200 steps: 199 until full, at least 1 once anything was recorded.
    int steps = size > 0 ? static_cast<int>(std::int64_t{recorded} * 200 / size) : 0;
    if (recorded > 0 && steps == 0) steps = 1;
    if (recorded < size && steps == 200) steps = 199;
    char text[48];
    std::snprintf(text, sizeof text, "%d. %3d.%d%%", recorded << ZB().d.shift, steps / 2, steps % 2 * 5);
    return text;
}

int ZB_StateWindowCommand(CommandValue) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    // Run once by hand so that the state and the count are current when the form is built; the
    // window then calls it before each redraw.
    Follow();
    WIN_OpenFormWindow(StateForm(), "ZB::Analyzer", -1, Follow);
    return 1;
}
