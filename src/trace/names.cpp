/*
 * Keeps user names, options, words and groups for input lines in sets, and runs the commands, list
 * window and store lines that work on them. NAME_DispatchSet makes a set the current one, and the
 * command handlers then parse their arguments, turn line texts into references and write through
 * Cur(). Changes made by commands end in Changed, which calls the set's callback and marks its
 * list windows for redraw. Window callbacks run outside that scope and find their set by the
 * window record. Without a scope the simulator's set is current.
 */
#include "trace/names.h"

#include <algorithm>
#include <cctype>
#include <iterator>

#include "core/args.h"
#include "core/error.h"
#include "core/store.h"
#include "link/backend.h"
#include "trace/item_ops.h"
#include "trace/items.h"
#include "trace/list.h"
#include "trace/source.h"
#include "win/output.h"
#include "win/window.h"

namespace {

constexpr int kLabelWidth = 12;
constexpr int kFixedColumns = 13;   // the identifier right-aligned, then the separator

constexpr int kLongestName = 12;    // with the class prefix
constexpr int kWordLength = 64;     // longer words are read whole to be refused as names
constexpr ScreenCell kSeparator = 0xC400u | 0x10u;

// The integrator's lines by their names: the pods' lines, then their clocks.
std::vector<std::string> IntegratorIds() {
    std::vector<std::string> ids;
    for (const TraceIntegratorLine& l : TRACE_IntegratorLines()) ids.push_back(l.id);
    return ids;
}

// Decides which classes of the simulator's set can be reached. The lines themselves exist from the
// start, so names given to a class survive while its instrument is away.
NameInstruments g_instruments;

// Whether a class's lines exist: port lines with the simulator's Analyzer or the port analyzer,
// extension lines with either instrument (not on the older emulator), SOC lines with the probe's
// line set, integrator lines with the integrator.
bool SimClassAvailable(char letter) {
    constexpr std::uint32_t kOldEmulator = 0x400;
    switch (letter) {
        case 'p': return TRACE_AnalyzerPresent() || g_instruments.portLines;
        case 'x': return (g_instruments.portLines || g_instruments.socLines) && !(LINK_SystemKind() & kOldEmulator);
        case 's': return g_instruments.socLines;
        case 'i': return g_instruments.integrator;
        default: return false;
    }
}

void SimChanged() { TRACE_RefreshNameItems(); }

// The flags after the identifiers are options, sync, edges and members: only p lines may go into
// words and groups, x lines offer Sync, and i lines offer the falling and rising transients.
NameSetConfig SimConfig() {
    NameSetConfig c;
    // p: the simulator's port lines (the first class: references are line numbers), x: extension
    // lines, s: SOC lines, i: integrator lines.
    c.classes = {{'p', NAME_Numbered(NAME_PORT_LINES), true, false, false, true},
                 {'x', NAME_Numbered(NAME_EXT_LINES), true, true, false, false},
                 {'s', NAME_Numbered(NAME_SOC_LINES), true, false, false, false},
                 {'i', IntegratorIds(), true, false, true, false}};
    c.available = SimClassAvailable;
    c.changed = SimChanged;
    return c;
}

// Built at the first call and then kept, so the integrator's identifiers are read once, at that
// moment.
NameSet& Sim() {
    static NameSet set = NAME_MakeSet(SimConfig());
    return set;
}

// The set the command being run (or the window being drawn) acts on.
NameSet* g_current = nullptr;
NameSet& Cur() { return g_current ? *g_current : Sim(); }
// Filled by ListCommand and not emptied when windows close, so a set that has shown a list must
// outlive the window callbacks that search here.
std::vector<NameSet*> g_sets;   // every set with a list window

using UseSet = NameSetScope;

bool ClassAvailable(const NameSet& set, const NameClass& c) {
    return !set.config.available || set.config.available(c.spec.letter);
}

// An unknown letter and a class whose instrument is absent both give -1, so commands refuse the
// lines of an absent instrument just like misspelt ones.
int ClassIndex(char letter) {
    NameSet& set = Cur();
    for (std::size_t i = 0; i < set.classes.size(); ++i)
        if (set.classes[i].spec.letter == letter) return ClassAvailable(set, set.classes[i]) ? static_cast<int>(i) : -1;
    return -1;
}

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// A keyword typed as its short form, or as its long form cut no shorter than the short one, in
// any case.
bool IsKeyword(const std::string& word, const char* shortForm, const char* longForm) {
    // With "NT" and "NOTRANSIENT", "no" passes (two characters that begin the long form) and "n"
    // is too short. An empty word matches nothing, because the short forms have at least one
    // character.
    const std::string w = Upper(word), l = longForm;
    if (w == shortForm) return true;
    return w.size() >= std::char_traits<char>::length(shortForm) && w.size() <= l.size() &&
           l.compare(0, w.size(), w) == 0;
}

// Only the text is lower-cased, so the letter must be passed in lower case. A bare "w." counts as
// prefixed and leaves an empty rest for the caller to deal with.
bool HasPrefix(const std::string& text, char letter) {
    return text.size() >= 2 && std::tolower(static_cast<unsigned char>(text[0])) == letter && text[1] == '.';
}

// A name of the class: "c." put in front unless given, the rest upper-cased; 3..12 characters
// with neither '.' nor '/' behind the prefix ("##cbf_serror" otherwise).
std::string ClassName(const std::string& text, char letter) {
    // With letter 'w', both "data" and "W.data" become "w.DATA". The two prefix characters count
    // towards the limit, so at most 10 remain for the rest. A prefix of another class keeps its
    // dot and is refused for it.
    const std::string rest = HasPrefix(text, letter) ? text.substr(2) : text;
    if (rest.empty() || rest.size() + 2 > kLongestName || rest.find_first_of("./") != std::string::npos)
        CBF_RaiseError("##cbf_serror");
    return std::string{letter, '.'} + Upper(rest);
}

// An empty result tells the callers that no word was left, which is how the member loops end.
std::string Word(const CommandEntry* prompt) {
    char word[kWordLength + 1] = {};
    CBF_ReadWordArg(kWordLength, prompt, word);
    return word;
}

const CommandEntry kLinePrompt[] = {{CMD_REMEMBER, nullptr, nullptr, " <line>  ", 0, nullptr, nullptr},
                                    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr}};
