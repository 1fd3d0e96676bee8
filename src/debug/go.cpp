/*
 * Carries a run from request to stop. EMU_StartTarget makes the checks, runs the hooks, steps off
 * a breakpoint at the PC and writes the break codes; EMU_Go then settles the interrupt mask and
 * the SYnch notice, and EMU_SendGo transmits the command. On the way back EMU_WaitForStop polls,
 * the classify functions record the breakpoint that was hit, and EMU_AfterStopDecision lets the
 * stop stand or starts the target again as RunOn. These steps share g_go, so the flags a start
 * clears and a break sets decide how the next stop is read.
 */
#include "debug/go.h"

#include "debug/access.h"
#include "debug/data_hooks.h"
#include "debug/scratchstep.h"

#include "core/error.h"
#include "core/timing.h"
#include "debug/breakpoints.h"
#include "debug/device.h"
#include "debug/runcond_hooks.h"
#include "debug/system.h"
#include "link/backend.h"
#include "link/emu_state.h"
#include "link/message.h"
#include "link/modules.h"
#include "link/target.h"
#include "debug/java_hooks.h"
#include "debug/linestep.h"
#include "debug/regcmds.h"
#include "debug/onchip.h"
#include "debug/trbus.h"
#include "debug/runtime.h"
#include "debug/setup.h"
#include "debug/softstep.h"
#include "debug/synch.h"
#include "debug/task_hooks.h"
#include "debug/view_hooks.h"
#include "win/msgline.h"

namespace {

struct ReturnGuard {
    bool active = false;
    std::uint32_t sp = 0;
    std::vector<AddressValue> further;
};

// breakRequested is set as soon as a break begins and makes the next stop stand; stopRequested is
// set when the break has to be forced and keeps that stop from being put down to a breakpoint.
// EMU_Go clears both.
struct GoState {
    int breakRequested = 0;
    int stopRequested = 0;
    int stepFlag = 0;
    std::uint32_t restoreWord = 0x700C0;
    int spotPending = 0;
    int fastPoll = 0;
    BreakpointRecord* hit = nullptr;
    std::uint32_t fastPollDeadline = 0;
    ReturnGuard pendingGuard, guard;
};
GoState g_go;

// Does not return, so callers go on after a failed check without an else branch.
[[noreturn]] void Raise(int code) {
    EMU_SetError(code);
    EMU_RaiseError();
    CBF_Unwind();
}

// Goes by the PC in the register block, so the answer changes after a step and the registers must
// be current. Offsets alone are compared, and disabled records do not count.
bool SoftBreakpointAtPc() {
    RegisterBlock& r = LINK_Registers(0);
    AddressValue pc{r.w[REG_XPC], r.w[REG_PCLASS] ? r.w[REG_PCLASS] : ACCESS_P};
    for (BreakpointRecord* b : EMU_MainBreakpointList().sorted) {
        if (!(b->types & BP_PROGRAM) || (b->options & BPO_DISABLED)) continue;
        if ((b->state & (BPS_SOFT | BPS_CHECKED)) && b->start.offset == pc.offset) return true;
    }
    return false;
}

// A stop at a temporary breakpoint under the return guard: true when the target runs on (a
// deeper activation passed the breakpoint, or the next level's return is run to).
bool RunOnPastGuard() {
    ReturnGuard& g = g_go.guard;
    if (!g.active) return false;
    const std::uint32_t sp = LINK_Registers(0).w[REG_SP];
    // The stack grows downwards: with a guard at 0x1000, a stop at 0xFF0 comes from a deeper
    // activation and runs on, while one at 0x1000 or above means that the frame has returned.
    if (sp < g.sp) {
        // The temporaries stay: the frame's own return is still to come.
        EMU_AfterStop(0);
        g_go.hit = nullptr;
        EMU_StartTarget(EMU_RunRequest(RunKind::RunOn));
        return true;
    }
    // No outer level is left: the guard is dropped and false lets the caller clean up and keep the
    // stop.
    if (g.further.empty()) {
        g = ReturnGuard{};
        return false;
    }
    const AddressValue next = g.further.front();
    g.further.erase(g.further.begin());
    // The next level is measured from the stack pointer of this stop, not from the first guard.
    g.sp = sp;
    // The old temporaries must go before the next one is set, or the clean-up would take the new
    // one with it.
    EMU_AfterStop(1);
    g_go.hit = nullptr;
    EMU_AddTemporaryBreakpoint(BP_PROGRAM, 0, next);
    // EMU_StartTarget would raise an error on invalid breakpoints, so the chain ends here and the
    // target stays at the level reached.
    if (EMU_State().bpValidity < 0) {
        EMU_ClearTemporaryBreakpoints();
        g = ReturnGuard{};
        return false;
    }
    EMU_StartTarget(EMU_RunRequest(RunKind::RunOn));
    return true;
}

bool IsRoutine(RunKind kind) { return kind == RunKind::Routine || kind == RunKind::RoutineInUpdate; }
bool IsStep(RunKind kind) { return kind == RunKind::SoftwareStep || kind == RunKind::Step; }

}  // namespace

