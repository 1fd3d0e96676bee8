// Breakpoint records, the sorted list, and the batched software break opcodes.
#include "debug/breakpoints.h"
#include "debug/onchip.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/cmd.h"
#include "core/error.h"
#include "debug/access.h"
#include "debug/data_hooks.h"
#include "debug/system.h"
#include "link/backend.h"
#include "link/emu_state.h"
#include "link/message.h"
#include "link/target.h"
#include "win/msgline.h"

namespace {

struct TextEntry {
    int inUse = 0;
    int flag = 0;   // VCOND resp. RESUME
    std::string text;
};

struct BreakState {
    BreakpointList main;
    BreakpointList changedWhileRunning;
    std::vector<TextEntry> conditions;
    std::vector<TextEntry> commands;
    std::vector<BreakCount> counts;
    std::vector<BreakData> data;
    std::vector<int> dataTaken;   // per DATA entry: the planning generation that last took it
    BreakData pendingData{};
    int pendingHll = 0, pendingResume = 0, pendingSet = 0;
    int temporaries = 0;
};
BreakState g_bp;

int AddText(std::vector<TextEntry>& table, const char* text) {
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (!table[i].inUse) {
            table[i] = TextEntry{1, 0, std::string(text).substr(0, 255)};
            return static_cast<int>(i);
        }
    }
    table.push_back(TextEntry{1, 0, std::string(text).substr(0, 255)});
    return static_cast<int>(table.size() - 1);
}

bool Overlaps(const BreakpointRecord& r, std::uint32_t start, std::uint32_t end) {
    return r.start.offset <= end && r.end.offset >= start;
}

void CopyWhenRunning(const BreakpointRecord& r) {
    if (EMU_State().runState == 0) return;
    *EMU_AppendBreakpointSlot(g_bp.changedWhileRunning) = r;
}

void PlanAndProgram(int mode) {
    EMU_PlanBreakpoints(mode);
    EMU_ApplyChangesWhileRunning();
}

void Normalise(AddressValue& start, AddressValue& end, std::uint32_t types) {
    if (types & BP_PROGRAM) {
        EMU_ApplyProgramClass(&start);
        EMU_ApplyProgramClass(&end);
    } else {
        EMU_ApplyDataClass(&start);
        EMU_ApplyDataClass(&end);
    }
}

// The entries of the software-breakpoint batch messages.
void PutEntry(std::uint8_t* e, const BreakpointRecord& r, int n) {
    std::memset(e, 0, 28);
    e[0] = static_cast<std::uint8_t>(n);
    auto put = [&](int at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) e[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    put(4, r.start.offset);
    put(8, r.start.access & ~0x20000000u);
    put(12, r.start.offset);
    put(16, r.start.access & ~0x20000000u);
    std::memcpy(e + 20, r.breakCode, 4);
    std::memcpy(e + 24, r.savedCode, 4);
}

bool Batched() {
    return (LINK_SystemKind() & SK_RING) && !(LINK_SystemKind() & SK_MEMORY);
}

bool LiveSoftware(const BreakpointRecord* r) { return (r->state & BPS_SOFT) && (r->types & BP_PROGRAM); }

}  // namespace

BreakpointList& EMU_MainBreakpointList() { return g_bp.main; }
BreakpointList& EMU_ChangedWhileRunningList() { return g_bp.changedWhileRunning; }

BreakpointRecord* EMU_AppendBreakpointSlot(BreakpointList& list) {
    if (list.records.size() == list.capacity) {
        list.capacity = 2 * list.capacity + 16;
        list.records.reserve(list.capacity);
        list.sorted.clear();   // the records moved: the sorted array is rebuilt by the next sort
    }
    list.records.push_back(BreakpointRecord{});
    return &list.records.back();
}

BreakpointRecord* EMU_AllocBreakpointSlot(BreakpointList& list) {
    if (list.freeCursor != SIZE_MAX) {
        for (std::size_t i = list.freeCursor; i < list.records.size(); ++i) {
            if (list.records[i].state == 0) {
                list.freeCursor = i + 1;
                list.records[i] = BreakpointRecord{};
                return &list.records[i];
            }
        }
    }
    list.freeCursor = SIZE_MAX;
    return EMU_AppendBreakpointSlot(list);
}

