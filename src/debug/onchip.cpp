#include "debug/onchip.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "core/error.h"
#include "debug/access.h"
#include "debug/breakpoints.h"
#include "debug/go.h"
#include "debug/system.h"
#include "link/emu_state.h"
#include "sim/access_break.h"
#include "sim/memmap.h"

namespace {

struct OnchipUnitState {
    int armed = 0;
    std::size_t simulatorCount = 0;
    int mapGeneration = 0;   // the planning generation the simulator's access map was built for
    int conversion = 0;
    OnchipRoutine testRoutine = nullptr;
    bool testRoutineSet = false;
};
OnchipUnitState g_oc;

struct Channel {
    std::uint32_t address = 0, mask = 0, control = 0, data = 0;
};

int ControlValue(std::uint32_t types) {
    switch (types) {
        case 0x1: return 1;
        case 0x8: return 3;
        case 0x10: return 5;
        case 0x18: return 7;
        case 0x20: case 0x40: return 0x26;
        default: return 0;
    }
}

void WriteBlock(std::uint32_t address, const std::uint8_t* bytes, std::uint32_t length, int width) {
    if (EMU_WriteMemoryBlock(AddressValue{address, ACCESS_D}, length, width, bytes, 0) != 1) EMU_RaiseError();
}

void WriteControl(std::uint32_t address, std::uint8_t value) {
    std::uint8_t old = 0;
    EMU_ReadByte(AddressValue{address, ACCESS_D}, &old);
    if (EMU_WriteByte(AddressValue{address, ACCESS_D}, &value) != 1) EMU_RaiseError();
}

void PutBE32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

// The step off the current PC before a unit is armed.
void StepOffIfNeeded(int* stepped) {
    if (stepped && *stepped == 0) {
        EMU_StepOffBreakpoint();
        *stepped = 1;
    }
}

enum class Unit { Single, TwoAddress, MaskData, Markers };

int Program(Unit unit, int mode, int* stepped) {
    Channel ch[2];
    bool used[2] = {false, false};
    if (mode != 2) {
        BreakpointList& list = EMU_OnchipPlanList();
        int count = 0;
        for (BreakpointRecord* r : list.sorted) {
            ++count;
            if (unit == Unit::Single && count > 1) return -1;
            bool masks = unit == Unit::MaskData || unit == Unit::Markers;
            if (r->range && r->start.offset != r->end.offset) {
                std::uint32_t mask = 0;
                if (!masks) {
                    if (!g_oc.conversion) return -1;
                    r->end = r->start;
                    r->range = 0;
                    return 2;
                }
                if (!EMU_RangeToMask(*r, &mask)) {
                    if (!g_oc.conversion) return -1;
                    r->start.offset &= ~mask;
                    r->end.offset |= mask;
                    return 2;
                }
            }
            int control = ControlValue(r->types);
            if (!control) return -1;
            if (unit == Unit::Single && r->types != 0x1 && r->types != 0x8) return -1;
            if ((unit == Unit::Single || unit == Unit::MaskData) && r->types == 0x1 && (r->options & 0x20000)) return -1;
            if (unit == Unit::MaskData && control == 0x26) return -1;
            if (unit == Unit::Single && control == 0x26) return -1;
            int c;
            if (control == 0x26) {
                c = r->types == 0x20 ? 0 : 1;
                if (used[c]) return -1;
            } else {
                c = !used[0] ? 0 : !used[1] ? 1 : -1;
                if (c < 0) return -1;
            }
            used[c] = true;
            ch[c].address = r->start.offset;
            ch[c].control = static_cast<std::uint32_t>(control);
            if (masks) {
                ch[c].mask = r->start.offset ^ r->end.offset;
                if (EMU_Settings().addressWidth == 2) ch[c].mask |= 0xFF0000;
            }
            if (unit == Unit::MaskData && (r->options & BPO_DATA)) {
                const BreakData* d = EMU_BreakDataEntry(r->data);
                if (!d || d->count != 1 || d->entries[0][0] != 0) return -8;
                EMU_TakeBreakData(r->data);
                ch[c].data = d->entries[0][1] & 0xFFFF;
                std::uint32_t lanes = d->width == 1 ? ((r->start.offset & 1) ? 1 : 2) : 3;
                ch[c].control |= ((~lanes) & 3) << 3;
            }
        }
        if (mode == 0) return 1;
        if (!used[0] && !used[1] && !g_oc.armed) return 1;
        if (used[0] || used[1]) StepOffIfNeeded(stepped);
    } else if (!g_oc.armed) {
        return 1;
    }
    std::uint8_t block[16] = {};
    switch (unit) {
        case Unit::Single: {
            std::uint32_t v = used[0] ? ((ch[0].address & 0xFFFFFF) | 0x1000000) : 0;
            block[0] = 0;
            block[1] = static_cast<std::uint8_t>(v >> 16);
            block[2] = static_cast<std::uint8_t>(v >> 8);
            block[3] = static_cast<std::uint8_t>(v);
            if (used[0]) WriteBlock(0xFFFEF4, block, 4, 1);
            WriteControl(0xFFFEF4, used[0] ? 1 : 0);
            break;
        }
        case Unit::TwoAddress:
            PutBE32(block, ch[0].address);
            PutBE32(block + 4, ch[1].address);
            if (used[0] || used[1]) WriteBlock(0xFFFE00, block, 8, 4);
            WriteControl(0xFFFE08, static_cast<std::uint8_t>(ch[0].control));
            WriteControl(0xFFFE09, static_cast<std::uint8_t>(ch[1].control));
            break;
        case Unit::MaskData:
        case Unit::Markers:
            PutBE32(block, ch[0].address);
            PutBE32(block + 4, ch[1].address);
            PutBE32(block + 8, ch[0].mask);
            PutBE32(block + 12, ch[1].mask);
            if (used[0] || used[1]) WriteBlock(0xFFFE70, block, 16, 4);
            if (unit == Unit::MaskData && ((ch[0].control | ch[1].control) & 0x18)) {
                std::uint8_t data[4] = {static_cast<std::uint8_t>(ch[0].data >> 8), static_cast<std::uint8_t>(ch[0].data),
                                        static_cast<std::uint8_t>(ch[1].data >> 8), static_cast<std::uint8_t>(ch[1].data)};
                WriteBlock(0xFFFE66, data, 4, 2);
            }
            WriteControl(0xFFFE6E, static_cast<std::uint8_t>(ch[0].control));
            WriteControl(0xFFFE6F, static_cast<std::uint8_t>(ch[1].control));
            break;
    }
    g_oc.armed = used[0] || used[1];
    return 1;
}

}  // namespace

