/*
 * Keeps one selected trace method and routes the commands of the TRACE group to it, next to the
 * table of top-level trace groups and the functions that expressions can call. A TRACE command
 * enters through TRACE_Group, which first selects the method's sources and then dispatches through
 * kTraceTable. Most rows there pass their own keyword to Dispatch, which hands it to the unit
 * named by g_method. METHOD, RESET and TRACE_EnableMethod can change that selection, and the
 * presence flags decide which methods are unlocked. Handlers check CBF_ExecuteMode before acting,
 * because a command or expression may also be run through without being executed.
 */
#include "trace/trace_group.h"

#include <cstring>

#include "core/args.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "link/backend.h"
#include "trace/analyzer.h"
#include "trace/analyzer_inputs.h"
#include "trace/cts/cts.h"
#include "trace/list.h"
#include "trace/methods/pod.h"
#include "trace/module_hooks.h"
#include "trace/methods/trpod.h"
#include "trace/names.h"
#include "trace/perf/perf.h"
#include "trace/sources/logger.h"
#include "trace/sources/onchip.h"
#include "trace/sources/snoop.h"
#include "trace/state_window.h"
#include "trace/trigger_ram.h"

namespace {

// The selected method, shared by the commands, the functions and the default selection. It starts
// as the Logger, which is also the fallback when no other trace hardware reports itself.
std::uint8_t g_method = TRACE_METHOD_LOGGER;
// Whether the probe and the integrator modules are there, as they last reported it.
bool g_probeThere = false, g_integratorThere = false;

// Copies eight bytes into the result slot, so the slot must hold at least that many; memcpy puts
// no alignment demand on it.
void PutU64(void* result, std::uint64_t v) { std::memcpy(result, &v, sizeof v); }

// v is the value column of the chosen kMethodTable row. The arguments are checked in both modes,
// but the method changes only when the command is executed.
int MethodValue(CommandValue v) {
    CBF_EndOfArguments();
    if (CBF_ExecuteMode()) g_method = static_cast<std::uint8_t>(v);
    return 1;
}

constexpr std::uint32_t K = CMD_KEYWORD;
// The value column is what g_method becomes, and the FnMethod instances in kFunctions compare
// against the same numbers. Choosing LOGGER, for example, stores 1, and T.METHOD.LOGGER then
// yields 1. Renumbering a row means changing its function too. The table is not const because
// CBF_LockCommand finds rows by their short keyword and changes their lock.
CommandEntry kMethodTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K | CMD_LOCKED, "A", "ANALYZER", "Analyzer ", 0, MethodValue, nullptr},
    {K, "L", "LOGGER", " Logger  ", 1, MethodValue, nullptr},
    {K, "SNOOP", "DORORUR", " DORORur ", 2, MethodValue, nullptr},
    {K | CMD_LOCKED, "O", "ONCHIP", " Onchip  ", 3, MethodValue, nullptr},
    {K | CMD_LOCKED, "I", "INTEGRATOR", "Integrator", 4, MethodValue, nullptr},
    {K | CMD_LOCKED, "P", "PROBE", "  Probe  ", 5, MethodValue, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

int MethodCommand(CommandValue) {
    CBF_ReadKeywordAndRun(kMethodTable);
    return 1;
}

// Also drops a method the user chose with METHOD, since the default selection runs first. The
// presence flags are kept, so the hardware known before the reset still decides the new method.
int ResetCommand(CommandValue) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    TRACE_SelectDefaultMethod();
    ANA_ResetAnalyzer();
    LOGGER_Reset();
    SNOOP_Reset();
    ONCHIP_Reset();
    TRACE_ModuleHooks().integrator.reset();   // the probe keeps its settings here
    return 1;
}

// Yields 0 when the line is not being executed, so no window is opened then; otherwise the result
// is the window's.
int StateCommand(CommandValue) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    return TRACE_StateWindow();
}

