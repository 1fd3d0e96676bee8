/*
 * Samples selected memory objects while the program runs and offers the samples as the trace
 * source g_live. Settings, sample ring and recording state share one object, g_sn, which the
 * commands change and arming puts into recording. With host sampling, a due poll runs SampleRound,
 * which reads the objects, fills the ring and looks for the trigger; with hardware sampling, the
 * emulator records and the poll follows its state. Once recording has ended, QueryLive numbers the
 * records and ReadLive builds trace records from them, so new data must be queried before it is
 * read.
 */
#include "trace/sources/snoop.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/args.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "core/services.h"
#include "core/store.h"
#include "core/timing.h"
#include "debug/access.h"
#include "debug/go.h"
#include "debug/trbus.h"
#include "link/emu_state.h"
#include "trace/analysis/statistic.h"
#include "trace/display/view.h"
#include "trace/list.h"
#include "trace/search/search.h"
#include "trace/sources/family.h"
#include "trace/sources/logger.h"
#include "trace/sources/snoop_hardware.h"
#include "link/snoop_upload.h"
#include "win/msgline.h"

namespace {

// PollHardware stores the sampler's reported state unchanged in g_sn.state, so these numbers must
// agree with the sampler's own.
enum : std::uint8_t { SN_OFF = 0, SN_ARM = 1, SN_TRIGGER = 2, SN_BREAK = 3, SN_DISABLE = 4 };
// The values also index the name list in SNOOP_StoreSettings and go to the hardware sampler as
// they are, so order and numbers must stay.
enum : std::uint8_t { TOUT_TRACE = 0, TOUT_PROGRAM = 1, TOUT_PULSE = 2, TOUT_BUSA = 3 };
constexpr std::uint64_t kUnitsPerMicrosecond = TRACE_UNITS_PER_SECOND / 1000000;
constexpr std::uint32_t kRuntimeAccess = 0x80000000u;   // memory read while the program runs

// One selected object with its trigger condition. Arm sets last to all ones, which an object
// narrower than 8 bytes cannot read as, so with Changes its first value after an arm still counts
// as new.
struct Object {
    AddressValue address{0, 0};
    std::uint8_t width = 1;
    std::uint64_t last = ~0ull;
    std::uint64_t value = 0, mask = ~0ull;   // mask: the don't-care bits
    bool trigger = false;
};

// A sample names its object by the index in Snoop::objects, so it is meaningful only with the list
// it was taken with.
struct Sample {
    std::uint64_t time;
    std::uint64_t value;
    std::uint8_t object;
};

// The whole state of the sampler; the default values are what SNOOP_Reset returns to.
struct Snoop {
    std::uint8_t state = SN_OFF;
    std::uint8_t autoArm = 1, autoInit = 0, autoTest = 0;
    std::uint8_t stack = 0, dcc = 0, changes = 0, slave = 1, tout = TOUT_TRACE;
    std::uint32_t size = 0, rate = 1, tdelay = 0;
    std::vector<Object> objects;
    std::string selectText, tvalueText;
    // Sized by the SIZE command for hardware sampling too, because ReadLive and the poll take an
    // empty ring to mean that there is nothing to do.
    std::vector<Sample> ring;
    // next is the slot the following sample goes into, so the newest sample lies just before it;
    // count stops growing at the ring's size.
    std::uint32_t next = 0, count = 0, afterTrigger = 0;
    std::int64_t triggerAt = -1;   // the sample number of the trigger
    std::uint64_t total = 0;       // samples taken since the arm
    // Host time in microseconds of the last round, or of the arm before the first one.
    std::uint64_t lastRound = 0;
    bool newData = false;
    std::int32_t hwTrigger = -1;   // hardware: the trigger counted from the newest record
    SourceCells cells{.capacity = SNOOP_MAX_SIZE};
};
Snoop g_sn;

void ReadLive(std::int32_t n, TraceRecord* out);
int QueryLive(int);

// The source is given the address of g_sn.size. SNOOP_Reset assigns into g_sn instead of replacing
// it, which keeps that address good.
TraceSource g_live = TRACE_MakeSource(1, TRACE_KIND_DORORUR, g_sn.cells, ReadLive, QueryLive, &g_sn.size);

// A triggered sampler still records, namely the samples of the trigger delay.
bool Recording() { return g_sn.state == SN_ARM || g_sn.state == SN_TRIGGER; }

// ---- Hardware sampling: the emulator's sampler does what the rounds below do on the host ----

void Program(std::uint8_t request) {
    // Does nothing with host sampling, so Init, Stop and Arm can call this without asking which
    // way is in use.
    if (!SNOOP_HardwareSampling()) return;
    SnoopHwSettings s;
    // Only the configure request carries the settings; the other requests go out with a
    // default-built block.
    if (request == LINK_SNOOP_CONFIGURE) {
        s.tout = g_sn.tout;
        s.mode = static_cast<std::uint8_t>((g_sn.stack ? LINK_SNOOP_STACK : 0) | (g_sn.changes ? LINK_SNOOP_CHANGES : 0) |
                                           (g_sn.slave ? LINK_SNOOP_SLAVE : 0) | (g_sn.dcc ? LINK_SNOOP_DCC : 0));
        s.tdelay = g_sn.tdelay;
        s.size = g_sn.size;
        s.rate = g_sn.rate;
        for (const Object& o : g_sn.objects) s.objects.push_back(SnoopHwObject{o.address, o.width, o.trigger, o.value, o.mask});
    }
    if (!SNOOP_HwProgram(request, &s)) EMU_ShowError();
}

// The sampler's state while it records: a trigger or the end of the delay is announced.
void PollHardware() {
    SnoopHwStatus st;
    // An unchanged state is left alone, so a change is announced once. If the sampler goes from
    // armed to stopped between two polls, only the stop is announced.
    if (!SNOOP_HwStatus(&st) || st.state == g_sn.state) return;
    g_sn.state = st.state;
    g_sn.newData = true;
    TRACE_MarkListsForUpdate();
    // The controller stops the program at the trigger itself (TOut Program).
    if (st.state == SN_TRIGGER) WIN_PrintWarning("snoop triggered");
    else if (st.state == SN_BREAK) WIN_PrintWarning("snoop stopped");
}

// The sampler's state taken over: the record count and the trigger, for the numbering.
void TakeOverHardware() {
    SnoopHwStatus st;
    SNOOP_HwForgetBlocks();
    if (!SNOOP_HwStatus(&st)) {
        // With a count of 0 each branch of TakeOverRange gives first = last + 1, an empty range,
        // so ReadLive returns no old samples after a link error.
        g_sn.count = 0;
        return;
    }
    g_sn.count = st.count;
    g_sn.hwTrigger = st.trigger;
}

// Empties the records but leaves the state alone: a recording in progress goes on from an empty
// ring. The empty range 0 to -1 holds until the next take-over.
void Init() {
    TRACE_MarkListsForUpdate();
    g_sn.next = g_sn.count = g_sn.afterTrigger = 0;
    g_sn.total = 0;
    g_sn.triggerAt = -1;
    g_sn.cells.first = 0;
    g_sn.cells.last = -1;
    g_sn.newData = true;
    g_sn.hwTrigger = -1;
    Program(LINK_SNOOP_INIT);
}

// Ends a recording and keeps its samples for display. A state of SN_BREAK or SN_DISABLE stays as
// it is, and the sampler is told only if it was recording.
void Stop() {
    if (Recording()) {
        g_sn.state = SN_OFF;
        Program(LINK_SNOOP_OFF);
    }
    g_sn.newData = true;
    TRACE_MarkListsForUpdate();
}

void Arm() {
    // Without a size there is no ring to record into, so the request is dropped silently.
    if (g_sn.size == 0) return;
    if (g_sn.autoInit) Init();
    for (Object& o : g_sn.objects) o.last = ~0ull;
    g_sn.newData = true;
    g_sn.state = SN_ARM;
    // Counting the interval from here puts the first host round one full interval after the arm.
    g_sn.lastRound = HOST_GetMicroseconds();
    // The settings go out before the arm request, so the sampler starts with the current ones.
    // Commands such as TOut and TDelay rely on this, as they send nothing themselves.
    Program(LINK_SNOOP_CONFIGURE);
    Program(LINK_SNOOP_ARM);
    TRACE_MarkListsForUpdate();
}

// The number the records are counted by: the trigger sample is record 0, else the newest -1
// (Fifo) or the oldest 0 (Stack).
void TakeOverRange() {
    if (SNOOP_HardwareSampling()) TakeOverHardware();
    const std::int32_t n = static_cast<std::int32_t>(g_sn.count);
    if (SNOOP_HardwareSampling() && g_sn.hwTrigger >= 0) {
        // The trigger's distance from the newest record is also the newest record's number. With
        // 100 records and the trigger 20 back, the range is -79 to 20 and the trigger is record 0.
        g_sn.cells.last = g_sn.hwTrigger;
        g_sn.cells.first = g_sn.hwTrigger - n + 1;
    } else if (g_sn.triggerAt >= 0) {
        // total counts overwritten samples too, so total - n is the running number of the oldest
        // one kept. With total 150, n 100 and triggerAt 120, the oldest is 50 and the range is -70
        // to 29.
        const std::int64_t oldest = static_cast<std::int64_t>(g_sn.total) - n;
        g_sn.cells.first = static_cast<std::int32_t>(oldest - g_sn.triggerAt);
        g_sn.cells.last = g_sn.cells.first + n - 1;
    } else if (g_sn.stack) {
        g_sn.cells.first = 0;
        g_sn.cells.last = n - 1;
    } else {
        g_sn.cells.first = -n;
        g_sn.cells.last = -1;
    }
}

int QueryLive(int) {
    // A stop not yet broadcast ends the recording as the broadcast would.
    if (Recording() && g_sn.autoArm && EMU_State().runState == 0) Stop();
    // The result is -1 while the records cannot be shown, 0 when nothing changed since the last
    // query, and 1 when new data was taken over.
    if (Recording() || g_sn.state == SN_DISABLE) return -1;
    if (!g_sn.newData) return 0;
    // Cleared here so that the numbering is done once per change; whatever alters the records must
    // set it again.
    g_sn.newData = false;
    TakeOverRange();
    TRACE_ResetTimeMarks(&g_live);
    return 1;
}

void ReadLive(std::int32_t n, TraceRecord* out) {
    std::memset(out, 0, sizeof *out);
    out->time = TRACE_NO_TIME;
    out->laneMask = -1;
    // A record outside the range keeps the zeroed status, no time and the full lane mask set
    // above. The test for an empty ring also keeps the modulo below from dividing by zero.
    if (n < g_sn.cells.first || n > g_sn.cells.last || g_sn.ring.empty()) return;
    const std::uint32_t age = static_cast<std::uint32_t>(g_sn.cells.last - n);   // 0 the newest
    const std::uint32_t size = static_cast<std::uint32_t>(g_sn.ring.size());
    Sample s{};
    if (SNOOP_HardwareSampling()) {
        SnoopHwSample h;
        // The hardware index runs from the oldest sample, the reverse of age: with 100 records,
        // age 0 is index 99. The object index comes from the sampler and is checked against the
        // host's list before use.
        if (age >= g_sn.count || !SNOOP_HwSample(g_sn.count - 1 - age, &h) || h.object >= g_sn.objects.size()) return;
        s = Sample{h.time, h.value, h.object};
    } else {
        // Adding size before subtracting keeps the unsigned sum from wrapping below zero. With
        // next 0, size 4 and age 0 the slot is 3, the last one written.
        s = g_sn.ring[(g_sn.next + size - 1 - age) % size];
    }
    const Object& o = g_sn.objects[s.object];
    out->status[0] = 1;
    out->status[1] = 111;
    out->status[2] = TRACE_KIND_DORORUR;
    out->rawAddress = o.address.offset;
    out->address = out->logicalAddress = o.address;
    out->secondAddress = out->altAddress = AddressValue{0, 0xFFFFFFFFu};
    out->cycleClass = TRACE_CYCLE_DATA;
    out->width = o.width;
    // The value's bytes big-endian in the lanes from 0 on.
    out->laneMask = static_cast<std::int32_t>((1u << o.width) - 1);
    // A 2-byte value 0x1234 gives data[0] = 0x12 and data[1] = 0x34.
    for (int i = 0; i < o.width; ++i) out->data[i] = static_cast<std::uint8_t>(s.value >> (8 * (o.width - 1 - i)));
    std::memcpy(out->rawData, out->data, sizeof out->rawData);
    out->time = s.time;
}

// The ring must not be empty; SNOOP_PollWhileRunning sees to that before it starts a round. When
// the ring is full, the oldest sample is overwritten and only total goes on counting.
void Record(std::uint64_t time, std::uint64_t value, std::uint8_t object) {
    const std::uint32_t size = static_cast<std::uint32_t>(g_sn.ring.size());
    g_sn.ring[g_sn.next] = Sample{time, value, object};
    g_sn.next = (g_sn.next + 1) % size;
    if (g_sn.count < size) ++g_sn.count;
    ++g_sn.total;
}

// Bits set in the mask are ignored. With value 0x10 and the low four bits masked, 0x1A matches,
// since it differs from 0x10 only in those bits. An object without a trigger value matches
// nothing.
bool Triggers(const Object& o, std::uint64_t value) { return o.trigger && ((value ^ o.value) & ~o.mask) == 0; }

// One round over the objects: the values read now, each a sample (with Changes only the new ones).
void SampleRound() {
    // One time is taken for the whole round, so all its samples carry the same stamp although they
    // are read one after another.
    const std::uint64_t now = HOST_GetMicroseconds();
    for (std::size_t i = 0; i < g_sn.objects.size() && Recording(); ++i) {
        Object& o = g_sn.objects[i];
        std::uint8_t b[8] = {};
        // The debug channel holds no data here, and an object that cannot be read is skipped.
        AddressValue a = o.address;
        a.access |= kRuntimeAccess;
        if (g_sn.dcc || EMU_ReadMemoryAnyWidth(a, b, o.width) != 1) continue;
        // The first byte read becomes the most significant one. ReadLive splits the value the same
        // way, so the lanes show the bytes in the order they were read.
        std::uint64_t value = 0;
        for (int k = 0; k < o.width; ++k) value = value << 8 | b[k];
        if (g_sn.changes && value == o.last) continue;
        o.last = value;
        // Stack mode keeps the oldest samples: a full ring stops the recording before the new
        // value could overwrite one. The check after the loop stops it in the same round if the
        // last object filled the ring.
        if (g_sn.stack && g_sn.count == g_sn.ring.size()) {
            Stop();
            return;
        }
        Record(now * kUnitsPerMicrosecond, value, static_cast<std::uint8_t>(i));
        // Tested before the trigger check below, so the trigger sample itself does not count
        // towards the delay. With a delay of 3, records 1, 2 and 3 follow the trigger and the
        // third ends the recording.
        if (g_sn.state == SN_TRIGGER && ++g_sn.afterTrigger >= g_sn.tdelay) {
            g_sn.state = SN_BREAK;
            g_sn.newData = true;
            WIN_PrintWarning("snoop stopped");
            return;
        }
        if (g_sn.state == SN_ARM && Triggers(o, value)) {
            g_sn.state = SN_TRIGGER;
            // Record has already counted this sample in total, so its running number, starting at
            // 0, is total - 1.
            g_sn.triggerAt = static_cast<std::int64_t>(g_sn.total) - 1;
            g_sn.afterTrigger = 0;
            WIN_PrintWarning("snoop triggered");
            if (g_sn.tout == TOUT_PROGRAM) EMU_Break();
            // PULSE has no generator to pulse here: the emulator's pulse generator is the VOTH
            // emulator's, whose controller samples by itself and pulses it.
            if (g_sn.tout == TOUT_BUSA) EMU_SendTrBusConfig(1);
            // Without a delay the trigger sample is the last one. It has to be handled here, as
            // the delay check above runs only after a further sample.
            if (g_sn.tdelay == 0) {
                g_sn.state = SN_BREAK;
                g_sn.newData = true;
                WIN_PrintWarning("snoop stopped");
                return;
            }
        }
    }
    if (g_sn.stack && g_sn.count == g_sn.ring.size()) Stop();
}

// ---- Commands ----------------------------------------------------------------------------------

int EndAndExecute() {
    // The handlers calling this change g_sn only after it has returned nonzero, so a pass outside
    // execute mode leaves the settings untouched.
    CBF_EndOfArguments();
    return CBF_ExecuteMode();
}

int SizeCommand(CommandValue) {
    const std::uint32_t size = TRACE_ReadSizeArg(SNOOP_MAX_SIZE);
    if (!EndAndExecute()) return 0;
    g_sn.size = size;
    // The ring is replaced together with the size, and Init must follow, because next could lie
    // beyond the end of a smaller ring.
    g_sn.ring.assign(g_sn.size, Sample{});
    Init();
    return 1;
}

int RateCommand(CommandValue) {
    const std::uint32_t rate = TRACE_ReadRateArg();
    if (!EndAndExecute()) return 0;
    // Samples taken at the old rate are dropped, and recording stays off until the next arm.
    Stop();
    g_sn.rate = rate;
    Init();
    return 1;
}

// The value comes from kModeTable: 0 and 1 set Fifo or Stack, 2 and 3 Memory or DCC, and these end
// the recording and empty it. Values 4 and 5 switch the Changes and SLAVE flags without touching
// the records.
int ModeValue(CommandValue v) {
    if (v <= 3) {
        if (!EndAndExecute()) return 0;
        Stop();
        if (v <= 1) g_sn.stack = static_cast<std::uint8_t>(v);
        else g_sn.dcc = static_cast<std::uint8_t>(v == 3);
        Init();
        return 1;
    }
    return TRACE_SwitchFlag(v == 4 ? g_sn.changes : g_sn.slave);
}
constexpr std::uint32_t K = CMD_KEYWORD;
const CommandEntry kModeTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "F", "FIFO", "  Fifo   ", 0, ModeValue, nullptr},
    {K, "S", "STACK", "  Stack  ", 1, ModeValue, nullptr},
    {K, "M", "MEMORY", " Memory  ", 2, ModeValue, nullptr},
    {K, "DCC", "COMM", "   DCC   ", 3, ModeValue, nullptr},
    {K, "C", "CHANGES", " Changes ", 4, ModeValue, nullptr},
    {K, "SLAVE", nullptr, "  SLAVE  ", 5, ModeValue, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
int ModeCommand(CommandValue) {
    CBF_ReadKeywordAndRun(kModeTable);
    return 1;
}

// Carries the width from the keyword handler back to SelectCommand, since a handler returns only a
// status.
std::uint8_t g_width = 1;
int WidthValue(CommandValue v) {
    g_width = static_cast<std::uint8_t>(v);
    return 1;
}
// The number column is the width in bytes.
const CommandEntry kWidthTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "B", "BYTE", "  Byte   ", 1, WidthValue, nullptr},
    {K, "W", "WORD", "  Word   ", 2, WidthValue, nullptr},
    {K, "T", "TBYTE", "  TByte  ", 3, WidthValue, nullptr},
    {K, "L", "LONG", "  Long   ", 4, WidthValue, nullptr},
    {K, "TW", "TWORD", "  TWord  ", 6, WidthValue, nullptr},
    {K, "Q", "QUAD", "  Quad   ", 8, WidthValue, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

// The text of the arguments from a cursor position to the end of the command, blank-trimmed.
std::string TextFrom(const char* start) {
    // start must point into the text the cursor is in, at or before the cursor. The result is kept
    // so that SNOOP_StoreSettings can write the command out again.
    std::string t(start, static_cast<std::size_t>(CBF_Cursor() - start));
    while (!t.empty() && (t.back() == ' ' || t.back() == '\n')) t.pop_back();
    return t;
}

int SelectCommand(CommandValue) {
    CBF_SkipBlanks();
    const char* start = CBF_Cursor();
    std::vector<Object> objects;
    g_width = 1;
    for (;;) {
        CBF_SkipBlanks();
        if (CBF_AtArgumentEnd()) break;
        if (*CBF_Cursor() == '%') {
            CBF_SetCursor(CBF_Cursor() + 1);
            CBF_ReadKeywordAndRun(kWidthTable);
            // A width belongs to the object in front of it: an address followed by %L makes that
            // object 4 bytes wide, while the others keep their own width or the default of 1.
            if (!objects.empty()) objects.back().width = g_width;
            continue;
        }
        const std::uint32_t type = CBF_ReadArgument(PAR_BIT_ADDRESS | PAR_BITS_INTCLASS);
        // Sample::object and the index in SampleRound are 8 bits wide, so the limit must not go
        // beyond 256.
        if (objects.size() == SNOOP_MAX_OBJECTS) CBF_RaiseError("##cbf_valtoolarge");
        Object o;
        // A plain number has no access class of its own and is taken as a data address.
        o.address = type == PAR_BIT_ADDRESS
                        ? AddressValue{static_cast<std::uint32_t>(CBF_Result().value.adr.address), CBF_Result().value.adr.access}
                        : AddressValue{static_cast<std::uint32_t>(CBF_Result().value.u), TRACE_ACCESS_D};
        objects.push_back(o);
    }
    const std::string text = TextFrom(start);
    if (!EndAndExecute()) return 0;
    // Init below drops the samples of the old list, whose indices would otherwise point at the new
    // objects.
    g_sn.objects = objects;
    g_sn.selectText = text;
    // The new objects have no trigger values, so the text of the old ones must not be stored with
    // them.
    g_sn.tvalueText.clear();
    Init();
    return 1;
}

int TValueCommand(CommandValue) {
    CBF_SkipBlanks();
    const char* start = CBF_Cursor();
    std::vector<std::pair<std::uint64_t, std::uint64_t>> values;
    for (;;) {
        CBF_SkipBlanks();
        if (CBF_AtArgumentEnd()) break;
        const std::uint32_t type = CBF_ReadArgument(PAR_BITS_INTCLASS | PAR_BIT_BITMASK);
        const ExprValue& r = CBF_Result();
        if (type == PAR_BIT_BITMASK) values.emplace_back(r.value.bitmask.value_bits, r.value.bitmask.mask_bits);
        else values.emplace_back(r.value.u, 0);
    }
    const std::string text = TextFrom(start);
    if (!EndAndExecute()) return 0;
    for (std::size_t i = 0; i < g_sn.objects.size(); ++i) {
        Object& o = g_sn.objects[i];
        // Values are matched to objects by position; an object without a value at its position
        // loses its trigger.
        o.trigger = i < values.size();
        if (!o.trigger) continue;
        const int bytes = o.width == 2 ? 2 : o.width == 4 ? 4 : 1;
        const std::uint64_t width = bytes == 4 ? 0xFFFFFFFFull : (1ull << (8 * bytes)) - 1;
        o.value = values[i].first & width;
        // Bits above the compared width become don't-care bits. For a word with value 0x1234 and
        // mask 0x00FF the mask ends up as 0xFFFFFFFFFFFF00FF, so 0x1200 to 0x12FF trigger.
        o.mask = (values[i].second & width) | ~width;
    }
    g_sn.tvalueText = text;
    Init();
    return 1;
}

int TDelayCommand(CommandValue) {
    CBF_SkipBlanks();
    const char* at = CBF_Cursor();
    std::uint32_t delay = 0;
    const char* percent = std::strchr(at, '%');
    const char* end = at;
    while (*end && *end != ' ' && *end != '\n') ++end;
    // Only a percent sign within the first word counts. It must end the word and have digits in
    // front, so "%" alone and "50%x" are errors.
    if (percent && percent < end) {
        std::uint64_t n = 0;
        for (const char* c = at; c < percent; ++c) {
            if (*c < '0' || *c > '9') CBF_RaiseError("##cbf_serror");
            n = n * 10 + static_cast<std::uint64_t>(*c - '0');
        }
        if (percent == at || percent + 1 != end) CBF_RaiseError("##cbf_serror");
        CBF_SetCursor(end);
        // The share is turned into a sample count with the current size: 50% of 1000 is 500. A
        // later SIZE does not adjust it, and the stored settings contain the count.
        delay = static_cast<std::uint32_t>(n * g_sn.size / 100);
    } else {
        delay = TRACE_ReadSizeArg(0xFFFFFFFFu);
    }
    if (!EndAndExecute()) return 0;
    // The records are kept here, since the delay matters only to the next recording.
    Stop();
    g_sn.tdelay = delay;
    return 1;
}

int TOutValue(CommandValue v) {
    if (!EndAndExecute()) return 0;
    g_sn.tout = static_cast<std::uint8_t>(v);
    return 1;
}
const CommandEntry kTOutTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "T", "TRACE", "  Trace  ", TOUT_TRACE, TOutValue, nullptr},
    {K, "P", "PROGRAM", " Program ", TOUT_PROGRAM, TOutValue, nullptr},
    {K, "PULSE", nullptr, "  PULSE  ", TOUT_PULSE, TOutValue, nullptr},
    {K, "BUSA", nullptr, "  BUSA   ", TOUT_BUSA, TOutValue, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
int TOutCommand(CommandValue) {
    CBF_ReadKeywordAndRun(kTOutTable);
    return 1;
}

int StateCommand(CommandValue v) {
    if (!EndAndExecute()) return 0;
    switch (v) {
        // Stop must come before the state is set: it sends the off request only while the state
        // still says recording.
        case 0: Stop(); g_sn.state = SN_DISABLE; Program(LINK_SNOOP_DISABLE); break;   // DISable
        case 1: Stop(); if (g_sn.state == SN_DISABLE) g_sn.state = SN_OFF; break;
        // From the disabled state this only returns to OFF with empty records; a further Arm
        // starts the recording.
        case 2: if (g_sn.state == SN_DISABLE) g_sn.state = SN_OFF, Init(); else Arm(); break;
        case 3: Stop(); Init(); break;                      // Init
        default: Stop(); Init(); Arm(); break;              // TEST
    }
    return 1;
}

// The table passes 0 for AutoArm, 1 for AutoInit and 2 for AutoTEST.
int AutoCommand(CommandValue v) { return TRACE_SwitchFlag(v == 2 ? g_sn.autoTest : v ? g_sn.autoInit : g_sn.autoArm); }

int ResetCommand(CommandValue) {
    if (!EndAndExecute()) return 0;
    SNOOP_Reset();
    return 1;
}

constexpr std::uint32_t S = CMD_SUBCOMMAND;
#define SN_KEY(k) "emu:snoop." k
// Commands sharing a handler are told apart by the number column, so those numbers must match the
// cases in StateCommand and AutoCommand.
CommandEntry kSnoopTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {S, "L", "LIST", "  List   ", 0, TRACE_ListCommand, SN_KEY("list")},
    {S, "SIZE", nullptr, "  SIZE   ", 0, SizeCommand, SN_KEY("size")},
    {S, "R", "RATE", "  Rate   ", 0, RateCommand, SN_KEY("rate")},
    {S, "M", "MODE", "  Mode   ", 0, ModeCommand, SN_KEY("mode")},
    {S, "SEL", "SELECT", " SELect  ", 0, SelectCommand, SN_KEY("select")},
    {S, "TV", "TVALUE", " TValue  ", 0, TValueCommand, SN_KEY("tvalue")},
    {S, "TD", "TDELAY", " TDelay  ", 0, TDelayCommand, SN_KEY("tdelay")},
    {S, "TOUT", nullptr, "  TOut   ", 0, TOutCommand, SN_KEY("tout")},
    {S, "DIS", "DISABLE", " DISable ", 0, StateCommand, SN_KEY("disable")},
    {S, "OFF", nullptr, "   OFF   ", 1, StateCommand, SN_KEY("off")},
    {S, "A", "ARM", "   Arm   ", 2, StateCommand, SN_KEY("arm")},
    {S, "I", "INIT", "  Init   ", 3, StateCommand, SN_KEY("init")},
    {S, "TEST", nullptr, "  TEST   ", 4, StateCommand, SN_KEY("test")},
    {S, "AA", "AUTOARM", " AutoArm ", 0, AutoCommand, SN_KEY("autoarm")},
    {S, "AI", "AUTOINIT", "AutoInit ", 1, AutoCommand, SN_KEY("autoinit")},
    {S, "ATEST", "AUTOTEST", "AutoTEST ", 2, AutoCommand, SN_KEY("autotest")},
    {CMD_INCLUDE, nullptr, nullptr, " family  ", CBF_TableValue(TRACE_FamilyCommands), nullptr, nullptr},
    {S, "G", "GET", "   Get   ", TRACE_LIVE_DORORUR, TRACE_GetCommand, SN_KEY("g")},
    {S, "SAVE", nullptr, "  SAVE   ", LOG_FILE_SNOOP_BIT, LOGGER_SaveCommand, SN_KEY("save")},
    {S, "EXPORT", nullptr, " EXPORT  ", LOG_FILE_SNOOP_BIT | LOG_FILE_EXPORT, LOGGER_SaveCommand, SN_KEY("export")},
    {S, "LOAD", nullptr, "  LOAD   ", LOG_FILE_SNOOP, LOGGER_LoadCommand, SN_KEY("load")},
    {S, "RES", "RESET", "  RESet  ", 0, ResetCommand, SN_KEY("reset")},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
#undef SN_KEY

void StoreOnOff(const char* key, std::uint8_t on) {
    COM_StoreLine((std::string(key) + (on ? " ON" : " OFF")).c_str());
}

}  // namespace

