#include "debug/linestep.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "core/error.h"
#include "core/timing.h"
#include "cpu/dis.h"
#include "debug/breakpoints.h"
#include "debug/cts_hooks.h"
#include "debug/device.h"
#include "debug/go.h"
#include "debug/java_hooks.h"
#include "debug/line_hooks.h"
#include "debug/regcmds.h"
#include "debug/runcond_hooks.h"
#include "link/emu_state.h"
#include "link/target.h"
#include "win/msgline.h"

namespace {

constexpr std::size_t kMaxExits = 1024;
constexpr int kMaxDepth = 20;
// The runs of the line steps are their own: the SYnch peers hear of the step command, not of them.
constexpr RunRequest kLineRun = EMU_RunRequest(RunKind::LineStep, RUN_UNANNOUNCED);
constexpr RunRequest kOperationGo = EMU_RunRequest(RunKind::Go, RUN_UNANNOUNCED);
constexpr RunRequest kInstructionStep = EMU_RunRequest(RunKind::Step, RUN_UNANNOUNCED);

AddressValue Pc() { return AddressValue{LINK_Registers(0).w[REG_XPC], ACCESS_P}; }
std::uint32_t Sp() { return LINK_Registers(0).w[REG_SP]; }

// A go whose temporary breakpoints are reached again by deeper activations of the code (the
// return of a recursive call, the lines of a recursive function): the stop comes only in the
// frame the go started in (see EMU_GuardNextGo).
void StartInThisFrame(RunRequest request, std::vector<AddressValue> further = {}) {
    EMU_GuardNextGo(Sp(), std::move(further));
    EMU_StartTarget(request);
}

bool Contains(const std::vector<AddressValue>& list, std::uint32_t offset) {
    return std::any_of(list.begin(), list.end(), [&](const AddressValue& a) { return a.offset == offset; });
}

bool LineAt(AddressValue address, AddressValue* start, AddressValue* end) {
    return EMU_LineHooks().findLine(address, start, end) != 0;
}

bool StartsLine(AddressValue address) {
    AddressValue s{}, e{};
    return LineAt(address, &s, &e) && s.offset == address.offset;
}

bool PcOnProgramBreakpoint() { return (EMU_BreakpointWordAt(Pc()) & BP_PROGRAM) != 0; }

[[noreturn]] void Interrupted() {
    HOST_ReportInterrupted();
    CBF_StopQuietly();
}

// Single steps until a program breakpoint, the start of a line, one of the stop addresses, or a
// user break.
void StepLoop(const std::vector<AddressValue>& stops) {
    for (;;) {
        EMU_StepCore(kInstructionStep);
        EMU_ReadRegistersNow();
        AddressValue pc = Pc();
        if (PcOnProgramBreakpoint() || StartsLine(pc) || Contains(stops, pc.offset)) return;
        if (HOST_CheckBreak(0)) Interrupted();
    }
}

// Temporary breakpoints at every address; false when they could not be planned (then removed).
bool SetTemporaries(const std::vector<AddressValue>& addresses) {
    for (const AddressValue& a : addresses) EMU_AddTemporaryBreakpoint(BP_PROGRAM, 0, a);
    if (EMU_State().bpValidity >= 0) return true;
    EMU_ClearTemporaryBreakpoints();
    return false;
}

struct Walk {
    ExitList& list;
    int mode;
    AddressValue function{}, functionEnd{};
    bool hasFunction = false;
    std::set<std::uint32_t> walked;
};

void AddExit(ExitList& list, AddressValue a) {
    if (!Contains(list.exits, a.offset)) list.exits.push_back(a);
}

int WalkRange(Walk& w, AddressValue start, std::uint32_t end, int depth) {
    if (w.walked.count(start.offset)) return 0;
    if (depth > kMaxDepth || w.walked.size() >= kMaxExits) return -1;
    w.walked.insert(start.offset);
    AddressValue at = start;
    while (at.offset <= end) {
        InstructionFlow f{};
        if (!EMU_DecodeFlow(at, &f)) return -1;
        if (f.flow & 0x80) return -1;
        AddressValue next{at.offset + f.length, at.access};
        if (w.list.exits.size() > kMaxExits) return -1;
        if (f.flow & 0x4F) {
            bool last = w.hasFunction && next.offset == w.functionEnd.offset + 1;
            if (last || (f.flow & 0x0C)) {
                w.list.singleSteps.push_back(at);
                AddExit(w.list, at);
                if (last || (f.flow & 0x04)) return 0;
            } else if (f.flow & 0x40) {
                ++w.list.calls;
                if (w.mode != 2) {
                    AddressValue target{f.target, at.access};
                    if (StartsLine(target)) AddExit(w.list, target);
                }
            } else {
                AddressValue target{f.target, at.access};
                if (target.offset < start.offset || target.offset > end) {
                    AddressValue ls{}, le{};
                    if (!LineAt(target, &ls, &le)) return -1;
                    if (ls.offset == target.offset) {
                        AddExit(w.list, target);
                    } else {
                        AddExit(w.list, AddressValue{le.offset + 1, at.access});
                        if (WalkRange(w, target, le.offset, depth + 1) < 0) return -1;
                    }
                }
                if (f.flow & 0x01) return 0;
            }
        }
        at = next;
    }
    if (depth == 0) w.list.fallThrough = at;
    return 0;
}

// One line step with the code walk in the given mode: 1 done, 0 the line could not be analysed.
// The target may be left running when the exits are not reached in time.
int StepLineByExits(AddressValue address, int mode) {
    AddressValue startFunction{}, startFunctionEnd{};
    bool inFunction = EMU_LineHooks().findFunction(address, &startFunction, &startFunctionEnd) != 0;
    bool first = true;
    for (;;) {
        AddressValue ls{}, le{};
        if (!LineAt(address, &ls, &le) || le.offset < ls.offset) return first ? 0 : 1;
        ExitList list;
        if (EMU_CollectRangeExits(address, le.offset, mode, list) < 0) {
            if (first) return 0;
            StepLoop({});
            return 1;
        }
        first = false;
        if (Contains(list.singleSteps, address.offset)) {
            EMU_StepCore(kInstructionStep);
            EMU_ReadRegistersNow();
        } else {
            if (!SetTemporaries(list.exits)) {
                StepLoop({});
                return 1;
            }
            // A line that calls may recurse: its exits are then reached first in the callee.
            if (mode == 2 && list.calls) StartInThisFrame(kLineRun);
            else EMU_StartTarget(kLineRun);
            if (EMU_WaitAndAfterStop(500)) return 1;
        }
        AddressValue pc = Pc();
        if (StartsLine(pc)) return 1;
        if (Contains(list.singleSteps, pc.offset)) {
            EMU_StepCore(kInstructionStep);
            EMU_ReadRegistersNow();
            pc = Pc();
            if (PcOnProgramBreakpoint() || StartsLine(pc)) return 1;
        } else if (!Contains(list.exits, pc.offset)) {
            return 1;
        }
        // In step-over mode a stop inside a called function runs on to its return into the
        // function where the step started.
        AddressValue f{}, fe{};
        if (mode == 2 && inFunction && !(EMU_LineHooks().findFunction(pc, &f, &fe) && f.offset == startFunction.offset)) {
            AddressValue ret{};
            if (!EMU_LineHooks().unwind(0, &pc, &ret)) return 1;
            if (!SetTemporaries({ret})) return 1;
            StartInThisFrame(kLineRun);
            if (EMU_WaitAndAfterStop(1000)) return 1;
            pc = Pc();
            if (StartsLine(pc)) return 1;
        }
        if (HOST_CheckBreak(0)) Interrupted();
        address = pc;
    }
}

void CheckBreakpointsValid() {
    if (EMU_State().bpValidity < 0) WIN_RaiseError("#emu_bpinvalid");
}

void CheckRegistersValid() {
    if (EMU_State().runState != 0) CBF_RaiseError("#emu_errrun");
}

// A temporary breakpoint at each stop address and a go; single steps when it cannot be planned.
// Frame::This for a return of the current frame: the go stops there only in this frame (then at
// each further return address in turn, one level out each).
enum class Frame { Any, This };
void RunTo(const std::vector<AddressValue>& stops, bool wait, Frame frame = Frame::Any,
           std::vector<AddressValue> further = {}) {
    if (!SetTemporaries(stops)) {
        StepLoop(stops);
        return;
    }
    if (frame == Frame::This) StartInThisFrame(kOperationGo, std::move(further));
    else EMU_StartTarget(kOperationGo);
    if (wait) EMU_WaitAndAfterStop(1000);
}

}  // namespace

