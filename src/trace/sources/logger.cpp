/*
 * Drives a trace ring buffer in target memory through its control block and presents the records
 * as a live trace source. Commands change the settings and go through Program, which keeps the
 * host state and the control word in step. Recording ends by marking the data as new; the next
 * QueryLive then reads the status and fixes the record range, and ReadLive fetches blocks of
 * records on demand into a host copy. All of this shares g_log, and most steps depend on its
 * state, since a disabled Logger makes no access to the control block.
 */
#include "trace/sources/logger.h"

#include <cstring>

#include "core/args.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "core/services.h"
#include "debug/access.h"
#include "debug/breakpoints.h"
#include "link/emu_state.h"
#include "link/message.h"
#include "trace/analysis/statistic.h"
#include "trace/coverage/coverage.h"
#include "trace/display/view.h"
#include "trace/list.h"
#include "trace/search/search.h"
#include "trace/sources/family.h"
#include "win/msgline.h"

namespace {

constexpr std::uint32_t kHostBlock = 128;
constexpr std::uint32_t kRuntimeClass = 0x80000000u;

// s.size is the size asked for and ring the size in use; they differ when the target supplies its
// own buffer. The host copy is indexed by age, not by ring slot.
struct Logger {
    LoggerSettings s;
    std::uint64_t timeBase = 0;
    bool timeValid = false;
    AddressValue buffer{0, 0};
    std::uint32_t ring = 0;               // the buffer's size in records, as Init found it
    std::uint32_t writePosition = 0, count = 0;
    std::int32_t trigger = -1;
    bool newData = false;
    std::vector<std::uint8_t> host;       // the records, newest first
    std::vector<std::uint8_t> loaded;     // one byte per block of 128 host records
    SourceCells cells{.capacity = LOG_MAX_SIZE};
};
Logger g_log;

void ReadLive(std::int32_t n, TraceRecord* out);
int QueryLive(int);

// The source points into g_log, so the settings and cells may be assigned new values but must stay
// where they are.
TraceSource g_live = TRACE_MakeSource(1, TRACE_KIND_LOGGER, g_log.cells, ReadLive, QueryLive, &g_log.s.size);

void MarkWindows() { TRACE_MarkListsForUpdate(); }

// The control block is reached only on a system that is up, and while the program runs only
// with run-time access.
bool BlockReachable() {
    const EmulatorState& st = EMU_State();
    if (g_log.s.state == LOG_DISABLE || st.systemState < 5) return false;
    return st.runState == 0 || g_log.s.runtime;
}

AddressValue BlockWord(int word) {
    AddressValue a = g_log.s.address;
    a.offset += 4u * static_cast<std::uint32_t>(word);
    if (g_log.s.runtime) a.access |= kRuntimeClass;
    return a;
}

// An unreachable block drops the write silently, so settings can be changed before the system is
// up. A write that is tried and fails raises an error instead.
void WriteWord(int word, std::uint32_t value) {
    if (!BlockReachable()) return;
    if (EMU_WriteLong(BlockWord(word), &value) != 1) EMU_RaiseError();
}

// The whole block is fetched in one read. On failure the error is shown, not raised, and the
// caller's words are left unset, so the result must be tested before they are used.
bool ReadBlock(std::uint32_t* words) {
    if (!BlockReachable()) return false;
    std::uint8_t b[LOG_BLOCK_BYTES];
    if (EMU_ReadMemoryAnyWidth(BlockWord(0), b, LOG_BLOCK_BYTES) != 1) {
        EMU_ShowError();
        return false;
    }
    for (int i = 0; i < LOGW_WORDS; ++i) words[i] = LINK_GetBE32(b + 4 * i);
    return true;
}

void Resize(std::uint32_t size) {
    g_log.host.assign(static_cast<std::size_t>(size) * LOG_RECORD_BYTES, 0);
    // Rounds up so that a last, partial block gets its own flag: 200 records need (200 + 127) /
    // 128 = 2.
    g_log.loaded.assign((size + kHostBlock - 1) / kHostBlock, 0);
}

// Only flags the data as stale. The range is worked out by the next QueryLive, and the records are
// fetched again as they are read.
void MarkNew() {
    g_log.newData = true;
    std::fill(g_log.loaded.begin(), g_log.loaded.end(), 0);
}

std::uint32_t ControlWord(std::uint8_t state) {
    // Just LOG_ARM sets the armed bit; armed in stack mode gives 0x101, while every other state
    // leaves at most the stack bit.
    return (state == LOG_ARM ? LOG_CTRL_ARMED : 0) | (g_log.s.stack ? LOG_CTRL_STACK : 0);
}

void Initialise() {
    // Control, status and the remaining words are cleared before the buffer is described, so the
    // target does not log while it changes. Program writes the control word again afterwards.
    for (int w = LOGW_CONTROL; w < LOGW_WORDS; ++w) WriteWord(w, 0);
    g_log.buffer = g_log.s.address;
    g_log.buffer.offset += LOG_BLOCK_BYTES;
    g_log.ring = g_log.s.size;
    // With create set the host places the buffer right behind the 32-byte block and tells the
    // target. Otherwise the target's own pointer and size are taken, and a null pointer, a zero
    // size or one above LOG_MAX_SIZE gives ring 0, which makes ReadStatus do nothing. If the block
    // cannot be read, the values set above stay.
    if (g_log.s.create) {
        WriteWord(LOGW_BUFFER, g_log.buffer.offset);
        WriteWord(LOGW_SIZE, g_log.s.size);
    } else if (std::uint32_t w[LOGW_WORDS]; ReadBlock(w)) {
        g_log.buffer.offset = w[LOGW_BUFFER];
        g_log.ring = w[LOGW_BUFFER] == 0 || w[LOGW_SIZE] == 0 || w[LOGW_SIZE] > LOG_MAX_SIZE ? 0 : w[LOGW_SIZE];
    }
    if (g_log.ring != g_log.host.size() / LOG_RECORD_BYTES) Resize(g_log.ring);
    WriteWord(LOGW_COUNT, 0);
    // All ones stands for no trigger; ReadStatus turns it into -1.
    WriteWord(LOGW_TRIGGER, 0xFFFFFFFFu);
}

// Requests: 4 disable, 1 arm, 0 off, -2 initialise, -1 reprogram keeping the state.
void Program(int request) {
    MarkWindows();
    if (request == 4) {
        g_log.s.state = LOG_DISABLE;
        return;
    }
    if (request == -1 && g_log.s.state == LOG_DISABLE) return;
    // Time units per counter tick, rounded down by the integer division; a zero rate gives 0 and
    // leaves timeValid false.
    g_log.timeBase = g_log.s.rate ? TRACE_UNITS_PER_SECOND / g_log.s.rate : 0;
    g_log.timeValid = g_log.s.timeStamp != LOG_TIME_OFF && g_log.s.rate != 0;
    bool written = false;
    if (request == 1 || request == 0) {
        // The state is set before the write because BlockReachable refuses access while it is
        // still LOG_DISABLE.
        g_log.s.state = request == 1 ? LOG_ARM : LOG_OFF;
        WriteWord(LOGW_CONTROL, ControlWord(g_log.s.state));
        written = true;
    }
    // Initialise clears the control word, so the write below has to come after it.
    if (request == -2) Initialise();
    if (!written) WriteWord(LOGW_CONTROL, ControlWord(g_log.s.state));
}

void StopRecording() {
    // An address with access 0 counts as not set, and the Logger then falls back to disabled
    // instead of off.
    g_log.s.state = g_log.s.address.access ? LOG_OFF : LOG_DISABLE;
    if (g_log.s.state == LOG_OFF) Program(0);
}

// Recording is stopped before the block is rewritten, and the range is emptied until the next
// query. The state is off or disabled afterwards, so a caller that wants to record must still arm.
void Init() {
    if (g_log.s.state == LOG_DISABLE) return;
    MarkWindows();
    StopRecording();
    MarkNew();
    g_log.cells.first = 0;
    g_log.cells.last = -1;
    Program(-2);
}

void Arm() {
    if (g_log.s.size == 0 || !g_log.s.address.access) return;
    // A buffer that was never set up for these settings is set up first, as AutoInit would.
    if (g_log.s.autoInit || g_log.ring == 0) Init();
    MarkNew();
    Program(1);
}

// The status words: write position, count and trigger; the state follows the target's flags.
void ReadStatus(bool announce) {
    std::uint32_t w[LOGW_WORDS];
    if (!ReadBlock(w) || g_log.ring == 0) return;
    const std::uint32_t size = g_log.ring;
    // COUNT may run past the ring size: with a ring of 1000 and COUNT 2300 the next slot to be
    // written is 300.
    g_log.writePosition = w[LOGW_COUNT] % size;
    if (w[LOGW_STATUS] & LOG_STAT_WRAPPED) {
        g_log.count = std::min(size, w[LOGW_SIZE]);
        // A full stack has its newest record in the last slot. Position 0 makes LoadBlock start
        // from the end of the buffer, which is that slot.
        if (g_log.s.stack) g_log.writePosition = 0;
    } else {
        g_log.count = std::min(size, w[LOGW_COUNT]);
    }
    const std::int32_t s = static_cast<std::int32_t>(size);
    // The distance from the newest record back to the trigger. With a ring of 1000, COUNT 700 and
    // TRIGGER 650 it is (1000 + 700 - 650) % 1000 = 50.
    g_log.trigger = w[LOGW_TRIGGER] == 0xFFFFFFFFu
                        ? -1
                        : (s + static_cast<std::int32_t>(w[LOGW_COUNT]) - static_cast<std::int32_t>(w[LOGW_TRIGGER] % size)) % s;
    // Queries pass false, so warnings and state changes come just from polling and from the final
    // stop.
    if (!announce) return;
    if ((w[LOGW_STATUS] & LOG_STAT_TRIGGERED) && g_log.s.state == LOG_ARM) {
        g_log.s.state = LOG_TRIGGER;
        WIN_PrintWarning("logger triggered");
    }
    // Tested after the trigger, so one poll that finds both flags goes from armed through
    // triggered to break. A stop flag without a preceding trigger changes nothing.
    if ((w[LOGW_STATUS] & LOG_STAT_STOPPED) && g_log.s.state == LOG_TRIGGER) {
        g_log.s.state = LOG_BREAK;
        WIN_PrintWarning("logger stopped");
    }
}

// Returns -1 while recording or disabled, 0 when the range is still valid and 1 when it was taken
// anew. If the status cannot be read, the range is built from the last known counts.
int QueryLive(int) {
    switch (g_log.s.state) {
        case LOG_ARM:
        case LOG_TRIGGER:
            ReadStatus(false);
            g_log.cells.first = -static_cast<std::int32_t>(g_log.count);
            g_log.cells.last = -1;
            return -1;
        case LOG_DISABLE:
            g_log.cells.first = 0;
            g_log.cells.last = -1;
            return -1;
        default: break;
    }
    if (!g_log.newData) return 0;
    // Cleared once recording is over and the range is about to be taken; while armed or triggered
    // the flag stays set, so the first query after the stop still gets here.
    g_log.newData = false;
    ReadStatus(false);
    std::fill(g_log.loaded.begin(), g_log.loaded.end(), 0);
    const std::int32_t count = static_cast<std::int32_t>(g_log.count);
    // Record 0 is the trigger: with a trigger distance of 50 and 700 records the range is -649 to
    // 50. Without one, a stack counts up from 0, and a ring ends at -1.
    if (g_log.trigger >= 0) {
        g_log.cells.last = g_log.trigger;
        g_log.cells.first = g_log.trigger - count + 1;
    } else if (g_log.s.stack) {
        g_log.cells.first = 0;
        g_log.cells.last = count - 1;
    } else {
        g_log.cells.first = -count;
        g_log.cells.last = -1;
    }
    TRACE_ResetTimeMarks(&g_live);
    return 1;
}

// Host index k (0 the newest record) and the 127 older ones, read from the ring going backwards.
void LoadBlock(std::uint32_t k) {
    const std::uint32_t size = g_log.ring;
    // p is one past the slot of record k. With a ring of 1000, write position 50 and k 0, the
    // first pass reads slots 0 to 49, then p wraps to 1000 and the second reads slots 922 to 999,
    // together 128 records.
    std::uint32_t p = (size + g_log.writePosition - k % size) % size;
    std::uint32_t index = k;
    for (std::uint32_t left = std::min(kHostBlock, size - k); left > 0;) {
        if (p == 0) p = size;
        const std::uint32_t n = std::min(left, p);
        const std::uint32_t low = p - n;
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(n) * LOG_RECORD_BYTES);
        AddressValue a = g_log.buffer;
        a.offset += LOG_RECORD_BYTES * low;
        if (g_log.s.runtime) a.access |= kRuntimeClass;
        if (EMU_ReadMemoryAnyWidth(a, bytes.data(), static_cast<std::uint32_t>(bytes.size())) != 1) EMU_ShowError();
        // Target memory runs from old to new and the host copy from new to old, so each chunk is
        // copied in reverse.
        for (std::uint32_t i = 0; i < n; ++i)
            std::memcpy(&g_log.host[static_cast<std::size_t>(index + i) * LOG_RECORD_BYTES],
                        &bytes[static_cast<std::size_t>(n - 1 - i) * LOG_RECORD_BYTES], LOG_RECORD_BYTES);
        index += n;
        left -= n;
        p = low;
    }
}

