#include "trace/names.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <map>

#include "core/args.h"
#include "core/error.h"
#include "core/store.h"
#include "link/backend.h"
#include "trace/analyzer.h"
#include "trace/items.h"
#include "trace/list.h"
#include "win/output.h"
#include "win/window.h"

namespace {

constexpr int kLabelWidth = 12;
constexpr int kFixedColumns = 13;   // the identifier right-aligned, then the separator
constexpr int kWidth = 80;
constexpr int kLongestName = 12;    // with the class prefix
constexpr int kWordLength = 64;     // longer words are read whole to be refused as names
constexpr ScreenCell kSeparator = 0xC400u | 0x10u;

// A class of named lines: its letter, its lines' fixed identifiers and their names and options.
struct LineClass {
    char letter;
    std::vector<std::string> ids;
    std::vector<NameLine> lines;
};

// The integrator's pods A-F and J-O with 16 lines each, then a clock line per pod.
std::vector<std::string> IntegratorIds() {
    std::vector<std::string> ids;
    const std::string pods = "ABCDEFJKLMNO";
    for (char pod : pods)
        for (int n = 0; n < 16; ++n) ids.push_back(std::string(1, pod) + std::to_string(n));
    for (char pod : pods) ids.push_back(std::string("CLK") + pod);
    return ids;
}
std::vector<std::string> Numbered(int n) {
    std::vector<std::string> ids;
    for (int i = 0; i < n; ++i) ids.push_back(std::to_string(i));
    return ids;
}

struct Names {
    // p: the simulator's port lines (index 0), x: extension lines, s: SOC lines, i: integrator lines.
    LineClass classes[4] = {{'p', Numbered(NAME_PORT_LINES), {}}, {'x', Numbered(NAME_EXT_LINES), {}},
                            {'s', Numbered(NAME_SOC_LINES), {}}, {'i', IntegratorIds(), {}}};
    std::vector<NameWord> words;
    std::vector<NameGroup> groups;
    int selected = -1;   // the line NAME.SELect chose
    char selectedClass = 'p';
    Names() {
        for (LineClass& c : classes) c.lines.resize(c.ids.size());
    }
};
Names g_names;
NameInstruments g_instruments;

LineClass& PortClass() { return g_names.classes[0]; }

// Whether a class's lines exist: port lines with the simulator's Analyzer or the port analyzer,
// extension lines with either instrument (not on the older emulator), SOC lines with the probe's
// line set, integrator lines with the integrator.
bool ClassAvailable(char letter) {
    constexpr std::uint32_t kOldEmulator = 0x400;
    switch (letter) {
        case 'p': return ANA_Present() || g_instruments.portLines;
        case 'x': return (g_instruments.portLines || g_instruments.socLines) && !(LINK_SystemKind() & kOldEmulator);
        case 's': return g_instruments.socLines;
        case 'i': return g_instruments.integrator;
        default: return false;
    }
}

LineClass* ClassOf(char letter) {
    for (LineClass& c : g_names.classes)
        if (c.letter == letter) return ClassAvailable(letter) ? &c : nullptr;
    return nullptr;
}
std::map<const WindowRecord*, int> g_windows;   // the name list windows

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// A keyword typed as its short form, or as its long form cut no shorter than the short one, in
// any case.
bool IsKeyword(const std::string& word, const char* shortForm, const char* longForm) {
    const std::string w = Upper(word), l = longForm;
    if (w == shortForm) return true;
    return w.size() >= std::char_traits<char>::length(shortForm) && w.size() <= l.size() &&
           l.compare(0, w.size(), w) == 0;
}

bool HasPrefix(const std::string& text, char letter) {
    return text.size() >= 2 && std::tolower(static_cast<unsigned char>(text[0])) == letter && text[1] == '.';
}

// A name of the class: "c." put in front unless given, the rest upper-cased; 3..12 characters
// with neither '.' nor '/' behind the prefix ("##cbf_serror" otherwise).
std::string ClassName(const std::string& text, char letter) {
    const std::string rest = HasPrefix(text, letter) ? text.substr(2) : text;
    if (rest.empty() || rest.size() + 2 > kLongestName || rest.find_first_of("./") != std::string::npos)
        CBF_RaiseError("##cbf_serror");
    return std::string{letter, '.'} + Upper(rest);
}

std::string Word(const CommandEntry* prompt) {
    char word[kWordLength + 1] = {};
    CBF_ReadWordArg(kWordLength, prompt, word);
    return word;
}

const CommandEntry kLinePrompt[] = {{CMD_REMEMBER, nullptr, nullptr, " <line>  ", 0, nullptr, nullptr},
                                    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr}};
