#include "sim/memmap.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "cpu/iss.h"
#include "sim/access_break.h"
#include "sim/hooks.h"
#include "sim/models.h"
#include "sim/services.h"
#include "sim/simtime.h"
#include "sim/trace_rings.h"

namespace {

constexpr std::uint32_t kPages = 0x10000;       // 64 KB pages of a 32-bit bus
constexpr std::uint32_t kPageSize = 0x10000;
constexpr std::size_t kMaxRecords = 0x10000;    // 16-bit indices
// Model callbacks a run may make before the next one is refused: a model that calls back without
// end cannot hang the debugger.
constexpr std::int32_t kCallbackBudget = 10000;
constexpr std::uint32_t kPlainPages = 256;      // the 24-bit space the H8 addresses
constexpr std::uint32_t kWidestAccess = 4;      // bytes of one access of the simulator or a model
constexpr std::uint32_t kBlocksPerPage = kPageSize >> ISS_BLOCK_SHIFT;   // direct-path blocks

// A page's contents. While every byte of the page takes one record (the page map's index of the
// page) the block has no index of its own: a loaded image then costs one byte per byte.
struct PageBlock {
    std::uint8_t bytes[kPageSize];
    std::unique_ptr<std::uint16_t[]> index;   // per byte; null while uniform
};

struct PageMap {
    std::uint16_t index[kPages] = {};
    std::unique_ptr<PageBlock> block[kPages];
};

std::uint16_t IndexIn(const PageMap& map, const PageBlock* b, std::uint32_t address) {
    return b && b->index ? b->index[address & 0xFFFF] : map.index[address >> 16];
}

struct MapFailure {
    const char* text;
};

struct MapState {
    std::vector<SimMapRegion> regions;   // as the debugger last pushed them
    std::vector<MemoryAttribute> table{MemoryAttribute{}};
    std::unique_ptr<PageMap> maps[256];
    IssPages plain = {};
    std::int32_t budget = kCallbackBudget;
    std::uint32_t pending = 0;
    std::list<SimBusRegistration> bus;   // the models' bus callbacks
    bool relocated = false;
};
MapState g_mm;

std::uint32_t CyclesWith(std::uint32_t waits) { return (SIM_BaseAccessCycles() + waits) * SIM_ClockRatio(); }

MemoryAttribute DefaultRecord() {
    MemoryAttribute a;
    a.readCycles = a.writeCycles = CyclesWith(0);
    return a;
}

// Whether an access of the kind to a byte of the record may skip the full path: nothing but the
// bytes and the (then unaccounted) time. A write breakpoint leaves reads plain, and a read
// breakpoint writes.
bool PlainFor(const MemoryAttribute& r, bool write) {
    // The direct path's time is that of the default record's cycles.
    if ((write ? r.writeCycles : r.readCycles) != (write ? g_mm.table[0].writeCycles : g_mm.table[0].readCycles))
        return false;
    if (!r.special) return true;
    if (r.busWidth) return false;
    return write ? !r.writeCallback && !r.writeFlags && !r.writeProtected : !r.readCallback && !r.readFlags;
}

// The direct path of a page's blocks per access kind: a block whose bytes all take records plain
// for the kind is direct; any other keeps its bytes with the granules that are not.
void UpdatePlain(std::uint32_t page) {
    if (page >= kPlainPages) return;
    PageMap* map = g_mm.maps[0].get();
    PageBlock* b = map ? map->block[page].get() : nullptr;
    for (std::uint32_t k = 0; k < kBlocksPerPage; ++k) {
        const std::uint32_t at = page * kBlocksPerPage + k;
        std::uint8_t* bytes = b ? b->bytes + (k << ISS_BLOCK_SHIFT) : nullptr;
        std::uint64_t slow[2] = {};
        if (b && b->index) {
            const std::uint16_t* index = b->index.get() + (k << ISS_BLOCK_SHIFT);
            int last = -1;   // a run of one index is classified once
            bool plain[2] = {true, true};
            for (std::uint32_t i = 0; i <= ISS_BLOCK_MASK; ++i) {
                if (index[i] != last) {
                    last = index[i];
                    for (int w = 0; w < 2; ++w) plain[w] = PlainFor(g_mm.table[index[i]], w != 0);
                }
                for (int w = 0; w < 2; ++w)
                    if (!plain[w]) slow[w] |= std::uint64_t{1} << (i >> ISS_GRANULE_SHIFT);
            }
        } else if (b) {
            for (int w = 0; w < 2; ++w) slow[w] = PlainFor(g_mm.table[map->index[page]], w != 0) ? 0 : ~std::uint64_t{0};
        }
        g_mm.plain.bytes[at] = bytes;
        g_mm.plain.read_slow[at] = slow[0];
        g_mm.plain.write_slow[at] = slow[1];
        g_mm.plain.read[at] = slow[0] ? nullptr : bytes;
        g_mm.plain.write[at] = slow[1] ? nullptr : bytes;
    }
}

// A new direct path: code decoded over the old one may read other bytes now.
void UpdateAllPlain() {
    ISS_ForgetDecodes();
    for (std::uint32_t p = 0; p < kPlainPages; ++p) UpdatePlain(p);
}

std::uint16_t IndexAt(std::uint32_t bus, std::uint32_t address) {
    const PageMap* map = g_mm.maps[bus].get();
    if (!map) return 0;
    return IndexIn(*map, map->block[address >> 16].get(), address);
}

PageBlock* NewBlock() {
    PageBlock* b = new (std::nothrow) PageBlock;
    if (!b) return nullptr;
    std::memset(b->bytes, 0, sizeof b->bytes);
    return b;
}

PageMap* MapOf(std::uint32_t bus, bool create) {
    std::unique_ptr<PageMap>& map = g_mm.maps[bus];
    if (!map && create) map.reset(new (std::nothrow) PageMap);
    return map.get();
}

// The block of the page of an address, created on demand; null when there is no memory.
PageBlock* BlockFor(std::uint32_t bus, std::uint32_t address) {
    PageMap* map = MapOf(bus, true);
    if (!map) return nullptr;
    const std::uint32_t page = address >> 16;
    if (!map->block[page]) {
        PageBlock* b = NewBlock();
        if (!b) return nullptr;
        map->block[page].reset(b);
        if (bus == 0) UpdatePlain(page);
    }
    return map->block[page].get();
}

std::uint8_t ByteAt(std::uint32_t bus, std::uint32_t address) {
    const PageMap* map = g_mm.maps[bus].get();
    const PageBlock* b = map ? map->block[address >> 16].get() : nullptr;
    return b ? b->bytes[address & 0xFFFF] : 0;
}

void Account(int kind, std::uint32_t address, int size, std::uint32_t width, std::uint32_t value,
             std::uint32_t cycles) {
    g_mm.budget = kCallbackBudget;
    SIM_AdvanceTime(cycles);
    if (SIM_RecordingBusCycles()) {
        const std::uint32_t word = static_cast<std::uint32_t>(size) | (width << 8) |
                                   (static_cast<std::uint32_t>(kind) << 16);
        SIM_RecordBusCycle(SIM_Now(), address, value, word);
    }
}

// A hit of an access breakpoint stops the simulated processor.
void CheckAccessBreak(std::uint32_t flags, std::uint32_t address, std::uint32_t value, int size,
                      int read, bool timed) {
    if ((flags & SIM_ACCESS_BREAK) && timed &&
        SIM_MatchAccessBreak(address, value, static_cast<std::uint32_t>(size), read ? 0 : 1))
        SIM_StopSimulation();
    if (flags & SIM_ENDS_SLICE) ISS_EndSlice();
}

int CallBack(SimBusCallback cb, int direction, std::uintptr_t privateWord, std::uint32_t address,
             int size, int kind, std::uint32_t* data, std::uint32_t* cycles) {
    if (!SIM_TakeCallback()) return -1;
    const bool timed = kind != SIM_UNTIMED;
    if (timed && g_mm.pending) SIM_AdvanceTime(g_mm.pending);
    SimBusAccess a{direction, SIM_Now(), address, *data, static_cast<std::uint32_t>(size) * 8,
                   static_cast<std::uint32_t>(kind), *cycles, privateWord};
    const int r = cb(a);
    *cycles = a.cycles > g_mm.pending ? a.cycles - g_mm.pending : 0;
    g_mm.pending = 0;
    if (direction == 1) *data = static_cast<std::uint32_t>(a.data);
    return r;
}

// A model's bus callback: the access as the model's record, 32- or 64-bit.
int ModelBusCallback(SimBusAccess& a) {
    const SimBusRegistration* r = reinterpret_cast<const SimBusRegistration*>(a.privateWord);
    const simulWord kind = a.direction == 1 ? SIMUL_KIND_BUSREAD : SIMUL_KIND_BUSWRITE;
    int result;
    if (r->wide) {
        simulBusRecord64 rec{{kind, 0, a.time}, a.address, a.data, a.widthBits, a.kind, a.cycles};
        result = r->callback(SIM_Processor(), &rec, r->privateWord);
        a.data = rec.data;
        a.cycles = rec.cycles;
    } else {
        simulBusRecord32 rec{{kind, 0, a.time}, static_cast<simulWord>(a.address), static_cast<simulWord>(a.data),
                             a.widthBits, a.kind, a.cycles};
        result = r->callback(SIM_Processor(), &rec, r->privateWord);
        a.data = rec.data;
        a.cycles = rec.cycles;
    }
    return result;
}

// Room for the words of every terminal (two each) and every FDX channel (two each).
constexpr std::size_t kSliceWords = 64;

// ---- rebuild ----------------------------------------------------------------------------------

std::uint32_t NewRecord(const MemoryAttribute& from) {
    if (g_mm.table.size() >= kMaxRecords) throw MapFailure{"too many memory attributes"};
    try {
        g_mm.table.push_back(from);
    } catch (const std::bad_alloc&) {
        throw MapFailure{"memory attributes out of memory"};
    }
    return static_cast<std::uint32_t>(g_mm.table.size() - 1);
}

// Every address of [s, e] on the bus takes the index: whole pages without contents at the page
// level, the others per byte.
void AssignPages(std::uint32_t bus, std::uint64_t s, std::uint64_t e, std::uint16_t index) {
    PageMap* map = MapOf(bus, true);
    if (!map) throw MapFailure{"callbacks out of memory"};
    for (std::uint64_t page = s >> 16; page <= (e >> 16); ++page) {
        const std::uint64_t first = std::max<std::uint64_t>(s, page << 16);
        const std::uint64_t last = std::min<std::uint64_t>(e, (page << 16) | 0xFFFF);
        PageBlock* b = map->block[page].get();
        const bool whole = first == (page << 16) && last == ((page << 16) | 0xFFFF);
        if (whole) {
            map->index[page] = index;
            if (b) b->index.reset();
        } else {
            if (!b) {
                b = NewBlock();
                if (!b) throw MapFailure{"callbacks out of memory"};
                map->block[page].reset(b);
            }
            if (!b->index) {
                b->index.reset(new (std::nothrow) std::uint16_t[kPageSize]);
                if (!b->index) throw MapFailure{"callbacks out of memory"};
                std::fill(b->index.get(), b->index.get() + kPageSize, map->index[page]);
            }
            std::fill(b->index.get() + (first & 0xFFFF), b->index.get() + (last & 0xFFFF) + 1, index);
        }
    }
}

// Gives [s, e] records of their own, piece by piece, and applies mark to each.
template <typename Mark>
void GiveRange(std::uint32_t bus, std::uint32_t s, std::uint32_t e, Mark mark) {
    std::uint64_t at = s;
    while (at <= e) {
        const std::uint32_t a = static_cast<std::uint32_t>(at);
        const std::uint16_t ri = IndexAt(bus, a);
        std::uint32_t pieceEnd;
        std::uint32_t use;
        if (ri == 0) {
            // Up to where the next record of its own begins, so that earlier marks stay.
            pieceEnd = e;
            for (std::size_t i = 1; i < g_mm.table.size(); ++i) {
                const std::uint32_t st = g_mm.table[i].start;
                if (st > a && st <= pieceEnd && IndexAt(bus, st) == i) pieceEnd = st - 1;
            }
            use = NewRecord(g_mm.table[0]);
            g_mm.table[use].start = a;
            g_mm.table[use].end = pieceEnd;
            AssignPages(bus, a, pieceEnd, static_cast<std::uint16_t>(use));
        } else {
            MemoryAttribute r = g_mm.table[ri];
            pieceEnd = std::min(r.end, e);
            if (r.start == a && r.end <= e) {
                use = ri;
            } else if (r.start == a) {
                use = NewRecord(r);
                g_mm.table[use].end = e;
                g_mm.table[ri].start = e + 1;
                AssignPages(bus, a, e, static_cast<std::uint16_t>(use));
            } else if (r.end > e) {
                const std::uint32_t before = NewRecord(r);
                g_mm.table[before].end = a - 1;
                use = NewRecord(r);
                g_mm.table[use].start = a;
                g_mm.table[use].end = e;
                g_mm.table[ri].start = e + 1;
                AssignPages(bus, r.start, a - 1, static_cast<std::uint16_t>(before));
                AssignPages(bus, a, e, static_cast<std::uint16_t>(use));
            } else {
                use = NewRecord(r);
                g_mm.table[use].start = a;
                g_mm.table[ri].end = a - 1;
                AssignPages(bus, a, r.end, static_cast<std::uint16_t>(use));
            }
        }
        mark(g_mm.table[use]);
        at = std::uint64_t{pieceEnd} + 1;
    }
}

void ResetPages() {
    for (auto& map : g_mm.maps) {
        if (!map) continue;
        std::fill(std::begin(map->index), std::end(map->index), std::uint16_t{0});
        for (auto& b : map->block)
            if (b) b->index.reset();
    }
}

void FallBack(const char* text) {
    SIM_ReportModelError(text);
    g_mm.table.assign(1, DefaultRecord());
    ResetPages();
}

}  // namespace

