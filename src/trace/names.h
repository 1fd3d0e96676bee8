// The user names of the analyzer's input lines: on the simulator its 512 numbered port lines
// p.0 to p.511, each with a name, polarity, configuration and colour; words (ordered lines read
// as one value) and groups (sets of words and lines). The NAME group, its list window and its
// STOre lines.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/cmd.h"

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
    std::vector<int> lines;    // port line numbers, most significant first
};

// A member of a group: a word by its name, or a line.
struct NameMember {
    std::string word;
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

// The instruments whose lines have names: the port analyzer's lines (classes p and x), the
// probe's SOC lines (classes s and x) and the integrator's (class i). The simulator's port lines
// have theirs without.
struct NameInstruments {
    bool portLines = false, socLines = false, integrator = false;
};
void NAME_SetInstruments(const NameInstruments& present);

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