void EMU_FreeBreakpointList(BreakpointList& list) { list = BreakpointList{}; }

void EMU_SortBreakpointList(BreakpointList& list, bool (*less)(const BreakpointRecord*, const BreakpointRecord*)) {
    list.sorted.clear();
    for (BreakpointRecord& r : list.records)
        if (r.state != 0) list.sorted.push_back(&r);
    std::stable_sort(list.sorted.begin(), list.sorted.end(), less);
    list.cursor = 0;
}

void EMU_LinkBreakpointList(BreakpointList& list) {
    for (std::size_t i = 0; i < list.sorted.size(); ++i)
        list.sorted[i]->next = i + 1 < list.sorted.size() ? list.sorted[i + 1] : nullptr;
}

int EMU_MergeBreakpointList(BreakpointList& list, std::uint32_t types, int forced,
                            bool (*less)(const BreakpointRecord*, const BreakpointRecord*)) {
    auto maskedFirst = [](const BreakpointRecord* a, const BreakpointRecord* b) {
        if (a->start.access != b->start.access) return a->start.access < b->start.access;
        return a->start.offset < b->start.offset;
    };
    int result = 0;
    for (bool again = true; again;) {
        again = false;
        EMU_SortBreakpointList(list, maskedFirst);
        std::vector<BreakpointRecord*> masked;
        for (BreakpointRecord* r : list.sorted)
            if (r->types & types) masked.push_back(r);
        for (std::size_t i = 0; i + 1 < masked.size(); ++i) {
            BreakpointRecord* a = masked[i];
            BreakpointRecord* b = masked[i + 1];
            if (a->end.offset < b->start.offset || a->start.access != b->start.access) continue;
            if (!forced && ((a->options ^ b->options) & 0x7FC0E019u)) continue;
            bool differ = (a->data != b->data && a->data >= 0 && b->data >= 0) ||
                          a->accessStart.offset != b->accessStart.offset ||
                          a->accessEnd.offset != b->accessEnd.offset || a->task != b->task || a->count != b->count;
            if (differ) {
                if (forced) return -1;
                continue;
            }
            // Cut [a.start .. max end] into the part before b, the overlap, and the part after.
            BreakpointRecord first = *a, second = *b;
            std::uint32_t overlapEnd = std::min(first.end.offset, second.end.offset);
            std::uint32_t lastEnd = std::max(first.end.offset, second.end.offset);
            const BreakpointRecord& tailOwner = first.end.offset > second.end.offset ? first : second;
            std::vector<BreakpointRecord> pieces;
            if (first.start.offset < second.start.offset) {
                BreakpointRecord head = first;
                head.end.offset = second.start.offset - 1;
                pieces.push_back(head);
            }
            BreakpointRecord both = first;
            both.start.offset = second.start.offset;
            both.end.offset = overlapEnd;
            both.types |= second.types;
            both.state |= second.state;
            pieces.push_back(both);
            if (overlapEnd < lastEnd) {
                BreakpointRecord tail = tailOwner;
                tail.start.offset = overlapEnd + 1;
                tail.end.offset = lastEnd;
                pieces.push_back(tail);
            }
            for (BreakpointRecord& p : pieces) p.range = 1;
            std::size_t ia = static_cast<std::size_t>(a - list.records.data());
            std::size_t ib = static_cast<std::size_t>(b - list.records.data());
            list.records[ia] = pieces[0];
            list.records[ib] = pieces.size() > 1 ? pieces[1] : BreakpointRecord{};
            if (pieces.size() > 2) *EMU_AppendBreakpointSlot(list) = pieces[2];
            result = 1;
            again = true;
            break;
        }
    }
    EMU_SortBreakpointList(list, less);
    return result;
}

