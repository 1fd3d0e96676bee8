// The breakpoint planner: the implementation of every breakpoint, the resource checks with their
// messages, programming what can be programmed, and the marks list the displays read.
#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>

#include "core/error.h"
#include "debug/data_hooks.h"
#include "debug/access.h"
#include "debug/breakmem.h"
#include "debug/breakopts.h"
#include "debug/breakpoints.h"
#include "debug/mapper.h"
#include "debug/go.h"
#include "debug/system.h"
#include "expr/expr.h"
#include "link/backend.h"
#include "link/emu_state.h"
#include "link/message.h"
#include "link/target.h"
#include "debug/onchip.h"
#include "win/msgline.h"

namespace {

struct PlanState {
    BreakpointList onchip;
    BreakpointList marks;
    int generation = 0;
    int (*recompile)() = nullptr;
    std::size_t planned = 0;   // the breakpoints of the last plan
};
PlanState g_plan;

bool ByClassStart(const BreakpointRecord* a, const BreakpointRecord* b) {
    if (a->start.offset != b->start.offset) return a->start.offset < b->start.offset;
    if (a->types != b->types) return a->types < b->types;
    if (a->options != b->options) return a->options < b->options;
    return a->end.offset < b->end.offset;
}

bool Disabled(const BreakpointRecord* r) { return (r->options & BPO_DISABLED) != 0; }

int Fail(int mode, const char* key) {
    if (!(mode & 1)) WIN_ShowMessage(key);
    return -1;
}

const char* OnchipKey(int code) {
    switch (code) {
    case -8: return "#emu_nconvdonchip";
    case -7: return "#emu_nconvaonchip";
    case -6: return "#emu_noonchip";
    case -5: return "#emu_notyponchip";
    case -4: return "#emu_confonchip";
    case -3: return "#emu_nodonchip";
    case -2: return "#emu_toomonchip";
    default: return "#emu_nosonchip";
    }
}

void Classify(BreakpointRecord* r, bool running) {
    if (running && (r->state & 0x0F)) return;
    r->state &= static_cast<std::uint8_t>(~0x0F);
    if (Disabled(r)) {
        r->state |= BPS_KEPT;
        return;
    }
    bool program = (r->types & BP_PROGRAM) != 0;
    if (r->options & BPO_ONCHIP) r->state |= BPS_ONCHIP;
    else if (r->options & BPO_HARD) r->state |= BPS_HARD;
    else if (r->options & BPO_SOFT) r->state |= program ? BPS_SOFT : BPS_CHECKED;
    else if (r->types & EMU_BreakSelectMasks().onchip) r->state |= BPS_ONCHIP;
    else if (r->types & EMU_BreakSelectMasks().hard) r->state |= BPS_HARD;
    else if (r->types & EMU_BreakSelectMasks().soft) r->state |= program ? BPS_SOFT : BPS_CHECKED;
    else {
        std::uint32_t remaining = 0;
        std::uint32_t flags = EMU_MapRegionLookup(r->start.offset, r->start.access, &remaining);
        bool events = (r->types & BP_EVENTS) != 0;
        if (!events && (flags & 0x100)) r->state |= BPS_ONCHIP;
        else if (program) r->state |= r->range ? BPS_ONCHIP : BPS_SOFT;
        else if (EMU_HardwareRoutine() || EMU_HasBreakMemory()) r->state |= BPS_HARD;
        else r->state |= events ? BPS_CHECKED : BPS_ONCHIP;
    }
}

// A software program breakpoint the planner chose by itself (no option or selection forced it).
bool AutomaticSoftware(const BreakpointRecord* r) {
    return (r->state & BPS_SOFT) && (r->types & BP_PROGRAM) && !(r->options & (BPO_ONCHIP | BPO_HARD | BPO_SOFT)) &&
           !(r->types & (EMU_BreakSelectMasks().onchip | EMU_BreakSelectMasks().hard | EMU_BreakSelectMasks().soft));
}

// A break instruction cannot go into flash whose data the AUTO update has not programmed yet: when
// every automatic software breakpoint lies there and the on-chip unit is free, it takes them all.
void PreferOnchipInFlash(BreakpointList& main) {
    const EmuFlashHooks& flash = EMU_FlashHooks();
    if (!flash.autoActive || !flash.rangeHasPending || !flash.autoActive() || (EMU_CpuProperties().breakCapabilities & 1))
        return;
    std::vector<BreakpointRecord*> chosen;
    for (BreakpointRecord* r : main.sorted) {
        if (r->state & BPS_ONCHIP) return;
        if (!AutomaticSoftware(r)) continue;
        if (!flash.rangeHasPending(r->start, static_cast<std::uint32_t>(EMU_BreakOpcodeLength()))) return;
        chosen.push_back(r);
    }
    for (BreakpointRecord* r : chosen) r->state = static_cast<std::uint8_t>((r->state & ~0x0F) | BPS_ONCHIP);
}

std::uint32_t MarkWord(const BreakpointRecord* r, std::uint32_t* options) {
    bool disabled = Disabled(r);
    bool actions = (r->options & 0x7F00C000u) != 0 || (r->types & BP_EVENTS);
    if ((r->options & 0x4) && (r->options & 0x7F00C000u)) {   // NOMARK with actions: no record
        *options = 0;
        return 0;
    }
    bool conditional = (r->options & (BPO_SPOT | BPO_COND | BPO_CMD | BPO_COUNT | BPO_TASK)) != 0;
    std::uint32_t marks = 0;
    if (!(r->options & 0x4)) {
        bool single = r->start.offset == r->end.offset;
        bool first = single && ((r->types & BP_PROGRAM) ||
                                ((r->types & BP_EVENTS) && ((r->options & 0x19) == 0 || (r->options & 0x1))));
        std::uint32_t kind = disabled ? 1 : actions ? 2 : conditional ? 3 : 0;
        if (first) marks |= 0x10000u << kind;
        marks |= 0x100000u << kind;
    }
    std::uint32_t enabledWord = (r->types & 0x3FF9) | ((r->options & BPO_EXCLUDE) ? 4 : 0) | (r->options & 0x7F00C000u);
    if (disabled) {
        *options = enabledWord | marks;
        return marks;
    }
    *options = 0;
    return enabledWord | marks;
}

// Cuts the live records into non-overlapping pieces, each with the OR of what covers it.
void BuildMarks(BreakpointList& main) {
    EMU_FreeBreakpointList(g_plan.marks);
    std::set<std::uint64_t> cuts;
    for (const BreakpointRecord* r : main.sorted) {
        cuts.insert(r->start.offset);
        cuts.insert(std::uint64_t{r->end.offset} + 1);
    }
    std::vector<std::uint64_t> points(cuts.begin(), cuts.end());
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        std::uint64_t from = points[i], to = points[i + 1] - 1;
        std::uint32_t types = 0, options = 0, access = 0;
        bool any = false;
        for (const BreakpointRecord* r : main.sorted) {
            if (r->start.offset > to || r->end.offset < from) continue;
            std::uint32_t o = 0;
            std::uint32_t t = MarkWord(r, &o);
            if (!t && !o) continue;
            types |= t;
            options |= o;
            access = r->start.access;
            any = true;
        }
        if (!any) continue;
        BreakpointList& l = g_plan.marks;
        if (!l.records.empty()) {
            BreakpointRecord& last = l.records.back();
            if (last.types == types && last.options == options && std::uint64_t{last.end.offset} + 1 == from) {
                last.end.offset = static_cast<std::uint32_t>(to);
                continue;
            }
        }
        BreakpointRecord* m = EMU_AppendBreakpointSlot(l);
        m->start = AddressValue{static_cast<std::uint32_t>(from), access};
        m->end = AddressValue{static_cast<std::uint32_t>(to), access};
        m->types = types;
        m->options = options;
        m->state = 1;
        m->range = from != to;
    }
    EMU_SortBreakpointList(g_plan.marks, ByClassStart);
}

