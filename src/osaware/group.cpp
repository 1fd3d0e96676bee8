#include "osaware/group.h"

#include <cstdio>
#include <cstring>

#include "core/args.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "debug/empty.h"
#include "debug/address.h"
#include "debug/task_hooks.h"
#include "expr/expr.h"
#include "link/target.h"
#include "osaware/config.h"
#include "core/files/file.h"
#include "osaware/machine.h"
#include "osaware/orti.h"
#include "osaware/extension.h"
#include "osaware/stack.h"
#include "osaware/task.h"
#include "osaware/windows.h"
#include "win/msgline.h"

namespace {

// The reserved task ids while an ORTI file describes the tasks.
constexpr std::uint32_t kOrtiOther = 0x80000000u, kOrtiKernel = 0x80000001u;

int AccessCommand(CommandValue) {
    const std::uint32_t type = EMU_ParseArg(PAR_BIT_ADDRESS | PAR_BIT_EMPTY);
    const std::uint32_t access = type == PAR_BIT_ADDRESS ? PAR_Result().value.adr.access : 0;
    CBF_EndOfArguments();
    TASK_ProgramAccessClass() = access;
    return 1;
}

int OrtiCommand(CommandValue) {
    char name[FILE_PATH_MAX] = {};
    CBF_ReadFileArg(name, CBF_FILE_OPTIONAL);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    TASK_NextGeneration();
    const bool extension = TASK_Config().extensionLoaded;
    TASK_ClearConfig();
    TASK_Names().clear();
    if (extension) EXT_Reset();
    TASK_SetReservedIds(kOrtiOther, kOrtiKernel);
    ORTI_Load(name);
    TASK_EnableOtherGroup(ORTI_DisplayCommands());
    // The first task function answers TASK.CONFIG("magic") and its kin from the file.
    FunctionEntry& f = EMU_TaskFunctions()[0];
    std::snprintf(f.name, sizeof f.name, "TASK.CONFIG");
    f.result_type = PAR_HEX;
    f.argcount = 1;
    f.rawmask = 1;
    f.argtypes[0] = PAR_STRING;
    TASK_NextGeneration();
    std::memset(TASK_ConfigArgs(), 0, 3 * sizeof(std::uint32_t));
    return 1;
}

int ResetCommand(CommandValue) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    TASK_Reset();
    LINK_ReadRegisters(0, LINK_Registers(0), 1);
    return 1;
}

std::uint32_t ReadTaskId() {
    const std::uint32_t type = EMU_ParseArg(PAR_BIT_ADDRESS | PAR_BITS_INTCLASS);
    const ExprValue& v = PAR_Result();
    return static_cast<std::uint32_t>(type == PAR_BIT_ADDRESS ? v.value.adr.address : v.value.u);
}

int NameSetCommand(CommandValue) {
    const std::uint32_t id = ReadTaskId();
    CBF_ReadStringArg();
    const std::string name = PAR_Result().value.s;
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    if (name.size() > TASK_NAME_MAX) {
        WIN_ShowMessageText("too long task name");
        return 1;
    }
    TASK_SetName(id, name, false);
    return 1;
}

int NameDeleteCommand(CommandValue) {
    const std::uint32_t id = ReadTaskId();
    CBF_EndOfArguments();
    std::vector<TaskNameEntry>& names = TASK_Names();
    std::erase_if(names, [&](const TaskNameEntry& e) { return e.id == id; });
    return 1;
}

int NameResetCommand(CommandValue) {
    CBF_EndOfArguments();
    TASK_Names().clear();
    return 1;
}

constexpr std::uint32_t C = CMD_COMMAND, S = CMD_SUBCOMMAND;

