#include "debug/trbus.h"

#include "core/args.h"
#include "core/cmd.h"
#include "core/error.h"
#include "debug/counter_hooks.h"
#include "debug/empty.h"
#include "debug/exception.h"
#include "debug/setup.h"
#include "debug/system.h"
#include "debug/trace_hooks.h"
#include "link/backend.h"
#include "link/emu_state.h"
#include "link/message.h"
#include "link/services.h"
#include "script/vlq.h"
#include "link/adapter.h"

namespace {

TrBusSettings g_tb;

constexpr std::int32_t kHostAdapter = -1;

int SwitchCommand(CommandValue value) {
    auto* flag = reinterpret_cast<std::uint8_t*>(value);
    CBF_ReadLastOnOff(flag);
    // The break switches travel in the option block of the controller's messages.
    LINK_SendInterfaceOptions();
    EMU_ApplySystemSettings();
    return 1;
}

#define FLAG(f) reinterpret_cast<CommandValue>(&g_tb.f)
constexpr std::uint32_t K = CMD_KEYWORD, S = CMD_SUBCOMMAND;
CommandEntry kSetTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {S | CMD_LOCKED, "B", "BREAK", "  Break  ", 0, SwitchCommand, "+T_S"},
    {S | CMD_LOCKED, "AB", "ABREAK", " ABreak  ", 0, SwitchCommand, "+T_S"},
    {S | CMD_LOCKED, "AT", "ATRIGGER", "ATrigger ", 0, SwitchCommand, "+T_S"},
    {S, "BUSA", nullptr, "         ", 0, SwitchCommand, "+T_S"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
CommandEntry kOutTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {S | CMD_LOCKED, "B", "BREAK", "  Break  ", 0, SwitchCommand, "+T_O"},
    {S | CMD_LOCKED, "AB", "ABREAK", " ABreak  ", 0, SwitchCommand, "+T_S"},
    {S | CMD_LOCKED, "AT", "ATRIGGER", "ATrigger ", 0, SwitchCommand, "+T_S"},
    {S, "BUSA", nullptr, "         ", 0, SwitchCommand, "+T_O"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
CommandEntry kModeTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "L", "LOW", "   Low   ", 0, nullptr, nullptr},     {K, "H", "HIGH", "  High   ", 1, nullptr, nullptr},
    {K, "F", "FALLING", " Falling ", 2, nullptr, nullptr}, {K, "R", "RISING", " Rising  ", 3, nullptr, nullptr},
    {K, "L", "LEVEL", "         ", 0, nullptr, nullptr},   {K, "E", "EDGE", "         ", 2, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
CommandEntry kConnectTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "O", "OUT", "   Out   ", 0, nullptr, nullptr},
    {K, "I", "IN", "   In    ", 1, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

int ViewCommand(CommandValue) {
    CBF_EndOfArguments();
    return 1;
}
int SetGroup(CommandValue) { return CBF_DispatchGroup(CBF_TableValue(kSetTable)); }
int OutGroup(CommandValue) { return CBF_DispatchGroup(CBF_TableValue(kOutTable)); }
int PolarityCommand(CommandValue) {
    char c = *CBF_Cursor();
    if (c == '+' || c == '-') {
        CBF_SetCursor(CBF_Cursor() + 1);
        if (c == '+') g_tb.mode |= 1;
        else g_tb.mode &= static_cast<std::uint8_t>(~1);
    }
    CBF_EndOfArguments();
    EMU_SendTrBusConfig(0);
    return 1;
}
int ModeCommand(CommandValue) {
    const CommandEntry* k = CBF_ReadKeywordArg(kModeTable);
    CBF_EndOfArguments();
    g_tb.mode = static_cast<std::uint8_t>(k->value);
    EMU_SendTrBusConfig(0);
    return 1;
}
int ConnectCommand(CommandValue) {
    if (*CBF_Cursor() && *CBF_Cursor() != '\n') {
        const CommandEntry* k = CBF_ReadKeywordArg(kConnectTable);
        CBF_EndOfArguments();
        g_tb.connect = static_cast<std::uint8_t>(k->value);
        EMU_SendTrBusConfig(0);
        return 1;
    }
    CBF_EndOfArguments();
    return 1;
}
int TriggerCommand(CommandValue) {
    CBF_EndOfArguments();
    EMU_SendTrBusConfig(1);
    return 1;
}
int ArmCommand(CommandValue value) {
    CBF_EndOfArguments();
    g_tb.arm = static_cast<std::uint8_t>(value);
    EMU_SendTrBusConfig(0);
    return 1;
}
int ResetCommand(CommandValue) {
    CBF_EndOfArguments();
    EMU_TrBusReset();
    EMU_ApplySystemSettings();
    return 1;
}

int CounterOut(CommandValue) { return EMU_CounterHooks().out(); }

enum { TB_POL = 4, TB_MODE, TB_CONNECT, TB_TRIGGER, TB_OFF, TB_ARM };
CommandEntry kTrBusTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {S, "", "VIEW", "  view   ", 0, ViewCommand, "emu:tb."},
    {S, "S", "SET", "   Set   ", 0, SetGroup, "+T_S"},
    {S, "O", "OUT", "   Out   ", 0, OutGroup, "+T_O"},
    {S | CMD_LOCKED, "POL", "POLARITY", "         ", 0, PolarityCommand, "emu:tb.pol"},
    {S | CMD_LOCKED, "M", "MODE", "  Mode   ", 0, ModeCommand, "emu:tb.m"},
    {S | CMD_LOCKED, "C", "CONNECT", " Connect ", 0, ConnectCommand, "emu:tb.c"},
    {S | CMD_LOCKED, "T", "TRIGGER", " Trigger ", 0, TriggerCommand, "emu:tb.t"},
    {S | CMD_LOCKED, "OFF", nullptr, "   OFF   ", 0, ArmCommand, "emu:tb.off"},
    {S | CMD_LOCKED, "A", "ARM", "   Arm   ", 1, ArmCommand, "emu:tb.a"},
    {S, "RES", "RESET", "  RESet  ", 0, ResetCommand, "emu:tb.res"},
    {S, "COUNTER", nullptr, nullptr, 0, CounterOut, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
#undef FLAG

void Visibility() {
    kSetTable[1].value = reinterpret_cast<CommandValue>(&g_tb.setBreak);
    kSetTable[2].value = reinterpret_cast<CommandValue>(&g_tb.setABreak);
    kSetTable[3].value = reinterpret_cast<CommandValue>(&g_tb.setATrigger);
    kSetTable[4].value = reinterpret_cast<CommandValue>(&g_tb.setBreak);
    kOutTable[1].value = reinterpret_cast<CommandValue>(&g_tb.outBreak);
    kOutTable[2].value = reinterpret_cast<CommandValue>(&g_tb.outABreak);
    kOutTable[3].value = reinterpret_cast<CommandValue>(&g_tb.outATrigger);
    kOutTable[4].value = reinterpret_cast<CommandValue>(&g_tb.outBreak);
    bool bus = LINK_AdapterGeneration() == 2 || LINK_AdapterIsDebugInterface();
    g_tb.mask = bus ? 11 : 7;
    auto lock = [](CommandEntry& e, bool on) { e.flags = on ? (e.flags | CMD_LOCKED) : (e.flags & ~CMD_LOCKED); };
    for (int i = TB_POL; i <= TB_ARM; ++i) lock(kTrBusTable[i], !bus);
    std::uint32_t kind = LINK_SystemKind();
    bool breaks = !(kind & SK_VOTH) && (kind & 0xC0120);
    if (!(kind & SK_VOTH)) g_tb.mask |= 0x10;
    lock(kSetTable[1], !breaks);
    lock(kOutTable[1], !breaks);
    // The analyzer's switches need trace hardware; Set.ABreak stays locked, as no analyzer here
    // takes a break from the bus.
    const bool analyzer = !(kind & SK_VOTH) && EMU_TraceHooks().traceHardwareFound();
    lock(kSetTable[3], !analyzer);
    lock(kOutTable[2], !analyzer);
    lock(kOutTable[3], !analyzer);
}

void SendAdapter(int command, int subcode) {
    LinkMessage* m = LINK_GetMessage();
    m->bytes[LM_COMMAND] = static_cast<std::uint8_t>(command);
    m->bytes[LM_SUBCODE] = static_cast<std::uint8_t>(subcode);
    LINK_SendAdapterMessageTo(m, LINK_Lengths(16, 16), kHostAdapter);
}

}  // namespace

TrBusSettings& EMU_TrBus() { return g_tb; }

std::uint8_t EMU_TrBusConfigByte(int pulse) {
    int b = (pulse ? 0x2 : 0) | (((g_tb.mode ^ 1) & 3) << 2) | ((g_tb.connect & 1) << 4) | (g_tb.arm ? 0 : 0x20);
    return static_cast<std::uint8_t>(b);
}

void EMU_SendTrBusConfig(int trigger) {
    if (trigger) SendAdapter(LINK_CMD_LOCK_TRBUS, EMU_TrBusConfigByte(1));
    SendAdapter(LINK_CMD_LOCK_TRBUS, EMU_TrBusConfigByte(0));
}

void EMU_PollTrBus() {
    if (!(g_tb.mask & 0x10)) return;
    LinkMessage* m = LINK_GetMessage();
    m->bytes[LM_COMMAND] = LINK_CMD_TRBUS_STATUS;
    LINK_SendAdapterMessageTo(m, LINK_Lengths(16, 16), kHostAdapter);
    if (g_tb.seen == -1) {
        g_tb.seen = 0;
        return;
    }
    g_tb.seen = (m->data()[0] >> 3) & 1;
    g_tb.level = static_cast<std::uint8_t>((m->data()[0] >> 4) & 1);
    g_tb.triggerMark |= g_tb.seen;
}

void EMU_TrBusTriggerCheck() {
    if (!VLQ_FindOnEvent("TRIGGER")) return;
    EMU_PollTrBus();
    if (g_tb.triggerMark) VLQ_TriggerEvent("TRIGGER");
    g_tb.triggerMark = 0;
}

void EMU_TrBusReset() {
    g_tb.setBreak = g_tb.setABreak = g_tb.setATrigger = 0;
    g_tb.outBreak = g_tb.outABreak = g_tb.outATrigger = 0;
    if (!(LINK_SystemKind() & 0xC0000)) g_tb.outBreak = 1;
    LINK_SendInterfaceOptions();
    EMU_SendTrBusConfig(0);
}

int EMU_BuildInterfaceOptions(LinkMessage* m) {
    m->bytes[LM_WIDTH] = g_tb.outBreak;
    m->bytes[LM_WIDTH + 1] = g_tb.setBreak;
    if (LINK_SystemKind() & SK_MONITOR) {
        m->bytes[LM_WIDTH + 2] = EMU_MonitorResetLine();
        m->bytes[LM_WIDTH + 3] = EMU_MonitorNmiLine();
    } else {
        m->bytes[LM_WIDTH + 2] = static_cast<std::uint8_t>(EMU_CounterClockHeld());
        m->bytes[LM_WIDTH + 3] = EMU_State().systemState > 5 ? 1 : 0;
    }
    return 40;
}

int EMU_TrBusGroup(std::intptr_t) {
    Visibility();
    return CBF_DispatchGroup(CBF_TableValue(kTrBusTable));
}

void EMU_ResetTrBusForTests() { g_tb = TrBusSettings{}; }
