// The NAME dialogs: "Change Name" for the selected line (its name, polarity, configuration and
// colour, the neighbour lines and Clear) and the word/group dialog. Both are form windows whose
// buttons build a NAME command line and run it.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "trace/names.h"
#include "win/form.h"
#include "win/form_dialog.h"
#include "win/window.h"
#include "win/winmgr.h"

namespace {

constexpr std::uint32_t kChangeDialogId = 0x4E414D45;   // "NAME"
constexpr std::uint32_t kWordDialogId = 0x4E414D57;     // "NAMW"
constexpr int kTextSize = 256;
// Bounds both form arrays, end marker included: the fullest Change Name form takes 20 fields plus
// the blank one that ends it, so added fields must still fit.
constexpr int kFields = 32;

// Field sends kCreate and everything after it to WordButton and the rest to ChangeButton, so the
// word dialog's roles must stay last.
enum FieldRole : std::int32_t { kText = 1, kChoice, kOk, kUp, kDown, kClear, kCancel, kCreate, kDelete, kWordCancel };

struct DialogState {
    char name[kTextSize] = {};
    std::uint8_t polarity = 0, configuration = NAME_TRANSIENT, colour = NAME_NORMAL;
    char channel[kTextSize] = {};
    bool group = false;
    char wordName[kTextSize] = {};
    char members[kTextSize] = {};
    char available[kTextSize] = {};
};
// Shared by both dialogs. The form fields are built with pointers into its buffers and bytes, so
// it must outlive the functions that open the forms.
DialogState g_dlg;
FormField g_change[kFields], g_word[kFields];
// Buttons run long after the open call, when another set may be current; Field therefore enters
// this set's scope first, and does nothing while it is null.
NameSet* g_set = nullptr;   // the set the open dialogs act on

// Letter A with id 3 gives "A.3"; a zero letter means no line is selected and gives an empty
// string.
std::string Channel(const NameSelection& s) { return s.letter ? std::string(1, s.letter) + "." + s.id : ""; }

// The dialog's fields from the selected line.
void TakeSelection() {
    // Everything typed or chosen but not yet set is overwritten here, so a caller that wants to
    // keep the name must copy it first.
    const NameSelection s = NAME_Selected();
    std::snprintf(g_dlg.channel, sizeof g_dlg.channel, "channel  %s", Channel(s).c_str());
    std::snprintf(g_dlg.name, sizeof g_dlg.name, "%s", s.line.name.c_str());
    g_dlg.polarity = s.line.inverted ? 1 : 0;
    g_dlg.configuration = s.line.configuration;
    g_dlg.colour = s.line.colour;
}

void Redraw() {
    if (WindowRecord* w = WIN_CurrentWindow()) w->changeFlags |= WIN_CH_REDRAW;
}

void Close() {
    WindowRecord* w = WIN_CurrentWindow();
    // The current window is destroyed only if the window list still holds it, and the return keeps
    // the loop from indexing the list after the destroy.
    for (int i = 0; i < WIN_WindowCount(); ++i)
        if (WIN_WindowAt(i) == w) {
            WIN_DestroyWindow(w);
            return;
        }
}

void Run(const std::string& command) {
    if (!command.empty()) WIN_RunWindowCommand(command.c_str());
}

// A button of the "Change Name" dialog.
void ChangeButton(FieldRole role) {
    const NameSelection s = NAME_Selected();
    switch (role) {
        case kOk: {
            // Letter and id come from the selection, polarity, configuration and colour from the
            // dialog; the name is passed separately because an empty one has its own spelling in
            // the command.
            NameSelection chosen = s;
            chosen.line.inverted = g_dlg.polarity != 0;
            chosen.line.configuration = g_dlg.configuration;
            chosen.line.colour = g_dlg.colour;
            const std::string given = g_dlg.name;
            Run(NAME_ChangeDialogCommand(chosen, given));
            std::string proposed = NAME_ProposeNextName(given);
            if (NAME_CurrentSet().config.stepping) {
                // Set goes on to the next line with the name counted up, or none to count.
                const std::string next = NAME_NeighbourLine(1);
                // On the last line there is nothing to step to, so the dialog keeps the name just
                // set.
                if (next.empty()) return;
                Run("NAME.SEL " + next);
                TakeSelection();
                // An unchanged proposal means there was no number to count, and repeating it would
                // give two lines the same name. After "D7" the next line is offered "D8", after
                // "CLK" an empty field.
                if (proposed == given) proposed.clear();
            }
            // In a stepping set this replaces the name TakeSelection has just loaded from the next
            // line; otherwise the selection has not moved and only the proposal changes.
            std::snprintf(g_dlg.name, sizeof g_dlg.name, "%s", proposed.c_str());
            return;
        }
        case kUp: case kDown: {
            const std::string next = NAME_NeighbourLine(role == kUp ? -1 : 1);
            if (next.empty()) return;
            // Saved before TakeSelection overwrites it, and put back only if the line reached has
            // no name. A proposed "D8" can thus be carried to an unnamed line, while an existing
            // name is shown as it is.
            const std::string proposed = g_dlg.name;
            Run("NAME.SEL " + next);
            TakeSelection();
            if (!*g_dlg.name) std::snprintf(g_dlg.name, sizeof g_dlg.name, "%s", proposed.c_str());
            return;
        }
        case kClear: {
            Run("NAME.RES " + Channel(s));
            const std::string next = NAME_NeighbourLine(1);
            // Without a neighbour the selection stays, and TakeSelection then reloads the line
            // that was just reset.
            if (!next.empty()) Run("NAME.SEL " + next);
            TakeSelection();
            return;
        }
        default: Close(); return;
    }
}

void WordButton(FieldRole role) {
    switch (role) {
        case kCreate: {
            const std::string command = NAME_WordDialogCommand(g_dlg.group, g_dlg.wordName, g_dlg.members);
            if (command.empty()) return;   // no name of the class: the dialog stays
            Run(command);
            Close();
            return;
        }
        // Unlike Create, Delete leaves the dialog open.
        case kDelete: Run(std::string("NAME.DELETE ") + g_dlg.wordName); return;
        default: Close(); return;
    }
}

int Field(const FormField* f, char* buffer, std::uint8_t* state) {
    // The standard handler goes first; only a call it does not take over is treated as a button
    // press.
    if (int shown = 0; WIN_DialogStandardField(f, buffer, state, &shown)) return shown;
    const FieldRole role = static_cast<FieldRole>(f->parameter);
    if (!g_set) return 0;
    NameSetScope scope(*g_set);
    if (role >= kCreate) WordButton(role);
    else ChangeButton(role);
    // Redraw looks up the current window afresh, because the button may have closed the dialog.
    Redraw();
    return 0;
}

FormField Text(int column, int line, int width, char* text) {
    return WIN_DialogText(column, line, width, text, kTextSize, Field, kText);
}
FormField Choice(int column, int line, const char* label, std::uint8_t* byte, std::uint32_t value) {
    return WIN_DialogChoice(column, line, label, byte, value, Field, kChoice);
}
FormField Button(int column, int line, const char* label, FieldRole role) {
    return WIN_DialogButton(column, line, label, Field, role);
}

// Indexed by the configuration value, so the order must match the NAME_ constants. Entry 0 stands
// for no configuration and is replaced by the transient one before the lookup.
const char* const kConfigurationCodes[] = {"", " T", " S", " NT", " FT", " RT"};
const char* const kColourWords[] = {" NORMAL", " RED", " MARK"};

}  // namespace