// The advanced breakpoints (the on-chip data breakpoints, the events in break memory) share one
// comparator's extras: spot, command, condition, count and task must be the same for all of them.
bool SameAdvancedSettings(const BreakpointList& main, std::uint8_t implementation, std::uint32_t types) {
    const BreakpointRecord* first = nullptr;
    constexpr std::uint32_t kExtras = BPO_SPOT | BPO_CMD | BPO_COND | BPO_COUNT | BPO_TASK;
    for (const BreakpointRecord* r : main.sorted) {
        if (!(r->state & implementation) || !(r->types & types) || Disabled(r)) continue;
        if (!first) {
            first = r;
            continue;
        }
        if ((r->options & kExtras) != (first->options & kExtras) || r->task != first->task) return false;
        if ((r->options & BPO_COUNT)) {
            const BreakCount* a = EMU_BreakCountEntry(r->count);
            const BreakCount* b = EMU_BreakCountEntry(first->count);
            if (!a || !b || a->value != b->value) return false;
        }
        if ((r->options & BPO_COND) && std::string(EMU_BreakConditionText(r->condition)) != EMU_BreakConditionText(first->condition))
            return false;
    }
    return true;
}

int ProgramOnchip(int mode, bool& running, bool& stopped) {
    BreakpointList& l = g_plan.onchip;
    if (l.sorted.empty()) {
        // The simulator's access map still holds the breakpoints that went.
        int inOut = 0;
        if (OnchipRoutine routine = EMU_OnchipRoutine(); routine && (LINK_SystemKind() & SK_SIMULATOR))
            routine(l.sorted.data(), 1, &inOut);
        return 1;
    }
    OnchipRoutine routine = EMU_OnchipRoutine();
    if (!routine) return Fail(mode, OnchipKey(-6));
    if (running && !EMU_CpuProperties().onchipWhileRunning) {
        // The units cannot be reprogrammed while the target runs.
        bool changed = false;
        for (const BreakpointRecord* r : l.sorted) changed = changed || (r->state & (BPS_CHANGED | BPS_CREATED));
        if (changed) {
            if (!EMU_StopTargetForChange(mode)) return -1;
            running = false;
            stopped = true;
        }
    }
    int result = 2;
    int inOut = 0;
    for (int tries = 0; tries < 10 && result == 2; ++tries) result = routine(l.sorted.data(), 0, &inOut);
    if (result == 2) return Fail(mode, OnchipKey(0));
    if (result < 0) return Fail(mode, OnchipKey(result));
    inOut = running ? 3 : 2;
    routine(l.sorted.data(), 1, &inOut);
    return 1;
}

