#include "osaware/config.h"

#include <cstring>

#include "core/args.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "core/files/file.h"
#include "core/general.h"
#include "debug/address.h"
#include "debug/task_hooks.h"
#include "expr/expr.h"
#include "osaware/extension.h"
#include "osaware/machine.h"
#include "osaware/orti.h"
#include "osaware/task.h"
#include "osaware/windows.h"

static_assert(sizeof TASK_CONFIG_SIGNATURE == 32, "31 signature bytes and the zero");

namespace {

constexpr int kConfigFileKind = 21;   // the ".zq7" default extension

TaskConfiguration g_config;
CommandEntry g_noCommands[] = {{0, nullptr, nullptr, nullptr, 0, nullptr, nullptr}};
CommandEntry g_other = {CMD_INCLUDE | CMD_DISABLED, nullptr, nullptr, "other", CBF_TableValue(g_noCommands),
                        nullptr, nullptr};

std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

void CopyText(char* to, const std::uint8_t* from, std::size_t n) {
    std::memcpy(to, from, n);
    to[n] = 0;
}

void DefineFunction(TaskConfiguration& c, const std::uint8_t* r) {
    TaskFunctionDefinition& d = c.functions[c.functionCount];
    FunctionEntry& f = EMU_TaskFunctions()[c.functionCount];
    ++c.functionCount;
    char name[TASK_FN_NAME_MAX + 1] = {};
    CopyText(name, r + TASK_FN_NAME, TASK_FN_NAME_MAX);
    if (*name) std::strncpy(f.name, name, sizeof f.name - 1);
    d.resultType = r[4];
    d.argumentTypes[0] = r[6];
    d.argumentTypes[1] = r[7];
    d.program = static_cast<TaskProgram>(r - c.image.data()) + TASK_FN_PROGRAM;
    f.result_type = d.resultType == TASK_RESULT_STRING ? PAR_STRING : PAR_HEX;
    f.argcount = !r[6] ? 0 : !r[7] ? 1 : 2;
    f.rawmask = r[5];
    for (int k = 0; k < 2; ++k)
        f.argtypes[k] = !r[6 + k] ? 0 : r[6 + k] == TASK_RESULT_STRING ? PAR_STRING : PAR_INTEGER;
}

// Walks the records; false at a record error.
bool WalkRecords(TaskConfiguration& c) {
    const std::size_t end = c.image.size();
    const std::size_t maxCommands = c.image[TASK_CONFIG_COMMAND_COUNT];
    std::size_t at = TASK_CONFIG_HEADER;
    while (at + TASK_RECORD_HEADER <= end) {
        const std::uint8_t* r = c.image.data() + at;
        const std::size_t length = U16(r + 2);
        const std::uint8_t type = r[0];
        if (type == TASK_REC_END) return true;
        if (length < TASK_RECORD_HEADER || at + length > end) return false;
        const TaskProgram program = at + TASK_RECORD_HEADER;
        switch (type) {
            case TASK_REC_COMMAND: {
                if (c.commandTexts.size() >= maxCommands || length <= TASK_CMD_PROGRAM) return false;
                TaskCommandText t;
                CopyText(t.keyword, r + TASK_CMD_KEYWORD, TASK_CMD_TEXT);
                CopyText(t.alias, r + TASK_CMD_ALIAS, TASK_CMD_TEXT);
                CopyText(t.label, r + TASK_CMD_LABEL, TASK_CMD_TEXT);
                c.commandTexts.push_back(t);
                c.commands.push_back(CommandEntry{CMD_COMMAND, nullptr, nullptr, nullptr,
                                                  static_cast<CommandValue>(at + TASK_CMD_PROGRAM),
                                                  TASK_RunConfigCommand, nullptr});
                break;
            }
            case TASK_REC_NAME0:
            case TASK_REC_NAME1: c.names[type - TASK_REC_NAME0] = program; break;
            case TASK_REC_FUNCTION:
                if (c.functionCount >= TASK_FUNCTIONS || length <= TASK_FN_PROGRAM) return false;
                DefineFunction(c, r);
                break;
            case TASK_REC_STACK: c.stack = program; break;
            default:
                if (type < TASK_REC_SLOT0 || type >= TASK_REC_SLOT0 + TASK_SLOTS) return false;
                c.slots[type - TASK_REC_SLOT0] = program;
                break;
        }
        at += length;
    }
    return false;   // the data ended before the end record
}

// The command entries point at their texts once the vector holding them no longer moves.
void LinkCommandTexts(TaskConfiguration& c) {
    for (std::size_t k = 0; k < c.commandTexts.size(); ++k) {
        TaskCommandText& t = c.commandTexts[k];
        c.commands[k].keyword = t.keyword;
        c.commands[k].alias = *t.alias ? t.alias : nullptr;
        c.commands[k].label = *t.label ? t.label : nullptr;
    }
    c.commands.push_back(CommandEntry{0, nullptr, nullptr, nullptr, 0, nullptr, nullptr});
}

}  // namespace