std::int32_t& SIM_CallbackBudget() { return g_mm.budget; }
std::uint32_t& SIM_PendingCycles() { return g_mm.pending; }
const std::vector<MemoryAttribute>& SIM_Attributes() { return g_mm.table; }

namespace {

// 1 to 4 bytes of the simulated memory, the first in the most significant bits.
std::uint32_t ReadBytes(std::uint32_t bus, std::uint32_t address, int size) {
    std::uint32_t v = 0;
    const PageMap* map = g_mm.maps[bus].get();
    const PageBlock* b = map ? map->block[address >> 16].get() : nullptr;
    if (b && (address & 0xFFFF) + static_cast<std::uint32_t>(size) <= kPageSize) {
        const std::uint8_t* p = b->bytes + (address & 0xFFFF);
        for (int i = 0; i < size; ++i) v = (v << 8) | p[i];
    } else {
        for (int i = 0; i < size; ++i) v = (v << 8) | ByteAt(bus, address + static_cast<std::uint32_t>(i));
    }
    return v;
}

// Plain memory: the bytes of the page blocks, the time of the access.
int PlainRead(std::uint32_t bus, std::uint32_t address, int size, int kind, std::uint32_t* value,
              std::uint32_t cycles, std::uint32_t busWidth) {
    const std::uint32_t v = ReadBytes(bus, address, size);
    if (kind != SIM_UNTIMED) {
        Account(kind, address, size, busWidth, v, std::max(cycles, g_mm.pending));
        g_mm.pending = 0;
    }
    *value = v;
    return 1;
}

}  // namespace

