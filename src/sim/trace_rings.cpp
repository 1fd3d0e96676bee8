#include "sim/trace_rings.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <type_traits>

#include "sim/memmap.h"
#include "sim/ports.h"
#include "sim/simtime.h"

namespace {

constexpr std::uint32_t kDecoderBusWidth = 2;   // bytes, where a record keeps no width of its own
// Items of the interpreter's log per cycle of the ring: every item but the marks of where straight
// code stopped is a cycle or more, and there are never more marks than other items.
constexpr std::size_t kLogPerCycle = 2;

// Records in memory that the system hands out zeroed: a deep ring costs its pages only as the
// recording reaches them, not all at once when it is set up (most runs record far less).
template <typename Record>
class ZeroedRecords {
public:
    Record* data() const { return records_.get(); }
    std::size_t size() const { return size_; }
    Record& operator[](std::size_t i) const { return records_.get()[i]; }
    void clear() {
        records_.reset();
        size_ = 0;
    }
    // n records of zeros; false (the old records kept) when there is no memory for them.
    bool Assign(std::size_t n) {
        auto* fresh = static_cast<Record*>(std::calloc(n, sizeof(Record)));
        if (!fresh) return false;
        records_.reset(fresh);
        size_ = n;
        return true;
    }

private:
    static_assert(std::is_trivially_copyable_v<Record> && std::is_trivially_destructible_v<Record>);
    struct Free {
        void operator()(Record* p) const { std::free(p); }
    };
    std::unique_ptr<Record, Free> records_;
    std::size_t size_ = 0;
};

template <typename Record>
struct Ring {
    ZeroedRecords<Record> records;
    std::uint32_t depth = 0;   // configured
    std::uint32_t write = 0;
    bool wrapped = false;
    bool recording = false;
    bool stopWhenFull = false;

    std::uint32_t Capacity() const { return static_cast<std::uint32_t>(records.size()); }
    std::uint32_t Count() const { return wrapped ? Capacity() : write; }
    // Index of the record age steps back from the newest.
    std::uint32_t IndexOf(std::uint32_t age) const { return (write + Capacity() - age - 1) % Capacity(); }
    void Advance() {
        if (++write < Capacity()) return;
        wrapped = true;
        if (stopWhenFull) recording = false;
        write = 0;
    }
    void Resize() {
        if (depth == 0) {
            records.clear();
            recording = false;
        } else if (records.size() >= depth) {
            return;
        }
        if (!records.Assign(depth)) return;
        write = 0;
        wrapped = false;
    }
};

void Wrapped();

// The bus ring writes through the direct memory's recorder, whose next place is its write
// position for both the interpreter's expanded log and the memory map. The log holds enough
// items to cover the ring's cycles.
struct BusRing {
    ZeroedRecords<ModelBusCycle> records;
    ZeroedRecords<std::uint64_t> log;
    IssRecorder at{nullptr, nullptr, nullptr, 0, 0, std::uint32_t{SIM_FETCH} << 16,
                   std::uint32_t{SIM_DATA_READ} << 16, std::uint32_t{SIM_DATA_WRITE} << 16, Wrapped};
    std::uint32_t depth = 0;
    std::uint64_t laps = 0;   // times it filled up since the last clear
    bool recording = false;
    bool stopWhenFull = false;