const CommandEntry kNamePrompt[] = {{CMD_REMEMBER, nullptr, nullptr, " <name>  ", 0, nullptr, nullptr},
                                    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr}};

// A line of the current set by "c." and its fixed identifier or its user's name.
struct LineRef {
    // Null when no line was found; check it before using the accessors, which go straight through
    // the pointer and the index.
    NameClass* cls = nullptr;
    int classIndex = -1;
    int index = -1;
    NameLine& line() const { return cls->lines[static_cast<std::size_t>(index)]; }
    const std::string& id() const { return cls->spec.ids[static_cast<std::size_t>(index)]; }
    int ref() const { return classIndex * NAME_CLASS_STRIDE + index; }
    char letter() const { return cls->spec.letter; }
};

LineRef RefOf(NameSet& set, int ref) {
    const int c = ref / NAME_CLASS_STRIDE, i = ref % NAME_CLASS_STRIDE;
    if (ref < 0 || c >= static_cast<int>(set.classes.size()) || i >= static_cast<int>(set.classes[static_cast<std::size_t>(c)].lines.size()))
        return {};
    return {&set.classes[static_cast<std::size_t>(c)], c, i};
}

LineRef FindLine(const std::string& text) {
    // At least one character must follow the dot: an empty rest would match the first line that
    // has no user name.
    if (text.size() <= 2 || text[1] != '.') return {};
    const int c = ClassIndex(static_cast<char>(std::tolower(static_cast<unsigned char>(text[0]))));
    if (c < 0) return {};
    NameClass& cls = Cur().classes[static_cast<std::size_t>(c)];
    // The comparison is exact from here on, so the fixed identifiers have to be in upper case, as
    // ClassName makes the user names.
    const std::string rest = Upper(text.substr(2));
    for (std::size_t i = 0; i < cls.spec.ids.size(); ++i)
        if (cls.spec.ids[i] == rest) return {&cls, c, static_cast<int>(i)};
    for (std::size_t i = 0; i < cls.lines.size(); ++i)
        if (cls.lines[i].name == rest) return {&cls, c, static_cast<int>(i)};
    return {};
}

LineRef LineArg(const std::string& text) {
    const LineRef ref = FindLine(text);
    if (!ref.cls) CBF_RaiseError("##cbf_serror");
    return ref;
}

// A line that words and groups take (the simulator's: the port lines it records).
int MemberLineArg(const std::string& text) {
    const LineRef ref = LineArg(text);
    if (!ref.cls->spec.members) CBF_RaiseError("##cbf_serror");
    return ref.ref();
}

std::string LineName(const LineRef& ref) {
    return std::string(1, ref.letter()) + "." + (ref.line().name.empty() ? ref.id() : ref.line().name);
}