void EMU_GuardNextGo(std::uint32_t sp, std::vector<AddressValue> further) {
    // This parks the guard until the next start that is not a RunOn. The guard has to be set
    // before that start is requested.
    g_go.pendingGuard = ReturnGuard{true, sp, std::move(further)};
}

void EMU_StartTarget(RunRequest request) {
    EmulatorState& st = EMU_State();
    const RunKind kind = EMU_RunKindOf(request);
    // The pending guard is taken before the checks below, so a start that fails there uses it up
    // and it cannot attach itself to a later go. With none pending, the move also drops the guard
    // of the previous run.
    if (kind != RunKind::RunOn) {
        g_go.guard = std::move(g_go.pendingGuard);
        g_go.pendingGuard = ReturnGuard{};
    }
    if (st.runState != 0) Raise(EMU_ERR_RUN);
    if (st.systemState == 0) Raise(EMU_ERR_RESET);
    if (st.bpValidity < 0) WIN_RaiseError("#emu_bpinvalid");
    // Routines the debugger calls start without the user's sequences and hooks.
    if (!IsRoutine(kind)) EMU_DataHooks().runProlog(request);
    if (!IsRoutine(kind) && EMU_FlashHooks().beforeStart) EMU_FlashHooks().beforeStart();
    if (kind == RunKind::Go) EMU_PreGoHooks();
    bool stepped = false;
    if (EMU_BreakOpcodeLength() != 0 && kind != RunKind::RoutineInUpdate) {
        // Without this step the go would run straight into the break code at its own start address
        // and stop where it began.
        if (SoftBreakpointAtPc()) {
            EMU_StepOffBreakpoint();
            stepped = true;
        }
        int status = EMU_WriteSoftBreakpoints();
        if (status != 1) Raise(status);
        BreakpointRecord* previous = nullptr;
        for (BreakpointRecord* b : EMU_MainBreakpointList().sorted) {
            bool soft = (b->state & BPS_SOFT) && (b->types & BP_PROGRAM) && !(b->options & BPO_DISABLED);
            // Records at one address share one written code. With soft records at 0x100, 0x100 and
            // 0x200 the second is skipped. Comparing with the previous soft record is enough as
            // long as equal addresses are neighbours in the list, and a record that was already
            // written counts as previous too.
            if (soft && !(b->state & BPS_WRITTEN) && !(previous && previous->start.offset == b->start.offset)) {
                status = EMU_SoftBreakpointCode(b, b->savedCode, b->breakCode, 4);
                if (status == 1) {
                    b->state |= BPS_WRITTEN;
                    status = EMU_SoftBreakpointCode(b, b->savedCode, b->breakCode, 2);
                }
                if (status != 1) Raise(status);
            }
            if (soft) previous = b;
        }
    }
    // One step off the breakpoint is enough, hence the test of stepped. If that step lands on
    // another soft breakpoint, it is itself the stop: with breakpoints at 0x100 and 0x102 and the
    // PC at 0x100, a two-byte instruction ends the run at 0x102 and no go is sent.
    if (EMU_SetupStepBreak() && !stepped && SoftBreakpointAtPc()) {
        EMU_StepOffBreakpoint();
        if (SoftBreakpointAtPc()) return;
    }
    if (OnchipRoutine routine = EMU_OnchipRoutine()) {
        int inOut = 1;
        routine(EMU_MainBreakpointList().sorted.data(), kind == RunKind::RoutineInUpdate ? 2 : 1, &inOut);
    }
    EMU_Go(request);
}

