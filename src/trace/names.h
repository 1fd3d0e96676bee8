// The user names of the analyzer's input lines: on the simulator its 512 numbered port lines
// p.0 to p.511, each with a name, polarity, configuration and colour; words (ordered lines read
// as one value) and groups (sets of words and lines). The NAME group, its list window and its
// STOre lines.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/cmd.h"

struct WindowRecord;

inline constexpr int NAME_PORT_LINES = 512;
inline constexpr int NAME_EXT_LINES = 64;
inline constexpr int NAME_SOC_LINES = 1024;

enum : std::uint8_t {
    NAME_TRANSIENT = 1, NAME_SYNC = 2, NAME_NOTRANSIENT = 3, NAME_FALLING = 4, NAME_RISING = 5,
};
enum : std::uint8_t { NAME_NORMAL = 0, NAME_RED = 1, NAME_MARK = 2 };

struct NameLine {
    std::string name;   // the user's name without the class prefix; empty: none
    bool inverted = false;
    std::uint8_t configuration = NAME_TRANSIENT;
    std::uint8_t colour = NAME_NORMAL;
};

struct NameWord {
    std::string name;          // with its prefix, "w.LOW"
    std::vector<int> lines;    // line references in the order given (the simulator reads the first as the top bit)
};

// A member of a group: a word by its name, or a line.
struct NameMember {
    std::string word;   // a word's (or, where groups nest, a group's) name
    int line = -1;
};

struct NameGroup {
    std::string name;   // "g.BUS"
    std::vector<NameMember> members;
};

const NameLine& NAME_Line(int line);
const std::vector<NameWord>& NAME_Words();
const std::vector<NameGroup>& NAME_Groups();
// The name a line shows: "p." and the user's name, else its number.
std::string NAME_LineName(int line);
// A port line by "p." and its number or its user's name; -1 when the text names none.
int NAME_FindLine(const std::string& text);
// A word by its name ("w." given or not, any case); null when there is none.
const NameWord* NAME_FindWord(const std::string& name);
// The value of a word from the port bytes of a record (lines 0-255 in ports[0], 256-511 in ports[1]).
std::uint32_t NAME_WordValue(const NameWord& word, const std::uint8_t (*ports)[32]);

// ---- name sets ---------------------------------------------------------------------------------
// The engine serves more than one device: the debugger's NAME group over the simulator's and the
// analyzers' lines, and the probe device's own. A set holds its classes of lines, its words and
// groups, the line its dialog works on and its list windows; the commands, the dialogs and the
// list window act on the set that dispatched them.

// A line reference in a set: the class's place in the set times the stride plus the line's index
// (the first class's lines are their plain numbers).
inline constexpr int NAME_CLASS_STRIDE = 0x10000;

struct NameClassSpec {
    char letter;
    std::vector<std::string> ids;   // the fixed identifiers, "3" or "CLKA"
    bool options = true;            // configuration and colour words
    bool sync = false;              // the Sync configuration
    bool edges = false;             // the falling and rising transients
    bool members = false;           // words and groups take its lines
};

struct NameSetConfig {
    std::vector<NameClassSpec> classes;
    bool (*available)(char letter) = nullptr;   // null: every class always
    void (*changed)() = nullptr;                // after every change
    std::size_t slots = 0;                      // words and groups each; 0 no limit
    bool groupsInGroups = false;                // a group member may be a group (its members)
    // The "Change Name" dialog moves to the next line (no wrap) after Set and Clear, proposes
    // only counted names, and writes no colour word for Normal.
    bool stepping = false;
    const char* wordDialogTitle = nullptr;      // null: "NAME.Word" or "NAME.Group"
    const char* windowTitle = "NAME";
    int windowWidth = 80;
    bool polarityColumn = false;                // the list window's "pol" header
};

struct NameClass {
    NameClassSpec spec;
    std::vector<NameLine> lines;
};

struct NameSet {
    NameSetConfig config;
    std::vector<NameClass> classes;
    std::vector<NameWord> words;
    std::vector<NameGroup> groups;
    int selected = -1;          // the line NAME.SELect or the dialog chose
    int selectedClass = 0;
    std::vector<const WindowRecord*> windows;   // its list windows
};
NameSet NAME_MakeSet(NameSetConfig config);
// The identifiers "0" .. "n-1".
std::vector<std::string> NAME_Numbered(int n);
// The simulator's set (the one of the calls without a set below).
NameSet& NAME_SimSet();
// The set the commands and dialogs act on now, and a scope in which they act on another.
NameSet& NAME_CurrentSet();
struct NameSetScope {
    explicit NameSetScope(NameSet& set);
    ~NameSetScope();
    NameSetScope(const NameSetScope&) = delete;
    NameSetScope& operator=(const NameSetScope&) = delete;
    NameSet* before;
};
// The NAME group over a set (the command tables are the engine's).
int NAME_DispatchSet(NameSet& set);
// All lines of a set back to their defaults, its words and groups deleted, its windows redrawn.
void NAME_ResetSet(NameSet& set);
// A line reference's class and line, or null.
const NameClass* NAME_ClassOf(const NameSet& set, int ref);
const NameLine* NAME_LineOf(const NameSet& set, int ref);
// The name a line reference shows: "x.CLK", or the class letter and the identifier.
std::string NAME_RefName(const NameSet& set, int ref);
// The word of the set by its name ("w." given or not, any case); null when there is none.
const NameWord* NAME_FindWordIn(const NameSet& set, const std::string& name);
const NameGroup* NAME_FindGroupIn(const NameSet& set, const std::string& name);
// A member's name: a word's or group's name, or its line's.
std::string NAME_MemberName(const NameSet& set, const NameMember& m);
// The STOre lines of a set's words and groups, each member by its current name.
void NAME_StoreWordsAndGroups(const NameSet& set);

// The instruments whose lines have names: the port analyzer's lines (classes p and x), the
// probe's SOC lines (classes s and x) and the integrator's (class i). The simulator's port lines
// have theirs without.
struct NameInstruments {
    bool portLines = false, socLines = false, integrator = false;
};
void NAME_SetInstruments(const NameInstruments& present);
const NameInstruments& NAME_InstrumentsPresent();

// The calls below act on the current set (the simulator's outside a command of another set).
// The line NAME.SELect (or the last NAME.Set) chose: its class letter (0: none), identifier and state.
struct NameSelection {
    char letter = 0;
    std::string id;
    NameLine line;
};
NameSelection NAME_Selected();
// The line `step` places from the selected one in its class, wrapping ("p.4"); "" without one.
std::string NAME_NeighbourLine(int step);
// What a word or group can take: the words, then the port lines by their names.
std::vector<std::string> NAME_MemberNames();

// The dialogs: "Change Name" for the selected line, and the word/group dialog.
void NAME_OpenChangeDialog();
void NAME_OpenWordDialog(bool group, const std::string& name);
// The command "Ok" of the "Change Name" dialog runs, and the name it proposes next: the trailing
// number counted up (a 9 becomes 10 unless a digit 0-8 stands before it).
std::string NAME_ChangeDialogCommand(const NameSelection& s, const std::string& name);
std::string NAME_ProposeNextName(const std::string& name);
// The command "Create" of the word/group dialog runs.
std::string NAME_WordDialogCommand(bool group, const std::string& name, const std::string& members);

// All lines back to their defaults, every word and group deleted.
void NAME_Reset();
int NAME_Group(CommandValue);
int NAME_StoreSettings(CommandValue);
void NAME_ResetForTests();