TaskConfiguration& TASK_Config() { return g_config; }

void TASK_ClearConfig() {
    g_config = TaskConfiguration{};
    ORTI_Free();
    TASK_SetCodeArea(nullptr, 0);
    EMU_RestoreTaskFunctions();
    g_other.flags |= CMD_DISABLED;
    g_other.value = CBF_TableValue(g_noCommands);
}

CommandEntry& TASK_OtherGroup() { return g_other; }
void TASK_EnableOtherGroup(const CommandEntry* table) {
    g_other.value = CBF_TableValue(table);
    g_other.flags &= ~CMD_DISABLED;
}

const char* TASK_LoadConfigImage(std::vector<std::uint8_t> image) {
    if (image.size() < TASK_CONFIG_HEADER || std::memcmp(image.data(), TASK_CONFIG_SIGNATURE, sizeof TASK_CONFIG_SIGNATURE))
        return "#task_invmagic";
    TASK_NextGeneration();
    TASK_ClearConfig();
    TASK_Names().clear();
    g_config.image = std::move(image);
    if (!WalkRecords(g_config)) {
        TASK_ClearConfig();
        return "#task_taskder";
    }
    TASK_SetCodeArea(g_config.image.data(), g_config.image.size());
    LinkCommandTexts(g_config);
    TASK_EnableOtherGroup(g_config.commands.data());
    TASK_NextGeneration();
    return "";
}

void TASK_ReadConfigArguments(char* name, std::uint32_t* args) {
    CBF_ReadFileArg(name, kConfigFileKind | CBF_FILE_OPTIONAL);
    std::memset(args, 0, TASK_CONFIG_ARGS * sizeof *args);
    for (int k = 0; k < TASK_CONFIG_ARGS; ++k) {
        const std::uint32_t type = EMU_ParseArg(PAR_BIT_ADDRESS | PAR_BITS_INTCLASS | PAR_BIT_EMPTY);
        if (type == PAR_BIT_EMPTY) break;
        const ExprValue& v = PAR_Result();
        args[k] = static_cast<std::uint32_t>(type == PAR_BIT_ADDRESS ? v.value.adr.address : v.value.u);
    }
    CBF_EndOfArguments();
}

std::vector<std::uint8_t> TASK_ReadConfigFile(char* name) {
    FileObject* f = COM_OpenOnSearchPath(name, FILE_FLAG_READ);
    if (!f) f = FILE_OpenInSystemDir(name, FILE_FLAG_READ | FILE_RAISE_MASK);
    std::vector<std::uint8_t> image(FILE_GetSize(f));
    const int got = image.empty() ? 0 : FILE_Read(f, image.data(), static_cast<int>(image.size()));
    FILE_Close(f);
    if (got < 0) CBF_RaiseError(FILE_LastErrorKey());
    image.resize(static_cast<std::size_t>(got));
    return image;
}

int TASK_ConfigCommand(CommandValue) {
    char name[FILE_PATH_MAX] = {};
    std::uint32_t args[TASK_CONFIG_ARGS];
    TASK_ReadConfigArguments(name, args);
    if (!CBF_ExecuteMode()) return 0;
    std::vector<std::uint8_t> image = TASK_ReadConfigFile(name);
    const bool extension = image.size() >= sizeof TASK_EXTENSION_MAGIC &&
                           !std::memcmp(image.data(), TASK_EXTENSION_MAGIC, sizeof TASK_EXTENSION_MAGIC);
    const bool config = image.size() >= TASK_CONFIG_HEADER &&
                        !std::memcmp(image.data(), TASK_CONFIG_SIGNATURE, sizeof TASK_CONFIG_SIGNATURE);
    if (extension && !config) {
        TASK_Reset();
        const bool loaded = EXT_Load(name, args);
        g_config.extensionLoaded = loaded;
        if (loaded) std::memcpy(TASK_ConfigArgs(), args, sizeof args);
        TASK_NextGeneration();
        return 1;
    }
    const char* key = TASK_LoadConfigImage(std::move(image));
    if (*key) CBF_RaiseError(key);
    std::memcpy(TASK_ConfigArgs(), args, sizeof args);
    return 1;
}