void EMU_Go(RunRequest request) {
    EmulatorState& st = EMU_State();
    const RunKind kind = EMU_RunKindOf(request);
    // A request left from the last run would make the next stop stand unchecked or hide the
    // breakpoint behind it.
    g_go.breakRequested = 0;
    g_go.stopRequested = 0;
    st.systemReady = 0;
    g_go.stepFlag = IsStep(kind) ? 1 : 0;
    EMU_DataHooks().logAccess(nullptr, 0, 0, LOG_GO);
    EMU_BeginRun();
    if (g_go.stepFlag || kind == RunKind::LineStep) EMU_CountQueuedStepKeys();

    const SystemSettings& s = EMU_Settings();
    int mask = ((kind == RunKind::LineStep && s.imaskHll) || (g_go.stepFlag && s.imaskAsm)) ? 1 : 0;
    // A routine during a flash update leaves both the registers and the restore word of the
    // earlier run alone.
    if (kind != RunKind::RoutineInUpdate) {
        RegisterBlock& r = LINK_Registers(0);
        // An instruction step on a controller system leaves CCR and EXR unchanged here; the mask
        // then travels in the sub-code alone.
        if (((LINK_SystemKind() & SK_CONTROLLER) && g_go.stepFlag) || !mask) {
            g_go.restoreWord = 0x700C0;
        } else if ((r.w[REG_CCR] & 0xC0) == 0xC0 && (r.w[REG_EXR] & 7) == 7) {
            g_go.restoreWord = 0x700C0;
        } else {
            // The user's bits are packed before they are overwritten: EXR level 3 and CCR 0x80
            // give 0x30080, and the run starts with level 7 and both CCR bits set. Fully masked
            // registers would pack to 0x700C0, the value used above.
            g_go.restoreWord = ((r.w[REG_EXR] & 7) << 16) | (r.w[REG_CCR] & 0xC0);
            r.w[REG_CCR] |= 0xC0;
            r.w[REG_EXR] |= 7;
        }
    }
    // This comes after the mask was put into CCR and EXR, so the sync sees the changed values.
    LINK_SyncRegistersBeforeGo();
    // The state is tested again because hooks and a step may have run since EMU_StartTarget
    // looked, and EMU_Go can also be called directly.
    if (st.runState != 0) Raise(EMU_ERR_RUN);
    if (st.systemState == 0) Raise(EMU_ERR_RESET);
    if (!(request & (RUN_SYNCH_SLAVE | RUN_UNANNOUNCED))) {
        // Line steps and routines give 0 and stay silent towards the peers; a RunOn is announced
        // like a go.
        char notice = (kind == RunKind::Go || kind == RunKind::RunOn) ? 'G' : IsStep(kind) ? 'T' : 0;
        if (notice && EMU_SynchNotify(notice)) request |= RUN_SYNCHED;
    }
    EMU_SynchGo(request);
    // Bit 0 of the sub-code is the interrupt mask. A masked step off a breakpoint goes out as the
    // step command with 0x11, a called routine as a go with 0x80; a SoftwareStep is a plain go
    // too.
    int command = LINK_CMD_GO, sub = mask;
    if (kind == RunKind::Step) {
        command = LINK_CMD_STEP;
        if (request & RUN_OFF_BREAKPOINT) sub |= 0x10;
    } else if (IsRoutine(kind)) {
        sub |= 0x80;
    }
    EMU_SendGo(command, sub);
}

void EMU_SendGo(int command, int subCode) {
    EmulatorState& st = EMU_State();
    RegisterBlock& r = LINK_Registers(0);
    // The run will change the registers, so the cached copy is marked invalid before the message
    // goes out.
    r.w[REG_VALID] = 0;
    r.w[REG_LASTSTATUS] = 6;
    r.w[REG_EXT1_VALID] = r.w[REG_EXT2_VALID] = 0;
    st.runState = 1;
    EMU_RunTimeOnGo();
    LinkMessage* m = LINK_GetMessage();
    int dataLength = LINK_FillGoMessage(m);
    LINK_Put32(m, LM_ADDRESS, static_cast<std::uint32_t>(dataLength));
    m->bytes[LM_SUBCODE] = static_cast<std::uint8_t>(subCode);
    m->bytes[LM_COMMAND] = static_cast<std::uint8_t>(command);
    int parlen = EMU_BuildInterfaceOptions(m);
    std::uint32_t lengths = dataLength ? LINK_Lengths(LINK_HEADER_SIZE + static_cast<std::uint32_t>(dataLength), 0)
                                       : LINK_Lengths(40, 512);
    int status = LINK_Transmit(m, lengths, parlen);
    // Transmit status 0 means that the result is still to be fetched; any other value is taken as
    // the result itself, with 1 for success.
    if (status == 0) status = LINK_WaitResult(m);
    if (status != 1) Raise(status);
    if (command == LINK_CMD_STEP && (LINK_SystemKind() & SK_RING) && (m->bytes[14] || m->bytes[15])) {
        // The step was answered as done, with the registers.
        st.runState = 0;
        // No later poll will find this stop, so it is completed here. The registers are parsed,
        // derived and marked valid before the hook, the classification and the broadcast, which
        // may look at them. A following EMU_WaitForStop returns at once because runState is
        // already 0.
        LINK_ParseRegisterReply(r, m->data(), 1);
        LINK_DeriveRegisterViews(r);
        r.w[REG_VALID] = 1;
        r.w[REG_LASTSTATUS] = 1;
        EMU_JavaVmHooks().javaUpdateAtStop();
        EMU_ClassifyStop(0);
        EMU_BroadcastStop(0);
    }
    EMU_SynchWaitStart();
}

