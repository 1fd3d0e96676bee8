#include "views/register.h"

#include "core/cmd.h"
#include "core/reset.h"
#include "debug/breakpoints.h"
#include "debug/device.h"
#include "debug/java_hooks.h"
#include "debug/setup.h"
#include "debug/view_hooks.h"
#include "load/load.h"
#include "sym/sym.h"
#include "views/breakdialog.h"
#include "views/breaklist.h"
#include "views/data_register.h"
#include "views/disasm.h"
#include "views/flaglist.h"
#include "views/grep.h"
#include "views/java.h"
#include "views/list.h"
#include "views/per/per.h"
#include "views/per/per_window.h"
#include "views/regwin.h"
#include "views/vm.h"

namespace {

// The views layer's commands of the debugger: one include per unit.
CommandEntry kViewsCommands[] = {
    {CMD_INCLUDE, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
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
    EmuViewHooks& v = EMU_ViewHooks();
    v.openBreakDialog = [](const char* text, AddressValue address, std::uint32_t types, std::uint32_t options) {
        EMU_OpenBreakDialog(0, text, &address, types, options, nullptr);
    };
    v.registerWindow = EMU_RegisterViewCommand;
    v.breakList = EMU_BreakListCommand;
    v.stepStarted = StepStarted;
    v.flagList = VIEWS_FlagList;
    EmuJavaVmHooks& j = EMU_JavaVmHooks();
    j.javaAwarenessOn = JAVA_AwarenessOn;
    j.javaUpdateAtStop = JAVA_UpdateAtStop;
    j.javaStep = JAVA_StepHandOver;
    j.javaStepOver = JAVA_StepOver;
    j.javaGo = JAVA_GoWithVmStops;
    j.javaReset = JAVA_Reset;
    j.vmStep = VM_StepOnce;
    j.vmGo = VM_GoUntil;
    j.vmResetFlags = VM_ResetFlags;
    j.stepOnHost = [](AddressValue a, const std::uint8_t* bytes) {
        VM_StepInstruction(a, bytes);
        return true;
    };
    j.vmReadCached = [](AddressValue a, std::uint32_t length, int width) { return VM_ReadMemoryCached(a, &length, width); };
    LOAD_DisassemblerHooks().instruction = [](std::uint32_t address, const std::uint8_t* code, std::uint32_t* length,
                                              std::int32_t* stackChange) {
        const DisResult r = DIS_Disassemble(AddressValue{address, SYM_PROGRAM_CLASS}, code, 0, DIS_ANALYSIS);
        *length = r.length;
        *stackChange = r.stackChange;
    };
    EMU_SetSetupCommand("DIS", DIS_SetupCommand);
    EMU_SetSetupCommand("ST", DIS_StepTraceCommand);
    kViewsCommands[0].value = CBF_TableValue(VM_CommandTable(JAVA_CommandTable()));
    kViewsCommands[1].value = CBF_TableValue(DATA_DebuggerCommands());
    kViewsCommands[2].value = CBF_TableValue(PER_CommandTable());
    EMU_SetViewsCommands(kViewsCommands);
    EMU_AddDataCommands(EMU_DATA_LIST, LIST_DataCommands());
    DATA_RegisterViews();
    HOST_RegisterReset(DIS_ResetForTests);
    HOST_RegisterReset(VIEWS_ResetRangeListsForTests);
    HOST_RegisterReset(JAVA_ResetForTests);
    HOST_RegisterReset(EMU_ResetRegisterWindowsForTests);
    HOST_RegisterReset(LIST_ResetForTests);
    HOST_RegisterReset(EMU_ResetBreakListForTests);
    HOST_RegisterReset(VM_ResetForTests);
    HOST_RegisterReset(GREP_ResetForTests);
    HOST_RegisterReset(PER_ResetWindowsForTests);
    HOST_RegisterReset(PER_ResetForTests);
}