void EMU_AddBreakpoint(AddressValue start, const AddressValue* end, std::uint32_t types, std::uint32_t options,
                       const char* condition, const char* command, const AddressValue* accessStart,
                       const AddressValue* accessEnd, std::uint32_t task, std::uint32_t count) {
    EMU_FreeBreakpointList(g_bp.changedWhileRunning);
    bool defer = (options & 1) != 0;
    BreakpointRecord r{};
    r.start = start;
    r.types = types;
    r.options = options & ~1u;
    r.data = r.condition = r.command = r.count = -1;
    r.state = BPS_CREATED | BPS_CHANGED;
    if ((types & BP_EVENTS) && (types & 0x19)) {
        r.options |= types & 0x19;
        r.types &= ~0x19u;
    }
    if ((types & BP_SPOT) && (types & 0x19)) {
        r.types &= ~BP_SPOT;
        r.options |= BPO_SPOT;
    }
    r.end = end ? *end : start;
    r.range = end ? 1 : 0;
    Normalise(r.start, r.end, r.types);
    if ((r.options & BPO_COND) && condition) {
        r.condition = AddText(g_bp.conditions, condition);
        g_bp.conditions[static_cast<std::size_t>(r.condition)].flag = g_bp.pendingHll;
    }
    if ((r.options & BPO_CMD) && command) {
        r.command = AddText(g_bp.commands, command);
        g_bp.commands[static_cast<std::size_t>(r.command)].flag = g_bp.pendingResume;
    }
    if ((r.options & BPO_DATA) && g_bp.pendingSet) {
        g_bp.data.push_back(g_bp.pendingData);
        r.data = static_cast<int>(g_bp.data.size() - 1);
    }
    g_bp.pendingSet = g_bp.pendingHll = g_bp.pendingResume = 0;
    if (r.options & BPO_COUNT) {
        g_bp.counts.push_back(BreakCount{count, 0, 0});
        r.count = static_cast<int>(g_bp.counts.size() - 1);
    }
    if (r.options & BPO_TASK) r.task = task;
    if ((r.types & 0x3C00) && accessStart) {
        r.accessStart = r.accessEnd = *accessStart;
        if (accessEnd) {
            r.accessEnd = *accessEnd;
            r.accessFlag = 1;
        }
    }
    if (r.options & BPO_TEMPORARY) g_bp.temporaries = 1;
    *EMU_AllocBreakpointSlot(g_bp.main) = r;
    if (!defer) PlanAndProgram((r.options & BPO_QUIET) ? 1 : 0);
}

void EMU_AddBreakpointSimple(AddressValue start, const AddressValue* end, std::uint32_t types) {
    EMU_AddBreakpoint(start, end, types, 0, nullptr, nullptr, nullptr, nullptr, 0, 0);
}

void EMU_AddTemporaryBreakpoint(std::uint32_t types, int, AddressValue address) {
    EMU_AddBreakpoint(address, nullptr, types, 0x30000, nullptr, nullptr, nullptr, nullptr, 0, 0);
}

void EMU_DeleteBreakpointsInRange(AddressValue start, const AddressValue* endArg, std::uint32_t types, int defer) {
    EMU_FreeBreakpointList(g_bp.changedWhileRunning);
    AddressValue end = endArg ? *endArg : start;
    Normalise(start, end, types);
    BreakpointList& l = g_bp.main;
    std::vector<std::size_t> targets;
    for (std::size_t i = 0; i < l.records.size(); ++i) {
        const BreakpointRecord& r = l.records[i];
        if (r.state != 0 && (r.types & types) && Overlaps(r, start.offset, end.offset)) targets.push_back(i);
    }
    for (std::size_t i : targets) {
        CopyWhenRunning(l.records[i]);
        if (l.records[i].start.offset < start.offset) {
            BreakpointRecord piece = l.records[i];
            piece.end.offset = start.offset - 1;
            piece.state |= BPS_CHANGED;
            *EMU_AllocBreakpointSlot(l) = piece;
            l.records[i].start.offset = start.offset;
        }
        if (l.records[i].end.offset > end.offset) {
            BreakpointRecord piece = l.records[i];
            piece.start.offset = end.offset + 1;
            piece.state |= BPS_CHANGED;
            *EMU_AllocBreakpointSlot(l) = piece;
            l.records[i].end.offset = end.offset;
        }
        BreakpointRecord& r = l.records[i];
        r.state |= BPS_CHANGED;
        r.types &= ~types;
        if ((r.types & BP_ALL) == 0) {
            r.state = 0;
            if (l.freeCursor == SIZE_MAX || i < l.freeCursor) l.freeCursor = i;
        }
    }
    if (!defer) PlanAndProgram(0);
}