// The batched test of new software breakpoints: each entry must be writable.
int TestSoftBreakpoints(const std::vector<BreakpointRecord*>& fresh) {
    if (fresh.empty() || !(LINK_SystemKind() & SK_RING) || (LINK_SystemKind() & SK_MEMORY)) return 1;
    LinkMessage* m = LINK_GetMessage();
    m->bytes[LM_COMMAND] = LINK_CMD_SOFT_BREAK;
    m->bytes[LM_SUBCODE] = 1;
    std::size_t n = std::min<std::size_t>(fresh.size(), 255);
    m->bytes[LM_PARAM1] = static_cast<std::uint8_t>(n);
    for (std::size_t i = 0; i < n; ++i) {
        std::uint8_t* e = m->data() + 28 * i;
        std::memset(e, 0, 28);
        e[0] = static_cast<std::uint8_t>(EMU_BreakOpcodeLength());
        for (int k = 0; k < 4; ++k) {
            e[4 + k] = static_cast<std::uint8_t>(fresh[i]->start.offset >> (8 * k));
            e[8 + k] = static_cast<std::uint8_t>((fresh[i]->start.access & ~0x20000000u) >> (8 * k));
        }
    }
    std::uint32_t length = LINK_HEADER_SIZE + 28 * static_cast<std::uint32_t>(n);
    int status = LINK_Transmit(m, LINK_Lengths(length, length), 28);
    if (status == 0) status = LINK_WaitResult(m);
    if (status != 1) return status;
    for (std::size_t i = 0; i < n; ++i) {
        if (m->data()[28 * i + 1] != 1) {
            LINK_SetErrorContext(fresh[i]->start.offset, fresh[i]->start.access);
            return EMU_SetError(EMU_ERR_VERIFY);
        }
    }
    return 1;
}