// The match is exact, so pass the stored form: lower-case prefix, upper-case rest. The pointer is
// into the list and holds until the list is next changed.
template <typename T>
T* Find(std::vector<T>& list, const std::string& name) {
    for (T& e : list)
        if (e.name == name) return &e;
    return nullptr;
}

// Works on the current set, so code outside a command must open a scope on the set it changed
// first. The callback runs before the windows are marked.
void Changed() {
    NameSet& set = Cur();
    if (set.config.changed) set.config.changed();
    for (const WindowRecord* w : set.windows) const_cast<WindowRecord*>(w)->changeFlags |= WIN_CH_REDRAW;
}

void ResetAllLines(NameSet& set) {
    // The vectors keep their size, so references held by words and groups still point at existing
    // lines.
    for (NameClass& c : set.classes) std::fill(c.lines.begin(), c.lines.end(), NameLine{});
}

// The polarity, configuration and colour words of NAME.Set: every class with options takes
// Transient and NoTransient, some classes Sync or the falling and rising ones; a class without
// options only the polarity.
void ReadLineOptions(const NameClassSpec& spec, NameLine& to) {
    // The three kinds of word are optional but have a fixed order. One word is read ahead, and a
    // word that does not fit one step is tried at the next. "- T R" gives inverted, Transient and
    // red. What is not given keeps the value already in the line.
    std::string w = Word(nullptr);
    if (w == "+" || w == "-") {
        to.inverted = w == "-";
        w = Word(nullptr);
    }
    if (!spec.options) {
        if (!w.empty()) CBF_RaiseError("##cbf_serror");
        return;
    }
    struct Configuration {
        const char *shortForm, *longForm;
        std::uint8_t value;
        bool NameClassSpec::*only;   // the class flag that offers it, null every class
    };
    static const Configuration kConfigurations[] = {
        {"T", "TRANSIENT", NAME_TRANSIENT, nullptr}, {"NT", "NOTRANSIENT", NAME_NOTRANSIENT, nullptr},
        {"FT", "FALLINGTRANSIENT", NAME_FALLING, &NameClassSpec::edges},
        {"RT", "RISINGTRANSIENT", NAME_RISING, &NameClassSpec::edges},
        {"S", "SYNC", NAME_SYNC, &NameClassSpec::sync},
    };
    // Configurations are tried before colours, so "NO", which begins both NOTRANSIENT and NORMAL,
    // is taken as the former; "N" is too short for it and falls through to the colour.
    for (const Configuration& c : kConfigurations) {
        if ((c.only && !(spec.*c.only)) || !IsKeyword(w, c.shortForm, c.longForm)) continue;
        to.configuration = c.value;
        w = Word(nullptr);
        break;
    }
    if (IsKeyword(w, "N", "NORMAL")) to.colour = NAME_NORMAL;
    else if (IsKeyword(w, "R", "RED")) to.colour = NAME_RED;
    else if (IsKeyword(w, "M", "MARK")) to.colour = NAME_MARK;
    else if (!w.empty()) CBF_RaiseError("##cbf_serror");
}

void Select(const LineRef& ref) {
    Cur().selected = ref.index;
    Cur().selectedClass = ref.classIndex;
}

int SetCommand(CommandValue) {
    const LineRef ref = LineArg(Word(kLinePrompt));
    // The arguments are applied to a copy, which is stored after the whole line has parsed and
    // only in execute mode. An error halfway, or a mere syntax check, leaves the line as it was.
    NameLine changed = ref.line();
    const std::string given = Word(kNamePrompt);
    CBF_SkipBlanks();
    // The line alone, or with "," only, opens the dialog for it.
    if ((given.empty() || given == ",") && CBF_AtArgumentEnd()) {
        if (!CBF_ExecuteMode()) return 0;
        Select(ref);
        NAME_OpenChangeDialog();
        return 1;
    }
    // A comma keeps the present name, so "p.5 , -" changes the polarity alone.
    if (!given.empty() && given != ",") {
        std::string name = given;
        // A trailing minus is short for the inverted polarity: "clk-" stores the name CLK,
        // inverted. A name without it does not turn the polarity back; that takes a separate "+".
        if (name.back() == '-') {
            changed.inverted = true;
            name.pop_back();
        }
        // ClassName is used for its checks and upper-casing; the prefix is cut off again because a
        // NameLine holds the bare name.
        changed.name = ClassName(name, ref.letter()).substr(2);
    }
    ReadLineOptions(ref.cls->spec, changed);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    ref.line() = changed;
    Select(ref);
    Changed();
    return 1;
}

int SelectCommand(CommandValue) {
    const LineRef ref = LineArg(Word(kLinePrompt));
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    Select(ref);
    Changed();
    return 1;
}