void EMU_DeleteBreakpoint(AddressValue start, const AddressValue* end, std::uint32_t types) {
    EMU_DeleteBreakpointsInRange(start, end, types, 0);
}

void EMU_DeleteOneBreakpoint(BreakpointRecord* r) {
    CopyWhenRunning(*r);
    r->state = 0;
    r->types &= ~BP_ALL;
    std::size_t i = static_cast<std::size_t>(r - g_bp.main.records.data());
    if (g_bp.main.freeCursor == SIZE_MAX || i < g_bp.main.freeCursor) g_bp.main.freeCursor = i;
    PlanAndProgram(0);
}

void EMU_RestoreBreakpoint(const BreakpointRecord& saved) {
    BreakpointRecord* r = EMU_AllocBreakpointSlot(g_bp.main);
    *r = saved;
    r->state = BPS_CREATED | BPS_CHANGED;
    r->next = nullptr;
    PlanAndProgram(0);
}

void EMU_EnableBreakpoint(BreakpointRecord* r, int disable) {
    bool disabled = (r->options & BPO_DISABLED) != 0;
    if (disabled == (disable != 0)) return;
    if (disable) {
        CopyWhenRunning(*r);
        r->options |= BPO_DISABLED;
        r->state = static_cast<std::uint8_t>((r->state & 0xF0) | BPS_CHANGED);
    } else {
        r->options &= ~BPO_DISABLED;
        r->state |= BPS_CHANGED;
    }
    PlanAndProgram(0);
}

void EMU_EnableBreakpoints(AddressValue start, const AddressValue* endArg, std::uint32_t types, int disable) {
    AddressValue end = endArg ? *endArg : start;
    Normalise(start, end, types);
    for (BreakpointRecord& r : g_bp.main.records) {
        if (r.state == 0 || !(r.types & types) || !Overlaps(r, start.offset, end.offset)) continue;
        if (disable) {
            CopyWhenRunning(r);
            r.options |= BPO_DISABLED;
            r.state = static_cast<std::uint8_t>((r.state & 0xF0) | BPS_CHANGED);
        } else {
            r.options &= ~BPO_DISABLED;
            r.state |= BPS_CHANGED;
        }
    }
    PlanAndProgram(0);
}

// Disabling keeps the high state bits and marks the record changed: a planned record has no
// high bit left, and a state of 0 would free its slot.
void EMU_DropBreakpoint(BreakpointRecord* r) {
    r->options |= BPO_DISABLED;
    r->state = static_cast<std::uint8_t>((r->state & 0xF0) | BPS_CHANGED);
    PlanAndProgram(0);
}

BreakpointRecord* EMU_LocateBreakpoint(const BreakpointRecord* record) {
    for (BreakpointRecord* r : g_bp.main.sorted)
        if (r == record) return r;
    for (BreakpointRecord& r : g_bp.main.records) {
        if (r.state != 0 && r.start.offset == record->start.offset && r.end.offset == record->end.offset &&
            r.start.access == record->start.access && r.types == record->types && r.options == record->options)
            return &r;
    }
    return nullptr;
}

void EMU_ClearTemporaryBreakpoints() {
    if (!g_bp.temporaries) return;
    g_bp.temporaries = 0;
    for (std::size_t i = 0; i < g_bp.main.records.size(); ++i) {
        BreakpointRecord& r = g_bp.main.records[i];
        if (r.state != 0 && (r.options & BPO_TEMPORARY)) {
            CopyWhenRunning(r);
            r.state = 0;
            if (g_bp.main.freeCursor == SIZE_MAX || i < g_bp.main.freeCursor) g_bp.main.freeCursor = i;
        }
    }
    PlanAndProgram(1);
}

void EMU_ReleaseBreakpointsByOption(std::uint32_t mask) {
    for (BreakpointRecord& r : g_bp.main.records) {
        if (r.state == 0 || !(r.options & mask)) continue;
        CopyWhenRunning(r);
        if (r.options & BPO_DISABLED) {
            r.options &= ~(BPO_DISABLED | mask);
            r.state |= BPS_CHANGED;
        } else {
            r.state = 0;
        }
    }
    PlanAndProgram(1);
}

