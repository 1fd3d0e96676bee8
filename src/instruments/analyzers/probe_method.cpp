#include "instruments/analyzers/probe_method.h"

#include <cstring>

#include "core/args.h"
#include "core/error.h"
#include "debug/commands.h"
#include "instruments/probe/probe.h"
#include "link/simmodules/probe/probe_wire.h"
#include "trace/analysis/statistic.h"
#include "trace/coverage/coverage.h"
#include "trace/display/disconfig.h"
#include "trace/display/view.h"
#include "trace/list.h"
#include "trace/protocol/commands.h"
#include "trace/search/search.h"
#include "trace/timing/timing.h"
#include "trace/trace_group.h"
#include "trigger/timing.h"

namespace {

constexpr std::uint64_t kUnread = ~0ull - 1;   // a record time no read leaves
constexpr int kLaneBytes = 8;
constexpr int kRawWords = 9;                    // lanes 0-3, lanes 4-7, multiplexer words

AmodModule g_mod;

// The frame keeps the state, the automatic switches and the to-read flag; the probe's routines
// keep their copies, which are brought up to date before they run and read back after.
void Push() {
    ZbProbe& p = ZB();
    p.id.state = g_mod.state;
    p.s.autoArm = g_mod.autoArm;
    p.s.autoTest = g_mod.autoTest;
    p.s.autoInit = g_mod.autoInit;
    p.newRecording = g_mod.toRead;
}

void PullSettings() {
    const ZbProbe& p = ZB();
    g_mod.size = p.s.size;
    g_mod.shift = p.d.shift;
    g_mod.stack = p.s.memoryMode == ZB_STACK ? 1 : 0;
    g_mod.period = p.s.period;
    g_mod.liveCells.capacity = p.id.depth;
    const ProbeSource* f = ZB_FileSource();
    g_mod.fileCells.capacity = *f->last >= *f->first ? static_cast<std::uint32_t>(*f->last - *f->first + 1) : 0;
    std::memcpy(AMOD_Table(g_mod, AMOD_WORKING), p.d.lineMap.data(), sizeof p.d.lineMap);
    std::memcpy(AMOD_Table(g_mod, AMOD_CAPTURED), p.recordedMap.data(), sizeof p.recordedMap);
    std::memcpy(AMOD_Table(g_mod, AMOD_FILE), ZB_SourceMap(f).data(), sizeof p.recordedMap);
}

void PullAll() {
    const ZbProbe& p = ZB();
    g_mod.state = p.id.state;
    g_mod.autoArm = p.s.autoArm;
    g_mod.autoTest = p.s.autoTest;
    g_mod.autoInit = p.s.autoInit;
    g_mod.toRead = p.newRecording;
    PullSettings();
}

// The method's view of the probe: its own settings, the module's state on them.
struct MethodScope {
    ZbUserScope user{ZB_USER_METHOD};
    MethodScope() { Push(); }
    ~MethodScope() {
        g_mod.toRead = ZB().newRecording;
        PullSettings();
    }
    MethodScope(const MethodScope&) = delete;
    MethodScope& operator=(const MethodScope&) = delete;
};

// While the device holds the probe the method has none.
void TakeHeld() {
    ZbUserScope user(ZB_USER_METHOD);
    if (ZB_OtherClaim() == 1) g_mod.state = ZB_HELD;
}

// ---- The member's hardware ---------------------------------------------------------------------

void Hardware(int command) {
    ZbUserScope user(ZB_USER_METHOD);
    ZbProbe& p = ZB();
    p.id.state = g_mod.state;
    if (command == AMOD_HW_ARM) p.activity = 0;
    if (command == AMOD_HW_ARM || command == AMOD_HW_INIT) ZB_ResetProcessing();
    if (command == AMOD_HW_TRIGGER || command == AMOD_HW_BREAK) p.processing = true;
    p.newRecording = g_mod.toRead;
    ZB_Program(static_cast<std::uint8_t>(command));
}

std::int8_t ReadState(std::int32_t* fill) {
    ZbUserScope user(ZB_USER_METHOD);
    ZbProbe& p = ZB();
    p.id.state = g_mod.state;
    const int state = ZB_PollStatus(fill);
    AMOD_NoteActivity(g_mod, p.hits);
    p.hits = 0;
    return static_cast<std::int8_t>(state);
}

void BeforeArm() {
    ZbUserScope user(ZB_USER_METHOD);
    ZbProbe& p = ZB();
    if (!p.ramTestPending) return;
    p.ramTestPending = false;
    ZB_TestTraceRam(false);
}

bool TsyncSelected() {
    ZbUserScope user(ZB_USER_METHOD);
    return ZB().d.tsyncCare != 0;
}

const AmodMember kMember = [] {
    AmodMember m{};
    m.name = "Probe";
    m.kind = TRACE_KIND_PROBE;
    m.states = {ZB_DISABLED, ZB_OFF, ZB_ARM, ZB_TRIGGER, ZB_BREAK, AMOD_NO_STATE, ZB_NO_PROBE, ZB_HELD};
    m.armWhen = ~(AMOD_StateBit(ZB_DISABLED) | AMOD_StateBit(ZB_ARM) | AMOD_StateBit(ZB_HELD));
    m.stopWhen = AMOD_StateBit(ZB_ARM);
    m.triggeredText = "!!timing analyzer triggerd";
    m.stoppedText = "!!timing analyzer stopped";
    m.offClearsAutoTest = true;
    m.testWaits = true;
    m.hardware = Hardware;
    m.readState = ReadState;
    m.beforeArm = BeforeArm;
    m.tsyncSelected = TsyncSelected;
    return m;
}();

// The probe's routines call these for the method's transitions.
void TraitOff() {
    g_mod.state = ZB().id.state;
    AMOD_Off(g_mod);
}
void TraitInit() {
    g_mod.state = ZB().id.state;
    AMOD_Init(g_mod);
}
void TraitArm() {
    g_mod.state = ZB().id.state;
    AMOD_Arm(g_mod);
}

// ---- Sources ------------------------------------------------------------------------------------

// A probe record into the trace layout (see the header); false when the read left it. The probe's
// record flags are the origin byte.
bool Convert(const ProbeRecord& r, TraceRecord* out) {
    if (r.time == kUnread) return false;
    std::memcpy(out->data, r.data, kLaneBytes);
    std::memcpy(out->raw, r.data, kRawWords * 4);
    std::memcpy(out->aux, r.data + 2, 4);
    out->status[0] = PROBE_METHOD_KIND_BYTE;
    out->status[1] = r.flags;
    out->status[2] = r.status;
    out->cycleClass = PROBE_METHOD_CYCLE_CLASS;
    out->laneMask = 0xFF;
    out->width = kLaneBytes;
    out->time = r.time;
    return true;
}

bool ReadFrom(ProbeSource* s, std::int32_t n, TraceRecord* out) {
    ProbeRecord r{};
    r.time = kUnread;
    s->read(n, &r);
    return Convert(r, out);
}

bool ReadLiveSample(std::int32_t n, TraceRecord* out) {
    ZbUserScope user(ZB_USER_METHOD);
    return ReadFrom(ZB_LiveSource(), n, out);
}

void LiveRead(std::int32_t n, TraceRecord* out) {
    *out = TraceRecord{};
    out->laneMask = -1;
    if (!ReadLiveSample(n, out)) return;
    TRACE_DecodeDisConfig(out, n, ReadLiveSample);
}

int LiveState(int limited) {
    ZbUserScope user(ZB_USER_METHOD);
    ZbProbe& p = ZB();
    p.id.state = g_mod.state;
    p.newRecording = g_mod.toRead;
    const int result = ZB_LiveSource()->state(limited);
    g_mod.toRead = p.newRecording;
    if (result == 1) {
        ++g_mod.generation;
        PullSettings();
    }
    return result;
}

bool ReadFileSample(std::int32_t n, TraceRecord* out) {
    ZbUserScope user(ZB_USER_METHOD);
    return ReadFrom(ZB_FileSource(), n, out);
}

void FileRead(std::int32_t n, TraceRecord* out) {
    *out = TraceRecord{};
    out->laneMask = -1;
    if (!ReadFileSample(n, out)) return;
    TRACE_DecodeDisConfig(out, n, ReadFileSample);
}

int FileState(int limited) {
    ZbUserScope user(ZB_USER_METHOD);
    return ZB_FileSource()->state(limited);
}

void RefreshLiveMarks(TraceSource*) {
    ZbUserScope user(ZB_USER_METHOD);
    ZB_RefreshLiveTimeMarks();
}

// The sources show the probe's record numbers and time marks.
void Bind(TraceSource& t, const ProbeSource* s) {
    t.firstRecord = s->first;
    t.lastRecord = s->last;
    t.refRecord = s->ref;
    t.zeroTime = s->origin;
    t.refTime = s->refTime;
    t.firstTime = s->firstTime;
    t.lastTime = s->lastTime;
}

void InitModule() {
    if (g_mod.member) return;
    AMOD_InitModule(g_mod, &kMember, LiveRead, LiveState, FileRead, FileState);
    ZbUserScope user(ZB_USER_METHOD);
    Bind(g_mod.live, ZB_LiveSource());
    Bind(g_mod.file, ZB_FileSource());
    g_mod.live.refreshMarks = RefreshLiveMarks;
    g_mod.state = ZB_NO_PROBE;
}

// ---- Commands -----------------------------------------------------------------------------------

// A set-up command of the probe's routines, on the method's settings.
int Setup(CommandValue keyword) {
    const CommandEntry* e = CBF_FindCommandEntry(ZB_AnalyzerTable(), reinterpret_cast<const char*>(keyword));
    return e->handler(e->value);
}

int ResetCommand(CommandValue) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    PROBE_Reset(0);
    AMOD_Init(g_mod);
    return 1;
}

