/*
 * Runs the integrator's command group and supplies its live and file records to the trace. The
 * setting commands change INTEG_Settings() or the module, then Recompute() derives shift and
 * period and sends the configuration. INTEG_LiveState() uploads a finished recording, after which
 * INTEG_ReadLive() serves its records; LoadCommand() fills g_file, from which ReadFile() serves.
 * Both sources pass through FillRecord() and the same bus decoding. INTEG_Reset() establishes
 * whether the module is present, which the other entry points test, so it has to run first.
 */
#include "instruments/analyzers/integrator/group.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/args.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "core/services.h"
#include "core/files/packed.h"
#include "core/store.h"
#include "core/timing.h"
#include "debug/commands.h"
#include "instruments/analyzers/integrator/data_file.h"
#include "instruments/analyzers/integrator/device.h"
#include "instruments/analyzers/integrator/hardware.h"
#include "instruments/analyzers/integrator/settings.h"
#include "instruments/analyzers/integrator/setup.h"
#include "instruments/analyzers/integrator/windows.h"
#include "instruments/analyzers/integrator/upload.h"
#include "instruments/analyzers/displays.h"
#include "instruments/analyzers/module.h"
#include "instruments/files.h"
#include "instruments/probe/probe.h"
#include "instruments/probe/probe_file.h"
#include "link/adapter.h"
#include "link/backend.h"
#include "link/simmodules/integrator/integrator_wire.h"
#include "trace/display/disconfig.h"
#include "trace/display/view.h"
#include "trace/trace_file.h"
#include "trace/export_vhdl.h"
#include "trace/methods/pod.h"
#include "trace/names.h"
#include "trace/source.h"
#include "trace/trace_group.h"