void ReadLive(std::int32_t n, TraceRecord* out) {
    // A record outside the range is left zeroed, with no time and a lane mask of -1.
    std::memset(out, 0, sizeof *out);
    out->time = TRACE_NO_TIME;
    out->laneMask = -1;
    if (n < g_log.cells.first || n > g_log.cells.last || g_log.host.empty()) return;
    // The record number becomes an age: with last at 50, record 0 is index 50. Index 300 lies in
    // block 2, which loads 256 to 383.
    const std::uint32_t k = static_cast<std::uint32_t>(g_log.cells.last - n);
    if (k >= g_log.ring) return;
    const std::uint32_t block = k / kHostBlock;
    if (!g_log.loaded[block]) {
        // Set before the read, so a block that fails is not read again for each of its records;
        // MarkNew clears the flag.
        g_log.loaded[block] = 1;
        LoadBlock(block * kHostBlock);
    }
    LOGGER_DecodeRecord(&g_log.host[static_cast<std::size_t>(k) * LOG_RECORD_BYTES], false, out);
}

// ---- Commands ----------------------------------------------------------------------------------

int EndAndExecute() {
    CBF_EndOfArguments();
    return CBF_ExecuteMode();
}

int SizeCommand(CommandValue) {
    const std::uint32_t size = TRACE_ReadSizeArg(LOG_MAX_SIZE);
    if (!EndAndExecute()) return 0;
    g_log.s.size = size;
    Resize(g_log.s.size);
    Program(-1);
    Init();
    return 1;
}

