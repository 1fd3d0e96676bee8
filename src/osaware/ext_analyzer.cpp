// Trace analysis by an extension: its start routines answer the per-record routines that find task
// switches for the trace list, switches for the statistics and task states, each run on a data
// copy that keeps its state from record to record. The routines read the selected record through
// the trace-record services and track task states in a shadow value per task.
#include <cstring>
#include <vector>

#include "osaware/ext_services.h"
#include "osaware/extension.h"
#include "osaware/machine.h"
#include "osaware/switch.h"
#include "osaware/task.h"
#include "trace/source.h"
#include "win/output.h"

namespace {

constexpr std::uint32_t kNoShadow = 0xFFFFFFFFu;

// One analysis: its call (register record and data copy) and the routines its start answered.
struct Analysis {
    ExtCall call;
    std::uint32_t generation = 0;
    std::uint32_t routines[2] = {};
    bool Ready() const { return generation == EXT_Generation() && routines[0]; }
};
Analysis g_list, g_statistics, g_states;

struct Shadow {
    std::uint32_t id, value;
};
std::vector<Shadow> g_shadows;

// Runs an analysis's start routine on a fresh copy of the persistent data.
bool Start(Analysis& a, std::uint32_t definition, int context) {
    a = Analysis{};
    const std::uint32_t routine = EXT_Definition(definition);
    if (!routine) return false;
    EXT_RestoreAccessClass();
    EXT_Run(a.call, routine, context, nullptr);
    a.generation = EXT_Generation();
    return a.call.record.runResult == 0;
}

// Runs a per-record routine with the record selected: the records it moved on.
int OnRecord(Analysis& a, std::uint32_t routine, int context, std::int32_t record, TaskTraceReader reader,
             const char* format = nullptr, std::uint32_t first = 0, std::uint32_t second = 0) {
    TASK_SetTraceRecord(record, reader);
    EXT_RunOn(a.call, a.call.data.data(), routine, context, format, first, second);
    const int used = TASK_TraceRecordNumber() - record;
    TASK_SetTraceRecord(0, nullptr);
    return used;
}

bool TraceContext() {
    const int c = EXT_Context();
    return c == EXT_CTX_LIST_RECORD || c == EXT_CTX_LIST_ENTRY || c == EXT_CTX_STATISTICS_RECORD ||
           c == EXT_CTX_TASK_STATE_RECORD;
}

}  // namespace

bool EXT_AnalyzerListStart() {
    if (!Start(g_list, EXT_DEF_ANALYZER_LIST, EXT_CTX_LIST_START) || !g_list.call.Answered()) {
        g_list = Analysis{};
        return false;
    }
    g_list.routines[0] = g_list.call.Word(g_list.call.result);
    g_list.routines[1] = g_list.call.Word(g_list.call.result + 4);
    return true;
}

bool EXT_AnalyzerListRecord(std::int32_t record, TaskTraceReader reader, std::uint32_t* first, std::uint32_t* second) {
    if (!g_list.Ready()) return false;
    OnRecord(g_list, g_list.routines[0], EXT_CTX_LIST_RECORD, record, reader);
    ExtCall& c = g_list.call;
    *first = c.Answered() ? c.Word(c.result) : 0;
    *second = c.Answered() ? c.Word(c.result + 4) : 0;
    return true;
}

bool EXT_AnalyzerListEntry(std::int32_t record, TaskTraceReader reader, std::uint32_t a, std::uint32_t b,
                           std::uint32_t* lines) {
    if (!g_list.Ready() || !g_list.routines[1]) return false;
    WIN_PutChar(TASK_SWITCH_MARK);
    OnRecord(g_list, g_list.routines[1], EXT_CTX_LIST_ENTRY, record, reader, "t2", b, a);
    *lines = g_list.call.record.runResult ? 0 : g_list.call.result;
    return true;
}

bool EXT_StatisticsStart(std::uint32_t words[4]) {
    if (!Start(g_statistics, EXT_DEF_ANALYZER_STATISTICS, EXT_CTX_STATISTICS_START) || !g_statistics.call.Answered()) {
        g_statistics = Analysis{};
        return false;
    }
    ExtCall& c = g_statistics.call;
    for (std::uint32_t k = 0; k < 4; ++k) words[k] = c.Word(c.result + 4 * k);
    g_statistics.routines[0] = c.Word(c.result + 16);
    return true;
}