// Letter A, id 3, name "D7", inverted, configuration 2 and colour 1 give "NAME.S A.3 D7 - S RED".
// With no line selected the result is empty, which Run ignores.
std::string NAME_ChangeDialogCommand(const NameSelection& s, const std::string& name) {
    if (!s.letter) return "";
    const NameSet& set = NAME_CurrentSet();
    const NameClass* cls = NAME_ClassOf(set, set.selectedClass * NAME_CLASS_STRIDE);
    // A comma holds the place of an empty name, so that the polarity is not read as the name.
    std::string command = "NAME.S " + Channel(s) + " " + (name.empty() ? std::string(",") : name) + (s.line.inverted ? " -" : " +");
    // A class without options takes no configuration or colour, so the command ends at the
    // polarity; an unknown class is treated as having them.
    if (cls && !cls->spec.options) return command;
    const std::uint8_t c = s.line.configuration;
    // Zero or a value past the table falls back to transient, and an unknown colour to normal,
    // which keeps both lookups in range.
    const std::uint8_t configuration = c && c < std::size(kConfigurationCodes) ? c : static_cast<std::uint8_t>(NAME_TRANSIENT);
    const std::uint8_t colour = s.line.colour < std::size(kColourWords) ? s.line.colour : static_cast<std::uint8_t>(NAME_NORMAL);
    command += kConfigurationCodes[configuration];
    // A stepping set's Normal is the line's default and needs no word.
    if (!(set.config.stepping && colour == NAME_NORMAL)) command += kColourWords[colour];
    return command;
}

// Counts up a trailing digit: "D7" gives "D8", "D19" gives "D20" and "D9" grows to "D10". A name
// that is empty or ends in another character comes back unchanged, which the Ok button relies on.
std::string NAME_ProposeNextName(const std::string& name) {
    std::string s = name;
    if (s.empty() || !std::isdigit(static_cast<unsigned char>(s.back()))) return s;
    if (s.back() != '9') {
        ++s.back();
        return s;
    }
    // For the single character "9" this wraps around, but the size test below runs before it is
    // used as an index.
    const std::size_t before = s.size() - 2;
    if (s.size() >= 2 && s[before] >= '0' && s[before] <= '8') {
        s.back() = '0';
        ++s[before];
        return s;
    }
    s.back() = '1';
    return s + "0";
}