int AddressCommand(CommandValue) {
    // A bare number is accepted as an address and gets LOG_BARE_CLASS. An empty argument leaves
    // access 0, which makes StopRecording below disable the Logger.
    const std::uint32_t type = CBF_ReadArgument(PAR_BIT_ADDRESS | PAR_BITS_INTCLASS | PAR_BIT_EMPTY);
    AddressValue a{0, 0};
    if (type == PAR_BIT_ADDRESS) {
        a = AddressValue{static_cast<std::uint32_t>(CBF_Result().value.adr.address), CBF_Result().value.adr.access};
    } else if (type != PAR_BIT_EMPTY) {
        a = AddressValue{static_cast<std::uint32_t>(CBF_Result().value.u), LOG_BARE_CLASS};
    }
    if (!EndAndExecute()) return 0;
    g_log.s.address = a;
    // Must come before Program, which returns at once for a reprogram request while disabled.
    if (g_log.s.state == LOG_DISABLE && a.access) g_log.s.state = LOG_OFF;
    Program(-1);
    StopRecording();
    MarkNew();
    return 1;
}

// 0 and 1 choose between ring and stack and set the buffer up again, dropping the old records. 2
// and 3 are ON/OFF flags that only reprogram; create is not used until the next Init.
int ModeValue(CommandValue v) {
    if (v == 0 || v == 1) {
        if (!EndAndExecute()) return 0;
        // Stops while the old mode is still set, because the control word sent on stopping carries
        // the stack bit too.
        if (g_log.s.state == LOG_ARM || g_log.s.state == LOG_TRIGGER) StopRecording();
        g_log.s.stack = static_cast<std::uint8_t>(v);
        Program(-1);
        Init();
        return 1;
    }
    if (!TRACE_SwitchFlag(v == 2 ? g_log.s.create : g_log.s.runtime)) return 0;
    Program(-1);
    return 1;
}