// The target gets 100 ms to finish the instruction; if it still runs, EMU_ERR_RUN is raised. A
// nonzero result of prepareStep makes the registers be read afresh before EMU_UndoScratchStep.
void EMU_StepCore(RunRequest request) {
    const int moved = EMU_FlashHooks().prepareStep ? EMU_FlashHooks().prepareStep() : 0;
    g_go.stepFlag = 1;
    EMU_SoftwareStep(request);
    EMU_State().spotted = 0;
    if (EMU_WaitForStop(100)) Raise(EMU_ERR_RUN);
    EMU_BroadcastStop(0);
    if (moved) {
        EMU_ReadRegistersNow();
        EMU_UndoScratchStep();
    }
}

void EMU_StepOneInstruction() { EMU_StepCore(EMU_RunRequest(RunKind::Step)); }
void EMU_StepOffBreakpoint() { EMU_StepCore(EMU_RunRequest(RunKind::Step, RUN_UNANNOUNCED | RUN_OFF_BREAKPOINT)); }

void EMU_Step() {
    EmulatorState& st = EMU_State();
    if (EMU_VmActive()) {
        EMU_JavaVmHooks().vmStep();
        return;
    }
    if (st.bpValidity < 0) WIN_RaiseError("#emu_bpinvalid");
    EMU_SwapBackRegisterView();
    EMU_CountQueuedStepKeys();
    st.stepState = 2;
    EMU_PreGoHooks();
    // On a VM stop with a known instruction pointer one step is one bytecode.
    if (EMU_JavaVmHooks().javaStep()) return;
    // The low two bits of the debug mode decide: 2 steps a line, any other value one instruction.
    if ((st.debugMode & 3) != 2) EMU_StepOneInstruction();
    else EMU_StepLineAtPc();
}

void EMU_GoTillAddress(std::uint32_t offset, std::uint32_t access) {
    // Being temporary, the breakpoint goes when a stop at it stands, and a guard set by
    // EMU_GuardNextGo applies to it.
    EMU_AddBreakpoint(AddressValue{offset, access}, nullptr, BP_PROGRAM, BPO_TEMPORARY, nullptr, nullptr, nullptr,
                      nullptr, 0, 0);
    EMU_StartTarget(EMU_RunRequest(RunKind::Go, RUN_UNANNOUNCED));
}

// The low 24 bits are the timeout in milliseconds, the top byte is the signed poll flags: 10 | (1u
// << 24) waits 10 ms with flags 1. Returns 0 once the target has stopped, 1 if it still runs.
int EMU_WaitForStop(std::uint32_t word) {
    if (EMU_State().runState == 0) return 0;
    std::uint32_t timeout = word & 0xFFFFFF;
    int pollFlags = static_cast<std::int8_t>(word >> 24);
    std::uint32_t start = HOST_GetTickCount();
    // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 is
    // 32 ms.
    while (HOST_GetTickCount() - start < timeout) {
        LINK_PollEmulatorState(pollFlags);
        if (EMU_State().runState == 0) return 0;
        HOST_RefreshDisplay();
        // The simulator runs the target inside the polls: the next poll is the wait. Sleeping
        // between them only waits out the system's timer slack.
        if (!(LINK_SystemKind() & SK_SIMULATOR)) HOST_YieldTime();
    }
    // One last poll after the deadline catches a stop during the final pause, and makes a timeout
    // of 0 poll once.
    LINK_PollEmulatorState(pollFlags);
    return EMU_State().runState != 0 ? 1 : 0;
}