TraceSource* SNOOP_LiveSource() { return &g_live; }

void SNOOP_Reset() {
    // The size returns to 0 and the ring is empty, so nothing can be armed until SIZE is given
    // again.
    g_sn = Snoop{};
    TRACE_MarkListsForUpdate();
}

void SNOOP_StartWithGo() {
    // Init is called even with AutoInit off, so an automatic arm starts from empty records. A
    // recording already in progress goes on undisturbed.
    if (g_sn.autoArm && g_sn.state != SN_DISABLE && !Recording()) {
        Init();
        Arm();
    }
}

// A round is due once an interval has passed since the last one; the built-in simulator runs
// only while it is polled, so a shorter interval samples at every poll.
void SNOOP_PollWhileRunning() {
    if (!Recording() || g_sn.ring.empty()) return;
    if (SNOOP_HardwareSampling()) return PollHardware();
    const std::uint64_t now = HOST_GetMicroseconds();
    // The rate is in rounds per second: 1000 gives 1000 microseconds, and above 1000000 the
    // interval becomes 0, which makes every poll due.
    const std::uint64_t interval = 1000000ull / g_sn.rate;
    if (now - g_sn.lastRound < interval) return;
    // Set to the current time rather than advanced by one interval, so rounds missed between late
    // polls are not made up in a burst.
    g_sn.lastRound = now;
    SampleRound();
}