constexpr std::uint32_t K = CMD_KEYWORD;
const CommandEntry kModeTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "F", "FIFO", "  Fifo   ", 0, ModeValue, nullptr},
    {K, "S", "STACK", "  Stack  ", 1, ModeValue, nullptr},
    {K, "C", "CREATE", " Create  ", 2, ModeValue, nullptr},
    {K, "E", nullptr, "    E    ", 3, ModeValue, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
int ModeCommand(CommandValue) {
    CBF_ReadKeywordAndRun(kModeTable);
    return 1;
}

// Program works out the time base again. The host copy holds raw counters, so times follow the new
// setting when records are decoded, and marking the data new makes the next query reset the time
// marks.
void ApplyTimeStamp() {
    if (g_log.s.state == LOG_ARM || g_log.s.state == LOG_TRIGGER) StopRecording();
    Program(-1);
    if (g_log.s.state == LOG_ARM || g_log.s.state == LOG_TRIGGER) StopRecording();
    MarkNew();
}

int TimeValue(CommandValue v) {
    if (!EndAndExecute()) return 0;
    g_log.s.timeStamp = static_cast<std::uint8_t>(v);
    ApplyTimeStamp();
    return 1;
}

int RateValue(CommandValue) {
    const std::uint32_t rate = TRACE_ReadRateArg();
    if (!EndAndExecute()) return 0;
    g_log.s.rate = rate;
    ApplyTimeStamp();
    return 1;
}

const CommandEntry kTimeTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "OFF", nullptr, "   OFF   ", LOG_TIME_OFF, TimeValue, nullptr},
    {K, "U", "UP", "   Up    ", LOG_TIME_UP, TimeValue, nullptr},
    {K, "D", "DOWN", "  Down   ", LOG_TIME_DOWN, TimeValue, nullptr},
    {K, "R", "RATE", "  Rate   ", 0, RateValue, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
int TimeStampCommand(CommandValue) {
    CBF_ReadKeywordAndRun(kTimeTable);
    return 1;
}

int DisableCommand(CommandValue) {
    if (!EndAndExecute()) return 0;
    Program(4);
    return 1;
}
int OffCommand(CommandValue) {
    if (!EndAndExecute()) return 0;
    const bool wasDisabled = g_log.s.state == LOG_DISABLE;
    StopRecording();
    // Leaving the disabled state may uncover records already in target memory, so the next query
    // has to read the status.
    if (wasDisabled) MarkNew();
    return 1;
}
int ArmCommand(CommandValue) {
    if (!EndAndExecute()) return 0;
    if (g_log.s.state == LOG_DISABLE) {
        StopRecording();
        Init();
    } else {
        Arm();
    }
    return 1;
}
int InitCommand(CommandValue) {
    if (!EndAndExecute()) return 0;
    // Takes a disabled Logger that has an address to off first; Init does nothing while disabled.
    StopRecording();
    Init();
    return 1;
}
int TestCommand(CommandValue) {
    if (!EndAndExecute()) return 0;
    if (g_log.s.state != LOG_OFF) StopRecording();
    Init();
    Arm();
    return 1;
}
int AutoCommand(CommandValue v) {
    if (!TRACE_SwitchFlag(v ? g_log.s.autoInit : g_log.s.autoArm)) return 0;
    MarkWindows();
    return 1;
}
int ResetCommand(CommandValue) {
    if (!EndAndExecute()) return 0;
    LOGGER_Reset();
    return 1;
}

constexpr std::uint32_t S = CMD_SUBCOMMAND;
#define LOG_KEY(k) "emu:l." k
// The value column is passed to the handler, which lets rows share one: 0 and 1 select AutoArm or
// AutoInit, and SAVE or EXPORT.
CommandEntry kLoggerTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {S, "L", "LIST", "  List   ", 0, TRACE_ListCommand, LOG_KEY("list")},
    {S, "SIZE", nullptr, "  SIZE   ", 0, SizeCommand, LOG_KEY("size")},
    {S, "ADDRESS", nullptr, " ADDRESS ", 0, AddressCommand, LOG_KEY("address")},
    {S, "M", "MODE", "  Mode   ", 0, ModeCommand, LOG_KEY("mode")},
    {S, "TS", "TIMESTAMP", "TimeStamp", 0, TimeStampCommand, LOG_KEY("timestamp")},
    {S, "DIS", "DISABLE", " DISable ", 0, DisableCommand, LOG_KEY("disable")},
    {S, "OFF", nullptr, "   OFF   ", 0, OffCommand, LOG_KEY("off")},
    {S, "A", "ARM", "   Arm   ", 0, ArmCommand, LOG_KEY("arm")},
    {S, "I", "INIT", "  Init   ", 0, InitCommand, LOG_KEY("init")},
    {S, "TEST", nullptr, "  TEST   ", 0, TestCommand, LOG_KEY("test")},
    {S, "AA", "AUTOARM", " AutoArm ", 0, AutoCommand, LOG_KEY("autoarm")},
    {S, "AI", "AUTOINIT", "AutoInit ", 1, AutoCommand, LOG_KEY("autoinit")},
    {CMD_INCLUDE, nullptr, nullptr, " family  ", CBF_TableValue(TRACE_FamilyCommands), nullptr, nullptr},
    {CMD_GROUP, "COV", "COVERAGE", "COVerage ", 0, TRACE_CoverageGroup, LOG_KEY("cov")},
    {S, "SAVE", nullptr, "  SAVE   ", 0, LOGGER_SaveCommand, LOG_KEY("save")},
    {S, "EXPORT", nullptr, " EXPORT  ", 1, LOGGER_SaveCommand, LOG_KEY("export")},
    {S, "LOAD", nullptr, "  LOAD   ", 0, LOGGER_LoadCommand, LOG_KEY("load")},
    {S, "RES", "RESET", "  RESet  ", 0, ResetCommand, LOG_KEY("reset")},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
#undef LOG_KEY

}  // namespace