int EMU_OnchipUnitSingle(BreakpointRecord**, int mode, int* inOut) { return Program(Unit::Single, mode, inOut); }
int EMU_OnchipUnitTwoAddress(BreakpointRecord**, int mode, int* inOut) { return Program(Unit::TwoAddress, mode, inOut); }
int EMU_OnchipUnitMaskData(BreakpointRecord**, int mode, int* inOut) { return Program(Unit::MaskData, mode, inOut); }
int EMU_OnchipUnitMarkers(BreakpointRecord**, int mode, int* inOut) { return Program(Unit::Markers, mode, inOut); }

// The simulator matches every timed access against the data breakpoints itself; the ranges are
// pushed down to it and its access map rebuilt whenever the set of breakpoints changed since the
// last time.
int EMU_OnchipUnitSimulator(BreakpointRecord**, int mode, int*) {
    SIM_LastAccessBreakHit().unit = 0;
    BreakpointList& list = EMU_OnchipPlanList();
    if (mode == 2) {
        if (g_oc.simulatorCount != 0) {
            SIM_SetAccessBreakRanges({}, {});
            SIM_RebuildAccessMap();
            g_oc.simulatorCount = 0;
            g_oc.mapGeneration = 0;
        }
        return 1;
    }
    std::uint32_t unit = 0;
    for (BreakpointRecord* r : list.sorted) {
        if (!(r->types & (BP_READ | BP_WRITE))) return -1;
        if (r->options & BPO_DATA) EMU_TakeBreakData(r->data);   // the simulator compares the values
        ++unit;
        r->savedCode[0] = static_cast<std::uint8_t>(unit);
        r->savedCode[1] = static_cast<std::uint8_t>(unit >> 1);
    }
    if (mode == 1 && (!list.sorted.empty() || g_oc.simulatorCount != 0) &&
        EMU_PlanGeneration() != g_oc.mapGeneration) {
        EMU_PushAccessBreakRanges();
        SIM_RebuildAccessMap();
        g_oc.mapGeneration = EMU_PlanGeneration();
    }
    g_oc.simulatorCount = list.sorted.size();
    return 1;
}