const CommandEntry kNamePrompt[] = {{CMD_REMEMBER, nullptr, nullptr, " <name>  ", 0, nullptr, nullptr},
                                    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr}};

// A line of a class by "c." and its fixed identifier or its user's name.
struct LineRef {
    LineClass* cls = nullptr;
    int index = -1;
    NameLine& line() const { return cls->lines[static_cast<std::size_t>(index)]; }
    const std::string& id() const { return cls->ids[static_cast<std::size_t>(index)]; }
};

LineRef FindLine(const std::string& text) {
    if (text.size() <= 2 || text[1] != '.') return {};
    LineClass* c = ClassOf(static_cast<char>(std::tolower(static_cast<unsigned char>(text[0]))));
    if (!c) return {};
    const std::string rest = Upper(text.substr(2));
    for (std::size_t i = 0; i < c->ids.size(); ++i)
        if (c->ids[i] == rest) return {c, static_cast<int>(i)};
    for (std::size_t i = 0; i < c->lines.size(); ++i)
        if (c->lines[i].name == rest) return {c, static_cast<int>(i)};
    return {};
}

LineRef LineArg(const std::string& text) {
    const LineRef ref = FindLine(text);
    if (!ref.cls) CBF_RaiseError("##cbf_serror");
    return ref;
}

// A port line (the only lines words and groups take: the ones the simulator records).
int PortLineArg(const std::string& text) {
    const LineRef ref = LineArg(text);
    if (ref.cls != &PortClass()) CBF_RaiseError("##cbf_serror");
    return ref.index;
}

std::string LineName(const LineRef& ref) {
    return std::string(1, ref.cls->letter) + "." + (ref.line().name.empty() ? ref.id() : ref.line().name);
}

template <typename T>
T* Find(std::vector<T>& list, const std::string& name) {
    for (T& e : list)
        if (e.name == name) return &e;
    return nullptr;
}

void Changed() {
    TRACE_RefreshNameItems();
    for (auto& [w, unused] : g_windows) const_cast<WindowRecord*>(w)->changeFlags |= WIN_CH_REDRAW;
}

void ResetAllLines() {
    for (LineClass& c : g_names.classes) std::fill(c.lines.begin(), c.lines.end(), NameLine{});
}

