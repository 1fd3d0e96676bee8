/*
 * Builds the Find and Goto dialogs and turns what the user enters into command lines, leaving the
 * searching itself to the commands. Opening a dialog stores the source's command word and options
 * in g_find or g_goto, fills the field table and hands it to the form code, after which FindField
 * and GotoField answer for the fields. In Find the typed expression and the Expert fields mirror
 * each other: a change on one side is parsed or composed into the other and run with /NF, which
 * sets the search up without starting it. The fields point into the two static records, which must
 * therefore outlive the window.
 */
#include "trace/search/dialogs.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "trace/search/search.h"
#include "trace/source.h"
#include "win/form.h"
#include "win/form_builder.h"
#include "win/form_dialog.h"
#include "win/window.h"
#include "win/winmgr.h"

namespace {

constexpr std::uint32_t kDialogId = 0x41464744;   // "AFGD": the Find and the Goto dialog, one at a time
constexpr std::uint32_t kTextSize = 256;
constexpr std::uint32_t kWidthSize = 8;
constexpr std::uint32_t kListSize = 64;   // a pull-down list's capacity holds its choices

enum Role : std::int32_t {
    kExpression = 1, kDirection, kAddress, kHll, kData, kWidth, kCycle, kNext, kFirst, kAll, kClear, kCancel,
    kGotoText, kGotoButton,
};

// The group word of a source in these dialogs' commands.
const char* GroupWord(const TraceSource* s) {
    // Without a source the analyzer is taken, so the commands begin with "A.".
    switch (s ? s->kind : TRACE_KIND_ANALYZER) {
        case TRACE_KIND_PORT: return "PORT.";
        case TRACE_KIND_DORORUR: return "SNOOP.";
        case TRACE_KIND_LOGGER: return "L.";
        case TRACE_KIND_ONCHIP: return "O.";
        case TRACE_KIND_INTEGRATOR: return "I.";
        case TRACE_KIND_PROBE: return "P.";
        default: return "A.";
    }
}

std::string FileAndHt(const TraceSource* s) {
    // /FILE makes the search commands switch to the file source, so it goes with a source whose
    // origin is 0. A null source adds no option.
    return std::string(s && s->origin == 0 ? " /FILE" : "") + (s && (s->viewFlags & 1) ? " /HT" : "");
}

std::string Lower(std::string s) {
    // std::tolower needs a value in the range of unsigned char, while a plain char may be
    // negative.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The words of an expression: blanks separate them, but not inside quotes or parentheses.
std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> out;
    std::string word;
    // Quotes and parentheses stay part of the word: Y V.RANGE("a b") gives the two words Y and
    // V.RANGE("a b").
    int depth = 0;
    bool quoted = false;
    for (char c : text) {
        if (c == '"') quoted = !quoted;
        else if (!quoted && c == '(') ++depth;
        else if (!quoted && c == ')' && depth > 0) --depth;
        if (c == ' ' && !quoted && depth == 0) {
            // Several blanks in a row yield no empty words, since a word is stored only when it
            // has characters.
            if (!word.empty()) out.push_back(word);
            word.clear();
            continue;
        }
        word += c;
    }
    if (!word.empty()) out.push_back(word);
    return out;
}

void Run(const std::string& command) {
    if (!command.empty()) WIN_RunWindowCommand(command.c_str());
}

// Destroys the current window if it is still among the open ones. It returns at once after that,
// because the window list has just changed under the loop.
void CloseCurrent() {
    WindowRecord* w = WIN_CurrentWindow();
    for (int i = 0; i < WIN_WindowCount(); ++i)
        if (WIN_WindowAt(i) == w) {
            WIN_DestroyWindow(w);
            return;
        }
}

// ---- Expert Find ----------------------------------------------------------------------------

struct FindDialog {
    // find and findAll end with a comma that stands for an empty record range, so an expression
    // can be appended directly.
    std::string find, findAll, options;   // the options without " /NF"
    char expression[kTextSize] = {}, address[kTextSize] = {}, data[kTextSize] = {};
    char width[kWidthSize] = {}, cycle[kWidthSize] = {};
    std::uint8_t back = 0, hll = 0;
    FormField fields[24] = {};
};
FindDialog g_find;

std::string Back() { return g_find.back ? " /b" : ""; }

// Longer text is cut to the field: 255 characters for address and data, 7 for width and cycle.
void PartsToFields(const FindExpressionParts& p) {
    std::snprintf(g_find.address, sizeof g_find.address, "%s", p.address.c_str());
    std::snprintf(g_find.data, sizeof g_find.data, "%s", p.data.c_str());
    std::snprintf(g_find.width, sizeof g_find.width, "%s", p.width.c_str());
    std::snprintf(g_find.cycle, sizeof g_find.cycle, "%s", p.cycle.c_str());
    g_find.hll = p.hll ? 1 : 0;
}

// A changed field: the expression composed anew and set up without searching.
void Recompose() {
    // A width without data would be composed as a search for the value 0, as in "D.W 0", so
    // clearing the data clears the width too.
    if (!*g_find.data) *g_find.width = 0;
    const std::string e = TRACE_ComposeFindExpression(
        FindExpressionParts{g_find.address, g_find.hll != 0, g_find.data, g_find.width, g_find.cycle});
    std::snprintf(g_find.expression, sizeof g_find.expression, "%s", e.c_str());
    Run(g_find.find + e + " /NF" + g_find.options + Back());
}

// The pull-down lists show and take their choice as text.
int ListField(const FormField* f, char* buffer, std::uint8_t* state) {
    char* chosen = f->parameter == kWidth ? g_find.width : g_find.cycle;
    if (!buffer) return 0;
    // State 1 brings a new choice in the buffer. In another state the buffer is filled with the
    // present choice and its length returned.
    if (*state != 1) {
        *state = 0;
        std::snprintf(buffer, WIN_FORM_TEXT_MAX, "%s", chosen);
        return static_cast<int>(std::strlen(buffer));
    }
    // chosen is a pointer, so the size has to be named; width and cycle both hold kWidthSize
    // bytes.
    std::snprintf(chosen, kWidthSize, "%s", buffer);
    Recompose();
    return 0;
}

int FindField(const FormField* f, char* buffer, std::uint8_t* state) {
    const Role role = static_cast<Role>(f->parameter);
    if (role == kWidth || role == kCycle) return ListField(f, buffer, state);
    if (int shown = 0; WIN_DialogStandardField(f, buffer, state, &shown)) {
        // Showing a field ends here; only a change, state 1, goes on to run a command.
        if (!buffer || *state != 1) {
            // Find Next continues a search, so it needs one.
            if (buffer && role == kNext && !*g_find.expression) *state = 3;
            return shown;
        }
        switch (role) {
            case kExpression: {
                // An expression the parser does not know leaves the parts empty: the Expert fields
                // are cleared, while the text still runs as typed.
                FindExpressionParts parts;
                TRACE_ParseFindExpression(g_find.expression, &parts);
                PartsToFields(parts);
                Run(g_find.find + g_find.expression + " /NF" + g_find.options + Back());
                break;
            }
            // No terms follow the comma, so Find keeps those it has and takes over just the
            // direction.
            case kDirection: Run(g_find.find + " /NF" + g_find.options + Back()); break;
            default: Recompose(); break;
        }
        return 0;
    }
    switch (role) {
        // Leaving the expression out makes Find go on from the current record with the terms it
        // holds; Find First gives it again and so starts anew over the whole recording.
        case kNext: Run(g_find.find + g_find.options + Back()); break;
        case kFirst: Run(g_find.find + g_find.expression + g_find.options + Back()); break;
        case kAll: {
            // The command is composed first and the dialog closed before it runs, so the list
            // window opens after the dialog has gone.
            const std::string command = g_find.findAll + g_find.expression + g_find.options + Back();
            CloseCurrent();
            Run(command);
            break;
        }
        case kClear:
            // Both sides have to be emptied: the terms the search keeps and the texts shown here.
            TRACE_ClearSearch();
            g_find.expression[0] = 0;
            g_find.back = 0;
            PartsToFields(FindExpressionParts{});
            break;
        default: CloseCurrent(); break;
    }
    return 0;
}

// ---- Goto -----------------------------------------------------------------------------------

struct GotoDialog {
    std::string prefix, options;
    std::vector<std::string> targets;   // the buttons' record or time texts, by label
    char text[kTextSize] = {};
    FormField fields[12] = {};
};
GotoDialog g_goto;
const char* const kGotoLabels[] = {"  First  ", "  Last   ", " Trigger ", "   Ref   ", "  Zero   ", "  Track  "};

int GotoField(const FormField* f, char* buffer, std::uint8_t* state) {
    if (int shown = 0; WIN_DialogStandardField(f, buffer, state, &shown)) {
        // Only a newly entered text runs GOTO; showing it or any other standard field just returns
        // the length shown.
        if (buffer && *state == 1 && f->parameter == kGotoText) Run(g_goto.prefix + g_goto.text + g_goto.options);
        return shown;
    }
    if (f->parameter == kCancel) {
        CloseCurrent();
        return 0;
    }
    // The button's value is an index into targets, which are filled in the order of the labels.
    const std::size_t n = static_cast<std::size_t>(f->value);
    if (n < g_goto.targets.size()) Run(g_goto.prefix + g_goto.targets[n] + g_goto.options);
    return 0;
}

}  // namespace