int EMU_DecodeFlow(AddressValue address, InstructionFlow* out) {
    std::uint8_t code[16] = {};
    if (EMU_ReadMemoryHidingBreaks(address, code, 12) != 1) return 0;
    DisDecodeState& st = DIS_State();
    st = DisDecodeState{};
    st.code = code;
    st.caller_flags = 1;
    DIS_DecodeH8();
    out->length = st.length ? st.length : 2;
    out->flow = st.invalid ? (st.flow | 0x80) : st.flow;
    out->target = DIS_OperandTarget(0, address.offset);
    return 1;
}

int EMU_CollectRangeExits(AddressValue start, std::uint32_t end, int mode, ExitList& list) {
    list = ExitList{};
    Walk w{list, mode, {}, {}, false, {}};
    w.hasFunction = EMU_LineHooks().findFunction(start, &w.function, &w.functionEnd) != 0;
    list.fallThrough = AddressValue{end + 1, start.access};
    if (WalkRange(w, start, end, 0) < 0) return -1;
    AddExit(list, list.fallThrough);
    return 1;
}

void EMU_StepLine(AddressValue address) {
    AddressValue s{}, e{};
    // Where no line holds the address a line step is one instruction.
    if (!LineAt(address, &s, &e)) {
        EMU_StepOneInstruction();
        return;
    }
    if (StepLineByExits(address, 1)) return;
    StepLoop({});
}