    std::uint32_t Capacity() const { return static_cast<std::uint32_t>(records.size()); }
    std::uint32_t Write() const { return static_cast<std::uint32_t>(at.next - records.data()); }
    std::uint32_t Count() const { return laps ? Capacity() : Write(); }
    std::uint32_t IndexOf(std::uint32_t age) const { return (Write() + Capacity() - age - 1) % Capacity(); }
    void Rewind() {
        at.begin = at.next = records.data();
        at.end = records.data() + records.size();
        at.log = at.log_next = at.log_fill = log.data();
        at.log_limit = log.data() + kLogPerCycle * records.size();
        at.log_lapped = false;
        laps = 0;
    }
};

struct Rings {
    BusRing bus;
    Ring<ModelPortEvent> port;
    std::int32_t newestPort = -1;
    bool slave = false;
};
Rings g_rings;

// The interpreter records on the direct path while the ring does, from the next access on.
void SyncRecorder() {
    IssContext& c = ISS_Context();
    g_rings.bus.at.keep_oldest = g_rings.bus.stopWhenFull;
    if ((c.recorder != nullptr) == g_rings.bus.recording) return;
    ISS_FlushRecords();
    SIM_SyncDirectTime();
    c.recorder = g_rings.bus.recording ? &g_rings.bus.at : nullptr;
    SIM_GrantDirectAccesses();
}

void Wrapped() {
    BusRing& b = g_rings.bus;
    b.at.next = b.records.data();
    ++b.laps;
    if (!b.stopWhenFull) return;
    b.recording = false;
    // From inside the interpreter's access: the ones that follow take no records.
    ISS_Context().recorder = nullptr;
}

void ResizeBus() {
    BusRing& b = g_rings.bus;
    if (b.depth == 0) {
        ISS_DropRecords();
        b.records.clear();
        b.log.clear();
        b.recording = false;
    } else if (b.records.size() < b.depth) {
        ISS_DropRecords();   // their ring goes
        if (!b.records.Assign(b.depth)) return;
        if (!b.log.Assign(kLogPerCycle * b.depth + ISS_RECORD_ROOM)) {
            b.records.clear();
            b.recording = false;
        }
    } else {
        return;
    }
    b.Rewind();
    SyncRecorder();
}

void AppendPort(std::uint64_t time) {
    Ring<ModelPortEvent>& r = g_rings.port;
    ModelPortEvent e{};
    e.time = time;
    e.length = static_cast<std::uint32_t>(SIM_PortState(e.state));
    r.records[r.write] = e;
    g_rings.newestPort = static_cast<std::int32_t>(r.write);
    r.Advance();
}

void SplitPorts(const std::uint8_t* state, std::uint32_t length, std::uint8_t* special, std::uint8_t (*ports)[32]) {
    *special = length > 0 ? state[0] : 0;
    for (std::uint32_t g = 0; g < 2; ++g)
        for (std::uint32_t i = 0; i < 32; ++i) {
            const std::uint32_t at = 1 + g * 32 + i;
            ports[g][i] = at < length ? state[at] : 0;
        }
}

// Lanes and the lane mask of one bus cycle of size bytes at address a on a bus w bytes wide.
void PlaceLanes(std::uint32_t size, std::uint32_t a, std::uint32_t w, std::uint32_t v, SimTraceRecord* t) {
    std::uint8_t* d = t->data;
    switch (size) {
    case 1:
        std::fill(d, d + 4, static_cast<std::uint8_t>(v));
        t->laneMask = w == 4 ? ~(1u << (a & 3)) : w == 2 ? ~(1u << (a & 1)) : w == 1 ? 0xFEu : ~(1u << (a & 7));
        break;
    case 2: {
        const std::uint32_t lane = (a & 1) ? 1 : 0;
        for (std::uint32_t k = 0; k < 2; ++k) {
            d[lane + 2 * k] = static_cast<std::uint8_t>(v >> 8);
            d[lane + 2 * k + 1] = static_cast<std::uint8_t>(v);
        }
        t->laneMask = w == 4 ? ~(3u << (a & 3)) : w == 2 ? 0xFCu : ~(3u << (a & 7));
        break;
    }
    case 3:
        for (std::uint32_t k = 0; k < 3; ++k) d[(a & 3) + k] = static_cast<std::uint8_t>(v >> (8 * (2 - k)));
        t->laneMask = w == 4 ? ~(7u << (a & 3)) : ~(7u << (a & 7));
        break;
    default:
        for (std::uint32_t k = 0; k < 4; ++k) d[k] = static_cast<std::uint8_t>(v >> (8 * (3 - k)));
        t->laneMask = 0xF0;
        break;
    }
}

}  // namespace