int ProgramSoftware(int mode, BreakpointList& main, bool& running, bool& stopped) {
    std::vector<BreakpointRecord*> fresh;
    for (BreakpointRecord* r : main.sorted)
        if ((r->state & BPS_SOFT) && (r->state & BPS_CREATED) && !Disabled(r)) fresh.push_back(r);
    if (fresh.empty()) return 1;
    // Writing a break opcode into a running target needs it stopped first.
    if (running) {
        if (!EMU_StopTargetForChange(mode)) return -1;
        running = false;
        stopped = true;
    }
    int status = TestSoftBreakpoints(fresh);
    for (BreakpointRecord* r : fresh) {
        if (status != 1) break;
        status = EMU_SoftBreakpointCode(r, r->savedCode, r->breakCode, 4);
        if (status == 1) status = EMU_SoftBreakpointCode(r, r->savedCode, r->breakCode, 3);
        if (status == 1) status = EMU_SoftBreakpointCode(r, r->savedCode, r->breakCode, 1);
    }
    if (status != 1) {
        EMU_SetError(status);
        if (!(mode & 1)) EMU_ShowError();
        return -1;
    }
    for (BreakpointRecord* r : fresh) r->state &= static_cast<std::uint8_t>(~(BPS_CREATED | BPS_WRITTEN));
    return 1;
}

}  // namespace

bool EMU_StopTargetForChange(int mode) {
    if (EMU_Settings().cpuAccess == 1) {
        EMU_BreakCore(-1);
        if (!EMU_WaitForStop(100)) return true;
    }
    EMU_SetError(EMU_ERR_TIME);
    if (!(mode & 1)) EMU_ShowError();
    return false;
}

BreakpointList& EMU_MarksList() { return g_plan.marks; }