CommandEntry kNameTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {S, "", "VIEW", "  view   ", 0, TASK_NameViewCommand, "emu:task.name."},
    {S, "SET", nullptr, "   Set   ", 0, NameSetCommand, "emu:task.name.set"},
    {S, "DEL", "DELETE", " DELete  ", 0, NameDeleteCommand, "emu:task.name.del"},
    {S, "RES", "RESET", "  RESet  ", 0, NameResetCommand, "emu:task.name.res"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
int NameGroup(CommandValue) { return CBF_DispatchGroup(CBF_TableValue(kNameTable)); }

CommandEntry kTaskTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {C, "CONFIG", nullptr, " CONFIG  ", 0, TASK_ConfigCommand, "emu:task.config"},
    {C, "ORTI", nullptr, "  ORTI   ", 0, OrtiCommand, "emu:task.orti"},
    {C, "ACCESS", nullptr, " ACCESS  ", 0, AccessCommand, "emu:task.access"},
    {CMD_GROUP, "STK", "STACK", "  STacK  ", 0, TASK_StackGroup, "emu:task.stk"},
    {CMD_GROUP, "NAME", nullptr, "  NAME   ", 0, NameGroup, "emu:task.name"},
    {C, "MTXTRC", nullptr, nullptr, 0, TASK_MtxTrcCommand, "emu:task.mtxtrc"},
    {C, "RES", "RESET", "  RESet  ", 0, ResetCommand, "emu:task.res"},
    EMU_TaskSelectiveInclude(),
    {},   // the configuration's commands
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
int TaskGroup(CommandValue) {
    kTaskTable[sizeof kTaskTable / sizeof kTaskTable[0] - 2] = TASK_OtherGroup();
    return CBF_DispatchGroup(CBF_TableValue(kTaskTable));
}

CommandEntry kGroups[] = {
    {CMD_GROUP, "TASK", nullptr, "  TASK   ", 0, TaskGroup, "emu:task"},
    {},   // EXTension
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

void PutNumber(void* result, std::uint64_t v) { std::memcpy(result, &v, sizeof v); }

// A task function: its program on a frame with the numeric arguments at 0 and 4 and a string at 8.
template <int N>
void TaskFunction(void* result, void* const* args) {
    if (N == 0 && ORTI_Loaded()) return PutNumber(result, ORTI_ConfigFunctionValue(static_cast<const char*>(args[0])));
    const TaskFunctionDefinition& d = TASK_Config().functions[N];
    if (N >= TASK_Config().functionCount || !d.program) CBF_RaiseError("#task_fndef");
    std::uint8_t frame[TASK_FRAME_SIZE] = {};
    for (int k = 0; k < 2; ++k) {
        if (!d.argumentTypes[k]) break;
        if (d.argumentTypes[k] == TASK_RESULT_STRING) {
            const char* text = static_cast<const char*>(args[k]);
            const std::size_t n = strnlen(text, TASK_FRAME_SIZE - 9);
            std::memcpy(frame + 8, text, n);
            frame[8 + n] = 0;
        } else {
            std::int64_t v = 0;
            std::memcpy(&v, args[k], sizeof v);
            const std::uint32_t word = static_cast<std::uint32_t>(v);
            std::memcpy(frame + 4 * k, &word, sizeof word);
        }
    }
    const TaskRun run = TASK_RunProgram(d.program, TaskFrame{frame, sizeof frame});
    if (run.end == TaskRunEnd::Failed) TASK_RaiseProgramError(run);
    if (d.resultType == TASK_RESULT_STRING) {
        constexpr std::size_t kLongest = 256;
        const std::size_t n = std::min<std::size_t>(strnlen(reinterpret_cast<const char*>(frame), kLongest), PAR_VALUE_SIZE - 1);
        std::memcpy(result, frame, n);
        static_cast<char*>(result)[n] = 0;
    } else {
        std::uint32_t word = 0;
        std::memcpy(&word, frame, sizeof word);
        PutNumber(result, word);
    }
}

}  // namespace

CommandEntry* TASK_CommandGroups() {
    kGroups[1] = EXT_CommandGroup();
    return kGroups;
}

void TASK_InstallFunctions() {
    FunctionEntry* f = EMU_TaskFunctions();
    f[0].handler = TaskFunction<0>;
    f[1].handler = TaskFunction<1>;
    f[2].handler = TaskFunction<2>;
    f[3].handler = TaskFunction<3>;
}