const NameGroup* FindGroup(const std::string& name) {
    const std::string rest = HasPrefix(name, 'g') ? name.substr(2) : name;
    return Find(Cur().groups, "g." + Upper(rest));
}

// The lines a member of a word stands for: a line, a word's lines or, where groups nest, a
// group's lines.
void AppendLines(const std::string& member, std::vector<int>& lines, int depth = 0) {
    // The w and g prefixes are tested before line classes, so a class with one of these letters
    // could not be reached here.
    if (HasPrefix(member, 'w')) {
        const NameWord* w = NAME_FindWordIn(Cur(), member);
        if (!w) CBF_RaiseError("##cbf_serror");
        // A word copies the line references of a member word, so redefining that member later does
        // not alter this one.
        lines.insert(lines.end(), w->lines.begin(), w->lines.end());
        return;
    }
    if (Cur().config.groupsInGroups && HasPrefix(member, 'g')) {
        const NameGroup* g = FindGroup(member);
        // The depth limit ends the recursion should groups name each other in a circle.
        if (!g || depth > 16) CBF_RaiseError("##cbf_serror");
        for (const NameMember& m : g->members) {
            if (m.word.empty()) lines.push_back(m.line);
            else AppendLines(m.word, lines, depth + 1);
        }
        return;
    }
    // Where groups do not nest, a "g." member arrives here as well. The simulator's set has no
    // class g, so it is refused as an unknown line.
    lines.push_back(MemberLineArg(member));
}

// Stores a word or group over the one of its name, else in a new slot while the set has one.
template <typename T>
void Store(std::vector<T>& list, const T& entry) {
    // Replacing needs no free slot, so a full set can still redefine its entries. With two slots,
    // both used, a third name raises the error while either stored name can be written again.
    if (T* old = Find(list, entry.name)) {
        *old = entry;
        return;
    }
    if (Cur().config.slots && list.size() >= Cur().config.slots) CBF_RaiseError("##name_slotsfull");
    list.push_back(entry);
}

int WordCommand(CommandValue) {
    const std::string given = Word(kNamePrompt);
    NameWord word;
    if (!given.empty()) word.name = ClassName(given, 'w');
    // The first word of the command is taken as the name, so a word with members has one too; an
    // empty name can only reach the dialog. Unknown members raise their error during a syntax
    // check as well.
    for (std::string m = Word(nullptr); !m.empty(); m = Word(nullptr)) AppendLines(m, word.lines);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 1;
    // Without members: the dialog, for the word named.
    if (word.lines.empty()) {
        NAME_OpenWordDialog(false, word.name);
        return 1;
    }
    Store(Cur().words, word);
    Changed();
    return 1;
}

int GroupCommand(CommandValue) {
    const std::string given = Word(kNamePrompt);
    NameGroup group;
    if (!given.empty()) group.name = ClassName(given, 'g');
    for (std::string m = Word(nullptr); !m.empty(); m = Word(nullptr)) {
        if (HasPrefix(m, 'w')) {
            const NameWord* w = NAME_FindWordIn(Cur(), m);
            if (!w) CBF_RaiseError("##cbf_serror");
            // Kept by name, not by its lines, so the group follows a later redefinition of the
            // word.
            group.members.push_back(NameMember{w->name, -1});
        } else if (Cur().config.groupsInGroups && HasPrefix(m, 'g')) {
            // A group named in a group gives its members.
            const NameGroup* g = FindGroup(m);
            if (!g) CBF_RaiseError("##cbf_serror");
            // The members are copied now and later changes to that group do not follow. As the new
            // group is stored last, "g.A g.A p.5" adds p.5 to the existing g.A.
            group.members.insert(group.members.end(), g->members.begin(), g->members.end());
        } else {
            group.members.push_back(NameMember{"", MemberLineArg(m)});
        }
    }
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 1;
    if (group.members.empty()) {
        NAME_OpenWordDialog(true, group.name);
        return 1;
    }
    Store(Cur().groups, group);
    Changed();
    return 1;
}

int DeleteCommand(CommandValue) {
    const std::string name = Word(kNamePrompt);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode() || name.empty()) return 0;
    // Store keeps names unique within a list, so at most one entry goes. An unchanged size means
    // that there was no such name, which is an error.
    const auto erase = [&](auto& list, char letter) {
        const std::string n = ClassName(name, letter);
        const auto before = list.size();
        list.erase(std::remove_if(list.begin(), list.end(), [&](const auto& e) { return e.name == n; }), list.end());
        if (list.size() == before) CBF_RaiseError("##cbf_serror");
    };
    // The prefix decides what is deleted: text without "w." or "g." has to name a line, whose name
    // and options then return to their defaults.
    if (HasPrefix(name, 'w')) erase(Cur().words, 'w');
    else if (HasPrefix(name, 'g')) erase(Cur().groups, 'g');
    else LineArg(name).line() = NameLine{};
    Changed();
    return 1;
}