// The files: SAVE and EXPORT only while off or stopped.
int FileCommand(CommandValue which) {
    const CommandHandler handlers[] = {ZB_SaveCommand, ZB_LoadCommand, ZB_ExportCommand};
    const int result = handlers[which](0);
    if (CBF_ExecuteMode()) g_mod.changed = true;
    return result;
}

constexpr std::uint32_t S = CMD_SUBCOMMAND;
#define DEVICE(k) reinterpret_cast<CommandValue>(k)
CommandEntry kTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {S, "", "DEFAULT", nullptr, 0, AMOD_NothingCommand, nullptr},
    {S, "L", "LIST", "  List   ", 0, TRACE_ListCommand, "zb:a.l"},
    {S, "SIZE", nullptr, "  SIZE   ", DEVICE("SIZE"), Setup, "zb:a.size"},
    {S, "M", "MODE", "  Mode   ", DEVICE("M"), Setup, "zb:a.m"},
    {S, "SEL", "SELECT", " SELect  ", DEVICE("SEL"), Setup, "zb:a.sel"},
    {S, "R", "RATE", "  Rate   ", DEVICE("R"), Setup, "zb:a.r"},
    {S, "SC", "SYNCCLOCK", "SyncClock", DEVICE("SC"), Setup, "zb:a.sc"},
    {S, "CSEL", "CSELECT", " CSELect ", DEVICE("CSEL"), Setup, "zb:a.cs"},
    {CMD_GROUP, "ASYNC", nullptr, "  ASYNC  ", DEVICE("ASYNC"), Setup, "zb:a.async"},
    {CMD_GROUP, "TSYNC", nullptr, "  TSYNC  ", DEVICE("TSYNC"), Setup, "zb:a.tsync"},
    {S, "TS", "TSELECT", " TSelect ", DEVICE("TS"), Setup, "zb:a.ts"},
    {S, "TW", "TWIDTH", " TWidth  ", DEVICE("TW"), Setup, "zb:a.tw"},
    {S, "TC", "TCOUNT", " TCount  ", DEVICE("TC"), Setup, "zb:a.tc"},
    {S, "TD", "TDELAY", " TDelay  ", DEVICE("TD"), Setup, "zb:a.td"},
    {S, "TPD", "TPREDELAY", "TPreDelay", DEVICE("TPD"), Setup, "zb:a.tpd"},
    {S, "TO", "TOUT", "  TOut   ", DEVICE("TO"), Setup, "zb:a.to"},
    {S, "P", "PROGRAM", " Program ", DEVICE("P"), Setup, "zb:a.p"},
    {S, "RP", "REPROGRAM", "ReProgram", DEVICE("RP"), Setup, "zb:a.rp"},
    {S, "XT", "XTRACK", " XTrack  ", DEVICE("XT"), Setup, "zb:a.xt"},
    {S, "DIS", "DISABLE", " DISable ", AMOD_CMD_DISABLE, AMOD_StateCommand, "zb:a.dis"},
    {S, "OFF", nullptr, "   OFF   ", AMOD_CMD_OFF, AMOD_StateCommand, "zb:a.off"},
    {S, "A", "ARM", "   Arm   ", AMOD_CMD_ARM, AMOD_StateCommand, "zb:a.a"},
    {S, "TRIGGER", nullptr, " TRIGGER ", AMOD_CMD_TRIGGER, AMOD_StateCommand, "zb:a.trigger"},
    {S, "B", "BREAK", "  Break  ", AMOD_CMD_BREAK, AMOD_StateCommand, "zb:a.b"},
    {S, "I", "INIT", "  Init   ", AMOD_CMD_INIT, AMOD_StateCommand, "zb:a.i"},
    {S, "TEST", nullptr, "  TEST   ", AMOD_CMD_TEST, AMOD_StateCommand, "zb:a.test"},
    {S, "AA", "AUTOARM", " AutoArm ", AMOD_AUTOARM, AMOD_SwitchCommand, "zb:a.aa"},
    {S, "AI", "AUTOINIT", "AutoInit ", AMOD_AUTOINIT, AMOD_SwitchCommand, "zb:a.ai"},
    {S, "ATEST", "AUTOTEST", "AutoTEST ", AMOD_AUTOTEST, AMOD_SwitchCommand, "zb:a.atest"},
    {CMD_GROUP, "STAT", "STATISTIC", "STATistic", 0, TRACE_StatisticGroup, "zb:a.stat"},
    {CMD_GROUP, "COV", "COVERAGE", "COVerage ", 0, TRACE_CoverageGroup, "zb:a.cov"},
    {CMD_GROUP, "DISC", "DISCONFIG", "DisConfig", 0, TRACE_DisConfigGroup, "zb:a.disconfig"},
    {S, "REF", nullptr, "   REF   ", 0, TRACE_RefCommand, "zb:a.ref"},
    {S, "T", "TIMING", " Timing  ", 0, TRACE_TimingCommand, "zb:a.t"},
    {CMD_GROUP, "C", "CHART", "  Chart  ", 0, TRACE_ChartCommand, "zb:a.c"},
    {S, "V", "VIEW", "  View   ", 0, TRACE_ViewCommand, "zb:a.v"},
    {S, "G", "GET", "   Get   ", TRACE_KIND_PROBE, TRACE_GetCommand, "zb:a.g"},
    {S, "GOTO", nullptr, "  GOTO   ", 0, TRACE_GotoCommand, "zb:a.goto"},
    {S, "F", "FIND", "  Find   ", 0, TRACE_FindCommand, "zb:a.f"},
    {S, "FA", "FINDALL", " FindAll ", 0, TRACE_FindAllCommand, "zb:a.fa"},
    {S, "CP", "COMPARE", " ComPare ", 0, TRACE_CompareCommand, "zb:a.cp"},
    {CMD_GROUP, "PROTO", "PROTOCOL", "PROTOcol ", 0, PROTO_Group, "zb:a.proto"},
    {S, "SAVE", nullptr, "  SAVE   ", 0, FileCommand, "zb:a.save"},
    {S, "LOAD", nullptr, "  LOAD   ", 1, FileCommand, "zb:a.load"},
    {S, "EXPORT", nullptr, " EXPORT  ", 2, FileCommand, "zb:a.export"},
    {S, "RES", "RESET", "  RESet  ", 0, ResetCommand, "zb:a.res"},
    {CMD_INCLUDE, nullptr, nullptr, nullptr, 0, nullptr, "timectrl"},   // the timing analyser's settings
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
#undef DEVICE

