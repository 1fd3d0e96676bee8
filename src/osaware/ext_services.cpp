#include "osaware/ext_services.h"

#include <cstring>
#include <memory>

#include "osaware/extension.h"
#include "osaware/stack.h"
#include "osaware/task.h"

namespace {

// The module list keeps its call (register record and data copy) until the next list, so that the
// records' names stay readable.
struct ModuleState {
    bool stored = false;
    std::uint32_t listRoutine = 0, recordRoutine = 0, argument = 0;
    std::vector<ExtModuleId> ids;
    std::unique_ptr<ExtCall> call;
    ExtModule module{};
};
ModuleState g_modules;

// The extended stack services keep the start routine's call: the per-task routine runs on its data.
struct StackState {
    std::uint32_t generation = 0, routine = 0;
    ExtCall call;
};
StackState g_stacks;

ExtStack NoStack() { return ExtStack{TASK_Other(), 0, 0, 0}; }

const std::vector<ExtModuleId>& NoModules() {
    static const std::vector<ExtModuleId> none{{EXT_NONE, EXT_NONE}};
    return none;
}

// Reads {id, flags} pairs until an id of 0 or -1 (kept as the terminating pair), at most 256.
std::vector<ExtModuleId> ReadModulePairs(ExtCall& call) {
    std::vector<ExtModuleId> ids;
    for (std::uint32_t at = call.result;; at += 8) {
        const ExtModuleId m{call.Word(at), call.Word(at + 4)};
        ids.push_back(m);
        if (m.id == 0 || m.id == EXT_NONE || ids.size() > EXT_LIST_MAX) break;
    }
    return ids;
}

// Runs the list routine in the kept call; false without an answer.
bool ListModules(std::vector<ExtModuleId>* ids) {
    if (!g_modules.call || !g_modules.listRoutine) return false;
    ExtCall& call = *g_modules.call;
    EXT_RunOn(call, call.data.data(), g_modules.listRoutine, EXT_CTX_MODULES, "i", g_modules.argument);
    if (!call.Answered()) return false;
    *ids = ReadModulePairs(call);
    return true;
}

}  // namespace

std::vector<std::uint32_t> EXT_GetTaskList() {
    std::vector<std::uint32_t> list;
    if (const std::uint32_t routine = EXT_Definition(EXT_DEF_TASK_LIST)) {
        ExtCall call;
        EXT_Run(call, routine, EXT_CTX_LIST, nullptr);
        if (call.Answered()) {
            for (std::uint32_t at = call.result; list.size() < EXT_LIST_MAX; at += 4) {
                const std::uint32_t id = call.Word(at);
                if (id == TASK_Other() || call.record.runResult) break;
                list.push_back(id);
            }
        }
    }
    list.push_back(TASK_Other());
    return list;
}

std::string EXT_TaskNameOf(std::uint32_t id) {
    const std::uint32_t routine = EXT_Definition(EXT_DEF_TASK_NAME);
    if (!routine) return "";
    ExtCall call;
    EXT_Run(call, routine, EXT_CTX_TASK_NAME, "i", id);
    if (!call.Answered()) return "";
    const char* text = PPCSIM_HostString(&call.record, call.result);
    return text ? std::string(text, strnlen(text, EXT_TASK_NAME_MAX)) : "";
}

std::uint32_t EXT_TaskIdOfName(const std::string& name) {
    for (const std::uint32_t id : TASK_TaskList())
        if (TASK_TaskName(id) == name) return id;
    return TASK_Other();
}

std::uint32_t EXT_TaskNumber(std::uint32_t id) {
    const std::uint32_t routine = EXT_Definition(EXT_DEF_TASK_ID);
    if (!routine) return 0;
    ExtCall call;
    EXT_Run(call, routine, EXT_CTX_TASK_NUMBER, "i", id);
    return call.Answered() ? call.result : 0;
}

