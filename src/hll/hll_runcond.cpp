// Run conditions: Go.Till, Step.Till, Step.Change, Break.Pass and their Var forms. The debugger
// core asks at every stop whether it is the one the user waits for; when it is not, the target is
// started again at once and the stop stays unseen. One condition at a time.
#include "hll/hll_runcond.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/args.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "debug/address.h"
#include "debug/go.h"
#include "debug/runcond_hooks.h"
#include "expr/expr.h"
#include "hll/hll_entries.h"
#include "hll/hll_format.h"
#include "hll/hll_frame.h"
#include "hll/hll_value.h"
#include "hll/hll_varcmds.h"
#include "hll/hll_varlog.h"
#include "link/emu_state.h"
#include "link/target.h"
#include "win/msgline.h"

namespace {

enum : int {
    RC_ONESHOT = 0x001, RC_PASS = 0x002, RC_CHANGE = 0x004, RC_COMMAND = 0x010, RC_HLL = 0x020,
    RC_GO = 0x100, RC_STEP = 0x200, RC_STEPBACK = 0x400
};
constexpr int kMaxValueBytes = 128;

struct RunCondition {
    int mode = 0;
    int guard = 0;           // set while the condition itself restarts the target
    std::string text;
    VarFormat format{};
    std::vector<std::uint8_t> bytes;   // HLL change: the value when armed
    std::uint64_t reference = 0;       // command-language change: the value when armed
};
RunCondition g_rc;

HllValue* Result() { return static_cast<HllValue*>(HLL_Current()->result); }

// The first move of a condition: by the restart bits of its mode.
void Start(int mode) {
    if (mode & RC_STEP) EMU_Step();
    else if (mode & RC_STEPBACK) WIN_RaiseError("#emu_nostepback");
    else if (mode & RC_GO) EMU_StartTarget(0);
}

void RefuseGoWhileTracing() {
    if (EMU_VmActive()) EMU_RaiseVmActive();
    if (EMU_CtsActive()) EMU_RaiseCtsActive();
}

// --- Command-language forms -------------------------------------------------------------------

int Arm(CommandValue kind, bool change) {
    const char* start = CBF_Cursor();
    const std::uint32_t accepted = change ? PAR_BIT_HEX | PAR_BIT_INTEGER : PAR_BIT_BOOLEAN;
    const std::uint32_t type = EMU_ParseArg(accepted | CBF_ARG_EMPTY);
    const std::string text = start;
    const std::uint64_t value = PAR_Result().value.u;
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    if (!(type & accepted)) {
        g_rc = RunCondition{};
        return 1;
    }
    RunCondition c;
    c.text = text;
    c.reference = value;
    static constexpr int kTill[] = {0x012, 0x111, 0x211, 0x411};
    static constexpr int kChange[] = {0x115, 0x215, 0x415};
    c.mode = change ? kChange[kind] : kTill[kind];
    if (c.mode & RC_GO) RefuseGoWhileTracing();
    g_rc = c;
    Start(g_rc.mode);
    return 1;
}

int ArmTill(CommandValue kind) { return Arm(kind, false); }
int ArmChange(CommandValue kind) { return Arm(kind, true); }

// --- HLL forms ----------------------------------------------------------------------------------

int ArmVar(CommandValue kind, bool change) {
    HLL_ResetFormat();
    std::vector<VarArgument> args = HLL_ReadVarArguments(1);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    g_rc = RunCondition{};
    if (args.empty()) return 1;
    const VarArgument& a = args[0];
    RunCondition c;
    c.text = a.text;
    c.format = HLL_SwitchesOf(a.format);
    HLL_CurrentFormat() = c.format;
    const int r = HLL_RunExpression(a.text.c_str(), a.text.size(), VAR_OPEN_EFFECT, [&] {
        HLL_ParseAndEvaluateLvalue();
        HllValue* v = Result();
        if (!change) {
            HLL_ValueObjectToInt64(v);
            return;
        }
        if (v->size > kMaxValueBytes) HLL_RaiseError("#hll_restool");
        const std::uint8_t* b = HLL_ValueBytes(v, 0, v->size);
        if (!b && v->size) SYM_RaiseTargetStatus(v->readStatus ? v->readStatus : 22);
        c.bytes.assign(b, b + v->size);
    });
    if (r == -1) CBF_RaiseError("!out of memory");
    if (r == 0) HLL_ReportErrorAt(a.at);
    static constexpr int kTill[] = {0x022, 0x121, 0x221, 0x421};
    static constexpr int kChange[] = {0x125, 0x225, 0x425};
    c.mode = change ? kChange[kind] : kTill[kind];
    g_rc = c;
    Start(g_rc.mode);
    return 1;
}

// Whether the target goes on: the condition evaluated again at this stop.
bool GoOn() {
    const int mode = g_rc.mode;
    if (mode & RC_COMMAND) {
        const std::uint32_t accepted = mode & RC_CHANGE ? PAR_BIT_HEX | PAR_BIT_INTEGER : PAR_BIT_BOOLEAN;
        if (!(EMU_ParseValueString(g_rc.text.c_str(), accepted) & accepted)) return false;
        const std::uint64_t v = PAR_Result().value.u;
        if (mode & RC_CHANGE) return v == g_rc.reference;
        return (mode & RC_ONESHOT) ? static_cast<std::uint32_t>(v) == 0 : static_cast<std::uint32_t>(v) != 0;
    }
    bool goOn = false;
    HLL_CurrentFormat() = g_rc.format;
    const int r = HLL_RunExpression(g_rc.text.c_str(), g_rc.text.size(), VAR_OPEN_EFFECT, [&] {
        HLL_ParseAndEvaluateLvalue();
        HllValue* v = Result();
        if (mode & RC_CHANGE) {
            if (v->size != static_cast<std::int32_t>(g_rc.bytes.size())) return;
            const std::uint8_t* b = HLL_ValueBytes(v, 0, v->size);
            goOn = b && std::memcmp(b, g_rc.bytes.data(), g_rc.bytes.size()) == 0;
            return;
        }
        const auto low = static_cast<std::uint32_t>(HLL_ValueObjectToInt64(v));
        goOn = (mode & RC_ONESHOT) ? low == 0 : low != 0;
    });
    return r == 1 && goOn;
}

int Poll(int stepOverRun) {
    if (!g_rc.mode) return 0;
    if (g_rc.guard) {
        g_rc.guard = 0;
        HLL_CancelRunCondition();
        return 0;
    }
    if (stepOverRun && !(g_rc.mode & (RC_STEP | RC_STEPBACK))) return 0;
    bool goOn = false;
    CBF_RunCatching([&] { goOn = GoOn(); });   // a failed target access: the stop stands
    if (!goOn) {
        if (g_rc.mode & RC_ONESHOT) HLL_CancelRunCondition();
        return 0;
    }
    const int mode = g_rc.mode;
    g_rc.guard = 1;
    // The poll runs after a command, outside any command's recovery: a restart that fails ends
    // the condition and the stop stands.
    const int started = CBF_RunCatching([mode] { Start(mode & (RC_STEP | RC_STEPBACK) ? mode : RC_GO); });
    g_rc.guard = 0;
    if (!started) {
        HLL_CancelRunCondition();
        return 0;
    }
    return mode & (RC_STEP | RC_STEPBACK) ? 2 : 1;
}

int Cancel() { return HLL_CancelRunCondition(); }

}  // namespace

int HLL_ArmVarTill(CommandValue kind) { return ArmVar(kind, false); }
int HLL_ArmVarChange(CommandValue kind) { return ArmVar(kind, true); }
int HLL_PollRunCondition(int stepOverRun) { return Poll(stepOverRun); }

int HLL_CancelRunCondition() {
    if (!g_rc.mode) return 0;
    g_rc.mode = 0;
    LINK_PollEmulatorState(0);
    return EMU_State().runState != 0 ? 0 : 1;
}

void HLL_InstallRunConditions() {
    EmuRunConditionHooks& h = EMU_RunConditionHooks();
    h.armTill = ArmTill;
    h.armChange = ArmChange;
    h.poll = HLL_PollRunCondition;
    h.cancel = Cancel;
    h.log = HLL_LogVariables;
}

void HLL_ResetRunConditions() { g_rc = RunCondition{}; }