int ResetCommand(CommandValue) {
    const std::string line = Word(kLinePrompt);
    // An empty LineRef stands for "no line given" and selects the full reset below. A line that
    // was given but is unknown has already raised its error in LineArg.
    const LineRef ref = line.empty() ? LineRef{} : LineArg(line);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    if (!ref.cls) {
        ResetAllLines(Cur());
        Cur().words.clear();
        Cur().groups.clear();
        // Only the full reset drops the selection; resetting one line leaves it, even on that
        // line.
        Cur().selected = -1;
    } else {
        ref.line() = NameLine{};
    }
    Changed();
    return 1;
}

// ---- the name list window ---------------------------------------------------------------------

std::string Centred(const std::string& text) {
    // "w.LOW" has 5 characters: (12 - 5) / 2 = 3 blanks in front, and the resize adds 4 behind. An
    // odd blank goes to the right, and text over 12 characters is cut to keep the separators in
    // line.
    const int pad = std::max(0, kLabelWidth - static_cast<int>(text.size())) / 2;
    std::string s = std::string(static_cast<std::size_t>(pad), ' ') + text;
    s.resize(kLabelWidth, ' ');
    return s;
}

// Unlike Centred this does not cut, so text longer than the label width would push the separator
// to the right.
std::string RightAligned(const std::string& text) {
    return std::string(static_cast<std::size_t>(std::max(0, kLabelWidth - static_cast<int>(text.size()))), ' ') + text;
}

const char* ConfigurationText(std::uint8_t c) {
    // Indexed by the NAME_TRANSIENT to NAME_RISING values, so the order must follow that enum.
    // Entry 0 belongs to none of them.
    static const char* const kTexts[] = {"", " Transient", " Sync", " NoTransient", " FallingTransient",
                                         " RisingTransient"};
    return c < std::size(kTexts) ? kTexts[c] : "";
}

struct Row {
    std::string fixed, label, rest;
};

// Builds the whole list anew: words, groups, then the lines of the available classes. The set is
// passed in because redraws run outside a command, when Cur() may be another set.
std::vector<Row> Rows(NameSet& set) {
    std::vector<Row> rows;
    for (const NameWord& w : set.words) {
        Row r{RightAligned("word"), Centred(w.name), ""};
        for (int l : w.lines) r.rest += " " + NAME_RefName(set, l);
        rows.push_back(r);
    }
    for (const NameGroup& g : set.groups) {
        Row r{RightAligned("group"), Centred(g.name), ""};
        for (const NameMember& m : g.members) r.rest += " " + NAME_MemberName(set, m);
        rows.push_back(r);
    }
    for (std::size_t k = 0; k < set.classes.size(); ++k) {
        NameClass& c = set.classes[k];
        // The index k still counts skipped classes, so references stay the same whichever
        // instruments are present.
        if (!ClassAvailable(set, c)) continue;
        for (std::size_t i = 0; i < c.lines.size(); ++i) {
            const NameLine& l = c.lines[i];
            const LineRef ref{&c, static_cast<int>(k), static_cast<int>(i)};
            rows.push_back(Row{RightAligned(std::string(1, c.spec.letter) + "." + c.spec.ids[i]), Centred(LineName(ref)),
                               std::string(l.inverted ? " - " : " + ") + (c.spec.options ? ConfigurationText(l.configuration) : "")});
        }
    }
    return rows;
}

NameSet* SetOfWindow(const WindowRecord* w) {
    for (NameSet* s : g_sets)
        if (std::find(s->windows.begin(), s->windows.end(), w) != s->windows.end()) return s;
    return nullptr;
}

