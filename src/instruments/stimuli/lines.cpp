// The generator's lines: the line table with its default and user names and labels, the keyword
// tables that let commands name lines, the line values in the port data, and the NAME group.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "core/args.h"
#include "core/argstack.h"
#include "core/error.h"
#include "core/store.h"
#include "instruments/stimuli/stimuli.h"

namespace {

// Names and codes are matched by position, and STG_LinePorts relies on the same order: four pairs,
// two groups of four, then all eight ports.
constexpr const char* kWords[] = {"AB", "CD", "EF", "GH", "ABCD", "EFGH", "ABCDEFGH"};
constexpr std::uint16_t kWordCodes[] = {0x288, 0x298, 0x2A8, 0x2B8, 0x3C8, 0x3D8, 0x3E8};
// The low nibble of a code selects the line LEDs and the next one the port LEDs. A port's 8 in the
// low nibble lights all eight line LEDs; port B has the code 0x118.
constexpr std::uint16_t kPortCode = 0x108, kInputCode = 0x400, kOutputCode = 0x410;

// Static storage starts as zeros, and Init takes an empty first default name as the sign that the
// table is not built yet.
StgLine g_lines[STG_LINES];

// The keyword tables: a header, the lines in their order, the end record.
constexpr int kDigitalLines = STG_FIRST_INPUT;
constexpr int kInputs = STG_FIRST_OUTPUT - STG_FIRST_INPUT, kOutputs = STG_LINES - STG_FIRST_OUTPUT;
// The two extra records are the header and the end record. The digital lines come before the first
// analog input, so that index is also their count.
CommandEntry g_allTable[kDigitalLines + 2];
CommandEntry g_inputTable[kInputs + 2];
CommandEntry g_outputTable[kOutputs + 2];
std::string g_labelList;

// Names and labels hold at most nine characters.
void MakeName(char* out, const std::string& name) { out[name.copy(out, STG_NAME - 1)] = 0; }

// The all-lines table lists each port before its eight bits, then the words.
void FillTable(CommandEntry* table, const int* lines, int n) {
    table[0] = {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"};
    for (int i = 0; i < n; ++i) {
        const StgLine& l = g_lines[lines[i]];
        // The keywords point into g_lines instead of being copied, and the value is the line index
        // that STG_ReadLineArg returns. A line without a user name gets a null long keyword, so
        // the tables must be rebuilt when a name comes or goes.
        table[i + 1] = {CMD_KEYWORD, l.defaultName, l.userName[0] ? l.userName : nullptr, l.label, lines[i], nullptr,
                        nullptr};
    }
    table[n + 1] = {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr};
}

// Call this after any change of a name or label. It refills the three keyword tables and the label
// list and sets the changed flag.
void RebuildTables() {
    int all[kDigitalLines], k = 0;
    for (int port = 0; port < 8; ++port) {
        // Gives the order A, A0 to A7, B, B0 and so on, although in g_lines the bits come before
        // the ports.
        all[k++] = STG_FIRST_PORT + port;
        for (int bit = 0; bit < 8; ++bit) all[k++] = port * 8 + bit;
    }
    for (int w = STG_FIRST_WORD; w < STG_FIRST_INPUT; ++w) all[k++] = w;
    FillTable(g_allTable, all, k);
    int inputs[kInputs], outputs[kOutputs];
    for (int i = 0; i < kInputs; ++i) inputs[i] = STG_FIRST_INPUT + i;
    for (int i = 0; i < kOutputs; ++i) outputs[i] = STG_FIRST_OUTPUT + i;
    FillTable(g_inputTable, inputs, kInputs);
    FillTable(g_outputTable, outputs, kOutputs);
    g_labelList.clear();
    // Follows the order of g_lines, not that of the keyword table. Each label is nine characters
    // wide, so an entry takes ten with its comma; nine blanks close the list.
    for (const StgLine& l : g_lines) g_labelList += std::string(l.label) + ",";
    g_labelList += std::string(STG_NAME - 1, ' ');
    STG().changed |= 1;
}

// Builds names and codes on first use. STG_ResetNames at the end works on g_lines directly and
// does not come back here through STG_Lines, so there is no recursion.
void Init() {
    if (g_lines[0].defaultName[0]) return;
    for (int port = 0; port < 8; ++port) {
        for (int bit = 0; bit < 8; ++bit) {
            StgLine& l = g_lines[port * 8 + bit];
            MakeName(l.defaultName, std::string(1, static_cast<char>('A' + port)) + static_cast<char>('0' + bit));
            l.code = static_cast<std::uint16_t>(port * 16 + bit);
        }
        StgLine& p = g_lines[STG_FIRST_PORT + port];
        MakeName(p.defaultName, std::string(1, static_cast<char>('A' + port)));
        p.code = static_cast<std::uint16_t>(kPortCode + port * 16);
    }
    for (int w = 0; w < STG_FIRST_INPUT - STG_FIRST_WORD; ++w) {
        MakeName(g_lines[STG_FIRST_WORD + w].defaultName, kWords[w]);
        g_lines[STG_FIRST_WORD + w].code = kWordCodes[w];
    }
    for (int i = 0; i < kInputs; ++i) {
        MakeName(g_lines[STG_FIRST_INPUT + i].defaultName, "I" + std::to_string(i));
        g_lines[STG_FIRST_INPUT + i].code = static_cast<std::uint16_t>(kInputCode + i);
    }
    for (int i = 0; i < kOutputs; ++i) {
        MakeName(g_lines[STG_FIRST_OUTPUT + i].defaultName, "O" + std::to_string(i));
        g_lines[STG_FIRST_OUTPUT + i].code = static_cast<std::uint16_t>(kOutputCode + i);
    }
    STG_ResetNames();
}

// Leaves the keyword tables as they are, so that resetting many lines needs one rebuild at the
// end. The caller must run RebuildTables.
void ResetName(int line) {
    StgLine& l = g_lines[line];
    l.userName[0] = 0;
    STG_CentreLabel(l.defaultName, l.label);
}

const CommandEntry kNamePrompt[] = {{CMD_REMEMBER, nullptr, nullptr, " <name>  ", 0, nullptr, nullptr},
                                    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr}};

// Gives a digital line a user name. The default name stays valid beside it, and an empty word
// changes nothing.
int NameSetCommand(CommandValue) {
    const int line = STG_ReadLineArg(STG_TABLE_ALL);
    if (line < 0) return 1;
    char word[STG_NAME] = {};
    CBF_ReadWordArg(STG_NAME - 1, kNamePrompt, word);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode() || !word[0]) return 1;
    StgLine& l = g_lines[line];
    // STG_FindLine compares in upper case, so a name kept in lower case would not be found.
    for (char* c = word; *c; ++c) *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
    // Copies the whole buffer; it was zeroed at the start, so the rest of a longer former name is
    // cleared too.
    std::memcpy(l.userName, word, STG_NAME);
    STG_CentreLabel(l.userName, l.label);
    RebuildTables();
    return 1;
}