namespace {

constexpr std::uint32_t K = CMD_KEYWORD, S_ = CMD_SUBCOMMAND;
constexpr std::uint64_t kFixMaxRate = 125000000;

const CommandEntry kRecordsPrompt[] = {{CMD_REMEMBER, nullptr, nullptr, "<records>", 0, nullptr, nullptr},
                                       {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr}};
const CommandEntry kRateWords[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "F", "FIX", "   Fix   ", INTEG_RATE_FIX, nullptr, nullptr},
    {K, "T", "TRANSIENT", "Transient", INTEG_RATE_TRANSIENT, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
// Keeps the memory modes apart from the sampling modes in one keyword list: 0x100 is FIFO, 0x101
// STACK, and smaller values are sampling modes.
constexpr CommandValue kMemoryMode = 0x100;
const CommandEntry kModeWords[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "F", "FIFO", "  Fifo   ", kMemoryMode + 0, nullptr, "emu:i.m.f"},
    {K, "S", "STACK", "  Stack  ", kMemoryMode + 1, nullptr, "emu:i.m.s"},
    {K, "SYNC", nullptr, "  SYNC   ", INTEG_SYNC, nullptr, "emu:i.m.sync"},
    {K, "250MHZ", nullptr, " 250MHZ  ", INTEG_250MHZ, nullptr, "emu:i.m.250mhz"},
    {K, "500MHZ", nullptr, " 500MHZ  ", INTEG_500MHZ, nullptr, "emu:i.m.500mhz"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
// Indexed by the sampling setting when settings are stored, so the order has to follow the values
// of INTEG_SYNC, INTEG_250MHZ and INTEG_500MHZ.
const char* const kSamplingWords[] = {"SYNC", "250MHZ", "500MHZ"};

// ---- The module ----------------------------------------------------------------------------

void Hardware(int command);
// Declared ahead, like Hardware(), because kMember takes the address of both.
std::int8_t ReadState(std::int32_t* fill);
// A recording the hardware stopped by itself is broken off as a Break would.
void StateChanged(std::int8_t, std::int8_t to) {
    if (to == INTEG_STOPPED) INTEG_SendProgram(INTEG_PROG_BREAK);
}
bool TsyncSelected() { return !INTEG_Settings().tsync.empty(); }
// Three groups: TSYNC (bits 0-1, only with a TSYNC line), BusA (bit 2), Program (bits 3-4).
std::uint8_t HistoryGroups(std::uint8_t activity) {
    // Activity 0x0C has bits 2 and 3 set and gives 2 | 4 = 6. Activity 0x0D gives 7 with a TSYNC
    // line selected and 6 without one.
    return static_cast<std::uint8_t>(((activity & 0x03) && TsyncSelected() ? 1 : 0) | (activity & 0x04 ? 2 : 0) |
                                     (activity & 0x18 ? 4 : 0));
}

// The initialisers go by position, so a field added in the middle of AmodMember shifts those
// behind it; the neighbouring flags would take such a shift without a compile error. AMOD_NO_STATE
// fills the slots for which the integrator has no state.
const AmodMember kMember{
    "Integrator",
    TRACE_KIND_INTEGRATOR,
    AmodStates{INTEG_DISABLED, INTEG_OFF, INTEG_ARMED, INTEG_TRIGGERED, INTEG_STOPPED, AMOD_NO_STATE, INTEG_ABSENT,
               AMOD_NO_STATE},
    AMOD_StateBit(INTEG_OFF) | AMOD_StateBit(INTEG_STOPPED),
    AMOD_StateBit(INTEG_ARMED) | AMOD_StateBit(INTEG_TRIGGERED),
    "!!analyzer triggerd",
    "!!analyzer stopped",
    true,
    true,
    true,
    true,
    false,
    Hardware,
    ReadState,
    nullptr,
    nullptr,
    nullptr,
    StateChanged,
    HistoryGroups,
    TsyncSelected,
};

// The complete file image with its head, and that head parsed. Samples are decoded from the image
// at each read, so the two have to be replaced together. Empty bytes mean that no file is loaded.
struct FileState {
    std::vector<std::uint8_t> bytes;
    IntegFileHead head;
};
FileState g_file;

AmodModule& M() { return INTEG_Module(); }

// The group's record of SIZE and Stack, as the configuration record takes them.
void SyncRecordState() {
    IntegDevice& d = INTEG_Device();
    d.record.size = M().size;
    d.record.stack = M().stack != 0;
    d.record.doubleFlag = INTEG_Shift(INTEG_Settings()) != 0;
    // INTEG_SendConfig() sends this as the message's sub-code, so it has to be derived from the
    // present state before the message goes out.
    d.idleState = M().state == INTEG_OFF || M().state == INTEG_STOPPED || M().state == INTEG_DISABLED;
}

// The record state is refreshed first because INTEG_SendProgram() builds both the configuration
// and the Stack pre-fill from it.
void Hardware(int command) {
    SyncRecordState();
    INTEG_SendProgram(static_cast<std::uint8_t>(command));
}

// When the hardware does not answer, the last known state is returned and fill stays as the caller
// set it. Once the memory has wrapped, the fill is the full depth and the count no longer tells
// it. A null fill asks for the state alone.
std::int8_t ReadState(std::int32_t* fill) {
    IntegStateReply s;
    if (!INTEG_ReadState(&s)) return M().state;
    AMOD_NoteActivity(M(), s.activity);
    if (fill) *fill = s.wrapped ? static_cast<std::int32_t>(INTEG_DEPTH) : static_cast<std::int32_t>(s.count);
    return s.state;
}

// Settings changed: the derived values and the configuration record.
void Recompute() {
    // The fix rate is applied first because shift and period are copied from the settings
    // afterwards. The device record follows, and the message goes last, as it is built from both.
    IntegSettings& s = INTEG_Settings();
    INTEG_ApplyFixRate(&s);
    M().shift = INTEG_Shift(s);
    M().period = s.period;
    SyncRecordState();
    if (!AMOD_Unavailable(M())) INTEG_SendConfig();
}

// Brings a record in the hardware's layout into the trace's form. The data bytes and the two
// status bytes lie back to back in raw, the flags in aux[0]; SaveCommand() takes them from the
// same places. A non-zero status[0] marks the record as present, which Sample() and ReadDecoded()
// test.
void FillRecord(const std::uint8_t* r, std::uint64_t time, std::uint8_t origin, TraceRecord* out) {
    out->status[0] = 1;
    out->status[1] = 111;
    out->recordState[2] = origin;
    std::memcpy(out->raw, r + IREC_DATA, INTEG_DATA_BYTES);
    std::memcpy(out->raw + INTEG_DATA_BYTES, r + IREC_STATUS, 2);
    out->aux[0] = r[IREC_FLAGS];
    out->time = time;
    out->cycleClass = TRACE_CYCLE_NO_BUS;
}

// An absent record: status[0] stays 0. The readers clear first and fill only when they find
// something, so a failed read leaves this form behind.
void Clear(TraceRecord* out) {
    std::memset(out, 0, sizeof *out);
    out->laneMask = -1;
    out->time = TRACE_NO_TIME;
}

// Rebuilds the hardware layout from the stored sample so that FillRecord() serves the file as well
// as the live source. The status word goes low byte first, as SaveCommand() joined it.
void ReadFile(std::int32_t n, TraceRecord* out) {
    Clear(out);
    IntegSample s;
    // The file index counts from the first record: with a first record of -199, record -198 is
    // index 1, the later sample of stored record 0 in a double file. The subtraction is done in 64
    // bits so that no record number overflows it.
    if (!INTEG_FileSample(g_file.bytes, g_file.head, static_cast<std::int64_t>(n) - *M().file.firstRecord, &s)) return;
    std::uint8_t r[INTEG_HW_RECORD] = {};
    r[IREC_FLAGS] = s.flags;
    r[IREC_STATUS] = static_cast<std::uint8_t>(s.status);
    r[IREC_STATUS + 1] = static_cast<std::uint8_t>(s.status >> 8);
    std::memcpy(r + IREC_DATA, s.data, INTEG_DATA_BYTES);
    FillRecord(r, s.time, INTEG_ORIGIN_FILE, out);
}

// Without a file -1, as INTEG_LiveState() answers when it has no records; otherwise 0 for nothing
// new, since LoadCommand() announces a new file itself.
int FileQuery(int) { return g_file.bytes.empty() ? -1 : 0; }

// A sample of a source as the bus definitions read it: its data lines, then its status word's
// lines, each at its own line number; false where there is none.
template <void (*Read)(std::int32_t, TraceRecord*)>
bool Sample(std::int32_t n, DcSample* out) {
    TraceRecord r;
    Read(n, &r);
    if (r.status[0] == 0) return false;
    *out = DcSample{};
    out->time = r.time;
    std::memcpy(out->bytes, r.raw, INTEG_LINES / 8);
    return true;
}

// A record of a source for the displays: its sample, then the bus definitions over the samples.
template <void (*Read)(std::int32_t, TraceRecord*)>
void ReadDecoded(std::int32_t n, TraceRecord* out) {
    // The decoder gets Sample<Read>, which calls the plain reader and not this function, so
    // definitions that look at neighbouring records do not start another decoding.
    Read(n, out);
    if (out->status[0] != 0) TRACE_DecodeDisConfig(out, n, Sample<Read>);
}

// ---- Commands ------------------------------------------------------------------------------

int Finish() {
    // The configuration is sent before AMOD_Init(), so the module is initialised with the new
    // settings. The commands return 1 when carried out and 0 when only parsed.
    Recompute();
    AMOD_Init(M());
    return 1;
}

int ModeCommand(CommandValue) {
    const CommandEntry* e = CBF_ReadKeywordArg(kModeWords);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    const CommandValue v = e->value;
    if (v >= kMemoryMode) {
        M().stack = static_cast<std::uint8_t>(v - kMemoryMode);
    } else {
        // SIZE is kept in records: the samples it stands for stay.
        const int before = INTEG_Shift(INTEG_Settings());
        // The old shift has to be taken before this line. Going from SYNC to 500MHZ the shift
        // rises from 0 to 1, and 4096 records become 2048 of two samples each. The lower bound of
        // 1 keeps a single record from being shifted to 0.
        INTEG_Settings().sampling = static_cast<std::int8_t>(v);
        const int after = INTEG_Shift(INTEG_Settings());
        M().size = std::max(1, (M().size << before) >> after);
    }
    return Finish();
}

int RateCommand(CommandValue) {
    IntegSettings& s = INTEG_Settings();
    // Kind and rate are collected in locals until the command is known to execute. A rate of 0
    // stands for none given: after a keyword or an empty argument the old rate and period stay.
    std::int8_t kind = s.rateKind;
    std::uint64_t rate = 0;
    if (CBF_TryKeyword(kRateWords)) {
        kind = static_cast<std::int8_t>(CBF_LastKeyword()->value);
    } else if (CBF_ReadArgument(PAR_BIT_TIME | PAR_BITS_INTCLASS | PAR_BIT_EMPTY | CBF_ARG_EMPTY) != PAR_BIT_EMPTY) {
        const ExprValue& v = CBF_Result();
        kind = INTEG_RATE_FIX;
        if (v.type == PAR_BIT_TIME) {
            if (v.value.t.time <= 0) CBF_RaiseAtArgument("##cbf_serror");
            // A time is a sample period, turned into a rate by whole-number division: 10 ns gives
            // 100000000. A period above one second gives 0 and is refused as too small; 4 ns gives
            // 250000000 and is refused as too large.
            rate = INTEG_UNITS_PER_SECOND / static_cast<std::uint64_t>(v.value.t.time);
        } else {
            rate = static_cast<std::uint64_t>(std::max<std::int64_t>(v.value.i, 0));
        }
        // The divider cannot divide by a rate of 0, nor reach above its base.
        if (rate < 1) CBF_RaiseAtArgument("##cbf_valtoosmall");
        if (rate > kFixMaxRate) CBF_RaiseAtArgument("##cbf_valtoolarge");
    }
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    s.rateKind = kind;
    if (rate) {
        s.rate = static_cast<std::uint32_t>(rate);
        // Worked out from the whole-number rate, so the period kept may differ a little from a
        // time that was typed.
        s.period = INTEG_UNITS_PER_SECOND / rate;
    }
    // The module is switched off before Finish() sends the changed rate.
    AMOD_Off(M());
    return Finish();
}

int SizeCommand(CommandValue) {
    CBF_ReadNumberArg(kRecordsPrompt);
    const std::int64_t n = CBF_Result().value.i;
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    // The argument counts samples while SIZE is kept in records. In 500MHZ the limit is twice the
    // depth, and 1001 samples become 500 records, the odd one being dropped. The limits are tested
    // on execution, so a line that is only parsed raises no range error.
    const int shift = INTEG_Shift(INTEG_Settings());
    if (n < 1) CBF_RaiseError("##cbf_valtoosmall");
    if (n > static_cast<std::int64_t>(INTEG_DEPTH) << shift) CBF_RaiseError("##cbf_valtoolarge");
    M().size = static_cast<std::int32_t>(n >> shift);
    return Finish();
}

int ResetCommand(CommandValue kind) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    // The kind comes from the command table: RESET passes 0 and runs no test, SELFTEST passes 2
    // and so tests the whole trace memory.
    INTEG_Reset(static_cast<int>(kind));
    AMOD_Init(M());
    return 1;
}

// The recording as a data file: one stored record per hardware record (two samples each in
// 500MHZ), written whole or not at all.
int SaveCommand(CommandValue) {
    char name[4096];
    CBF_ReadFileArg(name, CBF_FILE_REQUIRED);
    const bool pack = ZB_ReadSaveOptions();
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    AmodModule& m = M();
    AMOD_CheckIdle(m);
    // The unsliced query comes before the range is read, because it uploads what is outstanding
    // and numbers the records.
    m.live.queryState(0);
    const std::int32_t first = *m.live.firstRecord, last = *m.live.lastRecord, step = 1 << m.shift;
    // With first -199, last 0 and a step of 2, the 200 samples make 100 stored records. An empty
    // recording has last below first and gives a file with a head and no records.
    const std::int32_t count = last >= first ? (last - first + 1) / step : 0;
    std::vector<std::uint8_t> bytes(INTEG_FILE_HEAD + std::size_t(count) * INTEG_FILE_RECORD);
    IntegFileHead head;
    head.zeroTime = *m.live.zeroTime;
    head.period = m.period;
    head.rateKind = static_cast<std::uint8_t>(INTEG_Settings().rateKind);
    head.doubleFlag = static_cast<std::uint8_t>(m.shift);
    head.count = static_cast<std::uint32_t>(count);
    head.last = last;
    head.ref = *m.live.refRecord;
    INTEG_PutFileHead(head, bytes.data());
    TraceRecord r;
    for (std::int32_t k = 0; k < count; ++k) {
        HOST_ShowBusyMessage(COM_ProgressOf(static_cast<std::uint64_t>(k), static_cast<std::uint64_t>(count)),
                             "Saving Analyzer Data...");
        // Takes the later sample of each pair: with first -199 and step 2, k = 0 reads record -198
        // and k = 1 record -196. INTEG_FileSample() derives the earlier one again from the same
        // stored record.
        INTEG_ReadLive(first + step - 1 + k * step, &r);
        IntegSample s;
        s.time = r.time;
        std::memcpy(s.data, r.raw, INTEG_DATA_BYTES);
        s.status = static_cast<std::uint16_t>(r.raw[INTEG_DATA_BYTES] | r.raw[INTEG_DATA_BYTES + 1] << 8);
        s.flags = r.aux[0];
        INTEG_PutFileRecord(s, bytes.data() + INTEG_FILE_HEAD + std::size_t(k) * INTEG_FILE_RECORD);
    }
    // The image is complete in memory before the file is touched.
    ZB_WriteThroughTemporary(name, pack ? ZB_PackedImage(bytes) : bytes);
    return 1;
}

// The testbench of the lines given (the first eight without), over the live records.
std::uint32_t LineOf(const TraceRecord& r, int line) { return r.raw[line >> 3] >> (line & 7) & 1; }

int ExportCommand(CommandValue) {
    constexpr int kDefaultLines = 8;
    char name[4096];
    CBF_ReadFileArg(name, CBF_FILE_REQUIRED);
    std::int32_t from = TRACE_NOT_GIVEN, to = TRACE_NOT_GIVEN;
    CBF_SkipBlanks();
    const char* c = CBF_Cursor();
    // The record range is optional and is told from a line by its beginning: "i.5" is a line and
    // leaves the range open, as does a slash. The end is tested first, so the cursor is not looked
    // at when no argument is left.
    if (!CBF_AtArgumentEnd() && *c != '/' && !((c[0] == 'i' || c[0] == 'I') && c[1] == '.'))
        TRACE_ParseRecordRange(PAR_BIT_RANGE | PAR_BITS_INTCLASS, &from, &to);
    std::vector<VhdlItem> items;
    while (!CBF_AtArgumentEnd()) {
        const int line = INTEG_ReadLine();
        items.push_back(VhdlItem{"i." + std::to_string(line), 0, LineOf, line});
    }
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    AmodModule& m = M();
    AMOD_CheckIdle(m);
    if (items.empty())
        for (int line = 0; line < kDefaultLines; ++line) items.push_back(VhdlItem{"i." + std::to_string(line), 0, LineOf, line});
    m.live.queryState(0);
    // The ends not given are filled in before the clamp, which needs both, and after the query,
    // which may renumber the records.
    TRACE_DefaultRecordRange(&m.live, &from, &to);
    TRACE_ClampRecordRange(&m.live, &from, &to);
    ANA_WriteTextFile(name, ANA_VhdlText(&m.live, from, to, items));
    return 1;
}

// A data file, plain or packed, into the file source: each stored record holds two samples when
// the file was made in 500MHZ.
int LoadCommand(CommandValue) {
    char name[4096];
    CBF_ReadFileArg(name, CBF_FILE_REQUIRED);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    std::vector<std::uint8_t> bytes = INSTR_ReadWholeFile(name);
    // The length is tested first so that a very short file is not compared beyond its end. A
    // packed file is unpacked from its name into a second buffer, which then takes the place of
    // the first.
    if (bytes.size() >= sizeof COM_PACKED_MAGIC && std::memcmp(bytes.data(), COM_PACKED_MAGIC, sizeof COM_PACKED_MAGIC) == 0) {
        std::vector<std::uint8_t> plain;
        if (!ANA_UnpackFile(name, plain)) CBF_RaiseError("#com_unpackf");
        bytes.swap(plain);
    }
    IntegFileHead head;
    // Everything is checked before g_file changes, so a refused file leaves the one loaded earlier
    // in place.
    if (!INTEG_ParseFileHead(bytes.data(), bytes.size(), &head)) CBF_RaiseError("#ana_invmagic");
    g_file.bytes.swap(bytes);
    g_file.head = head;
    // Widened before the shift, since doubling a large count would overflow 32 bits.
    const std::int64_t samples = std::int64_t{head.count} << head.doubleFlag;
    SourceCells& c = M().fileCells;
    c.last = head.last;
    // The last record number comes from the file and the first is counted back from it: 100 stored
    // double records are 200 samples, so a last of 0 gives a first of -199.
    c.first = static_cast<std::int32_t>(head.last - samples + 1);
    c.ref = head.ref;
    c.zeroTime = head.zeroTime;
    c.capacity = static_cast<std::uint32_t>(samples);
    // Decoded records and time marks belong to the former contents: the new generation number, the
    // emptied cache and the reset marks keep them from being applied to the new file.
    ++M().generation;
    TRACE_ClearDecodeCache();
    TRACE_ResetTimeMarks(&M().file);
    return 1;
}

int LoadPldCommand(CommandValue variant) {
    char name[4096];
    CBF_ReadFileArg(name, CBF_FILE_REQUIRED);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode() || M().state == INTEG_ABSENT) return 0;
    // A refused image leaves the module without usable logic, so address and state both change to
    // absent, as after a failed detection.
    if (!INTEG_LoadPldFile(name, static_cast<std::uint8_t>(variant))) {
        INTEG_Address() = -1;
        M().state = INTEG_ABSENT;
        return 1;
    }
    // The quick test reports a mismatch itself, and the module stays in use either way. The
    // configuration is sent again afterwards with the group's current SIZE and Stack.
    INTEG_SelfTest(0);
    Recompute();
    AMOD_Init(M());
    return 1;
}

// The bus definitions name the integrator's lines, and its pods for their sixteen lines.
const DcLineSource kDcLines{DC_LINES_OTHER, INTEG_ReadLines};
// Must stand above kTable, which calls include() on it: objects in one file are constructed in the
// order written. kDcLines stands above for the same reason of order, and its address is kept in
// the table.
const AmodDisplayTable kDisplays{AmodDisplays{"emu:i.", TRACE_LIVE_INTEGRATOR, &kDcLines}};

// The fifth column is handed to the handler and tells apart the rows that share one: 0 and 1 for
// TDELAY and TPREDELAY, 0 and 1 for the two PLD variants, 0 and 2 for RESET and SELFTEST.
CommandEntry kTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {S_, "", "DEFAULT", nullptr, 0, AMOD_NothingCommand, nullptr},
    kDisplays.include(),
    {S_, "SIZE", nullptr, "  SIZE   ", 0, SizeCommand, "emu:i.size"},
    {S_, "M", "MODE", "  Mode   ", 0, ModeCommand, "emu:i.m"},
    {S_, "R", "RATE", "  Rate   ", 0, RateCommand, "emu:i.r"},
    {S_, "STATE", nullptr, "  STATE  ", 0, INTEG_StateCommand, "emu:i.state"},
    {S_, "TV", "TVIEW", "  TView  ", 0, INTEG_TriggerViewCommand, "emu:i.tview"},
    {S_, "CSEL", "CSELECT", " CSELect ", 0, INTEG_ClockSelectCommand, "emu:i.cs"},
    {S_, "SC", "SYNCCLOCK", "SyncClock", 0, INTEG_SyncClockCommand, "emu:i.sc"},
    {CMD_GROUP, "TSYNC", nullptr, "  TSYNC  ", 0, INTEG_TsyncGroup, "emu:i.tsync"},
    {S_, "TS", "TSELECT", " TSelect ", 0, INTEG_SourceCommand, "emu:i.ts"},
    {S_, "TW", "TWIDTH", " TWidth  ", 0, INTEG_WidthCommand, "emu:i.tw"},
    {S_, "TC", "TCOUNT", " TCount  ", 0, INTEG_CountCommand, "emu:i.tc"},
    {S_, "TD", "TDELAY", " TDelay  ", 0, INTEG_DelayCommand, "emu:i.td"},
    {S_, "TPD", "TPREDELAY", "TPreDelay", 1, INTEG_DelayCommand, "emu:i.tpd"},
    {S_, "TO", "TOUT", "  TOut   ", 0, INTEG_OutputCommand, "emu:i.to"},
    {S_, "P", "PROGRAM", " Program ", 0, AMOD_NothingCommand, "emu:i.p"},
    {S_, "RP", "REPROGRAM", "ReProgram", 0, AMOD_NothingCommand, "emu:i.rp"},
    {S_, "DIS", "DISABLE", " DISable ", AMOD_CMD_DISABLE, AMOD_StateCommand, "emu:i.dis"},
    {S_, "OFF", nullptr, "   OFF   ", AMOD_CMD_OFF, AMOD_StateCommand, "emu:i.off"},
    {S_, "A", "ARM", "   Arm   ", AMOD_CMD_ARM, AMOD_StateCommand, "emu:i.a"},
    {S_, "TRIGGER", nullptr, " TRIGGER ", AMOD_CMD_TRIGGER, AMOD_StateCommand, "emu:i.trigger"},
    {S_, "B", "BREAK", "  Break  ", AMOD_CMD_BREAK, AMOD_StateCommand, "emu:i.b"},
    {S_, "I", "INIT", "  Init   ", AMOD_CMD_INIT, AMOD_StateCommand, "emu:i.i"},
    {S_, "TEST", nullptr, "  TEST   ", AMOD_CMD_TEST, AMOD_StateCommand, "emu:i.test"},
    {S_, "AA", "AUTOARM", " AutoArm ", AMOD_AUTOARM, AMOD_SwitchCommand, "emu:i.aa"},
    {S_, "AI", "AUTOINIT", "AutoInit ", AMOD_AUTOINIT, AMOD_SwitchCommand, "emu:i.ai"},
    {S_, "ATEST", "AUTOTEST", "AutoTEST ", AMOD_AUTOTEST, AMOD_SwitchCommand, "emu:i.atest"},
    {S_, "RES", "RESET", "  RESet  ", 0, ResetCommand, "emu:i.res"},
    {S_, "SELFTEST", nullptr, "SELFTEST ", 2, ResetCommand, "emu:i.selftest"},
    {S_, "LOAD", nullptr, "  LOAD   ", 0, LoadCommand, "emu:i.load"},
    {S_, "SAVE", nullptr, "  SAVE   ", 0, SaveCommand, "emu:i.save"},
    {S_, "EXPORT", nullptr, " EXPORT  ", 0, ExportCommand, "emu:i.export"},
    {S_, "LOADAPEX", nullptr, nullptr, 0, LoadPldCommand, "emu:i.loadpld"},
    {S_, "LOADACEX", nullptr, nullptr, 1, LoadPldCommand, "emu:i.loadpld"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};


}  // namespace