void EMU_ResetBreakpoints() {
    if (EMU_State().runState != 0 && !g_bp.main.sorted.empty()) {
        EMU_SetError(EMU_ERR_TIME);
        EMU_RaiseError();
    }
    g_bp = BreakState{};
    EMU_PlanBreakpoints(0);
}

const char* EMU_BreakConditionText(int index) {
    if (index < 0 || index >= static_cast<int>(g_bp.conditions.size())) return "";
    return g_bp.conditions[static_cast<std::size_t>(index)].text.c_str();
}

void EMU_SetBreakExtras(const BreakData* data, int conditionIsHll, int resume) {
    g_bp.pendingSet = data != nullptr;
    if (data) g_bp.pendingData = *data;
    g_bp.pendingHll = conditionIsHll;
    g_bp.pendingResume = resume;
}

const BreakData* EMU_BreakDataEntry(int index) {
    if (index < 0 || index >= static_cast<int>(g_bp.data.size())) return nullptr;
    return &g_bp.data[static_cast<std::size_t>(index)];
}

void EMU_TakeBreakData(int index) {
    if (index < 0 || index >= static_cast<int>(g_bp.data.size())) return;
    g_bp.dataTaken.resize(g_bp.data.size(), -1);
    g_bp.dataTaken[static_cast<std::size_t>(index)] = EMU_PlanGeneration();
}

bool EMU_BreakDataTaken(int index) {
    return index >= 0 && index < static_cast<int>(g_bp.dataTaken.size()) &&
           g_bp.dataTaken[static_cast<std::size_t>(index)] == EMU_PlanGeneration();
}

int EMU_BreakConditionIsHll(int index) {
    if (index < 0 || index >= static_cast<int>(g_bp.conditions.size())) return 0;
    return g_bp.conditions[static_cast<std::size_t>(index)].flag;
}

const char* EMU_BreakCommandText(int index) {
    if (index < 0 || index >= static_cast<int>(g_bp.commands.size())) return "";
    return g_bp.commands[static_cast<std::size_t>(index)].text.c_str();
}

int EMU_BreakCommandResume(int index) {
    if (index < 0 || index >= static_cast<int>(g_bp.commands.size())) return 0;
    return g_bp.commands[static_cast<std::size_t>(index)].flag;
}

int EMU_RunBreakpointCommands(int index) {
    const std::string text = EMU_BreakCommandText(index);
    if (text.empty()) return 0;
    bool allRan = true;
    for (std::size_t at = 0; at <= text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        if (!line.empty() && !CBF_ExecuteCommand(line.c_str())) allRan = false;
        at = end + 1;
    }
    return allRan ? EMU_BreakCommandResume(index) : 0;
}

void EMU_ResetBreakCounts() {
    for (BreakCount& c : g_bp.counts) c.current = 0;
}

BreakCount* EMU_BreakCountEntry(int index) {
    if (index < 0 || index >= static_cast<int>(g_bp.counts.size())) return nullptr;
    return &g_bp.counts[static_cast<std::size_t>(index)];
}

int EMU_BreakOpcodeLength() { return EMU_CpuProperties().breakOpcodeLength; }

// ---- Software break opcodes -------------------------------------------------------------------