int Redraw(WindowRecord* w) {
    NameSet* set = SetOfWindow(w);
    if (!set) return 0;
    // The labels stand on the last header line (the GUI shows its bar in place of the first).
    const int header = w->maxHeaderLines - 1;
    WIN_SelectOutputArea(0);
    WIN_SetPosition(0, header);
    WIN_PutText(RightAligned("pin"));
    WIN_PutCell(kSeparator);
    WIN_SelectOutputArea(1);
    WIN_SetPosition(0, header);
    // Four letters and eight blanks fill the label width, which puts the separator above the one
    // in the body.
    WIN_PutText(std::string("name") + std::string(kLabelWidth - 4, ' '));
    WIN_PutCell(kSeparator);
    if (set->config.polarityColumn) {
        WIN_PutText("pol");
        WIN_PutCell(kSeparator);
    }
    WIN_PutText("configuration");
    WIN_FillToEndOfLine(WIN_BlankCell());
    const std::vector<Row> rows = Rows(*set);
    // Runs over the buffer's lines, not the rows: lines past the last row are blanked, which
    // clears what a longer list left there.
    for (int line = 0; line < w->bufferLines; ++line) {
        const std::size_t at = static_cast<std::size_t>(w->scrollLine) + static_cast<std::size_t>(line);
        // The body's areas count lines of the whole content, the window's from its scroll line.
        WIN_SelectOutputArea(2);
        WIN_SetPosition(0, w->scrollLine + line);
        if (at < rows.size()) {
            WIN_PutText(rows[at].fixed);
            WIN_PutCell(kSeparator);
        }
        WIN_FillToEndOfLine(WIN_BlankCell());
        WIN_SelectOutputArea(3);
        WIN_SetPosition(0, w->scrollLine + line);
        if (at < rows.size()) {
            WIN_PutText(rows[at].label);
            WIN_PutCell(kSeparator);
            WIN_PutText(rows[at].rest);
        }
        WIN_FillToEndOfLine(WIN_BlankCell());
    }
    // Set at each redraw, because the number of rows changes with words, groups and the
    // instruments present.
    w->contentHeight = static_cast<std::int32_t>(rows.size());
    w->contentWidth = set->config.windowWidth;
    return 1;
}

void Destroyed(WindowRecord* w) {
    // Takes the record out of the set so that Changed no longer writes to a closed window.
    // SetOfWindow has just found it there, so the inner search succeeds.
    if (NameSet* set = SetOfWindow(w)) set->windows.erase(std::find(set->windows.begin(), set->windows.end(), w));
}

// The window's bar: each button runs its command as a typed line would.
constexpr std::uint32_t B = CMD_SOFTKEY;
const CommandEntry kButtons[] = {
    {B, "name.res", "", " Delete  ", 0, nullptr, "[:removeall]Delete"},
    {B, "STOre * NAME", "", " Store   ", 0, nullptr, "[:save]Store..."},
    {B, "NAME.WORD", "", "  Word   ", 0, nullptr, "[:namenew]Word..."},
    {B, "NAME.GROUP", "", "  Group  ", 0, nullptr, "[:namenew]Group..."},
    {B, "POD", "", "  Pods   ", 0, nullptr, "[:config]Pods..."},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

int ListCommand(CommandValue) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    NameSet& set = Cur();
    // Without a window nothing is registered. Both lists are needed afterwards: the set's own for
    // marking redraws, and g_sets for leading a window back to its set.
    if (WindowRecord* w = TRACE_OpenTextWindow(set.config.windowTitle, kFixedColumns, 2, set.config.windowWidth, Redraw,
                                               Destroyed, kButtons)) {
        set.windows.push_back(w);
        if (std::find(g_sets.begin(), g_sets.end(), &set) == g_sets.end()) g_sets.push_back(&set);
    }
    return 1;
}

constexpr std::uint32_t S = CMD_SUBCOMMAND;
// One table serves all sets. Its handlers work on Cur(), so it has to be dispatched with the
// wanted set in scope, as NAME_DispatchSet does.
CommandEntry kNameTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {S, "", "LIST", "  LIST   ", 0, ListCommand, "emu:name"},
    {S, "S", "SET", "   Set   ", 0, SetCommand, "emu:name.s"},
    {S, "SEL", "SELECT", " SELect  ", 0, SelectCommand, "emu:name.sel"},
    {S, "W", "WORD", "  Word   ", 0, WordCommand, "emu:name.w"},
    {S, "G", "GROUP", "  Group  ", 0, GroupCommand, "emu:name.g"},
    {S, "D", "DELETE", " Delete  ", 0, DeleteCommand, "emu:name.d"},
    {S, "RES", "RESET", "  RESet  ", 0, ResetCommand, "emu:name.res"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

}  // namespace

std::vector<std::string> NAME_Numbered(int n) {
    std::vector<std::string> ids;
    for (int i = 0; i < n; ++i) ids.push_back(std::to_string(i));
    return ids;
}

