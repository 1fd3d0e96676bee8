/*
 * Runs the live trace recording: its settings and state, the commands that change them, and the
 * trace source through which the rest of the program reads the records. Everything hangs on one
 * state object, and the source's cells point into it. Arming, stopping and clearing change the
 * state and flag new data; the next state query takes the flag, drops what was derived from the
 * old records and renews the record range. Most steps branch by who records: trace modules on a
 * bus, a controller with its own trace memory, or the simulator's ring. The hooks for go, poll and
 * break arm, watch and stop the recording by the automatic settings.
 */
#include "trace/analyzer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "core/args.h"
#include "core/error.h"
#include "core/services.h"
#include "core/store.h"
#include "cpu/iss.h"
#include "debug/breakpoints.h"
#include "debug/device.h"
#include "debug/mmu.h"
#include "debug/target_groups.h"
#include "link/backend.h"
#include "link/emu_state.h"
#include "link/target.h"
#include "sim/memmap.h"
#include "sim/trace_rings.h"
#include "sym/sym.h"
#include "trace/access_class.h"
#include "trace/analyzer_inputs.h"
#include "trace/analyzer_xtrack.h"
#include "trace/analysis/statistic.h"
#include "trace/coverage/coverage.h"
#include "trace/cts/cts.h"
#include "trace/display/view.h"
#include "trace/trace_file.h"
#include "trace/module_hooks.h"
#include "trace/names.h"
#include "trace/search/search.h"
#include "trace/item_ops.h"
#include "trace/list.h"
#include "trace/protocol/commands.h"
#include "trace/state_window.h"
#include "trace/profile/profile.h"
#include "trace/timing/timing_window.h"
#include "trace/sources/ring.h"
#include "trace/sources/module_bus.h"
#include "trace/sources/upload.h"
#include "trace/trigger_ram.h"
#include "win/msgline.h"

