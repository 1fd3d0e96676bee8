/*
 * Implements the SIM commands: the handlers parse their whole line first and act only in execute
 * mode. Arguments gathers the parsed values into parallel arrays and turns them into the C record
 * that goes to SIM_LoadModel or SIM_DispatchCommand. SimGroup decides whether a word is one of the
 * built-in keywords or belongs to the models. The group starts out locked and SIM_Reset unlocks
 * it, while SIM_RunHook carries out map rebuilds and target starts that were only marked earlier.
 */
#include "sim/commands.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/args.h"
#include "core/argstack.h"
#include "core/services.h"
#include "sim/hooks.h"
#include "sim/memmap.h"
#include "sim/models.h"
#include "sim/services.h"
#include "sim/shared.h"
#include "sim/simtime.h"

namespace {

constexpr int kMaxArguments = 256;   // the file name or word and 255 more
constexpr std::uint32_t kSimulatorKind = 0x10;
constexpr std::uint32_t kArgumentTypes = PAR_BITS_INTCLASS | PAR_BIT_STRING | PAR_BIT_ADDRESS | PAR_BIT_TIME |
                                         CBF_ARG_EMPTY;

// The storage behind an init or command record.
struct Arguments {
    std::string line;
    std::vector<std::string> texts;
    std::vector<const char*> argv;
    std::vector<simulWord> value, integer, zero, address;
    std::vector<simulWord64> value64, time;
    simulInitRecord record{};

    // Every call appends one element to each array, so index i means the same argument in all of
    // them. A value that does not fit an array's kind is stored there as 0, never left out.
    void Add(std::string text, std::uint64_t v, std::uint64_t intOnly, std::uint64_t t, bool isInt, bool isAddress) {
        while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == ',')) text.pop_back();
        texts.push_back(std::move(text));
        const std::uint64_t val = isInt || isAddress ? v : 0;
        value.push_back(static_cast<simulWord>(val));
        address.push_back(static_cast<simulWord>(val));
        value64.push_back(val);
        integer.push_back(static_cast<simulWord>(isInt ? intOnly : 0));
        zero.push_back(0);
        time.push_back(t);
    }
    // Pointers are taken once every argument is in.
    simulInitRecord& Finish() {
        // The record and argv point into this object, so it must outlive the call that receives
        // the record, and nothing may be added afterwards.
        for (const std::string& t : texts) argv.push_back(t.c_str());
        record.one = 1;
        record.argumentLine = line.c_str();
        record.argc = static_cast<simulWord>(texts.size());
        record.argv = argv.data();
        record.argpValue = record.argpValue2 = value.data();
        record.argpValue64 = record.argpAddress64 = value64.data();
        record.argpInteger = integer.data();
        record.argpZero = zero.data();
        record.argpAddress = address.data();
        record.argpTime = time.data();
        return record;
    }
};

// Parser time units (1 s = 128 x 10^8) in picoseconds.
std::uint64_t Picoseconds(std::int64_t units) {
    // One unit is 10^12 / (128 x 10^8) = 78.125 = 625/8 ps, so 128 units give 10000 ps (10 ns).
    // The product is formed in 128 bits because 64 would overflow after about 26 days of time; the
    // division drops fractions.
    return static_cast<std::uint64_t>(static_cast<unsigned __int128>(static_cast<std::uint64_t>(units)) * 625 / 8);
}

// The word or file already read is argument 0; then the values up to the first empty one.
void ReadArguments(Arguments& a, const std::string& first, const char* lineStart) {
    a.line = lineStart;
    a.Add(first, 0, 0, 0, false, false);
    // Argument 0 is already in texts, so the limit of 256 counts it too.
    while (a.texts.size() < kMaxArguments && !CBF_AtArgumentEnd()) {
        const char* from = CBF_Cursor();
        const std::uint32_t type = CBF_ReadArgument(kArgumentTypes);
        if (type == PAR_BIT_EMPTY) break;
        const std::string text(from, CBF_Cursor());
        const ExprValue& r = CBF_Result();
        if (type & (PAR_BITS_INTCLASS | PAR_BIT_BOOLEAN)) {
            // An integer or boolean also fills the time array with its raw number, without the
            // conversion that real time values get.
            a.Add(text, r.value.u, r.value.u, r.value.u, true, false);
        } else if (type & PAR_BIT_ADDRESS) {
            // An address reaches only the value and address arrays; its integer and time entries
            // are 0.
            a.Add(text, r.value.adr.address, 0, 0, false, true);
        } else if (type & PAR_BIT_TIME) {
            a.Add(text, 0, 0, Picoseconds(r.value.t.time), false, false);
        } else {
            a.Add(text, 0, 0, 0, false, false);
        }
    }
    CBF_EndOfArguments();
}

// The file name as typed, without the quotes of a quoted one.
std::string ReadModelFile() {
    char expanded[256];
    const char* from = CBF_Cursor();
    // The expanded name is not used further: the caller gets the text between the two cursor
    // positions, as it was typed.
    CBF_ReadFileArg(expanded, CBF_FILE_REQUIRED);
    std::string typed(from, CBF_Cursor());
    while (!typed.empty() && (typed.back() == ' ' || typed.back() == '\t' || typed.back() == ',')) typed.pop_back();
    // Blanks and a comma behind the name have to be gone by now, or the closing quote would not be
    // the last character and both quotes would stay.
    if (typed.size() >= 2 && typed.front() == '"' && typed.back() == '"') typed = typed.substr(1, typed.size() - 2);
    return typed;
}