// The method's own command of the same keyword; methods without a group here do nothing.
int Dispatch(CommandValue keyword) {
    // The value is the address of a keyword string that the table row stored as a number, so it is
    // cast back before use. Passing anything but such an address, for instance a plain flag, would
    // make the unit read from a wrong place.
    if (g_method == TRACE_METHOD_LOGGER) return LOGGER_RunCommand(reinterpret_cast<const char*>(keyword));
    if (g_method == TRACE_METHOD_DORORUR) return SNOOP_RunCommand(reinterpret_cast<const char*>(keyword));
    if (g_method == TRACE_METHOD_INTEGRATOR) return TRACE_ModuleHooks().integrator.runCommand(reinterpret_cast<const char*>(keyword));
    if (g_method == TRACE_METHOD_PROBE) return TRACE_ModuleHooks().probe.runCommand(reinterpret_cast<const char*>(keyword));
    // Catches the remaining methods without a group, such as Onchip: the command still checks that
    // its line ends here and reports 1. What gets past this test is the Analyzer.
    if (g_method != TRACE_METHOD_ANALYZER) {
        CBF_EndOfArguments();
        return 1;
    }
    return ANA_RunCommand(reinterpret_cast<const char*>(keyword));
}
// Stores a keyword's address in the numeric value column. The string literals live as long as the
// program, so the address stays valid; CommandValue must be wide enough to hold a pointer.
#define TO(k) reinterpret_cast<CommandValue>(k)

// The list of a module method's records is the module's: its items name its lines.
int ListCommand(CommandValue v) {
    // LIST and LISTCTS both reach the module as L, so the value that tells them apart is used only
    // on the TRACE_ListCommand path.
    if (g_method == TRACE_METHOD_PROBE || g_method == TRACE_METHOD_INTEGRATOR) return Dispatch(TO("L"));
    return TRACE_ListCommand(v);
}

