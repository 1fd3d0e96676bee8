/*
 * Keeps one clock record, g_vco, and sends changes of the frequency through EMU_VcoSetFrequency.
 * On the simulator the new value goes into the simulated clocks; otherwise a link message carries
 * it to the controller, and the frequency in the answer is stored. EMU_VcoReset has to run before
 * the commands are of use, because it unlocks the group, loads the limits for typed frequencies
 * and sets the default. The window, the STOre lines and the VCO() function read the same record.
 */
#include "debug/vco.h"

#include <cstring>
#include <string>

#include "core/args.h"
#include "core/cmd.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "expr/expr.h"
#include "core/numformat.h"
#include "core/store.h"
#include "debug/commands.h"
#include "sim/simtime.h"
#include "link/backend.h"
#include "link/emu_state.h"
#include "link/message.h"
#include "sim/memmap.h"
#include "win/msgline.h"
#include "win/output.h"
#include "win/window.h"

namespace {

constexpr int kFrequencyAt = LM_DATA;   // u32 in the request and the answer
// On the simulator a value of 0 turns into 10 MHz, and a step of 1 or -1 moves the clock by 1 MHz.
constexpr std::int64_t kSimDefault = 10000000, kSimStep = 1000000;
constexpr std::int64_t kSimLower = 1000, kSimUpper = 2000000000;
constexpr std::int64_t kVothLower = 225000, kVothUpper = 160000000;
constexpr std::int32_t kRatioMax = 256;

VcoState g_vco;

bool Simulator() { return LINK_SystemKind() & SK_SIMULATOR; }

// The formatter returns the length of the text; zero or a negative result gives an empty string.
std::string FrequencyText(std::uint64_t hertz) {
    char text[64] = {};
    const int n = WIN_FormatFrequency(text, hertz);
    return std::string(text, static_cast<std::size_t>(n > 0 ? n : 0));
}

void ShowFrequency() { WIN_PrintInfo(("vco frequency: " + FrequencyText(static_cast<std::uint64_t>(g_vco.frequency))).c_str()); }

// A ratio of 4 gives the clock argument 0x400: clock number 0 in the low byte, the ratio above it.
void ApplyToSimulator() {
    // Clock 0 with the ratio in the clock argument's upper bits: clock 1 follows at frequency / ratio.
    SIM_SetClock(static_cast<int>(g_vco.ratio) << 8, static_cast<std::uint64_t>(g_vco.frequency));
}

// Reads an optional frequency within the limits (scaled by the ratio for the bus); 0 when none.
std::int64_t ReadFrequency() {
    std::uint64_t v = 0;
    // Zero can mean "no frequency given" because EMU_VcoReset sets lower limits well above 0.
    if (!CBF_ReadFrequencyInRange(&v, static_cast<std::uint64_t>(g_vco.lower), static_cast<std::uint64_t>(g_vco.upper)))
        return 0;
    return static_cast<std::int64_t>(v);
}

// The table passes 1 for the bus form and 0 for the others. Without an argument the command only
// shows the current frequency.
int FrequencyCommand(CommandValue bus) {
    const std::int64_t v = ReadFrequency();
    CBF_EndOfArguments();
    ShowFrequency();
    if (v == 0) return 1;
    // g_vco holds the core frequency, so a bus frequency is multiplied first: 5 MHz at ratio 4
    // sets 20 MHz.
    EMU_VcoSetFrequency(bus ? v * g_vco.ratio : v);
    ShowFrequency();
    return 1;
}

int StepCommand(CommandValue direction) {
    std::uint64_t step = 0;
    const bool given = CBF_ReadFrequencyArg(&step) != 0;
    CBF_EndOfArguments();
    ShowFrequency();
    const auto sign = static_cast<std::int64_t>(direction);
    // With a step of 2 MHz, Down takes 10 MHz to 8 MHz. Without one the bare 1 or -1 is passed on,
    // which EMU_VcoSetFrequency takes as a request for a default step.
    EMU_VcoSetFrequency(given ? g_vco.frequency + sign * static_cast<std::int64_t>(step) : sign);
    ShowFrequency();
    return 1;
}

const CommandEntry kRatioPrompt[] = {
    {CMD_REMEMBER, nullptr, nullptr, " <ratio>  ", 0, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

// Without an argument the ratio goes back to 1; the largest accepted is 256.
int RatioCommand(CommandValue) {
    std::int64_t ratio = 1;
    if (CBF_ReadOptionalValue(PAR_BIT_INTEGER | PAR_BIT_HEX, kRatioPrompt) != PAR_BIT_EMPTY) {
        ratio = PAR_Result().value.i;
        if (ratio < 1) CBF_RaiseError("##cbf_valtoosmall");
        if (ratio > kRatioMax) CBF_RaiseError("##cbf_valtoolarge");
    }
    CBF_EndOfArguments();
    g_vco.ratio = static_cast<std::int32_t>(ratio);
    // Setting the unchanged frequency again is what carries the new ratio into the simulated
    // clocks; the access map is rebuilt after that.
    EMU_VcoSetFrequency(g_vco.frequency);
    if (Simulator()) SIM_RebuildAccessMap();
    return 1;
}

// Zero asks for the default frequency. The ratio is left as it is.
int ResetCommand(CommandValue) {
    CBF_EndOfArguments();
    EMU_VcoSetFrequency(0);
    ShowFrequency();
    return 1;
}

// ---- The window ---------------------------------------------------------------------------------


int VcoRedraw(WindowRecord*) {
    // Only the simulator has separate core and bus clocks to ask; elsewhere all three rows show
    // the stored frequency.
    const std::uint64_t core = Simulator() ? SIM_GetClockFrequency(0) : static_cast<std::uint64_t>(g_vco.frequency);
    const std::uint64_t bus = Simulator() ? SIM_GetClockFrequency(1) : static_cast<std::uint64_t>(g_vco.frequency);
    const std::pair<const char*, std::uint64_t> rows[] = {
        {"       Frequency", static_cast<std::uint64_t>(g_vco.frequency)}, {"Core Frequency", core}, {"Bus Frequency", bus}};
    WIN_SelectOutputArea(3);
    int line = 0;
    for (const auto& [label, hertz] : rows) {
        WIN_SetPosition(0, line++);
        std::string text = std::string(label) + "  " + FrequencyText(hertz);
        WIN_PutText(text);
        // Clears what a longer earlier text left on the row.
        WIN_FillToEndOfLine(WIN_BlankCell());
    }
    return 1;
}

int ViewCommand(CommandValue) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    WindowRecord* w = WIN_CreateWindow(WIN_CF_REUSE, 0, 0, 0, 0, 0);
    if (!w) return 1;
    w->title = "VCO";
    // Requests a redraw at each check, so the window follows the clock without being told of
    // changes.
    w->checkProc = [](WindowRecord* r) {
        r->changeFlags |= WIN_CH_REDRAW;
        return 1;
    };
    w->contentWidth = 40;
    w->contentHeight = 3;
    w->requestedWidth = 40;
    w->requestedHeight = 3;
    w->redraw = VcoRedraw;
    WIN_ShowNewWindow();
    return 1;
}

constexpr std::uint32_t S = CMD_SUBCOMMAND;
// Not const, because EMU_VcoGroup enables the disabled BusFrequency and Ratio entries on the
// simulator. The value column reaches the handlers: bus or not, and the direction of a step.
CommandEntry kVcoTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {S, "", "VIEW", "  view   ", 0, ViewCommand, "emu:vco."},
    {S, "F", "FREQUENCY", "Frequency", 0, FrequencyCommand, "emu:vco.f"},
    {S, "CLOCK", nullptr, "  CLOCK  ", 0, FrequencyCommand, "emu:vco.f"},
    {S | CMD_DISABLED, "BF", "BUSFREQUENCY", "BusFrequency", 1, FrequencyCommand, "emu:vco.bf"},
    {S, "U", "UP", "   Up    ", 1, StepCommand, "emu:vco.u"},
    {S, "D", "DOWN", "  Down   ", static_cast<CommandValue>(-1), StepCommand, "emu:vco.d"},
    {S | CMD_DISABLED, "R", "RATIO", "  Ratio  ", 0, RatioCommand, "emu:vco.r"},
    {S, "RES", "RESET", "  RESet  ", 0, ResetCommand, "emu:vco.res"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

}  // namespace

const VcoState& EMU_Vco() { return g_vco; }

void EMU_VcoSetFrequency(std::int64_t value) {
    if (Simulator()) {
        if (value == 0) value = kSimDefault;
        else if (value == 1 || value == -1) value = g_vco.frequency + value * kSimStep;
        g_vco.frequency = value;
        ApplyToSimulator();
        return;
    }
    // The controller applies the default and the steps itself and answers the frequency it set.
    LinkMessage* m = LINK_GetMessage();
    m->bytes[LM_COMMAND] = LINK_CMD_VCO;
    // Steps go out as they are: 1 as 0x00000001, -1 as 0xFFFFFFFF.
    LINK_Put32(m, kFrequencyAt, static_cast<std::uint32_t>(value));
    const int status = LINK_Transmit(m, LINK_Lengths(kFrequencyAt + 4, kFrequencyAt + 4), 4);
    if (status != 1) {
        EMU_SetError(status);
        EMU_RaiseError();
    }
    g_vco.frequency = static_cast<std::int32_t>(LINK_Get32(m, kFrequencyAt));
}

// For system kinds other than the simulator and VOTH nothing happens: the lock stays as it was and
// the limits are not loaded.
void EMU_VcoReset() {
    const std::uint32_t kind = LINK_SystemKind();
    if (!(kind & (SK_SIMULATOR | SK_VOTH))) return;
    CBF_LockCommand(EMU_DebuggerCommands(), "VCO", 0);
    g_vco.lower = (kind & SK_SIMULATOR) ? kSimLower : kVothLower;
    g_vco.upper = (kind & SK_SIMULATOR) ? kSimUpper : kVothUpper;
    EMU_VcoSetFrequency(0);
}

int EMU_VcoGroup(std::intptr_t) {
    if (Simulator()) CBF_EnableAllCommands(kVcoTable);
    return CBF_DispatchGroup(CBF_TableValue(kVcoTable));
}

int EMU_VcoStore(std::intptr_t) {
    if (!(LINK_SystemKind() & (SK_VOTH | SK_EMULATOR400))) return 1;
    COM_StoreDecimal("VCO.FREQUENCY", g_vco.frequency);
    COM_StoreBlankLine();
    return 1;
}

void EMU_FnVco(void* result, void* const*) {
    const std::int64_t v = g_vco.frequency;
    // Copies eight bytes, so the caller's result must have room for a 64-bit integer.
    std::memcpy(result, &v, sizeof v);
}

void EMU_ResetVcoForTests() {
    g_vco = VcoState{};
    CBF_LockCommand(EMU_DebuggerCommands(), "VCO", 1);
    CBF_LockCommand(EMU_DebuggerCommands(), "JTAG", 1);
}
