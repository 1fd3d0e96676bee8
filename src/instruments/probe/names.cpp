// The probe device's line names: its own set of the NAME engine, with the probe lines x.0-x.63,
// the SOC lines s.0-s.1023 and the pattern generator's lines p.0-p.8, 256 words and 256 groups,
// and its STOre lines.
#include <algorithm>
#include <cctype>
#include <iterator>
#include <string>

#include "core/args.h"
#include "core/error.h"
#include "core/store.h"
#include "instruments/probe/probe.h"
#include "trace/names.h"

namespace {

// Keeps one set of line names and translates between three forms of a line: its text, its name
// reference (class times NAME_CLASS_STRIDE plus index) and its recorded number. ZB_ReadLineList
// turns command words into recorded numbers, and ZB_StoreNames turns the set back into commands. A
// reported change raises a flag that stays up until ZB_TakeNamesChanged fetches it. The class
// numbers here are positions in Config's class list, so the two must change together.
enum : int { kExt, kSoc, kPattern };   // the classes in the set's order

bool g_namesChanged = false;

void NamesChanged() {
    g_namesChanged = true;
    ZB_MarkChanged();
}

NameSetConfig Config() {
    NameSetConfig c;
    c.classes = {{'x', NAME_Numbered(ZB_DIRECT_LINES), true, true, false, true},
                 {'s', NAME_Numbered(ZB_LINES - ZB_SELECT_SLOTS), true, false, false, true},
                 {'p', NAME_Numbered(ZB_PATTERN_LINES), false, false, false, true}};
    c.changed = NamesChanged;
    c.slots = ZB_NAME_SLOTS;
    c.groupsInGroups = true;
    c.stepping = true;
    c.wordDialogTitle = "Define Word/Group";
    c.windowTitle = "ZB::NAME";
    c.windowWidth = 43;
    c.polarityColumn = true;
    return c;
}

NameSet& Set() {
    // Built on the first call, so that static initialisation in another file cannot meet an
    // unbuilt set.
    static NameSet set = NAME_MakeSet(Config());
    return set;
}

std::string Upper(std::string s) {
    // toupper is undefined for a negative char, hence the step through unsigned char.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

NameSet& ZB_Names() { return Set(); }

// Reading clears the flag, so of two callers only the first learns of a change.
bool ZB_TakeNamesChanged() {
    const bool was = g_namesChanged;
    g_namesChanged = false;
    return was;
}

ZbLineRef ZB_ResolveLine(int ref) {
    const int cls = ref / NAME_CLASS_STRIDE, index = ref % NAME_CLASS_STRIDE;
    switch (cls) {
    case kExt: return {index, false};
    case kSoc: return {ZB_SELECT_SLOTS + index, false};
    default: return {index, true};
    }
}

int ZB_LineRef(int line) {
    if (line < ZB_SELECT_SLOTS || (line < ZB_DIRECT_LINES && !ZB().id.soc)) return kExt * NAME_CLASS_STRIDE + line;
    return kSoc * NAME_CLASS_STRIDE + line - ZB_SELECT_SLOTS;
}

int ZB_PatternRef(int line) { return kPattern * NAME_CLASS_STRIDE + line; }
// Unlike ZB_LineRef this does not look at the probe. A line below 32 would give a reference inside
// the class before.
int ZB_SocRef(int line) { return kSoc * NAME_CLASS_STRIDE + line - ZB_SELECT_SLOTS; }

std::string ZB_LineName(int line) {
    if (line < 0 || line >= ZB_LINES) return "";
    return NAME_RefName(Set(), ZB_LineRef(line));
}

int ZB_PatternLine(const std::string& name) {
    const std::string w = Upper(name);
    for (const NameClass& cls : Set().classes) {
        if (cls.spec.letter != 'p') continue;
        // The argument is in upper case and the comparison is exact, so identifiers and user names
        // match only if they are held in upper case. The lowest matching line wins.
        for (std::size_t i = 0; i < cls.lines.size(); ++i)
            if (cls.spec.ids[i] == w || (!cls.lines[i].name.empty() && cls.lines[i].name == w)) return static_cast<int>(i);
    }
    return -1;
}

int ZB_NameGroup(CommandValue) { return NAME_DispatchSet(Set()); }

namespace {

const CommandEntry kLinePrompt[] = {{CMD_REMEMBER, nullptr, nullptr, " <line>  ", 0, nullptr, nullptr},
                                    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr}};

bool IsNumbered(const std::string& w) {
    // Three to seven characters leave at most five digits, which std::stoi converts without
    // overflow. "X.CLK" fails the digit test and goes on to the name search.
    return w.size() > 2 && w.size() < 8 && w.compare(0, 2, "X.") == 0 &&
           std::all_of(w.begin() + 2, w.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
}

// The recorded line of a probe or SOC line reference (pattern lines are not recorded).
std::int32_t Recorded(int ref) {
    const ZbLineRef l = ZB_ResolveLine(ref);
    if (l.pattern) CBF_RaiseAtArgument("##cbf_serror");
    return l.line;
}

}  // namespace

int ZB_ReadLineList(int mode, std::vector<std::int32_t>* out) {
    char word[81] = {};
    CBF_ReadWordArg(80, kLinePrompt, word);
    const std::string w = Upper(word);
    if (w.empty()) return 0;
    // The caller's vector may already hold lines from earlier calls; the count and the tests for a
    // match look only at what is added after this point.
    const std::size_t before = out->size();
    // "x." and a number names any recorded line, as the stored settings write them.
    if (IsNumbered(w)) {
        const int line = std::stoi(w.substr(2));
        // The number is taken as the recorded line itself, so x.40 gives 40 on either kind of
        // probe. Without SOC lines x.64 is already too large, with them x.1055 is the last.
        if (line >= (ZB().id.soc ? ZB_LINES : ZB_DIRECT_LINES)) CBF_RaiseAtArgument("##cbf_valtoolarge");
        out->push_back(line);
        return 1;
    }
    const int kind = mode & 0xF;
    const bool soc = ZB().id.soc;
    // The probe trace method's lines have the debugger's names, which hold no words of them.
    const bool device = ZB_User() == ZB_USER_DEVICE;
    const bool namesWords = device && kind <= 1, probeLines = kind == 1 || kind == 2, socLines = kind <= 1 || soc;
    NameSet& set = device ? Set() : NAME_SimSet();
    // Without a class prefix, or with nothing after the dot, the letter is 0; no branch takes it
    // and the word ends in the syntax error below.
    const char letter = w.size() > 2 && w[1] == '.' ? static_cast<char>(std::tolower(static_cast<unsigned char>(w[0]))) : 0;
    if (letter == 'w' && namesWords) {
        if (const NameWord* word = NAME_FindWordIn(set, w))
            for (int ref : word->lines) out->push_back(Recorded(ref));
    } else if (letter == 'g' && namesWords) {
        if (const NameGroup* g = NAME_FindGroupIn(set, w))
            for (const NameMember& m : g->members) {
                // A member is either a single line or the name of a word, which is expanded here.
                // A word that is not found adds nothing, and a line reached twice is listed twice.
                if (m.word.empty()) {
                    out->push_back(Recorded(m.line));
                    continue;
                }
                if (const NameWord* word = NAME_FindWordIn(set, m.word))
                    for (int ref : word->lines) out->push_back(Recorded(ref));
            }
    } else if ((letter == 'x' && probeLines) || (letter == 's' && socLines)) {
        for (const NameClass& cls : set.classes) {
            if (cls.spec.letter != letter) continue;
            const std::string rest = w.substr(2);
            // The size test ends the search at the first match, by identifier or user name, so one
            // word gives one line. s.7 gives 32 + 7 = 39.
            for (std::size_t i = 0; i < cls.lines.size() && out->size() == before; ++i)
                if (cls.spec.ids[i] == rest || cls.lines[i].name == rest)
                    out->push_back((letter == 'x' ? 0 : ZB_SELECT_SLOTS) + static_cast<std::int32_t>(i));
        }
    }
    // Catches an unknown prefix, a kind the mode does not offer, a name not found and a word or
    // group without lines alike.
    if (out->size() == before) CBF_RaiseAtArgument("##cbf_serror");
    return static_cast<int>(out->size() - before);
}

void ZB_ResetNames() { NAME_ResetSet(Set()); }

void ZB_ResetNamesForTests() {
    Set().windows.clear();
    NAME_ResetSet(Set());
    // Cleared last, so that a change reported by the reset does not carry over.
    g_namesChanged = false;
}

// NAME.RESET, every line that differs from its reset state, the words and the groups, each as the
// command that makes it; the names are the current ones, so that a DO replays them in order.
int ZB_StoreNames(CommandValue) {
    NameSet& set = Set();
    COM_StoreLine("NAME.RESET");
    // Both tables are indexed by the line's stored value; an empty entry adds no word to the
    // command.
    static const char* const kConfigurations[] = {"", "", " SYNC", " NOTRANSIENT"};
    static const char* const kColours[] = {"", " RED", " MARK"};
    for (const NameClass& c : set.classes)
        for (std::size_t i = 0; i < c.lines.size(); ++i) {
            const NameLine& l = c.lines[i];
            // NAME.RESET at the top already restores such lines.
            if (l.name.empty() && !l.inverted && l.configuration == NAME_TRANSIENT && l.colour == NAME_NORMAL) continue;
            const std::string prefix = Upper(std::string(1, c.spec.letter)) + ".";
            // A comma holds the place of a missing name. An inverted, red x.3 named CLK gives
            // "NAME.SET X.3 X.CLK  - RED".
            std::string line = "NAME.SET " + prefix + c.spec.ids[i] + " " + (l.name.empty() ? "," : prefix + l.name) + " ";
            if (l.inverted) line += " -";
            if (l.configuration < std::size(kConfigurations)) line += kConfigurations[l.configuration];
            if (l.colour < std::size(kColours)) line += kColours[l.colour];
            COM_StoreLine(line.c_str());
        }
    NAME_StoreWordsAndGroups(set);
    COM_StoreBlankLine();
    return 1;
}