CommandEntry* Table() {
    kTable[sizeof kTable / sizeof kTable[0] - 2].value = CBF_TableValue(ZBTA_TimingCommands());
    return kTable;
}

void InstallTraits() {
    ZbUserScope user(ZB_USER_METHOD);
    ZB_Traits() = ZbUserTraits{PROBE_Lock, Table, "P.", TraitOff, TraitInit, TraitArm};
}

}  // namespace

AmodModule& PROBE_Module() {
    InitModule();
    return g_mod;
}

void PROBE_SelectSources() {
    InitModule();
    AMOD_EnterGroup(g_mod);
}

int PROBE_Group(CommandValue) {
    InitModule();
    MethodScope scope;
    TakeHeld();
    Push();
    AMOD_EnterGroup(g_mod);
    return CBF_DispatchGroup(CBF_TableValue(Table()));
}

int PROBE_RunCommand(const char* keyword) {
    InitModule();
    MethodScope scope;
    TakeHeld();
    Push();
    AMOD_EnterGroup(g_mod);
    return TRACE_RunMethodCommand(Table(), keyword);
}

int PROBE_Present() {
    InitModule();
    TakeHeld();
    return (g_mod.state & ZB_UNAVAILABLE) ? 0 : 1;
}

void PROBE_Reset(int kind) {
    InitModule();
    InstallTraits();
    {
        ZbUserScope user(ZB_USER_METHOD);
        ZB().id.state = g_mod.state;
        ZB_ResetDeviceSettings(kind);
        PullAll();
        AMOD_AllocateTables(g_mod);
        PullSettings();
        AMOD_ClearHistory(g_mod);
    }
    TakeHeld();
    const bool present = !(g_mod.state & ZB_UNAVAILABLE);
    TRACE_EnableMethod(TRACE_METHOD_PROBE, g_mod.state != ZB_NO_PROBE);
    CBF_DisableCommand(EMU_DebuggerStoreItems(), "PROBE", g_mod.state == ZB_NO_PROBE ? 1 : 0);
    if (present) PROBE_Lock(0);
}