// The polarity, configuration and colour words of NAME.Set: every class takes Transient and
// NoTransient, the integrator's lines the falling and rising ones, extension lines Sync.
void ReadLineOptions(char letter, NameLine& to) {
    std::string w = Word(nullptr);
    if (w == "+" || w == "-") {
        to.inverted = w == "-";
        w = Word(nullptr);
    }
    struct Configuration {
        const char *shortForm, *longForm;
        std::uint8_t value;
        char only;   // the class that alone has it, 0 every class
    };
    static const Configuration kConfigurations[] = {
        {"T", "TRANSIENT", NAME_TRANSIENT, 0}, {"NT", "NOTRANSIENT", NAME_NOTRANSIENT, 0},
        {"FT", "FALLINGTRANSIENT", NAME_FALLING, 'i'}, {"RT", "RISINGTRANSIENT", NAME_RISING, 'i'},
        {"S", "SYNC", NAME_SYNC, 'x'},
    };
    for (const Configuration& c : kConfigurations) {
        if ((c.only && c.only != letter) || !IsKeyword(w, c.shortForm, c.longForm)) continue;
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
    g_names.selected = ref.index;
    g_names.selectedClass = ref.cls->letter;
}

int SetCommand(CommandValue) {
    const LineRef ref = LineArg(Word(kLinePrompt));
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
    if (!given.empty() && given != ",") {
        std::string name = given;
        if (name.back() == '-') {
            changed.inverted = true;
            name.pop_back();
        }
        changed.name = ClassName(name, ref.cls->letter).substr(2);
    }
    ReadLineOptions(ref.cls->letter, changed);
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

// The lines a member of a word stands for: a line, or a word's lines.
void AppendLines(const std::string& member, std::vector<int>& lines) {
    if (HasPrefix(member, 'w')) {
        const NameWord* w = NAME_FindWord(member);
        if (!w) CBF_RaiseError("##cbf_serror");
        lines.insert(lines.end(), w->lines.begin(), w->lines.end());
        return;
    }
    lines.push_back(PortLineArg(member));
}

int WordCommand(CommandValue) {
    const std::string given = Word(kNamePrompt);
    NameWord word;
    if (!given.empty()) word.name = ClassName(given, 'w');
    for (std::string m = Word(nullptr); !m.empty(); m = Word(nullptr)) AppendLines(m, word.lines);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 1;
    // Without members: the dialog, for the word named.
    if (word.lines.empty()) {
        NAME_OpenWordDialog(false, word.name);
        return 1;
    }
    if (NameWord* old = Find(g_names.words, word.name)) *old = word;
    else g_names.words.push_back(word);
    Changed();
    return 1;
}

int GroupCommand(CommandValue) {
    const std::string given = Word(kNamePrompt);
    NameGroup group;
    if (!given.empty()) group.name = ClassName(given, 'g');
    for (std::string m = Word(nullptr); !m.empty(); m = Word(nullptr)) {
        if (HasPrefix(m, 'w')) {
            const NameWord* w = NAME_FindWord(m);
            if (!w) CBF_RaiseError("##cbf_serror");
            group.members.push_back(NameMember{w->name, -1});
        } else {
            group.members.push_back(NameMember{"", PortLineArg(m)});
        }
    }
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 1;
    if (group.members.empty()) {
        NAME_OpenWordDialog(true, group.name);
        return 1;
    }
    if (NameGroup* old = Find(g_names.groups, group.name)) *old = group;
    else g_names.groups.push_back(group);
    Changed();
    return 1;
}

int DeleteCommand(CommandValue) {
    const std::string name = Word(kNamePrompt);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    const auto erase = [&](auto& list, char letter) {
        const std::string n = ClassName(name, letter);
        const auto before = list.size();
        list.erase(std::remove_if(list.begin(), list.end(), [&](const auto& e) { return e.name == n; }), list.end());
        if (list.size() == before) CBF_RaiseError("##cbf_serror");
    };
    if (HasPrefix(name, 'w')) erase(g_names.words, 'w');
    else if (HasPrefix(name, 'g')) erase(g_names.groups, 'g');
    else LineArg(name).line() = NameLine{};
    Changed();
    return 1;
}

int ResetCommand(CommandValue) {
    const std::string line = Word(kLinePrompt);
    const LineRef ref = line.empty() ? LineRef{} : LineArg(line);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    if (!ref.cls) NAME_Reset();
    else ref.line() = NameLine{};
    Changed();
    return 1;
}

// ---- the name list window ---------------------------------------------------------------------

std::string Centred(const std::string& text) {
    const int pad = std::max(0, kLabelWidth - static_cast<int>(text.size())) / 2;
    std::string s = std::string(static_cast<std::size_t>(pad), ' ') + text;
    s.resize(kLabelWidth, ' ');
    return s;
}

std::string RightAligned(const std::string& text) {
    return std::string(static_cast<std::size_t>(std::max(0, kLabelWidth - static_cast<int>(text.size()))), ' ') + text;
}

const char* ConfigurationText(std::uint8_t c) {
    static const char* const kTexts[] = {"", " Transient", " Sync", " NoTransient", " FallingTransient",
                                         " RisingTransient"};
    return c < std::size(kTexts) ? kTexts[c] : "";
}

struct Row {
    std::string fixed, label, rest;
};

std::string MemberName(const NameMember& m) { return m.word.empty() ? NAME_LineName(m.line) : m.word; }

std::vector<Row> Rows() {
    std::vector<Row> rows;
    for (const NameWord& w : g_names.words) {
        Row r{RightAligned("word"), Centred(w.name), ""};
        for (int l : w.lines) r.rest += " " + NAME_LineName(l);
        rows.push_back(r);
    }
    for (const NameGroup& g : g_names.groups) {
        Row r{RightAligned("group"), Centred(g.name), ""};
        for (const NameMember& m : g.members) r.rest += " " + MemberName(m);
        rows.push_back(r);
    }
    for (LineClass& c : g_names.classes) {
        if (!ClassAvailable(c.letter)) continue;
        for (std::size_t i = 0; i < c.lines.size(); ++i) {
            const NameLine& l = c.lines[i];
            const LineRef ref{&c, static_cast<int>(i)};
            rows.push_back(Row{RightAligned(std::string(1, c.letter) + "." + c.ids[i]), Centred(LineName(ref)),
                               std::string(l.inverted ? " - " : " + ") + ConfigurationText(l.configuration)});
        }
    }
    return rows;
}

int Redraw(WindowRecord* w) {
    WIN_SelectOutputArea(0);
    WIN_SetPosition(0, 0);
    WIN_PutText(RightAligned("pin"));
    WIN_PutCell(kSeparator);
    WIN_SelectOutputArea(1);
    WIN_SetPosition(0, 0);
    WIN_PutText(std::string("name") + std::string(kLabelWidth - 4, ' '));
    WIN_PutCell(kSeparator);
    WIN_PutText("configuration");
    WIN_FillToEndOfLine(WIN_BlankCell());
    const std::vector<Row> rows = Rows();
    for (int line = 0; line < w->bufferLines; ++line) {
        const std::size_t at = static_cast<std::size_t>(w->scrollLine) + static_cast<std::size_t>(line);
        WIN_SelectOutputArea(2);
        WIN_SetPosition(0, line);
        if (at < rows.size()) {
            WIN_PutText(rows[at].fixed);
            WIN_PutCell(kSeparator);
        }
        WIN_FillToEndOfLine(WIN_BlankCell());
        WIN_SelectOutputArea(3);
        WIN_SetPosition(0, line);
        if (at < rows.size()) {
            WIN_PutText(rows[at].label);
            WIN_PutCell(kSeparator);
            WIN_PutText(rows[at].rest);
        }
        WIN_FillToEndOfLine(WIN_BlankCell());
    }
    w->contentHeight = static_cast<std::int32_t>(rows.size());
    w->contentWidth = kWidth;
    return 1;
}

void Destroyed(WindowRecord* w) { g_windows.erase(w); }

int ListCommand(CommandValue) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    if (WindowRecord* w = TRACE_OpenTextWindow("NAME", kFixedColumns, 1, kWidth, Redraw, Destroyed)) g_windows[w] = 0;
    return 1;
}

constexpr std::uint32_t S = CMD_SUBCOMMAND;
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

void NAME_SetInstruments(const NameInstruments& present) {
    g_instruments = present;
    Changed();
}

NameSelection NAME_Selected() {
    for (LineClass& c : g_names.classes)
        if (c.letter == g_names.selectedClass && g_names.selected >= 0 && ClassAvailable(c.letter)) {
            const LineRef ref{&c, g_names.selected};
            return {c.letter, ref.id(), ref.line()};
        }
    return {};
}

std::string NAME_NeighbourLine(int step) {
    const NameSelection s = NAME_Selected();
    for (LineClass& c : g_names.classes) {
        if (c.letter != s.letter || !s.letter) continue;
        const int n = static_cast<int>(c.ids.size());
        const int at = ((g_names.selected + step) % n + n) % n;
        return std::string(1, c.letter) + "." + c.ids[static_cast<std::size_t>(at)];
    }
    return "";
}

std::vector<std::string> NAME_MemberNames() {
    std::vector<std::string> out;
    for (const NameWord& w : g_names.words) out.push_back(w.name);
    for (int i = 0; i < NAME_PORT_LINES; ++i) out.push_back(NAME_LineName(i));
    return out;
}

const NameLine& NAME_Line(int line) { return PortClass().lines[static_cast<std::size_t>(line)]; }
const std::vector<NameWord>& NAME_Words() { return g_names.words; }
const std::vector<NameGroup>& NAME_Groups() { return g_names.groups; }

std::string NAME_LineName(int line) { return LineName(LineRef{&PortClass(), line}); }

int NAME_FindLine(const std::string& text) {
    const LineRef r = FindLine(text);
    return r.cls == &PortClass() ? r.index : -1;
}

const NameWord* NAME_FindWord(const std::string& name) {
    const std::string rest = HasPrefix(name, 'w') ? name.substr(2) : name;
    return Find(g_names.words, "w." + Upper(rest));
}

std::uint32_t NAME_WordValue(const NameWord& word, const std::uint8_t (*ports)[32]) {
    std::uint32_t v = 0;
    for (int l : word.lines) {
        const std::uint8_t byte = ports[l >> 8][(l & 0xFF) >> 3];
        v = v << 1 | ((byte >> (l & 7)) & 1);
    }
    return v;
}

void NAME_Reset() {
    ResetAllLines();
    g_names.words.clear();
    g_names.groups.clear();
    g_names.selected = -1;
    Changed();
}

void NAME_ResetForTests() {
    ResetAllLines();
    g_names.words.clear();
    g_names.groups.clear();
    g_names.selected = -1;
    g_instruments = NameInstruments{};
    g_windows.clear();
    TRACE_RefreshNameItems();
}

int NAME_Group(CommandValue) { return CBF_DispatchGroup(CBF_TableValue(kNameTable)); }

int NAME_StoreSettings(CommandValue) {
    COM_StoreLine("NAME.RESET");
    static const char* const kConfigurations[] = {"", "", " SYNC", " NOTRANSIENT", " FALLINGTRANSIENT",
                                                  " RISINGTRANSIENT"};
    static const char* const kColours[] = {"", " RED", " MARK"};
    for (const LineClass& c : g_names.classes)
        for (std::size_t i = 0; i < c.lines.size(); ++i) {
            const NameLine& l = c.lines[i];
            if (l.name.empty() && !l.inverted && l.configuration == NAME_TRANSIENT && l.colour == NAME_NORMAL) continue;
            const std::string prefix(1, c.letter);
            const std::string line = "NAME.SET " + Upper(prefix) + "." + c.ids[i] + " " +
                                     (l.name.empty() ? "," : prefix + "." + l.name) + (l.inverted ? " -" : "") +
                                     kConfigurations[l.configuration] + kColours[l.colour];
            COM_StoreLine(line.c_str());
        }
    for (const NameWord& w : g_names.words) {
        std::string line = "NAME.WORD " + w.name;
        for (int l : w.lines) line += " " + NAME_LineName(l);
        COM_StoreLine(line.c_str());
    }
    for (const NameGroup& g : g_names.groups) {
        std::string line = "NAME.GROUP " + g.name;
        for (const NameMember& m : g.members) line += " " + MemberName(m);
        COM_StoreLine(line.c_str());
    }
    return 1;
}