int SIM_AccessRead(std::uint32_t bus, std::uint32_t address, int size, int kind, std::uint32_t* value) {
    bus &= 0xFF;
    if (kind != SIM_UNTIMED) SIM_SyncDirectTime();
    const MemoryAttribute& entry = g_mm.table[IndexAt(bus, address)];
    if (!entry.special) return PlainRead(bus, address, size, kind, value, entry.readCycles, entry.busWidth);
    // A copy: a model's callback may add records to the table.
    const MemoryAttribute a = entry;
    const bool timed = kind != SIM_UNTIMED;
    std::uint32_t cycles = a.readCycles;
    const int w = static_cast<int>(a.busWidth);
    if (w > 0 && w < size) {
        std::uint32_t v = 0;
        int r = 1;
        const bool little = SIM_Hooks().littleEndian() != 0;
        for (int i = 0; i < size / w; ++i) {
            std::uint32_t part = 0;
            r = SIM_AccessRead(bus, address + static_cast<std::uint32_t>(i * w), w, kind, &part);
            if (little) v |= part << (8 * w * i);
            else v = (w >= 4 ? 0 : v << (8 * w)) | part;
        }
        *value = v;
        return r;
    }
    if (a.readCallback) {
        std::uint32_t data = 0;
        const int r = CallBack(a.readCallback, 1, a.readPrivate, address, size, kind, &data, &cycles);
        if (r != 0) {
            CheckAccessBreak(a.readFlags, address, data, size, 1, timed);
            *value = data;
            if (timed) Account(kind | (r < 0 ? SIM_CALLBACK_ERROR : 0), address, size, a.busWidth, data, cycles);
            return r;
        }
    }
    const std::uint32_t v = ReadBytes(bus, address, size);
    CheckAccessBreak(a.readFlags, address, v, size, 1, timed);
    if (timed) {
        Account(kind, address, size, a.busWidth, v, std::max(cycles, g_mm.pending));
        g_mm.pending = 0;
    }
    *value = v;
    return 1;
}