void EMU_StepLineAtPc() { EMU_StepLine(Pc()); }

void EMU_StepOverCall() {
    EMU_SetNextRunKind(2);
    // On a VM stop with a known instruction pointer the step goes over a bytecode call.
    if (EMU_JavaVmHooks().javaStepOver()) return;
    CheckBreakpointsValid();
    EMU_SwapBackRegisterView();
    EMU_CountQueuedStepKeys();
    EMU_State().stepState = 2;
    AddressValue pc = Pc();
    InstructionFlow f{};
    if (!EMU_DecodeFlow(pc, &f)) EMU_RaiseError();
    if (!(f.flow & 0x40)) {
        EMU_Step();
        return;
    }
    AddressValue next{pc.offset + f.length, pc.access};
    if (!SetTemporaries({next})) {
        StepLoop({next});
        return;
    }
    StartInThisFrame(kOperationGo);
    if (!EMU_WaitAndAfterStop(1000)) EMU_CountQueuedStepKeys();
}

int EMU_StepOverLineByExits() { return StepLineByExits(Pc(), 2); }

void EMU_GoUntilReturn() {
    if (EMU_VmActive()) EMU_RaiseVmActive();
    EMU_SetNextRunKind(2);
    CheckBreakpointsValid();
    EMU_SwapBackRegisterView();
    EMU_CountQueuedStepKeys();
    EMU_State().stepState = 2;
    if (EMU_StepOverLineByExits()) {
        EMU_CountQueuedStepKeys();
        return;
    }
    // Without line information the step over is that of one instruction.
    EMU_StepOverCall();
}

void EMU_GoReturn() {
    CheckBreakpointsValid();
    CheckRegistersValid();
    AddressValue pc = Pc(), exit{};
    AddressValue fs{}, fe{};
    if (!EMU_LineHooks().findFunction(pc, &fs, &fe)) WIN_RaiseError("#emu_nofunc");
    if (!EMU_LineHooks().functionExit(pc, &exit)) WIN_RaiseError("#emu_nogoret2");
    // Over a recorded trace: on through the trace to the exit.
    if (EMU_CtsActive()) return EMU_CtsHooks().goUntil(&exit, 1);
    RunTo({exit}, false, Frame::This);
}

void EMU_GoNext() {
    CheckBreakpointsValid();
    CheckRegistersValid();
    AddressValue pc = Pc(), target{};
    AddressValue ls{}, le{};
    std::uint8_t mode = EMU_State().debugMode;
    if ((mode == 2 || mode == 8) && LineAt(pc, &ls, &le)) {
        target = AddressValue{le.offset + 1, pc.access};
    } else {
        InstructionFlow f{};
        if (!EMU_DecodeFlow(pc, &f)) EMU_RaiseError();
        target = AddressValue{pc.offset + f.length, pc.access};
    }
    if (EMU_CtsActive()) return EMU_CtsHooks().goUntil(&target, 1);
    RunTo({target}, false);
}

void EMU_GoUp(int levels, const AddressValue* function) {
    if (EMU_CtsActive()) EMU_RaiseCtsActive();
    CheckBreakpointsValid();
    AddressValue ret{};
    if (!EMU_LineHooks().unwind(levels, function, &ret)) WIN_RaiseError("#emu_noframe");
    // Level by level: in a recursion the return addresses of several levels are the same, and
    // each is reached first by the returns of deeper activations.
    std::vector<AddressValue> outward;   // the return address of each level, innermost first
    for (int level = 1; level < levels; ++level) {
        AddressValue at{};
        if (!EMU_LineHooks().unwind(level, function, &at)) WIN_RaiseError("#emu_noframe");
        outward.push_back(at);
    }
    outward.push_back(ret);
    AddressValue ls{}, le{};
    bool hll = (EMU_State().debugMode & 3) == 2;
    bool midLine = LineAt(ret, &ls, &le) && le.offset >= ls.offset && ls.offset != ret.offset;
    const AddressValue first = outward.front();
    outward.erase(outward.begin());
    RunTo({first}, true, Frame::This, std::move(outward));
    if (hll && midLine && EMU_State().runState == 0 && Pc().offset == ret.offset) EMU_Step();
}