void SIM_SetTraceDepths(std::uint32_t busRecords, std::uint32_t portRecords) {
    g_rings.bus.depth = busRecords;
    g_rings.port.depth = portRecords;
}

void SIM_ResizeTraceRing() {
    ResizeBus();
    const std::uint32_t before = g_rings.port.Capacity();
    g_rings.port.Resize();
    if (g_rings.port.Capacity() != before) g_rings.newestPort = -1;
}

std::uint32_t SIM_TraceRingCapacity() { return g_rings.bus.Capacity(); }

namespace {
// The log is expanded only for a reader of cycles; counts take its accesses as they stand, except
// where a ring that stops when full decides whether it still records.
void ExpandForCounts() {
    if (g_rings.bus.stopWhenFull) ISS_FlushRecords();
}
}  // namespace

std::uint64_t SIM_TraceRingRecorded() {
    ExpandForCounts();
    return g_rings.bus.laps * g_rings.bus.Capacity() + g_rings.bus.Write() + ISS_RecordsPending();
}

void SIM_TraceRingClear() {
    ISS_DropRecords();
    g_rings.bus.Rewind();
    if (g_rings.slave) SIM_PortRingClear();
}

void SIM_TraceRingSelect(int record, int stopWhenFull) {
    ISS_FlushRecords();   // as the ring recorded them
    g_rings.bus.recording = record != 0 && g_rings.bus.Capacity() != 0;
    g_rings.bus.stopWhenFull = stopWhenFull != 0;
    SyncRecorder();
    SIM_TraceRingSetup(g_rings.slave, record, stopWhenFull);
}

int SIM_TraceRingRange(std::uint32_t* count) {
    const std::uint64_t recorded = SIM_TraceRingRecorded();
    *count = static_cast<std::uint32_t>(std::min<std::uint64_t>(recorded, g_rings.bus.Capacity()));
    return g_rings.bus.recording ? 1 : 0;
}

void SIM_TraceRingBuildIndex(std::uint32_t first, std::uint32_t last) {
    ISS_FlushRecords();
    BusRing& b = g_rings.bus;
    const Ring<ModelPortEvent>& p = g_rings.port;
    if (b.Capacity() == 0) return;
    last = std::min(last, b.Count() ? b.Count() - 1 : 0);
    // Ages of both rings grow towards the past: walk the bus range from its oldest record, the
    // port ring alongside from its oldest.
    std::int64_t portAge = static_cast<std::int64_t>(p.Count()) - 1;
    for (std::int64_t age = last; age >= static_cast<std::int64_t>(first) && b.Count(); --age) {
        ModelBusCycle& c = b.records[b.IndexOf(static_cast<std::uint32_t>(age))];
        c.portEvent = -1;
        if (!g_rings.slave || p.Capacity() == 0) continue;
        // The newest port record not later than the cycle: the youngest age whose time fits.
        while (portAge > 0 && p.records[p.IndexOf(static_cast<std::uint32_t>(portAge - 1))].time <= c.time) --portAge;
        if (portAge >= 0 && p.records[p.IndexOf(static_cast<std::uint32_t>(portAge))].time <= c.time)
            c.portEvent = static_cast<std::int32_t>(p.IndexOf(static_cast<std::uint32_t>(portAge)));
    }
}

const ModelBusCycle* SIM_BusCycleAt(std::uint32_t age) {
    ISS_FlushRecords();
    const BusRing& b = g_rings.bus;
    if (age >= b.Count()) return nullptr;
    return &b.records[b.IndexOf(age)];
}