AmodModule& INTEG_Module() {
    static AmodModule module;
    // A null member marks a module that is not set up: on the first call, and again after
    // INTEG_ResetForTests() has put an empty one in its place. Both sources are registered with
    // their decoding readers, while SaveCommand() calls the plain INTEG_ReadLive().
    if (!module.member) {
        AMOD_InitModule(module, &kMember, ReadDecoded<INTEG_ReadLive>, INTEG_LiveState, ReadDecoded<ReadFile>, FileQuery);
        module.state = INTEG_ABSENT;
    }
    return module;
}

int INTEG_Group(CommandValue) { return AMOD_DispatchGroup(M(), kTable); }

void INTEG_SetupChanged() {
    // The configuration is sent first. The activity history is cleared because its TSYNC group
    // depends on the line now selected, so older entries may not match it.
    Recompute();
    AMOD_ClearHistory(M());
}

int INTEG_RunCommand(const char* keyword) {
    // Makes the module current as AMOD_DispatchGroup() does, but sets no window title.
    AMOD_EnterGroup(M());
    return AMOD_RunGroupCommand(kTable, kDisplays, keyword);
}

void INTEG_ReadLive(std::int32_t n, TraceRecord* out) {
    Clear(out);
    const IntegUpload& u = INTEG_Upload();
    const std::int32_t index = n - *M().live.firstRecord;
    const std::uint8_t* r = INTEG_HostRecord(index);
    // Leaves the cleared record for a number without an uploaded record, and keeps such an index
    // away from the time list below.
    if (!r) return;
    // The time list is used only when the upload carries times; otherwise the record says that it
    // has none.
    FillRecord(r, u.timed ? u.times[static_cast<std::size_t>(index)] : TRACE_NO_TIME, INTEG_ORIGIN_LIVE, out);
}