int EMU_WaitAndAfterStop(std::uint32_t ms) {
    int running = EMU_WaitForStop(ms);
    if (!running) {
        EMU_AfterStop(1);
        EMU_ReadRegistersNow();
    }
    return running;
}

void EMU_Break() {
    if (EMU_Settings().cpuAccess == 2) WIN_RaiseError("#emu_nonstop");
    EMU_RunConditionHooks().cancel();   // the user's break ends a run condition
    EMU_BreakCore(0);
}

void EMU_BreakCore(int mode) {
    // A monitor served through its terminals may have stopped already.
    if (EMU_ViewHooks().channelsPollAfterStop()) return;
    EmulatorState& st = EMU_State();
    if (st.systemState == 0) Raise(EMU_ERR_RESET);
    if (st.runState != 0) EMU_DataHooks().logAccess(nullptr, 0, 0, LOG_BREAK);
    if (st.runState == 0) {
        // On a stopped target either mark absorbs one break silently; with neither set, the break
        // is an error.
        if (st.spotted) {
            st.spotted = 0;
            g_go.spotPending = 0;
            return;
        }
        if (g_go.spotPending) {
            g_go.spotPending = 0;
            return;
        }
        Raise(EMU_ERR_NOTRUN);
    }
    // Set before the wait, so that a breakpoint stop found by its polls stands instead of being
    // restarted by EMU_AfterStopDecision.
    g_go.breakRequested = 1;
    int running = mode == EMU_BREAK_AT_ONCE ? 1
                  : mode == -1              ? EMU_WaitForStop(10 | (1u << 24))
                                            : EMU_WaitAndAfterStop(g_go.fastPoll ? 500 : 10);
    if (!running) {
        g_go.spotPending = 0;
        st.spotted = 0;
        return;
    }
    // From here on the stop is forced, and the classify functions no longer look for a breakpoint.
    g_go.stopRequested = 1;
    // On the module-bus emulator the modules may break the target by an NMI pulse themselves.
    if ((LINK_SystemKind() & SK_MODULE_EMU) && EMU_PulseNmiBreak()) return;
    LinkMessage* m = LINK_GetMessage();
    m->bytes[LM_COMMAND] = LINK_CMD_BREAK;
    m->bytes[LM_SUBCODE] = 0;
    int parlen = EMU_BuildInterfaceOptions(m);
    int status = LINK_Transmit(m, LINK_Lengths(static_cast<std::uint32_t>(parlen), 0), parlen);
    if (status == 0) status = LINK_WaitResult(m);
    if (status != 1) Raise(status);
}

void EMU_ScheduleStatePoll(int, int keep) {
    if (keep) return;
    // While fastPoll is nonzero, a user's break waits up to 500 ms instead of 10 for the target to
    // stop by itself.
    g_go.fastPoll = 2;
    g_go.fastPollDeadline = HOST_GetTickCount() + 1000;
}

namespace {
// A task-bound breakpoint stands only in its task: true when the current-task word names another.
// Without the word, or when it cannot be read (the error shown), the stop stands.
bool OtherTaskRuns(std::uint32_t task) {
    AddressValue at{};
    // The result is the width of the task word in bytes and selects the read; with a width other
    // than 1, 2 or 4 the stop stands.
    const int size = EMU_TaskHooks().getMagic(&at);
    std::uint32_t current = 0;
    int status = 0;
    if (size == 1) {
        std::uint8_t b = 0;
        status = EMU_ReadMemoryBlock(at, 1, 1, &b);
        current = b;
    } else if (size == 2) {
        std::uint16_t w = 0;
        status = EMU_ReadWord(at, &w);
        current = w;
    } else if (size == 4) {
        status = EMU_ReadLong(at, &current);
    } else {
        return false;
    }
    if (status != 1) {
        EMU_SetError(status);
        EMU_ShowError();
        return false;
    }
    return current != task;
}
}  // namespace