int EMU_PlanBreakpoints(int mode) {
    EmulatorState& st = EMU_State();
    BreakpointList& main = EMU_MainBreakpointList();
    ++g_plan.generation;
    EMU_SortBreakpointList(main, ByClassStart);
    // Two identical records: the one without a written opcode goes.
    for (std::size_t i = 0; i + 1 < main.sorted.size(); ++i) {
        BreakpointRecord* a = main.sorted[i];
        BreakpointRecord* b = main.sorted[i + 1];
        if (a->start.offset == b->start.offset && a->end.offset == b->end.offset && a->start.access == b->start.access &&
            a->types == b->types && a->options == b->options && a->range == b->range &&
            !(a->options & (BPO_DATA | BPO_COND | BPO_CMD))) {
            (b->state & BPS_WRITTEN ? a : b)->state = 0;
        }
    }
    EMU_SortBreakpointList(main, ByClassStart);
    EMU_LinkBreakpointList(main);
    bool running = st.runState != 0;
    for (BreakpointRecord* r : main.sorted) Classify(r, running);
    PreferOnchipInFlash(main);
    // Set, changed or deleted since the last plan.
    bool changed = main.sorted.size() != g_plan.planned;
    for (const BreakpointRecord* r : main.sorted) changed = changed || (r->state & (BPS_CHANGED | BPS_CREATED));
    g_plan.planned = main.sorted.size();

    int result = 0;
    bool stopped = false;
    auto plan = [&]() -> int {
        if (EMU_Settings().cpuAccess == 2) {
            for (BreakpointRecord* r : main.sorted)
                if (!Disabled(r) && (r->types & BP_STOP_TYPES) && !(r->options & BPO_ACTIONS))
                    return Fail(mode, "#emu_nonstop");
        }
        EMU_FreeBreakpointList(g_plan.onchip);
        std::set<std::pair<std::uint32_t, std::uint32_t>> excludeGroups;
        for (BreakpointRecord* r : main.sorted) {
            if (!(r->state & BPS_ONCHIP)) continue;
            if (r->options & BPO_EXCLUDE) excludeGroups.insert({r->types, r->options});
            for (std::uint32_t bit = 1; bit <= 0x2000; bit <<= 1) {
                if (!(r->types & bit)) continue;
                BreakpointRecord* o = EMU_AppendBreakpointSlot(g_plan.onchip);
                *o = *r;
                o->types = bit;
            }
        }
        if (excludeGroups.size() > 10) return Fail(mode, OnchipKey(-2));
        EMU_SortBreakpointList(g_plan.onchip, ByClassStart);
        for (BreakpointRecord* r : main.sorted) {
            if ((r->state & BPS_SOFT) && r->range) return Fail(mode, "#emu_norsoft");
            if ((r->state & (BPS_SOFT | BPS_CHECKED)) && (r->options & 0x7E00C000u)) return Fail(mode, "#emu_nocsoft");
        }
        if (ProgramOnchip(mode, running, stopped) < 0) return -1;
        if (!SameAdvancedSettings(main, BPS_ONCHIP, BP_DATA_TYPES)) return Fail(mode, "#emu_onlyoneadvbp");
        if (EMU_HasBreakMemory()) {
            if (!SameAdvancedSettings(main, BPS_HARD, BP_EVENTS)) return Fail(mode, "#emu_onlyoneadvbp");
            if (EMU_PlanBreakMemory(mode, running, stopped) < 0) return -1;
        } else {
            for (BreakpointRecord* r : main.sorted)
                if ((r->state & BPS_HARD) && !EMU_HardwareRoutine()) return Fail(mode, "#emu_nohard");
        }
        if (ProgramSoftware(mode, main, running, stopped) < 0) return -1;
        // The analyzer's trigger program uses the flag codes: not for the compilers' own planning
        // (mode bit 2); a failed recompilation makes the next planning program everything again.
        if (EMU_HasBreakMemory() && !(mode & 2) && (changed || EMU_BreakMemoryPlanChanged()) && g_plan.recompile &&
            g_plan.recompile()) {
            EMU_ClearFlagCodes();
            return static_cast<int>(main.sorted.size());
        }
        for (BreakpointRecord* r : main.sorted) r->state &= static_cast<std::uint8_t>(~BPS_CHANGED);
        // DATA values that no implementation compares would never be tested.
        for (const BreakpointRecord* r : main.sorted)
            if (!Disabled(r) && (r->options & BPO_DATA) && r->data >= 0 && !EMU_BreakDataTaken(r->data))
                return Fail(mode, "#emu_noshard");
        return static_cast<int>(main.sorted.size());
    };
    result = plan();
    if (stopped) {
        // The planner stopped the target for the change: it runs on, polled fast for a while.
        EMU_ScheduleStatePoll(0, 0);
        st.bpValidity = result;
        if (result >= 0) EMU_StartTarget(EMU_RunRequest(RunKind::RunOn));
    }
    st.bpValidity = result;
    BuildMarks(main);
    return result < 0 ? result : static_cast<int>(main.sorted.size());
}

void EMU_ReplanBreakpoints() { EMU_PlanBreakpoints(0); }
BreakpointList& EMU_OnchipPlanList() { return g_plan.onchip; }
int EMU_PlanGeneration() { return g_plan.generation; }
void EMU_PlanBreakpointsMode2() { EMU_PlanBreakpoints(2); }
void EMU_SetTriggerRecompiler(int (*recompile)()) { g_plan.recompile = recompile; }

namespace {

// The code under software breakpoints that were deleted or disabled while the target ran goes
// back into memory; false when that needed a stop the target may not have.
bool RestoreRemovedWhileRunning() {
    std::vector<BreakpointRecord*> written;
    for (BreakpointRecord& r : EMU_ChangedWhileRunningList().records)
        if ((r.state & BPS_SOFT) && (r.state & BPS_WRITTEN)) written.push_back(&r);
    if (written.empty()) return true;
    if (EMU_Settings().cpuAccess != 1) {
        EMU_SetError(EMU_ERR_TIME);
        EMU_ShowError();
        return false;
    }
    EMU_BreakCore(-1);
    if (EMU_WaitForStop(100)) {
        EMU_SetError(EMU_ERR_TIME);
        EMU_ShowError();
        return false;
    }
    for (BreakpointRecord* r : written) EMU_SoftBreakpointCode(r, r->savedCode, r->breakCode, 0);
    EMU_ScheduleStatePoll(0, 0);
    EMU_StartTarget(EMU_RunRequest(RunKind::RunOn));
    return true;
}

}  // namespace