bool EXT_StatisticsStarted() { return g_statistics.Ready(); }

bool EXT_StatisticsRecord(std::int32_t record, TaskTraceReader reader, std::uint32_t* id, int* used) {
    if (!g_statistics.Ready()) return false;
    *used = OnRecord(g_statistics, g_statistics.routines[0], EXT_CTX_STATISTICS_RECORD, record, reader);
    ExtCall& c = g_statistics.call;
    *id = c.record.runResult ? 0 : c.result;
    return true;
}

bool EXT_TaskStateStart() {
    g_shadows.clear();
    if (EXT_Definition(EXT_DEF_TASK_LIST))
        for (const std::uint32_t id : EXT_GetTaskList())
            if (id != TASK_Other()) g_shadows.push_back(Shadow{id, kNoShadow});
    if (!Start(g_states, EXT_DEF_ANALYZER_TASK_STATE, EXT_CTX_TASK_STATE_START)) return false;
    g_states.routines[0] = g_states.call.result == EXT_NONE ? 0 : g_states.call.result;
    return g_states.routines[0] != 0;
}

bool EXT_TaskStateRecord(std::int32_t record, TaskTraceReader reader, std::uint32_t* a, std::uint32_t* b, int* used) {
    if (!g_states.Ready()) return false;
    *used = OnRecord(g_states, g_states.routines[0], EXT_CTX_TASK_STATE_RECORD, record, reader);
    ExtCall& c = g_states.call;
    *a = c.Answered() ? c.Word(c.result) : 0;
    *b = c.Answered() ? c.Word(c.result + 4) : 0;
    return true;
}

bool EXT_Analyzes() {
    return EXT_Definition(EXT_DEF_ANALYZER_LIST) || EXT_Definition(EXT_DEF_ANALYZER_STATISTICS) ||
           EXT_Definition(EXT_DEF_ANALYZER_TASK_STATE);
}

void EXT_TraceService(PpcRegisterRecord& c, std::uint32_t trap) {
    if (!TraceContext()) return;
    if (trap == 0x802) return TASK_NextTraceRecord();
    std::int32_t value = 0;
    if (trap == 0x801 && TASK_TraceField(static_cast<int>(c.r[3]), true, &value)) c.r[3] = static_cast<std::uint32_t>(value);
}

void EXT_TrackTaskState(PpcRegisterRecord& c) {
    std::int32_t cycle = 0, address = 0, width = 0, data = 0;
    const std::uint32_t offset = c.r[3], size = c.r[4], buffer = c.r[5];
    c.r[3] = 0;
    if (!TraceContext() || !TASK_TraceField(0, true, &cycle) || cycle != 2) return;
    TASK_TraceField(1, true, &address);
    TASK_TraceField(2, true, &width);
    TASK_TraceField(3, true, &data);
    const std::uint32_t at = static_cast<std::uint32_t>(address) - offset;
    for (Shadow& s : g_shadows) {
        if (at - s.id >= size) continue;
        std::uint8_t* out = PPCSIM_HostPointer(&c, buffer, 8);
        if (!out) return;
        // A narrower write replaces its bytes within the four, most significant first.
        const std::uint32_t w = width == 1 || width == 2 ? static_cast<std::uint32_t>(width) : 4;
        const std::uint32_t position = at - s.id;
        for (std::uint32_t k = 0; k < w && position + k < 4; ++k) {
            const unsigned shift = 8 * (3 - (position + k));
            const std::uint32_t byte = static_cast<std::uint32_t>(data) >> (8 * (w - 1 - k)) & 0xFF;
            s.value = (s.value & ~(0xFFu << shift)) | byte << shift;
        }
        for (int k = 0; k < 4; ++k) {
            out[k] = static_cast<std::uint8_t>(s.id >> (24 - 8 * k));
            out[4 + k] = static_cast<std::uint8_t>(s.value >> (24 - 8 * k));
        }
        c.r[3] = 1;
        return;
    }
}

void EXT_ResetAnalyzer() {
    g_list = Analysis{};
    g_statistics = Analysis{};
    g_states = Analysis{};
    g_shadows.clear();
}
