/*
 * Holds the port pins as one bit array and reports changes in it to the models. SIM_SetPort is the
 * way in for writes: it grows the array, stores the bits and, if a value changed, records a port
 * event, tells the watcher and runs the matching change callbacks; SIM_SetPortBits feeds it runs
 * of bits. Reads take bits not yet written as 0. Bits, registrations and watcher sit in g_ports,
 * and registrations are accepted while a model initialises, whereas pin access is refused then.
 */
#include "sim/ports.h"

#include <algorithm>
#include <list>
#include <new>
#include <vector>

#include "cpu/iss.h"
#include "sim/models.h"
#include "sim/services.h"
#include "sim/simtime.h"
#include "sim/trace_rings.h"

namespace {

constexpr int kSpecialPins = 8;

struct PortChange {
    SimModel* model;
    simulCallback callback;
    simulPtr privateWord;
    int first;   // bit of the array (the special pins first)
    int width;
    int wide;
};

struct PortState {
    std::vector<std::uint8_t> bits;   // bit n in byte n / 8
    int defined = 0;                  // bits at or above it read 0
    std::uint8_t specialWord = 0;     // the special pins as the simulator reads them
    std::list<PortChange> changes;    // in registration order
    SimPortWatcher watcher = nullptr;
};
PortState g_ports;

// Offset -1 becomes bit 0, -8 bit 7, and port offset 0 bit 8, so byte 0 holds just the special
// pins.
int BitOf(int offset) { return offset < 0 ? -offset - 1 : offset + kSpecialPins; }

// Width 64 is handled apart because shifting a 64-bit value by 64 is undefined.
std::uint64_t Mask(int width) { return width >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << width) - 1; }

std::uint64_t ReadBits(int first, int width) {
    std::uint64_t v = 0;
    for (int i = 0; i < width; ++i) {
        const int b = first + i;
        if (b < g_ports.defined && ((g_ports.bits[static_cast<std::size_t>(b) / 8] >> (b % 8)) & 1))
            v |= std::uint64_t{1} << i;
    }
    return v;
}

// Has no bounds check: Grow must have made room for first + width bits.
void WriteBits(int first, int width, std::uint64_t v) {
    for (int i = 0; i < width; ++i) {
        const int b = first + i;
        std::uint8_t& byte = g_ports.bits[static_cast<std::size_t>(b) / 8];
        const std::uint8_t m = static_cast<std::uint8_t>(1u << (b % 8));
        byte = static_cast<std::uint8_t>(((v >> i) & 1) ? byte | m : byte & ~m);
    }
}