// Returns -1 while there are no finished records to show, 0 when nothing has changed and 1 after a
// new upload. The record range, generation and zero time are set at the end, once the upload is
// complete.
int INTEG_LiveState(int sliced) {
    AmodModule& m = M();
    if (m.state == INTEG_ABSENT || m.state == INTEG_DISABLED) {
        *m.live.firstRecord = 0;
        *m.live.lastRecord = -1;
        return -1;
    }
    // While recording runs, the memory is not uploaded; the query just refreshes the fill display.
    if (m.state == INTEG_ARMED || m.state == INTEG_TRIGGERED) {
        std::int32_t fill = 0;
        ReadState(&fill);
        AMOD_ShowFill(m, fill);
        return -1;
    }
    IntegUpload& u = INTEG_Upload();
    if (m.toRead) {
        // Cleared before the state is read, so one failed read is not repeated at each following
        // query.
        m.toRead = false;
        IntegStateReply s;
        if (!INTEG_ReadState(&s)) return -1;
        const std::int32_t fill = s.wrapped ? static_cast<std::int32_t>(INTEG_DEPTH) : static_cast<std::int32_t>(s.count);
        // The write pointer is the count within the memory: a count equal to the depth gives 0,
        // the place where the next record would go.
        INTEG_BeginUpload(fill, s.count % INTEG_DEPTH, m.stack != 0, s.startTime);
    } else if (u.cursor < 0) {
        return 0;
    }
    // A negative result means that the upload is still under way. toRead is already false by then,
    // so the next call skips the start and carries on from here.
    if (INTEG_StampTimes(sliced ? 100 : 0) < 0) return -1;
    AMOD_NumberRecords(m, u.count, 0);
    ++m.generation;
    TRACE_ClearDecodeCache();
    TRACE_ResetTimeMarks(&m.live);
    // The zero point is the last record's time in FIFO mode and the first record's in STACK mode.
    // The count is tested so that an empty recording does not index -1.
    if (u.timed && u.count > 0) *m.live.zeroTime = u.times[m.stack ? 0 : static_cast<std::size_t>(u.count - 1)];
    else *m.live.zeroTime = TRACE_NO_TIME;
    return 1;
}