namespace {

constexpr int kLevelNameLength = 255;
// Used by ANA_SamplePC, which gives up after this many failed attempts.
constexpr int kPcSampleTries = 20;
// The class a sampled program counter is translated from when the MMU is on.
constexpr std::uint32_t kPhysicalProgramClass = 0x51000000u;
constexpr std::uint32_t kPortRingStandin = 65536;

// The live source keeps addresses of these members, so the object must stay where it is; resets
// assign new contents to it.
struct Analyzer {
    AnalyzerSettings s;
    // Records the trace memory can hold; the SIZE setting may be smaller and then decides how many
    // are shown.
    std::uint32_t capacity = 0;
    bool firstResetDone = false;
    bool armAtStart = false;
    bool running = false;
    // Set when a recording is armed on a controller, stopped or cleared, and taken back by the
    // query that hands the new range to the readers.
    bool newData = false;
    bool depthKnown = false;   // the emulator's trace depth was asked for
    // The live source's cells.
    std::int32_t first = 1, last = 0, ref = 0, current = 0, currentSet = 0;
    std::uint64_t zeroTime = TRACE_NO_TIME, refTime = TRACE_NO_TIME, firstTime = TRACE_NO_TIME,
                  lastTime = TRACE_NO_TIME;
    // One bit per record of the capacity, reached by its user through the live source; null until
    // there is one.
    std::uint8_t* marks = nullptr;
    std::uint8_t marksFlag = 0;
    std::uint32_t marksUsers = 0, prepFlags = 0;
};
Analyzer g_ana;

// Records in the ring the current numbering shows: Stack and Leach keep the oldest SIZE records,
// Fifo the newest.
std::uint32_t ShownRecords() {
    // The ring can hold more than the set size: with 5000 records and a size of 1000 the result is
    // 1000, with 300 records it is 300.
    std::uint32_t count = 0;
    SIM_TraceRingRange(&count);
    return count < g_ana.s.size ? count : g_ana.s.size;
}

// Three records are numbered -3 to -1 in Fifo mode, with -1 the newest, and 1 to 3 in the other
// modes, with 1 the oldest. With no records, last lies one below first in both numberings, which
// readers see as an empty range.
void TakeOverRange() {
    const std::int32_t n = static_cast<std::int32_t>(ShownRecords());
    if (g_ana.s.fifoMode == ANA_FIFO) {
        g_ana.first = -n;
        g_ana.last = -1;
        if (n == 0) g_ana.first = 0;
    } else {
        g_ana.first = 1;
        g_ana.last = n;
    }
}

void ReadSimRecord(std::int32_t n, TraceRecord* out);

// The VOTH emulator keeps its trace memory in the controller, which records at go by itself.
bool Voth() { return (LINK_SystemKind() & SK_VOTH) != 0; }
// So does the ring kind, whose trace memory comes up in coded blocks.
bool Ring() { return ANA_RingKind(); }
bool ControllerTrace() { return Voth() || Ring(); }
int QueryUploadState();
int QueryModuleBusState();

// Returns -1 while the records cannot be read, 0 when nothing is new and 1 when a new range was
// taken over. Controller and module traces answer through their own queries; the rest of the
// function is for the simulator's ring.
int QuerySimState(int) {
    if (Voth()) return QueryUploadState();
    if (Ring()) return ANA_RingQueryState(ANA_LiveSource(), &g_ana.newData);
    if (ANA_ModuleBusPresent()) return QueryModuleBusState();
    if (g_ana.s.state == ANA_ARM || g_ana.s.state == ANA_TRIGGER) {
        // Not readable while recording, but the range grows with the records so far.
        TakeOverRange();
        return -1;
    }
    if (!g_ana.newData) return 0;
    g_ana.newData = false;
    // The same record numbers are about to mean other records, so marks, time marks and caches
    // built on them go first.
    ANA_InvalidateTraceData();
    TakeOverRange();
    // Each bus cycle takes the port state of its time from the port ring that followed it.
    std::uint32_t count = 0;
    SIM_TraceRingRange(&count);
    // The index covers the whole ring and not just the shown part. The check for zero keeps count
    // - 1 from wrapping around.
    if (count) SIM_TraceRingBuildIndex(0, count - 1);
    return 1;
}

// Filled by position, so the order has to follow the members of TraceSource. The cells are
// addresses within g_ana: a change there is seen by the readers at once, without copying.
TraceSource g_live = {1, TRACE_KIND_ANALYZER, 0, &g_ana.first, &g_ana.last, &g_ana.ref, ReadSimRecord,
                      QuerySimState, &g_ana.current, &g_ana.currentSet, nullptr, &g_ana.zeroTime,
                      &g_ana.refTime, &g_ana.firstTime, &g_ana.lastTime, &g_ana.marks, &g_ana.marksFlag,
                      &g_ana.marksUsers, &g_ana.capacity, &g_ana.prepFlags, &g_ana.s.size};

// A write by a model counts as a data write; whatever is neither a fetch nor a write is taken as a
// data read.
std::uint32_t CycleClassOf(std::uint32_t kind) {
    switch (kind) {
        case SIM_FETCH: return TRACE_CYCLE_PROGRAM;
        case SIM_DATA_WRITE:
        case SIM_MODEL_WRITE: return TRACE_CYCLE_DATA | TRACE_CYCLE_WRITE;
        default: return TRACE_CYCLE_DATA;
    }
}

// Once the emulator is up its trace depth is the capacity.
void EnsureDepth() {
    // Nothing is asked before the system is up. The flag is set ahead of the question, so a depth
    // of 0 leaves the capacity as it is and is not asked for again until the trace is configured
    // anew.
    if (g_ana.depthKnown || EMU_State().systemState == 0) return;
    g_ana.depthKnown = true;
    if (const std::uint32_t depth = ANA_QueryTraceDepth()) g_ana.capacity = depth;
}

int QueryUploadState() {
    EnsureDepth();
    const bool armed = g_ana.s.state == ANA_ARM || g_ana.s.state == ANA_TRIGGER;
    // New data is held back while the recording runs. The flag falls only when the upload reports
    // 1, so any other answer leaves it for the next query.
    const int r = ANA_UploadQueryState(&g_live, !armed && g_ana.newData);
    if (r == 1) g_ana.newData = false;
    return r;
}

int QueryModuleBusState() {
    const int r = ANA_ModuleBusQueryState(&g_live, g_ana.newData);
    if (r == 1) g_ana.newData = false;
    return r;
}

// Fills a record of the live trace by its number. The simulator's raw values are copied first and
// then decoded in place; a number outside the range yields a zeroed record without a time.
void ReadSimRecord(std::int32_t n, TraceRecord* out) {
    if (Voth()) return ANA_UploadReadRecord(&g_live, n, out);
    if (Ring()) return ANA_RingReadRecord(ANA_LiveSource(), n, out);
    if (ANA_ModuleBusPresent()) return ANA_ModuleBusReadRecord(&g_live, n, out);
    std::memset(out, 0, sizeof *out);
    out->time = TRACE_NO_TIME;
    out->laneMask = -1;
    const std::int64_t age = ANA_AgeOf(n);
    SimTraceRecord sim;
    // The sign has to be tested before the cast, which would turn -1 into a huge ring position.
    if (age < 0 || SIM_TraceReadRecord(static_cast<std::uint32_t>(age), &sim) < 0) return;
    out->rawAddress = sim.address;
    std::memcpy(out->rawData, sim.data, sizeof out->rawData);
    out->time = sim.timeStamp;
    out->status[0] = 1;
    out->status[1] = 0x6F;
    // Decoding reads cycle kind, size and lanes from these bytes and not from the simulator's
    // record. The lane mask goes in inverted: 0xF0 is stored as 0x0F.
    out->status[2] = static_cast<std::uint8_t>(sim.cycleClass);
    out->status[3] = static_cast<std::uint8_t>(sim.size);
    out->status[4] = static_cast<std::uint8_t>(~sim.laneMask);
    // The port state at the cycle: what the port lines and the named words read.
    std::memcpy(out->raw, sim.ports[0], sizeof sim.ports[0]);
    std::memcpy(out->aux, sim.ports[1], sizeof sim.ports[1]);
    out->secondAddress = AddressValue{0, 0xFFFFFFFFu};
    ANA_DecodeSimRecord(out);
    // Has to follow the decoding, which fills in both the cycle class tested here and the address
    // looked up. Data cycles get no breakpoint marks.
    if (out->cycleClass & TRACE_CYCLE_PROGRAM) out->status[TRACE_FLAG_BYTE] = ANA_BreakpointMarks(out->address, 1);
}

// The simulator's ring follows the state: recording while armed, Stack stopping when full.
void ControlSimulatorTrace(bool record) {
    SIM_TraceRingSelect(record ? 1 : 0, g_ana.s.fifoMode != ANA_FIFO ? 1 : 0);
}

// Notices that a Stack or Leach recording has ended, either at the set size or because the ring
// stopped by itself. It runs at polls and breaks, so more than SIZE records may be there by then;
// the numbering still shows the oldest ones. A Fifo recording does not end here.
void CheckSimTraceFill() {
    if (ANA_ModuleBusPresent()) return static_cast<void>(ANA_ModuleBusPoll());
    std::uint32_t count = 0;
    const int recording = SIM_TraceRingRange(&count);
    if (g_ana.s.fifoMode != ANA_FIFO && (count >= g_ana.s.size || !recording)) {
        ControlSimulatorTrace(false);
        g_ana.s.state = ANA_BREAK;
        g_ana.newData = true;
    }
}

void MarkWindows() { TRACE_MarkListsForUpdate(); }

// Called after EndAndExecute, so a missing analyzer is an error only when the command is really
// carried out.
void RaiseAbsent() {
    if (!ANA_Present()) CBF_RaiseError("!!no Analyzer");
}

// The handlers read their arguments first and call this next. On 0 they must return before they
// change a setting or touch the recording.
int EndAndExecute() {
    CBF_EndOfArguments();
    return CBF_ExecuteMode();
}

int DisableCommand(CommandValue) {
    if (!EndAndExecute()) return 0;
    RaiseAbsent();
    ANA_StopRecording(0);
    // Set after the stop, which turns a state other than disable into off. Once set, later stops
    // keep it and the automatic arming passes it by; an explicit Arm still goes through.
    g_ana.s.state = ANA_DISABLE;
    MarkWindows();
    return 1;
}
int OffCommand(CommandValue) {
    if (!EndAndExecute()) return 0;
    RaiseAbsent();
    ANA_StopRecording(0);
    return 1;
}
int ArmCommand(CommandValue) {
    if (!EndAndExecute()) return 0;
    RaiseAbsent();
    ANA_Arm(0, 0);
    return 1;
}
int InitCommand(CommandValue) {
    if (!EndAndExecute()) return 0;
    RaiseAbsent();
    ANA_RecordingOff();
    return 1;
}
// Clears the old recording and arms with the test flag set, which ANA_Arm passes on in the
// controller's configuration; the simulator's ring makes no difference between the two ways of
// arming.
int TestCommand(CommandValue) {
    if (!EndAndExecute()) return 0;
    RaiseAbsent();
    ANA_StopRecording(0);
    ANA_RecordingOff();
    ANA_Arm(0, 1);
    return 1;
}

// The index is the value in the command tables: 0 to 3 from the AUTO commands, 4 to 7 from the
// mode flags. A change in this order has to be made in both tables, and v must stay within 0 to 7.
std::uint8_t* FlagOf(CommandValue v) {
    AnalyzerSettings& s = g_ana.s;
    std::uint8_t* flags[] = {&s.autoArm, &s.autoInit, &s.autoTest, &s.autoStart,
                             &s.poststore, &s.posttrace, &s.prepost, &s.slave};
    return flags[v];
}
// PC [ON|OFF]: the PC-sampling switch, told after every use; without an argument, the program
// counter sampled now with the function it lies in.
int PcCommand(CommandValue) {
    CBF_SkipBlanks();
    std::uint8_t value = g_ana.s.pcSampling;
    const bool given = !CBF_AtArgumentEnd() && CBF_ReadOnOff(&value);
    if (!EndAndExecute()) return 0;
    if (given) {
        g_ana.s.pcSampling = value;
        MarkWindows();
    }
    WIN_PrintInfo(g_ana.s.pcSampling ? "analyzer PC is on" : "analyzer PC is off");
    AddressValue pc;
    // Switching ON or OFF ends here without a sample. A sample that fails prints nothing more and
    // is no error.
    if (given || !ANA_SamplePC(&pc)) return 1;
    char text[600] = {};
    const int n = EMU_FormatAddressFixed(text, pc);
    // The address is copied out because the function's name is formatted into the same buffer
    // next. A negative length is taken as empty, as the cast would make it huge.
    std::string line(text, static_cast<std::size_t>(std::max(n, 0)));
    SYM_FormatAddressFunction(text, pc.offset);
    WIN_PrintInfo((line + "  " + text).c_str());
    return 1;
}

// FREQUENCY [<frequency>]: the sample clock; none clears it.
int FrequencyCommand(CommandValue) {
    std::uint64_t hertz = 0;
    if (!CBF_AtArgumentEnd()) CBF_ReadFrequencyArg(&hertz);
    if (!EndAndExecute()) return 0;
    g_ana.s.frequency = hertz;
    // Whole trace time units per sample, the fraction dropped; a frequency of 0 must not reach the
    // division.
    if (hertz) g_ana.s.samplePeriod = TRACE_UNITS_PER_SECOND / hertz;
    return 1;
}

int AutoCommand(CommandValue v) {
    // AutoTest doubles as a countdown and can stand at 2 or 3, so the preset is brought down to 0
    // or 1 before the switch is read.
    std::uint8_t value = *FlagOf(v) != 0;
    CBF_ReadOnOff(&value);
    if (!EndAndExecute()) return 0;
    *FlagOf(v) = value;
    MarkWindows();
    return 1;
}

const CommandEntry kSizePrompt[] = {
    {CMD_REMEMBER, nullptr, nullptr, "<records>", 0, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
// Sets how many records are kept. A size within the capacity only changes the setting; a larger
// one makes the simulator's ring grow, which controller and module traces cannot do.
int SizeCommand(CommandValue) {
    CBF_SkipBlanks();
    if (CBF_AtArgumentEnd()) {
        CBF_EndOfArguments();
        return 1;
    }
    CBF_ReadNumberArg(kSizePrompt);
    const std::int64_t v = CBF_Result().value.i;
    if (!EndAndExecute()) return 0;
    RaiseAbsent();
    if (v < 2) CBF_RaiseError("##cbf_valtoosmall");
    if (v > static_cast<std::int64_t>(ANA_SIM_SIZE_LIMIT - 1)) CBF_RaiseError("##cbf_valtoolarge");
    const std::uint32_t size = static_cast<std::uint32_t>(v);
    if ((ControllerTrace() || ANA_ModuleBusPresent()) && size > g_ana.capacity) CBF_RaiseError("##cbf_valtoolarge");
    if (size > g_ana.capacity) {
        // The recording has to end before its ring is replaced.
        ANA_StopRecording(0);
        SIM_SetTraceDepths(size, 0);
        SIM_ResizeTraceRing();
        // Success shows only in the capacity the ring has afterwards. On failure the old depth is
        // put back before the error is raised, so that depth and g_ana.capacity agree again.
        if (SIM_TraceRingCapacity() < size) {
            SIM_SetTraceDepths(g_ana.capacity, 0);
            CBF_RaiseError("!!FATAL ERROR: out of memory");
        }
        g_ana.capacity = size;
        // The record bitmap was sized for the old capacity: its owner sizes it anew at its next use.
        g_ana.marks = nullptr;
        g_ana.marksFlag = 0;
    }
    g_ana.s.size = g_ana.s.depthLimit = size;
    // The old records were numbered and cut off by the old size, so they are discarded.
    ANA_RecordingOff();
    return 1;
}

// The trigger delay counts records within the recording's depth, and the next start programs it.
int TDelayCommand(CommandValue v) {
    // Handed over before the argument is read, and so also when the command is then not carried
    // out.
    EMU_TraceDepth() = g_ana.s.depthLimit;
    if (!EMU_TriggerDelayCommand(v) || !CBF_ExecuteMode()) return 0;
    if (ANA_Present()) ANA_RecordingOff();
    MarkWindows();
    return 1;
}

// One handler for two settings: values 0 to 2 choose the buffer mode, 3 to 5 the trace kind less
// 3, so BUSTRACE gives 0 and FLOWTRACE 2. The recording is stopped under the old mode and cleared
// under the new one, since Fifo numbers its records differently.
int ModeValue(CommandValue v) {
    if (!EndAndExecute()) return 0;
    ANA_StopRecording(0);
    if (v < 3) g_ana.s.fifoMode = static_cast<std::uint8_t>(v);
    else g_ana.s.traceKind = static_cast<std::uint8_t>(v - 3);
    ANA_RecordingOff();
    MarkWindows();
    g_ana.s.recordMask = g_ana.s.slave ? 2 : 0;
    return 1;
}
int ModeFlag(CommandValue v) {
    std::uint8_t value = *FlagOf(v) != 0;
    CBF_ReadOnOff(&value);
    if (!EndAndExecute()) return 0;
    ANA_StopRecording(0);
    *FlagOf(v) = value;
    MarkWindows();
    // Changing Poststore or PostTrace also discards the recording; PrePost and SLAVE only stop it.
    if (v == 4 || v == 5) ANA_RecordingOff();
    g_ana.s.recordMask = g_ana.s.slave ? 2 : 0;
    return 1;
}

constexpr std::uint32_t K = CMD_SUBCOMMAND, KD = CMD_SUBCOMMAND | CMD_DISABLED, KH = CMD_SUBCOMMAND | CMD_HIDDEN;
// A value has its meaning only together with its handler: 4 is the clock trace for ModeValue but
// Poststore for ModeFlag.
const CommandEntry kModeTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "F", "FIFO", "  Fifo   ", ANA_FIFO, ModeValue, nullptr},
    {K, "S", "STACK", "  Stack  ", ANA_STACK, ModeValue, nullptr},
    {K, "L", "LEACH", "  Leach  ", ANA_LEACH, ModeValue, nullptr},
    {KD, "P", "PRESTORE", "Prestore ", 4, ModeFlag, nullptr},
    {K, "SLAVE", nullptr, "  SLAVE  ", 7, ModeFlag, nullptr},
    {KH, "PREPOST", nullptr, " PrePost ", 6, ModeFlag, nullptr},
    {K, "PRESTORE", nullptr, nullptr, 4, ModeFlag, nullptr},
    {K, "P", "POSTSTORE", "Poststore", 4, ModeFlag, nullptr},
    {K, "PRETRACE", nullptr, nullptr, 5, ModeFlag, nullptr},
    {K, "PT", "POSTTRACE", "PostTrace", 5, ModeFlag, nullptr},
    {K, "BT", "BUSTRACE", "BusTrace ", 3, ModeValue, nullptr},
    {KD, "CT", "CLOCKTRACE", "ClockTrace", 4, ModeValue, nullptr},
    {KD, "FT", "FLOWTRACE", "FlowTrace", 5, ModeValue, nullptr},
    {K, "B", "BUS", nullptr, 3, ModeValue, nullptr},
    {K, "C", "CLOCK", nullptr, 4, ModeValue, nullptr},
    {K, "FT", "FLOWT", nullptr, 5, ModeValue, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
int ModeGroup(CommandValue) { return CBF_ReadKeywordAndRun(kModeTable); }

// UPLOADTEST: the upload rate of the controller's trace (other kinds upload nothing).
int UploadTestCommand(CommandValue) {
    if (!EndAndExecute()) return 0;
    RaiseAbsent();
    if (!ControllerTrace()) return 1;
    const std::uint32_t ms = Ring() ? ANA_RingUploadTest() : ANA_UploadTest();
    // Faster than the tick: as if it took one.
    const std::uint64_t rate = std::uint64_t{ANA_UPLOAD_TEST_RECORDS} * 1000 / std::max<std::uint32_t>(ms, 1);
    char text[64];
    std::snprintf(text, sizeof text, "%u msec, %llu records/sec", ms, static_cast<unsigned long long>(rate));
    WIN_PrintInfo(text);
    return 1;
}

// Needs no analyzer: without one the settings still return to their defaults.
int ResetCommand(CommandValue) {
    if (!EndAndExecute()) return 0;
    ANA_ResetAnalyzer();
    return 1;
}

const CommandEntry kLevelPrompt[] = {{CMD_REMEMBER, nullptr, nullptr, " <level> ", 0, nullptr, nullptr},
                                     {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr}};
// LeVel [<level>]: a level of the trigger program, looked up by its name.
int LevelCommand(CommandValue) {
    char name[kLevelNameLength + 1] = {};
    CBF_ReadWordArg(kLevelNameLength, kLevelPrompt, name);
    if (!EndAndExecute()) return 0;
    // No name at all passes; a given one has to be known to the trigger program.
    if (name[0] && ANA_FindLevel(name) < 0) CBF_RaiseError("##ana_lvlnfd");
    return 1;
}

int StateCommand(CommandValue) {
    if (!EndAndExecute()) return 0;
    RaiseAbsent();
    return ANA_StateWindow();
}

constexpr std::uint32_t S = CMD_SUBCOMMAND;
// An empty table that keeps the include entry below valid until ANA_Group puts the trigger
// program's own table there.
const CommandEntry kNoTriggerCommands[] = {{0, nullptr, nullptr, nullptr, 0, nullptr, nullptr}};
#define ANA_KEY(k) "emu:a." k
// Not constant, because ANA_Group rewrites the include entry and locks commands in it. The values
// of the four AUTO commands are indexes into FlagOf, and the last entry with flags 0 ends every
// walk over the table.
CommandEntry kAnalyzerTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {S, "", "STATE", "  state  ", 0, StateCommand, ANA_KEY("state")},
    {S, "L", "LIST", "  List   ", 0, TRACE_ListCommand, ANA_KEY("list")},
    {S, "LC", "LISTCTS", "         ", TRACE_LIST_CPU_STATE, TRACE_ListCommand, ANA_KEY("l")},
    {S, "CTS", nullptr, "   CTS   ", 0, CTS_Group, "emu:a.cts"},
    {S, "SIZE", nullptr, "  SIZE   ", 0, SizeCommand, ANA_KEY("size")},
    {CMD_GROUP, "M", "MODE", "  Mode   ", 0, ModeGroup, ANA_KEY("mode")},
    {S, "PC", nullptr, "   PC    ", 0, PcCommand, ANA_KEY("pc")},
    {S, "ACCESS", nullptr, " ACCESS  ", 0, ANA_AccessCommand, ANA_KEY("access")},
    {S, "FREQUENCY", nullptr, "FREQUENCY", 0, FrequencyCommand, ANA_KEY("frequency")},
    {S, "XT", "XTRACK", " XTrack  ", 0, ANA_XTrackCommand, ANA_KEY("xtrack")},
    {S, "DIS", "DISABLE", " DISable ", 0, DisableCommand, ANA_KEY("disable")},
    {S, "OFF", nullptr, "   OFF   ", 0, OffCommand, ANA_KEY("off")},
    {S, "A", "ARM", "   Arm   ", 0, ArmCommand, ANA_KEY("arm")},
    {S, "I", "INIT", "  Init   ", 0, InitCommand, ANA_KEY("init")},
    {S, "TEST", nullptr, "  TEST   ", 0, TestCommand, ANA_KEY("test")},
    {S, "AA", "AUTOARM", " AutoArm ", 0, AutoCommand, ANA_KEY("autoarm")},
    {S, "AI", "AUTOINIT", "AutoInit ", 1, AutoCommand, ANA_KEY("autoinit")},
    {S, "ATEST", "AUTOTEST", "AutoTEST ", 2, AutoCommand, ANA_KEY("autotest")},
    {S, "AS", "AUTOSTART", "AutoStart", 3, AutoCommand, ANA_KEY("autostart")},
    {CMD_GROUP, "STAT", "STATISTIC", "STATistic", 0, TRACE_StatisticGroup, ANA_KEY("stat")},
    {CMD_GROUP, "COV", "COVERAGE", "COVerage ", 0, TRACE_CoverageGroup, ANA_KEY("cov")},
    {S, "REF", nullptr, "   REF   ", 0, TRACE_RefCommand, ANA_KEY("ref")},
    {S, "PRO", "PROFILE", " PROfile ", PROF_ANALYZER, PROF_Command, ANA_KEY("pro")},
    {S, "T", "TIMING", " Timing  ", 0, TRACE_TimingCommand, ANA_KEY("t")},
    {CMD_GROUP, "C", "CHART", "  Chart  ", 0, TRACE_ChartCommand, ANA_KEY("c")},
    {S, "V", "VIEW", "  View   ", 0, TRACE_ViewCommand, ANA_KEY("v")},
    {S, "G", "GET", "   Get   ", TRACE_LIVE_ANALYZER, TRACE_GetCommand, ANA_KEY("g")},
    {S, "GOTO", nullptr, "  GOTO   ", 0, TRACE_GotoCommand, ANA_KEY("goto")},
    {S, "F", "FIND", "  Find   ", 0, TRACE_FindCommand, ANA_KEY("f")},
    {S, "FS", "FINDSET", " FindSet ", 1, TRACE_FindCommand, ANA_KEY("fs")},
    {S, "FA", "FINDALL", " FindAll ", 0, TRACE_FindAllCommand, ANA_KEY("fa")},
    {S, "CP", "COMPARE", " ComPare ", 0, TRACE_CompareCommand, ANA_KEY("cp")},
    {S, "SAVE", nullptr, "  SAVE   ", 0, ANA_SaveCommand, ANA_KEY("save")},
    {S, "LOAD", nullptr, "  LOAD   ", 0, ANA_LoadCommand, ANA_KEY("load")},
    {S, "EXPORT", nullptr, " EXPORT  ", 0, ANA_ExportCommand, ANA_KEY("export")},
    {S, "PLOAD", nullptr, "  PLOAD  ", 0, ANA_PloadCommand, ANA_KEY("pload")},
    // Without a label: typed, never offered.
    {S, "PLOAD2", nullptr, nullptr, 0, ANA_PloadCommand, ANA_KEY("pload")},
    {S, "UPLOADTEST", nullptr, nullptr, 0, UploadTestCommand, nullptr},
    {CMD_GROUP, "PROTO", "PROTOCOL", "PROTOcol ", 0, PROTO_Group, ANA_KEY("proto")},
    {S, "TD", "TDELAY", " TDelay  ", 0, TDelayCommand, ANA_KEY("td")},
    {S, "TH", "THRESHOLD", "THreshold", 0, ANA_ThresholdCommand, ANA_KEY("th")},
    {S, "TERM", "TERMINATION", "  TERM   ", 0, ANA_TerminationCommand, ANA_KEY("term")},
    {S, "RES", "RESET", "  RESet  ", 0, ResetCommand, ANA_KEY("reset")},
    {S, "LV", "LEVEL", "  LeVel  ", 0, LevelCommand, ANA_KEY("lv")},
    // The trigger program's commands (P, RP and the hidden tuning ones).
    {CMD_INCLUDE, nullptr, nullptr, " Program ", CBF_TableValue(kNoTriggerCommands), nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
#undef ANA_KEY

}  // namespace

bool ANA_TriggerUnitPresent() { return Voth(); }
bool ANA_Present() { return (LINK_SystemKind() & (SK_SIMULATOR | SK_VOTH | SK_CONTROLLER37)) != 0 || ANA_ModuleBusPresent(); }
AnalyzerSettings& ANA_Settings() { return g_ana.s; }
std::uint32_t ANA_Capacity() { return g_ana.capacity; }
TraceSource* ANA_LiveSource() { return &g_live; }

// Converts a record number to its distance from the newest record, which is 0. In Fifo mode -1
// gives 0 and -3 gives 2. Otherwise the count matters: with 1005 records in the ring, number 1 has
// age 1004 and number 1000 has age 5. Numbers outside the shown range give -1.
std::int64_t ANA_AgeOf(std::int32_t n) {
    if (n < g_ana.first || n > g_ana.last) return -1;
    std::uint32_t count = 0;
    SIM_TraceRingRange(&count);
    if (g_ana.s.fifoMode == ANA_FIFO) return -static_cast<std::int64_t>(n) - 1;
    return static_cast<std::int64_t>(count) - n;
}

// Works from the raw address, the raw data and the status bytes alone, so a record that carries
// these can be decoded without the simulator's ring. The class comes first because it decides
// between program and data address.
void ANA_DecodeSimRecord(TraceRecord* r) {
    std::memcpy(r->data, r->rawData, sizeof r->data);
    r->cycleClass = CycleClassOf(r->status[2]);
    r->laneMask = r->status[4];
    r->width = r->status[3];
    const std::uint32_t access = (r->cycleClass & TRACE_CYCLE_PROGRAM) ? TRACE_ACCESS_P : TRACE_ACCESS_D;
    r->address = r->logicalAddress = AddressValue{r->rawAddress, access};
    r->altAddress = AddressValue{0, 0xFFFFFFFFu};
}

std::uint8_t ANA_BreakpointMarks(AddressValue address, int bytes) {
    // The marker breakpoints Alpha, Beta and Charly sit one bit above the marks A, B and C.
    return static_cast<std::uint8_t>((EMU_BreakpointTypesAt(address, bytes) >> 1) & TRACE_MARKS);
}

bool ANA_PortLinesPresent() {
    if (!ANA_Present()) return false;
    // The emulator's lines are the port analyzer's, which its attach found or not.
    return (LINK_SystemKind() & SK_SIMULATOR) || NAME_InstrumentsPresent().portLines;
}

namespace {
// On the ring kind the newest fetch among the last records stands for the program counter: the
// recording stops for the look and starts anew after it.
int SampleFromRingTrace(AddressValue* out) {
    ANA_StopRecording(0);
    // The query also brings the range up to date, from which the next line takes the number of
    // records to search.
    const bool readable = g_live.queryState(0) != -1;
    const bool found = readable && ANA_RingSampleFetch(static_cast<std::uint32_t>(g_ana.last - g_ana.first + 1), out);
    // The recording made so far is given up for the look, whether or not a fetch was found.
    ANA_RecordingOff();
    ANA_Arm(0, 1);
    MarkWindows();
    return found ? 1 : 0;
}
}  // namespace

const char* ANA_ResolutionText(const TraceSource* source, bool fixed) {
    if (source == &g_live && ANA_ModuleBusPresent()) return ANA_ModuleBus().resolution[fixed ? 0 : 1];
    // The live trace shows its hardware's time base: the controllers' 20 ns, the simulator's 1 ns.
    const TraceResolutionTexts& t = source != &g_live ? TRACE_RESOLUTION_100NS
                                    : ControllerTrace()  ? TRACE_RESOLUTION_20NS
                                                         : TRACE_RESOLUTION_1NS;
    return fixed ? t.seconds : t.micro;
}

// Tries the sources from the most direct one down: the registers of a stopped target, the running
// simulator's own counter, then the newest trace records. Returns 0 when none has a program
// counter at this moment, which ANA_SamplePC answers with another try.
int ANA_SampleCurrentPC(AddressValue* out) {
    std::uint32_t pc = 0;
    RegisterBlock& registers = LINK_Registers(0);
    if (EMU_State().runState == 0 && LINK_ReadRegisters(0, registers, 0) == 1) {
        pc = registers.w[REG_XPC];
    } else if ((LINK_SystemKind() & SK_SIMULATOR) && EMU_State().runState != 0) {
        // The simulator answers the status poll itself, between the slices it runs: its
        // program counter is the one the poll left.
        pc = ISS_Context().reg[ISS_PC];
    } else if (Ring()) {
        return SampleFromRingTrace(out);
    } else if (ANA_ModuleBusPresent()) {
        // Without one from the poll the trace modules' newest records have it.
        return ANA_ModuleBusSamplePC(out);
    } else {
        // The emulator's poll carries no program counter, and its trace memory cannot be read
        // while it records.
        return 0;
    }
    std::uint32_t logical = pc, access = kPhysicalProgramClass;
    // The translation works on copies, so if it fails the counter is reported as it was sampled.
    if (EMU_MmuOn() && EMU_PhysicalToLogical(&logical, &access) == 0) pc = logical;
    *out = AddressValue{pc, TRACE_ACCESS_P};
    return 1;
}

bool ANA_SamplePC(AddressValue* out) {
    if (!ANA_Present()) return false;
    for (int tries = 0; tries < kPcSampleTries; ++tries)
        if (ANA_SampleCurrentPC(out)) return true;
    return false;
}

void ANA_InvalidateTraceData() {
    // One bit per record: a capacity of 4096 records clears 512 bytes.
    if (g_ana.marks) std::memset(g_ana.marks, 0, g_ana.capacity / 8);
    g_ana.marksFlag = 0;
    TRACE_ResetTimeMarks(&g_live);
    TRACE_ClearRecordCaches();
}

bool ANA_StatusFromEmulator() { return Voth() && EMU_State().systemState != 0; }

// The counter's kind is returned in any case, but *value is written only when the emulator
// supplies the status; otherwise the caller's value stays. The status is read afresh only when
// commands are being carried out.
int ANA_CounterValue(int index, std::uint64_t* value) {
    std::uint64_t live = 0;
    if (ANA_StatusFromEmulator() && CBF_ExecuteMode()) ANA_ReadAnalyzerStatus(nullptr);
    const int kind = ANA_ReadCounter(index, &live);
    if (ANA_StatusFromEmulator()) *value = live;
    return kind;
}

// Starts a new recording. fromGo tells that the target's start follows, test is passed on to a
// controller's configuration. Without an analyzer nothing happens.
void ANA_Arm(int fromGo, int test) {
    if (!ANA_Present()) return;
    // Hands over whether data was still waiting and flags new data in the same step.
    if (ANA_ModuleBusPresent()) return ANA_ModuleBusArm(fromGo, std::exchange(g_ana.newData, true));
    if (ControllerTrace()) {
        if (Voth()) EnsureDepth();
        MarkWindows();
        // fromGo stands in for a break here, so that at a go the stop sends no configuration of
        // its own either.
        if (g_ana.s.state != ANA_OFF) ANA_StopRecording(fromGo);
        if (Ring()) ANA_RingRefreshResources();
        g_ana.newData = true;
        g_ana.s.state = ANA_ARM;
        // At a go the go itself starts the controller's trace.
        if (!fromGo) ANA_SendConfig(test);
        return;
    }
    // The ring is halted while it is emptied, the range is set to empty with last below first, and
    // recording starts only after both.
    ControlSimulatorTrace(false);
    SIM_TraceRingClear();
    g_ana.s.state = ANA_ARM;
    g_ana.first = 1;
    g_ana.last = 0;
    ControlSimulatorTrace(true);
    MarkWindows();
}

// Ends a recording and may be called in any state. One that is not running just becomes off,
// unless it is disabled. atBreak means that the target has stopped, in which case a controller is
// sent nothing.
void ANA_StopRecording(int atBreak) {
    if (ANA_ModuleBusPresent()) {
        ANA_ModuleBusStop();
        if (g_ana.s.state != ANA_DISABLE) g_ana.s.state = ANA_OFF;
        return MarkWindows();
    }
    if (g_ana.s.state != ANA_ARM && g_ana.s.state != ANA_TRIGGER) {
        if (g_ana.s.state != ANA_DISABLE) g_ana.s.state = ANA_OFF;
        if (ControllerTrace() && !atBreak) ANA_SendConfig(0);
        return;
    }
    if (ControllerTrace()) {
        // At a break the controller stopped its trace with the target.
        g_ana.s.state = ANA_OFF;
        MarkWindows();
        if (!atBreak) ANA_SendConfig(0);
        return;
    }
    ControlSimulatorTrace(false);
    g_ana.s.state = ANA_OFF;
    // Makes the next query take over the ring. The controller branch above needs no such line, as
    // ANA_Arm flagged its data at the start.
    g_ana.newData = true;
    MarkWindows();
}

void ANA_StopOnEnd() {
    ANA_StopRecording(0);
    // Replaces the off that the stop has just set, so that a recording which ended by itself can
    // be told from one that was switched off.
    g_ana.s.state = ANA_BREAK;
}

// Carries a polled state over to the settings, but only while a recording is on. A negative word
// means there was no usable poll, and only the low four bits are looked at.
void ANA_FollowPolledState(int word) {
    if (word < 0 || (g_ana.s.state != ANA_ARM && g_ana.s.state != ANA_TRIGGER)) return;
    const int c = word & 0xF;
    if (c == g_ana.s.state) return;
    if (c == ANA_OFF) ANA_StopRecording(0);
    else if (c == ANA_TRIGGER) g_ana.s.state = ANA_TRIGGER;
    else ANA_StopOnEnd();
    MarkWindows();
}

// Stops the recording and empties it. The new-data flag is set although nothing is left, because
// the next query must drop the old marks and caches and show the empty range. A disabled analyzer
// stays disabled.
void ANA_RecordingOff() {
    if (ANA_ModuleBusPresent()) {
        ANA_ModuleBusRecordingOff();
        g_ana.newData = true;
        return MarkWindows();
    }
    if (ControllerTrace()) {
        ANA_StopRecording(0);
        // Follows the stop, and the ring kind is programmed only after its counters are cleared.
        ANA_SendConfig(1);   // the trace counters cleared
        if (Ring()) ANA_RingProgram(&g_ana.prepFlags);
        g_ana.newData = true;
        MarkWindows();
        return;
    }
    ANA_StopRecording(0);   // also a recording that ended by itself (break) is off now
    SIM_TraceRingClear();
    g_ana.newData = true;
    MarkWindows();
}

// Fits capacity and trace memory to the kind of system present.
void ANA_ConfigureTrace() {
    if (!ANA_Present()) return;
    if (Ring()) {
        const std::uint32_t capacity = ANA_RingConfigure();
        // A size chosen by the user survives as long as the capacity stays the same; otherwise it
        // becomes one less than the new capacity.
        if (capacity != g_ana.capacity) {
            g_ana.capacity = capacity;
            g_ana.s.size = g_ana.s.depthLimit = capacity - 1;
        }
        ANA_RecordingOff();
        return;
    }
    if (ANA_ModuleBusPresent()) {
        ANA_ModuleBusConfigure();
        g_ana.capacity = ANA_ModuleBus().capacity;
        return ANA_RecordingOff();
    }
    if (Voth()) {
        g_ana.capacity = ANA_VOTH_CAPACITY;
        // The fixed capacity holds until the emulator can be asked; clearing the flag makes
        // EnsureDepth ask again.
        g_ana.depthKnown = false;
        EnsureDepth();
        return;
    }
    // A ring that SizeCommand has enlarged keeps its capacity, also over a reset.
    if (g_ana.capacity == 0) g_ana.capacity = ANA_SIM_CAPACITY;
    // Until the port analyzer resets the simulator, its ring follows the bus trace, so that the
    // simulator's records carry the pins.
    SIM_SetTraceDepths(g_ana.capacity, kPortRingStandin);
    SIM_ResizeTraceRing();
    SIM_TraceRingSetup(1, 0, 0);
}

// The defaults are put in place before the trace is configured, and the size is set after it,
// since only then is the capacity known. The first call also resets the inputs; later ones leave
// them alone.
void ANA_ResetAnalyzer() {
    CTS_Reset();   // the context rebuilt from the old trace goes with it
    MarkWindows();
    ANA_ResetXTrack();
    g_ana.s = AnalyzerSettings{};
    TRACE_ResetStatisticSettings();
    ANA_ModuleBusFirstReset();
    ANA_ConfigureTrace();
    const std::uint32_t capacity = g_ana.capacity ? g_ana.capacity : ANA_SIM_CAPACITY;
    g_ana.s.size = g_ana.s.depthLimit = capacity - 1;
    if (ANA_Present()) {
        // ANA_StopRecording goes by the state, which the defaults have just overwritten, so the
        // simulator's ring is halted directly.
        if (!ControllerTrace()) ControlSimulatorTrace(false);
        ANA_RecordingOff();
    }
    if (!g_ana.firstResetDone) ANA_ResetInputs();
    if (ANA_TriggerHooks().compileDefault) ANA_TriggerHooks().compileDefault();
    g_ana.firstResetDone = true;
}

void ANA_BreakAutoTest() {
    ++TRACE_DisplayReads();
    TraceModuleHooks& modules = TRACE_ModuleHooks();
    for (TraceModuleEntry* m : {&modules.probe, &modules.integrator, &modules.port}) m->suspendAutoTest();
    if (g_ana.s.autoTest == 1 && EMU_State().runState != 0) ANA_StopRecording(0);
    // Holds the automatic test back: two polls count 3 down to 1, and the third may arm again.
    if (g_ana.s.autoTest) g_ana.s.autoTest = 3;
}

// A recording that is already armed was prepared for this go and is not cleared.
void ANA_AutoInitBeforeGo() {
    if (g_ana.s.autoInit && g_ana.s.state != ANA_DISABLE && g_ana.s.state != ANA_ARM) ANA_RecordingOff();
}

void ANA_AutoArmOnGo() {
    // Arming again would throw away what an already armed recording holds, so that state is left
    // alone just like disable.
    g_ana.armAtStart = g_ana.s.autoArm && g_ana.s.state != ANA_DISABLE && g_ana.s.state != ANA_ARM;
    g_ana.running = true;
    if (g_ana.armAtStart && g_ana.s.state != ANA_DISABLE) ANA_Arm(1, 0);
    if (ANA_ModuleBusPresent()) ANA_ModuleBusPrepareForGo();
}

// The work of each poll: it checks whether the ring is full and keeps the automatic test going,
// which arms anew whenever its recording has ended and, with AutoInit, clears it first.
void ANA_PollWhileRunning() {
    if (g_ana.currentSet > 0) --g_ana.currentSet;
    if ((g_ana.s.state == ANA_ARM || g_ana.s.state == ANA_TRIGGER) && !ControllerTrace()) CheckSimTraceFill();
    if (g_ana.s.autoTest > 1) {
        --g_ana.s.autoTest;
    } else if (g_ana.s.autoTest == 1 && g_ana.s.state != ANA_ARM && g_ana.s.state != ANA_DISABLE) {
        if (g_ana.s.autoInit) ANA_RecordingOff();
        ANA_Arm(0, g_ana.s.autoInit);
    }
}

void ANA_AutoStopOnBreak() {
    g_ana.running = false;
    if (ANA_ModuleBusPresent()) ANA_ModuleBusTargetStopped();
    if (g_ana.s.state != ANA_ARM && g_ana.s.state != ANA_TRIGGER) return;
    // The last records before the break may have filled the ring. Checked first, such a recording
    // ends as break and the stop below passes it by.
    if (!ControllerTrace() && !ANA_ModuleBusPresent()) CheckSimTraceFill();
    // Without AutoArm and AutoTest a recording armed by hand stays on over the break and continues
    // at the next go.
    if (g_ana.s.state != ANA_BREAK && (g_ana.s.autoArm || g_ana.s.autoTest)) ANA_StopRecording(1);
}

// Makes the live trace the one the shared trace commands work on; ANA_Group does this ahead of
// each dispatch.
void ANA_SelectSources() {
    TRACE_ListedSource() = TRACE_CurrentSource() = &g_live;
    TRACE_MethodFileSource() = ANA_FileSource();
}

int ANA_Group(CommandValue) {
    ANA_SelectSources();
    CommandEntry* trigger = ANA_TriggerHooks().commands;
    // Fetched from the hook at every call, so a trigger table that was registered later is picked
    // up.
    for (CommandEntry* e = kAnalyzerTable; e->flags; ++e)
        if (CBF_Kind(e) == CMD_INCLUDE) e->value = CBF_TableValue(trigger);
    // What needs the trigger unit is locked without it.
    const int locked = !ANA_TriggerUnitPresent();
    for (const char* name : {"PROFILE", "LEVEL"}) CBF_LockCommand(kAnalyzerTable, name, locked);
    for (const char* name : {"PROGRAM", "REPROGRAM"}) CBF_LockCommand(trigger, name, locked);
    return CBF_DispatchGroup(CBF_TableValue(kAnalyzerTable));
}

// Runs a handler straight from the table with its own value, without selecting the sources as
// ANA_Group does. An unknown keyword gives 0.
int ANA_RunCommand(const char* keyword) {
    const CommandEntry* e = CBF_FindCommandEntry(kAnalyzerTable, keyword);
    return e ? e->handler(e->value) : 0;
}

namespace {
// Writes the settings as commands that restore them when replayed: the recording goes off first,
// the settings follow, and INIT at the end clears the trace under them. The condition around the
// block skips it where no analyzer is configured.
void StoreRecordingSettings() {
    const AnalyzerSettings& s = g_ana.s;
    COM_StoreLine("IF A.CONFIG()");
    COM_StoreLine("(");
    COM_StoreLine("ANALYZER.OFF");
    // Indexed by the mode, so the order has to be that of the values 0 to 2 in ModeValue; the
    // trace kinds below follow the same rule.
    static const char* const kFifo[] = {"ANALYZER.MODE FIFO", "ANALYZER.MODE STACK", "ANALYZER.MODE LEACH"};
    COM_StoreLine(kFifo[s.fifoMode]);
    static const char* const kKind[] = {"ANALYZER.MODE BUSTRACE", "ANALYZER.MODE CLOCKTRACE",
                                        "ANALYZER.MODE FLOWTRACE"};
    COM_StoreLine(kKind[s.traceKind]);
    COM_StoreOnOff("ANALYZER.MODE.SLAVE", s.slave);
    COM_StoreOnOff("ANALYZER.MODE.POSTSTORE", s.poststore);
    COM_StoreOnOff("ANALYZER.MODE.POSTTRACE", s.posttrace);
    COM_StoreDecimal("ANALYZER.SIZE", s.size);
    COM_StoreOnOff("ANALYZER.AUTOARM", s.autoArm);
    // The countdown values 2 and 3 are stored as ON as well.
    COM_StoreOnOff("ANALYZER.AUTOTEST", s.autoTest != 0);
    COM_StoreOnOff("ANALYZER.AUTOINIT", s.autoInit);
    COM_StoreOnOff("ANALYZER.AUTOSTART", s.autoStart);
    COM_StoreOnOff("ANALYZER.PC", s.pcSampling);
    ANA_StoreStatisticSettings();
    // A program compiled from a file is compiled again from it; one that came from no file (none,
    // or a built-in one named in parentheses) has nothing to replay.
    const char* program = ANA_TriggerHooks().fileName();
    if (program[0] && program[0] != '(') {
        COM_StoreLine("IF A.CONFIG.STU()");
        COM_StoreLine((std::string(" ANALYZER.REPROGRAM ") + program).c_str());
    }
    COM_StoreLine("ANALYZER.INIT");
    COM_StoreLine(")");
    COM_StoreBlankLine();
}
}  // namespace

int ANA_StoreSettings(CommandValue) {
    if (ANA_Present()) StoreRecordingSettings();
    return 1;
}
void ANA_ResetForTests() {
    // Assigned in place, so the addresses held by the live source remain valid.
    g_ana = Analyzer{};
    ANA_ResetRingForTests();
    ANA_ResetModuleBusForTests();
    ANA_ResetInputs();
}