int SIM_AccessWrite(std::uint32_t bus, std::uint32_t address, int size, int kind, std::uint32_t value) {
    bus &= 0xFF;
    const bool timed = kind != SIM_UNTIMED;
    if (timed) SIM_SyncDirectTime();
    PageBlock* b = BlockFor(bus, address);
    if (!b) {
        if (timed) Account(kind | SIM_CALLBACK_ERROR, address, size, 0, value, 0);
        return -1;
    }
    const MemoryAttribute a = g_mm.table[IndexIn(*g_mm.maps[bus], b, address)];
    std::uint32_t cycles = a.writeCycles;
    if (a.special) {
        const int w = static_cast<int>(a.busWidth);
        if (w > 0 && w < size) {
            const int parts = size / w;
            const bool little = SIM_Hooks().littleEndian() != 0;
            const std::uint32_t mask = w >= 4 ? 0xFFFFFFFFu : (1u << (8 * w)) - 1;
            int r = 1;
            for (int i = 0; i < parts; ++i) {
                const int shift = little ? 8 * w * i : 8 * w * (parts - 1 - i);
                r = SIM_AccessWrite(bus, address + static_cast<std::uint32_t>(i * w), w, kind,
                                    (value >> shift) & mask);
            }
            return r;
        }
        CheckAccessBreak(a.writeFlags, address, value, size, 0, timed);
        if (a.writeCallback) {
            std::uint32_t data = value;
            const int r = CallBack(a.writeCallback, 2, a.writePrivate, address, size, kind, &data, &cycles);
            if (r != 0) {
                if (timed) Account(kind | (r < 0 ? SIM_CALLBACK_ERROR : 0), address, size, a.busWidth, value, cycles);
                return r;
            }
        }
        if (a.writeProtected && timed) {
            Account(kind, address, size, a.busWidth, value, cycles);
            return 1;
        }
    }
    if (bus == 0) ISS_CodeWritten(address, static_cast<std::uint32_t>(size));
    if ((address & 0xFFFF) + static_cast<std::uint32_t>(size) <= kPageSize) {
        std::uint8_t* p = b->bytes + (address & 0xFFFF);
        std::uint32_t v = value;
        for (int i = size - 1; i >= 0; --i, v >>= 8) p[i] = static_cast<std::uint8_t>(v);
    } else {
        std::uint32_t v = value;
        for (int i = size - 1; i >= 0; --i, v >>= 8) {
            PageBlock* pb = BlockFor(bus, address + static_cast<std::uint32_t>(i));
            if (pb) pb->bytes[(address + static_cast<std::uint32_t>(i)) & 0xFFFF] = static_cast<std::uint8_t>(v);
        }
    }
    if (timed) Account(kind, address, size, a.busWidth, value, cycles);
    return 1;
}