// Reads pairs of keyword and operand in any order and letter case: "Y main D.W 5 WR on" gives
// address main, data 5, width W and cycle Write. The pairs are gathered in p and copied at the
// end, so a failure halfway leaves the caller's parts empty. A repeated keyword overwrites the
// earlier value.
bool TRACE_ParseFindExpression(const std::string& expression, FindExpressionParts* parts) {
    *parts = FindExpressionParts{};
    FindExpressionParts p;
    const std::vector<std::string> words = Words(expression);
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string w = Lower(words[i]);
        const bool last = i + 1 >= words.size();
        if (w == "y" && !last) {
            const std::string& a = words[++i];
            const std::string head = "v.range(\"";
            // The size test keeps the closing quote apart from the opening one. The head has 9
            // characters and the end 2, so the shortest match has 11; in V.RANGE(") both would
            // claim the same quote.
            if (Lower(a.substr(0, head.size())) == head && a.size() > head.size() + 1 && a.substr(a.size() - 2) == "\")") {
                p.address = a.substr(head.size(), a.size() - head.size() - 2);
                p.hll = true;
            } else {
                p.address = a;
            }
        } else if ((w == "d" || w.rfind("d.", 0) == 0) && !last) {
            p.width = words[i].size() > 2 ? words[i].substr(2) : "";
            p.data = words[++i];
        } else if (w == "wr" && !last) {
            const std::string v = Lower(words[++i]);
            // A prefix is enough: ON counts as a write, OF and OFF as a read.
            if (v.rfind("on", 0) == 0) p.cycle = "Write";
            else if (v.rfind("of", 0) == 0) p.cycle = "Read";
            else return false;
        } else {
            return false;
        }
    }
    *parts = p;
    return true;
}

