#include "views/register.h"

#include <cstdio>
#include <cstring>

#include "core/cmd.h"
#include "core/reset.h"
#include "debug/breakpoints.h"
#include "debug/device.h"
#include "debug/later.h"
#include "sym/sym.h"
#include "sym/sym_frame.h"
#include "views/breaklist.h"
#include "views/data_register.h"
#include "views/disasm.h"
#include "load/load.h"
#include "views/grep.h"
#include "views/java.h"
#include "views/list.h"
#include "views/regwin.h"
#include "views/vm.h"

namespace {

// Until the symbol database has been set up (its hooks filled) it is not asked.
bool SymbolsReady() { return SYM_Hooks().autoLoadEntriesExist != nullptr; }

int FindLine(AddressValue a, AddressValue* start, AddressValue* end) {
    if (!SymbolsReady()) return 0;
    int count = 0;
    const LineRecord* l = SYM_FindLine(a.offset, &count, 1);
    if (!l) return 0;
    *start = AddressValue{l->start, a.access};
    *end = AddressValue{l->end, a.access};
    return 1;
}

int FormatLine(AddressValue a, char* buffer, int size) {
    char text[512] = {};
    int count = 0;
    if (!SymbolsReady() || !SYM_FindLine(a.offset, &count, 1)) {
        buffer[0] = 0;
        return 0;
    }
    int n = SYM_FormatAddressLine(text, a.offset);
    std::snprintf(buffer, static_cast<std::size_t>(size), "%.*s", n, text);
    return n;
}

int FindFunction(AddressValue a, AddressValue* start, AddressValue* end) {
    if (!SymbolsReady()) return 0;
    const FunctionRecord* f = SYM_FindFunction(a.offset);
    if (!f) return 0;
    *start = AddressValue{f->start, a.access};
    *end = AddressValue{f->end, a.access};
    return 1;
}

// The exit point of a function is its final return instruction: a break placed there is reached
// before the return runs (the function's last byte would be inside that instruction).
int FunctionExit(AddressValue a, AddressValue* exit) {
    if (!SymbolsReady()) return 0;
    const FunctionRecord* f = SYM_FindFunction(a.offset);
    if (!f || f->end <= f->start) return 0;
    std::uint8_t code[2] = {};
    AddressValue last{f->end - 1, a.access};
    if (EMU_ReadMemoryHidingBreaks(last, code, 2) != 1) return 0;
    bool ret = (code[0] == 0x54 || code[0] == 0x56) && code[1] == 0x70;
    if (!ret) return 0;
    *exit = last;
    return 1;
}

int Unwind(int levels, const AddressValue* function, AddressValue* returnAddress) {
    if (!SymbolsReady()) return 0;
    SymUnwindResult out{};
    SYM_UnwindFrames(levels, function ? function->offset : SYM_CurrentPC(), &out);
    *returnAddress = AddressValue{out.pc, out.accessClass ? out.accessClass : ACCESS_P};
    return 1;
}

int NextLine(std::uint32_t* address, int backwards) {
    if (!SymbolsReady()) return 0;
    return SYM_NextLineAddress(address, backwards) == 1 ? 1 : 0;
}

// The views layer's commands of the debugger: one include per unit.
CommandEntry kViewsCommands[] = {
    {CMD_INCLUDE, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
    {CMD_INCLUDE, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

// The list windows colour the rows of the last steps while the step trace is on.
void StepStarted(std::uint32_t pc, std::uint32_t access) {
    if (DIS_StepTraceOn()) DIS_RecordStepTrace(pc, access, 1);
}

}  // namespace

void VIEWS_Register() {
    EmuLaterUnits& u = EMU_LaterUnits();
    u.findLine = FindLine;
    u.formatLine = FormatLine;
    u.findFunction = FindFunction;
    u.functionExit = FunctionExit;
    u.unwind = Unwind;
    u.nextLineAddress = NextLine;
    u.setupDis = DIS_SetupCommand;
    u.setupStepTrace = DIS_StepTraceCommand;
    u.javaAwarenessOn = JAVA_AwarenessOn;
    u.javaUpdateAtStop = JAVA_UpdateAtStop;
    u.javaStep = JAVA_StepHandOver;
    u.javaStepOver = JAVA_StepOver;
    u.javaGo = JAVA_GoWithVmStops;
    u.javaReset = JAVA_Reset;
    u.registerWindow = EMU_RegisterViewCommand;
    u.stepStarted = StepStarted;
    u.breakList = EMU_BreakListCommand;
    u.vmStep = VM_StepOnce;
    u.vmGo = VM_GoUntil;
    u.vmResetFlags = VM_ResetFlags;
    u.vmReadCached = [](AddressValue a, std::uint32_t length, int width) { return VM_ReadMemoryCached(a, &length, width); };
    kViewsCommands[0].value = CBF_TableValue(VM_CommandTable(JAVA_CommandTable()));
    kViewsCommands[1].value = CBF_TableValue(DATA_DebuggerCommands());
    EMU_SetViewsCommands(kViewsCommands);
    EMU_SetDataCommands(LIST_DataCommands(LOAD_DataCommands()));
    DATA_RegisterViews();
    HOST_RegisterReset(DIS_ResetForTests);
    HOST_RegisterReset(JAVA_ResetForTests);
    HOST_RegisterReset(EMU_ResetRegisterWindowsForTests);
    HOST_RegisterReset(LIST_ResetForTests);
    HOST_RegisterReset(EMU_ResetBreakListForTests);
    HOST_RegisterReset(VM_ResetForTests);
    HOST_RegisterReset(GREP_ResetForTests);
}