int EMU_RangeToMask(const BreakpointRecord& r, std::uint32_t* mask) {
    std::uint32_t x = r.start.offset ^ r.end.offset;
    int n = 0;
    while (n < 32 && (x & 1)) {
        x >>= 1;
        ++n;
    }
    std::uint32_t low = n >= 32 ? 0xFFFFFFFFu : (1u << n) - 1;
    if (x == 0 && (r.start.offset & low) == 0) {
        *mask = low;
        return 1;
    }
    while (x) {
        x >>= 1;
        ++n;
    }
    *mask = n >= 32 ? 0xFFFFFFFFu : (1u << n) - 1;
    return 0;
}

void EMU_PushAccessBreakRanges() {
    // In address order from the slots themselves: the sorted view may wait for the next sort.
    std::vector<const BreakpointRecord*> records;
    for (const BreakpointRecord& r : EMU_MainBreakpointList().records)
        if (r.state != 0 && (r.types & (BP_READ | BP_WRITE)) && !(r.options & BPO_DISABLED)) records.push_back(&r);
    std::stable_sort(records.begin(), records.end(), [](const BreakpointRecord* a, const BreakpointRecord* b) {
        return a->start.offset < b->start.offset;
    });
    std::vector<SimAccessBreak> ranges;
    for (const BreakpointRecord* r : records) {
        SimAccessBreak b;
        b.start = r->start.offset;
        b.end = r->end.offset;
        b.kinds = ((r->types & BP_READ) ? SIM_BREAK_READ : 0) | ((r->types & BP_WRITE) ? SIM_BREAK_WRITE : 0);
        b.dataCondition = (r->options & BPO_DATA) != 0;
        if (const BreakData* d = b.dataCondition ? EMU_BreakDataEntry(r->data) : nullptr)
            for (std::uint32_t i = 0; i < d->count; ++i)
                b.tests.push_back(SimDataTest{d->entries[i][0], d->entries[i][1], d->entries[i][2]});
        ranges.push_back(std::move(b));
    }
    std::vector<SimBreakUnit> units;
    for (const BreakpointRecord* o : EMU_OnchipPlanList().sorted) {
        const std::uint32_t kinds = ((o->types & BP_READ) ? SIM_BREAK_READ : 0) | ((o->types & BP_WRITE) ? SIM_BREAK_WRITE : 0);
        if (kinds) units.push_back(SimBreakUnit{o->start.offset, o->end.offset, kinds, o->savedCode[0]});
    }
    SIM_SetAccessBreakRanges(std::move(ranges), std::move(units));
}

std::uint32_t EMU_OnchipLastHitAddress() { return SIM_LastAccessBreakHit().address; }
std::uint32_t EMU_OnchipLastHitUnit() { return SIM_LastAccessBreakHit().unit; }
int& EMU_OnchipConversion() { return g_oc.conversion; }

OnchipRoutine EMU_OnchipRoutine() {
    if (g_oc.testRoutineSet) return g_oc.testRoutine;
    switch (EMU_CpuProperties().breakUnitCheck) {
        case 1: return EMU_OnchipUnitSingle;
        case 2: return EMU_OnchipUnitTwoAddress;
        case 3: return EMU_OnchipUnitMaskData;
        case 4: return EMU_OnchipUnitSimulator;
        default: return nullptr;
    }
}

void EMU_OnchipClassifyRange(std::uint32_t*, std::uint32_t*, std::uint32_t*) {}
OnchipRoutine EMU_HardwareRoutine() { return nullptr; }
void EMU_OnchipReset() { g_oc.armed = 0; }

void EMU_SetOnchipRoutineForTests(OnchipRoutine routine) {
    g_oc.testRoutine = routine;
    g_oc.testRoutineSet = true;
}
void EMU_ResetOnchipForTests() { g_oc = OnchipUnitState{}; }