int NameListCommand(CommandValue) {
    CBF_EndOfArguments();
    if (CBF_ExecuteMode()) STG_OpenNameList();
    return 1;
}

int NameResetCommand(CommandValue) {
    const int line = STG_ReadLineArg(STG_TABLE_ALL);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 1;
    // Without a line all names are reset, the analog ones included. STG_ResetNames rebuilds the
    // tables itself; the single-line branch has to do so on its own.
    if (line < 0) STG_ResetNames();
    else {
        ResetName(line);
        RebuildTables();
    }
    return 1;
}

constexpr std::uint32_t S = CMD_SUBCOMMAND;
CommandEntry kNameTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {S, "", "LIST", "  list   ", 0, NameListCommand, "STG:name."},
    {S, "S", "SET", "   Set   ", 0, NameSetCommand, "STG:name.s"},
    {S, "RES", "RESET", "  RESet  ", 0, NameResetCommand, "STG:name.res"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

}  // namespace

StgLine* STG_Lines() {
    Init();
    return g_lines;
}

// Pads the name to nine characters and cuts a longer one. An odd blank goes to the right: A0 gets
// three blanks before it and four after. The label buffer must hold STG_NAME bytes.
void STG_CentreLabel(const char* name, char* label) {
    const std::size_t n = std::min<std::size_t>(std::strlen(name), STG_NAME - 1);
    std::string text(STG_NAME - 1, ' ');
    text.replace((STG_NAME - 1 - n) / 2, n, name, n);
    MakeName(label, text);
}