constexpr std::uint32_t S = CMD_SUBCOMMAND;
// Rows with a TO value go through Dispatch and depend on the selected method; the keyword in TO
// must be one the units know, as it is all they receive. STATE, METHOD, CTS and RESET have
// handlers of their own, and the two list rows pass ListCommand a plain number, not an address.
CommandEntry kTraceTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {S, "", "STATE", "  state  ", 0, StateCommand, "emu:t"},
    {S, "L", "LIST", "  List   ", 0, ListCommand, "emu:t.list"},
    {S, "LC", "LISTCTS", "         ", TRACE_LIST_CPU_STATE, ListCommand, "emu:t.list"},
    {S, "METHOD", nullptr, " METHOD  ", 0, MethodCommand, "emu:t.method"},
    {S, "CTS", nullptr, "   CTS   ", 0, CTS_Group, "emu:a.cts"},
    {S, "DIS", "DISABLE", " DISable ", TO("DIS"), Dispatch, "emu:t.disable"},
    {S, "OFF", nullptr, "   OFF   ", TO("OFF"), Dispatch, "emu:t.off"},
    {S, "A", "ARM", "   Arm   ", TO("A"), Dispatch, "emu:t.arm"},
    {S, "I", "INIT", "  Init   ", TO("I"), Dispatch, "emu:t.init"},
    {S, "TEST", nullptr, "  TEST   ", TO("TEST"), Dispatch, "emu:t.test"},
    {S, "AA", "AUTOARM", " AutoArm ", TO("AA"), Dispatch, "emu:t.autoarm"},
    {S, "AI", "AUTOINIT", "AutoInit ", TO("AI"), Dispatch, "emu:t.autoinit"},
    {S, "ATEST", "AUTOTEST", "AutoTEST ", TO("ATEST"), Dispatch, "emu:t.autotest"},
    {S, "LOAD", nullptr, "  LOAD   ", TO("LOAD"), Dispatch, "emu:t.load"},
    {S, "SAVE", nullptr, "  SAVE   ", TO("SAVE"), Dispatch, "emu:t.save"},
    {S, "EXPORT", nullptr, " EXPORT  ", TO("EXPORT"), Dispatch, "emu:t.export"},
    {CMD_GROUP, "STAT", "STATISTIC", "STATistic", TO("STAT"), Dispatch, "emu:t.stat"},
    {CMD_GROUP, "COV", "COVERAGE", "COVerage ", TO("COV"), Dispatch, "emu:t.cov"},
    {CMD_GROUP, "PROTO", "PROTOCOL", "PROTOcol ", TO("PROTO"), Dispatch, "emu:t.proto"},
    {S, "REF", nullptr, "   REF   ", TO("REF"), Dispatch, "emu:t.ref"},
    {S, "PRO", "PROFILE", " PROfile ", TO("PRO"), Dispatch, "emu:t.pro"},
    {S, "T", "TIMING", " Timing  ", TO("T"), Dispatch, "emu:t.t"},
    {CMD_GROUP, "C", "CHART", "  Chart  ", TO("C"), Dispatch, "emu:t.c"},
    {S, "V", "VIEW", "  View   ", TO("V"), Dispatch, "emu:t.v"},
    {S, "GOTO", nullptr, "  GOTO   ", TO("GOTO"), Dispatch, "emu:t.goto"},
    {S, "F", "FIND", "  Find   ", TO("F"), Dispatch, "emu:t.f"},
    {S, "FA", "FINDALL", " FindAll ", TO("FA"), Dispatch, "emu:t.fa"},
    {S, "CP", "COMPARE", " ComPare ", TO("CP"), Dispatch, "emu:t.cp"},
    {S, "RES", "RESET", "  RESet  ", 0, ResetCommand, "emu:t.reset"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

#undef TO

int AnalyzerGroupEntry(CommandValue v) { return ANA_Group(v); }
// The member pointer fixes which module is meant, while the hooks are looked up at each call. The
// static table therefore needs no change when a module's hooks are filled in later.
template <TraceModuleEntry TraceModuleHooks::*Module>
int ModuleGroup(CommandValue v) { return (TRACE_ModuleHooks().*Module).group(v); }

// Only the T row enters through TRACE_Group and so follows g_method; the other rows go straight to
// the group of their own unit.
CommandEntry kGroups[] = {
    {CMD_GROUP, "T", "TRACE", "  Trace  ", 0, TRACE_Group, "emu:t"},
    {CMD_GROUP, "A", "ANALYZER", "Analyzer ", 0, AnalyzerGroupEntry, "emu:a"},
    {CMD_GROUP, "L", "LOGGER", " Logger  ", 0, LOGGER_Group, "emu:l"},
    {CMD_GROUP | CMD_LOCKED, "O", "ONCHIP", " Onchip  ", 0, ONCHIP_Group, "emu:o"},
    {CMD_GROUP, "SNOOP", "DORORUR", " DORORur ", 0, SNOOP_Group, "emu:snoop"},
    {CMD_GROUP, "NAME", nullptr, "  NAME   ", 0, NAME_Group, "emu:name"},
    {CMD_GROUP, "PERF", nullptr, "  PERF   ", 0, PERF_Group, "emu:perf"},
    {CMD_GROUP, "POD", nullptr, "   POD   ", 0, POD_Group, "emu:pod"},
    {CMD_GROUP, "TP", "TRPOD", "  TrPod  ", 0, TRPOD_Group, "emu:tp"},
    {CMD_GROUP, "P", "PROBE", "  Probe  ", 0, ModuleGroup<&TraceModuleHooks::probe>, "zb:a"},
    {CMD_GROUP, "I", "INTEGRATOR", "Integrator", 0, ModuleGroup<&TraceModuleHooks::integrator>, "emu:i"},
    {CMD_GROUP, "PORT", nullptr, "  Port   ", 0, ModuleGroup<&TraceModuleHooks::port>, "emu:p"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

template <int Method>
void FnMethod(void* r, void* const*) { PutU64(r, g_method == Method ? 1 : 0); }

void FnPresent(void* r, void* const*) { PutU64(r, ANA_Present() ? 1 : 0); }
// The VOTH emulator's analyzer has a trigger unit; the simulator's trace has none.
void FnTriggerUnit(void* r, void* const*) { PutU64(r, ANA_TriggerUnitPresent() ? 1 : 0); }
// Asks the module itself at each call instead of reading the remembered flags that control the
// method locks.
template <TraceModuleEntry TraceModuleHooks::*Module>
void FnModulePresent(void* r, void* const*) { PutU64(r, (TRACE_ModuleHooks().*Module).present() ? 1 : 0); }
void FnState(void* r, void* const*) { PutU64(r, ANA_Settings().state); }
void FnSize(void* r, void* const*) { PutU64(r, ANA_Settings().size); }
void FnRecords(void* r, void* const*) {
    if (!ANA_Present() || !CBF_ExecuteMode()) return PutU64(r, 0);
    TraceSource* s = ANA_LiveSource();
    if (s->queryState(0) == -1) return PutU64(r, 0);
    // Both ends count, hence the added one: first -99 and last 0 give 0 + 99 + 1 = 100 records.
    // The step through a signed 64-bit value keeps the sign when widening.
    PutU64(r, static_cast<std::uint64_t>(static_cast<std::int64_t>(*s->lastRecord - *s->firstRecord + 1)));
}
// Record n of the selected source, or false when the data cannot be read now.
bool ReadRecordArg(void* const* a, TraceRecord* rec) {
    // The argument slot holds a 64-bit integer, which is narrowed to the 32-bit record number
    // below; negative numbers such as -5 are kept.
    std::int64_t n = 0;
    std::memcpy(&n, a[0], sizeof n);
    if (!ANA_Present() || !CBF_ExecuteMode()) return false;
    TraceSource* s = ANA_LiveSource();
    if (s->queryState(0) == -1) return false;
    // The mask is shared state: it is set before the read and keeps this value after the function
    // returns.
    TRACE_DecodeMask() = 15;
    s->readRecord(static_cast<std::int32_t>(n), rec);
    return true;
}
void FnRecordData(void* r, void* const* a) {
    TraceRecord rec;
    if (!ReadRecordArg(a, &rec)) return PutU64(r, 0);
    // A negative lane mask yields all ones in place of data, whereas a record that could not be
    // read has already given 0.
    PutU64(r, rec.laneMask < 0 ? ~0ull : TRACE_DataValue(rec));
}
void FnRecordOffset(void* r, void* const* a) {
    TraceRecord rec;
    // The read must come first, since rec holds a record only when ReadRecordArg returns true.
    PutU64(r, ReadRecordArg(a, &rec) ? rec.logicalAddress.offset : 0);
}
void FnRef(void* r, void* const*) { PutU64(r, static_cast<std::uint64_t>(static_cast<std::int64_t>(*ANA_LiveSource()->refRecord))); }
// The record the trace windows track: the current record of the source they show.
void FnTrackRecord(void* r, void* const*) {
    // Falls back to the analyzer's live source while no source is current. A source without a
    // current record yields 0.
    const TraceSource* s = TRACE_CurrentSource() ? TRACE_CurrentSource() : ANA_LiveSource();
    PutU64(r, s->currentRecord ? static_cast<std::uint64_t>(static_cast<std::int64_t>(*s->currentRecord)) : 0);
}
void FnFlowMode(void* r, void* const*) { PutU64(r, ANA_Settings().traceKind == 2 ? 1 : 0); }
void FnZero(void* r, void* const*) { PutU64(r, 0); }
void FnDataWidths(void* r, void* const*) {
    const char* text = ANA_TriggerHooks().dataWidths();
    // Copies the text with its end mark. No length is passed in, so the caller's result buffer
    // must have room for the longest text.
    std::memcpy(r, text, std::strlen(text) + 1);
}
// All ones in an integer result read as -1, the fixed answer of the two A.TRIGGER functions.
void FnMinusOne(void* r, void* const*) { PutU64(r, ~0ull); }
void FnPortLines(void* r, void* const*) { PutU64(r, ANA_PortLinesPresent() ? 1 : 0); }
void FnSampledPc(void* r, void* const*) {
    // The mode is tested first, so the processor is not sampled while an expression is only being
    // checked. Both that case and a failed sample give all ones.
    AddressValue pc;
    PutU64(r, CBF_ExecuteMode() && ANA_SamplePC(&pc) ? pc.offset : ~0ull);
}

// The trigger program's counters: 0 and 1 count time and 2 and 3 events, but every counter of the
// icd analyser counts events; no counter counts external signals.
enum CounterKind { kEventCounter = 1, kTimeCounter = 2, kExternCounter = 3 };
// Counts the end mark: names of up to 39 characters are looked up, longer ones are treated as not
// found.
constexpr std::size_t kCounterNameLimit = 40;
constexpr std::uint64_t kLowWord = 0xFFFFFFFFull;
// Each instance accepts one kind of counter. Asking A.COUNTER.TIME for an event counter raises the
// same not-found error as an unknown name.
template <int kind>
void FnCounter(void* r, void* const* a) {
    const char* name = static_cast<const char*>(a[0]);
    std::uint64_t value = 0;
    const int index = std::strlen(name) < kCounterNameLimit ? ANA_ProgramInfoReaders().findCounter(name, &value) : -1;
    if (index < 0 || ANA_CounterValue(index, &value) != kind) CBF_RaiseError("##ANA_CTRNFD");
    // The high word only extends the low one's sign.
    const std::uint64_t overflow = value >> 32;
    // Only event counts are held to 32 bits. 0xFFFFFFFFFFFFFFFE passes as -2 because its high word
    // is all ones, while 0x100000005 has high word 1 and raises the overflow error. Time values
    // may use all 64 bits.
    if (kind == kEventCounter && overflow != 0 && overflow != kLowWord) CBF_RaiseError("##ANA_CTROVF");
    PutU64(r, value);
}
// Has three outcomes: the record's address when it can be read, 0xFFFFFFFF when the analyzer is
// there but the data cannot be read, and the initial address of out when there is no analyzer or
// nothing is being executed.
void FnRecordAddress(void* r, void* const* a) {
    ParAddress out{};
    out.type = PAR_ADDRESS;
    out.access = ACCESS_D;
    TraceRecord rec;
    if (ReadRecordArg(a, &rec)) {
        out.address = rec.address.offset;
        // A record without an access class gets ACCESS_D, so the result always names one.
        out.access = rec.address.access ? rec.address.access : ACCESS_D;
    } else if (ANA_Present() && CBF_ExecuteMode()) {
        out.address = 0xFFFFFFFFu;
    }
    std::memcpy(r, &out, sizeof out);
}

constexpr std::uint32_t B = PAR_BOOLEAN, I = PAR_INTEGER, H = PAR_HEX, A = PAR_ADDRESS;
// The functions write through an untyped pointer, so the result type in each row must match what
// its function stores: a ParAddress for PAR_ADDRESS, text for PAR_STRING, eight bytes where PutU64
// is used. The closing row has no function and ends the table.
FunctionEntry kFunctions[] = {
    {0, "T.METHOD.ANALYZER", FnMethod<0>, nullptr, B, 0, 0, {}},
    {0, "T.METHOD.LOGGER", FnMethod<1>, nullptr, B, 0, 0, {}},
    {0, "T.METHOD.DORORUR", FnMethod<2>, nullptr, B, 0, 0, {}},
    {0, "T.METHOD.ONCHIP", FnMethod<3>, nullptr, B, 0, 0, {}},
    {0, "T.METHOD.INTEGRATOR", FnMethod<4>, nullptr, B, 0, 0, {}},
    {0, "T.METHOD.PROBE", FnMethod<5>, nullptr, B, 0, 0, {}},
    {0, "ANALYZER", FnPresent, nullptr, B, 0, 0, {}},
    {0, "PROBE", FnModulePresent<&TraceModuleHooks::probe>, nullptr, B, 0, 0, {}},
    {0, "INTEGRATOR", FnModulePresent<&TraceModuleHooks::integrator>, nullptr, B, 0, 0, {}},
    {0, "A.CONFIG", FnPresent, nullptr, B, 0, 0, {}},
    {0, "A.STATE", FnState, nullptr, I, 0, 0, {}},
    {0, "A.SIZE", FnSize, nullptr, I, 0, 0, {}},
    {0, "A.RECORDS", FnRecords, nullptr, I, 0, 0, {}},
    {0, "A.RECORD.ADDRESS", FnRecordAddress, nullptr, A, 1, 0, {I}},
    {0, "A.RECORD.DATA", FnRecordData, nullptr, H, 1, 0, {I}},
    {0, "A.RECORD.OFFSET", FnRecordOffset, nullptr, H, 1, 0, {I}},
    {0, "A.CONFIG.TSU", FnPresent, nullptr, B, 0, 0, {}},
    {0, "A.CONFIG.STU", FnTriggerUnit, nullptr, B, 0, 0, {}},
    {0, "A.CONFIG.ECC8", FnZero, nullptr, I, 0, 0, {}},
    {0, "A.CONFIG.HAC", FnZero, nullptr, I, 0, 0, {}},
    {0, "A.CONFIG.HA120", FnZero, nullptr, I, 0, 0, {}},
    {0, "A.CONFIG.SA120", FnZero, nullptr, I, 0, 0, {}},
    {0, "PORTANALYZER", FnPortLines, nullptr, B, 0, 0, {}},
    {0, "A.REF", FnRef, nullptr, I, 0, 0, {}},
    {0, "TRACK.RECORD", FnTrackRecord, nullptr, H, 0, 0, {}},
    {0, "A.PC", FnSampledPc, nullptr, I, 0, 0, {}},
    {0, "A.MODE.FLOW", FnFlowMode, nullptr, B, 0, 0, {}},
    {0, "A.DSEL", FnDataWidths, nullptr, PAR_STRING, 0, 0, {}},
    {0, "A.COUNTER.EVENT", FnCounter<kEventCounter>, nullptr, I, 1, 1, {PAR_STRING}},
    {0, "A.COUNTER.TIME", FnCounter<kTimeCounter>, nullptr, PAR_TIME, 1, 1, {PAR_STRING}},
    {0, "A.COUNTER.EXTERN", FnCounter<kExternCounter>, nullptr, I, 1, 1, {PAR_STRING}},
    {0, "A.TRIGGER.A", FnMinusOne, nullptr, I, 0, 0, {}},
    {0, "A.TRIGGER.B", FnMinusOne, nullptr, I, 0, 0, {}},
    {0, "A.THRESHOLD", ANA_FnThreshold, nullptr, PAR_FLOAT, 0, 0, {}},
    {0, "L.RECORDS", LOGGER_FnRecords, nullptr, I, 0, 0, {}},
    {0, "L.STATE", LOGGER_FnState, nullptr, I, 0, 0, {}},
    {0, "L.REF", LOGGER_FnRef, nullptr, I, 0, 0, {}},
    {0, "SNOOP.RECORDS", SNOOP_FnRecords, nullptr, I, 0, 0, {}},
    {0, "SNOOP.STATE", SNOOP_FnState, nullptr, I, 0, 0, {}},
    {0, "SNOOP.REF", SNOOP_FnRef, nullptr, I, 0, 0, {}},
    {0, "", nullptr, nullptr, 0, 0, 0, {}},
};

}  // namespace

std::uint8_t TRACE_Method() { return g_method; }

// The richest trace hardware there wins: the Analyzer over the Integrator over the Probe over the
// Logger.
void TRACE_SelectDefaultMethod() {
    // The assignments run from the weakest choice to the strongest, each overwriting the one
    // before. With probe and integrator there but no analyzer, the method goes from Logger to
    // Probe to Integrator and stays there.
    g_method = TRACE_METHOD_LOGGER;
    // The locks are refreshed along with the choice, so METHOD offers these three only while their
    // hardware is there.
    CBF_LockCommand(kMethodTable, "P", !g_probeThere);
    CBF_LockCommand(kMethodTable, "I", !g_integratorThere);
    CBF_LockCommand(kMethodTable, "A", !ANA_Present());
    if (g_probeThere) g_method = TRACE_METHOD_PROBE;
    if (g_integratorThere) g_method = TRACE_METHOD_INTEGRATOR;
    if (!ANA_Present()) return;
    g_method = TRACE_METHOD_ANALYZER;
    ANA_SelectSources();
}

int TRACE_Group(CommandValue) {
    // Sources are selected before the dispatch so that the subcommand finds those of the current
    // method. METHOD changes g_method only during the dispatch, so a newly chosen method has its
    // sources selected by the next TRACE command.
    if (g_method == TRACE_METHOD_ANALYZER) ANA_SelectSources();
    if (g_method == TRACE_METHOD_LOGGER) LOGGER_SelectSources();
    if (g_method == TRACE_METHOD_ONCHIP) ONCHIP_SelectSources();
    if (g_method == TRACE_METHOD_DORORUR) SNOOP_SelectSources();
    if (g_method == TRACE_METHOD_INTEGRATOR) TRACE_ModuleHooks().integrator.selectSources();
    if (g_method == TRACE_METHOD_PROBE) TRACE_ModuleHooks().probe.selectSources();
    return CBF_DispatchGroup(CBF_TableValue(kTraceTable));
}

// The table is static and stays owned here; with no length returned, the zeroed last row marks its
// end.
CommandEntry* TRACE_CommandTable() { return kGroups; }
FunctionEntry* TRACE_Functions() { return kFunctions; }
// Takes only the Probe or the Integrator, as any other value would be handled as the Integrator.
// Switching a module on unlocks its keyword but does not select it.
void TRACE_EnableMethod(std::uint8_t method, bool on) {
    (method == TRACE_METHOD_PROBE ? g_probeThere : g_integratorThere) = on;
    CBF_LockCommand(kMethodTable, method == TRACE_METHOD_PROBE ? "P" : "I", on ? 0 : 1);
    // Runs after the flag is cleared, because the default selection reads the flags. If the
    // selected Probe goes away and there is no analyzer, the method becomes Integrator when that
    // is there, otherwise Logger.
    if (!on && g_method == method) TRACE_SelectDefaultMethod();
}

// Resets the selection alone; the presence flags and the keyword locks keep their state between
// tests.
void TRACE_ResetMethodForTests() { g_method = TRACE_METHOD_LOGGER; }