int LoadCommand(CommandValue) {
    const char* lineStart = CBF_Cursor();
    const std::string file = ReadModelFile();
    Arguments a;
    ReadArguments(a, file, lineStart);
    // The line has been parsed completely at this point, so its syntax is checked in either mode,
    // but models are loaded only when it is executed.
    if (!CBF_ExecuteMode()) return 0;
    simulInitRecord& record = a.Finish();
    SIM_LoadModel(file.c_str(), record);
    return 1;
}

int UnloadCommand(CommandValue) {
    char expanded[256];
    const char* from = CBF_Cursor();
    const int named = CBF_ReadFileArg(expanded, CBF_FILE_OPTIONAL);
    std::string typed(from, CBF_Cursor());
    while (!typed.empty() && (typed.back() == ' ' || typed.back() == '\t')) typed.pop_back();
    if (typed.size() >= 2 && typed.front() == '"' && typed.back() == '"') typed = typed.substr(1, typed.size() - 2);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    // A null name unloads all models, which SIM_Reset uses as well.
    SIM_UnloadModels(named ? typed.c_str() : nullptr);
    return 1;
}

int AreaCommand(CommandValue) {
    char name[64] = {};
    CBF_ReadWordArg(sizeof name - 1, nullptr, name);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    // Both a missing name and one that findArea answers with a negative number select area 0.
    const int area = name[0] ? SIM_Hooks().findArea(name) : 0;
    SIM_SetModelArea(area < 0 ? 0 : area);
    return 1;
}

int ListCommand(CommandValue) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    SIM_Hooks().openModelList();
    return 1;
}

int ResetCommand(CommandValue) {
    CBF_EndOfArguments();
    if (CBF_ExecuteMode()) SIM_Reset();
    return 1;
}

// SIM.<word>: the word and its arguments go to the models' command callbacks.
int ModelCommand(CommandValue) {
    // The word was read before this handler runs, so the line text starts at the word, not at the
    // cursor behind it.
    const char* lineStart = CBF_WordStart();
    const std::string word = CBF_WordBuffer();
    Arguments a;
    ReadArguments(a, word, lineStart);
    if (!CBF_ExecuteMode()) return 0;
    SIM_DispatchCommand(a.Finish());
    return 1;
}

// SIM <word> [arguments]: the word read here.
int DefaultCommand(CommandValue) {
    const char* lineStart = CBF_Cursor();
    char word[CBF_WORD_MAX + 1] = {};
    CBF_ReadWordArg(CBF_WORD_MAX, nullptr, word);
    Arguments a;
    ReadArguments(a, word, lineStart);
    // A bare SIM has no word to pass on and dispatches nothing.
    if (!CBF_ExecuteMode() || !word[0]) return 0;
    SIM_DispatchCommand(a.Finish());
    return 1;
}

constexpr std::uint32_t S = CMD_SUBCOMMAND;
CommandEntry kListTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {S, "", nullptr, "  Model  ", 0, ListCommand, "emu:sim.l"},
    {S, "M", "MODEL", "  Model  ", 0, ListCommand, "emu:sim.l.model"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

int ListGroup(CommandValue) { return CBF_DispatchGroup(CBF_TableValue(kListTable)); }

CommandEntry kSimTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {S, "", "COMMAND", " command ", 0, DefaultCommand, "emu:sim."},
    {CMD_GROUP, "L", "LIST", "  List   ", 0, ListGroup, "emu:sim.l"},
    {S, "AREA", nullptr, "  AREA   ", 0, AreaCommand, "emu:sim.area"},
    {S, "LOAD", nullptr, "  LOAD   ", 0, LoadCommand, "emu:sim.load"},
    {S, "UNLOAD", nullptr, " UNLOAD  ", 0, UnloadCommand, "emu:sim.unload"},
    {S, "RES", "RESET", "  RESet  ", 0, ResetCommand, "emu:a.res"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

int SimGroup(CommandValue) {
    // Without a dot behind SIM the table is dispatched as usual, where the entry with the empty
    // name takes the words for the models. With a dot, the word is read and matched here, so that
    // an unmatched one can go to ModelCommand.
    if (CBF_WordEnd() != CBF_END_DOT) return CBF_DispatchGroup(CBF_TableValue(kSimTable));
    CBF_PushArgument(kSimTable);
    CBF_ReadCommandWord();
    if (const CommandEntry* r = CBF_MatchCommand(kSimTable)) {
        CBF_SetArgumentRecord(r);
        CBF_SkipBlanks();
        return r->handler(r->value);
    }
    // A word of none of the keywords is a command of the models.
    CBF_SkipBlanks();
    return ModelCommand(0);
}

CommandEntry kGroup[] = {
    {CMD_GROUP | CMD_LOCKED, "SIM", nullptr, "   SIM   ", 0, SimGroup, "emu:sim"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

}  // namespace

CommandEntry* SIM_CommandTable() { return kGroup; }

void SIM_Reset() {
    // Without the simulator attached nothing changes: models stay loaded and the group keeps its
    // lock state.
    if (!(SIM_Hooks().systemKind() & kSimulatorKind)) return;
    SIM_UnloadModels(nullptr);
    CBF_LockCommand(kGroup, "SIM", 0);
    SIM_SetModelArea(0);
}

void SIM_ResetCommandsForTests() { CBF_LockCommand(kGroup, "SIM", 1); }

void SIM_RunHook() {
    // The map is rebuilt before a pending start is taken, so the target starts with the relocated
    // callbacks already in place.
    if (SIM_TakeRelocationMark()) SIM_RebuildAccessMap();
    if (SIM_TakePendingStart()) SIM_Hooks().startTarget();
}