void EMU_ApplyChangesWhileRunning() {
    if (EMU_State().runState == 0) return;
    if (EMU_State().bpValidity >= 0 && RestoreRemovedWhileRunning()) return;
    // The running target could not take the change: it is undone.
    BreakpointList& main = EMU_MainBreakpointList();
    for (BreakpointRecord& r : main.records) {
        if (r.state != 0 && (r.state & BPS_CHANGED)) r.state = 0;
    }
    main.freeCursor = 0;
    for (const BreakpointRecord& saved : EMU_ChangedWhileRunningList().records) {
        BreakpointRecord* r = EMU_AllocBreakpointSlot(main);
        *r = saved;
        r->state &= static_cast<std::uint8_t>(~BPS_CHANGED);
    }
    EMU_FreeBreakpointList(EMU_ChangedWhileRunningList());
    EMU_PlanBreakpoints(1);
}

namespace {
// Without the HLL engine an HLL condition cannot be evaluated: the stop stands.
int NoHllCondition(const char*, std::int32_t*) { return 0; }
int (*g_hllCondition)(const char*, std::int32_t*) = NoHllCondition;
}  // namespace

void EMU_SetHllCondition(int (*evaluate)(const char* text, std::int32_t* value)) {
    g_hllCondition = evaluate ? evaluate : NoHllCondition;
}

int EMU_BreakConditionFalse(int condition) {
    if (condition < 0) return 0;
    const char* text = EMU_BreakConditionText(condition);
    if (!*text) return 0;
    if (EMU_BreakConditionIsHll(condition)) {
        std::int32_t value = 0;
        return g_hllCondition(text, &value) == 1 && value == 0 ? 1 : 0;
    }
    std::uint32_t type = EMU_ParseValueString(text, 0x4 | 0x8 | 0x1);
    if (type & 0x20000000u) return 0;
    return PAR_Result().value.u == 0 ? 1 : 0;
}

int EMU_HasStopBreakpoints() {
    if (EMU_Settings().cpuAccess != 2) return 0;
    for (BreakpointRecord* r : EMU_MainBreakpointList().sorted)
        if (!Disabled(r) && !(r->options & 0x7E08C000u) && (r->types & BP_STOP_TYPES)) return 1;
    return 0;
}

void EMU_DisableStopBreakpoints() {
    if (EMU_State().runState != 0) WIN_RaiseError("#emu_nonstop");
    std::vector<BreakpointRecord*> stops;
    for (BreakpointRecord* r : EMU_MainBreakpointList().sorted)
        if (!Disabled(r) && !(r->options & 0x7E08C000u) && (r->types & BP_STOP_TYPES)) stops.push_back(r);
    for (BreakpointRecord* r : stops) EMU_EnableBreakpoint(r, 1);
}

// ---- Stop handling and lookups -----------------------------------------------------------------

int EMU_AfterStop(int clearTemporaries) {
    if (EMU_State().systemState == 0) return 0;
    if (EMU_RestoreSoftBreakpoints() != 1) {
        EMU_ShowError();
        return 0;
    }
    BreakpointList& main = EMU_MainBreakpointList();
    for (auto it = main.sorted.rbegin(); it != main.sorted.rend(); ++it) {
        BreakpointRecord* r = *it;
        if (!(r->state & BPS_SOFT) || !(r->state & BPS_WRITTEN)) continue;
        if (EMU_SoftBreakpointCode(r, r->savedCode, r->breakCode, 8) == 1) {
            if (EMU_SoftBreakpointCode(r, r->savedCode, r->breakCode, 0) != 1) {
                EMU_ShowError();
                return 0;
            }
        } else {
            EMU_ShowError();
        }
        r->state &= static_cast<std::uint8_t>(~BPS_WRITTEN);
    }
    if (clearTemporaries) EMU_ClearTemporaryBreakpoints();
    EMU_DataHooks().runEpilog();
    return 0;
}

