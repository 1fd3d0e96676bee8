// The generator's port and analog commands: Mode, Set, Get, the IN and OUT groups, CON and
// PLDLOAD, and the STOre lines of the port modes and output data.
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "core/args.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "core/services.h"
#include "core/softfloat.h"
#include "core/store.h"
#include "instruments/files.h"
#include "instruments/stimuli/stimuli.h"
#include "trace/profile/profile.h"
#include "win/msgline.h"

namespace {

// Mode words: bit 0 in, bit 1 out enable, bit 4 fall, bit 5 counted, bit 8 an edge keyword.
constexpr int kModeIn = 0x01, kModeOutEnable = 0x02, kModeFall = 0x10, kModeCounted = 0x20, kModeEdge = 0x100;
constexpr std::uint32_t K = CMD_KEYWORD;
// The value column holds the mask bits that STG_ModeCommand spreads over the ports. InFall, 0x113,
// is edge, fall, out enable and in; InCRise, 0x123, has counted in place of fall. The long
// keywords must match the words of STG_ModeWord, or stored MODE lines would not read back.
const CommandEntry kPortModes[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "O", "OUT", "   Out   ", 0, nullptr, nullptr},
    {K, "I", "IN", "   In    ", 1, nullptr, nullptr},
    {K, "OE", "OUTENABLE", "OutEnable", 2, nullptr, nullptr},
    {K, "IR", "INRISE", " InRise  ", 0x103, nullptr, nullptr},
    {K, "IF", "INFALL", " InFall  ", 0x113, nullptr, nullptr},
    {K, "ICR", "INCRISE", " InCRise ", 0x123, nullptr, nullptr},
    {K, "ICF", "INCFALL", " InCFall ", 0x133, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

// The values go to the module unchanged as the mode byte of an analog read. Single, 1, is also
// what IN.RESET and STG_Reset put back.
const CommandEntry kInputModes[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "S", "SINGLE", " Single  ", 1, nullptr, nullptr},
    {K, "D", "DIFF", "  Diff   ", 2, nullptr, nullptr},
    {K, "PD", "PDIFF", "  PDiff  ", 3, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
const CommandEntry kValuePrompt[] = {{CMD_REMEMBER, nullptr, nullptr, " <value> ", 0, nullptr, nullptr},
                                     {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr}};
// An analog output value travels as one byte, so 255 is the top step.
constexpr int kMaxAnalog = 255;

// The inner expression is computed as unsigned int, hence the cast back. Port 2 switched on turns
// a mask of 0x01 into 0x05.
void SetMaskBit(std::uint8_t* mask, int port, bool on) {
    *mask = static_cast<std::uint8_t>(on ? *mask | 1u << port : *mask & ~(1u << port));
}

// Call this after the state has been updated: the configuration is built from STG().state at the
// moment of sending.
void Changed() {
    STG().changed |= 1;
    STG_SendConfig();
}

// A command without a line opens its window.
bool OpenedWindow(int line, void (*open)()) {
    // STG_ReadLineArg gives -1 when no line was typed. A true result tells the caller that the
    // command is finished, also when execute mode is off and no window was opened.
    if (line >= 0) return false;
    CBF_EndOfArguments();
    if (CBF_ExecuteMode()) open();
    return true;
}

}  // namespace

// Modes belong to whole ports, so a single bit is refused, while a word such as AB sets each of
// its ports. Nothing in the state changes before the arguments are complete and execute mode is
// confirmed.
int STG_ModeCommand(CommandValue) {
    const int line = STG_ReadLineArg(STG_TABLE_ALL);
    if (OpenedWindow(line, STG_OpenModeWindow)) return 1;
    if (line < STG_FIRST_PORT) CBF_RaiseAtArgument("##stg_notbits");
    if (CBF_AtArgumentEnd()) return 1;
    const int mode = static_cast<int>(CBF_ReadKeywordArg(kPortModes)->value);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 1;
    StgState& s = STG().state;
    // One bit for each port, A in bit 0. The word CD gives 0x0C, so the loop below touches ports C
    // and D and leaves the other six as they were.
    const std::uint8_t ports = STG_LinePorts(line);
    for (int p = 0; p < 8; ++p) {
        if (!(ports >> p & 1)) continue;
        // Each of the four masks is written for a chosen port, set or cleared, so no bit of its
        // former mode survives. InFall leaves in, out enable and fall set and counted clear.
        SetMaskBit(&s.in, p, mode & kModeIn);
        SetMaskBit(&s.outEnable, p, mode & kModeOutEnable);
        SetMaskBit(&s.fall, p, mode & kModeFall);
        SetMaskBit(&s.counted, p, mode & kModeCounted);
    }
    if (mode & kModeEdge) {
        // Bits 4 and 5 of the mode word become the edge code: InRise 0, InFall 1, InCRise 2,
        // InCFall 3. Modes without an edge keep the previous code.
        s.edge = static_cast<std::uint8_t>(mode >> 4 & 3);
        // Only a type-28 module keeps its edges per port.
        if (!STG().kind28) {
            // For the other module types the last edge chosen applies to the whole generator, so
            // both masks are filled for eight ports at once. This must follow the loop, which has
            // written just the chosen ports.
            s.fall = (mode & kModeFall) ? 0xFF : 0;
            s.counted = (mode & kModeCounted) ? 0xFF : 0;
        }
    }
    // In and out enable together mark an edge mode, and such a port starts out waiting. The mask
    // is computed for all eight ports, so it replaces the wait bits that the last poll brought in.
    s.wait = s.in & s.outEnable;
    Changed();
    return 1;
}

// A single bit takes a number or an on/off word; ports and words take a number. The result goes to
// the output data that STG_SendConfig transmits, not to the input data that GET shows.
int STG_SetCommand(CommandValue) {
    const int line = STG_ReadLineArg(STG_TABLE_ALL);
    if (OpenedWindow(line, [] { STG_OpenDataWindow(false); })) return 1;
    std::uint64_t value = 0;
    // A leading O or o selects the on/off reader, for single bits alone. For a port or word the
    // same text goes to the number reader.
    if (line < STG_FIRST_PORT && std::toupper(static_cast<unsigned char>(*CBF_Cursor())) == 'O') {
        std::uint8_t on = 0;
        CBF_ReadOnOff(&on);
        value = on;
    } else {
        CBF_ReadNumberArg(kValuePrompt);
        value = CBF_Result().value.u;
    }
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 1;
    std::array<std::uint8_t, 8>& out = STG().state.output;
    if (line < STG_FIRST_PORT) {
        std::uint8_t& b = out[static_cast<std::size_t>(line / 8)];
        b = static_cast<std::uint8_t>(value ? b | 1u << (line % 8) : b & ~(1u << (line % 8)));
    } else {
        const std::uint8_t ports = STG_LinePorts(line);
        for (int p = 0; p < 8; ++p)
            if (ports >> p & 1) {
                // The low byte goes to the first port of the line and each shift brings up the
                // next: SET AB 0x1234 puts 0x34 on A and 0x12 on B. Bits beyond the line's last
                // port are dropped.
                out[static_cast<std::size_t>(p)] = static_cast<std::uint8_t>(value);
                value >>= 8;
            }
    }
    STG_SendConfig();
    return 1;
}

// Prints the pins' input data, not what SET wrote. The poll comes first to refresh it; without a
// generator the poll returns at once and the previous input data is printed.
int STG_GetCommand(CommandValue) {
    const int line = STG_ReadLineArg(STG_TABLE_ALL);
    if (OpenedWindow(line, [] { STG_OpenDataWindow(true); })) return 1;
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 1;
    STG_PollState();
    char text[64];
    std::snprintf(text, sizeof text, "POD %s = 0x%llx", STG_LineName(line),
                  static_cast<unsigned long long>(STG_LineValue(line, STG().state.input)));
    WIN_PrintInfo(text);
    return 1;
}

namespace {

// A line without a mode ends the command quietly; an unknown mode word raises an error. The new
// mode is remembered for later reads by the IN function.
int InModeCommand(CommandValue) {
    const int line = STG_ReadLineArg(STG_TABLE_INPUTS);
    if (line < 0 || CBF_AtArgumentEnd()) return 1;
    CBF_PushArgument(kInputModes);
    if (!CBF_TryKeyword(kInputModes)) CBF_RaiseError("##cbf_serror");
    const int mode = static_cast<int>(CBF_LastKeyword()->value);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 1;
    // The low three bits of an analog line's code are its channel: 0x401 gives 1.
    const int channel = STG_Lines()[line].code & 7;
    STG().state.analogModes[static_cast<std::size_t>(channel)] = static_cast<std::uint8_t>(mode);
    // The mode reaches the module as part of a read request, so one read is made here to pass it
    // on. The reading itself is not used.
    STG_ReadAnalogInput(channel, mode);
    return 1;
}

// Sends nothing: the IN function passes the remembered mode with each read, so the change takes
// effect then.
int InResetCommand(CommandValue) {
    CBF_EndOfArguments();
    if (CBF_ExecuteMode()) STG().state.analogModes.fill(1);
    return 1;
}

// Accepts volts as a float or an integer and turns them into a step from 0 to 255.
int OutSetCommand(CommandValue) {
    const int line = STG_ReadLineArg(STG_TABLE_OUTPUTS);
    if (line < 0 || CBF_AtArgumentEnd()) return 1;
    const std::uint32_t type = CBF_ReadArgument(PAR_BIT_FLOAT | PAR_BITS_INTCLASS);
    const ExprValue& v = CBF_Result();
    // The voltage is taken out of the shared argument result before parsing goes on, and integers
    // are converted so that one calculation serves both types.
    const SoftFloat volts = type == PAR_BIT_FLOAT ? v.value.f : FLOAT_FromInt64(v.value.i);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 1;
    // STG_VOLT_STEPS counts tenths of a step per volt, so adding 5 and dividing by 10 rounds to
    // the nearest step: 1274 gives 127 and 1275 gives 128.
    std::int32_t h = (FLOAT_ToInt(FLOAT_Multiply(volts, FLOAT_FromInt(STG_VOLT_STEPS))) + 5) / 10;
    // Rounding at the top of the range may reach 256, which is taken as full scale: a product of
    // 2555 gives 256 and becomes 255, while 2565 gives 257 and is refused.
    if (h == kMaxAnalog + 1) h = kMaxAnalog;
    if (h < 0 || h > kMaxAnalog) CBF_RaiseError("##cbf_valtoolarge");
    STG_WriteAnalogOutput(STG_Lines()[line].code & 7, h);
    return 1;
}

int OutResetCommand(CommandValue) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 1;
    for (int c = 0; c < 4; ++c) STG_WriteAnalogOutput(c, 0);
    return 1;
}

// Shared by the IN and OUT tables, whose VIEW rows carry 0 and 1 to tell the two windows apart.
int ViewCommand(CommandValue outputs) {
    CBF_EndOfArguments();
    if (CBF_ExecuteMode()) STG_OpenChannelView(outputs != 0);
    return 1;
}

// The chart of up to three analog inputs, each in millivolts.
int InProfileCommand(CommandValue) {
    ProfileInputs inputs;
    inputs.readInput = STG_ReadAnalogInputArg;
    // The callback is given a line index, while STG_AnalogMillivolts takes the line's code, so the
    // line table translates.
    inputs.millivolts = [](int line) -> std::int32_t { return STG_AnalogMillivolts(STG_Lines()[line].code); };
    return PROF_InputCommand(inputs);
}

constexpr std::uint32_t S = CMD_SUBCOMMAND;
CommandEntry kInTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {S, "", "VIEW", "  VIEW   ", 0, ViewCommand, "STG:in."},
    {S, "PRO", "PROFILE", " PROfile ", 4, InProfileCommand, "stg:in.pro"},
    {S, "M", "MODE", "  Mode   ", 0, InModeCommand, "STG:in.m"},
    {S, "RES", "RESET", "  RESet  ", 0, InResetCommand, "STG:in.res"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
CommandEntry kOutTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {S, "", "VIEW", "  VIEW   ", 1, ViewCommand, "STG:out."},
    {S, "S", "SET", "   Set   ", 0, OutSetCommand, "STG:out.s"},
    {S, "RES", "RESET", "  RESet  ", 0, OutResetCommand, "STG:out.res"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

}  // namespace

int STG_InGroup(CommandValue) { return CBF_DispatchGroup(CBF_TableValue(kInTable)); }
int STG_OutGroup(CommandValue) { return CBF_DispatchGroup(CBF_TableValue(kOutTable)); }

int STG_ConCommand(CommandValue) {
    // Starts from the present setting, so the flag keeps its value if the reader leaves the
    // variable alone. The flag decides whether STG_PollState beeps when a conflict begins.
    std::uint8_t on = STG().conflictBeep;
    CBF_ReadOnOff(&on);
    CBF_EndOfArguments();
    if (CBF_ExecuteMode()) STG().conflictBeep = on;
    return 1;
}

// Replaces the built-in PLD image with one from an Intel hex file and sends it at once.
int STG_PldLoadCommand(CommandValue) {
    char name[4096];
    CBF_ReadFileArg(name, CBF_FILE_REQUIRED);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 1;
    const std::vector<std::uint8_t> image = INSTR_ReadIntelHexFile(name);
    // From here on STG_StartModule leaves out the built-in image and sends just the start message,
    // so a later reset does not overwrite the loaded file's image.
    STG().useBuiltinPld = 0;
    STG_SendPldImage(image.data(), image.size());
    return 1;
}

// The index is the code STG_ModeCode builds: 0 to 2 for plain modes, 4 to 7 for edge modes. The
// mask with 7 keeps any byte inside the eight words.
const char* STG_ModeWord(std::uint8_t code) {
    // Code 3 (both bits without an edge) does not occur: with both set the edge bits count.
    static const char* const kWords[] = {"OUT", "IN", "OUTENABLE", "IN", "INRISE", "INFALL", "INCRISE", "INCFALL"};
    return kWords[code & 7];
}

// Writes one MODE line for each port, taken from the mode masks, so replaying the lines through
// STG_ModeCommand rebuilds those masks.
int STG_StoreModes(CommandValue) {
    for (int p = 0; p < 8; ++p)
        COM_StoreLine((std::string("MODE ") + static_cast<char>('A' + p) + " " + STG_ModeWord(STG_ModeCode(p))).c_str());
    COM_StoreBlankLine();
    return 1;
}

// A port whose bits are all alike takes one line, other ports take eight. The value 0x05 on A
// gives -1 for A0 and A2 and 0 for the remaining bits.
int STG_StoreData(CommandValue) {
    for (int p = 0; p < 8; ++p) {
        const std::uint8_t b = STG().state.output[static_cast<std::size_t>(p)];
        const std::string port = std::string("SET ") + static_cast<char>('A' + p);
        // -1 has all bits set, so on replay its low byte gives the port 0xFF; for a single bit it
        // counts as nonzero.
        if (b == 0 || b == 0xFF) {
            COM_StoreLine((port + "  " + (b ? "-1" : "0")).c_str());
            continue;
        }
        for (int bit = 0; bit < 8; ++bit)
            COM_StoreLine((port + static_cast<char>('0' + bit) + " " + ((b >> bit & 1) ? "-1" : "0")).c_str());
    }
    COM_StoreBlankLine();
    return 1;
}
