// The device shell of "ESI::": its descriptor and hooks, the state line, the supervision of the
// target's power, the SYStem group and RESet, and the place of the counter module's copy.
#include <cstdio>
#include <cstring>

#include "core/args.h"
#include "core/cmd.h"
#include "core/exprvalue.h"
#include "core/module.h"
#include "core/timing.h"
#include "expr/expr.h"
#include "instruments/esi/esi.h"
#include "link/backend.h"
#include "win/msgline.h"

namespace {

constexpr const char kBanner[] = "Jul 11 2003   Eprom Simulator";
constexpr int kPowerPollCommands = 10;      // a power check after more than this many commands
constexpr std::uint32_t kPowerPollMs = 500;
// The low byte is the mode for ESI_SelectModule and bit 8 the standby flag, so 0x103 is mode 3
// with standby on.
enum : int { kModeDown = 0, kModeUp = 3, kModeStandby = 0x103, kStandbyBit = 0x100 };
enum : int { kStatePowerFail = 128 };

// The first two fields space out the power checks. The last two are the counter's registration and
// are null until ESI_SetCountGroup is called.
struct Device {
    std::int32_t pollCount = 0;
    std::uint32_t nextPollTime = 0;
    CommandHandler countGroup = nullptr;
    void (*countReset)() = nullptr;
};
Device g_dev;

void PowerFail() {
    // The state comes first, because ESI_StateKey reads it for the message. Code 128 also takes
    // the simulator down.
    ESI_SetErrorState(kStatePowerFail);
    WIN_ShowMessage(ESI_StateKey());
}

void SetMode(int value) {
    // Written on every mode change, so a plain UP or DOWN ends standby.
    ESI().standby = (value & kStandbyBit) ? 1 : 0;
    ESI_SelectModule(value & 0xFF);
}

int ModeCommand(CommandValue value) {
    CBF_EndOfArguments();
    if (CBF_ExecuteMode()) SetMode(static_cast<int>(value));
    return 1;
}

constexpr std::uint32_t K = CMD_KEYWORD, S = CMD_SUBCOMMAND, G = CMD_GROUP, C = CMD_COMMAND;
const CommandEntry kModes[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "D", "DOWN", "  Down   ", kModeDown, ModeCommand, nullptr},
    {K, "SB", "STANDBY", " StandBy ", kModeStandby, ModeCommand, nullptr},
    {K, "U", "UP", "   Up    ", kModeUp, ModeCommand, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
int ModeGroup(CommandValue) { return CBF_ReadKeywordAndRun(kModes); }
int NothingCommand(CommandValue) {
    CBF_EndOfArguments();
    return 1;
}

const CommandEntry kSystem[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {S, "", "VIEW", "  view   ", 0, NothingCommand, "esi:sys."},
    {S, "U", "UP", "   Up    ", kModeUp, ModeCommand, "esi:sys.u"},
    {S, "D", "DOWN", "  Down   ", kModeDown, ModeCommand, "esi:sys.d"},
    {S, "M", "MODE", "  Mode   ", 0, ModeGroup, "esi:sys.m"},
    {S, "RES", "RESET", "  RESet  ", kModeDown, ModeCommand, "esi:sys.res"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
int SystemGroup(CommandValue) { return CBF_DispatchGroup(CBF_TableValue(kSystem)); }

// Without a registered counter the command counts as done.
int CountGroup(CommandValue v) { return g_dev.countGroup ? g_dev.countGroup(v) : 1; }

int ResetCommand(CommandValue) {
    CBF_EndOfArguments();
    if (CBF_ExecuteMode()) ESI_Start();
    return 1;
}

// Not const, because CBF_LockCommand changes the lock of the COUNT entry.
CommandEntry kTopTable[] = {
    {G, "D", "DATA", "  Data   ", 0, ESI_DataGroup, "esi:d"},
    {G, "SYS", "SYSTEM", " SYStem  ", 0, SystemGroup, "esi:sys"},
    {G, "MAP", nullptr, "   MAP   ", 0, ESI_MapGroup, "esi:map"},
    {G, "X", "EXCEPTION", "eXception", 0, ESI_ExceptionGroup, "esi:x"},
    // The counter module's copy: ESI_SetCountGroup fills it; locked until then and offline.
    {G | CMD_LOCKED, "C", "COUNT", "  Count  ", 0, CountGroup, "esi:c"},
    {C, "RES", "RESET", "  RESet  ", 0, ResetCommand, "esi:res"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

constexpr std::uint32_t A = PAR_ADDRESS, STR = PAR_STRING;
FunctionEntry g_functions[] = {
    {0, "_SYMBOL", nullptr, nullptr, A, 1, 1, {STR}},
    {0, "_ACCESS", nullptr, nullptr, 0, 0, 0, {}},
    {0, "_SEGMENT", nullptr, nullptr, A, 1, 1, {STR}},
    {0, "", nullptr, nullptr, 0, 0, 0, {}},
};

void StateLine(char* buffer, int size) { std::snprintf(buffer, static_cast<std::size_t>(size), "%s", ESI_StateLineText()); }
int NoEvent(int) { return 0; }
int NoKey(int) { return 0; }
void Nothing() {}
int NoInfo(int) { return 0; }

void Init() {
    const bool offline = (LINK_SystemKind() & SK_SIMULATOR) != 0;
    // The lock is decided here, so the counter must be registered before Init runs for COUNT to
    // open.
    CBF_LockCommand(kTopTable, "C", offline || !g_dev.countGroup);
    ESI_Start();
}

ModuleDescriptor g_device = {
    0, 0, 0, 0, "ESI::", "ESI::", "esi:", "ESI", "ESI", "   ESI   ",
    NoEvent, StateLine, "_esi_stateline", NoKey,
    ESI_AfterCommand, Nothing, Init, Nothing, NoInfo,
    HOST_SelectByPrefixValue, kTopTable, g_functions, 0, kBanner,
};

}  // namespace

// The order decides what shows: a missing configuration hides the power state, and lost power
// hides the mode. powerOn is the result of the last poll and can lag behind the target. The texts
// are all 21 characters long, so each covers the one before.
const char* ESI_StateLineText() {
    const EsiState& s = ESI();
    if (!s.modules.configured) return "not configured       ";
    if (!s.powerOn) return "POWER DOWN           ";
    if (ESI_Running()) return "running              ";
    if (s.standby) return "system standby       ";
    return "system down          ";
}

void ESI_AfterCommand(int) {
    EsiState& s = ESI();
    // After a power failure in standby the simulator is down, and this asks after every command
    // until power is back, then brings it up. PowerFail cannot fire from this poll, since no mode
    // is selected.
    if (s.standby && !ESI_Running() && ESI_PollModuleStatus(true, PowerFail)) ESI_SelectModule(kModeUp);
    // Needs both more than 10 commands and the elapsed time. The signed difference survives the
    // wrap of the tick counter: now 5 and due 0xFFFFFFFB gives 10, which is past due.
    if (++g_dev.pollCount > kPowerPollCommands && static_cast<std::int32_t>(HOST_GetTickCount() - g_dev.nextPollTime) > 0) {
        g_dev.nextPollTime = HOST_GetTickCount() + kPowerPollMs;
        s.powerOn = static_cast<std::uint8_t>(ESI_PollModuleStatus(true, PowerFail));
        g_dev.pollCount = 0;
    }
}

// Serves both Init and RESet. The map is reset before the mode goes down, because taking it down
// sends the map's bank words.
void ESI_Start() {
    ESI_MapReset();
    SetMode(kModeDown);
    if (g_dev.countReset) g_dev.countReset();
    // Polled without acting, so a target that is off at the start only shows in the state line and
    // raises no message.
    ESI().powerOn = static_cast<std::uint8_t>(ESI_PollModuleStatus(false, nullptr));
    g_device.banner = ESI_IsPresent() ? kBanner : nullptr;
}

ModuleDescriptor* ESI_Descriptor() {
    // The device has no symbols of its own: the general table's readers answer.
    const FunctionEntry* base = PAR_GeneralBaseTable();
    g_functions[0].handler = base[0].handler;
    g_functions[1].link = base[1].link;
    g_functions[2].handler = base[2].handler;
    return &g_device;
}

// Only stores the pointers; Init reads them to unlock the command.
void ESI_SetCountGroup(CommandHandler group, void (*reset)()) {
    g_dev.countGroup = group;
    g_dev.countReset = reset;
}

void ESI_ResetForTests() {
    ESI_ResetAccessForTests();
    ESI_ResetMapForTests();
    ESI_ResetExceptionForTests();
    ESI_ResetDataForTests();
    ESI_ResetDumpForTests();
    const Device keep = g_dev;
    g_dev = Device{};
    // The counter's registration is the program's, kept as a start keeps it.
    g_dev.countGroup = keep.countGroup;
    g_dev.countReset = keep.countReset;
    // Locked as before a start, even though the registration is kept; the next Init decides again.
    CBF_LockCommand(kTopTable, "C", 1);
    g_device.banner = kBanner;
}
