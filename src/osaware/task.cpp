#include "osaware/task.h"

#include <cstdio>
#include <cstring>

#include "core/args.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "core/store.h"
#include "debug/access.h"
#include "debug/task_hooks.h"
#include "expr/expr.h"
#include "osaware/config.h"
#include "osaware/machine.h"
#include "osaware/orti.h"
#include "osaware/ext_services.h"
#include "osaware/extension.h"
#include "win/output.h"

namespace {

struct TaskState {
    std::uint32_t other = 0, kernel = 0;
    std::uint32_t generation = 0;
    std::vector<TaskNameEntry> names;
    bool namingRuns = false;   // the name program asks for names itself
};
TaskState g_task;

constexpr std::size_t kNameTextWidth = 256;

const TaskNameEntry* Entry(std::uint32_t id) {
    for (const TaskNameEntry& e : g_task.names)
        if (e.id == id) return &e;
    return nullptr;
}

std::string Hex8(std::uint32_t id) {
    char b[12];
    std::snprintf(b, sizeof b, "%08X", id);
    return b;
}

// Runs a name program with the id in frame word 0; the text it printed when asked for one.
bool RunNameProgram(TaskProgram program, std::uint32_t id, std::string* text, std::int32_t* number) {
    std::uint8_t frame[TASK_FRAME_SIZE] = {};
    std::memcpy(frame, &id, sizeof id);
    char line[kNameTextWidth + 1] = {};
    const WinKeptOutput kept;
    if (text) {
        std::memset(line, ' ', kNameTextWidth);
        WIN_OutputToText(line, static_cast<int>(kNameTextWidth));
    }
    const TaskRun run = TASK_RunProgram(program, TaskFrame{frame, sizeof frame});
    if (run.end == TaskRunEnd::Failed || TASK_LastAccessStatus() > 1) return false;
    if (text) {
        std::string t(line, kNameTextWidth);
        t.erase(t.find_last_not_of(' ') + 1);
        *text = t;
    }
    if (number) std::memcpy(number, frame, sizeof *number);
    return true;
}

// The name and whether it is a text.
std::string Name(std::uint32_t id, bool* isText) {
    *isText = true;
    if (const TaskNameEntry* e = Entry(id); e && !e->automatic) return e->name;
    if (id == g_task.other) return "(other)";
    if (id == g_task.kernel) return "(kernel)";
    const TaskConfiguration& c = TASK_Config();
    if (c.names[1] && !g_task.namingRuns) {
        // Cleared on every way out, a raise of the program included.
        struct Running {
            Running() { g_task.namingRuns = true; }
            ~Running() { g_task.namingRuns = false; }
        };
        std::string text;
        bool ok = false;
        {
            const Running running;
            ok = RunNameProgram(c.names[1], id, &text, nullptr);
        }
        if (ok && !text.empty()) {
            text.resize(std::min(text.size(), TASK_NAME_MAX));
            TASK_SetName(id, text, true);
            return text;
        }
    }
    *isText = false;
    std::int32_t number = 0;
    if (c.names[0] && RunNameProgram(c.names[0], id, nullptr, &number)) return std::to_string(number) + ".";
    if (EXT_Definition(EXT_DEF_TASK_NAME)) {
        std::string text = EXT_TaskNameOf(id);
        if (!text.empty()) {
            *isText = true;
            TASK_SetName(id, text, true);
            return text;
        }
    }
    if (ORTI_Loaded()) return ORTI_FormatTaskValue(id, isText);
    return Hex8(id);
}

}  // namespace

std::uint32_t TASK_Other() { return g_task.other; }
std::uint32_t TASK_Kernel() { return g_task.kernel; }
void TASK_SetReservedIds(std::uint32_t other, std::uint32_t kernel) {
    g_task.other = other;
    g_task.kernel = kernel;
}

std::uint32_t TASK_Generation() { return g_task.generation; }
void TASK_NextGeneration() { ++g_task.generation; }

std::vector<TaskNameEntry>& TASK_Names() { return g_task.names; }
void TASK_SetName(std::uint32_t id, const std::string& name, bool automatic) {
    for (TaskNameEntry& e : g_task.names)
        if (e.id == id) {
            e.name = name;
            e.automatic = automatic;
            return;
        }
    g_task.names.push_back(TaskNameEntry{id, name, automatic});
}

std::string TASK_TaskName(std::uint32_t id) {
    bool text = false;
    return Name(id, &text);
}
bool TASK_NameIsText(std::uint32_t id) {
    bool text = false;
    Name(id, &text);
    return text;
}
int TASK_GetTaskName(char* buffer, std::uint32_t id) {
    const std::string name = TASK_TaskName(id);
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    return static_cast<int>(name.size());
}