const BreakpointRecord* EMU_FindBreakpoint(AddressValue a) {
    BreakpointList& l = g_plan.marks;
    if (l.sorted.empty()) return nullptr;
    auto covers = [&](const BreakpointRecord* r) { return r->start.offset <= a.offset && r->end.offset >= a.offset; };
    if (l.cursor < l.sorted.size() && l.sorted[l.cursor]->start.offset <= a.offset) {
        if (covers(l.sorted[l.cursor])) return l.sorted[l.cursor];
        if (l.cursor + 1 < l.sorted.size() && covers(l.sorted[l.cursor + 1])) return l.sorted[++l.cursor];
    }
    auto it = std::upper_bound(l.sorted.begin(), l.sorted.end(), a.offset,
                               [](std::uint32_t v, const BreakpointRecord* r) { return v < r->start.offset; });
    if (it == l.sorted.begin()) return nullptr;
    --it;
    l.cursor = static_cast<std::size_t>(it - l.sorted.begin());
    return covers(*it) ? *it : nullptr;
}

int EMU_CollectBreakpointMarks(std::uint32_t* types, std::uint32_t* options, AddressValue a, int n, int mode) {
    for (int i = 0; i < n; ++i) {
        const BreakpointRecord* r = EMU_FindBreakpoint(AddressValue{a.offset + static_cast<std::uint32_t>(i), a.access});
        std::uint32_t t = r ? r->types : 0, o = r ? r->options : 0;
        if (mode == 2 || mode == -2) {
            t &= 0xFF0000u;
            o &= 0xFF0000u;
        }
        types[i] = t;
        if (options) options[i] = o;
    }
    return 1;
}

std::uint32_t EMU_BreakpointTypesAt(AddressValue a, int n) {
    std::uint32_t t = 0;
    for (int i = 0; i < n; ++i) {
        const BreakpointRecord* r = EMU_FindBreakpoint(AddressValue{a.offset + static_cast<std::uint32_t>(i), a.access});
        if (r) t |= r->types & BP_ALL;
    }
    return t;
}

void EMU_BreakpointMarksAt(AddressValue a, std::uint32_t* types, std::uint32_t* options) {
    EMU_CollectBreakpointMarks(types, options, a, 1, -1);
}

std::uint32_t EMU_BreakpointWordAt(AddressValue a) {
    const BreakpointRecord* r = EMU_FindBreakpoint(a);
    return r ? r->types : 0;
}

BreakpointRecord* EMU_FindBreakpointOfType(AddressValue a, std::uint32_t types) {
    BreakpointList& l = EMU_MainBreakpointList();
    auto it = std::upper_bound(l.sorted.begin(), l.sorted.end(), a.offset,
                               [](std::uint32_t v, const BreakpointRecord* r) { return v < r->start.offset; });
    std::size_t i = static_cast<std::size_t>(it - l.sorted.begin());
    while (i > 0 && l.sorted[i - 1]->end.offset >= a.offset) --i;
    l.cursor = i;
    for (; i < l.sorted.size() && l.sorted[i]->start.offset <= a.offset; ++i)
        if (l.sorted[i]->end.offset >= a.offset && (l.sorted[i]->types & types)) return l.sorted[i];
    return nullptr;
}

BreakpointRecord* EMU_FindEnabledDataBreakpoint() {
    for (BreakpointRecord* r : EMU_MainBreakpointList().sorted)
        if (!Disabled(r) && (r->types & BP_DATA_TYPES)) return r;
    return nullptr;
}

int EMU_ReadMemoryHidingBreaks(AddressValue a, std::uint8_t* buffer, std::uint32_t length) {
    int status = EMU_ReadMemoryAligned(a, buffer, length);
    if (status != 1) return status;
    EMU_FindBreakpointOfType(a, BP_PROGRAM);
    BreakpointList& l = EMU_MainBreakpointList();
    int n = EMU_BreakOpcodeLength();
    for (std::size_t i = l.cursor; i < l.sorted.size() && l.sorted[i]->start.offset < a.offset + length; ++i) {
        const BreakpointRecord* r = l.sorted[i];
        if (!(r->state & BPS_SOFT) || !(r->state & BPS_WRITTEN)) continue;
        for (int k = 0; k < n; ++k) {
            std::uint32_t at = r->start.offset + static_cast<std::uint32_t>(k);
            if (at >= a.offset && at < a.offset + length) buffer[at - a.offset] = r->savedCode[k];
        }
    }
    return 1;
}