// The decision whether a stop stands (called by the status poll).
void EMU_AfterStopDecision(int* restarted) {
    *restarted = 0;
    if (g_go.breakRequested) {
        g_go.breakRequested = 0;
        return;
    }
    BreakpointRecord* hit = g_go.hit;
    if (!hit) return;
    // The tests run in the order task, condition, count, and a restart skips the rest. A pass in
    // another task or with a false condition is therefore not counted.
    bool restart = (hit->options & BPO_TASK) && OtherTaskRuns(hit->task);
    if (!restart && (hit->options & BPO_COND) && EMU_BreakConditionFalse(hit->condition)) restart = true;
    if (!restart && (hit->options & BPO_COUNT)) {
        if (BreakCount* c = EMU_BreakCountEntry(hit->count)) {
            // With a value of 3 the first two passes run on, and the third stands and resets the
            // counter; values 0 and 1 stop at every pass.
            if (++c->current < c->value) restart = true;
            else c->current = 0;
        }
    }
    if (restart) {
        // EMU_StartTarget needs the current PC to step off this breakpoint, and the go had marked
        // the registers invalid.
        LINK_ReadRegisters(0, LINK_Registers(0), 1);
        // The run goes on: its temporary breakpoints stay (a Go's counted or conditional
        // breakpoint, a step's exits) until a stop stands.
        EMU_AfterStop(0);
        EmulatorState& st = EMU_State();
        st.accessBreakMark = 3;
        st.accessBreakDeadline = HOST_GetTickCount() + 1000;
        st.accessBreakPending = 1;
        g_go.hit = nullptr;
        EMU_StartTarget(EMU_RunRequest(RunKind::RunOn));
        *restarted = 1;
        return;
    }
    // The hit may be an on-chip record, so the matching record of the main list is asked whether
    // it is temporary.
    BreakpointRecord* located = EMU_LocateBreakpoint(hit);
    if (located && (located->options & BPO_TEMPORARY)) {
        // RunOnPastGuard compares the stack pointer, so the registers have to be read first.
        LINK_ReadRegisters(0, LINK_Registers(0), 1);
        if (RunOnPastGuard()) {
            *restarted = 1;
            return;
        }
        EMU_AfterStop(1);
        g_go.hit = nullptr;
    }
}

BreakpointRecord* EMU_HitBreakpoint() { return g_go.hit; }
void EMU_SetHitBreakpoint(BreakpointRecord* record) { g_go.hit = record; }

// The program breakpoint at the extended PC moved by `pcOffset` (the break instruction the
// target executed lies behind the PC), or the read or write breakpoint at the data address.
int LINK_ClassifyStopAtAddress(std::int32_t pcOffset, std::uint32_t dataAddress) {
    if (g_go.stopRequested || g_go.stepFlag) return 0;
    RegisterBlock& r = LINK_Registers(0);
    // The offset is signed: a PC of 0x1002 with -2 looks up 0x1000.
    AddressValue pc{r.w[REG_XPC] + static_cast<std::uint32_t>(pcOffset), r.w[REG_PCLASS] ? r.w[REG_PCLASS] : ACCESS_P};
    BreakpointRecord* b = EMU_FindBreakpointOfType(pc, BP_PROGRAM);
    if (b && !(b->options & BPO_DISABLED)) {
        g_go.hit = b;
        EMU_State().hitKind = 1;
        return 1;
    }
    AddressValue data{dataAddress, r.w[REG_DCLASS] ? r.w[REG_DCLASS] : ACCESS_D};
    b = dataAddress ? EMU_FindBreakpointOfType(data, BP_READ | BP_WRITE) : nullptr;
    if (b && !(b->options & BPO_DISABLED)) {
        g_go.hit = b;
        EMU_State().hitKind = 3;
    }
    return 0;
}

// The on-chip break record with the unit number (or, for unit 0, whose range holds the address)
// becomes the hit breakpoint.
int LINK_ClassifyStopByRange(std::uint32_t unit, std::uint32_t address) {
    if (g_go.stopRequested || g_go.stepFlag) return 0;
    for (BreakpointRecord* o : EMU_OnchipPlanList().sorted) {
        // Both range ends are inclusive, so 0x200 to 0x20F holds 0x20F; the first matching record
        // wins.
        const bool found = unit ? o->savedCode[0] == unit
                                : (o->start.offset <= address && o->end.offset >= address);
        if (!found) continue;
        BreakpointRecord* main = EMU_LocateBreakpoint(o);
        // The main record is preferred, because EMU_AfterStopDecision reads the task, condition
        // and count from the hit.
        g_go.hit = main ? main : o;
        EMU_State().hitKind = (o->types & (BP_READ | BP_WRITE)) ? 3 : 1;
        return 1;
    }
    return 0;
}

std::uint32_t EMU_InterruptRestoreWord() { return g_go.restoreWord; }
void EMU_SetInterruptRestoreWord(std::uint32_t word) { g_go.restoreWord = word; }
int EMU_StepFlag() { return g_go.stepFlag; }
int EMU_BreakRequested() { return g_go.breakRequested; }
void EMU_ResetGoForTests() { g_go = GoState{}; }