int EMU_WriteSoftBreakpoints() {
    if (!Batched()) return 1;
    std::vector<std::vector<BreakpointRecord*>> entries;   // records per entry (same address share one)
    const BreakpointRecord* previous = nullptr;
    for (BreakpointRecord* r : g_bp.main.sorted) {
        if (!LiveSoftware(r) || (r->options & BPO_DISABLED)) continue;
        if (previous && previous->start.offset == r->start.offset) {
            if (!entries.empty() && !(r->state & BPS_WRITTEN)) entries.back().push_back(r);
            continue;
        }
        previous = r;
        if (!(r->state & BPS_WRITTEN) && entries.size() < 255) entries.push_back({r});
    }
    if (entries.empty()) return 1;
    int n = EMU_BreakOpcodeLength();
    LinkMessage* m = LINK_GetMessage();
    m->bytes[LM_COMMAND] = LINK_CMD_SOFT_BREAK;
    m->bytes[LM_SUBCODE] = 2;
    m->bytes[LM_PARAM1] = static_cast<std::uint8_t>(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        std::memcpy(entries[i][0]->breakCode, EMU_CpuProperties().breakOpcode, 2);
        PutEntry(m->data() + 28 * i, *entries[i][0], n);
    }
    std::uint32_t length = LINK_HEADER_SIZE + 28 * static_cast<std::uint32_t>(entries.size());
    int status = LINK_Transmit(m, LINK_Lengths(length, length), 28);
    if (status == 0) status = LINK_WaitResult(m);
    if (status != 1) return status;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::uint8_t* e = m->data() + 28 * i;
        for (BreakpointRecord* r : entries[i]) {
            r->state |= BPS_WRITTEN;
            std::memcpy(r->breakCode, e + 20, 4);
            std::memcpy(r->savedCode, e + 24, 4);
        }
        EMU_DataHooks().logAccess(&entries[i][0]->start, 0, 0, LOG_SOFTBP);
    }
    return 1;
}

int EMU_RestoreSoftBreakpoints() {
    if (!Batched()) return 1;
    std::vector<BreakpointRecord*> records;
    for (auto it = g_bp.main.sorted.rbegin(); it != g_bp.main.sorted.rend(); ++it)
        if (LiveSoftware(*it) && ((*it)->state & BPS_WRITTEN) && records.size() < 255) records.push_back(*it);
    if (records.empty()) return 1;
    LinkMessage* m = LINK_GetMessage();
    m->bytes[LM_COMMAND] = LINK_CMD_SOFT_BREAK;
    m->bytes[LM_SUBCODE] = 3;
    m->bytes[LM_PARAM1] = static_cast<std::uint8_t>(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) PutEntry(m->data() + 28 * i, *records[i], EMU_BreakOpcodeLength());
    std::uint32_t length = LINK_HEADER_SIZE + 28 * static_cast<std::uint32_t>(records.size());
    int status = LINK_Transmit(m, LINK_Lengths(length, length), 28);
    if (status == 0) status = LINK_WaitResult(m);
    if (status != 1) return status;
    for (std::size_t i = 0; i < records.size(); ++i) {
        records[i]->state &= static_cast<std::uint8_t>(~BPS_WRITTEN);
        if (m->data()[28 * i + 1] != 1) {
            LINK_SetErrorContext(records[i]->start.offset, records[i]->start.access);
            EMU_SetError(EMU_ERR_BPVERIFY);
            EMU_ShowError();
        }
    }
    return 1;
}

int EMU_SoftBreakpointCode(BreakpointRecord* r, std::uint8_t* saved, std::uint8_t* breakCode, int op) {
    int n = EMU_BreakOpcodeLength();
    if (n == 0) return 1;
    AddressValue a = r->start;
    EMU_ApplyProgramClass(&a);
    if (op & 8) {
        std::uint8_t now[16];
        int status = EMU_ReadMemoryBlock(a, static_cast<std::uint32_t>(n), n, now);
        if (status != 1) return status;
        for (int i = 0; i < n; ++i) {
            if (now[i] != breakCode[i]) {
                LINK_SetErrorContext(a.offset + static_cast<std::uint32_t>(i), a.access);
                return EMU_SetError(EMU_ERR_BPVERIFY);
            }
        }
        return 1;
    }
    if (op & 4) return EMU_ReadMemoryBlock(a, static_cast<std::uint32_t>(n), n, saved);
    int mode = (op & 1) ? 1 : 0;
    const std::uint8_t* bytes = saved;
    if (op & 2) {
        std::memcpy(breakCode, EMU_CpuProperties().breakOpcode, static_cast<std::size_t>(n));
        bytes = breakCode;
    }
    LinkMessage* m = EMU_WriteMemory(a, static_cast<std::uint32_t>(n), n, bytes, mode, 0);
    return m ? LINK_Complete(m) : 1;
}

void EMU_ResetBreakpointsForTests() { g_bp = BreakState{}; }