const TaskRegister* EXT_ReadTaskContext(std::uint32_t task) {
    static std::vector<std::string> names;
    static std::vector<TaskRegister> list;
    const std::uint32_t routine = EXT_Definition(EXT_DEF_CONTEXT);
    if (!routine) return nullptr;
    ExtCall call;
    EXT_Run(call, routine, EXT_CTX_TASK_NUMBER, "i", task);
    if (!call.Answered()) return nullptr;
    names.clear();
    list.clear();
    // The names first, so that their storage settles before the list points into it.
    std::vector<std::pair<std::uint32_t, int>> entries;
    for (std::uint32_t at = call.result; entries.size() < EXT_LIST_MAX; at += 12) {
        const std::uint32_t name = call.Word(at);
        if (!name || call.record.runResult) break;
        const char* text = PPCSIM_HostString(&call.record, name);
        if (!text) break;
        names.emplace_back(text);
        entries.emplace_back(call.Word(at + 4), static_cast<int>(call.Word(at + 8)));
    }
    for (std::size_t k = 0; k < entries.size(); ++k) {
        const int kind = entries[k].second;
        // Kinds other than a value or a read leave the register alone.
        list.push_back(TaskRegister{names[k].c_str(), kind == 0 || kind == 1 || kind == 2 || kind == 4 ? kind : -1,
                                    entries[k].first});
    }
    list.push_back(TaskRegister{nullptr, 0, 0});
    return list.data();
}

ExtStack EXT_TaskStack(std::uint32_t id) {
    const std::uint32_t routine = EXT_Definition(EXT_DEF_TASK_STACK);
    if (!routine) return NoStack();
    ExtCall call;
    EXT_Run(call, routine, EXT_CTX_TASK_STACK, "i", id);
    if (!call.Answered()) return NoStack();
    return ExtStack{call.Word(call.result), call.Word(call.result + 4), call.Word(call.result + 8), call.Word(call.result + 12)};
}

bool EXT_TaskStackStart() {
    g_stacks = StackState{};
    const std::uint32_t record = EXT_Definition(EXT_DEF_TASK_STACK_EX);
    if (!record) return false;
    ExtCall& call = g_stacks.call;
    EXT_PrepareCall(call);
    const std::uint32_t start = call.Word(record), length = call.Word(record + 4), pattern = call.Word(record + 8);
    if (length && pattern)
        if (const std::uint8_t* p = PPCSIM_HostPointer(&call.record, pattern, length))
            TASK_SetStackPattern(std::vector<std::uint8_t>(p, p + length));
    if (!start) return false;
    EXT_RunOn(call, call.data.data(), start, EXT_CTX_TASK_STATE_START, nullptr);
    if (!call.Answered()) return false;
    g_stacks.routine = call.result;
    g_stacks.generation = EXT_Generation();
    return true;
}

std::vector<ExtRange> EXT_TaskStackList() {
    std::vector<ExtRange> list;
    const std::uint32_t record = EXT_Definition(EXT_DEF_TASK_STACK_EX);
    if (!record) return list;
    ExtCall call;
    EXT_PrepareCall(call);
    const std::uint32_t routine = call.Word(record + 12);
    if (!routine) return list;
    EXT_RunOn(call, call.data.data(), routine, EXT_CTX_LIST, nullptr);
    for (std::uint32_t at = call.result; call.Answered() && list.size() < EXT_LIST_MAX; at += 8) {
        const ExtRange r{call.Word(at), call.Word(at + 4)};
        if (r.first == TASK_Other() || call.record.runResult) break;
        list.push_back(r);
    }
    return list;
}

ExtStack EXT_TaskStackEx(std::uint32_t id, std::uint32_t index) {
    if (!g_stacks.routine || g_stacks.generation != EXT_Generation()) return NoStack();
    ExtCall& call = g_stacks.call;
    EXT_RunOn(call, call.data.data(), g_stacks.routine, EXT_CTX_TASK_STACK, "ii", id, index);
    if (!call.Answered()) return NoStack();
    // The per-task routine answers {id, start, end, fourth}.
    return ExtStack{call.Word(call.result), call.Word(call.result + 8), call.Word(call.result + 4), call.Word(call.result + 12)};
}

int EXT_GetMagicInfo(AddressValue* address) {
    const std::uint32_t routine = EXT_Definition(EXT_DEF_MAGIC);
    if (!routine) return 0;
    ExtCall call;
    EXT_Run(call, routine, EXT_CTX_MAGIC, nullptr);
    if (!call.Answered()) return 0;
    *address = AddressValue{call.Word(call.result), ACCESS_D};
    return static_cast<int>(call.Word(call.result + 4));
}