NameSet NAME_MakeSet(NameSetConfig config) {
    NameSet set;
    set.config = std::move(config);
    // Reads the stored configuration, since the parameter has been moved from. The lines are sized
    // to the identifiers, and LineRef relies on one index fitting both vectors.
    for (const NameClassSpec& spec : set.config.classes) {
        set.classes.push_back(NameClass{spec, {}});
        set.classes.back().lines.resize(spec.ids.size());
    }
    return set;
}

int NAME_DispatchSet(NameSet& set) {
    UseSet use(set);
    return CBF_DispatchGroup(CBF_TableValue(kNameTable));
}

void NAME_ResetSet(NameSet& set) {
    // Needed for Changed, which would otherwise notify and redraw whichever set happens to be
    // current.
    UseSet use(set);
    ResetAllLines(set);
    set.words.clear();
    set.groups.clear();
    set.selected = -1;
    Changed();
}

const NameClass* NAME_ClassOf(const NameSet& set, int ref) { return RefOf(const_cast<NameSet&>(set), ref).cls; }

// The constness is cast away just to share RefOf; the result is handed out as const again.
const NameLine* NAME_LineOf(const NameSet& set, int ref) {
    const LineRef r = RefOf(const_cast<NameSet&>(set), ref);
    return r.cls ? &r.line() : nullptr;
}

std::string NAME_RefName(const NameSet& set, int ref) {
    const LineRef r = RefOf(const_cast<NameSet&>(set), ref);
    return r.cls ? LineName(r) : "";
}

const NameWord* NAME_FindWordIn(const NameSet& set, const std::string& name) {
    // "low", "w.low" and "W.Low" all find "w.LOW".
    const std::string rest = HasPrefix(name, 'w') ? name.substr(2) : name;
    return Find(const_cast<NameSet&>(set).words, "w." + Upper(rest));
}

const NameGroup* NAME_FindGroupIn(const NameSet& set, const std::string& name) {
    const std::string rest = HasPrefix(name, 'g') ? name.substr(2) : name;
    return Find(const_cast<NameSet&>(set).groups, "g." + Upper(rest));
}

std::string NAME_MemberName(const NameSet& set, const NameMember& m) {
    return m.word.empty() ? NAME_RefName(set, m.line) : m.word;
}

NameSet& NAME_CurrentSet() { return Cur(); }
NameSet& NAME_SimSet() { return Sim(); }

// The previous set is remembered, so scopes can nest and must end in reverse order.
NameSetScope::NameSetScope(NameSet& set) : before(g_current) { g_current = &set; }
NameSetScope::~NameSetScope() { g_current = before; }

const NameInstruments& NAME_InstrumentsPresent() { return g_instruments; }

void NAME_SetInstruments(const NameInstruments& present) {
    // Compared before the new state is stored, while the rebuild and Changed come after it so that
    // they work with the new instruments.
    const bool socChanged = present.socLines != g_instruments.socLines;
    g_instruments = present;
    if (socChanged) TRACE_RebuildSimItemTables();   // the Soc group follows the probe's line set
    UseSet use(Sim());
    Changed();
}

NameSelection NAME_Selected() {
    NameSet& set = Cur();
    // With nothing selected, -1 makes RefOf give an empty reference. A selection in a class that
    // is now unavailable counts as none, but is kept and shows again when the instrument returns.
    const LineRef ref = RefOf(set, set.selected < 0 ? -1 : set.selectedClass * NAME_CLASS_STRIDE + set.selected);
    if (!ref.cls || !ClassAvailable(set, *ref.cls)) return {};
    return {ref.letter(), ref.id(), ref.line()};
}

std::string NAME_NeighbourLine(int step) {
    NameSet& set = Cur();
    const LineRef ref = RefOf(set, set.selected < 0 ? -1 : set.selectedClass * NAME_CLASS_STRIDE + set.selected);
    if (!ref.cls || !ClassAvailable(set, *ref.cls)) return "";
    const int n = static_cast<int>(ref.cls->spec.ids.size());
    int at = ref.index + step;
    if (set.config.stepping) {
        if (at < 0 || at >= n) return "";
    } else {
        at = (at % n + n) % n;
    }
    // The fixed identifier is returned, not the user's name, so the text stays valid when the line
    // is renamed.
    return std::string(1, ref.letter()) + "." + ref.cls->spec.ids[static_cast<std::size_t>(at)];
}

