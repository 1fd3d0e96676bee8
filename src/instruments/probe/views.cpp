/*
 * Builds a trigger form and an ASYNC form for a user of the probe the first time each is opened,
 * and reuses them afterwards. A form's fields hold raw pointers into that user's Views entry and
 * settings, so both have to stay where they are while a form exists. Controls either run a stored
 * command text or go through a field procedure, which reads the settings under a ZbUserScope and
 * may compose the command itself. The settings change through those commands, and the next redraw
 * of the trigger view reads them back through the user registered for its window id.
 */
#include "instruments/probe/views.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <map>
#include <utility>
#include <vector>

#include "core/args.h"
#include "core/numformat.h"
#include "instruments/analyzers/views.h"
#include "instruments/probe/probe.h"
#include "trace/state_window.h"
#include "win/form_builder.h"

namespace {

constexpr std::intptr_t kEdit = TRACE_FORM_EDIT, kList = TRACE_FORM_EDIT_CHOICES;

struct Views {
    int user = ZB_USER_DEVICE;
    const char* prefix = "";
    AmodTriggerView trigger{{"TSYNC", "ASYNC", "BusA", "Program", "PATTERN"}};
    AmodAsyncView async{};
    // A deque, because push_back leaves its existing elements in place: the c_str() pointers
    // handed to earlier controls stay valid while further commands are added. A vector would move
    // the strings when it grows.
    std::deque<std::string> commands;   // the texts the controls run, kept in place
    std::string program;                // the analyzer program file last given
    // The TSYNC pane: the line a condition button adds (typed or picked from the lines without a
    // condition), the entry the list shows, and both lists to choose from.
    std::string candidate, shown, candidates, entries;
    std::int8_t state = 0;           // what the state pane shows
    std::int32_t recorded = 0;       // the samples the probe holds
};
// Map nodes do not move when another user's entry is added, so the Views pointers kept in form
// fields stay good.
std::map<int, Views> g_views;   // by user
// Holds the caller's objects by address, so a ZbViewUser must outlive the windows opened with it.
std::map<std::uint32_t, const ZbViewUser*> g_users;   // by window id

// Valid just for fields whose variable was set to the Views, which the builders below do right
// after adding a field. The check boxes and radio buttons point variable at the value they show
// instead.
Views& ViewsOf(const FormField* f) { return *static_cast<Views*>(f->variable); }

// Appends a copy on each call and never removes one. It is called while a form is being built,
// which happens once per view, so reopening a window adds nothing. The prefix must be set before
// the first call.
const char* Command(Views& v, const std::string& rest) {
    v.commands.push_back(v.prefix + rest);
    return v.commands.back().c_str();
}

// Progress in tens of records: a share of SIZE while the setting is one, else a time; nothing
// before it started.
std::string ProgressText(const AmodDelay& d, std::int32_t tens) {
    const ZbProbe& p = ZB();
    if (tens < 0) return "";
    // Keeps the division below defined when the size is zero.
    const std::int64_t size = std::max<std::int64_t>(p.s.size, 1);
    // Ten records per unit times 100 percent gives the factor 1000, and half the size rounds to
    // the nearest percent. With size 3000 and tens 200, that is 2000 records: (1500 + 200000) /
    // 3000 = 67%.
    if (d.share >= 0) return std::to_string((size / 2 + std::int64_t{tens} * 1000) / size) + "%";
    char text[32];
    // The formatter's return value is used as the text's length, and the terminator is set there.
    // The product is formed unsigned, so a large count times the tick wraps instead of being a
    // signed overflow.
    text[WIN_FormatTimeTrimmed(text, static_cast<std::int64_t>(std::uint64_t{static_cast<std::uint32_t>(tens)} * p.d.tick * 10))] = 0;
    return text;
}

std::string Time(std::uint64_t t) {
    char text[32];
    text[WIN_FormatTimeTrimmed(text, static_cast<std::int64_t>(t))] = 0;
    return text;
}

// ---- The settings' fields -----------------------------------------------------------------------

enum : std::int32_t { kPreDelay, kWidth, kCount, kDelay, kProgram, kAsyncTime, kAsyncData, kAsyncClock };

// A setting as its command takes it; a typed text runs behind the command.
int SettingField(const FormField* f, char* buffer, std::uint8_t* state) {
    // Serves two kinds of call: with a buffer and state 1 it takes what was typed, otherwise it
    // supplies the text to show. Returning 1 lets the field's command run with the typed text
    // behind it, so the setting is not written here.
    Views& v = ViewsOf(f);
    ZbUserScope user(v.user);
    const ZbSettings& s = ZB().s;
    if (buffer && *state == 1) {
        // The program name is the one text kept here, since it is shown from the Views and not
        // from the settings.
        if (f->parameter == kProgram) v.program = buffer;
        return 1;
    }
    switch (f->parameter) {
        case kPreDelay: return WIN_FormFieldText(buffer, state, AMOD_DelayText(s.preDelay));
        case kWidth: return WIN_FormFieldText(buffer, state, Time(s.width));
        case kCount: return WIN_FormFieldText(buffer, state, std::to_string(s.count) + ".");
        case kDelay: return WIN_FormFieldText(buffer, state, AMOD_DelayText(s.delay));
        case kProgram: return WIN_FormFieldText(buffer, state, v.program);
        case kAsyncTime: return WIN_FormFieldText(buffer, state, Time(s.asyncTime));
        case kAsyncData: return WIN_FormFieldText(buffer, state, AMOD_BitMask(s.asyncData.value, s.asyncData.mask, v.async.bits));
        // Stands for kAsyncClock. Both patterns are shown with as many bits as the ASYNC view was
        // opened with.
        default: return WIN_FormFieldText(buffer, state, AMOD_BitMask(s.asyncClock.value, s.asyncClock.mask, v.async.bits));
    }
}

int UsedField(const FormField* f, char* buffer, std::uint8_t* state) {
    const Views& v = ViewsOf(f);
    // ZB_UsedText reads the size through ZB(), so the user has to be selected here too. The count
    // itself is the one RefreshTrigger stored before the redraw.
    ZbUserScope user(v.user);
    return WIN_FormFieldText(buffer, state, ZB_UsedText(v.recorded));
}

// ---- The TSYNC pane -----------------------------------------------------------------------------

struct TsyncEntry {
    std::string name;
    // 0 to 3 for Low, High, Falling and Rising, the order of the condition buttons, whose index is
    // stored here unchanged.
    std::int32_t condition;
};
// Reads the settings of whichever user is selected, so the caller must hold a ZbUserScope. A
// negative line marks a slot without an entry; the others keep their slot order.
std::vector<TsyncEntry> TsyncEntries() {
    std::vector<TsyncEntry> out;
    for (const AmodTsyncLine& t : ZB().s.tsync)
        if (t.line >= 0) out.push_back({ZB_LineName(t.line), t.condition});
    return out;
}
// Leading blanks go first, then everything from the next blank on: "  X1 abc" gives "X1". A text
// of blanks alone gives an empty string, as both searches then return npos.
std::string FirstWord(std::string text) {
    text.erase(0, text.find_first_not_of(' '));
    return text.substr(0, text.find(' '));
}

// The lists offered: the recorded lines without a condition, and the entries with theirs.
void FollowTsync(Views& v) {
    ZbUserScope user(v.user);
    const ZbProbe& p = ZB();
    const std::vector<TsyncEntry> entries = TsyncEntries();
    v.candidates.clear();
    for (int line = 0; line < ZB_LINES; ++line) {
        // A line with a negative map entry is not recorded at present and is not offered.
        if (p.d.lineMap[static_cast<std::size_t>(line)] < 0) continue;
        const bool set = std::any_of(p.s.tsync.begin(), p.s.tsync.end(), [&](const AmodTsyncLine& t) { return t.line == line; });
        // Each name brings its own comma, so a filled list ends in one and an empty list is an
        // empty string.
        if (!set) v.candidates += ZB_LineName(line) + ",";
    }
    v.entries.clear();
    bool shown = false;
    for (const TsyncEntry& e : entries) {
        v.entries += e.name + AMOD_ConditionWord(e.condition) + ",";
        shown = shown || e.name == v.shown;
    }
    // When the shown entry has gone, for example after its removal, the first one takes its place.
    // The candidate is left alone here, so a typed name survives redraws until a condition button
    // uses it.
    if (!shown) v.shown = entries.empty() ? "" : entries.front().name;
}

// A pick in either list, or a name typed, only changes the line it shows.
enum : std::int32_t { kCandidate, kShown };
int TsyncListField(const FormField* f, char* buffer, std::uint8_t* state) {
    Views& v = ViewsOf(f);
    std::string& line = f->parameter == kCandidate ? v.candidate : v.shown;
    if (!buffer || *state != 1) return WIN_FormFieldText(buffer, state, line);
    // Dropping what follows the first blank leaves a bare name, which is what TsyncButton compares
    // with the entries. The 0 returned next means that no command runs.
    line = FirstWord(buffer);
    return 0;
}

// Low, High, Falling and Rising give the condition to the line typed or picked, else to the entry
// shown; "   <-   " takes the shown entry out. Each runs TSYNC.SELect with the whole list.
constexpr std::int32_t kRemove = 4;
// Works on a copy of the entries and writes a complete command into the buffer; the button has no
// command of its own, and returning 1 has that text run. The settings change when the command does
// its work, not here.
int TsyncButton(const FormField* f, char* buffer, std::uint8_t* state) {
    if (!buffer || *state != 1) return 0;
    Views& v = ViewsOf(f);
    ZbUserScope user(v.user);
    std::vector<TsyncEntry> entries = TsyncEntries();
    // Removal looks at the shown entry even when a candidate is waiting; a condition button
    // prefers the candidate.
    const std::string name = f->parameter == kRemove || v.candidate.empty() ? v.shown : v.candidate;
    if (name.empty()) return 0;
    const auto at = std::find_if(entries.begin(), entries.end(), [&](const TsyncEntry& e) { return e.name == name; });
    if (f->parameter == kRemove) {
        if (at == entries.end()) return 0;
        entries.erase(at);
    } else {
        // A line already in the list gets its new condition in place, so a name is never entered
        // twice.
        if (at != entries.end()) at->condition = f->parameter;
        else entries.push_back({name, f->parameter});
        // Showing the line just set and clearing the candidate makes a second condition button act
        // on the same line again.
        v.shown = name;
        v.candidate.clear();
    }
    // Removing the last entry leaves the command without names, the same text the "<- all" button
    // runs.
    std::string text = std::string(v.prefix) + "TSYNC.SEL";
    for (const TsyncEntry& e : entries) text += " " + e.name + AMOD_ConditionWord(e.condition);
    std::snprintf(buffer, WIN_FORM_TEXT_MAX, "%s", text.c_str());
    return 1;
}

// ---- The trigger view ---------------------------------------------------------------------------

void AddTriggerControls(Views& v) {
    ZbUserScope user(v.user);
    ZbSettings& s = ZB().s;
    std::vector<FormField>& form = v.trigger.form;
    // The end entry must go before controls are appended, or they would lie behind it; Done()
    // closes the form again at the bottom. This therefore has to run once, after
    // AMOD_TriggerViewForm.
    form.pop_back();   // the shared fields' end
    FormBuilder b{form};
    auto text = [&](int column, int line, int right, const char* command, std::int32_t which,
                    FormFieldProc procedure = SettingField, std::intptr_t kind = kEdit, const char* choices = "") {
        b.Text(column, line, right, command, procedure, which, FORM_ALWAYS, kind, choices);
        // Has to follow the b.Text call directly, while the new field is still the last one;
        // SettingField and the other procedures cast this pointer back to Views.
        form.back().variable = &v;
    };
    constexpr int kTop = 8;
    b.Frame(0, kTop, 13, kTop + 6, " TSelect");
    // The order is that of the sources array, since the loop index picks both the label and the
    // flag the box shows.
    const std::pair<const char*, const char*> kSources[] = {
        {"  TSYNC  ", "TS TSYNC"}, {"  ASYNC  ", "TS ASYNC"}, {"  BusA   ", "TS BA"}, {" Program ", "TS P"}, {" PATTERN ", "TS PATTERN"}};
    for (int k = 0; k < ZB_SOURCES; ++k)
        b.Check(1, kTop + 1 + k, kSources[k].first, Command(v, kSources[k].second), &s.sources[static_cast<std::size_t>(k)]);
    b.Frame(15, kTop, 27, kTop + 5, " commands");
    b.Button(16, kTop + 1, " SIMPLE  ", Command(v, "TSYNC.SIMPLE"));
    b.Button(16, kTop + 2, "  Init   ", Command(v, "INIT"));
    b.Button(16, kTop + 3, "  TEST   ", Command(v, "TEST"));
    b.Button(16, kTop + 4, "  ASYNC  ", Command(v, "ASYNC"));
    b.Frame(29, kTop, 60, kTop + 6, " trigger");
    // The blank at the end of each command separates it from the typed text that is run behind it.
    const struct {
        const char* label;
        const char* command;
        std::int32_t which;
    } kSettings[] = {{" TPreDelay", "TPD ", kPreDelay}, {"  TWidth", "TW ", kWidth}, {"  TCount", "TC ", kCount},
                     {"  TDelay", "TD ", kDelay}};
    for (int k = 0; k < 4; ++k) {
        b.Label(30, kTop + 1 + k, kSettings[k].label);
        text(42, kTop + 1 + k, 59, Command(v, kSettings[k].command), kSettings[k].which);
    }
    b.Label(30, kTop + 5, "   TOut");
    b.Check(42, kTop + 5, "  BusA   ", Command(v, "TO BA"), &s.outputs[ZB_OUT_BUSA]);
    constexpr int kFile = kTop + 7;
    b.Frame(0, kFile, 60, kFile + 2, "   analyzer program file");
    text(1, kFile + 1, 38, Command(v, "RP "), kProgram);
    b.Button(40, kFile + 1, "  edit   ", Command(v, "P"));
    b.Button(50, kFile + 1, " browse  ", Command(v, "P *"));
    // With kTop at 8 the file frame starts at row 15 and this one at row 18.
    constexpr int kTsync = kFile + 3;
    b.Frame(0, kTsync, 60, kTsync + 3, "  TSYNC");
    text(1, kTsync + 1, 22, nullptr, kCandidate, TsyncListField, kList, v.candidates.c_str());
    // The TSYNC buttons edit the list themselves, so they carry a procedure instead of a command.
    const auto tsyncButton = [&](int column, int line, const char* label, int parameter) {
        b.Button(column, line, label, nullptr);
        form.back().procedure = TsyncButton;
        form.back().parameter = parameter;
        form.back().variable = &v;
    };
    const char* const kConditions[] = {"   Low   ", "  High   ", " Falling ", " Rising  "};
    // The index is the condition code and also sets the column: 1, 11, 21 and 31. kRemove is 4,
    // just past these codes, so one procedure can tell all five buttons apart.
    for (int c = 0; c < 4; ++c) tsyncButton(1 + 10 * c, kTsync + 2, kConditions[c], c);
    tsyncButton(24, kTsync + 1, "   <-   ", kRemove);
    text(34, kTsync + 1, 59, nullptr, kShown, TsyncListField, kList, v.entries.c_str());
    b.Button(42, kTsync + 2, " <- all  ", Command(v, "TSYNC.SEL"));
    b.Frame(62, kTop, 74, kTop + 6, "  state");
    const struct {
        const char* label;
        const char* command;
        std::int8_t state;
    } kStates[] = {{" DISable ", "DIS", ZB_DISABLED}, {"   OFF   ", "OFF", ZB_OFF}, {"   Arm   ", "A", ZB_ARM},
                   {" TRIGGER ", "TRIGGER", ZB_TRIGGER}, {"  Break  ", "B", ZB_BREAK}};
    for (int k = 0; k < 5; ++k)
        b.Radio(63, kTop + 1 + k, kStates[k].label, Command(v, kStates[k].command), &v.state,
                static_cast<std::uint8_t>(kStates[k].state));
    b.Frame(62, kTop + 7, 80, kTop + 9, "   used");
    b.Text(63, kTop + 8, 79, nullptr, UsedField, 0, FORM_ALWAYS, TRACE_FORM_PLAIN);
    form.back().variable = &v;
    b.Done();
}

// The list fields offer the lists as they are now.
void FollowListFields(Views& v) {
    // Rebuilding the strings may move their characters, so the fields' text pointers have to be
    // taken again afterwards, before the form is drawn from them.
    FollowTsync(v);
    for (FormField& f : v.trigger.form)
        if (f.procedure == TsyncListField) {
            f.text = (f.parameter == kCandidate ? v.candidates : v.entries).c_str();
            f.value = WIN_FORM_TEXT_MAX;
        }
}

// Before each redraw: the lists, the state, and the status the used records and the progress come
// from.
void RefreshTrigger(std::uint32_t id) {
    // at() throws for an id that was never registered, so the opening function enters the user
    // before it opens the window.
    const ZbViewUser& u = *g_users.at(id);
    Views& v = g_views[u.user];
    FollowListFields(v);
    v.state = u.state();
    // Cleared first, so that a probe that can't be polled shows nothing recorded instead of the
    // last count.
    v.recorded = 0;
    ZbUserScope user(u.user);
    if (!(v.state & ZB_UNAVAILABLE)) ZB_PollStatus(&v.recorded);
    const ZbProbe& p = ZB();
    AMOD_RefreshTriggerView(v.trigger, u.history(),
                            AmodTriggerState{p.s.preDelay, p.s.delay, ProgressText(p.s.preDelay, p.preDelayProgress),
                                             ProgressText(p.s.delay, p.delayProgress), p.s.count, p.s.width});
}

// ---- The ASYNC view -----------------------------------------------------------------------------

template <int User>
AmodValueMask AsyncSetting(bool clock) {
    ZbUserScope user(User);
    return clock ? ZB().s.asyncClock : ZB().s.asyncData;
}

// Beside the bits: the time, the mode and each pattern's value and polarity.
void AddAsyncControls(Views& v) {
    ZbUserScope user(v.user);
    ZbSettings& s = ZB().s;
    std::vector<FormField>& form = v.async.form;
    form.pop_back();
    FormBuilder b{form};
    // Allows three columns for each pattern line plus a margin, so these frames stand to the right
    // of the bits: 8 lines give column 29, 16 give 53.
    const int left = 3 * v.async.bits + 5;
    auto text = [&](int line, const char* command, std::int32_t which) {
        b.Text(left + 1, line, left + 20, command, SettingField, which);
        form.back().variable = &v;
    };
    b.Frame(left, 0, left + 21, 2, "   Time");
    text(1, Command(v, "ASYNC.T "), kAsyncTime);
    b.Frame(left + 23, 0, left + 45, 5, "   Mode");
    static const char* const kModes[] = {"DATA", "CLOCK", "SYNC", "LONGER", "SHORTER", "GLITCH+", "GLITCH-", "GLITCH"};
    // The index is the mode's value and fills two columns of four: m = 5, GLITCH+, lands in the
    // second column at row 2.
    for (int m = 0; m < 8; ++m)
        b.Radio(left + 24 + 11 * (m / 4), 1 + m % 4, kModes[m], Command(v, std::string("ASYNC.M ") + kModes[m]), &s.asyncMode,
                static_cast<std::uint32_t>(m));
    const struct {
        const char* title;
        const char* value;
        const char* polarity;
        std::int32_t which;
        std::uint8_t* variable;
    } kPatterns[] = {{"   Data", "ASYNC.D ", "ASYNC.DPOL ", kAsyncData, &s.asyncDataPol},
                     {"   Clock", "ASYNC.C ", "ASYNC.CPOL ", kAsyncClock, &s.asyncClockPol}};
    for (int k = 0; k < 2; ++k) {
        const int top = 6 + 3 * k;
        b.Frame(left, top, left + 45, top + 2, kPatterns[k].title);
        text(top + 1, Command(v, kPatterns[k].value), kPatterns[k].which);
        b.Radio(left + 24, top + 1, "    +    ", Command(v, std::string(kPatterns[k].polarity) + "+"), kPatterns[k].variable, 0);
        b.Radio(left + 34, top + 1, "    -    ", Command(v, std::string(kPatterns[k].polarity) + "-"), kPatterns[k].variable, 1);
    }
    b.Done();
}

}  // namespace

