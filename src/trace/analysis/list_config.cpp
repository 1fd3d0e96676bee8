/*
 * Keeps one dialog that edits which columns a list window shows. Opening it stores the window
 * kind's callbacks and the owner in g_dlg, builds a table of form fields, fills their texts and
 * shows the form. Field answers the form for the lists, buttons and text line: a change becomes a
 * new list of words, which Apply sends as a command line instead of touching the owner. The lists
 * shown stay as they were until TRACE_FillListConfigLists reads the owner again. Once the owner is
 * cleared, Field and the refill do nothing.
 */
#include "trace/analysis/list_config.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "trace/analysis/statistic.h"
#include "win/form.h"
#include "win/form_builder.h"
#include "win/form_dialog.h"
#include "win/window.h"
#include "win/winmgr.h"

namespace {

constexpr std::uint32_t kDialogId = 0x534C4346;   // "SLCF"
constexpr std::uint32_t kTextSize = 512;

// Stored as a field's parameter; starting at 1 leaves 0 matching no role.
enum Role : std::int32_t { kAvailable = 1, kChosen, kSelected, kInsert, kRemove };

struct ListConfig {
    const ListConfigSubject* subject = nullptr;
    const void* owner = nullptr;
    WindowRecord* window = nullptr;
    std::string availableChoices, selectedChoices;   // the pull-downs' lists (a leading empty choice)
    char available[kTextSize] = {}, chosen[kTextSize] = {}, selected[kTextSize] = {};
    FormField fields[12] = {};
} g_dlg;

// Empty words are dropped, and with a comma as separator blanks split too: "MIN, MAX,,Count" gives
// MIN, MAX and Count.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> out;
    std::string word;
    // The separator added at the end flushes the last word.
    for (char c : text + separator) {
        if (c == separator || (separator == ',' && c == ' ')) {
            if (!word.empty()) out.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    return out;
}

std::vector<std::string> Words(const std::vector<int>& columns) {
    std::vector<std::string> out;
    for (int c : columns) out.push_back(TRACE_StatColumnWord(c));
    return out;
}

// The command ends in a blank because Apply appends the words directly: MIN and MAX give
// "A.STAT.LISTCONFIG MIN MAX". The object's address also identifies the kind in
// TRACE_ListConfigOwner.
const ListConfigSubject kStatistics = {
    "Statistic List Config", "A.STAT.LISTCONFIG ",
    [](const void* owner) { return Words(static_cast<const StatView*>(owner)->columns); },
    [](const void*) { return Words(TRACE_StatOfferedColumns()); },
};

std::string Joined(const std::vector<std::string>& words, const char* separator) {
    std::string out;
    for (const std::string& w : words) out += (out.empty() ? "" : separator) + w;
    return out;
}

// Runs the columns as the configuring command line.
void Apply(const std::vector<std::string>& words) {
    const std::string line = g_dlg.subject->command + Joined(words, " ");
    WIN_RunWindowCommand(line.c_str());
}

// State 1 stores the form's text as the current pick; any other state hands the pick back and
// returns its length.
int ListField(const FormField* f, char* buffer, std::uint8_t* state) {
    char* text = f->parameter == kAvailable ? g_dlg.available : g_dlg.chosen;
    if (!buffer) return 0;
    if (*state != 1) {
        *state = 0;
        std::snprintf(buffer, WIN_FORM_TEXT_MAX, "%s", text);
        return static_cast<int>(std::strlen(buffer));
    }
    std::snprintf(text, kTextSize, "%s", buffer);
    return 0;
}

int Field(const FormField* f, char* buffer, std::uint8_t* state) {
    if (!g_dlg.owner) return 0;
    const Role role = static_cast<Role>(f->parameter);
    // Picking from a pull-down only remembers the word; a button has to be pressed before a
    // command runs.
    if (role == kAvailable || role == kChosen) return ListField(f, buffer, state);
    if (int shown = 0; WIN_DialogStandardField(f, buffer, state, &shown)) {
        // The selected list edited as text replaces every column.
        if (buffer && *state == 1 && role == kSelected) Apply(Split(g_dlg.selected, ','));
        return shown;
    }
    std::vector<std::string> words = g_dlg.subject->shown(g_dlg.owner);
    // With nothing chosen this is normally the end, so an insert appends and a remove does
    // nothing.
    const auto at = std::find(words.begin(), words.end(), std::string(g_dlg.chosen));
    // The new word goes before the chosen one: TIme,MIN,MAX with MIN chosen and Count available
    // becomes TIme,Count,MIN,MAX.
    if (role == kInsert && *g_dlg.available) words.insert(at, g_dlg.available);
    else if (role == kRemove && at != words.end()) words.erase(at);
    else return 0;
    Apply(words);
    return 0;
}

}  // namespace

// These spellings go into the command line and are also compared exactly when the lists are
// filled, so shown and offered words must both come from here.
std::string TRACE_StatColumnWord(int c) {
    switch (c) {
        case SC_TIME: return "TIme";
        case SC_MIN: return "MIN";
        case SC_MAX: return "MAX";
        case SC_AVR: return "AVeRage";
        case SC_INTERNAL: return "Internal";
        case SC_IAVR: return "IAVeRage";
        case SC_IMIN: return "IMIN";
        case SC_IMAX: return "IMAX";
        case SC_EXTERNAL: return "External";
        case SC_EAVR: return "EAVeRage";
        case SC_EMIN: return "EMIN";
        case SC_EMAX: return "EMAX";
        case SC_MAXINTR: return "MAXIntr";
        case SC_MAXTASK: return "MAXTask";
        case SC_COUNT: return "Count";
        case SC_TRATIO: return "TRatio";
        case SC_RATIO: return "Ratio";
        case SC_CRATIO: return "CRatio";
        case SC_BAR_LOG: return "BAR.LOG";
        case SC_BAR_LIN: return "BAR.LIN";
        case SC_CBAR_LOG: return "CBAR.LOG";
        case SC_CBAR_LIN: return "CBAR.LIN";
        case SC_TBAR_LOG: return "TBAR.LOG";
        case SC_TBAR_LIN: return "TBAR.LIN";
        case SC_TREE: return "TREE";
        case SC_NAME: return "NAME";
        default: return "";
    }
}

// The order here is the order of the "available" list. SC_TREE and SC_NAME have words but are not
// offered, so once removed they do not appear there.
const std::vector<int>& TRACE_StatOfferedColumns() {
    static const std::vector<int> kOffered = {
        SC_TIME,    SC_MIN,     SC_MAX,     SC_AVR,      SC_INTERNAL, SC_IAVR,     SC_IMIN,     SC_IMAX,
        SC_EXTERNAL, SC_EAVR,   SC_EMIN,    SC_EMAX,     SC_MAXINTR,  SC_MAXTASK,  SC_COUNT,    SC_TRATIO,
        SC_RATIO,   SC_CRATIO,  SC_BAR_LOG, SC_BAR_LIN,  SC_CBAR_LOG, SC_CBAR_LIN, SC_TBAR_LOG, SC_TBAR_LIN,
    };
    return kOffered;
}

// Call TRACE_ListConfigOwner first when the dialog may have closed, since that is what drops a
// stale window.
void TRACE_FillListConfigLists() {
    if (!g_dlg.owner) return;
    const std::vector<std::string> selected = g_dlg.subject->shown(g_dlg.owner);
    std::vector<std::string> offered;
    for (const std::string& w : g_dlg.subject->offered(g_dlg.owner))
        if (std::find(selected.begin(), selected.end(), w) == selected.end()) offered.push_back(w);
    g_dlg.availableChoices = "," + Joined(offered, ",");
    g_dlg.selectedChoices = "," + Joined(selected, ",");
    std::snprintf(g_dlg.selected, sizeof g_dlg.selected, "%s", Joined(selected, ",").c_str());
    // Old picks are cleared because a word may just have moved to the other list.
    g_dlg.available[0] = g_dlg.chosen[0] = 0;
    // The choice strings were reassigned and their characters may have moved, so the fields take
    // the pointers anew; an empty mask ends the table.
    for (FormField* f = g_dlg.fields; f->mask; ++f) {
        if (f->parameter == kAvailable) f->text = g_dlg.availableChoices.c_str();
        if (f->parameter == kChosen) f->text = g_dlg.selectedChoices.c_str();
    }
    if (g_dlg.window) {
        WIN_SendFormControls(g_dlg.window, g_dlg.fields, g_dlg.window->formParameter);
        g_dlg.window->changeFlags |= WIN_CH_REDRAW;
    }
}

void TRACE_OpenListConfig(const ListConfigSubject* subject, const void* owner) {
    g_dlg.subject = subject;
    g_dlg.owner = owner;
    FormField* f = g_dlg.fields;
    auto list = [&](int column, int line, Role role) {
        *f = WIN_DialogText(column, line, 20, role == kAvailable ? g_dlg.available : g_dlg.chosen, kTextSize, Field, role);
        f->kind = FORM_PULL_DOWN;
        ++f;
    };
    *f++ = WIN_DialogFrame(0, 0, 24, 2, "available");
    list(1, 1, kAvailable);
    *f++ = WIN_DialogFrame(34, 0, 24, 2, "selected");
    list(35, 1, kChosen);
    *f++ = WIN_DialogButton(25, 1, "  ->  ", Field, kInsert);
    *f++ = WIN_DialogButton(25, 2, "  <-  ", Field, kRemove);
    *f++ = WIN_DialogFrame(0, 3, 58, 2, "columns");
    *f++ = WIN_DialogText(1, 4, 56, g_dlg.selected, kTextSize, Field, kSelected);
    *f = FormField{};
    // Forgetting the earlier window first makes the fill only prepare the fields, without sending
    // them to a dialog opened before.
    g_dlg.window = nullptr;
    TRACE_FillListConfigLists();
    g_dlg.window = WIN_OpenDialogForm(g_dlg.fields, subject->title, kDialogId);
}

const void* TRACE_ListConfigOwner(const ListConfigSubject* subject) {
    // The dialog may have been closed: then it configures nothing.
    for (int i = 0; g_dlg.window && i < WIN_WindowCount(); ++i)
        if (WIN_WindowAt(i) == g_dlg.window && g_dlg.window->windowId == kDialogId) return g_dlg.subject == subject ? g_dlg.owner : nullptr;
    g_dlg.owner = nullptr;
    g_dlg.window = nullptr;
    return nullptr;
}

void TRACE_ForgetListConfigOwner(const void* owner) {
    if (!owner || g_dlg.owner != owner) return;
    // Passing the dialog's own subject makes the kind test succeed, so the result tells only
    // whether the dialog still stands.
    if (TRACE_ListConfigOwner(g_dlg.subject)) WIN_DestroyWindow(g_dlg.window);
    g_dlg.owner = nullptr;
    g_dlg.window = nullptr;
}

void TRACE_OpenListConfigDialog(StatView* view) { TRACE_OpenListConfig(&kStatistics, view); }

// The const cast restores what TRACE_OpenListConfigDialog was given, a non-const view stored as a
// const pointer.
StatView* TRACE_ListConfigView() { return const_cast<StatView*>(static_cast<const StatView*>(TRACE_ListConfigOwner(&kStatistics))); }

void TRACE_ForgetListConfigView(const StatView* view) { TRACE_ForgetListConfigOwner(view); }
