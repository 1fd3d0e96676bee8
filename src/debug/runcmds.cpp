#include "debug/runcmds.h"

#include <vector>

#include "core/args.h"
#include "core/cmd.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "core/timing.h"
#include "debug/breakopts.h"
#include "debug/breakpoints.h"
#include "debug/cts_hooks.h"
#include "debug/go.h"
#include "debug/java_hooks.h"
#include "debug/linestep.h"
#include "debug/runcond_hooks.h"
#include "expr/expr.h"
#include "link/backend.h"
#include "link/emu_state.h"
#include "link/message.h"
#include "link/target.h"
#include "win/msgline.h"
#include "win/refresh.h"

namespace {

void ShowMode(std::uint32_t mode) {
    static const char* const kTexts[] = {"debugmode : ASM", "debugmode : MIX", "debugmode : HLL"};
    if (mode < 3) WIN_PrintStatus(kTexts[mode]);
}

int ModeCommand(CommandValue value) {
    ShowMode(EMU_State().debugMode);
    CBF_EndOfArguments();
    EMU_SelectDebugMode(static_cast<std::uint32_t>(value));
    return 1;
}

int StepCommand(CommandValue value) {
    std::uint32_t type = EMU_ParseArg(PAR_BITS_INTCLASS | PAR_BIT_EMPTY);
    std::uint32_t count = type == PAR_BIT_EMPTY ? 1 : static_cast<std::uint32_t>(PAR_Result().value.u);
    CBF_EndOfArguments();
    if (value) EMU_SelectDebugMode(static_cast<std::uint32_t>(value - 1));
    for (std::uint32_t i = 0; i < count; ++i) {
        if (HOST_CheckBreak(0)) {
            HOST_ReportInterrupted();
            return 1;
        }
        if (EMU_CtsActive()) {
            EMU_CtsHooks().step((EMU_State().debugMode & 3) == 2);
            continue;
        }
        EMU_Step();
        EMU_WaitAndAfterStop(100);
    }
    if (count == 1) WIN_GatherRefreshBits(0x7);
    else if (count > 1) WIN_GatherRefreshBits(0x3);
    return 1;
}

int StepOverCommand(CommandValue) {
    CBF_EndOfArguments();
    if (EMU_CtsActive()) {
        EMU_CtsHooks().stepOver((EMU_State().debugMode & 3) == 2);
        return 1;
    }
    if ((EMU_State().debugMode & 3) == 2) EMU_GoUntilReturn();
    else EMU_StepOverCall();
    return 1;
}

// Backwards only over a recorded trace: the trace context, shown at the trace end when hidden.
int StepBackCommand(CommandValue) {
    std::uint32_t type = EMU_ParseArg(PAR_BITS_INTCLASS | PAR_BIT_EMPTY);
    std::uint32_t count = type == PAR_BIT_EMPTY ? 1 : static_cast<std::uint32_t>(PAR_Result().value.u);
    CBF_EndOfArguments();
    const int line = (EMU_State().debugMode & 3) == 2;
    for (std::uint32_t i = 0; i < count; ++i)
        if (!EMU_CtsHooks().stepBack(line)) WIN_RaiseError("#emu_nostepback");
    return 1;
}

// The condition forms belong to the HLL layer.
int TillCommand(CommandValue kind) { return EMU_RunConditionHooks().armTill(kind); }
int ChangeCommand(CommandValue kind) { return EMU_RunConditionHooks().armChange(kind); }

int GoCommand(CommandValue value) {
    BreakRequest request;
    EMU_ReadBreakRequest(request);
    if (EMU_CtsActive()) {
        if (!(value == 0x10000 && request.hasAddress && !request.isRange)) EMU_RaiseCtsActive();
        EMU_CtsHooks().goUntil(&request.start, 1);
        return 1;
    }
    if (EMU_VmActive()) {
        if (!(value == 0x10000 && !request.isRange)) EMU_RaiseVmActive();
        // The VM stops at the address given and at the enabled program breakpoints.
        std::vector<AddressValue> stops;
        if (request.hasAddress) stops.push_back(request.start);
        for (const BreakpointRecord* b : EMU_MainBreakpointList().sorted)
            if ((b->types & BP_PROGRAM) && !(b->options & BPO_DISABLED)) stops.push_back(b->start);
        EMU_JavaVmHooks().vmGo(stops.data(), static_cast<int>(stops.size()));
        return 1;
    }
    if (value & 0xF) EMU_SelectDebugMode(static_cast<std::uint32_t>(value - 1));
    if (request.hasAddress) EMU_AddRequestedBreakpoint(request, BPO_TEMPORARY);
    EMU_StartTarget(0);
    return 1;
}

int GoReturnCommand(CommandValue) {
    CBF_EndOfArguments();
    EMU_GoReturn();
    return 1;
}

int GoNextCommand(CommandValue) {
    CBF_EndOfArguments();
    EMU_GoNext();
    return 1;
}

int GoUpCommand(CommandValue) {
    std::uint32_t type = EMU_ParseArg(PAR_BIT_HEX | PAR_BIT_INTEGER | PAR_BIT_ADDRESS | PAR_BIT_EMPTY);
    const ExprValue& r = PAR_Result();
    int levels = 1;
    AddressValue function{};
    bool hasFunction = false;
    if (type == PAR_BIT_ADDRESS) {
        levels = 0;
        function = AddressValue{static_cast<std::uint32_t>(r.value.adr.address), r.value.adr.access};
        hasFunction = true;
    } else if (type != PAR_BIT_EMPTY) {
        levels = static_cast<int>(r.value.i);
    }
    CBF_EndOfArguments();
    EMU_GoUp(levels, hasFunction ? &function : nullptr);
    return 1;
}

int GoJavaCommand(CommandValue) {
    CBF_EndOfArguments();
    EMU_JavaVmHooks().javaGo();
    return 1;
}

CommandEntry kModeTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {CMD_SUBCOMMAND, "", "SWITCH", " switch  ", 8, ModeCommand, "emu:m."},
    {CMD_SUBCOMMAND, "A", "ASM", "   Asm   ", 0, ModeCommand, "emu:m.a"},
    {CMD_SUBCOMMAND, "H", "HLL", "   Hll   ", 2, ModeCommand, "emu:m.h"},
    {CMD_SUBCOMMAND, "M", "MIX", "   Mix   ", 1, ModeCommand, "emu:m.m"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

CommandEntry kStepTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {CMD_SUBCOMMAND, "", "SINGLE", " single  ", 0, StepCommand, "emu:s."},
    {CMD_SUBCOMMAND, "A", "ASM", "   Asm   ", 1, StepCommand, "emu:s.a"},
    {CMD_SUBCOMMAND, "H", "HLL", "   Hll   ", 3, StepCommand, "emu:s.h"},
    {CMD_SUBCOMMAND, "M", "MIX", "   Mix   ", 2, StepCommand, "emu:s.m"},
    {CMD_SUBCOMMAND, "O", "OVER", "  Over   ", 0, StepOverCommand, "emu:s.o"},
    {CMD_SUBCOMMAND, "T", "TILL", "  Till   ", 2, TillCommand, "emu:s.t"},
    {CMD_SUBCOMMAND, "C", "CHANGE", " Change  ", 1, ChangeCommand, "emu:s.c"},
    {CMD_SUBCOMMAND, "B", "BACK", "  Back   ", 0, StepBackCommand, "emu:s.b"},
    {CMD_SUBCOMMAND, "BT", "BACKTILL", "BackTill ", 3, TillCommand, "emu:s.bt"},
    {CMD_SUBCOMMAND, "BC", "BACKCHANGE", "BackChang", 2, ChangeCommand, "emu:s.bc"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

enum { GO_JAVA = 10, GO_MONITOR = 11 };
CommandEntry kGoTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {CMD_SUBCOMMAND, "", "DIRECT", " direct  ", 0x10000, GoCommand, "emu:g."},
    {CMD_SUBCOMMAND, "A", "ASM", "   Asm   ", 0x10001, GoCommand, "emu:g.a"},
    {CMD_SUBCOMMAND, "H", "HLL", "   Hll   ", 0x10003, GoCommand, "emu:g.h"},
    {CMD_SUBCOMMAND, "M", "MIX", "   Mix   ", 0x10002, GoCommand, "emu:g.m"},
    {CMD_SUBCOMMAND, "R", "RETURN", " Return  ", 0, GoReturnCommand, "emu:g.r"},
    {CMD_SUBCOMMAND, "N", "NEXT", "  Next   ", 0, GoNextCommand, "emu:g.n"},
    {CMD_SUBCOMMAND, "U", "UP", "   Up    ", 0, GoUpCommand, "emu:g.u"},
    {CMD_SUBCOMMAND, "T", "TILL", "  Till   ", 1, TillCommand, "emu:g.t"},
    {CMD_SUBCOMMAND, "C", "CHANGE", " Change  ", 0, ChangeCommand, "emu:g.c"},
    {CMD_SUBCOMMAND | CMD_LOCKED, "J", "JAVA", "  Java   ", 0, GoJavaCommand, "emu:g.j"},
    {CMD_SUBCOMMAND | CMD_LOCKED, "MON", "MONITOR", " MONitor ", 0, EMU_GoMonitorCommand, "emu:g.mon"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

}  // namespace

void EMU_SetDebugMode(std::uint32_t value) { EMU_State().debugMode = static_cast<std::uint8_t>(value); }

void EMU_SelectDebugMode(std::uint32_t value) {
    EmulatorState& st = EMU_State();
    if (value == 8) {
        std::uint8_t next = st.debugMode == 0 ? 1 : st.debugMode == 1 ? 2 : st.debugMode == 2 ? 1 : 8;
        st.debugMode = next;
        ShowMode(next);
    } else if (value < 3) {
        st.debugMode = static_cast<std::uint8_t>(value);
        ShowMode(value);
    } else if (value >= 0x10000) {
        st.debugMode = static_cast<std::uint8_t>(value & 0xFF);
    }
    WIN_GatherRefreshBits(0x4);
}

int EMU_ModeGroup(std::intptr_t) { return CBF_DispatchGroup(CBF_TableValue(kModeTable)); }
int EMU_StepGroup(std::intptr_t) { return CBF_DispatchGroup(CBF_TableValue(kStepTable)); }

int EMU_GoGroup(std::intptr_t) {
    if (EMU_JavaVmHooks().javaAwarenessOn()) kGoTable[GO_JAVA].flags &= ~CMD_LOCKED;
    else kGoTable[GO_JAVA].flags |= CMD_LOCKED;
    if (LINK_SystemKind() & 0x40) kGoTable[GO_MONITOR].flags &= ~CMD_LOCKED;
    return CBF_DispatchGroup(CBF_TableValue(kGoTable));
}

void EMU_MonitorMessage(int subcode) {
    LinkMessage* m = LINK_GetMessage();
    m->bytes[LM_COMMAND] = LINK_CMD_MONITOR;
    m->bytes[LM_COMMAND + 1] = static_cast<std::uint8_t>(subcode);
    int status = LINK_Transmit(m, 24, 24);
    if (status != 1) {
        EMU_SetError(status);
        EMU_RaiseError();
    }
}

int EMU_GoMonitorCommand(std::intptr_t) {
    CBF_EndOfArguments();
    if (EMU_State().monitorMode) WIN_RaiseError("#emu_monalrrun");
    EMU_MonitorMessage(1);
    return 1;
}

int EMU_BreakMonitorCommand(std::intptr_t) {
    CBF_EndOfArguments();
    if (!EMU_State().monitorMode) WIN_RaiseError("#emu_monnotrun");
    EMU_MonitorMessage(0);
    LINK_PollEmulatorState(0);
    RegisterBlock& b = LINK_Registers(0);
    b.w[REG_VALID] = 0;
    b.w[REG_EXT1_VALID] = 0;
    b.w[REG_EXT2_VALID] = 0;
    return 1;
}