// Shows the present input levels as a record of its own: they are put in the hardware's layout,
// data first and then the two status bytes, and carry no time. Returns 0 when the module is
// unavailable or does not answer.
int INTEG_ReadLiveInputs(TraceRecord* out) {
    IntegStateReply s;
    if (AMOD_Unavailable(M()) || !INTEG_ReadState(&s)) return 0;
    Clear(out);
    std::uint8_t r[INTEG_HW_RECORD] = {};
    std::memcpy(r + IREC_DATA, s.levels, INTEG_DATA_BYTES);
    std::memcpy(r + IREC_STATUS, s.levels + INTEG_DATA_BYTES, 2);
    FillRecord(r, TRACE_NO_TIME, INTEG_ORIGIN_INPUTS, out);
    return 1;
}

void INTEG_Reset(int kind) {
    AmodModule& m = M();
    // Ends outstanding trace writes before the settings and the module's state are set back.
    INTEG_EndTraceWrites();
    INTEG_AddDiagHook();
    INTEG_ResetSettings();
    m.autoArm = m.autoInit = 1;
    m.autoTest = 0;
    m.stack = 0;
    m.shift = 0;
    m.state = INTEG_ABSENT;
    INTEG_Address() = LINK_AdapterModuleAddress(INTEG_MODULE_TYPE);
    const bool simulator = (LINK_SystemKind() & SK_SIMULATOR) != 0;
    // On a simulator the module stays absent even if the adapter reports an address.
    if (INTEG_Address() != -1 && !simulator) {
        m.state = INTEG_OFF;
        // A kind above 0 runs the detection and a self test of level kind - 1. A memory mismatch
        // alone leaves the address valid and the module off but usable; the module becomes absent
        // when the detection has set the address to -1.
        if (kind > 0 && !(INTEG_Detect() && INTEG_SelfTest(kind - 1)) && INTEG_Address() == -1) m.state = INTEG_ABSENT;
    }
    m.size = static_cast<std::int32_t>(INTEG_DEPTH);
    // Follows the new size and state, as the configuration is built from them.
    Recompute();
    AMOD_Init(m);
    AMOD_ClearHistory(m);
    CBF_DisableCommand(EMU_DebuggerStoreItems(), "INTEGRATOR", m.state == INTEG_ABSENT);
    // Read, changed and written back, so that the entries of the other instruments keep their
    // values.
    NameInstruments lines = NAME_InstrumentsPresent();
    lines.integrator = m.state != INTEG_ABSENT;
    NAME_SetInstruments(lines);
    POD_Units().integrator = m.state != INTEG_ABSENT;
    TRACE_EnableMethod(TRACE_METHOD_INTEGRATOR, m.state != INTEG_ABSENT);
    if (m.state != INTEG_ABSENT) {
        // Host memory for the records is taken when a module is present, and not otherwise.
        INTEG_AllocateStore(INTEG_DEPTH);
        AMOD_Off(m);
    }
}