int PROBE_Store(CommandValue part) {
    InitModule();
    MethodScope scope;
    return ZB_StoreAnalyzer(part);
}

void PROBE_Lock(int on) {
    CBF_LockCommand(TRACE_CommandTable(), "PROBE", on);
    CBF_LockCommand(TRACE_CommandTable(), "POD", on);
    CBF_DisableCommand(EMU_DebuggerStoreItems(), "PROBE", on);
    CBF_DisableCommand(EMU_DebuggerStoreItems(), "PULSEP", on);
    if (on) g_mod.state = ZB_HELD;
    else if (g_mod.state == ZB_HELD) g_mod.state = ZB_DISABLED;
}

int PROBE_ReadLiveInputs(TraceRecord* out) {
    InitModule();
    ZbUserScope user(ZB_USER_METHOD);
    ZbProbe& p = ZB();
    if (p.s.rateMode == ZB_RATE_MUX || AMOD_Unavailable(g_mod)) return 0;
    p.id.state = g_mod.state;
    ZB_PollStatus(nullptr);
    *out = TraceRecord{};
    std::memcpy(out->data, &p.levels, kLaneBytes);
    std::memcpy(out->raw, &p.levels, kLaneBytes);
    std::memcpy(out->raw + kLaneBytes, &p.activity, kLaneBytes);
    p.activity = 0;
    out->time = TRACE_NO_TIME;
    out->status[0] = PROBE_METHOD_KIND_BYTE;
    out->status[1] = PROBE_LIVE_INPUTS_ORIGIN;
    out->laneMask = 0xFF;
    out->width = kLaneBytes;
    return 1;
}

void PROBE_AutoArmOnGo() {
    InitModule();
    TakeHeld();
    AMOD_AutoArmOnGo(g_mod);
}
void PROBE_AutoStopOnBreak() {
    InitModule();
    AMOD_AutoStopOnBreak(g_mod);
}
void PROBE_PollWhileRunning() {
    InitModule();
    AMOD_PollWhileRunning(g_mod);
}
void PROBE_StatePolled() {
    InitModule();
    AMOD_ReportStateChange(g_mod);
}
void PROBE_SuspendAutoTest() {
    InitModule();
    AMOD_SuspendAutoTest(g_mod);
}

void PROBE_ResetForTests() {
    g_mod = AmodModule{};
    InitModule();
    InstallTraits();
    PROBE_Lock(0);
    g_mod.state = ZB_NO_PROBE;
    TRACE_EnableMethod(TRACE_METHOD_PROBE, false);
}