std::string NAME_WordDialogCommand(bool group, const std::string& name, const std::string& members) {
    const char letter = group ? 'g' : 'w';
    // At least one character must follow the prefix, whose letter may be in either case: "w.bus"
    // and "W.bus" pass for a word, "w." does not. The empty result keeps the dialog open.
    if (name.size() < 3 || std::tolower(static_cast<unsigned char>(name[0])) != letter || name[1] != '.') return "";
    return std::string(group ? "NAME.GROUP " : "NAME.WORD ") + name + (members.empty() ? "" : " " + members);
}

void NAME_OpenChangeDialog() {
    g_set = &NAME_CurrentSet();
    TakeSelection();
    const NameClass* cls = NAME_ClassOf(*g_set, g_set->selectedClass * NAME_CLASS_STRIDE);
    const bool options = !cls || cls->spec.options;
    int n = 0;
    g_change[n++] = WIN_DialogFrame(0, 0, 44, 2, g_dlg.channel);
    g_change[n++] = Text(1, 1, 20, g_dlg.name);
    g_change[n++] = WIN_DialogFrame(0, 2, 44, 2, "polarity");
    g_change[n++] = Choice(1, 3, "[:pulsehigh]+", &g_dlg.polarity, 0);
    g_change[n++] = Choice(11, 3, "[:pulselow]-", &g_dlg.polarity, 1);
    if (options) {
        g_change[n++] = WIN_DialogFrame(0, 4, 44, 2, "configuration");
        // The configurations the line's class has: every class the transient ones, some classes
        // the falling and rising ones or Sync.
        int column = 1;
        const auto offer = [&](const char* label, std::uint8_t value) {
            g_change[n++] = Choice(column, 5, label, &g_dlg.configuration, value);
            // Leaves four columns beyond the label: "Transient" at column 1 puts the next choice
            // at 14.
            column += static_cast<int>(std::strlen(label)) + 4;
        };
        offer("Transient", NAME_TRANSIENT);
        if (cls && cls->spec.edges) offer("FallingTransient", NAME_FALLING), offer("RisingTransient", NAME_RISING);
        offer("NoTransient", NAME_NOTRANSIENT);
        if (cls && cls->spec.sync) offer("Sync", NAME_SYNC);
        g_change[n++] = WIN_DialogFrame(0, 6, 44, 2, "color");
        g_change[n++] = Choice(1, 7, "[:colorblack]Normal", &g_dlg.colour, NAME_NORMAL);
        g_change[n++] = Choice(11, 7, "[:colorred]Red", &g_dlg.colour, NAME_RED);
        g_change[n++] = Choice(21, 7, "[:coloryellow]Mark", &g_dlg.colour, NAME_MARK);
    }
    g_change[n++] = Button(1, 9, g_set->config.stepping ? "Set" : "Ok", kOk);
    g_change[n++] = Button(7, 9, "[:ups]", kUp);
    g_change[n++] = Button(13, 9, "[:downs]", kDown);
    g_change[n++] = Button(21, 9, "Clear", kClear);
    g_change[n++] = Button(29, 9, "Cancel", kCancel);
    // The blank field ends the form and hides fields left from an earlier, longer build of the
    // same array.
    g_change[n] = FormField{};
    WIN_OpenDialogForm(g_change, "Change Name", kChangeDialogId);
}

void NAME_OpenWordDialog(bool group, const std::string& name) {
    g_set = &NAME_CurrentSet();
    g_dlg.group = group;
    std::snprintf(g_dlg.wordName, sizeof g_dlg.wordName, "%s", name.c_str());
    g_dlg.members[0] = 0;
    std::string available;
    for (const std::string& m : NAME_MemberNames()) {
        // Stops at a whole name instead of letting snprintf cut one. The 1 is the separating
        // space, and >= leaves room for the terminator: after 250 characters a name of 4 fits, one
        // of 5 does not.
        if (available.size() + m.size() + 1 >= sizeof g_dlg.available) break;
        available += (available.empty() ? "" : " ") + m;
    }
    std::snprintf(g_dlg.available, sizeof g_dlg.available, "%s", available.c_str());
    int n = 0;
    g_word[n++] = WIN_DialogFrame(0, 0, 44, 2, "name");
    g_word[n++] = Text(1, 1, 20, g_dlg.wordName);
    g_word[n++] = WIN_DialogFrame(0, 2, 44, 2, "available");
    g_word[n++] = WIN_DialogFrame(1, 3, 42, 1, g_dlg.available);
    g_word[n++] = WIN_DialogFrame(0, 4, 44, 2, "selected");
    g_word[n++] = Text(1, 5, 40, g_dlg.members);
    g_word[n++] = Button(1, 7, "Create", kCreate);
    g_word[n++] = Button(11, 7, "Delete", kDelete);
    g_word[n++] = Button(21, 7, "Cancel", kWordCancel);
    g_word[n] = FormField{};
    const char* title = g_set->config.wordDialogTitle;
    WIN_OpenDialogForm(g_word, title ? title : group ? "NAME.Group" : "NAME.Word", kWordDialogId);
}