LoggerSettings& LOGGER_Settings() { return g_log.s; }
TraceSource* LOGGER_LiveSource() { return &g_live; }

std::uint64_t LOGGER_TimeOf(std::uint64_t counter) {
    if (!g_log.timeValid) return TRACE_NO_TIME;
    // The counter has 48 bits. For a down counter the time is negated modulo 2^64, so it still
    // rises: from 100 to 90 it advances by 10 time bases.
    counter &= 0xFFFFFFFFFFFFull;
    const std::uint64_t t = counter * g_log.timeBase;
    return g_log.s.timeStamp == LOG_TIME_DOWN ? ~t + 1 : t;
}

// Byte 0 holds the cycle kind in its high and the width in its low half, bytes 2 to 7 the counter,
// 8 to 11 the address and 12 to 15 the data. Counter and address are big-endian whatever the
// target's byte order. A first byte of 0x32 is a two-byte write.
void LOGGER_DecodeRecord(const std::uint8_t* raw, bool file, TraceRecord* out) {
    out->status[0] = 1;
    out->status[1] = 111;
    out->status[2] = file ? 131 : 3;
    out->status[3] = raw[0];
    out->status[4] = raw[1];
    std::memcpy(out->data, raw + 12, 4);
    std::memcpy(out->rawData, raw + 12, 4);
    out->rawAddress = LINK_GetBE32(raw + 8);
    const std::uint8_t width = raw[0] & 0x0F, kind = raw[0] >> 4;
    const bool little = EMU_IsLittleEndian() != 0;
    out->width = width == 1 || width == 2 || width == 4 ? width : 0;
    // Narrow data sits in the low lanes on a little-endian target and in the high ones otherwise:
    // a two-byte access gives 3 or 12. An unknown width gives -1.
    out->laneMask = width == 1 ? (little ? 1 : 8) : width == 2 ? (little ? 3 : 12) : width == 4 ? 15 : -1;
    std::uint32_t access = 0x3F100000u;
    out->cycleClass = 0x40008;
    switch (kind) {
        case 1: out->cycleClass = TRACE_CYCLE_PROGRAM, access = TRACE_ACCESS_P; break;
        case 2: out->cycleClass = TRACE_CYCLE_DATA, access = TRACE_ACCESS_D; break;
        case 3: out->cycleClass = TRACE_CYCLE_DATA | TRACE_CYCLE_WRITE, access = TRACE_ACCESS_D; break;
        case 15: out->cycleClass = 0x1000000, access = TRACE_ACCESS_P; break;
        default: break;
    }
    // Records from a file show as data writes whatever their kind, though the access class chosen
    // above is kept.
    if (file) out->cycleClass = TRACE_CYCLE_DATA | TRACE_CYCLE_WRITE;
    out->address = out->logicalAddress = AddressValue{out->rawAddress, access};
    out->secondAddress = out->altAddress = AddressValue{0, 0xFFFFFFFFu};
    const std::uint64_t counter = (static_cast<std::uint64_t>((raw[2] << 8) | raw[3]) << 32) | LINK_GetBE32(raw + 4);
    out->time = LOGGER_TimeOf(counter);
}