namespace {

// The bytes from address on, up to length and the end of its page, that are plain memory (their
// record is not special): how many (0 when the first byte is not plain) and where they are (null for
// a page without contents, which reads as zeros). create makes the page's contents.
std::uint32_t PlainRun(std::uint32_t bus, std::uint32_t address, std::uint32_t length, bool create,
                       std::uint8_t** where) {
    PageBlock* b = create ? BlockFor(bus, address) : nullptr;
    if (create && !b) return 0;
    const PageMap* map = g_mm.maps[bus].get();
    if (map && !b) b = map->block[address >> 16].get();
    const std::uint32_t offset = address & 0xFFFF;
    std::uint32_t n = std::min(length, kPageSize - offset);
    if (b && b->index) {
        const std::uint16_t* index = b->index.get() + offset;
        std::uint32_t k = 0;
        while (k < n && !g_mm.table[index[k]].special) ++k;
        n = k;
    } else if (g_mm.table[map ? map->index[address >> 16] : 0].special) {
        return 0;
    }
    *where = b ? b->bytes + offset : nullptr;
    return n;
}

// A block access of the debugger: runs of plain memory are copied at once (untimed, nothing but the
// bytes happens there); the rest goes unit by unit through the access path, 8-byte units as two
// 4-byte halves (the H8 paths are 32 bits).
template <typename Copy, typename Access>
int BlockAccess(std::uint32_t bus, std::uint32_t address, std::uint32_t length, int unit, bool create,
                Copy copy, Access access) {
    if (unit != 2 && unit != 4 && unit != 8) unit = 1;
    const std::uint32_t u = static_cast<std::uint32_t>(unit);
    int status = 1;
    std::uint32_t done = 0;
    while (done < length) {
        std::uint8_t* where = nullptr;
        // Whole units only: a unit that crosses into memory that is not plain takes the access path.
        const std::uint32_t plain = PlainRun(bus, address + done, length - done, create, &where) / u * u;
        if (plain) {
            copy(where, done, plain);
            done += plain;
            continue;
        }
        std::uint32_t n = u;
        if (n > length - done) n = 1;
        for (std::uint32_t part = 0; part < n; part += 4) {
            const int size = static_cast<int>(n - part < 4 ? n - part : 4);
            g_mm.budget = kCallbackBudget;
            if (access(address + done + part, done + part, size) < 0) status = 16;
        }
        done += n;
    }
    return status;
}

}  // namespace

