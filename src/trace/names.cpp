#include "trace/names.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <map>

#include "core/args.h"
#include "core/error.h"
#include "core/store.h"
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

struct Names {
    NameLine lines[NAME_PORT_LINES];
    std::vector<NameWord> words;
    std::vector<NameGroup> groups;
    int selected = -1;   // the line NAME.SELect chose
};
Names g_names;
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

// A port line by "p." and its number or its user's name; -1 when the text names none.
int FindLine(const std::string& text) {
    if (!HasPrefix(text, 'p') || text.size() == 2) return -1;
    const std::string rest = Upper(text.substr(2));
    if (std::all_of(rest.begin(), rest.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
        const int n = rest.size() <= 3 ? std::stoi(rest) : NAME_PORT_LINES;
        return n < NAME_PORT_LINES ? n : -1;
    }
    for (int i = 0; i < NAME_PORT_LINES; ++i)
        if (g_names.lines[i].name == rest) return i;
    return -1;
}

int LineArg(const std::string& text) {
    const int line = FindLine(text);
    if (line < 0) CBF_RaiseError("##cbf_serror");
    return line;
}

template <typename T>
T* Find(std::vector<T>& list, const std::string& name) {
    for (T& e : list)
        if (e.name == name) return &e;
    return nullptr;
}

void Changed() {
    for (auto& [w, unused] : g_windows) const_cast<WindowRecord*>(w)->changeFlags |= WIN_CH_REDRAW;
}

void ResetLine(int line) { g_names.lines[line] = NameLine{}; }

// The polarity, configuration and colour words of NAME.Set; port lines take Transient and
// NoTransient of the configurations.
void ReadLineOptions(NameLine& to) {
    std::string w = Word(nullptr);
    if (w == "+" || w == "-") {
        to.inverted = w == "-";
        w = Word(nullptr);
    }
    if (IsKeyword(w, "T", "TRANSIENT") || IsKeyword(w, "NT", "NOTRANSIENT")) {
        to.configuration = Upper(w)[0] == 'T' ? NAME_TRANSIENT : NAME_NOTRANSIENT;
        w = Word(nullptr);
    }
    if (IsKeyword(w, "N", "NORMAL")) to.colour = NAME_NORMAL;
    else if (IsKeyword(w, "R", "RED")) to.colour = NAME_RED;
    else if (IsKeyword(w, "M", "MARK")) to.colour = NAME_MARK;
    else if (!w.empty()) CBF_RaiseError("##cbf_serror");
}

int SetCommand(CommandValue) {
    const int line = LineArg(Word(kLinePrompt));
    NameLine changed = g_names.lines[line];
    const std::string given = Word(kNamePrompt);
    if (!given.empty()) {
        std::string name = given;
        if (name.back() == '-') {
            changed.inverted = true;
            name.pop_back();
        }
        changed.name = ClassName(name, 'p').substr(2);
    }
    ReadLineOptions(changed);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    g_names.lines[line] = changed;
    g_names.selected = line;
    Changed();
    return 1;
}

int SelectCommand(CommandValue) {
    const int line = LineArg(Word(kLinePrompt));
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    g_names.selected = line;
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
    lines.push_back(LineArg(member));
}

int WordCommand(CommandValue) {
    const std::string given = Word(kNamePrompt);
    NameWord word;
    if (!given.empty()) word.name = ClassName(given, 'w');
    for (std::string m = Word(nullptr); !m.empty(); m = Word(nullptr)) AppendLines(m, word.lines);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode() || word.lines.empty()) return 1;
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
            group.members.push_back(NameMember{"", LineArg(m)});
        }
    }
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode() || group.members.empty()) return 1;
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
    else ResetLine(LineArg(name));
    Changed();
    return 1;
}

int ResetCommand(CommandValue) {
    const std::string line = Word(kLinePrompt);
    const int n = line.empty() ? -1 : LineArg(line);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    if (n < 0) NAME_Reset();
    else ResetLine(n);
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
    for (int i = 0; i < NAME_PORT_LINES; ++i) {
        const NameLine& l = g_names.lines[i];
        rows.push_back(Row{RightAligned("p." + std::to_string(i)), Centred(NAME_LineName(i)),
                           std::string(l.inverted ? " - " : " + ") + ConfigurationText(l.configuration)});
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

const NameLine& NAME_Line(int line) { return g_names.lines[line]; }
const std::vector<NameWord>& NAME_Words() { return g_names.words; }
const std::vector<NameGroup>& NAME_Groups() { return g_names.groups; }

std::string NAME_LineName(int line) {
    const NameLine& l = g_names.lines[line];
    return "p." + (l.name.empty() ? std::to_string(line) : l.name);
}

int NAME_FindLine(const std::string& text) { return FindLine(text); }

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
    g_names = Names{};
    Changed();
}

void NAME_ResetForTests() {
    g_names = Names{};
    g_windows.clear();
}

int NAME_Group(CommandValue) { return CBF_DispatchGroup(CBF_TableValue(kNameTable)); }

int NAME_StoreSettings(CommandValue) {
    COM_StoreLine("NAME.RESET");
    static const char* const kConfigurations[] = {"", "", " SYNC", " NOTRANSIENT", " FALLINGTRANSIENT",
                                                  " RISINGTRANSIENT"};
    static const char* const kColours[] = {"", " RED", " MARK"};
    for (int i = 0; i < NAME_PORT_LINES; ++i) {
        const NameLine& l = g_names.lines[i];
        if (l.name.empty() && !l.inverted && l.configuration == NAME_TRANSIENT && l.colour == NAME_NORMAL) continue;
        const std::string line = "NAME.SET P." + std::to_string(i) + " " + (l.name.empty() ? "," : "p." + l.name) +
                                 (l.inverted ? " -" : "") + kConfigurations[l.configuration] + kColours[l.colour];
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