// Makes room but leaves defined to the caller. The first write of 32 bits at offset 0 needs 40
// bits, or 5 bytes, and gets 64; the next enlargement gives at least 192.
bool Grow(int bits) {
    const std::size_t bytes = (static_cast<std::size_t>(bits) + 7) / 8;
    if (g_ports.bits.size() < bytes) {
        try {
            g_ports.bits.resize(std::max(bytes, g_ports.bits.size() * 2 + 64), 0);
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    return true;
}

// Calls the registrations whose bits the write [first, first + width) changed, in registration
// order, each with the values of its own bits; a registration whose bits did not change is passed.
int NotifyChanges(int first, int width, std::uint64_t oldWritten) {
    const int end = first + width;
    bool budgeted = false;
    for (auto it = g_ports.changes.begin(); it != g_ports.changes.end(); ++it) {
        const PortChange& r = *it;
        if (r.first >= end || r.first + r.width <= first) continue;
        // One write costs one unit of the budget however many callbacks it runs, and none if it
        // overlaps no registration.
        if (!budgeted) {
            if (!SIM_TakeCallback()) return -1;
            budgeted = true;
        }
        const std::uint64_t now = ReadBits(r.first, r.width);
        // The old value starts as the new one and takes old bits just where the write overlapped.
        // Changing port bits 0-7 from 0x0F to 0xFF gives a registration on bits 4-11, with 8-11 at
        // 0, now 0x0F and before 0x00.
        std::uint64_t before = now;
        for (int b = std::max(first, r.first); b < std::min(end, r.first + r.width); ++b) {
            const std::uint64_t bit = std::uint64_t{1} << (b - r.first);
            before = ((oldWritten >> (b - first)) & 1) ? before | bit : before & ~bit;
        }
        if (now == before) continue;
        int result;
        if (r.wide) {
            simulPortRecord64 rec{{SIMUL_KIND_PORT, 0, SIM_Now()}, now, before};
            result = r.callback(SIM_Processor(), &rec, r.privateWord);
        } else {
            simulPortRecord32 rec{{SIMUL_KIND_PORT, 0, SIM_Now()}, static_cast<simulWord>(now),
                                  static_cast<simulWord>(before)};
            result = r.callback(SIM_Processor(), &rec, r.privateWord);
        }
        // A negative answer skips the remaining registrations and becomes the result of
        // SIM_SetPort; the bits stay written.
        if (result < 0) return result;
    }
    return 1;
}

}  // namespace

int SIM_GetPort(int offset, int width, std::uint64_t* value, int widest) {
    if (SIM_InitialisingModel()) {
        SIM_ReportModelError("SIMUL_GetPort called from SIMUL_Init");
        return -1;
    }
    if (offset < -kSpecialPins || width > widest || width < 0) return -1;
    *value = ReadBits(BitOf(offset), width);
    return 1;
}

int SIM_SetPort(int offset, int width, std::uint64_t value, int widest) {
    if (SIM_InitialisingModel()) {
        SIM_ReportModelError("SIMUL_SetPort called from SIMUL_Init");
        return -1;
    }
    if (offset < -kSpecialPins || width > widest || width < 0) return -1;
    if (width == 0) return 1;
    const int first = BitOf(offset);
    // The limit counts the special pins, so the array ends at 65,544 bits.
    if (first + width > SIM_PORT_BITS + kSpecialPins) return -1;
    if (first + width > g_ports.defined) {
        if (!Grow(first + width)) {
            SIM_ReportModelError("SIMUL_SetPort out of memory");
            return -1;
        }
        g_ports.defined = first + width;
    }
    value &= Mask(width);
    // The old bits must be read before WriteBits, as both the change test and the callbacks' old
    // values come from them.
    const std::uint64_t old = ReadBits(first, width);
    WriteBits(first, width, value);
    g_ports.specialWord = g_ports.bits[0];
    if (value == old) return 1;
    SIM_RecordPortEvent();
    if (g_ports.watcher && first < kSpecialPins + SIM_WATCHED_PORT_BITS && first + width > kSpecialPins)
        g_ports.watcher(SIM_Now());
    return NotifyChanges(first, width, old);
}

void* SIM_RegisterPortChange(simulCallback callback, simulPtr privateWord, int offset, int width, int version) {
    SimModel* model = SIM_InitialisingModel();
    if (!model) {
        SIM_ReportModelError("SIMUL_RegisterPortChangeCallback called from outside SIMUL_Init");
        return nullptr;
    }
    if (width < 1 || width > (version > SIMUL_VERSION_32 ? 64 : 32)) {
        SIM_ReportModelError("SIMUL_RegisterPortChangeCallback width out of range");
        return nullptr;
    }
    const int first = offset < -kSpecialPins ? -1 : BitOf(offset);
    if (first < 0 || first + width > SIM_PORT_BITS) {
        SIM_ReportModelError("SIMUL_RegisterPortChangeCallback offset out of range");
        return nullptr;
    }
    // A list keeps its elements in place, so the returned address stays valid as a handle until
    // the model's entries are removed.
    g_ports.changes.push_back(PortChange{model, callback, privateWord, first, width, version > SIMUL_VERSION_32});
    return &g_ports.changes.back();
}

void SIM_RemovePortChangesOf(SimModel* model) {
    g_ports.changes.remove_if([model](const PortChange& r) { return r.model == model; });
}

void SIM_SetPortBits(const int* bits, const std::uint8_t* values, int count) {
    int i = 0;
    while (i < count) {
        // Gathers a run of ascending bits into one write, so its callbacks see one change. Bits 3,
        // 4, 5, 9 with values 1, 0, 7, 1 give a write of 5 at offset 3, width 3, then a single bit
        // at 9.
        int n = 1;
        while (i + n < count && n < 64 && bits[i + n] == bits[i] + n) ++n;
        std::uint64_t v = 0;
        for (int j = 0; j < n; ++j)
            if (values[i + j]) v |= std::uint64_t{1} << j;
        if (n > 1) SIM_SetPort(bits[i], n, v, 64);
        else SIM_SetPort(bits[i], 1, v, 32);
        i += n;
    }
}

int SIM_PortState(std::uint8_t* bytes) {
    // Rounds up to whole bytes; defined grows only after Grow succeeded, so the copy stays within
    // the array.
    const int n = std::min(SIM_PORT_STATE_BYTES, (g_ports.defined + 7) / 8);
    std::copy(g_ports.bits.begin(), g_ports.bits.begin() + n, bytes);
    return n;
}

std::uint8_t SIM_SpecialPins() { return g_ports.specialWord; }

// Clears the pins directly, so no port event is recorded and no callback runs.
void SIM_ClearSpecialPins() {
    if (!g_ports.bits.empty()) g_ports.bits[0] = 0;
    g_ports.specialWord = 0;
}

void SIM_SetPortWatcher(SimPortWatcher watcher) { g_ports.watcher = watcher; }

// Registrations and the watcher survive. Emptying the array makes the next Grow fill it with
// zeros, so old values cannot return.
void SIM_ResetPorts() {
    g_ports.bits.clear();
    g_ports.defined = 0;
    g_ports.specialWord = 0;
}