int SIM_IssRead(std::uint8_t* buffer, std::uint32_t bus, std::uint32_t address, std::uint32_t length,
                int unit) {
    bus &= 0xFF;
    return BlockAccess(
        bus, address, length, unit, false,
        [&](const std::uint8_t* bytes, std::uint32_t offset, std::uint32_t n) {
            if (bytes) std::memcpy(buffer + offset, bytes, n);
            else std::memset(buffer + offset, 0, n);
        },
        [&](std::uint32_t at, std::uint32_t offset, int size) {
            std::uint32_t v = 0;
            const int r = SIM_AccessRead(bus, at, size, SIM_UNTIMED, &v);
            for (int i = size - 1; i >= 0; --i, v >>= 8) buffer[offset + static_cast<std::uint32_t>(i)] = static_cast<std::uint8_t>(v);
            return r;
        });
}

int SIM_IssWrite(const std::uint8_t* buffer, std::uint32_t bus, std::uint32_t address,
                 std::uint32_t length, int unit) {
    bus &= 0xFF;
    return BlockAccess(
        bus, address, length, unit, true,
        [&](std::uint8_t* bytes, std::uint32_t offset, std::uint32_t n) {
            if (bus == 0) ISS_CodeWritten(address + offset, n);
            std::memcpy(bytes, buffer + offset, n);
        },
        [&](std::uint32_t at, std::uint32_t offset, int size) {
            std::uint32_t v = 0;
            for (int i = 0; i < size; ++i) v = (v << 8) | buffer[offset + static_cast<std::uint32_t>(i)];
            return SIM_AccessWrite(bus, at, size, SIM_UNTIMED, v);
        });
}

