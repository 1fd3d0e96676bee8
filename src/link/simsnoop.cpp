/*
 * Samples a configured set of memory objects at a fixed rate of simulated time and answers the
 * host's configure, init, arm, status and upload messages. One shared sampler state links them:
 * configuring sizes the ring and loads the objects, init clears the counters, and arming starts a
 * periodic timer whose rounds read the objects, test for the trigger and append records. Status
 * and upload then read the counters and the ring. Configuration has to come before arming, because
 * arming without a size, a rate and an object leaves the sampler off.
 */
#include "link/simsnoop.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "link/message.h"
#include "link/simvoth.h"
#include "link/snoop_upload.h"
#include "sim/memmap.h"
#include "sim/simtime.h"

namespace {

constexpr std::uint64_t kPicosecondsPerSecond = 1000000000000ull;
enum : std::uint8_t { ST_OFF = 0, ST_ARM = 1, ST_TRIGGER = 2, ST_BREAK = 3, ST_DISABLE = 4 };
// What the trigger does beside recording: stop the program, pulse the pulse generator, drive the
// trigger bus.
constexpr std::uint8_t kToutProgram = 1, kToutPulse = 2, kToutBusA = 3;

struct Object {
    std::uint8_t width = 1;
    bool trigger = false;
    std::uint32_t address = 0;
    std::uint64_t value = 0, mask = 0, last = ~0ull;
};

using Record = std::array<std::uint8_t, LINK_SNOOP_RECORD>;

struct Sampler {
    std::uint8_t state = ST_OFF, mode = 0, tout = 0;
    std::uint32_t tdelay = 0, size = 0, rate = 1;
    std::vector<Object> objects;
    std::vector<Record> ring;
    // next is the slot written next and count stops at size once the ring is full. total keeps
    // growing after that, so a trigger's sample number stays comparable after the ring wraps.
    std::uint32_t next = 0, count = 0, afterTrigger = 0;
    std::uint64_t total = 0;
    std::int64_t triggerAt = -1;   // the sample number of the trigger
    std::int64_t lastTime = -1, maxGap = 0;
    SimTimer* timer = nullptr;   // the simulator's timer that takes the rounds
};
Sampler g_sn;

// Lowest byte first, the same order in which Put64 writes records.
std::uint64_t Get64(const std::uint8_t* p) {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = v << 8 | p[i];
    return v;
}
void Put64(std::uint8_t* p, std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void Configure(const LinkMessage* m) {
    const std::uint8_t* d = m->data();
    g_sn.tout = d[1];
    g_sn.mode = d[2];
    std::memcpy(&g_sn.tdelay, d + 4, 4);
    std::memcpy(&g_sn.size, d + 8, 4);
    std::memcpy(&g_sn.rate, d + 12, 4);
    g_sn.objects.clear();
    for (int i = 0; i < d[0] && i < LINK_SNOOP_OBJECTS; ++i) {
        const std::uint8_t* e = d + LINK_SNOOP_HEADER + i * LINK_SNOOP_ENTRY;
        Object o;
        // A width outside 1 to 8 falls back to one byte, so a value always fits the 64 bits
        // ReadObject assembles.
        o.width = e[0] >= 1 && e[0] <= 8 ? e[0] : 1;
        o.trigger = e[1] != 0;
        std::memcpy(&o.address, e + 4, 4);
        o.value = Get64(e + 20);
        o.mask = Get64(e + 28);
        g_sn.objects.push_back(o);
    }
    g_sn.ring.assign(g_sn.size, Record{});
}

void Init() {
    g_sn.next = g_sn.count = g_sn.afterTrigger = 0;
    g_sn.total = 0;
    g_sn.triggerAt = -1;
    g_sn.maxGap = 0;
}

bool ReadObject(const Object& o, std::uint64_t* value) {
    std::uint64_t v = 0;
    for (int i = 0; i < o.width; ++i) {
        std::uint32_t b = 0;
        if (SIM_AccessRead(0, o.address + static_cast<std::uint32_t>(i), 1, SIM_UNTIMED, &b) != 1) return false;
        // The byte at the lowest address ends up most significant: bytes 12 34 give 0x1234. One
        // unreadable byte fails the whole object and leaves the caller's value untouched.
        v = v << 8 | (b & 0xFF);
    }
    *value = v;
    return true;
}

// One round at a time stamp: each object read, the trigger and its delay, Changes, Stack.
void Round(std::int64_t time) {
    for (std::size_t i = 0; i < g_sn.objects.size(); ++i) {
        if (g_sn.state != ST_ARM && g_sn.state != ST_TRIGGER) return;
        Object& o = g_sn.objects[i];
        // In stack mode a full ring ends the recording before anything is overwritten; otherwise
        // the newest sample replaces the oldest.
        if (g_sn.count == g_sn.size && (g_sn.mode & LINK_SNOOP_STACK)) {
            g_sn.state = ST_OFF;
            return;
        }
        std::uint64_t value = 0;
        if ((g_sn.mode & LINK_SNOOP_DCC) || !ReadObject(o, &value)) continue;
        // The delay counts object readings, not rounds, and includes readings that the change
        // filter drops later. The triggering reading is not counted, since the state changes below
        // this test. With a delay of 2, two more readings pass and the third ends the recording.
        if (g_sn.state == ST_TRIGGER && g_sn.afterTrigger++ >= g_sn.tdelay) {
            g_sn.state = ST_BREAK;
            return;
        }
        // Set mask bits are ignored in the comparison.
        if (g_sn.state == ST_ARM && o.trigger && (((value ^ o.value) & ~o.mask) & 0xFFFFFFFFu) == 0) {
            g_sn.state = ST_TRIGGER;
            g_sn.triggerAt = static_cast<std::int64_t>(g_sn.total);
            if (g_sn.tout == kToutProgram) SIM_StopSimulation();
            if (g_sn.tout == kToutPulse) LINK_SimVothSinglePulse(-1);
            if (g_sn.tout == kToutBusA) LINK_SimVothDriveTriggerBus();
        }
        // This comes after the trigger test, so an unchanged value can still trigger even though
        // it adds no record.
        if ((g_sn.mode & LINK_SNOOP_CHANGES) && value == o.last) continue;
        o.last = value;
        Record& r = g_sn.ring[g_sn.next];
        Put64(r.data(), value, 8);
        // The time takes only seven bytes, leaving byte 15 for the object's index.
        Put64(r.data() + 8, static_cast<std::uint64_t>(time), 7);
        r[15] = static_cast<std::uint8_t>(i);
        g_sn.next = (g_sn.next + 1) % g_sn.size;
        if (g_sn.count < g_sn.size) ++g_sn.count;
        ++g_sn.total;
    }
}

void Status(LinkMessage* m) {
    std::uint8_t* d = m->data();
    std::memset(d, 0, LINK_SNOOP_STATUS_SIZE);
    std::memcpy(d + LINK_SNOOP_COUNT, &g_sn.count, 4);
    d[LINK_SNOOP_STATE] = g_sn.state;
    // The trigger counted from the newest sample, as the host numbers the records.
    const std::int32_t trigger = g_sn.triggerAt >= 0 ? static_cast<std::int32_t>(static_cast<std::int64_t>(g_sn.total) - 1 - g_sn.triggerAt) : -1;
    // The distance back from the newest sample: with 10 samples taken and the trigger at number 7,
    // this is 2. Without a trigger it is -1.
    std::memcpy(d + LINK_SNOOP_TRIGGER, &trigger, 4);
    std::memcpy(d + LINK_SNOOP_MAXGAP, &g_sn.maxGap, 8);
    LINK_Put32(m, LM_LENGTH, LINK_SNOOP_STATUS_SIZE);
}

// Records first..first+127 counted from the oldest kept sample.
void Upload(LinkMessage* m) {
    const std::uint32_t first = LINK_Get32(m, LM_ADDRESS);
    std::vector<std::uint8_t> records(LINK_SNOOP_BLOCK * LINK_SNOOP_RECORD, 0);
    const std::uint32_t size = static_cast<std::uint32_t>(g_sn.ring.size());
    for (std::uint32_t k = 0; k < LINK_SNOOP_BLOCK && size; ++k) {
        const std::uint64_t index = std::uint64_t{first} + k;
        if (index >= g_sn.count) break;
        // Maps an age-ordered index to its slot. With size 4 and six samples written, next is 2
        // and count 4, so index 0 lands on slot 2, the oldest. Adding size first keeps the
        // unsigned subtraction from going below zero.
        const std::uint32_t slot = static_cast<std::uint32_t>((g_sn.next + size - g_sn.count + index) % size);
        std::memcpy(records.data() + k * LINK_SNOOP_RECORD, g_sn.ring[slot].data(), LINK_SNOOP_RECORD);
    }
    // The full block is encoded even when fewer records exist; the rest stays zero.
    const std::vector<std::uint8_t> code = LINK_SnoopEncode(records.data(), LINK_SNOOP_BLOCK);
    std::memcpy(m->data(), code.data(), code.size());
    LINK_Put32(m, LM_LENGTH, static_cast<std::uint32_t>(code.size()));
}

bool Recording() { return g_sn.state == ST_ARM || g_sn.state == ST_TRIGGER; }

// A round at each period of simulated time, so each sample is the memory of its moment.
void TimerRound() {
    if (!Recording() || g_sn.ring.empty()) return;
    const std::int64_t now = static_cast<std::int64_t>(SIM_TimeStamp(SIM_Now()));
    // The first round after arming has no predecessor, which lastTime of -1 marks, so the pause
    // before arming never counts as a gap.
    if (g_sn.lastTime >= 0) g_sn.maxGap = std::max(g_sn.maxGap, now - g_sn.lastTime);
    g_sn.lastTime = now;
    Round(now);
    // Round can end the recording itself, by a full stack or an elapsed delay, and the timer has
    // to stop with it.
    if (!Recording()) SIM_StopTimer(g_sn.timer);
}

void Start() {
    // Forgetting the last values lets the first reading after arming count as a change. The
    // counters and the ring are left alone; clearing the counters is Init's job.
    for (Object& o : g_sn.objects) o.last = ~0ull;
    g_sn.state = g_sn.size && !g_sn.objects.empty() && g_sn.rate ? ST_ARM : ST_OFF;
    g_sn.lastTime = -1;
    if (g_sn.state != ST_ARM) return;
    // The timer is created once and reused by later arms.
    if (!g_sn.timer) {
        g_sn.timer = SIM_NewTimer(nullptr, nullptr, nullptr);
        g_sn.timer->internal = TimerRound;
    }
    // The period is in picoseconds: a rate of 1000 per second gives 1000000000. The rate is
    // nonzero here because the state test above returned otherwise.
    SIM_StartTimer(g_sn.timer, SIMUL_TIME_PERIODIC, std::max<std::uint64_t>(1, kPicosecondsPerSecond / g_sn.rate));
}

// The samples and counters stay, so status and upload still work after a halt.
void Halt(std::uint8_t state) {
    g_sn.state = state;
    if (g_sn.timer) SIM_StopTimer(g_sn.timer);
}

}  // namespace

void LINK_SimSnoopAnswer(LinkMessage* m) {
    m->bytes[LM_STATUS] = 1;
    switch (m->bytes[LM_COMMAND]) {
        case LINK_CMD_SNOOP_PROGRAM:
            switch (m->bytes[LM_SUBCODE]) {
                case LINK_SNOOP_CONFIGURE: Configure(m); break;
                case LINK_SNOOP_ARM: Start(); break;
                case LINK_SNOOP_INIT: Init(); break;
                case LINK_SNOOP_DISABLE: Halt(ST_DISABLE); break;
                // A disabled sampler stays disabled through these subcodes; arming is what
                // replaces that state.
                default: Halt(g_sn.state == ST_DISABLE ? ST_DISABLE : ST_OFF); break;
            }
            break;
        case LINK_CMD_SNOOP_STATUS: Status(m); break;
        default: Upload(m); break;
    }
}

// Dropping the timer pointer makes the next arm create a new timer instead of using a freed one.
void LINK_ResetSimSnoopForTests() {
    // The simulator's reset of its time frees its timers with it.
    g_sn = Sampler{};
}