// Each part adds a trailing blank, and the loop at the end removes the last one. A width without
// data gets the value 0, because the parser needs an operand after D.
std::string TRACE_ComposeFindExpression(const FindExpressionParts& p) {
    std::string e;
    if (!p.address.empty()) e += "Y " + (p.hll ? "V.RANGE(\"" + p.address + "\")" : p.address) + " ";
    if (!p.data.empty() || !p.width.empty())
        e += "D" + (p.width.empty() ? std::string() : "." + p.width) + " " + (p.data.empty() ? "0" : p.data) + " ";
    if (p.cycle == "Write") e += "WR on ";
    else if (p.cycle == "Read") e += "WR off ";
    while (!e.empty() && e.back() == ' ') e.pop_back();
    return e;
}

WindowRecord* TRACE_OpenFindDialog(WindowRecord*, TraceSource* s, const std::string* expression) {
    // Without an expression the text of the last dialog stays, and its parts are worked out again
    // below.
    if (expression) std::snprintf(g_find.expression, sizeof g_find.expression, "%s", expression->c_str());
    const std::string group = GroupWord(s);
    g_find.find = group + "FIND , ";
    g_find.findAll = group + "FINDALL , ";
    g_find.options = FileAndHt(s);
    FindExpressionParts parts;
    TRACE_ParseFindExpression(g_find.expression, &parts);
    PartsToFields(parts);
    // A PORT source gets the short form: expression, direction and buttons, without the Expert
    // fields.
    const bool full = !s || s->kind != TRACE_KIND_PORT;
    FormField* f = g_find.fields;
    auto text = [&](int column, int line, int width, char* variable, std::uint32_t size, Role role) {
        *f++ = WIN_DialogText(column, line, width, variable, size, FindField, role);
    };
    *f++ = WIN_DialogFrame(0, 0, 50, 2, " Find");
    text(1, 1, 48, g_find.expression, kTextSize, kExpression);
    *f++ = WIN_DialogChoice(1, 2, "  Up  ", &g_find.back, 1, FindField, kDirection);
    *f++ = WIN_DialogChoice(10, 2, " Down ", &g_find.back, 0, FindField, kDirection);
    if (full) {
        *f++ = WIN_DialogFrame(0, 3, 50, 5, " Expert Find");
        *f++ = WIN_DialogFrame(1, 4, 16, 1, " Address/Symbol");
        text(17, 4, 24, g_find.address, kTextSize, kAddress);
        *f++ = WIN_DialogFlag(42, 4, " HLL ", &g_find.hll, FindField, kHll);
        *f++ = WIN_DialogFrame(1, 5, 16, 1, " Data");
        text(17, 5, 16, g_find.data, kTextSize, kData);
        *f = WIN_DialogText(34, 5, 6, g_find.width, kWidthSize, FindField, kWidth);
        // The list begins with a comma, so its first choice is the empty one, which takes a width
        // back.
        f->kind = FORM_PULL_DOWN, f->text = ",B,W,T,L,B0,B1,B2,B3,W0,W1,W2,T0,T1", f->value = kListSize, ++f;
        *f++ = WIN_DialogFrame(1, 6, 16, 1, " Cycle");
        *f = WIN_DialogText(17, 6, 8, g_find.cycle, kWidthSize, FindField, kCycle);
        f->kind = FORM_PULL_DOWN, f->text = ",Write,Read", f->value = kListSize, ++f;
    }
    const char* const buttons[] = {"Find Next", "Find First", "Find All ", "  Clear  ", " Cancel  "};
    const Role roles[] = {kNext, kFirst, kAll, kClear, kCancel};
    for (int b = 0; b < 5; ++b) *f++ = WIN_DialogButton(1 + 10 * b, full ? 8 : 3, buttons[b], FindField, roles[b]);
    *f = FormField{};
    return WIN_OpenDialogForm(g_find.fields, "Analyzer Find", kDialogId);
}