void SIM_RebuildAccessMap() {
    g_mm.relocated = false;
    g_mm.table.assign(1, DefaultRecord());
    ResetPages();
    try {
        // The debugger's memory map: an 8-bit bus, wait states and write protection. (A bus as
        // wide as the CPU's path or wider is its own width.)
        for (const SimMapRegion& r : g_mm.regions) {
            const std::uint32_t width = r.busBytes != 0 && r.busBytes < 2 ? r.busBytes : 0;
            const std::uint32_t protect = r.writeProtected ? 1 : 0;
            if (!width && !protect && !r.waits) continue;
            const std::uint32_t cycles = CyclesWith(r.waits);
            GiveRange(0, r.start, r.end, [&](MemoryAttribute& m) {
                if (width || protect) m.special = 1;
                m.busWidth = width;
                m.writeProtected = protect;
                m.readCycles = m.writeCycles = cycles;
            });
        }
        // The models' bus callbacks, one of a direction per byte.
        for (const SimBusRegistration& b : g_mm.bus) {
            const SimBusRegistration* r = &b;
            GiveRange(b.bus, b.start, b.end < b.start ? b.start : b.end, [r](MemoryAttribute& m) {
                SimBusCallback& slot = r->direction == 1 ? m.readCallback : m.writeCallback;
                if (slot) throw MapFailure{"multiple callbacks defined"};
                slot = ModelBusCallback;
                m.special = 1;
                (r->direction == 1 ? m.readPrivate : m.writePrivate) = reinterpret_cast<std::uintptr_t>(r);
                (r->direction == 1 ? m.readModel : m.writeModel) = r->model;
                (r->direction == 1 ? m.readWide : m.writeWide) = static_cast<std::uint32_t>(r->wide);
            });
        }
        // Memory-mapped terminal addresses and FDX buffers: a read there ends the time slice, so
        // that the host serves the channel as soon as the target looks at it.
        const auto endsSlice = [](MemoryAttribute& m) {
            m.special = 1;
            m.readFlags |= SIM_ENDS_SLICE;
        };
        std::uint32_t words[kSliceWords];
        const int terminals = SIM_Hooks().terminalChannels(words, static_cast<int>(kSliceWords));
        for (int i = 0; i < terminals; ++i) GiveRange(0, words[i], words[i], endsSlice);
        const int buffers = SIM_Hooks().fdxBuffers(words, static_cast<int>(kSliceWords));
        for (int i = 0; i + 1 < buffers; i += 2)
            GiveRange(0, words[i], words[i + 1] < words[i] ? words[i] : words[i + 1], endsSlice);
        // The access-break ranges the debugger pushed.
        // An access is looked up by its first byte, so the bytes in front of a range from which
        // the widest access still reaches into it are flagged too; the matcher then decides by
        // the range itself.
        for (const SimAccessBreak& r : SIM_AccessBreakRanges()) {
            const std::uint32_t kinds = r.kinds;
            const std::uint32_t from = r.start >= kWidestAccess - 1 ? r.start - (kWidestAccess - 1) : 0;
            GiveRange(0, from, r.end < r.start ? r.start : r.end, [kinds](MemoryAttribute& m) {
                m.special = 1;
                if (kinds & SIM_BREAK_READ) m.readFlags |= SIM_ACCESS_BREAK;
                if (kinds & SIM_BREAK_WRITE) m.writeFlags |= SIM_ACCESS_BREAK;
            });
        }
    } catch (const MapFailure& f) {
        FallBack(f.text);
    }
    UpdateAllPlain();
}

void SIM_FreePageMaps() {
    ISS_ForgetDecodes();
    for (auto& map : g_mm.maps) map.reset();
    g_mm.plain = IssPages{};
}

std::list<SimBusRegistration>& SIM_BusRegistrations() { return g_mm.bus; }

SimBusRegistration* SIM_AddBusCallback(void* model, int direction, std::uint32_t bus, std::uint32_t start,
                                       std::uint32_t end, simulCallback callback, simulPtr privateWord, int wide) {
    g_mm.bus.push_back(SimBusRegistration{model, direction, bus, start, end, callback, privateWord, wide});
    return &g_mm.bus.back();
}

void SIM_RelocateBusCallback(SimBusRegistration* r, std::uint32_t bus, std::uint32_t start, std::uint32_t end) {
    r->bus = bus;
    r->start = start;
    r->end = end;
    g_mm.relocated = true;
}

bool SIM_TakeRelocationMark() {
    const bool marked = g_mm.relocated;
    g_mm.relocated = false;
    return marked;
}

void SIM_SetMapAttributes(std::vector<SimMapRegion> regions) { g_mm.regions = std::move(regions); }

const IssPages* SIM_PlainPages() { return SIM_RecordingBusCycles() ? nullptr : &g_mm.plain; }
const IssPages* SIM_DirectPages() { return &g_mm.plain; }

void SIM_InstallAttributesForTests(const std::vector<MemoryAttribute>& records) {
    g_mm.table = records.empty() ? std::vector<MemoryAttribute>{DefaultRecord()} : records;
    ResetPages();
    for (std::size_t i = 1; i < g_mm.table.size(); ++i)
        AssignPages(0, g_mm.table[i].start, g_mm.table[i].end, static_cast<std::uint16_t>(i));
    UpdateAllPlain();
}

int SIM_PageMapCount() {
    int n = 0;
    for (const auto& map : g_mm.maps) n += map ? 1 : 0;
    return n;
}

void SIM_ResetMemoryMapForTests() {
    SIM_FreePageMaps();
    g_mm.regions.clear();
    g_mm.table.assign(1, DefaultRecord());
    g_mm.budget = kCallbackBudget;
    g_mm.pending = 0;
    g_mm.bus.clear();
    g_mm.relocated = false;
}