void LOGGER_Reset() {
    MarkWindows();
    // The defaults include the disabled state, so nothing from here on reaches the target, and its
    // control block keeps its contents.
    g_log.s = LoggerSettings{};
    g_log.count = g_log.ring = 0;
    g_log.trigger = -1;
    g_log.cells.first = 0;
    g_log.cells.last = -1;
    g_log.newData = false;
    Resize(0);
    Program(4);
}

void LOGGER_AutoArmOnGo() {
    // An armed Logger is left alone so that continuing the program keeps its records; after a
    // trigger or a break it is armed afresh.
    if (g_log.s.autoArm && g_log.s.state != LOG_DISABLE && g_log.s.state != LOG_ARM) Arm();
}

void LOGGER_PollWhileRunning() {
    if (g_log.s.state == LOG_ARM || g_log.s.state == LOG_TRIGGER) ReadStatus(true);
}

void LOGGER_StopRecording() {
    if (g_log.s.state != LOG_ARM && g_log.s.state != LOG_TRIGGER) return;
    // The status is read while the state is still armed or triggered, since ReadStatus announces a
    // trigger or stop just from those states.
    ReadStatus(true);
    StopRecording();
    MarkNew();
}

void LOGGER_SelectSources() { TRACE_SelectMethodSources(&g_live, LOGGER_FileSource()); }

int LOGGER_Group(CommandValue) {
    // Selected first because the shared family commands work on the current source, not on one
    // passed to them.
    LOGGER_SelectSources();
    return CBF_DispatchGroup(CBF_TableValue(kLoggerTable));
}

int LOGGER_RunCommand(const char* keyword) {
    LOGGER_SelectSources();
    return TRACE_RunMethodCommand(kLoggerTable, keyword);
}

// L.RECORDS, L.STATE and L.REF, each on the record range taken over first.
void LOGGER_FnRecords(void* r, void* const*) { TRACE_PutRecords(r, &g_live); }
void LOGGER_FnState(void* r, void* const*) {
    // The query refreshes the range but does not change the state, so the value is the one left by
    // the last command, poll or stop.
    if (CBF_ExecuteMode()) g_live.queryState(0);
    TRACE_PutU64(r, g_log.s.state);
}
void LOGGER_FnRef(void* r, void* const*) { TRACE_PutRef(r, &g_live); }