void SNOOP_StopWithBreak() {
    // What the controller's sampler did up to the stop (its trigger may have stopped it).
    if (Recording() && SNOOP_HardwareSampling()) PollHardware();
    // With AutoArm off the recording outlasts the stop of the program, and QueryLive goes on
    // answering -1.
    if (Recording() && g_sn.autoArm) Stop();
    g_sn.newData = true;
}

int SNOOP_StoreSettings(CommandValue) {
    char line[64];
    // The reset line comes first so that settings left at their defaults, such as Memory mode or
    // no delay, need no line of their own.
    COM_StoreLine("SNOOP.RESET");
    StoreOnOff("SNOOP.AUTOARM", g_sn.autoArm);
    StoreOnOff("SNOOP.AUTOINIT", g_sn.autoInit);
    StoreOnOff("SNOOP.AUTOTEST", g_sn.autoTest);
    std::snprintf(line, sizeof line, "SNOOP.SIZE %u.", g_sn.size);
    COM_StoreLine(line);
    std::snprintf(line, sizeof line, "SNOOP.RATE %u.", g_sn.rate);
    COM_StoreLine(line);
    COM_StoreLine(g_sn.stack ? "SNOOP.MODE STACK" : "SNOOP.MODE FIFO");
    StoreOnOff("SNOOP.MODE.CHANGES", g_sn.changes);
    StoreOnOff("SNOOP.MODE.SLAVE", g_sn.slave);
    if (g_sn.dcc) COM_StoreLine("SNOOP.MODE COMM");
    // Must be written before TVALUE, because SelectCommand discards the trigger values.
    if (!g_sn.selectText.empty()) COM_StoreLine(("SNOOP.SELECT " + g_sn.selectText).c_str());
    static const char* const kTOut[] = {"Trace", "Program", "PULSE", "BUSA"};
    COM_StoreLine((std::string("SNOOP.TOUT ") + kTOut[g_sn.tout]).c_str());
    if (!g_sn.tvalueText.empty()) COM_StoreLine(("SNOOP.TVALUE " + g_sn.tvalueText).c_str());
    if (g_sn.tdelay) {
        std::snprintf(line, sizeof line, "SNOOP.TDELAY %u.", g_sn.tdelay);
        COM_StoreLine(line);
    }
    COM_StoreBlankLine();
    return 1;
}

// Makes the live source and the snoop file the current pair; both command entry points below do
// this before they dispatch, for the commands shared with other trace methods.
void SNOOP_SelectSources() { TRACE_SelectMethodSources(&g_live, LOGGER_FileSource(LOG_FILE_SNOOP)); }

int SNOOP_Group(CommandValue) {
    SNOOP_SelectSources();
    return CBF_DispatchGroup(CBF_TableValue(kSnoopTable));
}

int SNOOP_RunCommand(const char* keyword) {
    SNOOP_SelectSources();
    return TRACE_RunMethodCommand(kSnoopTable, keyword);
}

void SNOOP_FnRecords(void* r, void* const*) { TRACE_PutRecords(r, &g_live); }
void SNOOP_FnState(void* r, void* const*) {
    // The query can end a recording whose program has already stopped, so the state returned below
    // is up to date.
    if (CBF_ExecuteMode()) g_live.queryState(0);
    TRACE_PutU64(r, g_sn.state);
}
void SNOOP_FnRef(void* r, void* const*) { TRACE_PutRef(r, &g_live); }