std::vector<ExtRange> EXT_GetTranslationList() {
    std::vector<ExtRange> list;
    if (const std::uint32_t routine = EXT_Definition(EXT_DEF_TRANSLATION)) {
        ExtCall call;
        EXT_Run(call, routine, EXT_CTX_LIST, nullptr);
        for (std::uint32_t at = call.result; call.Answered() && list.size() < EXT_LIST_MAX; at += 8) {
            const ExtRange r{call.Word(at), call.Word(at + 4)};
            if (r.first == EXT_NONE) break;
            list.push_back(r);
        }
    }
    list.push_back(ExtRange{EXT_NONE, EXT_NONE});
    return list;
}

std::vector<ExtSpaceId> EXT_GetSpaceIdRange() {
    std::vector<ExtSpaceId> list;
    if (const std::uint32_t routine = EXT_Definition(EXT_DEF_SPACE_IDS)) {
        ExtCall call;
        EXT_Run(call, routine, EXT_CTX_LIST, nullptr);
        for (std::uint32_t at = call.result; call.Answered() && list.size() < EXT_LIST_MAX; at += 8) {
            const ExtSpaceId s{call.Word(at), call.Word(at + 4)};
            if (s.id == EXT_NONE) break;
            list.push_back(s);
        }
    }
    list.push_back(ExtSpaceId{EXT_NONE, 0});
    return list;
}

const std::vector<ExtModuleId>& EXT_GetModuleIds(std::uint32_t argument) {
    g_modules = ModuleState{};
    const std::uint32_t routine = EXT_Definition(EXT_DEF_MODULES);
    if (!routine) return NoModules();
    g_modules.call = std::make_unique<ExtCall>();
    ExtCall& call = *g_modules.call;
    EXT_Run(call, routine, EXT_CTX_MODULES, nullptr);
    if (!call.Answered()) return NoModules();
    g_modules.listRoutine = call.Word(call.result);
    g_modules.recordRoutine = call.Word(call.result + 4);
    g_modules.argument = argument;
    if (!ListModules(&g_modules.ids)) return NoModules();
    g_modules.stored = true;
    return g_modules.ids;
}

const ExtModule* EXT_GetModule(std::uint32_t id) {
    if (!g_modules.stored || !g_modules.recordRoutine || id == 0 || id == EXT_NONE) return nullptr;
    const ExtModuleId* found = nullptr;
    for (const ExtModuleId& m : g_modules.ids)
        if (m.id == id) found = &m;
    if (!found) return nullptr;
    ExtCall& call = *g_modules.call;
    EXT_RunOn(call, call.data.data(), g_modules.recordRoutine, EXT_CTX_MODULES, "ii", found->id, found->flags);
    if (!call.Answered()) return nullptr;
    std::uint32_t w[8];
    for (std::uint32_t k = 0; k < 8; ++k) w[k] = call.Word(call.result + 4 * k);
    const char* name = PPCSIM_HostString(&call.record, w[7]);
    if (call.record.runResult || !name) return nullptr;
    ExtModule& m = g_modules.module;
    m = ExtModule{{w[0], w[1]},
                  AddressValue{w[2], EXT_DataAccessClass()},
                  w[3],
                  AddressValue{w[4], EXT_DataAccessClass()},
                  {w[5], w[6]},
                  name};
    return &m;
}

bool EXT_RefreshModules() {
    if (!g_modules.stored) return true;
    std::vector<ExtModuleId> now;
    if (!ListModules(&now)) {
        g_modules.stored = false;
        return true;
    }
    bool differ = now.size() != g_modules.ids.size();
    for (std::size_t k = now.size(); !differ && k-- > 0;)
        differ = now[k].id != g_modules.ids[k].id || now[k].flags != g_modules.ids[k].flags;
    g_modules.ids = std::move(now);
    return differ;
}

void EXT_ResetServices() {
    g_modules = ModuleState{};
    g_stacks = StackState{};
    EXT_ResetAnalyzer();
}