std::vector<std::uint32_t> TASK_TaskList() {
    std::vector<std::uint32_t> ids;
    const TaskProgram stack = TASK_Config().stack;
    if (!stack && EXT_Definition(EXT_DEF_TASK_LIST)) {
        ids = EXT_GetTaskList();
        ids.pop_back();   // the other id that ends it
        return ids;
    }
    if (!stack) return ORTI_GetTaskIds();
    // The stack program answers for one task and names the next: word 0 in and out, word 4 the next.
    std::uint32_t id = g_task.other;
    while (ids.size() < TASK_LIST_MAX) {
        std::uint32_t frame[TASK_FRAME_SIZE / 4] = {};
        frame[0] = id;
        const TaskRun run = TASK_RunProgram(stack, TaskFrame{reinterpret_cast<std::uint8_t*>(frame), sizeof frame});
        if (run.end == TaskRunEnd::Failed) break;
        if (id != g_task.other) {
            if (frame[0] == g_task.other) break;
            ids.push_back(frame[0]);
        }
        if (frame[4] == g_task.other) break;
        id = frame[4];
    }
    return ids;
}

std::uint32_t TASK_ParseTaskArg() {
    static const CommandEntry kPrompt[] = {
        {CMD_REMEMBER, nullptr, nullptr, " <magic> ", 0, nullptr, nullptr},
        {CMD_REMEMBER, nullptr, nullptr, "  <id>   ", 0, nullptr, nullptr},
        {CMD_REMEMBER, nullptr, nullptr, " <name>  ", 0, nullptr, nullptr},
        {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
    };
    const std::uint32_t type = CBF_ReadOptionalValue(PAR_BITS_INTCLASS | PAR_BIT_ADDRESS | PAR_BIT_STRING, kPrompt);
    const ExprValue& v = PAR_Result();
    if (type == PAR_BIT_ADDRESS) return static_cast<std::uint32_t>(v.value.adr.address);
    if (type == PAR_BIT_HEX) return static_cast<std::uint32_t>(v.value.u);
    if (type != PAR_BIT_STRING) return g_task.other;
    const std::string wanted = v.value.s;
    if (const std::uint32_t id = EXT_TaskIdOfName(wanted); id != g_task.other) return id;
    for (const TaskNameEntry& e : g_task.names)
        if (e.name == wanted) return e.id;
    CBF_RaiseAtArgument("##task_nstask");
}

int TASK_GetMagic(AddressValue* address) {
    if (ORTI_HasOs()) {
        *address = AddressValue{ORTI_RunningTask().address.offset, ACCESS_D};
        return static_cast<int>(ORTI_RunningTask().size);
    }
    if (const int size = EXT_GetMagicInfo(address)) return size;
    const TaskConfiguration& c = TASK_Config();
    for (int k = 0; k < c.functionCount; ++k) {
        if (std::strcmp(EMU_TaskFunctions()[k].name, "TASK.CONFIG") != 0 || !c.functions[k].program) continue;
        auto ask = [&](const char* what) {
            std::uint8_t frame[TASK_FRAME_SIZE] = {};
            std::memcpy(frame + 8, what, std::strlen(what) + 1);
            if (TASK_RunProgram(c.functions[k].program, TaskFrame{frame, sizeof frame}).end == TaskRunEnd::Failed) return 0u;
            std::uint32_t v = 0;
            std::memcpy(&v, frame, sizeof v);
            return v;
        };
        if (const std::uint32_t at = ask("magic")) {
            const std::uint32_t size = ask("magicsize");
            *address = AddressValue{at, ACCESS_D};
            return size ? static_cast<int>(size) : 4;
        }
    }
    if (const std::uint32_t at = TASK_ConfigArgs()[0]) {
        *address = AddressValue{at, ACCESS_D};
        return 4;
    }
    return 0;
}

std::uint32_t TASK_CurrentTask() {
    AddressValue at{};
    const int size = TASK_GetMagic(&at);
    std::uint8_t b[4] = {};
    if (!size || size > 4 || EMU_ReadMemoryAnyWidth(at, b, static_cast<std::uint32_t>(size)) != 1) return g_task.other;
    std::uint32_t v = 0;
    for (int k = 0; k < size; ++k) v = (v << 8) | b[k];
    return v;
}

void TASK_ListTaskNames(char* buffer, int size) {
    std::string out;
    for (std::uint32_t id : TASK_TaskList()) {
        bool text = false;
        const std::string name = Name(id, &text);
        const std::string entry = (out.empty() ? "" : "\x01") + (text ? "\"" + name + "\"" : name);
        if (static_cast<int>(out.size() + entry.size()) + 3 > size) break;
        out += entry;
    }
    if (size > 0) std::snprintf(buffer, static_cast<std::size_t>(size), "%s", out.c_str());
}

bool TASK_IsConfigured() {
    return TASK_Config().slots[1] != 0 || EXT_Analyzes() || EXT_Definition(EXT_DEF_TASK_LIST) || ORTI_HasOs();
}

void TASK_Reset() {
    const bool extension = TASK_Config().extensionLoaded;
    TASK_ClearConfig();
    TASK_NextGeneration();
    g_task.names.clear();
    EMU_SetTaskBackground(1);
    TASK_ProgramAccessClass() = 0;
    std::memset(TASK_ConfigArgs(), 0, TASK_CONFIG_ARGS * sizeof(std::uint32_t));
    if (extension) EXT_Reset();
}

void TASK_StoreSettings() {
    COM_StoreLine("TASK.RESET");
    COM_StoreBlankLine();
}