int SIM_TraceReadRecord(std::uint32_t age, SimTraceRecord* t) {
    *t = SimTraceRecord{};
    const ModelBusCycle* c = SIM_BusCycleAt(age);
    if (!c) return -1;
    const std::uint32_t size = c->word & 0xFF;
    const std::uint32_t width = (c->word >> 8) & 0xFF;
    PlaceLanes(size, c->address, width ? width : kDecoderBusWidth, c->value, t);
    t->timeStamp = SIM_TimeStamp(c->time);
    t->address = c->address;
    t->cycleClass = c->word >> 16;
    t->size = size;
    t->valid = 1;
    if (c->portEvent >= 0 && static_cast<std::uint32_t>(c->portEvent) < g_rings.port.Capacity()) {
        const ModelPortEvent& e = g_rings.port.records[static_cast<std::uint32_t>(c->portEvent)];
        SplitPorts(e.state, e.length, &t->specialPins, t->ports);
    }
    return static_cast<int>(t->cycleClass);
}

void SIM_PortRingClear() {
    g_rings.newestPort = -1;
    g_rings.port.write = 0;
    g_rings.port.wrapped = false;
}

void SIM_TraceRingSetup(int slave, int record, int stopWhenFull) {
    g_rings.slave = slave != 0;
    if (g_rings.slave) {
        record = g_rings.bus.recording;
        stopWhenFull = g_rings.bus.stopWhenFull;
    }
    Ring<ModelPortEvent>& p = g_rings.port;
    bool on = record != 0 && p.Capacity() != 0;
    if (on != p.recording && p.Capacity() != 0 && on) {
        if (p.wrapped && p.stopWhenFull) on = false;
        else AppendPort(SIM_Now());
    }
    p.stopWhenFull = stopWhenFull != 0;
    p.recording = on;
}

int SIM_PortRingLatest(std::uint32_t* count, std::uint8_t* ports0, std::uint8_t* ports1, std::uint8_t* special) {
    std::uint8_t state[SIM_PORT_STATE_BYTES] = {};
    const int n = SIM_PortState(state);
    std::uint8_t ports[2][32];
    SplitPorts(state, static_cast<std::uint32_t>(n), special, ports);
    std::memcpy(ports0, ports[0], 32);
    std::memcpy(ports1, ports[1], 32);
    *count = g_rings.port.Count();
    return g_rings.port.recording ? 1 : 0;
}

int SIM_PortRingReadRecord(std::uint32_t age, SimPortRecord* record) {
    *record = SimPortRecord{};
    const Ring<ModelPortEvent>& p = g_rings.port;
    if (age >= p.Count()) return -1;
    const ModelPortEvent& e = p.records[p.IndexOf(age)];
    SplitPorts(e.state, e.length, &record->specialPins, record->ports);
    record->timeStamp = SIM_TimeStamp(e.time);
    return 1;
}

bool SIM_RecordingBusCycles() { return g_rings.bus.recording; }

IssRecorder* SIM_DirectRecorder() { return g_rings.bus.recording ? &g_rings.bus.at : nullptr; }

void SIM_RecordBusCycle(std::uint64_t time, std::uint32_t address, std::uint32_t value, std::uint32_t word) {
    BusRing& b = g_rings.bus;
    if (!b.recording) return;
    ISS_FlushRecords();   // the direct accesses before it
    if (!b.recording) return;
    *b.at.next = ModelBusCycle{time, address, value, word, -1};
    if (++b.at.next == b.at.end) Wrapped();
}

void SIM_RecordPortEvent() {
    Ring<ModelPortEvent>& p = g_rings.port;
    if (!p.recording) return;
    const std::uint64_t now = SIM_Now();
    if (g_rings.newestPort >= 0 && p.records[static_cast<std::uint32_t>(g_rings.newestPort)].time == now) {
        ModelPortEvent& e = p.records[static_cast<std::uint32_t>(g_rings.newestPort)];
        e.length = static_cast<std::uint32_t>(SIM_PortState(e.state));
        return;
    }
    AppendPort(now);
}

void SIM_ResetTraceRingsForTests() {
    ISS_DropRecords();
    g_rings = Rings{};
    ISS_Context().recorder = nullptr;
}