int INTEG_StoreSettings(CommandValue) {
    if (M().state == INTEG_ABSENT) return 1;
    const IntegSettings& s = INTEG_Settings();
    const AmodModule& m = M();
    // The stored lines are commands to be run again, so their order counts: the reset comes first,
    // or it would undo the settings behind it.
    COM_StoreLine("I.RESET");
    // The sampling mode has to precede I.SIZE, whose argument is in samples and is converted with
    // the mode then in force.
    COM_StoreLine((std::string("I.MODE ") + kSamplingWords[s.sampling % 3]).c_str());
    COM_StoreLine(m.stack ? "I.MODE STACK" : "I.MODE FIFO");
    COM_StoreOnOff("I.AUTOTEST", m.autoTest != 0);
    COM_StoreOnOff("I.AUTOARM", m.autoArm);
    COM_StoreOnOff("I.AUTOINIT", m.autoInit);
    // Records turned back into samples, the reverse of SizeCommand(): 2048 records in 500MHZ are
    // stored as 4096.
    COM_StoreDecimal("I.SIZE", static_cast<std::int64_t>(m.size) << INTEG_Shift(s));
    COM_StoreBlankLine();
    INTEG_StoreTrigger();
    COM_StoreBlankLine();
    return 1;
}

void INTEG_ResetForTests() {
    g_file = FileState{};
    INTEG_ResetDeviceForTests();
    INTEG_Address() = -1;
    // The empty module has no member, so the next INTEG_Module() call sets it up from the start.
    INTEG_Module() = AmodModule{};
}