std::vector<std::string> NAME_MemberNames() {
    NameSet& set = Cur();
    std::vector<std::string> out;
    for (const NameWord& w : set.words) out.push_back(w.name);
    if (set.config.groupsInGroups)
        for (const NameGroup& g : set.groups) out.push_back(g.name);
    for (std::size_t k = 0; k < set.classes.size(); ++k) {
        const NameClass& c = set.classes[k];
        // Mirrors MemberLineArg and ClassIndex, so the lines offered are ones that the word and
        // group commands accept.
        if (!c.spec.members || !ClassAvailable(set, c)) continue;
        for (std::size_t i = 0; i < c.lines.size(); ++i)
            out.push_back(NAME_RefName(set, static_cast<int>(k) * NAME_CLASS_STRIDE + static_cast<int>(i)));
    }
    return out;
}

// There is no range check: the line must lie between 0 and NAME_PORT_LINES - 1. Port lines have to
// stay the first class for this.
const NameLine& NAME_Line(int line) { return Sim().classes[0].lines[static_cast<std::size_t>(line)]; }
const std::vector<NameWord>& NAME_Words() { return Sim().words; }
const std::vector<NameGroup>& NAME_Groups() { return Sim().groups; }

std::string NAME_LineName(int line) { return NAME_RefName(Sim(), line); }

int NAME_FindLine(const std::string& text) {
    // FindLine searches the current set, which may be another device's while one of its commands
    // runs.
    UseSet use(Sim());
    const LineRef r = FindLine(text);
    // Lines of the other classes give -1, since callers expect a plain port line number.
    return r.cls && r.classIndex == 0 ? r.index : -1;
}

const NameWord* NAME_FindWord(const std::string& name) { return NAME_FindWordIn(Sim(), name); }

std::uint32_t NAME_WordValue(const NameWord& word, const std::uint8_t (*ports)[32]) {
    std::uint32_t v = 0;
    for (int l : word.lines) {
        const std::uint8_t byte = ports[l >> 8][(l & 0xFF) >> 3];
        // Each line pushes the earlier ones up, so the first ends as the top bit. Beyond 32 lines
        // the first ones are shifted out. The line's polarity is not applied.
        v = v << 1 | ((byte >> (l & 7)) & 1);
    }
    return v;
}

void NAME_Reset() { NAME_ResetSet(Sim()); }

void NAME_ResetForTests() {
    NameSet& set = Sim();
    ResetAllLines(set);
    set.words.clear();
    set.groups.clear();
    set.selected = -1;
    // The window records are forgotten without being touched; Changed is not called here, as it
    // would write to them.
    set.windows.clear();
    const bool soc = g_instruments.socLines;
    g_instruments = NameInstruments{};
    if (soc) TRACE_RebuildSimItemTables();
    g_current = nullptr;
    TRACE_RefreshNameItems();
}

int NAME_Group(CommandValue) { return NAME_DispatchSet(Sim()); }

void NAME_StoreWordsAndGroups(const NameSet& set) {
    // Words come before groups because NAME.GROUP looks up its member words when the lines are run
    // again.
    for (const NameWord& w : set.words) {
        std::string line = "NAME.WORD " + w.name;
        for (int l : w.lines) line += " " + NAME_RefName(set, l);
        COM_StoreLine(line.c_str());
    }
    for (const NameGroup& g : set.groups) {
        std::string line = "NAME.GROUP " + g.name;
        for (const NameMember& m : g.members) line += " " + NAME_MemberName(set, m);
        COM_StoreLine(line.c_str());
    }
}

int NAME_StoreSettings(CommandValue) {
    // The reset makes a replay start from defaults, which is why lines at their defaults can be
    // left out below.
    COM_StoreLine("NAME.RESET");
    // Indexed by the configuration value, with Transient left empty as the default. The words must
    // remain ones that ReadLineOptions accepts.
    static const char* const kConfigurations[] = {"", "", " SYNC", " NOTRANSIENT", " FALLINGTRANSIENT",
                                                  " RISINGTRANSIENT"};
    static const char* const kColours[] = {"", " RED", " MARK"};
    NameSet& set = Sim();
    for (const NameClass& c : set.classes)
        for (std::size_t i = 0; i < c.lines.size(); ++i) {
            const NameLine& l = c.lines[i];
            if (l.name.empty() && !l.inverted && l.configuration == NAME_TRANSIENT && l.colour == NAME_NORMAL) continue;
            const std::string prefix(1, c.spec.letter);
            const std::string line = "NAME.SET " + Upper(prefix) + "." + c.spec.ids[i] + " " +
                                     (l.name.empty() ? "," : prefix + "." + l.name) + (l.inverted ? " -" : "") +
                                     kConfigurations[l.configuration] + kColours[l.colour];
            COM_StoreLine(line.c_str());
        }
    // Has to follow the NAME.SET lines: members are written by their current names, which a replay
    // can resolve only once those are set.
    NAME_StoreWordsAndGroups(set);
    return 1;
}