WindowRecord* TRACE_OpenGotoDialog(TraceSource* s) {
    const std::string group = GroupWord(s);
    g_goto.prefix = group + "GOTO ";
    g_goto.options = FileAndHt(s);
    // Track goes by time when both low view flags are clear, else by record.
    const bool timed = s && (s->viewFlags & 3) == 0;
    // One target for each label, in the same order. First and Last are extreme numbers that GOTO
    // clamps to the first and last record.
    g_goto.targets = {"-1000000000.", "1000000000.", "0.", group + "REF()", "0.0s", timed ? "track.time()" : "track.record()"};
    FormField* f = g_goto.fields;
    *f++ = WIN_DialogText(1, 0, 30, g_goto.text, kTextSize, GotoField, kGotoText);
    *f++ = WIN_DialogFrame(0, 1, 32, 3, " Record / Time");
    for (std::uint32_t b = 0; b < std::size(kGotoLabels); ++b) {
        *f = WIN_DialogButton(1 + 10 * static_cast<int>(b % 3), 2 + static_cast<int>(b / 3), kGotoLabels[b], GotoField, kGotoButton);
        f->value = b, ++f;
    }
    *f++ = WIN_DialogButton(1, 4, " Cancel  ", GotoField, kCancel);
    *f = FormField{};
    return WIN_OpenDialogForm(g_goto.fields, "Analyzer Goto", kDialogId);
}

// The Expert texts need no reset here, since opening the Find dialog derives them from the
// expression.
void TRACE_ResetDialogsForTests() {
    g_find.expression[0] = 0;
    g_find.back = 0;
}