int ZB_OpenTriggerView(const ZbViewUser& u) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    // Entered before the window opens, because RefreshTrigger looks the user up by this id.
    g_users[u.triggerId] = &u;
    Views& v = g_views[u.user];
    if (v.trigger.form.empty()) {
        v.user = u.user;
        v.prefix = u.prefix;
        AMOD_TriggerViewForm(v.trigger);
        // The lists are filled before the controls are added, as those take pointers to the list
        // texts.
        FollowTsync(v);
        AddTriggerControls(v);
    }
    return TRACE_OpenStateForm(v.trigger.form.data(), u.triggerTitle, u.triggerId, RefreshTrigger);
}

int ZB_OpenAsyncView(const ZbViewUser& u) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    Views& v = g_views[u.user];
    if (v.async.form.empty()) {
        v.user = u.user;
        v.prefix = u.prefix;
        // Both command texts live in the deque, so they outlast this assignment. The bit count has
        // to be in place before the controls are added, as their columns are derived from it.
        v.async = AmodAsyncView{u.asyncBits, Command(v, "ASYNC.D"), Command(v, "ASYNC.C"),
                                u.user == ZB_USER_DEVICE ? AsyncSetting<ZB_USER_DEVICE> : AsyncSetting<ZB_USER_METHOD>, {}};
        AMOD_AsyncViewForm(v.async);
        AddAsyncControls(v);
    }
    g_users[u.asyncId] = &u;
    // Nothing is prepared before a redraw: the fields read the settings when they are asked for
    // their text.
    return TRACE_OpenStateForm(v.async.form.data(), u.asyncTitle, u.asyncId, [](std::uint32_t) {});
}
