// The CTS command group, the context shown in place of the target's registers and memory, and
// the run control the debugger hands over while it is shown.
#include "trace/cts/cts.h"

#include <cstdio>
#include <cstring>

#include "core/args.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "core/services.h"
#include "debug/cts_hooks.h"
#include "debug/regcmds.h"
#include "link/emu_state.h"
#include "link/target.h"
#include "trace/cts/cts_internal.h"
#include "trace/list.h"
#include "views/disasm.h"
#include "win/refresh.h"

namespace cts {

// Puts the registers of the current state in the debugger's register block, keeping the target's
// in the spare copy for Deactivate. When already active it does nothing: a second copy would
// overwrite the target's saved registers with those of the context.
void Activate() {
    State* s = Current();
    if (!s || EMU_CtsActive()) return;
    EMU_CopyRegistersToSpare();
    RegisterBlock& b = LINK_Registers(0);
    // These two words belong to the block and not to the recorded processor, so they survive the
    // copy. A zero becomes 1, so that the context's registers count as present even when the
    // target's had not been read.
    const std::uint32_t valid = b.w[REG_VALID], last = b.w[REG_LASTSTATUS];
    std::memcpy(b.w, s->context.reg, sizeof s->context.reg);
    b.w[REG_VALID] = valid ? valid : 1;
    b.w[REG_LASTSTATUS] = last ? last : 1;
    LINK_DeriveRegisterViews(b);
    EMU_SetCtsActive(1);
    WIN_GatherRefreshBits(0x7);
}

// With keep the context's registers stay in the block; otherwise the target's come back from the
// spare copy. The check in front matters, as copying back while inactive would replace live
// registers with an old copy.
void Deactivate(bool keep) {
    if (!EMU_CtsActive()) return;
    EMU_SetCtsActive(0);
    if (!keep) EMU_CopySpareToRegisters();
    WIN_GatherRefreshBits(0x7);
}

bool Shown() { return EMU_CtsActive() != 0; }

// The state itself is kept, so a later ON can return to the same record.
void Leave() {
    Deactivate(false);
    ForgetViewsGoal();
}

// Hides before destroying, so that the register block does not go on showing a state that is gone.
// The bits are published last, when state and options have their final values.
void Reset() {
    Leave();
    Destroy();
    Opt() = Options{};
    PublishBits();
}

namespace {

// The program counter is read from the register block: the context's own while it is shown,
// otherwise the target's.
void Go(int kind, std::int32_t record) {
    GotoRecordKind(kind, record, LINK_Registers(0).w[REG_PC]);
}

// A jump through the trace: the steps the list marked are no way to the record shown.
void Jump(std::int32_t record) {
    DIS_ClearStepTrace();
    Go(RUN_GOTO, record);
}

// Where there is no state or it has no record yet, commands start from the end of the trace.
std::int32_t ShownRecord() {
    const State* s = Current();
    return s && s->record != TRACE_NOT_GIVEN ? s->record : kTraceEnd;
}

const CommandEntry kRecordPrompt[] = {
    {CMD_REMEMBER, nullptr, nullptr, "<record> ", 0, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
const CommandEntry kDeltaPrompt[] = {
    {CMD_REMEMBER, nullptr, nullptr, " <delta> ", 0, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

// A number argument, or the value given when there is none.
std::int64_t NumberOr(const CommandEntry* prompt, std::int64_t none) {
    CBF_SkipBlanks();
    // A slash starts the options, so a command with only /FILE takes the default number.
    if (CBF_AtArgumentEnd() || *CBF_Cursor() == '/') return none;
    CBF_ReadNumberArg(prompt);
    return CBF_Result().value.i;
}

const CommandEntry kSourceOptions[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {CMD_KEYWORD, "FILE", nullptr, "  FILE   ", 0, TRACE_FileSourceOption, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

// The trace-source options, then the end of the arguments; the source an option chose becomes
// the context's, which starts afresh on it. False in check mode.
bool EndWithSourceOptions() {
    // Has to be read before the options, since FILE can change the current source while it is
    // parsed.
    const TraceSource* before = TRACE_CurrentSource();
    CBF_ReadOptions(kSourceOptions);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return false;
    const TraceSource* chosen = TRACE_CurrentSource();
    // A state is dropped only when an option of this command switched the source and the state
    // belongs to another one; a state already on the chosen source is kept.
    if (chosen != before && Current() && Current()->source != chosen) {
        Leave();
        Destroy();
    }
    return true;
}

int GotoCommand(CommandValue) {
    const std::int64_t record = NumberOr(kRecordPrompt, kTraceEnd);
    if (!EndWithSourceOptions()) return 0;
    Jump(static_cast<std::int32_t>(record));
    return 1;
}

// Moves relative to the shown record, by one record forward when no number is given: from -100 a
// plain SKIP goes to -99, and a delta of -20 to -120.
int SkipCommand(CommandValue) {
    const std::int64_t delta = NumberOr(kDeltaPrompt, 1);
    if (!EndWithSourceOptions()) return 0;
    // Looked up only now, because the source options may have destroyed the state.
    const State* s = Current();
    const std::int64_t from = s && s->record != TRACE_NOT_GIVEN ? s->record : kTraceEnd;
    // The sum is formed in 64 bits and then limited, so a large delta stops at the bounds instead
    // of wrapping to the other end of the trace.
    std::int64_t to = from + delta;
    if (to > kTraceEnd) to = kTraceEnd;
    if (to < INT32_MIN + 1) to = INT32_MIN + 1;
    Jump(static_cast<std::int32_t>(to));
    return 1;
}

// Goes to the record the state was left on, which after OFF is the one shown before it.
int OnCommand(CommandValue) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    Jump(ShownRecord());
    return 1;
}

int OffCommand(CommandValue) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 1;
    DIS_ClearStepTrace();
    Leave();
    return 1;
}

int InitCommand(CommandValue) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    // Must be taken before Destroy, since it is read from the state; the jump then rebuilds the
    // context at the same record.
    const std::int32_t record = ShownRecord();
    Leave();
    Destroy();
    Jump(record);
    return 1;
}

int ResetCommand(CommandValue) {
    CBF_EndOfArguments();
    if (CBF_ExecuteMode()) Reset();
    return 1;
}

// Makes the context's memory and registers those of the target. Without a shown context it does
// nothing.
int TakeoverCommand(CommandValue) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode() || !Shown()) return 1;
    std::uint32_t regs[ISS_REGS];
    // Copied out first, because hiding the context puts the target's registers back in the block.
    std::memcpy(regs, Current()->context.reg, sizeof regs);
    Deactivate(false);
    if (!WriteBackMemory()) EMU_RaiseError();
    RegisterBlock& b = LINK_Registers(0);
    // The two status words keep the target's values, as they describe the block and are no
    // processor registers.
    for (int i = 0; i < ISS_REGS; ++i)
        if (i != REG_VALID && i != REG_LASTSTATUS) b.w[i] = regs[i];
    LINK_DeriveRegisterViews(b);
    if (LINK_WriteRegisterSet(0, b.w) != 1) EMU_RaiseError();
    // Read back so that the block shows what the target really holds after the write.
    LINK_ReadRegisters(0, b, 1);
    WIN_GatherRefreshBits(0x7);
    return 1;
}

// Another mode rebuilds another state: what was processed in the old one goes.
int ModeValue(CommandValue v) {
    CBF_EndOfArguments();
    // Choosing the mode already set keeps the processed state. After a real change the context
    // stays hidden until a command shows it again.
    if (!CBF_ExecuteMode() || Opt().mode == v) return 1;
    Leave();
    Destroy();
    Opt().mode = static_cast<std::uint8_t>(v);
    return 1;
}

constexpr std::uint32_t K = CMD_KEYWORD;
CommandEntry kModeTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "F", "FULL", "  Full   ", MODE_FULL, ModeValue, nullptr},
    {K, "M", "MEMORY", " Memory  ", MODE_MEMORY, ModeValue, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
int ModeCommand(CommandValue) {
    CBF_ReadKeywordAndRun(kModeTable);
    return 1;
}

// The order must match the array in FlagOf, which is indexed by these values without a range
// check; the command table passes them to FlagCommand.
enum Flag { F_SIM, F_CONST, F_MEMORY, F_REGISTER, F_READ, F_WRITE, F_INC, F_DIAG };
std::uint8_t& FlagOf(CommandValue v) {
    Options& o = Opt();
    std::uint8_t* flags[] = {&o.useSim, &o.useConst, &o.useMemory, &o.useRegister,
                             &o.useReadCycle, &o.useWriteCycle, &o.incremental, &o.diag};
    return *flags[v];
}
int FlagCommand(CommandValue v) {
    // Works on a copy, so that check mode parses the argument without changing the option.
    std::uint8_t value = FlagOf(v) != 0;
    CBF_ReadLastOnOff(&value);
    if (!CBF_ExecuteMode()) return 0;
    FlagOf(v) = value;
    // Memory from the target needs its registers; without them there is no memory either.
    if (v == F_MEMORY && value) Opt().useRegister = 1;
    // The coupling goes one way each time: USEMEMORY ON also turns registers on and USEREGISTER
    // OFF also turns memory off, while USEMEMORY OFF leaves registers alone.
    if (v == F_REGISTER && !value) Opt().useMemory = 0;
    return 1;
}

int ViewCommand(CommandValue) {
    CBF_EndOfArguments();
    return CBF_ExecuteMode() ? OpenWindow() : 0;
}

constexpr std::uint32_t S = CMD_SUBCOMMAND;
#define KEY(k) "emu:a.cts." k
CommandEntry kCtsTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {S, "", "VIEW", "  view   ", 0, ViewCommand, KEY("")},
    {S, "L", "LIST", "  List   ", 0, ListCommand, KEY("l")},
    {S, "GOTO", nullptr, "  GOTO   ", 0, GotoCommand, KEY("goto")},
    {S, "SKIP", nullptr, "  SKIP   ", 0, SkipCommand, KEY("skip")},
    {S, "I", "INIT", "  Init   ", 0, InitCommand, KEY("i")},
    {S, "ON", nullptr, "   ON    ", 0, OnCommand, KEY("on")},
    {S, "OFF", nullptr, "   OFF   ", 0, OffCommand, KEY("off")},
    {S, "TAKEOVER", nullptr, "TAKEOVER ", 0, TakeoverCommand, KEY("takeover")},
    {S, "M", "MODE", "  Mode   ", 0, ModeCommand, KEY("m")},
    {S, "USIM", "USESIM", " UseSIM  ", F_SIM, FlagCommand, KEY("usim")},
    {S, "UC", "USECONST", "UseConst ", F_CONST, FlagCommand, KEY("uc")},
    {S, "UM", "USEMEMORY", "UseMemory", F_MEMORY, FlagCommand, KEY("um")},
    {S, "UR", "USEREGISTER", "UseRegister", F_REGISTER, FlagCommand, KEY("ur")},
    {S, "URC", "USEREADCYCLE", "UseReadCycle", F_READ, FlagCommand, KEY("urc")},
    {S, "UWC", "USEWRITECYCLE", "UseWriteCycle", F_WRITE, FlagCommand, KEY("uwc")},
    {S, "INC", "INCREMENTAL", "INCremental", F_INC, FlagCommand, KEY("inc")},
    {S, "DIAG", nullptr, "  DIAG   ", F_DIAG, FlagCommand, KEY("useread")},
    {S, "RES", "RESET", "  RESet  ", 0, ResetCommand, KEY("res")},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
#undef KEY

// ---- The debugger's run control while the context is shown -----------------------------------

void Step(int line) { Go(line ? RUN_STEP_LINE : RUN_STEP, ShownRecord()); }
// Calls Go directly, as Step does, because Jump would clear the steps marked in the list.
void StepOver(int line) { Go(line ? RUN_OVER_LINE : RUN_OVER, ShownRecord()); }

// Returns 0 when there is nothing to step back into: no context is shown and there is no source,
// or its last record lies before its first.
int StepBack(int line) {
    const TraceSource* source = TRACE_CurrentSource();
    if (!Shown() && (!source || *source->lastRecord < *source->firstRecord)) return 0;
    // The first step back from the target only shows the end of the trace; the next ones move from
    // there.
    if (!Shown()) {
        Go(RUN_GOTO, kTraceEnd);
        return 1;
    }
    Go(line ? RUN_BACK_LINE : RUN_BACK, ShownRecord());
    return 1;
}

// More breakpoints than kMaxBreaks start no run at all. They are set before Go, so that the run
// already finds them.
void GoUntil(const AddressValue* breaks, int count) {
    if (count > kMaxBreaks) return;
    SetBreakpoints(breaks, count);
    DIS_ClearStepTrace();
    Go(RUN_UNTIL, ShownRecord());
}

// All ones means every bit is known, which is the answer while the target's own registers are
// shown and for words outside the context's registers.
std::uint32_t KnownBits(int word) {
    const State* s = Current();
    return Shown() && s && word >= 0 && word < ISS_REGS ? s->context.known[word] : 0xFFFFFFFFu;
}

void StateLineText(char* text, int size) {
    const State* s = Current();
    std::snprintf(text, static_cast<std::size_t>(size), "CTS (%d.)%s        ", s ? s->record : 0,
                  s && s->busy ? " busy" : "");
}

// The end-of-trace value is no real record number, so the debugger gets -1 for it, as it does when
// there is no state.
std::int32_t ShownRecordNumber() {
    const std::int32_t record = ShownRecord();
    return record == kTraceEnd ? -1 : record;
}

}  // namespace

}  // namespace cts

int CTS_Group(CommandValue) { return CBF_DispatchGroup(CBF_TableValue(cts::kCtsTable)); }

void CTS_Register() {
    EmuCtsHooks& h = EMU_CtsHooks();
    h.readMemory = cts::ReadMemory;
    h.step = cts::Step;
    h.stepOver = cts::StepOver;
    h.stepBack = cts::StepBack;
    h.goUntil = cts::GoUntil;
    h.stateLineText = cts::StateLineText;
    h.shownRecord = cts::ShownRecordNumber;
    h.knownBits = cts::KnownBits;
    // Leave and not Reset, so that the processed state and the options outlast the debugger
    // leaving the context.
    h.leave = cts::Leave;
}

void CTS_Reset() { cts::Reset(); }
