// The stimuli generator's pattern generator: 256 steps of the whole 64-bit output word, its
// channels the generator's line names, present only on a module of type 28.
#include "instruments/pattern/stg_pattern.h"

#include "instruments/pattern/generator.h"
#include "instruments/stimuli/stimuli.h"
#include "link/message.h"

namespace {

// Connects the shared pattern module to the stimuli generator. STG_RegisterPattern sets the
// instance's kind and places the group, store and reset handlers in the units record, through
// which the device reaches them. The handlers then run the common operations on g_generator, and
// those come back through kStgKind for channel names, presence and messages.
constexpr int kCapacity = 256;

// A line, a port, a word, a half or the whole word.
bool Channel(const std::string& name, int* position, std::uint64_t* mask) {
    // The line codes ascend from single lines through ports, words and halves to the whole word,
    // so the first limit above the code decides its width. STG_FIRST_PORT + 2 gives position 16
    // with mask 0xFF, and STG_FIRST_WORD + 3 gives position 48 with mask 0xFFFF.
    const int line = STG_FindLine(name.c_str());
    // Inputs are refused because a pattern can only drive outputs; position and mask then stay
    // unwritten.
    if (line < 0 || line >= STG_FIRST_INPUT) return false;
    if (line < STG_FIRST_PORT) {
        *position = line;
        *mask = 1;
    } else if (line < STG_FIRST_WORD) {
        *position = 8 * (line - STG_FIRST_PORT);
        *mask = 0xFF;
    } else if (line < STG_FIRST_LONG) {
        *position = 16 * (line - STG_FIRST_WORD);
        *mask = 0xFFFF;
    } else if (line < STG_ALL_PORTS) {
        *position = 32 * (line - STG_FIRST_LONG);
        *mask = 0xFFFFFFFFull;
    } else {
        *position = 0;
        *mask = ~0ull;
    }
    return true;
}

bool Present() { return STG_Attached() && STG().kind28; }

// The control message carries its action in place of the kind bits.
LinkMessage* Message(std::uint8_t code, std::uint8_t subcode) {
    LinkMessage* m = STG_Message(code);
    // For the other codes the subcode argument is ignored and the byte stays as STG_Message left
    // it.
    if (code == PAT_MSG_CONTROL) m->bytes[LM_SUBCODE] = subcode;
    return m;
}

constexpr std::uint32_t S = CMD_SUBCOMMAND;
// H4 to H7 carry the same values 16 to 19 as the probe's X26 to X29, so the shared handler needs
// no distinction.
const CommandEntry kTSelectWords[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {S, "OFF", nullptr, "   OFF   ", 0, PAT_TSelectWord, nullptr},
    {S, "H4", nullptr, "   H4    ", 16, PAT_TSelectWord, nullptr},
    {S, "H5", nullptr, "   H5    ", 17, PAT_TSelectWord, nullptr},
    {S, "H6", nullptr, "   H6    ", 18, PAT_TSelectWord, nullptr},
    {S, "H7", nullptr, "   H7    ", 19, PAT_TSelectWord, nullptr},
    {S, "BA", "BUSA", "  BusA   ", 22, PAT_TSelectWord, nullptr},
    {S, "RESTART", nullptr, " RESTART ", 23, PAT_TSelectWord, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
const CommandEntry kCModeWords[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {S, "I", "INTERN", " Intern  ", PAT_CMODE_INTERN, PAT_CModeWord, nullptr},
    {S, "S", "SINGLE", " Single  ", PAT_CMODE_SINGLE, PAT_CModeWord, nullptr},
    {S, "R", "RISING", " Rising  ", PAT_CMODE_RISING, PAT_CModeWord, nullptr},
    {S, "F", "FALLING", " Falling ", PAT_CMODE_FALLING, PAT_CModeWord, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

// All three masks are full because the output word uses its 64 bits. The null entries are hooks
// this device does not need: there are no names to refresh and no displays or time marks to
// update.
const PatternKind kStgKind = {
    "STG", kCapacity, ~0ull, ~0ull, ~0ull, false, false, Channel, nullptr, Present,
    Message, STG_Send, nullptr, nullptr, kTSelectWords, kCModeWords,
};

PatternGenerator g_generator;

// Not const: Group fills the include rows at index 2 and 3, so these must keep their places.
CommandEntry kTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {S, "", "STATE", "  state  ", 0, PAT_StateCommand, "zb:p."},
    {CMD_INCLUDE, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
    {CMD_INCLUDE, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

int Group(CommandValue) {
    kTable[2].value = CBF_TableValue(PAT_CommonCommands());
    kTable[3].value = CBF_TableValue(PAT_ResetCommand());
    // The kind is not set here; the instance relies on STG_RegisterPattern having run before.
    PAT_Current() = &g_generator;
    return CBF_DispatchGroup(CBF_TableValue(kTable));
}

// Only a module of type 28 has the group the lines run in.
int Store(CommandValue) {
    // Returning 1 without writing lets STOre go on to its other items.
    if (!STG().kind28) return 1;
    return PAT_On(g_generator, [] { return PAT_StoreSettings(0); });
}
void Reset() {
    PAT_On(g_generator, [] { PAT_Reset(); });
}

}  // namespace

void STG_RegisterPattern() {
    // The kind comes before the handlers are handed out, since Store and Reset use the instance
    // without setting it.
    g_generator.kind = &kStgKind;
    StgUnits& u = STG_Units();
    u.patternGroup = Group;
    u.storePattern = Store;
    u.resetPattern = Reset;
}

PatternGenerator& STG_PatternGenerator() { return g_generator; }