void STG_ResetNames() {
    for (int i = 0; i < STG_LINES; ++i) ResetName(i);
    RebuildTables();
}

// Returns the index of the line with this default or user name, in either case, or -1. When two
// lines carry the same name the lower index wins.
int STG_FindLine(const char* text) {
    Init();
    std::string upper = text;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (int i = 0; i < STG_LINES; ++i)
        if (upper == g_lines[i].defaultName || (g_lines[i].userName[0] && upper == g_lines[i].userName)) return i;
    return -1;
}

// The pointer leads into the line table, so its text changes when the line is renamed.
const char* STG_LineName(int line) {
    const StgLine& l = STG_Lines()[line];
    return l.userName[0] ? l.userName : l.defaultName;
}

// Returns the index of the line typed, or -1 at the end of the arguments, after pushing the table
// as the prompt. Callers must test for -1 before using the index.
int STG_ReadLineArg(StgLineTable which) {
    Init();
    const CommandEntry* table = which == STG_TABLE_ALL ? g_allTable : which == STG_TABLE_INPUTS ? g_inputTable : g_outputTable;
    if (CBF_AtArgumentEnd()) {
        CBF_PushArgument(table);
        return -1;
    }
    const int line = static_cast<int>(CBF_ReadKeywordArg(table)->value);
    // The LEDs change as soon as the line is read, before the command asks for execute mode.
    STG_ShowLineLeds(g_lines[line].code);
    return line;
}

// Bit 0 is port A. A single bit gives the port it lies in, the word CD gives 3 shifted by 2, 0x0C,
// and EFGH gives 15 shifted by 4, 0xF0. Analog lines have no ports and give 0.
std::uint8_t STG_LinePorts(int line) {
    if (line < STG_FIRST_PORT) return static_cast<std::uint8_t>(1u << (line / 8));
    if (line < STG_FIRST_WORD) return static_cast<std::uint8_t>(1u << (line - STG_FIRST_PORT));
    if (line < STG_FIRST_LONG) return static_cast<std::uint8_t>(3u << 2 * (line - STG_FIRST_WORD));
    if (line < STG_ALL_PORTS) return static_cast<std::uint8_t>(15u << 4 * (line - STG_FIRST_LONG));
    if (line == STG_ALL_PORTS) return 0xFF;
    return 0;
}

// A single bit gives 0 or 1. Otherwise the ports are packed with the first in the low byte: CD
// with 0x34 on C and 0x12 on D gives 0x1234. STG_SetCommand splits a value in the same order.
std::uint64_t STG_LineValue(int line, const std::array<std::uint8_t, 8>& data) {
    if (line < STG_FIRST_PORT) return data[static_cast<std::size_t>(line / 8)] >> (line % 8) & 1;
    const std::uint8_t ports = STG_LinePorts(line);
    std::uint64_t v = 0;
    int shift = 0;
    for (int p = 0; p < 8; ++p)
        if (ports >> p & 1) {
            v |= std::uint64_t{data[static_cast<std::size_t>(p)]} << shift;
            shift += 8;
        }
    return v;
}

// The pointer is good until the next RebuildTables, which writes the list anew.
const char* STG_LabelList() {
    Init();
    return g_labelList.c_str();
}

int STG_NameGroup(CommandValue) { return CBF_DispatchGroup(CBF_TableValue(kNameTable)); }

int STG_StoreNames(CommandValue) {
    // Comes first so that a replay also removes user names that are not in the stored list.
    COM_StoreLine("NAME.RESET");
    for (int i = 0; i < STG_LINES; ++i) {
        const StgLine& l = STG_Lines()[i];
        // Lines are addressed by their default names, which exist whatever user names are set at
        // the time of the replay.
        if (l.userName[0]) COM_StoreLine((std::string("NAME.SET ") + l.defaultName + " " + l.userName).c_str());
    }
    return 1;
}
